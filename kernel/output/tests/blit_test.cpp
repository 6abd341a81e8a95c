// The blit dispatcher, its kernels and the built-in screen driver: routing by element size, write
// modes, scaling and turning, dither, and copies onto device contexts.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../interact/tests/appwin.h"
#include "../blitkern.h"
#include "../rasterint.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF00u;

uint32_t grey(uint32_t v) { return v << 24 | v << 16 | v << 8; }
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return b << 24 | g << 16 | r << 8; }

// A raster with pixels of its own (or in a memory block with in_block).
struct Raster {
    ORD o{};
    std::vector<uint8_t> px;
    Raster(uint8_t esize, uint32_t w, uint32_t h, uint8_t planes = 1, uint32_t flags = 0)
    {
        o.esize = esize;
        o.nplanes = planes;
        o.width = w;
        o.height = h;
        o.flags = flags;
        o.docplane = -1;
        if (planes > 1)
            o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        o.width = w;
        if (planes > 1)
            o.ioff = static_cast<int32_t>(o.swidth * h);
        px.assign(ord_memsize(&o), 0);
        o.pbase = px.data();
    }
    uint8_t* line(uint32_t y, uint32_t plane = 0) { return px.data() + size_t{plane} * o.ioff * (o.nplanes > 1) + size_t{y} * o.swidth; }
    uint8_t& b(uint32_t x, uint32_t y, uint32_t plane = 0) { return line(y, plane)[x]; }
    uint32_t l(uint32_t x, uint32_t y)
    {
        uint32_t v;
        std::memcpy(&v, line(y) + 4 * x, 4);
        return v;
    }
    void set_l(uint32_t x, uint32_t y, uint32_t v) { std::memcpy(line(y) + 4 * x, &v, 4); }
    int bit(uint32_t x, uint32_t y) { return (line(y)[x / 8] >> (7 - x % 8)) & 1; }
    void fill_l(uint32_t v)
    {
        for (uint32_t y = 0; y < o.height; ++y)
            for (uint32_t x = 0; x < o.width; ++x)
                set_l(x, y, v);
    }
};

int32_t blit(Raster& s, Raster& d, CLR sarea, CLR darea, CLR clip, int16_t mode = 3, uint32_t flags = 0,
             void* tlt = nullptr)
{
    PANIC p{&s.o, &d.o, &clip, &sarea, &darea, mode, flags, tlt};
    return ras_panic(&p, nullptr, nullptr);
}

int32_t copy(Raster& s, Raster& d, int16_t mode = 3)
{
    const CLR a{0, 0, s.o.width, s.o.height};
    return blit(s, d, a, a, a, mode);
}

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
    }
};

// ---- routing ----

using Routing = MemoryTest;

// A raster of each kind: 1, 8, 16, 32 bit, three 8-bit planes, a palette screen.
Raster of_kind(int k)
{
    switch (k) {
    case 0: return Raster(0, 8, 2);
    case 1: return Raster(1, 8, 2);
    case 2: return Raster(2, 8, 2);
    case 3: return Raster(3, 8, 2);
    case 4: return Raster(1, 8, 2, 3);
    default: return Raster(1, 8, 2, 1, ORD_PALETTE);
    }
}

// The raster's pixels moved into a memory block of its own.
int32_t to_block(Raster& r)
{
    int32_t h = 0;
    void* a = nullptr;
    EXPECT_EQ(emm_alloc(static_cast<uint32_t>(r.px.size()), 0, &h, &a), 0);
    emm_ewrite(h);
    r.o.bufh = h;
    r.o.pbase = nullptr;
    return h;
}

bool unlocked(int32_t h)
{
    void* a = nullptr;
    uint32_t size = 0;
    if (emm_write(h, &a, &size) < 0)
        return false;
    emm_ewrite(h);
    return true;
}

TEST_F(Routing, EachPairOfKinds)
{
    // Rows: source kind; columns: destination kind; 1 a routine, 0 none.
    const int table[6][6] = {
        {1, 1, 0, 1, 0, 1},
        {0, 1, 0, 1, 0, 1},
        {0, 0, 0, 0, 0, 0},
        {0, 1, 0, 1, 0, 1},
        {0, 1, 0, 1, 1, 1},
        {0, 1, 0, 1, 0, 1},  // a palette screen as a source is a plain 8-bit raster
    };
    for (int s = 0; s < 6; ++s)
        for (int d = 0; d < 6; ++d) {
            Raster src = of_kind(s), dst = of_kind(d);
            const int32_t hs = to_block(src), hd = to_block(dst);
            EXPECT_EQ(copy(src, dst), table[s][d] ? 0 : RAS_ENOROUTINE) << s << " -> " << d;
            EXPECT_TRUE(unlocked(hs) && unlocked(hd)) << s << " -> " << d;
            emm_rel(hs);
            emm_rel(hd);
        }
    // Plane copy and palette reduction read three planes.
    Raster two(1, 8, 2, 2), longs(3, 8, 2);
    EXPECT_EQ(copy(two, longs), RAS_ENOROUTINE);
}

TEST_F(Routing, TwoSourcesOnlyIntoBits)
{
    // A raster of kind k as the source, the destination and the pattern of a two-source copy.
    for (int k = 0; k < 6; ++k)
        for (int role = 0; role < 3; ++role) {
            Raster other = of_kind(k), a = of_kind(0), b = of_kind(0);
            ORD* r[3] = {&a.o, &a.o, &b.o};
            r[role] = &other.o;
            CLR clip{0, 0, 8, 2}, sa = clip, da = clip;
            DPANIC pd{r[2], 0, 0, 0, nullptr};
            PANIC p{r[0], r[1], &clip, &sa, &da, 3, 0, nullptr};
            EXPECT_EQ(ras_panic(&p, &pd, nullptr), k == 0 ? 0 : RAS_ENOROUTINE)
                << k << " as " << role;
        }
}

TEST_F(Routing, SharedBlockFailsTheSecondLock)
{
    Raster src(1, 8, 1), dst(1, 8, 1);
    const int32_t h = to_block(src);
    dst.o.bufh = h;
    dst.o.pbase = nullptr;
    EXPECT_EQ(copy(src, dst), EMM_ELOCK);
    EXPECT_TRUE(unlocked(h));
    emm_rel(h);
}

TEST_F(Routing, TableFromTheDestination)
{
    // A palette reduction without a table takes the destination's; byte copies do not.
    Raster src(3, 8, 8), dst(1, 8, 8, 1, ORD_PALETTE);
    src.fill_l(rgb(51, 102, 153));
    int32_t h = 0;
    uint8_t* t = nullptr;
    ASSERT_EQ(emm_alloc(256, 0, &h, reinterpret_cast<void**>(&t)), 0);
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(255 - i);
    emm_ewrite(h);
    dst.o.htlt = h;
    EXPECT_EQ(copy(src, dst), 0);
    EXPECT_EQ(dst.b(5, 5), 255 - (36 + 12 + 3));
    EXPECT_TRUE(unlocked(h));
    Raster bytes(1, 8, 8);
    bytes.b(0, 0) = 9;
    EXPECT_EQ(copy(bytes, dst), 0);
    EXPECT_EQ(dst.b(0, 0), 9);
    emm_rel(h);
}

// ---- write modes ----

TEST(WriteModes, EightBitDestination)
{
    // Source and destination values of four pixels: (100, 50), (255, 50), (0, 50), (100, 0).
    const uint8_t sv[4] = {100, 255, 0, 100}, dv[4] = {50, 50, 50, 0};
    const struct {
        std::vector<int16_t> modes;
        uint8_t out[4];
    } cases[] = {
        {{0, 3}, {100, 255, 0, 100}},
        {{1}, {50, 255, 50, 0}},
        {{2}, {50, 50, 0, 0}},
        {{4}, {255, 50, 255, 255}},
        {{5, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {100, 50, 0, 100}},
        {{6}, {0, 50, 0, 100}},
    };
    for (const auto& c : cases)
        for (int16_t m : c.modes) {
            Raster s(1, 4, 1), d(1, 4, 1);
            std::memcpy(s.line(0), sv, 4);
            std::memcpy(d.line(0), dv, 4);
            ASSERT_EQ(copy(s, d, m), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(d.b(i, 0), c.out[i]) << "mode " << m << " pixel " << i;
        }
}

TEST(WriteModes, ThirtyTwoBitDestination)
{
    // 8-bit source through the standard table: (100, grey 50), (255, grey 50), (100, white).
    const uint8_t sv[3] = {100, 255, 100};
    const uint32_t dv[3] = {grey(50), grey(50), kWhite};
    const struct {
        std::vector<int16_t> modes;
        uint32_t out[3];
    } cases[] = {
        {{0, 3}, {grey(100), kWhite, grey(100)}},
        {{1}, {grey(50), kWhite, kWhite}},
        {{2}, {grey(50), 0x000000FFu, kWhite}},
        {{4}, {kWhite, grey(50), kWhite}},
        {{6}, {kWhite, grey(50), grey(100)}},
        {{7, 5, 8, 15}, {grey(100), grey(50), grey(100)}},  // no mode without a routine
    };
    for (const auto& c : cases)
        for (int16_t m : c.modes) {
            Raster s(1, 3, 1), d(3, 3, 1);
            std::memcpy(s.line(0), sv, 3);
            for (int i = 0; i < 3; ++i)
                d.set_l(i, 0, dv[i]);
            ASSERT_EQ(copy(s, d, m), 0);
            for (uint32_t i = 0; i < 3; ++i)
                EXPECT_EQ(d.l(i, 0), c.out[i]) << std::hex << "mode " << m << " pixel " << i;
        }
}

TEST(WriteModes, ThirtyTwoBitCopy)
{
    // (grey 100 onto grey 50), (white onto grey 50), (grey 100 onto grey 50 with a low byte 7).
    const uint32_t sv[3] = {grey(100), kWhite, grey(100)}, dv[3] = {grey(50), grey(50), grey(50) | 7};
    const struct {
        std::vector<int16_t> modes;
        uint32_t out[3];
    } cases[] = {
        {{0, 2, 3}, {grey(100), kWhite, grey(100)}},
        {{1}, {grey(50), kWhite, grey(50) | 7}},
        {{4}, {grey(50), grey(50), grey(50)}},
        {{6}, {grey(100), grey(50), grey(50)}},
        {{5, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {grey(100), grey(50), grey(100)}},
    };
    for (const auto& c : cases)
        for (int16_t m : c.modes) {
            Raster s(3, 3, 1), d(3, 3, 1);
            for (uint32_t i = 0; i < 3; ++i) {
                s.set_l(i, 0, sv[i]);
                d.set_l(i, 0, dv[i]);
            }
            ASSERT_EQ(copy(s, d, m), 0);
            for (uint32_t i = 0; i < 3; ++i)
                EXPECT_EQ(d.l(i, 0), c.out[i]) << std::hex << "mode " << m << " pixel " << i;
        }
}

TEST(WriteModes, BitKernelBothPaths)
{
    // Source 0xCC onto 0xAA, 1:1 (word path) and from 0xF0F0 at 2:1 (sampling path).
    const struct {
        std::vector<int16_t> modes;
        uint8_t out;
    } cases[] = {
        {{0, 1, 2}, 0x88}, {{3}, 0xCC}, {{4}, 0x22}, {{6}, 0x66}, {{5, 7, 8, 12, 15}, 0xEE},
    };
    for (const auto& c : cases)
        for (int16_t m : c.modes)
            for (bool scaled : {false, true}) {
                Raster s(0, 16, 1), d(0, 8, 1);
                s.line(0)[0] = scaled ? 0xF0 : 0xCC;
                s.line(0)[1] = 0xF0;
                d.line(0)[0] = 0xAA;
                const CLR sa{0, 0, scaled ? 16u : 8u, 1}, da{0, 0, 8, 1};
                // Mode 0 reaches the kernel unchanged only when the kernel is called directly.
                PB_BB b{};
                b.smba = s.px.data();
                b.soy = static_cast<int32_t>(s.o.swidth);
                b.dmba = d.px.data();
                b.dox = 2;
                b.doy = static_cast<int32_t>(d.o.swidth);
                b.si = sa;
                b.di = da;
                b.clip = da;
                b.wrmode = static_cast<uint8_t>(m);
                Pbb_BLIT(&b);
                EXPECT_EQ(d.line(0)[0], c.out) << "mode " << m << (scaled ? " scaled" : "");
            }
}

TEST(WriteModes, BitEdgesAndPlanes)
{
    // A clip inside one byte leaves the bits around it; an unaligned source shifts into place.
    Raster s(0, 32, 1), d(0, 32, 1);
    s.line(0)[0] = 0x0F;
    s.line(0)[1] = 0xF0;
    ASSERT_EQ(blit(s, d, {4, 0, 8, 1}, {10, 0, 8, 1}, {11, 0, 6, 1}), 0);
    EXPECT_EQ(d.line(0)[1], 0x1F);  // pixels 11..15
    EXPECT_EQ(d.line(0)[2], 0x80);  // pixel 16; 17 is outside the clip
    // A one-plane mask goes into every plane, planes of equal number plane for plane.
    Raster mask(0, 8, 1), three(0, 8, 1, 3), back(0, 8, 1, 3);
    mask.line(0)[0] = 0x81;
    ASSERT_EQ(copy(mask, three), 0);
    for (uint32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(three.line(0, p)[0], 0x81) << p;
        three.line(0, p)[0] = static_cast<uint8_t>(p + 1);
    }
    ASSERT_EQ(copy(three, back), 0);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(back.line(0, p)[0], p + 1) << p;
}

// ---- geometry ----

TEST(Geometry, ScalingMirroringClips)
{
    const struct {
        uint32_t sw, dw;
        uint32_t flags;
        int32_t clipx;
        std::vector<int> out;  // source index shown by each destination pixel, -1 untouched
    } cases[] = {
        {4, 4, 0, 0, {0, 1, 2, 3}},
        {6, 3, 0, 0, {1, 3, 5}},
        {2, 4, 0, 0, {0, 0, 1, 1}},
        {3, 6, 0, 0, {0, 0, 1, 1, 2, 2}},
        {6, 3, RAS_MIRRORX, 0, {5, 2, 0}},
        {4, 4, RAS_MIRRORX, 0, {3, 2, 1, 0}},
        {4, 4, RAS_MIRRORX, 1, {-1, 2, 1, 0}},
        {5, 3, 0, 1, {-1, 2, 4}},
    };
    for (const auto& c : cases) {
        Raster s(1, c.sw, 1), d(1, c.dw, 1);
        for (uint32_t i = 0; i < c.sw; ++i)
            s.b(i, 0) = static_cast<uint8_t>(i);
        std::memset(d.line(0), 99, c.dw);
        ASSERT_EQ(blit(s, d, {0, 0, c.sw, 1}, {0, 0, c.dw, 1}, {c.clipx, 0, c.dw, 1}, 3, c.flags), 0);
        for (uint32_t k = 0; k < c.dw; ++k)
            EXPECT_EQ(d.b(k, 0), c.out[k] < 0 ? 99 : c.out[k]) << c.sw << ":" << c.dw << " f" << c.flags << " k" << k;
    }
}

TEST(Geometry, QuarterTurn)
{
    // Exchanged axes with x mirrored turn the picture clockwise, in all three kernels that scale.
    Raster s8(1, 3, 2), s32(3, 3, 2), s1(0, 3, 2);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x) {
            s8.b(x, y) = static_cast<uint8_t>(10 * y + x);
            s32.set_l(x, y, grey(10 * y + x));
        }
    s1.line(1)[0] = 0x80;  // only (0, 1) set
    const int want[3][2] = {{10, 0}, {11, 1}, {12, 2}};
    Raster d8(1, 2, 3), d32(3, 2, 3), d1(0, 2, 3);
    const CLR sa{0, 0, 3, 2}, da{0, 0, 2, 3};
    ASSERT_EQ(blit(s8, d8, sa, da, da, 3, RAS_EXCHANGE | RAS_MIRRORX), 0);
    ASSERT_EQ(blit(s32, d32, sa, da, da, 3, RAS_EXCHANGE | RAS_MIRRORX), 0);
    ASSERT_EQ(blit(s1, d1, sa, da, da, 3, RAS_EXCHANGE | RAS_MIRRORX), 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 2; ++x) {
            EXPECT_EQ(d8.b(x, y), want[y][x]) << x << "," << y;
            EXPECT_EQ(d32.l(x, y), grey(want[y][x])) << x << "," << y;
            EXPECT_EQ(d1.bit(x, y), want[y][x] == 10) << x << "," << y;
        }
}

TEST(Geometry, OneBitSourcesThroughTables)
{
    // Set bits are paper in a raster that is not inverted: into 32 bits, white; a 1-bit source of
    // the other inversion takes the reversed table.
    Raster s(0, 8, 1), d(3, 8, 1), d8(1, 8, 1);
    s.line(0)[0] = 0xF0;
    ASSERT_EQ(copy(s, d), 0);
    EXPECT_EQ(d.l(0, 0), kWhite);
    EXPECT_EQ(d.l(7, 0), 0u);
    s.o.flags = ORD_INVERTED;
    ASSERT_EQ(copy(s, d), 0);
    EXPECT_EQ(d.l(0, 0), 0u);
    EXPECT_EQ(d.l(7, 0), kWhite);
    ASSERT_EQ(copy(s, d8), 0);
    EXPECT_EQ(d8.b(0, 0), 0xFF);
    EXPECT_EQ(d8.b(7, 0), 0x00);
}

TEST(Geometry, PatternCopy)
{
    // Source 1 and a pattern tiled from the destination origin; s2wm 4 takes the pattern's
    // complement. Bits of the clip that the result does not set become 0, others stay.
    Raster s(0, 16, 2), pat(0, 32, 1), d(0, 32, 2);
    s.line(0)[0] = 0xFF;
    s.line(0)[1] = 0x0F;
    s.line(1)[0] = 0xFF;
    s.line(1)[1] = 0xFF;
    std::memset(pat.line(0), 0xAA, 4);
    for (int16_t wm : {0, 4}) {
        std::memset(d.px.data(), 0xFF, d.px.size());
        CLR sa{0, 0, 16, 2}, da{0, 0, 16, 2}, clip{0, 0, 16, 2};
        DPANIC pd{&pat.o, wm, 0, 0, nullptr};
        PANIC p{&s.o, &d.o, &clip, &sa, &da, 3, 0, nullptr};
        ASSERT_EQ(ras_panic(&p, &pd, nullptr), 0);
        EXPECT_EQ(d.line(0)[0], wm == 4 ? 0x55 : 0xAA) << wm;
        EXPECT_EQ(d.line(0)[1], wm == 4 ? 0x05 : 0x0A) << wm;
        EXPECT_EQ(d.line(1)[1], wm == 4 ? 0x55 : 0xAA) << wm;
        EXPECT_EQ(d.line(0)[2], 0xFF) << "beyond the clip";
    }
    // The pattern stays put on the destination when the clip starts elsewhere.
    std::memset(d.px.data(), 0, d.px.size());
    std::memset(s.px.data(), 0xFF, s.px.size());
    CLR sa{0, 0, 16, 1}, da{3, 0, 16, 1}, clip{3, 0, 16, 1};
    DPANIC pd{&pat.o, 0, 0, 0, nullptr};
    PANIC p{&s.o, &d.o, &clip, &sa, &da, 3, 0, nullptr};
    ASSERT_EQ(ras_panic(&p, &pd, nullptr), 0);
    EXPECT_EQ(d.line(0)[0], 0x0A);  // pixels 3..7 of 10101010
    EXPECT_EQ(d.line(0)[1], 0xAA);
    EXPECT_EQ(d.line(0)[2], 0xA0);  // pixels 16..18
}

TEST(Geometry, PlaneCopy)
{
    // Three planes into 32 bits, each through its table; the low byte of every pixel stays.
    Raster s(1, 4, 2, 3), d(3, 4, 2), d3(1, 4, 2, 3);
    for (uint32_t p = 0; p < 3; ++p)
        for (uint32_t x = 0; x < 4; ++x)
            s.b(x, 1, p) = static_cast<uint8_t>(10 * p + x);
    d.fill_l(0x5A);
    uint8_t inv[256];
    for (int i = 0; i < 256; ++i)
        inv[i] = static_cast<uint8_t>(255 - i);
    const uint8_t* tabs[3] = {nullptr, inv, nullptr};
    ASSERT_EQ(blit(s, d, {0, 0, 4, 2}, {0, 0, 4, 2}, {0, 0, 4, 2}, 3, 0, tabs), 0);
    EXPECT_EQ(d.l(2, 1), (22u << 24) | ((255u - 12) << 16) | (2u << 8) | 0x5A);
    EXPECT_EQ(d.l(0, 0), 0x00FF005Au);
    // Into three planes, plane for plane.
    ASSERT_EQ(copy(s, d3), 0);
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_EQ(d3.b(3, 1, p), 10 * p + 3) << p;
}

// ---- dither ----

Raster flat(uint32_t r, uint32_t g, uint32_t b, uint32_t w = 8, uint32_t h = 8)
{
    Raster s(3, w, h);
    s.fill_l(rgb(r, g, b));
    return s;
}

TEST(Dither, BlackWhiteAndGrey)
{
    for (auto [v, want] : {std::pair{0u, 0}, std::pair{255u, 215}}) {
        Raster s = flat(v, v, v), d(1, 8, 8);
        ASSERT_EQ(copy(s, d), 0);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                EXPECT_EQ(d.b(x, y), want) << v << " at " << x << "," << y;
    }
    Raster s = flat(25, 25, 25), d(1, 8, 8);
    ASSERT_EQ(copy(s, d), 0);
    int lit = 0;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_TRUE(d.b(x, y) == 0 || d.b(x, y) == 43) << x << "," << y;
            EXPECT_EQ(d.b(x, y) == 43, d_mat[8 * y + x] >= 26) << x << "," << y;
            lit += d.b(x, y) == 43;
        }
    EXPECT_EQ(lit, 32);
}

TEST(Dither, PatternStaysWhenTheClipMoves)
{
    Raster s = flat(120, 60, 200, 16, 16), whole(1, 16, 16), parts(1, 16, 16);
    const CLR a{0, 0, 16, 16};
    ASSERT_EQ(blit(s, whole, a, a, a), 0);
    // Strips of odd widths and heights, each with its own clip.
    for (int32_t y = 0; y < 16; y += 5)
        for (int32_t x = 0; x < 16; x += 3)
            ASSERT_EQ(blit(s, parts, a, a, {x, y, 3, 5}), 0);
    EXPECT_EQ(whole.px, parts.px);
    // Three planes give what 32-bit pixels give.
    Raster planes(1, 16, 16, 3), fromplanes(1, 16, 16);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            planes.b(x, y, 0) = 120;
            planes.b(x, y, 1) = 60;
            planes.b(x, y, 2) = 200;
        }
    ASSERT_EQ(copy(planes, fromplanes), 0);
    EXPECT_EQ(whole.px, fromplanes.px);
}

TEST(Dither, ModesOverWhite)
{
    Raster s = flat(255, 255, 255, 4, 1), d(1, 4, 1);
    s.set_l(1, 0, rgb(0, 0, 0));
    const struct {
        int16_t mode;
        uint8_t out[4];
    } cases[] = {
        {3, {215, 0, 215, 215}},
        {7, {9, 0, 9, 9}},   // white leaves the destination
        {4, {9, 0, 9, 9}},
        {6, {9, 0, 9, 9}},   // black's index 0 onto 9: 0
    };
    for (const auto& c : cases) {
        std::memset(d.line(0), 9, 4);
        ASSERT_EQ(copy(s, d, c.mode), 0);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(d.b(i, 0), c.out[i]) << "mode " << c.mode << " pixel " << i;
    }
}

// ---- fast paths against the general ones ----

// Switches the kernels to their general paths (and back) for one copy.
struct GeneralPaths {
    GeneralPaths() { vxk_blit::fast_paths = false; }
    ~GeneralPaths() { vxk_blit::fast_paths = true; }
};

// A fixed stream of test values.
struct Values {
    uint32_t s = 2024;
    uint32_t next()
    {
        s = s * 1103515245u + 12345u;
        return s >> 8;
    }
};

// The first pixel that differs, or -1.
int first_difference(const Raster& a, const Raster& b)
{
    for (size_t i = 0; i < a.px.size(); ++i)
        if (a.px[i] != b.px[i])
            return static_cast<int>(i);
    return -1;
}

TEST(FastPaths, MasksAsTheGeneralPath)
{
    // A 1-bit mask into 8 and 32 bits: starting and ending at every bit of a byte, across the
    // 64-bit words the fast path reads, clipped, mirrored and stretched, onto inverted
    // destinations, through the standard tables and through tables of paper and of ink, in
    // every write mode; each copy the same as the general path makes.
    const uint32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 56, 57, 63, 64, 65, 72, 130};
    const uint32_t tables32[][2] = {{0, 0}, {kWhite, rgb(10, 200, 30)}, {rgb(1, 2, 3), kWhite}, {kWhite, kWhite},
                                    {0x12345600u, 0x000000FFu}};
    const uint8_t tables8[][2] = {{0, 0}, {255, 40}, {7, 255}, {255, 255}, {0, 90}};
    struct Geometry {
        const char* name;
        uint32_t flags;
        bool clip, stretch;
    };
    const Geometry geometries[] = {
        {"plain", 0, false, false}, {"clipped", 0, true, false}, {"mirrored y", RAS_MIRRORY, false, false},
        {"mirrored x", RAS_MIRRORX, true, false}, {"stretched", 0, false, true}};
    Values v;
    Raster mask(0, 160, 3);
    for (uint8_t& b : mask.px)
        b = static_cast<uint8_t>(v.next());
    mask.line(1)[3] = 0x00;  // whole bytes of each value
    mask.line(1)[4] = 0xFF;
    // Whole words of each value, which the copies of ink onto paper pass over or fill at once.
    std::memset(mask.line(2), 0x00, 9);
    std::memset(mask.line(2) + 9, 0xFF, 10);
    for (uint8_t de : {1, 3})
        for (uint32_t dflags : {0u, ORD_INVERTED})
            for (size_t t = 0; t < 5; ++t)
                for (const Geometry& geo : geometries)
                    for (uint32_t w : widths)
                        for (int32_t sx = 0; sx < 8; ++sx)
                            for (int16_t mode = 0; mode < 16; ++mode) {
                                const uint32_t dh = geo.stretch ? 5 : 3;
                                Raster fast(de, 140, dh, 1, dflags), general(de, 140, dh, 1, dflags);
                                for (size_t i = 0; i < fast.px.size(); i += de == 3 ? 4 : 1) {
                                    const uint32_t r = v.next();
                                    const uint32_t px = de == 1 ? (r % 3 == 0 ? 255 : r % 3 == 1 ? 0 : r & 0xFF)
                                                                : (r % 3 == 0 ? kWhite : r % 3 == 1 ? 0 : r << 8);
                                    std::memcpy(&fast.px[i], &px, de == 3 ? 4 : 1);
                                }
                                general.px = fast.px;
                                const void* tab = t == 0 ? nullptr : de == 3 ? static_cast<const void*>(tables32[t])
                                                                             : static_cast<const void*>(tables8[t]);
                                const CLR sa{sx, 0, w, 3}, da{3, 0, w, dh};
                                const CLR clip = geo.clip ? CLR{4, 1, w > 2 ? w - 2 : 1, 2} : da;
                                ASSERT_EQ(blit(mask, fast, sa, da, clip, mode, geo.flags, const_cast<void*>(tab)), 0);
                                {
                                    GeneralPaths g;
                                    ASSERT_EQ(blit(mask, general, sa, da, clip, mode, geo.flags, const_cast<void*>(tab)),
                                              0);
                                }
                                const int at = first_difference(fast, general);
                                ASSERT_EQ(at, -1) << int(de) << "-byte destination" << (dflags ? " inverted" : "")
                                                  << ", table " << t << ", " << geo.name << ", width " << w
                                                  << ", source x " << sx << ", mode " << mode << ": byte " << at;
                            }
}

TEST(FastPaths, DitheredRowsAsTheGeneralPath)
{
    // Rows of every width up to 17 and around the vectors' steps, at odd positions, through the
    // identity and another table, with each width of vectors; each the same as the general path.
    // The channels take values at the levels' edges as well as any.
    Values v;
    const uint32_t edges[] = {0, 1, 25, 26, 50, 51, 52, 101, 102, 152, 153, 204, 205, 229, 254, 255};
    auto channel = [&] { const uint32_t r = v.next(); return r & 1 ? edges[(r >> 1) % 16] : (r >> 5) & 0xFF; };
    Raster s(3, 140, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 140; ++x)
            s.set_l(x, y, rgb(channel(), channel(), channel()) | (v.next() & 0xFF));
    uint8_t other[256];
    for (int i = 0; i < 256; ++i)
        other[i] = static_cast<uint8_t>(255 - i / 3);
    std::vector<uint32_t> widths;
    for (uint32_t w = 1; w <= 17; ++w)
        widths.push_back(w);
    for (uint32_t w : {31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u})
        widths.push_back(w);
    for (uint32_t bits : {128u, 256u, 512u})
        for (uint8_t* tab : {static_cast<uint8_t*>(nullptr), other})
            for (uint32_t w : widths)
                for (int32_t x : {0, 1, 3, 6, 7})
                    for (int32_t sx : {0, 5}) {
                        const CLR sa{sx, 1, w, 3}, da{x, x % 3, w, 3};
                        Raster fast(1, 140, 8), general(1, 140, 8);
                        std::memset(fast.px.data(), 0x5A, fast.px.size());
                        general.px = fast.px;
                        vxk_blit::widest_vectors = bits;
                        ASSERT_EQ(blit(s, fast, sa, da, da, 3, 0, tab), 0);
                        vxk_blit::widest_vectors = 512;
                        {
                            GeneralPaths g;
                            ASSERT_EQ(blit(s, general, sa, da, da, 3, 0, tab), 0);
                        }
                        const int at = first_difference(fast, general);
                        ASSERT_EQ(at, -1) << bits << "-bit vectors" << (tab ? ", table" : "") << ", width " << w
                                          << " at " << x << " from " << sx << ": byte " << at;
                    }
}

TEST(FastPaths, APictureOfMegabytesDitheredInPartsAsTheGeneralPath)
{
    // Over a million pixels are reduced in parts at once: rows split unevenly, the pattern's rows
    // going on across the parts from a clip that starts inside it.
    Values v;
    Raster s(3, 1100, 1003), fast(1, 1100, 1003), general(1, 1100, 1003);
    for (size_t i = 0; i < s.px.size(); ++i)
        s.px[i] = static_cast<uint8_t>(v.next());
    for (const CLR& clip : {CLR{0, 0, 1100, 1003}, CLR{5, 3, 1093, 997}}) {
        std::memset(fast.px.data(), 0x5A, fast.px.size());
        general.px = fast.px;
        const CLR a{0, 0, 1100, 1003};
        ASSERT_EQ(blit(s, fast, a, a, clip, 3, 0, nullptr), 0);
        {
            GeneralPaths g;
            ASSERT_EQ(blit(s, general, a, a, clip, 3, 0, nullptr), 0);
        }
        const int at = first_difference(fast, general);
        EXPECT_EQ(at, -1) << "clip at " << clip.x << "," << clip.y << ": byte " << at;
    }
}

// ---- the built-in screen driver on device contexts ----

// A memory device context of 32-bit pixels, white.
struct MemDc {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm;
    HGDIOBJ old;
    MemDc(int w, int h)
    {
        bm = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, w, h, WHITENESS);
    }
    ~MemDc()
    {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    uint32_t at(int x, int y) const
    {
        const COLORREF c = GetPixel(dc, x, y);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
};

// A destination that stands for a device: no pixels of its own.
ORD device(HDC dc, uint8_t esize, uint32_t w, uint32_t h, uint32_t flags = 0)
{
    ORD o{};
    o.esize = esize;
    o.nplanes = 1;
    o.width = w;
    o.height = h;
    o.flags = flags;
    o._sys.hdc = dc;
    return o;
}

class Driver : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        ras_scrdrv();
        wrm_enable = 0;
    }
    void TearDown() override { wrm_enable = 0; }
};

TEST_F(Driver, CookieAndBinding)
{
    intptr_t e = 7;
    EXPECT_EQ(x_cookie(static_cast<int32_t>(vx_fourcc("NVSE")), &e), 0);
    EXPECT_EQ(e, 7);
    ASSERT_EQ(x_cookie(static_cast<int32_t>(vx_fourcc("NVSD")), &e), 1);
    const auto* entry = reinterpret_cast<const NVSD_ENTRY*>(e);
    EXPECT_EQ(entry->version, 0x110);
    EXPECT_EQ(ras_nvsd(), entry);
    EXPECT_EQ(ras_extern(), 1);
    unsigned char t[256];
    entry->gettlt(t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[200], 200);
    NVSD_BLIT none{0, 3, 0, 0, 1, 1, nullptr};
    ORD o{};
    none.pord = &o;
    entry->to_blit(&none);  // no device context: nothing
    // The screen memory the driver keeps becomes the standard descriptor's pixels.
    entry->init();
    ras_scrdrv();
    ASSERT_NE(entry->getbase(), nullptr);
    EXPECT_EQ(ord_std()->pbase, entry->getbase());
    EXPECT_EQ(entry->custom(1), 0);
    ras_scrdrv();
    EXPECT_EQ(ord_std()->pbase, entry->getbase());
    entry->exit();
    EXPECT_EQ(entry->getbase(), nullptr);
    ras_scrdrv();
}

TEST_F(Driver, EveryWriteModeReachesTheDevice)
{
    // Source 0xCC onto 0xAA in every channel: bit 3 - (2 S + D) of the mode is each result bit.
    MemDc m(1, 1);
    Raster s(3, 1, 1);
    s.fill_l(0xCCCCCC00u);
    wrm_enable = 1;
    for (int16_t mode = 0; mode < 16; ++mode) {
        SetPixel(m.dc, 0, 0, RGB(0xAA, 0xAA, 0xAA));
        ORD d = device(m.dc, 3, 1, 1);
        CLR a{0, 0, 1, 1}, da = a, clip = a;
        PANIC p{&s.o, &d, &clip, &a, &da, mode, 0, nullptr};
        ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
        uint32_t want = 0;
        for (int b = 0; b < 8; ++b) {
            const int sb = (0xCC >> b) & 1, db = (0xAA >> b) & 1;
            want |= uint32_t((mode >> (3 - (2 * sb + db))) & 1) << b;
        }
        EXPECT_EQ(m.at(0, 0), want * 0x010101u) << "mode " << mode;
    }
}

TEST_F(Driver, NoBufferNothingDrawn)
{
    // A clip too large for any buffer: the allocation's status, and everything as it was.
    MemDc m(2, 2);
    Raster g(3, 2, 2);
    ORD d = device(m.dc, 3, 70000, 70000);
    const ORD before = d;
    CLR sa{0, 0, 2, 2}, da{0, 0, 70000, 70000}, clip = da;
    PANIC p{&g.o, &d, &clip, &sa, &da, 7, 0, nullptr};
    EXPECT_EQ(ras_panic(&p, nullptr, nullptr), EMM_ENOMEM);
    EXPECT_EQ(clip.w, 70000u);
    EXPECT_EQ(da.x, 0);
    EXPECT_EQ(p.dstwm, 7);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    EXPECT_EQ(m.at(1, 1), 0xFFFFFFu);
}

TEST_F(Driver, GradientLandsInPlace)
{
    MemDc m(10, 6);
    Raster g(3, 3, 2);  // 3 wide: 24-bit lines of 9 bytes padded to 12
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            g.set_l(x, y, rgb(80 * x, 100 * y, 7));
    ORD d = device(m.dc, 3, 10, 6);
    const ORD before = d;
    CLR sa{0, 0, 3, 2}, da{4, 2, 3, 2}, clip{0, 0, 10, 6};
    const CLR da0 = da, clip0 = clip;
    PANIC p{&g.o, &d, &clip, &sa, &da, 6, 0, nullptr};
    ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool in = x >= 4 && x < 7 && y >= 2 && y < 4;
            const uint32_t want = in ? (80u * (x - 4)) << 16 | (100u * (y - 2)) << 8 | 7 : 0xFFFFFF;
            EXPECT_EQ(m.at(x, y), want) << std::hex << x << "," << y;
        }
    // The caller's rectangles, write mode and descriptor are as they were; the source too.
    EXPECT_EQ(std::memcmp(&da, &da0, sizeof da), 0);
    EXPECT_EQ(std::memcmp(&clip, &clip0, sizeof clip), 0);
    EXPECT_EQ(p.dstwm, 6);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    EXPECT_EQ(g.l(2, 1), rgb(160, 100, 7));
}

TEST_F(Driver, EmptyClipSendsNothing)
{
    MemDc m(4, 4);
    Raster g(3, 2, 2);
    ORD d = device(m.dc, 3, 4, 4);
    const ORD before = d;
    CLR sa{0, 0, 2, 2}, da{0, 0, 2, 2}, clip{2, 2, 2, 2};
    PANIC p{&g.o, &d, &clip, &sa, &da, 3, 0, nullptr};
    ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(m.at(x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(clip.x, 2);
    EXPECT_EQ(da.w, 2u);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
}

TEST_F(Driver, PaletteTargetShowsTheDither)
{
    // An 8-bit palette screen: cube index k is stored as 16 + k, whose palette entry is that cube
    // colour.
    MemDc m(8, 8);
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 256;
    auto* e = reinterpret_cast<PALETTEENTRY*>(buf.data() + offsetof(LOGPALETTE, palPalEntry));
    for (int k = 0; k < 216; ++k)
        e[16 + k] = {BYTE(51 * (k / 36)), BYTE(51 * (k / 6 % 6)), BYTE(51 * (k % 6)), 0};
    HPALETTE pal = CreatePalette(lp);
    HPALETTE oldpal = SelectPalette(m.dc, pal, FALSE);
    int32_t h = 0;
    uint8_t* t = nullptr;
    ASSERT_EQ(emm_alloc(256, 0, &h, reinterpret_cast<void**>(&t)), 0);
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(16 + i < 256 ? 16 + i : 0);
    emm_ewrite(h);
    ORD d = device(m.dc, 1, 8, 8, ORD_PALETTE);
    d.htlt = h;
    Raster s(3, 8, 8);
    s.fill_l(rgb(25, 25, 25));
    for (uint32_t x = 0; x < 8; ++x)
        s.set_l(x, 7, rgb(51, 153, 255));  // a cube colour: the same everywhere
    CLR a{0, 0, 8, 8}, da = a, clip = a;
    PANIC p{&s.o, &d, &clip, &a, &da, 3, 0, nullptr};
    ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
    int lit = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t c = m.at(x, y);
            EXPECT_TRUE(c == 0 || c == 0x333333) << std::hex << c;
            lit += c == 0x333333;
        }
    EXPECT_EQ(lit, 28);  // the matrix's first seven rows hold 28 offsets of 26 or more
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(m.at(x, 7), 0x3399FFu) << x;
    SelectPalette(m.dc, oldpal, FALSE);
    DeleteObject(pal);
    emm_rel(h);
}

TEST_F(Driver, WriteModeOnlyWhenEnabled)
{
    MemDc m(2, 1);
    SetPixel(m.dc, 0, 0, RGB(0x0F, 0xF0, 0x33));
    Raster s(3, 2, 1);
    s.fill_l(rgb(0xFF, 0xFF, 0x00));
    for (int16_t enable : {0, 1}) {
        SetPixel(m.dc, 0, 0, RGB(0x0F, 0xF0, 0x33));
        wrm_enable = enable;
        ORD d = device(m.dc, 3, 2, 1);
        CLR a{0, 0, 2, 1}, da = a, clip = a;
        PANIC p{&s.o, &d, &clip, &a, &da, 6, 0, nullptr};
        ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
        EXPECT_EQ(m.at(0, 0), enable ? 0xF00F33u : 0xFFFF00u) << enable;
    }
}

TEST_F(Driver, BitRastersShowTheirPaperWhite)
{
    MemDc m(8, 1);
    Raster s(0, 8, 1);
    s.line(0)[0] = 0xF0;
    for (uint32_t flags : {0u, ORD_INVERTED}) {
        s.o.flags = flags;
        ORD d = device(m.dc, 0, 8, 1, flags);
        CLR a{0, 0, 8, 1}, da = a, clip = a;
        PANIC p{&s.o, &d, &clip, &a, &da, 3, 0, nullptr};
        ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
        const uint32_t set = flags ? 0 : 0xFFFFFF, clear = flags ? 0xFFFFFF : 0;
        EXPECT_EQ(m.at(0, 0), set) << flags;
        EXPECT_EQ(m.at(7, 0), clear) << flags;
    }
}

TEST_F(Driver, GradientOnAWindow)
{
    vxwin_reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "BlitTestWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "BlitTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 96, 64, nullptr, nullptr, nullptr,
                             nullptr);
    vxwin_run_until_idle();
    Raster g(3, 64, 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            g.set_l(x, y, rgb(x * 4, y * 8, 255 - x * 4));
    HDC dc = GetDC(w);
    ORD d = device(dc, 3, 96, 64);
    d._sys.hwnd = w;
    // Twice the size, with a clip that leaves a white border.
    CLR sa{0, 0, 64, 32}, da{0, 0, 128, 64}, clip{8, 8, 80, 48};
    PANIC p{&g.o, &d, &clip, &sa, &da, 3, 0, nullptr};
    ASSERT_EQ(ras_panic(&p, nullptr, nullptr), 0);
    ReleaseDC(w, dc);
    kwin::expect_picture(w, "gradient_window", {});
    DestroyWindow(w);
    vxwin_reset();
}

}  // namespace
