// Resource ids of the OLE module.
#pragma once

// Gives the strings, bitmaps, dialog controls and alerts their numbers. Each group counts on its
// own, so equal values in different groups do not clash. Control ids need to be distinct only
// inside one dialog: 101 is both IDC_TRUECOLOR in "INFO" and IDC_XRES in "CONVERT".
#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_CLIENT 3
#define IDS_RETRY1 4
#define IDS_RETRY2 5
#define IDS_RIROROZO 6
#define IDS_BOXHELP 32
#define IDS_INSERTHELP 37
#define IDS_EDITHELP 38
#define IDS_INFOHELP 39
#define IDS_CONVERTHELP 40
#define IDS_IDEALHELP 41
#define IDS_DELETEHELP 42

#define IDB_BARSEL 1
#define IDB_BAR 2
#define IDB_BOX 3
#define IDB_BOXSEL 4

// "INSERTOBJECT"
#define IDC_CLASSES 100
// "INFO"
#define IDC_TRUECOLOR 101
#define IDC_MONO 102
#define IDC_RES 103
#define IDC_BUFFER 104
#define IDC_AUTOSIZE 105
#define IDC_SETDEFAULT 106
#define IDC_SERVER 107
// "CONVERT"
#define IDC_XRES 101
#define IDC_YRES 102
// "RETRYBOX"
#define IDC_SWITCHTO 100
#define IDC_RETRYLINE1 110
#define IDC_RETRYLINE2 111

// The module's alerts: dialog 32000 + n.
#ifdef __cplusplus
constexpr int kAlertReplace = 0;
// Added to 32000 to find the dialog, so this alert is dialog 32001.
constexpr int kAlertMaxRes = 1;
constexpr int kAlertDelete = 2;
constexpr int kAlertNoObject = 3;
constexpr int kAlertOtherModule = 4;
constexpr int kAlertCantEdit = 5;
constexpr int kAlertCantLoad = 6;
constexpr int kAlertBuffer = 7;
constexpr int kAlertConvert = 8;
constexpr int kAlertNoServer = 9;
constexpr int kAlertDamaged = 10;
#endif
