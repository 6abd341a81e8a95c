// The screening scaler: tones thresholded through tiles anchored to the page, scaled, mirrored and
// turned onto 1-bit areas.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "../rasterint.h"
#include "../screening.h"
#include "bitpicture.h"

namespace {

// A 1-bit raster of whole bytes.
struct Bits {
    // w has to be a multiple of 8, since the stride is taken as w / 8 and a remainder would be
    // lost.
    int32_t w, h;
    std::vector<uint8_t> px;
    Bits(int32_t w_, int32_t h_, uint8_t fill = 0) : w(w_), h(h_), px(static_cast<size_t>(w_ / 8 * h_), fill) {}
    // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20. There is no range check,
    // so callers stay within w and h.
    bool at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y * (w / 8) + x / 8)] & (0x80 >> (x & 7)); }
    int count(int32_t x0, int32_t y0, int32_t cw, int32_t chh) const
    {
        int n = 0;
        for (int32_t y = y0; y < y0 + chh; ++y)
            for (int32_t x = x0; x < x0 + cw; ++x)
                n += at(x, y);
        return n;
    }
    // The descriptor points into px, so it is valid only while the vector keeps its storage. Area
    // and clip are both given in pixels of the whole raster.
    RBMD rbmd(CLR area, CLR clip)
    {
        return {px.data(), 0, w, h, area.x, area.y, static_cast<int32_t>(area.w), static_cast<int32_t>(area.h),
                clip.x, clip.y, static_cast<int32_t>(clip.w), static_cast<int32_t>(clip.h)};
    }
};

// A tile from rows of thresholds, each row ended by its 0 byte.
struct Tile {
    // f.pbase points into this vector, so a copied Tile would still refer to the bytes of the one
    // it was copied from.
    std::vector<uint8_t> t;
    RFID f{};
    Tile(int32_t width, int32_t lines, const std::vector<uint8_t>& th, int32_t toff = 0)
    {
        for (int32_t r = 0; r < lines; ++r) {
            t.insert(t.end(), th.begin() + r * width, th.begin() + (r + 1) * width);
            t.push_back(0);
        }
        // The row stride is width + 1, because it counts the closing 0 byte: 16 for a tile 15
        // wide.
        f = {t.data(), 1, width, lines, 0, 0, toff, 1, width + 1};
    }
};

// Without RAS_GEN_RASTER the source argument is the tone itself, carried as a pointer value. It
// must never be dereferenced, and tone 0 is a null pointer.
RBMD* tone(uint8_t v) { return reinterpret_cast<RBMD*>(static_cast<uintptr_t>(v)); }

Tile ramp()  // every threshold 1..255 once, 15 x 17
{
    std::vector<uint8_t> th(255);
    std::iota(th.begin(), th.end(), 1);
    return Tile(15, 17, th);
}

// A bit is set when tone plus threshold reaches 256. Over one full tile holding 1 to 255 once,
// tone v therefore sets exactly v bits: 128 reaches the thresholds 128 to 255.
TEST(Screening, SolidTonesSetTheBitsWhoseThresholdTheyReach)
{
    Tile tile = ramp();
    struct Case {
        uint8_t v;
        int bits;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{128, 128}, Case{255, 255}}) {
        SCOPED_TRACE(int{c.v});
        // The patterned ground shows two things: mode 3 also clears bits, as tone 0 must leave
        // none in the area, and pixels outside the clip keep their value.
        Bits d(32, 17, 0xA5);
        RBMD dst = d.rbmd({0, 0, 15, 17}, {0, 0, 15, 17});
        ASSERT_EQ(ras_gen(0, 0, 0, 3, 0, &tile.f, tone(c.v), &dst, nullptr), 0);
        EXPECT_EQ(d.count(0, 0, 15, 17), c.bits);
        // The area ends at x = 14, so the last bit of byte 1 is the first pixel that must survive.
        EXPECT_EQ(d.px[1] & 0x01, 0xA5 & 0x01) << "beyond the clip untouched";
        EXPECT_EQ(d.px[2], 0xA5);
    }
}

// A ramp through the screen tile, through the printer tile, and half as wide mirrored and doubled.
TEST(Screening, ScreenedRampMatchesItsPicture)
{
    std::vector<uint8_t> ramp(128 * 16);
    // Each row climbs from 0 to 254 in steps of 2, one step a column.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<uint8_t>(i % 128 * 2);
    RBMD whole{ramp.data(), 1, 128, 16, 0, 0, 128, 16, 0, 0, 0, 0};
    // The left 64 columns and upper 8 rows, tones 0 to 126, stretched to 128 x 16 by the
    // destination area. Mirrored, the band starts with its darkest tone at the left.
    RBMD half{ramp.data(), 1, 128, 16, 0, 0, 64, 8, 0, 0, 0, 0};
    Bits d(128, 48);
    RBMD top = d.rbmd({0, 0, 128, 16}, {0, 0, 128, 16}), mid = d.rbmd({0, 16, 128, 16}, {0, 16, 128, 16}),
         low = d.rbmd({0, 32, 128, 16}, {0, 32, 128, 16});
    ASSERT_EQ(ras_gen(0, 0, 0, 3, RAS_GEN_RASTER, &SCRFIL, &whole, &top, nullptr), 0);
    ASSERT_EQ(ras_gen(0, 0, 0, 3, RAS_GEN_RASTER, &PRNFIL, &whole, &mid, nullptr), 0);
    ASSERT_EQ(ras_gen(RAS_MIRRORX, 0, 0, 3, RAS_GEN_RASTER, &PRNFIL, &half, &low, nullptr), 0);
    expect_bits_picture("screened_ramp", 128, 48, [&](int x, int y) { return d.at(x, y); });
}

TEST(Screening, StripsScreenedWithTheirPagePositionJoinWithoutASeam)
{
    std::vector<uint8_t> src(40 * 30);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 7 % 256);
    RBMD s{src.data(), 1, 40, 30, 0, 0, 40, 30, 0, 0, 0, 0};
    Bits whole(64, 30);
    RBMD dw = whole.rbmd({0, 0, 40, 30}, {0, 0, 40, 30});
    // 5 and 3 are the page position, which picks the place in the tile where screening starts.
    ASSERT_EQ(ras_gen(0, 5, 3, 3, RAS_GEN_RASTER, &SCRFIL, &s, &dw, nullptr), 0);

    Bits top(64, 13), bottom(64, 17);
    RBMD st{src.data(), 1, 40, 13, 0, 0, 40, 13, 0, 0, 0, 0};
    // Skips the 13 rows of 40 bytes already covered by the upper strip.
    RBMD sb{src.data() + 13 * 40, 1, 40, 17, 0, 0, 40, 17, 0, 0, 0, 0};
    RBMD dt = top.rbmd({0, 0, 40, 13}, {0, 0, 40, 13}), db = bottom.rbmd({0, 0, 40, 17}, {0, 0, 40, 17});
    ASSERT_EQ(ras_gen(0, 5, 3, 3, RAS_GEN_RASTER, &SCRFIL, &st, &dt, nullptr), 0);
    // The page row goes on from the upper strip. The tile has 7 rows and 13 is no multiple of 7,
    // so starting at 3 again would take tile row 3 in place of row 2 and show a seam.
    ASSERT_EQ(ras_gen(0, 5, 3 + 13, 3, RAS_GEN_RASTER, &SCRFIL, &sb, &db, nullptr), 0);
    // Both strips have the same 8-byte stride, so their bytes joined make up the whole raster.
    top.px.insert(top.px.end(), bottom.px.begin(), bottom.px.end());
    EXPECT_EQ(top.px, whole.px);
    // Guards against an agreement of two empty pictures.
    EXPECT_GT(whole.count(0, 0, 40, 30), 0);
}

// Every pixel of a long row against the rule itself: tone (through the table) plus the threshold
// at the pixel's page position reaches 256.
TEST(Screening, EveryPixelFollowsTheThresholdRule)
{
    std::vector<uint8_t> src(45 * 9);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 45; ++x)
            src[static_cast<size_t>(y * 45 + x)] = static_cast<uint8_t>(x * 37 + y * 11);
    RBMD s{src.data(), 1, 45, 9, 0, 0, 45, 9, 0, 0, 0, 0};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Bits d(64, 9, 0x5A);
        // Starting at x = 3 and ending before 48 puts the left edge inside a byte, where pixels to
        // be kept and pixels to be written share it.
        RBMD dst = d.rbmd({3, 0, 45, 9}, {3, 0, 45, 9});
        // The reversing table is passed in both runs; it takes effect only when RAS_GEN_TABLE is
        // set.
        ASSERT_EQ(ras_gen(0, 5, 2, 3, RAS_GEN_RASTER | (reversed ? RAS_GEN_TABLE : 0), &SCRFIL, &s, &dst,
                          ras_tt(1, 1, 1, 0)),
                  0);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                bool expect = (0x5A >> (7 - (x & 7))) & 1;
                if (x >= 3 && x < 48) {
                    const int v = src[static_cast<size_t>(y * 45 + x - 3)];
                    // The page position belongs to column 0 of the raster, not to the left edge of
                    // the area, while the source is counted from the area. At x = 3, y = 0 that is
                    // source pixel 0 against tile row 2, column 1. A tile row takes 8 bytes, 7
                    // thresholds and the closing 0.
                    const int t = SCRFIL.pbase[(y + 2) % 7 * 8 + (x + 5) % 7];
                    expect = t + (reversed ? 255 - v : v) >= 256;
                }
                EXPECT_EQ(d.at(x, y), expect) << x << "," << y;
            }
    }
}

TEST(Screening, TileShiftsAtEachVerticalRepetition)
{
    // The last argument shifts the tile by one pixel per repetition. As the tile is one row high,
    // that is every row: the set pixels 0, 4, 8 of row 0 become 3, 7, 11 in row 1.
    Tile tile(4, 1, {255, 1, 1, 1}, 1);  // tone 1 reaches only the 255
    Bits d(32, 4);
    RBMD dst = d.rbmd({0, 0, 12, 4}, {0, 0, 12, 4});
    ASSERT_EQ(ras_gen(0, 0, 0, 3, 0, &tile.f, tone(1), &dst, nullptr), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(d.at(x, y), (x + y) % 4 == 0) << x << "," << y;
}

TEST(Screening, WriteModesUnderTheClipsEdgeMasks)
{
    Tile tile = ramp();
    // The clip spans x 5 to 34 and y 2 to 7, inside the area, and both its sides fall within a
    // byte.
    const CLR area{3, 1, 37, 9}, clip{5, 2, 30, 6};
    // Mode 7 sets bits on an empty ground, modes 4 and 6 clear and invert them on a full one. With
    // the same tone and tile the last two must give the exact complement of the first.
    Bits set(64, 12, 0x00), cleared(64, 12, 0xFF), inverted(64, 12, 0xFF);
    RBMD ds = set.rbmd(area, clip), dc = cleared.rbmd(area, clip), di = inverted.rbmd(area, clip);
    ASSERT_EQ(ras_gen(0, 0, 0, 7, 0, &tile.f, tone(200), &ds, nullptr), 0);
    ASSERT_EQ(ras_gen(0, 0, 0, 4, 0, &tile.f, tone(200), &dc, nullptr), 0);
    ASSERT_EQ(ras_gen(0, 0, 0, 6, 0, &tile.f, tone(200), &di, nullptr), 0);
    int inside = 0;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool in = x >= 5 && x < 35 && y >= 2 && y < 8;
            inside += in && set.at(x, y);
            // Inside the clip this holds by itself; it is the outside it tests, where no bit may
            // be set.
            EXPECT_EQ(set.at(x, y), in && set.at(x, y));
            EXPECT_EQ(cleared.at(x, y), !set.at(x, y)) << x << "," << y;
            EXPECT_EQ(inverted.at(x, y), !set.at(x, y));
        }
    EXPECT_GT(inside, 0);
}

TEST(Screening, ZeroSizesOtherModesAndEmptyTilesAreRefused)
{
    Tile tile = ramp();
    // Shares the thresholds of tile and differs in the row count alone.
    RFID flat = tile.f;
    flat.lines = 0;
    std::vector<uint8_t> src(8, 200);
    struct Case {
        const char* what;
        int32_t sw, dw;
        int16_t mode;
        const RFID* f;
    };
    for (const Case& c : {Case{"zero source", 0, 10, 3, &tile.f}, Case{"zero destination", 8, 0, 3, &tile.f},
                          Case{"mode 5", 8, 10, 5, &tile.f}, Case{"tile without rows", 8, 10, 3, &flat}}) {
        SCOPED_TRACE(c.what);
        Bits d(32, 4, 0x3C);
        RBMD s{src.data(), 1, 8, 1, 0, 0, c.sw, 1, 0, 0, 0, 0};
        // The clip covers the whole raster, so a write anywhere would show in the comparison
        // below.
        RBMD dst = d.rbmd({0, 0, static_cast<uint32_t>(c.dw), 4}, {0, 0, 32, 4});
        EXPECT_EQ(ras_gen(0, 0, 0, c.mode, RAS_GEN_RASTER, c.f, &s, &dst, nullptr), -128);
        EXPECT_EQ(d.px, std::vector<uint8_t>(16, 0x3C));
    }
}

// Which source pixel each destination pixel takes, seen through a threshold of 128 everywhere.
std::vector<int> taken(int32_t sw, int32_t dw, int16_t flags)
{
    // With threshold 128 a source value of 255 sets the bit and 0 does not.
    Tile half(1, 1, {128});
    // -1 stays where no source pixel shows up.
    std::vector<int> out(static_cast<size_t>(dw), -1);
    // One source pixel at a time is lit; the destination pixels that come out set are those that
    // take it. The test raster is 32 wide, the limit for dw.
    for (int32_t i = 0; i < sw; ++i) {
        std::vector<uint8_t> src(static_cast<size_t>(sw), 0);
        src[static_cast<size_t>(i)] = 255;
        Bits d(32, 1);
        RBMD s{src.data(), 1, sw, 1, 0, 0, sw, 1, 0, 0, 0, 0};
        RBMD dst = d.rbmd({0, 0, static_cast<uint32_t>(dw), 1}, {0, 0, static_cast<uint32_t>(dw), 1});
        EXPECT_EQ(ras_gen(flags, 0, 0, 3, RAS_GEN_RASTER, &half.f, &s, &dst, nullptr), 0);
        for (int32_t k = 0; k < dw; ++k)
            if (d.at(k, 0))
                out[static_cast<size_t>(k)] = i;
    }
    return out;
}

// Destination pixel k takes the source pixel under its centre, (k + 0.5) x sw / dw rounded down:
// from 3 to 7, k = 2 gives 1.07 and so pixel 1. Mirroring gives sw - 1 minus that result, which is
// why 6 to 3 yields 4, 2, 0 and not 5, 3, 1.
TEST(Screening, ScalingSamplesPixelCentres)
{
    EXPECT_EQ(taken(6, 3, 0), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(taken(6, 3, RAS_MIRRORX), (std::vector<int>{4, 2, 0}));
    EXPECT_EQ(taken(3, 6, 0), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(taken(3, 6, RAS_MIRRORX), (std::vector<int>{2, 2, 1, 1, 0, 0}));
    EXPECT_EQ(taken(3, 7, 0), (std::vector<int>{0, 0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(taken(5, 5, RAS_MIRRORX), (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(Screening, ExchangedAxesTurnTheSourceAndTablesTranslate)
{
    Tile half(1, 1, {128});
    // 3 x 2 source: only (2, 0) and (0, 1) are dark.
    std::vector<uint8_t> src = {0, 0, 255, 255, 0, 0};
    RBMD s{src.data(), 1, 3, 2, 0, 0, 3, 2, 0, 0, 0, 0};
    Bits d(32, 3);
    RBMD dst = d.rbmd({0, 0, 2, 3}, {0, 0, 2, 3});
    // Destination (x, y) takes source (y, x), so a 3 x 2 source fills an area of 2 x 3.
    ASSERT_EQ(ras_gen(RAS_EXCHANGE, 0, 0, 3, RAS_GEN_RASTER, &half.f, &s, &dst, nullptr), 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 2; ++x)
            EXPECT_EQ(d.at(x, y), (x == 0 && y == 2) || (x == 1 && y == 0)) << x << "," << y;

    // Drawn over the earlier result: mode 3 writes every pixel of the area, and the four light
    // ones now reach the threshold.
    ASSERT_EQ(ras_gen(RAS_EXCHANGE, 0, 0, 3, RAS_GEN_RASTER | RAS_GEN_TABLE, &half.f, &s, &dst, ras_tt(1, 1, 1, 0)), 0);
    EXPECT_EQ(d.count(0, 0, 2, 3), 4) << "reversed through the table";
}

TEST(Screening, FixedPointArithmetic)
{
    UQUAD a{7, 7};
    // The first member is the fraction in units of 2^-32, the second the whole part.
    const UQUAD zero{0, 0}, one{0, 1}, three{0, 3}, six{0, 6}, tiny{1, 0}, big{0, 0xFFFFFFFF};
    // Zero divided by zero succeeds with 0, while another value over zero, or a quotient too large
    // for the whole part, returns 0 and leaves the result as it was.
    EXPECT_EQ(fix_divu(&a, &zero, &zero), 1);
    EXPECT_EQ(a.h, 0u);
    a = {7, 7};
    EXPECT_EQ(fix_divu(&a, &one, &zero), 0);
    EXPECT_EQ(fix_divu(&a, &big, &tiny), 0);
    EXPECT_EQ(a.h, 7u) << "unchanged";
    ASSERT_EQ(fix_divu(&a, &six, &three), 1);
    EXPECT_EQ(a.h, 2u);
    ASSERT_EQ(fix_divu(&a, &one, &three), 1);
    // One third with the remaining fraction cut off.
    EXPECT_EQ(a.l, 0x55555555u);
    const UQUAD half_past_one{0x80000000u, 1};
    // 1.5 x 3 = 4.5, half being 0x80000000 in the fraction.
    fix_mul(&a, &half_past_one, &three);
    EXPECT_EQ(a.h, 4u);
    EXPECT_EQ(a.l, 0x80000000u);
    // Going below zero wraps to all ones in both halves.
    fix_sub(&a, &zero, &tiny);
    EXPECT_EQ(a.h, 0xFFFFFFFFu);
    EXPECT_EQ(a.l, 0xFFFFFFFFu);
    // The result is also an operand here, and the carry from the fraction must run through the
    // whole part back to 0.
    fix_add(&a, &a, &tiny);
    EXPECT_EQ(a.h, 0u);
}

}  // namespace
