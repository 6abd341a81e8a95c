// Resource ids of the linearisation module.
#pragma once

#define IDS_NAME 1
#define IDS_CURVEFILE 4
#define IDS_CYAN 5
#define IDS_YELLOW 6
#define IDS_MAGENTA 7
#define IDS_BLACK 8
#define IDS_TITLE 9
#define IDB_NORMAL 10
#define IDB_SELECTED 20
#define IDD_GENERATE 16
