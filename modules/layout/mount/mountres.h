// Resource ids of the mount module.
#pragma once

#define IDS_NAME 0
#define IDS_HELPFILE 3

#define IDC_MNT_SEQ 10
#define IDC_MNT_FOLDED 11
#define IDC_MNT_BOOKLET 12
#define IDC_MNT_QUAD 13
// The pictures beside the choices: a click on one picks its choice.
#define IDC_MNT_PIC1 20
#define IDC_MNT_PIC2 21
#define IDC_MNT_PIC3 22
#define IDC_MNT_PIC5 23
#define IDC_MNT_PIC4 24
#define IDC_MNT_PIC6 25
