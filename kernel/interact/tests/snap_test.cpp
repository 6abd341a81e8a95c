// Snapping a box onto the grid, help lines, column guides and frame edges of a single page and of
// both halves of a spread.

#include <gtest/gtest.h>

#include <vector>

#include "../../store/tests/doc_fixture.h"

namespace {

using namespace vxt;

constexpr int32_t mm = 10000;

class Snap : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        const int32_t fplo = make_layout(1);  // A4
        grid = make(RK_PLO, 2);
        const int32_t master = make_master(-1, make_subpage(), fplo);
        link(grid, master);
        sub = make_subpage();
        make_page(-1, master, sub);

        const int32_t msub = make_subpage();
        const int32_t lmaster = make_master(0, msub, fplo);
        const int32_t rmaster = make_master(1, msub, fplo);
        lgrid = make(RK_PLO, 2);
        rgrid = make(RK_PLO, 2);
        link(lgrid, lmaster);
        link(rgrid, rmaster);
        spread = make_subpage();
        make_page(0, lmaster, spread);
        make_page(1, rmaster, spread);
        lone_left = make_subpage();
        make_page(0, lmaster, lone_left);
    }

    // Help lines behind the layout: ys (the first run) are positions for y, xs for x.
    static void lines(int32_t plo, const std::vector<int32_t>& ys, const std::vector<int32_t>& xs)
    {
        edit<PLO>(plo, [&](PLO& p) {
            p.nxlines = uint32_t(ys.size());
            p.nylines = uint32_t(xs.size());
        });
        std::vector<int32_t> all = ys;
        all.insert(all.end(), xs.begin(), xs.end());
        ASSERT_GE(emm_resz(plo, uint32_t(sizeof(PLO) + 4 * all.size()), nullptr), 0);
        if (!all.empty()) {
            ASSERT_EQ(emm_put(plo, sizeof(PLO), uint32_t(4 * all.size()), all.data()), 0);
        }
    }

    int32_t grid = 0, sub = 0, lgrid = 0, rgrid = 0, spread = 0, lone_left = 0;
};

struct Case {
    const char* name;
    uint32_t flags;
    uint16_t dir;
    CLR in;
    CLR out;
    int32_t result;
};

// frsxoff: the distance kept from other frames' edges.
void run(const Case& c, int32_t hspgh, int32_t hfrh = 0, int32_t frsxoff = 0)
{
    SCOPED_TRACE(c.name);
    SFPB s{c.in.x, c.in.y, c.in.w, c.in.h, frsxoff, 0, hfrh, c.flags, c.dir, 0x7F7F, 2, hspgh};
    EXPECT_EQ(fre_snap(&s), c.result);
    EXPECT_EQ((CLR{s.frx, s.fry, s.frw, s.frh}), c.out);
    EXPECT_EQ(s.dir, c.dir);
}

TEST_F(Snap, GridHelpLinesAndProportions)
{
    edit<PLO>(grid, [](PLO& p) {
        p.rwidth = p.rheight = 10 * mm;
    });
    // Help lines for x at 10.1 mm (too near for a right edge at 10 mm) and 150 mm, for y at 250 mm.
    lines(grid, {250 * mm}, {101000, 150 * mm});
    const uint16_t R = FED_RIGHT, L = FED_LEFT, B = FED_BOTTOM, P = FED_KEEPPROP;
    const Case cases[] = {
        // The right edge (19 mm) is nearer to 20 mm than the left edge to 10 mm; y has no bits.
        {"grid example", 0x1, 0, {14 * mm, 7 * mm, 5 * mm, 5 * mm}, {15 * mm, 7 * mm, 5 * mm, 5 * mm}, 2},
        {"grid, each axis its nearer corner", 0x3, 0, {12 * mm, 7 * mm, 5 * mm, 5 * mm}, {10 * mm, 5 * mm, 5 * mm, 5 * mm}, 1},
        {"help lines however far", 0xC, 0, {100 * mm, 7 * mm, 0, 0}, {150 * mm, 250 * mm, 0, 0}, 0},
        // 10.1 mm would leave 0.1 mm: the next target to the right is taken.
        {"right edge passes over a too near target", 0x4, R, {10 * mm, 0, 5 * mm, 5 * mm},
         {10 * mm, 0, 140 * mm, 5 * mm}, 2},
        {"left edge onto the nearest", 0x4, L, {12 * mm, 0, 30 * mm, 5 * mm}, {101000, 0, 319000, 5 * mm}, 1},
        {"a left edge without x bits stays", 0x2, L, {12 * mm, 1 * mm, 30 * mm, 5 * mm},
         {12 * mm, 1 * mm, 30 * mm, 5 * mm}, 1},
        // 26 mm goes to 30 (+4), 18 to 20 (+2): the width follows the height, 16 x 10/8 = 20.
        {"proportional", 0x3, R | B | P, {10 * mm, 10 * mm, 16 * mm, 8 * mm}, {10 * mm, 10 * mm, 20 * mm, 10 * mm}, 2},
        {"proportional below 0.1 mm", 0x3, R | B | P, {10 * mm, 10 * mm, 999, 9 * mm}, {10 * mm, 10 * mm, 999, 9 * mm},
         FRE_NOSNAP},
    };
    for (const Case& c : cases)
        run(c, sub);

    // With nothing to the right of the too near target the edge stays.
    lines(grid, {}, {101000});
    run({"right edge with nothing further", 0x4, R, {10 * mm, 0, 5 * mm, 5 * mm}, {10 * mm, 0, 5 * mm, 5 * mm}, 0},
        sub);
}

TEST_F(Snap, OtherFramesEdgesButNotItsOwn)
{
    const int32_t self = make_frame(sub, 100 * mm, 10 * mm, 20 * mm, 20 * mm, RK_BMH);
    make_frame(sub, 40 * mm, 10 * mm, 10 * mm, 10 * mm, RK_BMH);
    // Moved to 101 mm: its own edges (98 and 122 mm with a distance of 2 mm) are the nearest
    // targets; the other frame's are 38 and 52 mm.
    const Case own{"own edges", 0x800000, 0, {101 * mm, 10 * mm, 20 * mm, 20 * mm}, {102 * mm, 10 * mm, 20 * mm, 20 * mm}, 2};
    const Case other{"the other frame", 0x800000, 0, {101 * mm, 10 * mm, 20 * mm, 20 * mm},
                     {52 * mm, 10 * mm, 20 * mm, 20 * mm}, 1};
    run(own, sub, 0, 2 * mm);
    run(other, sub, self, 2 * mm);
}

TEST_F(Snap, LeftHalfOfASpreadIsMirrored)
{
    // One column: the left page's margins count from the spine, the right page has a help line.
    edit<PLO>(lgrid, [](PLO& p) {
        p.mncol = 1;
        p.lmarg = 20 * mm;
        p.rmarg = 10 * mm;
    });
    lines(rgrid, {}, {12 * mm});
    const Case cases[] = {
        // Its right edge lands 20 mm left of the spine.
        {"wholly on the left", 0x4, 0, {-25 * mm, 0, 3 * mm, 3 * mm}, {-23 * mm, 0, 3 * mm, 3 * mm}, 0},
        {"on the right", 0x4, 0, {11 * mm, 0, 3 * mm, 3 * mm}, {12 * mm, 0, 3 * mm, 3 * mm}, 0},
    };
    for (const Case& c : cases)
        run(c, spread);
    // Across the spine the half whose edge moves less wins: the left edge to the spine (3 mm) or
    // the right edge to a help line 12 mm (5 mm) or 8 mm (1 mm) right of it.
    run({"across, the left edge", 0x4, 0, {-3 * mm, 0, 10 * mm, 3 * mm}, {0, 0, 10 * mm, 3 * mm}, 0}, spread);
    lines(rgrid, {}, {8 * mm});
    run({"across, the right edge", 0x4, 0, {-3 * mm, 0, 10 * mm, 3 * mm}, {-2 * mm, 0, 10 * mm, 3 * mm}, 0}, spread);
    // A left page alone; its right edge is named as on the page.
    run({"a lone left page", 0x4, FED_RIGHT, {-25 * mm, 0, 3 * mm, 3 * mm}, {-25 * mm, 0, 5 * mm, 3 * mm}, 2}, lone_left);
}

}  // namespace
