#pragma once
// Colour values as text and between colour systems, for the colour element and the text style
// dialog; not part of the kernel's public interface.
//
// Colour systems: 0 RGB, 1 IHS, 2 CYM, 3 CYMK, 4 grey; 5 counts as grey, 7 as RGB and 6 is left
// alone. colsep is the separation module's id (0 without it); a negative colsep looks it up.

#include <cstddef>
#include <cstdint>

#include "vxk/colour.h"
#include "vxk/types.h"

// The value functions (rdef_to_txt, the conversions, components and percentages) are public in
// vxk/colour.h: the colour list module computes with the same code.

// What the parser answers for text it refuses, after its alert (93 to 96, or 67).
constexpr int32_t COL_EINPUT = 800;

// Parses colour text ("C10 Y20 M30 K40", "R100 G50", "50" grey) into *pr, changed only on
// success: 0, COL_EINPUT, or a conversion failure.
int32_t analyze_col(const char* ptxt, RDEF* pr, int32_t colsep);
// Parses the text and, on success, writes it back in its canonical form (at most strsize
// characters).
int32_t col_txtcol(char* ptxt, RDEF* prdef, size_t strsize, int32_t colsep);

// The colour list module's dialog for list colour cidx, or for *pfree when cidx is -1; 1 when it
// reports a change.
int16_t col_dial(int32_t cidx, RDEF* pfree, int32_t* pci);
