// Palette reduction: colour pixels into the 216 colours of a 6 x 6 x 6 cube with an 8 x 8 ordered
// dither, then through a table into the values the destination stores.

#include <array>

#include "output/blitkern.h"
#include "vxk/raster.h"

using vxk_blit::Grid;

const uint8_t d_mat[64] = {
    0,  26, 6,  32, 2,  27, 8,  33,  //
    38, 13, 45, 19, 40, 14, 46, 21,  //
    10, 35, 3,  29, 11, 37, 5,  30,  //
    48, 22, 41, 16, 49, 24, 43, 18,  //
    2,  28, 9,  34, 1,  26, 7,  33,  //
    41, 15, 47, 22, 39, 14, 45, 20,  //
    12, 37, 6,  31, 10, 36, 4,  29,  //
    50, 25, 44, 18, 49, 23, 42, 17,
};

namespace {

constexpr std::array<std::array<uint8_t, 306>, 3> levels()
{
    std::array<std::array<uint8_t, 306>, 3> t{};
    const int weight[3] = {36, 6, 1};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 306; ++i)
            t[c][i] = static_cast<uint8_t>((i / 51 < 5 ? i / 51 : 5) * weight[c]);
    return t;
}

constexpr std::array<int8_t, 64> steps()
{
    std::array<int8_t, 64> t{};
    for (int i = 0; i < 64; ++i)
        t[i] = (i & 7) == 7 ? -7 : 1;
    return t;
}

// The value of a pixel: its cube index through the table.
inline uint8_t cube(const uint8_t* tab, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t d)
{
    return tab[d_rgb[0][c0 + d] + d_rgb[1][c1 + d] + d_rgb[2][c2 + d]];
}

inline bool white(uint32_t c0, uint32_t c1, uint32_t c2) { return (c0 & c1 & c2) == 255; }

struct DiRep {
    static void put(uint8_t* d, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t off, const uint8_t* tab)
    {
        *d = cube(tab, c0, c1, c2, off);
    }
};
struct DiClr {
    static void put(uint8_t* d, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t, const uint8_t*)
    {
        if (!white(c0, c1, c2))
            *d = 0;
    }
};
struct DiXor {
    static void put(uint8_t* d, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t off, const uint8_t* tab)
    {
        if (!white(c0, c1, c2))
            *d = *d == 0 ? cube(tab, c0, c1, c2, off) : 0;
    }
};
struct DiInk {
    static void put(uint8_t* d, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t off, const uint8_t* tab)
    {
        if (!white(c0, c1, c2))
            *d = cube(tab, c0, c1, c2, off);
    }
};

inline int32_t mod8(int64_t v) { return static_cast<int32_t>(((v % 8) + 8) % 8); }

// Packed: the channels are the bytes after the first (32-bit pixels), else mso1 and mso2 apart.
template <class W, bool Packed>
void reduce(const PB_DI& pb, const Grid& g)
{
    const CLR& c = *pb.clip;
    const uint8_t* const tab = pb.ptlt;
    const uint8_t* const s = pb.src->pbase;
    const int64_t m1 = Packed ? 1 : pb.mso1, m2 = Packed ? 2 : pb.mso2;
    const int64_t dline = pb.dst->swidth;
    uint8_t* const dfirst = pb.dst->pbase + (int64_t{c.y} - pb.dst->basey) * dline + (int64_t{c.x} - pb.dst->basex);
    const uint32_t w = g.w, h = g.h;
    const int64_t xunit = g.xunit;
    const int64_t* const col = g.col;
    // The matrix is anchored at the destination's coordinates, so the pattern stays put however the
    // clip moves: each row takes its 8 offsets from the clip's first column on.
    const int32_t col0 = mod8(c.x);
    int32_t row = mod8(c.y);
    for (uint32_t j = 0; j < h; ++j, row = (row + 1) & 7) {
        uint8_t offs[8];
        for (int32_t i = 0, m = row * 8 + col0; i < 8; ++i, m += d_loc[m])
            offs[i] = d_mat[m];
        uint8_t* const d = dfirst + int64_t{j} * dline;
        const uint8_t* const r = s + g.row[j];
        if (g.unit) {
            const uint8_t* p = r + col[0];
            for (uint32_t k = 0; k < w; ++k, p += xunit)
                W::put(d + k, p[0], p[m1], p[m2], offs[k & 7], tab);
        } else {
            for (uint32_t k = 0; k < w; ++k) {
                const uint8_t* p = r + col[k];
                W::put(d + k, p[0], p[m1], p[m2], offs[k & 7], tab);
            }
        }
    }
}

template <class W>
void reduce(const PB_DI& pb, const Grid& g)
{
    if (pb.mso1 == 1 && pb.mso2 == 2)
        reduce<W, true>(pb, g);
    else
        reduce<W, false>(pb, g);
}

}  // namespace

const std::array<std::array<uint8_t, 306>, 3> d_rgb = levels();
const std::array<int8_t, 64> d_loc = steps();

void PLB_BLIT(PB_DI* pb)
{
    Grid g;
    if (!vxk_blit::make_grid(*pb->sarea, *pb->darea, *pb->clip, pb->flags, pb->src->basex, pb->src->basey,
                             pb->src->xoff, pb->src->swidth, &g))
        return;
    switch (pb->wrmode) {
    case 0:
    case 1:
    case 2:
    case 3: reduce<DiRep>(*pb, g); break;
    case 4: reduce<DiClr>(*pb, g); break;
    case 6: reduce<DiXor>(*pb, g); break;
    default: reduce<DiInk>(*pb, g); break;
    }
}
