// The text style module as a user meets it: its icon in the module bar opens its box on a new
// document; the font and text-effects boxes are compared with checked-in pictures.

#include <filesystem>
#include <string>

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

class StyleWithText : public program::UserTest {};

// "Change text style" in the font box while the text module edits the sample's text, with no
// block marked: the user agrees to restyle the whole text, which then begins with the working
// style (not in the list, so made an internal style of it), and the sample's internal style,
// used by nothing any more, leaves the list.
TEST_F(StyleWithText, ChangeTextStyleWithoutABlockRestylesTheWholeText)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    program::write_setup(dir.path() / "sample.vsf", {"TEXT.VXM", "STYLE.VXM"}, {"ARIAL.TTF"});
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        program::select_frame(first);
        program::click_slot(p, program::kTextModule);
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_NE(info.htxt, 0);
        set_mmpb()->sflags |= MMPB_STY_AUTOCREATE;
        int32_t list = 0;
        ASSERT_EQ(dom_stylh(&list), 0);
        uint32_t before = 0;
        ASSERT_EQ(dsm_lstnum(list, &before), 0);
        const int32_t old = first_style_of(info.htxt);
        GSH og{};
        ASSERT_EQ(emm_get(old, 0, sizeof og, &og), 0);
        ASSERT_EQ(og.stype, 2) << "the sample's text style is an internal one";
        // A working style the list does not hold: the default style twice as large.
        STYD sd{};
        ASSERT_EQ(emm_get(set_mmpb()->hsty, sizeof(GSH), sizeof sd, &sd), 0);
        sd.fheight *= 2;
        ASSERT_EQ(emm_put(set_mmpb()->hsty, sizeof(GSH), sizeof sd, &sd), 0);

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

// With a text frame selected but none edited, choosing the style module wakes the text module,
// which takes the frame up; the style module stays the one shown.
TEST_F(StyleWithText, ChosenOnASelectedTextFrameItWakesTheTextModule)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    program::write_setup(dir.path() / "sample.vsf", {"TEXT.VXM", "STYLE.VXM"}, {"ARIAL.TTF"});
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        program::select_frame(first);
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

}  // namespace
