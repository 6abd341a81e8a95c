// Input: double clicks, capture, activation and focus, keyboard messages and key state, input
// hooks, key translation tables, the pointer and its cursor, the caret.
#include "win_fixture.h"

using namespace wintest;

namespace {

// Feeds simulated mouse, keyboard and wheel events to real window procedures and checks which
// messages arrive, where and in what order. Events are queued by the vxwin_input calls, time moves
// only when a test advances the clock, and the messages are delivered when the loop is run. The
// windows write what they receive to a shared log, and a test can install a handler that answers a
// message first. Tests therefore settle their windows, clear the log, queue input, run the loop
// and only then read the log.
class Input : public WinTest {};

// The message the second of two clicks makes.
UINT second_click(HWND w, POINT first, POINT second, DWORD gap, UINT button) {
    // Both clicks are queued before the loop runs, so the double click has to be judged by the
    // times of the events and not by when they are handled.
    vxwin_input_click(first, button);
    vxwin_clock_advance(gap);
    vxwin_input_click(second, button);
    log().clear();
    vxwin_run_until_idle();
    UINT last_down = 0;
    // The log holds the messages of both clicks. The ranges also cover button-up messages, which
    // the inner test drops, so what remains last is the second click's down or double-click
    // message.
    for (const Logged& l : log())
        if (l.hwnd == w && l.msg != WM_MOUSEMOVE && l.msg != WM_NCMOUSEMOVE && l.msg != WM_SETCURSOR &&
            l.msg != WM_NCHITTEST && l.msg != WM_MOUSEACTIVATE &&
            ((l.msg >= WM_LBUTTONDOWN && l.msg <= WM_MBUTTONDBLCLK) || (l.msg >= WM_NCLBUTTONDOWN && l.msg <= WM_NCMBUTTONDBLCLK)))
            if (l.msg != WM_LBUTTONUP && l.msg != WM_RBUTTONUP && l.msg != WM_NCLBUTTONUP && l.msg != WM_NCRBUTTONUP)
                last_down = l.msg;
    return last_down;
}

TEST_F(Input, DoubleClicksNeedTheClassStyleInTheClientAreaButNotOnTheCaption) {
    struct Case {
        const char* cls;
        bool caption;
        DWORD gap;
        int dx;
        UINT button;
        UINT expected;
    };
    // The limits are inclusive: 500 ms and 2 pixels still make a double click, 501 ms and 3 pixels
    // do not. The caption cases use a class that gets no double clicks in its client area.
    const Case cases[] = {
        {"LogDbl", false, 300, 0, VK_LBUTTON, WM_LBUTTONDBLCLK},
        {"LogDbl", false, 300, 2, VK_LBUTTON, WM_LBUTTONDBLCLK},  // within the double-click box
        {"LogDbl", false, 300, 3, VK_LBUTTON, WM_LBUTTONDOWN},    // just outside it
        {"LogDbl", false, 501, 0, VK_LBUTTON, WM_LBUTTONDOWN},    // after the double-click time
        {"LogDbl", false, 500, 0, VK_RBUTTON, WM_RBUTTONDBLCLK},
        {"LogWin", false, 100, 0, VK_LBUTTON, WM_LBUTTONDOWN},
        {"LogWin", true, 100, 0, VK_LBUTTON, WM_NCLBUTTONDBLCLK},
        {"LogWin", true, 600, 0, VK_LBUTTON, WM_NCLBUTTONDOWN},
    };
    // Caption clicks here neither drag nor maximise.
    handler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
        // The comma expression stores the result 0 and yields true, so the message counts as
        // answered and default processing does not act on it.
        return (m == WM_NCLBUTTONDOWN || m == WM_NCLBUTTONDBLCLK) ? (*r = 0, true) : false;
    };
    for (const Case& c : cases) {
        const HWND w = frame(50, 50, 200, 100, WS_OVERLAPPEDWINDOW, c.cls);
        vxwin_run_until_idle();
        const POINT p = c.caption ? vxwin_window_point(w, 60, 10) : vxwin_client_point(w, 50, 50);
        EXPECT_EQ(second_click(w, p, {p.x + c.dx, p.y}, c.gap, c.button), c.expected)
            << c.cls << (c.caption ? " caption" : " client") << " gap " << c.gap << " dx " << c.dx;
        DestroyWindow(w);
        vxwin_clock_advance(1000);  // no double click across cases
    }
}

TEST_F(Input, CaptureRoutesTheMouseToTheCapturingWindow) {
    const HWND a = frame(10, 10, 100, 100), b = frame(200, 10, 100, 100);
    // Static, so that the handler can write to them without capturing them.
    static DWORD pos_at_down;
    static LONG time_at_down;
    handler() = [a](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (h == a && m == WM_LBUTTONDOWN) {
            // Capture is taken while the press is being handled, so the later move over b already
            // goes to a.
            SetCapture(h);
            pos_at_down = GetMessagePos();
            time_at_down = GetMessageTime();
        }
        if (h == a && m == WM_LBUTTONUP) ReleaseCapture();
        return false;
    };
    vxwin_run_until_idle();
    log().clear();
    vxwin_input_mouse_move(60, 60);
    vxwin_clock_advance(40);
    // Read right before the press. The clock moves another 40 ms before the loop runs, so an event
    // time and a handling time would differ.
    const DWORD pressed_at = GetTickCount();
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_clock_advance(40);
    vxwin_input_mouse_move(250, 50);  // over b, but a holds the mouse
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_input_mouse_move(251, 50);  // free again
    vxwin_run_until_idle();
    std::vector<Logged> moves_a, moves_b;
    for (const Logged& l : log()) {
        if (l.msg == WM_MOUSEMOVE && l.hwnd == a) moves_a.push_back(l);
        if (l.msg == WM_MOUSEMOVE && l.hwnd == b) moves_b.push_back(l);
    }
    // The first move is the one to (60, 60) before the press, the second the one made under
    // capture. The last move comes after the release and goes to b.
    ASSERT_EQ(moves_a.size(), 2u);
    // Screen x 250 less a's left edge at 10 gives 240; for b below, 251 - 200 = 51.
    EXPECT_EQ(GET_X_LPARAM(moves_a[1].lp), 240) << "client coordinates of a, outside it";
    EXPECT_EQ(moves_a[1].wp & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(count(a, WM_LBUTTONUP), 1);
    // ReleaseCapture in the handler causes this message.
    EXPECT_EQ(count(a, WM_CAPTURECHANGED), 1);
    ASSERT_EQ(moves_b.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves_b[0].lp), 51);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(pos_at_down, static_cast<DWORD>(MAKELONG(60, 60))) << "where the button went down, in screen terms";
    EXPECT_EQ(time_at_down, static_cast<LONG>(pressed_at)) << "when it went down, not when the loop got to it";
}

TEST_F(Input, ClickActivatesUnlessTheWindowSaysNot) {
    const HWND back = frame(10, 10, 100, 100), front = frame(200, 10, 100, 100);
    vxwin_run_until_idle();
    // The window created last is the active one, so the click on the other has something to
    // change.
    ASSERT_EQ(GetActiveWindow(), front);
    ASSERT_EQ(GetFocus(), front);
    log().clear();
    vxwin_input_click(vxwin_client_point(back, 5, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(GetFocus(), back);
    EXPECT_EQ(GetTopWindow(nullptr), back);
    // The clicked window is asked first, then the old window is deactivated, the new one activated
    // and focused, and only then does the press arrive.
    const std::vector<std::pair<HWND, UINT>> order = {
        {back, WM_MOUSEACTIVATE}, {front, WM_ACTIVATE}, {back, WM_ACTIVATE}, {back, WM_SETFOCUS}, {back, WM_LBUTTONDOWN}};
    EXPECT_EQ(picked({WM_MOUSEACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_LBUTTONDOWN}), order);

    handler() = [front](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
        // This answer refuses activation and drops the press, yet the release is still delivered,
        // as the counts below show.
        return h == front && m == WM_MOUSEACTIVATE ? (*r = MA_NOACTIVATEANDEAT, true) : false;
    };
    log().clear();
    vxwin_input_click(vxwin_client_point(front, 5, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(GetActiveWindow(), back);
    EXPECT_EQ(count(front, WM_LBUTTONDOWN), 0) << "eaten";
    EXPECT_EQ(count(front, WM_LBUTTONUP), 1);

    // A disabled window (the owner of a modal box) hears only WM_SETCURSOR with HTERROR.
    EnableWindow(back, FALSE);
    log().clear();
    vxwin_input_click(vxwin_client_point(back, 5, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(count(back, WM_LBUTTONDOWN), 0);
    bool error_cursor = false;
    // HTERROR is negative (-2), so the low word must be read as signed; unsigned it would be 65534
    // and never match.
    for (const Logged& l : log()) error_cursor |= l.hwnd == back && l.msg == WM_SETCURSOR && static_cast<SHORT>(LOWORD(l.lp)) == HTERROR;
    EXPECT_TRUE(error_cursor);

    // Nor do its children, and the dialog above it stays active.
    const HWND button = child(back, 2, 2, 40, 20);
    // Makes front active first, so that a wrong activation by the click would show.
    SetActiveWindow(front);
    vxwin_run_until_idle();
    log().clear();
    vxwin_input_click(vxwin_client_point(button, 5, 5), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(count(button, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(count(button, WM_MOUSEACTIVATE), 0);
    EXPECT_EQ(GetActiveWindow(), front);
}

TEST_F(Input, KeyMessagesCarryScanCodesAndState) {
    const HWND w = frame(0, 0, 50, 50);
    static SHORT shift_seen = 0;
    handler() = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        // The device has already let go of Shift when the loop reaches this message, so the value
        // is right only if the key state moves along with the messages taken.
        if (m == WM_KEYDOWN && wp == 'A') shift_seen = GetKeyState(VK_SHIFT);
        return false;
    };
    vxwin_run_until_idle();
    ASSERT_EQ(GetFocus(), w);
    log().clear();
    vxwin_input_key(VK_RIGHT, TRUE);
    vxwin_input_key(VK_RIGHT, TRUE);  // held: auto-repeat
    vxwin_input_key(VK_RIGHT, FALSE);
    vxwin_input_key(VK_SHIFT, TRUE);
    EXPECT_TRUE(GetAsyncKeyState(VK_SHIFT) & 0x8000) << "the async state follows the device at once";
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000) << "the message state waits for the loop";
    vxwin_input_key('A', TRUE);
    vxwin_input_key('A', FALSE);
    vxwin_input_key(VK_SHIFT, FALSE);
    vxwin_input_key(VK_MENU, TRUE);
    // VK_F4 + 1 is VK_F5; Alt+F4 itself would ask the window to close.
    vxwin_input_key(VK_F4 + 1, TRUE);  // Alt+F5
    vxwin_input_key(VK_F4 + 1, FALSE);
    vxwin_input_key(VK_MENU, FALSE);
    vxwin_run_until_idle();
    std::vector<Logged> keys;
    // WM_CHAR lies between WM_KEYDOWN and WM_SYSKEYUP, so it has to be left out by name.
    for (const Logged& l : log())
        if (l.msg >= WM_KEYDOWN && l.msg <= WM_SYSKEYUP && l.msg != WM_CHAR && l.msg != WM_SYSCHAR) keys.push_back(l);
    // Three for the arrow, four for Shift and A (indexes 3 to 6) and four for Alt and F5 (7 to
    // 10).
    ASSERT_EQ(keys.size(), 11u);
    const auto lp = [&](int i) { return static_cast<DWORD>(keys[i].lp); };
    EXPECT_EQ(keys[0].msg, static_cast<UINT>(WM_KEYDOWN));
    // Bits 16 to 23 hold the scan code. The right arrow shares 0x4D with a keypad key, and the
    // extended bit 24 tells them apart.
    EXPECT_EQ((lp(0) >> 16) & 0xff, 0x4Du);
    EXPECT_TRUE(lp(0) & (1u << 24)) << "extended key";
    EXPECT_FALSE(lp(0) & (1u << 30));
    EXPECT_TRUE(lp(1) & (1u << 30)) << "was down already";
    EXPECT_EQ(keys[2].msg, static_cast<UINT>(WM_KEYUP));
    // Bit 31 is set when the key is going up.
    EXPECT_TRUE(lp(2) & (1u << 31));
    EXPECT_TRUE(shift_seen & 0x8000);
    EXPECT_EQ(keys[7].msg, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(keys[7].wp, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(keys[8].msg, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_TRUE(lp(8) & (1u << 29)) << "Alt held";
    EXPECT_EQ(keys[10].msg, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    BYTE state[256];
    // The queue is empty now, so the message state has caught up with the released keys.
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_FALSE(state[VK_MENU] & 0x80);
}

TEST_F(Input, InputHooksCanSwallowEvents) {
    const HWND w = frame(10, 10, 100, 100);
    vxwin_run_until_idle();
    // A nonzero return from the hook drops the event. Only the press matches, so the release still
    // gets through.
    const HHOOK mouse = SetWindowsHookExA(
        WH_MOUSE, [](int, WPARAM wp, LPARAM) -> LRESULT { return wp == WM_LBUTTONDOWN; }, nullptr,
        GetCurrentThreadId());
    // wp is the virtual key. With the Q press dropped there is nothing to translate, so neither
    // its key message nor its character arrives, while W gives one of each.
    const HHOOK keys = SetWindowsHookExA(
        WH_KEYBOARD, [](int, WPARAM wp, LPARAM) -> LRESULT { return wp == 'Q'; }, nullptr, GetCurrentThreadId());
    log().clear();
    vxwin_input_click(vxwin_client_point(w, 5, 5), VK_LBUTTON);
    vxwin_input_text("qw");
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(count(w, WM_LBUTTONUP), 1);
    EXPECT_EQ(count(w, WM_KEYDOWN), 1);
    EXPECT_EQ(count(w, WM_CHAR), 1);
    UnhookWindowsHookEx(mouse);
    UnhookWindowsHookEx(keys);
}

// A key whose character comes as the display's text input gives that character only when the
// program translates the key's message, as TranslateMessage alone makes WM_CHAR: a key the program
// takes itself gives none. A character without a key (composed by an input method) always comes.
TEST_F(Input, TextInputFollowsTheTranslationOfItsKey) {
    const HWND w = frame(0, 0, 50, 50);
    vxwin_run_until_idle();
    ASSERT_EQ(GetFocus(), w);
    log().clear();
    vxwin_input_typed('A', 'a');  // translated
    vxwin_input_typed('B', 'b');  // taken by the program's own keyboard translation
    vxwin_input_char('c');
    vxwin_input_typed('D', 'D');  // translated
    MSG m;
    // The loop is written out because it must decide for each message whether to translate it.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!(m.message == WM_KEYDOWN && m.wParam == 'B'))
            TranslateMessage(&m);
        // The untranslated B is still dispatched, so three key presses are counted although only A
        // and D gave characters through a key.
        DispatchMessageA(&m);
    }
    std::string chars;
    for (const Logged& l : log())
        if (l.hwnd == w && l.msg == WM_CHAR) chars += char(l.wp);
    // The character without a key keeps its place between the others.
    EXPECT_EQ(chars, "acD");
    EXPECT_EQ(count(w, WM_KEYDOWN), 3);
}

TEST_F(Input, KeyTranslationTables) {
    // One byte for each virtual key: 0x80 means held down, 0x01 means toggled on.
    BYTE state[256] = {};
    WORD ch = 0;
    struct Case {
        UINT vk;
        bool shift, ctrl;
        int chars;
        char expected;
    };
    // Ctrl with a letter gives its control code, so A gives 1, and Ctrl with the left bracket
    // gives 0x1b. F1 has no character, hence a count of 0.
    const Case cases[] = {
        {'A', false, false, 1, 'a'}, {'A', true, false, 1, 'A'},  {'A', false, true, 1, '\x01'},
        {'1', true, false, 1, '!'},  {VK_OEM_2, true, false, 1, '?'}, {VK_RETURN, false, false, 1, '\r'},
        {VK_F1, false, false, 0, 0}, {VK_NUMPAD7, false, false, 1, '7'}, {VK_OEM_4, false, true, 1, '\x1b'},
    };
    for (const Case& c : cases) {
        state[VK_SHIFT] = c.shift ? 0x80 : 0;
        state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
        ch = 0;
        EXPECT_EQ(ToAscii(c.vk, MapVirtualKeyA(c.vk, MAPVK_VK_TO_VSC), state, &ch, 0), c.chars) << c.vk;
        if (c.chars) {
            EXPECT_EQ(static_cast<char>(ch), c.expected) << c.vk;
        }
    }
    // With Shift and Ctrl up, only Caps Lock can make the B a capital.
    state[VK_SHIFT] = state[VK_CONTROL] = 0;
    state[VK_CAPITAL] = 0x01;  // Caps Lock on
    ToAscii('B', 0x30, state, &ch, 0);
    EXPECT_EQ(static_cast<char>(ch), 'B');
    EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_VSC), 0x10u);
    EXPECT_EQ(MapVirtualKeyA(0x2C, MAPVK_VSC_TO_VK), static_cast<UINT>('Z'));
    // Scan code 0x36 is the right Shift key; the plain mapping merges both sides, the extended one
    // names the side.
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK), static_cast<UINT>(VK_SHIFT));
    EXPECT_EQ(MapVirtualKeyA(0x36, MAPVK_VSC_TO_VK_EX), static_cast<UINT>(VK_RSHIFT));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), static_cast<UINT>(','));
    // The high byte holds the modifiers, 1 for Shift, and the low byte the key: Shift and 5.
    EXPECT_EQ(VkKeyScanA('%'), 0x100 | '5');
    EXPECT_EQ(VkKeyScanA('\xE4'), -1);
    char name[32];
    // The argument is laid out like a key message's lParam. The extended bit selects Delete
    // instead of the keypad key with the same scan code 0x53.
    EXPECT_GT(GetKeyNameTextA(static_cast<LONG>((0x53u << 16) | (1u << 24)), name, sizeof name), 0);
    EXPECT_STREQ(name, "Delete");
}

TEST_F(Input, PointerAndCursorFollowTheWindowUnderIt) {
    const HWND w = frame(40, 40, 100, 100);
    vxwin_run_until_idle();
    SetCursorPos(60, 60);
    vxwin_run_until_idle();
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(count(w, WM_MOUSEMOVE), 1) << "moving the pointer is seen";
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW)) << "the class cursor";
    RECT wr;
    GetWindowRect(w, &wr);
    // The right edge is exclusive, so 2 less is on the frame, and the middle height stays clear of
    // the corners with their diagonal cursors.
    vxwin_input_mouse_move(wr.right - 2, (wr.top + wr.bottom) / 2);  // on the sizing frame
    vxwin_run_until_idle();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
    const RECT clip{0, 0, 30, 30};
    ClipCursor(&clip);
    vxwin_input_mouse_move(100, 5);
    GetCursorPos(&p);
    // The clip rectangle's right edge 30 is exclusive, so x = 100 is held at 29.
    EXPECT_EQ(p.x, 29);
    ClipCursor(nullptr);
    // ShowCursor returns a display count, which goes from 0 to -1 and back to 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

// A drag followed by polling sees each scripted step in turn, and the window hears it all later.
TEST_F(Input, PollingLoopTakesOneScriptedEventPerButtonPoll) {
    const HWND w = frame(40, 40, 200, 100);
    vxwin_run_until_idle();
    vxwin_input_mouse_move(60, 60);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    // Two moves and then the release; the last entry's third field names the button.
    const VxPolledInput script[] = {{70, 60, 0, FALSE}, {90, 62, 0, FALSE}, {0, 0, VK_LBUTTON, FALSE}};
    vxwin_script_polled_input(script, 3);
    std::vector<LONG> seen;
    // The first poll takes the move to 70, the second the one to 90, and the third the release,
    // which ends the loop before another position is stored. No messages are dispatched meanwhile.
    while (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
        POINT p;
        GetCursorPos(&p);
        seen.push_back(p.x);
    }
    EXPECT_EQ(seen, (std::vector<LONG>{70, 90}));
    EXPECT_EQ(vxwin_polled_input_left(), 0);
    log().clear();
    vxwin_run_until_idle();
    EXPECT_EQ(count(w, WM_LBUTTONUP), 1) << "the release is queued for the window as well";
    // The script is loaded again and left unread, so that the reset has something to drop.
    vxwin_script_polled_input(script, 3);
    vxwin_reset();
    EXPECT_EQ(vxwin_polled_input_left(), 0);
}

TEST_F(Input, CaretInvertsAndBlinksWithTheClock) {
    const HWND w = frame(20, 20, 100, 60);
    vxwin_run_until_idle();
    // The caret's top left pixel in screen coordinates, sampled throughout the test.
    const POINT at = vxwin_client_point(w, 10, 10);
    ASSERT_EQ(screen_pixel(at.x, at.y), RGB(255, 255, 255));
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 12));
    SetCaretPos(10, 10);
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(255, 255, 255)) << "hidden until shown";
    ShowCaret(w);
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(0, 0, 0));
    // One blink time turns the caret off and the next turns it on again.
    vxwin_run_for(GetCaretBlinkTime());
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(255, 255, 255));
    vxwin_run_for(GetCaretBlinkTime());
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(0, 0, 0));
    // Painting hides it and puts it back; destroying it leaves the window as it was.
    InvalidateRect(w, nullptr, TRUE);
    vxwin_run_until_idle();
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(0, 0, 0));
    // The caret is visible at this moment, so removing it has to turn the pixel back to white.
    DestroyCaret();
    EXPECT_EQ(screen_pixel(at.x, at.y), RGB(255, 255, 255));
}

// The wheel turns the window under the pointer, not the focus: three lines a notch of the bar
// it has (Shift: the horizontal one), a window without that bar handing it to its parent, and
// nothing for a window disabled by a modal dialog.
TEST_F(Input, TheWheelScrollsTheWindowUnderThePointerByLines) {
    struct Case {
        const char* what;
        DWORD parent_style, child_style;
        bool shift, disabled;
        int delta;
        bool child_scrolls;  // else the parent, if anything
        UINT msg;
        WPARAM code;
        int lines;
    };
    // Lines are three per full notch of 120: 240 gives 6, while half a notch gives none. In the
    // case with Shift but no matching bar, the child has only a vertical bar, so the parent's
    // horizontal one moves.
    const Case cases[] = {
        {"down", 0, WS_VSCROLL, false, false, -WHEEL_DELTA, true, WM_VSCROLL, SB_LINEDOWN, 3},
        {"up two notches", 0, WS_VSCROLL, false, false, 2 * WHEEL_DELTA, true, WM_VSCROLL, SB_LINEUP, 6},
        {"half a notch", 0, WS_VSCROLL, false, false, WHEEL_DELTA / 2, true, WM_VSCROLL, SB_LINEUP, 0},
        {"shift", 0, WS_VSCROLL | WS_HSCROLL, true, false, -WHEEL_DELTA, true, WM_HSCROLL, SB_LINERIGHT, 3},
        {"shift without a bar", WS_HSCROLL, WS_VSCROLL, true, false, WHEEL_DELTA, false, WM_HSCROLL, SB_LINELEFT, 3},
        {"no bar: the parent", WS_VSCROLL, 0, false, false, -WHEEL_DELTA, false, WM_VSCROLL, SB_LINEDOWN, 3},
        {"disabled", WS_VSCROLL, WS_VSCROLL, false, true, -WHEEL_DELTA, true, WM_VSCROLL, SB_LINEDOWN, 0},
    };
    for (const Case& c : cases) {
        const HWND top = frame(20, 20, 300, 200, WS_OVERLAPPEDWINDOW | c.parent_style);
        const HWND under = child(top, 10, 10, 150, 100, c.child_style);
        // The focused window has a vertical bar of its own, so it would scroll if the wheel
        // followed the focus.
        const HWND focus = child(top, 170, 10, 100, 100, WS_VSCROLL, 2);
        SetFocus(focus);
        // Only the top window is disabled; the child under the pointer is not, yet it must not
        // scroll either.
        if (c.disabled) EnableWindow(top, FALSE);
        vxwin_run_until_idle();
        const POINT at = vxwin_client_point(under, 20, 20);
        vxwin_input_mouse_move(at.x, at.y);
        if (c.shift) vxwin_input_key(VK_SHIFT, TRUE);
        // Delivers the move and the Shift press first, so that the wheel finds Shift held and the
        // cleared log holds only what the wheel causes.
        vxwin_run_until_idle();
        log().clear();
        vxwin_input_mouse_wheel(c.delta);
        vxwin_run_until_idle();
        if (c.shift) vxwin_input_key(VK_SHIFT, FALSE);
        const HWND scrolled = c.child_scrolls ? under : top;
        int steps = 0;
        for (const Logged& l : log()) {
            // Adds 1 when window, message and scroll code all match, so scrolling the wrong way
            // does not count.
            steps += l.hwnd == scrolled && l.msg == c.msg && l.wp == c.code;
            EXPECT_FALSE(l.hwnd == focus && (l.msg == WM_VSCROLL || l.msg == WM_MOUSEWHEEL)) << c.what;
        }
        EXPECT_EQ(steps, c.lines) << c.what;
        // Destroying the top window takes both children with it, so the next case starts afresh.
        DestroyWindow(top);
    }
}

}  // namespace
