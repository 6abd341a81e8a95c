// Device-independent bitmaps: every depth and orientation drawn with StretchDIBits and
// SetDIBitsToDevice (shrink, stretch, mirror, sub-rectangles), DIB sections, GetDIBits/SetDIBits,
// and headers that must be refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "../src/gdi_internal.h"
#include "gdi_canvas.h"

using namespace gditest;

namespace {

const Legend kLegend{{kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {kBlack, '#'}, {kWhite, '.'}};
// The order matters beyond this table: the palette, the run-length data and the DIB section test
// use the positions as plain numbers, red 0, green 1, blue 2, black 3, white 4.
const std::vector<COLORREF> kTable{kRed, kGreen, kBlue, kBlack, kWhite};
// Top row first.
const std::vector<std::vector<COLORREF>> kPicture{{kRed, kGreen, kBlue, kBlack}, {kWhite, kRed, kGreen, kBlue}};
// kPicture written with kLegend. The two rows differ and neither reads the same backwards, so a
// swapped orientation or a mirrored row changes the text.
const char* const kPictureText = "rgb#\n.rgb\n";

struct Dib {
    std::vector<uint8_t> info;  // header, masks, colour table
    std::vector<uint8_t> bits;
    // The pointer leads into the vector, so it is valid only until info is resized or destroyed.
    const BITMAPINFO* bmi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// A colour missing from kTable gives 0, the same as red. Pictures for the 4- and 8-bit formats
// should therefore keep to the five colours of the table.
size_t index_of(COLORREF c) {
    for (size_t i = 0; i < kTable.size(); ++i)
        if (kTable[i] == c) return i;
    return 0;
}

// Encodes a picture in a DIB: 1/4/8 bits index kTable (DIB_PAL_COLORS: the table holds palette
// indices 0..4), 16 bits 555 or with masks 565, 24 and 32 bits.
Dib make_dib(const std::vector<std::vector<COLORREF>>& pic, int bpp, bool top_down, bool bitfields = false,
             bool pal_colors = false) {
    // The width comes from the first row alone, so the picture must not be empty and its rows must
    // be equally long.
    const int w = int(pic[0].size()), h = int(pic.size());
    Dib d;
    // A negative height marks a top-down bitmap. The colour count stays 0, which means a full
    // table of 2^bpp entries, as built below.
    BITMAPINFOHEADER hdr{sizeof(BITMAPINFOHEADER), w, top_down ? -h : h, 1, WORD(bpp),
                         DWORD(bitfields ? BI_BITFIELDS : BI_RGB), 0, 0, 0, 0, 0};
    const size_t ncolors = bpp <= 8 ? (size_t(1) << bpp) : 0;
    d.info.resize(sizeof hdr);
    std::memcpy(d.info.data(), &hdr, sizeof hdr);
    if (bitfields) {
        // With BI_BITFIELDS three 32-bit masks follow the 40-byte header directly, for red, green
        // and blue: 5, 6 and 5 bits.
        const DWORD masks[3] = {0xf800, 0x07e0, 0x001f};
        d.info.insert(d.info.end(), reinterpret_cast<const uint8_t*>(masks), reinterpret_cast<const uint8_t*>(masks) + 12);
    }
    for (size_t i = 0; i < ncolors; ++i) {
        // For DIB_PAL_COLORS the table holds 16-bit palette indices, low byte first, in place of
        // four-byte colours. Entry i is simply i, so pixel values pass through to the selected
        // palette.
        if (pal_colors) {
            const WORD k = WORD(i);
            d.info.insert(d.info.end(), {uint8_t(k), uint8_t(k >> 8)});
        } else {
            // Entries beyond the five colours are black. The bytes are stored as blue, green, red
            // and an unused zero, the reverse of a COLORREF.
            const COLORREF c = i < kTable.size() ? kTable[i] : 0;
            d.info.insert(d.info.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
        }
    }
    // Rows are padded to 32 bits. Four pixels at 24 bits are 96 bits, exactly 12 bytes; at 4 bits
    // they are 16 bits, which still take 4 bytes.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    // The bits must start at zero, because the 1- and 4-bit cases below OR their pixels into
    // shared bytes.
    d.bits.assign(stride * h, 0);
    for (int y = 0; y < h; ++y) {
        // A bottom-up bitmap stores the last row first. With two rows, picture row 0 goes to
        // stride 1 and row 1 to stride 0.
        uint8_t* row = d.bits.data() + stride * size_t(top_down ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const COLORREF c = pic[size_t(y)][size_t(x)];
            const uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            switch (bpp) {
            // The leftmost pixel takes the highest bit. Only white sets it, so a 1-bit picture
            // does not follow kTable, and its caller must supply the two colours that 0 and 1
            // stand for.
            case 1: row[x / 8] |= uint8_t((c == kWhite ? 1 : 0) << (7 - x % 8)); break;
            // Even columns go to the high half of the byte and odd columns to the low half.
            case 4: row[x / 2] |= uint8_t(index_of(c) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = uint8_t(index_of(c)); break;
            case 16: {
                // Channels are cut to their top bits and shifted into place: full red is 255 >> 3
                // = 31, stored as 0xF800 in the 565 layout and 0x7C00 in 555.
                const uint16_t v = bitfields ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                                             : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 24: row[3 * x] = uint8_t(b), row[3 * x + 1] = uint8_t(g), row[3 * x + 2] = uint8_t(r); break;
            case 32: row[4 * x] = uint8_t(b), row[4 * x + 1] = uint8_t(g), row[4 * x + 2] = uint8_t(r); break;
            }
        }
    }
    return d;
}

// The entries are in the order of kTable, so index i in a DIB_PAL_COLORS table means the same
// colour as entry i of an RGB table. The caller selects the palette and deletes it.
HPALETTE table_palette() {
    struct {
        WORD version, count;
        PALETTEENTRY e[5];
    } lp{0x300, 5, {}};
    for (size_t i = 0; i < 5; ++i) lp.e[i] = {GetRValue(kTable[i]), GetGValue(kTable[i]), GetBValue(kTable[i]), 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

}  // namespace

TEST(GdiDib, EveryDepthAndOrientationDrawsThePicture) {
    // One bit per pixel is left out, because the picture has five colours; the next test covers
    // that depth.
    const struct {
        const char* name;
        int bpp;
        bool bitfields, pal;
    } formats[] = {{"4", 4, false, false},   {"8", 8, false, false},    {"8 palette", 8, false, true},
                   {"16 555", 16, false, false}, {"16 565", 16, true, false}, {"24", 24, false, false},
                   {"32", 32, false, false}};
    for (const auto& f : formats)
        for (bool top_down : {false, true}) {
            SCOPED_TRACE(testing::Message() << f.name << (top_down ? " top-down" : " bottom-up"));
            const Dib d = make_dib(kPicture, f.bpp, top_down, f.bitfields, f.pal);
            Canvas c(4, 2);
            HPALETTE pal = table_palette();
            SelectPalette(c.dc, pal, FALSE);
            // The return value is the number of scan lines used, 2 for both orientations, so the
            // sign of the height must not show in it.
            EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(),
                                    f.pal ? DIB_PAL_COLORS : DIB_RGB_COLORS, SRCCOPY),
                      2);
            EXPECT_EQ(c.picture(kLegend), kPictureText);
            // Selecting the default palette releases pal, which can then be deleted before the
            // next round creates its own.
            SelectPalette(c.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            DeleteObject(pal);
        }
}

TEST(GdiDib, OneBitTakesItsColourTable) {
    const std::vector<std::vector<COLORREF>> pic{{kWhite, kBlack, kBlack, kWhite}};
    for (bool top_down : {false, true}) {
        Dib d = make_dib(pic, 1, top_down);
        // Entries 0 and 1 become blue and red.
        d.info[40] = 255, d.info[41] = 0, d.info[42] = 0;
        // The colour table starts at byte 40, right after the header, with four bytes per entry in
        // the order blue, green, red, unused. Entry 1 thus begins at byte 44 and has its red at
        // byte 46.
        d.info[44] = 0, d.info[45] = 0, d.info[46] = 255;
        Canvas c(4, 1);
        StretchDIBits(c.dc, 0, 0, 4, 1, 0, 0, 4, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
        // White pixels are stored as 1 and so appear red, black ones as 0 and appear blue. The
        // colours come from the table and not from black and white.
        EXPECT_EQ(c.picture(kLegend), "rbbr\n");
    }
}

// Shrink, stretch and mirror of 24-bit and 8-bit pictures, both orientations.
TEST(GdiDib, StretchShrinkAndMirror) {
    // The first four numbers are the destination, the next four the source, and cw by ch is the
    // canvas. A negative width or height mirrors: x = 3 with width -4 fills columns 3 down to 0.
    const struct {
        int x, y, w, h, sx, sy, sw, sh;
        int cw, ch;
        const char* expect;
        bool bottom_up_only;
    } cases[] = {
        {0, 0, 8, 4, 0, 0, 4, 2, 8, 4, "rrggbb##\nrrggbb##\n..rrggbb\n..rrggbb\n", false},  // stretch
        {0, 0, 2, 1, 0, 0, 4, 2, 2, 1, "rb\n", false},                                      // shrink
        {3, 0, -4, 2, 0, 0, 4, 2, 4, 2, "#bgr\nbgr.\n", false},                            // mirror x
        {0, 0, 4, 2, 0, 1, 4, -2, 4, 2, ".rgb\nrgb#\n", false},                            // mirror y
        {0, 0, 4, 1, 0, 1, 4, 1, 4, 1, "rgb#\n", true},  // row 1 counted from the bottom: the top row
    };
    for (int bpp : {8, 24})
        for (bool top_down : {false, true})
            for (const auto& k : cases) {
                // Source row 1 counts from the bottom in a bottom-up bitmap and from the top in a
                // top-down one. The last case would give another row there, which is checked after
                // the loop.
                if (top_down && k.bottom_up_only) continue;
                SCOPED_TRACE(testing::Message() << bpp << (top_down ? " top-down " : " bottom-up ") << k.expect);
                const Dib d = make_dib(kPicture, bpp, top_down);
                Canvas c(k.cw, k.ch);
                // COLORONCOLOR drops surplus pixels instead of combining them. Shrinking 4 x 2 to
                // 2 x 1 thus keeps columns 0 and 2 of the top row, "rb", and yields no colour that
                // is missing from the legend.
                SetStretchBltMode(c.dc, COLORONCOLOR);
                StretchDIBits(c.dc, k.x, k.y, k.w, k.h, k.sx, k.sy, k.sw, k.sh, d.bits.data(), d.bmi(), DIB_RGB_COLORS,
                              SRCCOPY);
                EXPECT_EQ(c.picture(kLegend), k.expect);
            }
    const Dib d = make_dib(kPicture, 24, true);
    Canvas c(4, 1);
    // In the top-down bitmap, source row 1 is the second row of the picture.
    StretchDIBits(c.dc, 0, 0, 4, 1, 0, 1, 4, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(c.picture(kLegend), ".rgb\n");
}

TEST(GdiDib, RasterOperationsApplyToDibs) {
    const Dib d = make_dib({{kWhite, kBlack}}, 24, false);
    Canvas c(2, 1, kRed);
    // SRCAND combines bit by bit: white and red leave red, black and red leave black.
    StretchDIBits(c.dc, 0, 0, 2, 1, 0, 0, 2, 1, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCAND);
    EXPECT_EQ(c.picture(kLegend), "r#\n");
}

// SetDIBitsToDevice draws 1:1 and may get only some scan lines (counted from the bottom).
TEST(GdiDib, SetDIBitsToDeviceWithPartialScans) {
    Dib d = make_dib(kPicture, 24, false);
    Canvas c(4, 2);
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 4, 2, 0, 0, 0, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(c.picture(kLegend), kPictureText);
    c.clear(kWhite);
    // Only scan 1 (the top row), its bits at the start of the buffer.
    const size_t stride = 12;
    // In a bottom-up bitmap scan 0 is the bottom row, so scan 1 begins one stride of 4 * 3 = 12
    // bytes further on. The pointer passed must address the first scan supplied, not scan 0. The
    // destination row without data stays white.
    EXPECT_EQ(SetDIBitsToDevice(c.dc, 0, 0, 4, 2, 0, 0, 1, 1, d.bits.data() + stride, d.bmi(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(c.picture(kLegend), "rgb#\n....\n");
}

TEST(GdiDib, Rle8Unpacks) {
    // Only the header and the colour table of this bitmap are used; its plain pixel data is
    // replaced by run-length codes below.
    Dib d = make_dib({{kRed, kRed, kRed, kRed}, {kRed, kRed, kRed, kRed}}, 8, false);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(d.info.data());
    // Bottom row: 2 x index 0, 2 x index 1; top row absolute 2, 3, 4, 0; end of bitmap.
    d.bits = {2, 0, 2, 1, 0, 0, 0, 4, 2, 3, 4, 0, 0, 1};
    // A pair with a nonzero count is a run. After a zero, 0 ends the line, 1 ends the bitmap, and
    // 3 or more announces that many literal indices. So 2, 0 is two red pixels and 0, 4 is
    // followed by four indices.
    h->biCompression = BI_RLE8;
    // Run-length data has no length that follows from width and height, so the header has to state
    // it.
    h->biSizeImage = DWORD(d.bits.size());
    Canvas c(4, 2);
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(c.picture(kLegend), "b#.r\nrrgg\n");
    // A run that claims more data than there is stops the picture.
    d.bits = {0, 9, 1, 2};
    // The size is lowered along with the data. The code 0, 9 announces nine literal pixels but two
    // bytes follow, and the result must be 0 lines.
    h->biSizeImage = DWORD(d.bits.size());
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0);
}

// A run-length bitmap is decoded only as large as its data can fill: a few bytes claiming a
// picture of 256 million pixels are refused before anything that size is allocated, while a
// picture its runs do fill decodes whatever its size.
TEST(GdiDib, RleLargerThanItsDataIsRefused) {
    // 8-bit run-length rows of index 1: runs of 255 pixels, the rest, end of line; end of bitmap.
    auto runs = [](int w, int h) {
        std::vector<uint8_t> v;
        for (int y = 0; y < h; ++y) {
            // A run's count is one byte, so a row is split into pieces of at most 255. A width of
            // 4096 takes 16 full runs and one of 16 pixels.
            for (int left = w; left > 0; left -= 255) v.insert(v.end(), {uint8_t(std::min(left, 255)), 1});
            v.insert(v.end(), {0, 0});
        }
        v.insert(v.end(), {0, 1});
        return v;
    };
    // The claimed 65536 x 4096 pixels are 268,435,456. runs(64, 4) is 18 bytes and fills only 256
    // of them, so it is refused as well. The 640 x 480 case shows that a modest size is accepted
    // even when no run fills it.
    const struct Case {
        const char* what;
        int w, h;
        std::vector<uint8_t> bits;
        bool decoded;
    } cases[] = {
        {"tiny data, huge picture", 65536, 4096, {0, 1}, false},
        {"a few runs, huge picture", 65536, 4096, runs(64, 4), false},
        {"small picture of end codes only", 640, 480, {0, 1}, true},
        {"large picture its runs fill", 4096, 2048, runs(4096, 2048), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The colour count is 2, so the table takes 8 bytes and the run-length data starts
        // directly behind it. With a count of 0, 256 entries would be expected there.
        BITMAPINFOHEADER hdr{sizeof hdr, c.w, c.h, 1, 8, BI_RLE8, DWORD(c.bits.size()), 0, 0, 2, 0};
        std::vector<uint8_t> packed(sizeof hdr + 8);
        std::memcpy(packed.data(), &hdr, sizeof hdr);
        packed[sizeof hdr + 4] = 0xFF;  // index 1 is blue
        packed.insert(packed.end(), c.bits.begin(), c.bits.end());
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        // The whole block is passed with its length, since a packed DIB has no separate pointer to
        // the bits.
        ASSERT_EQ(vxwin::gdi::packed_dib_pixels(packed.data(), packed.size(), DIB_RGB_COLORS, nullptr, w, h, px, nullptr),
                  c.decoded);
        if (!c.decoded) continue;
        ASSERT_EQ(px.size(), size_t(c.w) * size_t(c.h));
        // A picture of runs is filled; one of end codes only stays at index 0.
        EXPECT_EQ(px.front(), c.bits.size() > 2 ? vxwin::gdi::pixel_from_colorref(kBlue) : 0u);
        // The last pixel must match the first, which shows that the runs reached the far corner of
        // the picture and did not stop part of the way.
        EXPECT_EQ(px.back(), px.front());
    }
}

TEST(GdiDib, DamagedHeadersAreRefused) {
    // Each function spoils a valid 24-bit header in one respect. INT_MIN matters because its sign
    // cannot be reversed in an int, as reading a top-down height requires. The last case sets
    // several fields, since run-length data needs 8 bits and a negative height is what makes it
    // invalid.
    const struct {
        const char* what;
        void (*damage)(BITMAPINFOHEADER&);
    } cases[] = {
        {"header size", [](BITMAPINFOHEADER& h) { h.biSize = 20; }},
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"height INT_MIN", [](BITMAPINFOHEADER& h) { h.biHeight = INT_MIN; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = 1 << 20; }},
        {"bit count", [](BITMAPINFOHEADER& h) { h.biBitCount = 7; }},
        {"planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"bit fields on 24 bits", [](BITMAPINFOHEADER& h) { h.biCompression = BI_BITFIELDS; }},
        {"unknown compression", [](BITMAPINFOHEADER& h) { h.biCompression = 77; }},
        {"top-down RLE", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8, h.biBitCount = 8, h.biHeight = -2; }},
    };
    for (const auto& k : cases) {
        Dib d = make_dib(kPicture, 24, false);
        // The header is changed only after the bitmap is complete, so the pixel data stays that of
        // a proper 4 x 2 picture.
        k.damage(*reinterpret_cast<BITMAPINFOHEADER*>(d.info.data()));
        Canvas c(4, 2);
        EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 4, 2, 0, 0, 4, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS, SRCCOPY), 0)
            << k.what;
        // The white canvas must be untouched: a refusal has to come before the first pixel is
        // drawn.
        EXPECT_EQ(c.picture(kLegend), "....\n....\n") << k.what;
    }
}

TEST(GdiDib, GetDIBitsInSeveralFormats) {
    const Dib d = make_dib(kPicture, 24, false);
    Canvas c(4, 2);
    // The bitmap is never selected into a DC in this test, as SetDIBits and GetDIBits require.
    HBITMAP bm = CreateBitmap(4, 2, 1, 32, nullptr);
    EXPECT_EQ(SetDIBits(c.dc, bm, 0, 2, d.bits.data(), d.bmi(), DIB_RGB_COLORS), 2);

    // BITMAPINFO has room for a single colour. This structure leaves space for the 256 entries of
    // an 8-bit table, or for the three masks of the 16-bit format, which GetDIBits writes behind
    // the header.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    // With no bits pointer and a bit count of 0, the call only describes the bitmap in the header.
    // biSize has to be set beforehand, as it tells which header is supplied.
    EXPECT_NE(GetDIBits(c.dc, bm, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.h.biWidth, 4);
    EXPECT_EQ(info.h.biHeight, 2);
    EXPECT_EQ(info.h.biBitCount, 32);

    for (int bpp : {8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        // The previous round left its masks or colour table here, so everything is cleared before
        // the next format is requested.
        info = {};
        info.h = {sizeof(BITMAPINFOHEADER), 4, -2, 1, WORD(bpp), DWORD(bpp == 16 ? BI_BITFIELDS : BI_RGB), 0, 0, 0, 0, 0};
        // The largest format needs 4 pixels * 4 bytes * 2 rows = 32 bytes, so 64 are enough for
        // all four.
        std::vector<uint8_t> bits(64, 0);
        ASSERT_EQ(GetDIBits(c.dc, bm, 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 2);
        // Drawing what came out gives the picture back.
        Canvas back(4, 2);
        // The output is checked by drawing it, not byte by byte. That leaves the order of the
        // 8-bit colour table open, as long as table and pixels agree.
        StretchDIBits(back.dc, 0, 0, 4, 2, 0, 0, 4, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(back.picture(kLegend), kPictureText);
    }
    DeleteObject(bm);
}

// A DIB section's bits are the picture: drawing changes them, and changes to them show.
TEST(GdiDib, SectionBitsAndDrawingStayInStep) {
    for (int bpp : {8, 32}) {
        SCOPED_TRACE(bpp);
        Dib d = make_dib({{kBlack, kBlack, kBlack}}, bpp, false);
        void* bits = nullptr;
        // The bitmap owns the memory that bits points to. It goes away with DeleteObject, so the
        // pointer must not be used after that.
        HBITMAP bm = CreateDIBSection(nullptr, d.bmi(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bm, nullptr);
        ASSERT_NE(bits, nullptr);
        std::memcpy(bits, d.bits.data(), d.bits.size());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bm);
        RECT r{1, 0, 2, 1};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(dc, &r, red);
        // Drawing may be held back in a batch. The flush makes sure it has reached the memory
        // before the bytes are read directly.
        GdiFlush();
        auto* p = static_cast<uint8_t*>(bits);
        if (bpp == 8) {
            EXPECT_EQ(p[1], 0);  // index of red
            p[2] = 4;            // white
        } else {
            // At 32 bits pixel 1 occupies bytes 4 to 7 as blue, green, red and unused, so red is
            // at 6 and blue at 4. Pixel 2 begins at byte 8.
            EXPECT_EQ(p[6], 255);
            EXPECT_EQ(p[4], 0);
            p[8] = p[9] = p[10] = 255;
        }
        // The white pixel was written straight into the memory, without any GDI call, and GetPixel
        // must still see it. Pixel 0 was touched by neither side and keeps the black copied in at
        // the start.
        EXPECT_EQ(GetPixel(dc, 2, 0), kWhite);
        EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
        DIBSECTION ds{};
        EXPECT_EQ(GetObject(bm, sizeof ds, &ds), int(sizeof ds));
        // The section reports the same address that CreateDIBSection returned, so both refer to
        // one block of memory and not to a copy.
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBmih.biBitCount, bpp);
        SelectObject(dc, old);
        DeleteObject(red);
        DeleteObject(bm);
        DeleteDC(dc);
    }
}

// The test module holds a 2 x 2 24-bit picture: blue, white over red, green.
TEST(GdiDib, LoadBitmapFromModuleResources) {
    HMODULE mod = LoadLibraryA(VX_RESTEST_MODULE);
    ASSERT_NE(mod, nullptr);
    HBITMAP bm = LoadBitmap(mod, MAKEINTRESOURCE(400));
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    GetObject(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    // Row 0 is the top one in a DC, so these four checks also catch a picture loaded upside down.
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(dc, 1, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 0, 1), kRed);
    EXPECT_EQ(GetPixel(dc, 1, 1), kGreen);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The loaded bitmap belongs to the caller and has to be deleted, after the DC has let go of
    // it.
    DeleteObject(bm);
    // An identifier with no bitmap in the module gives a null handle.
    EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(401)), nullptr);
    FreeLibrary(mod);
}
