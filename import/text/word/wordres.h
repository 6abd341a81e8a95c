#pragma once
// Resource ids of the Word for Windows driver.

#define IDS_NAME 0
#define IDS_IDENT 1
#define IDS_TIMPORT 3
#define IDS_IMPORTING 4
