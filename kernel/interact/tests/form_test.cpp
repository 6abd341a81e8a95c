// The form handler: modes, exits with and without the values, the rule interpreter, clicks from
// buttons, combo boxes and keys, the click filter, nesting with the owner stack, placement.

#include "formkit.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using fkit::DialogTest;
using fkit::form_of;
using fkit::Template;

// Adds nothing of its own; the tests lean on what DialogTest gives them, above all on_open.
// fom_fhand does not return until the form ends, so a test sets on_open beforehand and lets it
// queue the presses and keys that bring the form to an exit.
class FormTest : public DialogTest {};

// psel calls seen, in order.
struct Calls {
    // Copies of the records, so what happens to a record after the call cannot alter the log.
    std::vector<FHSEL> sel;
    std::vector<int16_t> active;  // fom_factive() at each call
};
// Global because record_psel has no other way to reach it; a test must empty it before the loop
// whose calls it counts.
Calls calls;
// Logs the click and answers -1, which changes nothing: object 0 leaves the loop running, and
// object 9 still exits through exlst.
int16_t record_psel(FHSEL* s)
{
    calls.sel.push_back(*s);
    calls.active.push_back(fom_factive());
    return -1;
}

// Each call overwrites the one static buffer, so a returned text holds only until the next entry
// is asked for. snprintf cuts anything longer than 15 characters.
const char* entry_text(FHSEL* s, int16_t)
{
    static char buf[16];
    std::snprintf(buf, sizeof buf, "Entry %d", static_cast<int>(s->entidx));
    return buf;
}
// The cast only fits the pointer type the parameter block wants; the text lies in a writable
// buffer, so dropping const does no harm.
char* list_text(FHSEL* s, int16_t mode) { return const_cast<char*>(entry_text(s, mode)); }

// -1 stands for no pick yet, so it has to be reset before each run.
int16_t picked = -1;
// Answers 1 because an answer of 0 would have the lists filled again.
int16_t list_pick(FHSEL* s, int32_t*)
{
    picked = static_cast<int16_t>(s->entidx);
    return 1;
}

// A form with an edit, a radio group, flag check boxes, a list, a combo box and a measurement
// field, run whole; Enter keeps the values typed, Escape the values as they were.
TEST_F(FormTest, RunWholeCopiesBackOnEnterOnly)
{
    Template t("Form", 220, 150);
    // WS_GROUP on 20 starts the radio group and WS_GROUP on 30 ends it, so a click on 22 clears 20
    // and 21 and leaves the check boxes alone.
    t.item("EDIT", "", 10, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 7, 100, 14)
        .item("BUTTON", "One", 20, BS_AUTORADIOBUTTON | WS_GROUP, 7, 26, 40, 10)
        .item("BUTTON", "Two", 21, BS_AUTORADIOBUTTON, 50, 26, 40, 10)
        .item("BUTTON", "Three", 22, BS_AUTORADIOBUTTON, 93, 26, 40, 10)
        .item("BUTTON", "Bold", 30, BS_AUTOCHECKBOX | WS_GROUP, 7, 40, 40, 10)
        .item("BUTTON", "Italic", 31, BS_AUTOCHECKBOX, 50, 40, 40, 10)
        .item("LISTBOX", "", 40, WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 7, 54, 80, 40)
        .item("COMBOBOX", "", 50, CBS_DROPDOWNLIST | WS_VSCROLL, 100, 54, 60, 60)
        .item("EDIT", "", 60, WS_BORDER | WS_TABSTOP, 7, 100, 60, 14)
        .item("STATIC", "", 61, 0, 70, 102, 20, 8)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 129, 50, 14)
        .item("BUTTON", "Cancel", 2, BS_PUSHBUTTON | WS_TABSTOP, 163, 129, 50, 14);

    // The overlay holds a pointer to this array and the typed text is written back through it, so
    // it must be writable, roomy enough and alive for the whole run.
    char text[256] = "old text";
    // Each list of object ids ends at -1, not at 0, since 0 can be an object id too.
    int16_t radios[] = {20, 21, 22, -1}, boxes[] = {30, 31, -1}, list[] = {40, -1}, units[] = {61, -1};
    OVR_TEXT otext{OVT_TEXT, 10, text};
    // sel is an index into radios, not an object id: 0 is object 20, and after a click on 22 it
    // reads 2.
    OVR_RBUT orbut{OVT_RBUT, radios, 0};
    // The bits set in the mask 0x5 pair with the boxes in order: 0x1 with 30 and 0x4 with 31. The
    // starting value 0x1 therefore checks Bold and leaves Italic clear.
    OVR_FLAGS oflags{OVT_FLAGS, boxes, 0x5, 0x1};
    // 50000 base units show as 5.00 with two decimals, so one millimetre is 10000 base units and a
    // typed 12.5 comes back as 125000.
    OVR_MNUM omnum{OVT_MNUM, 60, 50000, MEA_BASE, MEA_PAGE, 2, 0};
    // Records of different types share one list, told apart by the type code each begins with; the
    // null pointer ends it.
    void* ovr[] = {&otext, &orbut, &oflags, &omnum, nullptr};
    // The 3 is the number of entries, which on_open finds again with LB_GETCOUNT. The last row
    // closes the table.
    FHSLD slds[] = {{-1, -1, 0, 0, 0, 3, list, 1}, {-1, 0, 0, 0, 0, 0, nullptr, 0}};
    // Gives the first row real ids in place of the -1 that the closing row also carries.
    slds[0].up = 41;
    slds[0].down = 42;
    FHM mslst[] = {{MEA_PAGE, units}, {-1, nullptr}};
    // Must be set before the form opens, because the label in object 61 is filled from it. All
    // four bytes are written, so nothing of a longer name stays behind.
    std::memcpy(set_mmpb()->pagem.name, "mm\0\0", 4);
    // Picking the second entry of the combo box clicks object 51, which checks "Italic".
    FHOMR rules[] = {{FHC_CLICKED, 51, 0, FHC_SETSTATE, 31, FHS_SELECTED}, {FHOMR_END, 0, 0, 0, 0, 0}};

    // Both passes share the overlay records, so the Enter branch puts the starting values back
    // before the Escape pass relies on them.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        FHPB pb = form_of(t);
        pb.defedobj = 10;
        pb.ovrlst = ovr;
        pb.sldlst = slds;
        pb.mslst = mslst;
        pb.omrlst = rules;
        pb.pscrtxt = list_text;
        pb.pscrsel = list_pick;
        picked = -1;
        // Capturing by reference is sound because this runs inside fom_fhand, while the loop's
        // locals are still alive.
        on_open = [&](HWND dlg) {
            EXPECT_EQ(text_of(dlg, 10), "old text");
            EXPECT_TRUE(checked(dlg, 20));
            EXPECT_TRUE(checked(dlg, 30));
            EXPECT_EQ(text_of(dlg, 60), "5.00");
            EXPECT_EQ(text_of(dlg, 61), "mm");
            EXPECT_EQ(SendDlgItemMessageA(dlg, 40, LB_GETCOUNT, 0, 0), 3);
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
            SetDlgItemTextA(dlg, 10, "new text");
            vxwin_input_click(centre(dlg, 22), VK_LBUTTON);
            vxwin_input_click(centre(dlg, 30), VK_LBUTTON);
            // LB_SETCURSEL sends no notification to the dialog, so the selection change is posted
            // by hand on the next line.
            SendDlgItemMessageA(dlg, 40, LB_SETCURSEL, 2, 0);
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(40, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, 40)));
            const HWND combo = GetDlgItem(dlg, 50);
            for (const char* s : {"a", "b", "c"})
                SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(s));
            // CB_SETCURSEL is silent as well. The posted CBN_SELCHANGE finds entry 1 selected and
            // becomes a click on 50 + 1 = 51, which the rule waits for.
            SendMessageA(combo, CB_SETCURSEL, 1, 0);
            PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(50, CBN_SELCHANGE), LPARAM(combo));
            SetDlgItemTextA(dlg, 60, "10+2.5");
            // The key goes to the window with the focus, so Enter and Escape are pressed from
            // inside an edit field. They come last because they end the form.
            SetFocus(GetDlgItem(dlg, 60));
            vxwin_input_key(key, TRUE);
            vxwin_input_key(key, FALSE);
        };
        const int16_t r = fom_fhand(&pb);
        EXPECT_EQ(pb.mode, FHM_RUN);
        // Holds for Escape too: cancelling keeps the overlay values from being copied back but
        // does not undo a callback that has already run.
        EXPECT_EQ(picked, 2);
        EXPECT_FALSE(IsWindow(static_cast<HWND>(pb.tree)));
        if (key == VK_RETURN) {
            EXPECT_EQ(r, 1);
            EXPECT_STREQ(text, "new text");
            EXPECT_EQ(orbut.sel, 2);
            EXPECT_EQ(oflags.flags, 0x4u);  // Bold cleared by the click, Italic set by the rule
            EXPECT_EQ(omnum.num, 125000);  // 12.5 mm in base units
            // Back to the starting values for the Escape pass, which checks that they are still
            // there.
            std::strcpy(text, "old text");
            orbut.sel = 0;
            oflags.flags = 0x1;
            omnum.num = 50000;
        } else {
            EXPECT_EQ(r, 2);
            EXPECT_STREQ(text, "old text");
            EXPECT_EQ(orbut.sel, 0);
            EXPECT_EQ(oflags.flags, 0x1u);
            EXPECT_EQ(omnum.num, 50000);
        }
    }
    EXPECT_EQ(opened, 2);
}

// Rules applied at opening, each row on fresh check boxes 5, 6, 7 and push button 9.
TEST_F(FormTest, RuleInterpreter)
{
    Template t("Rules", 160, 60);
    t.item("BUTTON", "Five", 5, BS_AUTOCHECKBOX, 7, 7, 40, 10)
        .item("BUTTON", "Six", 6, BS_AUTOCHECKBOX, 7, 20, 40, 10)
        .item("BUTTON", "Seven", 7, BS_AUTOCHECKBOX, 7, 33, 40, 10)
        .item("BUTTON", "Nine", 9, BS_PUSHBUTTON, 60, 7, 40, 14)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 103, 39, 50, 14);
    // What can be seen of a check box after the rules have run; the three members are independent,
    // so a box can be checked and disabled at once.
    struct State {
        bool checked, enabled, visible;
    };
    // The common outcomes. A row that needs another mix, such as checked and disabled, spells out
    // its State.
    constexpr State off{false, true, true}, on{true, true, true}, disabled{false, false, true},
        hidden{false, true, false};
    struct Row {
        const char* what;
        std::vector<FHOMR> rules;
        State five, six, seven;
        int defid;
    };
    // With a code from 100 up in the first place, the rule is a command carried out at once on src
    // with srcop, and the second triple stays zero. With a small code there, the first triple is a
    // condition and the second is the command run if it holds.
    auto R = [](int16_t cond, int16_t src, int16_t srcop, int16_t cmd = 0, int16_t dst = 0, uint16_t dstop = 0) {
        return FHOMR{cond, src, srcop, cmd, dst, dstop};
    };
    // Among the states 0x01, 0x02 and 0x04 all act on the check mark, and 0x08 disables: setting
    // 0x01 on 7 and then clearing 0x02 leaves it unchecked. Among the flags, clearing 0x01
    // disables, 0x80 hides and 0x02 marks the default button. A state mask of 0 asks for no state
    // at all, so it fails on a checked, disabled box, while a flag mask of 0 is true.
    const Row rows[] = {
        {"set, clear and toggle states",
         {R(100, 5, 0x04), R(100, 6, 0x08), R(100, 7, 0x01), R(101, 7, 0x02)},
         on, disabled, off, 1},
        {"toggling disabled twice enables again", {R(102, 5, 0x08), R(102, 5, 0x08), R(102, 6, 0x07)}, off, on, off, 1},
        {"set and clear flags", {R(103, 5, 0x80), R(104, 6, 0x09), R(103, 9, 0x02), R(103, 7, 0x80), R(104, 7, 0x80)},
         hidden, disabled, off, 9},
        {"toggle flags", {R(105, 5, 0x80), R(105, 6, 0x01)}, hidden, disabled, off, 1},
        {"clearing the default flag does nothing", {R(104, 1, 0x02)}, off, off, off, 1},
        {"outlined and shadowed are never set", {R(100, 5, 0x30), R(101, 5, 0x30)}, off, off, off, 1},
        {"all states", {R(100, 5, 0x04), R(0, 5, 0x04, 100, 6, 0x04), R(0, 5, 0x0C, 100, 7, 0x04)}, on, on, off, 1},
        {"a test for all bits with outlined is false", {R(100, 5, 0x04), R(0, 5, 0x14, 100, 6, 0x04)}, on, off, off, 1},
        {"outlined adds nothing to a test for any", {R(100, 5, 0x04), R(1, 5, 0x14, 100, 6, 0x04)}, on, on, off, 1},
        {"any state", {R(100, 5, 0x08), R(1, 5, 0x0C, 100, 6, 0x01), R(1, 6, 0x08, 100, 7, 0x01)},
         disabled, on, off, 1},
        {"no state", {R(2, 5, 0x07, 100, 6, 0x01), R(2, 6, 0x01, 100, 7, 0x01)}, off, on, off, 1},
        {"not all states", {R(100, 5, 0x01), R(3, 5, 0x09, 100, 6, 0x01), R(3, 5, 0x01, 100, 7, 0x01)},
         on, on, off, 1},
        {"mask 0 on an unchecked enabled button is true", {R(2, 5, 0, 100, 6, 0x01)}, off, on, off, 1},
        {"mask 0 on a checked disabled button is false",
         {R(100, 5, 0x09), R(0, 5, 0, 100, 6, 0x01), R(2, 5, 0, 100, 7, 0x01)},
         {true, false, true}, off, off, 1},
        {"all flags", {R(104, 6, 0x01), R(4, 5, 0x09, 100, 5, 0x01), R(7, 6, 0x01, 100, 7, 0x01)},
         on, disabled, off, 1},
        {"any flag, no flag", {R(103, 5, 0x80), R(5, 5, 0x82, 100, 6, 0x01), R(6, 6, 0x02, 100, 7, 0x01)},
         hidden, on, on, 1},
        {"the default flag", {R(4, 1, 0x02, 100, 5, 0x01), R(5, 9, 0x02, 100, 6, 0x01)}, on, off, off, 1},
        {"flags mask 0 is true", {R(6, 5, 0, 100, 6, 0x01)}, off, on, off, 1},
        {"stop", {R(107, 0, 0), R(100, 5, 0x01)}, off, off, off, 1},
        {"stop after a true condition", {R(100, 5, 0x01), R(1, 5, 0x01, 107, 0, 0), R(100, 6, 0x01)}, on, off, off, 1},
        {"skip 2", {R(108, 2, 0), R(100, 5, 0x01), R(100, 6, 0x01), R(100, 7, 0x01)}, off, off, on, 1},
        {"skip past the end", {R(108, 9, 0), R(100, 5, 0x01)}, off, off, off, 1},
        {"a backward skip skips nothing", {R(108, -1, 0), R(100, 5, 0x01)}, on, off, off, 1},
        {"missing objects do nothing", {R(100, 99, 0x01), R(2, 99, 0, 100, 5, 0x01)}, off, off, off, 1},
        {"an unknown command does nothing", {R(110, 5, 0x01), R(2, 6, 0x01, 99, 5, 0x01)}, off, off, off, 1},
    };
    for (const Row& row : rows) {
        std::vector<FHOMR> rules = row.rules;
        // The table is passed without a length, so this row is what stops the interpreter. It must
        // also stop a skip of 9 when fewer rules are left.
        rules.push_back({FHOMR_END, 0, 0, 0, 0, 0});
        FHPB pb = form_of(t);
        // With no OK object named, the default id read below is the template's button 1 unless a
        // rule moves it to 9.
        pb.defok = -1;
        // These rules run while the form opens, so the result can be checked without entering the
        // loop.
        pb.omropen = rules.data();
        pb.mode = FHM_OPEN;
        fom_fhand(&pb);
        const HWND dlg = static_cast<HWND>(pb.tree);
        ASSERT_TRUE(dlg) << row.what;
        const State want[] = {row.five, row.six, row.seven};
        for (int i = 0; i < 3; ++i) {
            const HWND c = GetDlgItem(dlg, 5 + i);
            EXPECT_EQ(checked(dlg, 5 + i), want[i].checked) << row.what << ": " << 5 + i;
            EXPECT_EQ(IsWindowEnabled(c) != 0, want[i].enabled) << row.what << ": " << 5 + i;
            // IsWindowVisible also asks whether the parent is shown, so this needs the form on
            // screen after FHM_OPEN alone.
            EXPECT_EQ(IsWindowVisible(c) != 0, want[i].visible) << row.what << ": " << 5 + i;
        }
        // The reply holds the id in its low word and a marker in its high word, hence the LOWORD.
        EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), row.defid) << row.what;
        // Closing here gives the next row fresh controls and keeps the open forms from piling up
        // as owners of one another.
        pb.mode = FHM_CLOSE;
        fom_fhand(&pb);
    }
}

// Rules after every click: condition 8 and a posted click; clicks of exit and selection objects.
TEST_F(FormTest, ClicksRunRulesSelectionsAndExits)
{
    Template t("Clicks", 160, 60);
    t.item("BUTTON", "Five", 5, BS_PUSHBUTTON, 7, 7, 40, 14)
        .item("BUTTON", "Six", 6, BS_PUSHBUTTON, 50, 7, 40, 14)
        .item("BUTTON", "Seven", 7, BS_PUSHBUTTON, 93, 7, 40, 14)
        .item("BUTTON", "Eight", 8, BS_PUSHBUTTON, 7, 25, 40, 14)
        .item("BUTTON", "Nine", 9, BS_PUSHBUTTON, 50, 25, 40, 14)
        .item("BUTTON", "Zero", 0, BS_PUSHBUTTON, 93, 25, 40, 14)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 103, 43, 50, 14);
    // Clearing the flags 0x09 disables 7 before the first loop begins.
    FHOMR open[] = {{FHC_CLRFLAG, 7, 0x09, 0, 0, 0}, {FHOMR_END, 0, 0, 0, 0, 0}};
    // Enables 7 only when 5 is clicked; a click on 8 double-clicks 9.
    FHOMR after[] = {{FHC_CLICKED, 5, 0, FHC_SETFLAG, 7, 0x09},
                     {FHC_CLICKED, 8, 0, FHC_CLICK, 9, 2},
                     {FHOMR_END, 0, 0, 0, 0, 0}};
    // 0 and 9 stand in both lists: for 9 this shows the order of psel and exit, for 0 that a
    // listed id of 0 reaches psel but does not exit.
    int16_t sellst[] = {9, 0, -1}, exlst[] = {9, 0, -1};
    FHPB pb = form_of(t);
    pb.omropen = open;
    pb.omrlst = after;
    pb.sellst = sellst;
    pb.exlst = exlst;
    pb.psel = record_psel;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    const HWND dlg = static_cast<HWND>(pb.tree);
    ASSERT_TRUE(dlg);
    // An open form makes itself the current window, even before its loop runs.
    EXPECT_EQ(usi_gthwnd(), dlg);

    // The press of 6 matches no rule, which shows that the rule for 5 looks at the object clicked
    // and not just at there having been a click. OK then ends the loop.
    on_open = [](HWND d) {
        vxwin_dialog_press(d, 6);
        vxwin_dialog_press(d, 1);
    };
    // FHM_LOOP leaves the form open when it returns, so the three loops work on the same window.
    // Their order matters: once 7 is enabled, no later rule disables it.
    pb.mode = FHM_LOOP;
    EXPECT_EQ(fom_fhand(&pb), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 7)));

    on_open = [](HWND d) {
        vxwin_dialog_press(d, 5);
        vxwin_dialog_press(d, 1);
    };
    EXPECT_EQ(fom_fhand(&pb), 1);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 7)));

    // An exit object with id 0 does not end the loop; an object of exlst and sellst calls psel
    // first, then exits.
    calls = {};
    // OK is not pressed here, so the loop can end only through 9. The press of 8 fires the rule
    // that double-clicks 9, which gives two psel calls: 0, then 9 with two clicks.
    on_open = [](HWND d) {
        vxwin_dialog_press(d, 0);
        vxwin_dialog_press(d, 8);
    };
    EXPECT_EQ(fom_fhand(&pb), 9);
    ASSERT_EQ(calls.sel.size(), 2u);
    EXPECT_EQ(calls.sel[0].obidx, 0);
    EXPECT_EQ(calls.sel[1].obidx, 9);
    EXPECT_EQ(calls.sel[1].nclicks, 2);
    // Both are -1 because the click came from a button and not from a list entry.
    EXPECT_EQ(calls.sel[1].lstidx, -1);
    EXPECT_EQ(calls.sel[1].entidx, -1);
    EXPECT_EQ(calls.active[1], 1);  // still running when psel is called
    EXPECT_EQ(fom_factive(), 0);

    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_EQ(usi_gthwnd(), nullptr);
}

// Without defok the dialog's current default button exits with the values; the combo box maps
// its entry to an object; keys go through pkey.
TEST_F(FormTest, DefaultButtonComboAndKeys)
{
    Template t("Keys", 160, 80);
    t.item("EDIT", "", 10, WS_BORDER | WS_TABSTOP, 7, 7, 80, 14)
        .item("COMBOBOX", "", 300, CBS_DROPDOWNLIST | WS_TABSTOP, 7, 25, 80, 60)
        .item("BUTTON", "Apply", 3, BS_DEFPUSHBUTTON | WS_TABSTOP, 103, 7, 50, 14)
        .item("BUTTON", "Cancel", 2, BS_PUSHBUTTON | WS_TABSTOP, 103, 25, 50, 14);
    char text[256] = "before";
    OVR_TEXT otext{OVT_TEXT, 10, text};
    void* ovr[] = {&otext, nullptr};
    // No control has the id 302; it is the combo box 300 plus entry index 2.
    int16_t exlst[] = {302, -1};

    // -1 leaves the OK object unset and 2 names the cancel object.
    FHPB pb = form_of(t, -1, 2);
    pb.ovrlst = ovr;
    on_open = [](HWND d) {
        SetDlgItemTextA(d, 10, "after");
        vxwin_dialog_press(d, 3);
    };
    EXPECT_EQ(fom_fhand(&pb), 3);
    EXPECT_STREQ(text, "after");

    // A new block for each part, so no overlay or exit list carries over.
    pb = form_of(t, -1, 2);
    pb.exlst = exlst;
    on_open = [](HWND d) {
        const HWND combo = GetDlgItem(d, 300);
        for (const char* s : {"a", "b", "c"})
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(s));
        SendMessageA(combo, CB_SETCURSEL, 2, 0);
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(300, CBN_SELCHANGE), LPARAM(combo));
    };
    EXPECT_EQ(fom_fhand(&pb), 302);

    pb = form_of(t, -1, 2);
    // The answer is the object to click, or -1 to let the key pass. The X is posted first to show
    // that -1 keeps the form running; F5 then clicks Cancel and the form returns 2.
    pb.pkey = [](int16_t vk) -> int16_t { return vk == VK_F5 ? 2 : -1; };
    on_open = [](HWND d) {
        PostMessageA(d, WM_KEYDOWN, 'X', 0);
        PostMessageA(d, WM_KEYDOWN, VK_F5, 0);
    };
    EXPECT_EQ(fom_fhand(&pb), 2);
}

// Presses outside the form are swallowed while it runs; inside they work.
TEST_F(FormTest, ClicksOutsideTheFormAreSwallowed)
{
    // Static because a window procedure cannot be a capturing lambda; it is set to 0 separately
    // since a static keeps its value if the test is run again.
    static int outside_clicks;
    outside_clicks = 0;
    WNDCLASSA wc{};
    // A button reports its click to its parent as WM_COMMAND, so counting here shows whether a
    // press reached the outside button.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COMMAND)
            ++outside_clicks;
        return DefWindowProcA(h, m, wp, lp);
    };
    wc.lpszClassName = "FormTestOutside";
    RegisterClassA(&wc);
    const HWND outside = CreateWindowExA(0, "FormTestOutside", "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 60, nullptr,
                                         nullptr, nullptr, nullptr);
    const HWND button = CreateWindowExA(0, "BUTTON", "Out", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30,
                                        outside, HMENU(77), nullptr, nullptr);

    Template t("Filter", 120, 50);
    t.item("BUTTON", "Box", 5, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 7, 60, 10)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON | WS_TABSTOP, 63, 29, 50, 14);
    FHPB pb = form_of(t);
    bool box = false;
    // The outside press comes first, then the check box, then OK, so the form must get past the
    // swallowed click to reach its exit.
    on_open = [&](HWND d) {
        RECT r;
        GetWindowRect(button, &r);
        vxwin_input_click({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, VK_LBUTTON);
        vxwin_input_click(centre(d, 5), VK_LBUTTON);
        vxwin_input_click(centre(d, 1), VK_LBUTTON);
        PostMessageA(d, WM_NULL, 0, 0);
    };
    int16_t sel[] = {1, -1};
    pb.sellst = sel;
    // OK is in sellst so that this runs before the form closes; afterwards the check box would be
    // gone. The result goes out through par, since the callback cannot capture.
    pb.psel = [](FHSEL* s) -> int16_t {
        *static_cast<bool*>(s->par) = IsDlgButtonChecked(usi_gthwnd(), 5) == BST_CHECKED;
        return -1;
    };
    pb.par = &box;
    EXPECT_EQ(fom_fhand(&pb), 1);
    EXPECT_TRUE(box);
    EXPECT_EQ(outside_clicks, 0);
    // Delivers whatever is still queued, which shows that the outside click was dropped and not
    // merely held back until the form ended.
    vxwin_run_until_idle();
    EXPECT_EQ(outside_clicks, 0);
}

// A quit message ends the loop with 0 and is consumed; with nobody to answer, a form ends as
// cancelled; a form that cannot be made runs nothing.
TEST_F(FormTest, QuitUnattendedAndMissingTemplate)
{
    Template t("Quit", 120, 40);
    t.item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 7, 7, 50, 14).item("BUTTON", "Cancel", 2, 0, 60, 7, 50, 14);
    FHPB pb = form_of(t);
    on_open = [](HWND) { PostQuitMessage(0); };
    EXPECT_EQ(fom_fhand(&pb), 0);
    MSG m;
    // A quit message left in the queue would end the next message loop as well.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    // Without the hook nothing would ever press a button, so the form has to end by itself; it
    // returns the cancel object, 2.
    vxwin_set_dialog_hook(nullptr, nullptr);
    pb = form_of(t);
    EXPECT_EQ(fom_fhand(&pb), 2);
    EXPECT_FALSE(IsWindow(static_cast<HWND>(pb.tree)));

    FHPB missing{};
    missing.tridx = 9999;
    missing.defok = 1;
    missing.defcancel = 2;
    EXPECT_EQ(fom_fhand(&missing), 0);
    missing.mode = FHM_OPEN;
    EXPECT_EQ(fom_fhand(&missing), 0);
    EXPECT_EQ(missing.tree, nullptr);
    // With no window behind the block, each of these modes, and 4, which has no name here, must
    // answer 0 without touching anything.
    for (int16_t mode : {FHM_LOOP, FHM_REFILL, FHM_CLOSE, int16_t(4)}) {
        missing.mode = mode;
        EXPECT_EQ(fom_fhand(&missing), 0) << mode;
    }
    // An opening that failed must not leave itself behind as the current window.
    EXPECT_EQ(usi_gthwnd(), nullptr);
}

// Seventeen forms open at once: each of the first sixteen becomes the owner of the next, the
// seventeenth does not; closing gives every owner back.
TEST_F(FormTest, NestedFormsKeepSixteenOwners)
{
    // A window that is not a form, so the test can tell the owner set at the start from the forms
    // stacked above it.
    const HWND app = CreateWindowExA(0, "STATIC", "App", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                     nullptr, nullptr);
    usi_sthwnd(app);
    Template t("Nested", 100, 40);
    t.item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 7, 7, 50, 14);
    // Sized up front, so no block moves in memory while its form is open.
    std::vector<FHPB> forms(17);
    std::vector<HWND> dlgs;
    for (FHPB& pb : forms) {
        // Read before opening, because opening replaces the current window with the new form.
        const HWND owner = usi_gthwnd();
        pb = form_of(t);
        pb.mode = FHM_OPEN;
        fom_fhand(&pb);
        dlgs.push_back(static_cast<HWND>(pb.tree));
        ASSERT_TRUE(dlgs.back());
        EXPECT_EQ(GetWindow(dlgs.back(), GW_OWNER), owner);
    }
    // The last form was opened with dlgs[15] as its owner but did not take its place.
    EXPECT_EQ(usi_gthwnd(), dlgs[15]);
    // The test comes before the decrement, so the body sees 16 down to 0 and the unsigned index
    // does not wrap inside it.
    for (size_t i = forms.size(); i-- > 0;) {
        forms[i].mode = FHM_CLOSE;
        fom_fhand(&forms[i]);
        // Closing the form at 16 leaves dlgs[15] current, closing 15 gives dlgs[14], and closing 0
        // gives back app.
        EXPECT_EQ(usi_gthwnd(), i > 16 ? dlgs[15] : i ? dlgs[i - 1] : app) << i;
    }

    // Closed out of order, a form hands its owner on to the one opened after it.
    FHPB a = form_of(t), b = form_of(t);
    a.mode = b.mode = FHM_OPEN;
    fom_fhand(&a);
    fom_fhand(&b);
    a.mode = b.mode = FHM_CLOSE;
    // The older form goes first. The current window must stay b, which takes over app as the
    // window to give back when it closes in turn.
    fom_fhand(&a);
    EXPECT_EQ(usi_gthwnd(), static_cast<HWND>(b.tree));
    fom_fhand(&b);
    EXPECT_EQ(usi_gthwnd(), app);
}

// Placement by fom_formadj and, at opening, by the setup's form position.
TEST_F(FormTest, Placement)
{
    Template t("Place", 100, 40);
    t.item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 40, 20, 50, 14);
    FHPB pb = form_of(t);
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    const HWND dlg = static_cast<HWND>(pb.tree);
    ASSERT_TRUE(dlg);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Reads the position afresh at each call, since every fom_formadj may move the form.
    auto rect = [&] {
        RECT r;
        GetWindowRect(dlg, &r);
        return r;
    };
    const RECT r0 = rect();
    const int w = r0.right - r0.left, h = r0.bottom - r0.top;
    EXPECT_EQ(r0.left, (sw - w) / 2);  // formpos 0 at opening
    EXPECT_EQ(r0.top, (sh - h) / 2);

    fom_formadj(dlg, 2);
    EXPECT_EQ(rect().left, 5);
    EXPECT_EQ(rect().top, 5);
    fom_formadj(dlg, 7);  // any other value leaves it
    EXPECT_EQ(rect().left, 5);

    vxwin_input_mouse_move(600, 500);
    // The pointer move has to be processed before fom_formadj looks at where the pointer is.
    vxwin_run_until_idle();
    // Mode 1 moves the form so that the middle of its OK button, not of the form, comes under the
    // pointer.
    fom_formadj(dlg, 1);
    RECT ok;
    GetWindowRect(GetDlgItem(dlg, 1), &ok);
    // The + 1 rounds half a pixel up: edges 570 and 629 add up to 1199, which would otherwise
    // halve to 599 instead of 600.
    EXPECT_EQ((ok.left + ok.right + 1) / 2, 600);
    EXPECT_EQ((ok.top + ok.bottom + 1) / 2, 500);

    vxwin_input_mouse_move(1, 1);  // kept 5 pixels inside the screen
    vxwin_run_until_idle();
    fom_formadj(dlg, 1);
    EXPECT_EQ(rect().left, 5);
    EXPECT_EQ(rect().top, 5);

    // -1 takes the position from this setting, so the form goes from the corner back to the
    // centre.
    set_mmpb()->formpos = 0;
    fom_formadj(dlg, -1);
    EXPECT_EQ(rect().left, (sw - w) / 2);
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);

    // formpos 1 at opening centres the form on the pointer.
    set_mmpb()->formpos = 1;
    vxwin_input_mouse_move(400, 300);
    vxwin_run_until_idle();
    pb = form_of(t);
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    RECT r1;
    GetWindowRect(static_cast<HWND>(pb.tree), &r1);
    // Unlike fom_formadj with 1, opening puts the middle of the whole form on the pointer.
    EXPECT_EQ((r1.left + r1.right + 1) / 2, 400);
    EXPECT_EQ((r1.top + r1.bottom + 1) / 2, 300);
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
}

TEST_F(FormTest, StringsAndEntryPointsWithoutWork)
{
    EXPECT_STREQ(fom_frstr(100), "Document");
    // A string that does not exist gives an empty text, not a null pointer, so callers can use the
    // result directly.
    EXPECT_STREQ(fom_frstr(9999), "");
    char buf[4] = "ab";
    // The answer is fixed at 7 here and the buffer comes back untouched.
    EXPECT_EQ(fom_chrtab(buf, 0), 7);
    EXPECT_STREQ(buf, "ab");
    // This call and the two after it accept a null pointer and answer 0.
    EXPECT_EQ(fom_txtedit(nullptr, 'a', 0), 0);
    EXPECT_EQ(fom_setted(nullptr), 0);
    EXPECT_EQ(fom_snted(nullptr), 0);
}

}  // namespace
