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
struct Cube {
    const uint8_t* tab;
    uint8_t at(const uint8_t* s, int32_t mso1, int32_t mso2, uint8_t d) const
    {
        return tab[d_rgb[0][s[0] + d] + d_rgb[1][s[mso1] + d] + d_rgb[2][s[mso2] + d]];
    }
};

inline bool white(const uint8_t* s, int32_t mso1, int32_t mso2) { return (s[0] & s[mso1] & s[mso2]) == 255; }

struct DiRep {
    static void put(uint8_t* d, const uint8_t* s, int32_t m1, int32_t m2, uint8_t off, const Cube& c)
    {
        *d = c.at(s, m1, m2, off);
    }
};
struct DiClr {
    static void put(uint8_t* d, const uint8_t* s, int32_t m1, int32_t m2, uint8_t, const Cube&)
    {
        if (!white(s, m1, m2))
            *d = 0;
    }
};
struct DiXor {
    static void put(uint8_t* d, const uint8_t* s, int32_t m1, int32_t m2, uint8_t off, const Cube& c)
    {
        if (!white(s, m1, m2))
            *d = *d == 0 ? c.at(s, m1, m2, off) : 0;
    }
};
struct DiInk {
    static void put(uint8_t* d, const uint8_t* s, int32_t m1, int32_t m2, uint8_t off, const Cube& c)
    {
        if (!white(s, m1, m2))
            *d = c.at(s, m1, m2, off);
    }
};

inline int32_t mod8(int64_t v) { return static_cast<int32_t>(((v % 8) + 8) % 8); }

template <class W>
void reduce(const PB_DI& pb, const Grid& g)
{
    const CLR& c = *pb.clip;
    const Cube cube{pb.ptlt};
    const uint8_t* s = pb.src->pbase;
    uint8_t* dfirst = pb.dst->pbase + (int64_t{c.y} - pb.dst->basey) * pb.dst->swidth + (int64_t{c.x} - pb.dst->basex);
    // The matrix is anchored at the destination's coordinates, so the pattern stays put however the
    // clip moves.
    const int32_t col0 = mod8(c.x);
    int32_t row = mod8(c.y);
    for (uint32_t j = 0; j < g.h; ++j, row = (row + 1) & 7) {
        uint8_t* d = dfirst + int64_t{j} * pb.dst->swidth;
        const int64_t r = g.row[j];
        int32_t m = row * 8 + col0;
        for (uint32_t k = 0; k < g.w; ++k, ++d) {
            W::put(d, s + r + g.col[k], pb.mso1, pb.mso2, d_mat[m], cube);
            m += d_loc[m];
        }
    }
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
