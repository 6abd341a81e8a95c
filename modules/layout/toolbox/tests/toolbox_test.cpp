// The toolbox's frame commands: alignment against the selection's box, stacking order, moving to
// and from the master page, hiding and printing, conversion into empty frames, Fill Window.

#include <algorithm>
#include <string>
#include <vector>

#include "toolboxdesk.h"
#include "vxk/memory.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/pages.h"
#include "vxk/window.h"

namespace {

using tbtest::kMm;
using tbtest::kToolbox;
using tbtest::ModuleDesk;

// The question put before a frame's contents are replaced. It comes once per frame reached, so a
// selection of two can raise it twice.
const std::string kConfirm = "When changing the frame type, the original contents will be lost.";
const std::string kNoGroup = "It is not possible to convert a group frame.";

// Fixture with the toolbox as the active module. The tests click its items by number, then read
// the stored frame records, the page's list or the recorded alerts to see the effect.
class Toolbox : public ModuleDesk {
protected:
    void SetUp() override
    {
        // The base set-up goes first: it notes in preset the frames the new document already has,
        // so that added() can leave them out later.
        ModuleDesk::SetUp();
        mm->basem = mca_basem();
        activate(kToolbox);
    }
    static CLR box(int32_t f)
    {
        // Read afresh from the store at every call, so a box taken before a click can be compared
        // with one taken after it.
        const FRH h = vxt::frame(f);
        return CLR{h.xpos, h.ypos, h.width, h.height};
    }
    // A group frame on the page holding two frames.
    int32_t group(int32_t x, int32_t y, bool sel, std::vector<int32_t>* members)
    {
        // Subtype 3 with data kind 0 makes the group frame; its members hang in the frame's own
        // list.
        const int32_t g = frame(x, y, 30 * kMm, 30 * kMm, 0, sel, 3);
        for (int k = 0; k < 2; ++k) {
            // Made with list 0 and then linked below the group. Members are placed in page
            // coordinates, not relative to the group: for a group at (40, 50) mm the second one
            // lies at (45, 55).
            const int32_t m = vxt::make_frame(0, x + 5 * kMm * k, y + 5 * kMm * k, 10 * kMm, 10 * kMm, RK_RAF);
            vxt::link(m, g);
            members->push_back(m);
        }
        return g;
    }
};

TEST_F(Toolbox, AligningOneFrameLeavesIt)
{
    const int32_t f = frame(13 * kMm, 17 * kMm, 21 * kMm, 9 * kMm, RK_RAF, true);
    // These are the seven alignment items. With a single frame selected the union is that frame's
    // own box, so every one of them must come out as no move.
    for (int item : {3, 4, 5, 6, 7, 8, 10}) {
        click(kToolbox, 0, item);
        EXPECT_EQ(box(f), (CLR{13 * kMm, 17 * kMm, 21 * kMm, 9 * kMm})) << item;
    }
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Toolbox, AlignmentsAgainstTheUnion)
{
    struct Case {
        int item;
        int32_t ax, ay, bx, by;  // the two frames' positions afterwards, mm
    };
    // a: (10, 20) 20 x 10; b: (50, 40) 10 x 30. The union: (10, 20) 50 x 50.
    const Case cases[] = {
        {6, 10, 20, 10, 40},   // left
        {8, 40, 20, 50, 40},   // right
        {4, 10, 20, 50, 20},   // top
        {10, 10, 60, 50, 40},  // bottom
        {5, 25, 20, 30, 40},   // vertical axis: centred left to right
        {3, 10, 40, 50, 30},   // horizontal axis: centred top to bottom
        {7, 25, 40, 30, 30},   // centre point
    };
    // Worked through for item 5: the union spans x 10 to 60, its middle is 35, so a (20 wide) goes
    // to 25 and b (10 wide) to 30. For item 3 the middle of y 20 to 70 is 45, giving 40 and 30.
    for (const Case& c : cases) {
        // The frames of the earlier cases stay on the page; left selected, they would enlarge the
        // union.
        deselect_all();
        const int32_t a = frame(10 * kMm, 20 * kMm, 20 * kMm, 10 * kMm, RK_RAF, true);
        const int32_t b = frame(50 * kMm, 40 * kMm, 10 * kMm, 30 * kMm, RK_LIF, true);
        click(kToolbox, 0, c.item);
        EXPECT_EQ(std::make_pair(vxt::frame(a).xpos, vxt::frame(a).ypos), std::make_pair(c.ax * kMm, c.ay * kMm))
            << c.item;
        EXPECT_EQ(std::make_pair(vxt::frame(b).xpos, vxt::frame(b).ypos), std::make_pair(c.bx * kMm, c.by * kMm))
            << c.item;
    }
}

TEST_F(Toolbox, LeftAlignmentMovesAGroupsMembersWithIt)
{
    // The leftmost frame, which sets the union's left edge at 10 mm.
    frame(10 * kMm, 10 * kMm, 10 * kMm, 10 * kMm, RK_RAF, true);
    std::vector<int32_t> members;
    const int32_t g = group(40 * kMm, 50 * kMm, true, &members);
    std::vector<CLR> before;
    for (int32_t m : members)
        before.push_back(box(m));
    click(kToolbox, 0, 6);
    EXPECT_EQ(vxt::frame(g).xpos, 10 * kMm);
    for (size_t k = 0; k < members.size(); ++k) {
        CLR want = before[k];
        // The group goes from 40 to 10 mm, so its members go 30 mm left as well. Comparing whole
        // boxes also shows that y and the size are untouched.
        want.x -= 30 * kMm;
        EXPECT_EQ(box(members[k]), want) << k;
    }
}

TEST_F(Toolbox, StackingOrder)
{
    // Only the test's frames on the page.
    for (int32_t f : preset) {
        // A frame is taken out of the page's list before its object is deleted, so that the list
        // does not name a deleted object.
        ASSERT_GE(dsm_unlink(f, page_sub()), 0);
        ASSERT_EQ(dsm_odelete(f), 0);
    }
    // added() filters by these numbers; a new frame that happened to get a deleted one's number
    // would be left out.
    preset.clear();
    const int32_t back = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF);
    const int32_t a = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    const int32_t b = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    const int32_t c = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    // added() lists bottom first, so passing the block a, b, c under the one frame below it puts
    // back at the end.
    click(kToolbox, 0, 16);  // Backwards: the three keep their order
    EXPECT_EQ(added(), (std::vector<int32_t>{a, b, c, back}));
    click(kToolbox, 0, 17);  // Forwards: back where they were
    EXPECT_EQ(added(), (std::vector<int32_t>{back, a, b, c}));

    // The frontmost forwards, the backmost backwards: nothing.
    deselect_all();
    select(c);
    click(kToolbox, 0, 17);
    EXPECT_EQ(added(), (std::vector<int32_t>{back, a, b, c}));
    deselect_all();
    select(back);
    click(kToolbox, 0, 16);
    EXPECT_EQ(added(), (std::vector<int32_t>{back, a, b, c}));
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Toolbox, FrameToTheMasterPageAndBack)
{
    const int32_t f = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    int32_t layout = 0, master = 0;
    ASSERT_EQ(pgm_ghpgh(0, 0, -1, nullptr, &layout), 0);
    ASSERT_EQ(pgm_ghpgh(1, 0, -1, nullptr, &master), 0);
    // Item 15 serves both directions: it moves the selection to the master page here, and back to
    // the page once the master page is shown.
    click(kToolbox, 0, 15);
    std::vector<int32_t> on_master = frames_of(master);
    EXPECT_NE(std::find(on_master.begin(), on_master.end(), f), on_master.end());
    EXPECT_TRUE(added().empty());

    ASSERT_EQ(pgm_spmode(doc, 1), 0);
    // The frame is not selected again, so this also relies on the move having kept its selection.
    click(kToolbox, 0, 15);
    ASSERT_EQ(pgm_spmode(doc, 0), 0);
    on_master = frames_of(master);
    EXPECT_EQ(std::find(on_master.begin(), on_master.end(), f), on_master.end());
    EXPECT_EQ(added(), std::vector<int32_t>{f});
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Toolbox, HiddenAndPrinted)
{
    const int32_t f = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    // With this bit clear, hidden frames cannot be selected, so hiding a frame must also deselect
    // it.
    mm->visible &= ~0x40000u;
    // Items 20 and 19 work as a pair on bit 0x04 of gstat: the first leaves it clear, the second
    // sets it.
    click(kToolbox, 0, 20);
    EXPECT_EQ(vxt::frame(f).hd.gstat & 0x04, 0);
    click(kToolbox, 0, 19);
    EXPECT_NE(vxt::frame(f).hd.gstat & 0x04, 0);
    click(kToolbox, 0, 18);
    EXPECT_NE(vxt::frame(f).hd.gstat & FRH_HIDDEN, 0);
    EXPECT_FALSE(selected(f)) << "hidden frames cannot be selected";
    // Where hidden frames can be selected, one stays selected and is shown again.
    mm->visible |= 0x40000u;
    // Needed because hiding dropped the selection. The same item 18 then clears the hidden flag it
    // set before.
    select(f);
    click(kToolbox, 0, 18);
    EXPECT_EQ(vxt::frame(f).hd.gstat & FRH_HIDDEN, 0);
    EXPECT_TRUE(selected(f));
}

TEST_F(Toolbox, ConvertingAsksForEveryFrame)
{
    const int32_t a = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    const int32_t b = frame(20 * kMm, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    // Taken before the click, to show that conversion rewrites the record under the same data
    // object number.
    const int32_t data_a = vxt::data_of(a), data_b = vxt::data_of(b);
    answers = {1, 2};  // Change for the first, Cancel for the second
    click(kToolbox, 2, 18);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{kConfirm, kConfirm}));
    // Top-down: b first.
    EXPECT_EQ(vxt::read_rec<GSH>(data_b).type, RK_LIF);
    EXPECT_EQ(vxt::read_rec<GSH>(data_a).type, RK_RAF);
    EXPECT_EQ(vxt::data_of(b), data_b) << "the frame keeps its data object";
    // The frame kind follows the conversion of b and stays, although the one for a was cancelled.
    EXPECT_EQ(mm->ftype, 3);
}

TEST_F(Toolbox, TextFramesNeedAStyle)
{
    const int32_t f = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    // No style is selected and none may be created automatically, so the conversion to text fails
    // after the user has confirmed it. Neither the frame's data nor the frame kind may change
    // then.
    mm->selsty = -1;
    mm->sflags &= ~MMPB_STY_AUTOCREATE;
    mm->ftype = 4;
    click(kToolbox, 2, 15);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{kConfirm, "#91"}));
    EXPECT_EQ(vxt::read_rec<GSH>(vxt::data_of(f)).type, RK_RAF);
    EXPECT_EQ(mm->ftype, 4);
}

TEST_F(Toolbox, GroupsAreNotConvertedWhateverTheFrameKind)
{
    std::vector<int32_t> members;
    const int32_t plain = frame(0, 0, 10 * kMm, 10 * kMm, RK_RAF, true);
    const int32_t g = group(20 * kMm, 20 * kMm, true, &members);
    // The group was made last and so is reached first. The refusal ends the whole command: no
    // question is asked for the plain frame beneath it.
    for (int16_t kind : {0, 4, 6}) {
        mm->ftype = kind;
        click(kToolbox, 2, 19);
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoGroup}) << kind;
        EXPECT_EQ(frames_of(g), members);
        EXPECT_EQ(vxt::read_rec<GSH>(vxt::data_of(plain)).type, RK_RAF);
    }
    // The group below a converted frame, reached after the first frame set the kind to 4.
    vxt::edit<FRH>(g, [](FRH& h) { h.hd.gstat &= uint8_t(~FRH_SELECTED); });
    // Made after the group, so it lies above it and is converted before the group stops the
    // command; what was already converted stays so.
    const int32_t top = frame(40 * kMm, 40 * kMm, 10 * kMm, 10 * kMm, RK_LIF, true);
    select(g);
    mm->ftype = 0;
    click(kToolbox, 2, 19);
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{kConfirm, kNoGroup}));
    EXPECT_EQ(vxt::read_rec<GSH>(vxt::data_of(top)).type, RK_RAF);
}

TEST_F(Toolbox, FillWindowZoomsToTheFramesAndStopsAtTheLimit)
{
    HWND wh = nullptr;
    uint32_t idx = 0;
    // idx is this window's place in the zoom tables sz_idx and sz_var read below.
    ASSERT_EQ(pgm_wi(doc, &wh, &idx), 0);
    // A window wide enough for the largest zoom to be reached.
    MoveWindow(desk::client, 0, 0, 2000, 2000, TRUE);
    MoveWindow(wh, 0, 0, 1990, 1990, TRUE);
    vxwin_run_until_idle();
    const int32_t f = frame(50 * kMm, 60 * kMm, 20 * kMm, 10 * kMm, RK_RAF, true);
    click(kToolbox, 0, 1);
    int16_t view = 0;
    ASSERT_EQ(pgm_gview(doc, &view), 0);
    EXPECT_EQ(view, 2);
    // The value that goes with the computed zoom, which is kept in slot 3 of sz_var.
    EXPECT_EQ(mm->sz_idx[idx], -4);
    const uint32_t zoom = mm->sz_var[idx][3];
    ORD o{};
    WID w{};
    ASSERT_EQ(pgm_ord(doc, &o, &w), 0);
    // The frame fills the window's width (the narrower fit), centred.
    const int32_t fw = mca_m(20 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix);
    EXPECT_NEAR(fw, int32_t(w.wsize.w), 3) << zoom;
    // 60 mm is the frame's middle, 50 + 20 / 2; with the page origin and the scroll offset added
    // it must fall on the middle of the window.
    const int32_t cx = mca_m(60 * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix);
    EXPECT_NEAR(w.page.x + cx + w.cox, int32_t(w.wsize.w / 2), 2);

    // A frame one base unit wide and high would need a zoom far beyond the limit, so the result is
    // held at the largest value, without an alert.
    vxt::edit<FRH>(f, [](FRH& h) {
        h.width = 1;
        h.height = 1;
    });
    click(kToolbox, 0, 1);
    EXPECT_EQ(mm->sz_var[idx][3], 999999999u);
    EXPECT_TRUE(alerts_shown().empty());
}

}  // namespace
