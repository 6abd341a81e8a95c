// Merging master pages and layout pages: master entries as a resource list of single pages or
// left/right pairs, the sides of pages, single and facing pages reconciled with the user, and
// layout pages inserted so that left and right pages keep alternating.

#include <ostream>
#include <string>
#include <vector>

#include "../../runtime/seam.h"
#include "defaults.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

using namespace vxt;
using Handles = std::vector<int32_t>;

// The alerts shown, each answered with the next of g_answers (then with its default button).
std::vector<int> g_shown;
std::vector<int16_t> g_answers;

int16_t answer_alert(const vxk_seam::AlertView& a)
{
    g_shown.push_back(a.n);
    if (g_answers.empty())
        return static_cast<int16_t>(a.defid);
    int16_t b = g_answers.front();
    g_answers.erase(g_answers.begin());
    return b;
}

constexpr int16_t kLeft = 1, kRight = 2, kYes = 1, kModify = 1, kInsert = 2, kCancel = 3;

// The "Name Conflict" form of masters with the same name answers its default button.
void press_default(void*, const VxDialogInfo* info)
{
    const LRESULT def = SendMessageA(info->hwnd, DM_GETDEFID, 0, 0);
    vxwin_dialog_press(info->hwnd, LOWORD(def));
}

class Pages : public DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        g_shown.clear();
        g_answers.clear();
        vxk_seam::set_alert_hook(answer_alert);
        vxwin_reset();
        vxwin_set_dialog_hook(press_default, nullptr);
        // Master pages merge under Replace: merged pages take the target's masters of that name.
        mm()->memo[3][0] = 1;
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        vxwin_reset();
        DefaultsTest::TearDown();
    }

    DOC doc(int32_t h) { return read_rec<DOC>(h); }

    // A document whose layout pages have the sides in `sides` (L left, R right, S single), a left
    // page sharing its sub-page with the right page after it. Facing documents have a master pair.
    // Pages use the masters of document `masters_of` when given. Each page carries a picture
    // frame 1000 units from its own left edge.
    int32_t document(const std::string& sides, int32_t masters_of = 0)
    {
        const bool facing = sides.find('S') == std::string::npos;
        mm()->flags = facing ? mm()->flags | MMPB_DOUBLEPAGES : mm()->flags & ~MMPB_DOUBLEPAGES;
        int32_t h = 0;
        EXPECT_EQ(dom_crdoc(&h, nullptr), 0);
        DOC d = doc(h);
        for (int32_t p : Doc::list(d.lpglst)) {
            EXPECT_GE(dsm_unlink(p, d.lpglst), 0);
            EXPECT_EQ(dsm_odelete(p), 0);
        }
        Handles masters = Doc::list(masters_of ? doc(masters_of).mpglst : d.mpglst);
        int32_t pending = 0;
        for (char c : sides) {
            const int32_t side = c == 'L' ? 0 : c == 'R' ? 1 : -1;
            int32_t sub = side == 1 ? pending : 0, p = 0;
            EXPECT_EQ(dom_crpgh(0, side, &p, &sub, masters[side < 0 ? 0 : side], 0, nullptr, nullptr), 0);
            link(p, d.lpglst);
            make_frame(sub, side == 0 ? 1000 - int32_t(kA4W) : 1000, 0, 500, 500, RK_BMH);
            pending = side == 0 ? sub : 0;
        }
        return h;
    }

    Handles pages(int32_t hdoc) { return Doc::list(doc(hdoc).lpglst); }

    std::string sides(int32_t hdoc)
    {
        std::string s;
        for (int32_t p : pages(hdoc))
            s += page(p).mpidx == 0 ? 'L' : page(p).mpidx == 1 ? 'R' : 'S';
        return s;
    }

    // Left and right pages alternate, each left page sharing its sub-page with the right one after
    // it, and every page shows the master of its side from the document's list.
    void expect_consistent(int32_t hdoc)
    {
        Handles ps = pages(hdoc), ms = Doc::list(doc(hdoc).mpglst);
        for (size_t i = 0; i < ps.size(); ++i) {
            SCOPED_TRACE(i);
            PGH p = page(ps[i]);
            bool known = false;
            for (int32_t m : ms)
                known = known || same(m, p.hmpg);
            EXPECT_TRUE(known) << "master outside the document's list";
            EXPECT_EQ(page(p.hmpg).mpidx, p.mpidx);
            EXPECT_EQ(p.hd.stype, p.mpidx == -1 ? 1 : 3);
            if (p.mpidx == -1 || i + 1 == ps.size())
                continue;
            PGH next = page(ps[i + 1]);
            EXPECT_NE(next.mpidx, p.mpidx);
            EXPECT_EQ(same(first_sub(ps[i]), first_sub(ps[i + 1])), p.mpidx == 0);
        }
    }

    // Whether the handles of `part` appear in `all` in their order.
    static bool in_order(const Handles& part, const Handles& all)
    {
        size_t j = 0;
        for (int32_t h : all)
            if (j < part.size() && same(h, part[j]))
                ++j;
        return j == part.size();
    }
};

// ---- master entries ----

TEST_F(Pages, MasterPairsAsAResourceList)
{
    int32_t hdoc = document("RLR");
    DOC d = doc(hdoc);
    for (const char* name : {"Chapter", "Index"}) {
        int32_t sub = 0, left = 0, right = 0;
        ASSERT_EQ(dom_crpgh(1, 0, &left, &sub, 0, 0, name, nullptr), 0);
        PGH lp = page(left);
        ASSERT_EQ(dom_crpgh(1, 1, &right, &sub, lp.loc, lp.hmpg, name, nullptr), 0);
        link(left, d.mpglst);
        link(right, d.mpglst);
    }
    Handles ms = Doc::list(d.mpglst);
    ASSERT_EQ(ms.size(), 6u);
    uint32_t n = 0;
    ASSERT_EQ(mpg_npages(d.mpglst, &n), 0);
    EXPECT_EQ(n, 3u);
    int16_t db = 0;
    ASSERT_EQ(mpg_dbstat(ms[1], &db), 0);
    EXPECT_EQ(db, 1);

    char name[260];
    ASSERT_EQ(mpg_getname(d.mpglst, 1, name), 0);
    EXPECT_STREQ(name, "Chapter");
    char renamed[] = "Chapter Opening";
    ASSERT_EQ(mpg_setname(d.mpglst, 1, renamed), 0);
    ASSERT_EQ(mpg_getname(d.mpglst, 1, name), 0);
    EXPECT_STREQ(name, "Chapter Opening");
    EXPECT_EQ(mpg_getname(d.mpglst, 3, name), -19);

    edit<GSH>(ms[4], [](GSH& g) { g.gstat |= 0x20; });
    int16_t sel = 0;
    ASSERT_EQ(mpg_select(d.mpglst, 2, &sel), 0);
    EXPECT_EQ(sel, 1);
    ASSERT_EQ(mpg_select(d.mpglst, 1, &sel), 0);
    EXPECT_EQ(sel, 0);

    // Copying an entry links both pages; deleting it unlinks both, and pages owned by nothing go.
    int32_t other = make(RK_GSL, 0);
    ASSERT_EQ(mpg_copy(d.mpglst, 2, other), 0);
    EXPECT_EQ(Doc::list(other), (Handles{ms[4] | 2, ms[5] | 2}));
    ASSERT_EQ(mpg_delete(d.mpglst, 2), 0);
    EXPECT_EQ(Doc::list(d.mpglst).size(), 4u);
    EXPECT_TRUE(alive(ms[4]));
    ASSERT_EQ(mpg_delete(other, 0), 0);
    EXPECT_FALSE(alive(ms[4]));
    EXPECT_FALSE(alive(ms[5]));

    // The pages use only the first pair: the second goes as unused.
    ASSERT_EQ(mrg_unused(3, d.mpglst, hdoc), 0);
    EXPECT_EQ(Doc::list(d.mpglst), (Handles{ms[0] | 2, ms[1] | 2}));
    EXPECT_FALSE(alive(ms[2]));
    expect_consistent(hdoc);
}

TEST_F(Pages, SidesOfPages)
{
    int32_t hdoc = document("RLR");
    int32_t lpg = doc(hdoc).lpglst;
    struct {
        int32_t idx;
        int16_t side;
    } const cases[] = {{-1, -1}, {0, 1}, {1, 0}, {2, 1}, {3, -1}};
    for (const auto& c : cases) {
        int16_t s = 7;
        EXPECT_EQ(pgdb_pos(lpg, c.idx, &s), 0) << c.idx;
        EXPECT_EQ(uint16_t(s), uint16_t(c.side)) << c.idx;
    }
    // Without a current document there is no list to ask.
    int16_t s;
    EXPECT_EQ(pgdb_pos(0, 0, &s), -21);
}

TEST_F(Pages, SourceMastersTakeTheTargetsPageFormat)
{
    int32_t dst = document("SS"), src = document("SS");
    int32_t tfplo = page(Doc::list(doc(dst).mpglst)[0]).hmpg;
    int32_t sm = Doc::list(doc(src).mpglst)[0], sfplo = page(sm).hmpg;
    ASSERT_FALSE(same(tfplo, sfplo));
    ASSERT_EQ(mrg_fplo(dst, src), 0);
    EXPECT_TRUE(same(page(sm).hmpg, tfplo));
    EXPECT_FALSE(alive(sfplo));
}

// ---- single and facing pages ----

TEST_F(Pages, FacingDocumentIntoSingleSidedAtStartMiddleAndEnd)
{
    for (int32_t ipos : {0, 1, 3}) {
        SCOPED_TRACE(ipos);
        g_shown.clear();
        int32_t dst = document("SSS"), src = document("RLRL");
        // Ink is the target's colour 1 and the source's colour 0.
        for (const char* name : {"Paper", "Ink"})
            link(named(RK_FST, sizeof(FST), name), doc(dst).fstlst);
        link(named(RK_FST, sizeof(FST), "Ink"), doc(src).fstlst);
        mm()->memo[17][0] = 1;
        Handles before = pages(dst), merged = pages(src);
        int32_t ink = make_frame(first_sub(merged[1]), 2000 - int32_t(kA4W), 0, 100, 100, RK_LIF);
        edit<LIF>(data_of(ink), [](LIF& l) { l.lrast = rdef(0x10, 0, 0, 0); });
        g_answers = {kYes};

        ASSERT_EQ(mrg_doc(1, dst, src, 0, ipos), 0);
        EXPECT_EQ(g_shown, (std::vector<int>{145}));
        EXPECT_EQ(sides(dst), "SSSSSSS");
        Handles now = pages(dst);
        EXPECT_EQ(Handles(now.begin() + ipos, now.begin() + ipos + 4), merged);
        EXPECT_TRUE(in_order(before, now));
        // One master, the target's; the source's went with the source tree.
        EXPECT_EQ(Doc::list(doc(dst).mpglst).size(), 1u);
        expect_consistent(dst);
        EXPECT_FALSE(alive(src));
        // Every page has a sub-page of its own with its frame at its own coordinates.
        for (size_t i = 0; i < now.size(); ++i) {
            for (size_t j = i + 1; j < now.size(); ++j)
                EXPECT_FALSE(same(first_sub(now[i]), first_sub(now[j])));
        }
        for (int32_t p : merged) {
            Handles frames = inline_list(first_sub(p));
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frame(frames.back()).xpos, frames.back() == ink ? 2000 : 1000);
        }
        // The frame's colour is the target's Ink.
        EXPECT_EQ(read_rec<LIF>(data_of(ink)).lrast.blue, 1);
        EXPECT_EQ(Doc::list(doc(dst).fstlst).size(), 2u);
    }
}

TEST_F(Pages, SingleSidedDocumentIntoFacing)
{
    struct {
        int16_t answer;
        int32_t result;
        std::vector<int> alerts;
        std::string sides;
    } const cases[] = {
        {kRight, 0, {144, 146}, "RLRLRL"},  // the merged pages start right after a right page
        {kLeft, 0, {144}, "RLRLRL"},
        {kCancel, MRG_CANCEL, {144}, "RLR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        g_shown.clear();
        g_answers = {c.answer};
        int32_t dst = document("RLR"), src = document("SSS");
        Handles merged = pages(src);
        EXPECT_EQ(mrg_doc(1, dst, src, 0, 3), c.result);
        EXPECT_EQ(g_shown, c.alerts);
        EXPECT_EQ(sides(dst), c.sides);
        expect_consistent(dst);
        EXPECT_FALSE(alive(src));
        if (c.result == 0) {
            EXPECT_TRUE(in_order(merged, pages(dst)));
            EXPECT_EQ(Doc::list(doc(dst).mpglst).size(), 2u);
        }
    }
    // Facing pages into single pages may be refused too.
    g_shown.clear();
    g_answers = {2};
    int32_t dst = document("SS"), src = document("RL");
    EXPECT_EQ(mrg_doc(2, dst, src, 0, 0), MRG_CANCEL);
    EXPECT_EQ(g_shown, (std::vector<int>{145}));
    EXPECT_EQ(sides(dst), "SS");
}

// ---- inserting into facing documents ----

struct Insertion {
    const char* target;
    const char* source;
    int32_t ipos;
    int16_t answer;  // to alert 146; 0: not shown
    const char* result;
};

void PrintTo(const Insertion& c, std::ostream* os)
{
    *os << c.source << " into " << c.target << " at " << c.ipos << ", answer " << c.answer;
}

class InsertionTable : public Pages, public testing::WithParamInterface<Insertion> {};

TEST_P(InsertionTable, KeepsLeftAndRightAlternating)
{
    const Insertion& c = GetParam();
    int32_t dst = document(c.target);
    int32_t src = document(c.source, dst);
    Handles merged = pages(src);
    if (c.answer)
        g_answers = {c.answer};
    ASSERT_EQ(mrg_pglst(dst, src, c.ipos), 0);
    EXPECT_EQ(g_shown, c.answer ? std::vector<int>{146} : std::vector<int>{});
    EXPECT_EQ(sides(dst), c.result);
    EXPECT_TRUE(in_order(merged, pages(dst)));
    EXPECT_TRUE(pages(src).empty());
    expect_consistent(dst);
}

// Target "RLR": at 0 the source should start right (A = 1), at 1 left (B = 1), at 2 right inside
// a spread, at 3 left. Target "LRL": at 0 left (A = 0), at 3 right (B = 0).
INSTANTIATE_TEST_SUITE_P(Merge, InsertionTable,
                         testing::Values(
                             // first left, last right
                             Insertion{"RLR", "LR", 1, 0, "RLRLR"}, Insertion{"RLR", "LR", 0, kModify, "RLRLR"},
                             Insertion{"RLR", "LR", 0, kInsert, "LRLRLR"}, Insertion{"RLR", "LR", 2, kModify, "RLRLR"},
                             Insertion{"RLR", "LR", 3, 0, "RLRLR"},
                             // first right, last left
                             Insertion{"RLR", "RL", 1, kModify, "RLRLR"}, Insertion{"RLR", "RL", 1, kInsert, "RLRLRLR"},
                             Insertion{"RLR", "RL", 0, 0, "RLRLR"}, Insertion{"RLR", "RL", 2, 0, "RLRLR"},
                             // first and last right
                             Insertion{"LRL", "RLR", 0, 0, "RLRLRL"}, Insertion{"RLR", "RLR", 1, kModify, "RLRLRL"},
                             Insertion{"RLR", "RLR", 1, kInsert, "RLRLRLR"}, Insertion{"RLR", "RLR", 0, kModify, "LRLRLR"},
                             Insertion{"RLR", "RLR", 2, kModify, "RLRLRL"}, Insertion{"LRL", "RLR", 3, 0, "LRLRLR"},
                             // first and last left
                             Insertion{"LRL", "LRL", 0, kModify, "RLRLRL"}, Insertion{"LRL", "LRL", 0, kInsert, "LRLRLRL"},
                             Insertion{"RLR", "LRL", 3, 0, "RLRLRL"}, Insertion{"RLR", "LRL", 1, kModify, "LRLRLR"},
                             Insertion{"RLR", "LRL", 1, kInsert, "RLRLRLR"},
                             Insertion{"RLR", "LRL", 0, 0, "LRLRLR"}, Insertion{"LRL", "LRL", 3, kModify, "LRLRLR"},
                             Insertion{"RLR", "LRL", 2, kModify, "RLRLRL"}));

TEST_F(Pages, CancelledInsertionLeavesBothDocuments)
{
    int32_t dst = document("RLR");
    int32_t src = document("LR", dst);
    g_answers = {kCancel};
    EXPECT_EQ(mrg_pglst(dst, src, 0), MRG_CANCEL);
    EXPECT_EQ(sides(dst), "RLR");
    EXPECT_EQ(sides(src), "LR");
    EXPECT_EQ(mrg_pglst(dst, src, 4), -19);
}

}  // namespace
