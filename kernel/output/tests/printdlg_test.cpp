// The print settings: the printer list and its information block, the "Printer Settings" dialog
// driven as a person would (through its owner's idle notices, since it runs its own loop), its tab
// pages, and a printer-driver module of the tests' own.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../interact/tests/appwin.h"
#include "../../runtime/modload.h"
#include "../../runtime/tests/deskdoc.h"
#include "../prnint.h"
#include "testprn.h"
#include "vxk/printer.h"
#include "vxk/regset.h"
#include "vxk/store.h"
#include "vxtest/support.h"
#include "vxwin/commctrl.h"

namespace {

const VxPrinterForm kA4[] = {{"A4", DMPAPER_A4, 21000, 29700, 500, 500, 500, 500}};
const int k300[] = {300};
const int k600[] = {600, 300};
const VxFakePrinter kPrinters[] = {
    {"Office Laser", "Laser Driver", "LPT1:", "Second floor", kA4, 1, k300, 1, FALSE, 1, FALSE, 0x800000},
    {"Photo Proof", "Photo Driver", "USB1:", "Colour proofs", kA4, 1, k600, 2, TRUE, 9, FALSE, 2},
};

// Ids of the dialog and its pages.
constexpr int kPrint = 5, kOk = 2, kPrinter = 10, kProps = 11, kTab = 17, kType = 19, kStatus = 20;
constexpr int kCopies = 20, kScale = 21, kAll = 22, kSelected = 23, kFrom = 24, kTo = 25, kFit = 31;
constexpr int kLeft = 42, kRight = 43, kGeneric = 64, kPostScript = 71;
constexpr int kSingle = 80, kSeparate = 81, kPlanes = 82;

std::string text(HWND h, int id)
{
    char s[300] = "";
    GetDlgItemTextA(h, id, s, sizeof s);
    return s;
}

bool checked(HWND h, int id) { return IsDlgButtonChecked(h, id) == BST_CHECKED; }

// The tab page shown in the dialog.
HWND page_of(HWND dlg)
{
    char cls[32];
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetClassNameA(c, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0)
            return c;
    return nullptr;
}

void click_at(HWND h, int x, int y) { vxwin_input_click(vxwin_client_point(h, x, y), VK_LBUTTON); }

void click(HWND ctl)
{
    RECT r{};
    GetClientRect(ctl, &r);
    click_at(ctl, r.right / 2, r.bottom / 2);
}

void click(HWND dlg, int id) { click(GetDlgItem(dlg, id)); }

void choose_tab(HWND dlg, int i)
{
    RECT r{};
    const HWND tab = GetDlgItem(dlg, kTab);
    SendMessageA(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    click_at(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void choose_printer(HWND dlg, int i)
{
    SendDlgItemMessageA(dlg, kPrinter, CB_SETCURSEL, WPARAM(i), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kPrinter, CBN_SELENDOK), LPARAM(GetDlgItem(dlg, kPrinter)));
}

void type_into(HWND dlg, int id, const char* s)
{
    const HWND e = GetDlgItem(dlg, id);
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    vxwin_input_text(s);
}

void key(UINT vk, bool shift = false)
{
    if (shift)
        vxwin_input_key(VK_SHIFT, TRUE);
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
    if (shift)
        vxwin_input_key(VK_SHIFT, FALSE);
}

int tab_count(HWND dlg) { return int(SendDlgItemMessageA(dlg, kTab, TCM_GETITEMCOUNT, 0, 0)); }

// Compares a window with data/<name>.png, every pixel.
void expect_picture(HWND hwnd, const std::string& name) { kwin::expect_picture(hwnd, name, {}); }

using Step = std::function<void(HWND)>;
std::deque<Step> g_steps;
WNDPROC g_frame_proc = nullptr;

// The dialog's loop tells its owner when it has nothing to do: then the next step runs.
LRESULT CALLBACK idle_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX) {
        const HWND dlg = reinterpret_cast<HWND>(lp);
        if (g_steps.empty()) {
            ADD_FAILURE() << "the dialog is still open after the last step";
            PostMessageA(dlg, WM_COMMAND, kOk, 0);
        } else {
            Step s = std::move(g_steps.front());
            g_steps.pop_front();
            s(dlg);
        }
        PostMessageA(dlg, WM_NULL, 0, 0);
        return 0;
    }
    return CallWindowProcA(g_frame_proc, h, m, wp, lp);
}

class PrintDialog : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        vxk_prn::forget();
        vxwin_set_printers(kPrinters, 2, FALSE);
        frame = wind_getapp();
        g_frame_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(idle_proc)));
        g_steps.clear();
        save_regname("PRINT.VSF");
        store(nullptr, 0);
        *set_pmpb() = PMPB{};
    }
    void TearDown() override
    {
        if (modules)
            xmd_exit();
        g_steps.clear();
        vxk_prn::forget();
        vxwin_use_system_printers();
        DocWindowTest::TearDown();
    }

    // The stored printer block of this setup (size 0: none).
    static void store(const void* block, DWORD size)
    {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\PRINT.VSF", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, "infPrinter", 0, REG_BINARY, static_cast<const BYTE*>(block), size);
        RegCloseKey(k);
    }

    // A document of n pages, open and current, with its four process planes and a spot colour.
    int32_t document(uint32_t pages)
    {
        const int32_t h = open_doc();
        DOC d{};
        emm_get(h, 0, sizeof d, &d);
        for (uint32_t i = 1; i < pages; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
            EXPECT_GE(dsm_link(p, d.lpglst), 0);
        }
        const int32_t gold = vxt::named(RK_CDS, sizeof(CDS), "Gold");
        EXPECT_GE(dsm_link(gold, d.plnlst), 0);
        return h;
    }

    // The parameters as the Print command fills them for a document.
    static PDP parameters()
    {
        PDP p{};
        p.ncopy = 1;
        p.scale = 100000;
        p.flags = PDP_LEFT | PDP_RIGHT;
        p.plane = -1;
        p.frompg = p.topg = 1;
        return p;
    }

    int32_t run(PDP& pdp, PDPB& pdpb, std::initializer_list<Step> steps)
    {
        g_steps.assign(steps.begin(), steps.end());
        pdpb.hdoc = pgm_gchdoc();
        const int32_t r = PrinterDlg(frame, &pdp, &pdpb);
        EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " steps did not run";
        if (pdp.hdc) {
            DeleteDC(pdp.hdc);
            pdp.hdc = nullptr;
        }
        return r;
    }

    static GSH plane(int32_t hdoc, uint32_t i)
    {
        DOC d{};
        emm_get(hdoc, 0, sizeof d, &d);
        int32_t h = 0;
        dsm_lstsub(d.plnlst, i, &h);
        GSH g{};
        emm_get(h, 0, sizeof g, &g);
        return g;
    }

    // A point in one of a plane row's columns: 0 the separation mark, 1 the name, 2 the knockout.
    static void click_row(HWND page, uint32_t row, int column)
    {
        const HWND list = GetDlgItem(page, kPlanes);
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        const int x = column == 0 ? r.left + 4 : column == 1 ? r.right - 100 : r.right - 8;
        click_at(list, x, (r.top + r.bottom) / 2);
    }

    // Loads the tests' printer-driver module; its id.
    int32_t load_driver()
    {
        EXPECT_EQ(xmd_init(), 0);
        modules = true;
        const std::filesystem::path to = dir / "testprn.vxm";
        std::filesystem::copy_file(VX_TESTPRN, to, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(load_mod(to.string().c_str(), 0, 0, 1, 0), 1) << ::testing::PrintToString(alerts);
        return evn_mfind(vx_fourcc("xPRN"), nullptr);
    }

    HWND frame = nullptr;
    bool modules = false;
    vxtest::TempDir dir;
};

TEST(PrintScaling, FitToPage)
{
    // An A4 page (210 x 297 mm) on printable areas; base units of 0.1 micrometre.
    const int32_t pw = 2100000, ph = 2970000;
    struct Case {
        int32_t w, h, pw, ph;
        int16_t rotate;
        int32_t scale;
    } cases[] = {
        {2000000, 2870000, pw, ph, 1, 95238},          // portrait: the width decides
        {2870000, 2000000, pw, ph, 1, 67340},          // a landscape area upright: the height decides
        {2870000, 2000000, pw, ph, 2, 95238},          // turned
        {2870000, 2000000, pw, ph, 0, 95238},          // automatic: the larger of both
        {2000000, 2870000, pw, ph, 0, 95238},
        {2100000, 2970000, pw, ph, 1, 100000},         // equal ratios: the height's
        {2000000, 2870000, 0, ph, 1, 96632},           // no page width counts as 1
        {2000000, 2870000, pw, 0, 2, 136666},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc_scaling(c.w, c.h, c.pw, c.ph, c.rotate), c.scale)
            << c.w << "x" << c.h << " rotate " << c.rotate;
    EXPECT_EQ(calc_scaling(5, 0), 500000);
    EXPECT_EQ(calc_scaling(-3, 2), -150000);
}

TEST_F(PrintDialog, ADrivenRunPrintsWithTheChosenSettings)
{
    const int32_t hdoc = document(5);
    PDP pdp = parameters();
    PDPB pdpb{};
    on_dialog = [](HWND props) {
        // The printer's own properties: monochrome output.
        CheckRadioButton(props, VX_PRN_COLOR, VX_PRN_MONOCHROME, VX_PRN_MONOCHROME);
        vxwin_dialog_press(props, IDOK);
    };
    answer = 1;  // Continue without the halftone module
    const int32_t r = run(pdp, pdpb,
                          {[](HWND d) { choose_printer(d, 1); },
                           [](HWND d) { type_into(page_of(d), kCopies, "3"); },
                           [](HWND d) { click(page_of(d), kFit); },
                           [](HWND d) { type_into(page_of(d), kFrom, "2"); },
                           [](HWND d) { type_into(page_of(d), kTo, "4"); },
                           [](HWND d) { choose_tab(d, PAGE_COLOR); },
                           [](HWND d) { click(page_of(d), kSeparate); },
                           [&](HWND d) { click_row(page_of(d), 1, 1); },  // Yellow not printed
                           [&](HWND d) { click_row(page_of(d), 4, 0); },  // Gold on its own plate
                           [](HWND d) { click(d, kPrint); },              // a colour printer: refused
                           [&](HWND d) {
                               EXPECT_EQ(alerts, std::vector<int>{212});
                               click(d, kProps);
                           },
                           [](HWND d) { click(d, kPrint); }});
    EXPECT_EQ(r, PRD_PRINT);
    EXPECT_EQ(alerts, (std::vector<int>{212, 68}));

    EXPECT_EQ(pdp.ncopy, 3);
    EXPECT_EQ(set_pmpb()->ncopies, 3);
    EXPECT_EQ(pdp.frompg, 2u);
    EXPECT_EQ(pdp.topg, 4u);
    EXPECT_EQ(pdp.plane, 1);
    EXPECT_EQ(pdp.drvid, 0);
    EXPECT_EQ(pdp.color, 0);
    // The printable area: A4 less 5 mm all round, at 600 dpi.
    EXPECT_NEAR(pdpb.psize.x, 50000, 500);
    EXPECT_NEAR(pdpb.psize.y, 50000, 500);
    EXPECT_NEAR(double(pdpb.psize.w), 2000000, 10000);
    EXPECT_NEAR(double(pdpb.psize.h), 2870000, 10000);
    EXPECT_NEAR(pdp.form.x, 118, 1);
    EXPECT_NEAR(double(pdp.form.w), 2000000 * 600 / 254000.0, 25);
    // Fitted to that area.
    int32_t hfplo = 0;
    PLO plo{};
    ASSERT_EQ(pgm_hplo(0, &hfplo, nullptr), 0);
    emm_get(hfplo, 0, sizeof plo, &plo);
    // The scale field shows hundredths of a percent.
    EXPECT_EQ(pdp.scale, doc_scaling(int32_t(pdpb.psize.w), int32_t(pdpb.psize.h),
                                     int32_t(plo.uwidth) + plo.lmarg + plo.rmarg,
                                     int32_t(plo.uheight) + plo.tmarg + plo.bmarg, 0) /
                             10 * 10);
    DOC d{};
    emm_get(hdoc, 0, sizeof d, &d);
    EXPECT_TRUE(d.xflags & 0x10000);
    EXPECT_EQ(plane(hdoc, 1).sstat & 0x80, 0x80) << "Yellow is left out";
    EXPECT_EQ(plane(hdoc, 0).sstat & 0x80, 0) << "Cyan is printed";
    EXPECT_EQ(plane(hdoc, 4).sstat & 0x40, 0x40) << "Gold is separated";
    EXPECT_EQ(plane(hdoc, 0).sstat & 0x40, 0) << "a process plane is never separated";
}

TEST_F(PrintDialog, EscapeKeepsTheSettingsForTheNextOpening)
{
    document(3);
    PDP pdp = parameters();
    PDPB pdpb{};
    EXPECT_EQ(run(pdp, pdpb,
                  {[](HWND d) { type_into(page_of(d), kCopies, "5"); },
                   [](HWND d) { choose_tab(d, PAGE_OPTIONS); },
                   [](HWND) { key(VK_ESCAPE); }}),
              PRD_CLOSE);
    EXPECT_EQ(pdp.ncopy, 5);
    EXPECT_TRUE(alerts.empty());

    // The next opening starts from there, not from the caller's block, on the page shown last.
    PDP again = parameters();
    std::string copies;
    bool options = false;
    EXPECT_EQ(run(again, pdpb,
                  {[&](HWND d) {
                       options = GetDlgItem(page_of(d), kLeft) != nullptr;
                       choose_tab(d, PAGE_DOCUMENT);
                   },
                   [&](HWND d) {
                       copies = text(page_of(d), kCopies);
                       click(d, kOk);
                   }}),
              PRD_CLOSE);
    EXPECT_TRUE(options);
    EXPECT_EQ(copies, "5");
    EXPECT_EQ(again.ncopy, 5);
}

TEST_F(PrintDialog, CancellingTheHalftoneQuestionPrintsNothing)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    answer = 2;
    EXPECT_EQ(run(pdp, pdpb, {[](HWND d) { choose_printer(d, 1); }, [](HWND d) { click(d, kPrint); }}), PRD_CLOSE);
    EXPECT_EQ(alerts, std::vector<int>{68});
    EXPECT_EQ(pdp.hdc, nullptr);
}

TEST_F(PrintDialog, TabPassesBetweenThePageAndTheDialog)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    struct Case {
        int from;  // a page control, 0 the tab control, -1 the Print button
        bool shift;
        int to;
    } cases[] = {{27, false, -1}, {20, true, 0}, {0, false, 20}, {-1, true, 27}, {20, false, 21}};
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back([c](HWND d) {
            const HWND p = page_of(d);
            SetFocus(c.from > 0 ? GetDlgItem(p, c.from) : GetDlgItem(d, c.from == 0 ? kTab : kPrint));
            key(VK_TAB, c.shift);
        });
        steps.push_back([c](HWND d) {
            const HWND p = page_of(d);
            const HWND want = c.to > 0 ? GetDlgItem(p, c.to) : GetDlgItem(d, c.to == 0 ? kTab : kPrint);
            EXPECT_EQ(GetFocus(), want) << "from " << c.from << (c.shift ? " back" : "");
        });
    }
    steps.push_back([](HWND d) { click(d, kOk); });
    g_steps.assign(steps.begin(), steps.end());
    pdpb.hdoc = pgm_gchdoc();
    EXPECT_EQ(PrinterDlg(frame, &pdp, &pdpb), PRD_CLOSE);
}

TEST_F(PrintDialog, DocumentPageFields)
{
    document(6);
    PDP pdp = parameters();
    pdp.scale = 85000;
    PDPB pdpb{};
    std::vector<std::string> shown;
    run(pdp, pdpb,
        {[&](HWND d) {
             const HWND p = page_of(d);
             shown.push_back(text(p, kScale));
             EXPECT_TRUE(checked(p, kAll));
             click(p, kFit);
         },
         [&](HWND d) {
             shown.push_back(text(page_of(d), kScale));
             EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_of(d), kScale)));
             click(page_of(d), kFit);
         },
         [&](HWND d) {
             const HWND p = page_of(d);
             shown.push_back(text(p, kScale));
             EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, kScale)));
             type_into(p, kFrom, "2");
         },
         [&](HWND d) {
             EXPECT_TRUE(checked(page_of(d), kSelected));
             EXPECT_FALSE(checked(page_of(d), kAll));
             click(page_of(d), 27);  // Max.
         },
         [&](HWND d) {
             EXPECT_EQ(text(page_of(d), kTo), "6");
             click(d, kOk);
         }});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "85.00");
    EXPECT_NE(shown[1], "85.00");
    EXPECT_EQ(shown[2], "85.00");
    EXPECT_EQ(pdp.scale, 85000);
    EXPECT_EQ(pdp.frompg, 2u);
    EXPECT_EQ(pdp.topg, 6u);
}

TEST_F(PrintDialog, OptionsAndAdvancedSwitches)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    struct Case {
        int page, id;
        uint16_t flags;  // PDP.flags & (left | right) after the click
        uint32_t xflags;
    } cases[] = {
        {PAGE_OPTIONS, kLeft, PDP_RIGHT, 0},
        {PAGE_OPTIONS, kRight, PDP_LEFT, 0},  // both off: Left comes back
        {PAGE_OPTIONS, kRight, PDP_LEFT | PDP_RIGHT, 0},
        {PAGE_ADVANCED, kPostScript, PDP_LEFT | PDP_RIGHT, 0x2},
        {PAGE_ADVANCED, kGeneric, PDP_LEFT | PDP_RIGHT, 0x1},  // PostScript goes
        {PAGE_ADVANCED, kPostScript, PDP_LEFT | PDP_RIGHT, 0x2},
        {PAGE_ADVANCED, kPostScript, PDP_LEFT | PDP_RIGHT, 0x0},
    };
    std::vector<Step> steps;
    for (const Case& c : cases) {
        steps.push_back([c](HWND d) { choose_tab(d, c.page); });
        steps.push_back([c](HWND d) { click(page_of(d), c.id); });
        steps.push_back([c, &pdp](HWND d) {
            const HWND p = page_of(d);
            EXPECT_EQ(pdp.flags & (PDP_LEFT | PDP_RIGHT), c.flags) << c.id;
            EXPECT_EQ(set_pmpb()->xflags, c.xflags) << c.id;
            if (c.page == PAGE_OPTIONS) {
                EXPECT_EQ(checked(p, kLeft), (c.flags & PDP_LEFT) != 0);
                EXPECT_EQ(checked(p, kRight), (c.flags & PDP_RIGHT) != 0);
            } else {
                EXPECT_EQ(checked(p, kGeneric), (c.xflags & 1) != 0);
                EXPECT_EQ(checked(p, kPostScript), (c.xflags & 2) != 0);
            }
        });
    }
    // Without the page and imposition modules: their buttons report it or stay off.
    steps.push_back([](HWND d) {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 16)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page_of(d), 65)));
        click(page_of(d), 69);
    });
    steps.push_back([](HWND d) { click(d, kOk); });
    g_steps.assign(steps.begin(), steps.end());
    pdpb.hdoc = pgm_gchdoc();
    EXPECT_EQ(PrinterDlg(frame, &pdp, &pdpb), PRD_CLOSE);
    EXPECT_EQ(alerts, std::vector<int>{71});
    EXPECT_EQ(pdpb.idlst, 0);
}

TEST_F(PrintDialog, PlaneRowsTakeClicksByColumn)
{
    const int32_t hdoc = document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    struct Click {
        uint32_t row;
        int column;
    } clicks[] = {
        {0, 0},  // a protected plane keeps its plate
        {0, 1},  // its name: left out
        {2, 2},  // nor does its knockout change
        {4, 2},  // Gold: knockout off
        {4, 0},  // Gold separated
        {4, 1},  // the name of a separated plane changes nothing
        {4, 2},  // nor its knockout
    };
    std::vector<Step> steps{[](HWND d) { choose_tab(d, PAGE_COLOR); }, [](HWND d) { click(page_of(d), kSeparate); }};
    for (const Click& c : clicks)
        steps.push_back([c](HWND d) { click_row(page_of(d), c.row, c.column); });
    steps.push_back([](HWND d) { click(d, kOk); });
    g_steps.assign(steps.begin(), steps.end());
    pdpb.hdoc = hdoc;
    EXPECT_EQ(PrinterDlg(frame, &pdp, &pdpb), PRD_CLOSE);
    // Planes after: 0x80 not printed, 0x40 separated, 0x20 no knockout.
    const std::pair<uint32_t, int> want[] = {{0, 0x80}, {2, 0x00}, {4, 0x60}};
    for (const auto& [i, sstat] : want)
        EXPECT_EQ(plane(hdoc, i).sstat & 0xE0, sstat) << "plane " << i;

    // Single Plane again: the document prints composite.
    PDP again = parameters();
    run(again, pdpb,
        {[](HWND d) {
             EXPECT_TRUE(checked(page_of(d), kSeparate));
             click(page_of(d), kSingle);
         },
         [](HWND d) { click(d, kOk); }});
    DOC dd{};
    emm_get(hdoc, 0, sizeof dd, &dd);
    EXPECT_FALSE(dd.xflags & 0x10000);
    EXPECT_EQ(again.plane, -1);
}

TEST_F(PrintDialog, InformationLines)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    std::vector<std::string> lines;
    auto read = [&](HWND d) {
        lines.push_back(text(d, kType) + " | " + text(d, kStatus) + " | " + text(d, 21) + " | " + text(d, 22));
    };
    run(pdp, pdpb,
        {read, [](HWND d) { choose_printer(d, 1); }, read, [](HWND d) { click(d, kOk); }});
    EXPECT_EQ(lines, (std::vector<std::string>{"Laser Driver (300 dpi) | Idle | LPT1: | Second floor",
                                               "Photo Driver (600 dpi) | Error | USB1: | Colour proofs"}));

    // A printer set to a quality in place of a resolution: the resolution is the device's.
    PRN p{};
    ASSERT_TRUE(vxk_prn::list_get(1, &p));
    DEVMODEA dm{};
    ASSERT_TRUE(vxk_prn::devmode_of(p, &dm));
    dm.dmPrintQuality = DMRES_LOW;
    dm.dmFields &= ~DWORD(DM_YRESOLUTION);
    emm_put(p.hdevmode, 0, sizeof dm, &dm);
    MXFP_RES res{};
    ASSERT_EQ(vxk_prn::get_resolution(&p, -1, &res), 0);
    EXPECT_EQ(res.hres, 300);
    EXPECT_EQ(res.vres, 300);
    lines.clear();
    run(pdp, pdpb, {read, [](HWND d) { click(d, kOk); }});
    EXPECT_EQ(lines, std::vector<std::string>{"Photo Driver (Low Resolution) | Error | USB1: | Colour proofs"});
}

TEST_F(PrintDialog, PrintersThatLeaveAndStoredSelections)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    run(pdp, pdpb, {[](HWND d) { choose_printer(d, 1); }, [](HWND d) { click(d, kOk); }});
    OUT_PRNINFO b{};
    ASSERT_EQ(get_printerblock(&b), 0);
    EXPECT_STREQ(b.prnName, "Photo Proof");

    // The chosen printer goes: the list loses it and the first printer is chosen.
    vxwin_set_printers(kPrinters, 1, FALSE);
    int count = 0;
    std::string name;
    run(pdp, pdpb,
        {[&](HWND d) {
             count = int(SendDlgItemMessageA(d, kPrinter, CB_GETCOUNT, 0, 0));
             name = text(d, kPrinter);
             click(d, kOk);
         }});
    EXPECT_EQ(count, 1);
    EXPECT_EQ(name, "Office Laser");

    // A stored selection at the first opening: its printer when it is listed, else the first.
    vxwin_set_printers(kPrinters, 2, FALSE);
    for (const char* stored : {"Photo Proof", "Gone Printer"}) {
        vxk_prn::forget();
        OUT_PRNINFO s = b;
        std::strcpy(s.prnName, stored);
        store(&s, sizeof s);
        run(pdp, pdpb, {[&](HWND d) {
                            name = text(d, kPrinter);
                            click(d, kOk);
                        }});
        EXPECT_EQ(name, std::strcmp(stored, "Gone Printer") ? stored : "Office Laser");
    }
}

TEST_F(PrintDialog, AStoredBlockComesBackUntilTheDialogOpens)
{
    OUT_PRNINFO good{};
    good.version = 256;
    good.cbSize = 520;
    std::strcpy(good.prnName, "Photo Proof");
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_COPIES;
    dm.dmCopies = 7;
    std::memcpy(good.dev, &dm, sizeof dm);
    good.form.width = 12345;  // nothing lists a form like it: the block is not made afresh

    OUT_PRNINFO unended = good;
    std::memset(unended.prnName, 'x', sizeof unended.prnName);
    OUT_PRNINFO bad_mode = good;
    std::memset(bad_mode.dev, 0, sizeof bad_mode.dev);
    struct Case {
        const char* what;
        const OUT_PRNINFO* block;
        bool unchanged;
    } cases[] = {{"whole", &good, true}, {"name without end", &unended, false}, {"no device mode", &bad_mode, false}};
    for (const Case& c : cases) {
        vxk_prn::forget();
        store(c.block, sizeof *c.block);
        OUT_PRNINFO out{};
        ASSERT_EQ(get_printerblock(&out), 0) << c.what;
        EXPECT_EQ(std::memcmp(&out, c.block, sizeof out) == 0, c.unchanged) << c.what;
        if (!c.unchanged) {
            EXPECT_STREQ(out.prnName, "Office Laser") << c.what;
        }
    }
}

TEST_F(PrintDialog, APrinterDriverModule)
{
    document(1);
    const int32_t cid = load_driver();
    ASSERT_NE(cid, 0);

    PDP pdp = parameters();
    PDPB pdpb{};
    std::vector<std::string> names;
    int tabs_with = 0, tabs_after = 0;
    std::string type;
    on_dialog = [](HWND props) {
        for (int id : {10, 11, 12, 13})
            SendDlgItemMessageA(props, id, CB_SETCURSEL, 1, 0);
        vxwin_dialog_press(props, IDOK);
    };
    run(pdp, pdpb,
        {[&](HWND d) {
             for (int i = 0, n = int(SendDlgItemMessageA(d, kPrinter, CB_GETCOUNT, 0, 0)); i < n; ++i) {
                 char s[300] = "";
                 SendDlgItemMessageA(d, kPrinter, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s));
                 names.push_back(s);
             }
             choose_printer(d, 2);
         },
         [&](HWND d) {
             tabs_with = tab_count(d);
             choose_tab(d, 4);
         },
         [&](HWND d) {
             EXPECT_NE(GetDlgItem(page_of(d), TPRN_PAGE_CHECK), nullptr);
             click(d, kProps);
         },
         [&](HWND d) {
             type = text(d, kType);
             PRN p{};
             EXPECT_TRUE(vxk_prn::list_get(2, &p));
             EXPECT_EQ((std::vector<int>{p.fidx, p.tidx, p.ridx, p.pidx}), (std::vector<int>{1, 1, 1, 1}));
             MXFP_FORM f{};
             EXPECT_EQ(get_form(-1, &f), 0);
             EXPECT_STREQ(f.formname, "Letter");
             EXPECT_EQ(get_devicecap(nullptr, cid, PLANES, &f), 1);
             EXPECT_EQ(get_devicecap(nullptr, cid, BITSPIXEL, &f), 0);
             EXPECT_EQ(get_devicecap(nullptr, cid, HORZRES, &f), 203);
             choose_printer(d, 0);
         },
         [&](HWND d) {
             tabs_after = tab_count(d);
             click(d, kOk);
         }});
    EXPECT_EQ(names, (std::vector<std::string>{"Office Laser", "Photo Proof", "Rasterlane Test"}));
    EXPECT_EQ(tabs_with, 5);
    EXPECT_EQ(tabs_after, 4);
    EXPECT_EQ(type, "Velmora Rasterlane Printer Driver (600 dpi)");
    EXPECT_EQ(pdp.mplnidx, 1);
    TPRNLOG log{};
    ASSERT_EQ(xmd_xfunc(cid, TPRN_LOG, &log), 0);
    EXPECT_EQ(log.selected, 1);
    EXPECT_EQ(log.deselected, 1);
    EXPECT_EQ(log.last_mode, 1);
    EXPECT_EQ(log.page_place, -1);
}

TEST_F(PrintDialog, Pictures)
{
    document(2);
    ASSERT_NE(load_driver(), 0);
    PDP pdp = parameters();
    PDPB pdpb{};
    on_dialog = [](HWND props) {
        expect_picture(props, "printer_properties");
        vxwin_dialog_press(props, IDCANCEL);
    };
    const char* names[] = {"printer_document", "printer_options", "printer_advanced", "printer_color"};
    std::vector<Step> steps;
    for (int i = 0; i < 4; ++i) {
        steps.push_back([i](HWND d) { choose_tab(d, i); });
        if (i == PAGE_COLOR)
            steps.push_back([](HWND d) { click(page_of(d), kSeparate); });
        steps.push_back([&, i](HWND d) {
            SetFocus(GetDlgItem(d, kOk));
            vxwin_run_until_idle();
            expect_picture(d, names[i]);
        });
    }
    steps.push_back([](HWND d) { choose_printer(d, 2); });
    steps.push_back([](HWND d) { click(d, kProps); });
    steps.push_back([](HWND d) { click(d, kOk); });
    g_steps.assign(steps.begin(), steps.end());
    pdpb.hdoc = pgm_gchdoc();
    EXPECT_EQ(PrinterDlg(frame, &pdp, &pdpb), PRD_CLOSE);
}

}  // namespace
