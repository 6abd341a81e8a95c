// The editor's dialogs driven as a person drives them: fields typed, buttons pressed, the colour
// chooser answered; what each leaves in the editor's settings and records.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "objrec.h"
#include "vecdesk.h"
#include "mstart.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxwin/commdlg.h"

namespace {

using namespace vecrec;

// Hooks each dialog as it opens, so that a test sets fill, starts the dialog and finds it closed
// when the call returns. fill changes texts at once but posts its button clicks, which the dialog
// handles in the order posted. A result of 1 means that OK ended the dialog, 0 that Cancel had to.
// The colour chooser never reaches fill: the hook answers it from picked. captions lists the
// dialogs in the order they opened, the chooser included.
class Dialogs : public vectest::Editor {
protected:
    void SetUp() override
    {
        Editor::SetUp();
        vxwin_set_dialog_hook(on_dialog, this);
    }
    void TearDown() override
    {
        // Taken off before the editor is torn down, so that no late dialog calls into a fixture
        // that is going away.
        vxwin_set_dialog_hook(nullptr, nullptr);
        Editor::TearDown();
    }
    // Run on each dialog as it opens; afterwards Cancel, which only a dialog still open hears.
    std::function<void(HWND)> fill;
    // The answer for the colour chooser; set it before pressing the field that opens the chooser.
    COLORREF picked = 0;
    std::vector<std::string> captions;

    static void on_dialog(void* ctx, const VxDialogInfo* info)
    {
        auto* self = static_cast<Dialogs*>(ctx);
        const std::string cap = info->caption ? info->caption : "";
        self->captions.push_back(cap);
        // Answered before fill is considered, because the control numbers in fill belong to the
        // dialog under test and the chooser opens while fill is still running.
        if (cap == "Color") {
            char n[8];
            const int v[3] = {GetRValue(self->picked), GetGValue(self->picked), GetBValue(self->picked)};
            // The number fields for red, green and blue have consecutive ids.
            for (int i = 0; i < 3; ++i) {
                std::snprintf(n, sizeof n, "%d", v[i]);
                SetDlgItemTextA(info->hwnd, VX_CC_RED + i, n);
            }
            vxwin_dialog_press(info->hwnd, IDOK);
            return;
        }
        if (self->fill)
            self->fill(info->hwnd);
        vxwin_dialog_press(info->hwnd, IDCANCEL);
    }
    // Posted, not sent: the click waits in the queue until the dialog fetches it, so fill can
    // still read the dialog as it opened.
    static void command(HWND dlg, int id) { PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    static std::string text(HWND dlg, int id)
    {
        char s[80] = "";
        GetDlgItemTextA(dlg, id, s, sizeof s);
        return s;
    }
};

// The angle as typed: accepted texts end the dialog with their value, rejected ones keep it open
// (then Cancel) and the record's angle as it was.
TEST_F(Dialogs, TheRotationAngleIsCheckedAndRead)
{
    // A minus counts only in front, and a single comma or point may set off the decimals. An empty
    // text or a lone minus reads as 0.
    const struct {
        const char* typed;
        bool ok;
        double d;
    } cases[] = {
        {"-45", true, -45.0}, {"45,5", true, 45.5}, {"45.5", true, 45.5}, {"", true, 0.0},  {"-", true, 0.0},
        {"4-5", false, 0},    {"1.2.3", false, 0},  {"1,2.3", false, 0},  {"12a", false, 0}, {"--1", false, 0},
    };
    for (const auto& c : cases) {
        // No accepted text gives 7.0 and the button pressed below is not 108, so a value left
        // alone can be told from one written.
        vec::r rec{7.0, 108};
        std::string shown;
        fill = [&](HWND d) {
            shown = text(d, 104);
            SetDlgItemTextA(d, 104, c.typed);
            command(d, 107);
            command(d, IDOK);
        };
        const INT_PTR res = vec::vec_dialog("Rotate", vec::RotateDlgProc, reinterpret_cast<LPARAM>(&rec));
        EXPECT_EQ(shown, "0.0") << "the field always starts at 0.0";
        EXPECT_EQ(res, c.ok ? 1 : 0) << c.typed;
        EXPECT_DOUBLE_EQ(rec.d, c.ok ? c.d : 7.0) << c.typed;
        EXPECT_EQ(rec.point, 107) << "OK sets the point before it checks the angle";
        EXPECT_EQ(vec::diaOpen, 0);
    }
}

TEST_F(Dialogs, TheMatrixIsShownInTenthsAndReadBackTruncated)
{
    // The offsets come fifth and sixth here, but the dialog shows them at the ends of the first
    // two rows, in fields 102 and 105.
    vec::t m{1.99, -0.25, 0.0, 1e12, 100000, -7, 0, 0, 1};
    std::vector<std::string> shown;
    fill = [&](HWND d) {
        for (int id = 100; id <= 108; ++id)
            shown.push_back(text(d, id));
        // The bottom row can be read but not typed in; its first field stands for it.
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, 106), GWL_STYLE) & ES_READONLY);
        SetDlgItemTextA(d, 100, "0.866");
        SetDlgItemTextA(d, 101, "-2,5");
        SetDlgItemTextA(d, 104, "3");
        command(d, IDOK);
    };
    ASSERT_EQ(vec::vec_dialog("Transform", vec::dlg_transform, reinterpret_cast<LPARAM>(&m)), 1);
    // a b c / d e f / g h i: the huge eM22 saturated, never wrapped.
    EXPECT_EQ(shown, (std::vector<std::string>{"1.9", "-0.2", "100000.0", "0.0", "214748364.7", "-7.0", "0.0", "0.0",
                                               "1.0"}));
    // Digits after the first decimal are cut, not rounded: 0.866 is read as 0.8, just as 1.99 was
    // shown as 1.9. The offsets were not typed and come back from the text shown.
    EXPECT_DOUBLE_EQ(m.eM11, 0.8);
    EXPECT_DOUBLE_EQ(m.eM12, -2.5);
    EXPECT_DOUBLE_EQ(m.eM22, 3.0);
    EXPECT_DOUBLE_EQ(m.eDx, 100000.0);
    EXPECT_DOUBLE_EQ(m.eDy, -7.0);
}

TEST_F(Dialogs, AMatrixValueBeyondTheFieldIsRefused)
{
    // The limit is that of a signed 32-bit count of tenths, 2147483647. 214748365 would need
    // 2147483650 and is refused, while 214748364.7 just fits.
    for (const char* typed : {"214748365", "-300000000", "99999999999999999"}) {
        vec::t m{1, 0, 0, 1, 0, 0, 0, 0, 1};
        fill = [&](HWND d) {
            SetDlgItemTextA(d, 102, typed);
            // A good value beside the bad one: it must not be taken either, so a refusal leaves
            // the whole matrix as it was.
            SetDlgItemTextA(d, 100, "2");
            command(d, IDOK);
        };
        EXPECT_EQ(vec::vec_dialog("Transform", vec::dlg_transform, reinterpret_cast<LPARAM>(&m)), 0) << typed;
        EXPECT_EQ(m.eM11, 1.0) << typed;
        EXPECT_EQ(m.eDx, 0.0) << typed;
    }
    vec::t m{1, 0, 0, 1, 0, 0, 0, 0, 1};
    fill = [&](HWND d) {
        SetDlgItemTextA(d, 102, "214748364.7");
        command(d, IDOK);
    };
    EXPECT_EQ(vec::vec_dialog("Transform", vec::dlg_transform, reinterpret_cast<LPARAM>(&m)), 1) << "the largest";
    EXPECT_DOUBLE_EQ(m.eDx, 214748364.7);
}

// A colour picked in a field and a switch flipped: Cancel keeps both, OK takes both.
TEST_F(Dialogs, TheSettingsTakeEffectOnlyWithOk)
{
    for (int ok : {0, 1}) {
        // Both rounds start from the defaults, so the second cannot pass on what the first left
        // behind.
        vec::state_init();
        vec::clr_lst = vec::colorlst{};
        picked = RGB(10, 200, 30);
        fill = [&](HWND d) {
            // The colour chooser opens from the tangent field, answered by the hook.
            SendMessageA(GetDlgItem(d, 103), WM_LBUTTONDOWN, 0, 0);
            // SendMessageA returns only when the field has handled the press, so the colour is
            // chosen before this switch and OK are queued. The switch turns showObj from 1 to 0.
            command(d, 110);
            if (ok)
                command(d, IDOK);
        };
        EXPECT_EQ(vec::vec_dialog("MiscSettings", vec::MiscDlgProc, 0), ok);
        // A COLORREF has red in its lowest byte: the picked colour is 0x1EC80A, and the default
        // 0xFF0000 is blue.
        EXPECT_EQ(vec::clr_lst.tangent, ok ? uint32_t(RGB(10, 200, 30)) : 0xFF0000u) << ok;
        EXPECT_EQ(vec::clr_lst.start, 0x0000FFu);
        EXPECT_EQ(vec::showObj, ok ? 0 : 1);
        EXPECT_EQ(vec::showFrm, 1);
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"Miscellaneous Settings", "Color", "Miscellaneous Settings", "Color"}));
}

TEST_F(Dialogs, TheTangentDialogOpensOnTheSelectedPoints)
{
    std::vector<int> checked;
    fill = [&](HWND d) {
        // Read before the posted click on 101 is handled, so these are the states the dialog
        // opened with.
        for (int id = 101; id <= 103; ++id)
            checked.push_back(IsDlgButtonChecked(d, id));
        command(d, 101);
        command(d, IDOK);
    };
    EXPECT_EQ(vec::vec_dialog("ShowTanDlg", vec::ShowTanDlgProc, 0), 1);
    EXPECT_EQ(checked, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(vec::showTangent, 1);
}

// The tools box opens rotation and transformation on a selection only, and applies them.
TEST_F(Dialogs, TheToolsBoxTurnsAndTransformsTheSelection)
{
    const Words square{0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
    std::string o = drawn(square, 2000, 2000, 4000, 2000, RDEF{0, 0, 200, 50, 50}, RDEF{}, 1, 50);
    // The record is filled up to a multiple of four bytes, and nxtoff is then rewritten with the
    // new length. Without that it would point into the padding instead of at kEnd.
    while (o.size() % 4)
        o += '\0';
    const uint32_t n = uint32_t(o.size());
    std::memcpy(o.data() + offsetof(VOH, nxtoff), &n, 4);
    vector_frame(600000, 200000, 1000000, 800000, o + kEnd);
    ASSERT_EQ(vec::CreateVectWindow(), 1);
    vxwin_run_until_idle();
    vec::noWindow = 0;
    // Hands the module the event of a click in the tools box: item 13 is the rotation, item 12 the
    // transformation. The dialog runs inside the call, so its effects can be checked right after.
    auto tool = [](int item) {
        EVD e{};
        e.t = EVT{EV_MBOX, 0, 0, uint32_t(MIT_ICON), uint32_t(item)};
        mod_event(nullptr, &e);
    };
    // Answers the alert raised because nothing is selected yet; no dialog may open in that case.
    answers = {1};
    tool(13);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{"You must select an object."});
    EXPECT_TRUE(captions.empty());
    vec::select_all_objects();
    VOH before;
    // Copied out, because the rotation rewrites the record; afterwards the object is looked up
    // afresh.
    std::memcpy(&before, vec::obj_at(vec::top_objects()[0]), sizeof before);
    int seen_man = 0;
    fill = [&](HWND d) {
        // The mode while the dialog is open, 90 for the rotation and 100 for the transformation;
        // it can only be seen from inside fill.
        seen_man = vec::ob.man;
        SetDlgItemTextA(d, 104, "90");
        command(d, IDOK);
    };
    tool(13);
    EXPECT_EQ(seen_man, 90);
    EXPECT_EQ(vec::ob.man, vec::MAN_SELECT);
    VOH after;
    std::memcpy(&after, vec::obj_at(vec::top_objects()[0]), sizeof after);
    EXPECT_NE(after.width, before.width) << "a quarter turn of a 2:1 box";
    fill = [&](HWND d) {
        seen_man = vec::ob.man;
        command(d, IDOK);  // the identity
    };
    tool(12);
    EXPECT_EQ(seen_man, 100);
    EXPECT_EQ(vec::oldbut, 16);
    EXPECT_EQ(captions, (std::vector<std::string>{"Rotate Objects", "Transform Object"}));
    // A global, so it is put back for the tests that follow.
    vec::noWindow = 1;
}

}  // namespace
