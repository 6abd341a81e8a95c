// Path mode on an open editor, driven with the layer's mouse and keys: points hit and selected by
// click, Shift, Control, rectangle and Select All; deleted, reversed, turned between line and
// curve, dragged with and without the right Alt key, added click by click. After every step the
// path's rules hold and a repaint of the window changes no pixel (no inverted mark left behind).

#include "pathmode.h"

namespace {

using namespace pathtest;

// The hit square is 9 pixels wide; a closed subpath's start wins over its last point; Shift adds
// and takes out (the last point out frees the list); a Shift-click on a control point joins its
// end point's entry; a click on a selected point keeps a selection of several.
TEST_F(PathMode, PointsAreHitAndSelectedByClick)
{
    edit(path_obj({0, 0, 0, 1, 16384, 0, 2, 16384, 8000, 8000, 16384, 0, 16384, 1, 0, 0, 15}, 2000, 2000, 8000, 8000, 1));
    const POINT s = at(0, 0);
    int32_t bit = 0;
    int16_t* hit = nullptr;
    for (const auto& [dx, dy, want] : {std::tuple{4, 4, 1}, {-4, 4, 1}, {5, 0, 0}, {0, -5, 0}}) {
        EXPECT_EQ(vec::GetActuallyPoint(s.x + dx, s.y + dy, &bit, &hit), want) << dx << "," << dy;
        if (want) {
            EXPECT_EQ(*hit, 0) << "the start, not the last point on it";
            EXPECT_EQ(bit, 1);
        } else {
            EXPECT_EQ(bit, -1);
        }
    }
    using Sel = std::vector<std::pair<int, int>>;
    click(off(s, 3, -2));
    EXPECT_EQ(selection(), (Sel{{0, 1}}));
    step("click on the start");
    key(VK_SHIFT, true);
    click(at(16384, 0));
    click(at(0, 16384));
    EXPECT_EQ(selection(), (Sel{{0, 1}, {1, 1}, {2, 4}}));
    step("Shift-clicks add");
    click(at(8000, 16384));
    EXPECT_EQ(selection(), (Sel{{0, 1}, {1, 1}, {2, 6}})) << "the control point joins its end point's entry";
    step("Shift-click on a control point");
    key(VK_SHIFT, false);
    click(at(16384, 0));
    EXPECT_EQ(selection().size(), 3u) << "a click on a selected point keeps the others";
    key(VK_SHIFT, true);
    for (POINT p : {at(0, 0), at(16384, 0), at(8000, 16384)})
        click(p);
    EXPECT_EQ(selection(), (Sel{{2, 4}}));
    click(at(0, 16384));
    EXPECT_EQ(vec::hSel, 0) << "the last point out frees the list";
    step("Shift-clicks take out");
    key(VK_SHIFT, false);
}

// A rectangle selects the points strictly inside it, with Shift added to the selection; Control
// selects a whole subpath; Select All every point; the right button deselects, then adds points.
TEST_F(PathMode, RectangleSubpathAndSelectAll)
{
    edit(path_obj({0, 0, 0, 1, 8000, 0, 2, 12000, 4000, 16384, 8000, 16384, 16384, 0, 0, 16384, 1, 4000, 16384, 15}));
    EXPECT_EQ(vec::mod_mbh.pmbox[4]->icmask, (1u << 0) | (1u << 6)) << "Add Line and Select/Move Point lit";
    using Sel = std::vector<std::pair<int, int>>;
    const POINT a = at(0, 0), b = at(8000, 0);
    // An edge through the second point leaves it out.
    click(off(a, -10, -10));
    move(POINT{b.x, b.y + 10});
    click(POINT{b.x, b.y + 10});
    EXPECT_EQ(selection(), (Sel{{0, 1}}));
    EXPECT_EQ(vec::insPath.manipulation, 0);
    step("rectangle");
    key(VK_SHIFT, true);
    click(off(at(12000, 4000), -6, -6));
    click(off(at(16384, 8000), 6, 6));
    key(VK_SHIFT, false);
    EXPECT_EQ(selection(), (Sel{{0, 1}, {2, 3}})) << "Shift adds both control points";
    step("rectangle with Shift");
    key(VK_SHIFT, true);
    click(off(at(12000, 4000), -6, -6));
    click(off(at(16384, 8000), 6, 6));
    key(VK_SHIFT, false);
    EXPECT_EQ(selection(), (Sel{{0, 1}, {2, 3}})) << "already selected: the mask stays";

    key(VK_CONTROL, true);
    click(at(12000, 4000));
    key(VK_CONTROL, false);
    EXPECT_EQ(selection(), (Sel{{0, 1}, {1, 1}, {2, 7}}));
    step("Control-click on a control point");
    key(VK_CONTROL, true);
    click(at(5000, 9000));
    key(VK_CONTROL, false);
    EXPECT_EQ(selection().size(), 3u) << "a Control-click on no point keeps the selection";

    EVD e{};
    e.t = EVT{EV_MENU, 0, 0, 0, 55};
    mod_event(nullptr, &e);
    EXPECT_EQ(selection(), (Sel{{0, 1}, {1, 1}, {2, 7}, {3, 1}, {4, 1}}));
    EXPECT_EQ(vec::selectRect.left, at(0, 0).x);
    EXPECT_EQ(vec::selectRect.bottom, at(0, 16384).y);
    EXPECT_EQ(vec::selectRect.right, at(16384, 0).x);
    step("Select All");

    click(at(9000, 9000), VK_RBUTTON);
    EXPECT_EQ(vec::maxpoint, 0);
    EXPECT_EQ(vec::insPath.manipulation, 0) << "the first right click only deselects";
    step("right click deselects");
    click(at(9000, 9000), VK_RBUTTON);
    EXPECT_EQ(vec::insPath.manipulation, 2);
    EXPECT_EQ(vec::oldPathbut, 8);
    click(at(9000, 9000), VK_RBUTTON);
    EXPECT_EQ(vec::insPath.manipulation, 0);
    EXPECT_EQ(vec::oldPathbut, 6);
    // The magnifier's right click removes its open rectangle first.
    box_click(2);
    click(at(1000, 1000));
    move(at(6000, 6000));
    click(at(6000, 6000), VK_RBUTTON);
    EXPECT_EQ(vec::insPath.manipulation, 5);
    EXPECT_EQ(vec::ob.numkey, 0);
    click(at(6000, 6000), VK_RBUTTON);
    EXPECT_EQ(vec::insPath.manipulation, 0);
    step("magnifier cancelled");
}

// The tangents of the selected points: the one shared by a closed subpath's start and its last
// curve's second control point is drawn once, not twice (which would take it away).
TEST_F(PathMode, ASharedTangentIsDrawnOnce)
{
    edit(path_obj({0, 0, 0, 1, 16384, 0, 2, 16384, 16384, 4000, 12000, 0, 0, 15}, 2000, 2000, 8000, 8000, 1));
    key(VK_SHIFT, true);
    click(at(0, 0));
    click(at(4000, 12000));
    key(VK_SHIFT, false);
    ASSERT_EQ(vec::maxpoint, 2);
    HDC screen = GetDC(editor());
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 800, 800);
    ReleaseDC(editor(), screen);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, 800, 800};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetROP2(mem, R2_NOTXORPEN);
    vec::DrawSelTangentAll(mem, 1);
    int ink = 0;
    for (int y = 0; y < 800; y += 1)
        for (int x = 0; x < 800; ++x)
            ink += GetPixel(mem, x, y) != 0xFFFFFF;
    EXPECT_GT(ink, 10);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    step("tangents");

    int32_t n = 0;
    const Words curve{0, 0, 0, 2, 1, 1, 2, 2, 3, 3, 0, 9, 9, 15}, two{0, 0, 0, 1, 5, 5, 1, 9, 9, 0, 1, 1, 15};
    vec::get_pathsize(curve.data(), &n);
    EXPECT_EQ(n, 20);
    vec::get_pathsize(two.data(), &n);
    EXPECT_EQ(n, 18);
    RECT r{10, 10, 20, 20}, nr = r;
    EXPECT_EQ(vec::CheckSize(15, 15, r, &nr), 0);
    EXPECT_TRUE(EqualRect(&r, &nr));
}

// The Delete Point tool, case by case: what goes, what the path becomes and its fill type. The
// objects lie in one frame; the last, not padded, goes when its path does.
TEST_F(PathMode, DeletingPoints)
{
    struct Case {
        const char* what;
        Words path;
        int16_t x, y;  // the clicked point
        Words after;   // empty: the object is gone
        uint32_t ftype;
        int16_t x2 = -1, y2 = -1;  // a second click
    } cases[] = {
        {"the only line's end", {0, 4000, 4000, 1, 12000, 12000, 15}, 12000, 12000, {15}, 2},
        // The start lay on the box's edge: the box shrinks to the points left.
        {"a start before a curve", {0, 0, 0, 2, 2000, 0, 6000, 4000, 8000, 8000, 1, 16384, 16384, 15}, 0, 0,
         {0, 0, 0, 1, 16384, 16384, 15}, 2},
        {"a start before a line", {0, 0, 0, 1, 8000, 8000, 1, 16384, 16384, 15}, 0, 0, {0, 0, 0, 1, 16384, 16384, 15}, 2},
        {"a middle point", {0, 1000, 1000, 1, 8000, 9000, 1, 15000, 15000, 15}, 8000, 9000,
         {0, 1000, 1000, 1, 15000, 15000, 15}, 2},
        {"a middle curve", {0, 1000, 1000, 2, 3000, 1000, 6000, 3000, 8000, 9000, 1, 15000, 15000, 15}, 6000, 3000,
         {0, 1000, 1000, 1, 15000, 15000, 15}, 2},
        {"the last point, closing", {0, 1000, 1000, 1, 15000, 1000, 1, 15000, 15000, 1, 1100, 1050, 1, 9000, 9000, 15},
         9000, 9000, {0, 1000, 1000, 1, 15000, 1000, 1, 15000, 15000, 1, 1000, 1000, 15}, 1},
        // Choosing the tool padded it; the deletion of a point undid that, and the last two go.
        {"the last line and its start, the object last", {0, 4000, 4000, 1, 8000, 8000, 1, 12000, 12000, 15}, 12000, 12000, {},
         2, 4000, 4000},
    };
    std::string objects;
    for (const Case& c : cases)
        objects += path_obj(c.path);
    edit(objects, false);
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, 0, 0, 0};
        mod_event(nullptr, &e);
        select({size_t(i++)});
        e.t = EVT{EV_SUBCHG, 0, 0, 0, 4};
        mod_event(nullptr, &e);
        box_click(7);
        ASSERT_EQ(vec::insPath.manipulation, 1);
        click(at(c.x, c.y));
        if (c.x2 >= 0)
            click(at(c.x2, c.y2));
        step(c.what);
        if (c.after.empty()) {
            EXPECT_EQ(v(), nullptr);
            EXPECT_EQ(vec::sob.svohsize, 0);
            EXPECT_EQ(objs().size(), std::size(cases) - 1);
        } else {
            ASSERT_NE(v(), nullptr);
            EXPECT_EQ(words(), c.after);
            if (c.after.size() > 1) {
                EXPECT_EQ(v()->ldef.ftype, c.ftype);
            }
        }
    }
}

// A deleted point on the box's edge makes the box shrink to the points left, which keep their
// places in the window; an inner point leaves the box alone.
TEST_F(PathMode, DeletingAnEdgePointRefitsTheBox)
{
    edit(path_obj({0, 0, 0, 1, 8192, 8192, 1, 12000, 4000, 1, 16384, 16384, 15}, 2000, 2000, 8000, 8000));
    const POINT a = at(0, 0), b = at(12000, 4000);
    box_click(7);
    const RECT box = vec::obj_box(vec::frRect, v());
    click(at(8192, 8192));
    RECT now = vec::obj_box(vec::frRect, v());
    EXPECT_TRUE(EqualRect(&box, &now)) << "an inner point";
    step("inner point");
    click(at(16384, 16384));
    step("edge point");
    EXPECT_EQ(words(), (Words{0, 0, 0, 1, 16384, 16384, 15}));
    EXPECT_EQ(at(0, 0).x, a.x);
    EXPECT_EQ(at(16384, 16384).x, b.x);
    EXPECT_EQ(at(16384, 16384).y, b.y);
    EXPECT_LT(v()->width, 8000);
}

// Reversing twice and turning a line into a curve and back give the words back; the curve's
// control points lie on the chord at three and five eighths (thirds when it is vertical).
TEST_F(PathMode, ReversingAndLineCurve)
{
    const Words path{0, 0, 0, 1, 8000, 0, 2, 10000, 2000, 12000, 6000, 16384, 16384, 1, 16384, 8000, 15};
    edit(path_obj(path));
    box_click(9);
    click(at(8000, 0));
    EXPECT_EQ(words(), (Words{0, 16384, 8000, 1, 16384, 16384, 2, 12000, 6000, 10000, 2000, 8000, 0, 1, 0, 0, 15}));
    step("reversed");
    click(at(16384, 8000));
    EXPECT_EQ(words(), path);
    step("reversed back");

    box_click(11);
    click(at(10000, 2000));
    EXPECT_EQ(words(), path) << "a control point changes nothing";
    click(at(8000, 0));
    EXPECT_EQ(words(), (Words{0, 0, 0, 2, 3000, 0, 5000, 0, 8000, 0, 2, 10000, 2000, 12000, 6000, 16384, 16384, 1,
                              16384, 8000, 15}));
    step("line to curve");
    click(at(16384, 8000));
    const Words w = words();
    EXPECT_EQ(w[17], 2);
    EXPECT_EQ(std::vector<int16_t>(w.begin() + 18, w.begin() + 22),
              (std::vector<int16_t>{16384, 13589, 16384, 10795})) << "a vertical chord in thirds";
    step("vertical line to curve");
    click(at(16384, 8000));
    click(at(8000, 0));
    EXPECT_EQ(words(), path);
    step("curves to lines");
    click(at(8000, 0), VK_RBUTTON);
    EXPECT_EQ(v()->nxtoff % 4, 0u) << "padded on leaving the tool";
}

// The right Alt key snaps a dragged line point to the horizontal, the vertical or a diagonal
// through the point before it.
TEST_F(PathMode, RightAltSnapsADraggedPoint)
{
    edit(path_obj(kOpen));
    const POINT anchor = at(16384, 0);
    auto second = [] { return pix(7); };
    for (const auto& [dx, dy, wx, wy] : {std::tuple{30, 4, 30, 0}, {30, 26, 28, 28}}) {
        key(VK_RMENU, true);
        drag(second(), POINT{anchor.x + dx, anchor.y + dy});
        key(VK_RMENU, false);
        EXPECT_EQ(second().x - anchor.x, wx);
        EXPECT_EQ(second().y - anchor.y, wy);
        EXPECT_EQ(pix(4).x, anchor.x) << "the anchor keeps its place";
        EXPECT_EQ(pix(4).y, anchor.y);
        step("snapped drag");
    }
}

// Dragging: a single point is held at the frame's edge, the box following it; two points stop
// together at the edge with their spacing; an end point dragged onto the start closes the
// subpath, dragged off it opens it.
TEST_F(PathMode, DraggingPoints)
{
    edit(path_obj(kOpen));
    const RECT f = vec::frRect;
    const POINT start = at(0, 0);
    drag(at(8000, 12000), POINT{f.right + 40, f.bottom + 40});
    const int16_t* last = vec::path_first(v()) + 9;
    EXPECT_EQ(last[1], 16384);
    EXPECT_EQ(last[2], 16384);
    EXPECT_EQ(at(16384, 16384).x, f.right);
    EXPECT_EQ(at(16384, 16384).y, f.bottom);
    EXPECT_EQ(at(0, 0).x, start.x) << "the other points keep their places";
    step("held at the frame's edge");

    const POINT a = at(vec::path_first(v())[4], vec::path_first(v())[5]);
    const POINT b = at(vec::path_first(v())[7], vec::path_first(v())[8]);
    key(VK_SHIFT, true);
    click(a);
    click(b);
    key(VK_SHIFT, false);
    drag(a, POINT{a.x - 20, f.top - 300});
    EXPECT_EQ(pix(4).y, f.top);
    EXPECT_EQ(pix(7).y - pix(4).y, b.y - a.y) << "the spacing kept";
    EXPECT_EQ(pix(4).x, a.x - 20);
    step("two points at the edge");

    click(at(8000, 8000), VK_RBUTTON);
    drag(pix(10), off(pix(1), 3, -2));
    EXPECT_EQ(vec::path_first(v())[10], vec::path_first(v())[1]);
    EXPECT_EQ(vec::path_first(v())[11], vec::path_first(v())[2]);
    EXPECT_EQ(v()->ldef.ftype, 1u);
    step("closed by a drag");
    drag(pix(10), off(pix(1), 30, 30));
    EXPECT_EQ(v()->ldef.ftype, 2u);
    step("opened by a drag");
}

// Add Point without an object: the first click makes a 1 x 1 pixel object whose first point is
// its corner; lines and a curve follow the clicks, the box growing with every earlier point kept in
// its place; a click within 4 pixels of the start closes the subpath and returns to Select.
TEST_F(PathMode, AddingPointsClickByClick)
{
    edit(path_obj(kOpen), false);
    click(POINT{300, 200}, VK_RBUTTON);
    ASSERT_EQ(vec::insPath.manipulation, 2);
    const POINT a{300, 200}, b{420, 210}, c{360, 300};
    move(a);
    click(a);
    ASSERT_NE(v(), nullptr);
    const RECT box = vec::obj_box(vec::frRect, v());
    EXPECT_EQ(box.left, a.x);
    EXPECT_EQ(box.right, a.x + 1);
    EXPECT_EQ(v()->nxtoff, 38u);
    EXPECT_EQ(words(), (Words{0, 0, 0, 15}));
    step("first click");
    move(b);
    step("band moved");
    click(b);
    EXPECT_EQ(pix(1).x, a.x) << "the start kept its place";
    EXPECT_EQ(pix(4).x, b.x);
    step("a line");
    box_click(1);
    EXPECT_EQ(vec::insPath.pathtype, 2);
    move(c);
    click(c);
    EXPECT_EQ(words()[6], 2);
    EXPECT_EQ(pix(11).x, c.x);
    EXPECT_EQ(pix(11).y, c.y);
    EXPECT_EQ(pix(4).y, b.y) << "earlier points keep their places";
    step("a curve");
    box_click(0);
    move(off(a, 3, -2));
    click(off(a, 3, -2));
    const Words w = words();
    ASSERT_EQ(w.size(), 17u);
    EXPECT_EQ(w[13], 1);
    EXPECT_EQ(w[14], w[1]);
    EXPECT_EQ(w[15], w[2]);
    EXPECT_EQ(v()->ldef.ftype, 1u);
    EXPECT_EQ(vec::insPath.manipulation, 0);
    EXPECT_EQ(vec::oldPathbut, 6);
    EXPECT_EQ(v()->nxtoff % 4, 0u);
    step("closed");
}

// Leaving Add Point after one click takes the lone start away: an object of 36 bytes goes (30
// left), one that the click made keeps its padding word and stays empty (38 to 32).
TEST_F(PathMode, LeavingAfterOneClick)
{
    VOH empty{};
    empty.type = 4;
    empty.nxtoff = 30;
    empty.xpos = empty.ypos = 4000;
    empty.width = empty.height = 4000;
    edit(raw(empty) + raw(Words{15}));
    EXPECT_EQ(vec::insPath.empty, 1);
    for (bool made : {false, true}) {
        SCOPED_TRACE(made ? "made by the click" : "an empty object");
        click(POINT{320, 220}, VK_RBUTTON);
        ASSERT_EQ(vec::insPath.manipulation, 2);
        move(POINT{320, 220});
        click(POINT{320, 220});
        ASSERT_NE(v(), nullptr);
        EXPECT_EQ(v()->nxtoff, made ? 38u : 36u);
        step("one click");
        click(POINT{320, 220}, VK_RBUTTON);
        EXPECT_EQ(vec::insPath.manipulation, 0);
        if (made) {
            ASSERT_NE(v(), nullptr);
            EXPECT_EQ(v()->nxtoff, 32u);
        } else {
            EXPECT_EQ(v(), nullptr);
            EXPECT_TRUE(objs().empty());
        }
        step("left");
    }
}

// Shift-clicking a start point and clicking elsewhere puts a point into the first segment and
// returns to Select; a selected last point is continued from; a selected inner point is dropped
// and a new subpath starts.
TEST_F(PathMode, InsertingAndContinuing)
{
    edit(path_obj(kOpen));
    box_click(8);
    key(VK_SHIFT, true);
    click(at(0, 0));
    key(VK_SHIFT, false);
    EXPECT_EQ(vec::insPath.shift, 1);
    step("Shift-click on the start");
    const POINT n = off(at(8192, 0), 0, 30);
    move(n);
    click(n);
    EXPECT_EQ(vec::insPath.manipulation, 0);
    EXPECT_EQ(words().size(), 16u);
    EXPECT_EQ(words()[3], 1);
    EXPECT_EQ(pix(4).x, n.x);
    EXPECT_EQ(pix(4).y, n.y);
    step("a point in the first segment");

    click(pix(13));
    box_click(8);
    const POINT m{pix(13).x - 40, pix(13).y + 20};
    move(m);
    click(m);
    EXPECT_EQ(words().size(), 16u) << "the first click only shows the band";
    step("band from the selected last point");
    click(m);
    EXPECT_EQ(words().size(), 19u);
    EXPECT_EQ(pix(16).x, m.x);
    step("continued");
    click(m, VK_RBUTTON);

    click(pix(4));
    box_click(8);
    click(POINT{m.x, m.y + 30});
    EXPECT_EQ(vec::maxpoint, 0);
    EXPECT_EQ(words().size(), 22u);
    EXPECT_EQ(words()[18], 0) << "a new subpath";
    step("new subpath after an inner point");
    click(m, VK_RBUTTON);
    EXPECT_EQ(words().size(), 19u) << "its lone start went";
    step("left");
}

// Path mode as drawn: the edited object's path with its start arrows, point squares and control
// crosses over the other objects; the selected points' marks, the selected start's triangle and
// their tangents.
TEST_F(PathMode, PathModeAsDrawn)
{
    edit(path_obj({0, 0, 16384, 2, 0, 4000, 4000, 0, 8192, 0, 2, 12000, 0, 16384, 4000, 16384, 16384, 1, 8192, 12000, 0, 4000,
                   9000, 1, 7000, 6000, 1, 10000, 9000, 15},
                  2000, 2000, 9000, 8000) +
         obj(9000, 9000, 5000, 4000));
    key(VK_SHIFT, true);
    for (POINT p : {at(0, 16384), at(8192, 0), at(12000, 0), at(7000, 6000)})
        click(p);
    key(VK_SHIFT, false);
    step("selected");
    kwin::expect_picture(editor(), "path_mode", {RECT{0, 0, 400, GetSystemMetrics(SM_CYCAPTION) + 4}});
}

// Leaving a tool or the box takes what it left open with it: a selection rectangle still open
// when another tool is chosen, the lone start of Add Point when the tools box is chosen.
TEST_F(PathMode, LeavingTakesWhatIsOpen)
{
    edit(path_obj(kOpen));
    click(at(9000, 9000));
    move(at(12000, 12000));
    ASSERT_EQ(vec::insPath.manipulation, 10);
    box_click(9);
    EXPECT_EQ(vec::insPath.manipulation, 3);
    step("the rectangle went with its tool");

    const uint32_t size = v()->nxtoff;
    box_click(8);
    move(at(12000, 4000));
    click(at(12000, 4000));
    EXPECT_EQ(v()->nxtoff, size + 6);
    EVD e{};
    e.t = EVT{EV_SUBCHG, 0, 0, 0, 0};
    mod_event(nullptr, &e);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(v()->nxtoff, size) << "the lone start went";
    step("left the path box");
}

}  // namespace
