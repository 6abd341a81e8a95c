// Resource ids of the filter host.
#pragma once

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_LOADFILTER 4
#define IDS_LOADLIST 5
#define IDS_SAVELIST 6
// Picture kinds, then the plane names of the information dialog.
#define IDS_MONO 7
#define IDS_DUO 8
#define IDS_GREY 9
#define IDS_PALETTE 10
#define IDS_RGB 11
#define IDS_CMYK 12
#define IDS_BLACK 13
#define IDS_RED 17
#define IDS_GREEN 18
#define IDS_BLUE 19
#define IDS_BOXHELP 32
#define IDS_GROUPHELP 33
#define IDS_LISTHELP 34
#define IDS_ITEMHELP 35  // + item - 15

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_BOX 3
#define IDB_BOXSEL 4

// "Convert to Bitmap Frame".
#define IDD_CONVERT 1
#define IDC_RES 10
#define IDC_MONO 11
#define IDC_GREYTYPE 12
#define IDC_TRUE 13
#define IDC_CMYKTYPE 14
#define IDC_CONVOK 15
#define IDC_CONVCANCEL 16

// "Bitmap Information".
#define IDD_INFO 2
#define IDC_WIDTH 10
#define IDC_HEIGHT 11
#define IDC_SIZE 12
#define IDC_TYPE 13
#define IDC_HISTOGRAM 14
#define IDC_PLANE0 15
#define IDC_PLANE3 18
#define IDC_DPI 20
#define IDC_NAME 22
