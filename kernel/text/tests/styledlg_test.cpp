// "Edit Text Style": its rules as plain functions, and the dialog driven on a document: OK moves
// every style reference over to the edited list, Cancel leaves the document as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../resource.h"
#include "../../runtime/tests/deskdoc.h"
#include "textfix.h"
#include "vxk/raster.h"
#include "vxk/styledlg.h"
#include "vxk/text.h"
#include "vxwin/testing.h"

namespace {

using Names = std::vector<std::string>;

// Opens a document with styles and texts that use them, then runs the modal dialog with a function
// that plays the user's part. Results are read back from the store after the dialog has closed.
class StyleDialog : public deskdoc::DocWindowTest {
protected:
    // A style named `name` at the end of list hlst, 10 points high.
    static int32_t add_style(int32_t hlst, const std::string& name, uint8_t stype = 1)
    {
        // The name is stored right behind the fixed STY record, so the block is made with room for
        // it. Type 1 is an ordinary style, type 2 an internal one.
        int32_t s = vxt::named(RK_STY, sizeof(STY), name);
        vxt::edit<STY>(s, [&](STY& y) {
            y.hd.stype = stype;
            y.sd.fheight = 37600;
            y.sd.shdir = 4;
            // Direction 4 is the middle of the 3 by 3 grid of shadow directions, which means no
            // offset.
            y.sd.trdef = vxt::rdef(0x00, 0, 0, 0);
            y.sd.urdef = y.sd.ordef = y.sd.srdef = vxt::rdef(0x20, 0, 0, 0);
        });
        vxt::link(s, hlst);
        return s;
    }
    // Read from the document each time, because OK puts another list in place and a handle kept
    // from before would name the old one.
    static int32_t list_of(int32_t hdoc) { return vxt::read_rec<DOC>(hdoc).stylst; }
    static std::vector<int32_t> entries(int32_t hlst) { return vxt::elements(hlst); }
    static Names names(int32_t hlst)
    {
        Names v;
        for (size_t i = 0; i < entries(hlst).size(); ++i) {
            char s[260] = "";
            EXPECT_EQ(dom_styname(hlst, uint32_t(i), s), 0);
            v.push_back(s);
        }
        return v;
    }
    // A text frame on the current page whose text uses the style.
    int32_t text_using(int32_t hsty)
    {
        int32_t f = vxt::make_frame(page_sub(), 0, 0, 1000, 1000, RK_FTX);
        // The stream refers to entry 0 of the text's link table, and that entry holds the style.
        // Moving a reference to another style therefore changes the link and not the stream.
        int32_t t = tx::make_text(tx::style(0) + "words", {hsty});
        vxt::link(t, vxt::data_of(f));
        return t;
    }
    static int32_t style_of(int32_t htxt) { return tx::links_of(htxt).h.at(0); }

    static void command(HWND dlg, int id, int code = BN_CLICKED)
    {
        // Sends the notification a control would send to its parent. SendMessage returns after the
        // dialog has handled it, so the next step sees its effect.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    }
    static void choose(HWND dlg, int entry)
    {
        // CB_SETCURSEL changes the selection without notifying the parent, so the change is
        // reported by hand. The entry is a row of the box, which differs from the list index while
        // internal styles are hidden.
        SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_SETCURSEL, WPARAM(entry), 0);
        command(dlg, IDC_TS_NAME, CBN_SELCHANGE);
    }
    static bool enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

    // Runs the dialog with `steps` done in it as it opens.
    int16_t run(std::function<void(HWND)> steps, uint32_t index = 0)
    {
        // The steps must be set before the call, which returns once the dialog has closed, so they
        // have to end with OK or Cancel. Their results are 90 and 94.
        on_dialog = std::move(steps);
        return xmd_giant(0, index, nullptr);
    }
};

// ---- the rules ----

TEST_F(StyleDialog, EffectBoxesKeepTheirRules)
{
    struct Case {
        // The clicked value is one effect bit, or 0 for the "Normal" box. A click toggles its bit
        // and leaves unrelated ones alone: 0x11 with 0x08 clicked loses 0x10, its opposite, and
        // keeps 0x01, giving 0x09.
        uint32_t effects, clicked, want;
    } const cases[] = {
        {0x00, 0, 0x00},   // "Normal" while no effect is set stays set
        {0x05, 0, 0x00},   // "Normal" clears every effect
        {0x08, 0x10, 0x10},  // subscript clears superscript
        {0x11, 0x08, 0x09},  // and back
        {0x01, 0x01, 0x00},  // the last effect cleared: "Normal" again
        {0x40, 0x02, 0x42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sty_effclick(c.effects, c.clicked), c.want) << std::hex << c.effects << " click " << c.clicked;
}

// Compares the texts shown and not the numbers, since a trip through the relative value may round;
// what matters is that the user reads the same figure after switching twice.
TEST_F(StyleDialog, UnitSwitchesReturnTheShownValue)
{
    struct Case {
        uint32_t fheight;
        int32_t value;
    } const cases[] = {{37600, 1234}, {37600, -5678}, {45120, 37600}, {270720, 999}, {37600, 0}};
    for (const Case& c : cases) {
        int32_t s = vxt::make(RK_STY);
        // Relative values are shares of the font height, so each case needs its size set before
        // converting.
        ASSERT_EQ(set_fontheight(s, c.fheight), 0);
        int32_t rel = 0, back = 0;
        ASSERT_EQ(mods_rsize(s, c.value, &rel), 0);
        ASSERT_EQ(mods_asize(s, rel, &back), 0);
        char before[40], after[40];
        sty_valtext(c.value, true, before);
        sty_valtext(back, true, after);
        EXPECT_STREQ(after, before) << c.value << " at size " << c.fheight;
    }
    char shown[40];
    // Relative values are held in thousandths of a per cent: 12500 shows as 12.500.
    sty_valtext(12500, false, shown);
    EXPECT_STREQ(shown, "12.500") << "relative values show per cent";
}

// Angles are in hundredths of a degree, offsets are the tangent times 100000: 10 degrees gives
// 0.17633, stored as 17633. Beyond 45 degrees the offset stays at 100000, so converting 6000 there
// and back yields 4500.
TEST_F(StyleDialog, SkewAnglesAreLimitedAndConverted)
{
    struct Case {
        int32_t angle, offset;
    } const cases[] = {{6000, 100000}, {-6000, -100000}, {4500, 100000}, {1000, 17633}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(sty_skew(c.angle), c.offset) << c.angle;
        EXPECT_EQ(mods_otoa(c.offset), std::clamp(c.angle, -4500, 4500)) << c.offset;
    }
}

// Directions number a 3 by 3 grid row by row from the upper left, with 4 in the middle. Offset
// (-3, 2) is left column 0 and lower row 2, so 0 + 3 * 2 = 6; (2, -3) is column 2 in row 0, so 2.
// Signs go into the direction and the magnitudes stay positive.
TEST_F(StyleDialog, ShadowOffsetsBecomeDirectionAndMagnitudes)
{
    struct Case {
        int16_t olddir;
        int32_t oldx, oldy;
        // The old flags are 0, so 0x400 here means the horizontal offset changed its unit. Its
        // hidden magnitude 500 no longer fits and is dropped, while the vertical 700 stays.
        uint32_t newflags;  // absolute bits after the dialog
        int32_t offx, offy;
        int16_t dir;
        int32_t x, y;
    } const cases[] = {
        {4, 0, 0, 0, -3, 2, 6, 3, 2},             // left, down
        {4, 0, 0, 0, 2, -3, 2, 2, 3},             // right, up
        {4, 500, 700, 0, 0, 0, 4, 500, 700},      // hidden magnitudes stay
        {4, 500, 700, 0x400, 0, 0, 4, 0, 700},    // not when the unit changed
        {0, 500, 700, 0, 0, 0, 4, 0, 0},          // nor when they had a direction
    };
    for (const Case& c : cases) {
        STYD old{};
        old.shdir = c.olddir;
        old.shadx = c.oldx;
        old.shady = c.oldy;
        STYD sd = old;
        sd.flags = c.newflags;
        sty_shadow(old, &sd, c.offx, c.offy);
        EXPECT_EQ(sd.shdir, c.dir) << c.offx << ", " << c.offy;
        EXPECT_EQ(sd.shadx, c.x);
        EXPECT_EQ(sd.shady, c.y);
        // The signed offsets must come back from direction and magnitude, the second argument
        // choosing the vertical one. With direction 4 the result is 0 even where 500 and 700 are
        // still stored.
        EXPECT_EQ(sty_shadoff(sd, false), c.offx);
        EXPECT_EQ(sty_shadoff(sd, true), c.offy);
    }
}

// Row 0 of the box is the style's own colour, returned byte for byte, and row 1 is no colour. The
// rows from 2 on are the colour list, so row 7 refers to list index 5.
TEST_F(StyleDialog, ColourBoxSelections)
{
    const RDEF free = vxt::rdef(0x00, 10, 20, 30);
    RDEF r = sty_colsel(0, free);
    EXPECT_EQ(std::memcmp(&r, &free, 4), 0);
    r = sty_colsel(1, free);
    EXPECT_EQ(r.spec, 2);
    EXPECT_EQ(r.view, 0);
    EXPECT_EQ(r.red | r.green | r.blue, 0);
    for (int n : {2, 7}) {
        r = sty_colsel(n, free);
        EXPECT_EQ(r.spec, 1);
        EXPECT_EQ(ras_idxget(&r), uint32_t(n - 2));
    }
}

TEST_F(StyleDialog, BoxEntriesMapToListIndexes)
{
    int32_t lst = vxt::make(RK_GSL, RK_STY);
    for (uint8_t t : {1, 2, 1, 2, 1})
        add_style(lst, "s", t);
    int32_t sitt = 0;
    // The table holds one 4-byte list index per row of the box. It starts with room for one and
    // mods_sitt resizes it: 12 bytes for the three ordinary styles, then 20 when all five are
    // shown.
    ASSERT_EQ(emm_alloc(4, 0, &sitt, nullptr), 0);
    struct Case {
        uint32_t sflags;
        std::vector<uint32_t> want;
    } const cases[] = {{0, {0, 2, 4}}, {MMPB_STY_SHOWFREE, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases) {
        mm()->sflags = c.sflags;
        ASSERT_EQ(mods_sitt(lst, sitt), 0);
        std::vector<uint32_t> got;
        for (uint32_t e = 0; e < c.want.size(); ++e) {
            // A start value that is no valid index, so a failed lookup cannot pass for a right
            // one.
            uint32_t idx = 99;
            EXPECT_EQ(mods_asi(sitt, e, &idx), 0);
            got.push_back(idx);
        }
        EXPECT_EQ(got, c.want);
        uint32_t size = 0;
        emm_size(sitt, &size);
        EXPECT_EQ(size, 4 * c.want.size());
    }
    emm_rel(sitt);
}

// Style 0 is the one being renamed. A name used by another style raises alert 200: answer 1 adds
// the first free number, answer 2 brings back the style's old name. Typing its own name "Body" is
// no clash and asks nothing.
TEST_F(StyleDialog, NamesInUseAreMadeUniqueOrRestored)
{
    struct Case {
        Names list;
        const char* typed;
        int16_t answer;
        const char* want;
        bool asked;
    } const cases[] = {
        {{"Body", "Head"}, "Head", 1, "Head #2", true},
        {{"Body", "Head", "Head #2"}, "Head", 1, "Head #3", true},
        {{"Body", "Head"}, "Head", 2, "Body", true},
        {{"Body", "Head"}, "Fresh", 1, "Fresh", false},
        {{"Body", "Head"}, "Body", 1, "Body", false},
    };
    for (const Case& c : cases) {
        int32_t lst = vxt::make(RK_GSL, RK_STY);
        for (const std::string& n : c.list)
            add_style(lst, n);
        // Alerts add up in the fixture, so they are cleared for each case to keep the earlier
        // questions out of the count.
        alerts.clear();
        answer = c.answer;
        char name[260];
        std::snprintf(name, sizeof name, "%s", c.typed);
        ASSERT_EQ(sty_newname(lst, 0, name), 0);
        EXPECT_STREQ(name, c.want);
        EXPECT_EQ(alerts, c.asked ? std::vector<int>{200} : std::vector<int>{}) << c.typed;
    }
}

// ---- the dialog on a document ----

TEST_F(StyleDialog, OkRewritesTheReferencesOfTheDocument)
{
    // Three styles with texts on the first two, so that one run covers an edited style that keeps
    // its references and a deleted one whose references move.
    const int32_t hdoc = open_doc();
    const int32_t lst = list_of(hdoc);
    const int32_t a = add_style(lst, "A"), b = add_style(lst, "B");
    add_style(lst, "C");
    const int32_t uses_a = text_using(a), uses_b = text_using(b);
    answer = 1;  // alert 201: Continue
    std::string caption;
    bool others_off = false, box_on = false;
    const int16_t r = run([&](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_TS_SIZE, "12");
        // The size is sent as the user would leave the field, with the loss of focus; the new text
        // alone brings no such notice.
        command(dlg, IDC_TS_SIZE, EN_KILLFOCUS);
        choose(dlg, 1);  // B, reading A back
        // B is used by a text, so deleting it first asks and then waits for a replacement. Until
        // one is chosen the name box is the control left to work with, which the enabled states
        // record.
        command(dlg, IDC_TS_DELETE);
        char s[100] = "";
        GetWindowTextA(dlg, s, sizeof s);
        caption = s;
        box_on = enabled(dlg, IDC_TS_NAME);
        others_off = !enabled(dlg, IDOK) && !enabled(dlg, IDC_TS_SIZE) && !enabled(dlg, IDC_TS_TCOLOR);
        // B still has its row while the replacement is being picked, so C is row 2 here and moves
        // to index 1 afterwards.
        choose(dlg, 2);  // C takes B's references
        command(dlg, IDOK);
    });
    EXPECT_EQ(r, 90);
    EXPECT_EQ(alerts, std::vector<int>{201});
    EXPECT_EQ(caption, "Select Replacement Style");
    EXPECT_TRUE(box_on);
    EXPECT_TRUE(others_off);

    const int32_t now = list_of(hdoc);
    // Handles are compared without their low two bits, here and below, so that the test asks
    // whether it is the same block.
    EXPECT_NE(now >> 2, lst >> 2) << "the working copy took the list's place";
    EXPECT_EQ(names(now), (Names{"A", "C"}));
    const std::vector<int32_t> e = entries(now);
    EXPECT_EQ(style_of(uses_a) >> 2, e[0] >> 2);
    EXPECT_EQ(style_of(uses_b) >> 2, e[1] >> 2) << "the text of the deleted style uses the replacement";
    // 12 points at 3760 units each, 45120. The edit to A was made before moving on to B, so it
    // must have been kept when the selection changed.
    EXPECT_EQ(vxt::read_rec<STY>(e[0]).sd.fheight, 12u * 3760);
    // The selection is remembered as a list index, and C stands at 1 after B is gone.
    EXPECT_EQ(mm()->selsty, 1);
    tx::expect_balanced(uses_a);
    tx::expect_balanced(uses_b);
}

TEST_F(StyleDialog, CancelLeavesTheDocumentAsItWas)
{
    const int32_t hdoc = open_doc();
    const int32_t lst = list_of(hdoc);
    const int32_t a = add_style(lst, "A"), b = add_style(lst, "B");
    add_style(lst, "C");
    const int32_t t1 = text_using(a), t2 = text_using(b);
    // Takes the bytes of the list, of both texts and of each listed style, so a changed link,
    // count or field shows up wherever it is.
    auto snapshot = [&] {
        std::vector<std::string> s{vxt::bytes_of(list_of(hdoc)), vxt::bytes_of(t1), vxt::bytes_of(t2)};
        for (int32_t h : entries(list_of(hdoc)))
            s.push_back(vxt::bytes_of(h));
        return s;
    };
    const auto before = snapshot();
    answer = 1;
    const int16_t r = run([&](HWND dlg) {
        // Removes an unused style, replaces a used one and edits a third, so Cancel has to give up
        // all three kinds of change.
        choose(dlg, 2);
        command(dlg, IDC_TS_DELETE);  // C is unused: it goes at once
        choose(dlg, 1);
        command(dlg, IDC_TS_DELETE);  // B needs a replacement
        // The pending deletion of B is completed with A as its replacement, after which the size
        // field can be edited again.
        choose(dlg, 0);
        SetDlgItemTextA(dlg, IDC_TS_SIZE, "30");
        command(dlg, IDC_TS_SIZE, EN_KILLFOCUS);
        command(dlg, IDC_TS_CANCEL);
    });
    EXPECT_EQ(r, 94);
    // The whole handle is compared: after Cancel the document still has the list it started with
    // and not an equal copy.
    EXPECT_EQ(list_of(hdoc), lst);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(StyleDialog, TheOnlyStyleInUseMayNotBeDeleted)
{
    const int32_t hdoc = open_doc();
    text_using(add_style(list_of(hdoc), "A"));
    bool delete_on = true;
    const int16_t r = run([&](HWND dlg) {
        delete_on = enabled(dlg, IDC_TS_DELETE);
        // Sent although the button is disabled: the message goes straight to the dialog, so this
        // reaches the handler's own check, which answers with alert 202 and deletes nothing.
        command(dlg, IDC_TS_DELETE);
        command(dlg, IDC_TS_CANCEL);
    });
    EXPECT_EQ(r, 94);
    EXPECT_FALSE(delete_on) << "one style listed";
    EXPECT_EQ(alerts, std::vector<int>{202});
    EXPECT_EQ(names(list_of(hdoc)), Names{"A"});
}

TEST_F(StyleDialog, WithoutADocumentTheDefaultListIsReplaced)
{
    // Kept from before the dialog runs, since OK stores another handle in its place and the old
    // list is checked for release afterwards.
    const int32_t old = mm()->hstylst;
    add_style(old, "Plain");
    add_style(old, "Bold");
    std::string shown_unit, words_back;
    // No document is open, so the dialog edits the default list. The index 1 passed at the end
    // opens it on "Bold", the style whose name and spacing change.
    const int16_t r = run(
        [&](HWND dlg) {
            // Letters switched to absolute and back, then the name changed.
            char s[40] = "";
            // Control 41 is the unit label beside Letters, and a click on it switches between
            // relative and absolute; 43 does the same for the words.
            command(dlg, 41, STN_CLICKED);
            GetDlgItemTextA(dlg, 41, s, sizeof s);
            shown_unit = s;
            // Typed while the field is in points and then switched back. With a height of 10
            // points, 1.5 points are 15 per cent, stored as 15000.
            SetDlgItemTextA(dlg, IDC_TS_CSPACE, "1.5");
            command(dlg, 41, STN_CLICKED);
            SetDlgItemTextA(dlg, IDC_TS_WSPACE, "33.333");
            // Two switches in a row convert the value to points and back, and the text must still
            // read 33.333.
            command(dlg, 43, STN_CLICKED);
            command(dlg, 43, STN_CLICKED);
            GetDlgItemTextA(dlg, IDC_TS_WSPACE, s, sizeof s);
            words_back = s;
            SetDlgItemTextA(dlg, IDC_TS_NAME, "Heavy");
            // The dialog learns of the typed name through this notification, sent by hand after
            // the text is set.
            command(dlg, IDC_TS_NAME, CBN_EDITCHANGE);
            command(dlg, IDOK);
        },
        1);
    EXPECT_EQ(r, 90);
    EXPECT_EQ(shown_unit, mca_mname(MEA_FONT));
    EXPECT_EQ(words_back, "33.333") << "switched there and back";
    EXPECT_NE(mm()->hstylst >> 2, old >> 2);
    EXPECT_FALSE(vxt::alive(old)) << "nothing else owned the old list";
    EXPECT_EQ(names(mm()->hstylst), (Names{"Plain", "Heavy"}));
    const STY bold = vxt::read_rec<STY>(entries(mm()->hstylst)[1]);
    // Bit 0x100 marks the letter spacing as absolute. After the second click it must be clear, or
    // 15000 would be read in the wrong unit.
    EXPECT_EQ(bold.sd.flags & 0x100, 0u) << "Letters is relative again";
    EXPECT_EQ(bold.sd.cspace, 15000) << "1.5 points of a 10-point style";
}

TEST_F(StyleDialog, HiddenInternalStylesNewStylesAndTypedColours)
{
    const int32_t hdoc = open_doc();
    const int32_t lst = list_of(hdoc);
    add_style(lst, "A");
    add_style(lst, "I", 2);
    add_style(lst, "B");
    // Without the flag the internal style "I" is hidden, so the box has the rows A and B for list
    // indexes 0 and 2.
    mm()->sflags = 0;
    int listed = 0;
    bool internal_on = true;
    std::string shown;
    int16_t r = run([&](HWND dlg) {
        listed = int(SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_GETCOUNT, 0, 0));
        internal_on = enabled(dlg, IDC_TS_INTERNAL);
        // Row 1 has to lead to list index 2. Using the row as an index would show "I".
        choose(dlg, 1);  // B, the second style shown
        char s[100] = "";
        GetDlgItemTextA(dlg, IDC_TS_NAME, s, sizeof s);
        shown = s;
        // The new style starts from the selected B, gets the next free name "B #2" and goes to the
        // end of the list, index 3.
        command(dlg, IDC_TS_NEW);
        // A colour typed into the box becomes the style's own.
        SetDlgItemTextA(dlg, IDC_TS_UCOLOR, "R100 G0 B0");
        command(dlg, IDOK);
    });
    EXPECT_EQ(r, 90);
    EXPECT_EQ(listed, 2);
    EXPECT_FALSE(internal_on);
    EXPECT_EQ(shown, "B");
    EXPECT_EQ(names(list_of(hdoc)), (Names{"A", "I", "B", "B #2"}));
    const STY made = vxt::read_rec<STY>(entries(list_of(hdoc))[3]);
    EXPECT_EQ(made.hd.stype, 1);
    EXPECT_EQ(made.sd.urdef.spec, 0);
    // Typed colour parts are per cent, so R100 is stored as 255. Spec 0 marks a colour held in the
    // style itself and not taken from the list.
    EXPECT_EQ(made.sd.urdef.red, 255);
    EXPECT_EQ(made.sd.urdef.green, 0);

    // Shown internal styles carry the prefix, and the box makes a style internal.
    mm()->sflags = MMPB_STY_SHOWFREE;
    std::string second;
    r = run([&](HWND dlg) {
        char s[100] = "";
        SendDlgItemMessageA(dlg, IDC_TS_NAME, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(s));
        // Row 1 is now the internal style, because with the flag set rows and list indexes agree.
        second = s;
        command(dlg, IDC_TS_INTERNAL);
        command(dlg, IDOK);
    });
    EXPECT_EQ(r, 90);
    EXPECT_EQ(second, "->I");
    // The run opened on index 0, so the click on the box turned A into type 2.
    EXPECT_EQ(vxt::read_rec<STY>(entries(list_of(hdoc))[0]).hd.stype, 2);
    // The "->" belongs to the display; the stored name must stay without it, even for a style that
    // has just become internal.
    EXPECT_EQ(names(list_of(hdoc))[0], "A");
}

TEST_F(StyleDialog, Screenshot)
{
    const int32_t hdoc = open_doc();
    add_style(list_of(hdoc), "Body");
    const std::string path = ::testing::TempDir() + "styledlg.png";
    const int16_t r = run([&](HWND dlg) {
        // Lets waiting messages, painting among them, be handled first, so the picture shows the
        // finished dialog.
        vxwin_run_until_idle();
        EXPECT_TRUE(vxwin_screenshot(dlg, path.c_str()));
        // Closes the dialog, without which run would not return; the 94 checked below is the
        // result of Cancel.
        command(dlg, IDC_TS_CANCEL);
    });
    EXPECT_EQ(r, 94);
}

}  // namespace
