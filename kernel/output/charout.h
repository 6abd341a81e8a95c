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

// The key of a font's glyph cache: pixel size, outline ring width (-1 for plain glyphs) and matrix.
struct C_FNT {
    uint32_t width;
    uint32_t height;
    int32_t xoutw;
    int32_t youtw;
    int32_t tm[4];
};
static_assert(sizeof(C_FNT) == 32);

// Character output's state across a run of characters.
struct CHRUN {
    int32_t hfcl;   // the font's cache list
    int32_t hccl;   // glyph bitmaps of the current key
    int32_t hoccl;  // outline rings of the current key
    int32_t cioff;  // the font's first character code
    int32_t nchr;   // its glyph count
    C_FNT cc;
    int32_t resvd;
};

// CHOPB.flags.
constexpr uint32_t CHO_CLEAROUTLINE = 0x1;  // the outline ring is painted transparently
constexpr uint32_t CHO_ABORTABLE = 0x2;     // making a ring stops when the user asks
constexpr uint32_t CHO_NOCACHE = 0x80000000;  // drawn from the outline, no glyph caches

// One character to draw. Memory only.
struct CHOPB {
    GOP gop;         // target, font record (hdat), colours, box, reference point, matrix
    int16_t chr;     // the character code minus 32; negative ends a run
    uint16_t angle;  // writing angle, 1/100 degree
    uint32_t flags;  // CHO_*
    CHRUN i;         // character output's own
};

// Draws character pp->chr: through the target's device context when it has one, else from the
// font's glyph caches (rendered once per size, outline width and matrix), or from the outline
// when no cache memory can be had. chr < 0 ends a run: call it whenever font, size, colour or
// target change. 0 (also for nothing to draw), 340 when the user stopped a ring, or a status.
int32_t pgo_chout(CHOPB* pp);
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
