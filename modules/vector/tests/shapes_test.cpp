// Predefined outlines on an open editor: the shapes as paths, given to selected objects through
// the shapes box and to a new object drawn with the mouse; the padding of a grown path.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "mstart.h"
#include "objrec.h"
#include "vecdesk.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"

namespace {

using namespace vecrec;
using Ints = std::vector<int>;

class Shapes : public vectest::Opened {
protected:
    static VOH head(size_t i)
    {
        VOH v;
        std::memcpy(&v, vec::obj_at(objs().at(i)), sizeof v);
        return v;
    }
    // The path words of object i, end word included.
    static Words path(size_t i)
    {
        const VOH v = head(i);
        Words w((v.nxtoff - sizeof v) / 2);
        std::memcpy(w.data(), vec::obj_at(objs()[i]) + sizeof v, 2 * w.size());
        const auto end = std::find(w.begin(), w.end(), int16_t(15));
        EXPECT_NE(end, w.end()) << "no end word";
        w.erase(end + (end == w.end() ? 0 : 1), w.end());
        return w;
    }
    // The codes of a path.
    static Words codes(const Words& w)
    {
        Words c;
        for (size_t p = 0; p < w.size() && w[p] != 15; p += w[p] == 2 ? 7 : 3)
            c.push_back(w[p]);
        return c;
    }
    static Ints selected()
    {
        const std::vector<uint32_t> all = objs();
        Ints out;
        for (int32_t i = 0; i < vec::sel_count(); ++i) {
            const auto it = std::find(all.begin(), all.end(), vec::sob.psvoh[i]);
            EXPECT_NE(it, all.end()) << "entry " << i << " names no record";
            out.push_back(int(it - all.begin()));
        }
        return out;
    }
    static void shape_click(int item)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, 2, 0, uint32_t(MIT_ICON), uint32_t(item)};
        mod_event(nullptr, &e);
    }
};

// Every shape on one object: closed at its start, fill type 1, no arcs, the box kept, the record
// padded to 4 bytes; the ellipse and the rounded rectangle as their curves say.
TEST_F(Shapes, EveryShapeIsAClosedPathInTheObjectsBox)
{
    open(obj(1000, 1000, 6000, 3000) + obj(9000, 9000, 3000, 3000));
    for (int idx = 0; idx < 15; ++idx) {
        SCOPED_TRACE("shape " + std::to_string(idx));
        select({0, 1});
        vec::ob.chimage = 0;
        shape_click(idx);
        EXPECT_EQ(selected(), (Ints{0, 1}));
        EXPECT_EQ(vec::ob.chimage, 1);
        EXPECT_EQ(vec::pdef.idx, idx);
        for (size_t o = 0; o < 2; ++o) {
            const VOH v = head(o);
            EXPECT_EQ(v.ldef.ftype, 1u);
            EXPECT_EQ(v.nxtoff % 4, 0u);
            EXPECT_EQ(v.xpos, o ? 9000 : 1000);
            EXPECT_EQ(v.width, o ? 3000 : 6000);
            const Words w = path(o);
            const Words c = codes(w);
            ASSERT_GE(w.size(), 7u);
            EXPECT_EQ(c[0], 0);
            EXPECT_TRUE(std::all_of(c.begin() + 1, c.end(), [](int16_t k) { return k == 1 || k == 2; }));
            // The last point (the end word's three words before) is the start.
            EXPECT_EQ(w[w.size() - 3], w[1]);
            EXPECT_EQ(w[w.size() - 2], w[2]);
        }
    }
    select({0});
    shape_click(8);
    EXPECT_EQ(codes(path(0)), (Words{0, 2, 2, 2, 2}));
    shape_click(2);
    EXPECT_EQ(codes(path(0)), (Words{0, 1, 2, 1, 2, 1, 2, 1, 2}));
}

// Shape 1 on a box twice as wide as high cuts its corners the same length on the page: 1124 of
// the width, 2248 of the height.
TEST_F(Shapes, CornersAreCutAlikeOnAWideBox)
{
    open(obj(1000, 1000, 8000, 4000));
    select({0});
    shape_click(1);
    const Words w = path(0);
    std::vector<int16_t> xs, ys;
    for (size_t p = 0; w[p] != 15; p += 3) {
        xs.push_back(w[p + 1]);
        ys.push_back(w[p + 2]);
    }
    for (int16_t v : {1124, 16384 - 1124})
        EXPECT_NE(std::find(xs.begin(), xs.end(), v), xs.end()) << v;
    for (int16_t v : {2248, 16384 - 2248})
        EXPECT_NE(std::find(ys.begin(), ys.end(), v), ys.end()) << v;
}

// A group among the selection keeps its bytes; objects behind a grown one stay selected; a refused
// allocation leaves the object block as it was and is reported.
TEST_F(Shapes, GroupsAreLeftAndRefusalsChangeNothing)
{
    const std::string grp = placed(group("", obj(0, 0, 16384, 16384)), 9000, 1000, 4000, 4000);
    open(obj(1000, 1000, 3000, 2000, {0, 0, 0, 1, 16384, 16384, 15}) + grp + obj(6000, 6000, 2000, 2000));
    const std::string before_group(reinterpret_cast<const char*>(vec::obj_at(objs()[1])), grp.size());
    select({2, 1, 0});
    shape_click(11);
    EXPECT_EQ(selected(), (Ints{2, 1, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vec::obj_at(objs()[1])), grp.size()), before_group);
    EXPECT_EQ(codes(path(0)).size(), 11u) << "a five-pointed star";
    EXPECT_EQ(path(2), path(0));

    static int count, refuse;
    for (refuse = 1;; ++refuse) {
        select({0, 2});
        const std::string before = block();
        count = 0;
        vxk_seam::set_alloc_fault([] { return ++count == refuse; });
        const int32_t r = vec::pre_setdata(reinterpret_cast<VOH*>(vec::obj_at(objs()[0])), 8);
        vxk_seam::set_alloc_fault(nullptr);
        if (count < refuse)
            break;
        EXPECT_LT(r, 0);
        EXPECT_EQ(block(), before) << "allocation " << refuse << " refused";
        EXPECT_EQ(selected(), (Ints{0, 2}));
    }
}

// Nothing selected: the box puts the editor into creating, and the next object drawn (press and
// release, then press and release again) takes the shape and is selected; back to selecting.
TEST_F(Shapes, TheNextObjectDrawnTakesTheShape)
{
    open(obj(1000, 1000, 3000, 2000));
    shape_click(8);
    EXPECT_EQ(vec::ob.man, vec::MAN_CREATE);
    EXPECT_EQ(vec::pdef.create, 1);
    auto px = [](int32_t vx, int32_t vy) {
        int32_t x, y;
        vec::SLONGVelToPix(vec::frRect, vx, vy, &x, &y);
        return vxwin_client_point(editor(), x, y);
    };
    vxwin_input_click(px(6000, 6000), VK_LBUTTON);
    vxwin_run_until_idle();
    const POINT far = px(12000, 10000);
    vxwin_input_mouse_move(far.x, far.y);
    vxwin_run_until_idle();
    vxwin_input_click(far, VK_LBUTTON);
    vxwin_run_until_idle();
    ASSERT_EQ(objs().size(), 2u);
    EXPECT_EQ(codes(path(1)), (Words{0, 2, 2, 2, 2}));
    EXPECT_EQ(head(1).ldef.ftype, 1u);
    EXPECT_NEAR(head(1).width, 6000, 60);
    EXPECT_EQ(selected(), Ints{1});
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(vec::pdef.create, 0);
}

// A path that grew by a point gains or loses its padding word.
struct Grown {
    Words path;  // as it lies after growing
    uint32_t grown, padded;
};
class Align : public Shapes, public ::testing::WithParamInterface<Grown> {};

TEST_P(Align, AlignObjectAddsOrDropsThePaddingWord)
{
    const Grown& c = GetParam();
    // Last in the block, where the opening leaves a record's size as it is.
    open(obj(6000, 6000, 2000, 2000) + object(c.path));
    ASSERT_EQ(head(1).nxtoff, c.grown);
    select({1, 0});
    VOH* p = vec::align_object(reinterpret_cast<VOH*>(vec::obj_at(objs()[1])));
    EXPECT_EQ(p->nxtoff, c.padded);
    const auto end = std::find(c.path.begin(), c.path.end(), int16_t(15)) - c.path.begin();
    EXPECT_EQ(vec::path_getlast(p), reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(p) + sizeof(VOH)) + end);
    EXPECT_EQ(selected(), (Ints{1, 0}));
    EXPECT_EQ(vec::size_path, objs()[1] + c.padded + 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Align,
                         ::testing::Values(Grown{{0, 0, 0, 1, 100, 100, 15}, 42, 44},
                                           Grown{{0, 0, 0, 1, 100, 100, 1, 200, 0, 15, 0}, 50, 48},
                                           Grown{{0, 0, 0, 15}, 36, 36}),
                         [](const auto& i) { return "grown" + std::to_string(i.param.grown); });

}  // namespace
