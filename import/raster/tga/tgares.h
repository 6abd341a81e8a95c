// Resource ids of the Targa driver.
#pragma once

#define IDS_NAME 1
#define IDS_IMPORT_TITLE 2
#define IDS_EXPORT_TITLE 3
#define IDS_UNPACKING 4
#define IDS_REVERSING 5
#define IDS_EXPORTING 6
