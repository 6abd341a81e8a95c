// A two-page newsletter made as a new user makes it, with the program and setup that scripts/run
// starts: an RTF with bold and italic words and a price list on tabs imported into a frame of the
// first page, a sentence with a hyphen and a page number typed behind it with the text module, a
// page number imported on the second page. The text is set as other programs set it: spaces
// beside bold and italic words, tab columns, the page's own numbers; the cursor keeps its place
// when the view and the page change; and printed to PDF the pages are what the screen shows.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../kernel/output/tests/memraster.h"
#include "../../kernel/output/tests/printjob.h"
#include "../../modules/text/tests/picture.h"
#include "importuser.h"
#include "printui.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/macro.h"
#include "vxk/pageout.h"
#include "vxk/text.h"

namespace {

using program::Program;
using program::settle;

constexpr int kDpi = 300;  // the printed pages read back at the printer's resolution

// The newsletter's RTF, as a word processor writes it in the program's font.
const char* const kNewsRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}}\r\n"
    "\\pard\\qc\\fs36\\b Harbour News\\par\r\n"
    "\\pard\\fs24\\b0 The {\\b autumn fair} opens on {\\i Saturday} at ten.\\par\r\n"
    "\\pard\\tx1701\\tx3402 Prices:\\tab Adults\\tab 5 EUR\\par\r\n"
    "\\tab Children\\tab 2 EUR\\par\r\n"
    "\\pard The sail training begins \\u8211? as every year \\u8211? at the pier.\\par}\r\n";

// The frame's text as plain characters: codes other than tabs and paragraph ends left out.
std::string plain_text(int32_t hfrh)
{
    const std::string t = program::frame_stream(hfrh);
    const auto* p = reinterpret_cast<const uint8_t*>(t.data());
    std::string s;
    for (size_t at = 0; at < t.size();) {
        const uint8_t c = p[at];
        if (c >= 32)
            s += char(c);
        else if (c == CC_TAB)
            s += '\t';
        else if (c == CC_PARA)
            s += '\n';
        else if (c == CC_SEOL)
            s += ' ';
        // Field codes: their shown characters follow as text.
        at += c >= 32 ? 1 : size_t(std::max(1, txt_cfskip(p + at)));
    }
    return s;
}

// The cursor's text offset, -1 without one.
int32_t cursor()
{
    MXFP_LE_INFO info{};
    EXPECT_EQ(txt_einfo(&info), 0);
    return info.cursor.hfrh ? info.cursor.toff : -1;
}

// A command of the toolbar, clicked.
void toolbar(Program& p, int id)
{
    HWND h = GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), id);
    RECT r{};
    GetClientRect(h, &r);
    vxwin_input_click(vxwin_client_point(h, r.right / 2, r.bottom / 2), VK_LBUTTON);
    settle(p);
}

// Where the cursor blinks in the window's client area: what changes between two pictures taken
// apart while nothing else happens. Empty when nothing blinked.
RECT blinking(Program& p, HWND wh)
{
    RECT rc{};
    GetClientRect(wh, &rc);
    const RECT all{0, 0, rc.right, rc.bottom};
    const std::vector<uint32_t> a = program::picture(wh, all);
    RECT got{rc.right, rc.bottom, -1, -1};
    for (int wait = 0; wait < 30 && got.right < 0; ++wait) {
        p.run_for(50);
        const std::vector<uint32_t> b = program::picture(wh, all);
        for (int y = 0; y < rc.bottom; ++y)
            for (int x = 0; x < rc.right; ++x)
                if (a[size_t(y) * size_t(rc.right) + size_t(x)] != b[size_t(y) * size_t(rc.right) + size_t(x)]) {
                    got.left = std::min<LONG>(got.left, x);
                    got.top = std::min<LONG>(got.top, y);
                    got.right = std::max<LONG>(got.right, x + 1);
                    got.bottom = std::max<LONG>(got.bottom, y + 1);
                }
    }
    return got.right < 0 ? RECT{} : got;
}

class Newsletter : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        vxtest::write_file(dir / "NEWS.RTF", kNewsRtf);
        vxtest::write_file(dir / "PAGE2.RTF", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}Page \\chpgn\\par}");
    }

    // The newsletter made in the started program: *pone and *ptwo the frames of its two pages.
    void make(Program& p, int32_t* pone, int32_t* ptwo)
    {
        ASSERT_EQ(p.open(""), 0) << "the staged program and setup";
        program::new_document(p);
        ASSERT_GT(program::modnum(program::kTextModule), 0);
        // A second page, a frame on each.
        const int32_t hdoc = pgm_gchdoc();
        DOC d{};
        ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        int32_t page2 = 0;
        ASSERT_EQ(dom_crpgh(0, -1, &page2, nullptr, 0, 0, nullptr, nullptr), 0);
        ASSERT_GE(dsm_link(page2, d.lpglst), 0);
        ASSERT_EQ(pgm_sipgh(0, hdoc, 1, nullptr, nullptr), 0);
        *ptwo = program::selected_text_frame(20, 20);
        EXPECT_EQ(program::import_file(p, "RTF (Rich Text Format)", (dir / "PAGE2.RTF").string(), {program::press(IDOK)}),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings"}));
        ASSERT_EQ(pgm_sipgh(0, hdoc, 0, nullptr, nullptr), 0);
        *pone = program::selected_text_frame(20, 20);
        FRH h{};
        ASSERT_EQ(emm_get(*pone, 0, sizeof h, &h), 0);
        h.width = 120 * 10000;  // a newsletter's column, 120 x 70 mm
        h.height = 70 * 10000;
        ASSERT_EQ(emm_put(*pone, 0, sizeof h, &h), 0);
        // The italic face is the upright one slanted ("Internal Italic").
        EXPECT_EQ(program::import_file(p, "RTF (Rich Text Format)", (dir / "NEWS.RTF").string(), {program::press(IDOK), program::press(10)}),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings",
                                            "Choose Font"}));
        program::show_page(p);
        // The text module on the frame; typed at the text's end.
        program::click_slot(p, program::kTextModule);
        p.key(VK_CONTROL, true);
        p.press(VK_END);
        p.key(VK_CONTROL, false);
        settle(p);
        vxwin_input_text("Well-known friends open the fair on page ");
        settle(p);

        EVD e{};
        e.t = EVT{EV_MBOX, 0, uint8_t(program::modnum(program::kTextModule)), uint8_t(MIT_ICON), 0};
        evm_dispatch(-1, &e);  // "Current Page Number"
        settle(p);
        vxwin_input_text(".");
        settle(p);
    }
};

TEST_F(Newsletter, SetAsOtherProgramsSetItAndPrintedAsTheScreenShowsIt)
{
    if (std::string(VX_SANS_REGULAR).empty())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    if (!printjob::have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    const std::filesystem::path pdf = dir / "news.pdf";
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);  // the file printers, whatever this machine has
        Program p;
        int32_t one = 0, two = 0;
        make(p, &one, &two);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_EQ(plain_text(one),
                  "Harbour News\nThe autumn fair opens on Saturday at ten.\nPrices: \tAdults \t5 EUR\n\tChildren \t2 "
                  "EUR\nThe sail training begins \x96 as every year \x96 at the pier.\nWell\xADknown friends open the "
                  "fair on page 1.");
        // The frame as the window shows it at the actual size, the text module left: spaces beside
        // the bold and italic words, the price list in its columns.
        program::click_slot(p, vx_fourcc("FRAM"));
        program::show_page(p);
        program::shot("newsletter-page1");
        const RECT b = program::box(one);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/newsletter.png", b.right - b.left, b.bottom - b.top,
                          program::picture(program::doc_window(), b));
        // The second page shows its own number.
        toolbar(p, 9);
        program::shot("newsletter-page2");
        EXPECT_EQ(plain_text(two), "Page 2\n");

        // Printed: every page as page output draws it for the screen.
        program::print_pdf(p, pdf, false, false);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        if (const char* shots = std::getenv("VX_SHOTS"))
            std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "newsletter.pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        const int32_t hdoc = pgm_gchdoc();
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE("page " + std::to_string(n));
            const std::filesystem::path ppm = dir / ("page" + std::to_string(n));
            const std::string cmd = "pdftoppm -r " + std::to_string(kDpi) + " -f " + std::to_string(n) + " -l " +
                                    std::to_string(n) + " -singlefile '" + pdf.string() + "' '" + ppm.string() + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            int w = 0, h = 0;
            const std::vector<uint32_t> got = printjob::read_ppm(ppm.string() + ".ppm", &w, &h);
            ASSERT_GT(w, 0);
            int32_t page = 0;
            ASSERT_EQ(pgm_ghpgh(0, hdoc, n - 1, &page, nullptr), 0);
            // The printable area is one row short of the sheet; the last row stays paper.
            const std::vector<uint32_t> screen = printjob::drawn_rgb(hdoc, page, kDpi, w, h - 1, set_mmpb()->visible, 0);
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differ += got[size_t(y) * size_t(w) + size_t(x)] != (y < h - 1 ? screen[size_t(y) * size_t(w) + size_t(x)] : 0xFFFFFFu);
            EXPECT_EQ(differ, 0) << "the printed page is the screen's at the printer's resolution";
            if (const char* shots = std::getenv("VX_SHOTS")) {
                vxpic::write_png(std::string(shots) + "/printed" + std::to_string(n) + ".png", w, h, got);
                vxpic::write_png(std::string(shots) + "/screen" + std::to_string(n) + ".png", w, h - 1, screen);
            }
            // The text is there: the page number frame of page 2 is inked.
            EXPECT_GT(printjob::dark_in(got, w, kDpi, 20, 20, 40, 10), 20);
        }
    });
}

// Typing in the first page's text, the user changes the view to the whole page and back to the
// actual size, and turns to the second page and back: the cursor stays behind what was typed,
// drawn there, and the next letter goes there.
TEST_F(Newsletter, TheCursorKeepsItsPlaceAcrossViewsAndPages)
{
    if (std::string(VX_SANS_REGULAR).empty())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    vxtest::in_own_process([&] {
        Program p;
        int32_t one = 0, two = 0;
        make(p, &one, &two);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        const int32_t at = cursor();
        ASSERT_GT(at, 0);
        HWND wh = program::doc_window();
        // Where it blinks, from the frame's corner.
        auto place = [&] {
            const RECT c = blinking(p, wh), b = program::box(one);
            return std::vector<LONG>{c.left - b.left, c.top - b.top, c.right - c.left, c.bottom - c.top};
        };
        const std::vector<LONG> first = place();
        ASSERT_GT(first[2], 0) << "the cursor blinks";
        EXPECT_LT(first[2], 8);
        const struct {
            const char* what;
            std::vector<int> buttons;  // the toolbar's
            bool actual;               // shown at the actual size afterwards
        } steps[] = {
            {"the whole page", {1}, false},
            {"the actual size", {2}, true},
            {"the next page and back", {9, 8}, true},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            for (int id : s.buttons)
                toolbar(p, id);
            program::shot(std::string("newsletter-cursor-") + s.what);
            EXPECT_EQ(cursor(), at);
            const std::vector<LONG> now = place();
            EXPECT_GT(now[2], 0) << "the cursor is drawn";
            if (s.actual) {
                EXPECT_EQ(now, first);
            }
        }
        vxwin_input_text("!");
        settle(p);
        const std::string t = plain_text(one);
        EXPECT_EQ(t.substr(t.size() - 8), "page 1.!");
        EXPECT_EQ(plain_text(two), "Page 2\n");
    });
}

}  // namespace
