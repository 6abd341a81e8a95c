// Every picture driver on files whose headers claim 16000 x 16000 pixels in a few dozen bytes:
// each refuses them with its alert for a damaged file, before it makes the picture (the process's
// peak memory grows by less than 16 MB), and the frame keeps its picture and name. Pictures made
// by ImageMagick and cut short are refused as well.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "claims.h"
#include "drvdesk.h"
#include "vxk/picture.h"

namespace {

class DamagedPicture : public drvdesk::DriverTest, public ::testing::WithParamInterface<const char*> {
protected:
    DamagedPicture() : DriverTest(GetParam()) {}

    // A 3 x 2 grey picture of its own in the frame, named, for the refusals to leave alone.
    void SetUp() override
    {
        DriverTest::SetUp();
        int32_t part = 0;
        void* p = nullptr;
        ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
        ASSERT_GE(emm_resz(part, sizeof(BMP) + 8, &p), 0);
        static_cast<BMP*>(p)->esize = 1;
        std::memcpy(static_cast<uint8_t*>(p) + sizeof(BMP), "\x10\x20\x30\0\x40\x50\x60\0", 8);
        ASSERT_EQ(emm_ewrite(part), 0);
        ASSERT_EQ(pic_set(vxt::data_of(frame_), part, 3, 2), 0);
        set_frame_name("mine.tif");
    }
};

TEST_P(DamagedPicture, ClaimsBeyondTheFileAreRefusedBeforeThePictureIsMade)
{
    // The first refusal loads what any dialog needs; its memory is no picture's.
    answer_selector(write("warm", {'x'}));
    exec(0);
    const Shown before = shown();
    for (const claims::File& c : claims::files()) {
        if (std::string(c.driver) != GetParam())
            continue;
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.bytes.size(), 200u);
        captions.clear();
        answer_selector(write(c.name, {c.bytes.begin(), c.bytes.end()}));
        claims::reset_peak();
        const int64_t start = claims::peak_kb();
        EXPECT_EQ(exec(0), -1);
        EXPECT_LT(claims::peak_kb() - start, 16 * 1024);
        EXPECT_EQ(captions, std::vector<std::string>{c.alert});
        const Shown after = shown();
        EXPECT_EQ(after.part, before.part);
        EXPECT_EQ(after.part_bytes, before.part_bytes);
        EXPECT_EQ(frame_name(), "mine.tif");
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DamagedPicture,
                         ::testing::Values("tiff.vxr", "bmp.vxr", "tga.vxr", "esm.vxr", "psd.vxr", "pcd.vir"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3) + "_" + std::to_string(info.index); });

}  // namespace

namespace {

// Pictures made by ImageMagick and cut short, from within the header to within the last quarter: each
// driver refuses what it cannot decode with one alert and leaves the frame's picture and name as
// they were; none answers done with a picture it did not read, or fails without a word.
class CutPicture : public DamagedPicture {};

TEST_P(CutPicture, IsRefusedWithAnAlertAndTheFrameKeepsItsPicture)
{
    const std::string driver = GetParam();
    const std::string ext = driver.substr(0, driver.find('.'));
    const auto whole = dir / ("whole." + ext);
    const std::string make = "convert -size 64x48 gradient:red-blue -depth 8 -type TrueColor " + ext + ":" + whole.string();
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string bytes = vxtest::read_file(whole);
    ASSERT_GT(bytes.size(), 200u);
    answer_selector(write("warm", {'x'}));
    exec(0);
    const Shown before = shown();
    {
        // Whole, the picture comes in: what is cut below is a file the driver reads.
        captions.clear();
        answer_selector(write("whole2." + ext, {bytes.begin(), bytes.end()}));
        EXPECT_EQ(exec(0), 0);
        EXPECT_EQ(captions, std::vector<std::string>{});
        EXPECT_EQ(info(), (Info{64, 48, info().kind}));
        set_frame_name("mine.tif");
        ASSERT_NE(shown().part_bytes, before.part_bytes);
    }
    const Shown whole_shown = shown();
    for (const size_t cut : {size_t(20), bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4}) {
        SCOPED_TRACE(std::to_string(cut) + " of " + std::to_string(bytes.size()) + " bytes");
        captions.clear();
        answer_selector(write("cut." + ext, {bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)}));
        EXPECT_EQ(exec(0), -1);
        ASSERT_EQ(captions.size(), 1u);
        EXPECT_FALSE(captions[0].empty());
        EXPECT_EQ(shown().part_bytes, whole_shown.part_bytes);
        EXPECT_EQ(frame_name(), "mine.tif");
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, CutPicture, ::testing::Values("tiff.vxr", "bmp.vxr", "tga.vxr", "psd.vxr"),
                         [](const auto& info) { return std::string(info.param).substr(0, 3); });

}  // namespace
