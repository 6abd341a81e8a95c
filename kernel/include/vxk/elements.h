#pragma once
// What modules do with the items of their boxes: icons as selections, toggles and radio groups
// over MB_HD.icmask; line widths, styles and ends shown in and read from box fields; the special
// keys typed while a box module is active; the clipboard box's thumbnails and a colour list's
// swatches. dflag non-zero redraws the box (DRAW_SM) afterwards.

#include <cstdint>

#include "vxk/boxitems.h"
#include "vxk/types.h"

struct ORD;
struct TED;

// Icon n & 31 shows selected, or not.
void pmo_sel(MB_HD* phd, uint8_t n, int16_t dflag);
void pmo_desel(MB_HD* phd, uint8_t n, int16_t dflag);
void pmo_set(MB_HD* phd, int16_t n, int16_t cond, int16_t dflag);
// Flips icon n & 31; 1 when it is now selected.
int16_t pmo_toggle(MB_HD* phd, int16_t n, int16_t dflag);
// A radio group: of the items 0..20 in mask, n is selected and the others not.
void pmo_rbut(MB_HD* phd, int16_t n, uint32_t mask, int16_t dflag);
// A radio group that may have no selection: n >= 0 selects n (1) or, when it was selected,
// clears it (0); n < 0 answers the selected item of mask, or -1.
int16_t pmo_xrbut(MB_HD* phd, int16_t n, uint32_t mask, int16_t dflag);

// Preset line widths in hundredths of the width field's unit.
inline constexpr int32_t PMO_PRESETS[8] = {0, 10, 15, 20, 25, 30, 35, 40};

// Shows a line definition and width (base units) in the line item, the line-end item and the
// width field (each but the first may be null).
void pmo_ltom(LDEF ldef, uint32_t lwidth, MB_LINE* pline, MB_LENDS* pends, TED* pted);
// The line definition the fields show; the width in base units into *plwidth.
LDEF pmo_mtol(uint32_t* plwidth, MB_LINE* pline, MB_LENDS* pends, TED* pted);
// A click on sub-field sub of a line item: 0..7 a preset width, 8.. a line style. 1 when the
// item changed.
int16_t pmo_line(MBHAND* pmbh, MB_LINE* pline, TED* pted, int16_t sub);

// The special keys of the setup (MMPB.fkey) for a key typed while a box module is active: 1 when
// the caller goes on with *pkcode and *pvtx (255: no text code), 0 when the key was consumed.
// mode non-zero: codes below 32 are not handed on.
int16_t pmo_key(int16_t mode, uint16_t* pkcode, uint8_t* pvtx);

// A thumbnail raster of 87 x 31 pixels in a memory device context for the clipboard box; the
// context's previous bitmap is kept in pord->bufh. 0.
int32_t pmo_climg(ORD* pord);
// Draws the visible thumbnails (up to five) of the bitmap handles in block hlist (4 bytes each).
int32_t pmo_cldraw(ORD* pord, MB_CLIP* clip, int32_t hlist);
// Draws the swatches of the user colour and the visible colours of a colour list.
int32_t pmo_rdraw(ORD* pord, MB_COLOR* color);
