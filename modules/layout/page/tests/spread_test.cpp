// What the page commands share: page ranges clamped as typed, the pages of the current spread, a
// copy of one side of a spread, and open text chains joined from page to page.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "page.h"
#include "runtime/tests/deskdoc.h"
#include "store/tests/doc_fixture.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/pages.h"
#include "vxk/store.h"

namespace {

TEST(PageRange, RangesAreClampedIntoTheDocument)
{
    const struct {
        int32_t from, to;
        int32_t want_from, want_to;
        int16_t answer;
    } cases[] = {
        {0, 5, 1, 5, 0}, {7, 3, 7, 7, 0}, {4, 12, 4, 10, 0}, {2, 9, 2, 9, 1}, {-3, 0, 1, 1, 0},
        {11, 12, 10, 10, 0}, {5, 2, 5, 5, 0}, {10, 10, 10, 10, 1},
    };
    for (const auto& c : cases) {
        int32_t from = c.from, to = c.to;
        EXPECT_EQ(test_range(1, 10, &from, &to), c.answer) << c.from << ".." << c.to;
        EXPECT_EQ(from, c.want_from) << c.from << ".." << c.to;
        EXPECT_EQ(to, c.want_to) << c.from << ".." << c.to;
    }
}

class Spreads : public deskdoc::DocWindowTest {
protected:
    // A facing document: page 1 a right page of its own, pages 2 and 3 one spread sharing `sub`.
    int32_t facing_doc()
    {
        mm()->flags |= MMPB_DOUBLEPAGES;
        const int32_t h = open_doc("spread.vdk");
        mm()->flags &= ~MMPB_DOUBLEPAGES;
        DOC d{};
        EXPECT_EQ(emm_get(h, 0, sizeof d, &d), 0);
        lpglst = d.lpglst;
        EXPECT_EQ(dsm_lstsub(lpglst, 0, &right1), 0);
        master = vxt::page(right1).hmpg;
        for (int side : {0, 1}) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, side, &p, &sub, master, 0, nullptr, nullptr), 0);
            vxt::link(p, lpglst);
            (side ? right3 : left2) = p;
        }
        return h;
    }
    int32_t lpglst = 0, right1 = 0, left2 = 0, right3 = 0, sub = 0, master = 0;
};

TEST_F(Spreads, TheCurrentSpreadGivesItsPageNumbers)
{
    facing_doc();
    const struct {
        int32_t current, l, r;
    } cases[] = {{0, 1, 1}, {1, 2, 3}, {2, 2, 3}};
    for (const auto& c : cases) {
        ASSERT_EQ(pgm_sipgh(0, 0, c.current, nullptr, nullptr), 0);
        int32_t l = 0, r = 0;
        ASSERT_EQ(get_doubpgs(&l, &r), 0);
        EXPECT_EQ(std::make_pair(l, r), std::make_pair(c.l, c.r)) << "current " << c.current;
    }
    int32_t side = 9, s = 0;
    EXPECT_EQ(pgdb_pos(0, 2, &side, &s), 0);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(s, sub);
    EXPECT_EQ(pgdb_pos(0, 3, &side, nullptr), 0);
    EXPECT_EQ(side, -1);
    int16_t db = 0;
    EXPECT_EQ(pgdb_stat(0, &db), 0);
    EXPECT_EQ(db, 1);
}

// Frames whose centre lies right of the spine, and master frames, go with the right page.
TEST_F(Spreads, ACopyOfTheRightPageKeepsItsHalfOfTheSpread)
{
    facing_doc();
    struct F {
        int32_t x;
        uint32_t w;
        uint8_t stype;
        bool right;
    } frames[] = {{-500000, 200000, 1, false}, {100000, 200000, 1, true}, {-100000, 300000, 1, true},
                  {-300000, 200000, 1, false}, {-600000, 100000, 2, true}};
    // A new page's sub-page holds its master frame already.
    std::vector<int32_t> made = vxt::inline_list(sub);
    ASSERT_EQ(made.size(), 1u);
    const int32_t spine = vxt::frame(made[0]).xpos;
    for (const F& f : frames)
        made.push_back(vxt::make_frame(sub, f.x, 0, f.w, 100000, f.stype == 2 ? 0 : RK_RAF, f.stype));

    int32_t copy = 0, copysub = 0, pipes = 0, lplo = 0;
    ASSERT_EQ(new_copypage(right3, &copy, 0x10000 | CPT_PHYSICAL, &copysub, &pipes, 0, &lplo, nullptr), 0);
    ASSERT_EQ(dsm_pipe(pipes), 0);
    ASSERT_NE(copysub, 0);
    EXPECT_NE(copysub, sub);
    EXPECT_EQ(vxt::first_sub(copy), copysub);
    std::vector<int32_t> xs;
    for (int32_t f : vxt::inline_list(copysub))
        xs.push_back(vxt::frame(f).xpos);
    EXPECT_EQ(xs, (std::vector<int32_t>{spine, 100000, -100000, -600000}));
    // The copy refers to the same master page; the source keeps its spread whole.
    EXPECT_EQ(vxt::page(copy).hmpg, master);
    EXPECT_EQ(vxt::page(copy).mpidx, 1);
    EXPECT_EQ(vxt::first_sub(right3), sub);
    EXPECT_EQ(vxt::page(right3).hmpg, master);
    EXPECT_EQ(vxt::inline_list(sub), made);
    EXPECT_EQ(dsm_odelete(copy), 0);
}

// Without splitting, a copy of a left page takes the whole sub-page, and a second copy given that
// sub-page shares it.
TEST_F(Spreads, ACopyOfASpreadSharesOneSubPage)
{
    facing_doc();
    vxt::make_frame(sub, -500000, 0, 200000, 100000, RK_RAF);
    vxt::make_frame(sub, 300000, 0, 200000, 100000, RK_RAF);
    int32_t l = 0, r = 0, s = 0, pipes = 0;
    ASSERT_EQ(new_copypage(left2, &l, 0x10000 | CPT_PHYSICAL, &s, &pipes, 0, nullptr, nullptr), 0);
    ASSERT_EQ(new_copypage(right3, &r, 0x10000 | CPT_PHYSICAL, &s, &pipes, 1, nullptr, nullptr), 0);
    ASSERT_EQ(dsm_pipe(pipes), 0);
    EXPECT_EQ(vxt::first_sub(l), s);
    EXPECT_EQ(vxt::first_sub(r), s);
    EXPECT_EQ(vxt::inline_list(s).size(), vxt::inline_list(sub).size());
    EXPECT_EQ(vxt::owners(s), (std::vector<int32_t>{l, r}));
    EXPECT_EQ(vxt::owners(sub), (std::vector<int32_t>{left2, right3}));
    dsm_odelete(l);
    dsm_odelete(r);
}

class Chains : public deskdoc::DocWindowTest {
protected:
    // A text frame on sub-page s whose chain is open toward the previous page (from) and the next
    // (to).
    int32_t text_frame(int32_t s, bool from, bool to)
    {
        mm()->ftype = 0;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, 0, 0, 400000, 400000, nullptr), 0);
        vxt::link(f, s);
        set_open(f, from, to);
        return f;
    }
    static void set_open(int32_t f, bool from, bool to)
    {
        const int32_t ftx = vxt::data_of(f);
        vxt::edit<FTX>(ftx, [&](FTX& t) { t.hd.sstat = uint8_t((t.hd.sstat & ~0x60) | (from ? 0x40 : 0) | (to ? 0x20 : 0)); });
    }
    static int32_t next_of(int32_t f)
    {
        int32_t n = 0;
        const int32_t r = pip_next(f, &n, nullptr);
        return r == PIP_END ? 0 : n;
    }
};

// Pages 1 -> 2 -> 3: each page's open chains are found once; the second call takes page 2's from
// what the first found, so a change to page 2 in between is not seen.
TEST_F(Chains, OpenChainsJoinFromPageToPageScanningEachPageOnce)
{
    open_doc();
    const int32_t s1 = vxt::make_subpage(), s2 = vxt::make_subpage(), s3 = vxt::make_subpage();
    const int32_t a = text_frame(s1, false, true);
    const int32_t b = text_frame(s2, true, true);
    const int32_t c = text_frame(s3, true, false);
    const int32_t lone = text_frame(s3, false, false);
    ASSERT_EQ(pipe_dconnect(0, s1, 0), 0);
    ASSERT_EQ(pipe_dconnect(s1, s2, 0), 0);
    EXPECT_EQ(next_of(a), b);
    set_open(b, true, false);  // a fresh look at page 2 would find no open end
    ASSERT_EQ(pipe_dconnect(s2, s3, 0), 0);
    EXPECT_EQ(next_of(b), c);
    EXPECT_EQ(next_of(lone), 0);
    // A page without text frames ends the call quietly.
    const int32_t empty = vxt::make_subpage();
    EXPECT_EQ(pipe_dconnect(s3, empty, 0), 0);
}

}  // namespace
