// Resource ids of the ESM driver.
#pragma once

#define IDS_IMPORT_TITLE 1
#define IDS_EXPORTING 3
#define IDS_IMPORTING 4
#define IDS_WRITING 5
#define IDS_EXPORT_TITLE 6
