// The path box's operations on subpaths: the selected points deleted, a subpath copied, closed and
// rounded, joined with another, reversed, separated and cut out into an object of its own. Every
// step keeps the path's rules and leaves no inverted mark behind; a refused allocation leaves the
// object block as it was.

#include <cmath>
#include <functional>

#include "pathmode.h"
#include "store/seam.h"

namespace {

using namespace pathtest;

constexpr int kDelPath = 20, kCopyPath = 17, kRound = 10, kJoin = 12, kSeparate = 13, kCut = 16;

Words operator+(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PathOps : public PathMode {
protected:
    // Path mode entered anew on object i.
    static void edit_nth(size_t i)
    {
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, 0, 0, 0};
        mod_event(nullptr, &e);
        select({i});
        e.t = EVT{EV_SUBCHG, 0, 0, 0, 4};
        mod_event(nullptr, &e);
    }
    // Points clicked, the first alone, the others with Shift.
    static void pick(std::initializer_list<std::pair<int16_t, int16_t>> pts)
    {
        bool first = true;
        for (auto [x, y] : pts) {
            if (!first)
                key(VK_SHIFT, true);
            click(at(x, y));
            first = false;
        }
        key(VK_SHIFT, false);
    }
    static void control_click(POINT p)
    {
        key(VK_CONTROL, true);
        click(p);
        key(VK_CONTROL, false);
    }
};

// Delete Path asks first; every selected point goes as Delete Point takes it, one after another:
// a start and its first end point leave the second end point as the start; a Bezier goes whole
// for its second control point; a subpath selected whole goes whole, a lone start with its 6
// bytes; the last points of the last object take the object with them.
TEST_F(PathOps, DeletingTheSelectedPoints)
{
    struct Case {
        const char* what;
        Words path;
        std::function<void()> sel;
        Words after;  // empty: the object is gone
    } cases[] = {
        {"a start and its first end point", {0, 1000, 1000, 1, 4000, 4000, 1, 8000, 2000, 1, 12000, 9000, 15},
         [] { pick({{1000, 1000}, {4000, 4000}}); }, {0, 8000, 2000, 1, 12000, 9000, 15}},
        {"a Bezier's second control point",
         {0, 1000, 1000, 1, 3000, 3000, 2, 4000, 6000, 7000, 8000, 9000, 9000, 1, 12000, 12000, 15},
         [] { pick({{7000, 8000}}); }, {0, 1000, 1000, 1, 3000, 3000, 1, 12000, 12000, 15}},
        {"a subpath selected whole",
         {0, 1000, 1000, 1, 5000, 5000, 0, 9000, 9000, 1, 12000, 12000, 2, 13000, 13000, 14000, 14000, 15000, 15000, 15},
         [] { control_click(at(12000, 12000)); }, {0, 1000, 1000, 1, 5000, 5000, 15}},
        {"a lone start", {0, 1000, 1000, 1, 5000, 5000, 0, 9000, 9000, 15}, [] { pick({{9000, 9000}}); },
         {0, 1000, 1000, 1, 5000, 5000, 15}},
        {"every point, the object last", {0, 4000, 4000, 1, 8000, 8000, 15},
         [] { control_click(at(4000, 4000)); }, {}},
    };
    std::string objects;
    for (const Case& c : cases)
        objects += path_obj(c.path);
    edit(objects, false);
    size_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_nth(i++);
        c.sel();
        ASSERT_GT(vec::maxpoint, 0);
        step("selected");
        const std::string before = block();
        answers = {2};
        box_click(kDelPath);
        EXPECT_EQ(block(), before) << "Cancel changes nothing";
        EXPECT_EQ(alerts_shown(), (std::vector<std::string>{"Do you want to delete the selected point(s)?"}));
        step("cancelled");
        answers = {1};
        box_click(kDelPath);
        EXPECT_EQ(vec::maxpoint, 0);
        EXPECT_EQ(vec::hSel, 0);
        step(c.what);
        if (c.after.empty()) {
            EXPECT_EQ(v(), nullptr);
            EXPECT_EQ(objs().size(), std::size(cases) - 1);
        } else {
            ASSERT_NE(v(), nullptr);
            EXPECT_EQ(words(), c.after);
            EXPECT_EQ(v()->nxtoff % 4, 0u) << "padded again";
        }
        alerts_shown();
    }
    // Without a selection the box only warns.
    edit_nth(0);
    const std::string before = block();
    box_click(kDelPath);
    box_click(kCopyPath);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{"You must select a point.", "You must select a point."}));
    EXPECT_EQ(block(), before);
}

// Copy Path appends the first selected point's subpath 500 units right and down where the object
// has room in the frame, left and up where it has room there, else in place; the copy is selected.
// A copy leaving the object's box refits it, both subpaths staying where they were drawn.
TEST_F(PathOps, CopyingASubpath)
{
    const Words sub{0, 2000, 3000, 2, 4000, 3000, 6000, 5000, 6000, 7000, 1, 2000, 7000};
    auto with_end = [](Words w) {
        w.push_back(15);
        return w;
    };
    struct Case {
        const char* what;
        int16_t x, y;
        uint16_t w, h;
        int16_t dx, dy;
    } cases[] = {
        {"right and down", 2000, 2000, 8000, 8000, 500, 500},
        {"left and up", 8000, 8000, 8000, 8000, -500, -500},
        {"neither", 200, 300, 16000, 16000, 0, 0},
    };
    std::string objects;
    for (const Case& c : cases)
        objects += path_obj(with_end(Words{0, 100, 100, 1, 900, 900} + sub), c.x, c.y, c.w, c.h);
    objects += path_obj({0, 0, 0, 1, 16384, 16384, 15});
    edit(objects, false);
    size_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_nth(i++);
        click(at(4000, 3000));
        box_click(kCopyPath);
        step(c.what);
        Words want = Words{0, 100, 100, 1, 900, 900} + sub;
        for (size_t k = 0; k < sub.size();) {
            const int n = sub[k] == 2 ? 3 : 1;
            want.push_back(sub[k]);
            for (int p = 0; p < n; ++p) {
                want.push_back(int16_t(sub[k + 1 + 2 * p] + c.dx));
                want.push_back(int16_t(sub[k + 2 + 2 * p] + c.dy));
            }
            k += 1 + 2 * n;
        }
        want.push_back(15);
        EXPECT_EQ(words(), want);
        EXPECT_EQ(selection(), (std::vector<std::pair<int, int>>{{5, 1}, {6, 7}, {7, 1}})) << "the copy selected";
    }
    // The corner to corner line: its copy leaves the box.
    edit_nth(3);
    const POINT a = at(0, 0), b = at(16384, 16384);
    const RECT box = vec::obj_box(vec::frRect, v());
    click(b);
    box_click(kCopyPath);
    step("a copy leaving the box");
    const RECT now = vec::obj_box(vec::frRect, v());
    EXPECT_EQ(now.left, box.left);
    EXPECT_GT(now.right, box.right);
    EXPECT_NEAR(pix(1).x, a.x, 1);
    EXPECT_NEAR(pix(4).x, b.x, 1);
    EXPECT_NEAR(pix(4).y, b.y, 1);
    EXPECT_EQ(pix(10).x, now.right) << "the copy's end is the box's corner";
    EXPECT_EQ(pix(10).y, now.bottom);
}

// Close and Round Path moves the last point onto the start and smooths every junction next to a
// curve: a triangle of lines keeps its corners; a curve before a line gets its control point on
// the line's extension at its old distance (and a curve after one likewise); curves already
// smooth keep their points within one unit. The corner subpath holds each box.
TEST_F(PathOps, ClosingAndRounding)
{
    const Words corners{0, 0, 0, 1, 16384, 16384, 15};
    auto plus_corners = [&](Words w) { return w + corners; };
    edit(path_obj(plus_corners({0, 1000, 1000, 1, 15000, 2000, 1, 8000, 14000, 1, 1200, 1300})) +
             path_obj(plus_corners({0, 4000, 2000, 2, 5000, 1000, 10000, 12000, 4000, 8000, 1, 4000, 2000})) +
             path_obj(plus_corners({0, 2000, 8192, 2, 2000, 4000, 14000, 4000, 14000, 8192, 2, 14000, 12384, 2000,
                                    12384, 2000, 8192})),
         false);
    edit_nth(0);
    box_click(kRound);
    click(at(8000, 14000));
    EXPECT_EQ(words(), (Words{0, 1000, 1000, 1, 15000, 2000, 1, 8000, 14000, 1, 1000, 1000} + corners));
    EXPECT_EQ(v()->ldef.ftype, 1u);
    step("triangle");

    edit_nth(1);
    box_click(kRound);
    click(at(4000, 2000));
    step("curve and line");
    const Words w = words();
    const double c1 = std::hypot(1000, 1000), c2 = std::hypot(6000, 4000);
    // The line runs from (4000, 8000) up to the start (4000, 2000).
    EXPECT_NEAR(w[3 + 1], 4000, 1);
    EXPECT_NEAR(w[3 + 2], 2000 - c1, 1);
    EXPECT_NEAR(w[3 + 3], 4000, 1);
    EXPECT_NEAR(w[3 + 4], 8000 + c2, 1);

    edit_nth(2);
    const Words smooth = words();
    box_click(kRound);
    click(at(2000, 8192));
    step("smooth curves");
    const Words r = words();
    ASSERT_EQ(r.size(), smooth.size());
    for (size_t k = 0; k < r.size(); ++k)
        EXPECT_NEAR(r[k], smooth[k], 1) << "word " << k;
}

// A curve rounded out of the frame makes the frame larger.
TEST_F(PathOps, RoundingOutOfTheFrameGrowsIt)
{
    edit(path_obj({0, 0, 8192, 2, 0, 0, 16384, 0, 16384, 8192, 1, 0, 8192, 0, 0, 0, 1, 16384, 16384, 15}, 0, 0, 16384,
                  16384));
    const uint32_t w = vec::tmpfrh.width, h = vec::tmpfrh.height;
    box_click(kRound);
    click(at(0, 8192));
    step("rounded");
    EXPECT_GT(uint64_t{vec::tmpfrh.width} + vec::tmpfrh.height, uint64_t{w} + h);
}

// Join Paths: end points within 9 pixels of the click are joined, at 10 not (alert 9); each of the
// four ways round gives one subpath A then B, B's start dropped; a subpath between them ends up
// behind; the result is closed only when its ends are exactly equal; a control point or an inner
// point at the click before two ends are found gives alert 8.
TEST_F(PathOps, JoiningPaths)
{
    const char* const kNotEnds = "Paths can only be joined by their endpoints.";
    const char* const kNoEnds = "To connect two paths, place their endpoints over each other.";
    struct Case {
        const char* what;
        Words path;
        int16_t x, y;
        int dx;
        Words after;  // empty: unchanged
        const char* alert;
        uint32_t ftype = 2;
    } cases[] = {
        {"start to start", {0, 8000, 8000, 1, 2000, 2000, 0, 8000, 8000, 1, 14000, 2000, 15}, 8000, 8000, 9,
         {0, 2000, 2000, 1, 8000, 8000, 1, 14000, 2000, 15}, nullptr},
        {"start to last", {0, 8000, 8000, 1, 2000, 2000, 0, 14000, 2000, 1, 8000, 8000, 15}, 8000, 8000, 0,
         {0, 2000, 2000, 1, 8000, 8000, 1, 14000, 2000, 15}, nullptr},
        {"last to last", {0, 2000, 2000, 1, 8000, 8000, 0, 14000, 2000, 1, 8000, 8000, 15}, 8000, 8000, -9,
         {0, 2000, 2000, 1, 8000, 8000, 1, 14000, 2000, 15}, nullptr},
        {"last to start, a subpath between",
         {0, 2000, 2000, 2, 3000, 5000, 5000, 7000, 8000, 8000, 0, 1000, 15000, 1, 3000, 15000, 0, 8000, 8000, 1,
          14000, 2000, 15},
         8000, 8000, 0, {0, 2000, 2000, 2, 3000, 5000, 5000, 7000, 8000, 8000, 1, 14000, 2000, 0, 1000, 15000, 1, 3000,
                         15000, 15},
         nullptr},
        {"closed when equal", {0, 2000, 2000, 1, 8000, 8000, 0, 8000, 8000, 1, 2000, 2000, 15}, 8000, 8000, 0,
         {0, 2000, 2000, 1, 8000, 8000, 1, 2000, 2000, 15}, nullptr, 1},
        {"open when a unit apart", {0, 2000, 2000, 1, 8000, 8000, 0, 8000, 8000, 1, 2001, 2000, 15}, 8000, 8000, 0,
         {0, 2000, 2000, 1, 8000, 8000, 1, 2001, 2000, 15}, nullptr, 2},
        {"ten pixels away", {0, 8000, 8000, 1, 2000, 2000, 0, 8000, 8000, 1, 14000, 2000, 15}, 8000, 8000, 10, {}, kNoEnds},
        {"one end only", {0, 8000, 8000, 1, 2000, 2000, 0, 9000, 12000, 1, 14000, 2000, 15}, 8000, 8000, 0, {}, kNoEnds},
        {"a control point first", {0, 2000, 2000, 2, 8000, 8000, 5000, 7000, 8000, 3000, 0, 8000, 8000, 1, 14000, 2000,
                                   0, 8000, 8000, 1, 14000, 12000, 15},
         8000, 8000, 0, {}, kNotEnds},
        {"an inner point", {0, 2000, 2000, 1, 8000, 8000, 1, 14000, 2000, 0, 8000, 8000, 1, 14000, 12000, 15}, 8000, 8000,
         0, {}, kNotEnds},
    };
    std::string objects;
    for (const Case& c : cases)
        objects += path_obj(c.path);
    edit(objects, false);
    size_t i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit_nth(i++);
        const Words before = words();
        box_click(kJoin);
        click(off(at(c.x, c.y), c.dx, c.dx > 0 ? -c.dx : c.dx));
        step(c.what);
        if (c.alert) {
            EXPECT_EQ(alerts_shown(), (std::vector<std::string>{c.alert}));
            EXPECT_EQ(words(), before);
            continue;
        }
        EXPECT_TRUE(alerts_shown().empty());
        EXPECT_EQ(words(), c.after);
        EXPECT_EQ(v()->ldef.ftype, c.ftype);
        EXPECT_EQ(v()->nxtoff % 4, 0u);
    }
}

// Reversing for a join keeps each segment's kind; a lone start stays as it is.
TEST_F(PathOps, ChangeDirReverses)
{
    edit(path_obj({0, 1000, 1000, 1, 5000, 2000, 2, 6000, 6000, 7000, 9000, 12000, 12000, 0, 3000, 14000, 15}));
    {
        const vec::PathDC d;
        int16_t* first = vec::path_first(v());
        EXPECT_EQ(vec::ChangeDir(d.dc, first + 6), first);
        EXPECT_EQ(vec::ChangeDir(d.dc, first + 13), first + 13);
    }
    EXPECT_EQ(words(), (Words{0, 12000, 12000, 2, 7000, 9000, 6000, 6000, 5000, 2000, 1, 1000, 1000, 0, 3000, 14000, 15}));
    step("reversed");
    EXPECT_TRUE(vec::IsEndPoint(vec::path_first(v())));
    EXPECT_FALSE(vec::IsEndPoint(vec::path_first(v()) + 3));
    EXPECT_TRUE(vec::IsEndPoint(vec::path_first(v()) + 10));
}

// Separate Paths: an inner point splits its subpath into two sharing it; an end or a control point
// changes nothing; a closed subpath gives two open ones, the fill type kept.
TEST_F(PathOps, SeparatingPaths)
{
    const Words closed{0, 2000, 2000, 1, 14000, 2000, 2, 15000, 6000, 15000, 10000, 14000, 14000, 1, 2000, 2000, 15};
    edit(path_obj(closed, 2000, 2000, 8000, 8000, 1));
    box_click(kSeparate);
    for (auto [x, y] : {std::pair<int16_t, int16_t>{2000, 2000}, {15000, 6000}, {15000, 10000}}) {
        click(at(x, y));
        EXPECT_EQ(words(), closed) << x << "," << y;
    }
    step("nothing");
    click(at(14000, 14000));
    EXPECT_EQ(words(), (Words{0, 2000, 2000, 1, 14000, 2000, 2, 15000, 6000, 15000, 10000, 14000, 14000, 0, 14000, 14000,
                              1, 2000, 2000, 15}));
    EXPECT_EQ(v()->ldef.ftype, 1u);
    step("separated");
    click(at(14000, 2000));
    EXPECT_EQ(words().size(), 23u);
    step("separated again");
    click(at(14000, 2000), VK_RBUTTON);
    EXPECT_EQ(v()->nxtoff % 4, 0u);
}

// Cut Path from Object: the only subpath stays; a subpath of three goes into a new object directly
// behind, whose box is that of its points, control points included, drawn where it was.
TEST_F(PathOps, CuttingAPathOut)
{
    edit(path_obj({0, 1000, 1000, 1, 15000, 15000, 15}) +
         path_obj({0, 0, 0, 1, 4000, 0, 0, 6000, 6000, 2, 5000, 12000, 11000, 14000, 10000, 8000, 0, 16384, 16384, 1,
                   12000, 16384, 15}) +
         path_obj({0, 100, 100, 1, 200, 200, 15}, 12000, 12000, 1000, 1000));
    box_click(kCut);
    const std::string before = block();
    click(at(15000, 15000));
    EXPECT_EQ(block(), before) << "the only subpath";
    step("only subpath");

    edit_nth(1);
    box_click(kCut);
    const POINT c1 = at(5000, 12000), e = at(10000, 8000), s = at(6000, 6000), c2 = at(11000, 14000);
    const uint32_t edited = vec::sob.psvoh[0];
    click(e);
    step("cut");
    EXPECT_EQ(words(), (Words{0, 0, 0, 1, 4000, 0, 0, 16384, 16384, 1, 12000, 16384, 15}));
    EXPECT_EQ(vec::sob.psvoh[0], edited);
    const std::vector<uint32_t> o = objs();
    ASSERT_EQ(o.size(), 4u);
    const VOH* n = reinterpret_cast<const VOH*>(vec::obj_at(o[2]));
    const RECT box = vec::obj_box(vec::frRect, n);
    EXPECT_NEAR(box.left, c1.x, 1);
    EXPECT_NEAR(box.top, s.y, 1);
    EXPECT_NEAR(box.right, c2.x, 1);
    EXPECT_NEAR(box.bottom, c2.y, 1);
    const int16_t* p = vec::path_first(const_cast<VOH*>(n));
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 2);
    EXPECT_EQ(p[10], 15);
    int32_t x, y;
    vec::VelToPix(box, p[1], p[2], &x, &y);
    EXPECT_NEAR(x, s.x, 1);
    vec::VelToPix(box, p[3 + 1], p[3 + 2], &x, &y);
    EXPECT_NEAR(x, c1.x, 1);
    EXPECT_NEAR(y, c1.y, 1);
    vec::VelToPix(box, p[3 + 5], p[3 + 6], &x, &y);
    EXPECT_NEAR(x, e.x, 1);
    EXPECT_NEAR(y, e.y, 1);
    EXPECT_EQ(n->nxtoff, 52u) << "28 + 20 + 2, rounded up";
    EXPECT_EQ(n->ldef.ftype, 2u);
}

// An allocation refused at any point of an operation leaves the object block byte for byte as it
// was.
TEST_F(PathOps, RefusedAllocationsChangeNothing)
{
    edit(path_obj({0, 2000, 2000, 1, 6000, 6000, 0, 6000, 6000, 2, 10000, 12000, 12000, 13000, 14000, 9000, 0, 3000,
                   14000, 1, 5000, 14000, 1, 7000, 15000, 15}));
    struct Case {
        const char* what;
        int tool;  // the box item chosen first
        std::function<void()> act;
    } cases[] = {
        {"copy", 6, [] { click(at(3000, 14000)); box_click(kCopyPath); }},
        {"separate", kSeparate, [] { click(at(5000, 14000)); }},
        {"delete", 6, [] { control_click(at(7000, 15000)); answers = {1}; box_click(kDelPath); }},
        {"join", kJoin, [] { click(at(6000, 6000)); }},
        {"cut", kCut, [] { click(at(14000, 9000)); }},
    };
    static int count, refuse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (refuse = 1;; ++refuse) {
            box_click(c.tool);
            const std::string before = block();
            count = 0;
            vxk_seam::set_alloc_fault([] { return ++count == refuse; });
            c.act();
            vxk_seam::set_alloc_fault(nullptr);
            alerts_shown();
            answers.clear();
            invariants(c.what);
            if (count < refuse) {
                EXPECT_NE(block(), before) << "done at last";
                break;
            }
            EXPECT_EQ(block(), before) << "allocation " << refuse << " refused";
        }
        step(c.what);
    }
    step("after all");
}

}  // namespace
