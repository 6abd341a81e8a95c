// The frame module in the program as a new user meets it: its icon on the module bar and its
// "Frames" box open at the start, a line frame drawn with the mouse after choosing Line Frame, and
// a frame copied and pasted through the clipboard box.

#include "modbar.h"
#include "user.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/mbox.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;
using program::modnum;
using program::shot;
using program::top_box;

using program::kFrames;
constexpr uint32_t kClip = vx_fourcc("_CLP");

std::string caption(HWND h)
{
    char s[64] = "";
    GetWindowTextA(h, s, sizeof s);
    return s;
}

using program::page_kinds;

class FrameModule : public program::UserTest {};

TEST_F(FrameModule, ItsIconAndBoxAppearAndLineFrameDrawsALine)
{
    vxtest::in_own_process([&] {
        // The staged setup and its modules, as a fresh installation starts.
        Program p;
        ASSERT_EQ(p.open(""), 0);
        const int num = modnum(kFrames);
        ASSERT_GT(num, 0) << "frames.vxm loaded";
        const int16_t* slots = evn_utmod();
        EXPECT_NE(std::find(slots, slots + 7, num), slots + 7) << "its icon on the module bar";
        uint32_t shown = 0;
        HWND box = top_box(&shown);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(shown, kFrames);
        EXPECT_EQ(caption(box), "Frames");
        EXPECT_TRUE(IsWindowVisible(box));
        shot("frames-start");

        program::command(p, 18);  // New Document
        click_slot(p, kFrames);
        click_box(p, 2 + 16, 62 + 16);  // Line Frame
        EXPECT_EQ(set_mmpb()->ftype, 3);
        EXPECT_EQ(set_mmpb()->femode, 0);
        const std::vector<uint8_t> before = page_kinds();
        HWND doc = program::doc_window();
        RECT r;
        GetClientRect(doc, &r);
        const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
        // One click sets a corner of the band, which follows the pointer to the second click.
        vxwin_input_click(a, VK_LBUTTON);
        p.run_for(300);
        vxwin_input_mouse_move(a.x + 60, a.y + 40);
        p.run_for(100);
        vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);
        p.run_for(300);
        std::vector<uint8_t> after = page_kinds();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), RK_LIF);
        shot("frames-line");
    });
}

// A raster area drawn, copied with the clipboard box's Copy and put back with its Paste: the page
// holds one frame more, of the same kind and place.
TEST_F(FrameModule, CopyAndPasteOfAFrameAddOne)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        click_slot(p, kFrames);
        click_box(p, 39 + 16, 62 + 16);  // Raster Area Frame
        HWND doc = program::doc_window();
        RECT r;
        GetClientRect(doc, &r);
        const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
        for (POINT at : {a, POINT{a.x + 80, a.y + 50}}) {
            vxwin_input_click(at, VK_LBUTTON);
            p.run_for(300);
        }
        const std::vector<uint8_t> drawn = page_kinds();
        ASSERT_EQ(drawn.back(), RK_RAF);

        click_slot(p, kClip);
        uint32_t shown = 0;
        top_box(&shown);
        ASSERT_EQ(shown, kClip) << "the clipboard box";
        click_box(p, 37 + 18, 208 + 18);  // Copy
        EXPECT_EQ(page_kinds(), drawn);
        click_box(p, 37 + 18, 245 + 18);  // Paste
        const std::vector<uint8_t> pasted = page_kinds();
        ASSERT_EQ(pasted.size(), drawn.size() + 1);
        EXPECT_EQ(pasted.back(), RK_RAF);
        shot("frames-pasted");
    });
}

}  // namespace
