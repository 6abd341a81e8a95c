// The view: fitting the area into the window, scroll steps and positions, the number check, and
// the frame grown, moved and shrunk to its objects with every object kept on its place.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "vector.h"

namespace {

using namespace vec;

TEST(View, ScrollSteps)
{
    EXPECT_EQ(line_step(400), 32);
    EXPECT_EQ(page_step(400), 304);
    EXPECT_EQ(line_step(0), 0);
    EXPECT_EQ(line_step(120), 8);
}

TEST(View, ScrollPositions)
{
    // Equal extents (a zoom on one axis only) scroll to 0 rather than divide by 0.
    EXPECT_EQ(scroll_pos(500, 0, 1000, 1000), 0);
    EXPECT_EQ(scroll_pos(0, 0, 500, 1000), 0);
    EXPECT_EQ(scroll_pos(500, 0, 500, 1000), 16384);
    EXPECT_EQ(scroll_pos(250, 0, 500, 1000), 8192);
    // A step beyond the edge is held at the scroll bar's ends.
    EXPECT_EQ(scroll_pos(600, 0, 500, 1000), 16384);
    EXPECT_EQ(scroll_pos(-100, 0, 500, 1000), 0);
}

TEST(View, NumberCheck)
{
    const struct {
        const char* text;
        int number;
    } cases[] = {{"45,5", 1}, {"-45.5", 1}, {"", 1}, {"-", 1}, {"12", 1}, {"1.2.3", 0}, {"1,2.3", 0},
                 {"4-5", 0}, {"--4", 0}, {"4a", 0}, {" 4", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidateValue(c.text), c.number) << c.text;
}

// The frame alone at (x, y, w, h), the whole area shown.
void only_frame(int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    std::memset(&tmpfrh, 0, sizeof tmpfrh);
    tmpfrh.xpos = x;
    tmpfrh.ypos = y;
    tmpfrh.width = w;
    tmpfrh.height = h;
    total_size = cur_size = CLR{x, y, w, h};
    frDim = float(double(w) / h);
    s_frm = SFRM{};
}

TEST(View, SquareAreaInAWideWindow)
{
    only_frame(0, 0, 8192, 8192);
    fit_view(1024, 256);
    EXPECT_DOUBLE_EQ(btp.bpix, 1.0 / 32);
    // Centred, a window height and a half free on either side.
    EXPECT_EQ((std::array<int32_t, 4>{frRect.left, frRect.top, frRect.right, frRect.bottom}), (std::array<int32_t, 4>{384, 0, 640, 256}));
    EXPECT_EQ(std::memcmp(&frRect, &oneToOne, sizeof frRect), 0);
    // A tall window fits the width.
    fit_view(256, 1024);
    EXPECT_EQ((std::array<int32_t, 4>{frRect.left, frRect.top, frRect.right, frRect.bottom}), (std::array<int32_t, 4>{0, 384, 256, 640}));
    // No client area: the mapping stays.
    const BTP kept = btp;
    fit_view(0, 600);
    EXPECT_EQ(btp.bpix, kept.bpix);
    EXPECT_EQ(frRect.bottom, 640);
}

TEST(View, ZoomedViewFitsItsOwnPart)
{
    only_frame(0, 0, 8192, 8192);
    cur_size = CLR{4096, 4096, 2048, 4096};
    fit_view(512, 512);
    // The part, half as wide as high, fits the height with 128 pixels on either side.
    EXPECT_DOUBLE_EQ(btp.bpix, 1.0 / 8);
    EXPECT_EQ(btp.btop, 4096);
    EXPECT_EQ(btp.bleft, 4096 - 1024);
    EXPECT_EQ(frRect.left, -384);
    EXPECT_EQ(frRect.top, -512);
    EXPECT_EQ(oneToOne.right, 512);
}

TEST(View, FittingBoxGrowth)
{
    const struct {
        int16_t x, y;
        uint16_t w, h;
        CLR want;
        int grew;
    } cases[] = {
        {100, 100, 1000, 1000, {0, 0, 16384, 16384}, 0},
        {100, -500, 1000, 1000, {0, -500, 16384, 16884}, 1},
        {-300, -500, 1000, 1000, {-300, -500, 16684, 16884}, 1},
        {16000, 16000, 1000, 2000, {0, 0, 17000, 18000}, 1},
    };
    for (const auto& c : cases) {
        VOH v{};
        v.xpos = c.x;
        v.ypos = c.y;
        v.width = c.w;
        v.height = c.h;
        CLR box{0, 0, 16384, 16384};
        EXPECT_EQ(CheckFrameSize(&v, &box), c.grew) << c.x << "," << c.y;
        EXPECT_EQ(std::memcmp(&box, &c.want, sizeof box), 0) << c.x << "," << c.y;
    }
}

// ---- resizing ----

struct Block {
    std::vector<uint8_t> b;
    void add(int16_t x, int16_t y, uint16_t w, uint16_t h)
    {
        VOH v{};
        v.type = 4;
        v.nxtoff = 32;
        v.xpos = x;
        v.ypos = y;
        v.width = w;
        v.height = h;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        const int16_t path[2] = {15, 0};
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(path), reinterpret_cast<const uint8_t*>(path) + 4);
    }
    void use()
    {
        const int16_t end = 255;
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&end), reinterpret_cast<const uint8_t*>(&end) + 2);
        pVvg = reinterpret_cast<int16_t*>(b.data());
        size_path = uint32_t(b.size());
    }
    VOH at(int i) const
    {
        VOH v;
        std::memcpy(&v, b.data() + 32 * i, sizeof v);
        return v;
    }
};

class Resize : public ::testing::Test {
protected:
    void SetUp() override { ord = ORD{}; }
    void TearDown() override { pVvg = nullptr; }
};

TEST_F(Resize, ObjectsKeepTheirPlaceOnThePage)
{
    only_frame(100000, 100000, 160000, 160000);
    Block k;
    k.add(-8192, 0, 8192, 8192);  // half a frame left of it
    k.add(0, 8192, 16384, 8192);
    k.use();
    ASSERT_EQ(ResizeFrame(CLR{-8192, 0, 16384 + 8192, 16384}), 0);
    EXPECT_EQ(tmpfrh.xpos, 20000);
    EXPECT_EQ(tmpfrh.width, 240000u);
    EXPECT_EQ(tmpfrh.ypos, 100000);
    EXPECT_EQ(k.at(0).xpos, 0);
    EXPECT_EQ(k.at(0).width, 5461);
    EXPECT_EQ(k.at(1).xpos, 5461);
    EXPECT_EQ(k.at(1).width, 10923);
    EXPECT_EQ(k.at(1).ypos, 8192);
}

TEST_F(Resize, AFrameStartsNoFurtherLeftThanZero)
{
    only_frame(10000, 0, 160000, 160000);
    Block k;
    k.add(-16384, 0, 16384, 16384);
    k.add(0, 0, 16384, 16384);
    k.use();
    ASSERT_EQ(ResizeFrame(CLR{-16384, 0, 32768, 16384}), 0);
    EXPECT_EQ(tmpfrh.xpos, 0);
    EXPECT_EQ(tmpfrh.width, 170000u);
    // The objects stay where they were on the page, the first partly left of 0.
    EXPECT_EQ(k.at(0).xpos, -14456);
    EXPECT_EQ(k.at(1).xpos, 964);

    // A box wholly left of 0 leaves nothing: refused, nothing changed.
    const std::vector<uint8_t> before = k.b;
    EXPECT_EQ(ResizeFrame(CLR{-16384, 0, 100, 16384}), -1);
    EXPECT_EQ(k.b, before);
    EXPECT_EQ(tmpfrh.xpos, 0);
}

TEST_F(Resize, ShrinkToTheObjects)
{
    only_frame(0, 0, 163840, 163840);
    Block k;
    k.add(20000, 4096, 2000, 4096);
    k.add(24000, 8192, 1000, 4096);
    k.use();
    // Objects right of the frame: the frame becomes their box, not one from its old right edge.
    ASSERT_EQ(ResizeFrameToObjects(), 0);
    EXPECT_EQ(tmpfrh.xpos, 200000);
    EXPECT_EQ(tmpfrh.ypos, 40960);
    EXPECT_EQ(tmpfrh.width, 50000u);
    EXPECT_EQ(tmpfrh.height, 81920u);
    EXPECT_EQ(k.at(0).xpos, 0);
    EXPECT_EQ(k.at(1).xpos + k.at(1).width, 16384);
    EXPECT_EQ(ob.chimage, 1);

    Block none;
    none.use();
    const FRH kept = tmpfrh;
    EXPECT_EQ(ResizeFrameToObjects(), 0);
    EXPECT_EQ(std::memcmp(&kept, &tmpfrh, sizeof kept), 0);
}

TEST_F(Resize, WorkingCopiesGiveAndTakeTheSelectedBoxes)
{
    only_frame(100000, 100000, 163840, 163840);
    Block k;
    k.add(0, 0, 16384, 16384);
    k.add(4096, 4096, 4096, 4096);
    k.use();
    // The second object is selected and moved, in 32 bits, wholly left of the frame and of 0.
    uint32_t selected = 32;
    vec::sob.psvoh = &selected;
    vec::sob.svohsize = 4;
    struct {
        LVOH head;
        int32_t path[2];
    } work{};
    work.head.type = 4;
    work.head.nxtoff = sizeof work;
    work.head.xpos = -40000;
    work.head.ypos = 4096;
    work.head.width = 4096;
    work.head.height = 4096;
    CLR box{0, 0, 16384, 16384};
    EXPECT_EQ(checkframe_large(&work.head, &box), 1);
    ASSERT_EQ(ResizeFrameSLONG(reinterpret_cast<int32_t*>(&work), box), 0);
    // Not held at 0: the frame starts where the moved object does.
    EXPECT_EQ(tmpfrh.xpos, 100000 - 400000);
    EXPECT_EQ(tmpfrh.width, 563840u);
    EXPECT_EQ(work.head.xpos, 0);
    EXPECT_EQ(work.head.width, 1190);
    // The record itself is left to the write-back; the other object gets new fractions.
    EXPECT_EQ(k.at(1).xpos, 4096);
    EXPECT_EQ(k.at(0).xpos, 11623);
    EXPECT_EQ(k.at(0).width, 4761);
    vec::sob = vec::sel_list{};
}

TEST_F(Resize, AWiderFrameNarrowsTheFractions)
{
    only_frame(0, 0, 100000, 100000);
    Block k;
    k.add(0, 0, 16384, 16384);
    k.use();
    ASSERT_EQ(ResizeFrame(CLR{0, 0, 32768, 16384}), 0);
    EXPECT_EQ(tmpfrh.width, 200000u);
    EXPECT_EQ(k.at(0).width, 8192);
}

}  // namespace
