// Operations on the selected objects in an open editor: stacking, copying, grouping, joining,
// deleting, turning and transforming, each checked for the records it leaves and a selection that
// names top-level records only; and every one of them with memory refused at each step in turn.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objrec.h"
#include "vecdesk.h"
#include "mstart.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/memory.h"

namespace {

using namespace vecrec;

std::string grouped(const std::string& members, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    return placed(group("", members), x, y, w, h);
}

class Ops : public vectest::Editor {
protected:
    void open(const std::string& objects)
    {
        vector_frame(600000, 200000, 1000000, 800000, objects + kEnd);
        ASSERT_EQ(vec::CreateVectWindow(), 1);
        vxwin_run_until_idle();
    }
    static std::vector<uint32_t> objs() { return vec::top_objects(); }
    static VOH at(size_t i)
    {
        VOH v;
        std::memcpy(&v, vec::obj_at(objs().at(i)), sizeof v);
        return v;
    }
    static void select(std::vector<size_t> idx)
    {
        std::vector<uint32_t> o;
        for (size_t i : idx)
            o.push_back(objs().at(i));
        ASSERT_EQ(vec::sel_replace(o.data(), int32_t(o.size())), 0);
    }
    // The selection as indices of the top-level records; each entry must name one, once.
    static std::vector<int> selected()
    {
        const std::vector<uint32_t> all = objs();
        std::vector<int> out;
        for (int32_t i = 0; i < vec::sel_count(); ++i) {
            const auto it = std::find(all.begin(), all.end(), vec::sob.psvoh[i]);
            EXPECT_NE(it, all.end()) << "entry " << i << " names no top-level record";
            if (std::count(out.begin(), out.end(), int(it - all.begin())))
                ADD_FAILURE() << "listed twice";
            out.push_back(int(it - all.begin()));
        }
        return out;
    }
    static std::string block() { return std::string(reinterpret_cast<const char*>(vec::pVvg), vec::size_path); }
    // An object's box on the page.
    struct Doc {
        double x, y, w, h;
    };
    static Doc doc(const VOH& v)
    {
        const FRH& f = vec::tmpfrh;
        return Doc{f.xpos + double(v.xpos) * f.width / 16384, f.ypos + double(v.ypos) * f.height / 16384,
                   double(v.width) * f.width / 16384, double(v.height) * f.height / 16384};
    }
    // The xpos of every record in order: the objects are told apart by it.
    static std::vector<int> order()
    {
        std::vector<int> out;
        for (size_t i = 0; i < objs().size(); ++i)
            out.push_back(at(i).xpos / 1000);
        return out;
    }
    static std::vector<int16_t> words(size_t i)
    {
        const VOH v = at(i);
        std::vector<int16_t> w((v.nxtoff - sizeof v) / 2);
        std::memcpy(w.data(), vec::obj_at(objs()[i]) + sizeof v, 2 * w.size());
        return w;
    }
};

using Ints = std::vector<int>;

TEST_F(Ops, BackAndFrontKeepTheOrderAmongThemselves)
{
    open(obj(1000, 0, 500, 500) + obj(2000, 0, 500, 500) + obj(3000, 0, 500, 500) + obj(4000, 0, 500, 500) +
         obj(5000, 0, 500, 500));
    select({2, 0});
    ASSERT_EQ(vec::ObjToBack(), 0);
    EXPECT_EQ(order(), (Ints{1, 3, 2, 4, 5}));
    EXPECT_EQ(selected(), (Ints{1, 0}));
    ASSERT_EQ(vec::ObjToFront(), 0);
    EXPECT_EQ(order(), (Ints{2, 4, 5, 1, 3}));
    EXPECT_EQ(selected(), (Ints{4, 3}));
    EXPECT_EQ(vec::ob.chimage, 1);
}

TEST_F(Ops, CopiesStepRightAndDownInsideTheFrame)
{
    open(obj(15000, 1000, 2000, 1000) + obj(3000, 3000, 1000, 1000));
    select({0, 1});
    ASSERT_EQ(vec::CopyObj(), 0);
    ASSERT_EQ(objs().size(), 4u);
    EXPECT_EQ(at(2).xpos, 14384);
    EXPECT_EQ(at(2).ypos, 2000);
    EXPECT_EQ(at(3).xpos, 4000);
    EXPECT_EQ(words(2), words(0));
    EXPECT_EQ(selected(), (Ints{2, 3}));
}

TEST_F(Ops, GroupWhereTheFirstSelectedLayAndUngroupWithinAPixel)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000) + obj(9000, 2000, 4000, 5000));
    const VOH a = at(0), c = at(2);
    select({2, 0});
    ASSERT_EQ(vec::group_objects(), 0);
    ASSERT_EQ(objs().size(), 2u);
    EXPECT_EQ(at(0).xpos, 6000);
    EXPECT_EQ(selected(), Ints{1});
    GVOH g;
    std::memcpy(&g, vec::obj_at(objs()[1]), sizeof g);
    EXPECT_EQ(g.type, 32);
    EXPECT_EQ(g.visoff, 32u);
    EXPECT_EQ(g.xpos, 1000);
    EXPECT_EQ(g.width, 12000);
    EXPECT_EQ(g.height, 6000);
    // Members C, A.
    VOH m0, m1;
    std::memcpy(&m0, vec::obj_at(objs()[1]) + 32, sizeof m0);
    std::memcpy(&m1, vec::obj_at(objs()[1]) + 32 + m0.nxtoff, sizeof m1);
    EXPECT_GT(m0.xpos, m1.xpos);
    ASSERT_EQ(vec::ungroup_objects(), 0);
    ASSERT_EQ(objs().size(), 3u);
    EXPECT_EQ(selected(), (Ints{1, 2}));
    // Back within a pixel of the view.
    const int32_t tol = 16384 / (vec::frRect.right - vec::frRect.left) + 2;
    EXPECT_NEAR(at(1).xpos, c.xpos, tol);
    EXPECT_NEAR(at(1).width, c.width, tol);
    EXPECT_NEAR(at(2).ypos, a.ypos, tol);
    EXPECT_NEAR(at(2).height, a.height, tol);
}

TEST_F(Ops, UngroupWithoutAGroupAsks)
{
    open(obj(1000, 1000, 3000, 2000));
    select({0});
    const std::string before = block();
    answers = {2};
    EXPECT_EQ(vec::ungroup_objects(), 0);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"Please select at least one group object to execute this function."});
    EXPECT_EQ(block(), before);
}

TEST_F(Ops, JoinTakesEverySubpathAndPadsTo4)
{
    open(obj(1000, 1000, 2000, 2000, {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 0, 15}) +
         obj(5000, 3000, 2000, 2000, {0, 0, 0, 1, 16384, 16384, 15}) + obj(9000, 9000, 100, 100));
    select({0, 1});
    ASSERT_EQ(vec::JoinObj(), 0);
    ASSERT_EQ(objs().size(), 2u);
    const VOH j = at(0);
    EXPECT_EQ(j.nxtoff, 68u);
    EXPECT_EQ(j.xpos, 1000);
    EXPECT_EQ(j.width, 6000);
    EXPECT_EQ(j.height, 4000);
    const std::vector<int16_t> w = words(0);
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[12], 0);  // the second subpath starts
    EXPECT_EQ(w[18], 15);
    EXPECT_EQ(w[19], 0);
    // The second object's far corner is the joined box's far corner.
    EXPECT_NEAR(w[16], 16384, 16384 / 80);
    EXPECT_NEAR(w[17], 16384, 16384 / 80);
    EXPECT_EQ(selected(), Ints{0});
}

TEST_F(Ops, DeletingEverythingLeavesTheEndMark)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000));
    select({1, 0});
    EXPECT_GE(vec::DelObjects(0), 0);
    EXPECT_EQ(block(), kEnd);
    EXPECT_EQ(vec::sob.svohsize, 0);
    EXPECT_EQ(vec::sob.hsVoh, 0);
}

TEST_F(Ops, TurningAboutTheCentreOrTheCorner)
{
    const Words inner{0, 4096, 4096, 1, 12288, 4096, 1, 12288, 12288, 1, 4096, 12288, 1, 4096, 4096, 15};
    open(obj(2000, 2000, 4000, 2000) + obj(2000, 8000, 4000, 2000) + obj(8000, 2000, 4000, 4000, inner) +
         obj(8000, 9000, 2000, 3000, {0, 8192, 0, 1, 8192, 16384, 15}) + obj(12000, 12000, 2000, 2000));
    const Doc a = doc(at(0)), b = doc(at(1)), c = doc(at(2)), e = doc(at(4));
    const double tol = 2.0 * vec::tmpfrh.width / 16384 + 1;
    // 90 degrees about the centre: page width and height swap, the centre stays.
    select({0});
    vec::RotateObject(90.0, 108);
    Doc n = doc(at(0));
    EXPECT_NEAR(n.w, a.h, tol);
    EXPECT_NEAR(n.h, a.w, tol);
    EXPECT_NEAR(n.x + n.w / 2, a.x + a.w / 2, tol);
    EXPECT_NEAR(n.y + n.h / 2, a.y + a.h / 2, tol);
    // About the upper left corner: counter-clockwise on the screen, so the object now stands above
    // that corner.
    select({1});
    vec::RotateObject(90.0, 107);
    n = doc(at(1));
    EXPECT_NEAR(n.x, b.x, tol);
    EXPECT_NEAR(n.y + n.h, b.y, tol);
    EXPECT_NEAR(n.w, b.h, tol);
    // 0 degrees: the points stay, the box closes round them.
    select({2, 3});
    vec::RotateObject(0.0, 108);
    n = doc(at(2));
    EXPECT_NEAR(n.x, c.x + c.w / 4, tol);
    EXPECT_NEAR(n.w, c.w / 2, tol);
    EXPECT_EQ(words(2)[1], 0);
    EXPECT_EQ(at(3).width, 1);  // a vertical line
    // A full turn: where it was, to rounding.
    select({4});
    vec::RotateObject(360.0, 108);
    n = doc(at(4));
    EXPECT_NEAR(n.x, e.x, tol);
    EXPECT_NEAR(n.w, e.w, tol);
    EXPECT_EQ(vec::ob.chimage, 1);
}

TEST_F(Ops, AGroupTurnsAsAWhole)
{
    // Two members side by side: after a quarter turn the right one stands above the left one.
    open(grouped(obj(0, 0, 8192, 16384) + obj(8192, 0, 8192, 16384), 4000, 4000, 4000, 4000));
    select({0});
    vec::RotateObject(90.0, 108);
    VOH m0, m1;
    std::memcpy(&m0, vec::obj_at(objs()[0]) + 32, sizeof m0);
    std::memcpy(&m1, vec::obj_at(objs()[0]) + 32 + m0.nxtoff, sizeof m1);
    const int tol = 600;
    EXPECT_NEAR(m0.ypos, 8192, tol);
    EXPECT_NEAR(m1.ypos, 0, tol);
    EXPECT_NEAR(m0.xpos, 0, tol);
    EXPECT_NEAR(m0.width, 16384, tol);
    EXPECT_NEAR(m0.height, 8192, tol);
}

TEST_F(Ops, MatrixTransformations)
{
    const Words inner{0, 4096, 4096, 1, 12288, 4096, 1, 12288, 12288, 1, 4096, 12288, 1, 4096, 4096, 15};
    const Words wedge{0, 0, 0, 1, 16384, 0, 1, 0, 16384, 1, 0, 0, 15};
    open(obj(1000, 1000, 4000, 4000, inner) + obj(6000, 1000, 4000, 4000, wedge) + obj(1000, 8000, 2000, 2000) +
         obj(8000, 8000, 4000, 4000));
    const double tol = 2.0 * vec::tmpfrh.width / 16384 + 1;
    const Doc a = doc(at(0)), w = doc(at(1)), m = doc(at(2)), s = doc(at(3));
    auto run = [](size_t i, vec::t mat) {
        select({i});
        // The third column has no effect.
        mat.n1 = 7;
        mat.n2 = -3;
        mat.n3 = 0;
        EXPECT_EQ(vec::TransformObject(mat), 0);
    };
    run(0, vec::t{1, 0, 0, 1, 0, 0, 0, 0, 1});
    Doc n = doc(at(0));
    EXPECT_NEAR(n.x, a.x + a.w / 4, tol);
    EXPECT_NEAR(n.w, a.w / 2, tol);
    // Mirrored upside down about its middle: the same box, the wedge's top edge at the bottom.
    run(1, vec::t{1, 0, 0, -1, 0, 2 * (w.y + w.h / 2), 0, 0, 1});
    n = doc(at(1));
    EXPECT_NEAR(n.y, w.y, tol);
    EXPECT_NEAR(n.h, w.h, tol);
    EXPECT_EQ(words(1)[2], 16384);
    // 1 cm to the right.
    run(2, vec::t{1, 0, 0, 1, 100000, 0, 0, 0, 1});
    EXPECT_NEAR(doc(at(2)).x, m.x + 100000, tol);
    // Doubled about the page's origin: out of the frame, which grows; the other objects stay put.
    const int32_t frw = vec::tmpfrh.width;
    run(3, vec::t{2, 0, 0, 2, 0, 0, 0, 0, 1});
    EXPECT_GT(vec::tmpfrh.width, frw);
    n = doc(at(3));
    EXPECT_NEAR(n.x, 2 * s.x, 2 * tol);
    EXPECT_NEAR(n.w, 2 * s.w, 2 * tol);
    EXPECT_NEAR(doc(at(2)).x, m.x + 100000, 2 * tol);
    EXPECT_EQ(selected(), Ints{3});
}

TEST_F(Ops, TheToolsBoxAsksForEnoughObjectsAndRunsTheOperations)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000));
    vec::noWindow = 0;
    auto tool = [](int item) {
        EVD e{};
        e.t = EVT{EV_MBOX, 0, 0, uint32_t(MIT_ICON), uint32_t(item)};
        mod_event(nullptr, &e);
    };
    select({0});
    answers = {1};
    tool(6);  // Group Objects
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"You must select at least two objects."});
    select({0, 1});
    tool(6);
    ASSERT_EQ(objs().size(), 1u);
    tool(7);  // Ungroup Objects
    EXPECT_EQ(objs().size(), 2u);
    EXPECT_EQ(selected(), (Ints{0, 1}));
    tool(17);  // Copy Object
    EXPECT_EQ(objs().size(), 4u);
    EXPECT_EQ(vec::oldbut, 16) << "Select is the tool lit again";
    answers = {1};
    tool(20);  // Delete Object, after its question
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"Do you want to delete the selected object(s)?"});
    EXPECT_EQ(objs().size(), 2u);
    vec::deselect_all_objects();
    answers = {1};
    tool(18);  // Place Object in Background
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"You must select an object."});
    vec::noWindow = 1;
}

// Every operation with the n-th allocation refused, for n = 1, 2, ... until it gets all it asks:
// each refused run leaves the object block byte for byte and a selection of top-level records.
TEST_F(Ops, RefusedMemoryChangesNothing)
{
    open(obj(1000, 1000, 3000, 2000) + obj(6000, 6000, 1000, 1000) +
         grouped(obj(0, 0, 8192, 16384) + obj(8192, 0, 8192, 16384), 9000, 2000, 4000, 4000) +
         obj(12000, 12000, 2000, 2000));
    struct Case {
        const char* name;
        std::vector<size_t> sel;
        std::function<int32_t()> op;
    } cases[] = {
        {"back", {1, 3}, [] { return vec::ObjToBack(); }},
        {"front", {0, 1}, [] { return vec::ObjToFront(); }},
        {"copy", {0}, [] { return vec::CopyObj(); }},
        {"group", {3, 0}, [] { return vec::group_objects(); }},
        {"ungroup", {0, 1}, [] { return vec::ungroup_objects(); }},
        {"join", {0, 1}, [] { return vec::JoinObj(); }},
        {"turn", {0, 1}, [] { return vec::RotateObject(45.0, 108); }},
        {"transform", {0}, [] { return vec::TransformObject(vec::t{2, 0, 0, 2, 0, 0, 0, 0, 1}); }},
        {"create", {}, [] { return vec::CreateEmptyObj(RECT{10, 10, 40, 30}); }},
        {"delete", {1}, [] { return vec::DelObjects(0); }},
    };
    static int count, refuse;
    for (const Case& c : cases) {
        for (refuse = 1;; ++refuse) {
            select(c.sel);
            const std::string before = block();
            count = 0;
            vxk_seam::set_alloc_fault([] { return ++count == refuse; });
            c.op();
            vxk_seam::set_alloc_fault(nullptr);
            selected();
            if (count < refuse)
                break;
            EXPECT_EQ(block(), before) << c.name << ", allocation " << refuse << " refused";
        }
    }
}

}  // namespace
