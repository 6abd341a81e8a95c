// The raster drivers' common frame on the kernel's desk: naming a frame in each variant, files
// written beside the chosen one, and a picture read for a writer with its tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "module_stubs.h"  // the frame links the module dispatcher
#include "rasdrv.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxtest/support.h"

namespace {

// Runs the raster frame helpers against a real document: each test starts with an empty picture
// frame on an open page and its own temporary folder. Naming is checked by reading the frame's
// stored record back, file replacement by the contents and number of files in the folder, and
// picture reading by building a small part and colour table in the store and opening them as a
// writer would.
class RasterFrame : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        open_doc();
        frame_ = vxt::make_frame(page_sub(), 0, 0, 100000, 100000, RK_BMH);
    }
    // The name sits behind the frame header and its nsub four-byte handles, and counts only when
    // bit 0x80 of sstat is set. Without the bit the object must end right there, so a name cleared
    // by flag alone shows as "(bytes left)".
    std::string name() const
    {
        FRH f{};
        EXPECT_EQ(emm_get(frame_, 0, sizeof f, &f), 0);
        uint32_t size = 0;
        emm_size(frame_, &size);
        const uint32_t at = uint32_t(sizeof f + 4 * f.nsub);
        if (!(f.hd.sstat & 0x80))
            return size == at ? "(none)" : "(bytes left)";
        std::string s(size - at, '\0');
        emm_get(frame_, at, uint32_t(s.size()), s.data());
        return s.back() == '\0' ? s.c_str() : "(unterminated)";
    }
    int32_t frame_ = 0;
    vxtest::TempDir dir;
};

TEST_F(RasterFrame, FrameNamesByVariant)
{
    const std::string forty = "0123456789012345678901234567890123456789";
    const std::string path = "C:\\pictures\\" + forty;
    const struct {
        ras::FrameName v;
        std::string given, want;
    } cases[] = {
        {ras::FrameName::A, path, forty.substr(0, 31)},
        {ras::FrameName::A, "plain.tif", "plain.tif"},
        {ras::FrameName::A, "/home/u/x.tif", "x.tif"},
        {ras::FrameName::B, path, path},
        {ras::FrameName::C, path, forty},
        {ras::FrameName::A, "", "(none)"},
    };
    // The cases share one frame, so each name replaces the one before; the empty name comes last
    // and must remove both the flag and the 40 characters stored by variant C.
    for (const auto& c : cases) {
        std::string given = c.given;
        EXPECT_EQ(ras::set_frame_name(frame_, given.c_str(), c.v), 0);
        EXPECT_EQ(name(), c.want) << c.given;
        EXPECT_EQ(given, c.given) << "the caller's string stays whole";
    }
}

TEST_F(RasterFrame, WritingBesideReplacesTheFileOnlyWhenAllIsWritten)
{
    const auto file = dir / "picture.tif";
    vxtest::write_file(file, "old");
    const std::string path = file.string();
    // The callback's status decides the outcome: four bytes are written before it reports a full
    // disk, yet the old contents must survive.
    EXPECT_EQ(ras::write_beside(path.c_str(), [](int fh) {
        fim_fwrite(fh, 4, "half");
        return FIM_EFULL;
    }), FIM_EFULL);
    EXPECT_EQ(vxtest::read_file(file), "old");
    // A count of 1 means only picture.tif is left, with no partial file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(ras::write_beside(path.c_str(), [](int fh) { return fim_fwrite(fh, 3, "new"); }), 0);
    EXPECT_EQ(vxtest::read_file(file), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    const auto fresh = dir / "fresh.tif";
    EXPECT_EQ(ras::write_beside(fresh.string().c_str(), [](int fh) { return fim_fwrite(fh, 1, "x"); }), 0);
    EXPECT_EQ(vxtest::read_file(fresh), "x");
}

TEST_F(RasterFrame, APictureForAWriterHasItsTablesOrTheIdentity)
{
    const int32_t hbmh = vxt::data_of(frame_);
    ras::Picture none;
    EXPECT_EQ(none.open(hbmh), PIC_EPART);

    int32_t hbmp = 0;
    void* p = nullptr;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &hbmp), 0);
    // Five one-byte pixels are padded to a row of 8 bytes, hence 24 bytes for three rows.
    ASSERT_GE(emm_resz(hbmp, sizeof(BMP) + 8 * 3, &p), 0);  // 5 x 3 pixels of 8 bits
    static_cast<BMP*>(p)->esize = 1;
    for (int i = 0; i < 24; ++i)
        static_cast<uint8_t*>(p)[sizeof(BMP) + size_t(i)] = uint8_t(i);
    emm_ewrite(hbmp);
    ASSERT_EQ(pic_set(hbmh, hbmp, 5, 3), 0);
    int32_t hlut = 0;
    ASSERT_EQ(ras::make_colour_table({RDEF{0, 0, 1, 2, 3}, RDEF{0, 0, 4, 5, 6}}, &hlut), 0);
    ASSERT_GE(dsm_link(hlut, hbmh), 0);

    ras::Picture pic;
    ASSERT_EQ(pic.open(hbmh), 0);
    EXPECT_EQ(pic.width, 5u);
    EXPECT_EQ(pic.height, 3u);
    EXPECT_EQ(pic.alignWidth, 8u);
    // Row 2 starts at byte 2 * 8 = 16, so its second pixel holds 17; a stride of 5 would give 11.
    EXPECT_EQ(pic.row(2)[1], 17);
    ASSERT_EQ(pic.lut.size(), 2u);
    EXPECT_EQ(pic.lut[1].blue, 6);
    EXPECT_FALSE(pic.has_tone);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(pic.tone[c][200], 200);
}

}  // namespace
