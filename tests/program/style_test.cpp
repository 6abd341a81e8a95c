// The text style module as a user meets it: its icon in the module bar opens its box on a new
// document; the font and text-effects boxes are compared with checked-in pictures.

#include <filesystem>
#include <string>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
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

}  // namespace
