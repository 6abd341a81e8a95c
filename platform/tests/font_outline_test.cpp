// GetGlyphOutline: native outlines, glyph bitmaps, transforms and the buffer protocol.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "font_testing.h"

using namespace fonttest;

namespace {

// Reads glyphs through GetGlyphOutlineA, first without a buffer to learn the size and then with
// one, and checks the data against the metrics returned beside it. For outlines, native() makes
// both calls, parse_native() cuts the bytes into Contour values, and fx() turns their coordinates
// into doubles; bitmaps are read bit by bit from their padded rows. A FIXED is a signed whole part
// plus an unsigned fraction in 65536ths, so -1.25 is value -2 with fract 49152.
double fx(const FIXED& f) { return f.value + f.fract / 65536.0; }

// points and types run in parallel: types[i] is the kind of the record that held points[i]. start
// comes from the header, and a closed figure repeats it as its last point.
struct Contour {
    POINTFX start;
    std::vector<POINTFX> points;
    std::vector<WORD> types;
};

// Walks GGO_NATIVE data record by record, checking every size against the data.
std::vector<Contour> parse_native(const std::vector<uint8_t>& buf) {
    std::vector<Contour> out;
    size_t at = 0;
    while (at < buf.size()) {
        TTPOLYGONHEADER h;
        EXPECT_LE(at + sizeof h, buf.size());
        // EXPECT only records a failure, so the break is needed to keep the copy below inside the
        // buffer. ASSERT is no option in a function that returns a value.
        if (at + sizeof h > buf.size()) break;
        std::memcpy(&h, &buf[at], sizeof h);
        EXPECT_EQ(h.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        EXPECT_LE(at + h.cb, buf.size());
        // cb counts the header and its curve records. A value below the header size, 0 for
        // instance, could leave the outer loop in place forever.
        if (h.cb < sizeof h || at + h.cb > buf.size()) break;
        Contour c{h.pfxStart, {}, {}};
        size_t p = at + sizeof h;
        while (p < at + h.cb) {
            WORD type, count;
            // A record is two 16-bit words, type and count, followed by count points of 8 bytes. A
            // figure with one line record of 3 points therefore takes 16 + 4 + 24 = 44 bytes.
            std::memcpy(&type, &buf[p], 2);
            std::memcpy(&count, &buf[p + 2], 2);
            EXPECT_TRUE(type == TT_PRIM_LINE || type == TT_PRIM_QSPLINE) << type;
            // A quadratic spline needs at least a control point and an end point; a line needs
            // just its end.
            EXPECT_GE(count, type == TT_PRIM_QSPLINE ? 2 : 1);
            EXPECT_LE(p + 4 + count * sizeof(POINTFX), at + h.cb);
            for (WORD i = 0; i < count; ++i) {
                POINTFX pt;
                std::memcpy(&pt, &buf[p + 4 + i * sizeof pt], sizeof pt);
                c.points.push_back(pt);
                c.types.push_back(type);
            }
            p += 4 + count * sizeof(POINTFX);
        }
        out.push_back(c);
        at += h.cb;
    }
    return out;
}

std::vector<uint8_t> native(HDC dc, UINT ch, GLYPHMETRICS& gm, const MAT2& m = kIdentity) {
    DWORD size = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &m);
    EXPECT_NE(size, GDI_ERROR);
    // GDI_ERROR is the largest DWORD, so going on would try to allocate about 4 GB. The caller
    // gets an empty buffer, which parses to no contours.
    if (size == GDI_ERROR) return {};
    std::vector<uint8_t> buf(size);
    EXPECT_EQ(GetGlyphOutlineA(dc, ch, GGO_NATIVE, &gm, size, buf.data(), &m), size);
    return buf;
}

TEST(GlyphOutlineTest, NativeOutlinesAreClosedAndInsideTheBlackBox) {
    Canvas cv(4, 4);
    struct {
        char ch;
        size_t contours;
        bool curves;
    } cases[] = {{'O', 2, true}, {'H', 1, false}};
    for (const char* face : {"Arial", "Times New Roman"}) {
        UseFont f(cv.dc, face, 16384);
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(face) + " " + c.ch);
            GLYPHMETRICS gm{};
            std::vector<Contour> contours = parse_native(native(cv.dc, c.ch, gm));
            ASSERT_EQ(contours.size(), c.contours);
            double x0 = gm.gmptGlyphOrigin.x, x1 = x0 + gm.gmBlackBoxX;
            // The origin is the upper left corner and y points up, so the lower edge is the origin
            // minus the box height.
            double y1 = gm.gmptGlyphOrigin.y, y0 = y1 - gm.gmBlackBoxY;
            double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
            bool any_curve = false;
            for (const Contour& k : contours) {
                ASSERT_GE(k.points.size(), 2u);
                // Every figure returns to its start.
                EXPECT_EQ(std::memcmp(&k.points.back(), &k.start, sizeof(POINTFX)), 0);
                for (size_t i = 0; i < k.points.size(); ++i) {
                    double x = fx(k.points[i].x), y = fx(k.points[i].y);
                    EXPECT_GE(x, x0);
                    EXPECT_LE(x, x1);
                    EXPECT_GE(y, y0);
                    EXPECT_LE(y, y1);
                    minx = std::min(minx, x), maxx = std::max(maxx, x);
                    miny = std::min(miny, y), maxy = std::max(maxy, y);
                    any_curve |= k.types[i] == TT_PRIM_QSPLINE;
                }
            }
            EXPECT_EQ(any_curve, c.curves);
            // The box is tight: the outline reaches each side within a unit.
            EXPECT_LT(minx - x0, 1.0);
            // Box sides are whole units and points have fractions, so a gap below one unit is the
            // closest that can be demanded.
            EXPECT_LT(x1 - maxx, 1.0);
            EXPECT_LT(miny - y0, 1.0);
            EXPECT_LT(y1 - maxy, 1.0);
        }
    }
}

TEST(GlyphOutlineTest, BufferSizeProtocolAndErrors) {
    Canvas cv(4, 4);
    UseFont f(cv.dc, "Arial", 2048);
    GLYPHMETRICS gm{};
    DWORD size = GetGlyphOutlineA(cv.dc, 'g', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, sizeof(TTPOLYGONHEADER));
    // The 16 bytes beyond the outline keep their 0xAB fill unless a call writes too far; buf[size]
    // is the first of them.
    std::vector<uint8_t> buf(size + 16, 0xAB);
    // A buffer that is too small is refused and left alone.
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 'g', GGO_NATIVE, &gm, size - 1, buf.data(), &kIdentity), GDI_ERROR);
    EXPECT_EQ(buf[0], 0xAB);
    // A larger buffer still returns the bytes used, not the buffer's length.
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 'g', GGO_NATIVE, &gm, size + 16, buf.data(), &kIdentity), size);
    EXPECT_EQ(buf[size], 0xAB);

    // A space has metrics but no outline.
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, ' ', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), 0u);
    int space = 0;
    GetCharWidthA(cv.dc, ' ', ' ', &space);
    // gm still holds the space's metrics from the size query above; another outline call in
    // between would replace them.
    EXPECT_EQ(gm.gmCellIncX, space);
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, ' ', GGO_BITMAP, &gm, 0, nullptr, &kIdentity), 0u);

    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 'g', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 'g', GGO_NATIVE, nullptr, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 'g', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    // GGO_GLYPH_INDEX makes the number a glyph index instead of a character code. Index 60000 must
    // be refused and 36 accepted, so the flag itself is supported.
    EXPECT_EQ(GetGlyphOutlineA(cv.dc, 60000, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_NE(GetGlyphOutlineA(cv.dc, 36, GGO_METRICS | GGO_GLYPH_INDEX, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
}

TEST(GlyphOutlineTest, MatrixTurnsTheGlyph) {
    Canvas cv(4, 4);
    UseFont f(cv.dc, "Arial", -1000);
    GLYPHMETRICS up{}, turned{};
    GetGlyphOutlineA(cv.dc, 'L', GGO_METRICS, &up, 0, nullptr, &kIdentity);
    // A quarter turn counter-clockwise: x' = -y, y' = x.
    const MAT2 quarter{{0, 0}, {0, 1}, {0, -1}, {0, 0}};
    // FIXED stores the fraction before the whole part, so {0, 1} is 1.0 and {0, -1} is -1.0. The
    // point (3, 10) goes to (-10, 3).
    GetGlyphOutlineA(cv.dc, 'L', GGO_METRICS, &turned, 0, nullptr, &quarter);
    EXPECT_EQ(turned.gmBlackBoxX, up.gmBlackBoxY);
    EXPECT_EQ(turned.gmBlackBoxY, up.gmBlackBoxX);
    EXPECT_EQ(turned.gmCellIncX, 0);
    EXPECT_EQ(turned.gmCellIncY, up.gmCellIncX);
    // The old right edge becomes the new top: a box starting at x = 70 and 430 wide ends at 500,
    // so the turned origin has y = 500.
    EXPECT_EQ(turned.gmptGlyphOrigin.y, up.gmptGlyphOrigin.x + static_cast<int>(up.gmBlackBoxX));

    // Native points follow the matrix too.
    GLYPHMETRICS gm{};
    std::vector<Contour> k = parse_native(native(cv.dc, 'L', gm, quarter));
    ASSERT_FALSE(k.empty());
    // 'L' does not reach below the baseline, so x' = -y cannot be positive.
    EXPECT_LE(fx(k[0].start.x), 0.0);
}

TEST(GlyphOutlineTest, BitmapsHaveRowsOf32BitsAndFillTheirBox) {
    Canvas cv(4, 4);
    for (int height : {-16, -300}) {  // drawn hinted, and scan-converted from the outline
        SCOPED_TRACE(height);
        UseFont f(cv.dc, "Arial", height);
        GLYPHMETRICS gm{};
        DWORD size = GetGlyphOutlineA(cv.dc, 'B', GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
        ASSERT_NE(size, GDI_ERROR);
        // Rows are padded to whole 32-bit words: 32 pixels take 4 bytes, 33 take (33 + 31) / 32 *
        // 4 = 8.
        const size_t stride = (gm.gmBlackBoxX + 31) / 32 * 4;
        ASSERT_EQ(size, stride * gm.gmBlackBoxY);
        std::vector<uint8_t> bits(size);
        ASSERT_EQ(GetGlyphOutlineA(cv.dc, 'B', GGO_BITMAP, &gm, size, bits.data(), &kIdentity), size);
        // The highest bit of a byte is its leftmost pixel: x = 10 is in byte 1, shifted right by
        // 5.
        auto on = [&](UINT x, UINT y) { return (bits[y * stride + x / 8] >> (7 - x % 8)) & 1; };
        bool top = false, bottom = false, left = false, right = false;
        for (UINT x = 0; x < gm.gmBlackBoxX; ++x) top |= on(x, 0), bottom |= on(x, gm.gmBlackBoxY - 1);
        for (UINT y = 0; y < gm.gmBlackBoxY; ++y) left |= on(0, y), right |= on(gm.gmBlackBoxX - 1, y);
        // A pixel on each of the four edges shows that the box is no larger than the ink.
        EXPECT_TRUE(top && bottom && left && right);
        // Padding bits stay clear.
        for (UINT y = 0; y < gm.gmBlackBoxY; ++y)
            for (UINT x = gm.gmBlackBoxX; x < stride * 8; ++x) ASSERT_EQ(on(x, y), 0);
        // "B" sits on the baseline; its height is about the cap height.
        EXPECT_NEAR(gm.gmptGlyphOrigin.y, static_cast<int>(gm.gmBlackBoxY), 1);
    }
}

}  // namespace
