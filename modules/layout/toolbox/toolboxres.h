// Resource ids of the toolbox.
#pragma once

// Strings: the module's name, the box caption, the help file, the help texts of the box, its two
// tabs and its items (IDS_ITEMHELP + submenu / 2 * 21 + item).
#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_BOXHELP 32
#define IDS_TABHELP 33
#define IDS_ITEMHELP 40

// Bitmaps: the module-bar icon, then each box with its items up and pressed.
#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_MOVE 3
#define IDB_MOVESEL 4
#define IDB_CONVERT 5
#define IDB_CONVERTSEL 6

// The conversion dialog.
#define IDD_CONVERT 2
#define IDC_RES 100
#define IDC_MONO 101
#define IDC_GREY 102
#define IDC_TRUE 103
#define IDC_CMYK 104
