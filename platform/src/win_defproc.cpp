// DefWindowProc: the default handling of the messages windows rely on, with moving and sizing
// by caption and frame and the caption buttons.
#include <algorithm>
#include <cstdlib>

#include "vxwin/errors.h"
#include "vxwin/strings.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// ---- the mouse wheel

// ---- moving and sizing

class MoveSizeTracker : public Tracker {
public:
    // Kept as a handle and looked up again after messages are sent, because a handler may destroy
    // the window in the middle of the drag.
    HWND hwnd = nullptr;
    int edge = 0;  // 0: move; else WMSZ_
    // Where the pointer was when the drag began, in screen coordinates; follow() measures from
    // here.
    POINT start{0, 0};
    RECT orig{0, 0, 0, 0};  // parent client coordinates
    // Asked for once when the drag starts, so the size limits stay the same throughout it.
    MINMAXINFO mmi{};

    // Returns true while the drag goes on and false once it is over. The release of the left
    // button still moves the window to its last point; a right button ends the drag where the
    // window stands, without going back to orig.
    bool mouse(UINT msg, POINT pt) override {
        Window* w = window_ref(hwnd).get();
        if (!w) return false;
        if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) follow(w, pt);
        if (msg != WM_LBUTTONUP && msg != WM_RBUTTONDOWN && msg != WM_RBUTTONUP) return true;
        // follow() sends messages, so the window may be gone by now and is looked up afresh.
        if ((w = window_ref(hwnd).get())) send(w, WM_EXITSIZEMOVE, 0, 0);
        return false;
    }

    // Puts back the rectangle from before the drag. Position and size are both restored, since
    // either may have changed, and WM_EXITSIZEMOVE still pairs with the WM_ENTERSIZEMOVE sent at
    // the start.
    void cancel() override {
        if (Window* w = window_ref(hwnd).get()) {
            set_window_pos(w, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            if ((w = window_ref(hwnd).get())) send(w, WM_EXITSIZEMOVE, 0, 0);
        }
    }

private:
    // Works from orig and the whole distance since start, not from the last step, so clamping and
    // changes made by the program do not pile up from one mouse move to the next.
    void follow(Window* w, POINT pt) {
        const int dx = pt.x - start.x, dy = pt.y - start.y;
        RECT r = orig;
        if (!edge) {
            OffsetRect(&r, dx, dy);
        } else {
            const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
            const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
            const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
            const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
            const int min_w = mmi.ptMinTrackSize.x, max_w = mmi.ptMaxTrackSize.x;
            const int min_h = mmi.ptMinTrackSize.y, max_h = mmi.ptMaxTrackSize.y;
            // The opposite edge stays put and the limits are turned into bounds for the moving
            // one. With orig 100 to 300, a minimum of 120 and a maximum of 500, dragging the left
            // edge by 150 asks for 250 but is held to 180 (300 - 120), which leaves a width of
            // 120.
            if (left) r.left = std::clamp<int>(orig.left + dx, orig.right - max_w, orig.right - min_w);
            if (right) r.right = std::clamp<int>(orig.right + dx, orig.left + min_w, orig.left + max_w);
            if (top) r.top = std::clamp<int>(orig.top + dy, orig.bottom - max_h, orig.bottom - min_h);
            if (bottom) r.bottom = std::clamp<int>(orig.bottom + dy, orig.top + min_h, orig.top + max_h);
        }
        // WM_MOVING and WM_SIZING speak of screen coordinates.
        POINT o{0, 0};
        // The rectangle of a top-level window is in screen coordinates already, so its offset
        // stays 0; a child's is shifted by its parent's client origin and shifted back after the
        // message.
        if (!is_top_level(w)) o = client_origin_screen(w->parent);
        OffsetRect(&r, o.x, o.y);
        // The program gets a pointer to r and may alter it; what it leaves there is what the
        // window is set to below.
        send(w, edge ? WM_SIZING : WM_MOVING, edge, reinterpret_cast<LPARAM>(&r));
        if (!(w = window_ref(hwnd).get())) return;
        OffsetRect(&r, -o.x, -o.y);
        // A plain move carries SWP_NOSIZE, so a WM_MOVING handler can change the place but not the
        // size.
        set_window_pos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE | (edge ? 0 : SWP_NOSIZE));
        // Paints at once, so that the contents keep up with the drag.
        if ((w = window_ref(hwnd).get())) UpdateWindow(hwnd);
    }
};

// Taken together, the two tests let a maximized window do neither, a minimized one move but not
// size, and a normal one size when it has WS_THICKFRAME. An edge of 0 means a move.
void start_move_size(Window* w, int edge, LPARAM lp) {
    if (w->maximized() || (edge && !(w->style & WS_THICKFRAME) && !w->minimized())) return;
    if (w->minimized() && edge) return;
    RECT r = w->rect;
    bool any = false;
    // A hook that returns nonzero forbids the move. It sees a copy of the rectangle; changes to it
    // are not taken over, as orig is read from the window again.
    if (call_hooks(WH_CBT, HCBT_MOVESIZE, reinterpret_cast<WPARAM>(w->handle), reinterpret_cast<LPARAM>(&r), &any))
        return;
    auto t = std::make_unique<MoveSizeTracker>();
    t->owner = w;
    t->hwnd = w->handle;
    t->edge = edge;
    t->start = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    t->orig = w->rect;
    t->mmi = get_min_max_info(w);
    send(w, WM_ENTERSIZEMOVE, 0, 0);
    // The WM_ENTERSIZEMOVE handler may have destroyed the window, in which case the tracker is
    // dropped here.
    if (IsWindow(t->hwnd)) start_tracking(std::move(t));
}

// ---- caption buttons

class CaptionButtonTracker : public Tracker {
public:
    HWND hwnd = nullptr;
    int hit = 0;
    // Starts true to agree with the draw(true) that track_caption_button makes before tracking
    // begins; mouse() redraws when this changes.
    bool pressed = true;

    void draw(bool down) {
        Window* w = window_ref(hwnd).get();
        if (!w || !really_visible(w)) return;
        const HDC hdc = GetWindowDC(hwnd);
        // The alternative picture is for a button that would now restore: maximize on a maximized
        // window, minimize on a minimized one. The close button has none.
        const bool alt = hit == HTMAXBUTTON ? w->maximized() : hit == HTMINBUTTON && w->minimized();
        draw_caption_button(hdc, caption_button_rect(w, hit), hit, down, false, alt);
        ReleaseDC(hwnd, hdc);
    }

    bool mouse(UINT msg, POINT pt) override {
        Window* w = window_ref(hwnd).get();
        if (!w) return false;
        // The button's rectangle is relative to the window and the pointer is in screen
        // coordinates, so it is shifted by the window's place on the screen.
        RECT b = caption_button_rect(w, hit);
        const RECT wr = window_rect_screen(w);
        OffsetRect(&b, wr.left, wr.top);
        const bool inside = PtInRect(&b, pt);
        if (inside != pressed) draw(pressed = inside);
        if (msg != WM_LBUTTONUP) return true;
        // Letting go outside the button does nothing: it was already drawn up when the pointer
        // left. Inside, it is drawn up before the command is sent, because the command may destroy
        // the window.
        if (inside) {
            draw(false);
            WPARAM cmd = SC_CLOSE;
            if (hit == HTMAXBUTTON) cmd = w->maximized() ? SC_RESTORE : SC_MAXIMIZE;
            if (hit == HTMINBUTTON) cmd = w->minimized() ? SC_RESTORE : SC_MINIMIZE;
            SendMessageA(hwnd, WM_SYSCOMMAND, cmd, MAKELPARAM(pt.x, pt.y));
        }
        return false;
    }

    // Lifts the button without sending its command.
    void cancel() override { draw(false); }
};

void track_caption_button(Window* w, int hit) {
    // The close button is switched off by the class, the other two by the lack of their style bit
    // on the window. A press on a disabled one starts no tracking.
    const bool disabled = hit == HTCLOSE       ? (w->cls->style & CS_NOCLOSE) != 0
                          : hit == HTMAXBUTTON ? !(w->style & WS_MAXIMIZEBOX)
                                               : !(w->style & WS_MINIMIZEBOX);
    if (disabled) return;
    auto t = std::make_unique<CaptionButtonTracker>();
    t->owner = w;
    t->hwnd = w->handle;
    t->hit = hit;
    t->draw(true);
    start_tracking(std::move(t));
}

// ---- default message handling

bool g_alt_alone = false;  // Alt went down and up with no key between: the menu bar's turn

Window* root_of(Window* w) { return top_level_of(w); }

void syscommand(Window* w, WPARAM wp, LPARAM lp) {
    bool any = false;
    // A hook returning nonzero stops the command before it has any effect.
    if (call_hooks(WH_CBT, HCBT_SYSCOMMAND, wp, lp, &any)) return;
    const HWND h = w->handle;
    // The low four bits carry a detail and must be masked off to find the command: SC_MOVE +
    // HTCAPTION is 0xF012, which gives SC_MOVE (0xF010) and the detail 2.
    switch (wp & 0xFFF0) {
        case SC_CLOSE:
            // Sends WM_CLOSE and does not destroy the window itself, so the program can ask the
            // user or refuse.
            if (!(w->cls->style & CS_NOCLOSE)) send(w, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
        case SC_MOVE:
            // With no detail in the low bits there is no mouse drag to follow, and the command
            // does nothing. For SC_SIZE the detail is the WMSZ_ edge.
            if (wp & 0xF) start_move_size(w, 0, lp);
            break;
        case SC_SIZE:
            if (wp & 0xF) start_move_size(w, static_cast<int>(wp & 0xF), lp);
            break;
        case SC_VSCROLL:
        case SC_HSCROLL:
            track_window_scroll_bar(w, (wp & 0xFFF0) == SC_VSCROLL ? SB_VERT : SB_HORZ,
                                    {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            break;
        case SC_MOUSEMENU:
        case SC_KEYMENU:
            // The menu code hooks itself in here; while no hook is set, the menu commands are
            // ignored.
            if (menu_hooks().syscommand) menu_hooks().syscommand(w, wp, lp);
            break;
    }
}

// Turns a press on the frame into WM_SYSCOMMAND, sent to the window so that its own procedure can
// act first. The caption buttons differ: they are tracked, and send their command on release.
void nc_button_down(Window* w, WPARAM hit, LPARAM lp) {
    switch (hit) {
        case HTCAPTION: send(w, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lp); break;
        case HTSYSMENU: send(w, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lp); break;
        case HTMENU: send(w, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lp); break;
        case HTVSCROLL: send(w, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lp); break;
        case HTHSCROLL: send(w, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lp); break;
        case HTMINBUTTON:
        case HTMAXBUTTON:
        case HTCLOSE: track_caption_button(w, static_cast<int>(hit)); break;
        case HTGROWBOX: send(w, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lp); break;
        default:
            // The HT codes of the border and the WMSZ_ codes run in the same order, so a shift
            // converts them: HTTOPLEFT is 13, and 13 - 10 + 1 = 4 is WMSZ_TOPLEFT.
            if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) send(w, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lp);
    }
}

bool set_cursor(Window* w, WPARAM wp, LPARAM lp) {
    // The cast to SHORT brings back the sign: HTERROR is -2 and arrives as 0xFFFE.
    const int hit = static_cast<SHORT>(LOWORD(lp));
    const UINT msg = HIWORD(lp);
    // The parent gets the first say and a nonzero answer settles it, except on the sizing border,
    // where the child shows its own arrows.
    if (w->is_child() && (hit < HTLEFT || hit > HTBOTTOMRIGHT) && w->parent != desktop_window() &&
        send(w->parent, WM_SETCURSOR, wp, lp))
        return true;
    LPCSTR cursor = IDC_ARROW;
    switch (hit) {
        case HTERROR:
            if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) MessageBeep(0);
            return false;
        case HTCLIENT: {
            // The class cursor of the window under the pointer (which may be a child of w).
            Window* under = window_ref(reinterpret_cast<HWND>(wp)).get();
            if (!under) under = w;
            // A class without a cursor leaves the choice to the program, so the shape is not
            // touched.
            if (!under->cls->cursor) return false;
            SetCursor(under->cls->cursor);
            return true;
        }
        case HTLEFT:
        case HTRIGHT: cursor = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: cursor = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
        case HTGROWBOX: cursor = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: cursor = IDC_SIZENESW; break;
    }
    // Hits with no case of their own, such as the caption, end up with the arrow.
    SetCursor(LoadCursorA(nullptr, cursor));
    return true;
}

// Sets the text colours on the DC and returns the brush for the background. That is a system
// brush, which the caller must not delete.
LRESULT ctl_color(UINT msg, HDC hdc) {
    int back = COLOR_3DFACE;
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) back = COLOR_WINDOW;
    if (msg == WM_CTLCOLORSCROLLBAR) back = COLOR_SCROLLBAR;
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    // Scroll bars alone get a text background that differs from their brush.
    SetBkColor(hdc, GetSysColor(back == COLOR_SCROLLBAR ? COLOR_WINDOW : back));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(back));
}

void redraw_caption(Window* w) {
    // Draws straight away and skips windows that cannot be seen or have no caption, so callers
    // need not check first.
    if (!really_visible(w) || !has_caption(w->style)) return;
    const HDC hdc = GetWindowDC(w->handle);
    draw_caption(w, hdc);
    ReleaseDC(w->handle, hdc);
}

}  // namespace

// Part notches the same way add up until they make a whole one; the system says how many lines
// one scrolls. Away from the user is up (or left).
bool wheel_scroll(HWND h, WPARAM wp, bool always) {
    const Window* w = window_from_handle(h);
    if (!w) return false;
    // Shift turns the wheel sideways, unless always is set; then the scrolling is vertical and the
    // window needs no scroll bar style.
    const bool sideways = !always && (LOWORD(wp) & MK_SHIFT) != 0;
    if (!always && !(w->style & (sideways ? WS_HSCROLL : WS_VSCROLL))) return false;
    // Shared by all windows, as the remainder belongs to the last one scrolled; another window or
    // a change of direction starts again from 0.
    static HWND last = nullptr;
    static int carry = 0;
    const int delta = static_cast<SHORT>(HIWORD(wp));
    if (last != h || (carry < 0) != (delta < 0)) carry = 0;
    last = h;
    carry += delta;
    // With WHEEL_DELTA at 120, three turns of 50 add up to 50, 100 and 150: the third makes one
    // notch and leaves 30 in carry. Division rounds toward zero, so the other direction works
    // alike.
    const int notches = carry / WHEEL_DELTA;
    carry -= notches * WHEEL_DELTA;
    // The value used if the system call does not fill in its own.
    UINT per_notch = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &per_notch, 0);
    const UINT msg = sideways ? WM_HSCROLL : WM_VSCROLL;
    // SB_LINEUP and SB_LINEDOWN have the same values as SB_LINELEFT and SB_LINERIGHT, so they
    // serve WM_HSCROLL too.
    const WPARAM step = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    // Two notches at 3 lines make 6 messages. The window is checked before each, since a handler
    // may destroy it.
    for (int i = 0, n = std::abs(notches) * static_cast<int>(per_notch); i < n && IsWindow(h); ++i)
        SendMessageA(h, msg, step, 0);
    if (notches && IsWindow(h)) SendMessageA(h, msg, SB_ENDSCROLL, 0);
    // True even when the turn made no whole notch, so that DefWindowProcA does not pass the
    // message on to the parent as well.
    return true;
}

}  // namespace vxwin::win

using namespace vxwin::win;

// Messages without a case return 0, as does a handle that belongs to no window. Cases that send
// messages must not rely on w afterwards without looking it up again.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    switch (Msg) {
        case WM_NCCREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // A resource number in lpszName is no text and is left alone. Returning TRUE lets the
            // creation go on.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            // Both forms turn a window rectangle into the client rectangle in place; with wParam
            // set it is the first of the three in the structure.
            if (wParam) {
                auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                p->rgrc[0] = default_client_rect(w, p->rgrc[0]);
            } else if (lParam) {
                auto* r = reinterpret_cast<RECT*>(lParam);
                *r = default_client_rect(w, *r);
            }
            return 0;
        }
        case WM_NCHITTEST: return default_hit_test(w, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_NCPAINT: {
            if (!really_visible(w)) return 0;
            const HDC hdc = GetWindowDC(hWnd);
            draw_non_client(w, hdc);
            ReleaseDC(hWnd, hdc);
            return 0;
        }
        case WM_NCACTIVATE:
            w->nc_active = wParam != 0;
            redraw_caption(w);
            return TRUE;
        case WM_ACTIVATE:
            // A nonzero high word means the window is minimized, and then it does not take the
            // focus.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) set_focus(w);
            return 0;
        case WM_MOUSEACTIVATE:
            if (w->is_child() && w->parent != desktop_window()) {
                // The parent may decide; an answer of 0 counts as no decision and the window is
                // activated.
                const LRESULT r = send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return MA_ACTIVATE;
        case WM_SETCURSOR: return set_cursor(w, wParam, lParam);
        case WM_ERASEBKGND: {
            const HBRUSH b = w->cls->background;
            // Returning 0 tells the caller that the background was not erased.
            if (!b) return 0;
            RECT r;
            GetClientRect(hWnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, b);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // An empty paint marks the window as valid; without it WM_PAINT would keep coming
            // back.
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            return 0;
        }
        case WM_CLOSE: DestroyWindow(hWnd); return 0;
        case WM_SYSCOMMAND: syscommand(w, wParam, lParam); return 0;
        case WM_NCLBUTTONDOWN: nc_button_down(w, wParam, lParam); return 0;
        case WM_NCLBUTTONDBLCLK:
            // A double click on the caption restores a minimized or maximized window and maximizes
            // a normal one. Without WS_MAXIMIZEBOX it works just for a minimized window.
            if (wParam == HTCAPTION && (w->minimized() || (w->style & WS_MAXIMIZEBOX)))
                send(w, WM_SYSCOMMAND, (w->minimized() || w->maximized()) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            else if (wParam == HTSYSMENU)
                send(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
            else if (wParam == HTVSCROLL || wParam == HTHSCROLL || wParam == HTMINBUTTON || wParam == HTMAXBUTTON ||
                     wParam == HTCLOSE || wParam == HTMENU)
                nc_button_down(w, wParam, lParam);  // the second click counts as a click of its own
            return 0;
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // WM_CONTEXTMENU speaks of screen coordinates. WM_RBUTTONUP gives client ones, while
            // WM_NCRBUTTONUP below needs no conversion.
            ClientToScreen(hWnd, &p);
            send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(p.x, p.y));
            return 0;
        }
        case WM_NCRBUTTONUP:
            send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), lParam);
            return 0;
        case WM_MOUSEWHEEL:
            // What the window cannot scroll falls through to be passed to its parent, still as
            // WM_MOUSEWHEEL because Msg is forwarded.
            if (wheel_scroll(hWnd, wParam)) return 0;
            [[fallthrough]];
        case WM_CONTEXTMENU:
            if (w->is_child() && w->parent != desktop_window()) return send(w->parent, Msg, wParam, lParam);
            return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* p = reinterpret_cast<WINDOWPOS*>(lParam);
            // Size limits apply to windows with a sizing frame and to those that are neither popup
            // nor child, and not while minimized or maximized.
            if (((w->style & WS_THICKFRAME) || !(w->style & (WS_POPUP | WS_CHILD))) && !(p->flags & SWP_NOSIZE) &&
                !w->minimized() && !w->maximized()) {
                const MINMAXINFO mmi = get_min_max_info(w);
                // std::clamp needs its lower bound no greater than the upper, hence the std::min:
                // a minimum of 112 against a maximum of 80 gives 80 for both.
                p->cx = std::clamp<int>(p->cx, std::min(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
                p->cy = std::clamp<int>(p->cy, std::min(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGED: {
            const auto* p = reinterpret_cast<const WINDOWPOS*>(lParam);
            // WM_MOVE and WM_SIZE originate here, so a program that handles WM_WINDOWPOSCHANGED
            // without passing it on does not get them from this code.
            if (!(p->flags & SWP_NOCLIENTMOVE)) send(w, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
            // The WM_MOVE handler may have destroyed the window, so it is looked up again.
            if (!(p->flags & SWP_NOCLIENTSIZE) && (w = window_from_handle(hWnd))) {
                const WPARAM type = w->minimized() ? SIZE_MINIMIZED : w->maximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
                w->size_sent = true;
                send(w, WM_SIZE, type, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
            }
            return 0;
        }
        case WM_GETTEXT: {
            if (!wParam || !lParam) return 0;
            auto* out = reinterpret_cast<char*>(lParam);
            // wParam counts the terminator: "Hello" with room for 4 gives "Hel" and returns 3. The
            // test for 0 above keeps wParam - 1 from wrapping around.
            const size_t n = std::min<size_t>(w->text.size(), wParam - 1);
            std::copy_n(w->text.data(), n, out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
        case WM_SETTEXT:
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            redraw_caption(w);
            return TRUE;
        case WM_SETREDRAW:
            // Flips the style bit directly, without ShowWindow, and asks for no repaint; the
            // window DCs are then refreshed to match.
            if (wParam) w->style |= WS_VISIBLE;
            else w->style &= ~WS_VISIBLE;
            refresh_window_dcs();
            return 0;
        case WM_CANCELMODE:
            if (tracking_active()) end_tracking(true);
            // The capture is let go just when this window holds it, so another window's is left
            // alone.
            if (capture_window() == w) release_capture();
            return 0;
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN: return TRUE;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: return ctl_color(Msg, reinterpret_cast<HDC>(wParam));
        case WM_SYSKEYDOWN:
            if (wParam == VK_MENU) {
                // Bit 30 is set when the key was already down, so the repeats of a held Alt do not
                // arm the flag again after another key cleared it.
                if (!(lParam & (LPARAM(1) << 30))) g_alt_alone = true;
                return 0;
            }
            g_alt_alone = false;
            if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN))
                if (Window* r = root_of(w)) send(r, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_KEYDOWN: g_alt_alone = false; return 0;
        case WM_SYSKEYUP:
            // Alt opens the menu bar on release, since only then is it known that no other key
            // came between; F10 does so without that condition.
            if ((wParam == VK_MENU && g_alt_alone && alt_released_alone()) || wParam == VK_F10)
                if (Window* r = root_of(w)) send(r, WM_SYSCOMMAND, SC_KEYMENU, 0);
            g_alt_alone = false;
            return 0;
        case WM_SYSCHAR:
            g_alt_alone = false;
            // Alt with a character goes to the menu as its mnemonic. Tab and Escape are left out.
            if ((HIWORD(lParam) & KF_ALTDOWN) && wParam && wParam != '\t' && wParam != 0x1b)
                if (Window* r = root_of(w)) send(r, WM_SYSCOMMAND, SC_KEYMENU, wParam);
            return 0;
        case WM_GETICON: return reinterpret_cast<LRESULT>(wParam ? w->icon_big : w->icon_small);
        case WM_SETICON: {
            HICON& slot = wParam ? w->icon_big : w->icon_small;
            // The former icon is returned and not destroyed.
            const HICON old = slot;
            slot = reinterpret_cast<HICON>(lParam);
            redraw_caption(w);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w->cls->icon);
        case WM_VKEYTOITEM:
        // For a list box, -1 means that it should do its own default action for the key.
        case WM_CHARTOITEM: return -1;
    }
    return 0;
}
