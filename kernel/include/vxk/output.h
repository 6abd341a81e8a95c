#pragma once
// Output targets and the transforms of page output.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/types.h"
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

// Draws only frame hfrh of the page. 0 or an error.
int32_t pgo_frame(int32_t hfrh, POPB* pp);

// The page rulers' size in pixels: the vertical ruler's width, the horizontal ruler's height and
// the text ruler's height, whatever the raster.
void pgo_rulsize(ORD* pord, uint32_t* prw, uint32_t* prh, uint32_t* ptrh);

// Redraws a whole document window (-1 or below 1: every one, or the current one).
int32_t pgo_redraw(HWND wh);
// Draws the content of a document window for a rectangle (the window manager's drawing call): 0,
// 340 when aborted, or a negative status.
int32_t pgo_wind(WFPB* pp);
// Redraws the selection marks of the page shown in a document window (-1 or 0: the current one).
int32_t pgo_rdmark(HWND wh);

struct PSPEC;

// One vector object to draw: a path normalised to 0..16384 in the object's box, its colours and
// line, the box and a 16.16 matrix about (xoff, yoff). Memory only.
struct GOP {
    ORD* pord;        // target
    CLR* pclr;        // clip in target pixels
    int32_t hdat;     // block of the path, 0 when pdat points at it already
    uint32_t soff;    // the path's offset in hdat
    int16_t* pdat;    // the path words
    RDEF ardef;       // area colour
    RDEF lrdef;       // line colour
    LDEF ldef;
    uint32_t lwidth;  // line width in measure units
    int32_t rxoff;    // pixel origin of the output
    int32_t ryoff;
    int16_t wrmode;   // write mode
    CLR fr;           // the object's box
    int16_t mtypxy;   // measure of fr.x, fr.y; -1 pixels
    int16_t mtypwh;   // measure of fr.w, fr.h; -1 pixels
    int16_t xoff;     // centre of the transformation, 0..16384 of the box
    int16_t yoff;
    int32_t tm[4];
    uint16_t flags;   // 1 glyph mode, 2 the line kept inside the box, 0x10 one pass only
    CLR cache;        // out in glyph mode: the polygon's bounding box
    PSPEC* ppspc;
};
// Draws a vector object: its area, then its line unless the fill type is 3 or 4.
int32_t pol_draw(GOP* pgop);
