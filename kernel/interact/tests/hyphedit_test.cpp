// The hyphenation edit control: clicks cycle the mark before a letter, typing edits the word, and
// the kernel's "Uncertain Hyphenation" asks the user with it.

#include <cstdlib>
#include <functional>
#include <string>

#include "appwin.h"
#include "vxk/hyphedit.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/spelling.h"

namespace {

using std::string;

// Each test starts with a fresh control holding "banana" in edit. The helpers send messages
// straight to a control's window procedure, so their effect is complete when they return and no
// message loop has to run.
class HyphEdit : public kwin::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The static runs the registration once per process; later tests only assert the
        // remembered result.
        static const bool registered = registerHyphEdit(kwin::kernel());
        ASSERT_TRUE(registered);
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        edit = make("banana");
    }
    void TearDown() override
    {
        // The hook goes first, so that no dialog opened during the base teardown can still reach a
        // test's answer.
        vxwin_set_dialog_hook(nullptr, nullptr);
        AppTest::TearDown();
    }

    HWND make(const char* text)
    {
        return child("CLS_HYPHEDIT", text, WS_BORDER, 20, 60, 300, 24, 4);
    }
    static string text_of(HWND h)
    {
        char s[256] = "";
        GetWindowTextA(h, s, sizeof s);
        return s;
    }
    // The middle of character i in the control's client area, as it draws its text.
    static POINT letter(HWND h, int i)
    {
        // The index counts marks as characters and must be below the text's length. The two
        // extents are the right edges of characters i - 1 and i, so their average is the middle of
        // i. With a base unit of 8 the text offset is 2 and y is 7.
        const string t = text_of(h);
        HDC dc = GetDC(h);
        SIZE a{}, b{};
        GetTextExtentPoint32A(dc, t.c_str(), i, &a);
        GetTextExtentPoint32A(dc, t.c_str(), i + 1, &b);
        ReleaseDC(h, dc);
        const int base = LOWORD(GetDialogBaseUnits());
        return {base / 4 + (a.cx + b.cx) / 2, base * 3 / 8 + 4};
    }
    static void click(HWND h, int i)
    {
        const POINT p = letter(h, i);
        SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
    static void key(HWND h, UINT vk) { SendMessageA(h, WM_KEYDOWN, vk, 0); }
    // The cast to uint8_t keeps characters above 127 from being sign-extended in WPARAM.
    static void type(HWND h, char c) { SendMessageA(h, WM_CHAR, WPARAM(uint8_t(c)), 0); }

    HWND edit = nullptr;
};

TEST_F(HyphEdit, ClicksCycleTheMarkBeforeALetter)
{
    // The index at refers to the text before the click, marks included. In "ba-nana" index 2 is
    // the hyphen itself, which turns into a plus; its neighbours 1 and 3 change nothing. The first
    // and last letters of "banana" take no mark. In "b-anana" index 4 is the second a after the
    // hyphen, which gives "b-an-ana".
    struct {
        const char* text;
        int at;
        const char* after;
    } const cases[] = {
        {"banana", 2, "ba-nana"},   {"ba-nana", 2, "ba+nana"}, {"ba+nana", 2, "banana"},
        {"banana", 0, "banana"},    {"banana", 5, "banana"},   {"ba-nana", 3, "ba-nana"},
        {"ba-nana", 1, "ba-nana"},  {"b-anana", 4, "b-an-ana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(string(c.text) + " at " + std::to_string(c.at));
        SetWindowTextA(edit, c.text);
        click(edit, c.at);
        EXPECT_EQ(text_of(edit), c.after);
    }
    SetWindowTextA(edit, "banana");
    SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(280, 8));
    EXPECT_EQ(text_of(edit), "banana") << "beyond the text";
    EXPECT_EQ(GetFocus(), edit) << "a click takes the focus";
}

// Where typing goes shows where the cursor stands.
TEST_F(HyphEdit, MarksMoveTheCursorWithTheText)
{
    // The cursor goes from 6 to 7 with the new hyphen, so x lands at the end.
    key(edit, VK_END);
    click(edit, 2);
    type(edit, 'x');
    EXPECT_EQ(text_of(edit), "ba-nanax") << "a mark before the cursor moves it on";
    // Two clicks are needed: the first turns the hyphen into a plus, the second removes it.
    click(edit, 2);
    click(edit, 2);
    type(edit, 'y');
    EXPECT_EQ(text_of(edit), "bananaxy") << "removing a mark before the cursor moves it back";
    key(edit, VK_HOME);
    click(edit, 3);
    type(edit, 'z');
    EXPECT_EQ(text_of(edit), "zban-anaxy") << "a mark behind the cursor leaves it";
}

TEST_F(HyphEdit, TypingEditsTheWord)
{
    key(edit, VK_HOME);
    type(edit, '\b');
    key(edit, VK_LEFT);
    EXPECT_EQ(text_of(edit), "banana") << "backspace at the start";
    key(edit, VK_END);
    key(edit, VK_DELETE);
    key(edit, VK_RIGHT);
    EXPECT_EQ(text_of(edit), "banana") << "delete at the end";
    // From the end of "banana", left and delete drop the last a, backspace drops the n before it,
    // and e makes "banae". The control character \x01 adds nothing.
    key(edit, VK_LEFT);
    key(edit, VK_DELETE);
    type(edit, '\b');
    type(edit, 'e');
    type(edit, '\x01');
    EXPECT_EQ(text_of(edit), "banae");
    // Past the 32 characters of a new control, typed and set.
    for (int i = 0; i < 40; ++i)
        type(edit, char('a' + i % 26));
    EXPECT_EQ(GetWindowTextLengthA(edit), 45);
    const string forty(40, 'w');
    SetWindowTextA(edit, forty.c_str());
    EXPECT_EQ(text_of(edit), forty);
    char small[5];
    // Five bytes hold four characters and the terminating null, which the returned length leaves
    // out.
    EXPECT_EQ(GetWindowTextA(edit, small, sizeof small), 4);
    EXPECT_STREQ(small, "wwww");
    EXPECT_EQ(SendMessageA(edit, WM_GETDLGCODE, 0, 0), 137);
    // Out of hyphenation mode a click places the cursor.
    SetWindowTextA(edit, "banana");
    SendMessageA(edit, HEM_SETMODE, 0, 0);
    // The click only puts the cursor before index 2; the single hyphen in the result is the typed
    // one.
    click(edit, 2);
    type(edit, '-');
    EXPECT_EQ(text_of(edit), "ba-nana");
    DestroyWindow(edit);
}

// The user's marks in "Uncertain Hyphenation" are the word's positions for this occurrence.
TEST_F(HyphEdit, TheUserDecidesAnUncertainWord)
{
    // The hook is a plain function pointer, so its lambda cannot capture; a static can be used
    // without capture and is reassigned before the calls that need another answer.
    static std::function<void(HWND)> answer;
    vxwin_set_dialog_hook([](void*, const VxDialogInfo* info) { answer(info->hwnd); }, nullptr);
    const int32_t any = 3;  // the dictionary and patterns are only required to be there
    set_mmpb()->hhdic = set_mmpb()->hhpat = 0;
    answer = [](HWND dlg) {
        const HWND word = GetDlgItem(dlg, 4);
        EXPECT_EQ(text_of(word), "hyphenation");
        // The second index allows for the first mark: once the word reads "hy-phenation", index 7
        // is the a that was index 6.
        for (int i : {2, 7}) {
            const POINT p = letter(word, i);
            vxwin_input_click(vxwin_client_point(word, p.x, p.y), VK_LBUTTON);
            // These clicks go through the input queue, so the loop must handle each one before the
            // next letter is measured in the changed text.
            vxwin_run_until_idle();
        }
        EXPECT_EQ(text_of(word), "hy-phen-ation");
        RECT d, w, ok, cancel;
        GetWindowRect(dlg, &d);
        // Turns a control's screen rectangle into one relative to the dialog's window and trims
        // two pixels from each side; d must be filled before it is called.
        auto inside = [&](int id, RECT* r) {
            GetWindowRect(GetDlgItem(dlg, id), r);
            OffsetRect(r, -d.left, -d.top);
            InflateRect(r, -2, -2);
            return *r;
        };
        w = inside(4, &w);
        ok = inside(2, &ok);
        cancel = inside(3, &cancel);
        const RECT caption{4, 4, d.right - d.left - 24, GetSystemMetrics(SM_CYCAPTION) + 2};
        kwin::expect_picture(dlg, "uncertain_hyphenation", {caption, w, ok, cancel});
        vxwin_dialog_press(dlg, 2);
    };
    int16_t l[SPH_LISTLEN] = {};
    ASSERT_EQ(sph_usrreq(any, any, "hyphenation", l), 0);
    // The list begins with the number of marks, followed by the count of letters before each one,
    // hyphens not counted: two marks, after 2 and after 6 letters.
    EXPECT_EQ(std::vector<int16_t>(l, l + 3), (std::vector<int16_t>{2, 2, 6}));

    answer = [](HWND dlg) {
        SetDlgItemTextA(dlg, 4, "-ki-wi");
        vxwin_dialog_press(dlg, 2);
    };
    ASSERT_EQ(sph_usrreq(any, any, "kiwi", l), 0);
    EXPECT_EQ(std::vector<int16_t>(l, l + 2), (std::vector<int16_t>{1, 2})) << "a hyphen before the word is dropped";

    // Button 3 ends the question with SPH_EUSER, a status distinct from the SPH_ENOTABLE that zero
    // handles give.
    answer = [](HWND dlg) { vxwin_dialog_press(dlg, 3); };
    EXPECT_EQ(sph_usrreq(any, any, "kiwi", l), SPH_EUSER);
    EXPECT_EQ(sph_usrreq(0, 0, "kiwi", l), SPH_ENOTABLE);
}

}  // namespace
