// The ruler dialog with its tab and hyphenation dialogs, driven through the dialog hook: the rebuilt
// ruler compared unit by unit, and the dialog compared with a checked-in picture.
#include <cstring>
#include <functional>

#include "editfix.h"
#include "vxk/measure.h"
#include "vxtest/support.h"
#include "zqdlg.h"
#include "zqres.h"

namespace {

using namespace zt;

// Steps are queued before edit() runs, one for each dialog or message box in the order they open.
// Capturing locals by reference works because edit() returns after the dialogs have closed. The
// two measures fix the scale of the fields: 100000 units show as 1.0000 cm and 3760 as 1.0000 p.
class Rulers : public EditorTest, protected DialogSteps {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        mca_mset(MEA_PAGE, 100000, 1);  // centimetres
        mca_mset(MEA_FONT, 3760, 1);    // points
        answer_dialogs();
    }
    // The block is copied back whatever the dialog returns, so a test can also see that a
    // cancelled dialog, result 0, left the code as it was.
    int edit(Units& code, int32_t style = -1)
    {
        Block b(code);
        const int r = EditRulerDialog(nullptr, &b.b, style);
        code = b.units();
        return r;
    }
    // LB_GETTEXT takes no buffer size, so a line of the list has to fit the 100 bytes.
    static std::vector<std::string> tab_lines(HWND d)
    {
        std::vector<std::string> lines;
        const int n = int(SendDlgItemMessageA(d, 2104, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char s[100] = "";
            SendDlgItemMessageA(d, 2104, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s));
            lines.push_back(s);
        }
        return lines;
    }
};

// Entries are zeroed so that fields other than pos start at 0. The list has to outlive the
// CreateRuler call that reads it.
struct TabList {
    _DoubleList l{};
    explicit TabList(std::initializer_list<int32_t> tabs)
    {
        for (int32_t t : tabs) {
            auto* e = static_cast<_TabEntry*>(std::calloc(1, sizeof(_TabEntry)));
            e->pos = t;
            ListAppend(&l, e);
        }
    }
    ~TabList() { ListClear(&l); }
};

// Builds the code a test starts from or expects, with fixed values for what it does not vary: 12 *
// 3760 is 12 pt, and lmg 100000 is 1 cm when flagged absolute. Comparing whole codes thus also
// catches a change in a field the test does not name. The argument after hpb tells whether there
// are hyphenation parameters.
Units ruler(uint16_t flags, uint16_t just, std::initializer_list<int32_t> tabs, const char* leader = "",
            const uint16_t* hpb = nullptr, int32_t lmg = 100000)
{
    TabList t(tabs);
    const Units lead = chars(leader);
    Made m(CreateRuler(flags, just, 12 * 3760, lmg, 50000, 0, 0, 6 * 3760, 150000, 80000, &t.l, hpb, hpb != nullptr,
                       uint16_t(lead.size()), lead.data()));
    return m.units();
}

TEST_F(Rulers, ALeaderTabIsStoredNegativeAndTheRestOfTheRulerIsKept)
{
    constexpr uint16_t flags = 1 | 2 | 4 | 8 | 32 | 64;  // tabs absolute: word limits and bit 6 to keep
    Units code = ruler(flags, 2, {300000});
    std::vector<std::string> before, after;
    HWND rulerDlg = nullptr;
    steps.push_back([&](HWND d) {
        rulerDlg = d;
        before = tab_lines(d);
        EXPECT_EQ(dlg_text(d, 600), "1.0000");
        EXPECT_EQ(dlg_text(d, 601), "cm");
        EXPECT_EQ(dlg_text(d, 610), "12.0000");
        EXPECT_EQ(dlg_text(d, 611), "p");
        EXPECT_EQ(dlg_text(d, 605), "%") << "left indent relative";
        EXPECT_EQ(IsDlgButtonChecked(d, 619), BST_CHECKED) << "full justification";
        EXPECT_EQ(IsDlgButtonChecked(d, 608), BST_CHECKED);
        // Pressing 2101 opens the tab dialog, which the next step answers. rulerDlg is kept so
        // that the same step can go on to finish the ruler dialog.
        vxwin_dialog_press(d, 2101);
    });
    std::string unit;
    steps.push_back([&](HWND t) {
        unit = dlg_text(t, 654);
        // Ids are per dialog: in the tab dialog 2100 is the position and 2104 the leader box,
        // while in the ruler dialog they are the leader character and the tab list.
        SetDlgItemTextA(t, 2100, "2");
        CheckDlgButton(t, 2104, BST_CHECKED);
        vxwin_dialog_press(t, IDOK);
        // Then the ruler is taken with a leader character.
        SetDlgItemTextA(rulerDlg, 2100, ".");
        vxwin_dialog_press(rulerDlg, IDOK);
    });
    EXPECT_EQ(edit(code), 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Text Ruler", "Tab"}));
    EXPECT_EQ(before, (std::vector<std::string>{"  3.0000 cm"}));
    EXPECT_EQ(unit, "cm");
    // The entered 2 cm becomes -200000, the minus sign marking the leader. It stands behind
    // 300000, so the list keeps the order of entry rather than of position.
    EXPECT_EQ(code, ruler(flags, 2, {300000, -200000}, ".")) << "the leader tab negative, limits and bit 6 kept";

    // Shown again: the leader tab's line ends in a tab and "L".
    steps.push_back([&](HWND d) {
        after = tab_lines(d);
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(edit(code), 0);
    EXPECT_EQ(after, (std::vector<std::string>{"  3.0000 cm", "  2.0000 cm\tL"}));
}

TEST_F(Rulers, ATabOfZeroIsRefusedAndTabsAreEditedAndDeleted)
{
    Units code = ruler(64, 0, {100000, 200000});
    HWND rulerDlg = nullptr, tabDlg = nullptr;
    steps.push_back([&](HWND d) {
        rulerDlg = d;
        // In the order a user clicks: the second tab deleted, then the first edited.
        const HWND list = GetDlgItem(d, 2104);
        // The selections are posted, so they are handled from the queue after the step returns.
        // Deleting index 1 first leaves index 0 pointing at the tab to edit.
        PostMessageA(list, LB_SETCURSEL, 1, 0);
        vxwin_dialog_press(d, 2103);
        PostMessageA(list, LB_SETCURSEL, 0, 0);
        vxwin_dialog_press(d, 2102);
    });
    steps.push_back([&](HWND t) {
        tabDlg = t;
        SetDlgItemTextA(t, 2100, "0");
        vxwin_dialog_press(t, IDOK);
    });
    // Alert 32000; the tab dialog stays and takes 4 cm.
    steps.push_back([&](HWND m) {
        vxwin_dialog_press(m, IDOK);
        SetDlgItemTextA(tabDlg, 2100, "4");
        vxwin_dialog_press(tabDlg, IDOK);
        vxwin_dialog_press(rulerDlg, IDOK);
    });
    EXPECT_EQ(edit(code), 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Text Ruler", "Tab", "Illegal Value"}));
    EXPECT_EQ(code, ruler(64, 0, {400000})) << "the first tab edited, the second deleted";
}

TEST_F(Rulers, HyphenationIsAddedOnlyByOk)
{
    Units code = ruler(0, 0, {});
    // Cancelled: the ruler stays without hyphenation parameters.
    HWND rulerDlg = nullptr;
    steps.push_back([&](HWND d) {
        rulerDlg = d;
        vxwin_dialog_press(d, 620);
    });
    steps.push_back([&](HWND h) {
        EXPECT_EQ(dlg_text(h, 540), "0");
        vxwin_dialog_press(h, IDCANCEL);
        vxwin_dialog_press(rulerDlg, IDOK);
    });
    EXPECT_EQ(edit(code), 1);
    EXPECT_EQ(captions, (std::vector<std::string>{"Text Ruler", "Hyphenation"}));
    EXPECT_EQ(code, ruler(0, 0, {}));

    steps.push_back([&](HWND d) {
        rulerDlg = d;
        vxwin_dialog_press(d, 620);
    });
    steps.push_back([&](HWND h) {
        const char* v[] = {"2", "3", "4", "5"};
        for (int i = 0; i < 4; ++i)
            SetDlgItemTextA(h, 540 + i, v[i]);
        CheckRadioButton(h, 544, 545, 544);
        vxwin_dialog_press(h, IDOK);
        vxwin_dialog_press(rulerDlg, IDOK);
    });
    EXPECT_EQ(edit(code), 1);
    // The four fields fill the first units in order, button 544 gives the 1, and the last three
    // stay 0.
    const uint16_t hpb[8] = {2, 3, 4, 5, 1, 0, 0, 0};
    EXPECT_EQ(code, ruler(0, 0, {}, "", hpb));
    // The expected ruler was built with flags 0, so CreateRuler sets this bit itself when
    // hyphenation parameters are present.
    EXPECT_EQ(code[3] & 0x1000, 0x1000);

    // Shown again as stored; a field that is no number keeps the dialog open.
    std::vector<std::string> shown;
    HWND hyph = nullptr;
    steps.push_back([&](HWND d) {
        rulerDlg = d;
        vxwin_dialog_press(d, 620);
    });
    steps.push_back([&](HWND h) {
        hyph = h;
        for (int i = 0; i < 4; ++i)
            shown.push_back(dlg_text(h, 540 + i));
        shown.push_back(IsDlgButtonChecked(h, 544) == BST_CHECKED ? "on" : "off");
        SetDlgItemTextA(h, 542, "many");
        vxwin_dialog_press(h, IDOK);
    });
    steps.push_back([&](HWND m) {
        vxwin_dialog_press(m, IDOK);
        vxwin_dialog_press(hyph, IDCANCEL);
        vxwin_dialog_press(rulerDlg, IDCANCEL);
    });
    EXPECT_EQ(edit(code), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "3", "4", "5", "on"}));
    EXPECT_EQ(captions.back(), "Hyphenation") << "the message about the number";
}

TEST_F(Rulers, MarginsSwitchBetweenAbsoluteAndRelativeThroughTheirUnits)
{
    add_style("Body", 10 * 3760);
    Units code = ruler(4 | 2, 0, {});  // left margin 1 cm and line spacing 12 pt absolute
    steps.push_back([](HWND d) {
        // 0.3760 cm is 37600 units, the same as 10 * 3760, so it becomes 100000 for 100 %. 12 pt
        // is 45120, and 45120 / 37600 gives 120000. Half of 37600 is 18800, or 5 * 3760.
        SetDlgItemTextA(d, 600, "0.3760");      // 10 pt in centimetres...
        vxwin_dialog_press(d, 601);             // ...is 100 % of the style's font
        vxwin_dialog_press(d, 611);             // 12 pt is 120 %
        vxwin_dialog_press(d, 603);             // the right margin's 50 % becomes 5 pt
        CheckRadioButton(d, 616, 619, 618);
        CheckRadioButton(d, 608, 609, 608);
        vxwin_dialog_press(d, IDOK);
    });
    EXPECT_EQ(edit(code, 0), 1);
    TabList none({});
    // Bits 4 and 2 are gone because both values turned relative; 1 and 8 come from the right
    // margin turned absolute and from button 608. The 1 after the flags is button 618.
    Made want(CreateRuler(1 | 8, 1, 120000, 100000, 5 * 3760 / 1, 0, 0, 6 * 3760, 150000, 80000, &none.l, nullptr, 0,
                          0, nullptr));
    EXPECT_EQ(code, want.units());
}

TEST_F(Rulers, TheDialogAsTheUserSeesIt)
{
    Units code = ruler(1 | 2 | 4 | 8 | 64, 0, {250000, -400000}, ".");
    // The path is built outside the step because the pictures are compared after edit() has
    // returned.
    const std::string shot = (vxtest::scratch_root() / "ruler_dialog.png").string();
    steps.push_back([&](HWND d) {
        ASSERT_TRUE(vxwin_screenshot(d, shot.c_str()));
        vxwin_dialog_press(d, IDCANCEL);
    });
    EXPECT_EQ(edit(code), 0);
    const std::string picture = std::string(VX_TEST_DATA_DIR) + "/ruler_dialog.png";
    EXPECT_EQ(picture_differences(shot, picture), 0) << "pixels differing from " << picture;
}

}  // namespace
