// Frames resized with the mouse by their handles in the program started with its staged setup: an
// edge or corner dragged past the opposite side stops one pixel short of it, the box never comes
// out empty or turned inside out, the coordinate display shows the box as it stands, and Undo
// gives the frame back as it was.

#include <cstdlib>
#include <string>
#include <vector>

#include "modbar.h"
#include "../../app/resource.h"
#include "user.h"
#include "vxk/frmed.h"
#include "vxk/marks.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/window.h"

namespace {

using program::Program;

constexpr int kToolbar = 101, kHeightField = 14;

class Handles : public program::UserTest {};

// A raster area of the Frames box's tools, drawn with two clicks in the window's client area r;
// it stays selected.
void draw_raster_area(Program& p, HWND doc, const RECT& r)
{
    program::click_slot(p, program::kFrames);
    program::click_box(p, 39 + 16, 62 + 16);
    for (POINT at : {POINT{r.right / 3, r.bottom / 3}, POINT{r.right / 3 + 120, r.bottom / 3 + 80}}) {
        vxwin_input_click(vxwin_client_point(doc, at.x, at.y), VK_LBUTTON);
        p.run_for(300);
    }
}

// A new document with a raster area drawn on it, selected; the document window, its client
// rectangle in *r.
HWND document_with_area(Program& p, RECT* r)
{
    program::command(p, CM_NEW);
    const HWND doc = program::doc_window();
    GetClientRect(doc, r);
    draw_raster_area(p, doc, *r);
    return doc;
}

CLR frame_box(int32_t hfrh)
{
    FRH f{};
    EXPECT_EQ(emm_get(hfrh, 0, sizeof f, &f), 0);
    return CLR{f.xpos, f.ypos, f.width, f.height};
}

// A point of the page in base units as a point of the document window's client area.
struct View {
    ORD o{};
    WID wid{};
    View() { EXPECT_EQ(pgm_ord(0, &o, &wid), 0); }
    int x(int64_t v) const { return wid.cox + wid.rxoff + mca_m(int32_t(v), MEA_BASE, MEA_PIXEL, 0, o.dpix); }
    int y(int64_t v) const { return wid.coy + wid.ryoff + mca_m(int32_t(v), MEA_BASE, MEA_PIXEL, 0, o.dpiy); }
    // One pixel of the view in base units, the least size of a side.
    int32_t least_w() const { return mca_m(1, MEA_PIXEL, MEA_BASE, o.dpix, 0); }
    int32_t least_h() const { return mca_m(1, MEA_PIXEL, MEA_BASE, o.dpiy, 0); }
};

std::string height_shown(Program& p)
{
    char text[32] = "";
    GetWindowTextA(GetDlgItem(GetDlgItem(p.frame(), kToolbar), kHeightField), text, sizeof text);
    return text;
}

// The handle at fractions (fx, fy) of the box (0 its left or top side, 1 its right or bottom, 0.5
// the middle), and where it is dropped: dx, dy window pixels away.
struct Drag {
    const char* name;
    double fx, fy;
    int dx, dy;
    bool keeps_left, keeps_top;  // the side that stays where it was
};

TEST_F(Handles, AnEdgeDraggedPastTheOppositeStopsOnePixelShortAndUndoes)
{
    const std::vector<Drag> drags = {
        {"bottom edge above the top", 0.5, 1, 0, -140, true, true},
        {"top edge below the bottom", 0.5, 0, 0, 140, true, false},
        {"right edge left of the left", 1, 0.5, -200, 0, true, true},
        {"left edge right of the right", 0, 0.5, 200, 0, false, true},
        {"top-left corner past the bottom-right", 0, 0, 200, 140, false, false},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            RECT r{};
            const HWND doc = document_with_area(p, &r);
            const std::vector<int32_t> frames = program::page_frames();
            ASSERT_FALSE(frames.empty());
            const int32_t hfrh = frames.back();
            const CLR was = frame_box(hfrh);
            ASSERT_GT(was.w, 0u);
            const View v;
            // On the handle, which stands on the selection outline outside the box.
            auto at_side = [](double f, int lo, int hi) {
                return f == 0 ? lo - FRM_MARK_OUT : f == 1 ? hi - 1 + FRM_MARK_OUT : (lo + hi) / 2;
            };
            const int hx = at_side(d.fx, v.x(was.x), v.x(int64_t(was.x) + was.w));
            const int hy = at_side(d.fy, v.y(was.y), v.y(int64_t(was.y) + was.h));
            // The frame module's own modes end: the frame editor takes the mouse.
            set_mmpb()->femode = 1;
            vxwin_input_mouse_move(vxwin_client_point(doc, hx, hy).x, vxwin_client_point(doc, hx, hy).y);
            p.run_for(100);
            vxwin_input_mouse_button(VK_LBUTTON, TRUE);
            p.run_for(400);
            vxwin_input_mouse_button(VK_LBUTTON, FALSE);
            p.run_for(400);
            ASSERT_EQ(fre_stat(), 1) << "the handle took the drag";
            for (int step = 1; step <= 4; ++step) {
                const POINT at = vxwin_client_point(doc, hx + d.dx * step / 4, hy + d.dy * step / 4);
                vxwin_input_mouse_move(at.x, at.y);
                p.run_for(100);
            }
            const std::string shown = height_shown(p);
            EXPECT_FALSE(shown.empty());
            EXPECT_NE(shown.front(), '-') << "the height shown while dragging: " << shown;
            program::shot(std::string("handles_") + d.name);
            vxwin_input_click(vxwin_client_point(doc, hx + d.dx, hy + d.dy), VK_LBUTTON);
            p.run_for(400);
            EXPECT_EQ(fre_stat(), 0) << "the drag ended";

            const CLR now = frame_box(hfrh);
            EXPECT_GE(int32_t(now.w), v.least_w()) << "width";
            EXPECT_GE(int32_t(now.h), v.least_h()) << "height";
            EXPECT_LE(int32_t(now.w), int32_t(was.w)) << "width";
            EXPECT_LE(int32_t(now.h), int32_t(was.h)) << "height";
            const bool moved_x = d.fx != 0.5, moved_y = d.fy != 0.5;
            EXPECT_TRUE(moved_x || now.w == was.w);
            EXPECT_TRUE(moved_y || now.h == was.h);
            // The side that stays is where it was, to a pixel.
            if (moved_x) {
                if (d.keeps_left)
                    EXPECT_NEAR(now.x, was.x, v.least_w());
                else
                    EXPECT_NEAR(int64_t(now.x) + now.w, int64_t(was.x) + was.w, v.least_w());
            }
            if (moved_y) {
                if (d.keeps_top)
                    EXPECT_NEAR(now.y, was.y, v.least_h());
                else
                    EXPECT_NEAR(int64_t(now.y) + now.h, int64_t(was.y) + was.h, v.least_h());
            }

            program::command(p, CM_UNDO);
            p.run_for(100);
            const CLR back = frame_box(hfrh);
            EXPECT_EQ(std::vector<int64_t>({back.x, back.y, back.w, back.h}),
                      std::vector<int64_t>({was.x, was.y, was.w, was.h}))
                << "undone";
        });
    }
}

// The staged setup binds the Delete key to deleting the selected frames, as a user expects: the
// question answered No keeps the frame, Yes deletes it.
TEST_F(Handles, TheDeleteKeyDeletesTheSelectedFrame)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        RECT r{};
        document_with_area(p, &r);
        const size_t drawn = program::page_frames().size();
        ASSERT_GT(drawn, 0u);
        program::Answers answers;
        answers.then(program::press(2)).then(program::press(1));  // No, then Yes
        for (const size_t left : {drawn, drawn - 1}) {
            program::tap(VK_DELETE);
            p.run_for(300);
            EXPECT_EQ(program::page_frames().size(), left);
        }
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Delete Frame", "Delete Frame"}));
    });
}

// Delete passes protected frames over: the others go, and when any was passed over the user hears
// why it stayed.
TEST_F(Handles, DeleteSaysWhenItPassedOverProtectedFrames)
{
    const struct {
        const char* name;
        std::vector<bool> fixed;  // each frame drawn, protected or not
        size_t left;
        std::vector<std::string> seen;
    } cases[] = {
        {"one protected", {true}, 1, {"Delete Frame", "Frame Protected"}},
        {"one of two protected", {false, true}, 1, {"Delete Frame", "Frame Protected"}},
        {"none protected", {false, false}, 0, {"Delete Frame"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            program::command(p, CM_NEW);
            const HWND doc = program::doc_window();
            RECT r{};
            GetClientRect(doc, &r);
            const size_t before = program::page_frames().size();
            int k = 0;
            for (const bool fixed : c.fixed) {
                draw_raster_area(p, doc, RECT{0, 0, r.right + k * 600, r.bottom});  // side by side
                ++k;
                // Protected as the Tools box's Protect leaves a frame.
                FRH f{};
                const int32_t h = program::page_frames().back();
                ASSERT_EQ(emm_get(h, 0, sizeof f, &f), 0);
                f.hd.gstat = uint8_t(fixed ? f.hd.gstat | 0x40 : f.hd.gstat & ~0x40);
                ASSERT_EQ(emm_put(h, 0, sizeof f, &f), 0);
            }
            ASSERT_EQ(program::page_frames().size(), before + c.fixed.size());
            program::command(p, CM_SELECTALL);
            program::Answers answers;
            answers.then(program::press(1)).then(program::press(1));
            program::tap(VK_DELETE);
            p.run_for(300);
            EXPECT_EQ(program::page_frames().size(), before + c.left);
            EXPECT_EQ(answers.seen(), c.seen);
        });
    }
}

// A menu command given while a band waits for its second click (a new frame's first corner, or a
// selection band begun on nothing) ends the band first and then runs.
TEST_F(Handles, AMenuCommandEndsAWaitingBandAndRuns)
{
    const struct {
        const char* name;
        bool selecting;  // a selection band, else a new raster area's first corner
        int command;
    } cases[] = {
        {"new frame, Close Document", false, CM_CLOSE},
        {"selection band, Close Document", true, CM_CLOSE},
        {"selection band, Select All", true, CM_SELECTALL},
        {"new frame, Abandon Changes", false, CM_ABANDON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_EQ(p.open(""), 0);
            RECT r{};
            const HWND doc = document_with_area(p, &r);
            const int32_t frame = program::page_frames().back();
            if (c.selecting) {
                const POINT nothing = vxwin_client_point(doc, r.right / 3 - 60, r.bottom / 3 - 60);
                vxwin_input_click(nothing, VK_RBUTTON);  // deselects
                p.run_for(300);
                FRH f{};
                ASSERT_EQ(emm_get(frame, 0, sizeof f, &f), 0);
                ASSERT_EQ(f.hd.gstat & 0x20, 0);
                set_mmpb()->femode = 1;  // Modify Frame mode
                vxwin_input_click(nothing, VK_LBUTTON);
                p.run_for(300);
            } else {
                program::click_box(p, 39 + 16, 62 + 16);
                vxwin_input_click(vxwin_client_point(doc, r.right / 3 + 200, r.bottom / 3), VK_LBUTTON);
                p.run_for(300);
            }
            ASSERT_EQ(fre_stat(), 1) << "the band waits";
            program::Answers answers;
            if (c.command != CM_SELECTALL)
                answers.then(program::press(c.command == CM_CLOSE ? 2 : 1));  // Abandon; Yes
            program::command(p, c.command);
            p.run_for(1500);
            EXPECT_EQ(fre_stat(), 0) << "the band ended";
            if (c.command == CM_ABANDON) {
                EXPECT_EQ(answers.seen(), std::vector<std::string>{"Abandon Changes"});
            } else if (c.command == CM_SELECTALL) {
                FRH f{};
                ASSERT_EQ(emm_get(frame, 0, sizeof f, &f), 0);
                EXPECT_NE(f.hd.gstat & 0x20, 0) << "Select All ran";
            } else {
                EXPECT_EQ(pgm_gchdoc(), 0) << "the document went";
            }
        });
    }
}

}  // namespace
