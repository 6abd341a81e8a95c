/*
 * Ties the module's code to its resources by number: strings, dialogs, the controls inside them
 * and the pictures. Code passes the string numbers to calls such as LoadStringA and _frstr, so
 * each value must match its entry in the resource script.
 */
#pragma once
// Resource ids of the halftone module.
#define IDS_BLACK 3
// Plate in settings.cpp keeps such ids as int16_t, so they must stay within 16 bits.
#define IDS_CYAN 4
#define IDS_YELLOW 5
#define IDS_MAGENTA 6
#define IDS_SPOT 13
#define IDS_NAME 18
#define IDS_CONFIRM 20
#define IDS_ABORT 23
#define IDS_LPCM 26
#define IDS_LPI 27
#define IDS_DEFAULT 30
#define IDS_LOADTITLE 31
#define IDS_SAVETITLE 32

// Dialogs: the screen settings, where they go, and the about box.
#define IDD_SETTINGS 1
#define IDD_MAIN 2
#define IDD_ABOUT 3

// "Raster Settings"
#define IDC_REVERT 2
#define IDC_TRIANGLE 4
#define IDC_ROUNDED 5
#define IDC_SQUARE 7
#define IDC_ANGLE 12
#define IDC_RANGLE 13
#define IDC_RULING 19
#define IDC_RRULING 20
#define IDC_LOAD 24
#define IDC_SAVE 25
#define IDC_WIDTH 28
#define IDC_HEIGHT 29
#define IDC_RESOLUTION 30
#define IDC_WEFFORT 32
#define IDC_CANCEL 33
#define IDC_OK 34
#define IDC_BIAS 38
#define IDC_AEFFORT 39
#define IDC_PLANE 42
#define IDC_CNAME 44
#define IDC_APPLY 45
#define IDC_PREVIEW 46
#define IDC_UNIT 50
#define IDC_RUNIT 51

// "Raster Generator"
#define IDC_ADDFRAME 2
// Control numbers are unique only within one dialog: 4 is IDC_TRIANGLE in the settings and
// IDC_ADDDOC here.
#define IDC_ADDPAGE 3
#define IDC_ADDDOC 4
#define IDC_DELFRAME 7
#define IDC_DELPAGE 8
#define IDC_DONE 10
#define IDC_CACHE 18
#define IDC_CACHETEXT 20

#define IDB_ADDFRAME 100
#define IDB_ADDPAGE 101
#define IDB_ADDDOC 102
#define IDB_DELFRAME 103
#define IDB_DELPAGE 104
