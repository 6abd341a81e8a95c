// The frames that show one data object: on pages, in groups, anchored in texts and vector groups.

#include <algorithm>
#include <vector>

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

}  // namespace
