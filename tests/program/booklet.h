#pragma once
// An A5 booklet of facing pages made as a user makes it in the program started with its staged
// setup: the Page box's page format and empty pages, the toolbar's page buttons, and frames of
// the Frames box's tools drawn with the mouse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modbar.h"
#include "user.h"
#include "vxk/mdiwin.h"
#include "vxk/pages.h"

namespace program {

constexpr int kToolFullPage = 1, kToolNextPage = 9;  // toolbar controls

// A click on a toolbar control.
inline void click_tool(Program& p, int id)
{
    vxwin_input_click(centre(GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), id)), VK_LBUTTON);
    p.pump();
}

// A frame of the kind at (kx, ky) of the Frames box's Tools drawn with two clicks in the document
// window, its corner at (x, y) of the window.
inline void draw_frame(Program& p, int kx, int ky, int x, int y)
{
    click_slot(p, kFrames);
    click_box(p, kx, ky);
    const POINT a = vxwin_client_point(doc_window(), x, y);
    for (POINT at : {a, POINT{a.x + 60, a.y + 40}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

inline void raster_area(Program& p, int x, int y) { draw_frame(p, 39 + 16, 62 + 16, x, y); }
inline void tiling_frame(Program& p, int x, int y) { draw_frame(p, 76 + 16, 62 + 16, x, y); }

// The current document made four facing A5 pages, the first a right page, in the Page box: "Set
// the page format" (A5, facing pages, the first page on the right), then "Insert empty pages"
// (three after page 1). Page 1 stays the current page.
inline void a5_facing_pages(Program& p)
{
    click_slot(p, kPage);
    Answers answers;
    answers.then(click(3))  // A5 leaves the form's loop, which opens it again
        .then(all({click(24), click(27)}))  // facing pages, OK
        .then(press(2));                    // the first page on the right
    p.run_for(1000);
    click_box(p, 18, 189);
    answers.then(all({[](HWND) { vxwin_input_text("3"); }, click(5), click(8)}));
    p.run_for(1000);
    click_box(p, 55, 226);
    EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Set Page Format", "Set Page Format",
                                                         "Convert to Facing Pages", "Insert Empty Pages"}));
    uint32_t n = 0;
    ASSERT_EQ(pgm_npgh(0, 0, &n), 0);
    ASSERT_EQ(n, 4u);
}

// The A5 booklet, its spread of pages 2 and 3 shown whole with a raster area on each page.
inline void a5_booklet(Program& p)
{
    a5_facing_pages(p);
    click_tool(p, kToolNextPage);  // the spread of pages 2 and 3
    click_tool(p, kToolFullPage);
    RECT r{};
    GetClientRect(doc_window(), &r);
    raster_area(p, r.right / 4, r.bottom / 3);
    raster_area(p, r.right * 5 / 8, r.bottom / 3);
}

}  // namespace program
