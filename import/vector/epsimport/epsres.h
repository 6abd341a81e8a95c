// Resource ids of the bitmap-EPS driver.
#pragma once

#define IDS_NAME 0
#define IDS_IMPORT_TITLE 1
#define IDS_LOADING 3
#define IDS_LOADING_MASK 4
