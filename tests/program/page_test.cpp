// The page module as a new user meets it: its icon in the module bar opens its box, whose
// master-page group lists the document's master pages and whose page commands change the pages.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/docman.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/status.h"
#include "vxk/window.h"

namespace {

using program::Answers;
using program::Program;
using program::shot;

// The program with the staged page module in its module folder and a setup naming it.
class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        std::filesystem::create_directory(dir / "MODULES");
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/MODULES/page.vxm", dir / "MODULES" / "page.vxm");
        program::write_setup(dir / "user.vsf", {"PAGE.VXM"});
        std::filesystem::current_path(dir.path());
    }

    static HWND bar(Program& p) { return GetDlgItem(p.frame(), APP_MODULEBAR); }
    static int slot_of(uint32_t id) { return program::slot_of(id); }
    // A click on the page module's icon: its box comes up in the top box window.
    static HWND open_page_box(Program& p)
    {
        const int k = slot_of(vx_fourcc("LAYO"));
        EXPECT_GE(k, 0) << "the page module has a place in the module bar";
        vxwin_input_click(vxwin_client_point(bar(p), GetSystemMetrics(SM_CXSIZE) / 2 + 26 * k + 13, 10), VK_LBUTTON);
        p.pump();
        return evn_omp()->mb[0].hwnd;
    }
    // The program started, a new document made (File, New) and the page module's box opened; null
    // when any of it fails.
    static HWND start(Program& p)
    {
        if (p.open("user.vsf") != 0)
            return nullptr;
        program::command(p, 18);
        return pgm_gchdoc() ? open_page_box(p) : nullptr;
    }
    // A click at a point of a box window, in the box's own coordinates below its caption.
    static void click_box(Program& p, HWND box, int x, int y)
    {
        p.run_for(1000);
        vxwin_input_click(vxwin_client_point(box, x, y + GetSystemMetrics(SM_CYCAPTION)), VK_LBUTTON);
        p.pump();
    }

    vxtest::TempDir dir;
};

TEST_F(Page, TheBoxListsTheMasterPagesOfTheDocument)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND box = start(p);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(evn_mfind(vx_fourcc("xPGE"), nullptr), int32_t(vx_fourcc("LAYO")));
        EXPECT_EQ(evn_active(), int32_t(vx_fourcc("LAYO")));
        char caption[32] = "";
        GetWindowTextA(box, caption, sizeof caption);
        EXPECT_STREQ(caption, "Page");
        click_box(p, box, 40, 10);  // the master-page group's tab
        shot("page-masters");
        const int top = 1 + GetSystemMetrics(SM_CYCAPTION) + 25 + 2;
        kwin::expect_picture(box, "page_masters", {RECT{22, top, 107, top + 9}});
    });
}

// "Set Page Format" from the page-layout group: A4 chosen, then landscape; the window shows the page
// wider than high, the program's default page takes the format too.
TEST_F(Page, TheFirstPageTurnsLandscape)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND box = start(p);
        ASSERT_NE(box, nullptr);
        WID before{};
        ASSERT_EQ(pgm_ord(0, nullptr, &before), 0);
        ASSERT_LT(before.page.w, before.page.h) << "a new page stands upright";
        Answers answers;
        answers.then(program::click(4))       // A4
            .then(program::click(20))         // Landscape
            .then(program::click(27));        // OK
        dem_markchanged(0, false);
        click_box(p, box, 18, 189);           // "Set the page format"
        EXPECT_EQ(answers.seen(), std::vector<std::string>(3, "Set Page Format"));
        EXPECT_TRUE(dem_ischanged(0)) << "closing would lose the format without asking";
        EXPECT_TRUE(answers.all_used());
        shot("page-landscape");
        WID after{};
        ASSERT_EQ(pgm_ord(0, nullptr, &after), 0);
        EXPECT_GT(after.page.w, after.page.h);
        EXPECT_NEAR(double(after.page.w) / after.page.h, 297.0 / 210, 0.01);
        PLO plo{};
        ASSERT_EQ(emm_get(set_mmpb()->hplo, 0, sizeof plo, &plo), 0);
        EXPECT_EQ(plo.format, 1);
        EXPECT_TRUE(plo.hd.sstat & 0x80);
    });
}

// "Create a blank master page": the name is typed over the one proposed, and the new master page
// appears in the list as the current one.
TEST_F(Page, ANewMasterPageAppearsInTheList)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND box = start(p);
        ASSERT_NE(box, nullptr);
        click_box(p, box, 40, 10);
        Answers answers;
        answers.then([](HWND) {
            vxwin_input_text("Chapter");
            program::tap(VK_RETURN);
        });
        dem_markchanged(0, false);   // as just saved
        click_box(p, box, 55, 226);  // "Create a blank master page"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Master Page Handling"});
        EXPECT_TRUE(dem_ischanged(0)) << "closing would lose the master page without asking";
        uint32_t n = 0, cur = 0;
        ASSERT_EQ(pgm_npgh(1, 0, &n), 0);
        ASSERT_EQ(pgm_gipgh(1, 0, 0, &cur), 0);
        EXPECT_EQ(n, 2u);
        EXPECT_EQ(cur, 1u);
        shot("page-new-master");
        const int top = 1 + GetSystemMetrics(SM_CYCAPTION) + 25 + 2;
        kwin::expect_picture(box, "page_masters_new", {RECT{22, top, 107, top + 2 * 9}});
    });
}


// The toolbar's page field.
std::string page_field(Program& p)
{
    char text[16] = "";
    GetWindowTextA(GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), TB_PAGENUM), text, sizeof text);
    return text;
}

// A click on a toolbar control.
void click_tool(Program& p, int id)
{
    vxwin_input_click(program::centre(GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), id)), VK_LBUTTON);
    p.pump();
}

// "Insert Empty Pages" from the page-layout group of a facing document that starts on the right:
// two pages typed over the count proposed go in after the first page and make the next spread,
// which the toolbar's next-page button shows; "Delete Pages", proposing that spread, takes them out.
TEST_F(Page, EmptyPagesGoInAndOutAgain)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND box = start(p);
        ASSERT_NE(box, nullptr);
        Answers answers;
        answers.then(program::all({program::click(24), program::click(27)}))  // Facing pages, OK
            .then(program::press(2));                                          // the first page right
        click_box(p, box, 18, 189);                                            // "Set the page format"
        EXPECT_EQ(answers.seen().size(), 2u);
        uint32_t n = 0;
        ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
        ASSERT_EQ(n, 1u);

        answers.then(program::all({[](HWND) { vxwin_input_text("2"); }, program::click(5), program::click(8)}));
        dem_markchanged(0, false);
        click_box(p, box, 55, 226);  // "Insert empty pages": 2 pages after page 1
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Insert Empty Pages"});
        EXPECT_TRUE(dem_ischanged(0)) << "inserted";
        ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(page_field(p), "1");
        click_tool(p, 9);  // the next page
        click_tool(p, 1);  // the full page
        EXPECT_EQ(page_field(p), "2");
        shot("page-spread");
        kwin::expect_picture(program::doc_window(), "page_spread", {RECT{22, 2, 200, 18}});

        answers.then(program::click(5));  // OK to the range proposed
        dem_markchanged(0, false);
        click_box(p, box, 92, 263);       // "Delete pages"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Delete Pages"});
        EXPECT_TRUE(dem_ischanged(0)) << "deleted";
        ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(page_field(p), "1");
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
