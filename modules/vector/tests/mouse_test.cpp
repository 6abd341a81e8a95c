// The mouse in object mode, driven through the layer's input and clock on an open editor: click
// selection down a stack, bands, the drag timer, moving out of the frame, handles and resizing,
// creating; and the rules of the handles on a bare view where pixels are fractions.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "objrec.h"
#include "vecdesk.h"
#include "vxk/memory.h"

namespace {

using namespace vecrec;

std::string box_object(int16_t x, int16_t y, uint16_t w, uint16_t h, RDEF fill)
{
    return drawn({0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15}, x, y, w, h, fill);
}

constexpr RDEF kRed{0, 0, 220, 40, 40}, kBlue{0, 0, 30, 60, 200}, kGreen{0, 0, 40, 170, 60};

// Object 0 (A) lies behind object 1 (B); they overlap about (7000, 7000). Object 2 (C) stands
// alone at the lower right.
class Mouse : public vectest::Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        const std::string objects = box_object(2000, 2000, 6000, 6000, kRed) + box_object(5000, 5000, 6000, 6000, kBlue) +
                                    box_object(12000, 12000, 2500, 2500, kGreen) + kEnd;
        vector_frame(600000, 200000, 1000000, 800000, objects);
        ASSERT_EQ(vec::CreateVectWindow(), 1);
        vxwin_run_until_idle();
    }
    void TearDown() override
    {
        vxwin_input_key(VK_SHIFT, FALSE);
        Editor::TearDown();
    }
    static POINT at(int32_t vx, int32_t vy)
    {
        int32_t x, y;
        vec::SLONGVelToPix(vec::frRect, vx, vy, &x, &y);
        return POINT{x, y};
    }
    static void move(POINT p)
    {
        const POINT s = vxwin_client_point(editor(), p.x, p.y);
        vxwin_input_mouse_move(s.x, s.y);
        vxwin_run_until_idle();
    }
    static void button(bool down, UINT b = VK_LBUTTON)
    {
        vxwin_input_mouse_button(b, down ? TRUE : FALSE);
        vxwin_run_until_idle();
    }
    static void click(POINT p, UINT b = VK_LBUTTON)
    {
        vxwin_input_click(vxwin_client_point(editor(), p.x, p.y), b);
        vxwin_run_until_idle();
    }
    static void shift(bool down)
    {
        vxwin_input_key(VK_SHIFT, down ? TRUE : FALSE);
        vxwin_run_until_idle();
    }
    // The selection as indices of the top-level objects; every entry must name one, once.
    static std::vector<int> selected()
    {
        const std::vector<uint32_t> objs = vec::top_objects();
        std::vector<int> out;
        for (int32_t i = 0; i < vec::sob.svohsize / 4; ++i) {
            const auto it = std::find(objs.begin(), objs.end(), vec::sob.psvoh[i]);
            EXPECT_NE(it, objs.end()) << "entry " << i << " names no top-level record";
            out.push_back(int(it - objs.begin()));
        }
        std::vector<int> sorted = out;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an object listed twice";
        return out;
    }
    static VOH object(int i)
    {
        VOH v;
        std::memcpy(&v, vec::obj_at(vec::top_objects().at(size_t(i))), sizeof v);
        return v;
    }
    // An object's left edge in document units.
    static int64_t doc_x(const VOH& v) { return vec::tmpfrh.xpos + int64_t{v.xpos} * vec::tmpfrh.width / 16384; }
    static int64_t doc_y(const VOH& v) { return vec::tmpfrh.ypos + int64_t{v.ypos} * vec::tmpfrh.height / 16384; }
};

using Ints = std::vector<int>;

TEST_F(Mouse, ClicksGoDownAStackAndShiftTakesOneOut)
{
    const POINT both = at(7000, 7000);
    click(both);
    EXPECT_EQ(selected(), Ints{1});
    click(both);
    EXPECT_EQ(selected(), Ints{0});
    click(both);
    EXPECT_EQ(selected(), Ints{1});
    // The edge of a pixel box is not inside it.
    const RECT c = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[2]));
    click(POINT{c.left, c.top + 5});
    EXPECT_EQ(selected(), Ints{1});
    click(POINT{c.left + 1, c.top + 5});
    EXPECT_EQ(selected(), Ints{2});
    // Shift adds and, on the one selected object, empties the selection.
    shift(true);
    click(at(3000, 3000));
    EXPECT_EQ(selected(), (Ints{2, 0}));
    click(POINT{c.left + 1, c.top + 5});
    EXPECT_EQ(selected(), Ints{0});
    click(at(3000, 3000));
    shift(false);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(vec::sob.hsVoh, 0);
}

TEST_F(Mouse, ABandTakesWhatLiesStrictlyInside)
{
    // A band from the frame's corner to just inside B's lower right corner: only A.
    const RECT b = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[1]));
    click(at(500, 500));
    EXPECT_EQ(vec::ob.man, vec::MAN_BAND);
    move(POINT{b.right - 1, b.bottom - 1});
    click(POINT{b.right - 1, b.bottom - 1});
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(selected(), Ints{0});
    // With Shift a band round everything adds B and C, and A is not listed again.
    shift(true);
    click(at(500, 500));
    move(at(16000, 16000));
    click(at(16000, 16000));
    shift(false);
    EXPECT_EQ(selected(), (Ints{0, 1, 2}));
    // Without Shift a band over nothing empties the selection; a right click in a band ends it.
    click(at(500, 500));
    move(at(1500, 1500));
    click(at(1500, 1500));
    EXPECT_TRUE(selected().empty());
    click(at(500, 500));
    click(at(600, 600), VK_RBUTTON);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(vec::ob.numkey, 0);
}

TEST_F(Mouse, AQuickReleaseIsAClickAHeldOneMoves)
{
    const POINT p = at(13000, 13000);
    click(p);
    ASSERT_EQ(selected(), Ints{2});
    const VOH before = object(2);
    // Released after 100 ms: a click, nothing moved.
    move(p);
    button(true);
    vxwin_run_for(100);
    button(false);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    EXPECT_EQ(object(2).xpos, before.xpos);
    // Held past 125 ms: moved by the pixel distance.
    button(true);
    vxwin_run_for(130);
    EXPECT_EQ(vec::ob.man, vec::MAN_MOVE);
    const POINT q{p.x - 40, p.y - 30};
    move(q);
    button(false);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    const VOH after = object(2);
    const RECT was = vec::obj_box(RECT(vec::frRect), &before);
    int32_t x, y;
    vec::SLONGPixToVel(vec::frRect, was.left - 40, was.top - 30, &x, &y);
    EXPECT_EQ(after.xpos, x);
    EXPECT_EQ(after.ypos, y);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(selected(), Ints{2});
    EXPECT_EQ(vec::ob.chimage, 1);
}

TEST_F(Mouse, AnObjectMovedOutOfTheFrameGrowsIt)
{
    const VOH a = object(0);
    const int64_t ax = doc_x(a), ay = doc_y(a);
    const int32_t frx = vec::tmpfrh.xpos;
    const POINT p = at(13000, 13000);
    click(p);
    move(p);
    button(true);
    vxwin_run_for(130);
    // Left of the frame by a fifth of its width.
    const int32_t dx = (vec::frRect.right - vec::frRect.left) * 11 / 10;
    move(POINT{p.x - dx, p.y});
    button(false);
    EXPECT_LT(vec::tmpfrh.xpos, frx);
    EXPECT_EQ(object(2).xpos, 0);
    // The objects that stayed keep their place on the page (to a unit of the frame's new size).
    EXPECT_NEAR(doc_x(object(0)), ax, vec::tmpfrh.width / 16384 + 1);
    EXPECT_NEAR(doc_y(object(0)), ay, vec::tmpfrh.height / 16384 + 1);
    EXPECT_EQ(selected(), Ints{2});
}

TEST_F(Mouse, AHandleResizesTheObjectThatOwnsIt)
{
    // A and C selected; C's lower right handle keeps only C.
    click(at(3000, 3000));
    shift(true);
    click(at(13000, 13000));
    shift(false);
    ASSERT_EQ(selected(), (Ints{0, 2}));
    const RECT c = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[2]));
    click(POINT{c.right + 3, c.bottom + 3});
    EXPECT_EQ(vec::ob.man, 28);
    EXPECT_EQ(selected(), Ints{2});
    // The band follows without the button; the next press applies it, its release ends it.
    move(POINT{c.right + 20, c.bottom + 10});
    EXPECT_EQ(vec::ob.orect.right, c.right + 20);
    click(POINT{c.right + 20, c.bottom + 10});
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    const RECT n = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[2]));
    EXPECT_NEAR(n.left, c.left, 1);
    EXPECT_NEAR(n.right, c.right + 20, 1);
    EXPECT_NEAR(n.bottom, c.bottom + 10, 1);
    // The line keeps its width: the frame did not change, so neither did its fraction.
    EXPECT_EQ(object(2).ldef.width, 100u);
    // A right click cancels a resize; the next press does nothing.
    const RECT m = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[2]));
    click(POINT{m.left, m.top});
    EXPECT_EQ(vec::ob.man, 21);
    move(POINT{m.left - 30, m.top - 30});
    click(POINT{m.left - 30, m.top - 30}, VK_RBUTTON);
    EXPECT_EQ(vec::ob.man, vec::MAN_HANDLEDONE);
    click(POINT{m.left - 30, m.top - 30});
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    const RECT k = vec::obj_box(vec::frRect, vec::obj_at(vec::top_objects()[2]));
    EXPECT_EQ(k.left, m.left);
}

TEST_F(Mouse, ARightClickStartsCreatingAndAPixelMakesAOneUnitObject)
{
    click(at(3000, 3000));
    click(at(1000, 1000), VK_RBUTTON);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    click(at(1000, 1000), VK_RBUTTON);
    EXPECT_EQ(vec::ob.man, vec::MAN_CREATE);
    // A band from (500, 500) to (1500, 1200).
    click(at(500, 500));
    move(at(1500, 1200));
    click(at(1500, 1200));
    ASSERT_EQ(vec::top_objects().size(), 4u);
    EXPECT_EQ(selected(), Ints{3});
    const VOH n = object(3);
    EXPECT_EQ(n.type, 4);
    EXPECT_EQ(n.nxtoff, 32u);
    EXPECT_NEAR(n.xpos, 500, 30);
    EXPECT_NEAR(n.width, 1000, 60);
    // Padding kept the new record at a 4-byte place.
    EXPECT_EQ(vec::top_objects()[3] % 4, 0u);
    // One pixel: width and height 1.
    const POINT p = at(700, 14000);
    click(p);
    SendMessageA(editor(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    click(p);
    ASSERT_EQ(vec::top_objects().size(), 5u);
    EXPECT_EQ(object(4).width, 1);
    EXPECT_EQ(object(4).height, 1);
    // A right click ends creating.
    click(p, VK_RBUTTON);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
}

TEST_F(Mouse, MarksAndABandAsDrawn)
{
    click(at(3000, 3000));
    shift(true);
    click(at(13000, 13000));
    shift(false);
    click(at(500, 9000));
    move(at(4000, 15000));
    kwin::expect_picture(editor(), "editor_marks", {RECT{0, 0, 400, GetSystemMetrics(SM_CYCAPTION) + 4}});
}

// Marks drawn by a repaint come off by being drawn once more, as marks drawn at once do.
TEST_F(Mouse, MarksOfARepaintComeOffAgain)
{
    auto pixels = [] {
        vxwin_run_until_idle();
        vxtest::TempDir t;
        const std::string f = (t / "s.png").string();
        EXPECT_TRUE(vxwin_screenshot(editor(), f.c_str()));
        int w = 0, h = 0;
        std::vector<uint32_t> px;
        EXPECT_TRUE(kwin::read_png(f, w, h, px));
        return px;
    };
    const std::vector<uint32_t> clean = pixels();
    click(at(3000, 3000));
    InvalidateRect(editor(), nullptr, TRUE);
    ASSERT_NE(pixels(), clean);
    vec::draw_all_marks();
    EXPECT_TRUE(pixels() == clean);
}

TEST_F(Mouse, RefusedMemoryLeavesTheSelection)
{
    click(at(3000, 3000));
    ASSERT_EQ(selected(), Ints{0});
    vxk_seam::set_alloc_fault([] { return true; });
    click(at(13000, 13000));
    vxk_seam::set_alloc_fault(nullptr);
    EXPECT_EQ(selected(), Ints{0});
}

// ---- the handle rules, on a view where a pixel is a fraction ----

class Handles : public vectest::Desk {
protected:
    void SetUp() override
    {
        Desk::SetUp();
        block_ = bytes(box_object(1000, 1000, 100, 50, kRed) + box_object(5000, 5000, 200, 200, kBlue) + kEnd);
        vec::pVvg = reinterpret_cast<int16_t*>(block_.data());
        vec::size_path = uint32_t(block_.size());
        vec::frRect = RECT{0, 0, 16384, 16384};
        vec::resizePro = 0;
        vec::ob = vec::obj_man{};
    }
    void TearDown() override
    {
        vec::deselect_all_objects();
        vec::pVvg = nullptr;
        vec::size_path = 0;
        Desk::TearDown();
    }
    Bytes block_;
};

TEST_F(Handles, HitZonesAndTheirCount)
{
    const uint32_t first = 0;
    ASSERT_EQ(vec::sel_replace(&first, 1), 0);
    struct Case {
        int x, y, pro, code;
    } cases[] = {
        {1000, 1000, 0, 21}, {1003, 1003, 0, 21}, {1004, 1000, 0, 0},  {996, 996, 0, 21}, {995, 1000, 0, 0},
        {1050, 1000, 0, 22}, {1100, 1000, 0, 23}, {1000, 1025, 0, 24}, {1100, 1025, 0, 25}, {1000, 1050, 0, 26},
        {1050, 1050, 0, 27}, {1100, 1050, 0, 28}, {1050, 1000, 1, 0},  {1000, 1025, 1, 0},  {1100, 1050, 1, 28},
        {1050, 1025, 0, 0},
    };
    for (const Case& c : cases) {
        vec::resizePro = c.pro;
        EXPECT_EQ(vec::CheckResize(c.x, c.y), c.code) << c.x << "," << c.y << " pro " << c.pro;
    }
}

TEST_F(Handles, ABandTakesOnlyWhatLiesStrictlyInsideOnce)
{
    // Touching the box's edges is not enough.
    EXPECT_EQ(vec::SelObjectRect(RECT{999, 999, 1100, 1050}, 0), -1);
    EXPECT_EQ(vec::sob.svohsize, 0);
    EXPECT_EQ(vec::SelObjectRect(RECT{999, 999, 1101, 1051}, 0), 1);
    EXPECT_EQ(vec::SelObjectRect(RECT{0, 0, 16000, 16000}, 0), 1);
    EXPECT_EQ(vec::SelObjectRect(RECT{0, 0, 16000, 16000}, 0), -1);
    ASSERT_EQ(vec::sob.svohsize, 8);
    EXPECT_EQ(vec::sob.psvoh[0], 0u);
}

TEST_F(Handles, TheSecondObjectsHandleKeepsOnlyIt)
{
    const uint32_t both[2] = {0, dword_val(block_.data() + 4)};
    ASSERT_EQ(vec::sel_replace(both, 2), 0);
    EXPECT_EQ(vec::CheckResize(5200, 5200), 28);
    ASSERT_EQ(vec::sob.svohsize, 4);
    EXPECT_EQ(vec::sob.psvoh[0], both[1]);
}

TEST_F(Handles, FreeAndProportionalRules)
{
    const uint32_t first = 0;
    ASSERT_EQ(vec::sel_replace(&first, 1), 0);
    const RECT box{1000, 1000, 1100, 1050};
    struct Case {
        int32_t man, pro, x, y;
        RECT want;
    } cases[] = {
        {28, 1, 1300, 1060, {1000, 1000, 1120, 1060}},  // the height limits
        {28, 0, 1300, 1060, {1000, 1000, 1300, 1060}},
        {21, 0, 2000, 2000, {1100, 1050, 1100, 1050}},  // collapsed onto the far edges
        {21, 1, 2000, 2000, {1099, 1049, 1100, 1050}},  // never below 1 x 1
        {22, 0, 500, 900, {1000, 900, 1100, 1050}},
        {25, 0, 900, 1200, {1000, 1000, 1000, 1050}},  // stops on the left edge
        {23, 1, 1400, 700, {1000, 850, 1400, 1050}},    // the width limits
    };
    for (const Case& c : cases) {
        vec::ob.man = c.man;
        vec::ob.orect = box;
        vec::resizePro = c.pro;
        if (c.pro)
            vec::res_proportional(c.x, c.y);
        else
            vec::ResNormal(c.x, c.y);
        const RECT& o = vec::ob.orect;
        EXPECT_TRUE(o.left == c.want.left && o.top == c.want.top && o.right == c.want.right && o.bottom == c.want.bottom)
            << c.man << " pro " << c.pro << ": " << o.left << "," << o.top << "," << o.right << "," << o.bottom;
    }
    // Creating: the band stays square from the press point into any quadrant.
    vec::ob.man = vec::MAN_CREATE;
    for (POINT p : {POINT{1300, 1100}, POINT{800, 900}}) {
        vec::ob.orect = RECT{1000, 1000, 1001, 1001};
        vec::res_proportional(p.x, p.y);
        const RECT& o = vec::ob.orect;
        EXPECT_EQ(std::abs(o.right - o.left), 100) << p.x;
        EXPECT_EQ(std::abs(o.bottom - o.top), 100) << p.x;
        EXPECT_EQ(o.right < o.left, p.x < 1000);
    }
}

}  // namespace
