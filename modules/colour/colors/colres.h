#pragma once
// Resource ids of the colour list module.

#define IDS_NAME 0
#define IDS_CYAN 5
#define IDS_YELLOW 6
#define IDS_MAGENTA 7
#define IDS_BLACK 8

// "ColorSet" and "SpotColors"
#define IDC_PREVIEW 95
#define IDC_LIST 102
#define IDC_NAME 103
#define IDC_SLIDER1 104
#define IDC_LETTER1 110
#define IDC_FIELD1 120
#define IDC_LOAD 151
#define IDC_NEW 150
#define IDC_SAVE 152
#define IDC_INSPAL 153
#define IDC_DELETE 154
#define IDC_PATTERNS 155
#define IDC_INSSPOT 156
#define IDC_EDITSPOT 157
#define IDC_SELECTOR 158
#define IDC_RGB 160
#define IDC_IHS 161
#define IDC_CYM 162
#define IDC_CYMK 163
#define IDC_GREY 164
#define IDC_SPOT 165
#define IDC_PALETTE 166
#define IDC_TRANSPARENT 167
#define IDC_BACKGROUND 168

// "Patterns": buttons 100..136 (136 solid) and the preview
#define IDC_PAT1 100
#define IDC_PATPREVIEW 140

// "ReplaceCol" and "LSTSEL"
#define IDC_CHOICES 101
