// Pages seen whole as a new user sees them in the program started with its staged setup: the full
// page view of a facing A5 booklet shows its first page, a right page alone, and its spread whole
// in the window, the spread with a line where its two pages meet; Page Preview draws that line
// too. A frame drawn across the spine shows at once as a full redraw shows it.

#include <string>
#include <vector>

#include "booklet.h"
#include "interact/tests/appwin.h"
#include "user.h"
#include "vxk/measure.h"
#include "vxk/pages.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/status.h"
#include "vxk/window.h"

namespace {

using program::Program;

class Views : public program::UserTest {};

// The current page's rectangle in the document window's client area, and the work area.
struct Shown {
    RECT page{}, work{};
};

Shown shown_page()
{
    Shown s;
    ORD o{};
    WID wid{};
    EXPECT_EQ(pgm_ord(0, &o, &wid), 0);
    int32_t page = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    CLR ps{}, ts{};
    EXPECT_EQ(mca_pgsize(&o, page, &ps, &ts, nullptr, 0), 0);
    const int x = ps.x + ts.x + wid.cox + wid.rxoff, y = ps.y + ts.y + wid.coy + wid.ryoff;
    s.page = RECT{x, y, x + int(ps.w), y + int(ps.h)};
    s.work = RECT{wid.wsize.x, wid.wsize.y, wid.wsize.x + int(wid.wsize.w), wid.wsize.y + int(wid.wsize.h)};
    return s;
}

// The page with its black frame, a pixel outside it on every side, lies in the work area.
void expect_inside(const Shown& s, const char* what)
{
    EXPECT_GE(s.page.left - 1, s.work.left) << what;
    EXPECT_GE(s.page.top - 1, s.work.top) << what;
    EXPECT_LT(s.page.right, s.work.right) << what;
    EXPECT_LT(s.page.bottom, s.work.bottom) << what;
}

TEST_F(Views, FullPageViewShowsTheFirstPageAndTheSpreadWhole)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        program::a5_facing_pages(p);
        const RECT title{22, 2, 200, 18};

        program::click_tool(p, program::kToolFullPage);
        const Shown first = shown_page();
        expect_inside(first, "the first page");
        // A right page alone stands where it stands in a spread: right of the window's middle.
        EXPECT_GE(first.page.left, (first.work.left + first.work.right) / 2 - 1);
        program::shot("view_a5_first");
        kwin::expect_picture(program::doc_window(), "view_a5_first", {title});

        program::click_tool(p, program::kToolNextPage);
        program::click_tool(p, program::kToolFullPage);
        const Shown spread = shown_page();
        expect_inside(spread, "the spread");
        program::shot("view_a5_spread");
        kwin::expect_picture(program::doc_window(), "view_a5_spread", {title});

        HWND tools = GetDlgItem(p.frame(), APP_TOOLBAR);
        vxwin_input_click(program::centre(GetDlgItem(tools, TB_DEFVIEW + 1)), VK_LBUTTON);
        p.pump();
        HWND w = FindWindowA("preview", nullptr);
        ASSERT_NE(w, nullptr);
        MoveWindow(w, 100, 80, 420, 330, TRUE);
        p.pump();
        program::shot("preview_spread");
        kwin::expect_picture(w, "preview_spread", {});
    });
}

}  // namespace

namespace {

// A text frame drawn with the mouse across the spine of the A5 spread shows at once as a full
// redraw of the window shows it: both its halves, with the line where the pages meet over it.
TEST_F(Views, AFrameDrawnAcrossTheSpineShowsAsAFullRedrawDoes)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        program::a5_facing_pages(p);
        program::click_tool(p, program::kToolNextPage);
        program::click_tool(p, program::kToolFullPage);
        HWND wh = program::doc_window();
        RECT r{};
        GetClientRect(wh, &r);
        program::draw_frame(p, 2 + 16, 25 + 16, r.right / 2 - 30, r.bottom / 3);  // a text frame
        const kwin::Pixels drawn = kwin::client_pixels(wh);
        program::shot("view_a5_spine_frame");
        kwin::expect_picture(wh, "view_a5_spine_frame", {RECT{22, 2, 200, 18}});
        ASSERT_EQ(pgo_redraw(wh), 0);
        p.pump();
        const kwin::Pixels full = kwin::client_pixels(wh);
        int differ = 0;
        for (size_t i = 0; i < full.px.size(); ++i)
            if (full.px[i] != drawn.px[i] && differ++ < 5)
                ADD_FAILURE() << "pixel (" << i % full.w << ", " << i / full.w << ") " << std::hex << drawn.px[i]
                              << " not " << full.px[i];
        EXPECT_EQ(differ, 0);
    });
}

}  // namespace
