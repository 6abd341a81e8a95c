// Page output: the shapes of line frames and raster areas.

#include <gtest/gtest.h>

#include <vector>

#include "vxk/output.h"

namespace {

std::vector<int16_t> words(const int16_t* p)
{
    std::vector<int16_t> v;
    for (size_t i = 0; p[i] != 15; i += p[i] == 3 ? 7 : 3)
        v.insert(v.end(), p + i, p + i + (p[i] == 3 ? 7 : 3));
    return v;
}

TEST(Shapes, LineBordersMoveInsideByHalfTheLineWidth)
{
    struct Case {
        int16_t type;
        uint32_t w, h, xlw, ylw;
        std::vector<int16_t> path;
    };
    const Case cases[] = {
        // 100 wide with a 10 line: 5 / 100 of the box.
        {2, 100, 200, 10, 10, {0, 15565, 16384, 1, 15565, 410, 1, 0, 410}},
        {2, 100, 200, 0, 0, {0, 16384, 16384, 1, 16384, 0, 1, 0, 0}},
        {5, 100, 100, 20, 20, {0, 0, 14746, 1, 14746, 14746, 1, 14746, 0}},
        {8, 100, 100, 20, 20, {0, 1638, 0, 1, 1638, 14746, 1, 16384, 14746}},
        {11, 100, 100, 20, 20, {0, 16384, 1638, 1, 1638, 1638, 1, 1638, 16384}},
        {12, 100, 100, 20, 20, {0, 1638, 16384, 1, 1638, 0}},
        {17, 100, 100, 20, 20, {0, 0, 14746, 1, 16384, 14746}},
        // Diagonals and arcs have no straight border to move.
        {3, 100, 100, 20, 20, {0, 0, 16384, 1, 16384, 0}},
        {4, 100, 100, 20, 20, {0, 0, 16384, 3, 0, 0, 16384, 16384, 270, 360}},
        // A line wider than twice the frame: the whole box.
        {12, 10, 100, 50, 50, {0, 16384, 16384, 1, 16384, 0}},
        {14, 10, 100, 50, 50, {0, 0, 16384, 1, 0, 0}},
        // A frame without width moves nothing.
        {12, 0, 100, 50, 50, {0, 0, 16384, 1, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(words(pgo_lpath(c.type, c.w, c.h, 0, 0, c.xlw, c.ylw)), c.path) << c.type << " " << c.w;
}

TEST(Shapes, AreaCornersFollowRadiiOrKeepTheirLook)
{
    struct Case {
        int16_t type;
        uint32_t w, h, xr, yr;
        std::vector<std::pair<int, int16_t>> at;  // path word index, value
    };
    const Case cases[] = {
        // Wider than high: the x corners shrink so that they stay round.
        {2, 2000, 1000, 0, 0, {{7, 1124}, {9, 1124}, {10, 2248}, {14, 16384 - 1124}, {2, 2248}}},
        {2, 1000, 2000, 0, 0, {{7, 2248}, {10, 1124}, {2, 1124}, {5, 16384 - 1124}}},
        {2, 1000, 1000, 0, 0, {{7, 2248}, {10, 2248}}},
        // A radius beyond half the frame is held to it.
        {1, 1000, 1000, 900, 100, {{7, 8192}, {10, 8192}, {2, 1638}, {5, 16384 - 1638}}},
        // The steps of shape 4 follow the radii too; the large bevels of 7 take them whole.
        {4, 1000, 1000, 0, 0, {{7, 963}, {11, 15421}, {46, 963}}},
        {4, 1000, 1000, 500, 500, {{7, 3509}, {10, 8192}}},
        {7, 1000, 1000, 0, 0, {{2, 4818}, {5, 11566}}},
        {7, 1000, 1000, 250, 250, {{2, 4096}, {5, 12288}}},
        {5, 1000, 1000, 100, 100, {{1, 1638}, {4, 16384 - 1638}, {9, 1638}, {10, 1638}}},
        // Shapes without corners and frames without size stay as they are.
        {8, 2000, 1000, 0, 0, {{1, 16384}, {2, 8192}, {7, 8192}}},
        {2, 0, 1000, 100, 100, {{7, 2248}}},
    };
    for (const auto& c : cases) {
        const int16_t* p = pgo_rpath(c.type, c.w, c.h, c.xr, c.yr);
        for (const auto& [i, v] : c.at)
            EXPECT_EQ(p[i], v) << "shape " << c.type << " word " << i;
    }
    // Every shape closes its polygon and ends.
    for (int16_t t = 0; t < 15; ++t) {
        const int16_t* p = pgo_rpath(t, 1000, 1000, 0, 0);
        const auto w = words(p);
        ASSERT_GE(w.size(), 6u) << t;
        if (w[w.size() - 7] == 3 || w[w.size() - 3] == 3)
            continue;
        EXPECT_EQ(w[1], w[w.size() - 2]) << t;
        EXPECT_EQ(w[2], w[w.size() - 1]) << t;
    }
}

TEST(Shapes, PinStandsAboveItsPoint)
{
    int32_t w = 0, h = 0;
    pgo_pinsize(nullptr, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, -16);
}

}  // namespace
