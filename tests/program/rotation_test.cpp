// A picture turned and masked as a user does it: a TIFF picture (made by ImageMagick) imported into
// a picture frame, Rotation chosen on the module bar, 30 typed as the angle, the mask toggle set
// and Rotate pressed; then Mask chosen and Invert Mask pressed. The window after each step is
// compared with a checked-in picture.

#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/params.h"

namespace {

using program::Program;

constexpr uint32_t kTurn = vx_fourcc("TURN");
constexpr uint32_t kMask = vx_fourcc("MASK");

class Rotation : public program::UserTest {};

TEST_F(Rotation, APictureTurnedWithItsMaskAndTheMaskInverted)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        // The new document's own frame and the picture frame on top.
        const size_t count = program::page_frames().size();
        ASSERT_GE(count, 1u);

        program::click_slot(p, kTurn);
        {
            program::Answers answers;
            answers.then([](HWND d) {
                SetDlgItemTextA(d, 8, "30");
                vxwin_dialog_press(d, IDOK);
            });
            program::click_box(p, 37 + 20, 176 + 10);  // the angle
            EXPECT_EQ(answers.seen().size(), 1u);
        }
        program::click_box(p, 39 + 17, 28 + 16);  // Mask Rotated Image
        dem_markchanged(0, false);                // as just saved
        program::click_box(p, 18, 208 + 18);      // Rotate Image
        p.run_for(300);
        EXPECT_TRUE(dem_ischanged(0)) << "closing would lose the turn without asking";
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_EQ(frames.size(), count) << "the group took the picture's place";
        const int32_t group = frames.back();
        FRH g{};
        ASSERT_EQ(emm_get(group, 0, sizeof g, &g), 0);
        EXPECT_EQ(g.hd.stype, 4) << "a mask group";
        EXPECT_NE(g.hd.gstat & FRH_SELECTED, 0) << "selected in the picture's place";
        program::shot("rotation-masked");
        kwin::expect_picture(doc, "rotation_masked", {RECT{20, 3, 300, 20}});

        program::click_slot(p, kMask);
        dem_markchanged(0, false);
        program::click_box(p, 18, 208 + 18);  // Invert Mask
        p.run_for(300);
        EXPECT_TRUE(dem_ischanged(0)) << "closing would lose the inversion without asking";
        uint32_t n = 0;
        ASSERT_EQ(dsm_lstnum(group, &n), 0);
        EXPECT_EQ(n, 3u) << "the inverting frame joined the group";
        program::shot("rotation-inverted");
        kwin::expect_picture(doc, "rotation_inverted", {RECT{20, 3, 300, 20}});
    });
}

// Two pictures selected together, by a band or by a click and a Shift+click, and turned by 90
// degrees with one Rotate: both are replaced by turned pictures, each selected in its place.
TEST_F(Rotation, EverySelectedPictureOfThePageTurns)
{
    for (const bool band : {true, false})
    vxtest::in_own_process([&] {
        SCOPED_TRACE(band ? "band" : "Shift+click");
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        // A second picture frame below and right of the first, the same picture imported into it.
        program::click_slot(p, program::kFrames);
        program::click_box(p, 39 + 16, 25 + 16);  // Picture Frame
        RECT r;
        GetClientRect(doc, &r);
        const POINT b = vxwin_client_point(doc, r.right / 3 + 160, r.bottom / 3 + 100);
        for (POINT at : {b, POINT{b.x + 120, b.y + 80}}) {
            vxwin_input_click(at, VK_LBUTTON);
            p.run_for(300);
        }
        rasterui::import_file(p, "TIFF 6.0", (dir / "quarters.tif").string());
        const std::vector<int32_t> before = program::page_frames();
        ASSERT_GE(before.size(), 3u);
        const std::vector<int32_t> pictures(before.end() - 2, before.end());
        for (int32_t f : pictures) {
            uint8_t type = 0;
            ASSERT_EQ(dom_frtype(f, &type, nullptr, nullptr), 0);
            ASSERT_EQ(type, RK_BMH);
        }
        // Both selected in the select mode: by a band around them, or the first clicked and the
        // second Shift+clicked.
        set_mmpb()->femode = 1;
        if (band) {
            const POINT from = vxwin_client_point(doc, r.right / 3 - 20, r.bottom / 3 - 20);
            for (POINT at : {from, POINT{b.x + 140, b.y + 100}}) {
                vxwin_input_click(at, VK_LBUTTON);
                p.run_for(300);
            }
        } else {
            vxwin_input_click(vxwin_client_point(doc, r.right / 3 + 40, r.bottom / 3 + 30), VK_LBUTTON);
            p.run_for(300);
            vxwin_input_key(VK_SHIFT, TRUE);
            p.run_for(50);
            vxwin_input_click(POINT{b.x + 60, b.y + 40}, VK_LBUTTON);
            p.run_for(300);
            vxwin_input_key(VK_SHIFT, FALSE);
            p.run_for(50);
        }
        for (int32_t f : pictures) {
            GSH g{};
            ASSERT_EQ(emm_get(f, 0, sizeof g, &g), 0);
            ASSERT_NE(g.gstat & FRH_SELECTED, 0) << "both are selected";
        }

        program::click_slot(p, kTurn);
        {
            program::Answers answers;
            answers.then([](HWND d) {
                SetDlgItemTextA(d, 8, "90");
                vxwin_dialog_press(d, IDOK);
            });
            program::click_box(p, 37 + 20, 176 + 10);  // the angle
            EXPECT_EQ(answers.seen().size(), 1u);
        }
        program::click_box(p, 18, 208 + 18);  // Rotate Image
        p.run_for(300);
        const std::vector<int32_t> after = program::page_frames();
        ASSERT_EQ(after.size(), before.size()) << "each turned picture took its source's place";
        for (size_t i = after.size() - 2; i < after.size(); ++i) {
            EXPECT_NE(after[i], before[i]) << "frame " << i << " was turned";
            FRH t{};
            ASSERT_EQ(emm_get(after[i], 0, sizeof t, &t), 0);
            EXPECT_NE(t.hd.gstat & FRH_SELECTED, 0);
            // 120 x 80 pixels turned by 90 degrees: standing upright.
            EXPECT_GT(t.height, t.width) << "frame " << i;
        }
        program::shot("rotation-two");
        kwin::expect_picture(doc, "rotation_two", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
