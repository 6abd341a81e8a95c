// Resource ids of the brush module.
#pragma once

#define IDS_NAME 1
#define IDS_HELPFILE 2
#define IDS_BOX 3
#define IDS_NEWIMAGE 10
#define IDS_BOXHELP 32
#define IDS_GROUPHELP 33
#define IDS_COLOURGROUPHELP 34
// Base of a run: cell() in module.cpp adds the button number 0 to 20, so ids 35 to 55 are taken
// and IDS_COLOURHELP follows at 56.
#define IDS_BUTTONHELP 35
#define IDS_COLOURHELP 56

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_BRUSHES 10
#define IDB_BRUSHESSEL 11
#define IDB_COLOUR 14
#define IDB_COLOURSEL 15

#define IDD_CREATE 1000
#define IDC_NAME 104
#define IDC_WIDTH 105
#define IDC_HEIGHT 106
#define IDC_MONO 107
#define IDC_GREY 108
#define IDC_TRUE 109
#define IDC_CREATE 110
#define IDC_CANCEL 111
