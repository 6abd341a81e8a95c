// The frame module's "Frames" box: its items mirrored into the program parameters and back, the
// special-functions tab, master-elements mode, the name and angle fields, and each box's picture.

#include <cstring>
#include <string>
#include <vector>

#include "framedesk.h"
#include "interact/tests/appwin.h"
#include "vxk/memory.h"
#include "vxk/pages.h"

namespace {

using frtest::FrameModule;

class Box : public FrameModule {};

const std::string kNoSpecials = "This frame has no special functions under the ? icon.";
const std::string kLayoutOnly = "This function may only be used in layout mode.";

// The rows run in order against one MMPB, so many expectations rest on the clicks before them.
// Item 13 sets bit 0x80 on its first click and clears it on the second; item 7 must bring femode
// back to 0 after item 16 made it 1. Moving or dropping a row can break later ones.
TEST_F(Box, ItemsSetTheProgramParameters)
{
    struct Case {
        const char* what;
        // sub is the number of the box that holds the item, in the same numbering that tab
        // returns.
        int sub, item;
        std::function<bool(const MMPB&)> holds;
    };
    const Case cases[] = {
        {"modify", 0, 16, [](const MMPB& m) { return m.femode == 1; }},
        {"rirorozo, back to create", 0, 7, [](const MMPB& m) { return m.ftype == 8 && m.femode == 0; }},
        {"line frame", 0, 3, [](const MMPB& m) { return m.ftype == 3 && m.femode == 0; }},
        {"protect on", 0, 13, [](const MMPB& m) { return (m.flags & 0x80) != 0; }},
        {"protect off", 0, 13, [](const MMPB& m) { return (m.flags & 0x80) == 0; }},
        {"proportional", 0, 14, [](const MMPB& m) { return (m.flags & 0x100) != 0; }},
        {"transparent", 4, 0, [](const MMPB& m) { return m.wrmode == 7; }},
        {"opaque", 4, 1, [](const MMPB& m) { return m.wrmode == 3; }},
        {"inverse", 4, 2, [](const MMPB& m) { return m.wrmode == 6; }},
        {"place vertical", 6, 0, [](const MMPB& m) { return m.hemode == 1; }},
        {"vertical again: off", 6, 0, [](const MMPB& m) { return m.hemode == 0; }},
        {"delete", 6, 2, [](const MMPB& m) { return m.hemode == 3; }},
        {"zero point", 6, 6, [](const MMPB& m) { return m.hemode == 4; }},
        {"move vertical", 6, 3, [](const MMPB& m) { return m.hemode == 5; }},
        {"move horizontal", 6, 4, [](const MMPB& m) { return m.hemode == 6; }},
        {"horizontal guide snap", 6, 12, [](const MMPB& m) { return (m.flags & 0x8) != 0; }},
        {"horizontal grid snap", 6, 13, [](const MMPB& m) { return (m.flags & 0x2) != 0; }},
        {"horizontal magnetic", 6, 14, [](const MMPB& m) { return (m.flags & 0x1000000) != 0; }},
        {"vertical guide snap", 6, 15, [](const MMPB& m) { return (m.flags & 0x4) != 0; }},
        {"vertical grid snap", 6, 16, [](const MMPB& m) { return (m.flags & 0x1) != 0; }},
        {"vertical magnetic", 6, 17, [](const MMPB& m) { return (m.flags & 0x800000) != 0; }},
        {"footnote", 8, 1, [](const MMPB& m) { return m.tstype == 1; }},
        {"show chain", 8, 17, [](const MMPB& m) { return (m.visible & 0x10000000) != 0; }},
        {"by factor", 9, 17, [](const MMPB& m) { return (m.flags & 0x20) != 0; }},
        {"centre forces independent", 9, 18, [](const MMPB& m) { return (m.flags & 0x44000000) == 0x44000000; }},
        {"dependent is not centred", 9, 19, [](const MMPB& m) { return (m.flags & 0x44000000) == 0; }},
        {"independent alone", 9, 19, [](const MMPB& m) { return (m.flags & 0x44000000) == 0x4000000; }},
        {"landscape tiles", 13, 2, [](const MMPB& m) { return m.pstype == 2; }},
    };
    // The last rows for box 9 need both bits clear at the start. Item 18 then sets both
    // (0x44000000), item 19 clears both, and item 19 again sets 0x4000000 alone, which shows that
    // centring does not come back with independence.
    mm->flags &= ~0x44000000u;
    mm->visible &= ~0x10000000u;
    // The bits above were changed behind the box's back; the notice lets it take them up before
    // the first click.
    notice();
    for (const Case& c : cases) {
        click(c.sub, c.item);
        EXPECT_TRUE(c.holds(*mm)) << c.what;
    }
    EXPECT_TRUE(alerts_shown().empty());
}

// The box shows what MMPB holds after an update notice: a kind of 8 on the Rirorozo item, a
// write mode other than 3 and 7 as Inverse, the guide-line mode and the snap switches.
TEST_F(Box, BoxFollowsTheProgramParameters)
{
    box_window();
    mm->ftype = 8;
    mm->femode = 1;
    mm->flags |= 0x80;
    notice();
    // Positions are pixels in the box window. The frame kinds stand in a grid 37 pixels apart, so
    // item 7, second column and third row, is at 2 + 37 and 25 + 2 x 37.
    EXPECT_TRUE(looks_pressed(39, 99)) << "Rirorozo";
    EXPECT_FALSE(looks_pressed(2, 25)) << "text frame";
    EXPECT_TRUE(looks_pressed(37, 208)) << "modify";
    EXPECT_TRUE(looks_pressed(37, 171)) << "protected";
    // Each pair is a write mode and the x of the item that must look pressed. Modes 5 and 0 are
    // set by none of the three items, so they exercise the fallback.
    for (const auto& [mode, item_x] : {std::pair{7, 2}, {3, 39}, {6, 76}, {5, 76}, {0, 76}}) {
        mm->wrmode = int16_t(mode);
        notice();
        // looks_pressed only means something for the box in front, so the switch is checked before
        // any item is looked at.
        EXPECT_EQ(tab(4), 4);
        for (int x : {2, 39, 76})
            EXPECT_EQ(looks_pressed(x, 25), x == item_x) << "write mode " << mode << " at " << x;
    }
    mm->hemode = 4;
    mm->flags |= 0x1;
    notice();
    EXPECT_EQ(tab(6), 6);
    EXPECT_TRUE(looks_pressed(2, 99)) << "zero point";
    // The same point was the modify item in the first box; here it belongs to box 6.
    EXPECT_TRUE(looks_pressed(37, 208)) << "vertical grid snap";
    EXPECT_FALSE(looks_pressed(2, 25));
}

// Tab 2 has no fixed box: the one that opens depends on ftype, and for kinds without special
// functions the current box stays and an alert comes up.
TEST_F(Box, SpecialFunctionsFollowTheFrameKind)
{
    struct Case {
        int16_t ftype;
        int box;
    };
    for (const Case& c : {Case{0, 8}, {1, 9}, {2, 10}, {5, 13}}) {
        mm->ftype = c.ftype;
        EXPECT_EQ(tab(2), c.box) << c.ftype;
    }
    EXPECT_TRUE(alerts_shown().empty());
    // Box 4 is put in front first, so that getting 4 back in the loop below proves that the box
    // did not change.
    EXPECT_EQ(tab(4), 4);
    for (int16_t kind : {3, 4, 6, 8}) {
        mm->ftype = kind;
        EXPECT_EQ(tab(2), 4) << kind;
        // Comparing with a single entry on every round relies on alerts_shown giving only the
        // alerts since it was last asked.
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoSpecials}) << kind;
    }
}

// Runs the mode through its whole course: refused without a master frame, switched on with one,
// kept over an activation, switched off again. The selection of the frames is checked along the
// way.
TEST_F(Box, MasterElementsNeedMasterFrames)
{
    box_window();
    // A page without the master frame a new document's page has.
    for (int32_t f : frames_of(page_sub())) {
        // An stype of 2 marks a master frame, the same value the last argument of frame sets
        // further down.
        if (vxt::frame(f).hd.stype == 2) {
            // Unlinked before it is deleted, so that the page's list does not keep a handle to an
            // object that is gone.
            ASSERT_GE(dsm_unlink(f, page_sub()), 0);
            ASSERT_EQ(dsm_odelete(f), 0);
        }
    }
    activate();
    // Created selected, so that the later check that it is deselected has something to show.
    const int32_t plain = frame(100000, 100000, 200000, 200000, RK_LIF, true);
    click(0, 9);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kLayoutOnly});
    EXPECT_FALSE(looks_pressed(2, 136));

    // Created unselected: the selection found on it afterwards must come from the click.
    const int32_t master = frame(0, 0, 400000, 400000, 0, false, 2);
    click(0, 9);
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_TRUE(looks_pressed(2, 136));
    EXPECT_EQ(vxt::frame(plain).hd.gstat & FRH_SELECTED, 0) << "other frames deselected";
    EXPECT_NE(vxt::frame(master).hd.gstat & FRH_SELECTED, 0);
    int32_t page = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    // The mode is recorded in bit 0x40 of the page itself, not just in the look of the item.
    EXPECT_NE(vxt::page(page).hd.sstat & 0x40, 0);
    // Read back on the next activation; off again.
    activate();
    EXPECT_TRUE(looks_pressed(2, 136));
    click(0, 9);
    EXPECT_FALSE(looks_pressed(2, 136));
    EXPECT_EQ(vxt::frame(master).hd.gstat & FRH_SELECTED, 0);
    EXPECT_TRUE(alerts_shown().empty());
}

// The name field's dialog takes at most 31 characters; Cancel keeps the name.
TEST_F(Box, FrameNameDialog)
{
    // Nine characters over the limit, so a stored name of 31 shows that the dialog's input was
    // cut.
    const std::string long_name(40, 'n');
    std::string offered;
    // Runs while the click below has the dialog open. The offered text has to be read before the
    // field is overwritten.
    on_dialog = [&](HWND d) {
        offered = text_of(d, 30);
        SetDlgItemTextA(d, 30, long_name.c_str());
        vxwin_dialog_press(d, IDOK);
    };
    std::memset(mm->bmpname, 0, sizeof mm->bmpname);
    notice();
    click(4, 0, MIT_BMPNAME);
    EXPECT_EQ(offered, "");
    EXPECT_EQ(std::string(mm->bmpname), long_name.substr(0, 31));
    // The second dialog must offer the shortened name, and the text typed before Cancel must not
    // reach bmpname.
    on_dialog = [&](HWND d) {
        offered = text_of(d, 30);
        SetDlgItemTextA(d, 30, "Other");
        vxwin_dialog_press(d, IDCANCEL);
    };
    click(4, 0, MIT_BMPNAME);
    EXPECT_EQ(offered, long_name.substr(0, 31));
    EXPECT_EQ(std::string(mm->bmpname), long_name.substr(0, 31));
}

// The field takes degrees and MMPB holds hundredths: 45 becomes 4500 and 12.34 becomes 1234. 400
// would be 40000, over the 36000 of a full turn, so the last row expects the 1234 left by the row
// before it; the order matters.
TEST_F(Box, AngleFieldEditsTheRotationAngle)
{
    // More than a turn is refused and the angle kept.
    struct Case {
        const char* typed;
        int32_t angle;
        bool refused;
    };
    for (const Case& c : {Case{"45", 4500, false}, {"12.34", 1234, false}, {"400", 1234, true}}) {
        on_dialog = [&](HWND d) {
            SetDlgItemTextA(d, 8, c.typed);  // the popup's edit field
            vxwin_dialog_press(d, IDOK);
            // A refused value leaves the popup open after OK, so it has to be cancelled for the
            // click to come to an end.
            if (c.refused)
                vxwin_dialog_press(d, IDCANCEL);
        };
        click(4, 0, MIT_TEDIT);
        EXPECT_EQ(mm->angle, c.angle) << c.typed;
    }
}

// Each box as the user sees it, the fields showing a name and an angle.
TEST_F(Box, Pictures)
{
    // Everything set from here to the notice fixes what the boxes show, so that the pictures do
    // not depend on the defaults of the fixture.
    std::strcpy(mm->bmpname, "Logo");
    mm->angle = 4500;
    mm->ftype = 0;
    mm->femode = 0;
    mm->wrmode = 3;
    mm->hemode = 0;
    mm->visible = 0x3FF | 0x4000;
    notice();
    HWND h = box_window();
    RECT caption{0, 0, 0, GetSystemMetrics(SM_CYCAPTION) + 3};
    RECT w;
    GetWindowRect(h, &w);
    // GetWindowRect gives screen coordinates, while the caption's rectangle starts at the window's
    // own corner; only the width is taken over.
    caption.right = w.right - w.left;
    struct Shot {
        int tab;
        int16_t ftype;
        const char* name;
    };
    // Tab 2 appears four times because ftype decides which special-functions box it opens; the
    // other tabs are taken with kind 0.
    for (const Shot& s : {Shot{0, 0, "box_tools"}, {4, 0, "box_misc"}, {6, 0, "box_guides"}, {7, 0, "box_display"},
                          {2, 0, "box_text"}, {2, 1, "box_raster"}, {2, 2, "box_vector"}, {2, 5, "box_tiling"}}) {
        // Set before the tab is chosen, since the choice of box depends on it.
        mm->ftype = s.ftype;
        tab(s.tab);
        // Lets pending messages, painting among them, finish before the window is compared.
        vxwin_run_until_idle();
        std::vector<RECT> texts{caption};
        if (s.tab == 4) {
            // The fields' texts, inside the window's border.
            const int top = GetSystemMetrics(SM_CYCAPTION) + 1;
            // Left, top, right, bottom, written as corner plus size: the first field is 106 x 24
            // pixels, the second 72 x 24.
            texts.push_back(RECT{3, top + 134, 3 + 106, top + 134 + 24});
            texts.push_back(RECT{38, top + 177, 38 + 72, top + 177 + 24});
        }
        kwin::expect_picture(h, s.name, texts);
    }
}

}  // namespace
