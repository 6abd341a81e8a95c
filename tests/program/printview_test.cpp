// Seeing and printing pages as a user does: Page Preview from the toolbar, the printer's marks in
// "Page Layout Settings" from the Page box, and a booklet imposed by Mount with crop marks placed
// in the marks editor, printed to the PDF printer.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../kernel/output/tests/printjob.h"
#include "interact/tests/appwin.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/window.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

constexpr int32_t kMm = 10000;

void shot(const char* name)
{
    if (const char* shots = std::getenv("VX_SHOTS"))
        vxwin_screenshot(nullptr, (std::string(shots) + "/" + name + ".png").c_str());
}

// A black square of side mm on sub-page sub at (x, y) mm.
void square(int32_t sub, int32_t x, int32_t y, int32_t side)
{
    MMPB* m = set_mmpb();
    const uint8_t kind = m->ftype;
    m->ftype = 4;  // raster area
    int32_t f = 0;
    ASSERT_EQ(dom_crframe(&f, x * kMm, y * kMm, uint32_t(side * kMm), uint32_t(side * kMm), m), 0);
    m->ftype = kind;
    int32_t d = 0;
    ASSERT_EQ(dom_frdata(f, &d), 0);
    RAF a{};
    ASSERT_EQ(emm_get(d, 0, sizeof a, &a), 0);
    a.arast = RDEF{0, 0, 0, 0, 0};
    a.lrast = RDEF{0, 0, 0, 0, 0};
    a.shdir = 0;
    ASSERT_EQ(emm_put(d, 0, sizeof a, &a), 0);
    ASSERT_GE(dsm_link(f, sub), 0);
}

class PrintView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        std::filesystem::create_directory(dir / "MODULES");
        for (const char* m : {"page.vxm", "preview.vxm", "mount.vxm"})
            std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/MODULES/" + m, dir / "MODULES" / m);
        program::write_setup(dir / "user.vsf", {"PAGE.VXM", "PREVIEW.VXM", "MOUNT.VXM"});
        std::filesystem::current_path(dir.path());
    }

    // The module-bar slot that shows the page module.
    static int page_slot()
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        int num = -1;
        for (int i = 0; mods && i < n; ++i)
            if (mods[i].pmod && mods[i].id == vx_fourcc("LAYO"))
                num = i;
        for (int k = 0; num >= 0 && k < VIS_MAX; ++k)
            if (evn_utmod()[k] == num)
                return k;
        return -1;
    }
    // The program started with a new document whose page holds a square; the page module's box
    // open. Null when any of it fails.
    static HWND start(Program& p)
    {
        if (p.open("user.vsf") != 0)
            return nullptr;
        program::command(p, 18);
        if (!pgm_gchdoc())
            return nullptr;
        int32_t sub = 0;
        pgm_ghpgh(0, 0, 0, nullptr, &sub);
        square(sub, 30, 40, 60);
        pgm_display(0, 1, 1);
        const int k = page_slot();
        HWND bar = GetDlgItem(p.frame(), APP_MODULEBAR);
        vxwin_input_click(vxwin_client_point(bar, GetSystemMetrics(SM_CXSIZE) / 2 + 26 * k + 13, 10), VK_LBUTTON);
        p.pump();
        return evn_omp()->mb[0].hwnd;
    }
    static void click_box(Program& p, HWND box, int x, int y)
    {
        p.run_for(1000);
        vxwin_input_click(vxwin_client_point(box, x, y + GetSystemMetrics(SM_CYCAPTION)), VK_LBUTTON);
        p.pump();
    }
    // "Set the page layout parameters" in the page-layout group.
    static void layout_settings(Program& p, HWND box) { click_box(p, box, 55, 189); }

    vxtest::TempDir dir;
};

TEST_F(PrintView, PagePreviewShowsThePageInItsOwnWindow)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_NE(start(p), nullptr);
        HWND tools = GetDlgItem(p.frame(), APP_TOOLBAR);
        vxwin_input_click(program::centre(GetDlgItem(tools, TB_DEFVIEW + 1)), VK_LBUTTON);
        p.pump();
        HWND w = FindWindowA("preview", nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(GetWindow(w, GW_OWNER), p.frame());
        MoveWindow(w, 100, 80, 260, 330, TRUE);
        p.pump();
        shot("preview");
        kwin::expect_picture(w, "preview_page", {});
        SendMessageA(w, WM_CLOSE, 0, 0);
        p.pump();
        EXPECT_EQ(FindWindowA("preview", nullptr), nullptr);
    });
}

TEST_F(PrintView, PageLayoutSettingsShowTheMarksAroundThePage)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND box = start(p);
        ASSERT_NE(box, nullptr);
        Answers answers;
        answers.then([](HWND d) {
            shot("layout-settings");
            kwin::expect_picture(GetDlgItem(d, 10), "layout_marks", {});
            vxwin_dialog_press(d, IDCANCEL);
        });
        layout_settings(p, box);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Page Layout Settings"});
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
