// The Photo CD driver as the kernel loads and runs it: the "Import Photo CD® Image" dialog with
// the resolutions the image holds, the choice remembered (the largest held when it is not), each
// colour format as its part, and cancelling, a resolution not held and a file of another kind
// leaving the frame as it was, the last two saying why.

#include <cstring>

#include "drvdesk.h"
#include "raskit.h"
#include "photocd.h"
#include "vxwin/gdi.h"

namespace {

constexpr int kRes = 100, kTrue = 200, kColours = 201, kGrey = 202;

class PcdDriver : public drvdesk::DriverTest {
protected:
    PcdDriver() : DriverTest("pcd.vir") {}

    // An Image Pac of ImageMagick's writing, whole or cut after Base/4.
    static const std::vector<uint8_t>& pac(bool whole = true)
    {
        static const std::vector<uint8_t> full = [] {
            raskit::Samples s{768, 512, 3, std::vector<uint8_t>(768 * 512 * 3)};
            for (size_t k = 0; k < s.px.size(); ++k)
                s.px[k] = uint8_t(k % 3 == 0 ? k / 3 % 768 / 3 : k % 3 == 1 ? k / 2304 / 2 : 90);
            return raskit::slurp(raskit::run_convert("'" + raskit::write_pnm(s, "pcdsrc.ppm").string() + "'",
                                           raskit::scratch() / "driver.pcd"));
        }();
        static const std::vector<uint8_t> cut(full.begin(), full.begin() + 23 * 2048 + 384 * 256 * 3 / 2);
        return whole ? full : cut;
    }

    // The dialog's state as it opened, then the given buttons pressed and OK.
    struct Seen {
        std::vector<bool> enabled;
        int res = -1, colour = -1;
    };
    std::function<void(HWND)> choose(Seen* seen, std::vector<int> buttons, int end = IDOK)
    {
        return [seen, buttons, end](HWND dlg) {
            for (int k = 0; k < 6; ++k) {
                seen->enabled.push_back(IsWindowEnabled(GetDlgItem(dlg, kRes + k)));
                if (IsDlgButtonChecked(dlg, kRes + k) == BST_CHECKED)
                    seen->res = k;
            }
            for (int b = kTrue; b <= kGrey; ++b)
                if (IsDlgButtonChecked(dlg, b) == BST_CHECKED)
                    seen->colour = b;
            for (int b : buttons)
                SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(b, BN_CLICKED), LPARAM(GetDlgItem(dlg, b)));
            vxwin_dialog_press(dlg, end);
        };
    }

    // What the library decodes, as the part holds it: rows top first, padded to 4 bytes.
    static std::vector<uint8_t> expected(int16_t res, int16_t format, std::vector<RDEF>* lut = nullptr)
    {
        std::vector<uint8_t> dib;
        EXPECT_EQ(photocd::decode_dib(pac(), res, format, &dib), 0);
        BITMAPINFOHEADER h{};
        std::memcpy(&h, dib.data(), sizeof h);
        const uint32_t w = uint32_t(h.biWidth), ht = uint32_t(h.biHeight);
        const uint32_t dibRow = (w * h.biBitCount / 8 + 3) & ~3u, partRow = h.biBitCount == 8 ? dibRow : 4 * w;
        const uint8_t* table = dib.data() + sizeof h;
        const uint8_t* src = table + 4 * h.biClrUsed;
        std::vector<uint8_t> rows(size_t(partRow) * ht);
        for (uint32_t y = 0; y < ht; ++y) {
            const uint8_t* s = src + size_t(ht - 1 - y) * dibRow;
            uint8_t* d = &rows[size_t(y) * partRow];
            if (h.biBitCount == 8)
                std::memcpy(d, s, dibRow);
            else
                for (uint32_t x = 0; x < w; ++x)
                    d[4 * x + 1] = s[3 * x + 2], d[4 * x + 2] = s[3 * x + 1], d[4 * x + 3] = s[3 * x];
        }
        if (lut)
            for (int k = 0; k < 256; ++k)
                lut->push_back(RDEF{0, 0, table[4 * k + 2], table[4 * k + 1], table[4 * k]});
        return rows;
    }
};

TEST_F(PcdDriver, TheDialogOffersWhatTheImageHoldsAndRemembersTheChoice)
{
    Seen first, second;
    answer_selector(write("short.pcd", pac(false)), {choose(&first, {kRes + 1, kGrey})});
    ASSERT_EQ(exec(0), 0);
    EXPECT_EQ(first.enabled, (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(first.res, 1);  // Base, remembered at first, is not held: the largest that is
    EXPECT_EQ(first.colour, kTrue);
    expect_part(expected(2, photocd::kGrey), 1);  // grey has no colour table
    EXPECT_EQ(frame_name(), "short.pcd");

    answer_selector(write("whole.pcd", pac()), {choose(&second, {kRes, kColours})});
    ASSERT_EQ(exec(0), 0);
    EXPECT_EQ(second.enabled, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(second.res, 1);
    EXPECT_EQ(second.colour, kGrey);
    std::vector<RDEF> lut;
    const auto colours = expected(1, photocd::kColours, &lut);
    ASSERT_EQ(lut.size(), 256u);
    expect_part(colours, 1, lut);
    EXPECT_EQ(info(), (Info{192, 128, 17}));
}

TEST_F(PcdDriver, OkAtOnceOnAnImageWithoutBaseImportsItsLargestImage)
{
    Seen seen;
    answer_selector(write("short.pcd", pac(false)), {choose(&seen, {})});
    ASSERT_EQ(exec(0), 0);
    EXPECT_TRUE(captions.empty());
    EXPECT_EQ(seen.res, 1);
    expect_part(expected(2, photocd::kTrueColour), 3);
    EXPECT_EQ(info(), (Info{384, 256, '0'}));
}

TEST_F(PcdDriver, TrueColourGivesThirtyTwoBitPixels)
{
    Seen seen;
    answer_selector(write("base.pcd", pac()), {choose(&seen, {kRes + 1, kTrue})});
    ASSERT_EQ(exec(0), 0);
    expect_part(expected(2, photocd::kTrueColour), 3);
}

TEST_F(PcdDriver, CancelAWrongIndexAndAnotherKindOfFileLeaveTheFrameAsItWas)
{
    Seen seen;
    answer_selector(write("first.pcd", pac()), {choose(&seen, {kRes})});
    ASSERT_EQ(exec(0), 0);
    const Shown before = shown();
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        std::vector<int> buttons;
        int end;
        int32_t result;
        std::vector<std::string> alerts;
    } cases[] = {
        {"cancel.pcd", pac(), {kRes + 1}, IDCANCEL, 1, {}},
        {"index.pcd", pac(false), {kRes + 3}, IDOK, -1, {"Resolution Not Available"}},  // Base x 4: not held
        {"text.pcd", std::vector<uint8_t>(60000, 'x'), {}, IDOK, -1, {"Invalid File Format"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captions.clear();
        Seen dummy;
        answer_selector(write(c.name, c.file), {choose(&dummy, c.buttons, c.end)});
        EXPECT_EQ(exec(0), c.result);
        EXPECT_EQ(captions, c.alerts);
        const Shown after = shown();
        EXPECT_EQ(after.part, before.part);
        EXPECT_EQ(after.part_bytes, before.part_bytes);
        EXPECT_EQ(frame_name(), "first.pcd");
    }
}

}  // namespace
