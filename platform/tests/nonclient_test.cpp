// Non-client areas: hit testing, moving by the caption and sizing by the frame, caption buttons,
// minimising and maximising, window scroll bars, system metrics.
#include "win_fixture.h"

using namespace wintest;

namespace {

class NonClient : public WinTest {};

// Outer rectangle in screen coordinates, frame and caption included. The tests compare it before
// and after an action and derive button positions from its width.
RECT window_rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

// Asks the window directly through WM_NCHITTEST, without moving the mouse. The cases are offsets
// from the window's top-left corner, and since the message takes screen coordinates, r.left and
// r.top are added to each. Sending directly also lets the last case ask about a point three pixels
// left of the window, which must answer HTNOWHERE.
TEST_F(NonClient, HitTestCoversFrameCaptionButtonsAndScrollBars) {
    const HWND w = frame(100, 100, 200, 120, WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL);
    const RECT r = window_rect(w);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // The horizontal frame metric serves for both axes here. With a frame of 4, the system menu is
    // probed at (9, 9) and the close button 12 pixels in from the right edge.
    const int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        int x, y;
        int hit;
    };
    // The corner zones reach further along an edge than the frame is thick: (width - 1, 10) is
    // still HTTOPRIGHT although the frame is 4 wide. The caption buttons are counted from the
    // inner side of the right frame, at 8 for close, 26 for maximise and 42 for minimise, and
    // later tests click at the same offsets.
    const Case cases[] = {
        {1, height / 2, HTLEFT},          {width - 1, height / 2, HTRIGHT},
        {width / 2, 1, HTTOP},            {width / 2, height - 1, HTBOTTOM},
        {1, 1, HTTOPLEFT},                {width - 2, height - 2, HTBOTTOMRIGHT},
        {width - 1, 10, HTTOPRIGHT},      {10, height - 1, HTBOTTOMLEFT},
        {f + 5, f + 5, HTSYSMENU},        {width / 2, f + 5, HTCAPTION},
        {width - f - 8, f + 8, HTCLOSE},  {width - f - 26, f + 8, HTMAXBUTTON},
        {width - f - 42, f + 8, HTMINBUTTON}, {width - f - 8, height / 2, HTVSCROLL},
        {width / 2, height - f - 8, HTHSCROLL}, {width - f - 8, height - f - 8, HTGROWBOX},
        {width / 2, cap + f + 30, HTCLIENT}, {-3, 5, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(r.left + c.x, r.top + c.y)), c.hit)
            << "at (" << c.x << ", " << c.y << ")";
}

TEST_F(NonClient, DraggingTheCaptionMovesTheWindow) {
    const HWND w = frame(100, 100, 200, 120);
    vxwin_run_until_idle();
    const RECT before = window_rect(w);
    // Creation and activation have already logged messages, so the log is emptied to make the
    // counts below cover the drag alone.
    log().clear();
    // Both end points are worked out before the drag starts, while the window is still at its old
    // place. The distances 37 and 21 differ, so swapped axes would show.
    vxwin_input_drag(vxwin_window_point(w, 80, 10), vxwin_window_point(w, 80 + 37, 10 + 21), VK_LBUTTON);
    vxwin_run_until_idle();
    const RECT after = window_rect(w);
    EXPECT_EQ(after.left, before.left + 37);
    EXPECT_EQ(after.top, before.top + 21);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(count(w, WM_ENTERSIZEMOVE), 1);
    EXPECT_EQ(count(w, WM_EXITSIZEMOVE), 1);
    EXPECT_GT(count(w, WM_MOVING), 0);
    EXPECT_EQ(count(w, WM_LBUTTONUP), 0) << "the drag takes the mouse";
    EXPECT_EQ(GetCapture(), nullptr);

    // Escape in the middle puts it back.
    vxwin_input_mouse_move(after.left + 80, after.top + 10);
    // The press and the move are sent as separate steps this time, because Escape has to arrive
    // while the button is still down and the move is under way.
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_input_mouse_move(after.left + 200, after.top + 150);
    vxwin_input_key(VK_ESCAPE, TRUE);
    vxwin_input_key(VK_ESCAPE, FALSE);
    // The button comes up only after Escape has ended the move, and this late release must not
    // shift the window again. The comparison is with the position after the first drag, where this
    // second one began.
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    const RECT back = window_rect(w);
    EXPECT_TRUE(EqualRect(&back, &after));
}

TEST_F(NonClient, DraggingTheFrameResizesWithinTheTrackingLimits) {
    // Static so that the handler, which captures nothing, can still read it.
    static POINT min_track{300, 200};
    // Set before the window is created, so it is in place for each WM_GETMINMAXINFO the window
    // gets. It changes only the minimum tracking size, and returning false leaves the message to
    // the normal processing.
    handler() = [](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
        if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = min_track;
        return false;
    };
    const HWND w = frame(100, 100, 400, 300);
    vxwin_run_until_idle();
    const RECT before = window_rect(w);
    const int h = before.bottom - before.top, width = before.right - before.left;
    log().clear();
    // Right edge 30 pixels out, then the bottom-right corner in as far as allowed.
    vxwin_input_drag(vxwin_window_point(w, width - 2, h / 2), vxwin_window_point(w, width - 2 + 30, h / 2), VK_LBUTTON);
    vxwin_run_until_idle();
    RECT after = window_rect(w);
    EXPECT_EQ(after.right, before.right + 30);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    RECT cr;
    GetClientRect(w, &cr);
    // frame() takes the size of the client area, so 400 plus the 30 pixels dragged gives 430.
    EXPECT_EQ(cr.right, 430);
    bool sized = false;
    // Sizing may report widths on the way, so it is enough that one WM_SIZE carries the final
    // client width.
    for (const Logged& l : log()) sized |= l.msg == WM_SIZE && LOWORD(l.lp) == 430;
    EXPECT_TRUE(sized);

    // The window is 30 pixels wider by now, so the corner has to be grabbed at width + 30 - 2.
    // Dropping it at (10, 10) would leave a window of about 12 by 12, far below the limit, so the
    // size must stop at exactly 300 by 200. That limit applies to the outer window, not to the
    // client area.
    vxwin_input_drag(vxwin_window_point(w, width + 30 - 2, h - 2), vxwin_window_point(w, 10, 10), VK_LBUTTON);
    vxwin_run_until_idle();
    after = window_rect(w);
    EXPECT_EQ(after.right - after.left, min_track.x);
    EXPECT_EQ(after.bottom - after.top, min_track.y);
    EXPECT_EQ(after.left, before.left) << "the top-left corner stays";
}

TEST_F(NonClient, CaptionButtonsAndDoubleClickMinimiseMaximiseRestoreClose) {
    const HWND w = frame(100, 100, 200, 120);
    vxwin_run_until_idle();
    // Kept for the whole test: both the return from maximised and the return from minimised must
    // end at exactly this rectangle.
    const RECT normal = window_rect(w);
    const int width = normal.right - normal.left, f = GetSystemMetrics(SM_CXFRAME);
    vxwin_input_click(vxwin_window_point(w, width - f - 26, f + 8), VK_LBUTTON);  // maximise
    vxwin_run_until_idle();
    EXPECT_TRUE(IsZoomed(w));
    RECT r = window_rect(w);
    // A maximised window is larger than the screen by its frame on each side. With a frame of 4
    // and a screen of 1280 it runs from -4 to 1284, which leaves the screen's full width to the
    // client area.
    EXPECT_EQ(r.left, -f);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN) + f) << "the frame hangs off the screen";
    bool maximized_size = false;
    // The log still holds the messages from creation, so the search asks for SIZE_MAXIMIZED and
    // not for just any WM_SIZE.
    for (const Logged& l : log()) maximized_size |= l.hwnd == w && l.msg == WM_SIZE && l.wp == SIZE_MAXIMIZED;
    EXPECT_TRUE(maximized_size);

    vxwin_input_click(vxwin_window_point(w, 100, f + 8), VK_LBUTTON);  // double click on the caption
    // The second click follows with no idle run and no clock advance between, at the same point,
    // so that the two count as a double click.
    vxwin_input_click(vxwin_window_point(w, 100, f + 8), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsZoomed(w));
    r = window_rect(w);
    EXPECT_TRUE(EqualRect(&r, &normal));

    // ShowWindow takes effect before it returns, so the state can be checked without running the
    // message loop.
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    r = window_rect(w);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMINIMIZED));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN)) << "parked at the bottom";
    WINDOWPLACEMENT wp{};
    // The caller has to fill in the structure's length before the call.
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // While the window is an icon its own rectangle is the parked one, and the place to return to
    // is found only in rcNormalPosition.
    EXPECT_TRUE(EqualRect(&wp.rcNormalPosition, &normal));
    ShowWindow(w, SW_RESTORE);
    r = window_rect(w);
    EXPECT_TRUE(EqualRect(&r, &normal));

    // Cleared before the cancelled press as well, so the single WM_CLOSE counted at the end also
    // shows that the cancelled press sent none.
    log().clear();
    // Worked out once and used for both presses, which is valid because the cancelled one leaves
    // the window where it is.
    const POINT close = vxwin_window_point(w, width - f - 8, f + 8);
    vxwin_input_mouse_move(close.x, close.y);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    vxwin_input_mouse_move(close.x - 60, close.y);  // off the button: released there, nothing happens
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_TRUE(IsWindow(w));
    vxwin_input_click(close, VK_LBUTTON);
    vxwin_run_until_idle();
    // The log keeps its entries after the window is destroyed, and the handle serves here only as
    // a value to match.
    EXPECT_EQ(count(w, WM_CLOSE), 1);
    EXPECT_FALSE(IsWindow(w));
}

// A minimised window is its caption, buttons and all: the restore button brings it back with the
// focus, also for a window owned by one that is disabled while it runs.
TEST_F(NonClient, MinimisedWindowsCaptionButtonsAnswer) {
    const HWND owner = frame(0, 0, 300, 200);
    // Without WS_CHILD the window passed as parent becomes the owner. The size here is the outer
    // one, unlike the client size that frame() takes.
    const HWND w = CreateWindowExA(0, "LogWin", "Owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 240, 160, owner,
                                   nullptr, nullptr, nullptr);
    // Disabling the owner sets up what a modal dialog does to the window behind it.
    EnableWindow(owner, FALSE);
    vxwin_run_until_idle();
    const RECT normal = window_rect(w);
    const int f = GetSystemMetrics(SM_CXFRAME);
    vxwin_input_click(vxwin_window_point(w, normal.right - normal.left - f - 42, f + 8), VK_LBUTTON);
    vxwin_run_until_idle();
    // Everything below measures the minimised rectangle, so the test stops here if the window did
    // not minimise.
    ASSERT_TRUE(IsIconic(w));
    const RECT r = window_rect(w);
    // A minimised window has its own width, so the button offsets must be counted from this one
    // and not from the normal rectangle.
    const int width = r.right - r.left;
    struct Case {
        int x;
        LRESULT hit;
    };
    const Case cases[] = {
        {width - f - 8, HTCLOSE}, {width - f - 26, HTMAXBUTTON}, {width - f - 42, HTMINBUTTON}, {width / 3, HTCAPTION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(r.left + c.x, r.top + f + 8)), c.hit) << "at " << c.x;
    // The button that minimised the window still answers HTMINBUTTON, but on a minimised window a
    // click there restores it.
    vxwin_input_click(vxwin_window_point(w, width - f - 42, f + 8), VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsIconic(w));
    const RECT back = window_rect(w);
    EXPECT_TRUE(EqualRect(&back, &normal));
    // Back from its icon, it takes the keys again.
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
}

TEST_F(NonClient, CreatedMaximisedAndClosedByAltF4) {
    // The position and size given here, 10, 10, 300 and 200, are not what is shown at first. They
    // have to be remembered as the normal rectangle, which the restore below checks.
    const HWND w = CreateWindowExA(0, "LogWin", "Frame", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_VISIBLE, 10, 10, 300,
                                   200, nullptr, nullptr, nullptr, nullptr);
    vxwin_run_until_idle();
    EXPECT_TRUE(IsZoomed(w));
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, GetSystemMetrics(SM_CXSCREEN));
    // One WM_SIZE means the window goes straight to its maximised size, without being sized to the
    // normal rectangle first.
    EXPECT_EQ(count(w, WM_SIZE), 1);
    bool maximized = false;
    for (const Logged& l : log()) maximized |= l.msg == WM_SIZE && l.wp == SIZE_MAXIMIZED;
    EXPECT_TRUE(maximized);
    ShowWindow(w, SW_RESTORE);
    RECT r = window_rect(w);
    EXPECT_EQ(r.left, 10) << "restores to where it was created";
    EXPECT_EQ(r.right - r.left, 300);

    // Alt must already be down when F4 arrives and stay down until F4 is up, or the window would
    // see a plain F4.
    vxwin_input_key(VK_MENU, TRUE);
    vxwin_input_key(VK_F4, TRUE);
    vxwin_input_key(VK_F4, FALSE);
    vxwin_input_key(VK_MENU, FALSE);
    vxwin_run_until_idle();
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClient, ScrollBarStateAndVisibility) {
    const HWND w = frame(10, 10, 200, 100, WS_OVERLAPPEDWINDOW);
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 200);
    // Giving the bar a range adds WS_VSCROLL to a window created without it, and the bar then
    // takes its width from the client area.
    EXPECT_TRUE(SetScrollRange(w, SB_VERT, 0, 50, TRUE));
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) << "a range shows the bar";
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    // The return value is the previous position, 0, not the one just set.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 80, TRUE), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 50) << "clamped to the range";
    // Only the page is marked valid, so the zeros in the other fields leave range and position
    // alone. With a maximum of 50 and a page of 20 the last position is 50 - 20 + 1 = 31, and the
    // current 50 is pulled back to it.
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 20, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 31) << "the last page starts at max - page + 1";
    si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(w, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 50);
    EXPECT_EQ(si.nPage, 20u);
    SetScrollRange(w, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) << "an empty range hides it";
    // The same empty range, 0 to 0, but SIF_DISABLENOSCROLL asks for a disabled bar in place of a
    // hidden one.
    si = {sizeof si, SIF_RANGE | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_VSCROLL) << "unless the program keeps it, disabled";
}

TEST_F(NonClient, ScrollBarArrowsAndThumbSendScrollMessages) {
    const HWND w = frame(10, 10, 200, 200, WS_OVERLAPPEDWINDOW | WS_VSCROLL);
    SetScrollRange(w, SB_VERT, 0, 100, TRUE);
    vxwin_run_until_idle();
    const RECT r = window_rect(w);
    const int f = GetSystemMetrics(SM_CXFRAME), sb = GetSystemMetrics(SM_CXVSCROLL);
    // The middle of the vertical bar, which lies between the client area and the right frame.
    const int x = r.right - f - sb / 2;
    const POINT c0 = vxwin_client_point(w, 0, 0);
    const int top = c0.y, bottom = c0.y + 200;
    // Collects the scroll codes sent to this window in order. The code is the low word of wParam;
    // the high word carries the position for the thumb codes.
    auto codes = [&] {
        std::vector<int> out;
        for (const Logged& l : log())
            if (l.hwnd == w && l.msg == WM_VSCROLL) out.push_back(LOWORD(l.wp));
        return out;
    };
    log().clear();
    vxwin_input_click({x, bottom - 4}, VK_LBUTTON);  // the down arrow
    vxwin_run_until_idle();
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL}));

    // Held down, the arrow repeats as the clock goes on.
    log().clear();
    vxwin_input_mouse_move(x, bottom - 4);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    // The press sends one line down at once. A second comes after 200, then four more at steps of
    // 50 up to 400, and the release adds the end code: 1 + 1 + 4 + 1 = 7.
    vxwin_run_for(200 + 50 * 4);
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(codes().size(), 1u + 1u + 4u + 1u) << "first, after the delay, four repeats, end";

    log().clear();
    vxwin_input_click({x, bottom - 40}, VK_LBUTTON);  // the track below the thumb
    vxwin_run_until_idle();
    EXPECT_EQ(codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));

    // The thumb (at the top: position 0) follows the pointer and reports where it ends.
    log().clear();
    // The bar starts with an arrow as tall as the bar is wide, so sb + 4 lands just inside the
    // thumb. The drop point at 100 is halfway down the 200 pixel bar.
    vxwin_input_drag({x, top + sb + 4}, {x, top + 100}, VK_LBUTTON);
    vxwin_run_until_idle();
    const std::vector<int> c = codes();
    // The checks below index the second entry from the end, so too short a list must stop the test
    // here.
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c.front(), SB_THUMBTRACK);
    EXPECT_EQ(c[c.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(c.back(), SB_ENDSCROLL);
    // Starts at -1 so that a missing SB_THUMBPOSITION fails the lower bound. The bounds are loose
    // because the exact value depends on the thumb's length and on rounding.
    int final_pos = -1;
    for (const Logged& l : log())
        if (l.msg == WM_VSCROLL && LOWORD(l.wp) == SB_THUMBPOSITION) final_pos = HIWORD(l.wp);
    EXPECT_GT(final_pos, 40);
    EXPECT_LT(final_pos, 60);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0) << "the program sets the position itself";
}

TEST_F(NonClient, MetricsAndAdjustWindowRectAgree) {
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXSIZE), 18);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    const DWORD styles[] = {WS_OVERLAPPEDWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_POPUP | WS_BORDER, WS_POPUP};
    for (DWORD style : styles) {
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (DWORD ex : {0u, static_cast<DWORD>(WS_EX_CLIENTEDGE), static_cast<DWORD>(WS_EX_TOOLWINDOW)}) {
            // The wanted client area, 200 by 100 at (50, 60). AdjustWindowRectEx grows it to an
            // outer rectangle, and a window created from that must have exactly this client area
            // again, in size and in place. The windows are not made visible, since only their
            // geometry matters.
            RECT r{50, 60, 250, 160};
            AdjustWindowRectEx(&r, style, FALSE, ex);
            const HWND w = CreateWindowExA(ex, "LogWin", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                           nullptr, nullptr, nullptr, nullptr);
            RECT cr;
            GetClientRect(w, &cr);
            POINT o{0, 0};
            ClientToScreen(w, &o);
            EXPECT_EQ(cr.right, 200) << std::hex << style << " " << ex;
            EXPECT_EQ(cr.bottom, 100) << std::hex << style << " " << ex;
            EXPECT_EQ(o.x, 50);
            EXPECT_EQ(o.y, 60);
            DestroyWindow(w);
        }
    }
}

}  // namespace
