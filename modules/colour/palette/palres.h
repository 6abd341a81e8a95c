/*
 * Numbers the strings, the button bitmap and the dialog controls; the red, green and blue ids run
 * consecutively in two groups, 75 to 77 and 80 to 82.
 */
#pragma once
// Resource ids of the palette modules.

#define IDS_NAME 0
#define IDS_HELPFILE 3
#define IDS_CALIBFILE 7
#define IDS_TABLEFILE 8
#define IDS_PALNAME 9
#define IDS_NODATA 10
#define IDS_SAVECALIB 11
#define IDS_LOADCALIB 12

#define IDB_BUTTON 1

#define IDC_LIST 50
#define IDC_NEXT 60
#define IDC_SEARCH 61
#define IDC_LOAD 62
#define IDC_SAVE 63
#define IDC_TEXT 70
#define IDC_RED 75
#define IDC_GREEN 76
#define IDC_BLUE 77
#define IDC_SRED 80
#define IDC_SGREEN 81
#define IDC_SBLUE 82
#define IDC_SAMPLE 100
#define IDC_NODATA 101
