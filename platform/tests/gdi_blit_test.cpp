// Blits: all 256 ternary raster operations, monochrome <-> colour conversion, stretching,
// mirroring, masks and blits within one bitmap.

#include <gtest/gtest.h>

#include "../src/gdi_internal.h"
#include "gdi_canvas.h"

using namespace gditest;

namespace {

COLORREF gray(BYTE v) { return RGB(v, v, v); }

void put(Canvas& c, std::initializer_list<COLORREF> colors) {
    int x = 0;
    for (COLORREF col : colors) SetPixel(c.dc, x++, 0, col);
}

}  // namespace

// With pattern 0xF0, source 0xCC and destination 0xAA in every channel, a raster operation's result
// is its own code: the definition of the code as a truth table.
TEST(GdiBlit, EveryTernaryRopFollowsItsTruthTable) {
    Canvas src(3, 1, gray(0xCC));
    for (int code = 0; code < 256; ++code) {
        Canvas dst(3, 1, gray(0xAA));
        Selected brush(dst.dc, CreateSolidBrush(gray(0xF0)));
        ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, DWORD(code) << 16));
        EXPECT_EQ(dst.at(0, 0), gray(BYTE(code))) << "rop " << code;
        EXPECT_EQ(dst.at(2, 0), gray(0xAA)) << "rop " << code;
    }
}

TEST(GdiBlit, PatBltRefusesOperationsThatReadASource) {
    Canvas c(2, 1);
    EXPECT_FALSE(PatBlt(c.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 1, DSTINVERT));
    EXPECT_EQ(c.at(1, 0), kBlack);
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 1, 1, PATINVERT));
    EXPECT_EQ(c.at(0, 0), kWhite);
}

// A monochrome source paints its black in the destination's text colour and its white in the
// destination's background colour; a colour source becomes white where it has the source DC's
// background colour and black elsewhere.
TEST(GdiBlit, MonochromeAndColourConvertThroughTextAndBackground) {
    Canvas mono(4, 1, kWhite, true);
    put(mono, {kWhite, kBlack, kWhite, kBlack});
    Canvas colour(4, 1);
    SetTextColor(colour.dc, kRed);
    SetBkColor(colour.dc, kBlue);
    BitBlt(colour.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(colour.picture({{kRed, 'r'}, {kBlue, 'b'}}), "brbr\n");

    put(colour, {kGreen, kRed, kGreen, kBlue});
    SetBkColor(colour.dc, kGreen);
    BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.picture(), ".#.#\n");
}

// The classic transparent blit: a monochrome mask ANDed in, the image with black where the
// background shows ORed over it.
TEST(GdiBlit, MaskAndImageMakeATransparentBlit) {
    Canvas mask(4, 1, kWhite, true), image(4, 1, kBlack), dst(4, 1, kGreen);
    put(mask, {kWhite, kBlack, kBlack, kWhite});
    put(image, {kBlack, kRed, kBlue, kBlack});
    BitBlt(dst.dc, 0, 0, 4, 1, mask.dc, 0, 0, SRCAND);
    BitBlt(dst.dc, 0, 0, 4, 1, image.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(dst.picture({{kGreen, 'g'}, {kRed, 'r'}, {kBlue, 'b'}}), "grbg\n");
}

TEST(GdiBlit, MaskBltChoosesTheOperationPerMaskBit) {
    Canvas src(4, 1, kRed), dst(4, 1, kGreen);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    const WORD bits = 0xA0;  // 1010....
    SetBitmapBits(mask, 2, &bits);
    EXPECT_TRUE(MaskBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029u)));
    EXPECT_EQ(dst.picture({{kGreen, 'g'}, {kRed, 'r'}}), "rgrg\n");
    DeleteObject(mask);
}

TEST(GdiBlit, OverlappingBlitWithinOneBitmap) {
    const Legend lg{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kBlack, '#'}, {kWhite, '.'}};
    Canvas c(6, 1);
    put(c, {kRed, kGreen, kBlue, kBlack, kWhite, kWhite});
    BitBlt(c.dc, 1, 0, 4, 1, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.picture(lg), "rrgb#.\n");
    BitBlt(c.dc, 0, 0, 4, 1, c.dc, 2, 0, SRCCOPY);
    EXPECT_EQ(c.picture(lg), "gb#.#.\n");
}

TEST(GdiBlit, StretchShrinkAndMirror) {
    const Legend lg{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kBlack, '#'}, {kWhite, '.'}};
    Canvas src(4, 1);
    put(src, {kRed, kGreen, kBlue, kBlack});
    Canvas c(8, 1);
    StretchBlt(c.dc, 0, 0, 8, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(c.picture(lg), "rrggbb##\n");
    c.clear(kWhite);
    StretchBlt(c.dc, 3, 0, -4, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(c.picture(lg), "#bgr....\n");
    c.clear(kWhite);
    SetStretchBltMode(c.dc, COLORONCOLOR);
    StretchBlt(c.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(c.picture(lg), "g#......\n");
}

// Shrinking in the default mode keeps black lines (AND), WHITEONBLACK keeps white ones (OR).
TEST(GdiBlit, ShrinkModesCombinePixels) {
    Canvas src(4, 1);
    put(src, {kWhite, kBlack, kWhite, kWhite});
    Canvas c(2, 1, kRed);
    EXPECT_EQ(GetStretchBltMode(c.dc), BLACKONWHITE);
    StretchBlt(c.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(c.picture(), "#.\n");
    SetStretchBltMode(c.dc, WHITEONBLACK);
    StretchBlt(c.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(c.picture(), "..\n");
}

// An icon: the mask ANDs the destination, the image XORs it. Mask 1 with image black leaves the
// destination, mask 0 shows the image, mask 1 with image white inverts.
TEST(GdiBlit, IconFromMaskAndColourBitmaps) {
    HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
    const WORD mbits = 0xA0;  // 1 0 1
    SetBitmapBits(mask, 2, &mbits);
    HBITMAP color = CreateBitmap(3, 1, 1, 32, nullptr);
    const DWORD cbits[3] = {0x000000, 0x0000ff, 0xffffff};  // black, blue, white (BGRX)
    SetBitmapBits(color, sizeof cbits, cbits);
    Canvas c(3, 1, kGreen);
    ASSERT_TRUE(vxwin::gdi::draw_icon_bitmaps(c.dc, 0, 0, mask, color, 0, 0, vxwin::gdi::kIconMask | vxwin::gdi::kIconImage));
    EXPECT_EQ(c.at(0, 0), kGreen);
    EXPECT_EQ(c.at(1, 0), kBlue);
    EXPECT_EQ(c.at(2, 0), RGB(255, 0, 255));
    DeleteObject(mask);
    DeleteObject(color);
}
