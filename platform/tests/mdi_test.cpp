// The multiple-document interface: children made, numbered, listed, activated, tiled, cascaded,
// maximised into the frame's caption and menu bar, cycled by keyboard, and a picture of a frame
// with its Window menu open.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "../src/win_menu_internal.h"
#include "picture.h"
#include "vxtest/support.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

// The desktop is made once per process, at its first use: its size is set before any test runs.
const bool kScreen = (setenv("VELMORA_SCREEN", "480x360", 1), true);

HWND g_client = nullptr;
LPARAM g_created_param = 0;  // what the last child's WM_CREATE saw in its MDICREATESTRUCT

LRESULT CALLBACK frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    log().push_back({h, m, wp, lp});
    if (m == WM_CREATE) {
        CLIENTCREATESTRUCT ccs{GetSubMenu(GetMenu(h), 1), 200};
        g_client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0, 0, h,
                                   reinterpret_cast<HMENU>(1), nullptr, &ccs);
        return g_client ? 0 : -1;
    }
    LRESULT r = 0;
    if (handler() && handler()(h, m, wp, lp, &r)) return r;
    return DefFrameProcA(h, g_client, m, wp, lp);
}

LRESULT CALLBACK child_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    log().push_back({h, m, wp, lp});
    if (m == WM_CREATE)
        g_created_param =
            static_cast<const MDICREATESTRUCTA*>(reinterpret_cast<const CREATESTRUCTA*>(lp)->lpCreateParams)->lParam;
    LRESULT r = 0;
    if (handler() && handler()(h, m, wp, lp, &r)) return r;
    return DefMDIChildProcA(h, m, wp, lp);
}

void key(UINT vk) {
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

void with(UINT held, UINT vk) {
    vxwin_input_key(held, TRUE);
    key(vk);
    vxwin_input_key(held, FALSE);
}

// Runs the loop as the program does: the MDI keys first.
void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateMDISysAccel(g_client, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    vxwin_run_until_idle();
}

RECT in_client(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, g_client, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT client_rect() {
    RECT r;
    GetClientRect(g_client, &r);
    return r;
}

HWND active(BOOL* maximized = nullptr) {
    return reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
}

std::string text_of(HWND h) {
    char buf[128] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// The window list at the end of the Window menu, after its separator.
std::vector<std::string> window_list(HWND frame) {
    const HMENU m = GetSubMenu(GetMenu(frame), 1);
    std::vector<std::string> out;
    for (int i = 7; i < GetMenuItemCount(m); ++i) {
        char buf[64] = {};
        GetMenuStringA(m, i, buf, sizeof buf, MF_BYPOSITION);
        if (GetMenuState(m, i, MF_BYPOSITION) & MF_CHECKED) std::strcat(buf, " *");
        if (*buf) out.push_back(buf);
    }
    return out;
}

int area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

class Mdi : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        g_client = nullptr;
        WNDCLASSA wc{};
        wc.lpfnWndProc = frame_proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
        wc.lpszMenuName = MAKEINTRESOURCE(1);
        wc.lpszClassName = "MdiFrame";
        RegisterClassA(&wc);
        wc.lpfnWndProc = child_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = "MdiDoc";
        RegisterClassA(&wc);
    }
    void TearDown() override {
        WinTest::TearDown();
        UnregisterClassA("MdiFrame", nullptr);
        UnregisterClassA("MdiDoc", nullptr);
    }

    HWND make_frame(DWORD shown = WS_VISIBLE) {
        frame_ = CreateWindowExA(0, "MdiFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | shown, 10, 10,
                                 440, 300, nullptr, nullptr, nullptr, nullptr);
        vxwin_run_until_idle();
        return frame_;
    }
    HWND make_child(const char* title, LPARAM param = 0) {
        MDICREATESTRUCTA mcs{"MdiDoc", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             WS_VISIBLE, param};
        const HWND h = reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        vxwin_run_until_idle();
        return h;
    }
    // Three children, "Three" active.
    void make_three() {
        make_frame();
        one_ = make_child("One");
        two_ = CreateMDIWindowA("MdiDoc", "Two", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                g_client, nullptr, 0);
        three_ = make_child("Three", 77);
        vxwin_run_until_idle();
        log().clear();
    }
    // The maximised child's controls in the frame's bar, in screen coordinates.
    vxwin::win::menu::BarExtras bar_extras() {
        using namespace vxwin::win;
        Window* f = window_from_handle(frame_);
        menu::BarExtras e;
        const RECT bar = menu::bar_rect_screen(f);
        menu::layout_bar(f, *menu::get(GetMenu(frame_)), bar.right - bar.left, &e);
        OffsetRect(&e.icon, bar.left, bar.top);
        for (RECT& b : e.buttons) OffsetRect(&b, bar.left, bar.top);
        return e;
    }
    static POINT centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    HWND frame_ = nullptr, one_ = nullptr, two_ = nullptr, three_ = nullptr;
};

TEST_F(Mdi, ChildrenAreNumberedListedAndActivated) {
    make_three();
    ASSERT_TRUE(one_ && two_ && three_);
    EXPECT_EQ(GetWindowLongA(one_, GWL_ID), 200);
    EXPECT_EQ(GetWindowLongA(two_, GWL_ID), 201);
    EXPECT_EQ(GetWindowLongA(three_, GWL_ID), 202);
    EXPECT_EQ(g_created_param, 77) << "a child's WM_CREATE sees its MDICREATESTRUCT";
    BOOL maximized = TRUE;
    EXPECT_EQ(active(&maximized), three_);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(GetFocus(), three_);
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One", "&2 Two", "&3 Three *"}));
    EXPECT_EQ(GetMenuState(GetMenu(frame_), 7, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(GetSubMenu(GetMenu(frame_), 1), 7, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));

    // Activation: both hear WM_MDIACTIVATE (deactivated, activated); the new one comes to the front.
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one_), 0);
    EXPECT_EQ(active(), one_);
    EXPECT_EQ(GetWindow(g_client, GW_CHILD), one_);
    EXPECT_EQ(GetFocus(), one_);
    for (HWND h : {one_, three_}) {
        bool heard = false;
        for (const Logged& l : log())
            heard |= l.hwnd == h && l.msg == WM_MDIACTIVATE && l.wp == reinterpret_cast<WPARAM>(three_) &&
                     l.lp == reinterpret_cast<LPARAM>(one_);
        EXPECT_TRUE(heard);
    }
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One *", "&2 Two", "&3 Three"}));

    // A new title shows in the list; a list command activates; a click inside a child too.
    SetWindowTextA(two_, "Deux");
    SendMessageA(frame_, WM_COMMAND, 201, 0);
    EXPECT_EQ(active(), two_);
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One", "&2 Deux *", "&3 Three"}));
    RECT r = in_client(three_);
    for (HWND h : {one_, two_}) {
        const RECT o = in_client(h);
        r.left = std::max(r.left, o.right);  // a point of Three that no other child covers
    }
    POINT pt{(r.left + r.right) / 2, r.bottom - 5};
    ClientToScreen(g_client, &pt);
    vxwin_input_click(pt, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(active(), three_);

    // A new frame menu takes the list along to its own Window menu.
    const HMENU old_bar = GetMenu(frame_), old_window = GetSubMenu(old_bar, 1);
    const HMENU bar = CreateMenu(), window = CreatePopupMenu();
    AppendMenuA(window, MF_STRING, 10, "&Tile");
    AppendMenuA(bar, MF_STRING, 1, "&Go");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
    EXPECT_EQ(SendMessageA(g_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window)),
              reinterpret_cast<LRESULT>(old_bar));
    EXPECT_EQ(GetMenu(frame_), bar);
    EXPECT_EQ(GetMenuItemCount(old_window), 7) << "the old Window menu as it was made";
    EXPECT_EQ(GetMenuItemCount(window), 5);
    EXPECT_EQ(GetMenuItemID(window, 4), 202u);
    DestroyMenu(old_bar);
}

// A program opens documents before it shows its frame: children shown then are listed, taken in
// turn and maximised into the caption as they are once the frame shows.
TEST_F(Mdi, ChildrenShownWhileTheFrameIsHiddenCountAsShown) {
    make_frame(0);
    one_ = make_child("One");
    two_ = make_child("Two");
    ASSERT_FALSE(IsWindowVisible(frame_));
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One", "&2 Two *"}));
    SendMessageA(g_client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), one_) << "the next child takes over";
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One *", "&2 Two"}));
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two_), 0);
    EXPECT_EQ(text_of(frame_), "Frame - [Two]");
    ShowWindow(frame_, SW_SHOW);
    vxwin_run_until_idle();
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 One", "&2 Two *"}));
    EXPECT_EQ(text_of(frame_), "Frame - [Two]");
}

TEST_F(Mdi, TileAndCascadeArrangeTheChildren) {
    make_frame();
    const RECT c = client_rect();
    struct Case {
        int children;
        WPARAM how;
    };
    for (const Case k : {Case{3, MDITILE_VERTICAL}, Case{3, MDITILE_HORIZONTAL}, Case{5, MDITILE_VERTICAL},
                         Case{7, MDITILE_HORIZONTAL}}) {
        std::vector<HWND> kids;
        for (int i = 0; i < k.children; ++i) kids.push_back(make_child("Doc"));
        SendMessageA(g_client, WM_MDITILE, k.how, 0);
        int total = 0;
        for (size_t i = 0; i < kids.size(); ++i) {
            const RECT a = in_client(kids[i]);
            total += area(a);
            EXPECT_TRUE(a.left >= c.left && a.top >= c.top && a.right <= c.right && a.bottom <= c.bottom);
            if (k.children == 3) {
                EXPECT_EQ(k.how == MDITILE_VERTICAL ? a.bottom - a.top : a.right - a.left,
                          k.how == MDITILE_VERTICAL ? c.bottom : c.right);
            }
            for (size_t j = 0; j < i; ++j) {
                RECT both;
                const RECT b = in_client(kids[j]);
                EXPECT_FALSE(IntersectRect(&both, &a, &b)) << k.children << " children overlap";
            }
        }
        EXPECT_EQ(total, area(c)) << k.children << " children leave gaps";
        for (HWND h : kids) SendMessageA(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
    }

    // Cascade: one size, each a step further; the one in front furthest, the back one at the corner.
    make_child("A");
    make_child("B");
    const HWND front = make_child("C");
    SendMessageA(g_client, WM_MDICASCADE, 0, 0);
    std::vector<RECT> order;
    for (HWND h = GetWindow(g_client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(in_client(h));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(GetWindow(g_client, GW_CHILD), front);
    EXPECT_EQ(order[2].left, 0);
    EXPECT_EQ(order[2].top, 0);
    const int step = order[1].left - order[2].left;
    EXPECT_GT(step, 0);
    EXPECT_EQ(order[0].left - order[1].left, step);
    EXPECT_EQ(order[0].top - order[1].top, step);
    for (const RECT& r : order) EXPECT_EQ(area(r), area(order[0]));
}

TEST_F(Mdi, MaximisedChildSharesTheFramesCaptionAndBar) {
    make_three();
    const HMENU bar = GetMenu(frame_);
    RECT file_before;
    GetMenuItemRect(frame_, bar, 0, &file_before);
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two_), 0);
    vxwin_run_until_idle();
    BOOL maximized = FALSE;
    EXPECT_EQ(active(&maximized), two_);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(text_of(frame_), "Frame - [Two]");
    // Only the contents show: the child's client area is the MDI client's.
    RECT cc, mc;
    GetClientRect(two_, &cc);
    MapWindowPoints(two_, nullptr, reinterpret_cast<POINT*>(&cc), 2);
    GetClientRect(g_client, &mc);
    MapWindowPoints(g_client, nullptr, reinterpret_cast<POINT*>(&mc), 2);
    EXPECT_TRUE(EqualRect(&cc, &mc));
    // The items the program counts stay; the child's icon comes first in the bar.
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    RECT file_now;
    GetMenuItemRect(frame_, bar, 0, &file_now);
    const vxwin::win::menu::BarExtras e = bar_extras();
    EXPECT_EQ(file_now.left, e.icon.right);
    EXPECT_GT(file_now.left, file_before.left);

    // Another child taken up is maximised in its place; the frame's own title is kept apart.
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(one_), 0);
    EXPECT_TRUE(IsZoomed(one_));
    EXPECT_FALSE(IsZoomed(two_));
    EXPECT_EQ(text_of(frame_), "Frame - [One]");
    SetWindowTextA(frame_, "Renamed");
    EXPECT_EQ(text_of(frame_), "Renamed - [One]");

    // The restore button in the bar.
    vxwin_input_click(centre(bar_extras().buttons[1]), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsZoomed(one_));
    EXPECT_EQ(text_of(frame_), "Renamed");
    GetMenuItemRect(frame_, bar, 0, &file_now);
    EXPECT_EQ(file_now.left, file_before.left);

    // The close button: the next child takes over, maximised.
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(one_), 0);
    vxwin_input_click(centre(bar_extras().buttons[2]), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsWindow(one_));
    const HWND next = active(&maximized);
    EXPECT_TRUE(next == two_ || next == three_);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(text_of(frame_), "Renamed - [" + text_of(next) + "]");

    // The icon opens the child's system menu; its Restore goes to the child.
    vxwin_input_click(centre(bar_extras().icon), VK_LBUTTON);
    vxwin_run_until_idle();
    key('R');
    vxwin_run_until_idle();
    EXPECT_FALSE(IsZoomed(next));
    EXPECT_EQ(text_of(frame_), "Renamed");
}

// As the frame shrinks, the maximised child and a child that covered the whole client area cover
// the new one, and the refitted child follows it back as it grows; a smaller child stays as it
// was.
TEST_F(Mdi, ChildrenCoveringTheClientFollowItsSize) {
    make_three();
    RECT mc{};
    GetClientRect(g_client, &mc);
    MoveWindow(one_, 0, 0, mc.right, mc.bottom, TRUE);
    MoveWindow(two_, 10, 10, 160, 120, TRUE);
    vxwin_run_until_idle();
    const auto in_client = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, g_client, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT small = in_client(two_);
    for (const SIZE frame : {SIZE{300, 220}, SIZE{520, 380}}) {
        SetWindowPos(frame_, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER);
        vxwin_run_until_idle();
        GetClientRect(g_client, &mc);
        const RECT one = in_client(one_), two = in_client(two_);
        EXPECT_TRUE(EqualRect(&mc, &one)) << frame.cx;
        EXPECT_TRUE(EqualRect(&small, &two)) << frame.cx;
    }
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(three_), 0);
    SetWindowPos(frame_, nullptr, 0, 0, 360, 260, SWP_NOMOVE | SWP_NOZORDER);
    vxwin_run_until_idle();
    RECT cc{};
    GetClientRect(three_, &cc);
    GetClientRect(g_client, &mc);
    EXPECT_EQ(cc.right, mc.right);
    EXPECT_EQ(cc.bottom, mc.bottom);
}

TEST_F(Mdi, ChildrenThatGoAreRenumbered) {
    make_three();
    DestroyWindow(one_);
    vxwin_run_until_idle();
    EXPECT_EQ(GetWindowLongA(three_, GWL_ID), 200) << "the last takes the free id";
    EXPECT_EQ(GetWindowLongA(two_, GWL_ID), 201);
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 Three *", "&2 Two"}));
    SendMessageA(g_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(three_), 0);
    EXPECT_FALSE(IsWindow(three_));
    EXPECT_EQ(active(), two_);
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 Two *"}));
    // Closing by WM_CLOSE goes the same way; a hidden child is not listed and hands activation on.
    const HWND four = make_child("Four");
    ShowWindow(four, SW_HIDE);
    EXPECT_EQ(active(), two_);
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 Two *"}));
    ShowWindow(four, SW_SHOWNORMAL);
    EXPECT_EQ(active(), four);
    SendMessageA(two_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(two_));
    EXPECT_EQ(window_list(frame_), (std::vector<std::string>{"&1 Four *"}));
    EXPECT_EQ(GetWindowLongA(four, GWL_ID), 200);
}

TEST_F(Mdi, KeysCycleCloseAndChooseChildren) {
    make_three();
    // Ctrl+F6 goes to the next and sends the one left to the back: three times round.
    std::vector<HWND> seen;
    for (int i = 0; i < 3; ++i) {
        with(VK_CONTROL, VK_F6);
        pump();
        seen.push_back(active());
    }
    EXPECT_EQ(seen, (std::vector<HWND>{two_, one_, three_}));
    vxwin_input_key(VK_CONTROL, TRUE);
    with(VK_SHIFT, VK_F6);
    vxwin_input_key(VK_CONTROL, FALSE);
    pump();
    EXPECT_EQ(active(), one_);
    with(VK_CONTROL, VK_F4);
    pump();
    EXPECT_FALSE(IsWindow(one_));

    // Alt+W and a window's number; Alt+- opens the active child's system menu.
    with(VK_MENU, 'W');
    key('2');
    pump();
    EXPECT_EQ(active(), two_) << "the list is Three, Two";
    with(VK_MENU, VK_OEM_MINUS);
    pump();
    key('X');
    pump();
    EXPECT_TRUE(IsZoomed(two_)) << "its Maximize";
}

TEST_F(Mdi, IconsLineTheBottom) {
    make_three();
    const RECT c = client_rect();
    ShowWindow(three_, SW_MINIMIZE);
    ShowWindow(one_, SW_MINIMIZE);
    vxwin_run_until_idle();
    EXPECT_EQ(active(), two_) << "the window that is not an icon takes over";
    SendMessageA(g_client, WM_MDIICONARRANGE, 0, 0);
    const int cy = GetSystemMetrics(SM_CYMINIMIZED), cx = GetSystemMetrics(SM_CXMINIMIZED);
    std::vector<LONG> lefts;
    for (HWND h : {one_, three_}) {
        const RECT r = in_client(h);
        EXPECT_EQ(r.top, c.bottom - cy);
        lefts.push_back(r.left);
    }
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<LONG>{0, cx}));
    SendMessageA(g_client, WM_MDITILE, MDITILE_VERTICAL, 0);
    EXPECT_EQ(in_client(two_).bottom, c.bottom - cy) << "tiling leaves the icons their row";
    SendMessageA(frame_, WM_COMMAND, GetWindowLongA(one_, GWL_ID), 0);
    EXPECT_FALSE(IsIconic(one_)) << "chosen from the list, an icon is restored";
    EXPECT_EQ(active(), one_);
}

TEST_F(Mdi, ManyChildrenEndWithMoreWindows) {
    make_frame();
    HWND last = nullptr;
    for (int i = 0; i < 11; ++i) last = make_child(("Doc " + std::to_string(i + 1)).c_str());
    const std::vector<std::string> list = window_list(frame_);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], "&1 Doc 1");
    EXPECT_EQ(list[8], "&9 Doc 9");
    EXPECT_EQ(list[9], "&More Windows...");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(GetMenu(frame_), 1), 17), 209u);
    // It offers every child; with nobody to choose on the headless display it closes.
    SendMessageA(frame_, WM_COMMAND, 209, 0);
    EXPECT_EQ(active(), last);
}

// ---- the picture

RECT deflate(RECT r, int dx, int dy) {
    InflateRect(&r, -dx, -dy);
    return r;
}

TEST_F(Mdi, FrameWithItsMenuOpenMatchesTheCheckedInPicture) {
    ASSERT_TRUE(kScreen);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    make_three();
    SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(two_), 0);
    with(VK_MENU, 'W');
    key(VK_DOWN);
    vxwin_run_until_idle();
    const HMENU bar = GetMenu(frame_), window = GetSubMenu(bar, 1);
    ASSERT_TRUE(GetMenuState(window, 11, MF_BYCOMMAND) & MF_HILITE);

    // Text depends on the font renderer: its places are left out and checked for ink instead.
    std::vector<RECT> text;
    RECT fr;
    GetWindowRect(frame_, &fr);
    const int f = GetSystemMetrics(SM_CXFRAME);
    text.push_back({fr.left + f + 18, fr.top + f, fr.right - f - 3 * GetSystemMetrics(SM_CXSIZE) - 2,
                    fr.top + f + GetSystemMetrics(SM_CYCAPTION) - 1});
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        RECT r;
        GetMenuItemRect(frame_, bar, i, &r);
        text.push_back(deflate(r, 3, 2));
    }
    for (int i = 0; i < GetMenuItemCount(window); ++i) {
        RECT r;
        GetMenuItemRect(frame_, window, i, &r);
        if (!(GetMenuState(window, i, MF_BYPOSITION) & MF_SEPARATOR))
            text.push_back({r.left + 16, r.top + 2, r.right - 17, r.bottom - 2});
    }
    auto in_text = [&](int x, int y) {
        for (const RECT& r : text)
            if (PtInRect(&r, {x, y})) return true;
        return false;
    };

    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/mdi_menu_open.png";
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "mdi.png").string();
    ASSERT_TRUE(vxwin_screenshot(nullptr, shot.c_str()));
    int ink = 0;
    expect_same_picture(shot, reference, [&](int x, int y, uint32_t g) {
        if (!in_text(x, y)) return false;
        ink += g == 0x000000 || g == 0xffffff;  // black on grey, white on navy
        return true;
    });
    EXPECT_GT(ink, 400) << "the items show their text";
}

}  // namespace

// What arranging, restoring and menus leave on the screen is what a fresh repaint draws.
TEST_F(Mdi, ArrangedChildrenLookFreshlyPainted) {
    make_three();
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"cascade", [] { SendMessageA(g_client, WM_MDICASCADE, 0, 0); }},
        {"tile", [] { SendMessageA(g_client, WM_MDITILE, MDITILE_VERTICAL, 0); }},
        {"cascade again", [] { SendMessageA(g_client, WM_MDICASCADE, 0, 0); }},
        {"frame maximised", [this] { ShowWindow(frame_, SW_MAXIMIZE); }},
        {"frame restored", [this] { ShowWindow(frame_, SW_RESTORE); }},
        {"message box", [this] {
             vxwin_set_dialog_hook([](void*, const VxDialogInfo* i) { vxwin_dialog_press(i->hwnd, IDOK); }, nullptr);
             MessageBoxA(frame_, "Over the children", "Box", MB_OK);
             vxwin_set_dialog_hook(nullptr, nullptr);
         }},
    };
    for (const Step& s : steps) {
        s.act();
        pump();
        EXPECT_EQ(vxwin_repaint_differences(nullptr, std::getenv("VX_REPAINT_PICTURES")), 0) << s.name;
    }
}
