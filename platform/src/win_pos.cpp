// Window geometry: positions and sizes, z-order, showing and hiding, minimising and maximising,
// visible regions and coordinate mapping.
#include <algorithm>

#include "vxwin/errors.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

RECT offset(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

// Follows the whole owner chain, so a dialog owned by a dialog owned by `owner` counts too. A
// window does not count as owned by itself.
bool owned_by(const Window* w, const Window* owner) {
    for (const Window* o = w->owner; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// Moves w within its parent's `children`, which runs from front (index 0) to back; visible_region
// relies on that order when it looks for covering siblings. The topmost style bit is kept in step
// for the three special values that change it. w must have a parent.
void reorder(Window* w, HWND after) {
    auto& list = w->parent->children;
    // w is taken out first, so the positions below are worked out among the other siblings.
    // Passing w's own handle as `after` then finds nothing and falls back to the front.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    // The foremost place w may take: index 0 for a topmost window, otherwise just behind the
    // leading run of topmost ones. With [T1, T2, A, B], where T1 and T2 are topmost, a plain
    // window goes in at index 2.
    auto front = [&] {
        auto pos = list.begin();
        if (!(w->ex_style & WS_EX_TOPMOST))
            while (pos != list.end() && ((*pos)->ex_style & WS_EX_TOPMOST)) ++pos;
        return pos;
    };
    if (after == HWND_TOPMOST) {
        w->ex_style |= WS_EX_TOPMOST;
        list.insert(list.begin(), w);
    } else if (after == HWND_NOTOPMOST) {
        w->ex_style &= ~WS_EX_TOPMOST;
        list.insert(front(), w);
    } else if (after == HWND_BOTTOM) {
        w->ex_style &= ~WS_EX_TOPMOST;
        list.push_back(w);
    } else {
        // HWND_TOP is null, so it skips the search and ends at front(), as does a handle that is
        // not among the siblings.
        auto it = after ? std::find_if(list.begin(), list.end(), [&](Window* s) { return s->handle == after; })
                        : list.end();
        if (it != list.end()) list.insert(it + 1, w);
        else list.insert(front(), w);
    }
    // Owned windows stay in front of their owner.
    if (is_top_level(w)) {
        // Owned windows found behind w are lifted out and put directly before it in their old
        // relative order; those already in front stay where they are. [w, A, o1, B, o2] becomes
        // [o1, o2, w, A, B].
        std::vector<Window*> owned;
        auto self = std::find(list.begin(), list.end(), w);
        for (auto it = self + 1; it != list.end();)
            if (owned_by(*it, w)) owned.push_back(*it), it = list.erase(it);
            else ++it;
        self = std::find(list.begin(), list.end(), w);
        list.insert(self, owned.begin(), owned.end());
    }
}

// Where the next minimised child of parent goes: rows of slots from the bottom-left corner.
POINT icon_slot(Window* w) {
    const int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
    // A parent without a parent of its own is the desktop, whose size is taken from desktop()
    // instead of a client rectangle.
    const RECT pc = w->parent->parent ? w->parent->client : RECT{0, 0, desktop().width, desktop().height};
    const int width = pc.right - pc.left, height = pc.bottom - pc.top;
    // At least one column, even when the parent is narrower than an icon; zero here would make the
    // divisions below fail.
    const int per_row = std::max(1, width / cx);
    for (int slot = 0;; ++slot) {
        // With 4 slots a row, icons of 160 by 30 and a height of 600, slot 5 is the second place
        // in the second row up: x = 160, y = 600 - 2 * 30 = 540.
        const POINT p{(slot % per_row) * cx, height - (slot / per_row + 1) * cy};
        bool taken = false;
        // A slot is taken only when a minimised sibling sits exactly on its corner, so an icon
        // that has been moved away frees its slot for the next one.
        for (Window* s : w->parent->children)
            if (s != w && s->minimized() && s->rect.left == p.x && s->rect.top == p.y) taken = true;
        // The bound ends the search in a crowded parent; the slot is then returned even if another
        // icon is there.
        if (!taken || slot > 1000) return p;
    }
}

// Asks the window through get_min_max_info, so its message handler runs here and callers must
// check afterwards that the window still exists. The result is in the parent's client coordinates.
RECT maximized_rect(Window* w) {
    const MINMAXINFO mmi = get_min_max_info(w);
    return {mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
            mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// Run after w has lost WS_VISIBLE. If the focus is on w or anywhere below it, it moves to the
// parent for a child window and is cleared otherwise; if w was active, another window is
// activated.
void hidden_focus_and_activation(Window* w) {
    for (Window* f = focus_window(); f; f = f->parent)
        if (f == w) {
            set_focus(w->is_child() && w->parent != desktop_window() ? w->parent : nullptr);
            break;
        }
    if (active_window() == w) activate_other(w);
}

}  // namespace

// `rect` is stored relative to the parent's client area. For a child of the desktop that already
// means screen coordinates, so only deeper windows need the parent's origin added.
RECT window_rect_screen(const Window* w) {
    RECT r = w->rect;
    if (w->parent && w->parent->parent) {
        const POINT o = client_origin_screen(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

// Each `client` is relative to the client area of the window above, so the origins add up along
// the chain, leaving out the desktop. A client area at x = 10 inside a parent whose client area
// starts at x = 100 gives 110.
POINT client_origin_screen(const Window* w) {
    POINT p{w->client.left, w->client.top};
    for (const Window* a = w->parent; a && a->parent; a = a->parent) p.x += a->client.left, p.y += a->client.top;
    return p;
}

RECT client_rect_screen(const Window* w) {
    const POINT o = client_origin_screen(w);
    return {o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

RECT window_local_rect(const Window* w) { return {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top}; }

// Both rectangles are relative to the parent, so subtracting the window's corner leaves the client
// area measured from the window's own top left, as needed to turn window coordinates into client
// ones.
RECT client_in_window(const Window* w) { return offset(w->client, -w->rect.left, -w->rect.top); }

// Works in screen coordinates: the window or client rectangle is clipped to the screen and to each
// ancestor's client area, then everything in front is cut out. The result is empty when w is not
// really visible or lies outside all that.
Region visible_region(const Window* w, bool client_only, bool clip_children) {
    if (!really_visible(w)) return {};
    const RECT screen{0, 0, desktop().width, desktop().height};
    RECT r = client_only ? client_rect_screen(w) : window_rect_screen(w);
    RECT clipped = gdi::rect_intersect(r, screen);
    for (const Window* a = w->parent; a && a->parent; a = a->parent)
        clipped = gdi::rect_intersect(clipped, client_rect_screen(a));
    if (gdi::rect_empty(clipped)) return {};
    std::vector<RECT> cut;
    // Climbs from w to its top-level window, because whatever covers an ancestor covers w as well.
    // Top-level windows are always cut by the ones in front; child windows only if they have
    // WS_CLIPSIBLINGS.
    for (const Window* c = w; c->parent; c = c->parent) {
        if (!is_top_level(c) && !(c->style & WS_CLIPSIBLINGS)) continue;
        for (const Window* s : c->parent->children) {
            // The list runs front to back, so everything after c is behind it and cannot cover it.
            if (s == c) break;
            if (s->visible_flag()) cut.push_back(window_rect_screen(s));
        }
    }
    if (clip_children) {
        // Children show only inside the client area: a child still larger than a client area that
        // has just shrunk must not cut holes into the frame around it.
        const RECT inside = client_rect_screen(w);
        for (const Window* s : w->children)
            if (s->visible_flag()) cut.push_back(gdi::rect_intersect(window_rect_screen(s), inside));
    }
    Region rgn(clipped);
    if (!cut.empty()) rgn = Region::combine(rgn, Region::from_rects(cut), RGN_DIFF);
    return rgn;
}

// Fills in defaults, then lets the window change them through WM_GETMINMAXINFO; the caller gets
// whatever the handler left in the structure.
MINMAXINFO get_min_max_info(Window* w) {
    MINMAXINFO mmi{};
    int border = frame_width(w->style, w->ex_style);
    if (w->ex_style & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
    const bool top = is_top_level(w);
    const int pw = top ? desktop().width : w->parent->client.right - w->parent->client.left;
    const int ph = top ? desktop().height : w->parent->client.bottom - w->parent->client.top;
    // A maximised window is larger than its parent area by the border on each side, so that the
    // frame falls just outside. With a width of 1024 and a border of 4 it is 1032 wide and starts
    // at -4.
    mmi.ptMaxSize = {pw + 2 * border, ph + 2 * border};
    mmi.ptMaxPosition = {-border, -border};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // A child's parent may be larger than the system's tracking limit, so the limit is raised to
    // let the child at least reach its maximised size.
    if (!top) mmi.ptMaxTrackSize = {std::max<LONG>(mmi.ptMaxTrackSize.x, mmi.ptMaxSize.x),
                                     std::max<LONG>(mmi.ptMaxTrackSize.y, mmi.ptMaxSize.y)};
    send(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return mmi;
}

// The one path for moving, sizing, restacking, showing and hiding. The window is asked first, then
// its state is stored, then the screen is repaired and the window told. Messages sent on the way
// may destroy it, in which case the result is false and w must not be used again.
bool set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    // Kept apart from w, because the checks after each message must not read through a pointer
    // that may be dead.
    const HWND h = w->handle;
    // Showing a visible window or hiding a hidden one is dropped here, so the flag starts out
    // standing for a real change of visibility.
    if (w->visible_flag()) flags &= ~SWP_SHOWWINDOW;
    else flags &= ~SWP_HIDEWINDOW;
    if (!is_top_level(w)) flags |= SWP_NOACTIVATE;
    const RECT old_rect = w->rect;
    const int old_w = old_rect.right - old_rect.left, old_h = old_rect.bottom - old_rect.top;
    // A move or resize to the present values is turned into its no-op flag, so the handler is not
    // told of a change that does not happen.
    if (!(flags & SWP_NOMOVE) && x == old_rect.left && y == old_rect.top) flags |= SWP_NOMOVE;
    if (!(flags & SWP_NOSIZE) && cx == old_w && cy == old_h) flags |= SWP_NOSIZE;

    WINDOWPOS wp{h, after, x, y, std::max(cx, 0), std::max(cy, 0), flags};
    // With a no-op flag the caller's numbers mean nothing (often zeros), so the handler is shown
    // the current ones.
    if (flags & SWP_NOMOVE) wp.x = old_rect.left, wp.y = old_rect.top;
    if (flags & SWP_NOSIZE) wp.cx = old_w, wp.cy = old_h;
    if (!(flags & SWP_NOSENDCHANGING)) {
        send(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!window_table_contains(h)) return false;
    }
    // The handler may have rewritten flags, position and size, so all are read back from wp, and
    // the sizes are limited to zero or more once again.
    flags = wp.flags;
    RECT nr = old_rect;
    if (!(flags & SWP_NOMOVE)) nr = offset(nr, wp.x - old_rect.left, wp.y - old_rect.top);
    if (!(flags & SWP_NOSIZE)) nr.right = nr.left + std::max(wp.cx, 0), nr.bottom = nr.top + std::max(wp.cy, 0);

    // Must be measured before rect, client, z-order or style change: comparing it with the later
    // region shows what w gained and what it uncovered.
    const Region old_vis = visible_region(w, false, false);
    const RECT old_client = w->client;
    // In a plain move the client area travels with the window by the same distance. If the size or
    // frame changes, WM_NCCALCSIZE decides instead.
    RECT nc = offset(old_client, nr.left - old_rect.left, nr.top - old_rect.top);
    const bool resized = nr.right - nr.left != old_w || nr.bottom - nr.top != old_h;
    if (resized || (flags & SWP_FRAMECHANGED)) {
        // The three rectangles go in as new window, old window and old client; the handler
        // replaces the first with the new client rectangle.
        NCCALCSIZE_PARAMS p{{nr, old_rect, old_client}, &wp};
        send(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
        if (!window_table_contains(h)) return false;
        nc = p.rgrc[0];
    }
    w->rect = nr;
    w->client = nc;
    if (!(flags & SWP_NOZORDER) && w->parent) reorder(w, wp.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    refresh_window_dcs();
    if ((flags & SWP_SHOWWINDOW) && !(flags & SWP_NOREDRAW)) save_bits(w);

    // A pure change of z-order does not count as changed, so it repaints only the newly visible
    // part below.
    const bool changed = !EqualRect(&nr, &old_rect) || (flags & (SWP_FRAMECHANGED | SWP_SHOWWINDOW));
    std::vector<HWND> uncovered;  // windows that now show what w covered
    if (!(flags & SWP_NOREDRAW)) {
        const Region new_vis = visible_region(w, false, false);
        if (!new_vis.empty()) {
            if (changed) {
                redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            } else {
                // If x 0 to 60 of a window was visible and now 0 to 100 is, only 60 to 100 needs
                // painting.
                const Region gained = Region::combine(new_vis, old_vis, RGN_DIFF);
                if (!gained.empty()) {
                    // Only what came to the front of this window's subtree.
                    Region local = gained;
                    // From screen to window to client coordinates. For a window at (100, 100)
                    // whose client area starts 4 right and 24 down, screen point (110, 130)
                    // becomes (10, 30) and then (6, 6).
                    const RECT wr = window_rect_screen(w);
                    local.offset(-wr.left, -wr.top);
                    const RECT ci = client_in_window(w);
                    local.offset(-ci.left, -ci.top);
                    redraw(w, &local, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
                }
            }
        }
        // What w showed before and no longer shows. After hiding, new_vis is empty, so this is all
        // of the old region; restore_bits then returns the part still to be repainted.
        Region exposed = Region::combine(old_vis, new_vis, RGN_DIFF);
        if (flags & SWP_HIDEWINDOW) exposed = restore_bits(w, exposed);
        else if (changed && !(flags & SWP_SHOWWINDOW)) forget_bits(w);
        if (!exposed.empty()) invalidate_screen(exposed, w, &uncovered);
    }
    if (flags & SWP_HIDEWINDOW) hidden_focus_and_activation(w);
    // Tests the state after the change, so a window hidden by this call, minimised or inside a
    // hidden parent is not activated.
    if (!(flags & SWP_NOACTIVATE) && really_visible(w) && !w->minimized()) {
        activate(w, false);
        if (!window_table_contains(h)) return false;
    }
    // Frames and backgrounds are drawn now (unless deferred); the contents wait for WM_PAINT.
    if (!(flags & (SWP_DEFERERASE | SWP_NOREDRAW))) {
        if (window_table_contains(h)) erase_now(w);
        // Erasing can run window code, so each handle is looked up again in case its window has
        // gone meanwhile.
        for (HWND u : uncovered)
            if (Window* uw = window_from_handle(u)) erase_now(uw);
    }
    if (!window_table_contains(h)) return false;

    // Judged by the client area as it is now, not by the request: a frame change can alter the
    // client size while the window keeps its own.
    if (w->client.right - w->client.left == old_client.right - old_client.left &&
        w->client.bottom - w->client.top == old_client.bottom - old_client.top)
        wp.flags |= SWP_NOCLIENTSIZE;
    if (w->client.left == old_client.left && w->client.top == old_client.top) wp.flags |= SWP_NOCLIENTMOVE;
    // Read from w again rather than from nr, since code run during activation or erasing may have
    // moved it once more.
    wp.x = w->rect.left, wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
    send(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return true;
}

// Switches the state bits, picks the rectangle for the new state and hands both to set_window_pos.
// A window already in the wanted state is left alone, and a CBT hook can refuse the change.
void min_maximize(Window* w, int cmd, bool activate_it, UINT extra_swp) {
    const HWND h = w->handle;
    bool any = false;
    if (call_hooks(WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(h), cmd, &any)) return;
    RECT nr;
    switch (cmd) {
        case SW_MINIMIZE:
            if (w->minimized()) return;
            // Remembered so that restoring goes back one step: a window maximised and then
            // minimised returns maximised, and a second restore brings it to normal_rect.
            w->restore_maximized = w->maximized();
            // Saved only from the normal state; otherwise the maximised rectangle would overwrite
            // the one to restore to.
            if (!w->maximized()) w->normal_rect = w->rect;
            w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
            // A negative x means no place has been chosen yet. Once set, the place is kept, so the
            // icon returns to the same spot next time.
            if (w->icon_pos.x < 0) w->icon_pos = icon_slot(w);
            nr = {w->icon_pos.x, w->icon_pos.y, w->icon_pos.x + GetSystemMetrics(SM_CXMINIMIZED),
                  w->icon_pos.y + GetSystemMetrics(SM_CYMINIMIZED)};
            break;
        case SW_MAXIMIZE:
            if (w->maximized()) return;
            // Coming from the icon, rect is the icon's rectangle, while normal_rect still holds
            // the size from before.
            if (!w->minimized()) w->normal_rect = w->rect;
            w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
            nr = maximized_rect(w);
            break;
        default:  // SW_RESTORE
            if (w->minimized()) {
                w->style &= ~WS_MINIMIZE;
                if (w->restore_maximized) {
                    w->style |= WS_MAXIMIZE;
                    nr = maximized_rect(w);
                } else {
                    nr = w->normal_rect;
                }
            } else if (w->maximized()) {
                w->style &= ~WS_MAXIMIZE;
                nr = w->normal_rect;
            } else {
                return;
            }
    }
    // maximized_rect has sent a message, and the window may not have survived it.
    if (!window_table_contains(h)) return;
    // The style bits have already changed, so the frame must be recalculated even if the rectangle
    // happens to be the same.
    UINT flags = SWP_FRAMECHANGED | extra_swp | (activate_it ? 0 : SWP_NOACTIVATE);
    if (w->is_child()) flags |= SWP_NOZORDER;
    set_window_pos(w, HWND_TOP, nr.left, nr.top, nr.right - nr.left, nr.bottom - nr.top, flags);
    // A minimised window may not keep the focus, whether it sits on the window itself or on a
    // control inside it.
    if (cmd == SW_MINIMIZE && window_table_contains(h)) {
        for (Window* f = focus_window(); f; f = f->parent)
            if (f == w) {
                set_focus(nullptr);
                break;
            }
    } else if (window_table_contains(h) && active_window() == w) {
        // Clicked back from its icon, the window was activated while still minimised, where it
        // could not take the focus: it takes it now (a dialog passes it on to its control),
        // else the keys would go nowhere.
        Window* f = focus_window();
        if (!f || top_level_of(f) != w) set_focus(w);
    }
}

void fit_windows_to_screen() {
    const int sw = desktop().width, sh = desktop().height;
    // Works from handles and looks each one up, since repositioning one window runs code that may
    // destroy another.
    for (HWND h : top_level_handles()) {
        Window* w = window_from_handle(h);
        if (!w || w->minimized()) continue;
        if (w->maximized()) {
            const RECT r = maximized_rect(w);
            set_window_pos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            continue;
        }
        // A window left wholly outside keeps a grip of its caption on the screen.
        const RECT r = w->rect;
        // Only the right and bottom edges matter here. With a screen 1024 wide the left edge may
        // be at most 984: a window at 1200 moves to 984, one at -50 stays.
        const int x = std::min<int>(r.left, std::max(0, sw - 40));
        const int y = std::min<int>(r.top, std::max(0, sh - 20));
        if (x != r.left || y != r.top) set_window_pos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace vxwin::win

using namespace vxwin::win;

namespace {
BOOL show_window(HWND hWnd, int nCmdShow);
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    Window* w = window_from_handle(hWnd);
    if (!w || w == desktop_window()) return FALSE;
    return set_window_pos(w, hWndInsertAfter, X, Y, cx, cy, uFlags);
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// Activation is not suppressed, so a visible top-level window becomes active as well, unless it is
// minimised.
BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    const BOOL was = show_window(hWnd, nCmdShow);
    // An overlapped window hears its size at its first showing.
    if (Window* w = window_ref(hWnd).get(); w && !w->size_sent && nCmdShow != SW_HIDE) send_size_move(w);
    return was;
}

namespace {

// Translates the show command into a set_window_pos or min_maximize call. The result is whether
// the window was visible before, not whether the call succeeded.
BOOL show_window(HWND hWnd, int nCmdShow) {
    Window* w = window_from_handle(hWnd);
    if (!w || w == desktop_window()) return FALSE;
    const bool was_visible = w->visible_flag();
    const bool show = nCmdShow != SW_HIDE;
    // WM_SHOWWINDOW goes out only when visibility is about to change, and before it does. The
    // handler may destroy the window, hence the new lookup.
    if (show != was_visible) {
        send(w, WM_SHOWWINDOW, show, 0);
        if (!(w = window_from_handle(hWnd))) return was_visible;
    }
    const bool child = w->is_child();
    // Showing a child neither activates it nor changes its place among its siblings.
    UINT keep = child ? SWP_NOACTIVATE | SWP_NOZORDER : 0;
    switch (nCmdShow) {
        case SW_HIDE:
            if (!was_visible) return FALSE;
            set_window_pos(w, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                               (active_window() == w ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
            return TRUE;
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case SW_FORCEMINIMIZE: {
            // Noted before minimising, which may itself change the active window. Afterwards
            // activation passes to another window, except for SW_SHOWMINIMIZED, which keeps it
            // here.
            const bool was_active = active_window() == w;
            // An icon that is already in place needs showing only; min_maximize would return
            // without doing anything.
            if (w->minimized()) set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | keep);
            else min_maximize(w, SW_MINIMIZE, nCmdShow == SW_SHOWMINIMIZED, SWP_SHOWWINDOW);
            if ((w = window_from_handle(hWnd)) && nCmdShow != SW_SHOWMINIMIZED && was_active) activate_other(w);
            break;
        }
        case SW_SHOWMAXIMIZED:
            if (w->maximized()) set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE);
            else min_maximize(w, SW_MAXIMIZE, true, SWP_SHOWWINDOW);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
        case SW_SHOWNOACTIVATE:
            if (w->minimized() || w->maximized()) {
                min_maximize(w, SW_RESTORE, nCmdShow != SW_SHOWNOACTIVATE, SWP_SHOWWINDOW);
                break;
            }
            // Not activating also means not coming to the front, so the window appears at its
            // present depth.
            if (nCmdShow == SW_SHOWNOACTIVATE) keep |= SWP_NOACTIVATE | SWP_NOZORDER;
            set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | keep);
            break;
        case SW_SHOWNA:
            keep |= SWP_NOACTIVATE | SWP_NOZORDER;
            [[fallthrough]];
        default:  // SW_SHOW
            set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | keep);
    }
    return was_visible;
}

}  // namespace

BOOL CloseWindow(HWND hWnd) { return IsWindow(hWnd) ? (ShowWindow(hWnd, SW_MINIMIZE), TRUE) : FALSE; }

BOOL OpenIcon(HWND hWnd) { return IsWindow(hWnd) ? (ShowWindow(hWnd, SW_RESTORE), TRUE) : FALSE; }

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpwndpl) return FALSE;
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = w->restore_maximized ? WPF_RESTORETOMAXIMIZED : 0;
    lpwndpl->showCmd = !w->visible_flag() ? SW_HIDE
                       : w->minimized()   ? SW_SHOWMINIMIZED
                       : w->maximized()   ? SW_SHOWMAXIMIZED
                                          : SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = w->icon_pos;
    // There is a maximised position to report only while the window is maximised; otherwise both
    // coordinates are -1.
    const RECT mr = w->maximized() ? w->rect : RECT{-1, -1, -1, -1};
    lpwndpl->ptMaxPosition = {mr.left, mr.top};
    // normal_rect is up to date only while the window is minimised or maximised; in the normal
    // state rect itself is the answer.
    lpwndpl->rcNormalPosition = (w->minimized() || w->maximized()) ? w->normal_rect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpwndpl) return FALSE;
    // Used the next time the window is minimised; a window that is already an icon does not move.
    // A negative x makes min_maximize look for a free slot instead.
    if (lpwndpl->flags & WPF_SETMINPOSITION) w->icon_pos = lpwndpl->ptMinPosition;
    const RECT& n = lpwndpl->rcNormalPosition;
    // A minimised or maximised window keeps its present place and uses the new rectangle when
    // restored; a normal one moves at once.
    if (w->minimized() || w->maximized()) w->normal_rect = n;
    else
        set_window_pos(w, nullptr, n.left, n.top, n.right - n.left, n.bottom - n.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    // Comes last so that a maximise or minimise requested here saves the new rectangle as the one
    // to restore to. The move above may have destroyed the window.
    if (IsWindow(hWnd)) ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}

// Lines up the minimised children of a window, or of the desktop for a null handle, in rows from
// the bottom left, and returns the height these rows take up.
UINT ArrangeIconicWindows(HWND hWnd) {
    Window* p = hWnd ? window_from_handle(hWnd) : desktop_window();
    if (!p) return 0;
    const int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
    const int width = p->parent ? p->client.right - p->client.left : desktop().width;
    const int height = p->parent ? p->client.bottom - p->client.top : desktop().height;
    const int per_row = std::max(1, width / cx);
    int n = 0;
    for (HWND h : child_handles(p)) {
        Window* c = window_from_handle(h);
        if (!c || !c->minimized()) continue;
        // Stored as well as applied, so the icon comes back to its arranged place after a restore.
        // Children that are not minimised use up no slot.
        c->icon_pos = {(n % per_row) * cx, height - (n / per_row + 1) * cy};
        set_window_pos(c, nullptr, c->icon_pos.x, c->icon_pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++n;
    }
    // Rounds up to whole rows: 5 icons at 4 a row and 30 high take (5 + 3) / 4 = 2 rows, giving
    // 60.
    return n ? static_cast<UINT>(((n + per_row - 1) / per_row) * cy) : 0;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = window_rect_screen(w);
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpPoint) return FALSE;
    const POINT o = client_origin_screen(w);
    lpPoint->x += o.x, lpPoint->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    Window* w = window_from_handle(hWnd);
    if (!w || !lpPoint) return FALSE;
    const POINT o = client_origin_screen(w);
    lpPoint->x -= o.x, lpPoint->y -= o.y;
    return TRUE;
}

// Shifts points from one client area to another by way of the screen; null and the desktop stand
// for the screen itself, with origin (0, 0).
int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{0, 0}, to{0, 0};
    if (hWndFrom && hWndFrom != GetDesktopWindow()) {
        Window* w = window_from_handle(hWndFrom);
        if (!w) return 0;
        from = client_origin_screen(w);
    }
    if (hWndTo && hWndTo != GetDesktopWindow()) {
        Window* w = window_from_handle(hWndTo);
        if (!w) return 0;
        to = client_origin_screen(w);
    }
    // A source origin of (100, 50) and a target origin of (30, 20) shift each point by (70, 30).
    const int dx = from.x - to.x, dy = from.y - to.y;
    // Without an array nothing is shifted, but the offset is still worked out and returned.
    for (UINT i = 0; lpPoints && i < cPoints; ++i) lpPoints[i].x += dx, lpPoints[i].y += dy;
    // Zero is also a valid result when both origins coincide, so the error code is cleared to let
    // a caller tell that from a failure.
    SetLastError(0);
    // The horizontal shift is in the low word and the vertical in the high word, each cut to 16
    // bits; -5 becomes 0xFFFB and must be read back as signed.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
