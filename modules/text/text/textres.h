#pragma once
// Resource ids of the text module.

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_BOXHELP 32
#define IDS_TABHELP 33  // 33..38: the six boxes
#define IDS_ITEMHELP 100  // 100 + 32 x box + item

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_TABS 3  // 3..14: each box up and pressed

#define IDD_NOMARK 32010
#define IDD_NOTEXT 32023
#define IDD_GROUPED 32035
#define IDD_SCALED 32036
