// Resource ids of the Photoshop driver.
#pragma once

#define IDS_NAME 0
#define IDS_IMPORT_TITLE 1
#define IDS_EXPORT_TITLE 5
#define IDS_LOADING 16
#define IDS_UNPACKING 17
#define IDS_EXPORTING 19
