#pragma once
// Resource ids of the text style module.

#define IDS_NAME 0
#define IDS_BOX 1
#define IDS_BOXHELP 32
#define IDS_TABHELP 33      // 33..40: the eight boxes
#define IDS_EFFECTS 67      // 67..74: the rows of the effect list
#define IDS_SHADOWDIR 127   // 127..135: the shadow directions

#define IDB_BAR 1
#define IDB_BARSEL 2
#define IDB_TABS 3  // 3..18: each box up and pressed

#define IDD_LISTPAR 3

// Module alerts (dialog 32000 + n).
#define ALERT_NOFONT 0
#define ALERT_NOSTYLE 4
#define ALERT_NOTEXT 10
#define ALERT_NOBLOCK 11
#define ALERT_NOTINLIST 12
#define ALERT_INTERNAL 13
#define ALERT_NOFONTSEL 1
#define ALERT_DELALL 2
#define ALERT_INMEMORY 6
#define ALERT_INMEMORY2 7
#define ALERT_REPLACEMENT 8
#define ALERT_TOOMANY 15
#define ALERT_ALLFONTS 16
#define ALERT_ALLBUTSEL 17

#define IDD_FNTLOAD 1
