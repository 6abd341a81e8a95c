// Selection marks drawn in a memory device context, and frames given their own copy of shared
// data before a change.

#include <gtest/gtest.h>

#include <vector>

#include "../../runtime/seam.h"
#include "../../store/tests/doc_fixture.h"
#include "canvas.h"

namespace {

using namespace vxt;

class Marks : public MemoryCanvas {
protected:
    bool black(int x, int y) { return at(x, y) == RGB(0, 0, 0); }
    int blacks() { return count(RGB(0, 0, 0)); }
};

TEST_F(Marks, OutlineAndHandles)
{
    // The box (16, 16, 30, 30): outline 4 pixels outside it, handles 7 x 7 centred on it (corners
    // at x - 7 and x + w, likewise down), so that nothing of them falls inside the box.
    const int x = 16, y = 16, w = 30, h = 30;
    const int cx = x + w / 2 - 3, my = y + h / 2 - 3;
    const struct {
        uint16_t flags;
        bool inner, side;  // a pixel inside a corner handle, a side-centre handle drawn
    } cases[] = {
        {0, true, true},
        {FRM_MARK_HOLLOW, false, true},
        {FRM_MARK_CORNERS, true, false},
        {FRM_MARK_HOLLOW | FRM_MARK_CORNERS, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        fre_sframe(&ord, nullptr, x, y, w, h, c.flags);
        EXPECT_TRUE(black(x + 10, y - 4));           // the outline
        EXPECT_TRUE(black(x + w + 3, y + 10));
        for (int i = 0; i < w; ++i)                  // nothing inside the box, edges included
            for (int j = 0; j < h; ++j)
                ASSERT_FALSE(black(x + i, y + j)) << i << "," << j;
        EXPECT_TRUE(black(x - 7, y - 7));            // a corner handle's corner
        EXPECT_TRUE(black(x + w + 6, y + h + 6));
        EXPECT_FALSE(black(x + w + 7, y + h + 6));
        EXPECT_EQ(black(x - 6, y - 6), c.inner);     // inside a handle, off the outline
        EXPECT_EQ(black(cx, y - 7), c.side);         // the top centre handle
        EXPECT_EQ(black(x - 7, my), c.side);         // the left middle handle
        fre_sframe(&ord, nullptr, x, y, w, h, c.flags);
        EXPECT_EQ(blacks(), 0);                      // drawn again, gone
    }

    // Clipped: nothing outside the clip.
    CLR clip{0, 0, x, H};
    fre_sframe(&ord, &clip, x, y, w, h, 0);
    EXPECT_TRUE(black(x - 7, y - 7));
    EXPECT_FALSE(black(x + 10, y - 4));
    EXPECT_FALSE(black(x + w + 6, y + h + 6));
    fre_sframe(&ord, &clip, x, y, w, h, 0);
    EXPECT_EQ(blacks(), 0);
}

// Two frames on a page show one picture.
class SharedData : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        vxk_seam::set_alert_hook(record);
        set_mmpb()->flags = MMPB_WARNINGS | MMPB_MESSAGES;
        alerts.clear();
        sub = make_subpage();
        link(sub, make(RK_PGH));
        a = make_frame(sub, 0, 0, 10, 10, RK_BMH);
        b = make_frame(sub, 0, 0, 10, 10, 0);
        pic = data_of(a);
        link(pic, b);
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        set_mmpb()->flags = 0;
        DocTest::TearDown();
    }
    FRD frd(int32_t hfrh) { return FRD{hfrh, RK_BMH, 1, data_of(hfrh), 0, FRM_PICTURE}; }

    static int16_t record(const vxk_seam::AlertView& v)
    {
        alerts.push_back(v.n);
        return answer;
    }
    static inline std::vector<int> alerts;
    static inline int16_t answer = 1;

    int32_t sub = 0, a = 0, b = 0, pic = 0;
};

TEST_F(SharedData, ThisOneAllCancel)
{
    const struct {
        int16_t button;
        int32_t result;
        bool copied;
    } cases[] = {{3, FRE_CANCEL, false}, {2, 0, false}, {1, 0, true}};
    for (const auto& c : cases) {
        answer = c.button;
        alerts.clear();
        FRD d = frd(b);
        EXPECT_EQ(fre_change(&d), c.result) << c.button;
        EXPECT_EQ(alerts, std::vector<int>{61}) << c.button;
        EXPECT_EQ((d.hdat | 2) != (pic | 2), c.copied) << c.button;
        EXPECT_EQ(data_of(b) | 2, d.hdat | 2) << c.button;
    }
    // The other frame keeps the picture, no longer shared; the copy is a picture of its own.
    EXPECT_EQ(data_of(a) | 2, pic | 2);
    EXPECT_EQ(owners(pic).size(), 1u);
    EXPECT_EQ(read_rec<GSH>(data_of(b)).type, RK_BMH);
    EXPECT_EQ(read_rec<GSH>(data_of(b)).own | 2, b | 2);

    // Data of one frame alone, and a frame without data, need no question.
    alerts.clear();
    FRD d = frd(a);
    EXPECT_EQ(fre_change(&d), 0);
    EXPECT_EQ(d.hdat | 2, pic | 2);
    FRD group{make_frame(sub, 0, 0, 10, 10, 0, 3), RK_FRH, 3, 0, 0, FRM_GROUP};
    EXPECT_EQ(fre_change(&group), 0);
    EXPECT_TRUE(alerts.empty());
}

}  // namespace
