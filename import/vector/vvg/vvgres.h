// Resource ids of the VVG driver.
#pragma once

#define IDS_IMPORT_TITLE 0
#define IDS_NAME 1
#define IDS_EXPORT_TITLE 3
#define IDS_IMPORTING 16
#define IDS_EXPORTING 17
