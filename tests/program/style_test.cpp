// The text style module as a user meets it: its icon in the module bar opens its box on a new
// document; the font and text-effects boxes are compared with checked-in pictures.

#include <filesystem>
#include <string>

#include "importuser.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "textuser.h"
#include "user.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/pages.h"

namespace {

using program::Program;
using program::shot;

class Style : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        std::filesystem::create_directory(dir / "MODULES");
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/MODULES/style.vxm", dir / "MODULES" / "style.vxm");
        program::write_setup(dir / "user.vsf", {"STYLE.VXM"});
        std::filesystem::current_path(dir.path());
    }
    vxtest::TempDir dir;
};

TEST_F(Style, TheBoxStandsInTheModuleBarWithItsFontAndEffectsBoxes)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        program::command(p, 18);  // File, New
        ASSERT_NE(pgm_gchdoc(), 0);
        const uint32_t id = vx_fourcc("STYL");
        EXPECT_EQ(evn_mfind(vx_fourcc("xSTY"), nullptr), int32_t(id));
        program::click_slot(p, id);
        uint32_t shown = 0;
        HWND box = program::top_box(&shown);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(shown, id);
        char caption[32] = "";
        GetWindowTextA(box, caption, sizeof caption);
        EXPECT_STREQ(caption, "Text Style");
        const RECT title{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3};
        p.run_for(500);
        shot("style-font");
        kwin::expect_picture(box, "style_font_box", {title});
        program::click_box(p, 33, 10);  // the effects tab
        shot("style-effects");
        kwin::expect_picture(box, "style_effects_box", {title});
    });
}

// The first style code of a text and the style it names.
int32_t first_style_of(int32_t htxt)
{
    uint32_t size = 0, off = 0;
    EXPECT_EQ(txt_info(htxt, &size, &off), 0);
    std::string s(size, '\0');
    EXPECT_EQ(emm_get(htxt, off, size, s.data()), 0);
    const int32_t at = txt_ctnext(reinterpret_cast<const uint8_t*>(s.data()), -1, int32_t(size), int8_t(CC_STYLE));
    EXPECT_GE(at, 0);
    const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at + 2;
    const uint32_t idx = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    int32_t h = 0;
    EXPECT_EQ(emm_get(htxt, uint32_t(sizeof(TXT) + 4 * idx), 4, &h), 0);
    return h;
}

// The sample document with the text and style modules; the first text frame selected.
class StyleWithText : public program::UserTest {
protected:
    bool sample()
    {
        if (!program::sample_with_text(dir.path()))
            return false;
        program::write_setup(dir.path() / "sample.vsf", {"TEXT.VXM", "STYLE.VXM"}, {"ARIAL.TTF"});
        return true;
    }
    static int32_t open_and_select(Program& p)
    {
        EXPECT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        EXPECT_NE(first, 0);
        program::select_frame(first);
        return first;
    }
    // A working style the list does not hold, made automatically: the default style twice as
    // large.
    static void bigger_working_style()
    {
        set_mmpb()->sflags |= MMPB_STY_AUTOCREATE;
        STYD sd{};
        ASSERT_EQ(emm_get(set_mmpb()->hsty, sizeof(GSH), sizeof sd, &sd), 0);
        sd.fheight *= 2;
        ASSERT_EQ(emm_put(set_mmpb()->hsty, sizeof(GSH), sizeof sd, &sd), 0);
    }
};

// "Change text style" in the font box while the text module edits the sample's text, with no
// block marked: the user agrees to restyle the whole text, which then begins with the working
// style (not in the list, so made an internal style of it), and the sample's internal style,
// used by nothing any more, leaves the list.
TEST_F(StyleWithText, ChangeTextStyleWithoutABlockRestylesTheWholeText)
{
    if (!sample())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = open_and_select(p);
        ASSERT_NE(first, 0);
        program::click_slot(p, program::kTextModule);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.htxt, 0);
        int32_t list = 0;
        ASSERT_EQ(dom_stylh(&list), 0);
        uint32_t before = 0;
        ASSERT_EQ(dsm_lstnum(list, &before), 0);
        const int32_t old = first_style_of(info.htxt);
        GSH og{};
        ASSERT_EQ(emm_get(old, 0, sizeof og, &og), 0);
        ASSERT_EQ(og.stype, 2) << "the sample's text style is an internal one";
        bigger_working_style();

        program::click_slot(p, vx_fourcc("STYL"));
        program::Answers answers;
        answers.then(program::press(1));  // "No Text Block Marked": Yes
        program::click_box(p, 18, 263);   // "Change text style"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"No Text Block Marked"});
        uint32_t after = 0;
        ASSERT_EQ(dsm_lstnum(list, &after), 0);
        // The new internal style came in; the old one, which nothing uses any more, left.
        EXPECT_EQ(after, before);
        uint32_t idx = 0;
        EXPECT_LT(dsm_lstidx(list, old, &idx), 0);
        const int32_t now = first_style_of(info.htxt);
        EXPECT_NE(now, old);
        int32_t last = 0;
        ASSERT_EQ(dsm_lstsub(list, after - 1, &last), 0);
        EXPECT_EQ(now, last);
        GSH g{};
        ASSERT_EQ(emm_get(now, 0, sizeof g, &g), 0);
        EXPECT_EQ(g.stype, 2);
    });
}

// "Change text style" on a word marked with a double click: the word takes the working style,
// the text behind it keeps the old one, and no question is asked.
TEST_F(StyleWithText, ChangeTextStyleRestylesTheMarkedWord)
{
    if (!sample())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = open_and_select(p);
        ASSERT_NE(first, 0);
        program::click_slot(p, program::kTextModule);
        HWND wh = program::doc_window();
        program::show_chain(p, wh);
        const RECT b1 = program::box(first);
        const POINT on_word = vxwin_client_point(wh, b1.left + 70, b1.top + 6);
        vxwin_input_click(on_word, VK_LBUTTON);
        vxwin_input_click(on_word, VK_LBUTTON);
        program::settle(p);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.blstart.hfrh, 0) << "a word is marked";
        const int32_t from = info.blstart.toff, to = info.blend.toff;
        const int32_t old = first_style_of(info.htxt);
        bigger_working_style();

        program::click_slot(p, vx_fourcc("STYL"));
        program::Answers answers;
        program::click_box(p, 18, 263);  // "Change text style"
        EXPECT_TRUE(answers.seen().empty());
        uint32_t size = 0, off = 0;
        ASSERT_EQ(txt_info(info.htxt, &size, &off), 0);
        std::string t(size, '\0');
        ASSERT_EQ(emm_get(info.htxt, off, size, t.data()), 0);
        // An opening code at the word and a closing one with the old style behind it.
        ASSERT_EQ(uint8_t(t[size_t(from)]), CC_STYLE);
        ASSERT_EQ(uint8_t(t[size_t(to) + 6]), CC_STYLE);
        const auto style_at = [&](int32_t at) {
            const auto* q = reinterpret_cast<const uint8_t*>(t.data()) + at + 2;
            const uint32_t idx = uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
            int32_t h = 0;
            EXPECT_EQ(emm_get(info.htxt, uint32_t(sizeof(TXT) + 4 * idx), 4, &h), 0);
            return h;
        };
        EXPECT_NE(style_at(from), old);
        EXPECT_EQ(style_at(to + 6), old);
        EXPECT_EQ(first_style_of(info.htxt), old);
    });
}

// With a text frame selected but none edited, choosing the style module wakes the text module,
// which takes the frame up; the style module stays the one shown.
TEST_F(StyleWithText, ChosenOnASelectedTextFrameItWakesTheTextModule)
{
    if (!sample())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = open_and_select(p);
        ASSERT_NE(first, 0);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        EXPECT_EQ(info.htxt, 0);
        program::click_slot(p, vx_fourcc("STYL"));
        uint32_t shown = 0;
        ASSERT_NE(program::top_box(&shown), nullptr);
        EXPECT_EQ(shown, vx_fourcc("STYL"));
        ASSERT_EQ(txt_einfo(&info), 0);
        EXPECT_NE(info.htxt, 0);
        EXPECT_EQ(info.cursor.hfrh, first);
    });
}

// The text frame's story as a user types and styles it in the program as it comes (its staged
// folder and setup): a heading marked with Ctrl+Home, Shift+End and given a colour twice with
// "Change text style" keeps every letter of both paragraphs, and the document saved afterwards
// opens again in a second start of the program with the same story.
class StagedStyle : public program::UserTest {
protected:
    static constexpr int kSaveAs = 25, kClose = 22, kAbandon = 2;
    static void change_text_style(Program& p) { program::click_box(p, 18, 263); }
    static void attributes_tab(Program& p) { program::click_box(p, 48, 12); }
    // A row of the text attributes' colour list: the list's colours begin in its third row.
    static void pick_colour(Program& p, int index) { program::click_box(p, 2 + 40, 25 + 8 * (2 + index) + 4); }
    // The readable letters of a text, '|' for a paragraph end.
    static std::string story(int32_t htxt)
    {
        uint32_t size = 0, off = 0;
        EXPECT_EQ(txt_info(htxt, &size, &off), 0);
        std::string s(size, '\0');
        if (size) {
            EXPECT_EQ(emm_get(htxt, off, size, s.data()), 0);
        }
        std::string w;
        for (size_t at = 0; at < s.size();) {
            const auto* q = reinterpret_cast<const uint8_t*>(s.data()) + at;
            if (*q >= 32)
                w += char(*q);
            else if (*q == CC_PARA)
                w += '|';
            at += size_t(std::max(txt_fskip(q), 1));
        }
        return w;
    }
};

TEST_F(StagedStyle, TwoColourChangesOfAHeadingKeepTheStoryAndItsFile)
{
    const std::string saved = (vxtest::shared_dir() / "club.vdk").string();
    const std::string want = "Club News|The autumn fair opens on Saturday at ten.";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);  // the staged setup, as a fresh installation starts
        ASSERT_NE(program::typing_frame(p), 0);
        vxwin_input_text("Club News");
        program::tap(VK_RETURN);
        vxwin_input_text("The autumn fair opens on Saturday at ten.");
        program::settle(p);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.htxt, 0);
        ASSERT_EQ(story(info.htxt), want);
        p.key(VK_CONTROL, true);
        p.press(VK_HOME);
        p.key(VK_CONTROL, false);
        p.key(VK_SHIFT, true);
        p.press(VK_END);
        p.key(VK_SHIFT, false);
        program::settle(p);
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.blstart.hfrh, 0) << "the heading is marked";

        program::click_slot(p, vx_fourcc("STYL"));
        attributes_tab(p);
        for (int colour : {0, 7}) {  // Black, then Blue, the block still marked
            SCOPED_TRACE(colour);
            program::Answers answers;
            pick_colour(p, colour);
            change_text_style(p);
            p.run_for(200);
            EXPECT_TRUE(answers.seen().empty());
            EXPECT_EQ(story(info.htxt), want);
            EXPECT_EQ(txt_tcheck(info.htxt), 0);
        }
        program::shot("style-two-changes");

        program::Answers answers;
        answers.then(program::type_name(saved));
        program::command(p, kSaveAs);
        EXPECT_TRUE(answers.all_used());
        EXPECT_TRUE(std::filesystem::exists(saved));

        // A further change of the saved document's style (saving ended the block: the whole text
        // this time) makes Close Document ask.
        pick_colour(p, 5);  // Red
        answers.then(program::press(1));  // "No Text Block Marked": Yes
        change_text_style(p);
        p.run_for(200);
        EXPECT_EQ(story(info.htxt), want);
        EXPECT_EQ(txt_tcheck(info.htxt), 0);
        answers.then(program::press(kAbandon));
        program::command(p, kClose);
        EXPECT_EQ(answers.seen(),
                  (std::vector<std::string>{"Save Document As...", "No Text Block Marked", "Close Document"}));
        EXPECT_EQ(pgm_gchdoc(), 0);
    });
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(saved), 0);
        ASSERT_NE(pgm_gchdoc(), 0);
        std::vector<int32_t> texts;
        for (int32_t f : program::page_frames()) {
            uint8_t kind = 0;
            dom_frtype(f, &kind, nullptr, nullptr);
            if (kind == RK_FTX)
                texts.push_back(program::frame_text(f).text);
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(story(texts[0]), want);
        EXPECT_EQ(txt_tcheck(texts[0]), 0);
    });
}

}  // namespace
