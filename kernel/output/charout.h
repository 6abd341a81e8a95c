#pragma once
// Characters through the platform's fonts: drawn on device-context targets, and made into glyph
// cache entries for the system's own rasters. Kernel-internal.

#include <cstdint>

#include "vxk/output.h"
#include "vxk/types.h"
#include "vxk/vector.h"

// What a drawn object stands for; characters say which, in which font.
struct PSPEC {
    int16_t type;  // 1 a character
    int16_t chr;   // its code
    int32_t hfnt;
    int32_t resvd;
};

// Start-up of character output.
void pgo_chinit();
// Drops the paint command and the fill rasters it holds.
void cinvalid();

// Draws one character on the target's device context, in the font of the current run (made from
// this character when the run has none); chr < 0 ends the run. 0, -4 when the font cannot be
// made, or a lock status.
int32_t win_chout(CHOPB* pp);

// Makes the glyph cache entry of one character, owned by cache list hclst, into *phcache: from
// the font's glyph bitmap for square axis-parallel characters, else from its outline; -1 for a
// character without an outline. A keyed list takes the entry in; a character list (a table by
// glyph index, sstat 0x40) only owns it, its caller puts it in place. 0 or a status.
int32_t win_cache(CHOPB* pp, int32_t hclst, int32_t* phcache);

// The RGB that colour *prdef draws with on pord, into *pdst, as vector output resolves it: direct
// colours as they are, list colours by their definition (a plane colour tinted), on a separation
// plane the grey of the colour's intensity there (a direct colour only when the separation module
// is loaded); a colour that does not print shows as paper; kind 2 (no colour) as it is, other
// kinds as kind 2. 0 or a status.
int32_t get_rdef(ORD* pord, const RDEF* prdef, RDEF* pdst);
// The colour-list index held in an indexed colour, red the highest byte.
uint32_t idx_from_rdef(const RDEF* pr);

// Glyph cache entry layout: the cache header, then x and y offset from the reference point,
// width, height and bytes a row (32-bit each), then the rows from the top.
constexpr uint32_t CHR_CACHEHEAD = 24;
constexpr uint32_t CHR_ENTRYHEAD = CHR_CACHEHEAD + 20;
