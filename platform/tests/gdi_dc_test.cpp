// Device contexts and objects: mapping modes and world transforms, SaveDC/RestoreDC, device
// capabilities, object selection and deletion rules, GetObject, bitmap bits, palettes and PNG files.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../src/gdi_internal.h"
#include "../src/png_io.h"
#include "gdi_canvas.h"
#include "vxtest/support.h"

using namespace gditest;

namespace {

// LPtoDP converts the point in place, so a local copy is passed and returned. The tests can then
// check the device coordinates of a logical point without touching their own data.
POINT to_dp(HDC dc, int x, int y) {
    POINT p{x, y};
    LPtoDP(dc, &p, 1);
    return p;
}

}  // namespace

TEST(GdiMapping, FixedModesScaleAndFlipY) {
    Canvas c(4, 4);
    // SetMapMode returns the mode it replaces, so this also checks that a new DC starts in
    // MM_TEXT.
    EXPECT_EQ(SetMapMode(c.dc, MM_LOMETRIC), MM_TEXT);
    // 10 mm at 96 dpi is 37.8 pixels; y grows upwards.
    const POINT p = to_dp(c.dc, 100, -100);
    EXPECT_NEAR(p.x, 38, 1);
    EXPECT_NEAR(p.y, 38, 1);
    POINT back = p;
    DPtoLP(c.dc, &back, 1);
    // The way back is coarser than the way out: one pixel is 254 / 96 = 2.65 units of 0.1 mm, so
    // 38 pixels come back as 100.5. A tolerance of 2 units absorbs this rounding.
    EXPECT_NEAR(back.x, 100, 2);
    EXPECT_NEAR(back.y, -100, 2);
    SetMapMode(c.dc, MM_TWIPS);
    // A twip is 1/1440 inch, so 1440 of them are one inch, or 96 pixels at 96 dpi.
    EXPECT_NEAR(to_dp(c.dc, 1440, 0).x, 96, 1);
}

TEST(GdiMapping, WindowAndViewportAndIsotropicFit) {
    Canvas c(4, 4);
    // The scalable mode has to come before the extents, which are ignored in the fixed modes, as
    // the end of this test shows.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 50, -25, nullptr);
    SetViewportOrgEx(c.dc, 10, 20, nullptr);
    SetWindowOrgEx(c.dc, 20, 0, nullptr);
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
    // x that is (120 - 20) * 50 / 100 + 10 = 60, for y (100 - 0) * -25 / 100 + 20 = -5. The
    // negative extent turns the y axis over.
    const POINT p = to_dp(c.dc, 120, 100);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, -5);

    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    // In MM_ISOTROPIC the window extent is set first, because the viewport extent is cut down to
    // fit it. Here the scales would be 200 / 100 = 2 and 50 / 100 = 0.5, so the width shrinks from
    // 200 to 50.
    SetViewportExtEx(c.dc, 200, 50, nullptr);
    SIZE v;
    GetViewportExtEx(c.dc, &v);
    EXPECT_EQ(v.cx, 50);  // the smaller scale wins
    EXPECT_EQ(v.cy, 50);

    // Extents are fixed outside the two scalable modes.
    SetMapMode(c.dc, MM_TEXT);
    // The call reports success although it changes nothing: the extent read back is still the 1 of
    // MM_TEXT, not 7.
    EXPECT_TRUE(SetWindowExtEx(c.dc, 7, 7, nullptr));
    SIZE w;
    GetWindowExtEx(c.dc, &w);
    EXPECT_EQ(w.cx, 1);
}

TEST(GdiMapping, DrawingFollowsTheMapping) {
    Canvas c(8, 4);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    // One logical unit becomes two pixels on both axes, so the rectangle 1..3 by 0..2 covers
    // device columns 2..5 and rows 0..3. Scaling happens on the edges, which keeps the right and
    // bottom edges exclusive.
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    RECT r{1, 0, 3, 2};
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.picture(), rows({"..####..", "..####..", "..####..", "..####.."}));
}

TEST(GdiMapping, WorldTransformOnlyInAdvancedMode) {
    Canvas c(4, 4);
    // The members are eM11, eM12, eM21, eM22, eDx, eDy, giving x' = 2x + 5 and y' = 3y + 7. The
    // point (1, 1) therefore lands on (7, 10).
    const XFORM scale{2, 0, 0, 3, 5, 7};
    EXPECT_FALSE(SetWorldTransform(c.dc, &scale));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(c.dc, &scale));
    POINT p = to_dp(c.dc, 1, 1);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 10);
    const XFORM shift{1, 0, 0, 1, 1, 0};
    // With the shift first, x = 1 becomes 2 and then 2 * 2 + 5 = 9. The other order,
    // MWT_RIGHTMULTIPLY, would give 7 + 1 = 8, so the expected value tells the two apart.
    ModifyWorldTransform(c.dc, &shift, MWT_LEFTMULTIPLY);  // shift first, then scale
    p = to_dp(c.dc, 1, 1);
    EXPECT_EQ(p.x, 9);
    // The determinant is 1 * 1 - 1 * 1 = 0. Such a transform has no inverse, so device points
    // could not be turned back into logical ones.
    const XFORM singular{1, 1, 1, 1, 0, 0};
    EXPECT_FALSE(SetWorldTransform(c.dc, &singular));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);  // not while the transform is set
    // MWT_IDENTITY ignores the matrix argument, so a null pointer is allowed. Once the transform
    // is the identity again, leaving advanced mode succeeds and returns the old mode.
    ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY);
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
}

// A rotated rectangle is a filled polygon: a quarter turn maps the square onto itself.
TEST(GdiMapping, RotatedDrawing) {
    Canvas c(9, 9);
    SetGraphicsMode(c.dc, GM_ADVANCED);
    const XFORM turn{0, 1, -1, 0, 8, 0};  // (x, y) -> (8 - y, x)
    SetWorldTransform(c.dc, &turn);
    // Without a pen only the interior is painted, so the result is exactly the filled area and no
    // outline widens it.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 1, 2, 4, 7);  // logical x 1..4, y 2..7 -> device x 1..6, y 1..4
    // The device edges 1..6 and 1..4 are half open, which gives 5 columns by 3 rows. The full area
    // is expected here, unlike an upright rectangle in compatible mode, which loses one more
    // column and row without a pen.
    Pixels want;
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 6; ++x) want.insert({x, y});
    EXPECT_EQ(lit(c), want);
}

TEST(GdiState, SaveAndRestore) {
    Canvas c(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 0, kRed);
    // Levels are numbered from 1, and this one keeps the untouched defaults. All the changes below
    // are made after it, so restoring it must undo every one of them.
    const int one = SaveDC(c.dc);
    EXPECT_EQ(one, 1);
    HGDIOBJ old_pen = SelectObject(c.dc, pen);
    SetTextColor(c.dc, kRed);
    SetMapMode(c.dc, MM_LOMETRIC);
    SetROP2(c.dc, R2_XORPEN);
    MoveToEx(c.dc, 3, 3, nullptr);
    EXPECT_EQ(SaveDC(c.dc), 2);
    SetTextColor(c.dc, kBlue);
    // A negative argument counts back from the newest saved state, a positive one names a level.
    // -1 therefore drops only the blue text colour and brings back the state of level 2, which was
    // saved with red.
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(GetTextColor(c.dc), kRed);
    EXPECT_TRUE(RestoreDC(c.dc, one));
    EXPECT_EQ(GetTextColor(c.dc), kBlack);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
    // Restoring also selects the earlier pen again. That releases the red pen, which is what lets
    // the DeleteObject at the end succeed.
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), old_pen);
    POINT cur;
    GetCurrentPositionEx(c.dc, &cur);
    EXPECT_EQ(cur.x, 0);
    EXPECT_FALSE(RestoreDC(c.dc, 1));  // that level is gone
    DeleteObject(pen);
}

TEST(GdiState, SettersRefuseValuesOutOfRange) {
    Canvas c(1, 1);
    // The accepted ranges are 1..16 for raster operations, 1..2 for background and polygon fill
    // modes, 1..8 for mapping modes, and 1.0 upwards for the miter limit. Each value here lies
    // just outside, and 0 or FALSE signals the refusal.
    EXPECT_EQ(SetROP2(c.dc, 17), 0);
    EXPECT_EQ(SetBkMode(c.dc, 3), 0);
    EXPECT_EQ(SetPolyFillMode(c.dc, 0), 0);
    EXPECT_EQ(SetMapMode(c.dc, 9), 0);
    EXPECT_FALSE(SetMiterLimit(c.dc, 0.5f, nullptr));
    // A refused value must leave the setting alone, so the default background mode is still there.
    EXPECT_EQ(GetBkMode(c.dc), OPAQUE);
    EXPECT_EQ(SetROP2(nullptr, R2_NOT), 0);
}

TEST(GdiDevice, CapabilitiesOfMemoryAndDisplayContexts) {
    // The screen size is fixed through the environment before the context is created, so the
    // numbers below do not depend on the machine that runs the test.
    vxtest::ScopedEnv screen("VELMORA_SCREEN", "800x600");
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 600);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
    // Colour depth may be divided between bits per pixel and planes, so it is their product that
    // counts.
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL) * GetDeviceCaps(ic, PLANES), 32);
    // 800 * 25.4 / 96 = 211.67, which rounds up to 212.
    EXPECT_EQ(GetDeviceCaps(ic, HORZSIZE), 212);  // 800 pixels at 96 dpi in millimetres
    // NUMCOLORS is -1 for devices with more than 8 bits per pixel.
    EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), -1);
    EXPECT_TRUE(GetDeviceCaps(ic, RASTERCAPS) & RC_STRETCHDIB);
    EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASDISPLAY);
    HDC mem = CreateCompatibleDC(ic);
    // A memory DC reports the resolution of the device it is compatible with, not the size of the
    // bitmap selected into it.
    EXPECT_EQ(GetDeviceCaps(mem, HORZRES), 800);
    EXPECT_EQ(GetObjectType(mem), DWORD(OBJ_MEMDC));
    EXPECT_EQ(GetObjectType(ic), DWORD(OBJ_DC));
    // Drawing on an information context does nothing and harms nothing.
    EXPECT_TRUE(PatBlt(ic, 0, 0, 10, 10, BLACKNESS));
    DeleteDC(mem);
    DeleteDC(ic);
    EXPECT_EQ(CreateDC("NO SUCH PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST(GdiObjects, SelectionAndDeletionRules) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    // A new memory DC holds a 1 x 1 monochrome bitmap, so compatible bitmaps are monochrome too.
    BITMAP bm{};
    HBITMAP first = CreateCompatibleBitmap(a, 8, 2);
    GetObject(first, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Bitmap rows are padded to 16 bits: 8 monochrome pixels need one byte but take two. The
    // 32-bit bitmap below needs 5 * 4 = 20 bytes, which is even already.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    HBITMAP colour = CreateBitmap(5, 3, 1, 32, nullptr);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 20);
    EXPECT_EQ(bm.bmHeight, 3);

    // The bitmap that was in the DC is kept, because selecting it again is the way to release
    // colour later.
    HGDIOBJ old = SelectObject(a, colour);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(SelectObject(b, colour), nullptr);  // already in a
    EXPECT_FALSE(DeleteObject(colour));            // still selected
    // The DC now holds a 32-bit bitmap, so the same call that gave a monochrome bitmap above gives
    // a 32-bit one.
    HBITMAP second = CreateCompatibleBitmap(a, 2, 2);
    GetObject(second, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(SelectObject(a, old), colour);
    // After the swap the bitmap is in no DC and can be deleted. The second attempt fails because
    // the handle is no longer valid.
    EXPECT_TRUE(DeleteObject(colour));
    EXPECT_FALSE(DeleteObject(colour));

    // Deleting a stock object reports success but has no effect, as the type check on the next
    // line proves.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
    EXPECT_FALSE(DeleteObject(a));  // DCs go with DeleteDC
    for (HGDIOBJ o : {HGDIOBJ(first), HGDIOBJ(second)}) DeleteObject(o);
    DeleteDC(a);
    DeleteDC(b);
    EXPECT_EQ(GetObjectType(a), 0u);
}

TEST(GdiObjects, GetObjectDescribesPensAndBrushes) {
    HPEN pen = CreatePen(PS_DASH, 0, kRed);
    LOGPEN lp{};
    // GetObject returns the number of bytes it stored, so comparing with the structure size shows
    // that it was filled completely.
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnColor, kRed);

    const LOGBRUSH lb{BS_SOLID, kBlue, 0};
    const DWORD dashes[] = {5, 2, 1};
    HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_JOIN_BEVEL, 6, &lb, 3, dashes);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(GetObjectType(ext), DWORD(OBJ_EXTPEN));
    // A null buffer asks for the size needed. It cannot be a constant, since the style entries
    // follow the fixed members and their number varies with the pen.
    const int size = GetObject(ext, 0, nullptr);
    std::vector<unsigned char> buf(static_cast<size_t>(size));
    ASSERT_EQ(GetObject(ext, size, buf.data()), size);
    EXTLOGPEN e;
    // The buffer is a plain byte array, so the fixed part is copied into a real structure rather
    // than read through a cast pointer.
    std::memcpy(&e, buf.data(), sizeof e);
    EXPECT_EQ(e.elpWidth, 6u);
    EXPECT_EQ(e.elpNumEntries, 3u);
    EXPECT_EQ(e.elpColor, kBlue);
    // One byte less than needed gives 0: a variable-length description is not returned in part.
    EXPECT_EQ(GetObject(ext, size - 1, buf.data()), 0);  // too small

    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kGreen);
    LOGBRUSH got{};
    GetObject(hatch, sizeof got, &got);
    EXPECT_EQ(got.lbStyle, UINT(BS_HATCHED));
    EXPECT_EQ(got.lbHatch, ULONG_PTR(HS_DIAGCROSS));
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(ext), HGDIOBJ(hatch)}) DeleteObject(o);
}

TEST(GdiObjects, ExtCreatePenRefusesBadCombinations) {
    const LOGBRUSH solid{BS_SOLID, 0, 0}, hatched{BS_HATCHED, 0, HS_CROSS};
    const DWORD dashes[] = {3, 1};
    // The rows each break one rule for extended pens, and the text names it when a check fails. In
    // the join row, 0x3000 is none of the three defined joins 0x0000, 0x1000 and 0x2000.
    const struct {
        const char* what;
        DWORD style, width;
        const LOGBRUSH* lb;
        DWORD n;
        const DWORD* st;
    } cases[] = {
        {"cosmetic wider than 1", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr},
        {"cosmetic with a hatch", PS_COSMETIC | PS_SOLID, 1, &hatched, 0, nullptr},
        {"alternate geometric", PS_GEOMETRIC | PS_ALTERNATE, 3, &solid, 0, nullptr},
        {"user style without entries", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr},
        {"entries without user style", PS_GEOMETRIC | PS_SOLID, 3, &solid, 2, dashes},
        {"unknown join", PS_GEOMETRIC | 0x3000, 3, &solid, 0, nullptr},
        {"no brush", PS_GEOMETRIC, 3, nullptr, 0, nullptr},
    };
    for (const auto& k : cases) EXPECT_EQ(ExtCreatePen(k.style, k.width, k.lb, k.n, k.st), nullptr) << k.what;
    // The hatched brush that was refused for a cosmetic pen is fine for a geometric one. This
    // shows that the combination is judged, not the brush alone.
    HPEN ok = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE, 3, &hatched, 0, nullptr);
    EXPECT_NE(ok, nullptr);
    DeleteObject(ok);
}

// Monochrome bitmap bits: rows padded to 16 bits, the first pixel in the top bit, 1 for white.
TEST(GdiObjects, MonochromeBitmapBits) {
    const BYTE bits[4] = {0xA0, 0x00, 0x40, 0x00};  // rows 1010 and 0100
    HBITMAP bm = CreateBitmap(4, 2, 1, 1, bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 1, 1), kWhite);
    // Pixel 3 is bit 0x10 of its row byte, so the second row changes from 0x40 to 0x50. That row
    // starts at out[2] because of the padding byte after the first.
    SetPixel(dc, 3, 1, kWhite);
    BYTE out[4] = {};
    // Two rows of two bytes make 4, the count returned.
    EXPECT_EQ(GetBitmapBits(bm, sizeof out, out), 4);
    EXPECT_EQ(out[0], 0xA0);
    EXPECT_EQ(out[2], 0x50);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiPalettes, NearestIndexAndPaletteIndexColours) {
    // LOGPALETTE declares room for one entry, so a structure with the same layout and three
    // entries stands in for it. The count must match the array, because it tells CreatePalette how
    // far to read.
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{255, 0, 0, 0}, {0, 0, 0, 0}, {10, 200, 30, 0}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    // The colour differs from entry 2 by 10 in each channel. In the next check red is off by 55,
    // 10 and 10, much closer than black, whose red is off by 200.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(20, 190, 40)), 2u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 10, 10)), 0u);
    Canvas c(2, 1);
    HPALETTE old = SelectPalette(c.dc, pal, FALSE);
    EXPECT_NE(old, nullptr);
    EXPECT_EQ(RealizePalette(c.dc), 3u);
    SetPixel(c.dc, 0, 0, PALETTEINDEX(2));
    // On this 32-bit surface PALETTERGB keeps the colour as given. Matching it to the palette
    // would have stored black, the nearest entry.
    SetPixel(c.dc, 1, 0, PALETTERGB(1, 2, 3));
    EXPECT_EQ(c.at(0, 0), RGB(10, 200, 30));
    EXPECT_EQ(c.at(1, 0), RGB(1, 2, 3));
    PALETTEENTRY e[3];
    // Five entries are asked for from index 1, but only two remain. The count is cut to those, so
    // the array of three is not overrun and e[1] holds palette entry 2.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[1].peGreen, 200);
    // The old palette goes back first, so that pal is no longer in use when it is deleted.
    SelectPalette(c.dc, old, FALSE);
    DeleteObject(pal);
}

TEST(GdiPng, SurfaceRoundTripAndDamagedFiles) {
    vxtest::TempDir dir;
    Canvas c(5, 3);
    SetPixel(c.dc, 1, 1, kRed);
    SetPixel(c.dc, 4, 2, RGB(1, 2, 3));
    auto dc = vxwin::gdi::dc_from_handle(c.dc);
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(vxwin::png::write_surface(path, *dc->surface));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(vxwin::png::read_pixels(path, w, h, px));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    // Pixels come back row by row from the top, at index y * width + x, as 0xRRGGBB. A COLORREF
    // has red in its low byte, so RGB(1, 2, 3) reads 0x010203 here.
    EXPECT_EQ(px[1 * 5 + 1], 0xff0000u);
    EXPECT_EQ(px[2 * 5 + 4], 0x010203u);
    EXPECT_EQ(px[0], 0xffffffu);

    // Right and bottom are exclusive, so this part is 2 x 2 pixels. Its first pixel is (1, 1) of
    // the surface, the red one.
    const RECT part{1, 1, 3, 3};
    ASSERT_TRUE(vxwin::png::write_surface(path, *dc->surface, &part));
    ASSERT_TRUE(vxwin::png::read_pixels(path, w, h, px));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(px[0], 0xff0000u);

    std::string bytes = vxtest::read_file(path);
    // Half of a valid file still begins like a PNG, so the reader has to notice that the data ends
    // early. The second check covers a path with no file.
    vxtest::write_file(dir / "cut.png", bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(vxwin::png::read_pixels((dir / "cut.png").string(), w, h, px));
    EXPECT_FALSE(vxwin::png::read_pixels((dir / "none.png").string(), w, h, px));
}
