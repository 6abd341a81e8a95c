// Resource ids of the TIFF driver.
#pragma once

// Numbers the driver's strings and dialog controls; 9 and 10 are also the step texts decode
// reports.
#define IDS_NAME 1
#define IDS_IMPORT_TITLE 3
#define IDS_EXPORT_TITLE 4
#define IDS_PACKBIT 5
#define IDS_CCITT 6
#define IDS_LZW 7
#define IDS_UNPACKING 9
#define IDS_REVERSING 10
#define IDS_LOADING 11
#define IDS_EXPORTING 12

#define IDC_COMPRESS 100
#define IDC_IBM 101
#define IDC_MAC 102
#define IDC_COMPRESSION 103
