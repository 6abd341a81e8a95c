// Printing as a new user meets it in the program started with its staged setup: an A5 booklet of
// facing pages made in the Page box, with frames on its middle spread, saved and printed to the PDF
// printer with "All", as the dialog opens again on the page last shown and with the Document page
// chosen: every page comes out each time (pdfinfo counts them).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../../kernel/output/tests/printjob.h"
#include "dialogsteps.h"
#include "modbar.h"
#include "printui.h"
#include "user.h"
#include "vxk/mdiwin.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

using program::kPage;
using program::kFrames;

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

// A click on a toolbar control.
void click_tool(Program& p, int id)
{
    vxwin_input_click(program::centre(GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), id)), VK_LBUTTON);
    p.pump();
}

// A frame of the kind at (kx, ky) of the Frames box's Tools drawn with two clicks in the document
// window, its corner at (x, y) of the window.
void draw_frame(Program& p, int kx, int ky, int x, int y)
{
    program::click_slot(p, kFrames);
    program::click_box(p, kx, ky);
    const POINT a = vxwin_client_point(program::doc_window(), x, y);
    for (POINT at : {a, POINT{a.x + 60, a.y + 40}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

void raster_area(Program& p, int x, int y) { draw_frame(p, 39 + 16, 62 + 16, x, y); }
void tiling_frame(Program& p, int x, int y) { draw_frame(p, 76 + 16, 62 + 16, x, y); }

// The current document made an A5 booklet of four facing pages, the first a right page, in the Page
// box: "Set the page format" (A5, facing pages, the first page on the right), then "Insert empty
// pages" (three after page 1). The spread of pages 2 and 3 gets a raster area on each page.
void a5_booklet(Program& p)
{
    program::click_slot(p, kPage);
    Answers answers;
    answers.then(program::click(3))  // A5 leaves the form's loop, which opens it again
        .then(program::all({program::click(24), program::click(27)}))  // facing pages, OK
        .then(program::press(2));                                      // the first page on the right
    p.run_for(1000);
    program::click_box(p, 18, 189);
    answers.then(program::all({[](HWND) { vxwin_input_text("3"); }, program::click(5), program::click(8)}));
    p.run_for(1000);
    program::click_box(p, 55, 226);
    EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Set Page Format", "Set Page Format",
                                                         "Convert to Facing Pages", "Insert Empty Pages"}));
    uint32_t n = 0;
    ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
    ASSERT_EQ(n, 4u);
    click_tool(p, 9);  // the next page: the spread of pages 2 and 3
    click_tool(p, 1);  // the full page
    RECT r{};
    GetClientRect(program::doc_window(), &r);
    raster_area(p, r.right / 4, r.bottom / 3);
    raster_area(p, r.right * 5 / 8, r.bottom / 3);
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
        a5_booklet(p);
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
        raster_area(p, r.right / 3, r.bottom / 3);
        tiling_frame(p, r.right / 2, r.bottom / 2);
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

}  // namespace
