#pragma once
// Ids of the test module's resources, read by its script and by the tests.

#define IDS_HELLO 1
#define IDS_SIZE 17
#define IDS_LAST 31

#define IDM_MAIN 200
#define IDM_OPEN 201
#define IDM_SAVE 202
#define IDM_QUIT 203
#define IDM_HELP 204
#define IDM_EX 205

#define IDA_MAIN 300

#define IDB_TINY 400
#define IDI_TWO 500
#define IDC_ARROW_CUR 600

#define IDD_PROBE 700
#define IDD_PROBEEX 701
#define IDC_NAME 101
#define IDC_GO 102
#define IDC_PICTURE 103
#define IDC_LIST 104

#define IDR_DATA 800
#define IDR_BLOB 801
