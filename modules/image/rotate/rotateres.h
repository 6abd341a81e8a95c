// Resource ids of the rotation module.
#pragma once

// Gives the numbers by which the module's box table and mst calls pick texts and bitmaps.
#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_ROTATINGTEXT 5
#define IDS_BOXHELP 32
#define IDS_GROUPHELP 33
#define IDS_ANTIHELP 34
#define IDS_MASKHELP 35
#define IDS_ANGLEHELP 36
#define IDS_ROTATEHELP 37
#define IDS_COPYHELP 38
#define IDS_CUTHELP 39
#define IDS_PASTEHELP 40
#define IDS_DELETEHELP 41

// Bitmap ids are numbered apart from the string ids, so 1 and 2 occur in both.
#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_BOX 10
#define IDB_BOXSEL 11
