// Resource ids of the frame module.
#pragma once

// Strings: the module's name, the box caption, the placement dialog's label for vertical lines,
// and the help texts of the box, its tabs and its items.
#define IDS_NAME 1
#define IDS_XPOSITION 13
#define IDS_BOX 17
#define IDS_BOXHELP 32
#define IDS_TABHELP 33      // 33..37: Tools, Special Functions, Miscellaneous, Guidelines, Display
#define IDS_TOOLSHELP 38    // 38..55: items of the Tools box
#define IDS_MISCHELP 56     // 56..65: items of the Miscellaneous box, then the name and angle field
#define IDS_GUIDEHELP 67    // 67..69, then 132, 133, then 70..79
#define IDS_GUIDEMOVEHELP 132
#define IDS_SCALEHELP 134
#define IDS_DISPHELP 80     // 80..97
#define IDS_TEXTHELP 98     // 98..116
#define IDS_RASTERHELP 117  // 117..126
#define IDS_VECTORHELP 127
#define IDS_TILEHELP 128    // 128..131
#define IDS_CURVETITLE 0

// Bitmaps: each box's picture with its items up and pressed, then the module-bar icon.
#define IDB_TOOLS 1
#define IDB_TOOLSSEL 2
#define IDB_MISC 3
#define IDB_MISCSEL 4
#define IDB_GUIDES 5
#define IDB_GUIDESSEL 6
#define IDB_DISPLAY 7
#define IDB_DISPLAYSEL 8
#define IDB_TEXT 9
#define IDB_TEXTSEL 10
#define IDB_RASTER 11
#define IDB_RASTERSEL 12
#define IDB_VECTOR 13
#define IDB_VECTORSEL 14
#define IDB_TILE 15
#define IDB_TILESEL 16
#define IDB_BAR 17
#define IDB_BARSEL 18

// Dialogs: module information, the two layout forms, the frame name.
#define IDD_MODINFO 1
#define IDD_COLUMNS 2
#define IDD_GRID 3
#define IDD_TILING 5
#define IDD_FNAME 10
#define IDD_FLOWOFF 6
#define IDD_FNNUM 8
#define IDD_CHNUM 9
#define IDD_PDEL 11

// Text flow offset: the value, its unit, the exits.
#define IDC_FO_VALUE 2
#define IDC_FO_UNIT 3
#define IDC_FO_OK 4
#define IDC_FO_CANCEL 5

// Numbering: the styles, the chapter levels' start numbers and buttons, the footnotes' start.
#define IDC_NUM_STYLE0 5  // 5..9
#define IDC_FN_START 16
#define IDC_CH_START0 19  // 19..25
#define IDC_CH_LEVEL0 26  // 26..32
#define IDC_NUM_OK 33
#define IDC_NUM_CANCEL 34

// Delete from Piping Chain: what to cut.
#define IDC_PD_CHAIN 2
#define IDC_PD_FNOTE 4
#define IDC_PD_INDEX 6
#define IDC_PD_CANCEL 8

// Module information: its list and buttons.
#define IDC_MI_LIST 102
#define IDC_MI_USE 103
#define IDC_MI_INFO 104

// The frame name's edit control.
#define IDC_FNAME 30

// Guideline placement: the label, the value and its unit.
#define IDC_HP_LABEL 3
#define IDC_HP_VALUE 4
#define IDC_HP_UNIT 5

// Columns and rows (OK is its exit object 16).
#define IDC_CR_ROWS 4
#define IDC_CR_COLS 5
#define IDC_CR_YSPACE 6
#define IDC_CR_TMARG 7
#define IDC_CR_BMARG 8
#define IDC_CR_XSPACE 9
#define IDC_CR_LMARG 10
#define IDC_CR_RMARG 11
#define IDC_CR_UNIT1 12
#define IDC_CR_UNIT2 13
#define IDC_CR_UNIT3 14
#define IDC_CR_UNIT4 15
#define IDC_CR_OK 16
#define IDC_CR_UNIT5 17
#define IDC_CR_UNIT6 18

// Grid, layout ruler and magnetic frames (OK is its exit object 24).
#define IDC_GR_XOFF 4
#define IDC_GR_YOFF 5
#define IDC_GR_W 6
#define IDC_GR_H 7
#define IDC_GR_RULX 8
#define IDC_GR_RULY 9
#define IDC_GR_MAGX 10
#define IDC_GR_MAGY 11
#define IDC_GR_UNIT0 12  // 12..19: the unit beside each field
#define IDC_GR_OK 24

// Automatic tiling: sizes, the tile count, the exits, orientation, overlaps, pages, deleting.
#define IDC_AT_PAGEW 3
#define IDC_AT_PAGEH 5
#define IDC_AT_PRINTW 7
#define IDC_AT_PRINTH 9
#define IDC_AT_TILES 12
#define IDC_AT_CALC 13
#define IDC_AT_UNROTATED 16
#define IDC_AT_ROTATED 17
#define IDC_AT_HOVER 18
#define IDC_AT_VOVER 20
#define IDC_AT_FIRST 22
#define IDC_AT_LAST 23
#define IDC_AT_DELYES 26
#define IDC_AT_DELNO 27
#define IDC_AT_CREATE 28
#define IDC_AT_DELETE 29
#define IDC_AT_CANCEL 30
#define IDC_AT_UNIT0 40  // 40..45: the units of the four sizes and the two overlaps
