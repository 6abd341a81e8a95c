// Resource ids of the EPS module.
#pragma once

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_MODHELP 32
#define IDS_BOXHELP 33
#define IDS_INSERTHELP 34
#define IDS_INFOHELP 35
#define IDS_SIZEHELP 36
#define IDS_DELETEHELP 37

// The information dialog and its fields.
#define IDD_EPSINFO "EpsInfo"
#define IDD_EPSFONT "EpsFont"
#define IDC_NAME 100
#define IDC_CREATOR 101
#define IDC_DATE 102
#define IDC_WIDTH 103
#define IDC_HEIGHT 104
#define IDC_PREVIEW 105
#define IDC_SHOW 106
#define IDC_FILESIZE 108
#define IDC_USEPREVIEW 109
#define IDC_CROSS 110
#define IDC_NOOUTPUT 111
#define IDC_FONTS 50
#define IDC_FONTLIST 100
