// Regions as banded rectangle lists: combining, queries, region data both ways and regions made
// from shapes.

#include <gtest/gtest.h>

#include <vector>

#include "gdi_canvas.h"

using namespace gditest;

namespace {

// Checks regions by reading them back as plain rectangle lists and comparing those lists in order,
// next to the complexity code that the region calls return. The tests combine, move, serialise and
// rebuild regions, then ask about points, boxes or painted pixels. Because the comparison depends
// on order, expected lists must be written top band first and left to right within a band. Region
// handles belong to the test that made them and are deleted at its end.
std::vector<RECT> rects_of(HRGN rgn) {
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(GetRegionData(rgn, size, data), size);
    // The rectangles begin right after the header, and the header's own dwSize gives that offset.
    const auto* r = reinterpret_cast<const RECT*>(buf.data() + data->rdh.dwSize);
    return {r, r + data->rdh.nCount};
}

// RECT has no equality operator, so the four edges are compared by hand; a length mismatch returns
// first and keeps the index valid for both lists.
bool same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right || a[i].bottom != b[i].bottom)
            return false;
    return true;
}

}  // namespace

// Squares (0,0)-(4,4) and (2,2)-(6,6), each combination as its y-x banded rectangles.
TEST(GdiRegion, CombineModes) {
    // For XOR, rows 0..2 hold only the first square, giving 0..4. In rows 2..4 the shared columns
    // 2..4 drop out, leaving 0..2 and 4..6, and rows 4..6 hold only the second square.
    const struct {
        int mode, type;
        std::vector<RECT> rects;
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {{2, 2, 4, 4}}},
        {RGN_OR, COMPLEXREGION, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0, 4, 2}, {0, 2, 2, 4}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0, 4, 4}}},
    };
    // CombineRgn writes into an existing region, so d starts empty just to supply a handle.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    for (const auto& k : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.type) << k.mode;
        EXPECT_TRUE(same(rects_of(d), k.rects)) << k.mode;
    }
    // Mode 9 lies outside RGN_AND..RGN_COPY (1 to 5).
    EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
    for (HRGN r : {a, b, d}) DeleteObject(r);
}

TEST(GdiRegion, TouchingPartsMergeAndQueriesWork) {
    HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(2, 0, 4, 2);
    // The destination is also a source here. Right edges are exclusive, so 0..2 and 2..4 meet
    // without a gap.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
    EXPECT_TRUE(same(rects_of(a), {{0, 0, 4, 2}}));
    SetRectRgn(b, 0, 2, 4, 3);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);  // bands of equal spans merge
    EXPECT_EQ(OffsetRgn(a, 10, 20), SIMPLEREGION);
    RECT box;
    GetRgnBox(a, &box);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 23);
    EXPECT_TRUE(PtInRegion(a, 10, 20));
    EXPECT_FALSE(PtInRegion(a, 14, 20));
    // The first rectangle overlaps only at column 13, row 22; the second starts at the exclusive
    // right edge 14.
    const RECT hit{13, 22, 20, 30}, miss{14, 20, 20, 30};
    EXPECT_TRUE(RectInRegion(a, &hit));
    EXPECT_FALSE(RectInRegion(a, &miss));
    SetRectRgn(b, 10, 20, 14, 23);
    EXPECT_TRUE(EqualRgn(a, b));
    DeleteObject(a);
    DeleteObject(b);
}

TEST(GdiRegion, RegionDataRoundTripAndDamagedData) {
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
    CombineRgn(a, a, b, RGN_XOR);
    const DWORD size = GetRegionData(a, 0, nullptr);
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    GetRegionData(a, size, data);
    EXPECT_EQ(GetRegionData(a, size - 1, data), 0u);
    HRGN c = ExtCreateRegion(nullptr, size, data);
    EXPECT_TRUE(EqualRgn(a, c));
    const XFORM move{1, 0, 0, 1, 5, 0};
    HRGN moved = ExtCreateRegion(&move, size, data);
    OffsetRgn(c, 5, 0);
    EXPECT_TRUE(EqualRgn(moved, c));
    // This spoils the shared buffer, so it has to follow both valid uses of it.
    data->rdh.nCount = 1000;  // more rectangles than the data holds
    EXPECT_EQ(ExtCreateRegion(nullptr, size, data), nullptr);
    for (HRGN r : {a, b, c, moved}) DeleteObject(r);
}

// An elliptic region covers what Ellipse paints with a one-pixel pen.
TEST(GdiRegion, EllipseRegionMatchesTheDrawnEllipse) {
    Canvas drawn(9, 7), filled(9, 7);
    SelectObject(drawn.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(drawn.dc, 1, 0, 9, 7);
    HRGN e = CreateEllipticRgn(1, 0, 9, 7);
    FillRgn(filled.dc, e, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(filled.picture(), drawn.picture());
    RECT box;
    GetRgnBox(e, &box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 9);
    EXPECT_EQ(box.bottom, 7);
    DeleteObject(e);
}

TEST(GdiRegion, PolygonRegionsUnderBothFillModes) {
    // The points visit each second tip. The centre has winding number two: even, so outside for
    // ALTERNATE, but nonzero, so inside for WINDING.
    const POINT star[] = {{5, 0}, {8, 10}, {0, 3}, {10, 3}, {2, 10}};
    HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alt, 5, 5));  // the middle of a pentagram is crossed twice
    EXPECT_TRUE(PtInRegion(wind, 5, 5));
    EXPECT_TRUE(PtInRegion(alt, 5, 1));
    EXPECT_TRUE(PtInRegion(wind, 5, 1));
    EXPECT_EQ(CreatePolygonRgn(star, 5, 3), nullptr);
    DeleteObject(alt);
    DeleteObject(wind);
}

TEST(GdiRegion, FrameAndInvertRegions) {
    Canvas c(6, 5);
    HRGN r = CreateRectRgn(1, 1, 5, 4);
    FrameRgn(c.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
    EXPECT_EQ(c.picture(), rows({"......", ".####.", ".#..#.", ".####.", "......"}));
    // Inverting the whole region turns the black frame white and the 2 x 1 hollow black.
    InvertRgn(c.dc, r);
    EXPECT_EQ(c.picture(), rows({"......", "......", "..##..", "......", "......"}));
    DeleteObject(r);
}
