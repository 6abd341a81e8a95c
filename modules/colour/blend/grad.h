#pragma once
// The blend engine: the working parameters of one colour graduation, the two fills that write
// 32-bit {0, red, green, blue} pixels, the colour text users type, and measures such as "21 cm".

#include <cstdint>

#include "vxk/types.h"
#include "vxwin/types.h"

// Linear flags.
constexpr uint32_t GRAD_REVERSE = 2;
constexpr uint32_t GRAD_BIDIR = 4;
constexpr uint32_t GRAD_TRISTEP = 8;
// Circular flags: bits 0..1 the radius type, and reverse.
constexpr uint32_t GRAD_RTYPE = 3;
constexpr uint32_t GRAD_CREVERSE = 4;

constexpr int GRAD_TEXTLEN = 50;  // a colour text with its terminator

// Working parameters of one graduation. Memory only.
struct GRADUATE {
    uint32_t dx, dy;        // target size in pixels
    uint32_t system[4];     // 0 RGB, 2 CYM, 3 CYMK, 4 grey
    COLDEF ColDef[4];
    RDEF rgb_color[4];      // display colours of slots 0..2
    float Deg;              // linear: counter-clockwise from the right
    uint16_t dpi;
    uint32_t PlainDirection;
    uint32_t CirclDirection;
    uint8_t Type;           // 0 linear, 1 circular
};

extern GRADUATE graduate;

// A measure as typed. Memory only.
struct e_box {
    char sign;    // '+', '-' or 0
    float val;
    char mes[3];  // "cm", "mm", "in" or "%"
};

// Fill the dx x dy pixels at pbm. With a status-bar meter smid the meter follows the rows and the
// user may abort: 0 then, else 1.
int32_t GradFill(const GRADUATE* grad, uint8_t* pbm, int16_t smid);
int32_t MakeCFill(const GRADUATE* grad, uint8_t* pbm, int16_t smid);

// Reads colour slot `number` from the GRAD_TEXTLEN-byte field text and rewrites the field in its
// canonical form: 1 RGB, 2 CYM or CYMK, 3 grey; -1 wrong number of components, -2 mixed systems,
// -5 a character outside the grammar, -6 a repeated channel (alerts shown for -2, -5, -6). On
// failure the slot and the text stay as they were.
int32_t parse(int number, char* text);
// The canonical text of a colour; -1 for a system without one.
int32_t coldef_to_string(uint32_t system, const COLDEF* coldef, char* text);
// byte as a percentage; with text its digits (decimals 0 or 1).
float byte_to_pct(uint8_t byte, char* text, int decimals);
uint8_t pct_to_byte(float pct);

// 1 when str is a measure (into *pedit), else 0.
int32_t ValidateVal(e_box* pedit, const char* str);

// Slots of the dialog brought up to date: for each slot the selected entry of its colour box, or
// -1 for a typed text (the dialog state's). get_list_color does slot `counter`; 0, 1 when a
// typed colour is rejected. calc_preview does all three and renders the preview; -1 when the
// preview buffer cannot be used.
int32_t get_list_color(HWND hDlg, const int32_t* Color, int counter);
int32_t calc_preview(HWND hDlg, const int32_t* Color);
