// Resource ids of the mask module.
#pragma once

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_BOXHELP 32
#define IDS_GROUPHELP 33
#define IDS_INVERTHELP 34
#define IDS_CREATEHELP 35
#define IDS_DISSOLVEHELP 36

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_BOX 3
#define IDB_BOXSEL 4
