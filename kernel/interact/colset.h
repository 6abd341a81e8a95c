#pragma once
// Colour values as text and between colour systems, for the colour element and the text style
// dialog; not part of the kernel's public interface.
//
// Colour systems: 0 RGB, 1 IHS, 2 CYM, 3 CYMK, 4 grey; 5 counts as grey, 7 as RGB and 6 is left
// alone. colsep is the separation module's id (0 without it); a negative colsep looks it up.

#include <cstddef>
#include <cstdint>

#include "vxk/types.h"

// What the parser answers for text it refuses, after its alert (93 to 96, or 67).
constexpr int32_t COL_EINPUT = 800;

// The colour as text in the system it was entered in, at most maxsize characters and a zero.
int32_t rdef_to_txt(char* ptxt, RDEF rdef, size_t maxsize, int32_t colsep);
// Parses colour text ("C10 Y20 M30 K40", "R100 G50", "50" grey) into *pr, changed only on
// success: 0, COL_EINPUT, or a conversion failure.
int32_t analyze_col(const char* ptxt, RDEF* pr, int32_t colsep);
// Parses the text and, on success, writes it back in its canonical form (at most strsize
// characters).
int32_t col_txtcol(char* ptxt, RDEF* prdef, size_t strsize, int32_t colsep);

// A direct colour in a colour system (ink systems as amounts), and back.
int32_t rdef_to_std(int32_t xid, int32_t system, const RDEF* prdef, COLDEF* pcoldef);
int32_t std_to_rdef(int32_t xid, int32_t system, const COLDEF* pcoldef, RDEF* prdef);
// Component idx of a system: the byte (IHS: 1 intensity, 2 the hue word, 3 saturation), in
// percent tenths (the hue in tenths of a degree), and a percentage back as the stored value.
int32_t col_get_coldef(int32_t system, int idx, const COLDEF* pcoldef);
int32_t std_to_perc(int32_t system, int idx, const COLDEF* pcoldef);
int32_t perc_to_std(int32_t system, int idx, int32_t value);
// Luminance of an RGB value, and the complement of an ink system's amounts.
uint8_t calc_ins(uint8_t r, uint8_t g, uint8_t b);
void invert_col(int32_t system, COLDEF* c);
// The colour list module's dialog for list colour cidx, or for *pfree when cidx is -1; 1 when it
// reports a change.
int16_t col_dial(int32_t cidx, RDEF* pfree, int32_t* pci);
