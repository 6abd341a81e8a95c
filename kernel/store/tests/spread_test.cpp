// Spreads: splitting, joining and shifting facing pages, and the sub-page lists behind them.

#include <vector>

#include "doc_fixture.h"

namespace {

using namespace vxt;
using Handles = std::vector<int32_t>;

bool same(int32_t a, int32_t b) {
    return (a >> 2) == (b >> 2);
}

// A double-sided document with an A4 master spread.
class Spreads : public DocTest {
protected:
    void SetUp() override {
        DocTest::SetUp();
        d = make_doc();
        int32_t fplo = make_layout(1);
        int32_t msub = make_subpage();
        ml = make_master(0, msub, fplo);
        mr = make_master(1, msub, fplo);
        d.add_master(ml);
        d.add_master(mr);
    }

    // A sub-page starting with its master frame.
    int32_t subpage() {
        int32_t s = make_subpage();
        make_frame(s, 0, 0, 1, 1, 0, 2);
        return s;
    }

    int32_t add_page(int32_t side, int32_t sub, int32_t master = 0) {
        int32_t p = make_page(side, master ? master : side == 1 ? mr : ml, sub);
        d.add_page(p);
        return p;
    }

    int32_t picture(int32_t sub, int32_t x, uint32_t w = 1000) {
        return make_frame(sub, x, 0, w, 1000, RK_BMH);
    }

    // A text frame whose text data carries the per-page marks 0x40 and 0x20.
    int32_t marked_text(int32_t sub, int32_t x) {
        int32_t f = make_frame(sub, x, 0, 1000, 1000, RK_FTX);
        edit<FTX>(data_of(f), [](FTX& t) { t.hd.sstat |= 0x60; });
        return f;
    }

    Doc d;
    int32_t ml = 0, mr = 0;
};

Handles slots_of(int32_t hsublst) {
    uint32_t size = 0;
    EXPECT_EQ(emm_size(hsublst, &size), 0);
    Handles v(size / 4);
    if (size) {
        EXPECT_EQ(emm_get(hsublst, 0, size, v.data()), 0);
    }
    return v;
}

TEST_F(Spreads, SplittingGivesEachSideItsFramesByTheirCentre) {
    int32_t s = subpage();
    int32_t master_frame = inline_list(s)[0];
    int32_t left_of_spine = picture(s, -1001, 2000);  // centre -1
    int32_t on_spine = picture(s, -1000, 2000);       // centre 0
    int32_t left = add_page(0, s), right = add_page(1, s);

    int32_t ls = 0, rs = 0;
    ASSERT_EQ(pgm_dbcut(d.lpg, 0, &ls, &rs), 0);
    EXPECT_EQ(rs, s);
    EXPECT_EQ(first_sub(left), ls);
    EXPECT_EQ(first_sub(right), s);

    Handles lframes = inline_list(ls);
    ASSERT_EQ(lframes.size(), 2u);
    EXPECT_EQ(frame(lframes[0]).hd.stype, 2) << "the left side gets a master frame of its own";
    EXPECT_NE(lframes[0], master_frame);
    EXPECT_EQ(lframes[1], left_of_spine);
    EXPECT_EQ(inline_list(s), (Handles{master_frame, on_spine}));
    for (int32_t f : lframes) EXPECT_TRUE(same(frame(f).hd.own, ls));
    EXPECT_TRUE(same(frame(on_spine).hd.own, s));
    // Spine coordinates and sides stay as they were.
    EXPECT_EQ(frame(left_of_spine).xpos, -1001);
    EXPECT_EQ(frame(on_spine).xpos, -1000);
    EXPECT_EQ(page(left).mpidx, 0);
    EXPECT_EQ(page(right).mpidx, 1);

    // Pages that do not share a sub-page are no spread to split.
    EXPECT_EQ(pgm_dbcut(d.lpg, 0, &ls, &rs), -20);
    EXPECT_EQ(pgm_dbcut(d.lpg, 1, &ls, &rs), -19);
}

TEST_F(Spreads, JoiningMovesTheLeftPageToSpineCoordinates) {
    int32_t s0 = subpage(), s1 = subpage();
    int32_t master0 = inline_list(s0)[0], master1 = inline_list(s1)[0];
    int32_t f0 = picture(s0, 100);
    int32_t group = make_frame(s0, 0, 0, 500, 500, 0, 3);
    int32_t member = make_frame(0, 10, 0, 100, 100, RK_BMH);
    link(member, group);
    int32_t t0 = marked_text(s0, 300);
    int32_t f1 = picture(s1, 200);
    int32_t t1 = marked_text(s1, 400);
    int32_t p0 = add_page(-1, s0, ml), p1 = add_page(-1, s1, mr);

    ASSERT_EQ(pgm_dbpaste(d.lpg, 0), 0);
    EXPECT_EQ(first_sub(p0), s0);
    EXPECT_EQ(first_sub(p1), s0);
    EXPECT_FALSE(alive(s1));
    EXPECT_FALSE(alive(master1));
    EXPECT_EQ(page(p0).hd.stype, 3);
    EXPECT_EQ(page(p0).mpidx, 0);
    EXPECT_EQ(page(p1).hd.stype, 3);
    EXPECT_EQ(page(p1).mpidx, 1);

    EXPECT_EQ(inline_list(s0), (Handles{master0, f0, group, t0, f1, t1}));
    const int32_t w = kA4W;
    EXPECT_EQ(frame(master0).xpos, 0) << "master frames stay";
    EXPECT_EQ(frame(f0).xpos, 100 - w);
    EXPECT_EQ(frame(group).xpos, -w);
    EXPECT_EQ(frame(member).xpos, 10 - w);
    EXPECT_EQ(frame(t0).xpos, 300 - w);
    EXPECT_EQ(frame(f1).xpos, 200);
    EXPECT_EQ(frame(t1).xpos, 400);
    for (int32_t f : {f0, group, t0, f1, t1}) EXPECT_TRUE(same(frame(f).hd.own, s0));

    // Sharing a sub-page, the left text keeps the mark 0x40 and the right one 0x20.
    EXPECT_EQ(read_rec<FTX>(data_of(t0)).hd.sstat & 0x60, 0x40);
    EXPECT_EQ(read_rec<FTX>(data_of(t1)).hd.sstat & 0x60, 0x20);
}

TEST_F(Spreads, InsertingBeforeTheFirstSpreadMakesALoneRightPage) {
    int32_t s = subpage();
    int32_t master_frame = inline_list(s)[0];
    int32_t on_left = picture(s, -1500000);
    int32_t on_right = picture(s, 300000);
    int32_t p0 = add_page(0, s), p1 = add_page(1, s);

    ASSERT_EQ(pgm_sublshift(d.lpg, d.mpg, -1, -1), 0);
    const int32_t w = kA4W;
    int32_t s0 = first_sub(p0);
    EXPECT_NE(s0, s);
    EXPECT_EQ(page(p0).mpidx, 1);
    Handles f0 = inline_list(s0);
    ASSERT_EQ(f0.size(), 2u);
    EXPECT_EQ(frame(f0[0]).hd.stype, 2) << "the new sub-page has its master frame";
    EXPECT_EQ(f0[1], on_left);
    EXPECT_EQ(frame(on_left).xpos, -1500000 + w);
    EXPECT_TRUE(same(frame(on_left).hd.own, s0));

    EXPECT_EQ(first_sub(p1), s);
    EXPECT_EQ(page(p1).mpidx, 0);
    EXPECT_EQ(inline_list(s), (Handles{master_frame, on_right}));
    EXPECT_EQ(frame(on_right).xpos, 300000 - w);
    EXPECT_EQ(frame(master_frame).xpos, 0);

    // Each page now takes the master of its new side.
    EXPECT_EQ(page(p0).hmpg, mr);
    EXPECT_EQ(page(p1).hmpg, ml);
}

TEST_F(Spreads, SubPageListsHoldEverySubPageTheirRangeHas) {
    Handles subs;
    for (int i = 0; i < 4; ++i) {
        subs.push_back(subpage());
        add_page(-1, subs.back());
    }
    // Four single pages have four sub-pages, though a list of spreads would need three slots.
    int32_t h = 0;
    ASSERT_EQ(pgm_crsublst(d.lpg, 2, 0, 3, &h), 0);
    ASSERT_NE(h, 0);
    Handles slots = slots_of(h);
    ASSERT_GE(slots.size(), 4u);
    EXPECT_EQ(Handles(slots.begin(), slots.begin() + 4), subs);
    EXPECT_EQ(pgm_subsort(h, 3), PGM_EMODE);

    // Mode 0 puts a new empty sub-page before each one.
    ASSERT_EQ(pgm_crsublst(d.lpg, 0, 2, 3, &h), 0);
    slots = slots_of(h);
    ASSERT_GE(slots.size(), 4u);
    EXPECT_EQ(slots[1], subs[2]);
    EXPECT_EQ(slots[3], subs[3]);
    EXPECT_TRUE(inline_list(slots[0]).empty());
    EXPECT_TRUE(inline_list(slots[2]).empty());

    // An empty range makes no list; a range past the pages is refused.
    ASSERT_EQ(pgm_crsublst(d.lpg, 1, 2, 1, &h), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(pgm_crsublst(d.lpg, 1, 0, 4, &h), -19);
}

TEST_F(Spreads, MasterPairsBecomeSingleMasters) {
    int32_t a = add_page(1, subpage());
    int32_t s = subpage();
    int32_t b = add_page(0, s), c = add_page(1, s);

    ASSERT_EQ(pgm_mpgref(0, d.lpg, 0, -1, d.mpg, 0), 0);
    EXPECT_EQ(d.masters(), (Handles{mr}));
    EXPECT_FALSE(alive(ml));
    EXPECT_EQ(page(mr).hd.stype, 1);
    EXPECT_EQ(page(mr).mpidx, -1);
    for (int32_t p : {a, b, c}) EXPECT_EQ(page(p).hmpg, mr);
}

TEST_F(Spreads, SingleMastersBecomePairs) {
    Doc single = make_doc();
    int32_t fplo = make_layout(1);
    Handles rights, pages;
    for (int i = 0; i < 2; ++i) {
        int32_t m = make_master(-1, make_subpage(), fplo);
        link(make(RK_PLO, 2), m);
        single.add_master(m);
        rights.push_back(m);
    }
    for (int32_t m : {rights[0], rights[0], rights[1]}) {
        int32_t p = make_page(-1, m, subpage());
        single.add_page(p);
        pages.push_back(p);
    }

    ASSERT_EQ(pgm_mpgref(1, single.lpg, 0, -1, single.mpg, 0), 0);
    Handles masters = single.masters();
    ASSERT_EQ(masters.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        int32_t left = masters[2 * i], right = masters[2 * i + 1];
        EXPECT_EQ(right, rights[i]);
        EXPECT_EQ(page(right).hd.stype, 3);
        EXPECT_EQ(page(right).mpidx, 1);
        EXPECT_EQ(page(left).hd.stype, 3);
        EXPECT_EQ(page(left).mpidx, 0);
        EXPECT_EQ(page(left).hd.sstat, 0xC0);
        // The new left side shares its right side's sub-page and both layouts.
        EXPECT_TRUE(same(first_sub(left), first_sub(right)));
        EXPECT_TRUE(same(page(left).loc, page(right).loc));
        EXPECT_TRUE(same(page(left).hmpg, page(right).hmpg));
    }
    // Every other page, from the first, goes to the left master of its pair.
    EXPECT_TRUE(same(page(pages[0]).hmpg, masters[0]));
    EXPECT_TRUE(same(page(pages[1]).hmpg, masters[1]));
    EXPECT_TRUE(same(page(pages[2]).hmpg, masters[2]));
}

TEST_F(Spreads, MissingPartnersAreInserted) {
    int32_t sa = subpage(), sb = subpage();
    int32_t a = add_page(0, sa), b = add_page(1, sb);
    add_page(0, subpage());
    // A left page that is not the last gets its right side behind it, on the right master.
    ASSERT_EQ(pgm_inspgh(d.doc, 0), 1);
    Handles pages = d.pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], a);
    const int32_t ra = pages[1];
    EXPECT_EQ(page(ra).hd.stype, 3);
    EXPECT_EQ(page(ra).mpidx, 1);
    EXPECT_EQ(page(ra).hd.sstat, 0x40);
    EXPECT_TRUE(same(page(ra).hmpg, mr));
    EXPECT_TRUE(same(first_sub(ra), sa));
    EXPECT_EQ(owners(sa).size(), 2u);
    // A right page that is not the first gets its left side before it.
    ASSERT_EQ(pgm_inspgh(d.doc, 2), 1);
    pages = d.pages();
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[3], b);
    EXPECT_EQ(page(pages[2]).mpidx, 0);
    EXPECT_TRUE(same(page(pages[2]).hmpg, ml));
    EXPECT_TRUE(same(first_sub(pages[2]), sb));
}

TEST_F(Spreads, LonePagesAtTheEndsNeedNoPartner) {
    add_page(1, subpage());
    int32_t s = subpage();
    add_page(0, s);
    add_page(1, s);
    add_page(0, subpage());
    EXPECT_EQ(pgm_inspgh(d.doc, 0), 0);
    EXPECT_EQ(pgm_inspgh(d.doc, 3), 0);
    EXPECT_EQ(pgm_inspgh(d.doc, 4), 0);
    EXPECT_EQ(d.pages().size(), 4u);
}

TEST_F(Spreads, TheCurrentDocumentsListsNeedAnOpenDocument) {
    int32_t s = subpage();
    add_page(0, s);
    add_page(1, s);
    int32_t h = 0;
    EXPECT_EQ(pgm_crsublst(0, 1, 0, 1, &h), -21);
    EXPECT_EQ(pgm_dbpaste(0, 0), -21);
    EXPECT_EQ(pgm_inspgh(0, 0), -21);
    EXPECT_EQ(pgm_sublshift(d.lpg, 0, 0, 1), -21);
}

}  // namespace
