// The Vector Editor as a user meets it: a raster area drawn on the page, the editor opened on it
// with the conversion accepted, the window shown over the page with the main program's File and
// Window menus grey; its close box and No give the raster area back; opened again and closed with
// the tools box, the page shows the area as a vector frame.

#include <algorithm>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vectoruser.h"
#include "vxk/document.h"
#include "vxk/records.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;
using program::shot;
using vectoruser::draw_area;
using vectoruser::frame_objects;
using vectoruser::kVector;
using vectoruser::open_editor;

uint8_t kind_of(int32_t f)
{
    uint8_t type = 0;
    dom_frtype(f, &type, nullptr, nullptr);
    return type;
}

bool grey(HMENU m, int pos) { return (GetMenuState(m, UINT(pos), MF_BYPOSITION) & MF_GRAYED) != 0; }

class VectorEditor : public program::UserTest {};

// The body run in a program of its own, on a new document's raster area drawn and opened in the
// editor.
template <class F>
void in_editor(F body)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        draw_area(p);
        program::Answers answers;
        HWND editor = open_editor(p, answers);
        ASSERT_NE(editor, nullptr);
        body(p, answers, editor);
    });
}

// The black raster-area shape in the editor: its box in client pixels, found in a screenshot.
// The editor window as it looks now.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};
Shot editor_shot(HWND editor)
{
    vxtest::TempDir tmp;
    const std::string file = (tmp / "e.png").string();
    EXPECT_TRUE(vxwin_screenshot(editor, file.c_str()));
    Shot s;
    EXPECT_TRUE(kwin::read_png(file, s.w, s.h, s.px));
    return s;
}
// Its client area: the caption changes with the activation, which is not the drawing's.
std::vector<uint32_t> editor_pixels(HWND editor)
{
    const Shot s = editor_shot(editor);
    const POINT wo = vxwin_window_point(editor, 0, 0), co = vxwin_client_point(editor, 0, 0);
    RECT c;
    GetClientRect(editor, &c);
    std::vector<uint32_t> px;
    for (int y = co.y - wo.y; y < std::min<int>(s.h, co.y - wo.y + c.bottom); ++y)
        for (int x = co.x - wo.x; x < std::min<int>(s.w, co.x - wo.x + c.right); ++x)
            px.push_back(s.px[size_t(y) * size_t(s.w) + size_t(x)]);
    return px;
}

// Where two shots of the editor differ, client pixels, for the failure's message.
std::string changed(HWND editor, const std::vector<uint32_t>& before)
{
    const std::vector<uint32_t> now = editor_pixels(editor);
    RECT c;
    GetClientRect(editor, &c);
    const int w = c.right;
    RECT r{w, c.bottom, -1, -1};
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (i < before.size() && i < now.size() && now[i] != before[i]) {
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        }
    if (r.right < 0)
        return "nothing changed";
    return "changed: " + std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

RECT black_box(HWND editor)
{
    const Shot taken = editor_shot(editor);
    const int w = taken.w, h = taken.h;
    const std::vector<uint32_t>& px = taken.px;
    RECT b{w, h, -1, -1};
    // Inside the client area only: the window's border has black lines of its own.
    const POINT wo = vxwin_window_point(editor, 0, 0), co = vxwin_client_point(editor, 0, 0);
    const int dx = co.x - wo.x, dy = co.y - wo.y;
    RECT c;
    GetClientRect(editor, &c);
    // A black pixel with black all round belongs to the shape, not to the frame's thin outline.
    auto black = [&](int x, int y) { return (px[size_t(y) * w + x] & 0xFFFFFF) == 0; };
    for (int y = dy + 1; y + 1 < std::min<int>(h, dy + c.bottom); ++y)
        for (int x = dx + 1; x + 1 < std::min<int>(w, dx + c.right); ++x)
            if (black(x, y) && black(x - 1, y - 1) && black(x + 1, y + 1) && black(x - 1, y + 1) && black(x + 1, y - 1)) {
                b.left = std::min<LONG>(b.left, x - 1);
                b.top = std::min<LONG>(b.top, y - 1);
                b.right = std::max<LONG>(b.right, x + 2);
                b.bottom = std::max<LONG>(b.bottom, y + 2);
            }
    return RECT{b.left - dx, b.top - dy, b.right - dx, b.bottom - dy};
}

TEST_F(VectorEditor, ARasterAreaOpenedGivenBackAndConverted)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        draw_area(p);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        const int32_t f = frames.back();
        ASSERT_EQ(kind_of(f), RK_RAF);

        program::Answers answers;
        HWND editor = open_editor(p, answers);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Convert Raster Area Frame"});
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(kind_of(f), RK_OGR);
        HMENU menu = GetMenu(p.frame());
        EXPECT_TRUE(grey(menu, 0) && grey(menu, 3)) << "File and Window";
        EXPECT_FALSE(grey(menu, 1));
        shot("vector_editor_area");
        kwin::expect_picture(editor, "vector_editor_area", {RECT{0, 0, 300, GetSystemMetrics(SM_CYCAPTION) + 4}});

        // The close box, No: the raster area again.
        answers.then(program::press(2));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Vector Editor"});
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(kind_of(f), RK_RAF);
        EXPECT_FALSE(grey(menu, 0) || grey(menu, 3));

        // Opened again and closed with the tools box: a vector frame on the page.
        answers.then(program::press(1));
        click_box(p, 16, 23 + 16);
        editor = FindWindowA("Vector", nullptr);
        ASSERT_NE(editor, nullptr);
        click_box(p, 16, 60 + 16);  // Close Vector Editor
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(kind_of(f), RK_OGR);
        p.pump();
        shot("vector_page_closed");
        kwin::expect_picture(program::doc_window(), "vector_page_closed", {});
        EXPECT_TRUE(answers.all_used());
    });
}

TEST_F(VectorEditor, AnObjectDraggedOutOfTheFrameResizedAndKept)
{
    in_editor([&](Program& p, program::Answers& answers, HWND editor) {
        auto client = [&](int x, int y) { return vxwin_client_point(editor, x, y); };

        // A click selects the shape; held past the drag timer it moves a third of itself left,
        // out of the frame.
        RECT b = black_box(editor);
        ASSERT_GT(b.right - b.left, 100);
        const POINT mid{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        vxwin_input_click(client(mid.x, mid.y), VK_LBUTTON);
        p.run_for(300);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        p.run_for(300);
        const int shift = (b.right - b.left) / 3;
        const POINT to = client(mid.x - shift, mid.y + 20);
        vxwin_input_mouse_move(to.x, to.y);
        p.run_for(100);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        p.run_for(300);
        // The frame grew left: the shape now starts at its left edge, the old frame's right edge
        // is empty.
        const RECT moved = black_box(editor);
        EXPECT_LT(moved.right - moved.left, b.right - b.left) << "the view fits the grown frame";

        // Its lower right handle dragged up and left, applied by the next press.
        const POINT h = client(moved.right, moved.bottom);
        vxwin_input_click(h, VK_LBUTTON);
        p.run_for(100);
        const POINT g = client(moved.right - (moved.right - moved.left) / 3, moved.bottom - (moved.bottom - moved.top) / 3);
        vxwin_input_mouse_move(g.x, g.y);
        p.run_for(100);
        vxwin_input_click(g, VK_LBUTTON);
        p.run_for(300);
        const RECT sized = black_box(editor);
        EXPECT_LT(sized.right - sized.left, moved.right - moved.left);

        // A band over empty paper: nothing inside, the selection goes.
        const POINT b0 = client(sized.right + 10, 10), b1 = client(sized.right + 60, 40);
        vxwin_input_click(b0, VK_LBUTTON);
        p.run_for(100);
        vxwin_input_mouse_move(b1.x, b1.y);
        p.run_for(100);
        vxwin_input_click(b1, VK_LBUTTON);
        p.run_for(300);
        shot("vector_editor_edited");

        // Closed by its close box, the changes kept.
        answers.then(program::press(1));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_TRUE(answers.all_used());
        p.pump();
        shot("vector_page_edited");
        kwin::expect_picture(program::doc_window(), "vector_page_edited", {});
    });
}

// Objects drawn from the boxes: a rectangle and a star from the shapes box, each
// coloured through the fill and border boxes; the rectangle copied and pasted from the Edit menu
// and the copy dragged aside; closed with the tools box, the page shows them all.
TEST_F(VectorEditor, ShapesDrawnColouredCopiedAndPasted)
{
    in_editor([&](Program& p, program::Answers& answers, HWND editor) {
        RECT c;
        GetClientRect(editor, &c);
        auto at = [&](double fx, double fy) { return vxwin_client_point(editor, int(c.right * fx), int(c.bottom * fy)); };
        auto click = [&](POINT pt, UINT b = VK_LBUTTON) {
            vxwin_input_click(pt, b);
            p.run_for(150);
        };
        auto band = [&](POINT a, POINT b) {
            click(a);
            vxwin_input_mouse_move(b.x, b.y);
            p.run_for(100);
            click(b);
        };
        auto tab = [&](int x) { click_box(p, x, 12); };
        // The colour list's own colour, typed into its popup (in per cent).
        auto colour = [&](const char* text) {
            answers.then(program::type_name(text));
            click_box(p, 2 + 7, 25 + 5);
        };

        // A rectangle and a star from the shapes box, each drawn with two corners.
        tab(29 + 12);
        click_box(p, 18, 23 + 18);  // the rectangle
        band(at(0.25, 0.3), at(0.45, 0.6));
        click(at(0.9, 0.9), VK_RBUTTON);  // let go, so that the next shape waits for a new object
        click_box(p, 74 + 18, 134 + 18);  // the five-pointed star
        band(at(0.55, 0.25), at(0.8, 0.7));
        // The star, still selected: a fill colour, a line colour and the widest preset line.
        tab(83 + 6);
        colour("R90 G15 B15");
        tab(96 + 6);
        colour("R100 G85 B10");
        click_box(p, 2 + 102, 193 + 10);
        // The rectangle: another fill colour.
        click(at(0.3, 0.35));
        tab(83 + 6);
        colour("R15 G65 B25");
        program::shot("vector_shapes_coloured");

        program::command(p, 84);  // Copy
        click(at(0.9, 0.9), VK_RBUTTON);  // let go: the paste alone is selected then
        program::command(p, 85);  // Paste
        // The pasted copy, lying on the rectangle, held past the drag timer and moved aside.
        const POINT from = at(0.35, 0.45);
        vxwin_input_mouse_move(from.x, from.y);
        p.run_for(100);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        p.run_for(300);
        const POINT to = at(0.2, 0.5);
        vxwin_input_mouse_move(to.x, to.y);
        p.run_for(100);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        p.run_for(300);
        program::shot("vector_shapes_pasted");

        tab(2 + 12);
        click_box(p, 18, 60 + 18);  // Close Vector Editor
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_TRUE(answers.all_used());
        p.pump();
        program::shot("vector_page_shapes");
        kwin::expect_picture(program::doc_window(), "vector_page_shapes", {});
    });
}

// The converted raster area's outline edited point by point in the path box: its upper left
// corner dragged in, its lower right corner dragged with the right Alt key held (snapped to a
// direction from the corner before it), a point put into the first edge with Shift and Add Point,
// the upper right corner deleted, the outline closed again by dragging its last point onto its
// start; closed with the close box and Yes, the page shows the new shape.
TEST_F(VectorEditor, AnOutlineEditedPointByPoint)
{
    in_editor([&](Program& p, program::Answers& answers, HWND editor) {
        auto client = [&](POINT q) { return vxwin_client_point(editor, q.x, q.y); };
        auto click = [&](POINT q, UINT b = VK_LBUTTON) {
            vxwin_input_click(client(q), b);
            p.run_for(150);
        };
        auto move = [&](POINT q) {
            const POINT s = client(q);
            vxwin_input_mouse_move(s.x, s.y);
            p.run_for(100);
        };
        // The right Alt key goes down before the button: a lone Alt would open the menu bar.
        auto drag = [&](POINT from, POINT to, bool alt) {
            move(from);
            if (alt) {
                vxwin_input_key(VK_RMENU, TRUE);
                p.run_for(50);
            }
            vxwin_input_mouse_button(VK_LBUTTON, TRUE);
            p.run_for(100);
            move(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
            move(to);
            vxwin_input_mouse_button(VK_LBUTTON, FALSE);
            p.run_for(100);
            if (alt) {
                vxwin_input_key(VK_RMENU, FALSE);
                p.run_for(50);
            }
        };
        const RECT b = black_box(editor);
        ASSERT_GT(b.right - b.left, 200);
        const POINT tl{b.left + 1, b.top + 1}, tr{b.right - 2, b.top + 1}, br{b.right - 2, b.bottom - 2};
        click(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        click_box(p, 56 + 12, 12);  // the path box
        program::shot("vector_path_mode");

        drag(tl, POINT{tl.x + 120, tl.y + 80}, false);
        drag(br, POINT{br.x - 90, br.y - 70}, true);
        program::shot("vector_path_dragged");

        // Add Point: Shift on the start (the moved corner), then a click puts a point into the
        // first segment.
        click_box(p, 74 + 18, 97 + 18);
        vxwin_input_key(VK_SHIFT, TRUE);
        p.run_for(50);
        click(POINT{tl.x + 120, tl.y + 80});
        vxwin_input_key(VK_SHIFT, FALSE);
        p.run_for(50);
        const POINT added{b.left + (b.right - b.left) / 3, (b.top + b.bottom) / 2 + 40};
        move(added);
        click(added);
        program::shot("vector_path_added");

        // Delete Point on the upper right corner.
        click_box(p, 37 + 18, 97 + 18);
        click(tr);
        program::shot("vector_path_deleted");

        // The outline's last point, left in the corner when its start moved, dragged onto the
        // start closes it again, so that the page fills it.
        click_box(p, 0 + 18, 97 + 18);
        drag(tl, POINT{tl.x + 122, tl.y + 81}, false);
        program::shot("vector_path_closed");

        answers.then(program::press(1));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_TRUE(answers.all_used());
        p.pump();
        program::shot("vector_page_path");
        kwin::expect_picture(program::doc_window(), "vector_page_path", {});
    });
}

// Escape ends what the mouse began, as the right button does: a rectangle of the shapes box with
// its first corner set leaves the window as it was, and the next two clicks draw a new rectangle
// from scratch; the magnifier's band goes the same way.
TEST_F(VectorEditor, EscapeCancelsAHalfDrawnShapeAndABand)
{
    in_editor([&](Program& p, program::Answers&, HWND editor) {
        RECT c;
        GetClientRect(editor, &c);
        auto at = [&](double fx, double fy) { return vxwin_client_point(editor, int(c.right * fx), int(c.bottom * fy)); };
        auto click = [&](POINT pt, UINT b = VK_LBUTTON) {
            vxwin_input_click(pt, b);
            p.run_for(150);
        };
        auto move = [&](POINT pt) {
            vxwin_input_mouse_move(pt.x, pt.y);
            p.run_for(100);
        };
        // Keys reach the modules through the program's own loop.
        auto escape = [&] {
            program::tap(VK_ESCAPE);
            p.pump();
            p.run_for(100);
        };
        // The shapes box's rectangle: its first corner set, the band following.
        click_box(p, 29 + 12, 12);
        click_box(p, 18, 23 + 18);
        const std::vector<uint32_t> before = editor_pixels(editor);
        click(at(0.25, 0.3));
        move(at(0.45, 0.6));
        EXPECT_FALSE(editor_pixels(editor) == before) << "the band is shown";
        escape();
        EXPECT_TRUE(editor_pixels(editor) == before) << "the half-drawn rectangle is gone; " << changed(editor, before);
        // Two clicks now draw a whole rectangle where they are.
        click(at(0.55, 0.25));
        move(at(0.8, 0.7));
        click(at(0.8, 0.7));
        click(at(0.9, 0.9), VK_RBUTTON);  // let go of it

        // The magnifier's band over the picture: Escape takes it away, the view stays.
        click_box(p, 2 + 12, 12);
        click_box(p, 74 + 18, 23 + 18);  // Magnify View
        const std::vector<uint32_t> still = editor_pixels(editor);
        click(at(0.1, 0.15));
        move(at(0.3, 0.35));
        EXPECT_FALSE(editor_pixels(editor) == still) << "the band is shown";
        escape();
        EXPECT_TRUE(editor_pixels(editor) == still) << "the band is gone; " << changed(editor, still);
        move(at(0.35, 0.4));
        EXPECT_TRUE(editor_pixels(editor) == still) << "and no longer follows the mouse";
        program::shot("vector_escape");
        kwin::expect_picture(editor, "vector_escape", {RECT{0, 0, 2000, GetSystemMetrics(SM_CYCAPTION) + 4}});
    });
}

// A click on a segment, away from every point, with the path tools that work on points: nothing
// is picked, so nothing is drawn. The segments are the converted area's lines, or curves made of
// them with Line <-> Bezier on the corners.
TEST_F(VectorEditor, PointToolsDrawNothingForAClickOnASegment)
{
    for (const bool curves : {false, true})
    in_editor([&](Program& p, program::Answers& answers, HWND editor) {
        SCOPED_TRACE(curves ? "curves" : "lines");
        const RECT b = black_box(editor);
        ASSERT_GT(b.right - b.left, 200);
        auto click = [&](POINT q, UINT button = VK_LBUTTON) {
            vxwin_input_click(vxwin_client_point(editor, q.x, q.y), button);
            p.run_for(150);
        };
        click(POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2});
        click_box(p, 56 + 12, 12);  // the path box
        const struct {
            const char* name;
            int x, y;
            const char* alert;  // what the tool says of a click off every end point
        } tools[] = {
            {"reverse", 0, 134, nullptr},
            {"linebez", 74, 134, nullptr},
            {"join", 0, 171, "Join Paths"},
            {"separate", 37, 171, nullptr},
        };
        if (curves) {
            // Each corner that ends a line makes it a curve; the right button steps back.
            click_box(p, 74 + 18, 134 + 18);
            const std::vector<uint32_t> lines = editor_pixels(editor);
            for (POINT q : {POINT{b.right - 2, b.top + 1}, POINT{b.right - 2, b.bottom - 2},
                            POINT{b.left + 1, b.bottom - 2}, POINT{b.left + 1, b.top + 1}})
                click(q);
            ASSERT_FALSE(editor_pixels(editor) == lines) << "the control points are shown";
            click(POINT{b.right + 40, b.bottom + 20}, VK_RBUTTON);
        }
        // The middle of the upper edge and of the left one, and for curves of the other two.
        std::vector<POINT> on = {{(b.left + b.right) / 2, b.top + 1}, {b.left + 1, (b.top + b.bottom) / 2}};
        if (curves)
            on.insert(on.end(), {{(b.left + b.right) / 2, b.bottom - 2}, {b.right - 2, (b.top + b.bottom) / 2}});
        for (const auto& t : tools) {
            SCOPED_TRACE(t.name);
            click_box(p, t.x + 18, t.y + 18);
            const std::vector<uint32_t> before = editor_pixels(editor);
            for (POINT q : on) {
                if (t.alert)
                    answers.then(program::press(IDOK));
                click(q);
            }
            EXPECT_TRUE(answers.all_used()) << "the alert was shown";
            EXPECT_TRUE(editor_pixels(editor) == before) << "nothing drawn where nothing was picked; "
                                                         << changed(editor, before);
            // The right button steps back to Select/Move Point.
            click(POINT{b.right + 40, b.bottom + 20}, VK_RBUTTON);
        }
        if (curves) {
            program::shot("vector_path_curves");
            kwin::expect_picture(editor, "vector_path_curves", {RECT{0, 0, 2000, GetSystemMetrics(SM_CYCAPTION) + 4}});
        }
    });
}

// A rectangle's first corner clicked, then the close box: Cancel keeps the editor as it was, Yes
// closes it with no trace of the rectangle begun; opened again, a rectangle of two corners is made.
TEST_F(VectorEditor, ClosedMidDrawingLeavesNothingBehind)
{
    in_editor([&](Program& p, program::Answers& answers, HWND editor) {
        const int32_t f = program::page_frames().back();
        RECT c;
        GetClientRect(editor, &c);
        auto at = [&](HWND e, double fx, double fy) {
            return vxwin_client_point(e, int(c.right * fx), int(c.bottom * fy));
        };
        auto click = [&](POINT pt) {
            vxwin_input_click(pt, VK_LBUTTON);
            p.run_for(150);
        };
        auto rectangle_tool = [&] {
            click_box(p, 29 + 12, 12);
            click_box(p, 18, 23 + 18);
        };
        rectangle_tool();
        click(at(editor, 0.25, 0.3));
        const POINT moved = at(editor, 0.45, 0.6);
        vxwin_input_mouse_move(moved.x, moved.y);
        p.run_for(100);
        answers.then(program::press(3)).then(program::press(1));  // Cancel, then Yes
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        ASSERT_TRUE(IsWindow(editor)) << "Cancel";
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Convert Raster Area Frame", "Close Vector Editor",
                                                            "Close Vector Editor"}));
        ASSERT_FALSE(IsWindow(editor));
        const auto kept = frame_objects(f);
        EXPECT_EQ(kept.size(), 1u) << "the converted area alone";
        for (const auto& [w, h] : kept)
            EXPECT_TRUE(w > 1 && h > 1) << w << " x " << h;

        // Opened again: the first rectangle drawn is made.
        click_slot(p, kVector);
        click_box(p, 16, 23 + 16);
        editor = FindWindowA("Vector", nullptr);
        ASSERT_NE(editor, nullptr);
        rectangle_tool();
        click(at(editor, 0.25, 0.3));
        vxwin_input_mouse_move(moved.x, moved.y);
        p.run_for(100);
        click(at(editor, 0.45, 0.6));
        answers.then(program::press(1));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        ASSERT_FALSE(IsWindow(editor));
        EXPECT_EQ(frame_objects(f).size(), 2u) << "the area and the rectangle";
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
