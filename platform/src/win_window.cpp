// Windows: the handle table, creation and destruction, the window tree, window longs, properties
// and text.
#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "vxwin/errors.h"
#include "vxwin/memory.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Keeps every window of the process in one mutex-guarded map from handle to shared reference, and
// builds the window calls on top of it. CreateWindowExA enters a window in the map, links it into
// its parent's child list and sends the creation messages. DestroyWindow detaches it from focus,
// capture and tracking, then announces and frees the whole subtree. A window procedure or hook can
// destroy windows in the middle of any such call, so the code works on copied handle lists and
// looks handles up again after sending. Child lists run from front to back and double as the
// stacking order.
struct Table {
    std::mutex mutex;
    std::unordered_map<HWND, WindowRef> windows;
    // Only ever grows, so the handle of a dead window is not given to a new one and a stale handle
    // simply fails its lookup.
    uintptr_t next = 0x20000;
};

Table& table() {
    static Table* t = new Table;  // reached from other threads and at exit
    return *t;
}

// Handles step by 4: the first window gets 0x20000, the next 0x20004. The caller has to store the
// result in w->handle itself.
HWND add_to_table(const WindowRef& w) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const HWND h = reinterpret_cast<HWND>(t.next);
    t.next += 4;
    t.windows[h] = w;
    return h;
}

// An unknown handle is ignored. Locals die in reverse order, so the lock is released before keep
// drops what may be the last reference and runs the window's destructor.
void remove_from_table(HWND h) {
    WindowRef keep;  // released outside the lock
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(h);
    if (it == t.windows.end()) return;
    keep = std::move(it->second);
    t.windows.erase(it);
}

// Front of the list means top of the stack. With children [T1, T2, A], T1 and T2 being topmost, an
// ordinary B skips both and gives [T1, T2, B, A], while a topmost B goes to the very front. w must
// not be in another list at this point, so unlink it first.
void link(Window* w, Window* parent, bool at_bottom) {
    w->parent = parent;
    auto& list = parent->children;
    if (at_bottom) {
        list.push_back(w);
        return;
    }
    // In front, but behind topmost windows unless w is one.
    auto pos = list.begin();
    if (!(w->ex_style & WS_EX_TOPMOST))
        while (pos != list.end() && ((*pos)->ex_style & WS_EX_TOPMOST)) ++pos;
    list.insert(pos, w);
}

// Clears the parent along with the list entry, so the two stay in agreement and a second call does
// nothing.
void unlink(Window* w) {
    if (!w->parent) return;
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    w->parent = nullptr;
}

int g_default_count = 0;

// Where CW_USEDEFAULT puts overlapped windows: cascading from the top-left corner.
void default_position(int& x, int& y, int& cx, int& cy, bool overlapped) {
    const Desktop& d = desktop();
    // Only x is tested: when it is CW_USEDEFAULT, whatever y held is overwritten too. The size
    // below works the same way, with cx deciding for cy.
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            // Ten steps, then back to the corner: windows 0 to 9 land at 0, step, up to 9 * step,
            // and window 10 at 0 again.
            x = y = step * (g_default_count++ % 10);
        } else {
            x = y = 0;
        }
    }
    if (cx == CW_USEDEFAULT) {
        if (overlapped) {
            // On a 1024 by 768 desktop this gives 768 by 576.
            cx = d.width * 3 / 4;
            cy = d.height * 3 / 4;
        } else {
            cx = cy = 0;
        }
    }
}

// Tells the parent before its children, and frees nothing. The handle is copied up front because
// the procedure may destroy w, after which w must not be read. The children are listed only after
// the parent has handled the message, so those it destroyed itself are not visited.
void send_destroy(Window* w) {
    const HWND h = w->handle;
    send(w, WM_DESTROY, 0, 0);
    if (!window_table_contains(h)) return;
    for (HWND c : child_handles(w))
        if (Window* cw = window_from_handle(c)) send_destroy(cw);
}

// Children first, then the window: WM_NCDESTROY and the release of everything it holds.
void free_window(const WindowRef& w) {
    // Each nested call unlinks its window from w->children, so the loop runs over copied handles.
    // The reference in cw keeps a child alive until its own call returns.
    for (HWND c : child_handles(w.get()))
        if (WindowRef cw = window_ref(c)) free_window(cw);
    // Has to come before destroyed is set, since send ignores destroyed windows. The handle is
    // still in the table, so the procedure can go on using it.
    send(w.get(), WM_NCDESTROY, 0, 0);
    kill_window_timers(w->handle);
    if (w->queue) purge_window_messages(*w->queue, w->handle);
    release_window_dcs(w.get());
    forget_bits(w.get());
    caret_forget(w.get());
    input_forget(w.get());
    clipboard_forget_window(w.get());
    // For a window that is not a child, id holds its menu handle, which goes with the window. For
    // a child it is a plain control number and must not be treated as a menu.
    if (!w->is_child() && w->id && menu_hooks().destroy_menu) menu_hooks().destroy_menu(reinterpret_cast<HMENU>(w->id));
    // Properties named by string hold a reference to a global atom, taken in SetPropA. Atoms below
    // MAXINTATOM are plain numbers with nothing to give back.
    for (auto& [atom, data] : w->props)
        if (atom >= MAXINTATOM) GlobalDeleteAtom(atom);
    w->props.clear();
    // Owned windows that somehow outlived their owner lose it.
    for (HWND h : top_level_handles())
        if (Window* o = window_from_handle(h); o && o->owner == w.get()) o->owner = nullptr;
    unlink(w.get());
    w->children.clear();
    // Balances the increment made when the window was created.
    w->cls->windows--;
    w->destroyed = true;
    // Last, because the steps above still need the handle. This drops the table's reference, and
    // the object lives on only through the caller's, which is why w must refer to a WindowRef held
    // outside the table.
    remove_from_table(w->handle);
}

// Lists each window directly before its own descendants: children A and D, with B inside A, give
// A, B, D.
void collect_descendants(const Window* w, std::vector<HWND>& out) {
    for (Window* c : w->children) {
        out.push_back(c->handle);
        collect_descendants(c, out);
    }
}

// Returns 0 for a null name and, without add, for a string no atom exists for. With add, a string
// atom gains a reference that somebody has to release later; a mere lookup takes none.
ATOM prop_atom(LPCSTR name, bool add) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return add ? GlobalAddAtom(name) : GlobalFindAtom(name);
}

}  // namespace

// The pointer is not an owning one: it is good only while the table or another reference holds the
// window. Look the handle up again after anything that can run a window procedure, or use
// window_ref to keep the object alive. A failed lookup sets the last error, which window_ref and
// window_table_contains do not.
Window* window_from_handle(HWND hwnd) {
    Table& t = table();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.windows.find(hwnd);
        if (it != t.windows.end()) return it->second.get();
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

WindowRef window_ref(HWND hwnd) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second;
}

bool window_table_contains(HWND hwnd) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.windows.count(hwnd) != 0;
}

// The queue pointer is copied under the lock, so the queue stays usable even if the window is
// destroyed right afterwards.
std::shared_ptr<ThreadQueue> window_table_queue(HWND hwnd) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second->queue;
}

// Built by hand instead of through CreateWindowExA, which needs a desktop as parent, and so
// without any creation messages. Its parent stays null, which is how the rest of the code
// recognises the root of the tree.
WindowRef make_desktop_window(WNDPROC proc, int width, int height) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = MAKEINTATOM(32769);
    register_system_class(wc);
    auto w = std::make_shared<Window>();
    w->cls = find_class(MAKEINTATOM(32769), nullptr);
    w->cls->windows++;
    w->proc = proc;
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    w->rect = w->client = {0, 0, width, height};
    w->queue = current_queue();
    w->thread_id = GetCurrentThreadId();
    w->handle = add_to_table(w);
    return w;
}

// True for direct children of the desktop. The desktop itself has no parent and yields false.
bool is_top_level(const Window* w) { return w->parent && !w->parent->parent; }

// A single hidden ancestor is enough to hide a window. The walk includes the desktop, which is
// created with WS_VISIBLE.
bool really_visible(const Window* w) {
    for (; w; w = w->parent)
        if (!w->visible_flag()) return false;
    return true;
}

Window* top_level_of(Window* w) {
    while (w && w->parent && w->parent->parent) w = w->parent;
    return w;
}

// Looks at direct children only. When several share an id, the one nearest the front wins.
Window* child_by_id(Window* parent, UINT_PTR id) {
    for (Window* c : parent->children)
        if (c->id == id) return c;
    return nullptr;
}

// A copy of handles, not pointers, so that callers can loop while procedures create, restack or
// destroy windows. An entry may be dead by the time it is reached and has to be looked up again.
std::vector<HWND> child_handles(const Window* w) {
    std::vector<HWND> out;
    out.reserve(w->children.size());
    for (Window* c : w->children) out.push_back(c->handle);
    return out;
}

std::vector<HWND> top_level_handles() {
    if (!desktop_exists()) return {};
    return child_handles(desktop_window());
}

// Calls the procedure directly on the calling thread, without going through a queue. A null or
// destroyed window answers 0, which for some messages, such as WM_NCCREATE, reads as a refusal.
LRESULT send(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w || w->destroyed || !w->proc) return 0;
    WindowRef keep = window_ref(w->handle);  // the procedure may destroy it
    return w->proc(w->handle, msg, wp, lp);
}

// Both messages use the client rectangle as it was on entry, even if the WM_SIZE handler moves the
// window. A client area of {10, 20, 110, 70} sends 100 by 50, then the position 10, 20. The
// size_sent flag is set first so that CreateWindowExA does not send the pair again.
void send_size_move(Window* w) {
    const HWND h = w->handle;
    w->size_sent = true;
    const RECT c = w->client;
    const WPARAM type = w->minimized() ? SIZE_MINIMIZED : w->maximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    send(w, WM_SIZE, type, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if (window_table_contains(h)) send(w, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
}

// Climbs from child to parent until it meets a window that is not a child or has
// WS_EX_NOPARENTNOTIFY. For creation and destruction, lp is the child's handle and is passed on as
// it is. For other events it is a screen point, converted anew for each parent: 300, 200 with a
// parent's client origin at 250, 180 becomes 50, 20.
void parent_notify(Window* w, UINT event, LPARAM lp) {
    const bool lifetime = event == WM_CREATE || event == WM_DESTROY;
    const WPARAM wp = MAKEWPARAM(event, lifetime ? w->id : 0);
    POINT screen{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    for (Window* c = w; c->is_child() && !(c->ex_style & WS_EX_NOPARENTNOTIFY) && c->parent;) {
        Window* p = c->parent;
        LPARAM l = lp;
        if (!lifetime) {
            const POINT o = client_origin_screen(p);
            l = MAKELPARAM(screen.x - o.x, screen.y - o.y);
        }
        const HWND ph = p->handle;
        send(p, WM_PARENTNOTIFY, wp, l);
        // The parent may have destroyed itself while handling the message, so its handle is looked
        // up again before the climb goes on.
        c = window_from_handle(ph);
        if (!c) break;
    }
}

}  // namespace vxwin::win

using namespace vxwin::win;

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    desktop();
    auto cls = find_class(lpClassName, hInstance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = desktop_window();
    Window* owner = nullptr;
    // A message-only parent counts as none: the window becomes an ordinary top-level one, or with
    // WS_CHILD fails below.
    if (hWndParent == HWND_MESSAGE) hWndParent = nullptr;
    if (dwStyle & WS_CHILD) {
        parent = hWndParent ? window_from_handle(hWndParent) : nullptr;
        if (!parent) {
            SetLastError(hWndParent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
    } else if (hWndParent) {
        owner = window_from_handle(hWndParent);
        if (!owner) return nullptr;
        // Owners are top-level windows: naming a button inside a dialog makes the dialog the
        // owner.
        owner = top_level_of(owner);
    }

    const bool overlapped = !(dwStyle & (WS_CHILD | WS_POPUP));
    if (overlapped) dwStyle |= WS_CLIPSIBLINGS | WS_CAPTION;
    if (!(dwStyle & WS_CHILD) &&
        ((dwStyle & (WS_DLGFRAME | WS_THICKFRAME)) || (dwExStyle & WS_EX_DLGMODALFRAME)))
        dwExStyle |= WS_EX_WINDOWEDGE;
    default_position(X, Y, nWidth, nHeight, overlapped);

    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    // The window starts hidden and at normal size. The bits held back here are applied at the end
    // from dwStyle, once the procedure has seen its creation messages.
    w->style = dwStyle & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->ex_style = dwExStyle;
    w->instance = hInstance;
    w->owner = owner;
    w->id = reinterpret_cast<UINT_PTR>(hMenu);
    if (!(dwStyle & WS_CHILD) && !hMenu && menu_hooks().load_menu && cls->menu_name_ptr())
        w->id = reinterpret_cast<UINT_PTR>(menu_hooks().load_menu(cls->instance, cls->menu_name_ptr()));
    w->extra.assign(size_t(cls->wnd_extra) * 2, 0);
    w->queue = current_queue();
    w->thread_id = GetCurrentThreadId();
    if (dwStyle & WS_HSCROLL) w->hscroll = ScrollBarInfo{};
    if (dwStyle & WS_VSCROLL) w->vscroll = ScrollBarInfo{};
    // The handle must work before the first hook or message goes out, because both receive it and
    // may call back with it.
    w->handle = add_to_table(w);
    cls->windows++;
    // New children go behind their siblings, while top-level windows go in front.
    link(w.get(), parent, (dwStyle & WS_CHILD) != 0);
    const HWND hwnd = w->handle;

    CREATESTRUCTA cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X, static_cast<LONG>(dwStyle),
                     lpWindowName, lpClassName, dwExStyle};
    // For refusals before WM_CREATE: the window gets WM_NCDESTROY but no WM_DESTROY. If it is
    // already gone from the table, nothing is left to free. Setting destroying makes a
    // DestroyWindow call from inside WM_NCDESTROY return at once.
    auto fail = [&]() -> HWND {
        if (window_table_contains(hwnd)) {
            w->destroying = true;
            free_window(w);
        }
        return nullptr;
    };

    CBT_CREATEWNDA cbt{&cs, (dwStyle & WS_CHILD) ? HWND_BOTTOM : HWND_TOP};
    bool any = false;
    if (call_hooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt), &any))
        return fail();

    if ((dwStyle & WS_THICKFRAME) || overlapped) {
        const MINMAXINFO mmi = get_min_max_info(w.get());
        // std::clamp needs its lower bound not to exceed the upper one, so the maximum wins when
        // the limits contradict each other: with minimum 200 and maximum 150, a width of 180
        // becomes 150.
        cs.cx = std::clamp<int>(cs.cx, std::min(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x), mmi.ptMaxTrackSize.x);
        cs.cy = std::clamp<int>(cs.cy, std::min(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y), mmi.ptMaxTrackSize.y);
    }
    // Read from cs and not from the parameters, because the hook was handed a pointer to cs and
    // may have changed it. Negative sizes become 0.
    w->rect = {cs.x, cs.y, cs.x + std::max(cs.cx, 0), cs.y + std::max(cs.cy, 0)};
    w->client = w->rect;
    w->normal_rect = w->rect;

    if (!send(w.get(), WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !window_table_contains(hwnd)) return fail();
    RECT client = w->rect;
    send(w.get(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    w->client = client;
    if (!window_table_contains(hwnd)) return fail();
    // By now the window counts as created, so a result of -1 takes the full DestroyWindow path,
    // WM_DESTROY included.
    if (send(w.get(), WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (window_table_contains(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    if (!window_table_contains(hwnd)) return nullptr;

    // Overlapped windows hear their size when first shown; the others now.
    if (!overlapped && !w->size_sent) send_size_move(w.get());
    if (!window_table_contains(hwnd)) return nullptr;
    if (dwStyle & (WS_MINIMIZE | WS_MAXIMIZE)) {
        min_maximize(w.get(), (dwStyle & WS_MINIMIZE) ? SW_MINIMIZE : SW_MAXIMIZE, false);
        if (!window_table_contains(hwnd)) return nullptr;
    }
    if (w->is_child()) parent_notify(w.get(), WM_CREATE, reinterpret_cast<LPARAM>(hwnd));
    if (!window_table_contains(hwnd)) return nullptr;
    if (dwStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return window_table_contains(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hWnd) {
    // This reference keeps the object valid through all the handlers called below, whatever they
    // do to the table.
    WindowRef w = window_ref(hWnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w.get() == desktop_window()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Reached when a handler destroys a window that is already on its way out; the outer call
    // finishes the work.
    if (w->destroying) return TRUE;
    bool any = false;
    // The hook can veto, so it is asked before anything about the window changes.
    if (call_hooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hWnd), 0, &any)) return FALSE;
    w->destroying = true;

    if (w->is_child()) parent_notify(w.get(), WM_DESTROY, reinterpret_cast<LPARAM>(hWnd));
    // Owned windows go first, whole.
    if (!w->is_child())
        for (HWND h : top_level_handles())
            if (Window* o = window_from_handle(h); o && o->owner == w.get()) DestroyWindow(h);
    // Hidden while its handle and place in the tree are still intact, which the repositioning call
    // works with.
    if (w->visible_flag())
        set_window_pos(w.get(), nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (active_window() == w.get()) activate_other(w.get());
    // The focus and capture leave the whole subtree before it hears WM_DESTROY.
    for (Window* f = focus_window(); f; f = f->parent)
        if (f == w.get()) {
            set_focus(nullptr);
            break;
        }
    for (Window* c = capture_window(); c; c = c->parent)
        if (c == w.get()) {
            release_capture();
            break;
        }
    // Tracking for this window or one inside it ends; a menu's pop-up going ends nothing.
    for (Window* t = tracking_owner(); t; t = t->parent)
        if (t == w.get()) {
            end_tracking(true);
            break;
        }
    // Two full passes. For a parent P with a child C the order is WM_DESTROY to P, WM_DESTROY to
    // C, WM_NCDESTROY to C, WM_NCDESTROY to P, so the whole subtree still exists while WM_DESTROY
    // is handled.
    send_destroy(w.get());
    free_window(w);
    return TRUE;
}

BOOL IsWindow(HWND hWnd) { return hWnd && window_table_contains(hWnd); }

BOOL IsWindowVisible(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    return w && really_visible(w);
}

BOOL IsWindowEnabled(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    return w && w->enabled();
}

BOOL IsIconic(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    return w && w->minimized();
}

BOOL IsZoomed(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    return w && w->maximized();
}

// A window is not its own child. The walk stops at the first window that is not a child, so a
// pop-up is never counted under its owner.
BOOL IsChild(HWND hWndParent, HWND hWnd) {
    Window* w = window_ref(hWnd).get();
    if (!w) return FALSE;
    for (; w && w->is_child(); w = w->parent)
        if (w->parent && w->parent->handle == hWndParent) return TRUE;
    return FALSE;
}

// Returns whether the window was disabled before, not whether the call succeeded. Nothing is sent
// when the state already matches.
BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    const BOOL was_disabled = !w->enabled();
    if (bEnable && was_disabled) {
        w->style &= ~WS_DISABLED;
        send(w, WM_ENABLE, TRUE, 0);
    } else if (!bEnable && !was_disabled) {
        // Sent while the window is still enabled, so that it can end its modes. The handler may
        // destroy the window, hence the new lookup.
        send(w, WM_CANCELMODE, 0, 0);
        w = window_from_handle(hWnd);
        if (!w) return FALSE;
        w->style |= WS_DISABLED;
        // The focus is also taken away when it sits in a descendant, since that lies inside the
        // disabled window.
        for (Window* f = focus_window(); f; f = f->parent)
            if (f == w) {
                set_focus(nullptr);
                break;
            }
        if (capture_window() == w) release_capture();
        send(w, WM_ENABLE, FALSE, 0);
    }
    return was_disabled;
}

HWND GetDesktopWindow() { return desktop_window()->handle; }

// A child reports its parent and a pop-up its owner. An overlapped window yields null even when it
// has an owner.
HWND GetParent(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    if (!w) return nullptr;
    if (w->is_child()) return w->parent ? w->parent->handle : nullptr;
    return (w->style & WS_POPUP) && w->owner ? w->owner->handle : nullptr;
}

HWND SetParent(HWND hWndChild, HWND hWndNewParent) {
    Window* w = window_from_handle(hWndChild);
    Window* p = hWndNewParent ? window_from_handle(hWndNewParent) : desktop_window();
    if (!w || !p) return nullptr;
    // Refuses the window itself or one of its descendants as the new parent; the tree would
    // otherwise become a loop and every walk up the parents would never end.
    for (Window* a = p; a; a = a->parent)
        if (a == w) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    Window* old = w->parent;
    if (old == p) return old->handle == GetDesktopWindow() ? nullptr : old->handle;
    const bool shown = really_visible(w);
    // Must precede unlink: the area to repaint is computed from the window's old place in the
    // tree.
    if (shown) invalidate_screen(visible_region(w, false, false), w);
    unlink(w);
    link(w, p, false);
    if (!w->is_child()) w->owner = nullptr;
    refresh_window_dcs();
    if (really_visible(w)) redraw(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return old == desktop_window() ? GetDesktopWindow() : old->handle;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
    Window* w = window_from_handle(hWnd);
    if (!w) return nullptr;
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    if (uCmd == GW_OWNER) return w->owner ? w->owner->handle : nullptr;
    if (uCmd == GW_ENABLEDPOPUP) {
        for (HWND h : top_level_handles()) {
            Window* o = window_from_handle(h);
            if (o && o->owner == w && o->visible_flag() && o->enabled()) return h;
        }
        // With no enabled pop-up, the window itself is the answer.
        return hWnd;
    }
    if (!w->parent) return nullptr;
    const auto& list = w->parent->children;
    // Expected to find w, since link and unlink keep parent and child list in step.
    auto it = std::find(list.begin(), list.end(), w);
    switch (uCmd) {
        case GW_HWNDFIRST: return list.front()->handle;
        case GW_HWNDLAST: return list.back()->handle;
        case GW_HWNDNEXT: return (it + 1) != list.end() ? (*(it + 1))->handle : nullptr;
        case GW_HWNDPREV: return it != list.begin() ? (*(it - 1))->handle : nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HWND GetTopWindow(HWND hWnd) {
    Window* w = hWnd ? window_from_handle(hWnd) : desktop_window();
    return w && !w->children.empty() ? w->children.front()->handle : nullptr;
}

// Prefers the active window if this one owns it, then the frontmost visible and enabled owned
// window, and finally the window itself.
HWND GetLastActivePopup(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    if (!w) return nullptr;
    Window* a = active_window();
    if (a && a->owner == w) return a->handle;
    for (HWND h : top_level_handles())
        if (Window* o = window_from_handle(h); o && o->owner == w && o->visible_flag() && o->enabled()) return h;
    return hWnd;
}

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    Window* p = hWndParent ? window_from_handle(hWndParent) : desktop_window();
    if (!p || !lpEnumFunc) return FALSE;
    std::vector<HWND> list;
    // The list is complete before the first callback, so windows created meanwhile are not
    // reported, and those destroyed meanwhile are skipped by IsWindow.
    collect_descendants(p, list);
    for (HWND h : list)
        if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    for (HWND h : top_level_handles())
        if (IsWindow(h) && !lpEnumFunc(h, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    if (!lpfn) return FALSE;
    for (HWND h : top_level_handles()) {
        Window* w = window_from_handle(h);
        if (w && w->thread_id == dwThreadId && !lpfn(h, lParam)) return FALSE;
    }
    return TRUE;
}

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
    for (HWND h : top_level_handles()) {
        Window* w = window_from_handle(h);
        if (!w) continue;
        if (lpClassName) {
            // The class name is resolved afresh for each window with the instance of its own
            // class, because the lookup depends on the instance.
            auto c = find_class(lpClassName, w->cls->instance);
            if (c != w->cls) continue;
        }
        if (lpWindowName && w->text != lpWindowName) continue;
        return h;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    if (lpdwProcessId) *lpdwProcessId = GetCurrentProcessId();
    return w->thread_id;
}

int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (!lpString || nMaxCount <= 0) return 0;
    Window* w = window_from_handle(hWnd);
    if (!w) {
        *lpString = 0;
        return 0;
    }
    // A window of this thread is asked through its procedure, which may answer with text of its
    // own. For another thread's window the stored text is copied, so that its procedure does not
    // run here. nMaxCount includes the terminator: "Hello" with 4 gives "Hel" and returns 3.
    if (w->thread_id == GetCurrentThreadId())
        return static_cast<int>(send(w, WM_GETTEXT, nMaxCount, reinterpret_cast<LPARAM>(lpString)));
    lstrcpynA(lpString, w->text.c_str(), nMaxCount);
    return lstrlenA(lpString);
}

int GetWindowTextLengthA(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    if (w->thread_id == GetCurrentThreadId()) return static_cast<int>(send(w, WM_GETTEXTLENGTH, 0, 0));
    return static_cast<int>(w->text.size());
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    return send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) != 0;
}

LONG_PTR GetWindowLongA(HWND hWnd, int nIndex) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    switch (nIndex) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hWnd));
        case GWL_ID: return static_cast<LONG_PTR>(w->id);
        // Passing through LONG keeps the sign: a style with the WS_POPUP bit 0x80000000 comes back
        // as a negative number.
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
        case GWL_USERDATA: return w->userdata;
    }
    LONG_PTR v = 0;
    if (nIndex >= 0) extra_get(w->extra, w->cls->wnd_extra, nIndex, 4, &v);
    else SetLastError(ERROR_INVALID_INDEX);
    return v;
}

LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (nIndex) {
        case GWL_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWL_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        case GWL_HWNDPARENT: {
            old = reinterpret_cast<LONG_PTR>(GetParent(hWnd));
            // Changes only the owner, and 0 removes it. A child keeps its parent here; moving it
            // is the job of SetParent.
            if (!w->is_child()) {
                Window* o = dwNewLong ? window_from_handle(reinterpret_cast<HWND>(dwNewLong)) : nullptr;
                w->owner = o ? top_level_of(o) : nullptr;
            }
            return old;
        }
        case GWL_ID:
            old = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT_PTR>(dwNewLong);
            return old;
        case GWL_USERDATA:
            old = w->userdata;
            w->userdata = dwNewLong;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            DWORD& field = nIndex == GWL_STYLE ? w->style : w->ex_style;
            STYLESTRUCT ss{field, static_cast<DWORD>(dwNewLong)};
            send(w, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
            // The handler may have destroyed the window or changed its style, so the window and
            // the field are both fetched again before the old value is taken.
            if (!(w = window_from_handle(hWnd))) return 0;
            DWORD& f = nIndex == GWL_STYLE ? w->style : w->ex_style;
            old = static_cast<LONG>(f);
            // Stored from ss and not from dwNewLong, so that the WM_STYLECHANGING handler can
            // alter the new style.
            f = ss.styleNew;
            ss.styleOld = static_cast<DWORD>(old);
            send(w, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
            refresh_window_dcs();
            return old;
        }
    }
    if (nIndex < 0) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    extra_set(w->extra, w->cls->wnd_extra, nIndex, 4, dwNewLong, &old);
    return old;
}

WORD GetWindowWord(HWND hWnd, int nIndex) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    // Only the low 16 bits fit: an id of 0x12345 reads as 0x2345.
    if (nIndex == GWL_ID) return static_cast<WORD>(w->id);
    LONG_PTR v = 0;
    extra_get(w->extra, w->cls->wnd_extra, nIndex, 2, &v);
    return static_cast<WORD>(v);
}

WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord) {
    Window* w = window_from_handle(hWnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    if (nIndex == GWL_ID) {
        old = static_cast<LONG_PTR>(w->id);
        // Replaces the whole id, so any bits above the low 16 are cleared.
        w->id = wNewWord;
    } else {
        extra_set(w->extra, w->cls->wnd_extra, nIndex, 2, wNewWord, &old);
    }
    return static_cast<WORD>(old);
}

BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    // Looks up without adding first, so replacing a value does not take another atom reference. A
    // property named by string thus holds one reference, released by RemovePropA or when the
    // window is freed.
    const ATOM atom = prop_atom(lpString, false);
    for (auto& [a, data] : w->props)
        if (atom && a == atom) {
            data = hData;
            return TRUE;
        }
    const ATOM added = prop_atom(lpString, true);
    if (!added) return FALSE;
    w->props.emplace_back(added, hData);
    return TRUE;
}

// Null can mean a bad window, an unknown name or a stored null; the result does not tell them
// apart.
HANDLE GetPropA(HWND hWnd, LPCSTR lpString) {
    Window* w = window_from_handle(hWnd);
    const ATOM atom = w ? prop_atom(lpString, false) : 0;
    if (!atom) return nullptr;
    for (auto& [a, data] : w->props)
        if (a == atom) return data;
    return nullptr;
}

HANDLE RemovePropA(HWND hWnd, LPCSTR lpString) {
    Window* w = window_from_handle(hWnd);
    const ATOM atom = w ? prop_atom(lpString, false) : 0;
    if (!atom) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it) {
        if (it->first != atom) continue;
        // Copied out before the entry is erased. The data itself is not freed but handed back to
        // the caller.
        HANDLE data = it->second;
        if (atom >= MAXINTATOM) GlobalDeleteAtom(atom);
        w->props.erase(it);
        return data;
    }
    return nullptr;
}
