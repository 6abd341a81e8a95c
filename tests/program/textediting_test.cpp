// Editing text in the sample document as a user does: a paragraph typed into the first text frame,
// a word chosen with a double click, dragged into the next frame of the chain, cut there and
// pasted back through the clipboard. The marked word and the result are compared with checked-in
// pictures of the frames.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../modules/text/tests/picture.h"
#include "importuser.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/chain.h"
#include "vxk/clipboard.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/geometry.h"
#include "vxk/macro.h"
#include "vxk/measure.h"
#include "vxk/params.h"
#include "vxk/pages.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/window.h"

namespace {

using program::box;
using program::picture;
using program::Program;
using program::settle;
using program::show_chain;

// The edited text, the block's offsets and the cursor's.
struct Marks {
    std::string text;
    int32_t from = -1, to = -1, cursor = -1;
};
Marks marks()
{
    MXFP_LE_INFO info{};
    EXPECT_EQ(txt_einfo(&info), 0);
    Marks m;
    if (!info.htxt)
        return m;
    uint8_t* p = nullptr;
    uint32_t size = 0, off = 0;
    if (x_txtinfo(info.htxt, &p, &size, &off, 0) >= 0) {
        m.text.assign(reinterpret_cast<const char*>(p), size);
        emm_eread(info.htxt);
    }
    if (info.blstart.hfrh) {
        m.from = info.blstart.toff;
        m.to = info.blend.toff;
    }
    m.cursor = info.cursor.hfrh ? info.cursor.toff : -1;
    return m;
}

using program::words;

// A command of the clipboard box, which goes to the module editing the top document window.
void clipboard(Program& p, uint8_t command)
{
    EVD e{};
    e.t = EVT{EV_MBOX, 0, MN_CLIP, uint8_t(MIT_ICON), command};
    evm_dispatch(-1, &e);
    p.pump();
}

// Presses the left button at one point, holds it until the program has sent the press as a
// button event with the button held, moves to another point and lets go there. (A drag posted
// at once would be let go before the press is sent, and so be a click.)
void drag(Program& p, POINT from, POINT to)
{
    vxwin_input_mouse_move(from.x, from.y);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    p.pump();
    vxwin_run_for(300);
    vxwin_input_mouse_move((from.x + to.x) / 2, (from.y + to.y) / 2);
    p.pump();
    vxwin_run_for(100);
    vxwin_input_mouse_move(to.x, to.y);
    p.pump();
    vxwin_run_for(100);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    settle(p);
}

class TextEditing : public program::UserTest {};

TEST_F(TextEditing, AWordTypedMarkedDraggedCutAndPastedBack)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int num = program::modnum(program::kTextModule);
        ASSERT_GT(num, 0) << "text.vxm loaded";
        const int32_t first = program::chain_start();
        int32_t second = 0;
        ASSERT_EQ(pip_next(first, &second, nullptr), 0);
        ASSERT_NE(second, 0) << "a chain of two frames on the page";
        program::select_frame(first);
        program::Answers answers;
        program::click_slot(p, program::kTextModule);
        HWND wh = program::doc_window();
        show_chain(p, wh);
        const RECT b1 = box(first), b2 = box(second);
        const Marks start = marks();
        ASSERT_FALSE(start.text.empty());

        // A paragraph typed at the start of the first frame.
        const POINT at_start = vxwin_client_point(wh, b1.left + 1, b1.top + 6);
        vxwin_input_click(at_start, VK_LBUTTON);
        settle(p);
        const std::string typed = "Velmora sets typed words at once. ";
        vxwin_input_text(typed.c_str());
        settle(p);
        const Marks after_typing = marks();
        ASSERT_EQ(words(after_typing.text), typed + words(start.text));

        // A double click on "typed".
        const POINT on_word = vxwin_client_point(wh, b1.left + 70, b1.top + 6);
        vxwin_input_click(on_word, VK_LBUTTON);
        vxwin_input_click(on_word, VK_LBUTTON);
        settle(p);
        Marks m = marks();
        ASSERT_GE(m.from, 0) << "a block is marked";
        const std::string word = m.text.substr(size_t(m.from), size_t(m.to - m.from));
        EXPECT_EQ(word, "typed ");
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_marked_word.png", b1.right - b1.left,
                          b1.bottom - b1.top, picture(wh, b1));

        // Dragged into the second frame, in front of its first word.
        const POINT into_second = vxwin_client_point(wh, b2.left + 1, b2.top + 6);
        drag(p, on_word, into_second);
        // Gone from the first frame, in front of the second frame's first word; the second frame
        // is edited now.
        m = marks();
        const std::string w1 = words(after_typing.text), w2 = words(m.text);
        EXPECT_EQ(w2.find(typed.substr(0, 13) + "words"), 0u) << w2.substr(0, 80);
        const size_t there = w2.find(word);
        ASSERT_NE(there, std::string::npos);
        EXPECT_EQ(w2.substr(0, there) + w2.substr(there + word.size()), w1.substr(0, 13) + w1.substr(13 + word.size()));
        EXPECT_GT(there, 200u);

        // Marked there, cut, and pasted back where it came from: a click enters the first frame
        // (the cursor at its start), then the cursor keys go on in front of "words".
        const POINT on_moved = vxwin_client_point(wh, b2.left + 10, b2.top + 6);
        vxwin_input_click(on_moved, VK_LBUTTON);
        vxwin_input_click(on_moved, VK_LBUTTON);
        settle(p);
        m = marks();
        ASSERT_GE(m.from, 0);
        EXPECT_EQ(m.text.substr(size_t(m.from), size_t(m.to - m.from)), word);
        clipboard(p, CLP_CUT);
        settle(p);
        EXPECT_EQ(words(marks().text).find(word), std::string::npos);
        vxwin_input_click(on_word, VK_LBUTTON);
        settle(p);
        for (size_t k = 0; k < typed.find(word); ++k)
            program::tap(VK_RIGHT);
        settle(p);
        clipboard(p, CLP_MOVE);
        settle(p);
        m = marks();
        EXPECT_EQ(words(m.text), words(after_typing.text));
        EXPECT_TRUE(answers.all_used());
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/text_word_back.png", b1.right - b1.left,
                          b1.bottom - b1.top, picture(wh, b1));
    });
}

// Keys that come faster than the program takes them, 500 in one burst with capitals and signs
// typed with Shift among them, are all written in their order once the loop has taken the last
// one, without a tick of the frame window's timer.
TEST_F(TextEditing, AKeyBurstIsWrittenInItsOrderOnceTheLastKeyIsTaken)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = program::text_module_on_sample(p, "sample.vsf SAMPLE.VDK");
        ASSERT_NE(first, 0);
        const HWND wh = program::doc_window();
        const RECT b1 = box(first);
        vxwin_input_click(vxwin_client_point(wh, b1.left + 1, b1.top + 6), VK_LBUTTON);
        settle(p);  // the clock stands still from here: no timer fires while the keys are taken
        const Marks start = marks();
        ASSERT_FALSE(start.text.empty());
        const char* const pieces[] = {"Keys ", "TYPED ", "fast, ", "(in ", "Order!) ", "stay; ", "as typed: ", "42 "};
        std::string burst;
        for (size_t i = 0; burst.size() < 500; ++i)
            burst += pieces[i % std::size(pieces)];
        burst.resize(500);
        vxwin_input_text(burst.c_str());
        p.pump();
        const Marks m = marks();
        EXPECT_EQ(words(m.text), burst + words(start.text));
        EXPECT_EQ(m.cursor, start.cursor + 500) << "behind the last key";
    });
}

// Without a setup file the program takes every setting from its built-in defaults, key bindings
// included: Return typed in the text ends the paragraph.
TEST_F(TextEditing, ReturnEndsTheParagraphWithTheBuiltInDefaults)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    std::filesystem::remove(dir / "sample.vsf");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("none.vsf SAMPLE.VDK"), 0);
        ASSERT_FALSE(std::filesystem::exists(dir / "none.vsf")) << "no setup file was read";
        const int32_t first = program::chain_start();
        program::select_frame(first);
        program::Answers answers;
        program::click_slot(p, program::kTextModule);
        HWND wh = program::doc_window();
        const RECT b1 = box(first);
        vxwin_input_click(vxwin_client_point(wh, b1.left + 1, b1.top + 6), VK_LBUTTON);
        settle(p);
        vxwin_input_text("ab");
        program::tap(VK_RETURN);
        vxwin_input_text("cd");
        settle(p);
        const std::string text = marks().text;
        const size_t at = text.find("ab");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(at, 5), "ab\ncd");
    });
}

// A new text frame of the sample's page, alone and selected, with no frame after it: x, y, w, h in
// millimetres.
int32_t lone_text_frame(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t f = program::selected_text_frame(x, y);
    FRH fh{};
    EXPECT_EQ(emm_get(f, 0, sizeof fh, &fh), 0);
    fh.width = w * 10000;
    fh.height = h * 10000;
    EXPECT_EQ(emm_put(f, 0, sizeof fh, &fh), 0);
    return f;
}

// The end of the text that a frame shows.
int32_t shown_end(int32_t hfrh)
{
    int32_t hftx = 0;
    FTX x{};
    LDS l{};
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    EXPECT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
    EXPECT_EQ(emm_get(x.lds, 0, sizeof l, &l), 0);
    return l.txtstart + l.txtsize;
}

// A frame with room for three lines and no frame after it takes every key typed into it, at a
// slow and at a fast typist's pace: what does not fit stays in the story as overflow. Ctrl+End
// then puts the cursor at the frame's end, and what is typed next goes on at the story's end.
TEST_F(TextEditing, KeysPastAFullFrameAllGoIntoTheStory)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    std::string typed;
    for (const char* w : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
                          "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen",
                          "nineteen", "twenty", "twenty one", "twenty two", "twenty three"})
        typed += std::string(typed.empty() ? "" : " ") + w;
    for (const DWORD ms : {60u, 5u}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
            const int32_t f = lone_text_frame(20, 240, 40, 14);
            program::click_slot(p, program::kTextModule);
            show_chain(p, program::doc_window());
            const HWND wh = program::doc_window();
            const RECT b = box(f);
            vxwin_input_click(vxwin_client_point(wh, b.left + 2, b.top + 4), VK_LBUTTON);
            settle(p);
            const std::string empty = words(program::frame_stream(f));
            auto type = [&](const std::string& keys) {
                for (char c : keys) {
                    const char one[2] = {c, 0};
                    vxwin_input_text(one);
                    p.pump();
                    p.run_for(ms);
                }
                settle(p);
            };
            type(typed);
            const std::string story = program::frame_stream(f);
            EXPECT_EQ(words(story), empty + typed);
            EXPECT_LT(shown_end(f), int32_t(story.size())) << "the frame is full and the text overflows";

            p.key(VK_CONTROL, true);
            p.press(VK_END);
            p.key(VK_CONTROL, false);
            settle(p);
            type(" END");
            EXPECT_EQ(words(program::frame_stream(f)), empty + typed + " END");
            program::shot("text_overflow_typed_" + std::to_string(ms));
        });
    }
}

}  // namespace
