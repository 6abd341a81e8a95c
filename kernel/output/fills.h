#pragma once
// Fill rasters inside the kernel: a colour's intensity on a plane, halftone cells and scaled
// patterns in the raster cache list, the pattern sets, and the fill mapping of 1-bit masks that
// character and vector output paint with. Kernel-internal.

#include <cstdint>

#include "vxk/outprog.h"
#include "vxk/raster.h"

// ---- intensities ----

// Luminance of a colour: (30000 R + 59000 G + 11000 B + 50000) / 100000.
uint8_t rgb_intens(uint8_t r, uint8_t g, uint8_t b);
// A component of a spot colour of tint t (an ink amount, 255 full) mixed with white.
uint8_t ras_tint(uint8_t c, uint8_t t);

// The intensity of colour definition hcds (0: the direct colour rd) on the target's plane
// (docplane) by its mode, into *pint: 0, RAS_NOTONPLANE when it does not print there, -44 for a
// mode without a separation, or a store or module status. The separation module answers when it
// is loaded.
int32_t colsep(ORD* pord, int32_t hcds, RDEF rd, int16_t* pint);

// A target that receives one plate of a separation (three- or four-colour, or a document plane)
// rather than RGB or grey; targets of several channels show such a plate in grey.
inline bool ras_plate(const ORD& o) { return o.docplane >= 0 && (o.mode == 2 || o.mode == 3 || o.mode == 5); }

// The painted values of a byte target: background 255 and the foreground through the target's
// tone table, or complemented (background 0) on an inverted target. 0 or a store status.
int32_t adj_to_tlt(const ORD* pord, uint8_t* pfg, uint8_t* pbg);

// ---- colour entries ----

// The RGB value of colour definition hcds: its own, or its plane colour lightened by its tint.
// RAS_NOTONPLANE when it does not print, or a store status.
int32_t ras_cdsrgb(int32_t hcds, RDEF* pc);
// A colour entry's pattern number (0 none, numbers beyond the sets count as 0) and definitions:
// the colour's, and a patterned colour's background. DSM_ENOTFOUND when one is missing.
int32_t ras_fstentry(int32_t hfst, uint32_t* ppat, int32_t* pfg, int32_t* pbg);
// The same for the entry of a list colour in the colour list in force.
int32_t ras_listentry(RDEF rdef, uint32_t* ppat, int32_t* pfg, int32_t* pbg);

// ---- maps ----

// The key of a halftone cell or scaled pattern in the raster cache list, compared whole.
struct C_RAS {
    uint32_t dpix;
    uint32_t dpiy;
    uint8_t intens;
    int8_t plane;
    uint16_t flags;   // the target's orientation flags
    uint32_t patidx;  // a scaled pattern: its number and set; 0 for a halftone cell
    int32_t hf;       // the threshold tile's block, 0 for a built-in tile
};
static_assert(sizeof(C_RAS) == 20);

// A cached tile block: the cache entry header, then the tile's horizontal phase, its bytes a row,
// its rows, and the rows.
constexpr uint32_t FILL_CACHEHEAD = 32;
constexpr uint32_t FILL_CACHESOFF = FILL_CACHEHEAD / 2;

// One colour (definition hcds, or the direct colour rd) into one map for the target's plane.
int32_t ras_map(ORD* pord, int32_t hcds, RDEF rd, int32_t xoff, FMAP* pm);
// The halftone cell of intensity v (1..254) for the target, from the cache or made there.
int32_t find_raster(ORD* pord, uint8_t v, int32_t xoff, FMAP* pm);
// The mask of pattern patnum (0..36) for the target, scaled after pscale (0, 1, 2) and cached when
// it cannot be used as it stands. -19 for a pattern number above 36.
int32_t pat_map(ORD* pord, uint32_t patnum, int16_t pscale, int32_t xoff, FMAP* pm);
// Looks a cached tile of bpr bytes a row, rows rows and horizontal phase `phase` up by key: 0 use
// *phcache as it is, 1 draw it (a new entry, or the one of another phase, cleared from its phase
// field on and given its size and phase), or a status. Either way the entry is in use.
int32_t find_pattern(const C_RAS* key, uint16_t bpr, uint16_t rows, uint32_t phase, int32_t* phcache);
// Gives back a map's cache entry. 0 or a status.
int32_t rel_map(FMAP* pm);

// A threshold tile block of the screening module (a 32-byte header whose eighth 32-bit field
// counts the 4-byte entries behind it, then a FilterHead and the thresholds): *pf with its pbase at
// the thresholds and no origin. -25 when the count, the head or the rows do not fit the block's size
// bytes.
int32_t tile_from_block(uint8_t* blk, uint32_t size, RFID* pf);

// ---- the built-in tiles ----

// A tile description: 16-bit bytes a row, 16-bit row count, then the rows.
struct TILEDESC {
    uint16_t bpr;
    uint16_t rows;
    const uint8_t* bits;
};

// The all-set and all-clear tiles: 2 bytes, 1 row.
extern const TILEDESC ras_setfil;
extern const TILEDESC ras_clrfil;
// The pattern sets, pattern 0 empty: made for 80 dpi screens and for 300 dpi printers.
const TILEDESC* ras_screen();
const TILEDESC* ras_laser();
constexpr uint32_t RAS_NPATTERNS = 37;

// ---- fill mapping of 1-bit masks ----

// Entries of the map array of character and vector programs.
constexpr int LOUT_NMAPS = 11;
constexpr int LOUT_CLEAR = 9;
constexpr int LOUT_SET = 10;

// The constant fills: valid, all clear (intensity 0) and all set (255).
extern FMAP lout_clrmap;
extern FMAP lout_setmap;

// Fills the map array from one FRAS per plane: per plane foreground, pattern, background (planes
// 1 and 2 only on targets of several planes), then the two constant fills.
void lout_maparray(const ORD* pord, FRAS* pras, FMAP** ppmap);
// The painting passes of one colour from its planes' foreground maps: *pn passes, each with the
// index of its first map in the map array, its plane mask (bits 1, 2, 4; 0 the target as it is)
// and its plane.
void lout_ttplanes(const ORD* pord, const FMAP* pr, const FMAP* pg, const FMAP* pb, int16_t* pn, int16_t* pseq,
                   int16_t* ppmd, int16_t* pidx);
// Stage: mask, target, map, write mode, plane mask: paints the mask through the map's values.
int32_t lout_c_blit(OFPB* pp);
// Stage: mask, map, target, pattern mode (4: the pattern's complement): the mask where the map's
// tile (anchored to the page) is set.
int32_t lout_c_dblit(OFPB* pp);
// A blit onto the planes of pmode only (0: the target as it is, at most three planes).
int32_t lout_do_blit(PANIC* pp, int16_t pmode);
// Paints a 1-bit mask through a fill's table (none: the standard one) as lout_do_blit does. On an
// inverted byte raster the write modes and the standard table keep the meaning they have on a
// plain one, where 255 is paper: the result is the complement of the plain raster's.
int32_t lout_paint(PANIC* pp, int16_t pmode);

// The write mode that clears a target to paper under a mask: 1 on byte rasters other than palette
// screens, whose standard table from 1 bit makes set mask pixels 255; 4 elsewhere.
inline int16_t lout_clearwm(const ORD& o)
{
    return o.esize == 1 && (o.flags & ORD_PALETTE) != ORD_PALETTE ? 1 : 4;
}
