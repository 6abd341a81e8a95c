#pragma once
// Resource ids of the clipboard module.
#define IDS_NAME 0
#define IDS_HELP 2
#define IDS_VTX 5
#define IDS_VVG 6
#define IDS_VRG 7
