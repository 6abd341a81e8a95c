// Resource ids of the HPGL driver.
#pragma once

#define IDS_NAME 0
#define IDS_IMPORT_TITLE 1
#define IDS_RED 3
#define IDS_BLACK 10
#define IDS_LOADING 11
#define IDC_PEN1 100
#define IDC_RESET 150
