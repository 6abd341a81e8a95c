#pragma once
// Resource ids of the Write driver.

#define IDS_NAME 0
#define IDS_IDENT 1
#define IDS_TIMPORT 3
#define IDS_TEXPORT 4
#define IDS_IMPORTING 5
#define IDS_EXPORTING 6
