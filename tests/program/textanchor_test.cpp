// A frame anchored in text as a user does it on the sample document, with the staged setup: the
// cursor put into the first text frame, "Insert Frame" of the text module's tools pressed, the
// picture frame above it chosen with the frame module's rectangle, and "Insert Frame" pressed again. The frame
// leaves the page and stands in the text, which makes room for it.

#include <filesystem>
#include <string>
#include <vector>

#include "../../modules/text/tests/picture.h"
#include "textuser.h"
#include "vxk/frames.h"
#include "vxk/text.h"

namespace {

using program::Program;
using program::settle;

class TextAnchor : public program::UserTest {};

uint8_t type_of(int32_t hfrh)
{
    uint8_t type = 0;
    dom_frtype(hfrh, &type, nullptr, nullptr);
    return type;
}

// How many frame codes the text of a text frame holds.
int frame_codes(int32_t hfrh)
{
    const std::string s = program::frame_stream(hfrh);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    int n = 0;
    for (size_t at = 0; at < s.size();) {
        if (p[at] == CC_FRAME)
            ++n;
        const int32_t k = p[at] >= 32 ? 1 : txt_fskip(p + at);
        at += size_t(k > 0 ? k : 1);
    }
    return n;
}

TEST_F(TextAnchor, APictureFrameChosenWithTheFrameModuleGoesIntoTheText)
{
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        ASSERT_GT(program::modnum(program::kTextModule), 0) << "text.vxm in the staged setup";
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        ASSERT_EQ(frame_codes(first), 0);

        HWND wh = program::doc_window();
        program::select_frame(first);
        program::click_slot(p, program::kTextModule);
        settle(p);
        const RECT b = program::box(first);
        // The picture frame straight above the chain's first frame.
        int32_t picture = 0;
        for (int32_t f : program::page_frames()) {
            const RECT q = program::box(f);
            if (q.left == b.left && q.bottom <= b.top && (!picture || q.bottom > program::box(picture).bottom))
                picture = f;
        }
        ASSERT_NE(picture, 0);
        ASSERT_NE(type_of(picture), RK_FTX);
        vxwin_input_click(vxwin_client_point(wh, b.left + 2, b.top + 3), VK_LBUTTON);
        settle(p);

        // The tools tab; "Insert Frame", the frame, "Insert Frame" again.
        program::click_box(p, 22, 12);
        program::click_box(p, 18, 226);
        settle(p);
        const RECT pb = program::box(picture);
        // The frame module's rectangle: a click before the frame's corner and one behind the other.
        vxwin_input_click(vxwin_client_point(wh, pb.left - 3, pb.top - 3), VK_LBUTTON);
        settle(p);
        vxwin_input_click(vxwin_client_point(wh, pb.right + 3, pb.bottom + 3), VK_LBUTTON);
        settle(p);
        program::shot("anchor-chosen");
        program::click_box(p, 18, 226);
        settle(p);
        program::shot("anchor-inserted");

        int16_t anchored = 0;
        ASSERT_EQ(fre_anchored(picture, &anchored), 0);
        EXPECT_NE(anchored, 0) << "the frame stands in the text";
        EXPECT_EQ(frame_codes(first), 1);
        // The chain with the frame in its text, as the window shows it.
        const RECT area{b.left - 2, b.top - 2, b.right + 2, b.bottom + 2};
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_anchor.png", int(area.right - area.left),
                          int(area.bottom - area.top), program::picture(wh, area));
    });
}

}  // namespace
