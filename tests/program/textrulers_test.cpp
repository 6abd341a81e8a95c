// The text module's box and the rulers of a frame as a user meets them on the sample document:
// the character-set submenu showing the first twelve characters of the font, the frame in ruler
// mode with its first ruler chosen, and a Shift-click on that ruler opening "Ruler Settings",
// whose OK writes the justification chosen there. Compared with checked-in pictures.

#include <string>
#include <vector>

#include "../../modules/text/tests/picture.h"
#include "textuser.h"
#include "vxk/mbox.h"
#include "vxk/text.h"

namespace {

using program::Program;

class TextRulers : public program::UserTest {};

// The justification of the chain's first ruler.
uint16_t first_ruler_just(int32_t hfrh)
{
    int32_t hftx = 0;
    FTX f{};
    uint32_t off = 0;
    uint8_t just[2] = {};
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    EXPECT_EQ(emm_get(hftx, 0, sizeof f, &f), 0);
    EXPECT_EQ(txt_info(f.text, nullptr, &off), 0);
    EXPECT_EQ(emm_get(f.text, off + 6, 2, just), 0);
    return uint16_t(just[0] << 8 | just[1]);
}

TEST_F(TextRulers, TheCharacterSetAndAFrameInRulerMode)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        program::Answers answers;
        const int32_t first = program::text_module_on_sample(p);
        ASSERT_NE(first, 0);
        HWND wh = program::doc_window();

        // The character-set tab of the box: twelve characters from the space on.
        uint32_t shown = 0;
        HWND box = program::top_box(&shown);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(shown, program::kTextModule);
        program::click_box(p, 48, 12);
        program::shot("text_charset");
        kwin::expect_picture(box, "text_charset_box", {RECT{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3}});

        // The right button in the frame shows its rulers; a click on the first band chooses it.
        const RECT b = program::box(first);
        vxwin_input_click(vxwin_client_point(wh, b.left + 20, b.top + 20), VK_RBUTTON);
        program::settle(p);
        vxwin_input_click(vxwin_client_point(wh, b.left + 20, b.top - 5), VK_LBUTTON);
        program::settle(p);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        EXPECT_EQ(info.ruler.hfrh, first) << "the first ruler is chosen";
        EXPECT_EQ(info.ruler.toff, 0);
        program::shot("text_ruler_mode");
        const RECT area{b.left - 4, b.top - 16, b.right + 4, b.top + 6};
        const std::vector<uint32_t> chosen = program::picture(wh, area);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_ruler_mode.png", int(area.right - area.left),
                          int(area.bottom - area.top), chosen);
        // A repaint of the window shows the bands and the mark again.
        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        EXPECT_TRUE(program::picture(wh, area) == chosen);

        // Shift and a click on the chosen ruler: its settings; "&Right" and OK write it.
        ASSERT_NE(first_ruler_just(first), 3);
        answers.then([](HWND d) {
            RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            vxwin_run_until_idle();
            kwin::expect_picture(d, "program_ruler_settings", {});
            SendMessageA(GetDlgItem(d, 8), BM_CLICK, 0, 0);
            vxwin_dialog_press(d, IDOK);
        });
        vxwin_run_for(700);  // not a double click
        vxwin_input_key(VK_LSHIFT, TRUE);
        vxwin_input_click(vxwin_client_point(wh, b.left + 20, b.top - 5), VK_LBUTTON);
        program::settle(p);
        vxwin_input_key(VK_LSHIFT, FALSE);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Ruler Settings"});
        EXPECT_TRUE(answers.all_used());
        EXPECT_EQ(first_ruler_just(first), 3) << "right";
    });
}

}  // namespace
