#pragma once
// Output targets and the transforms of page output.

#include <cstdint>

#include "vxwin/types.h"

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

// The page rulers' size in pixels: the vertical ruler's width, the horizontal ruler's height and
// the text ruler's height, whatever the raster.
void pgo_rulsize(ORD* pord, uint32_t* prw, uint32_t* prh, uint32_t* ptrh);
