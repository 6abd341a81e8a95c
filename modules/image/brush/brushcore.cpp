/*
 * Prepares what a dab needs, an inverse colour lookup for palette pictures and the brush's size in
 * window and picture pixels, in two functions that share no state and write only through their
 * output pointers.
 */
#include "brushcore.h"

#include "vxk/measure.h"

namespace brush {

void b_ctlt(const uint8_t* lut, uint32_t n, uint8_t* table)
{
    bool hit[256] = {};
    for (uint32_t i = 0; i < n && i < 256; ++i) {
        const uint8_t* e = lut + 4 * i;
        // Red 255, green 128, blue 64 gives 0xE0 | 0x10 | 0x01 = 0xF1.
        const uint8_t idx = uint8_t((e[1] & 0xE0) | (e[2] & 0xE0) >> 3 | e[3] >> 6);
        table[idx] = uint8_t(i);
        hit[idx] = true;
    }
    for (int idx = 0; idx < 256; ++idx) {
        if (hit[idx])
            continue;
        // The index turns back into the lowest colour of its cell, 0xF1 into 224, 128, 64. With n
        // zero, pick stays 0 throughout.
        const int r = idx & 0xE0, g = (idx & 0x1C) << 3, b = (idx & 3) << 6;
        int64_t best = INT64_MAX;
        uint8_t pick = 0;
        for (uint32_t i = 0; i < n && i < 256; ++i) {
            const uint8_t* e = lut + 4 * i;
            const int64_t dr = e[1] - r, dg = e[2] - g, db = e[3] - b;
            const int64_t d = dr * dr + dg * dg + db * db;
            if (d < best) {
                best = d;
                pick = uint8_t(i);
            }
        }
        table[idx] = pick;
    }
}

void m_zoom(uint32_t w, uint32_t h, bool variable, const Scale& s, CLR* s_brush, CLR* p_brush)
{
    const auto mul = [](uint32_t v, uint32_t m, uint32_t d) { return d ? mca_uqmul(v, int32_t(m), int32_t(d)) : v; };
    uint32_t sw = w, sh = h, pw = w, ph = h;
    // A 4-wide brush on a 100-pixel picture shown 200 wide gets 8 window pixels and stays 4 in the
    // picture.
    if (variable || s.wp < s.wf)
        sw = mul(w, s.wf, s.wp);
    if (variable || s.hp < s.hf)
        sh = mul(h, s.hf, s.hp);
    if (!variable && s.wf < s.wp)
        pw = mul(w, s.wp, s.wf);
    if (!variable && s.hf < s.hp)
        ph = mul(h, s.hp, s.hf);
    // A brush shown much reduced still covers a pixel.
    *s_brush = CLR{0, 0, sw ? sw : 1, sh ? sh : 1};
    *p_brush = CLR{0, 0, pw ? pw : 1, ph ? ph : 1};
}

}  // namespace brush
