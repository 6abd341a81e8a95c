// A drop capital as a user makes it on the sample document, the program started with its staged
// setup: the text module chosen on the first frame, the first two characters of its first paragraph
// marked with Shift and the cursor keys, "Drop Cap Settings" in the Tools box answered with a
// capital spanning three lines; and in the chain's second frame, a paragraph's first character
// marked there. The frames are compared with checked-in pictures.

#include <string>
#include <vector>

#include "../../modules/text/tests/picture.h"
#include "textuser.h"
#include "vxk/chain.h"
#include "vxk/format.h"
#include "vxk/mbox.h"
#include "vxk/text.h"

namespace {

using program::Program;

class DropCap : public program::UserTest {};

// The Tools tab, then "Drop Cap Settings", its dialog given the answer: the captions seen.
std::vector<std::string> drop_cap_settings(Program& p, program::Answers::Answer answer)
{
    program::Answers answers;
    program::click_box(p, 21, 12);
    answers.then(std::move(answer));
    program::click_box(p, 2 + 2 * 37 + 16, 25 + 3 * 37 + 16);
    program::settle(p);
    return answers.seen();
}

TEST_F(DropCap, TheFirstParagraphOfTheSampleGetsADropCapital)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
        ASSERT_NE(first, 0);
        HWND wh = program::doc_window();

        // The cursor stands at the first character: Shift and Right twice mark two.
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.cursor.hfrh, first);
        const int32_t at = info.cursor.toff;
        const std::string before = program::text_stream(info.htxt);
        ASSERT_GE(uint8_t(before[size_t(at)]), 32);
        ASSERT_GE(uint8_t(before[size_t(at) + 1]), 32);
        p.key(VK_LSHIFT, true);
        p.press(VK_RIGHT);
        p.press(VK_RIGHT);
        p.key(VK_LSHIFT, false);
        program::settle(p);
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.blstart.toff, at);
        ASSERT_EQ(info.blend.toff, at + 2);

        // Relative size, three lines.
        EXPECT_EQ(drop_cap_settings(p,
                                    [](HWND d) {
                                        SendMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);
                                        SetDlgItemTextA(d, 6, "3");
                                        vxwin_dialog_press(d, IDOK);
                                    }),
                  std::vector<std::string>{"Drop Cap Parameters"});

        const std::string after = program::text_stream(info.htxt);
        ASSERT_EQ(after.size(), before.size() + 26);
        EXPECT_EQ(uint8_t(after[size_t(at)]), CC_STYLE);
        EXPECT_EQ(uint8_t(after[size_t(at) + 6]), CC_RESVD1) << "the drop-cap code";
        EXPECT_EQ(after.substr(size_t(at) + 20, 2), before.substr(size_t(at), 2));
        EXPECT_EQ(uint8_t(after[size_t(at) + 22]), CC_STYLE);

        // The frame drawn anew.
        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        program::shot("text_dropcap");
        const RECT b = program::box(first);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_dropcap.png", int(b.right - b.left),
                          int(b.bottom - b.top), program::picture(wh, b));
    });
}

// The second frame of the staged sample's chain: two clicks into a paragraph's first line (the
// first only enters the frame), Home, Shift+Right, Drop Cap Settings with its defaults: the style
// in force there stands before the frame's start, and the drop capital is made and drawn.
TEST_F(DropCap, AParagraphInTheChainsSecondFrameGetsADropCapital)
{
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
        ASSERT_NE(first, 0);
        int32_t second = 0;
        ASSERT_EQ(pip_next(first, &second, nullptr), 0);
        ASSERT_NE(second, 0);
        HWND wh = program::doc_window();

        // A line of the second frame that begins a paragraph, below the frame's first line.
        LDS head{};
        const std::vector<LDSD> lines = program::line_records(second, &head);
        const LDSD* para = nullptr;
        for (size_t i = 1; i < lines.size() && !para; ++i)
            if (lines[i].flags & LF_PARASTART)
                para = &lines[i];
        ASSERT_NE(para, nullptr);
        const int32_t at = head.txtstart + para->tindex;
        const std::string before = program::frame_stream(second);
        FRH fr{};
        ASSERT_EQ(emm_get(second, 0, sizeof fr, &fr), 0);
        const RECT b = program::box(second);
        const int y = b.top + int((int64_t(para->lsize.y) + para->lsize.h / 2) * (b.bottom - b.top) / fr.height);
        for (int click = 0; click < 2; ++click) {
            vxwin_input_click(vxwin_client_point(wh, b.left + 30, y), VK_LBUTTON);
            program::settle(p);
        }
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.cursor.hfrh, second) << "the cursor in the second frame";
        p.press(VK_HOME);
        p.key(VK_LSHIFT, true);
        p.press(VK_RIGHT);
        p.key(VK_LSHIFT, false);
        program::settle(p);
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.blstart.hfrh, second);
        ASSERT_EQ(info.blstart.toff, at) << "the paragraph's first character marked";
        ASSERT_LT(info.blstart.soff, head.txtstart) << "its style stands before the frame";

        EXPECT_EQ(drop_cap_settings(p, program::press(IDOK)), std::vector<std::string>{"Drop Cap Parameters"});

        // The capital's style, the drop-cap code holding the character, the paragraph's style again.
        const std::string after = program::frame_stream(second);
        ASSERT_EQ(after.size(), before.size() + 26);
        EXPECT_EQ(uint8_t(after[size_t(at)]), CC_STYLE);
        EXPECT_EQ(uint8_t(after[size_t(at) + 6]), CC_RESVD1) << "the drop-cap code";
        EXPECT_EQ(after[size_t(at) + 20], before[size_t(at)]);
        EXPECT_EQ(uint8_t(after[size_t(at) + 21]), CC_STYLE);
        EXPECT_GE(txt_tcheck(info.htxt), 0);

        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        program::shot("text_dropcap_second");
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_dropcap_second.png", int(b.right - b.left),
                          int(b.bottom - b.top), program::picture(wh, b));
    });
}

// Two words typed into a new frame, marked back with Shift+Home and made a drop capital with the
// dialog's defaults: the capital is wider than the frame, and it is set whole, past the frame's
// edge, its blank kept (broken there, the blank became a line end among the characters the code
// counts, and the document could no longer be saved).
TEST_F(DropCap, ADropCapitalWiderThanItsFrameKeepsItsTextSound)
{
    const std::string saved = (vxtest::shared_dir() / "fair.vdk").string();
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        ASSERT_NE(program::typing_frame(p, 60, 40), 0);
        vxwin_input_text("Spring fair");
        program::settle(p);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        const std::string before = program::text_stream(info.htxt);
        const size_t at = before.find("Spring fair");
        ASSERT_NE(at, std::string::npos);
        p.key(VK_LSHIFT, true);
        p.press(VK_HOME);
        p.key(VK_LSHIFT, false);
        program::settle(p);
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.blstart.toff, int32_t(at));
        ASSERT_EQ(info.blend.toff, int32_t(at + 11));

        EXPECT_EQ(drop_cap_settings(p, program::press(IDOK)), std::vector<std::string>{"Drop Cap Parameters"});
        const std::string after = program::text_stream(info.htxt);
        ASSERT_EQ(after.size(), before.size() + 26);
        EXPECT_EQ(uint8_t(after[at + 6]), CC_RESVD1) << "the drop-cap code";
        EXPECT_EQ(after.substr(at + 20, 11), "Spring fair");
        EXPECT_EQ(txt_tcheck(info.htxt), 0);
        InvalidateRect(program::doc_window(), nullptr, TRUE);
        p.pump();
        program::shot("text_dropcap_wide");

        program::Answers answers;
        answers.then(program::type_name(saved));
        program::command(p, 25);  // Save Document As
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Save Document As..."});
        EXPECT_TRUE(std::filesystem::exists(saved));
    });
}

}  // namespace
