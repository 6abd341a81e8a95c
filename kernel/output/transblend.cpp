// The transparency blend: one 32-bit buffer blended into another at a fixed opacity.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "output/outint.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Blends a clipped rectangle pixel by pixel and writes the result into the buffer that TR_BLIT
// gets as src; dst is only read. TR_BLIT narrows the clip to both buffers, fills a parameter block
// and passes it to blt_trans, which picks the rule for the write mode and runs loop with it. The
// rules take a value as white when its upper three bytes are all FF, whatever the low byte holds.
// The wt_ functions apply the same rules to a single pixel.
bool white(uint32_t v) { return (v | 0xFFu) == 0xFFFFFFFFu; }

// Each channel moves from the target towards the value by pct / 16384, the signed product shifted
// down with flooring; `round` 8192 rounds it instead.
inline uint32_t blend(uint32_t t, uint32_t v, int32_t pct, int32_t round)
{
    uint32_t out = 0;
    for (int sh = 8; sh <= 24; sh += 8) {
        // From 100 towards 200 at 8192 the step is 100 * 8192 >> 14 = 50, giving 150. From 1
        // towards 0 at 8192, flooring gives 0 while rounding keeps 1. The low byte takes no part
        // and comes out as 0.
        const int32_t a = static_cast<int32_t>((t >> sh) & 0xFF), b = static_cast<int32_t>((v >> sh) & 0xFF);
        out |= static_cast<uint32_t>((a + (((b - a) * pct + round) >> 14)) & 0xFF) << sh;
    }
    return out;
}

struct Rep {
    static uint32_t apply(uint32_t t, uint32_t v, int32_t pct, uint32_t) { return blend(t, v, pct, 0); }
};
// Only values equal to the key in all 32 bits are blended; others replace the target whole, low
// byte included.
struct RepKey {
    static uint32_t apply(uint32_t t, uint32_t v, int32_t pct, uint32_t clr) { return v == clr ? blend(t, v, pct, 0) : v; }
};
struct Or {
    static uint32_t apply(uint32_t t, uint32_t v, int32_t pct, uint32_t) { return white(v) ? t : blend(t, v, pct, 8192); }
};
// White is neutral on both sides: a white value keeps the target, and a white target takes the
// value unblended.
struct Xor {
    static uint32_t apply(uint32_t t, uint32_t v, int32_t pct, uint32_t)
    {
        return white(v) ? t : white(t) ? v : blend(t, v, pct, 8192);
    }
};

// The truncating blend four pixels at a time: (V - T) x 4 x pct keeps its top 16 bits, which is
// the flooring shift by 14 of (V - T) x pct for opacities up to 16384. The pixels done.
uint32_t rep_fast(uint8_t* t, const uint8_t* v, uint32_t n, int32_t pct)
{
#if defined(__SSE2__)
    // Above 16384 a channel can leave 0 to 255, where the pack below clamps but blend masks, so
    // those opacities are left to the scalar loop.
    if (pct > 16384)
        return 0;
    const __m128i zero = _mm_setzero_si128(), p = _mm_set1_epi16(static_cast<int16_t>(pct));
    const __m128i colours = _mm_set1_epi32(static_cast<int32_t>(0xFFFFFF00u));
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4, t += 16, v += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
        const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
        // The differences times 4 stay within -1020 to 1020 and fit 16 bits. For 100 towards 200
        // at 8192: 400 * 8192 >> 16 = 50, as in blend.
        const __m128i dlo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(b, zero), alo), 2);
        const __m128i dhi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(b, zero), ahi), 2);
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(alo, _mm_mulhi_epi16(dlo, p)),
                                           _mm_add_epi16(ahi, _mm_mulhi_epi16(dhi, p)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_and_si128(r, colours));
    }
    return i;
#else
    (void)t, (void)v, (void)n, (void)pct;
    return 0;
#endif
}

template <class W>
void loop(const PB_TRNS& b, const CLR& c)
{
    const int32_t pct = b.pct;
    for (uint32_t j = 0; j < c.h; ++j) {
        const int64_t y = int64_t{c.y} + j;
        uint8_t* t = b.smba + (y - b.smby) * b.soy + (int64_t{c.x} - b.smbx) * 4;
        const uint8_t* v = b.dmba + (y - b.dmby) * b.doy + (int64_t{c.x} - b.dmbx) * 4;
        uint32_t i = 0;
        if constexpr (std::is_same_v<W, Rep>) {
            // The loop below finishes the pixels that rep_fast left over, or the whole row if it
            // did none.
            i = rep_fast(t, v, c.w, pct);
            t += 4 * i;
            v += 4 * i;
        }
        for (; i < c.w; ++i, t += 4, v += 4) {
            uint32_t a, d;
            std::memcpy(&a, t, 4);
            std::memcpy(&d, v, 4);
            a = W::apply(a, d, pct, b.clr);
            std::memcpy(t, &a, 4);
        }
    }
}

}  // namespace

void wt_rep(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr) { *pd = Rep::apply(*pd, v, pct, clr); }
void wt_rep_s(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr) { *pd = RepKey::apply(*pd, v, pct, clr); }
void wt_or(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr) { *pd = Or::apply(*pd, v, pct, clr); }
void wt_xor(uint32_t* pd, uint32_t v, uint16_t pct, uint32_t clr) { *pd = Xor::apply(*pd, v, pct, clr); }

void blt_trans(PB_TRNS* pb)
{
    CLR c = pb->clip;
    if (!mca_inter(&pb->di, &c))
        return;
    const bool key = pb->clr != TR_NOKEY;
    // A colour key moves the mode up by 16. Only mode 3 has a keyed case, so modes 6 and 7 with a
    // key draw nothing.
    switch (key ? pb->wrmode + 16 : pb->wrmode) {
    case 3: loop<Rep>(*pb, c); break;
    case 6: loop<Xor>(*pb, c); break;
    case 7: loop<Or>(*pb, c); break;
    case 16 + 3: loop<RepKey>(*pb, c); break;
    default: break;
    }
}

void TR_BLIT(PANIC* pp, uint16_t pct, uint32_t clr)
{
    CLR c = *pp->clip;
    const ORD &s = *pp->src, &d = *pp->dst;
    if (!mca_inter(pp->darea, &c) || !s.pbase || !d.pbase)
        return;
    // Neither buffer is addressed beyond its own pixels.
    const CLR sin{0, 0, s.width, s.height}, din{0, 0, d.width, d.height};
    if (!mca_inter(&sin, &c) || !mca_inter(&din, &c))
        return;
    PB_TRNS b{};
    b.smba = static_cast<uint8_t*>(s.pbase);
    b.soy = static_cast<int32_t>(s.swidth);
    b.dmba = static_cast<const uint8_t*>(d.pbase);
    b.doy = static_cast<int32_t>(d.swidth);
    b.si = *pp->sarea;
    b.di = *pp->darea;
    b.clip = c;
    b.ptlt = pp->ptlt;
    b.pct = pct;
    b.clr = clr;
    // Mode 0 has to be mapped here, as blt_trans has no case for it.
    b.wrmode = static_cast<uint8_t>(pp->dstwm == 0 ? RAS_WM_REPLACE : pp->dstwm);
    blt_trans(&b);
}
