// The Miscellaneous box's commands: frames turned, pictures by quarter turns only, groups turned
// and mirrored about their centre, write modes, names, and the module information.

#include <string>
#include <vector>

#include "framedesk.h"
#include "vxk/memory.h"

namespace {

using frtest::FrameModule;

// Positions and sizes are in units of which 10000 make a millimetre; angles are in hundredths of a
// degree, so 9000 is a quarter turn.
constexpr int32_t kMm = 10000;
const std::string kQuarterTurns = "Raster graphic frames can only be rotated in 90 degree steps.";
const std::string kQuarterTurnsInGroups = "Raster graphic frames in group frames can only be rotated in 90 degree steps.";

// Turns frames through the box as a user does and reads centres and names back from the frame
// records.
class Misc : public FrameModule {
protected:
    // Turns the selected frames to angle with the Rotate Frame button, the field showing it.
    void rotate_to(uint16_t angle)
    {
        // The angle is absolute, not added to the present one: after 9000, a call with 4499 brings
        // a picture back to 0. The notice has to come before the click, so that the button works
        // with the new value.
        mm->angle = angle;
        notice();
        click(4, 19);
    }
    static std::pair<int32_t, int32_t> centre(int32_t f)
    {
        // Works from the stored position and size without looking at the angle.
        const FRH r = vxt::frame(f);
        return {r.xpos + int32_t(r.width / 2), r.ypos + int32_t(r.height / 2)};
    }
    static std::string name_of(int32_t f)
    {
        const FRH r = vxt::frame(f);
        if (!(r.hd.sstat & 0x80))
            return "<none>";
        uint32_t size = 0;
        emm_size(f, &size);
        // What remains of the record after the handles is the room for the name. It may be longer
        // than the name, so the string is cut at the first zero byte.
        std::string s(size - sizeof(FRH) - r.nsub * 4, '\0');
        emm_get(f, uint32_t(sizeof(FRH) + r.nsub * 4), uint32_t(s.size()), s.data());
        return s.substr(0, s.find('\0'));
    }
};

TEST_F(Misc, PicturesTurnByQuarterTurns)
{
    // The picture is made first and the area frame after it, so the area lies on top and is turned
    // first; the cancelled case depends on that order.
    const int32_t pic = frame(10 * kMm, 10 * kMm, 40 * kMm, 30 * kMm, RK_BMH, true);
    const int32_t area = frame(60 * kMm, 10 * kMm, 40 * kMm, 30 * kMm, RK_RAF, true);
    struct Case {
        uint16_t angle;
        int16_t answer;  // to the question, 0 when none is asked
        uint16_t picture, other;
    };
    // Pictures go to the nearest multiple of 9000, other frames to the exact angle. 35999 is
    // nearest to 36000, a full turn, and is stored as 0.
    const Case cases[] = {
        {4500, 1, 9000, 4500},      // half a step goes up
        {4499, 1, 0, 4499},         // 44.99 degrees: down
        {13500, 2, 0, 13500},       // cancelled at the picture: the frame above it had turned
        {27000, 0, 27000, 27000},   // a quarter turn needs no question
        {35999, 1, 0, 35999},
    };
    for (const Case& c : cases) {
        answers = {c.answer};
        rotate_to(c.angle);
        EXPECT_EQ(alerts_shown(), c.answer ? std::vector<std::string>{kQuarterTurns} : std::vector<std::string>{})
            << c.angle;
        EXPECT_EQ(vxt::frame(pic).angle, c.picture) << c.angle;
        EXPECT_EQ(vxt::frame(area).angle, c.other) << c.angle;
        // Cancelling leaves the area at 13500 and the picture at 0. Both are set level again
        // before the next case, and alerts from that are thrown away.
        if (c.answer == 2) {
            rotate_to(0);
            alerts_shown();
        }
    }
    click(4, 18);  // upright
    EXPECT_EQ(vxt::frame(pic).angle, 0);
    EXPECT_EQ(vxt::frame(area).angle, 0);
}

TEST_F(Misc, MirroringTwiceRestoresAngleAndBits)
{
    const int32_t f = frame(10 * kMm, 10 * kMm, 40 * kMm, 30 * kMm, RK_RAF, true);
    // The angle is written straight into the record, so the box does not know it; setting the
    // field and sending the notice brings the two together before the first mirroring.
    vxt::edit<FRH>(f, [](FRH& r) { r.angle = 3000; });
    mm->angle = 3000;
    notice();
    click(4, 15);
    // Mirroring turns the angle round: 36000 - 3000 = 33000. Item 15 switches bit 0x2 and item 16
    // bit 0x4, so both together bring the angle back to 3000 but leave both bits set.
    EXPECT_EQ(vxt::frame(f).angle, 33000);
    EXPECT_EQ(vxt::frame(f).hd.sstat & 0x6, 0x2);
    EXPECT_EQ(mm->angle, 33000) << "the angle field follows";
    click(4, 16);
    EXPECT_EQ(vxt::frame(f).angle, 3000);
    EXPECT_EQ(vxt::frame(f).hd.sstat & 0x6, 0x6);
    // The same two commands in the opposite order: each clears its own bit, and the angle passes
    // through 33000 once more.
    click(4, 16);
    click(4, 15);
    EXPECT_EQ(vxt::frame(f).angle, 3000);
    EXPECT_EQ(vxt::frame(f).hd.sstat & 0x6, 0);
    EXPECT_EQ(mm->angle, 3000);
}

// Two frames side by side grouped and turned a quarter: the left one comes below the centre, the
// right one above it, each turned; the group's box holds them about the same centre.
TEST_F(Misc, GroupsTurnAndMirrorTheirMembersAboutTheirCentre)
{
    // In millimetres the centres are (10, 10) and (70, 10), so the group is 80 by 20 with its
    // centre at (40, 10).
    const int32_t a = frame(0, 0, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t b = frame(60 * kMm, 0, 20 * kMm, 20 * kMm, RK_LIF, true);
    click(0, 6);
    // The new group is the last frame of the page, and its members keep the order they had there.
    const int32_t g = frames_of(page_sub()).back();
    ASSERT_EQ(frames_of(g), (std::vector<int32_t>{a, b}));
    rotate_to(9000);
    shoot("turned-group");
    // y grows downwards. a was 30 mm left of the centre and comes 30 mm below it, at (40, 40); b
    // was 30 mm to the right and comes above it, at (40, -20).
    EXPECT_EQ(centre(a), std::make_pair(40 * kMm, 40 * kMm));
    EXPECT_EQ(centre(b), std::make_pair(40 * kMm, -20 * kMm));
    EXPECT_EQ(vxt::frame(a).angle, 9000);
    EXPECT_EQ(vxt::frame(b).angle, 9000);
    const FRH gr = vxt::frame(g);
    EXPECT_EQ(gr.angle, 9000);
    // Width and height have changed places about the centre (40, 10): 20 wide from x = 30, 80 high
    // from y = -30.
    EXPECT_EQ(std::make_tuple(gr.xpos, gr.ypos, gr.width, gr.height),
              std::make_tuple(30 * kMm, -30 * kMm, uint32_t(20 * kMm), uint32_t(80 * kMm)));
    // Back upright: where they were.
    click(4, 18);
    EXPECT_EQ(centre(a), std::make_pair(10 * kMm, 10 * kMm));
    EXPECT_EQ(centre(b), std::make_pair(70 * kMm, 10 * kMm));
    EXPECT_EQ(vxt::frame(a).angle, 0);
    // Mirrored left to right: the members change places.
    click(4, 15);
    // Each centre is reflected at x = 40: 10 becomes 80 - 10 = 70, and y stays. The members take
    // the mirror bit too, not the group alone.
    EXPECT_EQ(centre(a), std::make_pair(70 * kMm, 10 * kMm));
    EXPECT_EQ(centre(b), std::make_pair(10 * kMm, 10 * kMm));
    EXPECT_EQ(vxt::frame(a).hd.sstat & 0x6, 0x2);

    // A group holding a picture turns by quarter turns.
    vxt::edit<FRH>(g, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    // The first group was deselected just before, so that only p and q go into the second.
    const int32_t p = frame(100 * kMm, 0, 20 * kMm, 20 * kMm, RK_BMH, true);
    const int32_t q = frame(130 * kMm, 0, 20 * kMm, 20 * kMm, RK_RAF, true);
    click(0, 6);
    const int32_t g2 = frames_of(page_sub()).back();
    ASSERT_EQ(frames_of(g2), (std::vector<int32_t>{p, q}));
    // 100 degrees is nearest to one quarter turn. The whole group takes 9000, since members turned
    // by different angles would no longer fit together.
    rotate_to(10000);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kQuarterTurnsInGroups});
    EXPECT_EQ(vxt::frame(g2).angle, 9000);
    EXPECT_EQ(vxt::frame(p).angle, 9000);
}

TEST_F(Misc, WriteModesAndNames)
{
    const int32_t a = frame(0, 0, 20 * kMm, 20 * kMm, RK_RAF, true);
    const int32_t b = frame(30 * kMm, 0, 20 * kMm, 20 * kMm, RK_LIF, true);
    const int32_t c = frame(60 * kMm, 0, 20 * kMm, 20 * kMm, RK_LIF);
    // c is not selected and holds mode 7, so modes 3 and 6 would show if they reached it.
    vxt::edit<FRH>(c, [](FRH& r) { r.wrmode = 7; });
    for (const auto& [item, mode] : {std::pair{0, 7}, {1, 3}, {2, 6}}) {
        click(4, item);
        EXPECT_EQ(vxt::frame(a).wrmode, mode);
        EXPECT_EQ(vxt::frame(b).wrmode, mode);
        EXPECT_EQ(vxt::frame(c).wrmode, 7) << "not selected";
    }
    // The empty name comes last, so it has to remove a name that is there rather than find none.
    for (const char* name : {"Logo", "A much longer name of 31 chars", ""}) {
        // The dialog is answered from inside the click: the handler enters the name and presses
        // OK, and the click returns once the dialog has closed.
        on_dialog = [&](HWND d) {
            SetDlgItemTextA(d, 30, name);
            vxwin_dialog_press(d, IDOK);
        };
        click(4, 0, MIT_BMPNAME);
        EXPECT_EQ(std::string(mm->bmpname), name);
        for (int32_t f : {a, b})
            EXPECT_EQ(name_of(f), *name ? name : "<none>") << name;
        EXPECT_EQ(name_of(c), "<none>");
    }
    // With the name gone the record has shrunk to the fixed part and its handles; leftover bytes
    // would make it larger.
    uint32_t size = 0;
    emm_size(a, &size);
    EXPECT_EQ(size, sizeof(FRH) + vxt::frame(a).nsub * 4) << "an empty name leaves the record and its handles";
}

// No frame and several frames are refused with different alerts; only one selected frame opens the
// dialog.
TEST_F(Misc, ModuleInformationNeedsOneFrame)
{
    click(4, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#19"});
    frame(0, 0, 20 * kMm, 20 * kMm, RK_RAF, true);
    frame(30 * kMm, 0, 20 * kMm, 20 * kMm, RK_RAF, true);
    click(4, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"#21"});
    // Deselects the frame made last, which leaves exactly one.
    vxt::edit<FRH>(frames_of(page_sub()).back(), [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    std::string caption;
    // Starts at -1, so that the 0 expected below can only come from the list of a dialog that
    // really opened.
    int rows = -1;
    on_dialog = [&](HWND d) {
        char s[64] = "";
        GetWindowTextA(d, s, sizeof s);
        caption = s;
        rows = int(SendDlgItemMessageA(d, 102, LB_GETCOUNT, 0, 0));
        vxwin_dialog_press(d, IDCANCEL);
    };
    click(4, 20);
    EXPECT_EQ(caption, "Rirorozo Information");
    EXPECT_EQ(rows, 0);
}

}  // namespace
