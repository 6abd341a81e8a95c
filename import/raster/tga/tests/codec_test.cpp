// The Targa reader and writer: files of netpbm's and ImageMagick's making, raw and run-length,
// mapped and true colour, either row order; packets across rows; refusals of the kinds it does
// not take and of damaged files; our files read back by us and by ImageMagick.

#include <gtest/gtest.h>

#include <algorithm>

#include "raskit.h"
#include "tgacore.h"

namespace {

using raskit::Source;

// A Targa file laid out here.
std::vector<uint8_t> targa(uint8_t type, uint16_t w, uint16_t h, uint8_t bits, std::vector<uint8_t> map,
                           uint8_t entry, std::vector<uint8_t> data, uint8_t descriptor = 0x20)
{
    std::vector<uint8_t> f(18, 0);
    f[1] = map.empty() ? 0 : 1;
    f[2] = type;
    ras::wr16(&f[5], uint16_t(map.size() / (entry ? entry / 8 : 1)), false);
    f[7] = entry;
    ras::wr16(&f[12], w, false);
    ras::wr16(&f[14], h, false);
    f[16] = bits;
    f[17] = descriptor;
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TEST(TgaReader, ToolsFilesShowTheirSource)
{
    const struct {
        const char* tag;
        uint32_t colours;
        const char* command;
        uint8_t type;
    } cases[] = {
        {"pbm_cmap_rle", 200, "ppmtotga -cmap IN > OUT", 9},
        {"pbm_cmap_raw", 200, "ppmtotga -cmap -norle IN > OUT", 1},
        {"pbm_rgb_rle", 1000, "ppmtotga -rgb IN > OUT", 10},
        {"pbm_rgb_raw", 1000, "ppmtotga -rgb -norle IN > OUT", 2},
        // ImageMagick writes the rows in the picture's order and marks the order its orientation
        // attribute names: the fixtures set both.
        {"im_bottom_up", 1000, "convert IN -flip -orient BottomLeft tga:OUT", 2},
        {"im_top_down", 1000, "convert IN -orient TopLeft tga:OUT", 2},
        {"im_rle", 1000, "convert IN -flip -orient BottomLeft -compress RLE tga:OUT", 10},
        {"im_palette", 200, "convert IN -orient TopLeft -type palette tga:OUT", 1},
        {"im_32", 1000, "convert IN -orient TopLeft -alpha set tga:OUT", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const Source s = raskit::pattern(37, 13, c.colours > 256 ? 200 : c.colours);
        const auto file = raskit::convert(s, c.command, c.tag);
        ASSERT_GT(file.size(), 18u);
        EXPECT_EQ(file[2], c.type);
        ras::Image img;
        ASSERT_EQ(vxtga::read_image(file, &img), 0);
        EXPECT_TRUE(raskit::shows(img, s));
        EXPECT_EQ(img.lut.size(), c.type == 1 || c.type == 9 ? 256u : 0u);
    }
}

// ImageMagick's Targa files, raw and run-length, marked bottom-up (its default) or top-down, read
// as ImageMagick reads them when it honours the file's row order, and as netpbm reads them. Its
// default keeps the rows in the picture's order under a bottom-up mark, so a file made from a
// picture without an orientation shows upside down by that mark in every reader that honours it.
TEST(TgaReader, ImageMagicksFilesShowAsItsOwnReadingOrientsThem)
{
    const struct {
        const char* tag;
        const char* command;
        uint8_t type;
        bool top_down;
        bool upside_down;  // the file shows the source picture upside down
    } cases[] = {
        {"im_default", "convert IN tga:OUT", 2, false, true},
        {"im_default_rle", "convert IN -compress RLE tga:OUT", 10, false, true},
        {"im_bottom_up", "convert IN -flip -orient BottomLeft tga:OUT", 2, false, false},
        {"im_bottom_up_rle", "convert IN -flip -orient BottomLeft -compress RLE tga:OUT", 10, false, false},
        {"im_top_down", "convert IN -orient TopLeft tga:OUT", 2, true, false},
        {"im_top_down_rle", "convert IN -orient TopLeft -compress RLE tga:OUT", 10, true, false},
    };
    const Source s = raskit::pattern(37, 13, 200);
    Source flipped = s;
    for (uint32_t y = 0; y < s.h; ++y)
        std::copy_n(&s.px[size_t(s.h - 1 - y) * s.w], s.w, &flipped.px[size_t(y) * s.w]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto file = raskit::convert(s, c.command, c.tag);
        ASSERT_GT(file.size(), 18u);
        ASSERT_EQ(file[2], c.type);
        ASSERT_EQ((file[17] & 0x20) != 0, c.top_down);
        ras::Image img;
        ASSERT_EQ(vxtga::read_image(file, &img), 0);
        EXPECT_TRUE(raskit::shows(img, raskit::read_by_tool(file, "tga", "-auto-orient")));
        EXPECT_TRUE(raskit::shows(img, c.upside_down ? flipped : s));
        const auto tga = raskit::scratch() / (std::string(c.tag) + ".tga");
        const auto ppm = raskit::scratch() / (std::string(c.tag) + ".netpbm.ppm");
        vxtest::write_file(tga, std::string(file.begin(), file.end()));
        ASSERT_EQ(std::system(("tgatoppm '" + tga.string() + "' > '" + ppm.string() + "' 2>/dev/null").c_str()), 0);
        EXPECT_TRUE(raskit::shows(img, raskit::read_by_tool(raskit::slurp(ppm), "ppm")));
    }
}

TEST(TgaReader, PacketsCrossRowsAndStopAtThePicturesEnd)
{
    // 3 x 2 true colour: a run of 4 across the row end, then 2 literal pixels; a run that goes
    // on past the picture is cut there.
    const std::vector<uint8_t> data = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9, 0xFF, 9, 9, 9};
    ras::Image img;
    ASSERT_EQ(vxtga::read_image(targa(10, 3, 2, 24, {}, 0, data), &img), 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7}));
    // Mapped: indices past a short map are black, the map has 256 entries.
    ASSERT_EQ(vxtga::read_image(targa(9, 3, 1, 8, {10, 20, 30}, 24, {0x82, 7}, 0), &img), 0);
    ASSERT_EQ(img.lut.size(), 256u);
    EXPECT_EQ(img.lut[0].red, 30);
    EXPECT_EQ(img.lut[7].red + img.lut[7].green + img.lut[7].blue, 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{7, 7, 7, 0}));
    // Width and height read unsigned: 65535 columns.
    std::vector<uint8_t> wide;
    for (int i = 0; i < 512; ++i)
        wide.insert(wide.end(), {0xFF, 1, 2, 3});
    ASSERT_EQ(vxtga::read_image(targa(10, 65535, 1, 24, {}, 0, wide), &img), 0);
    EXPECT_EQ(img.width, 65535u);
}

TEST(TgaReader, KindsItDoesNotTakeAndDamagedFilesAreRefused)
{
    const std::vector<uint8_t> map(3 * 256, 0), pixels(64, 1);
    auto cut = targa(2, 4, 4, 24, {}, 0, std::vector<uint8_t>(47, 0));
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int32_t want;
    } cases[] = {
        {"type 3 black and white", targa(3, 4, 2, 8, {}, 0, pixels), vxtga::kUnsupported},
        {"type 11", targa(11, 4, 2, 8, {}, 0, pixels), vxtga::kUnsupported},
        {"type 2 of 16 bits", targa(2, 4, 2, 16, {}, 0, pixels), vxtga::kUnsupported},
        {"type 1 with a 16-bit map", targa(1, 4, 2, 8, std::vector<uint8_t>(512, 0), 16, pixels), vxtga::kUnsupported},
        {"type 1 of 4 bits", targa(1, 4, 2, 4, map, 24, pixels), vxtga::kUnsupported},
        {"type 1 of 16 bits", targa(1, 4, 2, 16, map, 24, pixels), vxtga::kUnsupported},
        {"type 2 of 1 bit", targa(2, 4, 2, 1, {}, 0, pixels), vxtga::kUnsupported},
        {"type 7", targa(7, 4, 2, 8, {}, 0, pixels), vxtga::kInvalid},
        {"type 1 without a map", targa(1, 4, 2, 8, {}, 0, pixels), vxtga::kInvalid},
        {"no width", targa(2, 0, 2, 24, {}, 0, pixels), vxtga::kInvalid},
        {"no height", targa(2, 4, 0, 24, {}, 0, pixels), vxtga::kInvalid},
        {"raw rows cut short", cut, vxtga::kInvalid},
        {"packets end early", targa(10, 4, 4, 24, {}, 0, {0x8F, 1, 2}), vxtga::kInvalid},
        {"map past the end", targa(1, 4, 2, 8, {}, 0, {}), vxtga::kInvalid},
        {"header cut", {0, 0, 2, 0, 0}, vxtga::kInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Image img;
        auto file = c.file;
        if (std::string(c.name) == "map past the end")
            file[1] = 1, file[5] = 0xFF, file[7] = 24;
        EXPECT_EQ(vxtga::read_image(file, &img), c.want);
    }
}

TEST(TgaWriter, WrittenFilesReadBackAndImageMagickAgrees)
{
    const struct {
        const char* name;
        uint32_t colours;
    } cases[] = {{"8 bit palette", 200}, {"8 bit grey", 0}, {"24 bit", 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Source s = c.colours ? raskit::pattern(29, 9, c.colours > 256 ? 200 : c.colours) : raskit::pattern(29, 9, 100, true);
        ras::Image img;
        if (c.colours) {
            const auto file = raskit::convert(s, c.colours > 256 ? "ppmtotga -rgb IN > OUT" : "ppmtotga -cmap IN > OUT", "tw");
            ASSERT_EQ(vxtga::read_image(file, &img), 0);
        } else {
            img = raskit::grey_part(s);
        }
        std::vector<uint8_t> out;
        ASSERT_EQ(vxtga::export_tga(ras::view_of(img), out), 0);
        EXPECT_EQ(out[0], 23);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&out[18])), "Velmora Exported Targa");
        EXPECT_EQ(out[17], 0x20);
        ras::Image back;
        ASSERT_EQ(vxtga::read_image(out, &back), 0);
        EXPECT_TRUE(raskit::shows(back, s));  // a grey picture comes back colour-mapped
        EXPECT_EQ(back.lut.size(), img.esize == 1 ? 256u : 0u);
        EXPECT_TRUE(raskit::shows(back, raskit::read_by_tool(out, "tga")));
    }
    EXPECT_EQ(vxtga::check_picture(3, true, 10, 10), vxtga::kFormat);
    EXPECT_EQ(vxtga::check_picture(0, false, 10, 10), vxtga::kFormat);
    EXPECT_EQ(vxtga::check_picture(3, false, 65536, 10), vxtga::kTooBig);
    EXPECT_EQ(vxtga::check_picture(1, false, 65535, 65535), 0);
}

}  // namespace
