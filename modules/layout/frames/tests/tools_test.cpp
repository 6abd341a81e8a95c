// The Tools box's commands: copies with offsets, groups made and taken apart with undo and redo,
// the stacking order, deleting, protecting, proportional sizing and the ideal size of vector
// graphics.

#include <algorithm>
#include <string>
#include <vector>

#include "framedesk.h"
#include "vxk/chain.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/undo.h"

namespace {

using frtest::FrameModule;

// Positions and sizes in these tests are multiples of this factor, so 80 * kMm is 800000, well
// inside int32_t.
constexpr int32_t kMm = 10000;
const std::string kPipedVirtual = "Piped text frames may not be copied virtually.";
const std::string kNoIdealSize =
    "There is no optimum size for this vector graphic. Should the current size be used as the optimum size?";

// The tests arrange frames, fire tool box commands with click and then read back the page's frame
// list, the frame records and the alerts. page() gives the stacking order, so a test can check
// which frames exist and where they lie with one comparison.
class Tools : public FrameModule {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since mm and the page are used right after it. The
        // preset list must be taken before a test adds a frame, or page() would hide that frame.
        FrameModule::SetUp();
        mm->basem = mca_basem();
        // The new document's own frames (its master frame) are left out of what the tests look at.
        preset = frames_of(page_sub());
    }
    // The page's frames the test made, bottom first.
    std::vector<int32_t> page()
    {
        // Filtering keeps the order of frames_of, so back() is the topmost frame the test made,
        // which is how new groups and copies are found.
        std::vector<int32_t> v;
        for (int32_t f : frames_of(page_sub()))
            if (std::find(preset.begin(), preset.end(), f) == preset.end())
                v.push_back(f);
        return v;
    }
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. The
    // flags and the text are preset, so a failed query gives 0 and an empty string.
    static std::string undo_text(uint32_t* pflags = nullptr)
    {
        uint32_t flags = 0;
        char desc[40] = "";
        EXPECT_EQ(undo_ginfo(&flags, desc, sizeof desc), 0);
        if (pflags)
            *pflags = flags;
        return desc;
    }
    std::vector<int32_t> preset;
};

TEST_F(Tools, ThreeCopiesStepAwayByTheOffsetAndTheLastStaySelected)
{
    const int32_t f = frame(100 * kMm, 50 * kMm, 20 * kMm, 10 * kMm, RK_RAF, true);
    // The source is protected before copying so that the loop can check that the copies come out
    // without the bit.
    vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat |= FRH_PROTECTED; });
    mm->cpnum = 3;
    mm->cpxoff = 5 * kMm;
    mm->cpyoff = 5 * kMm;
    mm->cpspec = 0;
    click(0, 17);
    const std::vector<int32_t> all = page();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], f);
    for (int k = 1; k <= 3; ++k) {
        const FRH c = vxt::frame(all[size_t(k)]);
        // For k = 1 the copy lies at 105, 55 and for k = 3 at 115, 65: each offset counts from the
        // copy before, not from the original.
        EXPECT_EQ(std::make_pair(c.xpos, c.ypos), std::make_pair((100 + 5 * k) * kMm, (50 + 5 * k) * kMm)) << k;
        EXPECT_EQ(c.hd.gstat & FRH_PROTECTED, 0) << "a copy of a protected frame is not protected";
    }
    // The selection moves from the original to the last copy.
    EXPECT_FALSE(selected(f));
    EXPECT_TRUE(selected(all[3]));
    EXPECT_NE(vxt::frame(f).hd.gstat & FRH_PROTECTED, 0);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Tools, CopiesAskedForAndRefused)
{
    frame(100 * kMm, 50 * kMm, 20 * kMm, 10 * kMm, RK_RAF, true);
    mm->cpnum = 1;
    // With this setting the copy command opens a dialog. The handler below cancels it and counts
    // the openings, so a command that skipped the dialog would fail the test too.
    mm->cpspec = 3;
    int asked = 0;
    on_dialog = [&](HWND d) {
        ++asked;
        vxwin_dialog_press(d, 12);  // Cancel
    };
    click(0, 17);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page().size(), 1u) << "cancelled: nothing copied";

    // A piped text frame copied virtually: asked, and copied physically.
    mm->cpspec = 1;
    // The first frame is deselected so that the piped text frame is the only one the next copy
    // acts on.
    for (int32_t f : page())
        vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t t1 = text_frame(10 * kMm, 10 * kMm, 50 * kMm, 30 * kMm, true);
    const int32_t t2 = text_frame(10 * kMm, 50 * kMm, 50 * kMm, 30 * kMm);
    // The link has to exist before the click, because being piped is what rules out the virtual
    // copy.
    ASSERT_EQ(pip_link(t1, t2, PIP_BEHIND), 0);
    click(0, 17);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kPipedVirtual});
    const int32_t copy = page().back();
    // A virtual copy would share the data record of t1, so a different data handle shows that the
    // text was duplicated.
    EXPECT_NE(vxt::data_of(copy), vxt::data_of(t1)) << "a physical copy";

    // Nothing selected.
    vxt::edit<FRH>(copy, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    click(0, 17);
    // Only the new alert is expected, which relies on the earlier alerts_shown call having emptied
    // the list.
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#19"});
}

TEST_F(Tools, GroupingUndoneAndRedone)
{
    const int32_t a = frame(10 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t b = frame(40 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_LIF);
    const int32_t c = frame(70 * kMm, 40 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    click(0, 6);  // Group Frame groups the selection at once
    EXPECT_EQ(mm->ftype, 6);
    std::vector<int32_t> all = page();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], b);
    const int32_t g = all[1];
    // The members keep their order from the page, a below c, while b, which was not selected,
    // stays outside the group.
    EXPECT_EQ(frames_of(g), (std::vector<int32_t>{a, c}));
    const FRH gr = vxt::frame(g);
    // The group's box encloses its members: a spans 10 to 30 both ways, c spans 70 to 90 across
    // and 40 to 60 down, so the box starts at 10, 10 and measures 80 by 50.
    EXPECT_EQ(std::make_tuple(gr.xpos, gr.ypos, gr.width, gr.height),
              std::make_tuple(10 * kMm, 10 * kMm, uint32_t(80 * kMm), uint32_t(50 * kMm)));
    EXPECT_TRUE(selected(g));
    EXPECT_FALSE(selected(a));
    uint32_t flags = 0;
    EXPECT_EQ(undo_text(&flags), "Frame Group");
    EXPECT_EQ(flags, UNDO_HASUNDO);

    ASSERT_EQ(undo_action(UNDO_UNDO), 0);
    // The frames come back in the place of the group, above b, and not in the order a, b, c in
    // which they were made.
    EXPECT_EQ(page(), (std::vector<int32_t>{b, a, c}));
    EXPECT_TRUE(selected(a) && selected(c));
    EXPECT_EQ(undo_text(&flags), "Frame Group");
    EXPECT_EQ(flags, UNDO_HASREDO);

    ASSERT_EQ(undo_action(UNDO_REDO), 0);
    // The group is looked up through the page again, so the test does not depend on g still being
    // its handle after undo and redo.
    all = page();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(frames_of(all[1]), (std::vector<int32_t>{a, c}));
    EXPECT_TRUE(selected(all[1]));
    EXPECT_EQ(undo_text(&flags), "Frame Group");
    EXPECT_EQ(flags, UNDO_HASUNDO);
}

TEST_F(Tools, UngroupingOneGroupCanBeUndoneTwoCannot)
{
    const int32_t a = frame(10 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t b = frame(40 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_LIF, true);
    click(0, 6);
    const int32_t g1 = page().back();
    // Without this the second grouping would take in g1 as well, and there would be no two
    // separate groups to explode later.
    vxt::edit<FRH>(g1, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    const int32_t c = frame(10 * kMm, 50 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t d = frame(40 * kMm, 50 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    click(0, 6);
    const int32_t g2 = page().back();

    // One group: "Explode Group", and its undo groups the frames again.
    click(0, 12);
    // The members take the place of their group on top of g1, which was not selected and stays
    // whole.
    EXPECT_EQ(page(), (std::vector<int32_t>{g1, c, d}));
    EXPECT_TRUE(selected(c) && selected(d));
    EXPECT_EQ(undo_text(), "Explode Group");
    ASSERT_EQ(undo_action(UNDO_UNDO), 0);
    ASSERT_EQ(page().size(), 2u);
    EXPECT_EQ(frames_of(page().back()), (std::vector<int32_t>{c, d}));
    (void)g2;

    // Two groups at once: no undo.
    vxt::edit<FRH>(g1, [](FRH& r) { r.hd.gstat |= FRH_SELECTED; });
    // Only g1 is selected by hand here. The expected result, with both groups taken apart, also
    // needs the group restored by the undo to be selected.
    click(0, 12);
    EXPECT_EQ(page(), (std::vector<int32_t>{a, b, c, d}));
    uint32_t flags = 0;
    undo_text(&flags);
    // Neither an undo nor a redo is on offer, so the earlier single-group step is gone as well.
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Tools, StackingOrder)
{
    const int32_t a = frame(10 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_RAF);
    const int32_t b = frame(20 * kMm, 20 * kMm, 20 * kMm, 20 * kMm, RK_RAF);
    const int32_t c = frame(30 * kMm, 30 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    click(0, 19);  // foreground: already on top
    EXPECT_EQ(page(), (std::vector<int32_t>{a, b, c}));
    click(0, 18);  // background
    // This looks at the unfiltered list: background puts c below the document's own frames too,
    // which page() alone would not show.
    EXPECT_EQ(frames_of(page_sub()).front(), c);
    EXPECT_EQ(page(), (std::vector<int32_t>{c, a, b}));
    click(0, 19);
    EXPECT_EQ(page(), (std::vector<int32_t>{a, b, c}));
    select(a);
    click(0, 19);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#21"});
    // Moving a to the top would have given b, c, a. The unchanged order shows that the command
    // stopped at the alert.
    EXPECT_EQ(page(), (std::vector<int32_t>{a, b, c}));
}

TEST_F(Tools, DeleteProtectAndProportional)
{
    const int32_t a = frame(10 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t b = frame(40 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_LIF, true);
    const int32_t c = frame(70 * kMm, 10 * kMm, 20 * kMm, 20 * kMm, RK_RAF);
    click(0, 13);  // protect the selected
    EXPECT_NE(vxt::frame(a).hd.gstat & FRH_PROTECTED, 0);
    EXPECT_NE(vxt::frame(b).hd.gstat & FRH_PROTECTED, 0);
    EXPECT_EQ(vxt::frame(c).hd.gstat & FRH_PROTECTED, 0);
    click(0, 14);
    EXPECT_NE(vxt::frame(a).hd.sstat & FRH_KEEPPROP, 0);
    // The command toggles: the second click on the same selection takes the protection away again.
    click(0, 13);
    EXPECT_EQ(vxt::frame(a).hd.gstat & FRH_PROTECTED, 0);
    // Protects b again by hand, so the selection now mixes a deletable frame, a, with a protected
    // one, while c is not selected at all.
    vxt::edit<FRH>(b, [](FRH& r) { r.hd.gstat |= FRH_PROTECTED; });

    answers = {2};  // No
    click(0, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#214"});
    EXPECT_EQ(page().size(), 3u);
    // No answer is queued this time and the deletion goes through, so a is removed while b is
    // passed over.
    click(0, 20);
    // Deleted after the question, and the protected frame passed over is named as the reason.
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{"#214", "#25"}));
    EXPECT_EQ(page(), (std::vector<int32_t>{b, c})) << "a protected frame stays";
}

TEST_F(Tools, IdealSizeOfVectorGraphics)
{
    const int32_t v = frame(10 * kMm, 10 * kMm, 30 * kMm, 20 * kMm, RK_OGR, true);
    mm->ftype = 2;
    // Accepting the question makes the command store the frame's current size, 30 by 20, as the
    // ideal size.
    answers = {1};
    click(10, 18);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoIdealSize});
    const OGR o = vxt::read_rec<OGR>(vxt::data_of(v));
    EXPECT_EQ(std::make_pair(o.bestw, o.besth), std::make_pair(uint32_t(30 * kMm), uint32_t(20 * kMm)));
    // Shrinking the frame to 5 by 5 separates its size from the stored one, so the second click
    // can only reach 30 by 20 through the record.
    vxt::edit<FRH>(v, [](FRH& r) { r.width = r.height = 5 * kMm; });
    click(10, 18);
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_EQ(std::make_pair(vxt::frame(v).width, vxt::frame(v).height),
              std::make_pair(uint32_t(30 * kMm), uint32_t(20 * kMm)));
}

}  // namespace
