#pragma once
// Resource ids of the plain-text driver.

#define IDS_NAME 0
#define IDS_IDENT 1
#define IDS_FORMAT0 3  // the file formats, 3..9, and 14 for UTF-8
#define IDS_TIMPORT 10
#define IDS_TEXPORT 11
#define IDS_IMPORTING 12
#define IDS_EXPORTING 13
#define IDS_FORMAT_UTF8 14

#define IDC_FORMAT 100
#define IDC_CPL 10
#define IDC_CPLSCROLL 15
