// The ESM reader and writer: headers of each version with their tone curves, rows of each depth,
// files too short for their rows refused, and our files read back.

#include <gtest/gtest.h>

#include <cstring>

#include "esmcore.h"
#include "raskit.h"

namespace {

// An ESM file laid out here: header (with the extended one for version 4), then data.
std::vector<uint8_t> esm(uint16_t w, uint16_t h, uint16_t depth, uint16_t version, std::vector<uint8_t> data,
                         uint16_t head_size = 0)
{
    std::vector<uint8_t> f(version > 3 ? 812 : 44, 0);
    std::memcpy(f.data(), "TMS", 4);
    const uint16_t words[] = {head_size ? head_size : uint16_t(f.size()), w, h, depth, 0, 0, 0, 0, 0, version, 72, 72};
    for (size_t i = 0; i < std::size(words); ++i)
        ras::wr16(&f[4 + 2 * i], words[i], true);
    if (version > 3)
        for (int t = 0; t < 3; ++t)
            for (int i = 0; i < 256; ++i)
                f[36 + 256 * size_t(t) + size_t(i)] = uint8_t(255 - i + t);
    else
        std::memset(&f[28], 0x5A, 16);  // version 3: offsets 28 to 43 mean nothing
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TEST(EsmReader, DepthsVersionsAndToneCurves)
{
    ras::Image img;
    // 24 bits, 2 x 2: 12 bytes become 16, the first pixel expanded like the others.
    ASSERT_EQ(vxesm::read_image(esm(2, 2, 24, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), &img), 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12}));
    EXPECT_TRUE(img.tones.empty());
    // 1 bit: black in the file is 0 in the part.
    ASSERT_EQ(vxesm::read_image(esm(8, 1, 1, 3, {0xFF, 0x0F, 0, 0}), &img), 0);
    EXPECT_EQ(img.esize, 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{0x00, 0xF0, 0xFF, 0xFF}));

    const struct {
        uint16_t depth;
        size_t tables;
    } v4[] = {{8, 1}, {24, 3}, {1, 0}};
    for (const auto& c : v4) {
        SCOPED_TRACE(c.depth);
        ASSERT_EQ(vxesm::read_image(esm(4, 1, c.depth, 4, std::vector<uint8_t>(16, 7)), &img), 0);
        ASSERT_EQ(img.tones.size(), c.tables);
        for (size_t t = 0; t < c.tables; ++t)
            EXPECT_EQ(img.tones[t][10], uint8_t(245 + t));
    }
    // The extended header as read.
    vxesm::ESM_HEADERTYP head{};
    vxesm::ESM_NEWHEADER ext{};
    const auto v4file = esm(4, 1, 24, 4, std::vector<uint8_t>(12, 7));
    ASSERT_EQ(vxesm::open_esm(v4file, &head, &img, &ext), 0);
    EXPECT_EQ(head.version, 4);
    EXPECT_EQ(ext.blue_tab[10], 247);
    // The data begins at head_size, wherever that is.
    auto far = esm(4, 1, 8, 3, {0, 0, 0, 0, 1, 2, 3, 4}, 48);
    ASSERT_EQ(vxesm::read_image(far, &img), 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The last row may lack its padding.
    ASSERT_EQ(vxesm::read_image(esm(3, 2, 8, 3, {1, 2, 3, 9, 5, 6, 7}), &img), 0);
    EXPECT_EQ(img.rows, (std::vector<uint8_t>{1, 2, 3, 9, 5, 6, 7, 0}));
}

TEST(EsmReader, DamagedFilesAreRefused)
{
    auto tms1 = esm(4, 1, 8, 3, {1, 2, 3, 4});
    tms1[3] = 1;
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int32_t want;
    } cases[] = {
        {"TMS and 1", tms1, vxesm::kInvalid},
        {"head_size below the header", esm(4, 1, 8, 3, {1, 2, 3, 4}, 40), vxesm::kInvalid},
        {"head_size below the extended header", esm(4, 1, 8, 4, {1, 2, 3, 4}, 100), vxesm::kInvalid},
        {"head_size past the end", esm(4, 1, 8, 3, {1, 2, 3, 4}, 60000), vxesm::kInvalid},
        {"no width", esm(0, 1, 8, 3, {1, 2, 3, 4}), vxesm::kInvalid},
        {"no height", esm(4, 0, 8, 3, {1, 2, 3, 4}), vxesm::kInvalid},
        {"header cut", {'T', 'M', 'S', 0, 0, 44}, vxesm::kInvalid},
        {"16 bits", esm(4, 1, 16, 3, {1, 2, 3, 4}), vxesm::kRead},
        // Rows the file cannot hold are damage, however much the header claims.
        {"grey rows cut", esm(4, 3, 8, 3, {1, 2, 3, 4, 5, 6}), vxesm::kRead},
        {"colour rows cut", esm(2, 2, 24, 3, std::vector<uint8_t>(11, 1)), vxesm::kRead},
        {"bilevel rows cut", esm(17, 2, 1, 3, std::vector<uint8_t>(5, 1)), vxesm::kRead},
        {"16000 x 16000 in 40 bytes", esm(16000, 16000, 8, 4, std::vector<uint8_t>(40, 1)), vxesm::kRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Image img;
        EXPECT_EQ(vxesm::read_image(c.file, &img), c.want);
    }
    // Sizes are unsigned: 40000 pixels wide reads.
    ras::Image wide;
    EXPECT_EQ(vxesm::read_image(esm(40000, 1, 8, 3, std::vector<uint8_t>(40000, 1)), &wide), 0);
    EXPECT_EQ(wide.width, 40000u);
}

TEST(EsmWriter, RoundTripsLayoutAndRefusals)
{
    const struct {
        const char* name;
        raskit::Source src;
        uint16_t depth;
    } cases[] = {
        {"1 bit", raskit::pattern(21, 5, 2), 1},
        {"8 bit grey", raskit::pattern(21, 5, 100, true), 8},
        {"24 bit", raskit::pattern(21, 5, 200), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ras::Image img;
        if (c.depth == 8) {
            img = raskit::grey_part(c.src);
        } else {
            ASSERT_EQ(vxesm::read_image(esm(21, 5, c.depth, 3, std::vector<uint8_t>(21 * 5 * 3)), &img), 0);  // the part's shape
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < 21; ++x) {
                    uint8_t* row = img.rows.data() + size_t(y) * img.alignWidth;
                    const auto px = c.src.at(x, y);
                    if (c.depth == 1)
                        row[x / 8] = uint8_t(px[0] ? row[x / 8] | 0x80 >> x % 8 : row[x / 8] & ~(0x80 >> x % 8));
                    else
                        std::memcpy(row + 4 * x + 1, px.data(), 3);
                }
        }
        std::vector<uint8_t> out;
        ASSERT_EQ(vxesm::esm_exp(ras::view_of(img), 300, 150, out), 0);
        EXPECT_EQ(ras::rd16(&out[4], true), 812);
        EXPECT_EQ(ras::rd16(&out[10], true), c.depth);
        EXPECT_EQ(ras::rd16(&out[22], true), 1);
        EXPECT_EQ(ras::rd16(&out[24], true), 300);
        EXPECT_EQ(ras::rd16(&out[32], true), 4);  // the last line
        EXPECT_EQ(out[36 + 256 + 77], 77);        // identity curves
        ras::Image back;
        ASSERT_EQ(vxesm::read_image(out, &back), 0);
        EXPECT_TRUE(raskit::shows(back, c.src));
    }
    // A grey picture of 3 x 1 pixels: the header, then one padded row.
    ras::Image grey = raskit::grey_part(raskit::pattern(3, 1, 100, true));
    std::vector<uint8_t> out;
    ASSERT_EQ(vxesm::esm_exp(ras::view_of(grey), 72, 72, out), 0);
    EXPECT_EQ(out.size(), 816u);

    EXPECT_EQ(vxesm::depth_of(1, false, true, 3, 3), -vxesm::kPalette);
    EXPECT_EQ(vxesm::depth_of(0, false, true, 3, 3), -vxesm::kDuochrome);
    EXPECT_EQ(vxesm::depth_of(3, true, false, 3, 3), -vxesm::kCmyk);
    EXPECT_EQ(vxesm::depth_of(1, false, false, 65526, 3), -vxesm::kTooLarge);
    EXPECT_EQ(vxesm::depth_of(3, false, false, 65525, 65535), 24);
    EXPECT_EQ(vxesm::default_name("PHOTO.TIF"), "PHOTO.ESM");
    EXPECT_EQ(vxesm::default_name("NONAME.___"), "NONAME.ESM");
    EXPECT_EQ(vxesm::default_name("a.b.c"), "a.b.ESM");
}

}  // namespace
