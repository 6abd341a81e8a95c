// The staged bitmap-EPS driver on the kernel's document desk: a Photoshop file's picture into the
// selected picture frame, its clipping path as a mask group when asked for, and refused files.

#include "drvdesk.h"

#include <cstring>

#include "vxk/pages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 4 x 2 grey picture in binary rows, with a clipping path when mask is above 2.
Bytes photoshop(int mask, bool path = true)
{
    // Four bytes a row need no padding, so the raster must equal this string byte for byte.
    const std::string data = "\x10\x20\x30\x40\x50\x60\x70\x80";
    std::string f = "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: Adobe Photoshop Version 5.0\r\n%ImageData: 4 2 8 1 0 " +
                    std::to_string(mask) + " 1 \"beginimage\"\r\n";
    // The path's lowest x is 0.1 and its highest y 0.9; with y turned over both give 1638, the
    // corner the mask test expects.
    if (path)
        f += "newpath 0.100000 0.200000 m 0.900000 0.200000 l 0.500000 0.900000 l closepath clip\r\n";
    f += "%%BeginBinary: 8\r\nbeginimage\r\n" + data + "\r\n%%EndBinary\r\n";
    return Bytes(f.begin(), f.end());
}

class EpsDriver : public drvdesk::DriverTest {
protected:
    EpsDriver() : DriverTest("epsimport.vir", MK_IRASTER) {}

    // The frames of the page in list order. The tests compare the count before and after an import
    // and look at the last entry.
    std::vector<int32_t> page_frames() const
    {
        std::vector<int32_t> v;
        uint32_t n = 0;
        EXPECT_EQ(dsm_lstnum(page_sub(), &n), 0);
        for (uint32_t i = 0; i < n; ++i) {
            int32_t f = 0;
            EXPECT_EQ(dsm_lstsub(page_sub(), i, &f), 0);
            v.push_back(f);
        }
        return v;
    }
    // The file chosen, then the further alerts answered in turn by their buttons.
    int32_t import(const std::string& name, const Bytes& bytes, std::vector<int16_t> buttons = {})
    {
        // Captions and presses are shared with the alert handling, so both are set anew for an
        // import and a test sees just the alerts of its last one.
        captions.clear();
        presses = std::move(buttons);
        // The selector's answer has to be in place before exec, which asks for the file.
        answer_selector(write(name, bytes));
        return exec(0);
    }
    void SetUp() override
    {
        DriverTest::SetUp();
        press_in_turn();
    }
};

TEST_F(EpsDriver, APictureAndItsPathAsAMaskGroup)
{
    const size_t before = page_frames().size();
    // Kept to show at the end that the import leaves the user's frame kind as it was.
    const int16_t kind = set_mmpb()->ftype;
    ASSERT_EQ(import("photo.eps", photoshop(3), {1, 2}), 0);  // Import the mask, optimise for None
    EXPECT_EQ(captions, (std::vector<std::string>{"Import Mask?", "Optimize Image"}));
    EXPECT_EQ(name_of_driver(), "Adobe Photoshop EPS Import");
    expect_part({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, 1);
    const std::vector<int32_t> frames = page_frames();
    ASSERT_EQ(frames.size(), before) << "the group took the picture's place";
    const int32_t g = frames.back();
    GSH hd{};
    ASSERT_EQ(emm_get(g, 0, sizeof hd, &hd), 0);
    EXPECT_EQ(hd.type, RK_FRH);
    EXPECT_EQ(hd.stype, 4);
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(g, &n), 0);
    // The group holds the picture and the frame of the path, though the page itself counts no
    // frame more.
    ASSERT_EQ(n, 2u);
    int32_t first = 0, second = 0;
    dsm_lstsub(g, 0, &first);
    dsm_lstsub(g, 1, &second);
    EXPECT_EQ(first, frame_) << "the picture first";
    uint8_t type = 0, stype = 0;
    int32_t hogr = 0;
    ASSERT_EQ(dom_frtype(second, &type, &stype, &hogr), 0);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(hogr, &size), 0);
    // The object starts with an OGR and a VOH; being larger than both shows that something follows
    // them.
    ASSERT_GT(size, sizeof(OGR) + sizeof(VOH));
    VOH v;
    ASSERT_EQ(emm_get(hogr, sizeof(OGR), sizeof v, &v), 0);
    // 0.1 of 16384 is 1638.4, rounded to 1638.
    EXPECT_EQ(v.xpos, 1638);  // the path's box
    EXPECT_EQ(v.ypos, 1638);
    EXPECT_EQ(set_mmpb()->ftype, kind) << "the frame kind the user had";
}

TEST_F(EpsDriver, NoGroupWithoutAPathOrWhenSkipped)
{
    const size_t before = page_frames().size();
    // None of these reaches the "Optimize Image" alert. In the last case the path is in the file,
    // but a mask number of 2 keeps the question from being asked.
    const struct {
        const char* name;
        Bytes file;
        std::vector<int16_t> buttons;
        std::vector<std::string> alerts;
    } cases[] = {
        {"skipped", photoshop(3), {2}, {"Import Mask?"}},
        {"no path", photoshop(3, false), {}, {}},
        {"no mask announced", photoshop(2), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(import("photo.eps", c.file, c.buttons), 0);
        EXPECT_EQ(captions, c.alerts);
        EXPECT_EQ(page_frames().size(), before);
        EXPECT_EQ(page_frames().back(), frame_);
    }
}

TEST_F(EpsDriver, RefusedFilesKeepThePicture)
{
    // A picture has to be in the frame first, or there would be nothing for the refusals to keep.
    ASSERT_EQ(import("first.eps", photoshop(0)), 0);
    // The two calls build equal files, and both temporaries live until the string is made.
    std::string cmyk(reinterpret_cast<const char*>(photoshop(0).data()), photoshop(0).size());
    // One pixel in four channels needs 4 of the 8 data bytes, so the size check passes and the
    // missing separation module is what stops the import.
    cmyk.replace(cmyk.find("4 2 8 1 0"), 9, "1 1 8 4 0");
    expect_refused({
        {"other.eps", Bytes{'%', '!', 'P', 'S', '\n', '%', '%', 'C', 'r', 'e', 'a', 't', 'o', 'r', ':', ' ', 'X', '\n'},
         "Invalid Format"},
        {"jpeg.eps", [] {
             std::string s(reinterpret_cast<const char*>(photoshop(0).data()), photoshop(0).size());
             // Turning format 1 into 3 is enough: read_pshead answers kJpeg before it looks for
             // the marker or the pixels.
             s.replace(s.find(" 1 \"beginimage"), 3, " 3 ");
             return Bytes(s.begin(), s.end());
         }(), "Unsupported Compression"},
    });
    // A CMYK picture without the separation module: Cancel keeps the picture.
    EXPECT_EQ(import("cmyk.eps", Bytes(cmyk.begin(), cmyk.end()), {2}), -1);
    // One caption means that the import ended at this alert, with button 2.
    EXPECT_EQ(captions, std::vector<std::string>{"CYMK-Separated Image"});
}

}  // namespace
