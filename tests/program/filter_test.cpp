// Image filters as a user applies them: a TIFF picture (made by ImageMagick) imported into a
// picture frame, Rastique chosen on the module bar, the four filter plug-ins added from the module
// folder through Add Filter's file selector, Sharpen picked in the list and applied through its
// dialog, and Bitmap Information opened on the sharpened picture. The box with the filters'
// buttons, the document window and the information dialog with its histogram are compared with
// checked-in pictures.

#include <filesystem>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Program;

constexpr uint32_t kFlt = vx_fourcc("_FLT");
constexpr int kSelectorName = 101;

class Filters : public program::UserTest {};

// The picture's first part as stored.
std::vector<uint8_t> pixels_of(int32_t hfrh)
{
    int32_t hbmh = 0, part = 0;
    uint32_t size = 0;
    EXPECT_EQ(dom_frdata(hfrh, &hbmh), 0);
    EXPECT_EQ(emm_get(hbmh, sizeof(BMH), 4, &part), 0);
    EXPECT_EQ(emm_size(part, &size), 0);
    std::vector<uint8_t> v(size);
    EXPECT_EQ(emm_get(part, 0, size, v.data()), 0);
    return v;
}

TEST_F(Filters, SharpenAppliedFromTheBoxAndTheBitmapInformation)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        const int32_t picture = frames.back();
        const std::vector<uint8_t> imported = pixels_of(picture);

        program::click_slot(p, kFlt);
        {
            // The module folder typed into the selector, then the four plug-ins named there.
            program::Answers answers;
            std::string title;
            answers.then([&](HWND d) {
                char s[64] = "";
                GetWindowTextA(d, s, sizeof s);
                title = s;
                SetDlgItemTextA(d, kSelectorName, VX_STAGE_DIR "/MODULES");
                vxwin_dialog_press(d, IDOK);
                vxwin_run_until_idle();
                SetDlgItemTextA(d, kSelectorName, "effect.vpf emboss.vpf generic.vpf sharpen.vpf");
                vxwin_dialog_press(d, IDOK);
            });
            program::click_box(p, 18, 208 + 18);  // Add Filter
            EXPECT_TRUE(answers.all_used());
            EXPECT_EQ(title, "Load Filter");
        }
        program::click_box(p, 60, 25 + 18);  // the first row: sharpen, the last one chosen
        p.pump();
        program::shot("filter-box");
        kwin::expect_picture(program::top_box(), "filter_box", {RECT{0, 0, 200, 20}});

        {
            program::Answers answers;
            std::string title;
            answers.then([&](HWND d) {
                char s[64] = "";
                GetWindowTextA(d, s, sizeof s);
                title = s;
                SetDlgItemTextA(d, 15, "40");  // the percentage
                vxwin_dialog_press(d, 11);     // OK
            });
            program::click_box(p, 74 + 18, 208 + 18);  // Apply Filter
            p.run_for(300);
            EXPECT_TRUE(answers.all_used());
            EXPECT_EQ(title, "Sharpen/Unsharpen Filter");
        }
        EXPECT_NE(pixels_of(picture), imported) << "sharpened";
        program::shot("filter-sharpened");
        kwin::expect_picture(doc, "filter_sharpened", {RECT{20, 3, 300, 20}});

        {
            program::Answers answers;
            answers.then([&](HWND d) {
                vxwin_run_until_idle();
                program::shot("filter-information");
                kwin::expect_picture(d, "filter_information", {RECT{0, 0, 400, 20}});
                vxwin_dialog_press(d, IDOK);
            });
            program::click_box(p, 37 + 18, 245 + 18);  // Bitmap Information
            p.run_for(300);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Bitmap Information"});
        }
    });
}

// Apply Filter on a picture frame that holds no picture yet: the kernel's "Frame Empty" alert, and
// no filter dialog after it.
TEST_F(Filters, AnEmptyPictureFrameIsRefusedBeforeTheDialog)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        rasterui::new_picture_frame(p);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(dom_echeck(frames.back()), 1) << "drawn, nothing imported";

        program::click_slot(p, kFlt);
        {
            program::Answers answers;
            answers.then([&](HWND d) {
                SetDlgItemTextA(d, kSelectorName, VX_STAGE_DIR "/MODULES");
                vxwin_dialog_press(d, IDOK);
                vxwin_run_until_idle();
                SetDlgItemTextA(d, kSelectorName, "sharpen.vpf");
                vxwin_dialog_press(d, IDOK);
            });
            program::click_box(p, 18, 208 + 18);  // Add Filter
            EXPECT_TRUE(answers.all_used());
        }
        // The filter just added comes selected.
        program::Answers answers;
        std::string text;
        answers.then([&](HWND d) {
            char s[256] = "";
            GetDlgItemTextA(d, 100, s, sizeof s);
            text = s;
            program::shot("filter-frame-empty");
            kwin::expect_picture(d, "filter_frame_empty", {RECT{0, 0, 400, 20}});
            vxwin_dialog_press(d, IDOK);
        });
        program::click_box(p, 74 + 18, 208 + 18);  // Apply Filter
        p.run_for(300);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Frame Empty"}) << "no filter dialog after it";
        EXPECT_EQ(text, "The selected frame contains no data. Unable to proceed.");
        EXPECT_EQ(dom_echeck(frames.back()), 1);
    });
}

}  // namespace
