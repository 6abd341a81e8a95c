// The vector-object builder: finished lists compared word for word with what the drivers expect,
// its refusals, and an object that outgrows the first 64 KiB of the block.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "store/tests/fixture.h"
#include "vvgbuild.h"

namespace {

using Words = std::vector<int16_t>;

// An object as the finished list holds it: header, path, end word; padded to 4 bytes unless last.
Words object(int16_t x, int16_t y, uint16_t w, uint16_t h, const Words& path, bool last)
{
    // The end word and the padding count in nxtoff. Six path words and VVG_PEND make seven, so an
    // object that isn't last gets an eighth word and nxtoff is the header plus 16 bytes.
    Words body = path;
    body.push_back(VVG_PEND);
    if (!last && body.size() % 2)
        body.push_back(0);
    VOH v{};
    v.type = 4;
    v.nxtoff = uint32_t(sizeof v + 2 * body.size());
    v.xpos = x, v.ypos = y, v.width = w, v.height = h;
    Words out(sizeof v / 2);
    std::memcpy(out.data(), &v, sizeof v);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Words finished()
{
    Words w(vvg_size() / 2 + 2);  // an open build grows by its two end words
    EXPECT_EQ(vvg_copy(w.data()), 0);
    // The size is read again because the copy may have ended an open build, which adds end words
    // and can drop objects.
    w.resize(vvg_size() / 2);
    return w;
}

VOH path_object()
{
    VOH v{};
    v.type = 4;
    return v;
}

class Builder : public vxt::StoreTest {
protected:
    // The builder keeps its state in globals, so a test that stops at a failed ASSERT would leave
    // its build open and the next vvg_alloc would answer VVG_EOPEN. With no build open the call
    // only returns a status, which is ignored here.
    void TearDown() override
    {
        vvg_rel();
        StoreTest::TearDown();
    }
};

TEST_F(Builder, FinishedLists)
{
    const struct {
        const char* name;
        std::function<void()> build;
        Words want;
    } cases[] = {
        {"a line gets its own box, a flat one 2 high",
         [] {
             vvg_addnew(path_object());
             vvg_moveto(100, 200);
             vvg_lineto(300, 200);
         },
         object(100, 200, 200, 2, {0, 0, 0, 1, 16384, 0}, true)},
        {"a circle's box reaches its radius both ways",
         [] {
             vvg_addnew(path_object());
             // The move goes to (12288, 8192) and the box runs from 4096 to 12288 each way. In box
             // units the move's x is 8192 * 16384 / 8192 = 16384 and the radius 4096 becomes 8192.
             vvg_cir(8192, 8192, 4096);
         },
         object(4096, 4096, 8192, 8192, {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360}, true)},
        {"falling arcs bring angles above 360 down, rising ones keep them",
         [] {
             vvg_addnew(path_object());
             // 725 loses 360 twice and ends as 5, while -10 isn't above 360 and stays. Angles are
             // never scaled to the box.
             vvg_arc(100, 100, 50, 50, 725, -10);
             vvg_arcc(100, 100, 50, 50, 725, -10);
         },
         object(50, 50, 100, 100, {4, 8192, 8192, 8192, 8192, 5, -10, 3, 8192, 8192, 8192, 8192, 725, -10}, true)},
        {"an object ending 2 bytes past a boundary is padded",
         [] {
             vvg_addnew(path_object());
             vvg_moveto(0, 0);
             vvg_lineto(10, 10);
             vvg_addnew(path_object());
             vvg_moveto(5, 5);
             // The control points count for the box too: x runs from 5 to 15 and y from 5 to 10,
             // so the point (10, 10) becomes (8192, 16384).
             vvg_bez(5, 5, 10, 10, 15, 5);
         },
         [] {
             Words w = object(0, 0, 10, 10, {0, 0, 0, 1, 16384, 16384}, false);
             const Words b = object(5, 5, 10, 5, {0, 0, 0, 2, 0, 0, 8192, 16384, 16384, 0}, true);
             w.insert(w.end(), b.begin(), b.end());
             return w;
         }()},
        {"an object without points is dropped",
         [] {
             vvg_addnew(path_object());
             vvg_moveto(0, 0);
             vvg_lineto(10, 10);
             vvg_addnew(path_object());
         },
         object(0, 0, 10, 10, {0, 0, 0, 1, 16384, 16384}, true)},
        {"refused points leave nothing behind",
         [] {
             vvg_addnew(path_object());
             EXPECT_EQ(vvg_moveto(16385, 0), VVG_ERANGE);
             EXPECT_EQ(vvg_moveto(-1, 0), VVG_ERANGE);
             // 16000 + 500 lies beyond 16384, so the opening move is refused and no arc follows
             // it.
             EXPECT_EQ(vvg_cir(16000, 100, 500), VVG_ERANGE);
             EXPECT_EQ(vvg_bez(0, 0, 0, 0, 0, 16385), VVG_ERANGE);
             vvg_moveto(0, 0);
             vvg_lineto(16384, 16384);
         },
         object(0, 0, 16384, 16384, {0, 0, 0, 1, 16384, 16384}, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vvg_alloc(), 0);
        c.build();
        ASSERT_EQ(vvg_eod(), 0);
        Words want = c.want;
        // The expected lists hold objects only; the word that closes the whole list is added here
        // for every case.
        want.push_back(VVG_LEND);
        EXPECT_EQ(finished(), want);
        ASSERT_EQ(vvg_rel(), 0);
    }
}

TEST_F(Builder, SizeCountsTheLastObjectAndTheEndWord)
{
    ASSERT_EQ(vvg_alloc(), 0);
    vvg_addnew(path_object());
    vvg_moveto(0, 0);
    vvg_lineto(10, 10);
    vvg_addnew(path_object());
    vvg_moveto(5, 5);
    ASSERT_EQ(vvg_eod(), 0);
    const Words w = finished();
    VOH first, second;
    std::memcpy(&first, w.data(), sizeof first);
    // nxtoff of the first header must lead straight to the second, padding included.
    std::memcpy(&second, reinterpret_cast<const uint8_t*>(w.data()) + first.nxtoff, sizeof second);
    EXPECT_EQ(first.nxtoff % 4, 0u);
    EXPECT_EQ(vvg_size(), first.nxtoff + second.nxtoff + 2);
}

TEST_F(Builder, CopyEndsAnOpenBuildAsEodWould)
{
    const auto build = [] {
        vvg_alloc();
        vvg_addnew(path_object());
        vvg_moveto(10, 20);
        vvg_lineto(30, 40);
    };
    build();
    vvg_eod();
    const Words ended = finished();
    vvg_rel();
    build();
    // The second build was never ended, so vvg_copy meets its write lock and has to end it first;
    // the words must match those of the explicit vvg_eod.
    EXPECT_EQ(finished(), ended);
}

TEST_F(Builder, RefusesOutOfOrderCalls)
{
    EXPECT_EQ(vvg_moveto(0, 0), VVG_ENOBUILD);
    EXPECT_EQ(vvg_addnew(path_object()), VVG_ENOBUILD);
    EXPECT_EQ(vvg_eod(), VVG_ENOBUILD);
    EXPECT_EQ(vvg_rel(), VVG_ENOBUILD);
    // From here a build is open but has no object, which path commands answer with the same status
    // as no build at all.
    ASSERT_EQ(vvg_alloc(), 0);
    EXPECT_EQ(vvg_alloc(), VVG_EOPEN);
    // Path commands need an object to belong to.
    EXPECT_EQ(vvg_lineto(0, 0), VVG_ENOBUILD);
    EXPECT_EQ(vvg_arc(10, 10, 5, 5, 0, 90), VVG_ENOBUILD);
    EXPECT_EQ(vvg_changevoh(path_object()), VVG_ENOBUILD);
}

TEST_F(Builder, AnObjectAcrossTheBlocksGrowthStaysWhole)
{
    ASSERT_EQ(vvg_alloc(), 0);
    VOH v = path_object();
    v.lrdef.red = 7;
    vvg_addnew(v);
    constexpr int kLines = 12000;  // 72,000 bytes of path
    vvg_moveto(0, 0);
    for (int i = 1; i <= kLines; ++i)
        ASSERT_EQ(vvg_lineto(int16_t(i % 16385), int16_t(i % 2 ? 16384 : 0)), 0);
    v.ardef.green = 9;
    // The header is replaced after the block has grown: red must survive from the first template
    // through v, and the path length must not be taken from v.
    ASSERT_EQ(vvg_changevoh(v), 0);
    ASSERT_EQ(vvg_eod(), 0);
    const Words w = finished();
    VOH h;
    std::memcpy(&h, w.data(), sizeof h);
    // Three words for the move, three for each line and one VVG_PEND make 36,004 words, or 72,008
    // bytes after the header. VVG_LEND isn't part of the object.
    EXPECT_EQ(h.nxtoff, sizeof h + 2u * (3 + 3 * kLines + 1));
    EXPECT_EQ(h.lrdef.red, 7);
    EXPECT_EQ(h.ardef.green, 9);
    EXPECT_EQ(h.width, 12000);
    const int16_t* p = w.data() + sizeof h / 2 + 3;
    for (int i = 1; i <= kLines; ++i, p += 3) {
        ASSERT_EQ(p[0], VVG_LINE) << i;
        // The box is 12000 wide, so x is i * 16384 / 12000 rounded to the nearest: 1 stays 1
        // (1.37) and 2 becomes 3 (2.73). The box is 16384 high, so y comes back unchanged.
        ASSERT_EQ(p[1], int16_t(int64_t(i) * 16384 / 12000 + ((int64_t(i) * 16384 % 12000) * 2 >= 12000))) << i;
        ASSERT_EQ(p[2], i % 2 ? 16384 : 0) << i;
    }
    EXPECT_EQ(p[0], VVG_PEND);
    EXPECT_EQ(p[1], VVG_LEND);
}

}  // namespace
