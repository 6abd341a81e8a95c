// Paths: recording, GetPath, flattening, arcs, regions and clipping from paths, and WidenPath of a
// dashed polyline with each join.

#include <gtest/gtest.h>

#include <vector>

#include "gdi_canvas.h"

using namespace gditest;

namespace {

void add_rect(Pixels& p, int l, int t, int r, int b) {
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) p.insert({x, y});
}

struct PathCopy {
    std::vector<POINT> pts;
    std::vector<BYTE> types;
};

PathCopy get_path(HDC dc) {
    PathCopy p;
    const int n = GetPath(dc, nullptr, nullptr, 0);
    if (n <= 0) return p;
    p.pts.resize(size_t(n));
    p.types.resize(size_t(n));
    EXPECT_EQ(GetPath(dc, p.pts.data(), p.types.data(), n), n);
    return p;
}

}  // namespace

TEST(GdiPath, RecordsFiguresWithTheirTypes) {
    Canvas c(10, 10);
    EXPECT_FALSE(EndPath(c.dc));
    ASSERT_TRUE(BeginPath(c.dc));
    MoveToEx(c.dc, 1, 1, nullptr);
    LineTo(c.dc, 5, 1);
    const POINT bz[] = {{9, 2}, {9, 8}, {5, 9}};
    PolyBezierTo(c.dc, bz, 3);
    CloseFigure(c.dc);
    LineTo(c.dc, 1, 8);  // a new figure starts at the current position
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);  // not ended yet
    EndPath(c.dc);
    const PathCopy p = get_path(c.dc);
    const std::vector<BYTE> types{PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE,
                                  PT_MOVETO, PT_LINETO};
    EXPECT_EQ(p.types, types);
    ASSERT_EQ(p.pts.size(), 7u);
    EXPECT_EQ(p.pts[5].x, 5);
    EXPECT_EQ(p.pts[5].y, 9);
    EXPECT_EQ(p.pts[6].y, 8);
    POINT small[2];
    BYTE small_types[2];
    EXPECT_EQ(GetPath(c.dc, small, small_types, 2), -1);

    ASSERT_TRUE(FlattenPath(c.dc));
    const PathCopy f = get_path(c.dc);
    for (BYTE t : f.types) EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO);
    EXPECT_GT(f.pts.size(), p.pts.size());
    // The flattened curve still ends where the Bezier ended, and the figure stays closed.
    const size_t last = f.pts.size() - 3;
    EXPECT_EQ(f.pts[last].x, 5);
    EXPECT_EQ(f.pts[last].y, 9);
    EXPECT_EQ(f.types[last], PT_LINETO | PT_CLOSEFIGURE);
    EXPECT_TRUE(AbortPath(c.dc));
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);
}

TEST(GdiPath, PointsComeBackInLogicalUnits) {
    Canvas c(10, 10);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 10, -10, nullptr);
    SetViewportOrgEx(c.dc, 0, 9, nullptr);
    BeginPath(c.dc);
    Rectangle(c.dc, 10, 10, 60, 80);
    EndPath(c.dc);
    const PathCopy p = get_path(c.dc);
    ASSERT_EQ(p.pts.size(), 4u);
    for (const POINT& pt : p.pts) {
        EXPECT_TRUE(pt.x == 10 || pt.x == 60 || pt.x == 50) << pt.x;
        EXPECT_TRUE(pt.y == 10 || pt.y == 80 || pt.y == 70 || pt.y == 20) << pt.y;
    }
    EXPECT_EQ(p.types.back(), PT_LINETO | PT_CLOSEFIGURE);
}

TEST(GdiPath, ArcToLinesFromTheCurrentPositionAndMovesIt) {
    Canvas c(20, 20);
    BeginPath(c.dc);
    MoveToEx(c.dc, 0, 10, nullptr);
    ArcTo(c.dc, 4, 4, 17, 17, 20, 10, 10, 0);  // from the right, counter-clockwise to the top
    EndPath(c.dc);
    const PathCopy p = get_path(c.dc);
    ASSERT_GE(p.pts.size(), 5u);
    EXPECT_EQ(p.types[0], PT_MOVETO);
    EXPECT_EQ(p.types[1], PT_LINETO);
    EXPECT_EQ(p.pts[1].x, 16);  // the right end of the ellipse (4 .. 16 wide)
    EXPECT_EQ(p.types.back(), PT_BEZIERTO);
    EXPECT_EQ(p.pts.back().x, 10);
    EXPECT_EQ(p.pts.back().y, 4);  // the top
    POINT cur;
    GetCurrentPositionEx(c.dc, &cur);
    EXPECT_EQ(cur.x, 10);
    EXPECT_EQ(cur.y, 4);
}

TEST(GdiPath, FillStrokeRegionAndClip) {
    Canvas c(8, 8);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    BeginPath(c.dc);
    Rectangle(c.dc, 1, 1, 5, 5);
    EndPath(c.dc);
    HRGN rgn = PathToRegion(c.dc);
    RECT box;
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1);  // PathToRegion used the path up
    DeleteObject(rgn);

    BeginPath(c.dc);
    MoveToEx(c.dc, 0, 6, nullptr);
    LineTo(c.dc, 7, 6);
    EndPath(c.dc);
    StrokePath(c.dc);
    EXPECT_EQ(c.picture(), rows({"........", "........", "........", "........", "........", "........", "#######.",
                                 "........"}));

    c.clear(kWhite);
    BeginPath(c.dc);
    Rectangle(c.dc, 2, 2, 6, 6);
    EndPath(c.dc);
    ASSERT_TRUE(SelectClipPath(c.dc, RGN_COPY));
    PatBlt(c.dc, 0, 0, 8, 8, BLACKNESS);
    EXPECT_EQ(lit(c).size(), 9u);
    EXPECT_EQ(c.at(2, 2), kBlack);
    EXPECT_EQ(c.at(5, 5), kWhite);
}

// A geometric pen 4 wide with flat ends and dashes 14 on, 4 off along (2,4) -> (14,4) -> (14,16):
// the first dash runs 12 along and 2 down, round the corner; the gap covers y 6..10; the second
// dash runs to the end. Only the outer corner square (14..16, 2..4) depends on the join.
TEST(GdiPath, WidenPathOfADashedPolylineWithEachJoin) {
    const struct {
        DWORD join;
        Pixels corner;
    } cases[] = {
        {PS_JOIN_MITER, {{14, 2}, {15, 2}, {14, 3}, {15, 3}}},
        {PS_JOIN_BEVEL, {{14, 3}}},
        {PS_JOIN_ROUND, {{14, 3}, {15, 3}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.join);
        Canvas c(18, 18);
        const LOGBRUSH lb{BS_SOLID, kBlack, 0};
        const DWORD dashes[] = {14, 4};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | k.join, 4, &lb, 2, dashes);
        ASSERT_NE(pen, nullptr);
        Selected sel(c.dc, pen);
        SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(c.dc, WINDING);
        BeginPath(c.dc);
        MoveToEx(c.dc, 2, 4, nullptr);
        LineTo(c.dc, 14, 4);
        LineTo(c.dc, 14, 16);
        EndPath(c.dc);
        ASSERT_TRUE(WidenPath(c.dc));
        const PathCopy p = get_path(c.dc);
        ASSERT_FALSE(p.types.empty());
        int figures = 0;
        for (size_t i = 0; i < p.types.size(); ++i) {
            if (p.types[i] == PT_MOVETO) {
                ++figures;
            } else {
                EXPECT_EQ(p.types[i] & ~PT_CLOSEFIGURE, PT_LINETO);
            }
            if (i + 1 == p.types.size() || p.types[i + 1] == PT_MOVETO) {
                EXPECT_TRUE(p.types[i] & PT_CLOSEFIGURE);
            }
        }
        EXPECT_EQ(figures, 2);  // one outline per dash
        ASSERT_TRUE(FillPath(c.dc));

        Pixels want = k.corner;
        add_rect(want, 2, 2, 14, 6);    // first dash, along
        add_rect(want, 12, 4, 16, 6);   // first dash, down to y 6
        add_rect(want, 12, 10, 16, 16); // second dash
        EXPECT_EQ(lit(c), want);

        // Stroking with the same pen paints the same pixels.
        Canvas s(18, 18);
        const POINT pts[] = {{2, 4}, {14, 4}, {14, 16}};
        SelectObject(s.dc, pen);
        Polyline(s.dc, pts, 3);
        SelectObject(s.dc, GetStockObject(BLACK_PEN));
        EXPECT_EQ(lit(s), want);
    }
}

TEST(GdiPath, WidenPathNeedsAPenWithWidth) {
    Canvas c(4, 4);
    BeginPath(c.dc);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 3, 3);
    EndPath(c.dc);
    EXPECT_FALSE(WidenPath(c.dc));  // the one-pixel default pen
    Selected pen(c.dc, CreatePen(PS_SOLID, 3, kBlack));
    EXPECT_TRUE(WidenPath(c.dc));
}
