// Text output into memory DCs: alignment, clipping, backgrounds, the current position, turned and
// transformed text, text into paths, DrawText and tabs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_testing.h"

using namespace fonttest;

namespace {

using gditest::kBlack;
using gditest::kBlue;
using gditest::kRed;

// Measurements of one glyph in the selected font: gm holds its ink box and where that box sits
// relative to the pen, advance how far the pen moves on. The two differ, because the box leaves
// out the blank space at the sides.
struct Glyph {
    GLYPHMETRICS gm{};
    int advance = 0;
};

// What the glyph looks like as drawn: GGO_BITMAP gives the same hinted image TextOut draws.
Glyph glyph_of(HDC dc, char c) {
    Glyph g;
    // A null buffer of size 0 asks for the metrics without the bitmap. The cast to BYTE keeps a
    // char above 127 from being sign-extended into a different character code.
    GetGlyphOutlineA(dc, static_cast<BYTE>(c), GGO_BITMAP, &g.gm, 0, nullptr, &kIdentity);
    // First and last character are the same, so exactly one int is written and a plain int can
    // serve as the buffer.
    GetCharWidthA(dc, static_cast<BYTE>(c), static_cast<BYTE>(c), &g.advance);
    return g;
}

// One alignment to test. The name becomes the suffix of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct AlignCase {
    UINT align;
    const char* name;
};

class AlignTest : public testing::TestWithParam<AlignCase> {};

// The ink of "H" lands where the glyph metrics and the alignment put it, to the pixel.
TEST_P(AlignTest, TextLandsWhereTheAlignmentSays) {
    Canvas cv(200, 120);
    UseFont f(cv.dc, "Arial", -32);
    SetBkMode(cv.dc, TRANSPARENT);
    TEXTMETRICA tm = metrics_of(cv.dc);
    Glyph h = glyph_of(cv.dc, 'H');
    const UINT align = GetParam().align;
    SetTextAlign(cv.dc, align);
    ASSERT_TRUE(TextOutA(cv.dc, 100, 60, "H", 1));

    int pen_x = 100, base_y = 60;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so it must be compared whole and tested
    // first. For TA_RIGHT, 2 & 6 is 2, not 6, and the second branch takes it; in the reverse order
    // centred text would count as right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) pen_x -= h.advance / 2;
    else if (align & TA_RIGHT) pen_x -= h.advance;
    // The same overlap holds vertically: TA_BASELINE (24) includes TA_BOTTOM (8). The branch is
    // empty because y is already the baseline.
    if ((align & TA_BASELINE) == TA_BASELINE) {
    } else if (align & TA_BOTTOM) {
        // y is the bottom of the cell here, and the baseline lies one descent above it.
        base_y -= tm.tmDescent;
    } else {
        // TA_TOP is 0 and cannot be tested as a bit, so it is what remains. The baseline lies one
        // ascent below the top of the cell.
        base_y += tm.tmAscent;
    }
    RECT ink = ink_box(cv);
    // The glyph origin's x runs right from the pen, but its y runs up from the baseline, hence the
    // plus here and the minus for the top edge. Right and bottom of the ink box are exclusive, so
    // left plus width matches without a correction.
    EXPECT_EQ(ink.left, pen_x + h.gm.gmptGlyphOrigin.x);
    EXPECT_EQ(ink.right, ink.left + static_cast<LONG>(h.gm.gmBlackBoxX));
    EXPECT_EQ(ink.top, base_y - h.gm.gmptGlyphOrigin.y);
    EXPECT_EQ(ink.bottom, ink.top + static_cast<LONG>(h.gm.gmBlackBoxY));
    EXPECT_EQ(ink.bottom, base_y);  // "H" stands on the baseline
}

INSTANTIATE_TEST_SUITE_P(Text, AlignTest,
                         testing::Values(AlignCase{TA_LEFT | TA_TOP, "LeftTop"}, AlignCase{TA_LEFT | TA_BASELINE, "LeftBaseline"},
                                         AlignCase{TA_LEFT | TA_BOTTOM, "LeftBottom"}, AlignCase{TA_RIGHT | TA_TOP, "RightTop"},
                                         AlignCase{TA_CENTER | TA_BASELINE, "CenterBaseline"}),
                         [](const testing::TestParamInfo<AlignCase>& i) { return i.param.name; });

TEST(TextOutTest, ClipRegionAndClipRectangleCutTheText) {
    Canvas cv(200, 60);
    UseFont f(cv.dc, "Arial", -40);
    SetBkMode(cv.dc, TRANSPARENT);
    // The region ends in the middle of the text: four M at this size run far past x = 60.
    // SelectClipRgn takes a copy, so the handle can be deleted before drawing.
    HRGN clip = CreateRectRgn(0, 0, 60, 60);
    SelectClipRgn(cv.dc, clip);
    DeleteObject(clip);
    TextOutA(cv.dc, 10, 5, "MMMM", 4);
    RECT ink = ink_box(cv);
    // The region's right edge is exclusive, so column 59 is the last one inked and the ink box
    // reports 60.
    EXPECT_EQ(ink.right, 60);
    EXPECT_EQ(ink.left, 10 + glyph_of(cv.dc, 'M').gm.gmptGlyphOrigin.x);

    // ETO_CLIPPED cuts further; ETO_OPAQUE fills its rectangle with the background colour.
    cv.clear(gditest::kWhite);
    // The clear above still ran under the old clip region, which is enough because the earlier ink
    // could not leave it. From here the rectangle alone limits the output.
    SelectClipRgn(cv.dc, nullptr);
    SetBkColor(cv.dc, RGB(255, 0, 0));
    RECT r{20, 10, 50, 40};
    ExtTextOutA(cv.dc, 10, 5, ETO_CLIPPED | ETO_OPAQUE, &r, "MMMM", 4, nullptr);
    // The red fill is not white either, so the ink box has to equal the rectangle exactly.
    // ETO_OPAQUE fills although the background mode is still TRANSPARENT.
    RECT all = ink_box(cv);
    EXPECT_EQ(all.left, 20);
    EXPECT_EQ(all.top, 10);
    EXPECT_EQ(all.right, 50);
    EXPECT_EQ(all.bottom, 40);
    // Black pixels show that the text was drawn over the fill and not covered by it.
    EXPECT_GT(count_of(cv, kBlack), 0);
}

TEST(TextOutTest, OpaqueBackgroundFillsTheTextCell) {
    Canvas cv(200, 60);
    UseFont f(cv.dc, "Arial", -20);
    SetBkMode(cv.dc, OPAQUE);
    SetBkColor(cv.dc, RGB(0, 0, 255));
    SetTextColor(cv.dc, RGB(255, 0, 0));
    SIZE ext{};
    GetTextExtentPoint32A(cv.dc, "Text", 4, &ext);
    TextOutA(cv.dc, 7, 9, "Text", 4);
    RECT ink = ink_box(cv);
    EXPECT_EQ(ink.left, 7);
    EXPECT_EQ(ink.top, 9);
    EXPECT_EQ(ink.right, 7 + ext.cx);
    EXPECT_EQ(ink.bottom, 9 + ext.cy);
    EXPECT_GT(count_of(cv, kRed), 0);
    // Red and blue together must cover the whole cell. A single pixel of a blended colour, or one
    // left white, would make the sum fall short of the area.
    EXPECT_EQ(count_of(cv, kBlue) + count_of(cv, kRed), ext.cx * ext.cy);
}

TEST(TextOutTest, UpdateCpContinuesWhereTheLastTextEnded) {
    Canvas cv(300, 60);
    UseFont f(cv.dc, "Arial", -20);
    SetBkMode(cv.dc, TRANSPARENT);
    // With TA_UPDATECP each TextOut starts at the current position and moves it on by the width of
    // its text, so the second call joins on to the first.
    SetTextAlign(cv.dc, TA_UPDATECP | TA_TOP);
    MoveToEx(cv.dc, 10, 10, nullptr);
    TextOutA(cv.dc, 0, 0, "ab", 2);  // x and y are ignored
    TextOutA(cv.dc, 0, 0, "cd", 2);
    POINT cp{};
    GetCurrentPositionEx(cv.dc, &cp);
    SIZE ext{};
    GetTextExtentPoint32A(cv.dc, "abcd", 4, &ext);
    // Both pieces together must advance as far as "abcd" measured at once, 10 + ext.cx, while y
    // stays where MoveToEx put it.
    EXPECT_EQ(cp.x, 10 + ext.cx);
    EXPECT_EQ(cp.y, 10);

    // The same text in one call draws the same pixels.
    Canvas one(300, 60);
    // This DC keeps the default alignment, so here x and y of TextOut do count.
    UseFont g(one.dc, "Arial", -20);
    SetBkMode(one.dc, TRANSPARENT);
    TextOutA(one.dc, 10, 10, "abcd", 4);
    RECT a = ink_box(cv), b = ink_box(one);
    // RECT is four LONGs without padding, so comparing the bytes compares the edges.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(count_of(cv, kBlack), count_of(one, kBlack));
}

TEST(TextOutTest, EscapementTurnsTheBaseline) {
    Canvas cv(200, 300);
    SetBkMode(cv.dc, TRANSPARENT);
    SetTextAlign(cv.dc, TA_BASELINE);
    SIZE ext{};
    {
        // The width is measured with the unturned font, in a scope of its own so that this font is
        // deselected and deleted before the turned one is selected.
        UseFont f(cv.dc, "Arial", -30);
        GetTextExtentPoint32A(cv.dc, "Velmora", 7, &ext);
    }
    // Escapement counts tenths of a degree counterclockwise: 900 is a quarter turn, and the text
    // runs up the canvas.
    UseFont f(cv.dc, "Arial", -30, FW_NORMAL, DEFAULT_CHARSET, 0, 900);
    TextOutA(cv.dc, 100, 250, "Velmora", 7);
    RECT ink = ink_box(cv);
    // Written upwards from the reference point, glyphs standing left of it.
    EXPECT_NEAR(ink.bottom, 250, 3);
    // After a quarter turn the length of the text appears as the height of the ink. The tolerance
    // covers the side bearings, which the extent includes and the ink does not.
    EXPECT_NEAR(ink.bottom - ink.top, ext.cx, 4);
    EXPECT_LE(ink.right, 101);
    EXPECT_LT(ink.right - ink.left, 30);
}

TEST(TextOutTest, WorldTransformScalesTheText) {
    Canvas cv(400, 200);
    SetBkMode(cv.dc, TRANSPARENT);
    UseFont f(cv.dc, "Arial", -20);
    TextOutA(cv.dc, 10, 10, "Wide", 4);
    RECT plain = ink_box(cv);
    cv.clear(gditest::kWhite);
    // SetWorldTransform fails in the default GM_COMPATIBLE mode, so this has to come first.
    SetGraphicsMode(cv.dc, GM_ADVANCED);
    // Different factors, x times 3 and y times 2, reveal swapped axes or a single scale used for
    // both.
    XFORM x2{3, 0, 0, 2, 0, 0};
    SetWorldTransform(cv.dc, &x2);
    TextOutA(cv.dc, 10, 10, "Wide", 4);
    RECT big = ink_box(cv);
    // The transform applies to the reference point as well: x = 10 becomes 30, so the left edge
    // scales as a whole and not just the size.
    EXPECT_NEAR(big.left, 3 * plain.left, 3);
    EXPECT_NEAR(big.right - big.left, 3 * (plain.right - plain.left), 6);
    EXPECT_NEAR(big.bottom - big.top, 2 * (plain.bottom - plain.top), 4);
}

TEST(TextOutTest, UnderlineSpansTheText) {
    Canvas cv(200, 60);
    SetBkMode(cv.dc, TRANSPARENT);
    LOGFONTA lf{};
    lf.lfHeight = -30;
    strcpy(lf.lfFaceName, "Arial");
    lf.lfUnderline = 1;
    UseFont f(cv.dc, lf);
    SetTextAlign(cv.dc, TA_BASELINE);
    // The string holds two underscores but the count is 0, so any ink would show that the count
    // was ignored or an underline drawn for nothing.
    TextOutA(cv.dc, 10, 40, "__", 0);
    EXPECT_EQ(count_of(cv, kBlack), 0);  // nothing to underline
    TextOutA(cv.dc, 10, 40, "ii", 2);
    SIZE ext{};
    GetTextExtentPoint32A(cv.dc, "ii", 2, &ext);
    RECT ink = ink_box(cv);
    // The line runs from the pen to the end of the advance, wider than the ink of the letters, so
    // both edges match the extent exactly.
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.right, 10 + ext.cx);
    EXPECT_GT(ink.bottom, 40);  // below the baseline
}

TEST(TextOutTest, TextIntoAPathGivesItsOutlines) {
    Canvas cv(200, 100);
    UseFont f(cv.dc, "Arial", -60);
    ASSERT_TRUE(BeginPath(cv.dc));
    TextOutA(cv.dc, 10, 10, "Oi", 2);
    ASSERT_TRUE(EndPath(cv.dc));
    EXPECT_EQ(count_of(cv, kBlack), 0);  // recorded, not drawn
    // Called with size 0, GetPath returns the number of points, which sizes both arrays for the
    // second call.
    int n = GetPath(cv.dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 0);
    std::vector<POINT> pts(n);
    std::vector<BYTE> types(n);
    ASSERT_EQ(GetPath(cv.dc, pts.data(), types.data(), n), n);
    int figures = 0, closed = 0, beziers = 0;
    for (int i = 0; i < n; ++i) {
        figures += types[i] == PT_MOVETO;
        // PT_CLOSEFIGURE is a flag added to the type of a figure's last point, so it is tested as
        // a bit here and masked off before the comparison with PT_BEZIERTO below.
        closed += (types[i] & PT_CLOSEFIGURE) != 0;
        beziers += (types[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
        EXPECT_GE(pts[i].x, 10);
        EXPECT_GE(pts[i].y, 10);
    }
    EXPECT_EQ(figures, 4);  // O: two contours; i: stem and dot
    EXPECT_EQ(closed, figures);
    EXPECT_GT(beziers, 0);
    // Filling the path paints what TextOut paints, give or take the edge pixels.
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    // FillPath discards the path afterwards, which is why the points are read before it.
    FillPath(cv.dc);
    int filled = count_of(cv, kBlack);
    Canvas direct(200, 100);
    UseFont g(direct.dc, "Arial", -60);
    SetBkMode(direct.dc, TRANSPARENT);
    TextOutA(direct.dc, 10, 10, "Oi", 2);
    EXPECT_NEAR(filled, count_of(direct, kBlack), count_of(direct, kBlack) / 8);
}

TEST(DrawTextTest, CalcRectMeasuresLinesAndBreaksWords) {
    Canvas cv(300, 200);
    UseFont f(cv.dc, "Arial", -16);
    TEXTMETRICA tm = metrics_of(cv.dc);
    SIZE one{};
    GetTextExtentPoint32A(cv.dc, "Open file", 9, &one);

    RECT r{10, 20, 300, 200};
    // DT_CALCRECT draws nothing. It fits the rectangle to the text, here pulling right in from
    // 300, and the return value is the height.
    EXPECT_EQ(DrawTextA(cv.dc, "Open file", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 10 + one.cx);
    EXPECT_EQ(r.bottom, 20 + tm.tmHeight);

    // Two hard lines, the second the wider.
    r = {0, 0, 300, 0};
    // "\r\n" counts as one line break, so the height is two lines and not three. The right edge
    // follows the widest line.
    EXPECT_EQ(DrawTextA(cv.dc, "a\r\nOpen file", -1, &r, DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(r.right, one.cx);

    // Word breaking in a rectangle narrower than two words.
    SIZE word{};
    GetTextExtentPoint32A(cv.dc, "Velmora", 7, &word);
    r = {0, 0, word.cx + 5, 0};
    // Five spare pixels do not hold another word, so each word gets its own line. The space at a
    // break is not counted, or right would exceed word.cx.
    EXPECT_EQ(DrawTextA(cv.dc, "Velmora Velmora Velmora", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
    EXPECT_EQ(r.right, word.cx);
    // A word longer than the line stands alone and widens the rectangle.
    r = {0, 0, word.cx / 2, 0};
    // "ab" takes the first line. "Velmora" needs twice the width available, yet it is not split:
    // right grows from word.cx / 2 to word.cx.
    EXPECT_EQ(DrawTextA(cv.dc, "ab Velmora", -1, &r, DT_CALCRECT | DT_WORDBREAK), 2 * tm.tmHeight);
    EXPECT_EQ(r.right, word.cx);

    // Drawing the broken text puts three lines of ink inside the rectangle.
    r = {10, 10, 10 + word.cx + 5, 190};
    SetBkMode(cv.dc, TRANSPARENT);
    EXPECT_EQ(DrawTextA(cv.dc, "Velmora Velmora Velmora", -1, &r, DT_WORDBREAK), 3 * tm.tmHeight);
    RECT ink = ink_box(cv);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + word.cx);
    // The third line starts at 10 + 2 * tmHeight, so ink below that shows it was really drawn and
    // not merely counted.
    EXPECT_GT(ink.bottom, 10 + 2 * tm.tmHeight);
    EXPECT_LE(ink.bottom, 10 + 3 * tm.tmHeight);
}

TEST(DrawTextTest, SingleLineAlignmentAndClipping) {
    Canvas cv(200, 100);
    UseFont f(cv.dc, "Arial", -16);
    SetBkMode(cv.dc, TRANSPARENT);
    RECT r{20, 20, 180, 80};
    int h = DrawTextA(cv.dc, "Mid", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    TEXTMETRICA tm = metrics_of(cv.dc);
    // With DT_VCENTER the result runs from the rectangle's top to the bottom of the text, so it
    // includes the gap above. For a tmHeight of 18 that is (60 - 18) / 2 + 18 = 39.
    EXPECT_EQ(h, (60 - tm.tmHeight) / 2 + tm.tmHeight);
    SIZE ext{};
    GetTextExtentPoint32A(cv.dc, "Mid", 3, &ext);
    RECT ink = ink_box(cv);
    int x = 20 + (160 - ext.cx) / 2;
    EXPECT_GE(ink.left, x);
    EXPECT_LE(ink.right, x + ext.cx);
    // The rectangle's middle is y = 50. The cell is what gets centred, and "Mid" leaves its
    // descent empty, so the ink's own middle may be somewhat off.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, tm.tmHeight / 4.0);

    // Text wider than the rectangle is clipped to it unless DT_NOCLIP.
    for (UINT noclip : {0u, static_cast<UINT>(DT_NOCLIP)}) {
        cv.clear(gditest::kWhite);
        RECT narrow{50, 20, 70, 80};
        DrawTextA(cv.dc, "MMMMMM", -1, &narrow, DT_SINGLELINE | noclip);
        RECT k = ink_box(cv);
        if (noclip) EXPECT_GT(k.right, 70);
        else EXPECT_LE(k.right, 70);
    }
}

TEST(DrawTextTest, PrefixesTabsAndEllipsis) {
    Canvas cv(300, 60);
    UseFont f(cv.dc, "Arial", -16);
    SetBkMode(cv.dc, TRANSPARENT);
    TEXTMETRICA tm = metrics_of(cv.dc);
    // Measures through DrawText, so prefixes and tabs are interpreted; extent below measures the
    // characters as they stand. Comparing the two shows what DrawText dropped or widened. The 1000
    // units leave room for these strings.
    auto calc_width = [&](const char* s, UINT flags) {
        RECT r{0, 0, 1000, 0};
        DrawTextA(cv.dc, s, -1, &r, DT_CALCRECT | DT_SINGLELINE | flags);
        return static_cast<int>(r.right);
    };
    auto extent = [&](const char* s) {
        SIZE e{};
        GetTextExtentPoint32A(cv.dc, s, static_cast<int>(strlen(s)), &e);
        return static_cast<int>(e.cx);
    };
    EXPECT_EQ(calc_width("&File", 0), extent("File"));
    EXPECT_EQ(calc_width("a&&b", 0), extent("a&b"));
    EXPECT_EQ(calc_width("&File", DT_NOPREFIX), extent("&File"));
    // "a" is narrower than the first stop, so "b" starts at eight average widths, whatever the
    // width of "a".
    EXPECT_EQ(calc_width("a\tb", DT_EXPANDTABS), 8 * tm.tmAveCharWidth + extent("b"));
    // With DT_TABSTOP the second byte is the tab width in characters (DT_CALCRECT and the
    // other flags of that byte are not available then).
    {
        RECT r{10, 10, 300, 60};
        // 0x0300 puts 3 into the second byte, so the leading tab moves "b" to three average widths
        // from the rectangle's left edge.
        DrawTextA(cv.dc, "\tb", -1, &r, DT_EXPANDTABS | DT_TABSTOP | 0x0300);
        EXPECT_EQ(ink_box(cv).left, 10 + 3 * tm.tmAveCharWidth + glyph_of(cv.dc, 'b').gm.gmptGlyphOrigin.x);
        cv.clear(gditest::kWhite);
    }

    // The mnemonic is underlined under its character only.
    RECT r{10, 10, 300, 60};
    DrawTextA(cv.dc, "&File", -1, &r, DT_SINGLELINE);
    int baseline = 10 + tm.tmAscent;
    Glyph F = glyph_of(cv.dc, 'F');
    bool under_f = false, under_rest = false;
    // No letter of "File" reaches below the baseline, so black pixels in these rows can only come
    // from the underline.
    for (int y = baseline + 1; y < 10 + tm.tmHeight; ++y) {
        for (int x = 10; x < 10 + F.advance; ++x) under_f |= cv.at(x, y) == kBlack;
        for (int x = 10 + F.advance + 1; x < 10 + extent("File"); ++x) under_rest |= cv.at(x, y) == kBlack;
    }
    EXPECT_TRUE(under_f);
    EXPECT_FALSE(under_rest);

    // DT_END_ELLIPSIS cuts the text to fit with "...".
    RECT e{0, 0, extent("Velmora Velmora") / 2, 0};
    DrawTextA(cv.dc, "Velmora Velmora", -1, &e, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(e.right, extent("Velmora Velmora") / 2);
    // Wider than the dots alone means that some of the text was kept in front of them.
    EXPECT_GT(e.right, extent("..."));
}

TEST(TabbedTextTest, TabsMoveToTheStops) {
    Canvas cv(300, 60);
    UseFont f(cv.dc, "Arial", -16);
    SetBkMode(cv.dc, TRANSPARENT);
    TEXTMETRICA tm = metrics_of(cv.dc);
    SIZE b{};
    GetTextExtentPoint32A(cv.dc, "b", 1, &b);
    INT every50 = 50;
    // The low word of the result is the width, the high word the height. A single stop repeats at
    // its own interval, and "a" ends before 50, so "b" starts there.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(cv.dc, "a\tb", 3, 1, &every50)), 50 + b.cx);
    EXPECT_EQ(HIWORD(GetTabbedTextExtentA(cv.dc, "a\tb", 3, 1, &every50)), tm.tmHeight);
    INT stops[] = {40, 90};
    // With several stops each tab moves to the next one beyond the pen: the first to 40, the
    // second, after "b", to 90.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(cv.dc, "a\tb\tb", 5, 2, stops)), 90 + b.cx);
    // Without stops the default spacing of eight average character widths applies.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentA(cv.dc, "a\tb", 3, 0, nullptr)), 8 * tm.tmAveCharWidth + b.cx);

    // The last argument is the origin of the stops. Being equal to the text's x, it puts the first
    // stop at 10 + 50 = 60, and the returned width stays the same as when measured.
    LONG ext = TabbedTextOutA(cv.dc, 10, 10, "a\tb", 3, 1, &every50, 10);
    EXPECT_EQ(LOWORD(ext), 50 + b.cx);
    RECT ink = ink_box(cv);
    Glyph gb = glyph_of(cv.dc, 'b');
    EXPECT_EQ(ink.right, 10 + 50 + gb.gm.gmptGlyphOrigin.x + static_cast<LONG>(gb.gm.gmBlackBoxX));
}

}  // namespace

namespace {

// Screen text of the dialog font's sizes: each glyph drawn alone at the pen position the run gives
// it inks only columns of its own, so that no two glyphs of a word share a pixel column (digits in
// a row, whose hinted images fill their whole advance at these sizes, and a word of mixed widths).
TEST(TextOutTest, ScreenGlyphsOfARunKeepToTheirOwnColumns) {
    for (const char* face : {"MS Sans Serif", "Arial"})
        for (int height : {-10, -11, -12, -13})
            for (const std::string text : {"10000", "Wavy Text 4711"}) {
                Canvas cv(200, 30);
                UseFont f(cv.dc, face, height);
                SetBkMode(cv.dc, TRANSPARENT);
                // For each pixel column, the index of the glyph that last inked it, or -1 while it
                // is blank.
                std::vector<int> owner(200, -1);
                int pen = 5, shared = 0;
                for (size_t i = 0; i < text.size(); ++i) {
                    // Clearing before each glyph leaves its ink alone on the canvas; what earlier
                    // glyphs covered is remembered in owner.
                    cv.clear(gditest::kWhite);
                    TextOutA(cv.dc, pen, 5, &text[i], 1);
                    const std::vector<COLORREF> px = pixels_of(cv);
                    for (int x = 0; x < cv.w; ++x)
                        for (int y = 0; y < cv.h; ++y)
                            if (px[static_cast<size_t>(y) * cv.w + x] != gditest::kWhite) {
                                shared += owner[x] >= 0 && owner[x] != static_cast<int>(i);
                                owner[x] = static_cast<int>(i);
                                // One inked pixel claims the column, so a glyph counts at most
                                // once per column.
                                break;
                            }
                    SIZE s{};
                    // The next pen position comes from the extent of the whole prefix, not from a
                    // sum of single widths, so it is where the run itself would place the glyph.
                    GetTextExtentPoint32A(cv.dc, text.c_str(), static_cast<int>(i + 1), &s);
                    pen = 5 + s.cx;
                }
                EXPECT_EQ(shared, 0) << face << " " << height << " \"" << text << "\"";
            }
}

}  // namespace
