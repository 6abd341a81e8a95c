// Value entry dialogs: a module-box field in the popup at the pointer, one line of text in place,
// and a key binding.

#include "formkit.h"

#include <cstring>
#include <string>
#include <vector>

#include "../../resource.h"
#include "vxk/keycode.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/ted.h"

namespace {

using fkit::DialogTest;
using fkit::Field;

class ValueTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        frame = CreateWindowExA(0, "STATIC", "Velmora", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        client = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, frame, HMENU(1), nullptr,
                                 nullptr);
        wind_setapp(frame);
        vxwin_input_mouse_move(500, 400);
        vxwin_run_until_idle();
    }
    void TearDown() override
    {
        wind_setapp(nullptr);
        DialogTest::TearDown();
    }

    // Runs pmo_edit: type(dlg) fills the popup, then OK (or Cancel) ends it.
    int16_t edit(void* pmbh, int16_t index, const char* typed, bool ok = true)
    {
        on_open = [this, typed, ok](HWND dlg) {
            popup = dlg;
            shown = text_of(dlg, IDC_POPUP_EDIT);
            owner_during = usi_gthwnd();
            client_enabled_during = IsWindowEnabled(client) != 0;
            formpos_during = set_mmpb()->formpos;
            RECT r;
            GetWindowRect(GetDlgItem(dlg, IDOK), &r);
            ok_centre = {(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
            if (typed)
                SetDlgItemTextA(dlg, IDC_POPUP_EDIT, typed);
            vxwin_dialog_press(dlg, ok ? IDOK : IDCANCEL);
            if (ok)
                vxwin_dialog_press(dlg, IDCANCEL);  // taken only when the popup refused the value
        };
        const int16_t r = pmo_edit(pmbh, index);
        vxwin_run_until_idle();  // a Cancel the popup did not need goes with it
        return r;
    }

    HWND frame = nullptr, client = nullptr, popup = nullptr, owner_during = nullptr;
    std::string shown;
    bool client_enabled_during = true;
    int16_t formpos_during = -1;
    POINT ok_centre{};
};

TEST_F(ValueTest, TextFieldInThePopup)
{
    Field f("", "Hello", 10, 'x', 0, 0);
    EXPECT_EQ(edit(&f.ted, -1, "Changed"), 1);
    EXPECT_STREQ(f.text, "Changed");
    EXPECT_EQ(shown, "Hello");
    // The popup sits with its OK button under the pointer, owns nested dialogs, and the frame's
    // client is disabled, all only while it runs.
    EXPECT_EQ(ok_centre.x, 500);
    EXPECT_EQ(ok_centre.y, 400);
    EXPECT_EQ(owner_during, popup);
    EXPECT_FALSE(client_enabled_during);
    EXPECT_EQ(formpos_during, 1);
    EXPECT_EQ(usi_gthwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(client));
    EXPECT_EQ(set_mmpb()->formpos, 0);
    EXPECT_EQ(f.ted.cursor, 5);

    // Cancel keeps the text exactly, even when it was edited.
    EXPECT_EQ(edit(&f.ted, -1, "Something else", false), 0);
    EXPECT_STREQ(f.text, "Changed");
    EXPECT_EQ(f.text[11], '#');

    // A text longer than the field is cut to it.
    EXPECT_EQ(edit(&f.ted, -1, "A much longer text"), 1);
    EXPECT_STREQ(f.text, "A much lon");
    EXPECT_EQ(f.text[11], '#');
    EXPECT_EQ(edit(&f.ted, -1, nullptr, false), 0);
    EXPECT_EQ(f.ted.cursor, 9);  // at the end, but not beyond the last place
}

TEST_F(ValueTest, MeasureAndNumberFields)
{
    // Three integer places and one decimal, millimetres: at most 999 mm. What is no number or
    // lies beyond the places is refused (the popup stays, and is cancelled here) and the value
    // stays.
    Field m("___._", "", 4, '9', MEA_PAGE, 50000);
    struct Case {
        const char* typed;
        int32_t n;  // 50000: refused
    };
    const Case cases[] = {
        {"12.5", 125000},
        {"999", 9990000},
        {"1234", 50000},
        {"-3", 30000},  // unsigned
        {"", 50000},
        {"abc", 50000},
    };
    for (const Case& c : cases) {
        m.ted.n = 50000;
        EXPECT_EQ(edit(&m.ted, -1, c.typed), c.n == 50000 ? 0 : 1) << c.typed;
        EXPECT_EQ(shown, "5.0");
        EXPECT_EQ(m.ted.n, c.n) << c.typed;
    }
    m.ted.n = 50000;
    EXPECT_EQ(edit(&m.ted, -1, "7", false), 0);
    EXPECT_EQ(m.ted.n, 50000);

    // A plain number of two integer digits and one decimal, signed: -99.9 to 99.9.
    Field p("", "", 0, '8', static_cast<int16_t>(0x8000 | 2 << 8 | 1), 123);
    EXPECT_EQ(edit(&p.ted, -1, "-4.5"), 1);
    EXPECT_EQ(shown, "12.3");
    EXPECT_EQ(p.ted.n, -45);
    EXPECT_EQ(edit(&p.ted, -1, "123"), 0);
    EXPECT_EQ(edit(&p.ted, -1, "x1"), 0);
    EXPECT_EQ(p.ted.n, -45);
}

TEST_F(ValueTest, LargestValueOfATemplate)
{
    struct Case {
        const char* tmplt;
        char valid;
        int16_t x;
        int32_t max;
    };
    const Case cases[] = {
        {"___._", '9', MEA_PAGE, 9990000},
        {"____._", '8', MEA_PAGE, 9990000},   // the first place keeps the sign
        {"___", '9', MEA_BASE, 999},
        {"_____.__", '7', MEA_FONT, 375996240},
        {"__.____", '6', MEA_BASE, 9},
        {"", '9', MEA_PAGE, 0},
        {"____________", '9', MEA_PAGE, INT32_MAX},  // beyond 32 bits: no limit
    };
    for (const Case& c : cases) {
        Field f(c.tmplt, "", 0, c.valid, c.x, 0);
        EXPECT_EQ(get_maxval(&f.ted), c.max) << c.tmplt;
    }
}

// A field of a module box: its measure fields are rewritten after a change.
TEST_F(ValueTest, FieldOfAModuleBox)
{
    Field text("", "Name", 10, 'x', 0, 0);
    Field width("___.__", "  000", 5, '9', MEA_PAGE, 0);
    ETD e0{&text.ted, 0}, e1{&width.ted, 0};
    ETD* fields[] = {&e0, &e1, nullptr};
    MB_HD box{};
    MBHAND mbh{};
    mbh.actsub = 2;
    mbh.pmbed[2] = fields;
    mbh.pmbox[2] = &box;
    EXPECT_EQ(edit(&mbh, 1, "7.25"), 1);
    EXPECT_EQ(width.ted.n, 72500);
    EXPECT_STREQ(width.text, "  725");
    EXPECT_STREQ(text.text, "Name");

    opened = 0;
    EXPECT_EQ(pmo_edit(&mbh, 2), 0);  // no such field
    EXPECT_EQ(pmo_edit(&mbh, 7), 0);
    mbh.actsub = 3;
    EXPECT_EQ(pmo_edit(&mbh, 0), 0);
    EXPECT_EQ(opened, 0);
}

TEST_F(ValueTest, EditTextInPlace)
{
    char text[8] = "abc";
    std::string before;
    int limit = 0;
    POINT middle{};
    on_open = [&](HWND dlg) {
        before = text_of(dlg, IDC_EDITTEXT_EDIT);
        limit = int(SendDlgItemMessageA(dlg, IDC_EDITTEXT_EDIT, EM_GETLIMITTEXT, 0, 0));
        RECT r;
        GetWindowRect(dlg, &r);
        middle = {r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
        SetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, "abcdefghij");
        vxwin_dialog_press(dlg, IDOK);
    };
    EXPECT_EQ(edit_text(frame, text, sizeof text, 300, 200), TRUE);
    EXPECT_EQ(before, "abc");
    EXPECT_EQ(limit, 7);
    EXPECT_EQ(middle.x, 300);
    EXPECT_EQ(middle.y, 200);
    EXPECT_STREQ(text, "abcdefg");

    on_open = [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, "zzz");
        vxwin_dialog_press(dlg, IDCANCEL);
    };
    EXPECT_EQ(edit_text(frame, text, sizeof text, 300, 200), FALSE);
    EXPECT_STREQ(text, "abcdefg");

    // EditText takes the rectangle it is given and a text of 49 characters whole.
    char long_text[64];
    std::memset(long_text, 'k', 49);
    long_text[49] = 0;
    RECT got{};
    on_open = [&](HWND dlg) {
        before = text_of(dlg, IDC_EDITTEXT_EDIT);
        GetWindowRect(dlg, &got);
        vxwin_dialog_press(dlg, IDOK);
    };
    EXPECT_EQ(EditText(frame, long_text, 40, 50, 300, 90), 1);
    EXPECT_EQ(before, std::string(49, 'k'));
    EXPECT_EQ(std::string(long_text), std::string(49, 'k'));
    EXPECT_EQ(got.left, 40);
    EXPECT_EQ(got.top, 50);
    EXPECT_EQ(got.right - got.left, 300);
    EXPECT_EQ(got.bottom - got.top, 90);

    on_open = [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_EDITTEXT_EDIT, "other");
        vxwin_dialog_press(dlg, IDCANCEL);
    };
    EXPECT_EQ(EditText(frame, long_text, 40, 50, 300, 90), IDCANCEL);
    EXPECT_EQ(std::string(long_text), std::string(49, 'k'));
}

// Steps on the key dialog, run in order before it ends.
struct KeyStep {
    enum What { Check, Button, Type } what;
    int id;
    const char* text;
};

TEST_F(ValueTest, KeyBindings)
{
    using S = KeyStep;
    struct Case {
        const char* what;
        int16_t kcode;
        std::vector<KeyStep> steps;
        bool ok;
        uint16_t want;
    };
    const Case cases[] = {
        {"nothing chosen", 0, {}, true, 0},
        {"Ctrl + a", 0, {{S::Check, IDC_KEY_CONTROL, nullptr}, {S::Type, 0, "a"}}, true, 0x8441},
        {"Alt + a", 0, {{S::Check, IDC_KEY_ALTERNATE, nullptr}, {S::Type, 0, "a"}}, true, 0x8841},
        {"Shift + a keeps its case", 0, {{S::Check, IDC_KEY_SHIFT, nullptr}, {S::Type, 0, "a"}}, true, 0x0261},
        {"F1", 0, {{S::Button, 8, nullptr}}, true, 0x8010},
        {"Ctrl + Right", 0, {{S::Check, IDC_KEY_CONTROL, nullptr}, {S::Button, 31, nullptr}}, true, 0x8403},
        {"typing drops the function key", 0, {{S::Button, 8, nullptr}, {S::Type, 0, "x"}}, true, 'x'},
        {"a function key empties the character", 0, {{S::Type, 0, "x"}, {S::Button, 9, nullptr}}, true, 0x8011},
        {"the last function key counts", 0, {{S::Button, 8, nullptr}, {S::Button, 25, nullptr}}, true, 0x801F},
        {"cancelled", 0, {{S::Check, IDC_KEY_CONTROL, nullptr}, {S::Type, 0, "a"}}, false, 0x800F},
        {"opened from Ctrl + A", int16_t(0x8441), {}, true, 0x8441},
        {"opened from keypad Alt + Right", int16_t(0xA803), {}, true, 0xA803},
        {"opened from Enter, which has no button", int16_t(0x800A), {}, true, 0},
    };
    for (const Case& c : cases) {
        bool button_checked_at_open = false;
        std::string char_at_open;
        on_open = [&](HWND dlg) {
            char_at_open = text_of(dlg, IDC_KEY_CHAR);
            button_checked_at_open = checked(dlg, 31);
            for (const KeyStep& s : c.steps) {
                switch (s.what) {
                case KeyStep::Check:
                    CheckDlgButton(dlg, s.id, BST_CHECKED);
                    break;
                case KeyStep::Button:
                    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(s.id, BN_CLICKED), LPARAM(GetDlgItem(dlg, s.id)));
                    break;
                case KeyStep::Type:
                    SetDlgItemTextA(dlg, IDC_KEY_CHAR, s.text);
                    break;
                }
            }
            vxwin_dialog_press(dlg, c.ok ? IDC_KEY_OK : IDC_KEY_CANCEL);
        };
        EXPECT_EQ(static_cast<uint16_t>(get_key(c.kcode)), c.want) << c.what;
        if (c.kcode == int16_t(0x8441)) {
            EXPECT_EQ(char_at_open, "A");
        }
        if (c.kcode == int16_t(0xA803)) {
            EXPECT_TRUE(button_checked_at_open);
        }
    }
    EXPECT_EQ(usi_gthwnd(), nullptr);

    // The close box cancels, although IDCANCEL is the Control check box.
    on_open = [](HWND dlg) { PostMessageA(dlg, WM_CLOSE, 0, 0); };
    EXPECT_EQ(static_cast<uint16_t>(get_key(0)), GK_CANCELLED);
}

}  // namespace
