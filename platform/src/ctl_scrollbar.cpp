// The "SCROLLBAR" control: horizontal and vertical bars drawn and followed by the same code as
// window scroll bars, sending WM_HSCROLL / WM_VSCROLL to the parent with the control as lParam.
// SetScrollInfo and friends reach it through the SBM_ messages (SB_CTL).
#include <algorithm>

#include "ctl_internal.h"

namespace vxwin::ctl {
namespace {

// Holds the range, page and position of one scroll bar window and turns its messages into changes
// of that state or into scroll messages for the parent. The SBM_ messages set the values and end
// in clamp_pos, so the position stays within reach. Keys do not move the thumb themselves: the
// parent gets the request and has to set the new position. Mouse presses go to
// win::track_scroll_bar, which reaches the state through callbacks.
struct Bar {
    win::ScrollBarInfo info;
    // The part shown as pressed, set by the tracking callback and passed on to the drawing code.
    win::ScrollPart pressed = win::ScrollPart::None;
    bool focus = false;
};

// SBS_HORZ is 0 and cannot be tested, so a bar without SBS_VERT is horizontal.
bool vertical(HWND h) { return (GetWindowLongA(h, GWL_STYLE) & SBS_VERT) != 0; }

// The last position is the one where the page touches the end of the range: 0 to 99 with a page of
// 10 stops at 90, and without a page at 99.
void clamp_pos(win::ScrollBarInfo& i) {
    const int top = i.page ? i.max - static_cast<int>(i.page) + 1 : i.max;
    // If the page exceeds the range, as when SBM_SETRANGE shrinks it to 0 to 9 under a page of 20,
    // top is -10. Taking at least min keeps the bounds in order and pins the position to min.
    i.pos = std::clamp(i.pos, i.min, std::max(i.min, top));
}

void paint(HWND h, HDC hdc, Bar& b) {
    RECT r;
    GetClientRect(h, &r);
    parent_brush(h, hdc, WM_CTLCOLORSCROLLBAR);
    win::draw_scroll_bar(hdc, r, vertical(h), b.info, IsWindowEnabled(h) != 0, b.pressed);
}

// Changes just the fields named in fMask and returns the resulting position. The range comes first
// because it limits the page, and the position is clamped last against both.
LRESULT set_info(HWND h, Bar& b, const SCROLLINFO* si, bool redraw) {
    if (!si) return 0;
    win::ScrollBarInfo& i = b.info;
    if (si->fMask & SIF_RANGE) i.min = si->nMin, i.max = std::max(si->nMin, si->nMax);
    // At most the number of positions in the range: a page of 500 over 0 to 99 becomes 100.
    if (si->fMask & SIF_PAGE) i.page = std::min<UINT>(si->nPage, static_cast<UINT>(i.max - i.min + 1));
    if (si->fMask & SIF_POS) i.pos = si->nPos;
    clamp_pos(i);
    if (redraw) InvalidateRect(h, nullptr, TRUE);
    return i.pos;
}

LRESULT CALLBACK bar_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Bar* b = state_for<Bar>(h, msg);
    if (!b) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_NCDESTROY:
            detach<Bar>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *b); }); return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS: b->focus = true; return 0;
        case WM_KILLFOCUS: b->focus = false; return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!IsWindowEnabled(h)) return 0;
            if (GetWindowLongA(h, GWL_STYLE) & WS_TABSTOP) SetFocus(h);
            POINT start{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(h, &start);
            Window* parent = win::window_from_handle(GetParent(h));
            if (!parent) return 0;
            // The callbacks capture the window handle instead of b, because a handler run during
            // tracking may destroy the control. They look the state up again on each call and do
            // without it when the window is gone.
            win::track_scroll_bar(
                parent, h, vertical(h), start,
                [h] {
                    RECT r{0, 0, 0, 0};
                    GetWindowRect(h, &r);
                    return r;
                },
                [h]() -> win::ScrollBarInfo* {
                    Bar* s = IsWindow(h) ? state<Bar>(h) : nullptr;
                    return s ? &s->info : nullptr;
                },
                [h](win::ScrollPart part) {
                    if (Bar* s = IsWindow(h) ? state<Bar>(h) : nullptr) {
                        s->pressed = part;
                        InvalidateRect(h, nullptr, FALSE);
                        // Paints at once, so the pressed look does not wait for the message queue.
                        UpdateWindow(h);
                    }
                });
            return 0;
        }
        case WM_KEYDOWN: {
            const bool v = vertical(h);
            // Arrow keys across the bar's direction leave -1 and are ignored, while the paging and
            // end keys work for both directions.
            int code = -1;
            switch (wp) {
                case VK_UP: code = v ? SB_LINEUP : -1; break;
                case VK_LEFT: code = v ? -1 : SB_LINELEFT; break;
                case VK_DOWN: code = v ? SB_LINEDOWN : -1; break;
                case VK_RIGHT: code = v ? -1 : SB_LINERIGHT; break;
                case VK_PRIOR: code = SB_PAGEUP; break;
                case VK_NEXT: code = SB_PAGEDOWN; break;
                case VK_HOME: code = SB_TOP; break;
                case VK_END: code = SB_BOTTOM; break;
            }
            if (code < 0) return 0;
            const UINT m = v ? WM_VSCROLL : WM_HSCROLL;
            SendMessageA(GetParent(h), m, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(h));
            // Marks the end of the action, so a parent that waits for SB_ENDSCROLL before
            // finishing its update works with keys too.
            SendMessageA(GetParent(h), m, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
            return 0;
        }
        case SBM_SETPOS: {
            // Saved before the change, since the message returns the previous position.
            const int old = b->info.pos;
            b->info.pos = static_cast<int>(wp);
            clamp_pos(b->info);
            if (lp) InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case SBM_GETPOS: return b->info.pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int old = b->info.pos;
            b->info.min = static_cast<int>(wp);
            b->info.max = std::max(static_cast<int>(wp), static_cast<int>(lp));
            // The page is not adjusted here; clamp_pos copes with one that is now larger than the
            // range.
            clamp_pos(b->info);
            if (msg == SBM_SETRANGEREDRAW) InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case SBM_GETRANGE:
            if (wp) *reinterpret_cast<INT*>(wp) = b->info.min;
            if (lp) *reinterpret_cast<INT*>(lp) = b->info.max;
            return 0;
        case SBM_ENABLE_ARROWS:
            b->info.disabled = static_cast<UINT>(wp);
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case SBM_SETSCROLLINFO: return set_info(h, *b, reinterpret_cast<const SCROLLINFO*>(lp), wp != 0);
        case SBM_GETSCROLLINFO: {
            auto* si = reinterpret_cast<SCROLLINFO*>(lp);
            if (!si) return FALSE;
            if (si->fMask & SIF_RANGE) si->nMin = b->info.min, si->nMax = b->info.max;
            if (si->fMask & SIF_PAGE) si->nPage = b->info.page;
            if (si->fMask & SIF_POS) si->nPos = b->info.pos;
            // During a drag this is the thumb's present place, which may differ from pos until the
            // parent accepts it.
            if (si->fMask & SIF_TRACKPOS) si->nTrackPos = b->info.tracking ? b->info.track_pos : b->info.pos;
            return TRUE;
        }
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// With CS_DBLCLKS a quick second press arrives as WM_LBUTTONDBLCLK, which bar_proc treats like a
// first one.
void register_scrollbar() { register_control("SCROLLBAR", bar_proc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace vxwin::ctl
