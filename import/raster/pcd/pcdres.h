// Resource ids of the Photo CD driver.
#pragma once

#define IDS_NAME 0
#define IDS_IMPORT_TITLE 1
#define IDS_LOADING 5
#define IDS_UNPACKING 6
#define IDS_REVERSING 7

#define IDC_BASE16 100  // the six resolutions, 100 .. 105
#define IDC_BASE64 105
#define IDC_TRUECOLOR 200  // the three colour formats, 200 .. 202
#define IDC_GRAYLEVELS 202

// The driver's alerts, by their number above 32000.
#define ALERT_INVALID 0       // not a Photo CD file
#define ALERT_RESOLUTION 1    // a resolution the image does not hold
#define ALERT_READ 2          // an image that cannot be decoded
