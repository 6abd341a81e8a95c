// The BMP driver as the kernel loads and runs it on the selected picture frame: import with the
// colour table and name, refusals that leave the frame as it was, export of the frame's picture,
// and the pictures it refuses before asking for a file.

#include <gtest/gtest.h>

#include "bmpcore.h"
#include "drvdesk.h"
#include "raskit.h"

namespace {

// The tests drive the module through exec, where 0 imports and 1 exports. answer_selector sets the
// path before the call, and captions gathers the alerts raised during it.
class BmpDriver : public drvdesk::DriverTest {
protected:
    BmpDriver() : DriverTest("bmp.vxr") {}

    // The frame's first part as a reader's picture.
    ras::Image part_image(uint32_t w, uint32_t h) const
    {
        const Shown s = shown();
        ras::Image img;
        img.width = w, img.height = h, img.esize = s.part_bytes.at(offsetof(BMP, esize));
        // The row width is worked out from the bytes behind the BMP header: 9 rows of 21 one-byte
        // pixels, filled up to 24, make 216 bytes, and 216 / 9 = 24. The height must not be 0.
        img.alignWidth = uint32_t((s.part_bytes.size() - sizeof(BMP)) / h);
        img.rows.assign(s.part_bytes.begin() + sizeof(BMP), s.part_bytes.end());
        img.lut = s.lut;
        return img;
    }
};

TEST_F(BmpDriver, ImportMakesThePartWithItsColourTableAndName)
{
    EXPECT_EQ(name_of_driver(), "Windows Bitmap (BMP)");
    const raskit::Source src = raskit::pattern(21, 9, 200);
    const auto bytes = raskit::convert(src, "ppmtobmp -bpp=8 IN > OUT", "drv8");
    // 41 characters, so the frame's name has to be cut: 31 are kept, up to "fil".
    const std::string name = "a-bitmap-with-a-rather-long-file-name.bmp";
    answer_selector(write(name, bytes));
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(selector_title, "Import Windows Bitmap");
    EXPECT_TRUE(raskit::shows(part_image(21, 9), src));
    EXPECT_EQ(shown().lut.size(), 256u);
    uint32_t w = 0, h = 0;
    int16_t kind = 0;
    pic_info(vxt::data_of(frame_), nullptr, &kind, &w, &h);
    EXPECT_EQ(kind, 17);
    EXPECT_EQ(frame_name(), name.substr(0, 31));
}

TEST_F(BmpDriver, DamagedFilesLeaveTheFrameAsItWas)
{
    const raskit::Source src = raskit::pattern(13, 5, 1000);
    const auto bytes = raskit::convert(src, "ppmtobmp -bpp=24 IN > OUT", "drv24");
    answer_selector(write("first.bmp", bytes));
    ASSERT_EQ(exec(0), 0);
    const Shown before = shown();
    auto cut = bytes;
    // A row is 13 * 3 = 39 bytes and one of filling, so seven bytes take the filling and the last
    // two pixels.
    cut.resize(cut.size() - 7);
    auto lying = bytes;
    // The low half of the offset becomes 65535, while the five rows take just 200 bytes.
    lying[10] = 0xFF, lying[11] = 0xFF;  // data offset past the end
    for (const auto& [file, data] : {std::pair{"cut.bmp", cut}, std::pair{"lying.bmp", lying},
                                     std::pair{"text.bmp", std::vector<uint8_t>{'B', 'M', 'x'}}}) {
        SCOPED_TRACE(file);
        // The alerts are compared as a whole list, so one left from the round before would fail
        // this one.
        captions.clear();
        answer_selector(write(file, data));
        EXPECT_EQ(exec(0), -1);
        EXPECT_EQ(captions, std::vector<std::string>{"Wrong Format"});
        const Shown after = shown();
        EXPECT_EQ(after.part, before.part);
        EXPECT_EQ(after.part_bytes, before.part_bytes);
        EXPECT_EQ(frame_name(), "first.bmp");
    }
    // With no handler to answer the selector exec gives 1, which is distinct from the -1 of a
    // failed import.
    on_dialog = nullptr;
    EXPECT_EQ(exec(0), 1);
}

TEST_F(BmpDriver, ExportWritesTheFramesPictureAndRefusesWhatItCannotWrite)
{
    expect_export_refused("kernel 64", 1);  // no picture yet

    const raskit::Source src = raskit::pattern(13, 5, 1000);
    answer_selector(write("in.bmp", raskit::convert(src, "ppmtobmp -bpp=24 IN > OUT", "drvx")));
    ASSERT_EQ(exec(0), 0);
    const auto out = dir / "out.bmp";
    answer_selector(out);
    ASSERT_EQ(exec(1), 0);
    EXPECT_EQ(selector_title, "Export Windows Bitmap");
    ras::Image back;
    ASSERT_EQ(vxbmp::read_image(raskit::slurp(out), &back), 0);
    EXPECT_TRUE(raskit::shows(back, src));
    EXPECT_EQ(files_in_dir(), 2u);  // nothing left beside

    const struct {
        uint8_t mark, esize;
        const char* alert;
    } refused[] = {{3, 3, "Unsupported Format"}, {0, 2, "Invalid Internal Format"}, {0, 4, "Invalid Internal Format"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.alert);
        patch_part(c.mark, c.esize);
        expect_export_refused(c.alert);
        // Back to the values of the imported 24-bit part, so the next round is refused for its own
        // pair and not for this one.
        patch_part(0, 3);
    }
}

}  // namespace
