// Resource ids of the curve editor, shared by its code and its resource script.
#pragma once

#define IDD_CURVEDIT 15
#define IDS_CE_LOAD 7108
#define IDS_CE_SAVE 7109
#define IDS_CE_CONTROLLINE 7111
#define IDS_CE_CYAN 7118
#define IDS_CE_YELLOW 7119
#define IDS_CE_MAGENTA 7120
#define IDS_CE_BLACK 7121
#define IDS_CE_RED 7122
#define IDS_CE_GREEN 7123
#define IDS_CE_BLUE 7124
#define IDS_CE_OPEN 7125
