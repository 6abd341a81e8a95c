// The print settings: the printer list and its information block, the "Printer Settings" dialog
// driven as a person would (through its owner's idle notices, since it runs its own loop), its tab
// pages, and a printer-driver module of the tests' own.

#include <gtest/gtest.h>

#include <cstdio>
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
#include "printjob.h"
#include "testprn.h"
#include "vxk/geometry.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/regset.h"
#include "vxk/store.h"
#include "vxtest/support.h"
#include "vxwin/commctrl.h"

namespace {

// Runs the printer dialog and the code behind it against fake printers, then checks what they
// leave in the caller's blocks, the shared settings, the document and the recorded alerts. Tests
// that need the dialog queue steps in g_steps and call PrinterDlg or prn_dial, which return only
// once the dialog has closed. Meanwhile idle_proc, installed on the owner window, runs one step
// per idle notice. Print job calls can be caught by record_print, which keeps their page handles
// in g_printed. Printer choice, settings and the last shown tab outlive a dialog, so the fixture
// resets the printer state around each test. The other tests call the scaling, placement and form
// functions directly and compare them with worked numbers.
const VxPrinterForm kA4[] = {{"A4", DMPAPER_A4, 21000, 29700, 500, 500, 500, 500}};
const int k300[] = {300};
// The first entry is the resolution the information line shows at the start (600 dpi); the 300 is
// what the low quality setting resolves to in InformationLines.
const int k600[] = {600, 300};
// Tests address these by list index: 0 is Office Laser and 1 is Photo Proof. A driver module's
// printer comes after them, at index 2. The information line shows Idle for the first and Error
// for the second.
const VxFakePrinter kPrinters[] = {
    {"Office Laser", "Laser Driver", "LPT1:", "Second floor", kA4, 1, k300, 1, FALSE, 1, FALSE, 0x800000},
    {"Photo Proof", "Photo Driver", "USB1:", "Colour proofs", kA4, 1, k600, 2, TRUE, 9, FALSE, 2},
};

// Ids of the dialog and its pages.
constexpr int kPrint = 5, kOk = 2, kPrinter = 10, kProps = 11, kTab = 17, kType = 19, kStatus = 20;
// These belong to the tab pages and overlap with ids of the dialog itself: 20 is the status line
// in the dialog but the copies field on the document page. A lookup therefore has to start from
// the right window, the dialog or page_of(dialog).
constexpr int kCopies = 20, kScale = 21, kAll = 22, kSelected = 23, kFrom = 24, kTo = 25, kFit = 31;
constexpr int kLeft = 42, kRight = 43, kGeneric = 64, kPostScript = 71;
constexpr int kSingle = 80, kSeparate = 81, kPlanes = 82;

// A missing control gives an empty string, because the buffer starts out empty. Text longer than
// 299 characters is cut.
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
    // The tab page is a child dialog, and "#32770" is the window class Windows gives to dialogs.
    // The walk follows the z-order and takes the first match without looking at visibility. The
    // page window has to be looked up again after a tab change, so steps call this afresh instead
    // of keeping the handle.
    char cls[32];
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetClassNameA(c, cls, sizeof cls) && std::strcmp(cls, "#32770") == 0)
            return c;
    // No child dialog was found; callers pass the result on unchecked.
    return nullptr;
}

void click_at(HWND h, int x, int y) { vxwin_input_click(vxwin_client_point(h, x, y), VK_LBUTTON); }

void click(HWND ctl)
{
    // The client rectangle starts at 0,0, so half of right and bottom is the middle of the
    // control.
    RECT r{};
    GetClientRect(ctl, &r);
    click_at(ctl, r.right / 2, r.bottom / 2);
}

void click(HWND dlg, int id) { click(GetDlgItem(dlg, id)); }

void choose_tab(HWND dlg, int i)
{
    // The header rectangle comes back in the tab control's own client coordinates, which is what
    // click_at expects for that window.
    RECT r{};
    const HWND tab = GetDlgItem(dlg, kTab);
    SendMessageA(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    click_at(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void choose_printer(HWND dlg, int i)
{
    // CB_SETCURSEL changes the selection without notifying the parent. The CBN_SELENDOK command is
    // therefore sent by hand, or the dialog would not learn of the new printer.
    SendDlgItemMessageA(dlg, kPrinter, CB_SETCURSEL, WPARAM(i), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kPrinter, CBN_SELENDOK), LPARAM(GetDlgItem(dlg, kPrinter)));
}

void type_into(HWND dlg, int id, const char* s)
{
    const HWND e = GetDlgItem(dlg, id);
    // Typed input goes to the window with the focus, and selecting the whole text first makes the
    // new characters replace the old value instead of being added to it.
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    vxwin_input_text(s);
}

void key(UINT vk, bool shift = false)
{
    // Shift goes down before the key and up after it, so that it counts as held for the whole
    // press, as in Shift+Tab.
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
// Filled by a test before the dialog opens and emptied by idle_proc, one entry for each idle
// notice. A queue that is not empty afterwards means that the dialog closed too early.
std::deque<Step> g_steps;
// The frame's own window procedure, which idle_proc calls for everything except the idle notice.
WNDPROC g_frame_proc = nullptr;

// The dialog's loop tells its owner when it has nothing to do: then the next step runs.
LRESULT CALLBACK idle_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    // With MSGF_DIALOGBOX, WM_ENTERIDLE carries the handle of the idle dialog in lParam, which is
    // how a step gets the window it works on.
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX) {
        const HWND dlg = reinterpret_cast<HWND>(lp);
        // A dialog that outlasts its steps would keep the test waiting for ever. The test is
        // marked as failed and the dialog closed with its OK command, so that the remaining tests
        // still run.
        if (g_steps.empty()) {
            ADD_FAILURE() << "the dialog is still open after the last step";
            PostMessageA(dlg, WM_COMMAND, kOk, 0);
        } else {
            // The step leaves the queue before it runs. It may open another modal loop, and an
            // idle notice arriving during that time must find the next step, not the same one
            // again.
            Step s = std::move(g_steps.front());
            g_steps.pop_front();
            s(dlg);
        }
        // A dialog loop reports idleness once and then waits for a message. This empty message
        // wakes it, so that it runs dry again and sends the notice for the next step.
        PostMessageA(dlg, WM_NULL, 0, 0);
        return 0;
    }
    return CallWindowProcA(g_frame_proc, h, m, wp, lp);
}

// Each call of print job control from the page loop: the pages of its placement records.
std::vector<std::vector<int32_t>> g_printed;
// The copy count of the latest recorded job; each call overwrites it.
int32_t g_copies = 0;

// Stands in for print job control through set_print_hook. The block behind hppd is an array of PPD
// records, so the number of pages follows from its size. One call adds one entry to g_printed,
// which lets tests tell three jobs of one page from one job of three pages.
int32_t record_print(PDP*, PPPB* px)
{
    std::vector<int32_t> pages;
    uint32_t size = 0;
    emm_size(px->hppd, &size);
    // Only whole records are read, and a block of size 0 gives an empty page list.
    for (uint32_t off = 0; off + sizeof(PPD) <= size; off += sizeof(PPD)) {
        PPD e{};
        emm_get(px->hppd, off, sizeof e, &e);
        pages.push_back(e.hpgh);
    }
    g_printed.push_back(pages);
    g_copies = px->ncopy;
    return 0;
}

// Fixture for tests that need the application window, a document or the printer state. Each test
// starts with two fake printers, an empty stored printer block and zeroed print settings. The base
// class provides what the tests use as alerts, answer and on_dialog: the recorded message numbers,
// the reply given to them and the handler for a nested dialog.
class PrintDialog : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // Dropping the remembered state makes the next opening count as the first one, which is
        // when a stored selection is looked at.
        vxk_prn::forget();
        vxwin_set_printers(kPrinters, 2, FALSE);
        frame = wind_getapp();
        // Replaces the frame's window procedure so that idle notices of the dialogs it owns reach
        // idle_proc; the old one is kept for all other messages.
        g_frame_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(idle_proc)));
        g_steps.clear();
        // The same name ends the registry key that store() writes, so a block stored there is the
        // one the printer code reads back.
        save_regname("PRINT.VSF");
        store(nullptr, 0);
        *set_pmpb() = PMPB{};
    }
    void TearDown() override
    {
        // Set once load_module has brought a module in; the module system is shut down only in
        // that case.
        if (modules)
            xmd_exit();
        // The hook is global. Left in place, it would go on recording the jobs of later tests.
        vxk_prn::set_print_hook(nullptr);
        g_printed.clear();
        g_steps.clear();
        vxk_prn::forget();
        // The fake printer list also outlives the test, so the system's own is put back before the
        // base class closes down.
        vxwin_use_system_printers();
        DocWindowTest::TearDown();
    }

    // The stored printer block of this setup (size 0: none).
    static void store(const void* block, DWORD size)
    {
        // An ASSERT leaves only this function, not the calling test: if the key cannot be made,
        // the failure is recorded and the test goes on without a stored block.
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
        // open_doc already brings the first page, so the loop adds pages - 1 more: document(5)
        // makes four, and document(1) makes none.
        const int32_t h = open_doc();
        DOC d{};
        emm_get(h, 0, sizeof d, &d);
        for (uint32_t i = 1; i < pages; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
            EXPECT_GE(dsm_link(p, d.lpglst), 0);
        }
        // Linked behind the four process planes, Gold gets index 4, the row and plane number used
        // for it in the colour tests.
        const int32_t gold = vxt::named(RK_CDS, sizeof(CDS), "Gold");
        EXPECT_GE(dsm_link(gold, d.plnlst), 0);
        return h;
    }

    // The parameters as the Print command fills them for a document.
    static PDP parameters()
    {
        // A scale of 100000 is 100 %, so 1000 units make one percent. A plane of -1 means
        // composite output; printing separations sets it to 1.
        PDP p{};
        p.ncopy = 1;
        p.scale = 100000;
        p.flags = PDP_LEFT | PDP_RIGHT;
        p.plane = -1;
        p.frompg = p.topg = 1;
        return p;
    }

    // Runs one dialog from opening to closing and returns how it was left. It needs a current
    // document. What the user did ends up in pdp and pdpb, which the test checks afterwards.
    int32_t run(PDP& pdp, PDPB& pdpb, std::initializer_list<Step> steps)
    {
        g_steps.assign(steps.begin(), steps.end());
        pdpb.hdoc = pgm_gchdoc();
        const int32_t r = PrinterDlg(frame, &pdp, &pdpb);
        // Steps left over mean that the dialog closed before the test had finished with it, for
        // example because a click on Print was accepted too soon.
        EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " steps did not run";
        // After Print the device context belongs to the caller. It is deleted and cleared here, so
        // that the same block can go into another run.
        if (pdp.hdc) {
            DeleteDC(pdp.hdc);
            pdp.hdc = nullptr;
        }
        return r;
    }

    // Follows the document's plane list to its i-th entry and returns a copy of the record, so
    // changes made by a later dialog need a new call.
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
        // The row's rectangle is in the list box's client coordinates. The mark is hit 4 pixels
        // from its left edge, the knockout 8 pixels from its right edge, and the name 100 pixels
        // from the right, clear of both.
        const HWND list = GetDlgItem(page, kPlanes);
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
        const int x = column == 0 ? r.left + 4 : column == 1 ? r.right - 100 : r.right - 8;
        click_at(list, x, (r.top + r.bottom) / 2);
    }

    // Loads the tests' printer-driver module; its id.
    int32_t load_driver() { return load_module(VX_TESTPRN, "testprn.vxm", vx_fourcc("xPRN")); }
    int32_t load_module(const char* built, const char* name, uint32_t xid)
    {
        return printjob::load_module(modules, dir.path(), built, name, xid, ::testing::PrintToString(alerts));
    }
    // Mode 0 gives the normal pages and mode 1 the master pages. The index counts from 0, unlike
    // the page numbers in PDP, which start at 1.
    static int32_t page_at(int32_t hdoc, uint16_t mode, int32_t i)
    {
        int32_t h = 0;
        pgm_ghpgh(mode, hdoc, i, &h, nullptr);
        return h;
    }

    HWND frame = nullptr;
    bool modules = false;
    vxtest::TempDir dir;
};

// The scale is the smaller of width ratio and height ratio, times 100000 and cut to a whole
// number. Upright, 2000000/2100000 gives 95238 and 2870000/2970000 gives 96632, so 95238 wins.
// Turning swaps the sides of the area first. Automatic takes the better of the two: for the
// landscape area 95238 instead of 67340.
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
    // A divisor of 0 counts as 1, so 5 over 0 gives 5 x 100000. The sign is kept: -3 over 2 gives
    // -150000.
    EXPECT_EQ(calc_scaling(5, 0), 500000);
    EXPECT_EQ(calc_scaling(-3, 2), -150000);
}

// One full session: printer, copies, fit, page range and separations are set, Print is refused
// once, and the second attempt goes through. Afterwards each choice is looked up where it should
// have landed: the caller's block, the shared settings or the document.
TEST_F(PrintDialog, ADrivenRunPrintsWithTheChosenSettings)
{
    const int32_t hdoc = document(5);
    PDP pdp = parameters();
    PDPB pdpb{};
    // Runs when the Properties button opens the printer's own dialog. Switching to monochrome is
    // what lets the second Print pass, since separations are refused on a printer set to colour.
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
                               // The refusal leaves the dialog open, which is why this step still
                               // runs. Comparing the whole list here also shows that the halftone
                               // question has not been asked yet.
                               EXPECT_EQ(alerts, std::vector<int>{212});
                               click(d, kProps);
                           },
                           [](HWND d) { click(d, kPrint); }});
    EXPECT_EQ(r, PRD_PRINT);
    // In order: 212 for the refused attempt, then 68, the halftone question, which answer 1 lets
    // pass.
    EXPECT_EQ(alerts, (std::vector<int>{212, 68}));

    EXPECT_EQ(pdp.ncopy, 3);
    // The copy count is written to the shared settings as well as to the caller's block.
    EXPECT_EQ(set_pmpb()->ncopies, 3);
    EXPECT_EQ(pdp.frompg, 2u);
    EXPECT_EQ(pdp.topg, 4u);
    // Separations were chosen, so the plane is no longer the -1 that parameters() put in.
    EXPECT_EQ(pdp.plane, 1);
    EXPECT_EQ(pdp.drvid, 0);
    EXPECT_EQ(pdp.color, 0);
    // The printable area: A4 less 5 mm all round, at 600 dpi.
    EXPECT_NEAR(pdpb.psize.x, 50000, 500);
    EXPECT_NEAR(pdpb.psize.y, 50000, 500);
    // The paper is 210 mm wide less 5 mm on each side, 200 mm or 2000000 units. The size may be
    // given in whole millimetres, hence a tolerance of one millimetre, 10000 units.
    EXPECT_NEAR(double(pdpb.psize.w), 2000000, 10000);
    EXPECT_NEAR(double(pdpb.psize.h), 2870000, 10000);
    // This rectangle is in device pixels: 5 mm at 600 dpi is 118.1. One inch is 254000 units, so
    // the width is about 4724 pixels, and the tolerance of 25 is again roughly one millimetre
    // (23.6 pixels).
    EXPECT_NEAR(pdp.form.x, 118, 1);
    EXPECT_NEAR(double(pdp.form.w), 2000000 * 600 / 254000.0, 25);
    // Fitted to that area.
    int32_t hfplo = 0;
    // The layout holds the text area and its margins apart, so their sum is the whole page. The
    // expected scale drops its last digit because the field has two decimals: 94761 would be shown
    // as 94.76 and read back as 94760.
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
    // This bit in the document says that it prints as separations; going back to Single Plane
    // clears it.
    EXPECT_TRUE(d.xflags & 0x10000);
    EXPECT_EQ(plane(hdoc, 1).sstat & 0x80, 0x80) << "Yellow is left out";
    EXPECT_EQ(plane(hdoc, 0).sstat & 0x80, 0) << "Cyan is printed";
    EXPECT_EQ(plane(hdoc, 4).sstat & 0x40, 0x40) << "Gold is separated";
    EXPECT_EQ(plane(hdoc, 0).sstat & 0x40, 0) << "a process plane is never separated";
}

// Leaving with Escape is a normal close: values typed so far are kept, and no question is asked.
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
                       // Only the Options page has the Left box, so finding it proves which page
                       // is shown. This has to be checked before the tab changes, as page_of gives
                       // another page afterwards.
                       options = GetDlgItem(page_of(d), kLeft) != nullptr;
                       choose_tab(d, PAGE_DOCUMENT);
                   },
                   [&](HWND d) {
                       // Read in a second step, after the dialog has handled the tab click and put
                       // the document page up.
                       copies = text(page_of(d), kCopies);
                       click(d, kOk);
                   }}),
              PRD_CLOSE);
    EXPECT_TRUE(options);
    EXPECT_EQ(copies, "5");
    EXPECT_EQ(again.ncopy, 5);
}

// Answer 2 to the halftone question cancels the print. The dialog closes by itself with PRD_CLOSE:
// no closing step is queued, and idle_proc would report a failure if it stayed open.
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

// The tab page is a window of its own inside the dialog, yet Tab has to travel through both as
// through one. Each case sets the focus, presses Tab or Shift+Tab and names the control that must
// have the focus next.
TEST_F(PrintDialog, TabPassesBetweenThePageAndTheDialog)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    // Control 27 is the last stop on the document page and 20 the first. Tab from 27 leaves the
    // page for Print and Shift+Tab from Print comes back to it; Shift+Tab from 20 goes out to the
    // tab control and Tab from there comes in again. The last case, 20 to 21, stays within the
    // page.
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
        // The focus is checked in a step of its own, after the dialog has worked off the key press
        // and gone idle again.
        steps.push_back([c](HWND d) {
            const HWND p = page_of(d);
            const HWND want = c.to > 0 ? GetDlgItem(p, c.to) : GetDlgItem(d, c.to == 0 ? kTab : kPrint);
            EXPECT_EQ(GetFocus(), want) << "from " << c.from << (c.shift ? " back" : "");
        });
    }
    steps.push_back([](HWND d) { click(d, kOk); });
    // run() takes a braced list, and these steps are built in a loop, so the queue and the
    // document are set here directly.
    g_steps.assign(steps.begin(), steps.end());
    pdpb.hdoc = pgm_gchdoc();
    EXPECT_EQ(PrinterDlg(frame, &pdp, &pdpb), PRD_CLOSE);
}

// Follows the dependencies between the fields: Fit takes over and disables the scale field, and a
// typed page number switches the range from All to Selected.
TEST_F(PrintDialog, DocumentPageFields)
{
    document(6);
    PDP pdp = parameters();
    // Shown as 85.00, at 1000 units to the percent.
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
             // While Fit is on, the field shows the computed scale and cannot be edited. Switching
             // it off must bring back the 85.00 that was there before.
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
             // The Max. button puts the document's last page, 6, into the To field.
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

// Clicks through the switches one after another. Each case starts from the state the previous one
// left, so the order of the table matters.
TEST_F(PrintDialog, OptionsAndAdvancedSwitches)
{
    document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    // Starting with both sides on, the first click turns Left off. The second turns Right off,
    // which would leave neither, so Left is set again. The third adds Right back. On the Advanced
    // page 0x2 and 0x1 exclude each other, and a second click on the same button clears it.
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
        // pdp is captured by reference because the dialog writes to the caller's block while it is
        // still open, so each click can be checked at once, before OK.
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
        // Box 65 is the "Mount" switch that AnImpositionModulePlacesThePages ticks once a module
        // is loaded; here it must be disabled. Button 69 can be clicked but only raises alert 71.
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

// What a click does depends on the column and on the plane. Process planes can only be left out or
// put back, while a spot colour can also lose its knockout or be separated. Once separated, its
// name and knockout no longer react.
TEST_F(PrintDialog, PlaneRowsTakeClicksByColumn)
{
    const int32_t hdoc = document(1);
    PDP pdp = parameters();
    PDPB pdpb{};
    // Gold's knockout has to be switched off before it is separated, because afterwards that
    // column is fixed. Its state goes from 0x20 to 0x60, and the last two clicks leave it there.
    // Row 0 ends with 0x80 from the click on its name, and row 2 stays 0.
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
    // The mask keeps just the three bits these clicks can change; other bits of the plane's state
    // are not checked.
    for (const auto& [i, sstat] : want)
        EXPECT_EQ(plane(hdoc, i).sstat & 0xE0, sstat) << "plane " << i;

    // Single Plane again: the document prints composite.
    PDP again = parameters();
    run(again, pdpb,
        {[](HWND d) {
             // The caller's block says composite (-1), yet the page opens with separations on, so
             // the choice comes from the earlier session and not from the new block.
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
    // Reads the four lines below the printer list in one go; ids 21 and 22 are the port and the
    // comment when looked up in the dialog itself.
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
    // DMRES_LOW is a negative quality code in the field that otherwise holds a resolution in dpi.
    // The vertical resolution flag has to go as well, so that the device mode no longer states a
    // resolution in numbers.
    dm.dmPrintQuality = DMRES_LOW;
    dm.dmFields &= ~DWORD(DM_YRESOLUTION);
    // dm is only a copy; writing it back through the handle is what changes the printer in the
    // list.
    emm_put(p.hdevmode, 0, sizeof dm, &dm);
    MXFP_RES res{};
    ASSERT_EQ(vxk_prn::get_resolution(&p, -1, &res), 0);
    // The low quality stands for the smaller of the two resolutions Photo Proof offers, 600 and
    // 300.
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
    // This block also serves below as a valid pattern for the stored selections, in which only the
    // name is replaced.
    OUT_PRNINFO b{};
    ASSERT_EQ(get_printerblock(&b), 0);
    EXPECT_STREQ(b.prnName, "Photo Proof");

    // The chosen printer goes: the list loses it and the first printer is chosen.
    vxwin_set_printers(kPrinters, 1, FALSE);
    // Nothing is forgotten in between here, so the dialog itself has to notice on opening that its
    // chosen printer, index 1, is gone.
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
        // Without this the choice of the previous run would still hold and the stored block would
        // not be looked at.
        vxk_prn::forget();
        OUT_PRNINFO s = b;
        std::strcpy(s.prnName, stored);
        store(&s, sizeof s);
        run(pdp, pdpb, {[&](HWND d) {
                            name = text(d, kPrinter);
                            click(d, kOk);
                        }});
        // The comparison is non-zero for a listed name, which is then expected back. For the
        // unlisted one the first printer takes its place.
        EXPECT_EQ(name, std::strcmp(stored, "Gone Printer") ? stored : "Office Laser");
    }
}

// get_printerblock is called with no dialog opened first. A well-formed block must come back byte
// for byte; a damaged one is replaced by a fresh block for the first printer.
TEST_F(PrintDialog, AStoredBlockComesBackUntilTheDialogOpens)
{
    OUT_PRNINFO good{};
    good.version = 256;
    good.cbSize = 520;
    std::strcpy(good.prnName, "Photo Proof");
    DEVMODEA dm{};
    // The device mode states its own size. The bad_mode block below has zeros there and is not
    // accepted.
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_COPIES;
    dm.dmCopies = 7;
    std::memcpy(good.dev, &dm, sizeof dm);
    good.form.width = 12345;  // nothing lists a form like it: the block is not made afresh

    OUT_PRNINFO unended = good;
    // Fills the name to its last byte, leaving no terminator, so reading it as a string would run
    // on into the next field.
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
        // The whole structure is compared, so even a single field filled in along the way, such as
        // the copy count of 7, would show.
        EXPECT_EQ(std::memcmp(&out, c.block, sizeof out) == 0, c.unchanged) << c.what;
        if (!c.unchanged) {
            EXPECT_STREQ(out.prnName, "Office Laser") << c.what;
        }
    }
}

// A loaded driver module adds its own printer to the list, its own tab to the dialog and its own
// properties dialog. The test selects that printer, changes its properties and leaves it again,
// then asks the module what it was told.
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
    // The module's properties dialog has four lists, 10 to 13. Taking the second entry in each
    // gives index 1 for all four, which the step after it checks in the printer record.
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
             // The first four tabs are the dialog's own, so index 4 is the tab that came with the
             // module's printer.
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
             // Index -1 asks for the currently chosen form. It has to be fetched first, because
             // the get_devicecap calls below are given it.
             EXPECT_EQ(get_form(-1, &f), 0);
             EXPECT_STREQ(f.formname, "Letter");
             EXPECT_EQ(get_devicecap(nullptr, cid, PLANES, &f), 1);
             EXPECT_EQ(get_devicecap(nullptr, cid, BITSPIXEL, &f), 0);
             EXPECT_EQ(get_devicecap(nullptr, cid, HORZRES, &f), 203);
             // Choosing another printer takes the module's tab away, and the module is told that
             // it was deselected.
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
    // The module fills in its own record of the calls it received. One selection and one
    // deselection show that the notices come in pairs and are not repeated.
    ASSERT_EQ(xmd_xfunc(cid, TPRN_LOG, &log), 0);
    EXPECT_EQ(log.selected, 1);
    EXPECT_EQ(log.deselected, 1);
    EXPECT_EQ(log.last_mode, 1);
    EXPECT_EQ(log.page_place, -1);
}

// Compares the four tab pages and the module's properties dialog with stored pictures, pixel by
// pixel.
TEST_F(PrintDialog, Pictures)
{
    document(2);
    ASSERT_NE(load_driver(), 0);
    PDP pdp = parameters();
    PDPB pdpb{};
    on_dialog = [](HWND props) {
        // Called while the properties dialog is open; it is then cancelled, so the picture is
        // taken without changing the printer.
        expect_picture(props, "printer_properties");
        vxwin_dialog_press(props, IDCANCEL);
    };
    const char* names[] = {"printer_document", "printer_options", "printer_advanced", "printer_color"};
    std::vector<Step> steps;
    // The index picks both the tab and the picture name, so the names have to stand in the order
    // of the tabs.
    for (int i = 0; i < 4; ++i) {
        steps.push_back([i](HWND d) { choose_tab(d, i); });
        if (i == PAGE_COLOR)
            steps.push_back([](HWND d) { click(page_of(d), kSeparate); });
        steps.push_back([&, i](HWND d) {
            // Moves the focus to the OK button and lets pending messages finish, so that each
            // picture is taken with the same control focused and the window fully drawn.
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

// ---- The printer interface: placement, the printer's form, the Print command ----

TEST(PrinterPlacement, VisibleShare)
{
    const int32_t none[4] = {0, 0, 0, 0};
    // Margins in the order left, right, top, bottom. A page of 1000 x 1000 thus covers 1300 x
    // 1700, and with the area at 10,20 it starts at 10 + 100 = 110 and 20 + 300 = 320.
    const int32_t marks[4] = {100, 200, 300, 400};
    // Half of the overlap counts: 200 makes a 1000 wide page cover 1100. An area 1100 wide shows
    // all of it, one of 1000 shows 1000/1100, which is 90909.
    struct Case {
        const char* what;
        int16_t rflag, mflag, apos;
        CLR prn;
        uint32_t w, h;
        const int32_t* bord;
        int16_t opos;
        int32_t over;
        uint32_t scale;
        int32_t share, x, y;
    } cases[] = {
        {"inside", 0, 0, 1, {0, 0, 1000, 2000}, 500, 500, none, 0, 0, 100000, 100000, 0, 0},
        {"wide upright", 0, 0, 1, {0, 0, 1000, 2000}, 2000, 1000, none, 0, 0, 100000, 50000, 0, 0},
        {"wide turned", 1, 0, 1, {0, 0, 1000, 2000}, 2000, 1000, none, 0, 0, 100000, 100000, 0, 0},
        {"half scale", 0, 0, 1, {0, 0, 1000, 1000}, 2000, 2000, none, 0, 0, 50000, 100000, 0, 0},
        {"scale 0 is 100 %", 0, 0, 1, {0, 0, 1000, 1000}, 2000, 1000, none, 0, 0, 0, 50000, 0, 0},
        {"unbounded height", 0, 0, 1, {0, 0, 1000, 0}, 500, 9000, none, 0, 0, 100000, 100000, 0, 0},
        {"apart", 0, 0, 1, {5000, 5000, 100, 100}, 100, 100, none, 0, 0, 100000, 0, 0, 0},
        // Placed after the marks margins: the covered box is 1300 x 1700 at (10, 20).
        {"marks", 0, 0, 0, {10, 20, 1300, 1700}, 1000, 1000, marks, 0, 0, 100000, 100000, 110, 320},
        {"marks cut", 0, 0, 0, {10, 20, 650, 1700}, 1000, 1000, marks, 0, 0, 100000, 50000, 110, 320},
        // An overlap of 200 adds 100 on the right, or on the left (moving the page) when the side
        // and mirroring agree, or at the bottom when turned.
        {"overlap right", 0, 0, 0, {0, 0, 1100, 1000}, 1000, 1000, none, 1, 200, 100000, 100000, 0, 0},
        {"overlap left", 0, 0, 0, {0, 0, 1100, 1000}, 1000, 1000, none, -1, 200, 100000, 100000, 100, 0},
        {"overlap left, mirrored", 0, 1, 0, {0, 0, 1100, 1000}, 1000, 1000, none, 1, 200, 100000, 100000, 100, 0},
        {"overlap right, mirrored", 0, 1, 0, {0, 0, 1000, 1000}, 1000, 1000, none, -1, 200, 100000, 90909, 0, 0},
        {"overlap turned", 1, 0, 0, {0, 0, 1000, 1000}, 1000, 1000, none, 1, 200, 100000, 90909, 0, 0},
    };
    for (const Case& c : cases) {
        // Starts at 7,7, a position that no case expects, so a coordinate that calc_pgi fails to
        // write shows up.
        CLR area{7, 7, c.w, c.h};
        EXPECT_EQ(calc_pgi(c.rflag, c.mflag, c.apos, &c.prn, &area, c.bord, c.opos, c.over, c.scale), c.share)
            << c.what;
        EXPECT_EQ(area.x, c.x) << c.what;
        EXPECT_EQ(area.y, c.y) << c.what;
    }
}

TEST_F(PrintDialog, DefaultMarksLayoutAndName)
{
    int32_t h = 0;
    // The layout comes back as a new memory handle, which the test releases once it has copied the
    // items.
    ASSERT_EQ(prn_deflay(&h), 0);
    LAYITEM items[8];
    uint32_t size = 0;
    ASSERT_GE(emm_size(h, &size), 0);
    ASSERT_EQ(size, sizeof items);
    ASSERT_GE(emm_get(h, 0, sizeof items, items), 0);
    // Two groups of four: types 1 and 2, each with flags 0 to 3, and only the first group has crop
    // set. All positions are 0 and the labels empty.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(items[i].type, i < 4 ? 1 : 2);
        EXPECT_EQ(items[i].flags, i % 4);
        EXPECT_EQ(items[i].crop, i < 4 ? 1 : 0);
        EXPECT_EQ(items[i].xpos | items[i].ypos | items[i].label[0], 0);
    }
    emm_rel(h);
    char name[32];
    EXPECT_EQ(prn_name(name), 0);
    EXPECT_STREQ(name, "DUMMY PRINTER");
}

// The fake printers' A4 form in base units, as the device's whole pixels at 300 dpi give it, the
// printable size in whole millimetres: 5 mm unprintable on each side.
constexpr uint32_t kPaperW = 2099733, kPaperH = 2970107, kPrintW = 1990000, kPrintH = 2860000;
// 5 mm at 300 dpi is 59.06 pixels and the margin takes 60; a pixel is 254000/300 units, so 60 of
// them give 50800. The paper width follows in the same way: 2480 pixels are 2099733 units.
constexpr int32_t kMargin = 50800;

// Collects what prn_form writes through its many pointers. The rotation starts at -1, which no
// test expects, so a value left unwritten is noticed.
struct Form {
    uint32_t w = 0, h = 0, pw = 0, ph = 0;
    int32_t left = 0, top = 0;
    int16_t rot = -1;
    int32_t r = 0;
};
Form form_of(int16_t mode, int32_t hpgh = 0)
{
    Form f;
    f.r = prn_form(&f.w, &f.h, &f.pw, &f.ph, &f.left, &f.top, hpgh, &f.rot, mode);
    return f;
}

// With no printer, resolution falls back to 300 dpi while the form reports an error and zero
// sizes. Once a printer exists both must be read from it.
TEST_F(PrintDialog, NoPrinterMeans300DpiAndAFormAskedAgain)
{
    vxk_prn::forget();
    vxwin_set_printers(nullptr, 0, FALSE);
    uint32_t x = 0, y = 0;
    EXPECT_EQ(prn_res(&x, &y), 0);
    // Resolutions are in thousandths of a dpi, so 300000 is 300 dpi.
    EXPECT_EQ(x, 300000u);
    EXPECT_EQ(y, 300000u);
    Form f = form_of(0);
    EXPECT_EQ(f.r, 311);
    EXPECT_EQ(f.w | f.h | f.pw | f.ph, 0u);
    EXPECT_EQ(f.rot, 0);
    doc_res();
    const uint32_t screen = ord_std()->dpix;
    // Column 4 holds the printer's resolution relative to the screen's, times the print scale. The
    // product 300000 x 100000 does not fit in 32 bits, hence the 64-bit step.
    for (const auto& row : set_mmpb()->sz_var)
        EXPECT_EQ(row[4], uint32_t(uint64_t{300000} * 100000 / screen));

    // A printer that appears later is read: the failure is not kept.
    vxk_prn::forget();
    vxwin_set_printers(kPrinters, 2, FALSE);
    f = form_of(0);
    EXPECT_EQ(f.r, 0);
    EXPECT_EQ(f.pw, kPaperW);
    EXPECT_EQ(f.ph, kPaperH);
    EXPECT_EQ(f.w, kPrintW);
    EXPECT_EQ(f.h, kPrintH);
    EXPECT_EQ(f.left, kMargin);
    EXPECT_EQ(f.top, kMargin);

    vxk_prn::forget();
    vxwin_set_printers(kPrinters + 1, 1, FALSE);
    // Half size halves the factor: twice the resolution at 50000 gives the same value as 300 dpi
    // at full size.
    set_pmpb()->size = 50000;
    EXPECT_EQ(prn_res(&x, &y), 0);
    EXPECT_EQ(x, 600000u);
    doc_res();
    EXPECT_EQ(set_mmpb()->sz_var[7][4], uint32_t(uint64_t{600000} * 50000 / screen));
}

// Mode 0 returns the plain form, mode 1 places it on the page in page units, and modes 2 and 3
// give the space left within the marks, upright and turned.
TEST_F(PrintDialog, PrinterFormModes)
{
    document(1);  // an A4 page, 2100000 x 2970000
    PINFO pi{};
    ASSERT_GE(pgm_pinfo(0, -1, &pi), 0);
    // The margins add up to 300000 across and 700000 down, the amounts taken off in the mode 2 and
    // 3 cases.
    vxt::edit<PLO>(pi.hfplo, [](PLO& lo) {
        lo.lmarg = 100000;
        lo.rmarg = 200000;
        lo.tmarg = 300000;
        lo.bmarg = 400000;
        lo.xspace = 0;
    });
    // At half size the form covers twice as much of the page. Turned, the top is 2970000 - 1990000
    // - 50800 = 929200; mirrored, the left is 2100000 - 1990000 - 50800 = 59200. At 200 % the
    // space within the marks is halved, for instance (1990000 - 300000) / 2 = 845000, while the
    // margins stay as they are.
    struct Case {
        const char* what;
        int16_t mode;
        uint16_t flags;
        int16_t rot;
        uint32_t size;
        uint32_t w, h;
        int32_t left, top;
        int16_t turned;
    } cases[] = {
        {"the form", 0, 0, 0, 100000, kPrintW, kPrintH, kMargin, kMargin, 0},
        {"placed upright", 1, 0, 0, 100000, kPrintW, kPrintH, kMargin, kMargin, 0},
        {"half size", 1, 0, 1, 50000, 2 * kPrintW, 2 * kPrintH, 2 * kMargin, 2 * kMargin, 0},
        // Turned, the top margin counts from the bottom of the page.
        {"always turned", 1, 0, 2, 100000, kPrintH, kPrintW, kMargin, 2970000 - kPrintW - kMargin, 1},
        {"mirrored", 1, 1, 0, 100000, kPrintW, kPrintH, 2100000 - kPrintW - kMargin, kMargin, 0},
        {"within the marks", 2, 0, 0, 100000, kPrintW - 300000, kPrintH - 700000, kMargin, kMargin, 0},
        {"within the marks, turned", 3, 0, 0, 100000, kPrintH - 700000, kPrintW - 300000, kMargin, kMargin, 0},
        {"within the marks at 200 %", 2, 0, 0, 200000, (kPrintW - 300000) / 2, (kPrintH - 700000) / 2, kMargin,
         kMargin, 0},
    };
    for (const Case& c : cases) {
        PMPB* pm = set_pmpb();
        // Bit 0x100 goes with modes 2 and 3, the two that leave room for the marks.
        pm->flags = c.flags | (c.mode >= 2 ? 0x100 : 0);
        pm->rot = c.rot;
        pm->size = c.size;
        const Form f = form_of(c.mode);
        EXPECT_EQ(f.r, 0) << c.what;
        EXPECT_EQ(f.w, c.w) << c.what;
        EXPECT_EQ(f.h, c.h) << c.what;
        EXPECT_EQ(f.left, c.left) << c.what;
        EXPECT_EQ(f.top, c.top) << c.what;
        EXPECT_EQ(f.rot, c.turned) << c.what;
        EXPECT_EQ(f.pw, kPaperW) << c.what;
    }

    // A roll without a printable height: the larger page side.
    const VxPrinterForm roll[] = {{"Roll", DMPAPER_USER, 21000, 1000, 500, 500, 500, 500}};
    // The roll is 10 mm high with 5 mm unprintable at each end, so nothing printable is left and
    // the height has to come from the page: 2970000, its longer side.
    const VxFakePrinter rolls[] = {{"Roll", nullptr, nullptr, "", roll, 1, k300, 1, FALSE, 1, FALSE, 0}};
    vxk_prn::forget();
    vxwin_set_printers(rolls, 1, FALSE);
    *set_pmpb() = PMPB{};
    set_pmpb()->size = 100000;
    const Form f = form_of(2);
    EXPECT_EQ(f.h, 2970000u);
}

// Checks the placement record made for a whole page. In the flags mirroring gives 0x8002 and
// turning inverts the lowest two bits: 0x8000 becomes 0x8003, and 0x8002 becomes 0x8001.
TEST_F(PrintDialog, PagesArePlacedAndTurned)
{
    document(1);
    const int32_t hpgh = [] {
        int32_t h = 0;
        pgm_ghpgh(0, 0, 0, &h, nullptr);
        return h;
    }();
    const CLR upright{0, 0, 2000000, 2870000}, landscape{0, 0, 2870000, 2000000};
    struct Case {
        const char* what;
        CLR prn;
        int16_t rot;
        uint16_t flags;
        int16_t parts;
        int records;
        uint16_t pflags;
    } cases[] = {
        {"portrait on portrait", upright, 0, 0, 0, 1, 0x8000},
        {"portrait on landscape", landscape, 0, 0, 0, 1, 0x8003},
        {"never turned", landscape, 1, 0, 0, 1, 0x8000},
        {"always turned", upright, 2, 0, 0, 1, 0x8003},
        {"mirrored", upright, 0, 1, 0, 1, 0x8002},
        {"mirrored and turned", landscape, 0, 1, 0, 1, 0x8001},
        {"parts without page-part frames", upright, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PMPB pm{};
        pm.size = 100000;
        pm.rot = c.rot;
        pm.flags = c.flags;
        pm.parts = c.parts;
        int32_t h = 0;
        // A page without anything to place is not an error: the call still returns 0 with a handle
        // whose block holds no records, and that handle is released like the others.
        ASSERT_EQ(prn_ppd(&pm, hpgh, 0, 2, &c.prn, &h), 0) << c.what;
        uint32_t size = 0;
        emm_size(h, &size);
        EXPECT_EQ(size / sizeof(PPD), uint32_t(c.records)) << c.what;
        if (c.records) {
            PPD e{};
            emm_get(h, 0, sizeof e, &e);
            EXPECT_EQ(e.flags, c.pflags) << c.what;
            EXPECT_EQ(e.hpgh, hpgh) << c.what;
            EXPECT_EQ(e.area.w, 2100000u) << c.what;
            EXPECT_EQ(e.area.h, 2970000u) << c.what;
            EXPECT_EQ(e.xpos | e.ypos, 0) << c.what;
            EXPECT_EQ(e.odir, 0) << c.what;
        }
        emm_rel(h);
    }
}

// get_dial carries the dialog's answers into the shared settings and brings them into range:
// copies, scale and first page are at least 1, and the last page lies between the first page and
// the page count. A range of 2 to 9 in three pages becomes 2 to 3, and 3 to 1 becomes 3 to 3.
TEST_F(PrintDialog, DialogAnswersAreClamped)
{
    const int32_t hdoc = document(3);
    struct Case {
        int32_t ncopy, scale;
        uint32_t from, to;
        int16_t plane;
        int16_t copies;
        uint32_t size, pfrom, pto;
        bool separated;
    } cases[] = {
        {0, 0, 0, 0, -1, 1, 1, 1, 1, false},
        {2, 50000, 2, 9, 1, 2, 50000, 2, 3, true},
        {1, 100000, 3, 1, -1, 1, 100000, 3, 3, false},
    };
    for (const Case& c : cases) {
        PDP pdp{};
        pdp.ncopy = c.ncopy;
        pdp.scale = c.scale;
        pdp.frompg = c.from;
        pdp.topg = c.to;
        pdp.plane = c.plane;
        pdp.frmidx = 4;
        PDPB pdpb{};
        pdpb.hdoc = hdoc;
        pdpb.npages = 3;
        get_dial(&pdp, &pdpb);
        EXPECT_EQ(set_pmpb()->ncopies, c.copies);
        EXPECT_EQ(set_pmpb()->size, c.size);
        EXPECT_EQ(pdp.frompg, c.pfrom);
        EXPECT_EQ(pdp.topg, c.pto);
        EXPECT_EQ(set_pmpb()->formidx, 4);
        DOC d{};
        // Read again for each case, since the third one, with plane -1, has to clear the
        // separation bit that the second one set.
        emm_get(hdoc, 0, sizeof d, &d);
        EXPECT_EQ((d.xflags & 0x10000) != 0, c.separated);
    }
    // Without a document only the form and resolution are taken.
    set_pmpb()->ncopies = 7;
    PDP pdp{};
    pdp.residx = 2;
    PDPB pdpb{};
    get_dial(&pdp, &pdpb);
    EXPECT_EQ(set_pmpb()->ncopies, 7);
    EXPECT_EQ(set_pmpb()->residx, 2);
}

// prn_dial is the whole Print command: dialog, question about hidden kinds, then the page loop.
// Asking for page parts on two pages that have none ends in one alert 137 per page, so the loop
// can be followed through the alerts.
TEST_F(PrintDialog, ThePrintCommand)
{
    document(2);
    MMPB* mm = set_mmpb();
    struct Case {
        const char* what;
        uint32_t visible;
        int16_t answer;
        int16_t parts;
        bool print;
        std::vector<int> alerts;
    } cases[] = {
        // Page parts on pages without page-part frames: nothing visible to print, for each page.
        {"all kinds shown", 0xFFFFFFFF, 1, 1, true, {137, 137}},
        {"hidden kinds, print all", 0xFFFFFFFE, 1, 1, true, {87, 137, 137}},
        {"hidden kinds, cancel", 0xFFFFFFFE, 3, 1, true, {87}},
        {"closed", 0xFFFFFFFE, 1, 1, false, {}},
    };
    for (const Case& c : cases) {
        mm->visible = c.visible;
        // The reply to alert 87: 1 prints everything, 3 cancels before the page loop starts, so no
        // 137 follows.
        answer = c.answer;
        alerts.clear();
        set_pmpb()->parts = c.parts;
        set_pmpb()->size = 100000;
        const bool print = c.print;
        g_steps.assign({[print](HWND d) { click(d, print ? kPrint : kOk); }});
        EXPECT_EQ(prn_dial(nullptr), 0) << c.what;
        EXPECT_TRUE(g_steps.empty()) << c.what;
        EXPECT_EQ(alerts, c.alerts) << c.what;
        // The part setting is not the dialog's to change and has to survive the command.
        EXPECT_EQ(set_pmpb()->parts, c.parts) << c.what;
    }
    // The size variants follow the printer once the dialog is closed.
    const uint32_t screen = ord_std()->dpix;
    EXPECT_EQ(mm->sz_var[0][4], uint32_t(uint64_t{300000} * 100000 / screen));
}

// With parts at 1 each page-part frame on the page gets its own record, the topmost first; with 2
// only the selected frame does.
TEST_F(PrintDialog, PagePartFramesArePrintedOneByOne)
{
    document(1);
    int32_t hpgh = 0, sub = 0;
    ASSERT_EQ(pgm_ghpgh(0, 0, 0, &hpgh, &sub), 0);
    // Made bottom first; the loop takes the topmost first. Subtype 2 stays upright although wider
    // than high, 3 is turned although it would fit upright, 1 takes the better fit.
    vxt::make_frame(sub, 100000, 200000, 800000, 600000, RK_PPA, 1, 1);
    vxt::make_frame(sub, 1000000, 300000, 900000, 500000, RK_PPA, 1, 2);
    // It starts at 2200000, right of the 2100000 wide page, and must not produce a record.
    vxt::make_frame(sub, 2200000, 100000, 300000, 300000, RK_PPA, 1, 1);  // beside the page
    // At 500000 x 900000 this would print upright, so the 0x8003 expected for it comes from
    // subtype 3 alone.
    const int32_t chosen = vxt::make_frame(sub, 300000, 1500000, 500000, 900000, RK_PPA, 1, 3);
    select(chosen);
    struct Want {
        CLR area;
        uint16_t flags;
    };
    struct Case {
        int16_t parts;
        std::vector<Want> records;
    } cases[] = {
        {1,
         {{{300000, 1500000, 500000, 900000}, 0x8003},
          {{1000000, 300000, 900000, 500000}, 0x8000},
          {{100000, 200000, 800000, 600000}, 0x8000}}},
        {2, {{{300000, 1500000, 500000, 900000}, 0x8003}}},
    };
    const CLR prn{0, 0, 2000000, 2870000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        PMPB pm{};
        pm.size = 100000;
        pm.parts = c.parts;
        int32_t h = 0;
        ASSERT_EQ(prn_ppd(&pm, hpgh, 0, 2, &prn, &h), 0);
        uint32_t size = 0;
        emm_size(h, &size);
        // The number of records has to match before the loop reads them by index.
        ASSERT_EQ(size / sizeof(PPD), c.records.size());
        for (size_t i = 0; i < c.records.size(); ++i) {
            PPD e{};
            emm_get(h, uint32_t(i * sizeof e), sizeof e, &e);
            EXPECT_EQ(e.area, c.records[i].area) << i;
            EXPECT_EQ(e.flags, c.records[i].flags) << i;
            EXPECT_EQ(e.hpgh, hpgh) << i;
        }
        emm_rel(h);
    }
}

// Both pages of a spread share one sub-page, with x counted from the spine: negative on the left
// page, positive on the right. Records must hold only the frames that touch their own page, in
// that page's own coordinates.
TEST_F(PrintDialog, PagePartFramesOfASpreadBelongToTheirOwnPage)
{
    // Facing pages: a left page added in front of the right one, both in one sub-page whose
    // origin is the spine.
    set_mmpb()->flags |= MMPB_DOUBLEPAGES;
    const int32_t hdoc = document(1);
    const DOC d = vxt::read_rec<DOC>(hdoc);
    const int32_t right = vxt::Doc::list(d.lpglst)[0];
    int32_t left = 0, spread = vxt::first_sub(right);
    // Passing the existing sub-page makes the new left page share it with the right one; dsm_glink
    // then puts the page at the head of the list.
    ASSERT_EQ(dom_crpgh(0, 0, &left, &spread, vxt::Doc::list(d.mpglst)[0], 0, nullptr, nullptr), 0);
    ASSERT_EQ(dsm_glink(0, left, d.lpglst), 0);
    vxt::make_frame(spread, -1800000, 200000, 600000, 500000, RK_PPA, 1, 1);
    vxt::make_frame(spread, 400000, 300000, 700000, 400000, RK_PPA, 1, 1);
    // Across the spine: a part of each page.
    vxt::make_frame(spread, -500000, 2000000, 1000000, 400000, RK_PPA, 1, 1);
    const CLR prn{0, 0, 2000000, 2870000};
    // For the left page 2100000, the page width, is added: -1800000 becomes 300000 and -500000
    // becomes 1600000. The right page keeps the values, so the frame across the spine starts at
    // -500000 there and appears in both lists.
    struct Case {
        int32_t page;
        std::vector<CLR> areas;  // topmost frame first
    } cases[] = {
        {left, {{1600000, 2000000, 1000000, 400000}, {300000, 200000, 600000, 500000}}},
        {right, {{-500000, 2000000, 1000000, 400000}, {400000, 300000, 700000, 400000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page == left ? "left" : "right");
        PMPB pm{};
        pm.size = 100000;
        pm.parts = 1;
        int32_t h = 0;
        ASSERT_EQ(prn_ppd(&pm, c.page, 0, 2, &prn, &h), 0);
        uint32_t size = 0;
        emm_size(h, &size);
        std::vector<CLR> got;
        for (uint32_t i = 0; i < size / sizeof(PPD); ++i) {
            PPD e{};
            emm_get(h, i * sizeof e, sizeof e, &e);
            EXPECT_EQ(e.hpgh, c.page);
            got.push_back(e.area);
        }
        EXPECT_EQ(got, c.areas);
        emm_rel(h);
    }
}

// With sort at 1 pages go out first to last, with 0 last to first, each as a job of its own. When
// the master pages are shown, nothing prints unless bit 4 is set.
TEST_F(PrintDialog, PagesPrintInTheirOrderAndMasterPagesWhenAsked)
{
    const int32_t hdoc = document(3);
    // Jobs end in record_print instead of going to a printer.
    vxk_prn::set_print_hook(record_print);
    set_pmpb()->size = 100000;
    PDP pdp = parameters();
    pdp.frompg = 1;
    pdp.topg = 3;
    PDPB pdpb{};
    pdpb.hdoc = hdoc;
    pdpb.psize = {0, 0, 2000000, 2870000};
    const int32_t p[3] = {page_at(hdoc, 0, 0), page_at(hdoc, 0, 1), page_at(hdoc, 0, 2)};
    for (int16_t sort : {1, 0}) {
        set_pmpb()->sort = sort;
        g_printed.clear();
        print_pages(&pdp, &pdpb, 0);
        const std::vector<std::vector<int32_t>> want =
            sort ? std::vector<std::vector<int32_t>>{{p[0]}, {p[1]}, {p[2]}}
                 : std::vector<std::vector<int32_t>>{{p[2]}, {p[1]}, {p[0]}};
        EXPECT_EQ(g_printed, want) << sort;
    }
    // With the master pages shown, the single master page prints only when flag 4 asks for it.
    ASSERT_EQ(pgm_spmode(hdoc, 1), 0);
    const int32_t master = page_at(hdoc, 1, 0);
    // There is a single master page, so the range is cut to one.
    pdp.topg = 1;
    for (uint16_t flags : {0, 4, 8}) {
        set_pmpb()->flags = flags;
        g_printed.clear();
        print_pages(&pdp, &pdpb, 0);
        EXPECT_EQ(g_printed.size(), flags == 4 ? 1u : 0u) << flags;
        if (!g_printed.empty()) {
            EXPECT_EQ(g_printed[0], std::vector<int32_t>{master});
        }
    }
}

// With a module doing the page placement, the pages no longer go out one by one: its records make
// up a single job. If it refuses, alert 116 appears and nothing prints; if it returns no list,
// nothing prints and no alert appears.
TEST_F(PrintDialog, AnImpositionModulePlacesThePages)
{
    const int32_t hdoc = document(3);
    const int32_t id = load_module(VX_TESTPRL, "testprl.vxm", vx_fourcc("xPRL"));
    ASSERT_NE(id, 0);
    vxk_prn::set_print_hook(record_print);
    // With all kinds visible the question about hidden ones, alert 87, is not asked and cannot mix
    // into the expected alerts.
    set_mmpb()->visible = 0xFFFFFFFF;
    set_pmpb()->size = 100000;
    // Two copies are asked for, so the 1 checked below shows that the job itself is sent once and
    // the repeats are left to the module.
    set_pmpb()->ncopies = 2;
    struct Case {
        int32_t mode;
        std::vector<int> alerts;
        size_t calls;
    } cases[] = {
        {TPRL_REFUSE, {116}, 0},
        {TPRL_NOLIST, {}, 0},
        {TPRL_PLACE, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        int32_t mode = c.mode;
        ASSERT_EQ(xmd_xfunc(id, TPRL_MODE, &mode), 0);
        alerts.clear();
        g_printed.clear();
        // The module is used when "Mount" is ticked on the Advanced page.
        g_steps.assign({[](HWND d) { choose_tab(d, PAGE_ADVANCED); },
                        [](HWND d) {
                            // The tick is kept from one opening to the next, so clicking without
                            // looking would turn the module off again in the second case.
                            if (!checked(page_of(d), 65))
                                click(page_of(d), 65);
                        },
                        [](HWND d) { choose_tab(d, PAGE_DOCUMENT); },
                        [](HWND d) {
                            click(page_of(d), kAll);
                            click(d, kPrint);
                        }});
        EXPECT_EQ(prn_dial(nullptr), 0);
        EXPECT_TRUE(g_steps.empty());
        EXPECT_EQ(alerts, c.alerts);
        // Stops here on a wrong count, since the lines below read the first job.
        ASSERT_EQ(g_printed.size(), c.calls);
        if (c.calls) {
            // One job of the module's records, last page first; the copies are the module's.
            const std::vector<int32_t> want{page_at(hdoc, 0, 2), page_at(hdoc, 0, 1), page_at(hdoc, 0, 0)};
            EXPECT_EQ(g_printed[0], want);
            EXPECT_EQ(g_copies, 1);
        }
    }
}

}  // namespace
