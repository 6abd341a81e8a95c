// The Targa driver as the kernel loads and runs it on the selected picture frame: import with the
// colour table and name, refusals that leave the frame as it was and answer -1, export of the
// frame's picture and the pictures it refuses before asking for a file.

#include <gtest/gtest.h>

#include "drvdesk.h"
#include "raskit.h"
#include "tgacore.h"

namespace {

class TgaDriver : public drvdesk::DriverTest {
protected:
    TgaDriver() : DriverTest("tga.vxr") {}
};

TEST_F(TgaDriver, ImportRefusalsAndExport)
{
    EXPECT_EQ(name_of_driver(), "Targa");
    const raskit::Source src = raskit::pattern(21, 9, 200);
    const auto bytes = raskit::convert(src, "ppmtotga -cmap IN > OUT", "tdrv");
    answer_selector(write("picture.tga", bytes));
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(selector_title, "Import Targa Image");
    const Shown before = shown();
    ras::Image want;
    ASSERT_EQ(vxtga::read_image(bytes, &want), 0);
    EXPECT_EQ(std::vector<uint8_t>(before.part_bytes.begin() + sizeof(BMP), before.part_bytes.end()), want.rows);
    EXPECT_EQ(before.lut.size(), 256u);
    EXPECT_EQ(frame_name(), "picture.tga");

    auto bw = bytes;
    bw[2] = 3;
    auto cut = bytes;
    cut.resize(cut.size() / 2);
    for (const auto& [file, data, alert] :
         {std::tuple{"bw.tga", bw, "Unsupported Targa Format"}, std::tuple{"cut.tga", cut, "Invalid Targa File"}}) {
        SCOPED_TRACE(file);
        captions.clear();
        answer_selector(write(file, data));
        EXPECT_EQ(exec(0), -1);
        EXPECT_EQ(captions, std::vector<std::string>{alert});
        EXPECT_EQ(shown().part_bytes, before.part_bytes);
        EXPECT_EQ(frame_name(), "picture.tga");
    }

    const auto out = dir / "out.tga";
    answer_selector(out);
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(selector_title, "Export Targa Image");
    ras::Image back;
    ASSERT_EQ(vxtga::read_image(raskit::slurp(out), &back), 0);
    EXPECT_TRUE(raskit::shows(back, src));

    // CMYK is refused before a file is asked for.
    patch_part(3, 1);
    expect_export_refused("Unsupported Format");

    // A picture 65536 pixels wide is too big for a Targa file.
    int32_t wide = 0;
    void* p = nullptr;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &wide), 0);
    ASSERT_GE(emm_resz(wide, sizeof(BMP) + 65536, &p), 0);
    static_cast<BMP*>(p)->esize = 1;
    emm_ewrite(wide);
    ASSERT_EQ(pic_set(vxt::data_of(frame_), wide, 65536, 1), 0);
    expect_export_refused("Image Too Big");
}

}  // namespace
