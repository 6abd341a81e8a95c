#pragma once
// Resource ids of the VTX driver.

#define IDS_NAME 0
#define IDS_TIMPORT 1
#define IDS_IMPORTING 3
