// The dialog manager: dialogs from the test program's templates driven through the dialog hook
// (typing, Tab and arrows through groups, mnemonics, Enter and Escape), a modeless dialog beside a
// modal one, an alert template patched in memory as the kernel patches it, and template reading.
#include <cstdlib>
#include <cstring>

#include "../src/dlg_internal.h"
#include "picture.h"
#include "vxtest/support.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

struct Settings {
    std::string name;
    UINT copies = 0;
    BOOL copies_ok = FALSE;
    UINT orientation = 0;
    UINT mirror = 0;
    int combo = -1;
    int initial_focus = 0;
};

INT_PTR CALLBACK settings_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* s = reinterpret_cast<Settings*>(GetWindowLongA(h, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongA(h, DWL_USER, lp);
            CheckRadioButton(h, 110, 112, 110);
            for (const char* t : {"A4", "Letter", "A3"}) SendDlgItemMessageA(h, 130, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
            SendDlgItemMessageA(h, 130, CB_SETCURSEL, 0, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK) {
                char buf[64];
                GetDlgItemTextA(h, 101, buf, sizeof buf);
                s->name = buf;
                s->copies = GetDlgItemInt(h, 102, &s->copies_ok, FALSE);
                for (int id = 110; id <= 112; ++id)
                    if (IsDlgButtonChecked(h, id)) s->orientation = id;
                s->mirror = IsDlgButtonChecked(h, 120);
                s->combo = static_cast<int>(SendDlgItemMessageA(h, 130, CB_GETCURSEL, 0, 0));
                EndDialog(h, IDOK);
                return TRUE;
            }
            if (LOWORD(wp) == IDCANCEL) {
                EndDialog(h, IDCANCEL);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

struct Hook {
    int calls = 0;
    VxDialogInfo info{};
    std::string caption;
    BOOL owner_enabled = TRUE;
    int focus_id = 0;
    std::function<void(HWND)> act;
};

void hook(void* ctx, const VxDialogInfo* info) {
    auto* k = static_cast<Hook*>(ctx);
    k->calls++;
    k->info = *info;
    k->caption = info->caption ? info->caption : "";
    k->owner_enabled = info->owner ? IsWindowEnabled(info->owner) : TRUE;
    k->focus_id = GetDlgCtrlID(GetFocus());
    if (k->act) k->act(info->hwnd);
}

void key(UINT vk) {
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

void chord(UINT mod, UINT vk) {
    vxwin_input_key(mod, TRUE);
    key(vk);
    vxwin_input_key(mod, FALSE);
}

POINT centre_of(HWND dlg, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class Dialogs : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        owner = frame(40, 40, 500, 400);
        vxwin_set_dialog_hook(hook, &seen);
    }
    INT_PTR run(Settings& s) {
        return DialogBoxParamA(nullptr, MAKEINTRESOURCE(100), owner, settings_proc, reinterpret_cast<LPARAM>(&s));
    }
    HWND owner = nullptr;
    Hook seen;
};

TEST_F(Dialogs, TypingTabbingArrowsAndEnter) {
    seen.act = [](HWND) {
        vxwin_input_text("Report");
        key(VK_TAB);
        vxwin_input_text("3x");  // the number field refuses the letter
        key(VK_TAB);             // into the radio group, at its checked button
        key(VK_DOWN);            // arrows move and check within the group
        key(VK_DOWN);
        key(VK_UP);
        key(VK_TAB);  // out of the group to the check box
        key(VK_SPACE);
        key(VK_RETURN);
    };
    Settings s;
    EXPECT_EQ(run(s), IDOK);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.info.kind, VX_DIALOG_BOX);
    EXPECT_EQ(seen.info.owner, owner);
    EXPECT_EQ(seen.info.template_name, MAKEINTRESOURCE(100));
    EXPECT_EQ(seen.caption, "Document Settings");
    EXPECT_FALSE(seen.owner_enabled) << "the owner waits while the dialog runs";
    EXPECT_EQ(seen.focus_id, 101) << "the first tab stop starts with the focus";
    EXPECT_EQ(s.name, "Report");
    EXPECT_TRUE(s.copies_ok);
    EXPECT_EQ(s.copies, 3u);
    EXPECT_EQ(s.orientation, 111u);
    EXPECT_EQ(s.mirror, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(s.combo, 0);
    EXPECT_FALSE(IsWindow(seen.info.hwnd));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(Dialogs, EscapeCancelsAndEnterOnAButtonPressesThatButton) {
    seen.act = [](HWND) {
        vxwin_input_text("Ignored");
        key(VK_ESCAPE);
    };
    Settings s;
    EXPECT_EQ(run(s), IDCANCEL);
    EXPECT_TRUE(s.name.empty());

    // Shift+Tab from the first field reaches Cancel; Enter there presses Cancel, not OK.
    seen.act = [](HWND) {
        chord(VK_SHIFT, VK_TAB);
        key(VK_RETURN);
    };
    EXPECT_EQ(run(s), IDCANCEL);
}

TEST_F(Dialogs, MouseClicksOnRadioButtonsAndMnemonics) {
    UINT after_click = 0;
    seen.act = [&](HWND dlg) {
        vxwin_input_click(centre_of(dlg, 112), VK_LBUTTON);
        vxwin_run_until_idle();
        after_click = IsDlgButtonChecked(dlg, 110) * 1 + IsDlgButtonChecked(dlg, 111) * 2 + IsDlgButtonChecked(dlg, 112) * 4;
        // What follows goes through the dialog's own loop and keyboard interface.
        chord(VK_MENU, 'L');  // Alt+L: "&Landscape"
        chord(VK_MENU, 'M');  // Alt+M: "&Mirror"
        chord(VK_MENU, 'N');  // a label's mnemonic gives the focus to the field after it
        vxwin_input_text("Z");
        key(VK_RETURN);
    };
    Settings s;
    EXPECT_EQ(run(s), IDOK);
    EXPECT_EQ(after_click, 4u) << "one radio button of the group is checked";
    EXPECT_EQ(s.orientation, 111u);
    EXPECT_EQ(s.mirror, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(s.name, "Z");
}

TEST_F(Dialogs, DefaultButtonAndItemHelpers) {
    seen.act = [](HWND dlg) {
        EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
        EXPECT_EQ(LOWORD(SendMessageA(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
        EXPECT_EQ(SendDlgItemMessageA(dlg, IDCANCEL, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
        EXPECT_EQ(SendDlgItemMessageA(dlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);

        RECT r{50, 7, 150, 19};
        ASSERT_TRUE(MapDialogRect(dlg, &r));
        RECT field;
        GetWindowRect(GetDlgItem(dlg, 101), &field);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&field), 2);
        EXPECT_EQ(field.left, r.left);
        EXPECT_EQ(field.top, r.top);
        EXPECT_EQ(field.right, r.right);

        EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), FALSE), GetDlgItem(dlg, 102));
        EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), TRUE), GetDlgItem(dlg, IDCANCEL));
        EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 112), FALSE), GetDlgItem(dlg, 110)) << "groups wrap round";
        EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 110), TRUE), GetDlgItem(dlg, 112));
        key(VK_RETURN);  // the new default answers Enter from a field
    };
    Settings s;
    EXPECT_EQ(run(s), IDCANCEL);
}

TEST(DialogItems, IntegersReadAsWindowsReadsThem) {
    vxwin_reset();
    const HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(300), nullptr, nullptr, 0);
    ASSERT_TRUE(dlg);
    struct Case {
        const char* text;
        BOOL is_signed;
        BOOL ok;
        UINT value;
    } cases[] = {
        {"12", FALSE, TRUE, 12},           {" -5 ", TRUE, TRUE, static_cast<UINT>(-5)},
        {"-5", FALSE, FALSE, 0},           {"12a", TRUE, FALSE, 0},
        {"", FALSE, FALSE, 0},             {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},   {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const Case& c : cases) {
        SetDlgItemTextA(dlg, 302, c.text);
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 302, &ok, c.is_signed), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(dlg, 302, static_cast<UINT>(-42), TRUE);
    char buf[16];
    GetDlgItemTextA(dlg, 302, buf, sizeof buf);
    EXPECT_STREQ(buf, "-42");
    vxwin_reset();
}

int g_counted = 0;
INT_PTR CALLBACK tools_proc(HWND, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wp) == 301) {
        ++g_counted;
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

TEST_F(Dialogs, ModelessDialogRunsBesideAModalOne) {
    g_counted = 0;
    const HWND tools = CreateDialogParamA(nullptr, MAKEINTRESOURCE(300), owner, tools_proc, 0);
    ASSERT_TRUE(tools);
    EXPECT_TRUE(IsWindowVisible(tools));
    EXPECT_EQ(GetWindow(tools, GW_OWNER), owner);
    seen.act = [&](HWND dlg) {
        vxwin_input_click(centre_of(tools, 301), VK_LBUTTON);
        vxwin_run_until_idle();
        EXPECT_TRUE(IsWindowEnabled(tools)) << "only the modal dialog's owner waits";
        vxwin_dialog_press(dlg, IDOK);
    };
    Settings s;
    EXPECT_EQ(run(s), IDOK);
    EXPECT_EQ(g_counted, 1);
    ASSERT_TRUE(IsWindow(tools));

    // The modeless dialog's own keyboard interface through IsDialogMessage in the program's loop.
    SetActiveWindow(tools);
    vxwin_run_until_idle();
    SetFocus(GetDlgItem(tools, 302));
    vxwin_input_text("ab");
    chord(VK_MENU, 'C');
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(tools, &m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    char buf[16];
    GetDlgItemTextA(tools, 302, buf, sizeof buf);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(g_counted, 2);
}

// What the kernel does to an alert template without a font: a copy with DS_SETFONT and
// "MS Sans Serif" 8 after the menu, class and title, the items moved to stay on 4-byte bounds.
std::vector<uint8_t> patch_alert(const uint8_t* t) {
    std::vector<uint8_t> out;
    const uint8_t* p = t + sizeof(DLGTEMPLATE);
    auto skip_sz = [](const uint8_t* q) {
        uint16_t c;
        std::memcpy(&c, q, 2);
        if (c == 0xFFFF) return q + 4;
        for (;; q += 2) {
            std::memcpy(&c, q, 2);
            if (!c) return q + 2;
        }
    };
    p = skip_sz(skip_sz(skip_sz(p)));
    out.assign(t, p);
    DWORD style;
    std::memcpy(&style, out.data(), 4);
    style |= DS_SETFONT;
    std::memcpy(out.data(), &style, 4);
    auto put16 = [&](uint16_t v) { out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); };
    put16(8);
    for (const char* f = "MS Sans Serif"; *f; ++f) put16(static_cast<uint8_t>(*f));
    put16(0);
    WORD count;
    std::memcpy(&count, t + 8, 2);
    for (WORD i = 0; i < count; ++i) {
        p = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3));
        while (out.size() % 4) out.push_back(0);
        const uint8_t* q = skip_sz(skip_sz(p + sizeof(DLGITEMTEMPLATE)));
        WORD extra;
        std::memcpy(&extra, q, 2);
        q += 2 + (extra >= 2 ? extra - 2 : 0);
        out.insert(out.end(), p, q);
        p = q;
    }
    return out;
}

INT_PTR CALLBACK alert_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        char format[128], text[256];
        GetDlgItemTextA(h, 100, format, sizeof format);
        std::snprintf(text, sizeof text, format, reinterpret_cast<const char*>(lp));
        SetDlgItemTextA(h, 100, text);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wp) >= 1 && LOWORD(wp) <= 3) {
        EndDialog(h, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

TEST_F(Dialogs, AlertTemplatePatchedInMemoryOpensWithItsFontAndItems) {
    const HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCE(32017), RT_DIALOG);
    ASSERT_TRUE(res);
    const auto* t = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, res)));
    ASSERT_FALSE(reinterpret_cast<const DLGTEMPLATE*>(t)->style & DS_SETFONT);
    const std::vector<uint8_t> patched = patch_alert(t);

    LOGFONTA lf{};
    std::string text;
    HANDLE icon = nullptr;
    RECT save{};
    LRESULT defid = 0;
    seen.act = [&](HWND dlg) {
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0)), sizeof lf, &lf);
        char buf[128];
        GetDlgItemTextA(dlg, 100, buf, sizeof buf);
        text = buf;
        icon = reinterpret_cast<HANDLE>(SendDlgItemMessageA(dlg, 31001, STM_GETICON, 0, 0));
        GetWindowRect(GetDlgItem(dlg, 1), &save);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&save), 2);
        RECT want{20, 40, 60, 54};
        MapDialogRect(dlg, &want);
        EXPECT_TRUE(EqualRect(&want, &save)) << "items found after the inserted font";
        defid = SendMessageA(dlg, DM_GETDEFID, 0, 0);
        key(VK_RETURN);
    };
    EXPECT_EQ(DialogBoxIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<const DLGTEMPLATE*>(patched.data()), owner, alert_proc,
                                      reinterpret_cast<LPARAM>("REPORT.VDK")),
              1);
    EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 dots per inch";
    EXPECT_EQ(text, "The file REPORT.VDK has changed.");
    EXPECT_TRUE(icon) << "the icon named by the static's text";
    EXPECT_EQ(defid, MAKELRESULT(1, DC_HASDEFID));
}

INT_PTR CALLBACK ends_at_once(HWND h, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) {
        EndDialog(h, LOWORD(SendMessageA(h, DM_GETDEFID, 0, 0)));
        return TRUE;
    }
    return FALSE;
}

// A dialog or message box owned by a tool window keeps the window that owns that one from input
// as well: neither takes a click while it is up, and both come back after.
TEST_F(Dialogs, AModalDialogKeepsEveryOwnerAboveItFromInput) {
    const HWND tool = CreateWindowExA(0, "LogWin", "Tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 600, 100, 200, 150,
                                      owner, nullptr, nullptr, nullptr);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(GetWindow(tool, GW_OWNER), owner);
    std::vector<BOOL> enabled;
    HWND active = nullptr;
    seen.act = [&](HWND dlg) {
        enabled = {IsWindowEnabled(tool), IsWindowEnabled(owner)};
        // A click on the top owner goes nowhere; the dialog stays active.
        vxwin_input_click(vxwin_client_point(owner, 20, 20), VK_LBUTTON);
        vxwin_run_until_idle();
        active = GetActiveWindow();
        EXPECT_EQ(active, dlg);
        key(VK_ESCAPE);
    };
    Settings s;
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(100), tool, settings_proc, reinterpret_cast<LPARAM>(&s)),
              IDCANCEL);
    EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE}));
    EXPECT_TRUE(IsWindowEnabled(tool));
    EXPECT_TRUE(IsWindowEnabled(owner));

    enabled.clear();
    seen.act = [&](HWND) {
        enabled = {IsWindowEnabled(tool), IsWindowEnabled(owner)};
        key(VK_RETURN);
    };
    EXPECT_EQ(MessageBoxA(tool, "Go on?", "Tool", MB_OKCANCEL), IDOK);
    EXPECT_EQ(enabled, (std::vector<BOOL>{FALSE, FALSE}));
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(tool);
}

TEST_F(Dialogs, DialogEndedWhileItOpensIsNeverShown) {
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(32017), owner, ends_at_once, 0), 1);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(DialogBoxParamA(nullptr, "NO_SUCH_DIALOG", owner, ends_at_once, 0), -1);
}

// ---- nested modal dialogs ----

// Each level of the settings dialog opens the next when its "Mirror" box is clicked, and notes
// where activation and the focus stand once that inner dialog has closed.
struct Nest {
    bool third_owned_by_first = false;  // as a module passes the kernel's dialog owner on
    std::vector<HWND> levels;           // outermost first
    std::vector<BOOL> second_enabled;   // while the third runs
    struct Back {
        bool active;  // the dialog the inner one was opened from
        bool focus;   // its "Mirror" box
    };
    std::vector<Back> back;  // innermost closing first
};
Nest* g_nest = nullptr;

INT_PTR CALLBACK nest_proc(HWND h, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wp) == 120) {
        const HWND owner = g_nest->levels.size() == 2 && g_nest->third_owned_by_first ? g_nest->levels[0] : h;
        DialogBoxParamA(nullptr, MAKEINTRESOURCE(100), owner, nest_proc, 0);
        g_nest->back.push_back({GetActiveWindow() == h, GetFocus() == GetDlgItem(h, 120)});
        EndDialog(h, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wp) == IDCANCEL) EndDialog(h, IDCANCEL);
    return TRUE;
}

// A dialog that closes gives activation back to the dialog the user came from, and that one its
// focus, at every depth, also when the inner one names an outer dialog as its owner.
TEST_F(Dialogs, ClosingANestedDialogGivesTheFocusBackToTheOneItCameFrom) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "third owned by the first" : "each owned by the one before");
        Nest nest;
        nest.third_owned_by_first = shared;
        g_nest = &nest;
        seen.act = [&](HWND dlg) {
            nest.levels.push_back(dlg);
            if (nest.levels.size() == 3) {
                nest.second_enabled.push_back(IsWindowEnabled(nest.levels[1]));
                key(VK_ESCAPE);
            } else {
                chord(VK_MENU, 'M');  // the focus on "&Mirror", which opens the next level
            }
        };
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(100), owner, nest_proc, 0), IDCANCEL);
        g_nest = nullptr;
        ASSERT_EQ(nest.levels.size(), 3u);
        ASSERT_EQ(nest.back.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_TRUE(nest.back[i].active) << "after level " << 3 - i << " closed";
            EXPECT_TRUE(nest.back[i].focus) << "after level " << 3 - i << " closed";
        }
        EXPECT_EQ(nest.second_enabled, std::vector<BOOL>{FALSE}) << "the dialog it came from waits";
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

// ---- edit fields in dialogs ----

struct Margins {
    std::vector<std::string> texts;
};

INT_PTR CALLBACK margins_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<Margins*>(GetWindowLongPtr(h, DWLP_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtr(h, DWLP_USER, lp);
            for (int id = 401; id <= 403; ++id) SetDlgItemTextA(h, id, "10.00");
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == IDOK) {
                for (int id = 401; id <= 403; ++id) {
                    char buf[32];
                    GetDlgItemTextA(h, id, buf, sizeof buf);
                    m->texts.push_back(buf);
                }
            }
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(h, LOWORD(wp));
            return TRUE;
    }
    return FALSE;
}

// Typed as the keyboard types it: key presses that the loop translates into characters.
void type_keys(const char* s) {
    for (; *s; ++s) key(static_cast<UINT>(*s >= 'a' && *s <= 'z' ? *s - 'a' + 'A' : *s));
}

// A screen point inside field id of the dialog, halfway down: at the left edge of character pos,
// or 2 pixels inside its left (pos -1) or right (pos -2) edge.
POINT in_field(HWND dlg, int id, int pos) {
    const HWND f = GetDlgItem(dlg, id);
    RECT cr;
    GetClientRect(f, &cr);
    POINT p{pos == -2 ? cr.right - 2 : 2, cr.bottom / 2};
    if (pos >= 0) p.x = static_cast<short>(LOWORD(SendMessageA(f, EM_POSFROMCHAR, pos, 0)));
    ClientToScreen(f, &p);
    return p;
}

// A field reached by the keyboard (Tab, Shift+Tab, a label's mnemonic, or first on opening) has
// its whole text selected, so typing replaces it; Ctrl+A selects all of a field; a click places
// the caret where it falls.
TEST_F(Dialogs, FieldsEnteredByKeyboardAreSelectedWholeAndClicksPlaceTheCaret) {
    const std::string x = "10.00";
    struct Case {
        const char* name;
        std::function<void(HWND)> steps;
        std::vector<std::string> texts;
    } cases[] = {
        {"first on opening", [](HWND) { type_keys("abc"); }, {"abc", x, x}},
        {"Tab", [](HWND) { key(VK_TAB); type_keys("abc"); }, {x, "abc", x}},
        {"Shift+Tab", [](HWND) { key(VK_TAB); key(VK_TAB); chord(VK_SHIFT, VK_TAB); type_keys("abc"); }, {x, "abc", x}},
        {"mnemonic", [](HWND) { chord(VK_MENU, 'T'); type_keys("abc"); }, {x, x, "abc"}},
        {"click between characters", [](HWND d) { vxwin_input_click(in_field(d, 402, 3), VK_LBUTTON); type_keys("9"); },
         {x, "10.900", x}},
        {"click right of the text", [](HWND d) { vxwin_input_click(in_field(d, 403, -2), VK_LBUTTON); type_keys("9"); },
         {x, x, "10.009"}},
        {"click left of the text", [](HWND d) { vxwin_input_click(in_field(d, 402, -1), VK_LBUTTON); type_keys("9"); },
         {x, "910.00", x}},
        {"Ctrl+A after a click", [](HWND d) {
             vxwin_input_click(in_field(d, 402, 2), VK_LBUTTON);
             chord(VK_CONTROL, 'A');
             type_keys("abc");
         },
         {x, "abc", x}},
        {"Tab after a click elsewhere", [](HWND d) {
             vxwin_input_click(in_field(d, 401, 2), VK_LBUTTON);
             key(VK_TAB);
             type_keys("7");
         },
         {x, "7", x}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.act = [&](HWND dlg) {
            c.steps(dlg);
            key(VK_RETURN);
        };
        Margins m;
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(400), owner, margins_proc, reinterpret_cast<LPARAM>(&m)), IDOK);
        EXPECT_EQ(m.texts, c.texts);
    }
}

TEST(DialogTemplates, EveryCutOfATemplateIsRefused) {
    vxwin::dlg::TemplateBuilder b(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "Cut");
    b.item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 5, 5, 40, 14);
    b.item("EDIT", "", 2, WS_BORDER, 5, 25, 40, 12);
    const auto* t = b.get();
    // The template's size: parse with growing bounds until it reads whole.
    size_t size = 0;
    vxwin::dlg::Template out;
    while (!vxwin::dlg::parse_template(t, size, out)) ASSERT_LT(++size, 1000u);
    EXPECT_EQ(out.items.size(), 2u);
    EXPECT_EQ(out.face, "MS Sans Serif");
    EXPECT_EQ(out.items[1].cls, "EDIT");
    EXPECT_EQ(out.caption, "Cut");
    for (size_t cut = 0; cut < size; ++cut) EXPECT_FALSE(vxwin::dlg::parse_template(t, cut, out)) << cut;

    // A count larger than the items there are is refused too.
    std::vector<uint8_t> more(reinterpret_cast<const uint8_t*>(t), reinterpret_cast<const uint8_t*>(t) + size);
    more[8] = 3;
    EXPECT_FALSE(vxwin::dlg::parse_template(more.data(), more.size(), out));
}

}  // namespace

namespace {

// A representative dialog drawn as Windows 95 draws it, compared with a checked-in picture. Run
// with VX_UPDATE_PICTURES=1 to write the picture anew (then look at it before checking it in).
TEST_F(Dialogs, SettingsDialogMatchesTheCheckedInPicture) {
    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/settings_dialog.png";
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "dialog.png").string();
    bool taken = false;
    seen.act = [&](HWND dlg) {
        SetDlgItemTextA(dlg, 101, "Annual report");
        SetDlgItemTextA(dlg, 102, "2");
        CheckDlgButton(dlg, 120, BST_CHECKED);
        SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 111)), TRUE);
        CheckRadioButton(dlg, 110, 112, 111);
        vxwin_run_until_idle();
        taken = vxwin_screenshot(dlg, shot.c_str());
        vxwin_dialog_press(dlg, IDCANCEL);
    };
    Settings s;
    run(s);
    ASSERT_TRUE(taken);
    wintest::expect_same_picture(shot, reference);
}

}  // namespace

// A template's size is its client area: a menu bar named by the template comes on top of it, so
// that the last row of controls stays inside the window.
TEST_F(Dialogs, AMenuBarDoesNotTakeTheTemplatesClientArea) {
    RECT client[2]{}, last[2]{};
    for (int i = 0; i < 2; ++i) {
        const HWND dlg = CreateDialogParamA(nullptr, MAKEINTRESOURCE(500 + i), owner, nullptr, 0);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(GetMenu(dlg) != nullptr, i == 0);
        GetClientRect(dlg, &client[i]);
        GetWindowRect(GetDlgItem(dlg, 502), &last[i]);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&last[i]), 2);
        DestroyWindow(dlg);
    }
    EXPECT_EQ(client[0].bottom, client[1].bottom);
    EXPECT_EQ(client[0].right, client[1].right);
    EXPECT_LE(last[0].bottom, client[0].bottom);
}
