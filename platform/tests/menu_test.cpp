// Menus: templates, item calls, the menu bar worked by keyboard and mouse, pop-up menus, the
// system menu and accelerators.
#include <cstring>

#include "../src/win_menu_internal.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

// The bit lies above the 16-bit key code: kAlt | 'F' is 0x10046, and keys() masks it back to 0x46.
constexpr UINT kAlt = 0x10000;  // in a key sequence: the key with Alt held

// Queues a press and a release without running the message loop, so keys can be laid in before a
// call that runs a loop of its own, such as TrackPopupMenu.
void key(UINT vk) {
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

// Queues the whole sequence first and runs the loop once at the end. Alt goes down and up around
// its own key, so it is not held over to the next one.
void keys(std::initializer_list<UINT> seq) {
    for (UINT k : seq) {
        if (k & kAlt) vxwin_input_key(VK_MENU, TRUE);
        key(k & 0xFFFF);
        if (k & kAlt) vxwin_input_key(VK_MENU, FALSE);
    }
    vxwin_run_until_idle();
}

// Collects command ids from the log in the order they arrived. For WM_SYSCOMMAND the requests that
// merely start the menu loop are left out, so a test sees just what was chosen.
std::vector<UINT> commands(UINT msg = WM_COMMAND) {
    std::vector<UINT> out;
    for (const Logged& l : log()) {
        // The low four bits of a system command are for the system's own use and are masked off:
        // 0xF032 becomes 0xF030, SC_MAXIMIZE.
        const UINT sc = static_cast<UINT>(l.wp & 0xFFF0);
        if (l.msg != msg || (msg == WM_SYSCOMMAND && (sc == SC_KEYMENU || sc == SC_MOUSEMENU))) continue;
        out.push_back(msg == WM_COMMAND ? LOWORD(l.wp) : sc);
    }
    return out;
}

// Counts visible top-level windows of class "#32768", the system's class for menus. A submenu is a
// window of its own, so it adds to the count.
int open_popups() {
    int n = 0;
    EnumWindows(
        [](HWND h, LPARAM lp) {
            char name[16];
            if (IsWindowVisible(h) && GetClassNameA(h, name, sizeof name) && !std::strcmp(name, "#32768"))
                ++*reinterpret_cast<int*>(lp);
            // TRUE keeps the enumeration going; FALSE would stop it at the first window and spoil
            // the count.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&n));
    return n;
}

// The zeroed buffer makes a failed call come back as an empty string. Text beyond 63 characters is
// cut.
std::string text_of(HMENU m, UINT pos) {
    char buf[64] = {};
    GetMenuStringA(m, pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
}

// The rectangle is in screen coordinates, which the mouse input calls also take. A failed lookup
// marks the test as failed but lets it go on with an empty rectangle.
RECT item_rect(HWND h, HMENU m, UINT pos) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(h, m, pos, &r));
    return r;
}

POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class Menus : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // Closing the test window by a command would end the test's window; it only logs.
        handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            // Other messages are declined with false and take their usual course; for WM_CLOSE the
            // handler supplies the result 0 itself.
            if (m != WM_CLOSE) return false;
            *r = 0;
            return true;
        };
    }
    // Creates a visible window with a menu from the resources. The loop runs before the log is
    // cleared, so messages from creation and first painting do not show up in what a test counts.
    HWND make_frame(LPCSTR menu = MAKEINTRESOURCE(1)) {
        const HWND h = CreateWindowExA(0, "LogWin", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 260,
                                       nullptr, LoadMenuA(nullptr, menu), nullptr, nullptr);
        vxwin_run_until_idle();
        log().clear();
        return h;
    }
};

// ---- templates and items

TEST_F(Menus, NormalTemplateGivesItemsStatesAndPopups) {
    const HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(1));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(text_of(bar, 0), "&File");
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1)) << "a pop-up has no command";
    EXPECT_EQ(GetMenuItemID(bar, 2), 300u);
    EXPECT_EQ(GetMenuState(bar, 2, MF_BYPOSITION), static_cast<UINT>(MF_HELP));
    const HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 6);
    // For a pop-up the low byte holds the flags and the high byte the number of its items:
    // MF_POPUP with 6 items gives 0x0610.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MAKEWORD(MF_POPUP, 6)));
    EXPECT_EQ(text_of(file, 0), "&New\tCtrl+N");
    EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(bar, 103, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED)) << "found in the pop-up";
    EXPECT_EQ(GetMenuState(bar, 202, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(file, 4), 1), 151u);
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The handle is fetched while the bar still exists, because afterwards there is no menu left
    // to ask for it.
    const HMENU sub = GetSubMenu(file, 4);
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(sub)) << "pop-ups go with their menu";
}

TEST_F(Menus, ExtendedTemplateKeepsTypesStatesAndPopupIds) {
    const HMENU bar = LoadMenuA(nullptr, "exmenu");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const HMENU view = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(view), 3);
    EXPECT_EQ(GetMenuState(view, 0, MF_BYPOSITION), static_cast<UINT>(MFT_RADIOCHECK | MF_CHECKED));
    EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(view, 402, MF_BYCOMMAND), static_cast<UINT>(MFS_GRAYED));
    EXPECT_EQ(GetMenuItemID(bar, 1), 410u);
    // The mask drops the high byte, which holds the pop-up's item count, and leaves the flags.
    EXPECT_EQ(GetMenuState(bar, 400, MF_BYCOMMAND) & 0xFF, static_cast<UINT>(MF_POPUP)) << "the pop-up's own id";
    DestroyMenu(bar);
}

// Templates in words: w(x) a 16-bit value, s("..") a zero-terminated UTF-16 text.
struct Bytes {
    std::vector<BYTE> b;
    // Low byte first, as in the resource format: w(0x1234) appends 34 12. Returning the object
    // lets a template be written as one chain.
    Bytes& w(WORD v) {
        b.push_back(static_cast<BYTE>(v)), b.push_back(static_cast<BYTE>(v >> 8));
        return *this;
    }
    Bytes& s(const char* t) {
        // The cast through BYTE keeps a char above 0x7F from being sign-extended into the high
        // byte.
        for (; *t; ++t) w(static_cast<BYTE>(*t));
        return w(0);
    }
};

TEST_F(Menus, DamagedTemplatesAreRefused) {
    using vxwin::win::menu::load_template;
    Bytes good;
    // Two zero words form the header. A pop-up has no id word, so its text follows the flags at
    // once. The first MF_END closes the level of "B", the second the bar with "A" and "C", which
    // gives two items.
    good.w(0).w(0).w(MF_POPUP).s("A").w(MF_END).w(7).s("B").w(MF_END).w(8).s("C");
    const HMENU ok = load_template(good.b.data(), good.b.size());
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetMenuItemCount(ok), 2);
    DestroyMenu(ok);

    Bytes deep;
    deep.w(0).w(0);
    // Each pop-up is the last item of its level and holds the next, so "x" sits on level 18. The
    // levels are properly ended, which leaves depth as the reason for refusal.
    for (int i = 0; i < 17; ++i) deep.w(MF_POPUP | MF_END).s("P");
    deep.w(MF_END).w(1).s("x");
    struct Case {
        const char* what;
        std::vector<BYTE> data;
    };
    // Worked sizes: the header offset of 40 points past 12 bytes of data. Cutting two bytes from
    // the 26 of the good template removes the terminator of "C". The extended item starts at byte
    // 8 of 16, so 8 bytes are left for a fixed part of 14.
    const Case cases[] = {
        {"no header", {0, 0}},
        {"header offset past the end", Bytes().w(0).w(40).w(MF_END).w(1).s("x").b},
        {"text runs off the end", std::vector<BYTE>(good.b.begin(), good.b.end() - 2)},
        {"last level never ends", Bytes().w(0).w(0).w(0).w(1).s("x").b},
        {"pop-up without items", Bytes().w(0).w(0).w(MF_POPUP | MF_END).s("P").b},
        {"nested too deeply", deep.b},
        {"unknown version", Bytes().w(2).w(0).w(MF_END).w(1).s("x").b},
        {"extended item cut short", Bytes().w(1).w(4).w(0).w(0).w(0).w(0).w(0).w(0).b},
    };
    for (const Case& c : cases) EXPECT_EQ(load_template(c.data.data(), c.data.size()), nullptr) << c.what;
}

TEST_F(Menus, ItemsAreAddedChangedAndTakenAway) {
    const HMENU bar = CreateMenu(), pop = CreatePopupMenu(), other = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 10, "&One"));
    ASSERT_TRUE(AppendMenuA(pop, MF_STRING, 30, "&Three"));
    // With MF_POPUP the id argument carries the menu handle. From here on the bar owns pop, and
    // calls by command on the bar also reach the items inside it.
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "&Pop"));
    // By command the item goes before the one named, inside the pop-up that holds it.
    ASSERT_TRUE(InsertMenuA(bar, 30, MF_BYCOMMAND | MF_STRING, 20, "&Two"));
    ASSERT_TRUE(InsertMenuA(pop, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) << "past the end appends";
    EXPECT_FALSE(InsertMenuA(bar, 77, MF_BYCOMMAND, 1, "x")) << "no such command";
    // A menu holding itself would send a search by command, or the destroying of pop-ups with
    // their menu, round in a circle.
    EXPECT_FALSE(AppendMenuA(pop, MF_POPUP, reinterpret_cast<UINT_PTR>(pop), "self")) << "a menu in itself";
    // One, Two, Three and the separator; the two refused calls have added nothing.
    ASSERT_EQ(GetMenuItemCount(pop), 4);
    EXPECT_EQ(GetMenuItemID(pop, 1), 20u);

    // One step of a chain: the call, its flags, the earlier state it returns and the full state
    // the item has afterwards.
    struct Change {
        DWORD (*call)(HMENU, UINT, UINT);
        UINT flags;
        DWORD before, state;
    };
    // The rows build on one another and must stay in this order. Each call returns the old value
    // of just the bits it governs: in the third row the item is disabled but unchecked, so
    // CheckMenuItem returns MF_DISABLED & MF_CHECKED, which is 0. Enabling the item in the fourth
    // row leaves its check mark alone.
    const Change changes[] = {
        {EnableMenuItem, MF_GRAYED, MF_ENABLED, MF_GRAYED},
        {EnableMenuItem, MF_DISABLED, MF_GRAYED, MF_DISABLED},
        {CheckMenuItem, MF_CHECKED, MF_DISABLED & MF_CHECKED, MF_DISABLED | MF_CHECKED},
        {EnableMenuItem, MF_ENABLED, MF_DISABLED, MF_CHECKED},
        {CheckMenuItem, MF_UNCHECKED, MF_CHECKED, 0},
    };
    for (const Change& c : changes) {
        EXPECT_EQ(c.call(bar, 20, c.flags), c.before);
        EXPECT_EQ(GetMenuState(pop, 20, MF_BYCOMMAND), c.state);
    }
    EXPECT_EQ(EnableMenuItem(bar, 55, MF_GRAYED), static_cast<DWORD>(-1));

    ASSERT_TRUE(CheckMenuRadioItem(pop, 10, 30, 20, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(pop, 20, MF_BYCOMMAND), static_cast<UINT>(MFT_RADIOCHECK | MF_CHECKED));
    // The same range by position: 0 to 2 covers One, Two and Three, and the mark moves from Two to
    // Three.
    ASSERT_TRUE(CheckMenuRadioItem(pop, 0, 2, 2, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(pop, 20, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(pop, 30, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

    // Text: length, truncation, no buffer.
    char buf[4];
    // Four bytes hold three characters and the terminator, and the return value counts what was
    // copied. With no buffer the call returns the full length, 6 for "&Three".
    EXPECT_EQ(GetMenuStringA(bar, 30, buf, sizeof buf, MF_BYCOMMAND), 3);
    EXPECT_STREQ(buf, "&Th");
    EXPECT_EQ(GetMenuStringA(bar, 30, nullptr, 0, MF_BYCOMMAND), 6);
    EXPECT_EQ(GetMenuStringA(bar, 3, buf, sizeof buf, MF_BYPOSITION), 0);

    // A pop-up replaced by ModifyMenu goes; RemoveMenu keeps it, DeleteMenu does not.
    AppendMenuA(other, MF_STRING, 1, "x");
    ASSERT_TRUE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(other), "&Other"));
    EXPECT_FALSE(IsMenu(pop));
    EXPECT_EQ(GetSubMenu(bar, 0), other);
    ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(other));
    // After RemoveMenu the pop-up belongs to the caller again. It is put back so that DeleteMenu
    // can be tried on the same handle.
    ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "&Other"));
    ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(other));
    EXPECT_EQ(GetMenuItemCount(bar), 0);
    EXPECT_FALSE(DeleteMenu(bar, 0, MF_BYPOSITION));
    DestroyMenu(bar);
    EXPECT_EQ(GetMenuItemCount(bar), -1);
    EXPECT_FALSE(DestroyMenu(bar));
}

// ---- the menu bar

TEST_F(Menus, TheBarTakesRowsOfTheNonClientArea) {
    const HWND h = make_frame();
    RECT wr, cr;
    GetWindowRect(h, &wr);
    POINT origin{0, 0};
    // The client origin in screen coordinates shows how much height the frame, the caption and the
    // bar take together.
    ClientToScreen(h, &origin);
    const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(origin.y - wr.top, f + cap + GetSystemMetrics(SM_CYMENU));

    // Items stand left to right; the HELP item against the right end.
    const HMENU bar = GetMenu(h);
    const RECT file = item_rect(h, bar, 0), edit = item_rect(h, bar, 1), help = item_rect(h, bar, 2);
    EXPECT_EQ(file.left, wr.left + f);
    EXPECT_EQ(edit.left, file.right);
    EXPECT_EQ(help.right, wr.right - f);
    EXPECT_EQ(file.top, wr.top + f + cap);
    // SM_CYMENU counts a row plus one line, so an item is one pixel lower than the metric.
    EXPECT_EQ(file.bottom - file.top, GetSystemMetrics(SM_CYMENU) - 1);

    // More items than fit make a second row, once the bar is drawn again.
    for (int i = 0; i < 12; ++i) AppendMenuA(bar, MF_STRING, 500 + i, "Longer");
    DrawMenuBar(h);
    GetClientRect(h, &cr);
    POINT now{0, 0};
    ClientToScreen(h, &now);
    // A second row adds its own height but no second line: n rows take n * (SM_CYMENU - 1) + 1
    // pixels.
    EXPECT_EQ(now.y - origin.y, GetSystemMetrics(SM_CYMENU) - 1);
    const RECT last = item_rect(h, bar, GetMenuItemCount(bar) - 1);
    EXPECT_GT(last.top, file.top);

    // Detaching the menu gives its rows back to the client area. The window no longer destroys it
    // then, so the test has to.
    SetMenu(h, nullptr);
    POINT bare{0, 0};
    ClientToScreen(h, &bare);
    EXPECT_EQ(bare.y - wr.top, f + cap);
    DestroyMenu(bar);
}

TEST_F(Menus, KeysOpenMoveAndChoose) {
    struct Case {
        const char* what;
        std::vector<UINT> seq;
        UINT command;  // 0: none
    };
    // Expected ids follow from where the selection stands. With Alt+F the first item, 101, is
    // selected, so Down gives 102 and Up wraps to 104. After 'R' the submenu is open; Left closes
    // it, and 'O' is then looked up in File again and gives 102. Two Escapes leave first the
    // pop-up and then the bar, so the 'C' after them finds no menu.
    const Case cases[] = {
        {"Alt+F opens with the first item", {kAlt | 'F', VK_RETURN}, 101},
        {"Down moves", {kAlt | 'F', VK_DOWN, VK_RETURN}, 102},
        {"Up wraps to the end", {kAlt | 'F', VK_UP, VK_RETURN}, 104},
        {"Down steps over the separator", {kAlt | 'F', VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 0},
        {"Right goes to the next pop-up", {kAlt | 'F', VK_RIGHT, VK_RETURN}, 201},
        {"a mnemonic in the pop-up chooses", {kAlt | 'E', 'P'}, 203},
        {"a submenu opens by its mnemonic", {kAlt | 'F', 'R', VK_DOWN, VK_RETURN}, 151},
        {"Left leaves a submenu", {kAlt | 'F', 'R', VK_LEFT, 'O'}, 102},
        {"F10 selects the bar, Down opens", {VK_F10, VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
        {"Alt alone, then a mnemonic", {VK_MENU, 'E', 'T'}, 201},
        {"a command in the bar itself", {kAlt | 'H'}, 300},
        {"a grayed item is not chosen", {kAlt | 'F', 'S', VK_RETURN}, 0},
        {"Escape backs out", {kAlt | 'E', VK_ESCAPE, VK_ESCAPE, 'C'}, 0},
        {"no such mnemonic", {kAlt | 'Z', VK_RETURN}, 0},
    };
    for (const Case& c : cases) {
        const HWND h = make_frame();
        // One key at a time, with the loop run to idle in between, so a pop-up is open before the
        // next key is meant for it.
        for (UINT k : c.seq) keys({k});
        const std::vector<UINT> got = commands();
        if (c.command) EXPECT_EQ(got, std::vector<UINT>{c.command}) << c.what;
        else EXPECT_TRUE(got.empty()) << c.what;
        // Whatever is still open closes.
        keys({VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
        EXPECT_EQ(open_popups(), 0) << c.what;
        DestroyWindow(h);
    }
}

TEST_F(Menus, TheOwnerHearsTheMenuLoop) {
    const HWND h = make_frame();
    const HMENU bar = GetMenu(h), edit = GetSubMenu(bar, 1);
    keys({kAlt | 'E', VK_DOWN});
    EXPECT_EQ(open_popups(), 1);
    EXPECT_TRUE(GetMenuState(edit, 202, MF_BYCOMMAND) & MF_HILITE) << "the selected item";
    keys({VK_ESCAPE, VK_ESCAPE});
    EXPECT_EQ(open_popups(), 0);
    // Filtered to the owner and five message types, so that unrelated traffic cannot upset the
    // exact comparison of order and parameters.
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const Logged& l : log())
        if (l.hwnd == h && (l.msg == WM_ENTERMENULOOP || l.msg == WM_EXITMENULOOP || l.msg == WM_INITMENU ||
                            l.msg == WM_INITMENUPOPUP || l.msg == WM_MENUSELECT))
            seen.emplace_back(l.msg, l.wp);
    // WM_MENUSELECT names a pop-up by its position, here 1 for Edit, but a command by its id, here
    // 201 and then 202. Flags of 0xFFFF with item 0 report that the menu has closed.
    // WM_INITMENUPOPUP comes before the first selection inside the pop-up, so the owner can still
    // change its items.
    const std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_ENTERMENULOOP, FALSE},
        {WM_INITMENU, reinterpret_cast<WPARAM>(bar)},
        {WM_MENUSELECT, MAKEWPARAM(1, MF_POPUP | MF_HILITE)},
        {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit)},
        {WM_MENUSELECT, MAKEWPARAM(201, MF_HILITE)},
        {WM_MENUSELECT, MAKEWPARAM(202, MF_HILITE | MF_CHECKED)},
        {WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF)},
        {WM_EXITMENULOOP, FALSE},
    };
    EXPECT_EQ(seen, want);
    EXPECT_EQ(GetMenuState(edit, 202, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED)) << "no selection left";
}

// Alt (or AltGr) held around a click or another key is no call for the menu bar; a lone Alt or
// F10 is. Whether Alt was alone follows the order of the input, also when a program's look for
// waiting keys turned the input into messages before the click was taken.
TEST_F(Menus, OnlyALoneAltOrF10CallsTheBar) {
    const HWND h = make_frame();
    const POINT at = vxwin_client_point(h, 30, 30);
    auto entered = [&] {
        for (const Logged& l : log())
            if (l.hwnd == h && l.msg == WM_ENTERMENULOOP) return true;
        return false;
    };
    // PM_NOREMOVE leaves the message in the queue; the look is made for its side effect on waiting
    // input.
    auto looked_ahead = [] {
        MSG m;
        PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
    };
    struct Case {
        const char* what;
        UINT alt;                    // VK_MENU, VK_RMENU; 0: none
        std::vector<UINT> between;   // keys pressed while it is held; VK_LBUTTON, VK_RBUTTON: clicks
        bool look_ahead;
        bool opens;
    };
    const Case cases[] = {
        {"lone Alt", VK_MENU, {}, false, true},
        {"lone Alt, input looked at ahead", VK_MENU, {}, true, true},
        {"F10", 0, {VK_F10}, false, true},
        {"Alt around a click", VK_MENU, {VK_LBUTTON}, false, false},
        {"Alt around a click, input looked at ahead", VK_MENU, {VK_LBUTTON}, true, false},
        {"AltGr around a click, input looked at ahead", VK_RMENU, {VK_LBUTTON}, true, false},
        {"Alt around a right click, input looked at ahead", VK_MENU, {VK_RBUTTON}, true, false},
        {"Alt around Shift, input looked at ahead", VK_MENU, {VK_SHIFT}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log().clear();
        // Alt down, the keys or clicks, and Alt up are all queued before the loop runs. Whether
        // Alt was alone must therefore come from the order of the input, not from the key state at
        // the end.
        if (c.alt) vxwin_input_key(c.alt, TRUE);
        for (UINT k : c.between) {
            if (k == VK_LBUTTON || k == VK_RBUTTON)
                vxwin_input_click(at, k);
            else
                key(k);
        }
        if (c.alt) vxwin_input_key(c.alt, FALSE);
        if (c.look_ahead) looked_ahead();
        vxwin_run_until_idle();
        EXPECT_EQ(entered(), c.opens);
        EXPECT_EQ(open_popups(), 0);
        // The rows share one window, so the bar's selection is dropped before the next row begins.
        if (entered()) keys({VK_ESCAPE});
    }
}

TEST_F(Menus, TheMouseOpensAndChooses) {
    const HWND h = make_frame();
    const HMENU bar = GetMenu(h);
    // Click on the bar item, then on an item of its pop-up.
    vxwin_input_click(centre(item_rect(h, bar, 1)), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(open_popups(), 1) << "released on the bar, the pop-up stays";
    // The pop-up is open by now, so its items have places on the screen; position 2 in Edit is
    // command 203.
    vxwin_input_click(centre(item_rect(h, GetSubMenu(bar, 1), 2)), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(commands(), std::vector<UINT>{203});
    EXPECT_EQ(open_popups(), 0);

    // Press on File, drag down to Open, release.
    log().clear();
    vxwin_input_mouse_move(centre(item_rect(h, bar, 0)).x, centre(item_rect(h, bar, 0)).y);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    // The loop has to run with the button still down: the press opens the pop-up, and the item's
    // rectangle is asked for next.
    vxwin_run_until_idle();
    const POINT open = centre(item_rect(h, GetSubMenu(bar, 0), 1));
    vxwin_input_mouse_move(open.x, open.y);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(commands(), std::vector<UINT>{102});

    // Moving along the bar with a pop-up open opens the other one; a click outside closes.
    log().clear();
    vxwin_input_click(centre(item_rect(h, bar, 0)), VK_LBUTTON);
    const POINT edit = centre(item_rect(h, bar, 1));
    vxwin_input_mouse_move(edit.x, edit.y);
    vxwin_run_until_idle();
    // The highlight has moved to Edit without a click, because a pop-up was already open when the
    // pointer crossed the bar.
    EXPECT_TRUE(GetMenuState(bar, 1, MF_BYPOSITION) & MF_HILITE);
    vxwin_input_click(vxwin_client_point(h, 300, 150), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(open_popups(), 0);
    EXPECT_TRUE(commands().empty());
    // The log was cleared before this part, so the count covers both the click that opened the
    // menu and the one that closed it.
    EXPECT_EQ(count(h, WM_LBUTTONDOWN), 0) << "the click that closes the menu is its own";
}

// A title selected with nothing open under it (its pop-up closed by Escape, or the bar called by
// the keyboard) opens when it is clicked, and the pop-up's item is chosen by the next click;
// neither click reaches the window.
TEST_F(Menus, ASelectedTitleClickedOpensItsPopup) {
    // One bit above kAlt, so it cannot be mistaken for a key, with or without Alt.
    constexpr UINT kClickEdit = 0x20000;  // in the sequence: a click on the Edit title
    struct Case {
        const char* what;
        std::vector<UINT> before;
        UINT title;  // the bar item clicked then
        UINT item;   // the pop-up's item clicked next
        UINT command;
    };
    // The steps before the click leave a title selected with no pop-up. Escape after Alt+E closes
    // Edit but keeps title 1; Alt alone selects title 0, whose item 1 is 102; F10 and two Rights
    // reach title 2, which is itself a command.
    const Case cases[] = {
        {"its pop-up closed by Escape", {kClickEdit, VK_ESCAPE}, 1, 2, 203},
        {"Alt+E, then Escape", {kAlt | 'E', VK_ESCAPE}, 1, 0, 201},
        {"F10, then Right", {VK_F10, VK_RIGHT}, 1, 2, 203},
        {"Alt alone", {VK_MENU}, 0, 1, 102},
        {"a command in the bar itself", {VK_F10, VK_RIGHT, VK_RIGHT}, 2, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND h = make_frame();
        const HMENU bar = GetMenu(h);
        for (UINT k : c.before) {
            if (k == kClickEdit) vxwin_input_click(centre(item_rect(h, bar, 1)), VK_LBUTTON);
            else keys({k});
        }
        vxwin_run_until_idle();
        ASSERT_EQ(open_popups(), 0);
        ASSERT_TRUE(GetMenuState(bar, c.title, MF_BYPOSITION) & MF_HILITE) << "the title is selected";
        vxwin_input_click(centre(item_rect(h, bar, c.title)), VK_LBUTTON);
        vxwin_run_until_idle();
        // Null for a title without a pop-up: the click on it has already chosen the command, so no
        // second click follows and item is unused.
        if (const HMENU popup = GetSubMenu(bar, int(c.title))) {
            EXPECT_EQ(open_popups(), 1);
            vxwin_input_click(centre(item_rect(h, popup, c.item)), VK_LBUTTON);
            vxwin_run_until_idle();
        }
        EXPECT_EQ(commands(), std::vector<UINT>{c.command});
        EXPECT_EQ(open_popups(), 0);
        EXPECT_EQ(count(h, WM_LBUTTONDOWN), 0) << "the clicks are the menu's";
        keys({VK_ESCAPE});
        DestroyWindow(h);
    }
}

TEST_F(Menus, SystemMenuFollowsTheWindowsState) {
    const HWND h = make_frame();
    const HMENU sys = GetSystemMenu(h, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetSystemMenu(h, FALSE), sys) << "one copy per window";
    EXPECT_EQ(GetMenuItemCount(sys), 7);
    // Alt+Space opens it; the window's state decides what is grayed.
    keys({kAlt | VK_SPACE});
    EXPECT_EQ(open_popups(), 1);
    EXPECT_EQ(GetMenuState(sys, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    keys({'X'});
    // Alt+Space itself arrives as SC_KEYMENU, which commands() leaves out, so the choice made with
    // 'X' stands alone.
    EXPECT_EQ(commands(WM_SYSCOMMAND), std::vector<UINT>{SC_MAXIMIZE});
    EXPECT_TRUE(IsZoomed(h));
    keys({kAlt | VK_SPACE});
    EXPECT_EQ(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    keys({'R'});
    EXPECT_FALSE(IsZoomed(h));
    // Left from the bar's first pop-up reaches it too; Close goes as a system command.
    log().clear();
    keys({kAlt | 'F', VK_LEFT, VK_UP, VK_RETURN});
    // Left moves from File to the system menu and Up wraps to its last item, Close. The fixture's
    // handler swallows the WM_CLOSE that follows, so the window is still there for the calls
    // below.
    EXPECT_EQ(commands(WM_SYSCOMMAND), std::vector<UINT>{SC_CLOSE});
    // TRUE throws the window's own copy away and returns null; the handle fetched earlier is dead
    // from then on.
    EXPECT_EQ(GetSystemMenu(h, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(sys));
}

// ---- pop-up menus

TEST_F(Menus, TrackPopupMenuReturnsOrPostsTheCommand) {
    const HWND h = make_frame();
    const HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(1));
    const HMENU edit = GetSubMenu(bar, 1);
    // Keys to queue, the TPM flags, the value the call must return, and the commands that must
    // reach the window.
    struct Case {
        std::vector<UINT> seq;
        UINT flags, result;
        std::vector<UINT> posted;
    };
    // Nothing is selected when the pop-up appears, unlike one opened by Alt and a letter: the
    // first Down lands on 201 and the second on 202, while Up wraps to 203. Without TPM_RETURNCMD
    // the result is just TRUE and the id arrives as WM_COMMAND.
    const Case cases[] = {
        {{VK_DOWN, VK_DOWN, VK_RETURN}, TPM_RETURNCMD, 202, {}},
        {{VK_UP, VK_RETURN}, 0, TRUE, {203}},
        {{VK_DOWN, VK_ESCAPE}, TPM_RETURNCMD, 0, {}},
        {{'T'}, TPM_RETURNCMD | TPM_NONOTIFY, 201, {}},
        {{}, TPM_RETURNCMD, 0, {}},  // nothing to close it: headless, it closes by itself
    };
    for (const Case& c : cases) {
        log().clear();
        // TrackPopupMenu does not return until the menu closes, so its keys must be waiting
        // beforehand.
        for (UINT k : c.seq) key(k);
        EXPECT_EQ(TrackPopupMenu(edit, c.flags, 100, 100, 0, h, nullptr), static_cast<BOOL>(c.result));
        // A posted command lies in the queue after the call and is logged once the loop has run.
        vxwin_run_until_idle();
        EXPECT_EQ(commands(), c.posted);
        EXPECT_EQ(open_popups(), 0);
        EXPECT_EQ(count(h, WM_INITMENUPOPUP), (c.flags & TPM_NONOTIFY) ? 0 : 1);
    }
    // The right button chooses with TPM_RIGHTBUTTON.
    vxwin_input_mouse_move(160, 160);
    vxwin_input_mouse_button(VK_RBUTTON, TRUE);
    vxwin_input_mouse_button(VK_RBUTTON, FALSE);
    // The pop-up is centred both ways on the pointer, so the middle one of its three items, 202,
    // lies under the button.
    EXPECT_EQ(TrackPopupMenu(edit, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_CENTERALIGN | TPM_VCENTERALIGN, 160, 160, 0, h,
                             nullptr),
              202);
    DestroyMenu(bar);
}

TEST_F(Menus, BitmapItemsAndColumnsInAPopup) {
    using namespace vxwin::win::menu;
    const HWND h = make_frame();
    const HDC screen = GetDC(nullptr);
    const HBITMAP pic = CreateCompatibleBitmap(screen, 40, 12);
    ReleaseDC(nullptr, screen);
    const HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 1, "&First");
    // With MF_BITMAP the text argument carries the bitmap handle.
    AppendMenuA(m, MF_BITMAP, 2, reinterpret_cast<LPCSTR>(pic));
    AppendMenuA(m, MF_STRING | MF_MENUBREAK, 3, "&Next column");
    EXPECT_EQ(GetMenuStringA(m, 2, nullptr, 0, MF_BYCOMMAND), 0) << "a picture has no text";
    EXPECT_EQ(GetMenuState(m, 2, MF_BYCOMMAND), static_cast<UINT>(MF_BITMAP));
    Menu* rec = get(m);
    // Lays the items out without a window, so their rectangles can be compared directly.
    layout_popup(*rec);
    const RECT a = rec->items[0].rect, b = rec->items[1].rect, c = rec->items[2].rect;
    EXPECT_EQ(b.top, a.bottom);
    // The picture is 12 high, and a line above and below makes 14.
    EXPECT_EQ(b.bottom - b.top, 14) << "the picture's height and a line each side";
    EXPECT_GE(b.right - b.left, 40);
    EXPECT_EQ(c.top, a.top) << "MF_MENUBREAK starts a column";
    EXPECT_GE(c.left, a.right);
    // Queued for the call below: the first Down selects item 1, the second the picture, and Return
    // gives its id, 2.
    key(VK_DOWN), key(VK_DOWN), key(VK_RETURN);
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 50, 0, h, nullptr), 2);
    DestroyMenu(m);
    // The menu merely refers to the bitmap, so the test deletes it, after the menu is gone.
    DeleteObject(pic);
}

// ---- accelerators

TEST_F(Menus, AcceleratorsTurnKeysIntoCommands) {
    const HWND h = make_frame();
    const HACCEL acc = LoadAcceleratorsA(nullptr, "keys");
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(acc, nullptr, 0), 7);
    // Empties the queue the way a program's main loop does. A key taken as an accelerator must not
    // be translated and dispatched as well, hence the continue.
    auto pump = [&] {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorA(h, acc, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    };
    struct Case {
        const char* what;
        std::vector<UINT> held;
        UINT vk;
        std::vector<UINT> want;
    };
    // Modifiers must match exactly: Ctrl+N gives 101, and Shift added to it gives nothing.
    // Character entries compare the character typed, so the X key matches as 'x' but not with
    // Shift. An accelerator whose menu item is grayed sends no command.
    const Case cases[] = {
        {"Ctrl+N", {VK_CONTROL}, 'N', {101}},
        {"N alone", {}, 'N', {}},
        {"Shift+Ctrl+N has a modifier more", {VK_SHIFT, VK_CONTROL}, 'N', {}},
        {"F5", {}, VK_F5, {102}},
        {"Ctrl+S is grayed", {VK_CONTROL}, 'S', {}},
        {"character x", {}, 'X', {201}},
        {"character X is another", {VK_SHIFT}, 'X', {}},
        {"Ctrl+Shift+C", {VK_CONTROL, VK_SHIFT}, 'C', {202}},
        {"Alt+Q as a key", {VK_MENU}, 'Q', {104}},
    };
    for (const Case& c : cases) {
        log().clear();
        for (UINT k : c.held) vxwin_input_key(k, TRUE);
        key(c.vk);
        // The modifiers are up again before pump() runs, so a match must rest on the key state
        // that goes with each message.
        for (UINT k : c.held) vxwin_input_key(k, FALSE);
        pump();
        std::vector<UINT> got;
        for (const Logged& l : log())
            if (l.msg == WM_COMMAND) {
                got.push_back(LOWORD(l.wp));
                // A high word of 1 marks a command that came from an accelerator; one from a menu
                // has 0.
                EXPECT_EQ(HIWORD(l.wp), 1) << c.what;
            }
        EXPECT_EQ(got, c.want) << c.what;
    }
    // Before a menu command the owner may bring the menu up to date.
    log().clear();
    vxwin_input_key(VK_CONTROL, TRUE);
    key('N');
    vxwin_input_key(VK_CONTROL, FALSE);
    pump();
    // Command 101 sits in the File pop-up, so the owner hears WM_INITMENU for the bar and
    // WM_INITMENUPOPUP for that pop-up besides the command: three messages.
    EXPECT_EQ(picked({WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}).size(), 3u);
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    EXPECT_FALSE(DestroyAcceleratorTable(acc));

    ACCEL made[] = {{FVIRTKEY | FCONTROL, 'O', 102}};
    const HACCEL mine = CreateAcceleratorTableA(made, 1);
    ACCEL back[2] = {};
    // There is room for two entries, but the return value counts the one that exists.
    EXPECT_EQ(CopyAcceleratorTableA(mine, back, 2), 1);
    EXPECT_EQ(back[0].cmd, 102);
    DestroyAcceleratorTable(mine);
}

TEST_F(Menus, DamagedAcceleratorDataIsRefused) {
    using vxwin::win::menu::accel_table_from;
    // An entry takes 8 bytes: flags, key, command and padding, a word each. The 0x80 in the flags
    // marks the last entry; this one maps 'A' to command 5.
    const BYTE one[8] = {FVIRTKEY | 0x80, 0, 'A', 0, 5, 0, 0, 0};
    const BYTE unended[16] = {FVIRTKEY, 0, 'A', 0, 5, 0, 0, 0, FVIRTKEY, 0, 'B', 0, 6, 0, 0, 0};
    const HACCEL ok = accel_table_from(one, sizeof one);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(ok, nullptr, 0), 1);
    DestroyAcceleratorTable(ok);
    // Seven bytes are one short of an entry, so the table is refused even though its end mark is
    // there.
    EXPECT_EQ(accel_table_from(one, 7), nullptr) << "short entry";
    EXPECT_EQ(accel_table_from(unended, sizeof unended), nullptr) << "no end mark";
    EXPECT_EQ(accel_table_from(nullptr, 0), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "nosuch"), nullptr);
}

}  // namespace
