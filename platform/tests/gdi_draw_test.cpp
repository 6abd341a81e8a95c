// Lines, raster operations, shapes, fills, brushes and clipping drawn into memory DCs and compared
// pixel by pixel.

#include <gtest/gtest.h>

#include <cstdlib>

#include "gdi_canvas.h"

using namespace gditest;

namespace {

// Each call draws on a fresh canvas with the default pen and returns the set of pixels drawn.
// Coordinates must lie within 0..20, or part of the line would be lost and the counts would be
// wrong.
Pixels line_pixels(POINT a, POINT b) {
    Canvas c(21, 21);
    MoveToEx(c.dc, a.x, a.y, nullptr);
    LineTo(c.dc, b.x, b.y);
    return lit(c);
}

}  // namespace

// Every octant and the axes between them: the first point is drawn, the last is not, one pixel per
// step of the major axis, each within half a pixel of the true line; the same line drawn backwards
// lights the same pixels apart from the end points.
TEST(GdiLines, AllOctantsLeaveOutTheEndPoint) {
    const POINT c{10, 10};
    // The ends go once around the centre, up to 8 pixels away, so they stay well inside the 21 x
    // 21 canvas. Besides the axes and diagonals there are two slopes between them, 3 / 8 and 8 /
    // 3.
    const POINT ends[] = {{18, 10}, {18, 13}, {18, 18}, {13, 18}, {10, 18}, {7, 18}, {2, 18}, {2, 13},
                          {2, 10},  {2, 7},   {2, 2},   {7, 2},   {10, 2},  {13, 2}, {18, 2}, {18, 7}};
    for (const POINT e : ends) {
        SCOPED_TRACE(testing::Message() << "to " << e.x << "," << e.y);
        Pixels px = line_pixels(c, e);
        const int dx = e.x - c.x, dy = e.y - c.y;
        // The longer side gives the number of pixels: to (18, 13) it is max(8, 3) = 8, with the
        // end point not counted.
        EXPECT_EQ(px.size(), size_t(std::max(std::abs(dx), std::abs(dy))));
        EXPECT_TRUE(px.count({c.x, c.y}));
        EXPECT_FALSE(px.count({e.x, e.y}));
        // The error is measured across the major axis. For (18, 13) the ideal y at x = 12 is 10 +
        // 2 * 3 / 8 = 10.75, so row 11 is off by 0.25. The divisor is the larger of the two
        // distances and cannot be 0, as no end equals the centre.
        for (auto [x, y] : px) {
            // Distance along the minor axis from the ideal line.
            const double err = std::abs(dx) >= std::abs(dy) ? std::abs(y - (c.y + double(x - c.x) * dy / dx))
                                                            : std::abs(x - (c.x + double(y - c.y) * dx / dy));
            EXPECT_LE(err, 0.5) << x << "," << y;
        }
        Pixels back = line_pixels(e, c);
        // Each direction leaves out its own last point, so both sets are completed before the
        // comparison. What remains tests that ties are broken the same way in both directions.
        px.insert({e.x, e.y});
        back.insert({c.x, c.y});
        EXPECT_EQ(px, back);
    }
}

// Half-way points go to the upper pixel of x-major lines and the left pixel of y-major lines.
TEST(GdiLines, TiesFollowTheDiamondRule) {
    Canvas c(9, 3);
    MoveToEx(c.dc, 0, 0, nullptr);
    // The line rises 1 in 4, so x = 2 and x = 6 lie exactly between two rows, at y = 0.5 and 1.5.
    // They go to rows 0 and 1.
    LineTo(c.dc, 8, 2);
    EXPECT_EQ(c.picture(), rows({"###......", "...####..", ".......#."}));
    Canvas v(3, 9);
    MoveToEx(v.dc, 2, 8, nullptr);
    // The same slope turned on its side and drawn upwards: at y = 6 the ideal x is 1.5 and at y =
    // 2 it is 0.5, which go to columns 1 and 0.
    LineTo(v.dc, 0, 0);
    EXPECT_EQ(v.picture(), rows({"...", "#..", "#..", ".#.", ".#.", ".#.", ".#.", "..#", "..#"}));
}

TEST(GdiLines, PolylineDrawsEveryCornerOnce) {
    Canvas c(6, 6, kBlack);
    // R2_NOT inverts what is there, so a pixel visited twice returns to its old colour and reveals
    // the double drawing.
    SetROP2(c.dc, R2_NOT);
    const POINT pts[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    // Each segment leaves out its end, which the next one then draws as its start. The last
    // segment ends at (1, 1), which the first has already drawn.
    Polyline(c.dc, pts, 5);
    // Inverting twice would leave a corner black.
    EXPECT_EQ(c.picture(), rows({"######", "#....#", "#.##.#", "#.##.#", "#....#", "######"}));
}

TEST(GdiLines, StyledPenFillsGapsOnlyWhenOpaque) {
    Canvas c(14, 2);
    Selected pen(c.dc, CreatePen(PS_DOT, 0, kBlack));
    // A dotted pen has gaps, and in the default OPAQUE mode they are filled with this background
    // colour. The second line is drawn after switching to TRANSPARENT, so its gaps keep the white
    // canvas.
    SetBkColor(c.dc, kRed);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 14, 0);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 14, 1);
    // The pattern is three pixels on and three off. In 14 pixels it runs twice in full and then
    // begins again with two.
    EXPECT_EQ(c.picture({{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}}), rows({"###rrr###rrr##", "###...###...##"}));
}

// Each binary raster operation on pen 0x3C and destination 0x5A (per colour channel).
TEST(GdiRop2, EveryModeOnAKnownBackground) {
    // The bits 0011 1100 and 0101 1010 contain all four pairings of pen and destination, so the
    // sixteen modes give sixteen different results. R2_MASKPENNOT, for example, is 0x3C & ~0x5A =
    // 0x3C & 0xA5 = 0x24.
    const struct {
        int mode;
        BYTE expect;
    } cases[] = {
        {R2_BLACK, 0x00},       {R2_NOTMERGEPEN, 0x81}, {R2_MASKNOTPEN, 0x42}, {R2_NOTCOPYPEN, 0xC3},
        {R2_MASKPENNOT, 0x24},  {R2_NOT, 0xA5},         {R2_XORPEN, 0x66},     {R2_NOTMASKPEN, 0xE7},
        {R2_MASKPEN, 0x18},     {R2_NOTXORPEN, 0x99},   {R2_NOP, 0x5A},        {R2_MERGENOTPEN, 0xDB},
        {R2_COPYPEN, 0x3C},     {R2_MERGEPENNOT, 0xBD}, {R2_MERGEPEN, 0x7E},   {R2_WHITE, 0xFF},
    };
    for (const auto& k : cases) {
        // Every mode gets a new canvas, since the operation depends on what was there before.
        Canvas c(4, 1, RGB(0x5A, 0x5A, 0x5A));
        Selected pen(c.dc, CreatePen(PS_SOLID, 0, RGB(0x3C, 0x3C, 0x3C)));
        EXPECT_EQ(SetROP2(c.dc, k.mode), R2_COPYPEN);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 3, 0);
        EXPECT_EQ(c.at(1, 0), RGB(k.expect, k.expect, k.expect)) << "mode " << k.mode;
        // Pixel 3 is the end point of the line and must keep the background whatever the mode.
        EXPECT_EQ(c.at(3, 0), RGB(0x5A, 0x5A, 0x5A)) << "mode " << k.mode;
    }
}

TEST(GdiShapes, RectangleWithPenAndBrushAndWithoutPen) {
    const Legend lg{{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}};
    Canvas c(7, 6);
    Selected brush(c.dc, CreateSolidBrush(kRed));
    // Right and bottom are exclusive, so the outline runs along columns 1 and 5 and rows 1 and 4,
    // and the brush fills what lies between.
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.picture(lg), rows({".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));
    c.clear(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // Without a pen the figure is one column and one row smaller: the fill covers columns 1..4 and
    // rows 1..3. The space where the right and bottom outline would be stays white.
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_EQ(c.picture(lg), rows({".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}));
}

TEST(GdiShapes, EllipseWithPenAndBrushAndWithoutPen) {
    const Legend lg{{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}};
    Canvas c(7, 7);
    Selected brush(c.dc, CreateSolidBrush(kRed));
    Ellipse(c.dc, 0, 0, 7, 7);
    EXPECT_EQ(c.picture(lg), rows({"..###..", ".#rrr#.", "#rrrrr#", "#rrrrr#", "#rrrrr#", ".#rrr#.", "..###.."}));
    c.clear(kWhite);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    // The same loss of one pixel applies to ellipses: the box of 7 x 7 gives a filled figure of 6
    // x 6, with the last row and column empty.
    Ellipse(c.dc, 0, 0, 7, 7);
    EXPECT_EQ(c.picture(lg), rows({".rrrr..", "rrrrrr.", "rrrrrr.", "rrrrrr.", "rrrrrr.", ".rrrr..", "......."}));
}

TEST(GdiShapes, InsideFramePenStaysInTheBox) {
    Canvas c(12, 12);
    // A normal pen of width 3 is centred on the edge and would spill one pixel outside the box. An
    // inside-frame pen is moved inwards, so rows and columns 1 and 10 must stay white.
    Selected pen(c.dc, CreatePen(PS_INSIDEFRAME, 3, kBlack));
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 2, 2, 10, 10);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(c.at(i, 1), kWhite);
        EXPECT_EQ(c.at(1, i), kWhite);
        EXPECT_EQ(c.at(i, 10), kWhite);
        EXPECT_EQ(c.at(10, i), kWhite);
    }
    EXPECT_EQ(c.at(2, 5), kBlack);
    EXPECT_EQ(c.at(9, 5), kBlack);
    // The frame takes pixels 2..4 and 7..9, which leaves a 2 x 2 hole in the middle. The null
    // brush keeps it white.
    EXPECT_EQ(c.at(5, 5), kWhite);
}

// Two overlapping squares of the same orientation: the overlap is outside under ALTERNATE and
// inside under WINDING.
TEST(GdiShapes, PolygonFillModes) {
    const POINT pts[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {3, 3}, {8, 3}, {8, 8}, {3, 8}};
    // The counts divide the one point array into two closed squares. They must add up to no more
    // than the points supplied.
    const INT counts[] = {4, 4};
    Canvas c(9, 9);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PolyPolygon(c.dc, pts, counts, 2);
    EXPECT_EQ(c.picture(), rows({".........", ".#####...", ".#####...", ".##...##.", ".##...##.", ".##...##.",
                                 "...#####.", "...#####.", "........."}));
    c.clear(kWhite);
    SetPolyFillMode(c.dc, WINDING);
    // Both squares run the same way round, so the overlap has a winding number of 2. That is even,
    // hence outside before, but not zero, hence inside now.
    PolyPolygon(c.dc, pts, counts, 2);
    EXPECT_EQ(c.picture(), rows({".........", ".#####...", ".#####...", ".#######.", ".#######.", ".#######.",
                                 "...#####.", "...#####.", "........."}));
}

// A monochrome pattern bitmap paints in the text (0 bits) and background (1 bits) colours, from
// the brush origin.
TEST(GdiBrushes, MonochromePatternAndBrushOrigin) {
    const Legend lg{{kRed, 'r'}, {kBlue, 'b'}};
    // The low byte comes first in memory and holds the eight pixels; the high byte is padding.
    // 0xCC is 11001100, so the first row reads bbrrbbrr with 1 bits in the blue background colour.
    const WORD bits[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};  // rows word-aligned
    HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
    Canvas c(10, 2);
    SetTextColor(c.dc, kRed);
    SetBkColor(c.dc, kBlue);
    HBRUSH brush = CreatePatternBrush(pat);
    RECT r{0, 0, 10, 2};
    FillRect(c.dc, &r, brush);
    // The pattern repeats after 8 pixels, so columns 8 and 9 show its first two pixels again.
    EXPECT_EQ(c.picture(lg), rows({"bbrrbbrrbb", "rrbbrrbbrr"}));
    // Moving the origin by 1 shifts the pattern to the right: column 0 now shows pattern column 7.
    // The brush itself stays the same, so the origin takes effect when painting.
    SetBrushOrgEx(c.dc, 1, 0, nullptr);
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.picture(lg), rows({"rbbrrbbrrb", "brrbbrrbbr"}));
    DeleteObject(brush);
    DeleteObject(pat);
}

// A 1-bit DIB pattern takes the colours of its own table; its top row is the last one stored.
TEST(GdiBrushes, OneBitDibPattern) {
    // The header, colour table and rows must lie next to each other in memory, as the function
    // receives a single pointer to the whole. DWORD rows supply the 32-bit padding of a DIB.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
        DWORD rows[8];
    } dib{};
    dib.h = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    dib.colors[0] = {0, 255, 0, 0};  // green
    dib.colors[1] = {0, 0, 255, 0};  // red
    // 0xF0 sets the left four pixels, which take entry 1, red. The row stored last, 0x0F, has them
    // on the right.
    for (DWORD& row : dib.rows) row = 0xF0;
    dib.rows[7] = 0x0F;  // the top row
    Canvas c(8, 2);
    HBRUSH brush = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr);
    RECT r{0, 0, 8, 2};
    FillRect(c.dc, &r, brush);
    EXPECT_EQ(c.picture({{kRed, 'r'}, {kGreen, 'g'}}), rows({"ggggrrrr", "rrrrgggg"}));
    DeleteObject(brush);
}

TEST(GdiBrushes, HatchGapsFollowTheBackgroundMode) {
    const Legend lg{{kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}};
    Canvas c(8, 8);
    Selected brush(c.dc, CreateHatchBrush(HS_CROSS, kBlack));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SetBkColor(c.dc, kRed);
    SetBkMode(c.dc, TRANSPARENT);
    // PATCOPY paints with the selected brush. The hatch lines lie on column 4 and row 4 of the 8 x
    // 8 cell, and in TRANSPARENT mode the other pixels keep the canvas.
    PatBlt(c.dc, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(c.at(4, 0), kBlack);
    EXPECT_EQ(c.at(0, 4), kBlack);
    EXPECT_EQ(c.at(1, 1), kWhite);
    SetBkMode(c.dc, OPAQUE);
    PatBlt(c.dc, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(c.at(1, 1), kRed);
    EXPECT_EQ(c.at(4, 1), kBlack);
}

TEST(GdiClip, RegionsLimitEveryKindOfDrawing) {
    Canvas c(8, 6);
    HRGN a = CreateRectRgn(0, 0, 3, 3), b = CreateRectRgn(5, 2, 8, 6);
    // The result may replace one of its sources. Two rectangles that do not touch cannot be one
    // rectangle, hence COMPLEXREGION from the next call.
    CombineRgn(a, a, b, RGN_OR);
    EXPECT_EQ(SelectClipRgn(c.dc, a), COMPLEXREGION);
    // The DC works with its own copy of the region, so the handles can be deleted while the
    // clipping stays in force.
    DeleteObject(a);
    DeleteObject(b);
    PatBlt(c.dc, 0, 0, 8, 6, BLACKNESS);
    EXPECT_EQ(c.picture(), rows({"###.....", "###.....", "###..###", ".....###", ".....###", ".....###"}));
    c.clear(kWhite);
    const int saved = SaveDC(c.dc);
    // This cuts column 6 out of rows 3 and 4, so the line in row 4 shows at columns 5 and 7 only.
    // The first rectangle ends above that row.
    ExcludeClipRect(c.dc, 6, 3, 7, 5);
    MoveToEx(c.dc, 0, 4, nullptr);
    LineTo(c.dc, 8, 4);
    RECT box;
    // The box encloses the whole region, gap and hole included, so it still reaches from 0 to 8.
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(c.picture(), rows({"........", "........", "........", "........", ".....#.#", "........"}));
    // The clip region is part of the saved state, so the hole is gone and the two rectangles are
    // back before the next cut.
    RestoreDC(c.dc, saved);
    IntersectClipRect(c.dc, 1, 1, 8, 8);
    // Clearing is drawing too and is limited by the clip. The intersection has removed row 0 and
    // column 0, so only the rest of the two rectangles turns black.
    c.clear(kBlack);
    EXPECT_EQ(c.picture(), rows({"........", ".##.....", ".##..###", ".....###", ".....###", ".....###"}));
    // A null region removes the clipping altogether; (3, 0) lay outside both rectangles and can
    // now be painted.
    SelectClipRgn(c.dc, nullptr);
    c.clear(kBlack);
    EXPECT_EQ(c.at(3, 0), kBlack);
}

TEST(GdiRects, FrameInvertAndFocus) {
    Canvas c(6, 5);
    RECT r{1, 1, 5, 4};
    FrameRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.picture(), rows({"......", ".####.", ".#..#.", ".####.", "......"}));
    // Inverting reaches every pixel of the rectangle: the black frame turns white and the two
    // inner pixels turn black.
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.picture(), rows({"......", "......", "..##..", "......", "......"}));
    const std::string before = c.picture();
    DrawFocusRect(c.dc, &r);
    EXPECT_NE(c.picture(), before);
    // The focus rectangle is drawn by XOR, so drawing it a second time in the same place removes
    // it without a saved background.
    DrawFocusRect(c.dc, &r);
    EXPECT_EQ(c.picture(), before);
}

TEST(GdiRects, RaisedEdgeInWindows95Colours) {
    const COLORREF light = RGB(192, 192, 192), shadow = RGB(128, 128, 128);
    Canvas c(6, 6);
    RECT r{0, 0, 6, 6};
    // A raised edge is two pixels thick. BF_ADJUST moves the rectangle in by 2 on each side, from
    // 0..6 to 2..4, and BF_MIDDLE fills that inner part.
    DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(c.at(0, 0), light);       // outer top-left
    EXPECT_EQ(c.at(5, 0), kBlack);      // outer right owns the corner
    EXPECT_EQ(c.at(1, 1), kWhite);      // inner top-left
    EXPECT_EQ(c.at(4, 2), shadow);      // inner right
    EXPECT_EQ(c.at(2, 3), light);       // middle
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 4);
}

TEST(GdiRects, FillRectTakesSystemColourIndexes) {
    Canvas c(2, 2, kBlack);
    RECT r{0, 0, 2, 2};
    // A small number in place of a brush handle means system colour index plus one. The one is
    // added so that index 0 does not look like a null handle.
    FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(5 + 1)));  // COLOR_WINDOW
    EXPECT_EQ(c.at(1, 1), kWhite);
}

TEST(GdiPixels, SetAndGetPixelHonourTheClip) {
    Canvas c(4, 4);
    EXPECT_EQ(SetPixel(c.dc, 1, 2, kRed), kRed);
    EXPECT_EQ(GetPixel(c.dc, 1, 2), kRed);
    // Columns run from 0 to 3, so x = 4 is outside the bitmap and has no colour to return.
    EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);
    IntersectClipRect(c.dc, 0, 0, 1, 1);
    // The point is inside the bitmap but outside the clip, and SetPixel reports that nothing was
    // drawn.
    EXPECT_EQ(SetPixel(c.dc, 2, 2, kRed), CLR_INVALID);
}

// Monochrome bitmaps take the nearer of black and white for any colour.
TEST(GdiPixels, MonochromeSurfacesQuantise) {
    Canvas c(2, 1, kWhite, true);
    // SetPixel returns the colour that was really stored, not the one requested. (200, 180, 100)
    // is closer to white, (120, 100, 90) closer to black.
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(200, 180, 100)), kWhite);
    EXPECT_EQ(SetPixel(c.dc, 1, 0, RGB(120, 100, 90)), kBlack);
}

// Shapes far larger than the bitmap draw only what shows, whatever their size.
TEST(GdiShapes, FarOffCoordinatesDrawOnlyWhatShows) {
    Canvas c(6, 4);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, -100000000, -100000000, 100000000, 100000000);
    // The canvas lies near the centre of the huge ellipse, so all 6 * 4 = 24 pixels are inside it.
    EXPECT_EQ(lit(c).size(), 24u);
    c.clear(kWhite);
    // The ends are 4,000,000,000 apart, more than a 32-bit int can hold, so the length has to be
    // worked out in a wider type.
    MoveToEx(c.dc, -2000000000, 2, nullptr);
    LineTo(c.dc, 2000000000, 2);
    EXPECT_EQ(c.picture(), rows({"......", "......", "######", "......"}));
    Canvas src(2, 2, kBlack);
    // Each source pixel is stretched to 50,000,000 pixels, so the whole canvas shows the top-left
    // one. The last call checks that there is an upper limit: a width of 2,000,000,000 is refused.
    EXPECT_TRUE(StretchBlt(c.dc, 0, 0, 100000000, 100000000, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(lit(c).size(), 24u);
    EXPECT_FALSE(StretchBlt(c.dc, 0, 0, 2000000000, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
}
