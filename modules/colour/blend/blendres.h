// Resource ids of the blend module.
#pragma once

// Numbers the strings, bitmaps and dialog controls by which the module's code and its dialog
// templates refer to the same resources.
#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_CALCULATING 3
#define IDS_BOXHELP 32
#define IDS_GROUPHELP 33
#define IDS_LINEARHELP 34
#define IDS_CIRCULARHELP 35
#define IDS_INFOHELP 36

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_BOX 3
#define IDB_BOXSEL 4

#define IDC_COLOR1 10
#define IDC_COLOR2 11
#define IDC_COLOR3 12
#define IDC_WIDTH 13
#define IDC_HEIGHT 14
#define IDC_RESOLUTION 15
#define IDC_ANGLE 16
#define IDC_PREVIEW 5
#define IDC_PREVIEWBTN 3
#define IDC_REVERSE 102
#define IDC_BIDIR 103
#define IDC_TRISTEP 104
// The three type ids must stay consecutive: the dialog code uses the distance from IDC_TYPE1 as
// the type number.
#define IDC_TYPE1 20
#define IDC_TYPE2 21
#define IDC_TYPE3 22
#define IDC_CREVERSE 23
