// How pages and document windows look while a user works, on the staged setup: text typed into a
// new, empty text frame takes the place of the frame's kind icons; a document made new while
// another one is maximised opens maximised in its place, sharing the frame's caption.

#include <string>
#include <vector>

#include "../../app/resource.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "textuser.h"
#include "user.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxk/window.h"

namespace {

using program::Program;

// The window point of a point of the page, in millimetres from its corner.
POINT mm(int x, int y)
{
    ORD o{};
    WID w{};
    EXPECT_EQ(pgm_ord(0, &o, &w), 0);
    return POINT{w.cox + w.rxoff + mca_m(x * 10000, MEA_BASE, MEA_PIXEL, 0, o.dpix),
                 w.coy + w.ryoff + mca_m(y * 10000, MEA_BASE, MEA_PIXEL, 0, o.dpiy)};
}

// A click in the document window at a point of the page; the mouse rests there a while.
void at(Program& p, int x, int y)
{
    const POINT w = mm(x, y);
    vxwin_input_click(vxwin_client_point(program::doc_window(), w.x, w.y), VK_LBUTTON);
    p.run_for(300);
}

// A text frame drawn with the frame module's Text Frame tool (millimetres on the page); the
// topmost frame of the page afterwards.
int32_t draw_text_frame(Program& p, int x, int y, int w, int h)
{
    program::click_slot(p, program::kFrames);
    p.run_for(300);
    program::click_box(p, 18, 41);
    at(p, x, y);
    at(p, x + w, y + h);
    const std::vector<int32_t> frames = program::page_frames();
    return frames.empty() ? 0 : frames.back();
}

class PageLook : public program::UserTest {};

// The pixels of a frame's picture (w wide) in the rows and columns below its first line where the
// kind icons stand (from 2 pixels inside the frame's corner, 32 high, two side by side).
std::vector<uint32_t> icon_area(const std::vector<uint32_t>& frame, int w)
{
    std::vector<uint32_t> v;
    for (int y = 20; y < 34; ++y)
        for (int x = 3; x < 68; ++x)
            v.push_back(frame[size_t(y) * size_t(w) + size_t(x)]);
    return v;
}

TEST_F(PageLook, TextTypedAndDeletedAgainTakesAndGivesBackTheIconsPlace)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, CM_NEW);
        ShowWindow(program::doc_window(), SW_MAXIMIZE);
        p.run_for(300);
        const int32_t f = draw_text_frame(p, 20, 30, 60, 30);
        ASSERT_NE(f, 0);
        program::select_frame(f);
        program::click_slot(p, program::kTextModule);
        program::settle(p);
        HWND wh = program::doc_window();
        const RECT b = program::box(f);
        const int w = b.right - b.left;
        const std::vector<uint32_t> empty = program::picture(wh, b);
        ASSERT_NE(icon_area(empty, w), std::vector<uint32_t>(icon_area(empty, w).size(), 0xFFFFFF))
            << "the empty frame shows its icons";

        vxwin_input_text("Velmora");
        program::settle(p);
        program::shot("pagelook-typed");
        const std::vector<uint32_t> typed = program::picture(wh, b);
        EXPECT_EQ(icon_area(typed, w), std::vector<uint32_t>(icon_area(typed, w).size(), 0xFFFFFF))
            << "pixels of the icons left under the typed text";
        kwin::expect_pixels("page_typed_frame", typed, uint32_t(w), uint32_t(b.bottom - b.top));

        // Deleted again, the frame shows its icons whole once more.
        for (int i = 0; i < 7; ++i)
            p.press(VK_BACK);
        program::settle(p);
        EXPECT_EQ(icon_area(program::picture(wh, b), w), icon_area(empty, w)) << "the icons come back whole";
    });
}

TEST_F(PageLook, ANewDocumentOpensMaximisedInTheMaximisedOnesPlace)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, CM_NEW);
        const HWND first = program::doc_window();
        ShowWindow(first, SW_MAXIMIZE);
        p.run_for(300);
        program::command(p, CM_NEW);
        p.run_for(300);
        const HWND second = program::doc_window();
        ASSERT_NE(first, second);
        EXPECT_TRUE(IsZoomed(second)) << "the new window opens maximised";
        EXPECT_FALSE(IsZoomed(first));
        // Its caption lies beyond the desk's edge, as a maximised window's does.
        RECT r{};
        GetWindowRect(second, &r);
        MapWindowPoints(nullptr, GetDlgItem(p.frame(), 1), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_LT(r.top, 0) << "the window's own caption is out of view";
        char title[128] = "", caption[256] = "";
        GetWindowTextA(second, title, sizeof title);
        GetWindowTextA(p.frame(), caption, sizeof caption);
        EXPECT_NE(std::string(caption).find(std::string("[") + title + "]"), std::string::npos) << caption;
        program::shot("pagelook-second-maximised");
        kwin::expect_picture(p.frame(), "page_second_maximised", {});
    });
}

}  // namespace
