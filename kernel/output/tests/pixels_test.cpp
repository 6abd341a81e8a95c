// The transparency blend of 32-bit buffers and the kernel's own separation of 32-bit pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../outint.h"

namespace {

// Checks TR_BLIT, which blends one 32-bit buffer into another, and sep_col, which reduces 32-bit
// pixels to single bytes. Colours come from px, sit in a Buf with their geometry, and reach
// TR_BLIT through a PANIC that also points to the clip and the areas. The target changes in place,
// so results are read back from its Buf. sep_col takes plain arrays and four lookup tables
// instead.
constexpr uint32_t kWhite = 0xFFFFFF00u;

uint32_t px(uint8_t r, uint8_t g, uint8_t b, uint8_t low = 0)
{
    // Blue is the highest byte and red sits just above the low byte: px(100, 150, 200, 0x33) is
    // 0xC8966433.
    return uint32_t{b} << 24 | uint32_t{g} << 16 | uint32_t{r} << 8 | low;
}

// A 32-bit buffer of w x h pixels whose lines are `stride` pixels apart.
struct Buf {
    std::vector<uint32_t> p;
    // Its pbase points into p, so p must not be resized, nor a Buf copied and the original
    // dropped.
    ORD o{};
    Buf(uint32_t w, uint32_t h, uint32_t stride, uint32_t fill) : p(size_t{stride} * h, fill)
    {
        o.pbase = p.data();
        o.width = w;
        o.height = h;
        // Line width in bytes, while the constructor's stride counts pixels.
        o.swidth = stride * 4;
        o.esize = 3;
        o.nplanes = 1;
    }
};

// Blends value v into target t, one pixel.
uint32_t blend1(int16_t mode, uint32_t t, uint32_t v, uint16_t pct, uint32_t key = TR_NOKEY)
{
    Buf target(1, 1, 1, t), value(1, 1, 1, v);
    // One rectangle serves as the clip and as both areas.
    CLR a{0, 0, 1, 1};
    PANIC p{&target.o, &value.o, &a, &a, &a, mode, 0, nullptr};
    TR_BLIT(&p, pct, key);
    return target.p[0];
}

TEST(Transparency, BlendsByModeAndOpacity)
{
    const uint32_t black = px(0, 0, 0), grey = px(100, 150, 200, 0x33);
    struct Case {
        const char* what;
        int16_t mode;
        uint32_t target, value;
        uint16_t pct;
        uint32_t key, expect;
    };
    // Opacity runs from 0 to 16384. Half black over white is 255 + (-255 * 8192 >> 14) = 255 - 128
    // = 0x7F in mode 3, while mode 7 gives 0x80. A blended pixel ends with low byte 0, even at
    // opacity 0; a value taken whole, as by xor onto white or beside the key colour, keeps its
    // own.
    const Case cases[] = {
        {"full opacity copies", 3, px(1, 2, 3, 7), grey, 16384, TR_NOKEY, px(100, 150, 200)},
        {"none keeps the colour", 3, px(1, 2, 3, 7), grey, 0, TR_NOKEY, px(1, 2, 3)},
        {"mode 0 is replace", 0, px(1, 2, 3, 7), grey, 16384, TR_NOKEY, px(100, 150, 200)},
        {"half black over white floors", 3, kWhite, black, 8192, TR_NOKEY, px(0x7F, 0x7F, 0x7F)},
        {"or rounds", 7, kWhite, black, 8192, TR_NOKEY, px(0x80, 0x80, 0x80)},
        {"white whatever its low byte", 6, px(0, 0, 0), px(255, 255, 255, 1), 8192, TR_NOKEY, px(0, 0, 0)},
        {"or skips white", 7, grey, kWhite, 16384, TR_NOKEY, grey},
        {"xor skips white", 6, grey, kWhite, 16384, TR_NOKEY, grey},
        {"xor puts onto white", 6, kWhite, px(10, 20, 30, 5), 100, TR_NOKEY, px(10, 20, 30, 5)},
        {"xor blends otherwise", 6, px(0, 0, 0), px(200, 100, 0), 8192, TR_NOKEY, px(100, 50, 0)},
        {"key colour blends", 3, kWhite, black, 8192, black, px(0x7F, 0x7F, 0x7F)},
        {"others take the value", 3, kWhite, grey, 8192, black, grey},
        {"mode 4 has no writer", 4, grey, black, 8192, TR_NOKEY, grey},
        {"a key only in mode 3", 7, grey, black, 8192, black, grey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blend1(c.mode, c.target, c.value, c.pct, c.key), c.expect) << c.what;
}

// Rows long enough for the wide path and its tail, against the truncating blend written out.
TEST(Transparency, LongRowsBlendLikeSinglePixels)
{
    for (const uint16_t pct : {0, 1, 5000, 8192, 12345, 16383, 16384}) {
        Buf target(7, 3, 7, 0), value(7, 3, 7, 0);
        // The large odd factors vary all four bytes, so channels both rise and fall, and low bytes
        // are mostly not zero.
        for (size_t i = 0; i < target.p.size(); ++i) {
            target.p[i] = static_cast<uint32_t>(i * 0x9E3779B1u);
            value.p[i] = static_cast<uint32_t>(i * 0x85EBCA77u + 12345);
        }
        const std::vector<uint32_t> before = target.p;
        CLR area{0, 0, 7, 3};
        PANIC p{&target.o, &value.o, &area, &area, &area, 3, 0, nullptr};
        TR_BLIT(&p, pct, TR_NOKEY);
        for (size_t i = 0; i < before.size(); ++i) {
            uint32_t expect = 0;
            // Starts above the low byte, so a result whose low byte is not cleared fails.
            for (int sh = 8; sh <= 24; sh += 8) {
                const int t = (before[i] >> sh) & 0xFF, v = (value.p[i] >> sh) & 0xFF;
                // The shift rounds towards minus infinity: with pct 1, going from 200 to 100 gives
                // -100 >> 14 = -1, thus 199.
                expect |= static_cast<uint32_t>(t + (((v - t) * pct) >> 14)) << sh;
            }
            EXPECT_EQ(target.p[i], expect) << "pct " << pct << " pixel " << i;
        }
    }
}

TEST(Transparency, EachBufferWithItsOwnLinesInsideTheClip)
{
    Buf target(4, 3, 4, kWhite), value(4, 3, 8, px(0, 0, 0));
    // Row 1, column 2 by the value's stride of 8; read with the target's stride of 4, this index
    // would fall in row 2.
    value.p[1 * 8 + 2] = px(200, 0, 0);
    // The clip reaches past the area; together they leave columns 1 to 3 of rows 1 and 2.
    CLR area{0, 0, 4, 3}, clip{1, 1, 10, 10};
    PANIC p{&target.o, &value.o, &clip, &area, &area, 3, 0, nullptr};
    TR_BLIT(&p, 16384, TR_NOKEY);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const uint32_t expect = y == 0 || x == 0 ? kWhite : (x == 2 && y == 1 ? px(200, 0, 0) : px(0, 0, 0));
            EXPECT_EQ(target.p[y * 4 + x], expect) << x << "," << y;
        }
}

TEST(PixelSeparation, ModesThroughTheirTables)
{
    std::vector<uint8_t> id(256), t0(256), t1(256), t2(256), t3(256);
    // Each table alters its input differently, so a channel sent through the wrong one shows.
    for (int i = 0; i < 256; ++i) {
        id[i] = static_cast<uint8_t>(i);
        t0[i] = static_cast<uint8_t>(255 - i);
        t1[i] = static_cast<uint8_t>(i / 2);
        t2[i] = static_cast<uint8_t>(std::min(255, 2 * i));
        t3[i] = static_cast<uint8_t>(i ^ 0x55);
    }
    uint8_t* ident[4] = {id.data(), id.data(), id.data(), id.data()};
    uint8_t* four[4] = {t0.data(), t1.data(), t2.data(), t3.data()};
    const std::vector<uint32_t> src = {px(255, 255, 255), px(255, 0, 0), px(0, 255, 0), px(0, 0, 255), px(200, 100, 40)};
    struct Case {
        int32_t mode;
        uint8_t** tables;
        std::vector<uint8_t> expect;
    };
    // Modes 0 to 2 give red, green and blue through tables 0 to 2. The mode 3 values fit (5r + 9g
    // + 2b) / 16 after those tables: 55, 50 and 80 give 885 / 16 = 55. The mode 4 values fit 3, 3
    // and 2 bits through tables 1 to 3: 100, 200 and 0x7D give 0x79.
    const Case cases[] = {
        {0, ident, {255, 255, 0, 0, 200}},   {1, ident, {255, 0, 255, 0, 100}},
        {2, ident, {255, 0, 0, 255, 40}},    {3, ident, {255, 79, 143, 31, 123}},
        {4, ident, {255, 224, 28, 3, 0xCC}}, {0, four, {0, 0, 255, 255, 55}},
        {1, four, {127, 0, 127, 0, 50}},     {2, four, {255, 0, 0, 255, 80}},
        {3, four, {103, 0, 151, 111, 55}},   {4, four, {0x7E, 0x61, 0x1D, 0x02, 0x79}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(src.size(), 0xEE);
        EXPECT_EQ(sep_col(c.mode, static_cast<uint32_t>(src.size()), 0, src.data(), dst.data(), c.tables), 0);
        EXPECT_EQ(dst, c.expect) << "mode " << c.mode << (c.tables == four ? " four tables" : "");
    }
    // A refused mode must leave the output untouched, which the 0xEE filling shows.
    for (int32_t mode : {5, 25, 26, -1}) {
        std::vector<uint8_t> dst(src.size(), 0xEE);
        EXPECT_EQ(sep_col(mode, static_cast<uint32_t>(src.size()), 0, src.data(), dst.data(), ident), -1);
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 0xEE));
    }
    uint8_t one = 0xEE;
    // A count of zero succeeds and writes nothing.
    EXPECT_EQ(sep_col(3, 0, 0, src.data(), &one, ident), 0);
    EXPECT_EQ(one, 0xEE);
}

}  // namespace
