#pragma once
// The blit kernels behind ras_panic: one per pair of element sizes, each taking the parameter block
// the dispatcher prepares. Kernel-internal.
//
// The scaling kernels walk the destination over the clip row by row; each destination axis samples
// its source axis at pixel centres, in steps of a whole part and a 31-bit fraction (blt_scale).

#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "vxk/geometry.h"

// The byte kernels: 1- or 8-bit into 8 bit (PBB_BLIT), 1- or 8-bit into 32 bit (PBL_BLIT), 32 bit
// into 32 bit (PLL_BLIT). Addresses: base + (y - mby) x oy + (x - mbx) x element size.
struct PB_BLIT {
    int32_t smbx;
    int32_t smby;
    const uint8_t* smba;
    int32_t soy;
    int32_t dmbx;
    int32_t dmby;
    uint8_t* dmba;
    int32_t doy;
    CLR si;
    CLR di;
    CLR clip;  // inside di
    const void* ptlt;
    uint16_t flags1;  // 1: 8-bit source, 0: 1-bit
    uint8_t wrmode;
    uint8_t flags2;   // RAS_EXCHANGE, RAS_MIRRORX, RAS_MIRRORY
};

// The bit kernel (1 bit into 1 bit): words of 16 pixels, high byte first.
struct PB_BB {
    int32_t smbx;
    int32_t smby;
    const uint8_t* smba;
    int32_t sox;  // bytes from one word to the next
    int32_t soy;
    int32_t spn;  // planes
    int32_t spo;  // plane offset
    int32_t dmbx;
    int32_t dmby;
    uint8_t* dmba;
    int32_t dox;
    int32_t doy;
    int32_t dpn;
    int32_t dpo;
    CLR si;
    CLR di;
    CLR clip;
    int16_t resvd;
    uint8_t wrmode;
    uint8_t flags;
};

// The plane kernel (three 8-bit planes into 32 bit or into planes); no scaling and no write mode.
struct PB_MB {
    int32_t smbx;
    int32_t smby;
    const uint8_t* smba1;
    const uint8_t* smba2;
    const uint8_t* smba3;
    int32_t sox;  // element step
    int32_t soy;
    int32_t dmbx;
    int32_t dmby;
    uint8_t* dmba;
    int32_t dox;
    int32_t doy;
    CLR si;
    CLR di;
    CLR clip;
    const uint8_t* ptlt[3];
    uint16_t flags1;  // 1: 32-bit destination
    int16_t resvd;
    int16_t dpn;      // planes of a plane destination
    int32_t dpo;      // its plane offset
};

// The pattern kernel: source 1 and a tiled 1-bit pattern into 1 bit.
struct PB_3B {
    const uint8_t* s1mba;
    int32_t s1mbx;
    int32_t s1mby;
    int32_t s1moy;
    const uint8_t* s2mba;
    int32_t s2mbx;
    int32_t s2mby;
    int32_t s2moy;
    int32_t s2mdx;  // pattern width in pixels
    int32_t s2mdy;  // and height in lines
    uint8_t* dmba;
    int32_t dmbx;
    int32_t dmby;
    int32_t dmoy;
    int32_t s1bx;  // source-1 position
    int32_t s1by;
    int32_t s2bx;  // position inside the pattern
    int32_t s2by;
    int32_t dbx;   // destination position and size
    int32_t dby;
    int32_t ddx;
    int32_t ddy;
    int16_t resvd1;
    uint8_t s2wm;  // 4: complement the pattern
    uint8_t resvd2;
};

// One raster map of the palette reduction: pbase is channel 0 of the element at (basex, basey).
struct MAP_D {
    uint8_t* pbase;
    int32_t basex;
    int32_t basey;
    int32_t xoff;    // bytes from one element to the next
    int32_t swidth;  // bytes per line
};

// The palette reduction: 32-bit pixels or three 8-bit planes into cube indexes through a table.
struct PB_DI {
    MAP_D* src;
    MAP_D* dst;
    CLR* sarea;
    CLR* darea;
    CLR* clip;     // inside darea
    int32_t mso1;  // channels 1 and 2 from channel 0
    int32_t mso2;
    const uint8_t* ptlt;  // cube index -> value
    int16_t resvd;
    uint8_t wrmode;
    uint8_t flags;
};

void PBB_BLIT(PB_BLIT* pb);
void PBL_BLIT(PB_BLIT* pb);
void PLL_BLIT(PB_BLIT* pb);
void Pbb_BLIT(PB_BB* pb);
void PMM_BLIT(PB_MB* pb);
void P3B_BLIT(PB_3B* pb);
void PLB_BLIT(PB_DI* pb);

// The entries the dispatcher calls; each passes its block on unchanged.
void PBB_c_st(void* pb);
void PBL_c_st(void* pb);
void PLL_c_st(void* pb);
void Pbb_c_st(void* pb);
void PMM_c_st(void* pb);
void PLB_c_st(void* pb);
void P3b_c_st(void* pb);

// The first position along a destination axis counted from the area's start: c - s, or from its
// far end (s + dw - c - 1) when mirrored.
int32_t blt_mir(int32_t dx, uint32_t dw, int32_t cx, int16_t flag);
// The stepping of one axis from position pos: whole step *pint (negative when mirrored), start
// index *poff, start fraction *pfrac and fraction step *pstep of 2^31.
void blt_scale(int32_t pos, uint32_t ss, uint32_t ds, int16_t mirr, int32_t* pint, int32_t* poff, uint32_t* pfrac,
               uint32_t* pstep);

// The 8 x 8 dither offsets (0..50), row y mod 8, column x mod 8; the level tables of red, green and
// blue (channel value plus offset -> 36, 6, 1 x level); the next matrix position to the right.
extern const uint8_t d_mat[64];
extern const std::array<std::array<uint8_t, 306>, 3> d_rgb;
extern const std::array<int8_t, 64> d_loc;

namespace vxk_blit {

// False makes the kernels take their general path everywhere, so that tests can compare the fast
// paths with it.
extern bool fast_paths;
// The widest vectors, in bits, that the fast paths take where the processor has them (128: those
// every x86-64 processor has).
extern uint32_t widest_vectors;

// The source offsets of every clip column and row of a scaling kernel, in bytes (bits for 1-bit
// sources) from the source base: element (column k, row j) is at row[j] + col[k].
struct Grid {
    int64_t* col = nullptr;
    int64_t* row = nullptr;
    uint32_t w = 0, h = 0;
    bool unit = false;  // columns step forward one element at a time
    int64_t xunit = 0;
};

// The grid of a copy of si onto di inside clip (within di) with the geometry bits flags; source
// elements are xunit apart along a line and lines yunit apart, the base standing for (smbx,
// smby). The arrays are the thread's scratch, valid until the next call. False: nothing to draw.
bool make_grid(const CLR& si, const CLR& di, const CLR& clip, uint8_t flags, int32_t smbx, int32_t smby,
               int64_t xunit, int64_t yunit, Grid* g);

// Runs op(destination element, source offset) over the clip, rows doy and elements dunit apart.
template <class Op>
inline void walk(const Grid& g, uint8_t* dfirst, int64_t doy, int64_t dunit, Op op)
{
    // Locals, so that byte stores cannot make the compiler read the grid again.
    const uint32_t w = g.w, h = g.h;
    const int64_t xunit = g.xunit;
    const int64_t* const col = g.col;
    for (uint32_t j = 0; j < h; ++j) {
        uint8_t* d = dfirst + int64_t{j} * doy;
        const int64_t r = g.row[j];
        if (g.unit) {
            int64_t s = r + col[0];
            for (uint32_t k = 0; k < w; ++k, d += dunit, s += xunit)
                op(d, s);
        } else {
            for (uint32_t k = 0; k < w; ++k, d += dunit)
                op(d, r + col[k]);
        }
    }
}

// n elements from q on set to v, stored a whole 16 bytes at a time where the row allows.
template <class T>
inline void fill(T* q, uint32_t n, T v)
{
    // Long spans of 32-bit pixels go to the C library's wide fill, which uses the widest stores
    // the processor has.
    if constexpr (sizeof(T) == sizeof(wchar_t)) {
        if (n >= 32) {
            wchar_t w;
            std::memcpy(&w, &v, sizeof w);
            std::wmemset(reinterpret_cast<wchar_t*>(q), w, n);
            return;
        }
    }
    for (; n && (reinterpret_cast<uintptr_t>(q) & 15); --n)
        *q++ = v;
    // A row too short to reach the boundary is done: nothing may be assumed of where it ended.
    if (!n)
        return;
    T* const a = static_cast<T*>(__builtin_assume_aligned(q, 16));
    for (uint32_t i = 0; i < n; ++i)
        a[i] = v;
}

}  // namespace vxk_blit
