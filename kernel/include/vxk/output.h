#pragma once
// Output targets and the transforms of page output.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/types.h"
#include "vxk/vector.h"
#include "vxwin/types.h"

struct WFPB;

// The Windows device a raster stands for.
struct ORDSYS {
    HDC hdc;
    HWND hwnd;
};

// Raster output descriptor. Memory only: it carries addresses.
struct ORD {
    int32_t bufh;  // pixel buffer handle, 0: pbase stands as it is
    void* pbase;
    uint32_t swidth;  // bytes from one line to the next
    uint32_t width;
    uint32_t height;
    uint8_t nplanes;
    uint8_t esize;  // 0 1 bit, 1 8 bit, 2 16 bit, 3 32 bit
    uint32_t dpix;  // dots per 1000 inches
    uint32_t dpiy;
    int32_t docplane;  // -1: the composite picture
    int32_t mode;
    uint32_t flags;  // ORD_* below
    int32_t ioff;
    int32_t poff;
    int32_t htlt;
    int32_t resvd1;
    int32_t resvd2;
    ORDSYS _sys;
};

constexpr uint32_t ORD_SWAPXY = 0x1;
constexpr uint32_t ORD_MIRRORX = 0x2;
constexpr uint32_t ORD_MIRRORY = 0x4;
constexpr uint32_t ORD_DEVICE = 0x8;
constexpr uint32_t ORD_INVERTED = 0x10;
constexpr uint32_t ORD_PALETTE = 0x60;
constexpr uint32_t ORD_SILHOUETTE = 0x80;
constexpr uint32_t ORD_OWNSYS = 0x80000000;

// A 16.16 matrix {a, b, c, d} from skews (1/100000), mirror bits (2 x, 4 y), a rotation in 1/100
// degree and, with pord, the target's orientation flags.
void pgo_tmatrix(ORD* pord, uint16_t angle, uint16_t mirror, int32_t hskew, int32_t vskew, int32_t* pm);
// ptm1 = ptm2 x ptm1.
void ploc_mergetm(const int32_t* ptm2, int32_t* ptm1);

// ---- the sub-frame stack ----
// While a frame's contents are drawn inside another frame, positions in the inner frame's space
// are mapped onto the area it lands in. One program-wide stack, emptied at the end of every page.

// Pushes the mapping of rectangle src onto dst, turned by the 16.16 matrix tm about the centre of
// dst. 0 or a memory status.
int32_t ploc_sfpush(const CLR* src, const CLR* dst, const int32_t* tm);
// Maps f (in place) through the innermost mapping: scaled from its source onto its destination,
// its centre turned about the destination's; tm, when given, becomes the mapping's matrix times
// tm; with tmctrl f grows to hold the turned rectangle. A source without width or height maps
// onto an empty rectangle at the destination's origin. 0 or a memory status.
int32_t ploc_sfmod(CLR* f, int16_t tmctrl, int32_t* tm);
// Removes the innermost mapping: 0, -19 when there is none, or a memory status.
int32_t ploc_sfpop();
// Empties the stack; a stack left over is reported on the debugger output.
void ploc_sfreset();
// Freezes the stack (cnt > 0) or thaws it (cnt < 0); while frozen, pushes, pops and maps change
// nothing. Freezing nests.
void ploc_sffreeze(int32_t cnt);

// *ppflag 1 when the frame's page is shown in the current window; *pfflag 1 when the frame is also
// of a kind shown and lies in the visible area.
int32_t pgo_visible(int32_t hfrh, int16_t* ppflag, int16_t* pfflag);

// The page output block. Memory only.
struct POPB {
    ORD* pord;       // the target
    CLR* pclr;       // clip in target pixels
    int32_t hdoc;
    int32_t hpgh;    // the page, side or sub-page whose frames are drawn
    int32_t rxoff;   // the page origin in target pixels
    int32_t ryoff;
    uint32_t cflags; // kinds drawn through the frame bitmap cache (MMPB.flags)
    uint32_t vflags; // kinds and decorations shown (MMPB.visible)
    uint16_t sflags; // output control bits
    CLR* pmclr;      // clip of the master page's frames, null: pclr
    int32_t resvd2;  // the one frame to draw
};

// 1 while the user asks long operations to stop (the left Shift, Ctrl and Alt keys held), else 0.
int16_t pgo_abort();

// Draws only frame hfrh of the page. 0 or an error.
int32_t pgo_frame(int32_t hfrh, POPB* pp);

// The page rulers' size in pixels: the vertical ruler's width, the horizontal ruler's height and
// the text ruler's height, whatever the raster.
void pgo_rulsize(ORD* pord, uint32_t* prw, uint32_t* prh, uint32_t* ptrh);

// One page ruler to draw on the device context of pord. Memory only.
struct PRULPB {
    ORD* pord;         // its device context and resolutions are used
    CLR* pclr;         // clip in target pixels, null: none
    uint32_t length;   // along the ruler, pixels
    uint32_t width;    // across it
    int32_t font;      // not read
    uint32_t cwidth;   // not read
    uint32_t cheight;  // not read
    int32_t start;     // the measure at the ruler's first pixel, base units
    int16_t mindex;    // the measure slot of its unit
    uint32_t flags;    // PRUL_VERTICAL
    uint32_t subfac;   // first subdivision of a unit
    uint32_t subsubfac;  // second subdivision
    int32_t xpos;      // top left corner, pixels
    int32_t ypos;
};
constexpr uint32_t PRUL_VERTICAL = 0x1;

// Draws a ruler: a light grey band with an edge line along the page side, ticks for units and
// their subdivisions as far as the zoom leaves them 5 pixels apart, numbered at least 10 pixels
// apart.
void pgo_ruler(PRULPB* pp);
// The pixels of fac / subfac units of slot mindex at the ruler's resolution.
int32_t m_to_rast(int32_t fac, uint32_t subfac, int16_t mindex, const PRULPB* pp);

// The path (words in 0..16384 of the frame's box) of line shape type 0..17, its straight borders moved
// inwards so that a line of width xlw, ylw stays inside a frame of width x height; and of raster
// area shape 0..14 with corner radii xrad, yrad (0: proportions of its own). Both hand out one
// table each, patched anew by the next call.
int16_t* pgo_lpath(int16_t type, uint32_t width, uint32_t height, uint32_t xrad, uint32_t yrad, uint32_t xlw,
                   uint32_t ylw);
int16_t* pgo_rpath(int16_t type, uint32_t width, uint32_t height, uint32_t xrad, uint32_t yrad);
// The pin mark's size: its height is negative, the mark standing above its point.
void pgo_pinsize(ORD* pord, int32_t* pw, int32_t* ph);

// Redraws a whole document window (-1 or below 1: every one, or the current one).
int32_t pgo_redraw(HWND wh);
// Draws the content of a document window for a rectangle (the window manager's drawing call): 0,
// 340 when aborted, or a negative status.
int32_t pgo_wind(WFPB* pp);
// Redraws the selection marks of the page shown in a document window (-1 or 0: the current one).
int32_t pgo_rdmark(HWND wh);

// ---- character output ----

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
