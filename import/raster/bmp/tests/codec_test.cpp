// The bitmap reader and writer: files of netpbm's and ImageMagick's making in every header and
// depth they write, the decoders' edge cases on bitmaps laid out here, refusals of damaged and
// lying files, and our files read back by us and by ImageMagick.

#include <gtest/gtest.h>

#include <cstring>

#include "bmpcore.h"
#include "raskit.h"

namespace {

using raskit::Source;

// A Windows bitmap laid out here: 40-byte header, table, data (bottom row first unless topdown).
struct Layout {
    // A negative height marks a top-down bitmap and goes into the header in two's complement, as
    // the -2 of the top-down case below does.
    int32_t width = 5, height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    // Goes to byte 46 of the file as the number of colours in use; 0 leaves the number to the
    // depth, so an 8-bit file then carries 256 entries.
    uint32_t used = 0;
    std::vector<uint8_t> table;  // 4 bytes an entry
    std::vector<uint8_t> data;
    uint32_t gap = 0;            // bytes between table and data
};

// Nothing is padded or checked here: the caller's data must already hold rows filled up to
// multiples of 4 bytes. That lets the tests lay out broken files as easily as good ones.
std::vector<uint8_t> bitmap(const Layout& l)
{
    // 14 bytes of file header and 40 of information header; fields not set below stay 0.
    std::vector<uint8_t> f(54, 0);
    f[0] = 'B', f[1] = 'M';
    ras::wr32(&f[14], 40, false);
    ras::wr32(&f[18], uint32_t(l.width), false);
    ras::wr32(&f[22], uint32_t(l.height), false);
    ras::wr16(&f[26], 1, false);
    ras::wr16(&f[28], l.bits, false);
    ras::wr32(&f[30], l.compression, false);
    ras::wr32(&f[46], l.used, false);
    f.insert(f.end(), l.table.begin(), l.table.end());
    // The filler differs from the pixels used with a gap, so a reader that took the data straight
    // after the table would show 0xEE.
    f.resize(f.size() + l.gap, 0xEE);
    // The offset must be taken after table and gap but before the data: with a 1024-byte table and
    // no gap it is 54 + 1024 = 1078. The file size at byte 2 has to wait until the data is in.
    ras::wr32(&f[10], uint32_t(f.size()), false);
    f.insert(f.end(), l.data.begin(), l.data.end());
    ras::wr32(&f[2], uint32_t(f.size()), false);
    return f;
}

// Turns red, green, blue into the file's order of blue, green, red and a zero byte: {255, 0, 0}
// becomes 0, 0, 255, 0.
std::vector<uint8_t> table_of(std::initializer_list<raskit::Rgb> colours)
{
    std::vector<uint8_t> t;
    for (auto c : colours)
        t.insert(t.end(), {c[2], c[1], c[0], 0});
    return t;
}

// A wrong result code fails the test without stopping it, and the picture comes back in whatever
// state the reader left it.
ras::Image read(const std::vector<uint8_t>& f, int32_t want = 0)
{
    ras::Image img;
    EXPECT_EQ(vxbmp::read_image(f, &img), want);
    return img;
}

TEST(BmpReader, ToolsFilesInEveryHeaderAndDepthShowTheirSource)
{
    const struct {
        const char* tag;
        uint32_t colours;
        const char* command;
        uint32_t header;
    } cases[] = {
        {"pbm_win1", 2, "ppmtobmp -windows -bpp=1 IN > OUT", 40},
        {"pbm_win4", 16, "ppmtobmp -windows -bpp=4 IN > OUT", 40},
        {"pbm_win8", 200, "ppmtobmp -windows -bpp=8 IN > OUT", 40},
        {"pbm_win24", 1000, "ppmtobmp -windows -bpp=24 IN > OUT", 40},
        {"pbm_os2_1", 2, "ppmtobmp -os2 -bpp=1 IN > OUT", 12},
        {"pbm_os2_4", 16, "ppmtobmp -os2 -bpp=4 IN > OUT", 12},
        {"pbm_os2_8", 200, "ppmtobmp -os2 -bpp=8 IN > OUT", 12},
        {"pbm_os2_24", 1000, "ppmtobmp -os2 -bpp=24 IN > OUT", 12},
        {"im_bmp2", 1000, "convert IN bmp2:OUT", 12},
        {"im_bmp3", 1000, "convert IN bmp3:OUT", 40},
        {"im_default", 1000, "convert IN bmp:OUT", 124},
        {"im_default32", 1000, "convert IN -alpha set bmp:OUT", 124},
        {"im_rle8", 200, "convert IN -type palette -compress RLE bmp3:OUT", 40},
        {"im_palette", 200, "convert IN -type palette bmp3:OUT", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // A count above 256 just picks the true-colour width; the pattern then gets 200 colours.
        // Both widths leave rows that need filling: 23 pixels at 8 bits take 23 bytes of 24, 37
        // pixels at 24 bits take 111 of 112.
        const Source s = raskit::pattern(c.colours > 256 ? 37 : 23, 11, c.colours > 256 ? 200 : c.colours);
        const auto file = raskit::convert(s, c.command, c.tag);
        // The check below reads bytes 14 to 17, so a conversion that gave nothing must end the
        // test first.
        ASSERT_GT(file.size(), 18u);
        // The information header begins with its own size: 12 for the OS/2 kind, 40 for the
        // Windows one, 124 for version 5.
        EXPECT_EQ(ras::rd32(&file[14], false), c.header);
        const ras::Image img = read(file);
        EXPECT_TRUE(raskit::shows(img, s));
        if (c.colours == 2) {
            EXPECT_TRUE(img.lut.empty());  // black and white need no table
        } else if (c.colours <= 256) {
            EXPECT_EQ(img.lut.size(), 256u);
        }
    }
}

TEST(BmpReader, TwoColourTablesAndShortTables)
{
    const std::vector<uint8_t> rows = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};  // 4 pixels: 1010 and 0101
    // Without a table a part's 0 bits are black and its 1 bits white. A file with white first
    // therefore has its bits turned over, the unused ones too: 0x50 becomes 0xAF. Red and blue
    // cannot be expressed that way, so their two entries are kept.
    const struct {
        const char* name;
        std::vector<uint8_t> table;
        uint8_t first;  // the part's first byte
        size_t entries;
    } cases[] = {
        {"black white", table_of({{0, 0, 0}, {255, 255, 255}}), 0x50, 0},
        {"white black", table_of({{255, 255, 255}, {0, 0, 0}}), 0xAF, 0},
        {"red blue", table_of({{255, 0, 0}, {0, 0, 255}}), 0x50, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ras::Image img = read(bitmap({4, 2, 1, 0, 2, c.table, rows}));
        EXPECT_EQ(img.esize, 0);
        EXPECT_EQ(img.alignWidth, 4u);
        EXPECT_EQ(img.rows[0], c.first);  // the top row is the file's last
        ASSERT_EQ(img.lut.size(), c.entries);
        if (c.entries) {
            EXPECT_EQ(img.lut[1].blue, 255);
        }
    }
    // 236 colours used: a table of 256, the rest black.
    std::vector<uint8_t> t;
    // Entry i is stored as blue i, green 1, red 2, so the index can be read back from the blue
    // value.
    for (int i = 0; i < 236; ++i)
        t.insert(t.end(), {uint8_t(i), 1, 2, 0});
    // Index 235 is the last entry the file gives; 236 is the first one the reader has to supply.
    const ras::Image img = read(bitmap({3, 1, 8, 0, 236, t, {235, 7, 0, 0}}));
    ASSERT_EQ(img.lut.size(), 256u);
    EXPECT_EQ(img.lut[235].blue, 235);
    EXPECT_EQ(img.lut[235].red, 2);
    EXPECT_EQ(img.lut[236].red + img.lut[255].blue, 0);
}

TEST(BmpReader, FourBitRowsAndRunLengthCodes)
{
    // 4 bits, 5 pixels: every part row has 8 bytes, 5 of them pixels.
    std::vector<uint8_t> t(64, 0);
    // Five pixels take 20 bits, so 3 bytes, filled up to 4. The high half of a byte is the left
    // pixel: 0x12 gives 1, then 2, and the low half of 0x50 lies beyond the width.
    const ras::Image four = read(bitmap({5, 1, 4, 0, 16, t, {0x12, 0x34, 0x50, 0}}));
    EXPECT_EQ(four.alignWidth, 8u);
    EXPECT_EQ(std::vector<uint8_t>(four.rows.begin(), four.rows.end()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));

    std::vector<uint8_t> t256(1024, 0);
    // In the odd absolute case 0, 3 announces the literal pixels 7, 8, 9, a fill byte makes their
    // number even, and 2, 5 adds two fives. In the delta case 0, 2, 2, 0 moves two pixels right,
    // but the end of line after it returns to column 0 of the next row, where 2, 0x33 puts two
    // threes.
    const struct {
        const char* name;
        uint16_t bits;
        int32_t height;
        std::vector<uint8_t> data;
        // A row has 8 bytes for its 5 pixels. The codes fill the bottom row first, so in "rle8 run
        // then end of line" the five ones land in the second half.
        std::vector<uint8_t> rows;  // top first
    } cases[] = {
        {"rle8 run", 8, 1, {3, 0x41, 0, 0, 0, 1}, {0x41, 0x41, 0x41, 0, 0, 0, 0, 0}},
        {"rle8 absolute odd", 8, 1, {0, 3, 7, 8, 9, 0, 2, 5, 0, 1}, {7, 8, 9, 5, 5, 0, 0, 0}},
        {"rle8 end of line twice leaves a row empty", 8, 3, {0, 0, 0, 0, 1, 6, 0, 1},
         {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rle8 run then end of line", 8, 2, {5, 1, 0, 0, 2, 2, 0, 1},
         {2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}},
        {"rle4 alternating run", 4, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1, 0, 0, 0}},
        {"rle4 delta then end of line", 4, 2, {0, 2, 2, 0, 0, 0, 2, 0x33, 0, 1},
         {3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rle4 absolute", 4, 1, {0, 3, 0xAB, 0xC0, 0, 1}, {0xA, 0xB, 0xC, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compression 1 is the run-length code for 8 bits, 2 the one for 4 bits.
        const uint32_t comp = c.bits == 8 ? 1 : 2;
        const ras::Image img = read(bitmap({5, c.height, c.bits, comp, 0, c.bits == 8 ? t256 : t, c.data}));
        EXPECT_EQ(img.rows, c.rows);
    }
}

TEST(BmpReader, SixteenAndThirtyTwoBitsPlainAndWithMasks)
{
    // The plain 16-bit pixel is 0x7C1F: red 31, green 0, blue 31, and 31 must widen to 255. In
    // 5-6-5 the pixel 0x07E0 has its six green bits set, which widen to 255 as well. The masks of
    // the last case swap red and blue against the plain order, so the same bytes 10, 20, 30 show
    // the other way round.
    const struct {
        const char* name;
        uint16_t bits;
        uint32_t compression;
        std::vector<uint8_t> masks;
        std::vector<uint8_t> data;
        raskit::Rgb want;
    } cases[] = {
        {"16 plain 5-5-5", 16, 0, {}, {0x1F, 0x7C, 0, 0}, {255, 0, 255}},
        {"16 masks 5-6-5", 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0xE0, 0x07, 0, 0}, {0, 255, 0}},
        {"32 plain", 32, 0, {}, {10, 20, 30, 0}, {30, 20, 10}},
        {"32 masks", 32, 3, {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, {10, 20, 30, 0}, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The masks go in as the table, since they stand right behind the 40-byte header; the data
        // offset then counts them.
        const ras::Image img = read(bitmap({1, 1, c.bits, c.compression, 0, c.masks, c.data}));
        EXPECT_EQ(img.esize, 3);
        EXPECT_EQ(raskit::colour_at(img, 0, 0), c.want);
    }
}

TEST(BmpReader, DataAtItsOffsetAndDamagedOrLyingFilesRefused)
{
    // A gap between table and data: the data is read where the header says.
    Layout gap{2, 1, 8, 0, 2, table_of({{0, 0, 0}, {9, 9, 9}}), {1, 0, 0, 0}, 10};
    EXPECT_EQ(read(bitmap(gap)).rows[0], 1);

    // Works on its own copy, so good stays whole for the next case. The value is written low byte
    // first, into 4 bytes or, for the depth field, 2.
    auto with = [](std::vector<uint8_t> f, size_t at, uint32_t v, int bytes = 4) {
        for (int i = 0; i < bytes; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
        return f;
    };
    // 54 bytes of headers, 1024 of table and two rows of 5 pixels filled up to 8 make 1094 bytes.
    const auto good = bitmap({5, 2, 8, 0, 0, std::vector<uint8_t>(1024, 0), std::vector<uint8_t>(16, 3)});
    auto cut = good;
    // The byte cut off is filling of the last row, not a pixel, and the file must still be
    // refused.
    cut.resize(cut.size() - 1);
    // The data is a plain end-of-bitmap code, which leaves the negative height as the ground for
    // refusal.
    auto top_rle = bitmap({5, -2, 8, 1, 0, std::vector<uint8_t>(1024, 0), {0, 1}});
    // The huge width makes 2^33 bits a row at 8 bits a pixel, which wraps to 0 in 32-bit
    // arithmetic. 257 colours is one more than 8 bits can index. The run lengths that break off
    // end on a 0 whose second code byte is not there.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"rows cut short", cut},
        {"more colours than the depth has", with(good, 46, 257)},
        {"data offset inside the table", with(good, 10, 60)},
        {"data offset past the end", with(good, 10, uint32_t(good.size() + 1))},
        {"header size 64", with(good, 14, 64)},
        {"zero width", with(good, 18, 0)},
        {"negative width", with(good, 18, uint32_t(-5))},
        {"huge width", with(good, 18, 0x40000000)},
        {"compression 4", with(good, 30, 4)},
        {"rle8 on 4 bits", with(with(good, 30, 1), 28, 4, 2)},
        {"top-down run lengths", top_rle},
        {"run lengths breaking off", bitmap({5, 2, 8, 1, 0, std::vector<uint8_t>(1024, 0), {3, 1, 0}})},
        {"12 bits", with(good, 28, 12, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Image img;
        EXPECT_EQ(vxbmp::read_image(c.file, &img), vxbmp::kWrong);
    }
}

TEST(BmpWriter, WrittenFilesReadBackAndImageMagickAgrees)
{
    const struct {
        const char* name;
        const char* command;
        uint32_t colours;
        uint16_t bits;
    } cases[] = {
        {"1 bit", "ppmtobmp -bpp=1 IN > OUT", 2, 1},
        {"8 bit palette", "ppmtobmp -bpp=8 IN > OUT", 200, 8},
        {"8 bit grey", nullptr, 0, 8},
        {"24 bit", "ppmtobmp -bpp=24 IN > OUT", 1000, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The widths come to 14, 18 and 26 pixels, whose rows of 2, 18 and 78 bytes need filling
        // up to a multiple of 4.
        const Source s = c.colours ? raskit::pattern(3 + 4 * c.bits / 8 + 11, 9, c.colours > 256 ? 200 : c.colours)
                                   : raskit::pattern(19, 9, 100, true);
        const ras::Image img = c.command ? read(raskit::convert(s, c.command, std::string("w_") + c.name[0] + c.name[2]))
                                         : raskit::grey_part(s);
        std::vector<uint8_t> out;
        ASSERT_EQ(vxbmp::bmp_export(ras::view_of(img), out), 0);
        EXPECT_EQ(ras::rd16(&out[28], false), c.bits);
        EXPECT_EQ(ras::rd32(&out[2], false), out.size());
        // Reading our own file back would miss a mistake that reader and writer share; the
        // comparison with the tool's reading below catches it.
        const ras::Image back = read(out);
        EXPECT_TRUE(raskit::shows(back, s));
        EXPECT_TRUE(raskit::shows(img, raskit::read_by_tool(out, "bmp")));
    }
    // A 24-bit picture 3 pixels wide: rows of 9 bytes and 3 of padding.
    ras::Image rgb;
    // A pixel takes 4 bytes, a zero and then red, green, blue, so three pixels make an alignWidth
    // of 12. The writer drops the zero and turns the colours round.
    rgb.width = 3, rgb.height = 1, rgb.alignWidth = 12, rgb.esize = 3;
    rgb.rows = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9};
    std::vector<uint8_t> out;
    ASSERT_EQ(vxbmp::bmp_export(ras::view_of(rgb), out), 0);
    EXPECT_EQ(out.size(), 54u + 12);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.end()), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
    // A 1-bit picture without a table is written with black, white.
    ras::Image bw;
    bw.width = 8, bw.height = 1, bw.alignWidth = 4, bw.esize = 0, bw.rows = {0xF0, 0, 0, 0};
    ASSERT_EQ(vxbmp::bmp_export(ras::view_of(bw), out), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 54, out.begin() + 62), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
    // CMYK, 16-bit and 4-bit parts are not written.
    EXPECT_EQ(vxbmp::check_part(3, 0, true), vxbmp::kCmyk);
    EXPECT_EQ(vxbmp::check_part(2, 0, false), vxbmp::kInternal);
    EXPECT_EQ(vxbmp::check_part(4, 0, false), vxbmp::kInternal);
    EXPECT_EQ(vxbmp::check_part(1, 1, false), vxbmp::kInternal);
}

}  // namespace
