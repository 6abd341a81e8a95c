#pragma once
// The raster engine as the rest of the kernel and the modules call it: raster descriptors (ORD, in
// vxk/output.h) and their geometry, the one blit entry with its 16 write modes, the screen driver
// found under the cookie 'NVSD', the raster manager's page and frame contexts with the module
// requests they feed, the built-in tone tables, the paper value of a raster, the screen colour index
// of a colour and the colour-list index held in a colour value.
//
// Pixels: 1-bit rows are most significant bit first, read in 16-bit words high byte first, padded to
// 32 pixels; 8-bit rows are padded to 4 pixels; a 32-bit pixel holds blue in bits 24-31, green in
// 16-23, red in 8-15 and nothing in 0-7 (in memory: 0, red, green, blue), white is 0xFFFFFF00.

#include <cstdint>

#include "vxk/colour.h"
#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/types.h"

// ---- raster descriptors ----

// The screen's standard descriptor, shared by every caller (copy it before changing it); its pbase
// is the screen driver's memory once the driver is bound.
ORD* ord_std();

// The screen design of fill pattern n (0..36, 0 solid): its rows of bpr bytes, set bits taking
// the colour; null for another n. Dialogs show the patterns with it.
const uint8_t* ras_patbits(int n, uint16_t* bpr, uint16_t* rows);

// Completes the line geometry from width, esize, nplanes and ioff: width is rounded up to whole
// 32 (1 bit), 4 (8 bit) or 2 (16 bit) pixels and swidth becomes the bytes per line, of all planes
// together when they are interleaved by lines (ioff <= nplanes x line, signed). A caller that keeps
// planes one after another sets ioff to a large value (0x7FFFFFFE) first. A line beyond 32 bits
// gets swidth 0xFFFFFFFF.
void ord_swidth(ORD* pord);

// Bytes the pixels occupy: swidth x height when swidth > ioff (one stride holds every plane), else
// nplanes x swidth x height; 0xFFFFFFFF beyond 32 bits, which no allocation grants.
uint32_t ord_memsize(const ORD* pord);

// Sets the resolution at which an object of ow x oh base units (0 counts as 1) fills pw x ph
// pixels (0: the descriptor's width or height) in the axis that fills first; both resolutions
// keep their ratio and stay within 2147483647.
void ord_adjres(ORD* pord, uint32_t ow, uint32_t oh, uint32_t pw, uint32_t ph);

// The device part belongs to the descriptor: clears hdc and hwnd and sets ORD_OWNSYS. 0.
int32_t ord_setsys(ORD* pord);
// Clears ORD_OWNSYS. 0.
int32_t ord_delsys(ORD* pord);

// Mirrors the pixels left to right in place, every line of every plane over its whole stride
// (padding moves to the line's start); 0 or the status of locking bufh.
int32_t ord_mirror(ORD* pord);

// ---- blits ----

// Write modes: bit 3 - (2 S + D) of the mode is the result for source bit S and destination bit D
// (1 and, 3 replace, 6 xor, 7 or, 15 all set). Every copy routine takes 0 as 3.
constexpr int16_t RAS_WM_REPLACE = 3;
constexpr int16_t RAS_WM_XOR = 6;
constexpr int16_t RAS_WM_OR = 7;

// Geometry bits of a blit (PANIC.flags).
constexpr uint32_t RAS_EXCHANGE = 0x1;  // exchange the source's x and y axes
constexpr uint32_t RAS_MIRRORX = 0x2;   // mirror along the destination's x axis
constexpr uint32_t RAS_MIRRORY = 0x4;   // mirror along its y axis

// One raster copy: sarea of src onto darea of dst inside clip (destination coordinates); areas of
// different sizes scale, sampling the source at pixel centres. Memory only.
struct PANIC {
    ORD* src;
    ORD* dst;
    CLR* clip;
    CLR* sarea;
    CLR* darea;
    int16_t dstwm;   // write mode 0..15
    uint32_t flags;  // RAS_EXCHANGE, RAS_MIRRORX, RAS_MIRRORY
    // Translation table, null for the standard one: entries of the destination's element size
    // indexed by the source value (8-bit destinations and palette reduction: bytes; 32-bit
    // destinations: 32-bit values). From three planes: an array of three such tables (each may
    // be null).
    void* ptlt;
};

// The second source of a two-source copy: a 1-bit pattern tiled from (rxoff, ryoff) of the
// destination; the result is source and pattern, or source and not pattern (src2wm 4). Memory only.
struct DPANIC {
    ORD* src2;
    int16_t src2wm;
    int32_t rxoff;
    int32_t ryoff;
    void* ptlt2;  // not read
};

constexpr int32_t RAS_ENOROUTINE = -128;

// Copies pixels: 0; RAS_ENOROUTINE when no copy routine serves the two rasters (nothing is locked
// or copied); or the status of a failed lock or allocation. Buffers named by a handle are locked
// here (their locked address lands in pbase), so source and destination cannot share one block.
// A destination with a device context is drawn into a buffer of its own and handed to the screen
// driver. p2 is not read.
int32_t ras_panic(PANIC* pp, DPANIC* pd, void* p2);

// Binds the screen driver on the first call and afterwards refreshes whether it is active and the
// screen memory it gives the standard descriptor.
void ras_scrdrv();
// 1 while a screen driver is active, else 0.
int16_t ras_extern();

// ---- the screen driver ----

// One copy between a raster and the device: the rectangle x, y, w, h of the device, the raster
// pord (its _sys.hdc names the device context). Memory only.
struct NVSD_BLIT {
    int16_t handle;  // 0
    int16_t wrmode;
    int32_t x;
    int32_t y;
    uint32_t w;
    uint32_t h;
    ORD* pord;
};

// The screen driver's entry table, found under the cookie 'NVSD'.
struct NVSD_ENTRY {
    int16_t version;
    void (*init)();
    void (*exit)();
    int16_t (*active)();
    void* (*getbase)();
    void (*gettlt)(unsigned char* buf);  // 256 entries
    void (*from_blit)(NVSD_BLIT* p);
    void (*to_blit)(NVSD_BLIT* p);
    int32_t (*custom)(int32_t par);  // 1: the display mode changed
};
// Drivers of this version or above are not used.
constexpr int16_t NVSD_MAXVERSION = 0x200;

// For the cookie 'NVSD' the built-in screen driver's entry table into *pcont and 1; 0 for any
// other cookie (*pcont unchanged).
int16_t x_cookie(int32_t cookie, intptr_t* pcont);
// The screen driver the kernel uses: the one under 'NVSD' unless its version is too high; null.
const NVSD_ENTRY* ras_nvsd();

// ---- tone tables ----

// A translation table between element sizes (0 1 bit, 1 8 bit, 3 32 bit). Memory only.
struct RTTB {
    void* pbase;  // nentry entries of the destination's element size
    int16_t dshift;
    int16_t sesize;
    int16_t desize;
    int32_t nentry;
};

// The built-in table from sesize to desize (both taken modulo 4), reversed with rev; null for any
// pair but 1 -> 8, 1 -> 32, 8 -> 8 and 8 -> 32 bit.
const RTTB* ras_tt(int16_t sesize, int16_t desize, int16_t rev, int32_t resvd);
// The identity 8-bit table.
const RTTB* ras_lintt();

// The value that means paper in the raster: 0 when inverted (ORD_INVERTED) or with a translation
// table, else 0xFFFFFF00 for 32-bit pixels and all bits set for the others.
int32_t ras_back(const ORD* pord);

// ---- raster manager ----

// A raster context, owned by the caller of ras_control. Memory only.
struct RASINFO {
    // 0, 1 the screening module's document and frame data; 2, 3 the separation module's; 4 the
    // document, 5 the page, 6 the frame (0 outside one), 7 the document's colour list.
    int32_t h[16];
    // 0 the target ORD, 1 the context current before the page began, 2 the context this one was
    // pushed from (null for a page context).
    void* p[16];
};

constexpr int16_t RAS_BEGINPAGE = 0;   // RASINFO* blk, int32_t hdoc, int32_t hpgh, ORD* pord
constexpr int16_t RAS_BEGINFRAME = 1;  // int32_t hfrh
constexpr int16_t RAS_PUSH = 2;        // RASINFO* blk
constexpr int16_t RAS_POP = 3;
constexpr int16_t RAS_ENDPAGE = 4;

// The context stack of page output: a page begins (and becomes current) and ends (the context
// before it is current again), frames are recorded, frame contexts pushed and popped. 0, -21 for
// modes 1..3 without a current context, -19 for popping a page context or ending a page with none
// current, -112 for any other mode, or the status of ras_update or of a module.
int32_t ras_control(int16_t mode, ...);

// Finds the screening ('xFGE'), output-curve ('xTLT') and separation ('xCOL') modules again, takes
// the colour list in force, creates the halftone cache list once and hands the output curves to the
// separation module. 0 or a status.
int32_t ras_update();

// Writes the five-handle head {hdoc, hmpgh, hfrh, hdxmd, hfxmd} of a module request from the
// current context: module data of the screening module (which 0) or of the separation module
// (else); five zeros without a context.
void ras_parblk(int16_t which, void* pp);

// A halftone threshold tile: rows of width thresholds 1..255, each ended by a 0 byte. Memory only.
struct RFID {
    uint8_t* pbase;
    int16_t esize;
    int32_t width;  // thresholds per row
    int32_t lines;
    int32_t xoff;   // the tile's origin
    int32_t yoff;
    int32_t toff;   // columns the tile shifts at each vertical repetition
    int32_t ntiles;
    int32_t lsize;  // bytes from one row to the next
};

// The head of a screening module's tile as its block stores it, just before the rows. The rows'
// address is never stored: readers fill an RFID with pbase just behind this head.
struct FilterHead {
    uint32_t dataoff;  // 32
    int32_t datasize;  // bytes per threshold
    uint32_t nx;
    uint32_t ny;
    uint32_t xoffs;
    uint32_t yoffs;
    uint32_t toffs;
    uint32_t tiles;
    uint32_t lsize;
};
static_assert(sizeof(FilterHead) == 36);

// The threshold tile for halftone cells of pord: the screening module's tile block into *phfil
// (*ppfil null), or the built-in printer or screen tile into *ppfil (*phfil 0). 0 or the module's
// status.
int32_t ras_fndfil(int32_t* phfil, const RFID** ppfil, const ORD* pord);

// Empties the halftone cache list. 0 or the first failing status.
int32_t ras_delcache();

// The screen colour index of a colour for a target into *pindex (0 for a colour that is not
// direct); mode is not read. Always 0.
int32_t ras_color(RDEF rdef, const ORD* pord, int16_t mode, int32_t* pindex);

// The 24-bit colour-list index held in the colour bytes of an RDEF, red the highest byte.
uint32_t ras_idxget(const RDEF* prdef);
// Stores a colour-list index in the colour bytes; view and spec stay as they are.
void ras_idxset(RDEF* prdef, uint32_t idx);

// ---- requests to the screening, separation and output-curve modules ----

// 'xFGE' extended functions 0 (module data into hdxmd or hfxmd) and 1 (threshold tile block into
// hfilter: a 32-byte header whose eighth 32-bit field counts the 4-byte entries behind it, then an
// RFID and the thresholds). Memory only.
struct MXFP_FGEN {
    int32_t hdoc;
    int32_t hmpgh;
    int32_t hfrh;
    int32_t hdxmd;
    int32_t hfxmd;
    ORD* pord;
    uint8_t esize;  // 1
    uint8_t resvd1;
    void* resvd2;
    int32_t hfilter;
};

// The separation and output-curve modules' blocks (MXFP_CS_SEP, MXFP_CS_SETLIN, MXFP_TLTLIST) are
// in vxk/colour.h.

// ---- screening ----

// A raster of ras_gen. Memory only.
struct RBMD {
    void* pbase;
    int16_t esize;   // not read
    int32_t width;   // source: bytes per line of 8-bit tones; destination: pixels per 1-bit line
    int32_t height;  // not read
    int32_t wx;      // the area
    int32_t wy;
    int32_t ww;
    int32_t wh;
    int32_t cx;      // the clip (destination only)
    int32_t cy;
    int32_t cw;
    int32_t ch;
};

constexpr uint16_t RAS_GEN_RASTER = 0x8000;  // psrcbmd is a raster, else its low byte one tone
constexpr uint16_t RAS_GEN_TABLE = 0x10;     // translate tones through ptrantab

// Screens 8-bit tones into a 1-bit raster: a destination bit is set where the tone plus the
// tile's threshold there reaches 256. The source area is scaled, mirrored or turned onto the
// destination area (rotflags RAS_EXCHANGE, RAS_MIRRORX, RAS_MIRRORY); the tile is anchored to the
// page through rxoff and ryoff, the destination raster's page position. wrmode: 3 replace, 4 clear
// the screened bits, 6 invert them, 7 set them. 0, or RAS_ENOROUTINE (nothing written) for a zero
// size against a non-zero one, another write mode, or a tile without width or rows.
int32_t ras_gen(int16_t rotflags, int32_t rxoff, int32_t ryoff, int16_t wrmode, uint16_t rflags, const RFID* pfilter,
                RBMD* psrcbmd, RBMD* pdstbmd, const RTTB* ptrantab);

// ---- fill rasters ----

// The transfer value of a fill. Memory only.
union FRTT {
    uint8_t ub[8];
    uint16_t uw[4];
    uint32_t ul[2];
};

// One fill: a 1-bit tile that says which pixels of the target take the colour, and for byte and
// 32-bit targets the values painted (ptlt: background then foreground). Memory only.
struct FMAP {
    int16_t valid;   // 1 when made
    int16_t solid;   // -1 a tile, 0 all clear, 1 all set or a transfer value, 2 a palette index
    int16_t intens;  // the colour's intensity on the plane, before any inversion
    int32_t filter;  // the threshold tile block a halftone cell was made from, else 0
    ORD o;           // the tile: its data at pbase, or in the cache block bufh behind its header
    uint32_t soff;   // where the data starts in o's block, in 16-bit units (0 or 16)
    void* ptlt;      // &d or null
    FRTT d;
};

// The fills of one colour: the colour, a patterned colour's background, and the pattern mask.
struct FRAS {
    FMAP fore;
    FMAP back;
    FMAP patt;
};

// Makes the fills of colour rdef on colour plane `plane` of the target pord, whose horizontal page
// position xoff sets the halftone phase. A colour that does not print on the plane leaves its maps
// invalid. 0, -21 for a colour entry without the definitions it needs, -19 for a pattern number
// above 36, -44 for a target mode without a separation, or a store or module status. The cache
// entries the maps hold stay in use until ras_rel.
int32_t ras_get(ORD* pord, RDEF rdef, int16_t plane, int32_t xoff, FRAS* pp);
// Gives back the cache entries of the three maps: 0 or the first failing status (-16 when a later
// one fails too).
int32_t ras_rel(FRAS* pp);
