// The kernel's own separation of 32-bit pixels into 8-bit values, for picture output when no
// separation module answers.

#include "output/outint.h"

namespace {

// Looks up one byte of each pixel in its own table. Byte 0 of the four is skipped, so channel 0
// reads byte 1.
template <int Channel>
void one_channel(SEPPB* p)
{
    const uint8_t* t = p->pluts[Channel];
    const auto* s = reinterpret_cast<const uint8_t*>(p->psrc);
    for (uint32_t i = 0; i < p->cnt; ++i)
        p->pdst[i] = t[s[4 * i + 1 + Channel]];
}

void sepMrg(SEPPB* p)
{
    const uint8_t *r = p->pluts[0], *g = p->pluts[1], *b = p->pluts[2];
    const auto* s = reinterpret_cast<const uint8_t*>(p->psrc);
    // The weights 80, 144 and 32 add up to 256, so three table values of 255 give 255 again and
    // the sum cannot overflow a byte.
    for (uint32_t i = 0; i < p->cnt; ++i, s += 4)
        p->pdst[i] = static_cast<uint8_t>((80u * r[s[1]] + 144u * g[s[2]] + 32u * b[s[3]]) >> 8);
}

void sepComp(SEPPB* p)
{
    const uint8_t *r = p->pluts[1], *g = p->pluts[2], *b = p->pluts[3];
    const auto* s = reinterpret_cast<const uint8_t*>(p->psrc);
    // Packs three, three and two top bits: table values 0xFF, 0x80 and 0x40 give 0xE0 | 0x10 |
    // 0x01 = 0xF1.
    for (uint32_t i = 0; i < p->cnt; ++i, s += 4)
        p->pdst[i] = static_cast<uint8_t>((r[s[1]] & 0xE0) | ((g[s[2]] & 0xE0) >> 3) | (b[s[3]] >> 6));
}

}  // namespace

void (*const fnc_lst[26])(SEPPB*) = {one_channel<0>, one_channel<1>, one_channel<2>, sepMrg, sepComp};

int16_t sep_col(int32_t mode, uint32_t npixel, int32_t, const uint32_t* psrc, uint8_t* pdst, uint8_t** ppttab)
{
    // Modes 5 to 25 have null entries and give -1, like modes out of range.
    if (mode < 0 || mode >= 26 || !fnc_lst[mode])
        return -1;
    SEPPB b{ppttab, psrc, pdst, npixel};
    fnc_lst[mode](&b);
    return 0;
}
