// Printing as a new user meets it in the program started with its staged setup: an A5 booklet of
// facing pages made in the Page box, with frames on its middle spread, saved and printed to the PDF
// printer with "All", as the dialog opens again on the page last shown and with the Document page
// chosen: every page comes out each time (pdfinfo counts them).

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>
#include <filesystem>
#include <string>
#include <vector>

#include "../../kernel/output/tests/printjob.h"
#include "../../kernel/resource.h"
#include "booklet.h"
#include "dialogsteps.h"
#include "modbar.h"
#include "printui.h"
#include "user.h"
#include "vxk/mdiwin.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxwin/path.h"
#include "vxwin/printing.h"

namespace {

using program::Answers;
using program::Program;

class Printing : public program::UserTest {};

// The pages pdfinfo counts in a PDF file, -1 when it cannot read it.
int pdf_pages(const std::filesystem::path& pdf)
{
    const std::string cmd = "pdfinfo '" + pdf.string() + "' 2>/dev/null | sed -n 's/^Pages: *//p'";
    FILE* f = popen(cmd.c_str(), "r");
    int n = -1;
    if (f) {
        if (std::fscanf(f, "%d", &n) != 1)
            n = -1;
        pclose(f);
    }
    return n;
}

TEST_F(Printing, AllPrintsEveryPageOfANewFacingBooklet)
{
    if (!printjob::have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        // A first page printed before the booklet is made leaves the dialog on its Advanced page.
        program::command(p, 18);
        EXPECT_EQ(pdf_pages(program::print_pdf(p, dir / "first.pdf", false, false)), 1);
        program::a5_booklet(p);
        {
            Answers answers;
            answers.then(program::type_name(vxwin::path_from_native((dir / "booklet.vdk").string())));
            program::command(p, 25);  // Save Document As
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Save Document As..."});
        }
        EXPECT_TRUE(std::filesystem::exists(dir / "booklet.vdk"));
        {
            // The dialog opens on the Advanced page; "All" still holds, for the booklet's pages.
            Answers answers;
            answers.then(program::type_name(vxwin::path_from_native((dir / "again.pdf").string())));
            program::command_with_steps(p, 28, {[](HWND dlg) {
                vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON);
            }});
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Print to PDF"});
            EXPECT_EQ(pdf_pages(dir / "again.pdf"), 4);
        }
        EXPECT_EQ(pdf_pages(program::print_pdf(p, dir / "all.pdf", false, false)), 4);
    });
}

// A page with a raster area and a tiling frame drawn on it prints to PDF: what pdftoppm shows is
// the page as page output draws it for a printer, the raster area and no trace of the tile.
TEST_F(Printing, APageWithATilingFramePrints)
{
    if (!printjob::have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        RECT r{};
        GetClientRect(program::doc_window(), &r);
        const size_t before = program::page_frames().size();
        program::raster_area(p, r.right / 3, r.bottom / 3);
        program::tiling_frame(p, r.right / 2, r.bottom / 2);
        ASSERT_EQ(program::page_frames().size(), before + 2);
        int32_t page = 0;
        ASSERT_EQ(pgm_ghpgh(0, 0, 0, &page, nullptr), 0);
        program::shot("tiling_frame_page");
        const auto pdf = program::print_pdf(p, dir / "tile.pdf", false, false);
        int w = 0, h = 0;
        const std::vector<uint32_t> got = printjob::rendered(pdf, 300, &w, &h);
        ASSERT_EQ(w, 2480);
        ASSERT_EQ(h, 3508);
        // The printable area is one row short of the sheet; the last row stays paper.
        const std::vector<uint32_t> want = printjob::drawn_rgb(pgm_gchdoc(), page, 300, w, h - 1, set_mmpb()->visible);
        int differ = 0;
        for (int y = 0; y < h - 1; ++y)
            for (int x = 0; x < w; ++x)
                if (got[size_t(y) * size_t(w) + size_t(x)] != want[size_t(y) * size_t(w) + size_t(x)] && differ++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        EXPECT_EQ(differ, 0);
        int dark = 0;
        for (uint32_t c : got)
            dark += (c >> 16) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96;
        EXPECT_GT(dark, 1000) << "the raster area";
    });
}

// The print dialog's list of printers after switching between the PDF and the PostScript printer,
// the dialog closed in between: each row is a printer's name, and Type and Comment are those of the
// printer chosen.
TEST_F(Printing, ThePrinterListAfterSwitchingTwice)
{
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);  // the program's own printers besides this machine's
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        auto rows = [](HWND dlg) {
            std::vector<std::string> v;
            const HWND combo = GetDlgItem(dlg, 10);
            for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
                char s[256] = "";
                SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
                v.push_back(s);
            }
            return v;
        };
        struct Shown {
            std::vector<std::string> rows;
            std::string type, comment;
        };
        std::vector<Shown> seen;
        auto look = [&](HWND dlg) {
            seen.push_back({rows(dlg), program::text_of(dlg, 19), program::text_of(dlg, 22)});
        };
        auto close = [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, 2)), VK_LBUTTON); };
        for (const char* name : {"Print to PostScript", "Print to PDF"}) {
            program::command_with_steps(p, 28, {look, program::choose_printer(name), look, close});
            program::shot(std::string("printers_") + name);
        }
        program::command_with_steps(p, 28, {look, close});
        ASSERT_EQ(seen.size(), 5u);
        for (const Shown& s : seen) {
            EXPECT_EQ(std::count(s.rows.begin(), s.rows.end(), "Print to PDF"), 1);
            EXPECT_EQ(std::count(s.rows.begin(), s.rows.end(), "Print to PostScript"), 1);
            EXPECT_EQ(std::count(s.rows.begin(), s.rows.end(), ""), 0);
        }
        EXPECT_EQ(seen[1].type.rfind("PostScript File Writer", 0), 0u) << seen[1].type;
        EXPECT_EQ(seen[1].comment, "Writes the document to a PostScript file");
        EXPECT_EQ(seen[2].comment, "Writes the document to a PostScript file");
        EXPECT_EQ(seen[3].type.rfind("PDF File Writer", 0), 0u) << seen[3].type;
        EXPECT_EQ(seen[3].comment, "Writes the document to a PDF file");
        EXPECT_EQ(seen[4].comment, "Writes the document to a PDF file");
    });
}

// The visible list of a dropped combo box.
HWND dropped_list()
{
    for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        char cls[32] = "";
        if (IsWindowVisible(h) && GetClassNameA(h, cls, sizeof cls) && std::string(cls) == "ComboLBox")
            return h;
    }
    return nullptr;
}

// Printed to PDF, then to PostScript with pages 2 to 3, the dialog opens a third time on a list of
// the printers alone; the last row clicked, Up and the page range "All" set by hand, Print prints
// on the printer the list shows, whose Type and Comment the dialog showed, and nothing crashes.
TEST_F(Printing, APrinterChosenByKeyboardAfterTwoPrintsIsThePrinterUsed)
{
    if (!printjob::have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        program::a5_booklet(p);
        EXPECT_EQ(pdf_pages(program::print_pdf(p, dir / "first.pdf", false, false)), 4);
        const auto ps = dir / "range.ps";
        {
            Answers answers;
            answers.then(program::type_name(vxwin::path_from_native(ps.string())));
            program::command_with_steps(p, 28, {
                program::choose_printer("Print to PostScript"),
                [](HWND dlg) { program::choose_tab(dlg, 0); },
                [](HWND dlg) {
                    vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), 23)), VK_LBUTTON);
                },
                [](HWND dlg) { program::retype(program::tab_page(dlg), 24, "2"); },
                [](HWND dlg) { program::retype(program::tab_page(dlg), 25, "3"); },
                [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON); },
            });
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Print to PostScript"});
        }
        ASSERT_TRUE(std::filesystem::exists(ps));
        std::vector<std::string> rows;
        std::string shown, type, comment;
        const auto pdf = dir / "again.pdf";
        Answers answers;
        answers.then(program::type_name(vxwin::path_from_native(pdf.string())));
        program::command_with_steps(p, 28, {
            [&](HWND dlg) {
                const HWND combo = GetDlgItem(dlg, 10);
                for (LRESULT i = 0, n = SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
                    char s[256] = "";
                    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(s));
                    rows.push_back(s);
                }
                vxwin_input_click(program::centre(combo), VK_LBUTTON);
            },
            [](HWND) {
                const HWND list = dropped_list();
                ASSERT_NE(list, nullptr);
                RECT r{};
                EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0) << "every row in view, none blank";
                const LRESULT last = SendMessageA(list, LB_GETCOUNT, 0, 0) - 1;
                SendMessageA(list, LB_GETITEMRECT, WPARAM(last), LPARAM(&r));
                vxwin_input_click(vxwin_client_point(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2), VK_LBUTTON);
            },
            [](HWND) { program::tap(VK_UP); },
            [&](HWND dlg) {
                shown = program::text_of(dlg, 10);
                type = program::text_of(dlg, 19);
                comment = program::text_of(dlg, 22);
                // The Document page, the one printed from last, is shown: "All" is clicked with
                // the list still holding the focus.
                ASSERT_EQ(SendMessageA(GetDlgItem(dlg, 17), TCM_GETCURSEL, 0, 0), 0);
                ASSERT_EQ(GetFocus(), GetDlgItem(dlg, 10));
                vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), program::kAllPages)), VK_LBUTTON);
            },
            [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON); },
        });
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Print to PDF"), 1);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "Print to PostScript"), 1);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), ""), 0);
        ASSERT_EQ(shown, "Print to PDF") << "Up from the last row";
        EXPECT_EQ(type.rfind("PDF File Writer", 0), 0u) << type;
        EXPECT_EQ(comment, "Writes the document to a PDF file");
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Print to PDF"});
        EXPECT_EQ(pdf_pages(pdf), 4);
    });
}

// The width and height pdfinfo gives for the first page of a PDF file, in points; {0, 0} when it
// cannot read it.
std::pair<double, double> pdf_page_size(const std::filesystem::path& pdf)
{
    const std::string cmd = "pdfinfo '" + pdf.string() + "' 2>/dev/null | sed -n 's/^Page size: *//p'";
    FILE* f = popen(cmd.c_str(), "r");
    double w = 0, h = 0;
    if (f) {
        if (std::fscanf(f, "%lf x %lf", &w, &h) != 2)
            w = h = 0;
        pclose(f);
    }
    return {w, h};
}

constexpr int kProperties = 11;

// The PDF printer's Properties: the paper sizes it offers into *rows, then `paper` chosen and the
// steps after it taken (typing a user size), then OK.
Answers::Answer choose_paper(std::vector<std::string>* rows, std::string paper, std::deque<program::Step> after = {})
{
    std::deque<program::Step> s;
    s.push_back([rows, paper](HWND dlg) {
        const HWND list = GetDlgItem(dlg, VX_PRN_PAPER);
        rows->clear();
        for (LRESULT i = 0, n = SendMessageA(list, CB_GETCOUNT, 0, 0); i < n; ++i) {
            char t[64] = "";
            SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(t));
            rows->push_back(t);
        }
        const LRESULT i = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(paper.c_str()));
        ASSERT_GE(i, 0) << paper;
        SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(VX_PRN_PAPER, CBN_SELCHANGE), LPARAM(list));
    });
    for (auto& a : after)
        s.push_back(std::move(a));
    s.push_back([](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, IDOK)), VK_LBUTTON); });
    return program::steps(std::move(s));
}

// File, Print Document of all pages to the PDF printer, its Properties opened first when
// `properties`, and Mount ticked or not; the dialogs on the way answered by `answers`.
void print_all(Program& p, bool properties, bool mount)
{
    program::Steps s{program::choose_printer("Print to PDF")};
    if (properties)
        s.push_back([](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, kProperties)), VK_LBUTTON); });
    s.push_back([](HWND dlg) { program::choose_tab(dlg, 0); });
    s.push_back([](HWND dlg) {
        vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), program::kAllPages)), VK_LBUTTON);
    });
    s.push_back([](HWND dlg) { program::choose_tab(dlg, program::kAdvanced); });
    s.push_back([mount](HWND dlg) {
        const HWND page = program::tab_page(dlg);
        if ((IsDlgButtonChecked(page, program::kMountBox) == BST_CHECKED) != mount)
            vxwin_input_click(program::centre(GetDlgItem(page, program::kMountBox)), VK_LBUTTON);
    });
    s.push_back([](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON); });
    program::command_with_steps(p, 28, std::move(s));
}

// The PDF printer offers the sizes that booklets and marks need, a user size among them, and the
// PDF file's page is the paper chosen; a user size that is no number is refused with its range.
TEST_F(Printing, ThePdfPrinterPrintsOnThePaperChosen)
{
    if (!printjob::have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    const struct {
        const char* paper;
        std::vector<std::pair<int, std::string>> typed;  // into the width and height, in turn
        double w, h;                                       // points
    } cases[] = {
        {"A3", {}, 841.9, 1190.6},
        {"Tabloid", {}, 792, 1224},
        {"User size", {{VX_PRN_WIDTH, "abc"}, {VX_PRN_HEIGHT, "450"}, {VX_PRN_WIDTH, "300"}}, 850.4, 1275.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        vxtest::in_own_process([&] {
            vxwin_set_printers(nullptr, 0, TRUE);
            Program p;
            ASSERT_EQ(p.open(""), 0);
            program::command(p, 18);
            std::vector<std::string> rows;
            std::deque<program::Step> after;
            std::vector<std::string> expect_seen = {"Print to PDF Properties"};
            for (const auto& [id, text] : c.typed) {
                after.push_back([id, text](HWND dlg) { program::retype(dlg, id, text); });
                if (text == "abc") {
                    after.push_back([](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, IDOK)), VK_LBUTTON); });
                    after.push_back([](HWND dlg) {
                        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, VX_PRN_WIDTH)) << "the width is typed again";
                    });
                    expect_seen.push_back("User Size");
                }
            }
            expect_seen.push_back("Print to PDF");
            const auto pdf = dir / "paper.pdf";
            Answers answers;
            answers.then(choose_paper(&rows, c.paper, std::move(after)));
            if (expect_seen.size() == 3)
                answers.then(program::press(IDOK));  // the width refused
            answers.then(program::type_name(vxwin::path_from_native(pdf.string())));
            print_all(p, true, false);
            EXPECT_EQ(answers.seen(), expect_seen);
            EXPECT_EQ(rows, (std::vector<std::string>{"A3", "A4", "A5", "B4", "B5", "Letter", "Legal", "Tabloid",
                                                      "User size"}));
            const auto [w, h] = pdf_page_size(pdf);
            EXPECT_NEAR(w, c.w, 0.5);
            EXPECT_NEAR(h, c.h, 0.5);
        });
    }
}

// Mount puts A4 pages turned on a sheet of A3: on A4 paper the print command warns first, and
// Cancel prints nothing; on A3 the sheet prints without a word.
TEST_F(Printing, MountingOnPaperSmallerThanTheSheetWarns)
{
    if (!printjob::have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        std::string warning;
        {
            Answers answers;
            answers.then([&warning](HWND alert) {
                warning = program::text_of(alert, IDC_ALERT_TEXT);
                vxwin_dialog_press(alert, 2);
            });
            print_all(p, false, true);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Paper Too Small"});
        }
        // The page turned on the sheet is wider than the paper.
        EXPECT_EQ(warning, "The mounted sheet is 297.0 x 210.0 mm, the paper only 210.0 x 297.0 mm: what lies beyond "
                           "the paper is cut off. Print anyway?");
        EXPECT_FALSE(std::filesystem::exists(dir / "a4.pdf"));

        const auto pdf = dir / "a3.pdf";
        std::vector<std::string> rows;
        Answers answers;
        answers.then(choose_paper(&rows, "A3")).then(program::type_name(vxwin::path_from_native(pdf.string())));
        print_all(p, true, true);
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Print to PDF Properties", "Print to PDF"}));
        EXPECT_EQ(pdf_pages(pdf), 1);
        const auto [w, h] = pdf_page_size(pdf);
        EXPECT_NEAR(w, 841.9, 0.5);
        EXPECT_NEAR(h, 1190.6, 0.5);
    });
}

}  // namespace
