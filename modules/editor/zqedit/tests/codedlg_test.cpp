// The control codes' defaults and their dialogs, driven through the dialog hook: each confirmed
// dialog's rebuilt code compared unit by unit, refusals and messages seen as the user sees them.
#include <cstdlib>
#include <ctime>
#include <functional>

#include "editfix.h"
#include "vxk/measure.h"
#include "vxk/records.h"
#include "vxtest/support.h"
#include "zqdlg.h"
#include "zqtext.h"
#include "zqres.h"

namespace {

using namespace zt;

// Fixture for tests that play the user. A test queues functions in steps, one for each dialog or
// message expected, in the order they open; the call that opens the dialog then runs them with its
// window. captions and messages collect what appeared. A dialog without a queued step is
// cancelled.
class CodeDialogs : public EditorTest, protected DialogSteps {
protected:
    // Plays the text window that owns the style references: a style code holds an index into
    // box.refs, not the style's own number.
    Container box;

    void SetUp() override
    {
        EditorTest::SetUp();
        // Fixed units make typed numbers predictable: 2 in a page field is stored as 200000, 2
        // points as 7520.
        mca_mset(MEA_PAGE, 100000, 1);  // centimetres
        mca_mset(MEA_FONT, 3760, 1);    // points
        answer_dialogs();
    }
    void TearDown() override
    {
        // The state outlives a test; left at 1, it would grey the footnote and index buttons for
        // the next one.
        SetCodeState(0);
        EditorTest::TearDown();
    }
    // The code made by default, or none.
    Units fresh(int code, const Units& earlier = {})
    {
        Block e(earlier);
        // Without an earlier code a null pointer is passed, so the default is made from nothing. A
        // code that has no default comes back as an empty vector.
        Made m(CreateDefaultControlCode(code, earlier.empty() ? nullptr : &e.b, box.hwnd));
        return m.units();
    }
    // Runs the code's dialog on units; answers its result and the code afterwards.
    int edit(Units& code, int32_t style = -1)
    {
        Block b(code);
        const int r = EditControlCode(nullptr, &b.b, style, box.hwnd);
        // Read back from the block because the dialog may have rebuilt the code with another
        // length.
        code = b.units();
        return r;
    }
    static void set(HWND d, int id, const char* text) { SetDlgItemTextA(d, id, text); }
    static void ok(HWND d) { vxwin_dialog_press(d, IDOK); }
};

// Puts a 32-bit value between two runs of units. Calls can be nested for codes with several such
// values, as the kerning tests do.
Units with_long(Units head, int32_t v, Units tail)
{
    put_long(head, v);
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST_F(CodeDialogs, EachCodeHasItsDefaultAndItsDialog)
{
    // Builds the 24 units of an empty ruler: zeros up to unit 22, then the size of 48 bytes again
    // and the closing 12.
    Units zeroRuler{12, 48, 0, 0, 0};
    zeroRuler.resize(22, 0);
    zeroRuler.push_back(48);
    zeroRuler.push_back(12);
    struct Row {
        int code;
        Units made;           // the default; empty: none
        const char* caption;  // the dialog that opens, cancelled; null: none
        int result;
    };
    // Result 1 without a caption is a code with nothing to ask. 17 and 20 have a default but no
    // dialog here, so they answer 0. 8 has no default because the document has no style yet.
    const Row rows[] = {
        {1, {1, 0, 1}, nullptr, 1},
        {2, {2, 0, 2}, nullptr, 1},
        {6, {6, 0, 0, 0, 6}, "Chapter Number", 0},
        {7, {7, 0, 0, 0, 0, 0, 7}, "Manual Kerning", 0},
        {8, {}, nullptr, 0},
        {10, {10}, nullptr, 1},
        {11, {11}, nullptr, 1},
        {12, zeroRuler, "Text Ruler", 0},
        {14, {14, 0, 14}, nullptr, 1},
        {15, {15, 0, 15}, nullptr, 1},
        {17, {17, 0, 0, 0, 0, 0, 17}, nullptr, 0},
        {19, {19, 0, 0, 0, 19}, "Reference Marker", 0},
        {20, {20, 0, 0, 0, 0, 0, 0, 20}, nullptr, 0},
        {24, with_long({24, 0}, 100000, {24}), "Variable Hard Space", 0},
        {25, {}, nullptr, 0},
        {26, {26, 0, 0, 0, 26}, "Comment", 0},
        {30, {30, 0, 8, 0, 0, 0, 0, 0, 0, 8, 30}, "Drop Cap", 0},
        {3, {}, nullptr, 0},
        {31, {}, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        captions.clear();
        Units u = fresh(r.code);
        EXPECT_EQ(u, r.made);
        // Without a default there is no code to open a dialog on.
        if (u.empty())
            continue;
        // No step is queued, so a dialog that opens is cancelled and must answer 0.
        EXPECT_EQ(edit(u), r.result) << "cancelled or accepted";
        EXPECT_EQ(captions, r.caption ? std::vector<std::string>{r.caption} : std::vector<std::string>{});
    }
    // A code the dialogs do not know is refused without a dialog.
    Units unknown{28, 1, 28};
    captions.clear();
    EXPECT_EQ(edit(unknown), 0);
    EXPECT_TRUE(captions.empty());
}

TEST_F(CodeDialogs, DefaultsFollowTheirEarlierCodeTheCounterAndTheClock)
{
    Made earlier(CreateRuler(0x41, 2, 1, 2, 3, 4, 5, 6, 7, 8, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_EQ(fresh(12, earlier.units()), earlier.units()) << "a copy of the earlier ruler";
    // The footnote keeps its number in unit 4, the index entry in unit 1; each default counts on
    // from the earlier code's.
    EXPECT_EQ(fresh(20, {20, 0, 0, 0, 4, 0, 0, 20})[4], 5) << "the earlier footnote's number + 1";
    EXPECT_EQ(fresh(17, {17, 6, 0, 0, 0, 0, 17})[1], 7);

    // The 18s at the length places are fillers: the name has 17 characters, so both lengths are
    // set to 17 below.
    Units name0 = cat({{18, 0, 18, 0}, chars("Text Referance #0"), {18, 18}});
    name0[2] = 17;
    name0[name0.size() - 2] = 17;
    EXPECT_EQ(fresh(18), name0);
    // The name starts at unit 4 and its digit is the 17th character, hence unit 20. Every call
    // takes a number, so this line must follow the one above.
    EXPECT_EQ(fresh(18)[20], '1') << "the second reference counts on";

    add_style("Body", 12 * 3760);
    EXPECT_EQ(fresh(8), (Units{8, 0, 0, 8})) << "style 0 once the document has a style";

    // The clock of the wall, not of Greenwich: fourteen hours ahead of it.
    const char* old = std::getenv("TZ");
    // Copied, because setenv may invalidate the pointer getenv gave.
    const std::string saved = old ? old : "";
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Both codes must be made while the changed zone is in force. A clock read in Greenwich time
    // would be 14 hours off, so its hour could not match.
    const Units date = fresh(21), time = fresh(22);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The zone is restored before the checks, since a failing ASSERT leaves the test at once.
    tzset();
    // tm counts months from 0 and years from 1900, while the code holds them as people write them.
    EXPECT_EQ(date, (Units{21, uint16_t(local.tm_mday), uint16_t(local.tm_mon + 1), uint16_t(local.tm_year + 1900), 21}));
    ASSERT_EQ(time.size(), 5u);
    EXPECT_EQ(time[3], local.tm_hour);
    EXPECT_EQ(time[2], local.tm_min);
}

TEST_F(CodeDialogs, ChapterDepthMustBeAWholeNumber)
{
    Units code{6, 3, 0, 0, 6};
    std::string shown;
    // Kept for the second step, which is handed the message's window and not the dialog's.
    HWND chapter = nullptr;
    steps.push_back([&](HWND d) {
        chapter = d;
        shown = dlg_text(d, 630);
        set(d, 630, "two");
        set(d, 2100, "Part");
        // The message opens during this press, so the next step runs before this one returns.
        ok(d);
    });
    // The message; the dialog stays open behind it and takes depth 2.
    steps.push_back([&](HWND m) {
        vxwin_dialog_press(m, IDOK);
        set(chapter, 630, "2");
        ok(chapter);
    });
    EXPECT_EQ(edit(code), 1);
    EXPECT_EQ(shown, "3");
    EXPECT_EQ(messages, (std::vector<std::string>{"Illegal integer in depth"}));
    // One dialog and one message: the refusal did not open the dialog a second time.
    EXPECT_EQ(captions.size(), 2u);
    // Part was typed before the refusal and is still there afterwards; its 4 characters are
    // counted on both sides of the text.
    EXPECT_EQ(code, cat({{6, 2, 4}, chars("Part"), {4, 6}}));
}

TEST_F(CodeDialogs, KerningLeftIsStoredNegativeAndShownAgainAsLeft)
{
    Units code{7, 1, 0, 0, 0, 0, 7};  // horizontal in points
    steps.push_back([](HWND d) {
        EXPECT_EQ(dlg_text(d, 801), "p");
        EXPECT_EQ(dlg_text(d, 802), "Right");
        EXPECT_EQ(dlg_text(d, 804), "%");
        EXPECT_EQ(dlg_text(d, 805), "Up");
        set(d, 800, "2");
        // The direction is a button that changes its caption when pressed: Right becomes Left, and
        // 805 goes from Up to Down.
        vxwin_dialog_press(d, 802);
        vxwin_dialog_press(d, 805);
        set(d, 803, "25");
        ok(d);
    });
    EXPECT_EQ(edit(code), 1);
    // Left and down are stored as negative values: 2 points are -7520, and 25 percent, kept in
    // thousandths, is -25000.
    EXPECT_EQ(code, with_long(with_long({7, 1}, -2 * 3760, {}), -25000, {7}));
    std::string amount, direction, down;
    steps.push_back([&](HWND d) {
        amount = dlg_text(d, 800);
        direction = dlg_text(d, 802);
        down = dlg_text(d, 805);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(edit(code), 0);
    // The field shows the amount without its sign; the button alone carries the direction.
    EXPECT_EQ(amount, "2.0000");
    EXPECT_EQ(direction, "Left");
    EXPECT_EQ(down, "Down");
}

TEST_F(CodeDialogs, KerningUnitSwitchNeedsAStyle)
{
    Units code{7, 0, 0, 0, 0, 0, 7};
    steps.push_back([](HWND d) {
        // This press opens the message, so the second step runs before the cancel below.
        vxwin_dialog_press(d, 801);
        vxwin_dialog_press(d, IDCANCEL);
    });
    steps.push_back([](HWND m) { vxwin_dialog_press(m, IDOK); });
    // -1 stands for no style, and a percentage has no font size to be converted with.
    EXPECT_EQ(edit(code, -1), 0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Manual Kerning", " Editor Message "}));
    EXPECT_EQ(messages, (std::vector<std::string>{"You need a text style to convert measurement type."}));

    // With a style of 10 points, 150 % becomes 15 points and the flag follows the unit.
    add_style("Body", 10 * 3760);
    code = {7, 0, 0, 0, 0, 0, 7};
    steps.push_back([](HWND d) {
        set(d, 800, "150");
        vxwin_dialog_press(d, 801);
        ok(d);
    });
    EXPECT_EQ(edit(code, 0), 1);
    // 150 % of 10 points is 15 points, stored as 56400. Unit 1 turns from 0 to 1 because the
    // horizontal amount is now in points.
    EXPECT_EQ(code, with_long(with_long({7, 1}, 15 * 3760, {}), 0, {7}));
}

TEST_F(CodeDialogs, StyleListMarksStylesAndTheChoiceBecomesAReference)
{
    add_style("Body", 10 * 3760);
    const int32_t head = add_style("Head", 14 * 3760);
    // The list must mark a style that has this bit: it shows as "-> Head", the other without an
    // arrow.
    vxt::edit<STY>(head, [](STY& s) { s.hd.stype |= 2; });
    // With two entries already there, references and style numbers differ, so a code that stored
    // the style's number directly would fail below.
    box.refs = {99999, 88888};  // references the text already holds
    uint32_t ref = 0;
    uint32_t idx = 0;
    // idx goes in as the style's number and comes back as its reference.
    ASSERT_TRUE(AddRefGlobal(box.hwnd, &idx));  // style 0 becomes reference 2
    ref = idx;
    Units code = with_long({8}, int32_t(ref), {8});
    std::vector<std::string> lines;
    int selected = -1;
    steps.push_back([&](HWND d) {
        const int n = int(SendDlgItemMessageA(d, 2104, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char s[300] = "";
            SendDlgItemMessageA(d, 2104, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s));
            lines.push_back(s);
        }
        selected = int(SendDlgItemMessageA(d, 2104, LB_GETCURSEL, 0, 0));
        // Picks the second line, Head, which has no reference yet; accepting the dialog must add
        // it as reference 3.
        SendDlgItemMessageA(d, 2104, LB_SETCURSEL, 1, 0);
        ok(d);
    });
    EXPECT_EQ(edit(code), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Body", "-> Head"}));
    EXPECT_EQ(selected, 0) << "the code's own style";
    ASSERT_EQ(box.refs.size(), 4u);
    EXPECT_EQ(box.refs[3], head);
    EXPECT_EQ(code, with_long({8}, 3, {8})) << "the chosen style as the text's reference";

    // Add makes a style through the kernel's style dialog; the list's choice stays where it was.
    captions.clear();
    steps.push_back([&](HWND d) {
        // The kernel's dialog opens during this press and is confirmed by the next step; only then
        // is the style list confirmed.
        vxwin_dialog_press(d, 2101);
        ok(d);
    });
    steps.push_back([](HWND k) { vxwin_dialog_press(k, IDOK); });
    EXPECT_EQ(edit(code), 1);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Text Style");
    uint32_t n = 0;
    ASSERT_EQ(dsm_lstnum(mm()->hstylst, &n), 0);
    EXPECT_EQ(n, 3u) << "the added style is in the document's list";
    // The kernel's dialog hands the document a new list; the choice is its second style.
    int32_t second = 0;
    ASSERT_EQ(dsm_lstsub(mm()->hstylst, 1, &second), 0);
    // Puts the reference together from its two units, low half first.
    const uint32_t chosen = uint32_t(code[1]) | uint32_t(code[2]) << 16;
    ASSERT_LT(chosen, box.refs.size());
    // Compared with the style read from the new list, not with head, because the list was
    // replaced.
    EXPECT_EQ(box.refs[chosen], second) << "the choice kept through the refill";
}

TEST_F(CodeDialogs, ReferencesMarkersCommentsAndSpaces)
{
    // A reference keeps its own name; the marker text and the type are the dialog's.
    Units ref = cat({{18, 0, 3, 0}, chars("abc"), {3, 18}});
    // Type 1 comes first, then 0, so the type is seen to change in both directions.
    for (int type : {1, 0}) {
        steps.push_back([type](HWND d) {
            set(d, 2100, "Intro");
            CheckRadioButton(d, 500, 502, type ? 502 : 500);
            ok(d);
        });
        EXPECT_EQ(edit(ref), 1);
        // 3 characters of name and 5 of text give the closing sum of 8.
        EXPECT_EQ(ref, cat({{18, uint16_t(type), 3, 5}, chars("abc"), chars("Intro"), {8, 18}}));
    }
    std::string shown;
    int chapter = -1;
    steps.push_back([&](HWND d) {
        shown = dlg_text(d, 2100);
        chapter = int(IsDlgButtonChecked(d, 502));
        vxwin_dialog_press(d, IDCANCEL);
    });
    // The loop ended on type 0, so type 1 is set by hand to see the other radio button checked.
    ref[1] = 1;
    EXPECT_EQ(edit(ref), 0);
    EXPECT_EQ(shown, "Intro");
    EXPECT_EQ(chapter, BST_CHECKED);

    // A marker's name and a comment's text are typed into the one field.
    struct Row {
        Units code;
        const char* typed;
        Units made;
    };
    // The marker has its length in unit 1, the comment in unit 2; both repeat it before the
    // closing unit.
    const Row rows[] = {{{19, 0, 0, 0, 19}, "Intro", cat({{19, 5, 0}, chars("Intro"), {5, 19}})},
                        {{26, 0, 0, 0, 26}, "check this", cat({{26, 0, 10}, chars("check this"), {10, 26}})}};
    for (const Row& r : rows) {
        Units code = r.code;
        steps.push_back([&r](HWND d) {
            set(d, 2100, r.typed);
            ok(d);
        });
        EXPECT_EQ(edit(code), 1);
        EXPECT_EQ(code, r.made);
    }

    // The width is a percentage in thousandths: 100000 shows as 100.0000, and a typed 50 is stored
    // as 50000.
    Units space = with_long({24, 0}, 100000, {24});
    steps.push_back([&](HWND d) {
        shown = dlg_text(d, 2100);
        set(d, 2100, "50");
        ok(d);
    });
    EXPECT_EQ(edit(space), 1);
    EXPECT_EQ(shown, "100.0000");
    EXPECT_EQ(space, with_long({24, 0}, 50000, {24}));
}

TEST_F(CodeDialogs, AnchoredFrameOnTheBaselineAndADropCapsDistance)
{
    // Flag value 4 is not one the dialog offers, so it must survive the edit: 4 becomes 5 when the
    // baseline is chosen.
    Units frame{25, 4};
    put_long(frame, 7);        // the frame's reference
    put_long(frame, 100000);   // width
    put_long(frame, 100000);   // height
    put_long(frame, 0);
    frame.push_back(25);
    std::string width, unit;
    int below = -1;
    steps.push_back([&](HWND d) {
        width = dlg_text(d, 940);
        unit = dlg_text(d, 941);
        below = int(IsDlgButtonChecked(d, 944));
        set(d, 940, "2");
        set(d, 942, "3.5");
        CheckRadioButton(d, 944, 945, 945);
        ok(d);
    });
    EXPECT_EQ(edit(frame), 1);
    EXPECT_EQ(width, "1.0000");
    EXPECT_EQ(unit, "cm");
    EXPECT_EQ(below, BST_CHECKED);
    Units want{25, 5};
    for (int32_t v : {7, 200000, 350000, 0})
        put_long(want, v);
    want.push_back(25);
    EXPECT_EQ(frame, want) << "bit 0 set, the other flag bits and the reference kept";

    Units cap = fresh(30);
    steps.push_back([](HWND d) {
        set(d, 2100, "W");
        set(d, 800, "2");
        ok(d);
    });
    EXPECT_EQ(edit(cap), 1);
    // One letter at unit 3, the distance of 2 points as 7520 in the second long, and a closing
    // size of 8 plus 2 bytes for the W.
    Units capWant{30, 0, 8, 1, 0};
    put_long(capWant, 0);
    put_long(capWant, 2 * 3760);
    capWant.insert(capWant.end(), {'W', 10, 30});
    EXPECT_EQ(cap, capWant);
}

TEST_F(CodeDialogs, InsertCodeAnswersTheCodeOfItsButtonOrNothing)
{
    ASSERT_TRUE(LoadLibraryA("ZQCC.DLL")) << "the library of the code buttons";
    struct Row {
        int button;  // 0: Cancel
        int code;
    };
    // The button's place does not give the code: 503 answers 21 and 518 answers 17. Cancel gives
    // 65535, which none of the codes here uses.
    for (Row r : {Row{500, 1}, Row{503, 21}, Row{510, 11}, Row{517, 20}, Row{518, 17}, Row{523, 24}, Row{0, 65535}}) {
        steps.push_back([r](HWND d) { vxwin_dialog_press(d, r.button ? r.button : IDCANCEL); });
        EXPECT_EQ(RunSelectCodeDialog(nullptr), r.code) << r.button;
    }
    EXPECT_EQ(captions.back(), "Insert Control Code");
}

TEST_F(CodeDialogs, InsertCodeAsTheUserSeesIt)
{
    ASSERT_TRUE(LoadLibraryA("ZQCC.DLL"));
    SetCodeState(1);  // inside a footnote: two buttons greyed
    const std::string shot = (vxtest::scratch_root() / "insert_code.png").string();
    steps.push_back([&](HWND d) {
        // The dialog has to finish drawing before its picture is taken, and it exists only while
        // this step runs.
        vxwin_run_until_idle();
        // EXPECT and not ASSERT: a failed ASSERT would leave the step before the cancel and the
        // dialog would stay open.
        EXPECT_TRUE(vxwin_screenshot(d, shot.c_str()));
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(RunSelectCodeDialog(nullptr), 65535);
    const std::string picture = std::string(VX_TEST_DATA_DIR) + "/insert_code.png";
    EXPECT_EQ(picture_differences(shot, picture), 0) << "pixels differing from " << picture;
}

TEST_F(CodeDialogs, InsertCodeShowsHelpAndOffersNoFootnoteInsideAFootnote)
{
    ASSERT_TRUE(LoadLibraryA("ZQCC.DLL"));
    std::vector<std::string> help;
    bool footnote = false, index = false;
    // Moves the mouse to the middle of a button, lets the messages run and keeps the help line
    // shown then.
    auto hover = [&](HWND d, int id) {
        RECT r;
        GetWindowRect(GetDlgItem(d, id), &r);
        vxwin_input_mouse_move((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        vxwin_run_until_idle();
        help.push_back(dlg_text(d, 2100));
    };
    steps.push_back([&](HWND d) {
        // Read while the dialog is open and tested after it has closed, since its windows are gone
        // by then.
        footnote = IsWindowEnabled(GetDlgItem(d, 517));
        hover(d, 501);
        hover(d, 517);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(RunSelectCodeDialog(nullptr), 65535);
    EXPECT_TRUE(footnote);
    EXPECT_EQ(help, (std::vector<std::string>{"Following Page Number", "Insert Footnote"}));

    // In the embedded editor: footnote and index entry are off, their help is empty.
    SetCodeState(1);
    help.clear();
    steps.push_back([&](HWND d) {
        footnote = IsWindowEnabled(GetDlgItem(d, 517));
        index = IsWindowEnabled(GetDlgItem(d, 518));
        // The comment button goes first so that the help line has text; the empty string after it
        // shows that the greyed button cleared it.
        hover(d, 520);
        hover(d, 518);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(RunSelectCodeDialog(nullptr), 65535);
    EXPECT_FALSE(footnote);
    EXPECT_FALSE(index);
    EXPECT_EQ(help, (std::vector<std::string>{"Insert Comment", ""}));
}

}  // namespace
