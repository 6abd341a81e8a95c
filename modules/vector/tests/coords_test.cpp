// The coordinates of the edited objects: fractions to pixels and back with their rounding, the
// pixel rectangle a record covers, unaligned 32-bit fields and line widths.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "vector.h"

namespace {

using namespace vec;

TEST(Coords, FractionsToPixels)
{
    const struct {
        RECT r;
        int16_t vx, vy;
        int32_t px, py;
    } cases[] = {
        {{0, 0, 100, 100}, 8192, 8192, 50, 50},
        {{0, 0, 100, 100}, 16384, 16384, 100, 100},
        {{10, 20, 110, 220}, 16384, 16384, 110, 220},
        {{0, 0, 3, 3}, 2730, 2731, 0, 1},
        // A negative numerator rounds toward zero.
        {{0, 0, 100, 100}, -8192, -100, -49, 0},
        // Pixel boxes wide enough to overflow a 32-bit product.
        {{0, 0, 400000, 400000}, 16384, 8192, 400000, 200000},
    };
    for (const auto& c : cases) {
        int32_t px = 0, py = 0;
        VelToPix(c.r, c.vx, c.vy, &px, &py);
        EXPECT_EQ(px, c.px) << c.vx;
        EXPECT_EQ(py, c.py) << c.vy;
        SLONGVelToPix(c.r, c.vx, c.vy, &px, &py);
        EXPECT_EQ(px, c.px) << c.vx;
    }
}

TEST(Coords, PixelsToFractions)
{
    int16_t vx = 0, vy = 0;
    // A box of no width or height is taken one pixel wide.
    PixToVel(RECT{10, 10, 10, 10}, 11, 10, &vx, &vy);
    EXPECT_EQ(vx, 16384);
    EXPECT_EQ(vy, 0);
    PixToVel(RECT{0, 0, 100, 100}, 50, 100, &vx, &vy);
    EXPECT_EQ(vx, 8192);
    EXPECT_EQ(vy, 16384);
    // Back and forth is exact only where pixels are finer than fractions.
    RECT fine{0, 0, 40000, 40000};
    int32_t px, py;
    VelToPix(fine, 1234, 4321, &px, &py);
    PixToVel(fine, px, py, &vx, &vy);
    EXPECT_EQ(vx, 1234);
    EXPECT_EQ(vy, 4321);
    int32_t lx, ly;
    SLONGPixToVel(RECT{0, 0, 100, 100}, 300, -50, &lx, &ly);
    EXPECT_EQ(lx, 49152);
    EXPECT_EQ(ly, -8191);
}

VOH path_object(int16_t x, int16_t y, uint16_t w, uint16_t h, uint16_t lw, uint32_t lstart, uint32_t lend)
{
    VOH v{};
    v.type = 4;
    v.nxtoff = 32;
    v.xpos = x;
    v.ypos = y;
    v.width = w;
    v.height = h;
    v.ldef.width = lw;
    v.ldef.lstart = lstart;
    v.ldef.lend = lend;
    return v;
}

TEST(Coords, LineMargins)
{
    const struct {
        uint32_t lstart, lend;
        int32_t margin;
    } cases[] = {{0, 0, 200}, {1, 0, 250}, {0, 1, 250}, {2, 0, 267}, {1, 2, 267}, {3, 3, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(line_margin(path_object(0, 0, 1, 1, 100, c.lstart, c.lend).ldef), c.margin) << c.lstart << c.lend;
}

TEST(Coords, RectangleOfARecordOnScreen)
{
    // One pixel a fraction: the rectangles read in fractions.
    frRect = RECT{0, 0, 16384, 16384};
    const VOH p = path_object(1000, 2000, 3000, 4000, 100, 0, 0);
    RECT r;
    get_objsize(&p, &r, 0);
    EXPECT_EQ((std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int32_t, 4>{800, 1800, 4200, 6200}));
    get_objsize(&p, &r, 1);
    EXPECT_EQ((std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int32_t, 4>{794, 1794, 4206, 6206}));

    GVOH g{};
    g.type = 32;
    g.nxtoff = 32;
    g.xpos = 1000;
    g.ypos = 2000;
    g.width = 3000;
    g.height = 4000;
    get_objsize(reinterpret_cast<const VOH*>(&g), &r, 0);
    EXPECT_EQ((std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int32_t, 4>{990, 1990, 4010, 6010}));
    g.type = 31;
    get_objsize(reinterpret_cast<const VOH*>(&g), &r, 0);
    EXPECT_EQ((std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom}), (std::array<int32_t, 4>{250, 1000, 4750, 7000}));
}

TEST(Coords, UnalignedFields)
{
    uint8_t b[10] = {};
    uint32_t v = 0xFFFFFFF0u;
    std::memcpy(b + 2, &v, 4);
    dword_add(b + 2, 0x20);
    std::memcpy(&v, b + 2, 4);
    EXPECT_EQ(v, 0x10u);
    dword_sub(b + 2, 0x11);
    std::memcpy(&v, b + 2, 4);
    EXPECT_EQ(v, 0xFFFFFFFFu);
    EXPECT_EQ(b[0] | b[1] | b[6] | b[7], 0);
}

TEST(Coords, LineWidthsAgainstTheFrame)
{
    // 1 mm in a frame of 100 mm x 25 mm.
    EXPECT_EQ(get_lwidthvnr(10000, 1000000, 250000), 328);
    EXPECT_NEAR(get_lwidthbase(328, 1000000, 250000), 10000, 20);
    // Twice the frame each way: twice the width.
    EXPECT_NEAR(get_lwidthbase(328, 2000000, 500000), 20000, 40);
    // A frame of no area.
    EXPECT_EQ(get_lwidthvnr(10000, 0, 250000), 0);
}

}  // namespace
