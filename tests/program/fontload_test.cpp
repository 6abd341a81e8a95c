// An outline font loaded as a user loads one: "Load Font" in the style box, the file chosen in the
// file selector, the font loader converting it; the sample's text then set in it and typed on,
// the window compared with a checked-in picture.

#include <filesystem>
#include <string>

#include "../../modules/text/tests/picture.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "textuser.h"
#include "user.h"
#include "vxk/font.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxtest/vfnwriter.h"

namespace {

using program::Program;

class FontLoad : public program::UserTest {
protected:
    bool sample()
    {
        if (!program::sample_with_text(dir.path()))
            return false;
        program::write_setup(dir.path() / "sample.vsf", {"TEXT.VXM", "STYLE.VXM", "TYPELOADER.VXM"}, {"ARIAL.TTF"});
        namespace vf = vxtest::vfn;
        vxtest::write_file(dir / "FIXTURE.VFN", vf::write(vf::from_truetype(vf::fixture_truetype())));
        return true;
    }
};

// The document's fonts.
std::vector<int32_t> doc_fonts()
{
    DOC d{};
    EXPECT_EQ(emm_get(pgm_gchdoc(), 0, sizeof d, &d), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(d.fntlst, &n), 0);
    std::vector<int32_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(dsm_lstsub(d.fntlst, i, &v[i]), 0);
    return v;
}

TEST_F(FontLoad, AnOutlineFontLoadsThroughTheStyleBoxAndSetsText)
{
    if (!sample())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        program::select_frame(first);
        program::click_slot(p, program::kTextModule);
        HWND wh = program::doc_window();
        program::show_chain(p, wh);
        const size_t before = doc_fonts().size();

        // "Load Font": Load, the file named in the file selector, then Done once that has closed.
        program::click_slot(p, vx_fourcc("STYL"));
        program::Answers answers;
        answers.then([](HWND dlg) {
            vxwin_dialog_press(dlg, 24);
            SetTimer(dlg, 26, 500, [](HWND h, UINT, UINT_PTR id, DWORD) {
                KillTimer(h, id);
                vxwin_dialog_press(h, int(id));
            });
        });
        answers.then(program::type_name((dir / "FIXTURE.VFN").string()));
        program::click_box(p, 92, 263);  // the "Load Font" icon
        p.run_for(1000);
        const std::vector<std::string> seen = answers.seen();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "Load Font");
        const std::vector<int32_t> fonts = doc_fonts();
        ASSERT_EQ(fonts.size(), before + 1);
        FNT f{};
        ASSERT_EQ(emm_get(fonts.back(), 0, sizeof f, &f), 0);
        EXPECT_TRUE(f.hd.sstat & FNT_SCONVERTED);
        char face[32] = "";
        ASSERT_GE(font_name(fonts.back(), face, sizeof face), 0);
        EXPECT_STREQ(face, "Vfn Sans");

        // The new font chosen in the box's font list (rows of 20 pixels from 25, each name in its
        // own face), given to the whole text; then a word typed at its start.
        const int row = int(fonts.size() - 1);
        program::click_box(p, 60, 25 + 20 * row + 10);
        EXPECT_EQ(set_mmpb()->selfnt, row);
        set_mmpb()->sflags |= MMPB_STY_AUTOCREATE;
        answers.then(program::press(1));  // "No Text Block Marked": Yes
        program::click_box(p, 18, 263);   // "Change text style"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"No Text Block Marked"});
        STYD sd{};
        ASSERT_EQ(emm_get(set_mmpb()->hsty, sizeof(GSH), sizeof sd, &sd), 0);
        EXPECT_EQ(sd.fntnum, row);
        program::shot("fontload_box");
        const RECT title{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3};
        kwin::expect_picture(program::top_box(), "fontload_box", {title});
        const RECT b1 = program::box(first);
        vxwin_input_click(vxwin_client_point(wh, b1.left + 1, b1.top + 4), VK_LBUTTON);
        program::settle(p);
        vxwin_input_text("Vfn ");
        program::settle(p);
        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        program::shot("fontload_text");
        const RECT b = program::box(first);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/fontload_text.png", int(b.right - b.left),
                          int(b.bottom - b.top), program::picture(wh, b));
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
