// Logical fonts: face-name mapping, heights, styles, and metrics that agree with each other and
// scale exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "font_testing.h"

using namespace fonttest;

namespace {

// Selects fonts into a small canvas and compares what different GDI queries say about them,
// following a request from its logical description to the face, metrics and glyph widths it
// yields. NameCase rows drive the parameterised name test; the other tests build fonts with
// UseFont or from a LOGFONTA. Measurements read whichever font is current in the canvas, so fonts
// to be compared live in separate blocks or lambdas and their results are kept outside. Glyph
// widths are checked as ratios or equalities between queries, not as counts taken from one font.
struct NameCase {
    const char* request;
    BYTE charset;
    BYTE pitch_family;
    const char* face;
};

class FaceNameTest : public testing::TestWithParam<NameCase> {};

// Height and weight are the same for each row, so a different face can come only from the name,
// character set or pitch.
TEST_P(FaceNameTest, MapsToAnInstalledMetricCompatibleFace) {
    const NameCase& c = GetParam();
    Canvas cv(4, 4);
    UseFont f(cv.dc, c.request, -12, FW_NORMAL, c.charset, c.pitch_family);
    EXPECT_EQ(face_of(cv.dc), c.face);
}

// "arial" and "Arial" expect the same face, so matching ignores case. "Liberation Sans Bold" is a
// full name and comes back as asked, although the weight passed is FW_NORMAL. FIXED_PITCH without
// a family and FF_MODERN without a pitch are each enough for the monospaced face.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FaceNameTest,
    testing::Values(NameCase{"Arial", DEFAULT_CHARSET, 0, "Liberation Sans"},
                    NameCase{"arial", ANSI_CHARSET, 0, "Liberation Sans"},
                    NameCase{"Helvetica", DEFAULT_CHARSET, 0, "Liberation Sans"},
                    NameCase{"MS Sans Serif", DEFAULT_CHARSET, 0, "Liberation Sans"},
                    NameCase{"Small Fonts", DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "Liberation Sans"},
                    NameCase{"System", DEFAULT_CHARSET, 0, "Liberation Sans"},
                    NameCase{"Times New Roman", DEFAULT_CHARSET, 0, "Liberation Serif"},
                    NameCase{"Courier New", DEFAULT_CHARSET, 0, "Liberation Mono"},
                    NameCase{"Symbol", SYMBOL_CHARSET, 0, "DejaVu Sans"},
                    NameCase{"DejaVu Serif", DEFAULT_CHARSET, 0, "DejaVu Serif"},
                    NameCase{"Liberation Sans Bold", DEFAULT_CHARSET, 0, "Liberation Sans Bold"},
                    // Unknown names fall back by pitch and family.
                    NameCase{"No Such Face", DEFAULT_CHARSET, 0, "Liberation Sans"},
                    NameCase{"No Such Face", DEFAULT_CHARSET, VARIABLE_PITCH | FF_ROMAN, "Liberation Serif"},
                    NameCase{"No Such Face", DEFAULT_CHARSET, FIXED_PITCH, "Liberation Mono"},
                    NameCase{"", DEFAULT_CHARSET, FF_MODERN, "Liberation Mono"}));

TEST(FontTest, HeightAndWidthSetTheSize) {
    Canvas cv(4, 4);
    {
        // A positive height is that of the whole cell, so ascent and descent share exactly 100.
        UseFont f(cv.dc, "Arial", 100);
        TEXTMETRICA tm = metrics_of(cv.dc);
        EXPECT_EQ(tm.tmHeight, 100);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, 100);
    }
    {
        // A negative height leaves out the internal leading: the cell is 100 plus that leading,
        // and so taller than 100.
        UseFont f(cv.dc, "Arial", -100);
        TEXTMETRICA tm = metrics_of(cv.dc);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 100);
        EXPECT_GT(tm.tmInternalLeading, 0);
    }
    {
        // Height 0 leaves the size to the font mapper, so only a lower bound can be checked.
        UseFont f(cv.dc, "Arial", 0);
        EXPECT_GT(metrics_of(cv.dc).tmHeight, 8);
    }
    // A width stretches the glyphs to that average character width; the height stays.
    int normal_w = 0, wide_w = 0;
    TEXTMETRICA normal{}, wide{};
    {
        UseFont f(cv.dc, "Arial", -1000);
        normal = metrics_of(cv.dc);
        GetCharWidthA(cv.dc, 'W', 'W', &normal_w);
    }
    {
        LOGFONTA lf{};
        lf.lfHeight = -1000;
        // lfWidth is an average character width, not a factor; doubling the measured average asks
        // for glyphs twice as wide, which is why the normal font is measured first.
        lf.lfWidth = 2 * normal.tmAveCharWidth;
        std::strcpy(lf.lfFaceName, "Arial");
        UseFont f(cv.dc, lf);
        wide = metrics_of(cv.dc);
        GetCharWidthA(cv.dc, 'W', 'W', &wide_w);
    }
    EXPECT_EQ(wide.tmAveCharWidth, 2 * normal.tmAveCharWidth);
    EXPECT_EQ(wide.tmHeight, normal.tmHeight);
    // The average is a rounded integer, so the stretch is close to 2 but not exact, and a glyph
    // wider than the average magnifies the error.
    EXPECT_NEAR(wide_w, 2 * normal_w, 2);
}

TEST(FontTest, StylesComeFromTheFamily) {
    Canvas cv(4, 4);
    int regular, bold;
    {
        UseFont f(cv.dc, "Arial", -100);
        TEXTMETRICA tm = metrics_of(cv.dc);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
        EXPECT_EQ(tm.tmItalic, 0);
        GetCharWidthA(cv.dc, 'n', 'n', &regular);
    }
    {
        UseFont f(cv.dc, "Arial", -100, FW_BOLD, DEFAULT_CHARSET, 0, 0, true);
        TEXTMETRICA tm = metrics_of(cv.dc);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        EXPECT_NE(tm.tmItalic, 0);
        // The style shows in the weight and italic fields; the face name stays that of the family.
        EXPECT_EQ(face_of(cv.dc), "Liberation Sans");
        GetCharWidthA(cv.dc, 'n', 'n', &bold);
    }
    // A weight field could change while the glyphs stay the same; the wider 'n' shows that the
    // advances changed too.
    EXPECT_GT(bold, regular);
}

TEST(FontTest, PitchAndCharacterSetAreReported) {
    Canvas cv(4, 4);
    {
        UseFont f(cv.dc, "Arial", -20);
        TEXTMETRICA tm = metrics_of(cv.dc);
        // TMPF_FIXED_PITCH has an inverted meaning: the bit is set for a variable-pitch font such
        // as this one.
        EXPECT_EQ(tm.tmPitchAndFamily, FF_SWISS | TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH);
        EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
        EXPECT_EQ(tm.tmFirstChar, 32);
        EXPECT_EQ(tm.tmLastChar, 255);
    }
    {
        UseFont f(cv.dc, "Courier New", -20);
        TEXTMETRICA tm = metrics_of(cv.dc);
        // The mask keeps the family (0xF0) and the pitch bit (0x01) and drops the vector and
        // TrueType bits: 0x36 gives 0x30, which is FF_MODERN, while 0x37 would give 0x31 and fail.
        EXPECT_EQ(tm.tmPitchAndFamily & 0xF1, FF_MODERN);  // fixed pitch: the low bit clear
        EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
    }
    {
        UseFont f(cv.dc, "Symbol", -20, FW_NORMAL, SYMBOL_CHARSET);
        EXPECT_EQ(metrics_of(cv.dc).tmCharSet, SYMBOL_CHARSET);
    }
}

TEST(FontTest, SymbolCodesReachTheSymbolCharacters) {
    // In the Symbol encoding 'a' is alpha and 0xA5 is infinity; a stand-in face must draw those,
    // not its own 'a' and yen sign.
    Canvas cv(4, 4);
    // With no buffer, GGO_NATIVE returns the byte count of the outline, used here as a cheap
    // fingerprint. Unequal counts prove different outlines; equal ones would not prove the same
    // glyph.
    auto native_size = [&](const char* face, BYTE charset, UINT ch) {
        UseFont f(cv.dc, face, -100, FW_NORMAL, charset);
        GLYPHMETRICS gm;
        return GetGlyphOutlineA(cv.dc, ch, GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    };
    for (UINT ch : {UINT('a'), 0xA5u}) {
        // Symbol maps to DejaVu Sans, as the name table above expects, so both sizes come from one
        // face and differ only through the character mapping.
        DWORD sym = native_size("Symbol", SYMBOL_CHARSET, ch), plain = native_size("DejaVu Sans", ANSI_CHARSET, ch);
        EXPECT_GT(sym, 0u) << ch;
        EXPECT_NE(sym, plain) << ch;
    }
}

// At the measuring height of the text engine, the text metrics, the glyph metrics, the character
// widths and the text extents describe the same glyphs.
TEST(FontTest, MetricsAgreeAtTheMeasuringHeight) {
    Canvas cv(4, 4);
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        SCOPED_TRACE(face);
        UseFont f(cv.dc, face, 16384);
        TEXTMETRICA tm = metrics_of(cv.dc);
        ASSERT_EQ(tm.tmHeight, 16384);
        std::string all;
        long sum = 0;
        // Starting values lie far beyond a cell of 16384 units, so the first inked glyph replaces
        // both.
        int top = -100000, bottom = 100000;
        for (int c = 32; c < 256; ++c) {
            GLYPHMETRICS gm{};
            ASSERT_NE(GetGlyphOutlineA(cv.dc, c, GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR) << c;
            int width = 0;
            ASSERT_TRUE(GetCharWidthA(cv.dc, c, c, &width));
            SIZE one{};
            // Codes above 127 may turn negative where char is signed, but the byte passed on is
            // the same.
            char ch = static_cast<char>(c);
            ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, &ch, 1, &one));
            EXPECT_EQ(gm.gmCellIncX, width) << c;
            EXPECT_EQ(gm.gmCellIncY, 0) << c;
            EXPECT_EQ(one.cx, width) << c;
            EXPECT_EQ(one.cy, tm.tmHeight);
            EXPECT_LE(width, tm.tmMaxCharWidth) << c;
            // Blanks, and boxes at most one unit tall, say nothing about how far the ink reaches.
            if (c != ' ' && c != 0xA0 && gm.gmBlackBoxY > 1) {
                top = std::max<int>(top, gm.gmptGlyphOrigin.y);
                // The origin is the top of the box with y pointing up: an origin of 1000 and a box
                // 1200 tall put the bottom at -200.
                bottom = std::min<int>(bottom, gm.gmptGlyphOrigin.y - static_cast<int>(gm.gmBlackBoxY));
            }
            all += ch;
            sum += width;
        }
        // The cell holds every glyph and the tallest glyphs nearly fill it.
        EXPECT_LE(top, tm.tmAscent + 1);
        // tmDescent is a positive distance below the baseline while bottom is a coordinate, hence
        // the minus sign; the extra unit allows for rounding.
        EXPECT_GE(bottom, -tm.tmDescent - 1);
        EXPECT_GT(top, tm.tmAscent - tm.tmHeight / 8);
        SIZE ext{};
        ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, all.data(), static_cast<int>(all.size()), &ext));
        // The extent of all 224 characters equals the sum of the single advances, so no kerning
        // enters it.
        EXPECT_EQ(ext.cx, sum);

        // The ABC widths of a glyph add up to its advance and match its black box.
        ABC abc{};
        GLYPHMETRICS gm{};
        ASSERT_TRUE(GetCharABCWidthsA(cv.dc, 'W', 'W', &abc));
        GetGlyphOutlineA(cv.dc, 'W', GGO_METRICS, &gm, 0, nullptr, &kIdentity);
        EXPECT_EQ(abc.abcA, gm.gmptGlyphOrigin.x);
        EXPECT_EQ(abc.abcB, gm.gmBlackBoxX);
        // abcB is unsigned; without the cast the sum would be unsigned as well, and a negative
        // side bearing would wrap.
        EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, gm.gmCellIncX);
    }
}

TEST(FontTest, UnhintedMetricsScaleExactly) {
    Canvas cv(4, 4);
    auto measure = [&](int height, int c, GLYPHMETRICS& gm) {
        UseFont f(cv.dc, "Times New Roman", height);
        GetGlyphOutlineA(cv.dc, c, GGO_METRICS, &gm, 0, nullptr, &kIdentity);
        // The metrics are read before f is destroyed, so they belong to the same font as the glyph
        // metrics.
        return metrics_of(cv.dc);
    };
    for (int c : {int('A'), int('g'), int('W'), 0xE9}) {
        GLYPHMETRICS big{}, half{};
        TEXTMETRICA tb = measure(16384, c, big), th = measure(8192, c, half);
        // Results are whole units, so an error of half a unit at 8192 counts double at 16384: an
        // exact 2.5 reported as 3 doubles to 6 against 5. Box sizes and origins get one unit more.
        EXPECT_NEAR(tb.tmAscent, 2 * th.tmAscent, 1);
        EXPECT_NEAR(big.gmCellIncX, 2 * half.gmCellIncX, 1) << c;
        EXPECT_NEAR(big.gmBlackBoxX, 2 * half.gmBlackBoxX, 2) << c;
        EXPECT_NEAR(big.gmptGlyphOrigin.y, 2 * half.gmptGlyphOrigin.y, 2) << c;
    }
}

TEST(FontTest, GetObjectGivesTheLogicalFont) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    // Escapement is in tenths of a degree, so 900 is a quarter turn.
    lf.lfEscapement = 900;
    lf.lfUnderline = 1;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = 0x22;
    std::memset(lf.lfFaceName, 'x', LF_FACESIZE);  // unterminated: cut to 31 characters
    HFONT f = CreateFontIndirectA(&lf);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT));
    // Without a buffer, GetObjectA returns the size it needs.
    EXPECT_EQ(GetObjectA(f, 0, nullptr), static_cast<int>(sizeof(LOGFONTA)));
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(f, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfEscapement, 900);
    EXPECT_EQ(back.lfPitchAndFamily, 0x22);
    // The 32-byte name field must come back with a terminator in its last byte, or building the
    // string would read past the array.
    EXPECT_EQ(std::string(back.lfFaceName), std::string(LF_FACESIZE - 1, 'x'));
    EXPECT_TRUE(DeleteObject(f));
}

TEST(FontTest, StockFontsAndTheDefaultFontOfANewDc) {
    struct {
        int index;
        const char* face;
        // Signs matter here as well: 16 and 13 are cell heights, -11 leaves out the internal
        // leading.
        LONG height;
    } cases[] = {{SYSTEM_FONT, "System", 16}, {DEFAULT_GUI_FONT, "MS Sans Serif", -11}, {ANSI_FIXED_FONT, "Courier", 13}};
    for (auto& c : cases) {
        HGDIOBJ f = GetStockObject(c.index);
        ASSERT_EQ(GetObjectType(f), static_cast<DWORD>(OBJ_FONT)) << c.face;
        LOGFONTA lf{};
        ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
        // The logical font keeps the requested name, "System" for instance, and not the face it is
        // mapped to.
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(GetStockObject(c.index), f);
    }
    // A new DC measures with the system font.
    Canvas cv(4, 4);
    TEXTMETRICA tm = metrics_of(cv.dc);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
}

TEST(FontTest, TextExtentsWithFitAndPartialWidths) {
    Canvas cv(4, 4);
    UseFont f(cv.dc, "Arial", -20);
    const char* s = "Velmora";
    SIZE full{};
    ASSERT_TRUE(GetTextExtentPoint32A(cv.dc, s, 7, &full));
    int dx[7] = {};
    // A start of -1 makes the check for a positive fit fail if the call leaves it unwritten.
    int fit = -1;
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentExPointA(cv.dc, s, 7, full.cx / 2, &fit, dx, &sz));
    EXPECT_EQ(sz.cx, full.cx);
    // Running widths are filled in for the whole string, including characters beyond the limit, so
    // the last one is the full width.
    EXPECT_EQ(dx[6], full.cx);
    ASSERT_GT(fit, 0);
    // Both bounds must hold before dx[fit - 1] and dx[fit] are read. With a full width of 70 the
    // limit is 35, and a fit of 3 means dx[2] is at most 35 and dx[3] is above it.
    ASSERT_LT(fit, 7);
    EXPECT_LE(dx[fit - 1], full.cx / 2);
    EXPECT_GT(dx[fit], full.cx / 2);
    EXPECT_FALSE(GetTextExtentPoint32A(cv.dc, s, -1, &sz));
}

}  // namespace
