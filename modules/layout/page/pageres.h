// Resource ids of the page module.
#pragma once

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_HELPFILE 2
#define IDS_BOXHELP 32
#define IDS_LAYOUTHELP 33
#define IDS_MASTERHELP 34
#define IDS_RGENHELP 35
#define IDS_COLSEPHELP 36
#define IDS_MOUNTHELP 37
#define IDS_PGNUMHELP 38
#define IDS_SIZEHELP 39
#define IDS_WAREAHELP 40
#define IDS_MEASUREHELP 41
#define IDS_PGLOADHELP 42
#define IDS_PGINSHELP 43
#define IDS_PGCOPYHELP 44
#define IDS_PGSAVEHELP 45
#define IDS_PGMOVEHELP 46
#define IDS_PGDELHELP 47
#define IDS_MPLSRHELP 48
#define IDS_MPINSHELP 49
#define IDS_MPCOPYHELP 50
#define IDS_PG2MPHELP 51
#define IDS_MP2PGHELP 52
#define IDS_MPDELHELP 53
#define IDS_SCROLLUP 54
#define IDS_SCROLLDOWN 55
#define IDS_SCROLLDRAG 56
#define IDS_LISTHELP 57

// Module-bar icon, and each box's picture with its items shown pressed.
#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_LAYOUT 3
#define IDB_LAYOUTSEL 4
#define IDB_MASTER 5
#define IDB_MASTERSEL 6

// Dialogs.
#define IDD_PGNUM 1
#define IDD_SIZE 2
#define IDD_MEASURE 4
#define IDD_MPHANDLING 9
#define IDD_MPNAME 10
#define IDD_PGLOAD 5
#define IDD_PGMOVE 6
#define IDD_PGINS 7
#define IDD_PGCOPY 15
#define IDD_PGDEL 8
#define IDD_PGSAVE 13
#define IDD_PG2MP 11
#define IDD_MPDEL 12

// Module alerts (their dialogs are 32000 + n).
#define ALERT_TOFACING 3
#define ALERT_TOSINGLE 4
#define ALERT_WRONGPARAM 5
#define ALERT_SPREADS 6
#define ALERT_CONFLICT 8
#define ALERT_FATAL 9
#define ALERT_NOPAGE 14
#define ALERT_DUPNAME 15
#define ALERT_NOSAVESEL 16
#define ALERT_NOREPSEL 17
#define ALERT_MULTISEL 100

// Controls of "Set Page Numbering".
#define IDC_NUM_STYLE1 6
#define IDC_NUM_STYLE5 10
#define IDC_NUM_FROM 17
#define IDC_NUM_TO 18
#define IDC_NUM_START 19
#define IDC_NUM_OK 38
#define IDC_NUM_CANCEL 39

// Controls of "Set Page Format": the user size and the paper formats 0..7 (3..10).
#define IDC_FMT_USER 16
#define IDC_FMT_FIRST 3
#define IDC_FMT_LAST 10
#define IDC_FMT_WUNIT 12
#define IDC_FMT_HUNIT 13
#define IDC_FMT_WIDTH 14
#define IDC_FMT_HEIGHT 15
#define IDC_FMT_PORTRAIT 19
#define IDC_FMT_LANDSCAPE 20
#define IDC_FMT_SINGLE 22
#define IDC_FMT_FACING 24
#define IDC_FMT_CANCEL 26
#define IDC_FMT_OK 27

// Controls of "Set Units of Measure": each row a name, mul and div; its quick buttons.
#define IDC_MSR_BASE 4
#define IDC_MSR_PAGE 11
#define IDC_MSR_FONT 20
#define IDC_MSR_LINE 28
#define IDC_MSR_UM 8
#define IDC_MSR_MPT 9
#define IDC_MSR_PGCM 15
#define IDC_MSR_PGCICA 16
#define IDC_MSR_PGINCH 17
#define IDC_MSR_PGPICA 18
#define IDC_MSR_FNMM 24
#define IDC_MSR_FNP 25
#define IDC_MSR_FNPT 26
#define IDC_MSR_LNMM 32
#define IDC_MSR_LNP 33
#define IDC_MSR_LNPT 34
#define IDC_MSR_OK 35
#define IDC_MSR_CANCEL 36

// Controls of "Master Page Handling" (choose, and load, save and replace).
#define IDC_MPH_LIST 3
#define IDC_MPH_LOAD 20
#define IDC_MPH_SAVE 23
#define IDC_MPH_REPLACE 24
#define IDC_MPH_OK 26
#define IDC_MPH_CANCEL 30

// Controls of the master-page name form: the name and the three titles.
#define IDC_MPN_CREATE 1
#define IDC_MPN_NAME 2
#define IDC_MPN_OK 3
#define IDC_MPN_CANCEL 4
#define IDC_MPN_COPY 5
#define IDC_MPN_RENAME 6

// Controls of "Assign Master Page".
#define IDC_ASG_FROM 2
#define IDC_ASG_TO 3
#define IDC_ASG_OK 4
#define IDC_ASG_CANCEL 5
#define IDC_ASG_MASTER 7

// Controls of "Delete Master Page".
#define IDC_DEL_OK 2
#define IDC_DEL_CANCEL 3
#define IDC_DEL_UNUSED 4
#define IDC_DEL_INUSE 5
#define IDC_DEL_REPLABEL 6
#define IDC_DEL_MASTER 7

// Controls of "Insert Empty Pages".
#define IDC_INS_COUNT 2
#define IDC_INS_BEFORE 4
#define IDC_INS_AFTER 5
#define IDC_INS_PAGE 6
#define IDC_INS_COPY 7
#define IDC_INS_OK 8
#define IDC_INS_CANCEL 9
#define IDC_INS_FROM 11
#define IDC_INS_TO 12
#define IDC_INS_COPYFROM 13
#define IDC_INS_MASTER 15

// Controls of "Delete Pages" and "Save Pages".
#define IDC_PDL_FROM 3
#define IDC_PDL_TO 4
#define IDC_PDL_OK 5
#define IDC_PDL_CANCEL 6

// Controls of "Copy Pages" and "Move Pages".
#define IDC_PCP_FROM 3
#define IDC_PCP_TO 5
#define IDC_PCP_BEFORE 8
#define IDC_PCP_AFTER 9
#define IDC_PCP_PAGE 10
#define IDC_PCP_OK 11
#define IDC_PCP_CANCEL 12

// Controls of "Load Pages".
#define IDC_PLD_BEFORE 3
#define IDC_PLD_AFTER 4
#define IDC_PLD_PAGE 5
#define IDC_PLD_OK 6
#define IDC_PLD_CANCEL 7

// "Page Layout Settings", its marks editor and the editor's two dialogs.
#define IDD_LAYOUT 14
#define IDD_LAYPOS 16
#define IDD_LAYLABEL 17
#define ALERT_OUTSIDE 20
#define IDS_LAY_FREE 5
#define IDS_LAY_CORNER 6
#define IDS_LAY_MIDDLE 7
#define IDS_LAY_EDIT 8
#define IDS_LAY_POSITION 9
#define IDS_LOADLAYOUT 10
#define IDS_SAVELAYOUT 11
#define IDC_LAY_LOAD 8
#define IDC_LAY_SAVE 9
#define IDC_LAY_EDITOR 10
#define IDC_LAY_LMARG 12
#define IDC_LAY_RMARG 13
#define IDC_LAY_TMARG 14
#define IDC_LAY_BMARG 15
#define IDC_LAY_OVERLAP 16
#define IDC_LAY_LWIDTH 17
#define IDC_LAY_REGSIZE 18
#define IDC_LAY_OVERMARKS 19
#define IDC_LAY_GRID 20
#define IDC_LAY_GRIDX 21
#define IDC_LAY_GRIDY 22
#define IDC_LAY_PLANENAMES 24
#define IDC_LAY_DEFAULTS 25
#define IDC_POS_X 10
#define IDC_POS_Y 11
#define IDC_POS_XUNIT 15
#define IDC_POS_YUNIT 16
#define IDC_LBL_TEXT 10
