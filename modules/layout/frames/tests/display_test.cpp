// The Frame Display box: its switches and the bits of MMPB.visible they set, frames hidden by a
// switch losing their selection in every document unless hidden frames may stay selected, and
// what is drawn again.

#include <utility>
#include <vector>

#include "framedesk.h"

namespace {

using frtest::FrameModule;

class Display : public FrameModule {
protected:
    void SetUp() override
    {
        FrameModule::SetUp();
        mm->visible = 0x20FF | 0x4000;
        notice();
    }
    // Whether the document window has something left to paint.
    static bool pending(HWND wh)
    {
        RECT r{};
        return GetUpdateRect(wh, &r, FALSE) != FALSE;
    }
    static HWND window_of(int32_t hdoc)
    {
        HWND wh = nullptr;
        EXPECT_EQ(pgm_wi(hdoc, &wh, nullptr), 0);
        return wh;
    }
};

TEST_F(Display, SwitchesSetTheirBits)
{
    struct Case {
        int item;
        uint32_t bits;
    };
    for (const Case& c : {Case{0, 0x1}, {3, 0x8}, {7, 0x2000}, {9, 0x80}, {12, 0x4000}, {14, 0x20000}, {15, 0x80200},
                          {16, 0x400}, {17, 0x10000}, {18, 0x100}, {19, 0x800}}) {
        const uint32_t before = mm->visible;
        click(7, c.item);
        EXPECT_EQ(mm->visible, before ^ c.bits) << c.item;
        click(7, c.item);
        EXPECT_EQ(mm->visible, before) << c.item;
    }
    // The reserved item only shows the zero point's state.
    mm->visible |= 0x8000;
    notice();
    click(7, 20);
    EXPECT_NE(mm->visible & 0x8000, 0u);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Display, HiddenFramesLoseTheirSelectionInEveryDocument)
{
    const int32_t text1 = text_frame(100000, 100000, 400000, 300000, true);
    const int32_t line1 = frame(100000, 500000, 300000, 100000, RK_LIF, true);
    const int32_t doc1 = doc;
    const int32_t doc2 = open_doc("second.vdk");
    const int32_t text2 = text_frame(200000, 100000, 400000, 300000, true);
    const int32_t line2 = frame(200000, 500000, 300000, 100000, RK_LIF, true);
    vxwin_run_until_idle();
    click(7, 0);  // Show Text off
    EXPECT_EQ(mm->visible & 0x1, 0u);
    EXPECT_FALSE(selected(text1));
    EXPECT_FALSE(selected(text2));
    EXPECT_TRUE(selected(line1));
    EXPECT_TRUE(selected(line2));
    EXPECT_TRUE(pending(window_of(doc1)));
    EXPECT_TRUE(pending(window_of(doc2)));
    EXPECT_EQ(pgm_gchdoc(), doc2) << "the current document stays";

    // Hidden frames may stay selected: nothing is deselected.
    click(7, 0);
    select(text2);
    click(7, 13);
    vxwin_run_until_idle();
    click(7, 0);
    EXPECT_TRUE(selected(text2));
    EXPECT_TRUE(selected(line2));
    // Turning that off deselects them, and frames hidden by their own flag too.
    vxt::edit<FRH>(line2, [](FRH& f) { f.hd.gstat |= FRH_HIDDEN; });
    click(7, 13);
    EXPECT_FALSE(selected(text2));
    EXPECT_FALSE(selected(line2));
}

}  // namespace
