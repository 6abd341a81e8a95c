// A text macro as a user makes one on the sample document, the program started with its staged
// setup: a typed word marked with a double click, "Define Macro" from the text macros tab of the
// text module's box with F7 as its key, and the macro put in at the cursor by the macro prefix
// (Ctrl+M) and F7.

#include <string>

#include "textuser.h"
#include "vxk/text.h"

namespace {

using program::Program;
using program::settle;

class TextMacros : public program::UserTest {};

// The edited text's readable characters, the formatter's line ends as spaces.
std::string edited_words()
{
    MXFP_LE_INFO info{};
    EXPECT_EQ(txt_einfo(&info), 0);
    std::string w;
    uint8_t* p = nullptr;
    uint32_t size = 0, off = 0;
    if (!info.htxt || x_txtinfo(info.htxt, &p, &size, &off, 0) < 0)
        return w;
    for (uint32_t at = 0; at < size;) {
        if (p[at] >= 32 || p[at] == CC_SEOL)
            w += p[at] == CC_SEOL ? ' ' : char(p[at]);
        const int32_t n = p[at] >= 32 ? 1 : txt_fskip(p + at);
        at += uint32_t(n > 0 ? n : 1);
    }
    emm_eread(info.htxt);
    return w;
}

TEST_F(TextMacros, AMarkedWordDefinedAsAMacroComesBackByItsKey)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        program::Answers answers;
        const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
        ASSERT_NE(first, 0);
        HWND wh = program::doc_window();
        const RECT b1 = program::box(first);

        const POINT at_start = vxwin_client_point(wh, b1.left + 1, b1.top + 6);
        vxwin_input_click(at_start, VK_LBUTTON);
        settle(p);
        vxwin_input_text("Velmora ");
        settle(p);
        const std::string typed = edited_words();
        ASSERT_EQ(typed.find("Velmora "), 0u) << typed.substr(0, 40);
        const POINT on_word = vxwin_client_point(wh, b1.left + 12, b1.top + 6);
        vxwin_input_click(on_word, VK_LBUTTON);
        vxwin_input_click(on_word, VK_LBUTTON);
        settle(p);

        // The text macros tab, then "Define Macro": named, F7, the block's text.
        answers.then([](HWND d) {
            SetDlgItemTextA(d, 36, "Brand");
            SendMessageA(GetDlgItem(d, 16), BM_CLICK, 0, 0);
            vxwin_dialog_press(d, 46);
        });
        program::click_box(p, 95, 12);
        program::click_box(p, 18, 263);
        settle(p);
        ASSERT_TRUE(answers.all_used()) << "Define Macro opened";
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Define Macro"});
        int32_t hml = 0;
        uint32_t n = 0;
        ASSERT_EQ(dom_maclh(&hml), 0);
        ASSERT_EQ(dsm_lstnum(hml, &n), 0);
        ASSERT_EQ(n, 1u);

        // Back to the start of the frame; the prefix, then the macro's key.
        vxwin_input_click(at_start, VK_LBUTTON);
        settle(p);
        // Ctrl is read as it is held when the key is taken, so it stays down until then.
        vxwin_input_key(VK_CONTROL, TRUE);
        vxwin_input_key('M', TRUE);
        p.pump();
        vxwin_input_key('M', FALSE);
        vxwin_input_key(VK_CONTROL, FALSE);
        p.pump();
        program::tap(VK_F7);
        settle(p);
        EXPECT_EQ(edited_words(), "Velmora " + typed);
    });
}

}  // namespace
