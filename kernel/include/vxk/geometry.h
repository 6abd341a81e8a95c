#pragma once
// Rectangles, the areas frames cover on their pages, page and paper sizes, and point transforms by
// 2x2 matrices. Lengths are base units unless device pixels are asked for.

#include <cstdint>

struct ORD;
struct PINFO;

// A rectangle; the right edge x + w and the bottom edge y + h are exclusive. Width 0: no area.
struct CLR {
    int32_t x;
    int32_t y;
    uint32_t w;
    uint32_t h;
};
static_assert(sizeof(CLR) == 16);

// The data records whose covered area is being computed, each handle with bit 1 set: a frame
// whose area depends on itself is caught here.
struct UCHAIN {
    int32_t handle;
    UCHAIN* next;
};

// Asked of the module that draws a module frame (its xfunc 2): the kernel fills hfrh, huif and
// frame (the box), the module over (the area it covers) and restrict.
struct MXFP_UN_OSIZE {
    int32_t hfrh;
    int32_t huif;
    CLR frame;
    CLR over;
    uint32_t restrict;
};

// restrict bits
constexpr uint32_t OSIZE_NOMIRRORX = 0x1;
constexpr uint32_t OSIZE_NOMIRRORY = 0x2;
constexpr uint32_t OSIZE_NOROTATE = 0x4;
constexpr uint32_t OSIZE_QUARTERS = 0x8;

// mca_frsize mode bit: answer in base units instead of pixels of the raster descriptor.
constexpr int16_t FRSIZE_BASE = static_cast<int16_t>(0x8000);

// r2 becomes the intersection; 1, or 0 when they do not overlap (r2 unchanged).
int16_t mca_inter(const CLR* r1, CLR* r2);
// r2 becomes the smallest rectangle holding both, empty ones included.
void mca_runion(const CLR* r1, CLR* r2);

// The area of a frame: mode 0 its box, 1 the covered area with its box and the margin of its
// screen marks (outline, handles, chain symbols: vxk/marks.h), 3 the covered area alone;
// FRSIZE_BASE asks for base units. Every output pointer may be null.
int32_t mca_frsize(ORD* pord, int32_t hfrh, int32_t* px, int32_t* py, uint32_t* pw, uint32_t* ph,
                   int16_t mode);
// The covered area of a frame anchored in text hftx, mapped from its box onto pro. used: the
// guard chain (UCHAIN*), null for a fresh one.
int32_t mca_subsize(int32_t hftx, int32_t hsubfrh, CLR* f, CLR* pro, void* used);
// The size of a page (psize) and of its spread (ptsize), in pixels of pord unless mflag is set.
int32_t mca_pgsize(ORD* pord, int32_t hpgh, CLR* psize, CLR* ptsize, PINFO* ppib, int16_t mflag);
// Width and height of paper format 0..7 in base units; any other format leaves both unchanged.
void mca_formsize(int16_t format, uint32_t* pw, uint32_t* ph);
// Transforms nco points (x, y pairs, in place) about (-rx, -ry) by a 16.16 matrix; prec, when
// given, receives their bounding box.
void mca_tmcalc(int32_t* pco, uint32_t nco, const int32_t* ptm, int32_t rx, int32_t ry, CLR* prec);
// Maps the sub-rectangle psarea of ps proportionally onto pd, clipped to pd. mirror bit 0
// exchanges the axes first, bits 1 and 2 mirror x and y.
void mca_prorec(const CLR* ps, const CLR* psarea, const CLR* pd, CLR* pdarea, uint16_t mirror);
// Orientation of a 16.16 matrix: bit 0 axes exchanged, bit 1 x mirrored, bit 2 y mirrored.
uint16_t mca_mirflags(const int32_t* tm);

// Scales a span between two resolutions in place: p = {a, b, start, length, mirror}; start and
// length come back in p[0] and p[1].
void x_bclip(int32_t* p);
