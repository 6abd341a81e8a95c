// Frame iteration: frames by kind, subtype, protection and selection; the single frame; module
// data of a frame; the bulk walker into groups and content with its refusals; the frames that show
// one data object: on pages, in groups, anchored in texts and vector groups.

#include <algorithm>
#include <string>
#include <vector>

#include "../../runtime/seam.h"
#include "../../store/tests/doc_fixture.h"

namespace {

using namespace vxt;

struct Call {
    int32_t hfrh;
    uint32_t flags;
    int32_t hspgh;
};

std::vector<Call> walk(int32_t h, uint32_t flags)
{
    std::vector<Call> calls;
    EXPECT_EQ(fre_vcfunc(
                  h,
                  [](VCFPB* p) {
                      static_cast<std::vector<Call>*>(p->par)->push_back({p->hfrh | 2, p->flags, p->hspgh ? p->hspgh | 2 : 0});
                      return int32_t{0};
                  },
                  flags, &calls),
              0);
    return calls;
}

bool operator==(const Call& a, const Call& b) { return a.hfrh == b.hfrh && a.flags == b.flags && a.hspgh == b.hspgh; }

class Frames : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        sub1 = make_subpage();
        sub2 = make_subpage();
        link(sub1, make(RK_PGH));
        link(sub2, make(RK_PGH));
        a = make_frame(sub1, 0, 0, 10, 10, RK_BMH);
        grp = make_frame(sub2, 0, 0, 10, 10, 0, 3);
        b = make_frame(0, 0, 0, 10, 10, 0);
        link(b, grp);
        c = make_frame(0, 0, 0, 10, 10, 0);
        pic = data_of(a);
        link(pic, b);
        link(pic, c);
    }
    int32_t sub1 = 0, sub2 = 0, a = 0, grp = 0, b = 0, c = 0, pic = 0;
};

TEST_F(Frames, EveryFrameShowingTheDataThatLiesSomewhere)
{
    // A group holding a frame that shows the data is reported with it; a frame nowhere is not.
    const std::vector<Call> expect = {{a, 1, sub1}, {grp, 1, sub2}, {b, 1, 0}};
    std::vector<Call> got = walk(a, VCF_PAGES | VCF_CONTENT);
    EXPECT_EQ(got.size(), expect.size());
    for (const Call& e : expect)
        EXPECT_TRUE(std::count(got.begin(), got.end(), e) == 1) << e.hfrh;
    EXPECT_TRUE(walk(a, VCF_CONTENT).empty());
    // From the frame itself: only it, and what holds it.
    EXPECT_EQ(walk(b, VCF_PAGES | VCF_FRAME).size(), 2u);
    EXPECT_EQ(walk(a, VCF_PAGES | VCF_FRAME).size(), 1u);
    // A callback's answer ends the walk.
    EXPECT_EQ(fre_vcfunc(
                  a, [](VCFPB*) { return int32_t{3}; }, VCF_PAGES, nullptr),
              3);
    int16_t anchored = 9;
    for (int32_t f : {a, b, c}) {
        ASSERT_EQ(fre_anchored(f, &anchored), 0);
        EXPECT_EQ(anchored, 0);
    }
}

TEST_F(Frames, FramesInsideTextsAndVectorGroups)
{
    // A text frame on the first page whose text holds an anchored frame.
    int32_t t = make_frame(sub1, 0, 0, 10, 10, RK_FTX);
    int32_t txt = make(RK_TXT);
    link(txt, data_of(t));
    int32_t in_text = make_frame(0, 0, 0, 10, 10, RK_BMH);
    uint32_t idx;
    ASSERT_EQ(dsm_alink(in_text, txt, &idx), DSM_FIRST);
    // A vector group holding a frame, on no page.
    int32_t v = make_frame(0, 0, 0, 10, 10, RK_OGR);
    int32_t in_vector = make_frame(0, 0, 0, 10, 10, RK_BMH);
    ASSERT_EQ(dsm_alink(in_vector, data_of(v), &idx), DSM_FIRST);

    std::vector<Call> got = walk(data_of(in_text), VCF_PAGES | VCF_CONTENT);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE((got[0] == Call{in_text, 3, sub1}));
    EXPECT_EQ(walk(data_of(in_text), VCF_PAGES | VCF_CONTENT | VCF_NOCLIMB)[0].flags, 2u);
    got = walk(data_of(in_vector), VCF_PAGES);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(walk(data_of(in_vector), VCF_CONTENT).size(), 1u);
    int16_t anchored = 0;
    for (int32_t f : {in_text, in_vector}) {
        ASSERT_EQ(fre_anchored(f, &anchored), 0);
        EXPECT_EQ(anchored, 1);
    }
}

// ---- iteration ----

// A page (bottom to top): text frames of subtypes 0..3 (3 protected), a selected picture, a group
// of a text frame and a picture, a master frame, a page part of subtype 200, a module data object,
// and a selected text frame whose text holds an anchored picture.
class FrameList : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        alerts.clear();
        answer = 1;
        vxk_seam::set_alert_hook(record);
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
        sub = make_subpage();
        link(sub, make(RK_PGH));
        for (uint8_t st = 0; st < 4; ++st)
            t[st] = make_frame(sub, 0, 0, 10, 10, RK_FTX, 1, st);
        edit<GSH>(data_of(t[0]), [](GSH& g) { g.stype = 0; });  // made as 1
        set_gstat(t[3], FRH_PROTECTED);
        pic = make_frame(sub, 0, 0, 10, 10, RK_BMH);
        set_gstat(pic, FRH_SELECTED);
        grp = make_frame(sub, 0, 0, 10, 10, 0, 3);
        g1 = make_frame(0, 0, 0, 10, 10, RK_FTX);
        g2 = make_frame(0, 0, 0, 10, 10, RK_BMH);
        link(g1, grp);
        link(g2, grp);
        mst = make_frame(sub, 0, 0, 10, 10, 0, 2);
        ppa = make_frame(sub, 0, 0, 10, 10, RK_PPA, 1, 200);
        link(make(RK_XMD, 1), sub);
        t4 = make_frame(sub, 0, 0, 10, 10, RK_FTX);
        set_gstat(t4, FRH_SELECTED);
        int32_t txt = make(RK_TXT);
        link(txt, data_of(t4));
        anc = make_frame(0, 0, 0, 10, 10, RK_BMH);
        uint32_t idx;
        ASSERT_EQ(dsm_alink(anc, txt, &idx), DSM_FIRST);
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        set_mmpb()->flags = 0;
        DocTest::TearDown();
    }

    static void set_gstat(int32_t h, uint8_t bits)
    {
        edit<GSH>(h, [bits](GSH& g) { g.gstat |= bits; });
    }

    // The frames fre_next finds, top-down.
    std::vector<int32_t> found(uint16_t mask, int16_t sstate, int32_t list = 0)
    {
        std::vector<int32_t> v;
        int32_t idx = -1;
        FRD d;
        int32_t r;
        while ((r = fre_next(list ? list : sub, mask, sstate, &idx, &d)) == 0)
            v.push_back(d.hfrh | 2);
        EXPECT_EQ(r, FRE_NOFRAME);
        return v;
    }

    static int16_t record(const vxk_seam::AlertView& a)
    {
        alerts.push_back(std::to_string(a.n) + " " + a.text);
        return answer;
    }
    static inline std::vector<std::string> alerts;
    static inline int16_t answer = 1;

    int32_t sub = 0, t[4] = {}, pic = 0, grp = 0, g1 = 0, g2 = 0, mst = 0, ppa = 0, t4 = 0, anc = 0;
};

using Handles = std::vector<int32_t>;

Handles h2(std::initializer_list<int32_t> l)
{
    Handles v;
    for (int32_t h : l)
        v.push_back(h | 2);
    return v;
}

TEST_F(FrameList, KindsSubtypesAndProtection)
{
    const struct {
        uint16_t mask;
        Handles frames;
    } cases[] = {
        {FRM_ALL, h2({t4, ppa, grp, pic, t[3], t[2], t[1]})},  // no master frame, no subtype 0
        {FRM_UNPROTECTED | FRM_ALL, h2({t4, ppa, grp, pic, t[2], t[1]})},
        {FRM_TEXT, {}},  // text frames need a subtype bit
        {FRM_TEXT | FRM_SUB1, h2({t4, t[1]})},
        {FRM_TEXT | FRM_SUB3, h2({t[3]})},
        {FRM_PAGEPART | FRM_SUB3, h2({ppa})},  // subtype 128 and more counts as 3
        {FRM_PAGEPART | FRM_SUB1, {}},
        {FRM_SUB1 | FRM_SUB2 | FRM_SUB3, {}},
        {FRM_MASTER, h2({mst})},
        {FRM_GROUP, h2({grp})},
        {FRM_MASKGROUP | FRM_TRANSGROUP | FRM_NOKIND, {}},
        {FRM_PICTURE, h2({pic})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(found(c.mask, FRS_ALL), c.frames) << std::hex << c.mask;

    int32_t idx = -1;
    FRD d;
    ASSERT_EQ(fre_next(sub, FRM_UNPROTECTED | FRM_ALL, FRS_ALL, &idx, &d), 0);
    EXPECT_EQ(idx, 9);
    EXPECT_EQ(d.type, RK_FTX);
    EXPECT_EQ(d.stype, 1);
    EXPECT_EQ(d.hdat | 2, data_of(t4) | 2);
    EXPECT_EQ(d.sel, 1);
    EXPECT_EQ(d.mask, FRM_UNPROTECTED | FRM_TEXT | FRM_SUB1);
    ASSERT_EQ(fre_next(sub, FRM_UNPROTECTED | FRM_ALL, FRS_ALL, &idx, &d), 0);
    EXPECT_EQ(d.mask, FRM_UNPROTECTED | FRM_PAGEPART | FRM_SUB3);
    ASSERT_EQ(fre_next(sub, FRM_ALL, FRS_ALL, &idx, &d), 0);
    EXPECT_EQ(d.hfrh | 2, grp | 2);
    EXPECT_EQ(d.type, RK_FRH);
    EXPECT_EQ(d.stype, 3);
    EXPECT_EQ(d.hdat, 0);
    EXPECT_EQ(d.sel, 0);
    EXPECT_EQ(d.mask, FRM_GROUP);
}

TEST_F(FrameList, SelectionStatesAndDirections)
{
    EXPECT_EQ(found(FRM_ALL, FRS_SELECTED), h2({t4, pic}));
    EXPECT_EQ(found(FRM_ALL, FRS_UNSELECTED), h2({ppa, grp, t[3], t[2], t[1]}));
    EXPECT_EQ(found(FRM_ALL, FRS_SELECTED, grp), Handles{});
    EXPECT_EQ(found(FRM_ALL, -1, grp), h2({g2, g1}));

    // Bottom-up from -1, and on from a position.
    Handles up;
    int32_t idx = -1;
    FRD d;
    while (fre_forward(sub, FRM_ALL, FRS_ALL, &idx, &d) == 0)
        up.push_back(d.hfrh | 2);
    EXPECT_EQ(up, h2({t[1], t[2], t[3], pic, grp, ppa, t4}));
    idx = 5;  // the group
    ASSERT_EQ(fre_next(sub, FRM_ALL, FRS_ALL, &idx, &d), 0);
    EXPECT_EQ(d.hfrh | 2, pic | 2);
    EXPECT_EQ(idx, 4);

    EXPECT_EQ(fre_one(sub, FRM_ALL, FRS_SELECTED, &d), FRE_MANY);
    EXPECT_EQ(d.hfrh | 2, t4 | 2);  // the topmost
    EXPECT_EQ(fre_one(sub, FRM_PICTURE, FRS_SELECTED, &d), 0);
    EXPECT_EQ(d.hfrh | 2, pic | 2);
    EXPECT_EQ(fre_one(sub, FRM_MASTER, FRS_SELECTED, &d), FRE_NOFRAME);
    EXPECT_EQ(fre_one(grp, FRM_ALL, FRS_SELECTED, &d), FRE_NOFRAME);

    idx = -1;
    ASSERT_EQ(fre_fndstat(sub, FRM_ALL, FRS_ALL, FRH_PROTECTED, &idx, &d), 0);
    EXPECT_EQ(d.hfrh | 2, t[3] | 2);
    EXPECT_EQ(fre_fndstat(sub, FRM_ALL, FRS_ALL, FRH_PROTECTED, &idx, &d), FRE_NOFRAME);
}

TEST_F(FrameList, ModuleDataOfAFrame)
{
    const int32_t a = make(RK_XMD, 1), b = make(RK_XMD, 2);
    edit<XMD>(a, [](XMD& x) {
        x.id = vx_fourcc("AAAA");
        x.vnum = 7;
    });
    edit<XMD>(b, [](XMD& x) {
        x.id = vx_fourcc("BBBB");
        x.vnum = 9;
    });
    link(a, pic);
    link(b, pic);
    const struct {
        uint8_t stype;
        int32_t id;
        int32_t hxmd;
        uint16_t vnum;
    } cases[] = {
        {0, 0, b, 9},
        {1, 0, a, 7},
        {0, vx_fourcc("AAAA"), a, 7},
        {2, vx_fourcc("AAAA"), 0, 0},
    };
    for (const auto& c : cases) {
        int32_t idx = -1;
        XSD x{};
        const int32_t r = fre_xmd(pic, c.stype, c.id, &idx, &x);
        if (c.hxmd == 0) {
            EXPECT_EQ(r, FRE_NOFRAME);
            continue;
        }
        ASSERT_EQ(r, 0) << int(c.stype);
        EXPECT_EQ(x.hxmd | 2, c.hxmd | 2);
        EXPECT_EQ(x.vnum, c.vnum);
        EXPECT_EQ(x.id, c.hxmd == a ? vx_fourcc("AAAA") : vx_fourcc("BBBB"));
    }
    // Going on from the hit finds the one before it.
    int32_t idx = -1;
    XSD x{};
    ASSERT_EQ(fre_xmd(pic, 0, 0, &idx, &x), 0);
    ASSERT_EQ(fre_xmd(pic, 0, 0, &idx, &x), 0);
    EXPECT_EQ(x.hxmd | 2, a | 2);
    EXPECT_EQ(fre_xmd(pic, 0, 0, &idx, &x), FRE_NOFRAME);

    // A tiling frame's data object is shorter than module data: it is passed over, not misread.
    const int32_t tile = make(RK_FRH, 1);
    link(make(RK_PPA, 1), tile);
    idx = -1;
    EXPECT_EQ(fre_xmd(tile, 0, 0, &idx, &x), FRE_NOFRAME);
    const int32_t own = make(RK_XMD, 3);
    link(own, tile);
    link(make(RK_PPA, 2), tile);
    idx = -1;
    ASSERT_EQ(fre_xmd(tile, 0, 0, &idx, &x), 0);
    EXPECT_EQ(x.hxmd | 2, own | 2);
}

struct Visit {
    Handles frames;
    std::vector<int32_t> lists;
    std::vector<int16_t> dirty;
    int32_t stop_at = 0;  // answer 5 at this frame
};

int32_t visit(FFPB* p)
{
    auto* v = static_cast<Visit*>(p->par);
    v->frames.push_back(p->d.hfrh | 2);
    v->lists.push_back(p->hpgh | 2);
    v->dirty.push_back(p->dirty);
    return (p->d.hfrh | 2) == (v->stop_at | 2) ? 5 : 0;
}

TEST_F(FrameList, WalkerReachesIntoGroupsAndContent)
{
    const struct {
        const char* what;
        uint16_t ctrl, mask;
        Handles frames;
    } cases[] = {
        {"group members but not groups", FFC_GROUPS, 0x0701, h2({t4, g1, t[3], t[2], t[1]})},
        {"not into groups", 0, 0x0701, h2({t4, t[3], t[2], t[1]})},
        {"bottom-up", FFC_GROUPS | FFC_BACK, 0x0701, h2({t[1], t[2], t[3], g1, t4})},
        {"groups too when asked for", FFC_GROUPS, FRM_GROUP | FRM_PICTURE, h2({grp, g2, pic})},
        {"frames anchored in texts", FFC_CONTENT, FRM_PICTURE, h2({anc, pic})},
    };
    for (const auto& c : cases) {
        Visit v;
        EXPECT_EQ(fre_func(sub, c.ctrl, c.mask, FRS_ALL, nullptr, visit, &v, nullptr), 0) << c.what;
        EXPECT_EQ(v.frames, c.frames) << c.what;
    }

    Visit v;
    ASSERT_EQ(fre_func(sub, FFC_GROUPS, 0x0701, FRS_ALL, nullptr, visit, &v, nullptr), 0);
    EXPECT_EQ(v.lists[0], sub | 2);
    EXPECT_EQ(v.lists[1], grp | 2);
    EXPECT_EQ(v.dirty[0], TFM_UNSET);  // text frames never set

    // A positive answer ends the walk with it; a walk that finds nothing answers -160.
    v = Visit{};
    v.stop_at = t[3];
    EXPECT_EQ(fre_func(sub, 0, 0x0701, FRS_ALL, nullptr, visit, &v, nullptr), 5);
    EXPECT_EQ(v.frames, h2({t4, t[3]}));
    EXPECT_EQ(fre_func(sub, 0, FRM_MODULE, FRS_ALL, nullptr, visit, &v, nullptr), FRE_NOFRAME);
    EXPECT_EQ(fre_func(sub, FFC_GROUPS, FRM_ALL, FRS_SELECTED, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(alerts.empty());

    // A damaged document whose group holds a group that holds the first: each is walked once.
    const int32_t inner = make_frame(0, 0, 0, 10, 10, 0, 3);
    link(inner, grp);
    link(grp, inner);
    v = Visit{};
    EXPECT_EQ(fre_func(sub, FFC_GROUPS, FRM_GROUP, FRS_ALL, nullptr, visit, &v, nullptr), 0);
    EXPECT_EQ(v.frames, h2({grp, inner, grp}));
}

TEST_F(FrameList, WalkerRefusesWithAlerts)
{
    const int32_t empty = make_subpage();
    link(empty, make(RK_PGH));
    const struct {
        const char* what;
        int32_t list;
        uint16_t mask;
        std::string alert;
    } cases[] = {
        {"only protected frames match", 0, FRM_UNPROTECTED | FRM_TEXT | FRM_SUB3,
         "25 The selected frame is protected and cannot be modified or deleted."},
        {"nothing at all", 1, FRM_ALL, "19 Please select at least one frame."},
        {"no kind", 1, 0, "19 Please select at least one frame."},
        {"one kind", 1, FRM_PICTURE, "20 Please select at least one raster graphic frame."},
        {"the lowest kind names it", 1, FRM_VECTOR | FRM_AREA, "20 Please select at least one vector graphic frame."},
        {"module frames", 1, FRM_MODULE, "20 Please select at least one Rirorozo frame."},
        {"a subtype alone", 1, FRM_SUB2, "20 Please select at least one  frame."},
    };
    for (const auto& c : cases) {
        alerts.clear();
        EXPECT_EQ(fre_func(c.list ? empty : sub, FFC_REPORT, c.mask, FRS_ALL, nullptr, visit, nullptr, nullptr),
                  FRE_CANCEL)
            << c.what;
        EXPECT_EQ(alerts, std::vector<std::string>{c.alert}) << c.what;
    }

    // Without a document.
    alerts.clear();
    EXPECT_EQ(fre_func(sub, FFC_DOC, FRM_ALL, FRS_ALL, nullptr, visit, nullptr, nullptr), FRE_CANCEL);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].substr(0, 3), "43 ");

    // The user cancels giving a frame of shared data its own copy: the walk ends with 160.
    const int32_t other = make_subpage();
    link(other, make(RK_PGH));
    link(data_of(pic), make_frame(other, 0, 0, 10, 10, 0));
    alerts.clear();
    answer = 3;
    Visit v;
    EXPECT_EQ(fre_func(sub, FFC_CHANGE | FFC_GROUPS, FRM_PICTURE, FRS_ALL, nullptr, visit, &v, nullptr), FRE_CANCEL);
    EXPECT_EQ(v.frames, h2({g2}));  // its picture is its own; the walk stops at the shared one
    EXPECT_EQ(alerts.size(), 1u);
}

}  // namespace
