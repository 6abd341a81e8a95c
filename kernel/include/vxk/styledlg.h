#pragma once
// "Edit Text Style": the text style list of the current document (or the program defaults) edited
// on a working copy that OK puts in place, with every style reference renumbered. Also the style
// list operations it shares with the style module, and the dialog's rules as plain functions.

#include <cstdint>

#include "vxk/records.h"
#include "vxk/types.h"

// The dialog's parameter. Memory only.
struct DPAR {
    int32_t hsty;    // a style to add to the list before editing, 0 none
    uint32_t index;  // the list index of the style shown first
    RDEF** fcolor;   // null, or the free colours for text, underline, outline and shadow
};

// Opens dialog 51: 90 after OK, 94 after Cancel or when it could not be set up, -1 when the
// platform refused to show it.
int16_t xmd_giant(int32_t hsty, uint32_t index, RDEF** fcolor);

// ---- style list operations ----
// Style-box entry idx as a list index through the table hsitt.
int32_t mods_asi(int32_t hsitt, uint32_t idx, uint32_t* pidx);
// Rebuilds hsitt: every style of the list when internal styles are shown, else the normal ones.
int32_t mods_sitt(int32_t hstylst, int32_t hsitt);
// An absolute size as 1/100000 of the style's fheight, and back.
int32_t mods_rsize(int32_t hsty, int32_t asize, int32_t* prsize);
int32_t mods_asize(int32_t hsty, int32_t rsize, int32_t* pasize);
int32_t font_height(int32_t hsty, uint32_t* pheight);
int32_t set_fontheight(int32_t hsty, uint32_t height);
// Clears the selection mark of every object of the list, or sets (flag 1) or clears one.
int32_t mods_desobj(int32_t hlst);
int32_t mods_selobj(int32_t hlst, uint32_t idx, int16_t flag);
// A skew offset (tangent in 1/100000) as an angle in 1/100 degree, and back.
int32_t mods_otoa(int32_t off);
int32_t mods_atoo(int32_t angle);

// ---- the dialog's rules ----
constexpr uint32_t STY_EFFECTS = 0x7F;
// The effect bits after a click on the box of effect `bit` (0 for "&Normal").
uint32_t sty_effclick(uint32_t effects, uint32_t bit);
// Writes shadow offsets (negative up or left) as shdir and magnitudes into *psd, whose flags already
// carry the new absolute bits; old is the style as it was.
void sty_shadow(const STYD& old, STYD* psd, int32_t offx, int32_t offy);
// The offset a shadow field shows: the magnitude signed by its direction (0 for none).
int32_t sty_shadoff(const STYD& sd, bool vertical);
// The colour a colour box's selection stands for.
RDEF sty_colsel(int32_t sel, RDEF freecol);
// The skew angle (1/100 degree) as it is stored: limited to 45 degrees either way.
int32_t sty_skew(int32_t angle);
// The text a weight or spacing field shows: absolute values in the font measure, relative ones
// as per cent of the size, three decimals each (at least 40 bytes).
void sty_valtext(int32_t value, bool absolute, char* out);
// The name the style at idx may take: unchanged when no other style has it; else alert 200 asks,
// and "New Name" makes it unique, "Old Name" gives back the style's own. 0 or an error.
int32_t sty_newname(int32_t hstylst, uint32_t idx, char* pname);
