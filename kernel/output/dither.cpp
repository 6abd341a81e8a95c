// Palette reduction: colour pixels into the 216 colours of a 6 x 6 x 6 cube with an 8 x 8 ordered
// dither, then through a table into the values the destination stores.

#include <array>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "output/blitkern.h"
#include "output/parts.h"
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

// The cube index of a pixel, and its value through the table.
inline uint8_t cube_index(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t d)
{
    return static_cast<uint8_t>(d_rgb[0][c0 + d] + d_rgb[1][c1 + d] + d_rgb[2][c2 + d]);
}
inline uint8_t cube(const uint8_t* tab, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t d)
{
    return tab[cube_index(c0, c1, c2, d)];
}

inline bool white(uint32_t c0, uint32_t c1, uint32_t c2) { return (c0 & c1 & c2) == 255; }

// Pictures of at least this many pixels are reduced in parts at once.
constexpr uint64_t kPartPixels = uint64_t{1} << 20;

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

// ---- rows of 32-bit pixels replaced one to one ----
//
// Each pixel's three levels come from one multiplication each, (c + d) x 1286 / 65536 being
// (c + d) / 51 for every sum up to 305, and are weighted and summed by multiply-adds, many pixels
// at a time. A vector reads each pixel's red, green and blue and the byte after them.

#if defined(__SSE2__)

// The vectors of each width take a pixel a 32-bit lane and give: its dither offset added to each
// byte, at most 255 (every sum from 255 on is level 5); the even and the odd bytes as 16-bit
// lanes; their levels; and the 32-bit cube index of the levels of red and blue (even) and green
// (odd). store() packs four vectors of indexes into bytes in pixel order.

// 128 bits: 4 pixels a vector.
struct V128 {
    using V = __m128i;
    static constexpr int kPixels = 4;
    static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
    static V add(V v, V d) { return _mm_adds_epu8(v, d); }
    static V even(V v) { return _mm_and_si128(v, _mm_set1_epi16(0x00FF)); }
    static V odd(V v) { return _mm_srli_epi16(v, 8); }
    static V level(V s) { return _mm_mulhi_epu16(s, _mm_set1_epi16(1286)); }
    static V index(V e, V o)
    {
        return _mm_add_epi32(_mm_madd_epi16(e, _mm_set1_epi32(36 | 1 << 16)), _mm_madd_epi16(o, _mm_set1_epi32(6)));
    }
    static void store(uint8_t* d, V a, V b, V c, V e)
    {
        _mm_storeu_si128(reinterpret_cast<V*>(d), _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, e)));
    }
};

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX512 __attribute__((target("avx512bw")))

// 256 bits: 8 pixels a vector.
struct V256 {
    using V = __m256i;
    static constexpr int kPixels = 8;
    VX_AVX2 static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
    VX_AVX2 static V add(V v, V d) { return _mm256_adds_epu8(v, d); }
    VX_AVX2 static V even(V v) { return _mm256_and_si256(v, _mm256_set1_epi16(0x00FF)); }
    VX_AVX2 static V odd(V v) { return _mm256_srli_epi16(v, 8); }
    VX_AVX2 static V level(V s) { return _mm256_mulhi_epu16(s, _mm256_set1_epi16(1286)); }
    VX_AVX2 static V index(V e, V o)
    {
        return _mm256_add_epi32(_mm256_madd_epi16(e, _mm256_set1_epi32(36 | 1 << 16)),
                                _mm256_madd_epi16(o, _mm256_set1_epi32(6)));
    }
    VX_AVX2 static void store(uint8_t* d, V a, V b, V c, V e)
    {
        // The packs work within 128-bit lanes: put the 4-pixel groups back in order.
        const V x = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, e));
        _mm256_storeu_si256(reinterpret_cast<V*>(d),
                            _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
    }
};

// 512 bits: 16 pixels a vector.
struct V512 {
    using V = __m512i;
    static constexpr int kPixels = 16;
    VX_AVX512 static V load(const void* p) { return _mm512_loadu_si512(p); }
    VX_AVX512 static V add(V v, V d) { return _mm512_adds_epu8(v, d); }
    VX_AVX512 static V even(V v) { return _mm512_and_si512(v, _mm512_set1_epi16(0x00FF)); }
    VX_AVX512 static V odd(V v) { return _mm512_srli_epi16(v, 8); }
    VX_AVX512 static V level(V s) { return _mm512_mulhi_epu16(s, _mm512_set1_epi16(1286)); }
    VX_AVX512 static V index(V e, V o)
    {
        return _mm512_add_epi32(_mm512_madd_epi16(e, _mm512_set1_epi32(36 | 1 << 16)),
                                _mm512_madd_epi16(o, _mm512_set1_epi32(6)));
    }
    VX_AVX512 static void store(uint8_t* d, V a, V b, V c, V e)
    {
        const V x = _mm512_packus_epi16(_mm512_packs_epi32(a, b), _mm512_packs_epi32(c, e));
        const V order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        _mm512_storeu_si512(d, _mm512_mask_permutexvar_epi32(x, 0xFFFF, order, x));
    }
};

// n steps of 4 vectors of pixels (p at the first pixel's red, pixels 4 bytes apart) into cube
// indexes at d, with the vector struct S; a step reads 4 x 4 x S::kPixels bytes. Spelt once here
// and written out in each function below: each must be compiled for its own instructions, which a
// template shared by all would not be.
#define VX_INDEX_STEPS(S)                                                                              \
    {                                                                                                  \
        constexpr uint32_t step = 4 * S::kPixels;                                                      \
        /* The offsets of the vectors of a step, in every byte of their pixels: they alternate (4      \
           pixels a vector) or are all alike. */                                                       \
        S::V o[2];                                                                                     \
        for (uint32_t v = 0; v < 2; ++v) {                                                             \
            alignas(64) uint32_t lanes[S::kPixels];                                                    \
            for (uint32_t i = 0; i < S::kPixels; ++i)                                                  \
                lanes[i] = offs[(v * S::kPixels + i) & 7] * 0x01010101u;                               \
            o[v] = S::load(lanes);                                                                     \
        }                                                                                              \
        for (uint32_t k = 0; k < n * step; k += step) {                                                \
            S::V i[4];                                                                                 \
            for (int g = 0; g < 4; ++g) {                                                              \
                const S::V s = S::add(S::load(p + 4 * (size_t{k} + g * S::kPixels)), o[g & 1]);        \
                i[g] = S::index(S::level(S::even(s)), S::level(S::odd(s)));                            \
            }                                                                                          \
            S::store(d + k, i[0], i[1], i[2], i[3]);                                                   \
        }                                                                                              \
    }

void index_steps_128(const uint8_t* p, uint32_t n, const uint8_t* offs, uint8_t* d) VX_INDEX_STEPS(V128)
VX_AVX2 void index_steps_256(const uint8_t* p, uint32_t n, const uint8_t* offs, uint8_t* d) VX_INDEX_STEPS(V256)
VX_AVX512 void index_steps_512(const uint8_t* p, uint32_t n, const uint8_t* offs, uint8_t* d) VX_INDEX_STEPS(V512)

#undef VX_INDEX_STEPS

#endif

// Vectors of the processor: how many pixels a step takes (0: none) and the function.
struct Steps {
    uint32_t pixels = 0;
    void (*run)(const uint8_t* p, uint32_t n, const uint8_t* offs, uint8_t* d) = nullptr;
};
constexpr uint32_t kMostPixels = 64;

Steps steps_here()
{
#if defined(__SSE2__)
    static_assert(kMostPixels == 4 * V512::kPixels);
    static const bool has512 = __builtin_cpu_supports("avx512bw"), has256 = __builtin_cpu_supports("avx2");
    if (has512 && vxk_blit::widest_vectors >= 512)
        return {4 * V512::kPixels, index_steps_512};
    if (has256 && vxk_blit::widest_vectors >= 256)
        return {4 * V256::kPixels, index_steps_256};
    return {4 * V128::kPixels, index_steps_128};
#else
    return {};
#endif
}

// Replaces a row of w 32-bit pixels one to one: whole steps of vectors, the rest through one more
// step on a copy (the row's last pixel has no byte after its blue), and all through the table
// unless it is the identity. Without vectors pixel by pixel.
void replace_row(const uint8_t* p, uint32_t w, const uint8_t offs[8], const uint8_t* tab, bool identity,
                 const Steps& v, uint8_t* d)
{
    if (v.pixels) {
        const uint32_t n = (w - 1) / v.pixels, done = n * v.pixels, rest = w - done;
        v.run(p, n, offs, d);
        uint8_t in[4 * kMostPixels] = {}, out[kMostPixels];
        std::memcpy(in, p + 4 * size_t{done}, 4 * size_t{rest} - 1);
        v.run(in, 1, offs, out);
        std::memcpy(d + done, out, rest);
    } else {
        for (uint32_t k = 0; k < w; ++k) {
            const uint8_t* q = p + 4 * size_t{k};
            d[k] = cube_index(q[0], q[1], q[2], offs[k & 7]);
        }
    }
    if (!identity)
        for (uint32_t k = 0; k < w; ++k)
            d[k] = tab[d[k]];
}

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
    const int32_t row = mod8(c.y);
    // 32-bit pixels replaced one to one take whole rows of vectors.
    const bool rows = std::is_same_v<W, DiRep> && Packed && g.unit && xunit == 4 && vxk_blit::fast_paths;
    const bool identity = std::memcmp(tab, ras_lintt()->pbase, 216) == 0;
    const Steps vectors = steps_here();
    auto offsets = [&](uint32_t j, uint8_t offs[8]) {
        for (int32_t i = 0, m = ((row + int32_t(j & 7)) & 7) * 8 + col0; i < 8; ++i, m += d_loc[m])
            offs[i] = d_mat[m];
    };
    if (rows) {
        // Whole rows read four bytes for each one written: a picture of megabytes is reduced in
        // parts at once, as one core cannot read as fast as the memory gives.
        const int parts = uint64_t{w} * h >= kPartPixels ? vxk_out::kMostParts : 1;
        const int64_t* const rowoff = g.row;
        vxk_out::in_parts(parts, [&](int part) {
            const uint32_t from = uint32_t(uint64_t{h} * part / parts), to = uint32_t(uint64_t{h} * (part + 1) / parts);
            for (uint32_t j = from; j < to; ++j) {
                uint8_t offs[8];
                offsets(j, offs);
                replace_row(s + rowoff[j] + col[0], w, offs, tab, identity, vectors, dfirst + int64_t{j} * dline);
            }
        });
        return;
    }
    for (uint32_t j = 0; j < h; ++j) {
        uint8_t offs[8];
        offsets(j, offs);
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
