// Seeing and printing pages as a user does: Page Preview from the toolbar, the printer's marks in
// "Page Layout Settings" from the Page box, and a booklet imposed by Mount with crop marks placed
// in the marks editor, printed to the PDF printer.

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../kernel/output/tests/printjob.h"
#include "interact/tests/appwin.h"
#include "laymarks.h"
#include "printui.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/geometry.h"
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
using program::print_pdf;
using program::tab_page;
using program::choose_tab;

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

// Pages of A5, each with a square of 15 mm at 20 mm from the left and 15 + 22 x its index mm from
// the top, so that a printed page tells which it is.
void a5_pages(int n)
{
    const int32_t hdoc = pgm_gchdoc();
    int32_t page = 0, hplo = 0;
    ASSERT_EQ(pgm_ghpgh(0, hdoc, 0, &page, nullptr), 0);
    ASSERT_EQ(pgm_hplo(page, &hplo, nullptr), 0);
    PLO plo{};
    ASSERT_EQ(emm_get(hplo, 0, sizeof plo, &plo), 0);
    plo.format = 0;
    mca_formsize(0, &plo.uwidth, &plo.uheight);
    ASSERT_EQ(emm_put(hplo, 0, sizeof plo, &plo), 0);
    DOC d{};
    ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
    for (int i = 1; i < n; ++i) {
        int32_t p = 0;
        ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
        ASSERT_GE(dsm_link(p, d.lpglst), 0);
    }
    for (int i = 0; i < n; ++i) {
        int32_t sub = 0;
        ASSERT_EQ(pgm_ghpgh(0, hdoc, i, nullptr, &sub), 0);
        if (i)
            square(sub, 20, 15 + 22 * i, 15);
    }
    pgm_display(0, 1, 1);
}

// The box of the dark pixels within x0..x1, y0..y1 (pixels), w 0 when there are none.
RECT dark_box(const std::vector<uint32_t>& px, int pw, int x0, int y0, int x1, int y1)
{
    RECT b{x1, y1, x0, y0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = px[size_t(y) * size_t(pw) + size_t(x)];
            if ((c >> 16) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96) {
                b.left = std::min<LONG>(b.left, x);
                b.top = std::min<LONG>(b.top, y);
                b.right = std::max<LONG>(b.right, x + 1);
                b.bottom = std::max<LONG>(b.bottom, y + 1);
            }
        }
    return b.right > b.left ? b : RECT{};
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
    static HWND start(Program& p, bool with_square = true)
    {
        if (p.open("user.vsf") != 0)
            return nullptr;
        program::command(p, 18);
        if (!pgm_gchdoc())
            return nullptr;
        int32_t sub = 0;
        pgm_ghpgh(0, 0, 0, nullptr, &sub);
        if (with_square)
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

// An eight-page booklet from Mount, printed to the PDF printer: each A4 sheet holds two A5 pages
// turned, in the booklet's order, the page's own square telling which page stands where.
TEST_F(PrintView, ABookletPrintsTwoPagesASheetInBookletOrder)
{
    if (!printjob::have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::filesystem::path pdf = dir / "booklet.pdf";
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        HWND box = start(p, false);
        ASSERT_NE(box, nullptr);
        a5_pages(8);
        Answers answers;
        answers.then(program::all({program::click(12), program::click(1)}));  // the whole range as a booklet
        click_box(p, box, 55, 152);                                           // "Mount module"
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Mount"});
        print_pdf(p, pdf, true, false);
        shot("booklet-printed");
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (const char* shots = std::getenv("VX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "booklet.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
    const int dpi = 40;
    std::vector<int> order;
    for (int sheet = 1; sheet <= 4; ++sheet) {
        const std::filesystem::path out = dir / ("sheet" + std::to_string(sheet));
        const std::string cmd = "pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(sheet) + " -l " +
                                std::to_string(sheet) + " -singlefile '" + pdf.string() + "' '" + out.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << sheet;
        int w = 0, h = 0;
        const std::vector<uint32_t> px = printjob::read_ppm(out.string() + ".ppm", &w, &h);
        ASSERT_GT(w, 0);
        ASSERT_LT(w, h) << "an upright A4 sheet";
        // Each half a turned page: its square's distance along the sheet's width tells the page.
        for (int slot = 0; slot < 2; ++slot) {
            const RECT b = dark_box(px, w, 0, slot * h / 2, w, (slot + 1) * h / 2);
            if (b.right == 0) {
                order.push_back(0);
                continue;
            }
            const double mm = (b.left + b.right) / 2.0 * 25.4 / dpi;
            // The square's middle stands 22.5 + 22 x index mm from one end of the page's 210 mm.
            const double from_left = (mm - 22.5) / 22, from_right = (210 - mm - 22.5) / 22;
            const double idx = std::abs(from_left - std::round(from_left)) < 0.2 ? from_left : from_right;
            order.push_back(int(std::lround(idx)) + 1);
        }
    }
    // Page 1 has no square; its place shows none.
    EXPECT_EQ(order, (std::vector<int>{8, 0, 2, 7, 6, 3, 4, 5}));
    });
}

// Mount refuses pages of two sizes: the print command says the paper does not fit and prints
// nothing.
TEST_F(PrintView, MountRefusesPagesOfMixedSizes)
{
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        HWND box = start(p, false);
        ASSERT_NE(box, nullptr);
        a5_pages(2);
        // The second page on a master page of A4.
        const int32_t hdoc = pgm_gchdoc();
        DOC d{};
        ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        int32_t m = 0, sub = 0, hplo = 0, page = 0;
        ASSERT_EQ(dom_crpgh(1, -1, &m, &sub, 0, 0, "Large", nullptr), 0);
        ASSERT_GE(dsm_link(m, d.mpglst), 0);
        ASSERT_EQ(pgm_hplo(m, &hplo, nullptr), 0);
        PLO plo{};
        ASSERT_EQ(emm_get(hplo, 0, sizeof plo, &plo), 0);
        plo.format = 1;
        ASSERT_EQ(emm_put(hplo, 0, sizeof plo, &plo), 0);
        ASSERT_EQ(pgm_ghpgh(0, hdoc, 1, &page, nullptr), 0);
        PGH pg{};
        ASSERT_EQ(emm_get(page, 0, sizeof pg, &pg), 0);
        pg.hmpg = m;
        ASSERT_EQ(emm_put(page, 0, sizeof pg, &pg), 0);
        const std::filesystem::path pdf =
            print_pdf(p, dir / "mixed.pdf", true, false, std::vector<std::string>{"Incorrect Page Size"});
        EXPECT_FALSE(std::filesystem::exists(pdf));
    });
}

// The marks editor's place for a mark's hit area in the middle: where a drag grabs it.
POINT grab(const LAYGEOM& g, int16_t kind, uint32_t placement)
{
    int32_t x = 0, y = 0, dx = 0, dy = 0;
    get_cutpos(g, kind, placement, &x, &y);
    get_iconxy(kind, placement, &dx, &dy);
    const CLR s = get_iconspot(kind, placement);
    return POINT{x - (16 - dx) + s.x + int32_t(s.w / 2), y - (16 - dy) + s.y + int32_t(s.h / 2)};
}

void drag(HWND editor, POINT from, POINT to)
{
    SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    SendMessageA(editor, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// The default marks taken away in the marks editor and one crop mark dragged into the top-left
// corner of the band: printed with the printer's marks, the page's top-left corner alone has one.
TEST_F(PrintView, ACropMarkPlacedInTheEditorPrintsAtItsCorner)
{
    if (!printjob::have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        HWND box = start(p, false);
        ASSERT_NE(box, nullptr);
        a5_pages(1);
        int32_t sub = 0, master = 0, hplo = 0;
        ASSERT_EQ(pgm_ghpgh(0, 0, 0, nullptr, &sub), 0);
        square(sub, 20, 15, 15);
        ASSERT_EQ(pgm_ghpgh(1, 0, 0, &master, nullptr), 0);
        ASSERT_EQ(pgm_hplo(master, &hplo, nullptr), 0);
        PLO plo{};
        ASSERT_EQ(emm_get(hplo, 0, sizeof plo, &plo), 0);
        Answers answers;
        answers.then([&](HWND d) {
            HWND e = GetDlgItem(d, 10);
            LAYGEOM g;
            g.lm = plo.lmarg, g.rm = plo.rmarg, g.tm = plo.tmarg, g.bm = plo.bmarg;
            uint32_t w = 0, h = 0;
            mca_formsize(0, &w, &h);
            g.pw = int32_t(w), g.ph = int32_t(h);
            RECT cr{};
            GetClientRect(e, &cr);
            lay_place(&g, cr.right, cr.bottom, 42);
            const POINT waste{4 * 32 + (cr.right - 160) / 2 + 17, cr.bottom - 20};
            const POINT crop_tool{(cr.right - 160) / 2 + 17, cr.bottom - 20};
            for (int16_t kind : {LAY_REG, LAY_CROP})
                for (uint32_t pl = 0; pl < 4; ++pl)
                    drag(e, grab(g, kind, pl), waste);
            drag(e, crop_tool, POINT{g.tplace.x + 3, g.tplace.y + 3});
            shot("crop-mark-placed");
            vxwin_dialog_press(d, IDOK);
        });
        layout_settings(p, box);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Page Layout Settings"});

        const std::filesystem::path pdf = print_pdf(p, dir / "marks.pdf", false, true);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (const char* shots = std::getenv("VX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "marks.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        const int dpi = 100;
        int w = 0, h = 0;
        const std::vector<uint32_t> px = printjob::rendered(pdf, dpi, &w, &h);
        ASSERT_FALSE(px.empty());
        // The page's square finds the page on the sheet, looked for past the marks' corner.
        const double per_mm = dpi / 25.4;
        const RECT sq = dark_box(px, w, int(12 * per_mm), int(12 * per_mm), w, h / 2);
        ASSERT_GT(sq.right, 0);
        const int ox = int(sq.left - 20 * per_mm), oy = int(sq.top - 15 * per_mm);
        const int pw = int(148 * per_mm), ph = int(210 * per_mm), band = int(10 * per_mm), mm = int(per_mm);
        // The band's corner, with a millimetre of the page's edge, where crop lines stand.
        auto ink = [&](int x, int y) {
            const RECT b = dark_box(px, w, std::max(x - mm, 0), std::max(y - mm, 0), std::min(x + band + mm, w),
                                    std::min(y + band + mm, h));
            return b.right > 0;
        };
        EXPECT_TRUE(ink(ox - band, oy - band)) << "top left";
        EXPECT_FALSE(ink(ox + pw, oy - band)) << "top right";
        EXPECT_FALSE(ink(ox - band, oy + ph)) << "bottom left";
        EXPECT_FALSE(ink(ox + pw, oy + ph)) << "bottom right";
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
