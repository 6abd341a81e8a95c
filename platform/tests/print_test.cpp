// Printers and printing: the spooler's lists and device modes, the properties dialog, printer DCs
// and their capabilities, pages kept by fake printers, and the files "Print to PDF" and "Print to
// PostScript" write, rendered back with pdftoppm and Ghostscript at the device resolution.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "../src/print_internal.h"
#include "picture.h"
#include "vxtest/support.h"
#include "vxwin/path.h"
#include "vxwin/printing.h"
#include "win_fixture.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// A4 with 5 mm margins all round, Letter with a quarter inch; 300 and 600 dpi; 99 copies.
const VxPrinterForm kLaserForms[] = {
    {"A4", DMPAPER_A4, 21000, 29700, 500, 500, 500, 500},
    {"Letter", DMPAPER_LETTER, 21590, 27940, 635, 635, 635, 635},
};
// The lengths of this list and of the forms above are written as plain 2s in laser(), so an entry
// added to either is offered only once the count there goes up with it.
const int kLaserRes[] = {300, 600};

// The result points at literals and at the two static arrays, so copies of it can be kept and
// changed freely; tests copy it and set a name, port, status or the postscript flag. After the
// lists come colour (TRUE), the copy limit (99), PostScript (FALSE) and the status bits (0).
VxFakePrinter laser() {
    return {"Laser", "Laser Driver", "LPT1:", "Second floor", kLaserForms, 2, kLaserRes, 2, TRUE, 99, FALSE, 0};
}

// Joins the C-style dialog callback to a C++ function object: the hook is registered with the
// address of this struct as its context, and call() casts that address back and runs whatever act
// holds at that moment. A test changes what happens to the next dialog by assigning act.
struct DialogHook {
    std::function<void(const VxDialogInfo&)> act;
    static void call(void* ctx, const VxDialogInfo* info) {
        auto* h = static_cast<DialogHook*>(ctx);
        // Calling an empty std::function throws, so a dialog that opens before a test has set act
        // is passed over here.
        if (h->act) h->act(*info);
    }
};

// Base of the tests that use a printer list. The hook is registered once in SetUp with the
// member's address, which stays good for the whole test because the fixture object outlives the
// test body.
class Printing : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        vxwin_set_dialog_hook(DialogHook::call, &hook);
    }
    void TearDown() override {
        // No fakes and no file printers: the list is global to the process, so what one test sets
        // must not be met by the next.
        vxwin_set_printers(nullptr, 0, FALSE);
        WinTest::TearDown();
    }
    // files adds "Print to PDF" and "Print to PostScript" after the fakes, and the first entry of
    // the combined list is the default printer. An empty vector with files true leaves just the
    // two file printers, which is how PrintFiles starts.
    void list(std::vector<VxFakePrinter> fakes, bool files) {
        vxwin_set_printers(fakes.data(), int(fakes.size()), files);
    }
    // Functions kept in act often capture a test's locals by reference, so no dialog may reach the
    // hook after the test body has returned.
    DialogHook hook;
};

// Runs the two-call pattern: a one-byte buffer must fail and report the size, then a buffer of
// exactly that size must do. At least one printer must match flags, since an empty list makes the
// first call succeed. The records point into the buffer itself; returning the vector keeps its
// storage, so those pointers stay valid.
std::vector<BYTE> enum_buffer(DWORD flags, DWORD level, DWORD& count) {
    DWORD needed = 0;
    // A value no test list has, so the check for 0 below proves that the failing call wrote the
    // count.
    count = 99;
    BYTE probe[1];
    EXPECT_FALSE(EnumPrintersA(flags, nullptr, level, probe, sizeof probe, &needed, &count));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(count, 0u);
    std::vector<BYTE> buf(needed);
    EXPECT_TRUE(EnumPrintersA(flags, nullptr, level, buf.data(), needed, &needed, &count));
    return buf;
}

// True when the whole string lies in buf, its closing zero included. The second comparison is
// strict because s + strlen(s) is the address of that zero: in a buffer of 10 bytes, four letters
// at offset 5 end at 9 and pass, while at offset 6 they would end at 10 and fail. Null gives
// false.
bool inside(const std::vector<BYTE>& buf, const char* s) {
    return s && reinterpret_cast<const BYTE*>(s) >= buf.data() &&
           reinterpret_cast<const BYTE*>(s) + std::strlen(s) < buf.data() + buf.size();
}

TEST_F(Printing, EnumeratesAtBothLevelsWithTheSizeProbe) {
    VxFakePrinter ink = laser();
    ink.name = "Inkjet";
    ink.port = "USB001";
    list({laser(), ink}, true);
    // Levels 4 and 5 use records of different layout, so the buffer is indexed by the type that
    // fits the level, and the checks on name and attributes are shared after the branch.
    for (DWORD level : {4u, 5u}) {
        SCOPED_TRACE(level);
        DWORD n = 0;
        const std::vector<BYTE> buf = enum_buffer(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, level, n);
        ASSERT_EQ(n, 4u);
        const char* names[] = {"Laser", "Inkjet", "Print to PDF", "Print to PostScript"};
        const char* ports[] = {"LPT1:", "USB001", "FILE:", "FILE:"};
        for (DWORD i = 0; i < n; ++i) {
            const char* name;
            DWORD attrs;
            if (level == 4) {
                const auto& r = reinterpret_cast<const PRINTER_INFO_4A*>(buf.data())[i];
                name = r.pPrinterName, attrs = r.Attributes;
                EXPECT_EQ(r.pServerName, nullptr);
            } else {
                const auto& r = reinterpret_cast<const PRINTER_INFO_5A*>(buf.data())[i];
                name = r.pPrinterName, attrs = r.Attributes;
                EXPECT_TRUE(inside(buf, r.pPortName));
                EXPECT_STREQ(r.pPortName, ports[i]);
            }
            EXPECT_TRUE(inside(buf, name));
            EXPECT_STREQ(name, names[i]);
            // The default flag belongs to the first printer of the list alone; with LOCAL it makes
            // up the whole value, so a stray extra bit fails too.
            EXPECT_EQ(attrs, DWORD(PRINTER_ATTRIBUTE_LOCAL | (i == 0 ? PRINTER_ATTRIBUTE_DEFAULT : 0)));
        }
    }
    // Both counters start at 1 so that the zero checked for n must have been written by the call.
    // With nothing to return, a null buffer of size 0 is large enough and the call succeeds.
    DWORD needed = 1, n = 1;
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &n)) << "no network printers";
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &n));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));

    // An empty list is a success with nothing needed, not an error, even when the buffer is null.
    vxwin_set_printers(nullptr, 0, FALSE);
    EXPECT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(needed, 0u);
}

// Follows one handle from open to close. The record, its strings and its device mode must all lie
// in the caller's buffer, because the caller frees nothing else.
TEST_F(Printing, GetPrinterLevelTwoLaysStringsAndDeviceModeInTheCallersBuffer) {
    VxFakePrinter p = laser();
    p.status = PRINTER_STATUS_PAPER_OUT;
    list({p}, true);
    HANDLE h = nullptr;
    char wrong[] = "No Such Printer";
    EXPECT_FALSE(OpenPrinterA(wrong, &h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    char name[] = "laser";
    ASSERT_TRUE(OpenPrinterA(name, &h, nullptr)) << "names are found without regard to case";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The printer-list code first offers 1024 bytes, then what was asked for.
    std::vector<BYTE> buf(std::max<DWORD>(needed, 1024));
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), DWORD(buf.size()), &needed));
    const auto& r = *reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    EXPECT_STREQ(r.pPrinterName, "Laser");
    EXPECT_STREQ(r.pDriverName, "Laser Driver");
    EXPECT_STREQ(r.pPortName, "LPT1:");
    EXPECT_STREQ(r.pComment, "Second floor");
    EXPECT_EQ(r.Status, DWORD(PRINTER_STATUS_PAPER_OUT));
    EXPECT_TRUE(r.Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    for (const char* s : {r.pPrinterName, r.pDriverName, r.pPortName, r.pComment}) EXPECT_TRUE(inside(buf, s));
    ASSERT_NE(r.pDevMode, nullptr);
    EXPECT_GE(reinterpret_cast<const BYTE*>(r.pDevMode), buf.data());
    // pDevMode + 1 is the end of the structure. It is held against needed and not against the
    // buffer's size, which may be larger: the size reported has to cover the device mode as well.
    EXPECT_LE(reinterpret_cast<const BYTE*>(r.pDevMode + 1), buf.data() + needed);
    EXPECT_EQ(r.pDevMode->dmSize, sizeof(DEVMODEA));
    EXPECT_EQ(r.pDevMode->dmDriverExtra, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.pDevMode->dmDeviceName), "Laser");
    EXPECT_EQ(r.pDevMode->dmPaperSize, DMPAPER_A4);
    EXPECT_TRUE(r.pDevMode->dmFields & DM_COPIES);
    EXPECT_TRUE(ClosePrinter(h));
    // The handle is dead after the first close, so closing it again and asking it for data must
    // both fail and not reach the printer.
    EXPECT_FALSE(ClosePrinter(h));
    EXPECT_FALSE(GetPrinterA(h, 2, buf.data(), DWORD(buf.size()), &needed));
}

// What the program's printer-list thread does, on a worker: list, then open each printer for its
// level-2 information and device mode.
TEST_F(Printing, TheSpoolerAnswersAWorkerThread) {
    list({laser()}, true);
    std::vector<std::string> names;
    std::vector<short> papers;
    // The lambda makes no gtest checks; it gathers into names and papers, which the main thread
    // reads after join(), so no lock is needed. An early return leaves both lists short, and the
    // comparisons at the end then fail.
    std::thread worker([&] {
        DWORD needed = 0, n = 0;
        BYTE probe[1];
        // The result is ignored on purpose of the size probe: one byte cannot hold the list, and
        // needed is all that is taken from this call.
        EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, probe, 1, &needed, &n);
        std::vector<BYTE> buf(needed);
        if (!EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buf.data(), needed, &needed, &n))
            return;
        for (DWORD i = 0; i < n; ++i) {
            LPSTR name = reinterpret_cast<const PRINTER_INFO_4A*>(buf.data())[i].pPrinterName;
            HANDLE h = nullptr;
            if (!OpenPrinterA(name, &h, nullptr)) continue;
            std::vector<BYTE> info(1024);
            // A record that does not fit in 1024 bytes reports its size in needed, and the second
            // call then gets a buffer of exactly that size. The pointers in the record refer to
            // info, so it must live until the name has been copied below.
            if (!GetPrinterA(h, 2, info.data(), 1024, &needed)) {
                info.resize(needed);
                GetPrinterA(h, 2, info.data(), needed, &needed);
            }
            const auto* p2 = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
            names.push_back(p2->pPrinterName);
            // With mode 0 and no buffers the call returns the size of the device mode, which
            // becomes the size of dm; the next call fills it with the printer's defaults.
            std::vector<BYTE> dm(size_t(DocumentPropertiesA(nullptr, h, name, nullptr, nullptr, 0)));
            DocumentPropertiesA(nullptr, h, name, reinterpret_cast<DEVMODEA*>(dm.data()), nullptr, DM_OUT_BUFFER);
            papers.push_back(reinterpret_cast<const DEVMODEA*>(dm.data())->dmPaperSize);
            ClosePrinter(h);
        }
    });
    worker.join();
    EXPECT_EQ(names, (std::vector<std::string>{"Laser", "Print to PDF", "Print to PostScript"}));
    EXPECT_EQ(papers, (std::vector<short>{DMPAPER_A4, DMPAPER_A4, DMPAPER_A4}));
}

// Calls DocumentPropertiesA by handle and returns the device mode it wrote, starting from zeros.
// Without result the call is expected to give IDOK; with it the caller judges the value. The
// const_cast is there because the function's parameter is not const, though in is input.
DEVMODEA props(HANDLE h, const DEVMODEA* in, DWORD mode, LONG* result = nullptr) {
    DEVMODEA out{};
    char none[] = "";
    const LONG r = DocumentPropertiesA(nullptr, h, none, &out, const_cast<DEVMODEA*>(in), mode);
    if (result) *result = r;
    else EXPECT_EQ(r, IDOK);
    return out;
}

TEST_F(Printing, DocumentPropertiesTakesWhatThePrinterOffers) {
    list({laser()}, true);
    HANDLE laser_h = nullptr, pdf_h = nullptr;
    char ln[] = "Laser", pn[] = "Print to PDF";
    ASSERT_TRUE(OpenPrinterA(ln, &laser_h, nullptr));
    ASSERT_TRUE(OpenPrinterA(pn, &pdf_h, nullptr));
    EXPECT_EQ(DocumentPropertiesA(nullptr, laser_h, ln, nullptr, nullptr, 0), LONG(sizeof(DEVMODEA)));

    const DEVMODEA def = props(laser_h, nullptr, DM_OUT_BUFFER);
    EXPECT_EQ(def.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(def.dmPrintQuality, 300);
    EXPECT_EQ(def.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(def.dmOrientation, DMORIENT_PORTRAIT);

    // change edits a copy of the printer's defaults, and the fields after it are what must come
    // back. A setting that change leaves alone is therefore expected at its default: A4, 300 dpi,
    // colour, one copy, portrait.
    struct Case {
        const char* what;
        HANDLE h;
        std::function<void(DEVMODEA&)> change;
        short paper, quality, color, copies, orient;
    };
    // Requests are fitted, not rejected: of 300 and 600 dpi, 500 is nearer to 600 (100 away
    // against 200), and 500 copies become the printer's 99. A form the printer lacks keeps its
    // default. A structure of another size, or with driver extra, is ignored whole, so the Letter
    // it asks for does not show in the result.
    const Case cases[] = {
        {"taken", laser_h, [](DEVMODEA& d) {
             d.dmPaperSize = DMPAPER_LETTER, d.dmPrintQuality = 600, d.dmColor = DMCOLOR_MONOCHROME, d.dmCopies = 3;
             d.dmOrientation = DMORIENT_LANDSCAPE;
         }, DMPAPER_LETTER, 600, DMCOLOR_MONOCHROME, 3, DMORIENT_LANDSCAPE},
        {"nearest resolution, copies capped", laser_h, [](DEVMODEA& d) { d.dmPrintQuality = 500, d.dmCopies = 500; },
         DMPAPER_A4, 600, DMCOLOR_COLOR, 99, DMORIENT_PORTRAIT},
        {"a quality code", laser_h, [](DEVMODEA& d) { d.dmPrintQuality = DMRES_DRAFT; }, DMPAPER_A4, 300, DMCOLOR_COLOR, 1,
         DMORIENT_PORTRAIT},
        {"a form it lacks", laser_h, [](DEVMODEA& d) { d.dmPaperSize = DMPAPER_A3; }, DMPAPER_A4, 300, DMCOLOR_COLOR, 1,
         DMORIENT_PORTRAIT},
        {"a form by name alone", laser_h, [](DEVMODEA& d) {
             // With DM_FORMNAME as the only flag, the A4 still standing in dmPaperSize does not
             // count, and the name decides. It is written in lower case to show that case does not
             // matter.
             d.dmFields = DM_FORMNAME;
             std::strcpy(reinterpret_cast<char*>(d.dmFormName), "letter");
         }, DMPAPER_LETTER, 300, DMCOLOR_COLOR, 1, DMORIENT_PORTRAIT},
        {"fields not named are left", laser_h, [](DEVMODEA& d) { d.dmFields = DM_COLOR, d.dmPrintQuality = 600; },
         DMPAPER_A4, 300, DMCOLOR_COLOR, 1, DMORIENT_PORTRAIT},
        {"another size is refused", laser_h, [](DEVMODEA& d) { d.dmSize = 156, d.dmPaperSize = DMPAPER_LETTER; },
         DMPAPER_A4, 300, DMCOLOR_COLOR, 1, DMORIENT_PORTRAIT},
        {"driver extra is refused", laser_h, [](DEVMODEA& d) { d.dmDriverExtra = 8, d.dmPaperSize = DMPAPER_LETTER; },
         DMPAPER_A4, 300, DMCOLOR_COLOR, 1, DMORIENT_PORTRAIT},
        {"file printers make no copies", pdf_h, [](DEVMODEA& d) { d.dmCopies = 4, d.dmPaperSize = DMPAPER_B5; },
         DMPAPER_B5, 300, DMCOLOR_COLOR, 1, DMORIENT_PORTRAIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh defaults of its own printer, so nothing carries over from
        // the case before.
        DEVMODEA in = props(c.h, nullptr, DM_OUT_BUFFER);
        c.change(in);
        const DEVMODEA out = props(c.h, &in, DM_IN_BUFFER | DM_OUT_BUFFER);
        EXPECT_EQ(out.dmSize, sizeof(DEVMODEA));
        EXPECT_EQ(out.dmPaperSize, c.paper);
        EXPECT_EQ(out.dmPrintQuality, c.quality);
        // The printers here have one resolution for both directions, so the vertical one must
        // follow the fitted quality, also when a code such as DMRES_DRAFT was passed in.
        EXPECT_EQ(out.dmYResolution, c.quality);
        EXPECT_EQ(out.dmColor, c.color);
        EXPECT_EQ(out.dmCopies, c.copies);
        EXPECT_EQ(out.dmOrientation, c.orient);
    }
    const DEVMODEA pdf = props(pdf_h, nullptr, DM_OUT_BUFFER);
    // The field flag tells a program whether it may offer copies; a value of 1 in dmCopies alone
    // would not say that the printer cannot make more.
    EXPECT_FALSE(pdf.dmFields & DM_COPIES);
    EXPECT_EQ(pdf.dmPaperSize, DMPAPER_A4);
    ClosePrinter(laser_h);
    ClosePrinter(pdf_h);
}

// Picks the entry whose whole text is text and returns its index, or -1 when there is none; -1
// passed on to CB_SETCURSEL clears the selection. The start index of -1 makes the search cover the
// list from its first entry.
int select_text(HWND dlg, int id, const char* text) {
    const auto i = SendDlgItemMessageA(dlg, id, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, WPARAM(i), 0);
    return int(i);
}

TEST_F(Printing, ThePropertiesPromptReachesTheDeviceCapabilities) {
    list({laser()}, true);
    HANDLE h = nullptr;
    char name[] = "Laser";
    ASSERT_TRUE(OpenPrinterA(name, &h, nullptr));
    std::string caption;
    std::vector<std::string> papers;
    // Runs inside DocumentPropertiesA while the dialog is open, so the locals it refers to are
    // alive. It reads the paper list before changing anything, sets all four controls, and ends
    // the dialog with OK, without which the call would not return.
    hook.act = [&](const VxDialogInfo& i) {
        caption = i.caption;
        const HWND combo = GetDlgItem(i.hwnd, VX_PRN_PAPER);
        for (int k = 0; k < int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); ++k) {
            char t[64];
            SendMessageA(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(t));
            papers.push_back(t);
        }
        EXPECT_GE(select_text(i.hwnd, VX_PRN_PAPER, "Letter"), 0);
        EXPECT_GE(select_text(i.hwnd, VX_PRN_RESOLUTION, "600 dpi"), 0);
        CheckRadioButton(i.hwnd, VX_PRN_COLOR, VX_PRN_MONOCHROME, VX_PRN_MONOCHROME);
        SetDlgItemTextA(i.hwnd, VX_PRN_COPIES, "2");
        vxwin_dialog_press(i.hwnd, IDOK);
    };
    const DEVMODEA start = props(h, nullptr, DM_OUT_BUFFER);
    DEVMODEA out{};
    ASSERT_EQ(DocumentPropertiesA(nullptr, h, name, &out, const_cast<DEVMODEA*>(&start),
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(caption, "Laser Properties");
    EXPECT_EQ(papers, (std::vector<std::string>{"A4", "Letter"}));
    EXPECT_EQ(out.dmCopies, 2);

    // The device mode made by the dialog goes straight into an information context, so a choice
    // lost on the way shows up as a wrong capability.
    const HDC ic = CreateICA(nullptr, "Laser", nullptr, &out);
    ASSERT_NE(ic, nullptr);
    // Letter at 600 dpi is 8.5 x 600 = 5100 by 11 x 600 = 6600 pixels. The 6.35 mm margins are a
    // quarter inch, 150 pixels, which leaves 4800 x 6300 printable. In millimetres that is 203.2
    // and 266.7, rounded to 203 and 267. Monochrome gives one bit a pixel.
    struct Cap {
        int index, value;
    } const caps[] = {
        {TECHNOLOGY, DT_RASPRINTER}, {LOGPIXELSX, 600}, {LOGPIXELSY, 600}, {PHYSICALWIDTH, 5100},
        {PHYSICALHEIGHT, 6600},      {PHYSICALOFFSETX, 150}, {PHYSICALOFFSETY, 150}, {HORZRES, 4800},
        {VERTRES, 6300},             {HORZSIZE, 203},  {VERTSIZE, 267},  {BITSPIXEL, 1}, {PLANES, 1},
    };
    for (const Cap& c : caps) EXPECT_EQ(GetDeviceCaps(ic, c.index), c.value) << "index " << c.index;
    DeleteDC(ic);

    // A choice is made before Cancel, so that the check on untouched proves it was dropped and not
    // merely never made.
    hook.act = [](const VxDialogInfo& i) {
        select_text(i.hwnd, VX_PRN_PAPER, "Letter");
        vxwin_dialog_press(i.hwnd, IDCANCEL);
    };
    DEVMODEA untouched = start;
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, &untouched, const_cast<DEVMODEA*>(&start),
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDCANCEL);
    EXPECT_EQ(untouched.dmPaperSize, DMPAPER_A4);
    ClosePrinter(h);
}

// Run with VX_UPDATE_PICTURES=1 to write the picture anew (then look at it before checking it in).
TEST_F(Printing, ThePropertiesDialogMatchesTheCheckedInPicture) {
    list({laser()}, true);
    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/printer_properties.png";
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "props.png").string();
    // Stays false when the hook never ran or the screenshot failed; asserting it before the
    // comparison reports that cause and not a missing picture.
    bool taken = false;
    hook.act = [&](const VxDialogInfo& i) {
        // The dialog's waiting messages are worked off first, painting among them, so that the
        // picture shows it finished.
        vxwin_run_until_idle();
        taken = vxwin_screenshot(i.hwnd, shot.c_str());
        vxwin_dialog_press(i.hwnd, IDCANCEL);
    };
    HANDLE h = nullptr;
    char name[] = "Laser";
    ASSERT_TRUE(OpenPrinterA(name, &h, nullptr));
    DEVMODEA out{};
    EXPECT_EQ(DocumentPropertiesA(nullptr, h, name, &out, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER), IDCANCEL);
    ClosePrinter(h);
    ASSERT_TRUE(taken);
    expect_same_picture(shot, reference);
}

TEST_F(Printing, PrinterDcGeometryFollowsTheDeviceMode) {
    // 10 pixels a millimetre; margins of 10, 20, 30 and 40 mm show which way landscape turns.
    const VxPrinterForm odd_form[] = {{"Odd", DMPAPER_USER, 10000, 20000, 1000, 2000, 3000, 4000}};
    const int odd_res[] = {254};
    // No driver, port or comment is named, which the list must bear. The printer has no colour: it
    // answers one bit a pixel even to a device mode that asks for colour.
    const VxFakePrinter odd{"Odd", nullptr, nullptr, nullptr, odd_form, 1, odd_res, 1, FALSE, 1, FALSE, 0};
    list({laser(), odd}, true);
    // On the odd form of 1000 x 2000 pixels the margins are 100, 200, 300 and 400 for left, top,
    // right and bottom. Portrait leaves 1000 - 100 - 300 = 600 by 2000 - 200 - 400 = 1400. In
    // landscape the bottom margin comes to the left (400) and the left one to the top (100), and
    // the printable sizes change places.
    struct Case {
        const char* printer;
        short paper, orient, quality, color;
        int w, h, offx, offy, horz, vert, bits;
    } const cases[] = {
        // A4 at 300 dpi with 5 mm margins: 59.06 pixels, taken as 60, on 2480 x 3508 paper.
        {"Laser", DMPAPER_A4, DMORIENT_PORTRAIT, 300, DMCOLOR_COLOR, 2480, 3508, 60, 60, 2360, 3388, 24},
        {"Laser", DMPAPER_A4, DMORIENT_LANDSCAPE, 300, DMCOLOR_COLOR, 3508, 2480, 60, 60, 3388, 2360, 24},
        {"Odd", DMPAPER_USER, DMORIENT_PORTRAIT, 254, DMCOLOR_COLOR, 1000, 2000, 100, 200, 600, 1400, 1},
        {"Odd", DMPAPER_USER, DMORIENT_LANDSCAPE, 254, DMCOLOR_COLOR, 2000, 1000, 400, 100, 1400, 600, 1},
        {"Print to PDF", DMPAPER_LEGAL, DMORIENT_PORTRAIT, 150, DMCOLOR_MONOCHROME, 1275, 2100, 0, 0, 1275, 2100, 1},
        {"Print to PostScript", DMPAPER_A5, DMORIENT_LANDSCAPE, 600, DMCOLOR_COLOR, 4961, 3496, 0, 0, 4961, 3496, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.paper) + " " + std::to_string(c.orient));
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        // Just the fields named here are read from the device mode, and dmSize has to be the full
        // size or the whole structure would be ignored; the rest of dm stays zero and unnamed.
        dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY | DM_COLOR;
        dm.dmPaperSize = c.paper, dm.dmOrientation = c.orient, dm.dmPrintQuality = c.quality, dm.dmColor = c.color;
        const HDC dc = CreateDCA(nullptr, c.printer, nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.w);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.h);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.offx);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.offy);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horz);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vert);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.quality);
        DeleteDC(dc);
    }
    EXPECT_EQ(CreateDCA(nullptr, "Nowhere", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

// ---------------------------------------------------------------- pages of fake printers

DOCINFOA doc(const char* name, const char* output = nullptr) {
    // Stores the two pointers, not the text, so the strings must live until StartDocA has been
    // called. A null output on a file printer makes StartDocA ask for the file name.
    DOCINFOA d{};
    d.cbSize = sizeof d;
    d.lpszDocName = name;
    d.lpszOutput = output;
    return d;
}

// The right and bottom edges are not painted, as is the rule for FillRect: 0, 0, 10, 10 covers
// pixels 0 to 9 each way.
void fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
    const HBRUSH br = CreateSolidBrush(c);
    const RECT rc{l, t, r, b};
    FillRect(dc, &rc, br);
    DeleteObject(br);
}

// Coordinates count from the corner of the paper, not of the printable area, with the top row
// first. The value is 0x00RRGGBB, the reverse of a COLORREF, so RGB(0, 0, 255) reads back as
// 0x0000FF. x and y are not checked.
DWORD px(const VxPrintedPage& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

TEST_F(Printing, FakePrintersKeepFinishedPagesOnly) {
    list({laser()}, false);
    const HDC dc = CreateDCA(nullptr, "Laser", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const DOCINFOA d = doc("Report");
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "no document started";
    const int job = StartDocA(dc, &d);
    ASSERT_GT(job, 0);
    EXPECT_EQ(StartDocA(dc, &d), SP_ERROR) << "one document at a time";
    // Two pages in different colours, red and then blue, so that the check on index 1 also proves
    // the pages are kept in order.
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        fill(dc, 0, 0, 10, 10, page ? RGB(0, 0, 255) : RGB(255, 0, 0));
        ASSERT_GT(EndPage(dc), 0);
    }
    EXPECT_EQ(vxwin_printed_page_count(), 0) << "pages are kept when the job ends";
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 2);
    VxPrintedPage p{};
    // Without a device mode the DC has the printer's defaults, A4 at 300 dpi, hence the 2480 x
    // 3508 pixels expected below.
    ASSERT_TRUE(vxwin_printed_page(1, &p));
    EXPECT_STREQ(p.printer, "Laser");
    EXPECT_STREQ(p.document, "Report");
    EXPECT_EQ(p.job, job);
    EXPECT_EQ(p.width, 2480);
    EXPECT_EQ(p.height, 3508);
    // Device (0, 0) is the printable corner, 60 pixels in.
    EXPECT_EQ(px(p, 60, 60), 0x0000FFu);
    // The filled square of 10 pixels runs from 60 to 69 on the paper; 59 and 70 are the first
    // pixels outside it on either side.
    EXPECT_EQ(px(p, 69, 69), 0x0000FFu);
    EXPECT_EQ(px(p, 59, 60), 0xFFFFFFu);
    EXPECT_EQ(px(p, 70, 70), 0xFFFFFFu);

    // An aborted job and a DC deleted in the middle of one keep nothing.
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    fill(dc, 0, 0, 10, 10, RGB(0, 0, 0));
    EXPECT_GT(AbortDoc(dc), 0);
    // The abort ended the job, so there is no document left to end, while the DC itself can start
    // another one at once.
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    // The two pages of the finished job are still the only ones: neither of the broken jobs added
    // its page or removed earlier ones.
    EXPECT_EQ(vxwin_printed_page_count(), 2);
}

// Asks the shell whether the command exists; std::system gives 0 when command -v finds it. tool
// goes into the command line as it stands, so it has to be a plain command name.
bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(Printing, EscapesOnlyWherePostScriptIsTaken) {
    VxFakePrinter ps = laser();
    ps.name = "PS Laser";
    ps.postscript = TRUE;
    list({laser(), ps}, true);
    struct Case {
        const char* printer;
        int query, answer;
    } const cases[] = {
        {"PS Laser", PASSTHROUGH, 1},     {"PS Laser", ENCAPSULATED_POSTSCRIPT, 1},
        {"PS Laser", QUERYESCSUPPORT, 1}, {"PS Laser", 4115, 0},
        {"Laser", PASSTHROUGH, 0},        {"Laser", ENCAPSULATED_POSTSCRIPT, 0},
        {"Print to PostScript", PASSTHROUGH, 1}, {"Print to PostScript", ENCAPSULATED_POSTSCRIPT, 1},
        {"Print to PDF", PASSTHROUGH, 0}, {"Print to PDF", ENCAPSULATED_POSTSCRIPT, 0},
    };
    // Points the setting at a program that does not exist, so the PDF printer's answers do not
    // depend on the machine running the test. It is held in an optional so that reset() can
    // restore the environment halfway through the test.
    std::optional<vxtest::ScopedEnv> no_gs(std::in_place, "VELMORA_GHOSTSCRIPT", "/nowhere/gs");
    for (const Case& c : cases) {
        const HDC ic = CreateICA(nullptr, c.printer, nullptr, nullptr);
        ASSERT_NE(ic, nullptr);
        // QUERYESCSUPPORT takes the address of a 32-bit escape number as its input, hence the
        // local copy and the size passed with it.
        const int32_t q = c.query;
        EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof q, reinterpret_cast<LPCSTR>(&q), nullptr), c.answer)
            << c.printer << " " << c.query;
        DeleteDC(ic);
    }
    // With Ghostscript the PDF printer takes EPS files and renders them; still no pass-through.
    no_gs.reset();
    if (have("gs")) {
        const HDC ic = CreateICA(nullptr, "Print to PDF", nullptr, nullptr);
        // EPS can be turned into pixels for the page, so it is offered as soon as Ghostscript is
        // found; raw PostScript has no place in a PDF and stays refused.
        for (const int32_t q : {ENCAPSULATED_POSTSCRIPT, PASSTHROUGH})
            EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof q, reinterpret_cast<LPCSTR>(&q), nullptr),
                      q == ENCAPSULATED_POSTSCRIPT ? 1 : 0);
        DeleteDC(ic);
    }
    const HDC screen = GetDC(nullptr);
    const int32_t q = PASSTHROUGH;
    EXPECT_EQ(Escape(screen, QUERYESCSUPPORT, sizeof q, reinterpret_cast<LPCSTR>(&q), nullptr), 0);
    ReleaseDC(nullptr, screen);
}

// An escape's input: a 16-bit count and the text.
std::string passthrough(const std::string& text) {
    // The count is stored in the machine's byte order and does not include itself. Being 16 bits
    // wide, it holds texts of up to 65535 bytes.
    std::string in(2, '\0');
    const uint16_t n = uint16_t(text.size());
    std::memcpy(in.data(), &n, 2);
    return in + text;
}

// EPSDATA with the corners in 28.4 and the file after it.
std::string eps_data(const POINT corners[3], const std::string& ps) {
    // The corners come in the order top left, top right, bottom left, and the fourth follows from
    // them. Shifting by four bits of fraction turns pixel 110 into 1760. cbData covers the header
    // and the PostScript behind it.
    EPSDATA head{};
    head.cbData = DWORD(sizeof head + ps.size());
    head.nVersion = 1;
    for (int i = 0; i < 3; ++i) head.aptl[i] = {corners[i].x * 16, corners[i].y * 16};
    return std::string(reinterpret_cast<const char*>(&head), sizeof head) + ps;
}

// Fills its whole 100 x 100 box with blue, so any blue pixel on a rendered page comes from the
// insert.
const char kEps[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                    "0 0 1 setrgbcolor 0 0 100 100 rectfill showpage\n%%EOF\n";

// Red, the two inserts and green are sent in turn. The inserts must come back in the order sent
// with their data unchanged, and the pixels must show the two fills one over the other.
TEST_F(Printing, FakePostScriptPrintersKeepInsertsInDrawingOrder) {
    VxFakePrinter ps = laser();
    ps.postscript = TRUE;
    list({ps}, false);
    const HDC dc = CreateDCA(nullptr, "Laser", nullptr, nullptr);
    const DOCINFOA d = doc("Inserts");
    ASSERT_GT(StartDocA(dc, &d), 0);
    const std::string pt = passthrough("72 71.12 {dup mul exch dup mul add 1 exch sub} setscreen\n");
    // Between StartDoc and StartPage there is no page to put the insert on, so the same call that
    // works a few lines later must fail here.
    EXPECT_EQ(Escape(dc, PASSTHROUGH, int(pt.size()), pt.data(), nullptr), SP_ERROR) << "outside a page";
    ASSERT_GT(StartPage(dc), 0);
    fill(dc, 0, 0, 20, 20, RGB(255, 0, 0));
    EXPECT_GT(Escape(dc, PASSTHROUGH, int(pt.size()), pt.data(), nullptr), 0);
    const POINT corners[3] = {{10, 10}, {110, 10}, {10, 110}};
    const std::string eps = eps_data(corners, kEps);
    EXPECT_GT(Escape(dc, ENCAPSULATED_POSTSCRIPT, int(eps.size()), eps.data(), nullptr), 0);
    fill(dc, 15, 15, 30, 30, RGB(0, 255, 0));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    VxPrintedPage p{};
    ASSERT_TRUE(vxwin_printed_page(0, &p));
    ASSERT_EQ(p.insert_count, 2);
    VxPrintedInsert a{}, b{};
    ASSERT_TRUE(vxwin_printed_insert(0, 0, &a));
    ASSERT_TRUE(vxwin_printed_insert(0, 1, &b));
    EXPECT_EQ(a.escape, PASSTHROUGH);
    // What is kept is the text alone: the two bytes of the count have been taken off.
    EXPECT_EQ(std::string(a.data, size_t(a.size)), pt.substr(2));
    EXPECT_EQ(b.escape, ENCAPSULATED_POSTSCRIPT);
    EXPECT_EQ(std::string(b.data, size_t(b.size)), kEps);
    EXPECT_EQ(b.points[1].x, 110 * 16);
    // Device (12, 12) lies in the red square and in the EPS box but outside the green one. It
    // reads red and not blue, so a fake printer keeps the EPS as data and does not draw it into
    // the pixels. (16, 16) lies in both squares, and the later green wins.
    EXPECT_EQ(px(p, 60 + 12, 60 + 12), 0xFF0000u) << "drawn before";
    EXPECT_EQ(px(p, 60 + 16, 60 + 16), 0x00FF00u) << "drawn after, over it";
}

// ---------------------------------------------------------------- files rendered back

struct Raster {
    // A rendered page with its top row first. at() does not check its coordinates; differences()
    // compares the sizes before it uses it.
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// A binary PPM (P6) as written by pdftoppm and Ghostscript (which adds a comment line).
bool read_ppm(const fs::path& file, Raster& out) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> out.w >> out.h >> maxval;
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixel
    // bytes that happen to have the value of a blank.
    in.get();
    // The size is checked before it is used to allocate. A file that does not exist fails here
    // too, because magic stays empty; render() relies on that to find the last page.
    if (magic != "P6" || maxval != 255 || out.w <= 0 || out.h <= 0) return false;
    std::vector<unsigned char> raw(size_t(out.w) * size_t(out.h) * 3);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    // A file cut short sets the stream's fail state, so half a page is never handed on.
    if (!in) return false;
    out.px.resize(size_t(out.w) * size_t(out.h));
    for (size_t i = 0; i < out.px.size(); ++i)
        out.px[i] = (uint32_t(raw[3 * i]) << 16) | (uint32_t(raw[3 * i + 1]) << 8) | raw[3 * i + 2];
    return true;
}

// The pages of a PDF (pdftoppm) or PostScript file (Ghostscript) at dpi.
std::vector<Raster> render(const fs::path& file, int dpi) {
    // Pages go into a folder of their own beside the file, named after its stem. Tests that count
    // the files in a folder therefore must not render into that same folder first.
    const fs::path dir = file.parent_path() / (file.stem().string() + "-pages");
    fs::create_directories(dir);
    std::string cmd;
    // Both tools are made to write the same names, p-1.ppm and up, so one loop can read either
    // result. The paths are set in single quotes and may not contain one themselves.
    if (file.extension() == ".pdf")
        cmd = "pdftoppm -r " + std::to_string(dpi) + " '" + file.string() + "' '" + (dir / "p").string() + "'";
    else
        cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -dNOINTERPOLATE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
              " -sOutputFile='" + (dir / "p-%d.ppm").string() + "' '" + file.string() + "'";
    EXPECT_EQ(std::system((cmd + " 2>&1").c_str()), 0) << cmd;
    std::vector<Raster> pages;
    // Stops at the first number without a readable file. pdftoppm pads the numbers with zeros once
    // a document has ten pages or more, so this form of the name serves for documents of up to
    // nine, which is as many as the largest test here prints.
    for (int i = 1;; ++i) {
        Raster r;
        if (!read_ppm(dir / ("p-" + std::to_string(i) + ".ppm"), r)) break;
        pages.push_back(std::move(r));
    }
    return pages;
}

// Counts the pixels that differ, reporting the first few.
int differences(const Raster& got, const std::vector<uint32_t>& want, int w, int h) {
    // A page of another size cannot be compared pixel by pixel and gives -1, which fails a check
    // for 0 just as a count would.
    EXPECT_EQ(got.w, w);
    EXPECT_EQ(got.h, h);
    if (got.w != w || got.h != h) return -1;
    // n++ stands behind the comparison in the condition, so it runs for differing pixels only: the
    // count goes on to the end, while messages stop after the fifth.
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (got.at(x, y) != want[size_t(y) * size_t(w) + size_t(x)] && n++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << got.at(x, y) << " not "
                              << want[size_t(y) * size_t(w) + size_t(x)];
    return n;
}

// A band: a DIB of 1, 8 or 24 bits whose pixel (x, y) (y from the band's top) is colour(x, y).
struct Band {
    // top_down sets the sign of biHeight and the order of the rows in memory. The picture on the
    // page is the same either way.
    int bits, w, h;
    bool top_down;
    int y;  // where it goes on the page
};

// The expected value of a band's pixel, as 0x00RRGGBB. In the 8-bit case the palette index is x +
// 3y modulo 256: for (10, 5) it is 25, giving red 25, green 230 and blue 175, or 0x19E6AF.
// draw_band builds its palette from the same formulas, so the two must change together.
uint32_t band_colour(const Band& b, int x, int y) {
    switch (b.bits) {
    case 1: return ((x / 7 + y / 3) & 1) ? 0x203080u : 0xFFFFFFu;
    case 8: {
        const uint32_t i = uint32_t(x + 3 * y) & 255;
        return (i << 16) | ((255 - i) << 8) | ((i * 7) & 255);
    }
    default: return (uint32_t(x & 255) << 16) | (uint32_t((y * 4) & 255) << 8) | uint32_t((x ^ y) & 255);
    }
}

void draw_band(HDC dc, const Band& b) {
    // The header with room for the largest palette directly behind it, which is where
    // StretchDIBits looks for the colours. A 24-bit band leaves the table unused.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } bmi{};
    bmi.h.biSize = sizeof bmi.h;
    bmi.h.biWidth = b.w;
    bmi.h.biHeight = b.top_down ? -b.h : b.h;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = WORD(b.bits);
    bmi.h.biCompression = BI_RGB;
    // Rows of a DIB are padded to whole 32-bit words: 333 pixels of 1 bit give (333 + 31) / 32 =
    // 11 words, or 44 bytes.
    const size_t stride = ((size_t(b.w) * size_t(b.bits) + 31) / 32) * 4;
    std::vector<BYTE> bits(stride * size_t(b.h));
    auto quad = [](uint32_t c) { return RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0}; };
    if (b.bits == 1) bmi.colours[0] = quad(0xFFFFFF), bmi.colours[1] = quad(0x203080);
    if (b.bits == 8)
        for (uint32_t i = 0; i < 256; ++i) bmi.colours[i] = quad((i << 16) | ((255 - i) << 8) | ((i * 7) & 255));
    for (int y = 0; y < b.h; ++y) {
        // A positive biHeight means the bottom row comes first in memory, so row y of the picture
        // goes to h - 1 - y unless the band is top-down.
        BYTE* row = bits.data() + stride * size_t(b.top_down ? y : b.h - 1 - y);
        for (int x = 0; x < b.w; ++x) {
            const uint32_t c = band_colour(b, x, y);
            if (b.bits == 1) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
                // White is palette entry 0, and the buffer starts as zeros, so white pixels need
                // no write.
                if (c != 0xFFFFFFu) row[x / 8] |= BYTE(0x80 >> (x % 8));
            } else if (b.bits == 8) {
                // The cast to BYTE wraps at 256, as the & 255 in band_colour does.
                row[x] = BYTE(x + 3 * y);
            } else {
                // 24-bit pixels of a DIB lie blue first, then green and red.
                row[3 * x] = BYTE(c), row[3 * x + 1] = BYTE(c >> 8), row[3 * x + 2] = BYTE(c >> 16);
            }
        }
    }
    EXPECT_EQ(StretchDIBits(dc, 0, b.y, b.w, b.h, 0, 0, b.w, b.h, bits.data(), reinterpret_cast<BITMAPINFO*>(&bmi),
                            DIB_RGB_COLORS, SRCCOPY),
              b.h);
}

// Tests that write real files: the two file printers without any fakes, and a folder of its own
// for each test.
class PrintFiles : public Printing {
protected:
    void SetUp() override {
        Printing::SetUp();
        list({}, true);
    }
    // A DC of a file printer at dpi, A4 portrait, colour.
    HDC file_dc(const char* printer, int dpi) {
        // Names just the resolution, so paper, orientation and colour stay at the printer's
        // defaults. The DC may be null, and it belongs to the caller.
        DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_PRINTQUALITY;
        dm.dmPrintQuality = short(dpi);
        return CreateDCA(nullptr, printer, nullptr, &dm);
    }
    // Turns a name in the test folder into the kind of path StartDocA is given; the tests read the
    // same file back through the native path tmp / name.
    std::string out(const char* name) { return vxwin::path_from_native((tmp / name).string()); }
    // A document started on a file printer at 150 dpi, written to tmp/stem with the printer's
    // extension (in *file); null when it could not start.
    HDC start_file(const char* printer, const char* stem, fs::path* file) {
        const bool pdf = std::string(printer) == "Print to PDF";
        *file = tmp / (std::string(stem) + (pdf ? ".pdf" : ".ps"));
        const HDC dc = file_dc(printer, 150);
        // Has to be a named string: doc() keeps a pointer to its text, which must still be there
        // when StartDocA runs below.
        const std::string name = vxwin::path_from_native(file->string());
        const DOCINFOA d = doc(stem, name.c_str());
        // On success the caller owns the DC with its job open, and has to start pages, end the job
        // and delete the DC. On failure the DC is deleted here, so a null result leaves nothing to
        // clean up.
        if (dc && StartDocA(dc, &d) > 0) return dc;
        if (dc) DeleteDC(dc);
        return nullptr;
    }
    vxtest::TempDir tmp;
};

TEST_F(PrintFiles, BandsComeBackPixelForPixel) {
    const int W = 1240, H = 1754;  // A4 at 150 dpi
    // Besides full-width bands there are narrower ones whose rows need padding, in both row
    // orders. The 31 rows starting at 1723 end at 1754, the last row of the page, so an error of
    // one row at the bottom edge would show.
    const std::vector<std::vector<Band>> pages = {
        {{1, W, 40, false, 0}, {1, 333, 17, true, 1700}},
        {{8, W, 64, true, 300}, {8, 517, 31, false, 1723}},
        {{24, W, 50, false, 100}, {24, 301, 70, true, 900}},
    };
    struct Printer {
        const char* name;
        const char* file;
        const char* tool;
    } const printers[] = {{"Print to PDF", "bands.pdf", "pdftoppm"}, {"Print to PostScript", "bands.ps", "gs"}};
    for (const Printer& pr : printers) {
        SCOPED_TRACE(pr.name);
        // GTEST_SKIP leaves the whole test, so a missing first tool also leaves the second printer
        // untried.
        if (!have(pr.tool)) GTEST_SKIP() << pr.tool << " is not installed";
        const HDC dc = file_dc(pr.name, 150);
        ASSERT_NE(dc, nullptr);
        const std::string file = out(pr.file);
        const DOCINFOA d = doc("Bands", file.c_str());
        ASSERT_GT(StartDocA(dc, &d), 0);
        for (const auto& bands : pages) {
            ASSERT_GT(StartPage(dc), 0);
            for (const Band& b : bands) draw_band(dc, b);
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        // The document name has to stand in the file as readable text, for both formats.
        EXPECT_NE(vxtest::read_file(tmp / pr.file).find("Bands"), std::string::npos) << "the title";
        const std::vector<Raster> got = render(tmp / pr.file, 150);
        ASSERT_EQ(got.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            std::vector<uint32_t> want(size_t(W) * H, 0xFFFFFFu);
            for (const Band& b : pages[i])
                for (int y = 0; y < b.h; ++y)
                    for (int x = 0; x < b.w; ++x) want[size_t(b.y + y) * W + size_t(x)] = band_colour(b, x, y);
            EXPECT_EQ(differences(got[i], want, W, H), 0) << "page " << i + 1;
        }
    }
}

// A page of black and white becomes a 1-bit image, a page of greys a grey one, a page with colour an
// RGB one, whether its pixels came as a band (of 24 bits, or of 32 as the kernel's print bands lie,
// which are read where they lie) or were drawn on the page; the pixels stay as drawn.
TEST_F(PrintFiles, EachPageIsTheLeastImageThatHoldsIt) {
    if (!have("pdftoppm") || !have("pdfimages") || !have("gs")) GTEST_SKIP() << "poppler-utils or gs is missing";
    const int W = 1240, H = 1754;  // A4 at 150 dpi
    // How the page's pixels come: filled rectangles, or a band at the top of 24-bit pixels or of
    // 32-bit ones with red, green and blue from the second byte, top row first or last.
    enum Way { drawn, band24, print_band, print_band_up };
    // Each entry is one page of a single job: how its pixels arrive, and what image pdfimages must
    // then find. 0xFEFEFE is one step from white in all channels and 0xFFFFFE in blue alone, so
    // the kind has to be chosen from exact values. A width of W - 3 = 1237 bits ends five bits
    // into its last byte.
    struct Page {
        const char* what;
        Way way;
        uint32_t ink;     // the colour the page holds beside white
        const char* colour;
        int bpc;
        int bw = W;       // the band's width
    } const pages[] = {
        {"black and white, as a band", band24, 0x000000, "gray", 1},
        {"black and white, drawn", drawn, 0x000000, "gray", 1},
        {"greys, drawn", drawn, 0x808080, "gray", 8},
        {"greys, as a band", band24, 0x404040, "gray", 8},
        {"colour, as a band", band24, 0x2060C0, "rgb", 8},
        {"black and white, as a print band of bits that end inside a byte", print_band_up, 0x000000, "gray", 1, W - 3},
        {"greys, as a print band", print_band_up, 0xFEFEFE, "gray", 8},
        {"colour, as a print band", print_band, 0x2060C0, "rgb", 8, W - 1},
        {"colour, as a print band from the bottom", print_band_up, 0xFFFFFE, "rgb", 8},
    };
    // Stripes of ink on white in the top 60 rows, every third six of them white.
    auto inked = [](int x, int y) { return (x / 10 + y / 6) % 2 && (y / 6) % 3 != 1; };
    // The expected page, which also serves as the source of the band's pixels, so drawing and
    // checking share one pattern. Columns beyond bw stay paper.
    auto want = [&](const Page& p) {
        std::vector<uint32_t> px(size_t(W) * H, 0xFFFFFFu);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < p.bw; ++x)
                if (inked(x, y)) px[size_t(y) * W + size_t(x)] = p.ink;
        return px;
    };
    for (const char* printer : {"Print to PDF", "Print to PostScript"}) {
        SCOPED_TRACE(printer);
        fs::path file;
        const HDC dc = start_file(printer, "Least", &file);
        ASSERT_NE(dc, nullptr);
        const bool pdf = file.extension() == ".pdf";
        for (const Page& p : pages) {
            ASSERT_GT(StartPage(dc), 0);
            const std::vector<uint32_t> px = want(p);
            if (p.way != drawn) {
                struct {
                    BITMAPINFOHEADER h;
                    DWORD masks[3];
                } bmi{};
                const bool xrgb = p.way != band24, up = p.way == print_band_up;
                // A positive height stores the bottom row first, a negative one the top row.
                // BI_BITFIELDS makes the three masks behind the header count.
                bmi.h = {sizeof(BITMAPINFOHEADER), p.bw, up ? 60 : -60, 1, WORD(xrgb ? 32 : 24),
                         DWORD(xrgb ? BI_BITFIELDS : BI_RGB), 0, 0, 0, 0, 0};
                // Masks apply to the 32-bit value read with its low byte first, so 0xFF00 for red
                // is the second byte in memory, 0xFF0000 for green the third and the top one, for
                // blue, the fourth.
                bmi.masks[0] = 0xFF00, bmi.masks[1] = 0xFF0000, bmi.masks[2] = 0xFF000000u;
                const size_t stride = (size_t(p.bw) * (xrgb ? 4 : 3) + 3) & ~size_t(3);
                std::vector<BYTE> bits(stride * 60);
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < p.bw; ++x) {
                        const uint32_t c = px[size_t(y) * W + size_t(x)];
                        // The 32-bit form also fills its unused first byte with something other
                        // than zero, so a reader that let that byte into the colour would spoil
                        // the comparison.
                        BYTE* q = bits.data() + stride * size_t(up ? 59 - y : y) + size_t(x) * (xrgb ? 4 : 3);
                        if (xrgb)
                            q[0] = 0x5A, q[1] = BYTE(c >> 16), q[2] = BYTE(c >> 8), q[3] = BYTE(c);
                        else
                            q[0] = BYTE(c), q[1] = BYTE(c >> 8), q[2] = BYTE(c >> 16);
                    }
                EXPECT_EQ(StretchDIBits(dc, 0, 0, p.bw, 60, 0, 0, p.bw, 60, bits.data(), reinterpret_cast<BITMAPINFO*>(&bmi),
                                        DIB_RGB_COLORS, SRCCOPY),
                          60);
            } else {
                fill(dc, 0, 0, W, 60, RGB(255, 255, 255));
                // Draws the same stripes as rectangles. Inked cells begin at x = 0 in odd rows of
                // cells and at 10 in even ones, then follow every 20 pixels; in a row of cells
                // that stays white, inked() is false for the first cell and ends the loop at once.
                // For y = 12 the row is 2, and 10 / 10 + 2 = 3 is odd, so ink starts at 10.
                for (int y = 0; y < 60; y += 6)
                    for (int x = (y / 6) % 2 ? 0 : 10; x < W && inked(x, y); x += 20)
                        fill(dc, x, y, std::min(x + 10, W), y + 6,
                             RGB((p.ink >> 16) & 255, (p.ink >> 8) & 255, p.ink & 255));
            }
            ASSERT_GT(EndPage(dc), 0);
        }
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const std::vector<Raster> got = render(file, 150);
        ASSERT_EQ(got.size(), std::size(pages));
        for (size_t i = 0; i < std::size(pages); ++i) EXPECT_EQ(differences(got[i], want(pages[i]), W, H), 0) << pages[i].what;
        // pdfimages reads PDF files only; for PostScript the rendered pixels above are the whole
        // check.
        if (!pdf) continue;
        // page num type width height color comp bpc ...
        const fs::path list = tmp / "images.txt";
        ASSERT_EQ(std::system(("pdfimages -list '" + file.string() + "' > '" + list.string() + "'").c_str()), 0);
        std::ifstream in(list);
        std::string line;
        std::getline(in, line), std::getline(in, line);  // the heading and its rule
        size_t n = 0;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            int page = 0, num = 0, w = 0, h = 0, comp = 0, bpc = 0;
            std::string type, colour;
            f >> page >> num >> type >> w >> h >> colour >> comp >> bpc;
            // A line that cannot be parsed leaves page at 0, and these two checks stop it before
            // it is used as an index.
            ASSERT_GE(page, 1);
            ASSERT_LE(page, int(std::size(pages)));
            const Page& p = pages[size_t(page - 1)];
            EXPECT_EQ(colour, p.colour) << p.what;
            EXPECT_EQ(bpc, p.bpc) << p.what;
            // A page made as a mask over paper would be listed under another type, even if its
            // pixels came out right.
            EXPECT_EQ(type, "image") << p.what;
            ++n;
        }
        EXPECT_EQ(n, std::size(pages)) << "one image a page";
    }
}

// Drawing after a band lies over it and lets it show around itself: the band is an image of its
// own, and what is drawn later a masked one above it.
TEST_F(PrintFiles, DrawingAfterABandLiesOverIt) {
    const int W = 1240, H = 1754;  // A4 at 150 dpi
    // The band covers rows 100 to 149 and the disc's box rows 120 to 199, so the disc lies partly
    // on the band and partly on bare paper.
    const Band band{24, W, 50, true, 100};
    for (const char* printer : {"Print to PDF", "Print to PostScript"}) {
        SCOPED_TRACE(printer);
        if (!have("pdftoppm") || !have("gs")) GTEST_SKIP() << "pdftoppm or gs is missing";
        fs::path file;
        const HDC dc = start_file(printer, "Over", &file);
        ASSERT_NE(dc, nullptr);
        const bool pdf = file.extension() == ".pdf";
        ASSERT_GT(StartPage(dc), 0);
        draw_band(dc, band);
        // A disc: its box holds unpainted corners, through which the band shows.
        const HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        // Without a pen the ellipse has no outline, and red is the one colour it adds to the page.
        const HGDIOBJ old_brush = SelectObject(dc, red), old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 300, 120, 420, 200);
        SelectObject(dc, old_brush), SelectObject(dc, old_pen);
        DeleteObject(red);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        std::vector<uint32_t> want(size_t(W) * H, 0xFFFFFFu);
        for (int y = 0; y < band.h; ++y)
            for (int x = 0; x < W; ++x) want[size_t(band.y + y) * W + size_t(x)] = band_colour(band, x, y);
        // The disc as the same drawing in memory gives it.
        const HDC mem = CreateCompatibleDC(nullptr);
        // 220 rows are enough, since the disc's box ends at row 200.
        const HBITMAP bm = CreateCompatibleBitmap(GetDC(nullptr), W, 220);
        const HGDIOBJ old_bm = SelectObject(mem, bm);
        // Black ground and a white disc turn the memory bitmap into a stencil: a pixel that reads
        // white below belongs to the disc and is expected in red on the page.
        fill(mem, 0, 0, W, 220, RGB(0, 0, 0));
        const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        const HGDIOBJ mb = SelectObject(mem, white), mp = SelectObject(mem, GetStockObject(NULL_PEN));
        Ellipse(mem, 300, 120, 420, 200);
        SelectObject(mem, mb), SelectObject(mem, mp);
        DeleteObject(white);
        int disc = 0;
        for (int y = 110; y < 210; ++y)
            for (int x = 290; x < 430; ++x)
                if (GetPixel(mem, x, y) == RGB(255, 255, 255)) want[size_t(y) * W + size_t(x)] = 0xC80000u, ++disc;
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(mem, old_bm);
        DeleteObject(bm);
        DeleteDC(mem);
        // An ellipse of 120 x 80 pixels covers about 7540. Were the memory drawing to fail, the
        // expected page would silently lack its disc, and this check stops the test before that.
        ASSERT_GT(disc, 5000);
        if (pdf) {
            EXPECT_NE(vxtest::read_file(file).find("/ImageMask true"), std::string::npos) << "the disc is masked";
        }
        const std::vector<Raster> got = render(file, 150);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(differences(got[0], want, W, H), 0);
    }
}

// Shapes, lines and text in the DC's current state.
void draw_scene(HDC dc) {
    // Relies on dc being fresh: the line uses the pen the DC came with, and the text mode, text
    // colour and fill mode set here are not put back. Drawn on two new DCs, it must give the same
    // pixels. The scene stays in the top left, so any page larger than it will do.
    fill(dc, 5, 5, 200, 80, RGB(250, 220, 40));
    const HPEN pen = CreatePen(PS_SOLID, 5, RGB(10, 90, 200));
    const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
    const HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, hatch);
    Ellipse(dc, 30, 100, 330, 260);
    const POINT star[] = {{400, 40}, {460, 220}, {310, 110}, {490, 110}, {340, 220}};
    // With the winding rule the middle of the five-pointed star is filled; the default rule would
    // leave it open.
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    SelectObject(dc, old_pen);
    // Both objects have to be out of the DC before they are deleted.
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(hatch);
    MoveToEx(dc, 0, 300, nullptr);
    LineTo(dc, 500, 330);
    const HFONT font = CreateFontA(-40, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 120, 0));
    TextOutA(dc, 20, 340, "Velmora prints", 14);
    SelectObject(dc, old_font);
    DeleteObject(font);
}

TEST_F(PrintFiles, DrawingOnAPrinterEqualsDrawingInMemory) {
    if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
    const HDC dc = file_dc("Print to PDF", 150);
    const int W = GetDeviceCaps(dc, HORZRES), H = GetDeviceCaps(dc, VERTRES);
    const std::string file = out("scene.pdf");
    const DOCINFOA d = doc("Scene", file.c_str());
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    draw_scene(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    BITMAPINFO bmi{};
    // The negative height puts the top row first, the order in which differences() compares.
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), W, -H, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC mem = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(mem, bm);
    // The bitmap has to begin as white paper, as a printed page does, for the undrawn parts to
    // match.
    fill(mem, 0, 0, W, H, RGB(255, 255, 255));
    draw_scene(mem);
    // Copies the pixels out while the section still exists; bits points into the bitmap and is
    // gone once that is deleted.
    std::vector<uint32_t> want(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(W) * H);
    // The top byte of a 32-bit BI_RGB pixel carries no colour, whereas the raster read back has
    // zero there.
    for (uint32_t& p : want) p &= 0xFFFFFF;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);

    const std::vector<Raster> got = render(tmp / "scene.pdf", 150);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(differences(got[0], want, W, H), 0);
}

// The PostScript printer carries the file into its output; the PDF printer lays Ghostscript's
// rendering of it into the page. Both in drawing order, over what was drawn before and under what
// is drawn after.
TEST_F(PrintFiles, PostScriptCarriesPassThroughAndPlacesEpsInDrawingOrder) {
    if (!have("gs")) GTEST_SKIP() << "Ghostscript is not installed";
    for (const char* printer : {"Print to PostScript", "Print to PDF"}) {
        SCOPED_TRACE(printer);
        const bool pdf = std::string(printer) == "Print to PDF";
        if (pdf && !have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
        const char* name = pdf ? "eps.pdf" : "eps.ps";
        const HDC dc = file_dc(printer, 150);
        const std::string file = out(name);
        const DOCINFOA d = doc("EPS", file.c_str());
        ASSERT_GT(StartDocA(dc, &d), 0);
        ASSERT_GT(StartPage(dc), 0);
        const std::string marker = passthrough("% passed through as it is\n");
        // The PostScript printer must take the comment line and the PDF printer must refuse it;
        // the refusal may not disturb the rest of the page.
        EXPECT_EQ(Escape(dc, PASSTHROUGH, int(marker.size()), marker.data(), nullptr) > 0, !pdf);
        fill(dc, 50, 50, 400, 400, RGB(255, 0, 0));
        // A sheared frame: the box's top-left, top-right and bottom-left corners.
        const POINT tl{200, 200}, tr{500, 260}, bl{230, 500};
        const POINT corners[3] = {tl, tr, bl};
        const std::string eps = eps_data(corners, kEps);
        EXPECT_GT(Escape(dc, ENCAPSULATED_POSTSCRIPT, int(eps.size()), eps.data(), nullptr), 0);
        // Without a %%BoundingBox there is nothing to map onto the corners, so the call fails, and
        // the page checked below must show no trace of it.
        const std::string no_box = eps_data(corners, "%!PS\n0 0 moveto\n");
        EXPECT_EQ(Escape(dc, ENCAPSULATED_POSTSCRIPT, int(no_box.size()), no_box.data(), nullptr), SP_ERROR);
        // Drawn after the insert: a bar over part of it, and a speck far off, so that the layer's
        // box spans paper it leaves untouched.
        fill(dc, 350, 350, 600, 420, RGB(0, 160, 0));
        fill(dc, 100, 600, 120, 620, RGB(0, 160, 0));
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        // The PDF page is the paper, its printable area inset by the margins.
        const int ox = pdf ? GetDeviceCaps(dc, PHYSICALOFFSETX) : 0, oy = pdf ? GetDeviceCaps(dc, PHYSICALOFFSETY) : 0;
        // The margins are read just before this because the DC is needed for them, while the file
        // is complete since EndDoc.
        DeleteDC(dc);

        if (!pdf) {
            const std::string text = vxtest::read_file(tmp / name);
            // rfind with position 0 can match at the very start only, so this tests how the file
            // begins.
            EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
            EXPECT_NE(text.find("\n% passed through as it is\n"), std::string::npos);
            EXPECT_NE(text.find("%%Pages: 1\n"), std::string::npos);
        }

        const std::vector<Raster> got = render(tmp / name, 150);
        ASSERT_EQ(got.size(), 1u);
        auto page = [&](int x, int y) { return got[0].at(x + ox, y + oy); };
        // Takes a point in the sheared frame to the page: u runs along the top edge and v down the
        // left one, with (0, 0) the top left corner. (0.2, 0.2) is x = 200 + 60 + 6 = 266 and y =
        // 200 + 12 + 60 = 272. Values below 0 or above 1 lie outside the insert.
        auto at = [&](double u, double v) {
            return page(int(tl.x + u * (tr.x - tl.x) + v * (bl.x - tl.x)), int(tl.y + u * (tr.y - tl.y) + v * (bl.y - tl.y)));
        };
        EXPECT_EQ(at(0.2, 0.2), 0x0000FFu) << "over the red drawn before";
        // This is about (464, 488): outside the red and the green bar, yet inside the box from
        // (100, 350) to (600, 620) that the bar and the speck span together. Were that box painted
        // as a solid image, white would hide the blue here.
        EXPECT_EQ(at(0.8, 0.8), 0x0000FFu) << "not covered by paper the later layer left untouched";
        EXPECT_EQ(at(0.05, 0.95), 0x0000FFu);
        // About (398, 416), just inside the lower edge of the green bar, which ends at 420.
        EXPECT_EQ(at(0.6, 0.6), 0x00A000u) << "under the green drawn after";
        EXPECT_EQ(at(-0.1, 0.5), 0xFF0000u) << "beside it the red stays";
        EXPECT_EQ(at(1.1, 0.8), 0xFFFFFFu);
        EXPECT_EQ(page(60, 60), 0xFF0000u);
        EXPECT_EQ(page(110, 610), 0x00A000u);
        EXPECT_EQ(page(1000, 1000), 0xFFFFFFu);
    }
}

// Names alone, without descending into folders. They are sorted because a directory is listed in
// no particular order and callers compare whole lists.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Boxes beyond what a placement can be written for are refused; every box taken is placed where
// asked, with numbers PostScript reads.
TEST_F(PrintFiles, EpsBoxesArePlacedWhereAskedOrRefused) {
    // The pairs sit on both sides of the limits: coordinates up to 1000000 are taken and 1000001
    // is not; a side of 0.001 is taken and 0.0009 is not. An empty width and numbers that are
    // finite but huge or tiny are refused too.
    struct Case {
        const char* box;
        bool taken;
    } const cases[] = {
        {"0 0 100 100", true},
        {"-1000000 -1000000 1000000 1000000", true},
        {"999999 0 1000000 0.001", true},
        {"0 0 1e100 100", false},
        {"-1e308 0 1e308 100", false},
        {"0 0 100 1000001", false},
        {"0 0 0.0009 100", false},
        {"0 0 1e-300 100", false},
        {"100 0 100 100", false},
    };
    const HDC dc = file_dc("Print to PostScript", 150);
    const std::string file = out("boxes.ps");
    const DOCINFOA d = doc("Boxes", file.c_str());
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    const POINT tl{200, 200}, tr{500, 260}, bl{230, 500};
    const POINT corners[3] = {tl, tr, bl};
    // All boxes go to one page and the same three corners. A refused one must write no placement
    // at all, because the search below expects the placements of the taken boxes to follow one
    // another.
    for (const Case& c : cases) {
        const std::string eps = eps_data(corners, std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: ") + c.box + "\n");
        EXPECT_EQ(Escape(dc, ENCAPSULATED_POSTSCRIPT, int(eps.size()), eps.data(), nullptr) > 0, c.taken) << c.box;
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Each placement's matrix takes its box's corners onto the corners asked for.
    const std::string text = vxtest::read_file(tmp / "boxes.ps");
    size_t at = 0;
    for (const Case& c : cases) {
        if (!c.taken) continue;
        at = text.find("vxBeginEPS\n[", at);
        ASSERT_NE(at, std::string::npos) << c.box;
        // Skips the 12 characters searched for, so that at stands on the first number of the
        // matrix, and the next search starts behind this placement.
        at += 12;
        std::istringstream words(text.substr(at, text.find(']', at) - at));
        double m[6];
        for (double& v : m) {
            std::string w;
            words >> w;
            char* stop = nullptr;
            v = std::strtod(w.c_str(), &stop);
            // stop must have reached the end of the word, so trailing characters are caught;
            // isfinite is needed as well because strtod also accepts inf and nan.
            ASSERT_TRUE(!w.empty() && *stop == 0 && std::isfinite(v)) << w;
        }
        double llx, lly, urx, ury;
        std::istringstream(c.box) >> llx >> lly >> urx >> ury;
        // The six numbers map x to m0 x + m2 y + m4 and y to m1 x + m3 y + m5. For the box 0 0 100
        // 100 they should be 3, 0.6, -0.3, -3, 230, 500: its upper left corner (0, 100) gives 230
        // - 30 = 200 and 500 - 300 = 200, which is tl. A twentieth of a pixel is left for
        // rounding.
        auto near = [&](double x, double y, POINT p) {
            return std::abs(m[0] * x + m[2] * y + m[4] - p.x) < 0.05 && std::abs(m[1] * x + m[3] * y + m[5] - p.y) < 0.05;
        };
        // PostScript counts upwards, so the box's top edge is ury. Three corners fix such a map
        // completely, and the fourth needs no check.
        EXPECT_TRUE(near(llx, ury, tl) && near(urx, ury, tr) && near(llx, lly, bl)) << c.box;
    }
}

TEST_F(PrintFiles, AbortsAndFailuresLeaveNoFileAndKeepTheOldOne) {
    vxtest::write_file(tmp / "old.pdf", "the old file");
    const HDC dc = file_dc("Print to PDF", 150);
    const std::string old = out("old.pdf");
    const DOCINFOA d = doc("Old", old.c_str());
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    fill(dc, 0, 0, 50, 50, RGB(0, 0, 0));
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(vxtest::read_file(tmp / "old.pdf"), "the old file");
    // The job had a page open, so its data may already have been on disk; afterwards the folder
    // holds the old file and nothing else.
    EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"old.pdf"});

    const std::string missing = out("no/such/folder/x.pdf");
    const DOCINFOA bad = doc("Bad", missing.c_str());
    // The failure comes at StartDocA, before any page is drawn, and the folders in the path are
    // not created. The same DC goes on to print a good job below.
    EXPECT_EQ(StartDocA(dc, &bad), SP_ERROR);
    EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"old.pdf"});

    // A finished job replaces the old file in one step.
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    // The first five bytes show that the old text has been replaced by a PDF file.
    EXPECT_EQ(vxtest::read_file(tmp / "old.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"old.pdf"});
    DeleteDC(dc);
}

// Every file printer writes its job beside the file it names and puts it in place only when the
// job ends whole: a job that stops on the way (aborted between pages or inside one, its DC let go
// while it is open, or its file not put in place) leaves the old file as it was and nothing beside.
TEST_F(PrintFiles, EveryFilePrinterLeavesNothingBesideAJobThatStops) {
    enum class Stop { aborted_after_a_page, aborted_inside_a_page, dc_deleted, target_taken };
    const struct {
        const char* printer;
        const char* file;
    } printers[] = {{"Print to PDF", "old.pdf"}, {"Print to PostScript", "old.ps"}};
    const struct {
        const char* what;
        Stop stop;
    } stops[] = {
        {"aborted after a page", Stop::aborted_after_a_page},
        {"aborted inside a page", Stop::aborted_inside_a_page},
        {"DC deleted with the job open", Stop::dc_deleted},
        {"the file's place taken by a folder", Stop::target_taken},
    };
    for (const auto& pr : printers)
        for (const auto& st : stops) {
            SCOPED_TRACE(std::string(pr.printer) + ", " + st.what);
            // A new folder for each pair of printer and way of stopping, because the last check
            // lists everything in it and must not see what another case left.
            vxtest::TempDir t;
            const fs::path file = t / pr.file;
            vxtest::write_file(file, "the old file");
            const HDC dc = file_dc(pr.printer, 150);
            ASSERT_NE(dc, nullptr);
            const std::string name = vxwin::path_from_native(file.string());
            const DOCINFOA d = doc("Old", name.c_str());
            ASSERT_GT(StartDocA(dc, &d), 0);
            ASSERT_GT(StartPage(dc), 0);
            fill(dc, 0, 0, 50, 50, RGB(0, 0, 0));
            switch (st.stop) {
            case Stop::aborted_after_a_page:
                ASSERT_GT(EndPage(dc), 0);
                EXPECT_GT(AbortDoc(dc), 0);
                break;
            case Stop::aborted_inside_a_page:
                EXPECT_GT(AbortDoc(dc), 0);
                break;
            // Nothing is done here: the DeleteDC after the switch meets the job with its page
            // still open.
            case Stop::dc_deleted:
                break;
            case Stop::target_taken:
                ASSERT_GT(EndPage(dc), 0);
                fs::remove(file);
                // Puts a folder, itself not empty, where the finished file has to go, so the job
                // gets through all its pages and fails at the last step.
                fs::create_directories(file / "held");
                EXPECT_EQ(EndDoc(dc), SP_ERROR);
                fs::remove_all(file);
                // Sets the old file up again for the checks shared by all cases. In this case they
                // prove that nothing was left beside it, not that the file survived.
                vxtest::write_file(file, "the old file");
                break;
            }
            DeleteDC(dc);
            EXPECT_EQ(vxtest::read_file(file), "the old file");
            EXPECT_EQ(files_in(t.path()), std::vector<std::string>{pr.file}) << "nothing beside it";
        }
}

// A page of noise, which no compression makes small: the job writes its file while the page is
// drawn, not only at its end.
void draw_noise(HDC dc, int w, int h) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    uint32_t v = 12345;
    // A linear congruential sequence with a fixed start, so the page is the same on each run. v
    // keeps all 32 bits as state, and the shift drops the low byte, leaves 24 bits of colour and
    // keeps the unused top byte zero.
    for (uint32_t& b : bits) b = (v = v * 1103515245u + 12345u) >> 8;
    EXPECT_EQ(StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, bits.data(), &bmi, DIB_RGB_COLORS, SRCCOPY), h);
}

// A job whose file cannot be written says why as the file functions say it (a full medium is
// "disk full", not a write fault), on the call where the write failed and at EndDoc, whether that
// happens while a page is drawn or only as the file is finished, and leaves no file.
TEST_F(PrintFiles, AJobThatCannotWriteItsFileSaysWhy) {
    const struct {
        const char* what;
        int err;
        DWORD said;
    } faults[] = {
        {"full", ENOSPC, ERROR_DISK_FULL},
        {"over its quota", EDQUOT, ERROR_DISK_FULL},
        {"defective", EIO, ERROR_WRITE_FAULT},
    };
    // An ASSERT leaves the test at once, and the faults are set for the whole process; the
    // destructor switches them off on that path too, so that later tests can write.
    struct Faults {
        ~Faults() { vxwin_set_file_faults(0, 0); }
    } reset;
    for (const char* printer : {"Print to PDF", "Print to PostScript"})
        for (const auto& f : faults)
            for (const bool noise : {false, true}) {
                SCOPED_TRACE(std::string(printer) + ", " + f.what + (noise ? ", a page of noise" : ", a plain page"));
                vxtest::TempDir t;
                const std::string name = vxwin::path_from_native((t / "job.out").string());
                const HDC dc = file_dc(printer, 150);
                const DOCINFOA d = doc("Job", name.c_str());
                ASSERT_GT(StartDocA(dc, &d), 0);
                // Set after StartDocA, so the job opens normally and the first failure is a write.
                vxwin_set_file_faults(0, f.err);
                std::vector<DWORD> said;
                // Notes the error of a failing call straight away, before another call can replace
                // it, and skips calls that succeed. The size of said therefore counts the failures
                // so far.
                auto call = [&](int r) {
                    if (r <= 0) said.push_back(GetLastError());
                };
                call(StartPage(dc));
                if (noise) draw_noise(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
                else fill(dc, 10, 10, 60, 60, RGB(200, 0, 0));
                call(EndPage(dc));
                // Parts the failures met while drawing from that of EndDoc, which must add exactly
                // one. For the plain page the number before it is left open; the noise is too
                // large to be held back and must fail once, at EndPage.
                const size_t before_end = said.size();
                call(EndDoc(dc));
                // The faults end before the DC is deleted and the folder looked at; said already
                // holds the errors.
                vxwin_set_file_faults(0, 0);
                DeleteDC(dc);
                ASSERT_EQ(said.size(), before_end + 1) << "EndDoc fails";
                if (noise) {
                    EXPECT_EQ(before_end, 1u) << "EndPage fails";
                }
                for (DWORD e : said) EXPECT_EQ(e, f.said);
                EXPECT_TRUE(files_in(t.path()).empty());
            }
}

// The writers keep the error of a write the device refuses.
TEST(PrintWriters, AFullDeviceIsFull) {
    vxwin::print::PageGeometry g;
    g.paper_w = 100, g.paper_h = 100, g.res = {72, 72};
    for (const bool pdf : {true, false}) {
        SCOPED_TRACE(pdf ? "PDF" : "PostScript");
        // On Linux /dev/full opens like any file but refuses each write with ENOSPC, which gives a
        // full disk without filling one.
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto sink = pdf ? vxwin::print::make_pdf_sink(fd, "Full") : vxwin::print::make_ps_sink(fd, "Full");
        // No error may be noted before something had to be written; it is finish() that must
        // report the failure, with the cause still readable after it.
        EXPECT_EQ(sink->write_errno(), 0);
        sink->begin_page(g);
        sink->end_page();
        EXPECT_FALSE(sink->finish());
        EXPECT_EQ(sink->write_errno(), ENOSPC);
    }
}

TEST_F(PrintFiles, StartDocAsksForTheFile) {
    const HDC dc = file_dc("Print to PostScript", 150);
    // The colon cannot stand in a file name, so the dialog is expected to offer an underscore in
    // its place and to add the printer's extension.
    const DOCINFOA d = doc("Velmora VDK - Q3: report");
    std::string offered, caption;
    const std::string chosen = out("chosen.ps");
    hook.act = [&](const VxDialogInfo& i) {
        char name[MAX_PATH];
        GetDlgItemTextA(i.hwnd, VX_OFN_NAME, name, sizeof name);
        offered = name;
        caption = i.caption;
        vxwin_dialog_press(i.hwnd, IDCANCEL);
    };
    // The hook runs inside this call and cancels the dialog. No job is started then, so the same
    // DC can be used for the next StartDocA.
    EXPECT_EQ(StartDocA(dc, &d), SP_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANCELLED));
    EXPECT_EQ(offered, "Velmora VDK - Q3_ report.ps");
    EXPECT_EQ(caption, "Print to PostScript");
    EXPECT_TRUE(files_in(tmp.path()).empty());

    // Replaces the first function before the second attempt; chosen is a full path, so the file
    // goes to the test folder whatever folder the dialog shows.
    hook.act = [&](const VxDialogInfo& i) {
        SetDlgItemTextA(i.hwnd, VX_OFN_NAME, chosen.c_str());
        vxwin_dialog_press(i.hwnd, IDOK);
    };
    ASSERT_GT(StartDocA(dc, &d), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    // While the job is open there is one file under some other name; the chosen name appears once
    // EndDoc has put the finished file in place.
    EXPECT_TRUE(files_in(tmp.path()).size() == 1 && files_in(tmp.path())[0] != "chosen.ps") << "written beside it";
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"chosen.ps"});
    DeleteDC(dc);
}

}  // namespace
