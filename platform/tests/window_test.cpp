// Window classes, creation and destruction, the window tree, window longs, properties, geometry.
#include "win_fixture.h"

using namespace wintest;

namespace {

class Windows : public WinTest {};

// Filled by the handler while the frame's CreateWindowExA is still running, so the test may read
// it once that call has returned.
HWND g_kids[3];

TEST_F(Windows, FrameWithChildrenGetsCreateSizePaintInWindowsOrder) {
    // The children are of the same class and come through this handler too. The WS_CHILD check
    // keeps them from creating children of their own, which would never end. Returning false still
    // passes each message on to DefWindowProcA.
    handler() = [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_CREATE && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            for (int i = 0; i < 3; ++i) g_kids[i] = child(h, 10 + 60 * i, 10, 50, 40, 0, 100 + i);
        return false;
    };
    // Created without WS_VISIBLE, unlike the windows of frame(), so that showing and painting are
    // separate steps the test takes itself.
    const HWND f = CreateWindowExA(0, "LogWin", "Frame", WS_OVERLAPPEDWINDOW, 40, 40, 300, 200, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_TRUE(f);
    ShowWindow(f, SW_SHOWNORMAL);
    UpdateWindow(f);
    const auto [c1, c2, c3] = g_kids;
    // Messages are logged on entry to the procedure, so the frame's WM_CREATE stands before those
    // of the children created while it is being handled. The frame is painted before its children,
    // and they follow in creation order.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {f, WM_CREATE},  {c1, WM_CREATE}, {c1, WM_SIZE},  {c2, WM_CREATE}, {c2, WM_SIZE},
        {c3, WM_CREATE}, {c3, WM_SIZE},   {f, WM_SIZE},   {f, WM_PAINT},   {c1, WM_PAINT},
        {c2, WM_PAINT},  {c3, WM_PAINT}};
    EXPECT_EQ(picked({WM_CREATE, WM_SIZE, WM_PAINT}), expected);
    // Each child told its parent it was born, after its own WM_SIZE.
    EXPECT_EQ(count(f, WM_PARENTNOTIFY), 3);
    EXPECT_EQ(vxwin_run_until_idle(), 0) << "UpdateWindow left nothing to paint";
}

TEST_F(Windows, SubclassSeesMessagesFirst) {
    // Static because a window procedure is a plain function pointer and its lambda can capture
    // nothing. The list outlives the test body, hence the clear.
    static WNDPROC original;
    static std::vector<std::string> order;
    order.clear();
    const HWND f = frame(50, 50, 200, 100);
    const HWND c = child(f, 0, 0, 100, 50);
    handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m == WM_USER + 1 || m == WM_LBUTTONDOWN) order.push_back("class");
        return false;
    };
    // The unary plus turns the lambda into a function pointer that fits in a window long.
    // SetWindowLongA returns the procedure it replaces, and the subclass needs that to pass
    // messages on.
    original = reinterpret_cast<WNDPROC>(SetWindowLongA(
        c, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_USER + 1 || m == WM_LBUTTONDOWN) order.push_back("subclass");
            // The added 1 proves that the result travels back through the subclass: the class's
            // procedure ends in DefWindowProcA, which gives 0 for this message, so the sender sees
            // 0 + 1 = 1.
            if (m == WM_USER + 1) return CallWindowProcA(original, h, m, wp, lp) + 1;
            return CallWindowProcA(original, h, m, wp, lp);
        })));
    EXPECT_EQ(original, &logging_proc);
    EXPECT_EQ(SendMessageA(c, WM_USER + 1, 0, 0), 1);
    PostMessageA(c, WM_USER + 1, 0, 0);
    vxwin_input_click(vxwin_client_point(c, 5, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    // Three pairs: the sent message, the posted one and the button press of the click. The release
    // of the button is not recorded by either procedure.
    EXPECT_EQ(order, (std::vector<std::string>{"subclass", "class", "subclass", "class", "subclass", "class"}));
    EXPECT_EQ(GetClassLongA(c, GCL_WNDPROC), reinterpret_cast<LONG_PTR>(&logging_proc)) << "the class is untouched";
}

TEST_F(Windows, DestroyTakesOwnedWindowsFirstAndChildrenBeforeTheParentEnds) {
    const HWND f = frame(10, 10, 200, 100);
    const HWND c = child(f, 0, 0, 50, 50);
    const HWND g = child(c, 0, 0, 10, 10);
    const HWND owned = CreateWindowExA(0, "LogWin", "Owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, f, nullptr,
                                       nullptr, nullptr);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), f);
    // Drops what creation logged, so that only the destruction is compared.
    log().clear();
    EXPECT_TRUE(DestroyWindow(f));
    // The owned window is finished completely before the frame hears anything. Then WM_DESTROY
    // goes down the tree, f, c, g, and WM_NCDESTROY comes back up, g, c, f, so a parent's last
    // message follows those of its children.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {f, WM_DESTROY},   {c, WM_DESTROY},
        {g, WM_DESTROY},     {g, WM_NCDESTROY},     {c, WM_NCDESTROY}, {f, WM_NCDESTROY}};
    EXPECT_EQ(picked({WM_DESTROY, WM_NCDESTROY}), expected);
    for (HWND h : {f, c, g, owned}) EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(f));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Windows, ClassRegistrationAndLookup) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "logwin";  // names compare without regard to case
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    EXPECT_FALSE(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    const HWND w = frame(0, 0, 50, 50);
    char name[32];
    // The length returned leaves out the terminating zero: "LogWin" counts 6.
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 6);
    EXPECT_STREQ(name, "LogWin");
    // Refused while w exists. For the same reason the fixture's TearDown resets the window system
    // before it unregisters its classes.
    EXPECT_FALSE(UnregisterClassA("LogWin", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_EQ(GetClassLongA(w, GCL_HBRBACKGROUND), COLOR_WINDOW + 1);

    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "LOGWIN", &info));
    // Still the fixture's procedure: the refused registration above replaced nothing.
    EXPECT_EQ(info.lpfnWndProc, &logging_proc);
}

TEST_F(Windows, WindowLongsHoldPointersAtTheProgramsOffsets) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbWndExtra = 8;  // two 32-bit words as the program counts them
    wc.cbClsExtra = 4;
    wc.lpszClassName = "Extra";
    ASSERT_TRUE(RegisterClassA(&wc));
    const HWND w = CreateWindowExA(0, "Extra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Needs more than 32 bits, so a slot that kept only a 32-bit word would give back a different
    // value.
    const LONG_PTR big = static_cast<LONG_PTR>(0x123456789abcdefLL);
    SetWindowLongA(w, 0, big);
    // Offset 4 lies inside the eight bytes a pointer at offset 0 would fill in plain memory. Both
    // values must read back whole, so each offset has to keep a full value of its own.
    SetWindowLongA(w, 4, -7);
    EXPECT_EQ(GetWindowLongA(w, 0), big);
    EXPECT_EQ(GetWindowLongA(w, 4), -7);
    // Zero is also a value a window long may hold, so only the error code tells a refusal apart,
    // and it has to start out clear.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(w, 6), 0) << "past the bytes asked for";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // Bounds follow the program's sizes: a word at 6 ends at 6 + 2 = 8 and fits the 8 extra bytes,
    // one at 7 would end at 9, and the long at 6 above would end at 10.
    SetWindowWord(w, 6, 0xBEEF);
    EXPECT_EQ(GetWindowWord(w, 6), 0xBEEF);
    EXPECT_EQ(GetWindowWord(w, 7), 0) << "a word must fit too";
    SetClassLongA(w, 0, big);
    EXPECT_EQ(GetClassLongA(w, 0), big);

    SetWindowLongA(w, GWL_USERDATA, big);
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), big);
    SetWindowLongA(w, GWL_ID, 42);
    EXPECT_EQ(GetWindowLongA(w, GWL_ID), 42);
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_POPUP, WS_POPUP);
    DestroyWindow(w);
    UnregisterClassA("Extra", nullptr);
}

TEST_F(Windows, PropertiesByNameOrAtom) {
    const HWND w = frame(0, 0, 10, 10);
    // Only the addresses matter: they show which of the two calls a property came from.
    int a = 0, b = 0;
    EXPECT_TRUE(SetPropA(w, "Velmora.Data", &a));
    EXPECT_TRUE(SetPropA(w, "VELMORA.DATA", &b)) << "the same name replaces";
    EXPECT_EQ(GetPropA(w, "velmora.data"), &b);
    // GlobalFindAtom looks a name up without adding it, so this holds only if SetPropA entered the
    // string in the global atom table.
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(GlobalFindAtom("Velmora.Data"))), &b);
    EXPECT_EQ(RemovePropA(w, "Velmora.Data"), &b);
    EXPECT_EQ(GetPropA(w, "Velmora.Data"), nullptr);
    EXPECT_EQ(GetPropA(w, "Never.Set"), nullptr);
}

TEST_F(Windows, TreeQueriesAndEnumeration) {
    const HWND f = frame(0, 0, 200, 200);
    const HWND a = child(f, 0, 0, 50, 50, 0, 1);
    const HWND b = child(f, 60, 0, 50, 50, 0, 2);
    const HWND aa = child(a, 0, 0, 10, 10, 0, 3);
    EXPECT_EQ(GetParent(a), f);
    EXPECT_EQ(GetWindow(f, GW_CHILD), a) << "children in creation order";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_TRUE(IsChild(f, aa));
    EXPECT_FALSE(IsChild(a, b));
    static std::vector<HWND> seen;
    seen.clear();
    // The comma expression records the window and returns TRUE, which keeps the enumeration going.
    // The list is static because the callback cannot capture.
    EnumChildWindows(f, [](HWND h, LPARAM) { return seen.push_back(h), TRUE; }, 0);
    // Depth first: aa, the child of a, comes before a's sibling b.
    EXPECT_EQ(seen, (std::vector<HWND>{a, aa, b}));

    // SetParent returns the previous parent, here a.
    EXPECT_EQ(SetParent(aa, b), a);
    EXPECT_EQ(GetParent(aa), b);
    SetWindowTextA(f, "Caption text");
    char text[64];
    // A size of 8 leaves room for 7 characters and the terminating zero, so the text is cut to
    // "Caption", while the full length stays 12.
    EXPECT_EQ(GetWindowTextA(f, text, 8), 7);
    EXPECT_STREQ(text, "Caption");
    EXPECT_EQ(GetWindowTextLengthA(f), 12);
    EXPECT_EQ(FindWindowA("LogWin", "Caption text"), f);
}

TEST_F(Windows, CoordinatesMapThroughNestedClients) {
    const HWND f = frame(100, 80, 300, 200);
    const HWND a = child(f, 20, 10, 100, 100, WS_BORDER);
    const HWND b = child(a, 5, 6, 20, 20);
    POINT p{1, 2};
    ClientToScreen(b, &p);
    // Frame client at (100, 80), a's client inside its 1-pixel border, b at (5, 6) in it.
    EXPECT_EQ(p.x, 100 + 20 + 1 + 5 + 1);
    EXPECT_EQ(p.y, 80 + 10 + 1 + 6 + 2);
    POINT q{0, 0};
    // The result packs the shift applied to the points, x in the low word and y in the high one:
    // 20 + 1 + 5 = 26 and 10 + 1 + 6 = 17.
    EXPECT_EQ(MapWindowPoints(b, f, &q, 1), MAKELONG(26, 17));
    EXPECT_EQ(q.x, 26);
    RECT wr;
    GetWindowRect(a, &wr);
    // The window rectangle includes the border, so it starts at 100 + 20, without the extra pixel
    // that the client area has.
    EXPECT_EQ(wr.left, 120);
    EXPECT_EQ(wr.right - wr.left, 100);
    RECT cr;
    GetClientRect(a, &cr);
    EXPECT_EQ(cr.right, 98) << "the border takes a pixel on each side";
}

TEST_F(Windows, WindowFromPointSkipsHiddenDisabledAndTransparentWindows) {
    const HWND f = frame(0, 0, 300, 200);
    const HWND hidden = child(f, 0, 0, 50, 50);
    ShowWindow(hidden, SW_HIDE);
    const HWND disabled = child(f, 60, 0, 50, 50);
    EnableWindow(disabled, FALSE);
    // Both windows cover the same rectangle, and clear, created first, is the upper one. The
    // search reaches under only because clear answers WM_NCHITTEST with HTTRANSPARENT.
    const HWND clear = child(f, 120, 0, 50, 50);
    const HWND under = child(f, 120, 0, 50, 50, 0, 9);
    handler() = [clear](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        if (h == clear && m == WM_NCHITTEST) return *r = HTTRANSPARENT, true;
        return false;
    };
    EXPECT_EQ(WindowFromPoint(vxwin_client_point(f, 10, 10)), f);
    EXPECT_EQ(WindowFromPoint(vxwin_client_point(f, 70, 10)), f);
    EXPECT_EQ(WindowFromPoint(vxwin_client_point(f, 130, 10)), under);
    EXPECT_EQ(WindowFromPoint(vxwin_client_point(f, 250, 10)), f);
    // ChildWindowFromPoint looks at every direct child unless told to skip.
    EXPECT_EQ(ChildWindowFromPoint(f, {10, 10}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(f, {10, 10}, CWP_SKIPINVISIBLE), f);
    EXPECT_EQ(ChildWindowFromPointEx(f, {70, 10}, CWP_SKIPDISABLED), f);
    // A point outside the parent's client area gives null, whereas one inside it that meets no
    // child gives the parent itself.
    EXPECT_EQ(ChildWindowFromPoint(f, {-5, 10}), nullptr);
}

}  // namespace

// The display takes another size: the screen's metrics follow, a maximised window fills the new
// screen, a normal one keeps its place, and top-level windows hear WM_DISPLAYCHANGE.
TEST_F(Windows, TheScreenFollowsTheDisplaysSize) {
    // Kept to work out the expected sizes and to put the display back at the end.
    const int w0 = GetSystemMetrics(SM_CXSCREEN), h0 = GetSystemMetrics(SM_CYSCREEN);
    const HWND big = frame(10, 10, 100, 80);
    const HWND normal = frame(20, 20, 100, 80);
    ShowWindow(big, SW_MAXIMIZE);
    RECT before{};
    GetWindowRect(normal, &before);
    vxwin_run_until_idle();
    // Emptied once the windows have settled, so the counts below cover only the change of size.
    log().clear();
    vxwin_set_display_size(w0 + 200, h0 + 100);
    vxwin_run_until_idle();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w0 + 200);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), h0 + 100);
    const HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), w0 + 200);
    ReleaseDC(nullptr, dc);
    RECT r{}, c{};
    GetWindowRect(big, &r);
    GetClientRect(big, &c);
    // The window is 8 pixels wider than the screen while its client area matches the screen
    // exactly, so the side frames lie off screen.
    EXPECT_EQ(r.right - r.left, w0 + 200 + 8) << "maximised over the whole new screen";
    EXPECT_EQ(c.right, w0 + 200);
    GetWindowRect(normal, &r);
    EXPECT_TRUE(EqualRect(&r, &before));
    for (HWND h : {big, normal}) {
        EXPECT_EQ(count(h, WM_DISPLAYCHANGE), 1);
        for (const Logged& l : log())
            if (l.hwnd == h && l.msg == WM_DISPLAYCHANGE) {
                // The message carries the new width in the low word of lParam and the new height
                // in the high word.
                EXPECT_EQ(LOWORD(l.lp), w0 + 200);
                EXPECT_EQ(HIWORD(l.lp), h0 + 100);
            }
    }
    EXPECT_EQ(vxwin_repaint_differences(nullptr, nullptr), 0) << "all of the new screen is painted";
    vxwin_set_display_size(w0, h0);
    vxwin_run_until_idle();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), w0);
}
