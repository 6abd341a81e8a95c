// The multiple-document interface: the "MDICLIENT" window and its children, activation among
// them, the window list in the frame's Window menu, a maximised child sharing the frame's caption
// and menu bar, tiling and cascading, and the default frame and child procedures.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "vxwin/input.h"
#include "win_menu_internal.h"

namespace vxwin::win::menu {
namespace {

// The id first_id + kListed does double duty: it names children[9], and it names the "More
// Windows..." entry once more than nine children are shown. DefFrameProcA tells the two apart by
// counting the shown children.
constexpr UINT kListed = 9;  // children named in the Window menu; then "More Windows..."

// One record per client window, made in WM_CREATE and dropped in WM_NCDESTROY. A child's slot in
// children fixes its menu command and window id, so slots stay contiguous: with first_id 100,
// children[2] answers to 102. The stacking order is not kept here; candidates() reads it from the
// windows.
struct Client {
    HWND self = nullptr;
    HWND frame = nullptr;
    HMENU window_menu = nullptr;
    UINT first_id = 0;
    std::vector<HWND> children;  // children[i] has the id first_id + i
    HWND active = nullptr;
    HWND maximized = nullptr;   // the active child while it is shown maximised
    // Captured when the first child becomes maximised. Without it, moving from one maximised child
    // to another would build on the joined text instead of the plain title.
    std::string frame_title;    // the frame's own title while a child's joins it
    bool added_separator = false;
    SIZE size{0, 0};            // the client area as last sized
    std::vector<HWND> followers;  // children refitted as the client shrank, which follow it back
};

// Held by shared pointers so that a record stays whole while a message it sent destroys its client.
std::map<HWND, std::shared_ptr<Client>>& clients() {
    // Allocated once and not freed, so the map has no destructor to run at exit while windows may
    // still be looking it up.
    static auto* m = new std::map<HWND, std::shared_ptr<Client>>;
    return *m;
}

// Hold the returned pointer across anything that sends messages. A null or unknown handle gives an
// empty pointer, which callers take to mean that the window is not an MDI client.
std::shared_ptr<Client> client_ref(HWND h) {
    auto& m = clients();
    auto it = h ? m.find(h) : m.end();
    return it == m.end() ? nullptr : it->second;
}

// The raw pointer lasts as long as the map or another holder keeps the record. After a call that
// can run window procedures, callers ask again; null then means the client was destroyed
// meanwhile.
Client* client_of(HWND h) { return client_ref(h).get(); }

// A child counts as shown by its own visibility: while the frame is still hidden (documents
// opened as the program starts) its children are shown already.
bool shown(HWND h) { return IsWindow(h) && (GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE); }

std::string title_of(HWND h) {
    const Window* w = window_from_handle(h);
    return w ? w->text : std::string();
}

// Goes straight to DefWindowProcA, past the frame's own procedure. Sent as a normal WM_SETTEXT it
// could reach DefFrameProcA, which would take the joined text for a new frame title and come back
// here.
void set_frame_text(Client& c, const std::string& text) {
    if (IsWindow(c.frame)) DefWindowProcA(c.frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---- the window list

void remove_list(Client& c) {
    // The program may have destroyed its menu, so the handle is tested before each use of the
    // list.
    if (!IsMenu(c.window_menu)) return;
    // The bound is inclusive because child_leaving shrinks the vector before the list is rebuilt.
    // If 12 children become 11, the old last id, first_id + 11, is still covered. The inner loop
    // repeats until no entry with that id remains.
    for (UINT i = 0; i <= std::max<UINT>(kListed, static_cast<UINT>(c.children.size())); ++i)
        while (DeleteMenu(c.window_menu, c.first_id + i, MF_BYCOMMAND)) {
        }
    const int n = GetMenuItemCount(c.window_menu);
    // The separator has no id of its own, so it is found by position: once the entries are gone it
    // should be the last item. If the program has appended something after it, it is left alone.
    if (c.added_separator && n > 0 && (GetMenuState(c.window_menu, n - 1, MF_BYPOSITION) & MF_SEPARATOR))
        DeleteMenu(c.window_menu, n - 1, MF_BYPOSITION);
    c.added_separator = false;
}

// Rebuilds the list from scratch, so it can be called after any change to titles, visibility,
// activation or slots. Hidden children are skipped but keep their slots.
void refresh_list(Client& c) {
    remove_list(c);
    if (!IsMenu(c.window_menu)) return;
    std::vector<size_t> listed;
    for (size_t i = 0; i < c.children.size(); ++i)
        if (shown(c.children[i])) listed.push_back(i);
    if (listed.empty()) return;
    // An empty menu gets no separator, since there is nothing to divide the list from.
    if (GetMenuItemCount(c.window_menu) > 0) {
        AppendMenuA(c.window_menu, MF_SEPARATOR, 0, nullptr);
        c.added_separator = true;
    }
    for (size_t k = 0; k < listed.size() && k < kListed; ++k) {
        const HWND h = c.children[listed[k]];
        // The digit counts shown children while the id counts slots. With children A (hidden), B
        // and C and first_id 100, B appears as "&1 B" with id 101.
        const std::string text = "&" + std::to_string(k + 1) + " " + title_of(h);
        AppendMenuA(c.window_menu, MF_STRING | (h == c.active ? MF_CHECKED : 0), c.first_id + listed[k], text.c_str());
    }
    if (listed.size() > kListed) AppendMenuA(c.window_menu, MF_STRING, c.first_id + kListed, "&More Windows...");
}

// ---- the maximised child in the frame's caption and bar

void update_maximized(Client& c) {
    const HWND now = c.active && IsZoomed(c.active) && shown(c.active) ? c.active : nullptr;
    // Taken just on the change from no maximised child to one, while the frame's text is still its
    // own. "App" becomes "App - [One]", and a later switch gives "App - [Two]", not a nested
    // title.
    if (!c.maximized && now) c.frame_title = title_of(c.frame);
    const bool changed = now != c.maximized;
    c.maximized = now;
    if (now) set_frame_text(c, c.frame_title + " - [" + title_of(now) + "]");
    else if (changed) set_frame_text(c, c.frame_title);
    // A change of the maximised child alters what the bar shows, even when the frame's menu itself
    // is the same.
    if (changed && IsWindow(c.frame)) DrawMenuBar(c.frame);
}

// ---- activation

bool leaving(HWND h) {
    const Window* w = window_from_handle(h);
    return !w || w->destroying;
}

// Moves activation to child, or clears it when child is null. It sends messages whose handlers may
// activate again, so the record is changed first, and a call for the child already active returns
// at once, which ends such loops.
void activate_child(Client& c, HWND child) {
    if (child == c.active || (child && !IsWindow(child))) return;
    const HWND old = c.active;
    // Maximised, the active child hands that on.
    const bool pass_max = old && IsWindow(old) && IsZoomed(old) && child;
    // Set before any message goes out, so that handlers asking for the active child, and the
    // WM_SIZE caused by the restore below, see the new one.
    c.active = child;
    if (old && !leaving(old)) {
        // The old child is restored before the new one is maximised, so two children do not stand
        // maximised together.
        if (pass_max) ShowWindow(old, SW_RESTORE);
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    // The nested call has already done the raising, focus and list work for its own choice; going
    // on would undo it.
    if (c.active != child) return;  // a handler moved on meanwhile
    if (child) {
        if (pass_max && !IsIconic(child)) ShowWindow(child, SW_MAXIMIZE);
        // Raising the child matters beyond looks: candidates() and next_child read the stacking
        // order as the order of recent use.
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        const Window* frame = window_from_handle(c.frame);
        // The child's caption is drawn active just when the frame's is, so a child activated in a
        // background program does not look active.
        SendMessageA(child, WM_NCACTIVATE, frame ? frame->nc_active : TRUE, 0);
        SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        // The keyboard goes to the new child while the frame is the active window.
        Window* cw = window_from_handle(child);
        Window* focus = focus_window();
        bool inside = false;
        // Walks up from the focused window. If the focus is already on the child or a control
        // within it, it stays there; otherwise a click on an edit field would lose the focus to
        // the child window.
        for (Window* f = focus; f; f = f->parent) inside |= f == cw;
        if (cw && frame && active_window() == frame && !inside && !IsIconic(child)) SetFocus(child);
    }
    refresh_list(c);
    update_maximized(c);
}

// Children front to back that activation may go to.
std::vector<HWND> candidates(Client& c, HWND except, bool skip_minimized) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(c.self, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h != except && std::find(c.children.begin(), c.children.end(), h) != c.children.end() && shown(h) &&
            IsWindowEnabled(h) && !(skip_minimized && IsIconic(h)))
            out.push_back(h);
    return out;
}

// Prefers the frontmost child that is not minimised, then accepts a minimised one, and with no
// candidate at all clears the activation.
void activate_next(Client& c, HWND leaving) {
    std::vector<HWND> next = candidates(c, leaving, true);
    if (next.empty()) next = candidates(c, leaving, false);
    activate_child(c, next.empty() ? nullptr : next.front());
}

// A child is going: another takes its place in activation, in the list and in the ids.
void child_leaving(Client& c, HWND child) {
    auto it = std::find(c.children.begin(), c.children.end(), child);
    if (it == c.children.end()) return;
    if (c.active == child) activate_next(c, child);
    // Handlers run by activate_next may have made the leaving child active again; the record must
    // not keep a handle that is about to go.
    if (c.active == child) c.active = nullptr;
    // Activation ran window procedures, which may have added or removed children, so the earlier
    // iterator can no longer be used.
    it = std::find(c.children.begin(), c.children.end(), child);
    if (it == c.children.end()) return;
    const size_t at = static_cast<size_t>(it - c.children.begin());
    // The last child fills the gap, so just one id changes. With A, B, C, D from id 100, removing
    // B puts D at slot 1 with id 101, while A and C keep theirs.
    c.children[at] = c.children.back();
    c.children.pop_back();
    // When the leaving child was itself the last one, no other moved and there is no id to change.
    if (at < c.children.size()) SetWindowLongA(c.children[at], GWL_ID, static_cast<LONG_PTR>(c.first_id + at));
    refresh_list(c);
    update_maximized(c);
}

// ---- arranging

RECT arrange_area(HWND client) {
    RECT r;
    GetClientRect(client, &r);
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (shown(h) && IsIconic(h)) {
            r.bottom -= GetSystemMetrics(SM_CYMINIMIZED);  // the icons keep their row
            break;
        }
    // Keeps the area at least one pixel high when the icon row takes up the whole client.
    r.bottom = std::max(r.bottom, r.top + 1);
    return r;
}

std::vector<HWND> to_arrange(Client& c, WPARAM how) {
    // A child still maximised would have its new place stored for later by the
    // WM_WINDOWPOSCHANGING case in DefMDIChildProcA and would stay where it is. Minimised children
    // are left out.
    if (c.maximized) ShowWindow(c.maximized, SW_RESTORE);
    std::vector<HWND> out;
    for (HWND h : candidates(c, nullptr, true))
        if (!(how & MDITILE_SKIPDISABLED) || IsWindowEnabled(h)) out.push_back(h);
    return out;
}

int cascade_step() { return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1; }

// A cascade of many windows wraps to the corner again after this many steps.
int cascade_steps(const RECT& area) { return std::max(1, static_cast<int>(area.bottom - area.top) / (3 * cascade_step())); }

// Gives the i-th place in a cascade. With a step of 22 and an area of 640 by 440 there are 440 /
// 66 = 6 steps, so windows are 508 by 308. Place 6 starts at 132, 132 and ends exactly at the far
// corner; place 7 is back at the origin. The minimum tracking size can push windows past the edge.
RECT cascade_rect(const RECT& area, int i) {
    const int step = cascade_step(), n = cascade_steps(area);
    const int at = step * (i % (n + 1));
    const int w = std::max<int>(area.right - area.left - n * step, GetSystemMetrics(SM_CXMINTRACK));
    const int h = std::max<int>(area.bottom - area.top - n * step, GetSystemMetrics(SM_CYMINTRACK));
    return {area.left + at, area.top + at, area.left + at + w, area.top + at + h};
}

void cascade(HWND client, Client& c, WPARAM how) {
    const std::vector<HWND> list = to_arrange(c, how);
    const RECT area = arrange_area(client);
    // The one in front ends furthest down, so the order stays.
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        // The list runs front to back, so of three windows the front one gets place 2 and the
        // rearmost place 0.
        const RECT r = cascade_rect(area, n - 1 - i);
        SetWindowPos(list[i], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Splits the area into bands, which are columns for vertical tiling and rows for horizontal, and
// then splits each band among its windows.
void tile(HWND client, Client& c, WPARAM how) {
    const std::vector<HWND> list = to_arrange(c, how);
    const int n = static_cast<int>(list.size());
    if (!n) return;
    const RECT area = arrange_area(client);
    // A grid of about square shape; side by side (vertical) or one above another (horizontal).
    const int across = n <= 3 ? n : static_cast<int>(std::ceil(double(n) / std::floor(std::sqrt(double(n)))));
    const bool horizontal = how & MDITILE_HORIZONTAL;
    const int len = horizontal ? area.bottom - area.top : area.right - area.left;
    const int depth = horizontal ? area.right - area.left : area.bottom - area.top;
    int k = 0;
    for (int band = 0; band < across; ++band) {
        // The later bands take one more window when they do not share evenly.
        const int in_band = n / across + (band >= across - n % across ? 1 : 0);
        // Each edge is computed from the full length, and a band ends where the next begins, so
        // rounding leaves no gaps: 100 pixels in three bands break at 33 and 66.
        const int b0 = len * band / across, b1 = len * (band + 1) / across;
        for (int j = 0; j < in_band && k < n; ++j, ++k) {
            const int d0 = depth * j / in_band, d1 = depth * (j + 1) / in_band;
            const RECT r = horizontal ? RECT{area.left + d0, area.top + b0, area.left + d1, area.top + b1}
                                      : RECT{area.left + b0, area.top + d0, area.left + b1, area.top + d1};
            SetWindowPos(list[k], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

// Steps through the children by restacking them. From A, B, C with A in front, next gives B, C, A;
// previous then takes the rearmost and gives A, B, C again.
void next_child(Client& c, HWND from, bool previous) {
    if (!from) from = c.active;
    const std::vector<HWND> order = candidates(c, nullptr, false);
    if (order.size() < 2) return;
    if (previous) {
        activate_child(c, order.back());
    } else {
        const auto at = std::find(order.begin(), order.end(), from);
        const HWND next = at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1);
        activate_child(c, next);
        // Sending the old child to the back makes repeated steps visit the whole set; otherwise
        // two children would just trade places.
        if (from && IsWindow(from)) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Every child, for the person to pick one (after the ninth in the Window menu).
void more_windows(HWND client, Client& c) {
    const HMENU pick = CreatePopupMenu();
    for (size_t i = 0; i < c.children.size(); ++i)
        if (shown(c.children[i]))
            AppendMenuA(pick, MF_STRING | (c.children[i] == c.active ? MF_CHECKED : 0), i + 1, title_of(c.children[i]).c_str());
    RECT r;
    GetWindowRect(client, &r);
    const UINT chosen = TrackPopupMenu(pick, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, (r.left + r.right) / 2,
                                       (r.top + r.bottom) / 2, 0, c.frame, nullptr);
    DestroyMenu(pick);
    // The popup runs its own message loop, in which the client may be destroyed or children
    // closed, so the record is looked up again and the choice checked against the present count.
    if (Client* now = client_of(client); now && chosen && chosen <= now->children.size()) {
        const HWND h = now->children[chosen - 1];
        if (IsIconic(h)) ShowWindow(h, SW_RESTORE);
        activate_child(*now, h);
    }
}

// A child that covered the whole client area (the program opens its windows so) keeps covering
// it as the client shrinks, like a maximised one, so that its bars and buttons stay in view; once
// refitted it follows the client back as it grows. One that was never cut off keeps its size.
void refit_full_children(HWND client, Client& c, SIZE now) {
    const SIZE was = c.size;
    // Stored before any child is moved and before the early return, so the next sizing compares
    // against this one. The first sizing finds 0 by 0 and does no more than record the size.
    c.size = now;
    if ((was.cx == now.cx && was.cy == now.cy) || was.cx <= 0 || was.cy <= 0) return;
    const bool shrinks = now.cx < was.cx || now.cy < was.cy;
    std::erase_if(c.followers, [](HWND h) { return !IsWindow(h); });
    // Works on a copy, since SetWindowPos sends messages that can change the children; IsWindow
    // then catches those destroyed along the way.
    for (HWND h : std::vector<HWND>(c.children)) {
        if (!IsWindow(h) || h == c.maximized || IsIconic(h) || IsZoomed(h)) continue;
        const bool follows = std::find(c.followers.begin(), c.followers.end(), h) != c.followers.end();
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
        // Compared with the client's earlier size, because the child has not been moved yet.
        const bool full = r.left == 0 && r.top == 0 && r.right == was.cx && r.bottom == was.cy;
        if (!full) {
            // A follower that has been moved or resized away from the full area has its own place
            // now and is no longer refitted.
            std::erase(c.followers, h);
            continue;
        }
        if (!shrinks && !follows) continue;
        if (!follows) c.followers.push_back(h);
        SetWindowPos(h, nullptr, 0, 0, now.cx, now.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Where a maximised child stands: its frame and caption outside the client, only its contents
// showing.
RECT maximized_place(HWND child, HWND client) {
    RECT r;
    GetClientRect(client, &r);
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)));
    return r;
}

// ---- creation

HWND create_child(HWND client, Client& c, const MDICREATESTRUCTA& mcs) {
    const Window* cw = window_from_handle(client);
    DWORD style = mcs.style | WS_CHILD;
    if (!(cw->style & MDIS_ALLCHILDSTYLES))
        style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const bool visible = style & WS_VISIBLE;
    // A visible child made while another is maximised opens maximised as well; a hidden one does
    // not take over that state.
    const bool maximize = (style & WS_MAXIMIZE) || (visible && c.maximized);
    const RECT d = cascade_rect(arrange_area(client), static_cast<int>(c.children.size()));
    // CW_USEDEFAULT in x settles both coordinates and makes y irrelevant; cx does the same for cy
    // below.
    const int x = mcs.x == CW_USEDEFAULT ? d.left : mcs.x, y = mcs.x == CW_USEDEFAULT ? d.top : mcs.y;
    const int cx = mcs.cx == CW_USEDEFAULT ? d.right - d.left : mcs.cx;
    const int cy = mcs.cx == CW_USEDEFAULT ? d.bottom - d.top : mcs.cy;
    const UINT id = c.first_id + static_cast<UINT>(c.children.size());
    MDICREATESTRUCTA params = mcs;
    // The child finds the MDICREATESTRUCTA, including the caller's lParam, through lpCreateParams
    // in its own creation messages.
    const HWND h = CreateWindowExA(WS_EX_MDICHILD, mcs.szClass, mcs.szTitle, style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE),
                                   x, y, cx, cy, client, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                   static_cast<HINSTANCE>(mcs.hOwner), &params);
    Client* now = client_of(client);
    if (!h || !now) return h;
    now->children.push_back(h);
    // The id given at creation was a forecast. If the child's creation handlers made or closed
    // siblings, its real slot differs, so the id is set again.
    SetWindowLongA(h, GWL_ID, static_cast<LONG_PTR>(now->first_id + now->children.size() - 1));
    if (style & WS_MINIMIZE) ShowWindow(h, visible ? SW_SHOWMINNOACTIVE : SW_MINIMIZE);
    if (visible && IsWindow(h)) {
        ShowWindow(h, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
        // A child using DefMDIChildProcA has normally been activated by being shown; this covers
        // one whose procedure does not pass those messages on.
        if ((now = client_of(client)) && IsWindow(h)) activate_child(*now, h);
    }
    if ((now = client_of(client))) refresh_list(*now);
    return h;
}

LRESULT CALLBACK client_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Keeps the record alive to the end of this message, even if a handler further down destroys
    // the client.
    const std::shared_ptr<Client> keep = client_ref(h);
    Client* c = keep.get();
    switch (msg) {
        case WM_NCCREATE:
            // Windows 95 gives MDI clients the sunken edge.
            if (Window* w = window_from_handle(h)) w->ex_style |= WS_EX_CLIENTEDGE;
            break;
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
            const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
            auto n = std::make_shared<Client>();
            n->self = h;
            n->frame = GetParent(h);
            if (ccs) {
                n->window_menu = IsMenu(static_cast<HMENU>(ccs->hWindowMenu)) ? static_cast<HMENU>(ccs->hWindowMenu) : nullptr;
                // Without a CLIENTCREATESTRUCT the client still works: ids start at 0 and there is
                // no window list.
                n->first_id = ccs->idFirstChild;
            }
            clients()[h] = n;
            return 0;
        }
        case WM_NCDESTROY:
            // The menu belongs to the program and can outlive the client, so the entries are taken
            // out while the record still knows them.
            if (c) remove_list(*c);
            clients().erase(h);
            break;
        case WM_SETCURSOR:
            if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == h) {
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
                return TRUE;
            }
            break;
        case WM_SETFOCUS:
            // Focus goes on to the active child. A minimised one does not get it, and the client
            // then keeps the focus.
            if (c && c->active && !IsIconic(c->active)) SetFocus(c->active);
            return 0;
        case WM_SIZE:
            if (c && c->maximized) {
                // The maximised child follows the client's size.
                MINMAXINFO mmi = get_min_max_info(window_from_handle(c->maximized));
                SetWindowPos(c->maximized, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x,
                             mmi.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // Runs after the maximised child is placed, and skips that child itself.
            if (c) refit_full_children(h, *c, {LOWORD(lp), HIWORD(lp)});
            break;
        case WM_PARENTNOTIFY:
            if (!c) break;
            if (LOWORD(wp) == WM_DESTROY) {
                child_leaving(*c, reinterpret_cast<HWND>(lp));
            } else if (LOWORD(wp) == WM_LBUTTONDOWN || LOWORD(wp) == WM_RBUTTONDOWN || LOWORD(wp) == WM_MBUTTONDOWN) {
                // A click inside a child activates it (the point is in the client's coordinates).
                const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                const HWND under = ChildWindowFromPointEx(h, pt, CWP_SKIPINVISIBLE);
                if (under && under != h && std::find(c->children.begin(), c->children.end(), under) != c->children.end())
                    activate_child(*c, under);
            }
            return 0;
        case WM_MDICREATE: {
            const auto* mcs = reinterpret_cast<const MDICREATESTRUCTA*>(lp);
            return c && mcs ? reinterpret_cast<LRESULT>(create_child(h, *c, *mcs)) : 0;
        }
        case WM_MDIDESTROY: {
            const HWND child = reinterpret_cast<HWND>(wp);
            if (!c || std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return 0;
            // Done while the window is still whole, so it can get its deactivation messages and
            // hand over activation and the maximised state before it is destroyed.
            child_leaving(*c, child);
            DestroyWindow(child);
            return 0;
        }
        case WM_MDIACTIVATE: {
            const HWND child = reinterpret_cast<HWND>(wp);
            if (c && std::find(c->children.begin(), c->children.end(), child) != c->children.end()) activate_child(*c, child);
            return 0;
        }
        case WM_MDIGETACTIVE:
            // The flag pointer is optional. With no record the answer is FALSE and a null handle.
            if (lp) *reinterpret_cast<BOOL*>(lp) = c && c->maximized;
            return reinterpret_cast<LRESULT>(c ? c->active : nullptr);
        case WM_MDINEXT:
            if (c) next_child(*c, reinterpret_cast<HWND>(wp), lp != 0);
            return 0;
        case WM_MDIMAXIMIZE:
        case WM_MDIRESTORE: {
            const HWND child = reinterpret_cast<HWND>(wp);
            if (!c || std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return 0;
            // Activation comes first because update_maximized considers just the active child.
            // Restoring leaves activation as it is.
            if (msg == WM_MDIMAXIMIZE && c->active != child) activate_child(*c, child);
            ShowWindow(child, msg == WM_MDIMAXIMIZE ? SW_MAXIMIZE : SW_RESTORE);
            if ((c = client_of(h))) update_maximized(*c);
            return 0;
        }
        case WM_MDITILE:
            if (c) tile(h, *c, wp);
            return TRUE;
        case WM_MDICASCADE:
            if (c) cascade(h, *c, wp);
            return TRUE;
        case WM_MDIICONARRANGE: ArrangeIconicWindows(h); return 0;
        case WM_MDISETMENU: {
            if (!c) return 0;
            const HMENU old = GetMenu(c->frame);
            const HMENU frame_menu = reinterpret_cast<HMENU>(wp), window_menu = reinterpret_cast<HMENU>(lp);
            if (window_menu && IsMenu(window_menu)) {
                // Clears the old menu before the handle is replaced; afterwards its entries could
                // not be found. A null or invalid window menu leaves the list where it is.
                remove_list(*c);
                c->window_menu = window_menu;
            }
            if (frame_menu && IsMenu(frame_menu) && frame_menu != old) SetMenu(c->frame, frame_menu);
            // SetMenu can run the frame's handlers, so the client is looked up again before the
            // list is rebuilt.
            if ((c = client_of(h))) refresh_list(*c);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_MDIREFRESHMENU:
            if (!c) return 0;
            refresh_list(*c);
            return reinterpret_cast<LRESULT>(GetMenu(c->frame));
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// Registers the class during static initialisation, before the program can create a client. The
// background is a system colour index plus one, the form in which a window class takes a colour in
// place of a brush.
const bool kClientClass = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = client_proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
    wc.lpszClassName = "MDICLIENT";
    return register_system_class(wc) != 0;
}();

}  // namespace

// Finds the client by looking through the frame's direct children, so callers need just the frame.
// Null means no client or no active child.
Window* mdi_active_child(Window* frame) {
    if (!frame) return nullptr;
    for (const Window* c : frame->children)
        if (const Client* cl = client_of(c->handle); cl && cl->active) return window_from_handle(cl->active);
    return nullptr;
}

Window* mdi_maximized_child(Window* frame) {
    if (!frame) return nullptr;
    for (const Window* c : frame->children)
        if (const Client* cl = client_of(c->handle); cl && cl->maximized) return window_from_handle(cl->maximized);
    return nullptr;
}

// The extended style alone is not enough: the parent must still have a client record.
bool is_mdi_child(const Window* w) {
    return w && (w->ex_style & WS_EX_MDICHILD) && w->parent && client_of(w->parent->handle);
}

}  // namespace vxwin::win::menu

using namespace vxwin::win;
using namespace vxwin::win::menu;

// The frame's procedure must pass on what it does not handle, WM_COMMAND above all, or picks from
// the window list have no effect. Without a client this is plain DefWindowProcA.
LRESULT DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const std::shared_ptr<Client> keep = client_ref(hWndMDIClient);
    Client* c = keep.get();
    if (!c) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
        case WM_COMMAND: {
            const UINT id = LOWORD(wParam);
            // The high word is 0 for a menu and 1 for an accelerator; larger values are
            // notifications from controls, whose ids could fall within the children's range.
            if (HIWORD(wParam) > 1) break;
            // The program's own command ids must stay clear of first_id and the ids after it,
            // since one that matches a child's slot is taken as a pick of that child.
            if (id >= c->first_id && id < c->first_id + c->children.size()) {
                const size_t listed = std::count_if(c->children.begin(), c->children.end(), shown);
                if (id == c->first_id + kListed && listed > kListed) {
                    more_windows(hWndMDIClient, *c);
                } else {
                    const HWND child = c->children[id - c->first_id];
                    if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
                    // Restoring may destroy the client or the child. The lookup covers the first,
                    // and activate_child ignores a handle that is no longer a window.
                    if ((c = client_of(hWndMDIClient))) activate_child(*c, child);
                }
                return 0;
            }
            // Commands of a child's system menu go to that child.
            if (id >= 0xF000 && c->active) return SendMessageA(c->active, WM_SYSCOMMAND, wParam, lParam);
            break;
        }
        case WM_NCACTIVATE:
            if (c->active) SendMessageA(c->active, WM_NCACTIVATE, wParam, 0);
            break;
        case WM_SETTEXT:
            if (c->maximized) {
                // The program sets the plain title, which is stored and joined again: with "Doc"
                // maximised, setting "New" shows "New - [Doc]" and leaves "New" for when the child
                // is restored.
                c->frame_title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
                update_maximized(*c);
                return TRUE;
            }
            break;
        case WM_SETFOCUS: SetFocus(hWndMDIClient); return 0;
        // Makes the client fill the whole frame. A program that keeps room for a toolbar or status
        // bar has to place the client itself and not pass WM_SIZE on.
        case WM_SIZE: MoveWindow(hWndMDIClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const HWND client = GetParent(hWnd);
    const std::shared_ptr<Client> keep = client_ref(client);
    Client* c = keep.get();
    if (!c) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
        case WM_SETTEXT: {
            // The text is stored first, because the list and caption are then rebuilt from the
            // window's stored title.
            const LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
            if ((c = client_of(client))) {
                refresh_list(*c);
                if (c->maximized == hWnd) update_maximized(*c);
            }
            return r;
        }
        case WM_CLOSE: SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case WM_SETFOCUS:
        case WM_CHILDACTIVATE:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            // Focus, a click on the child's border or caption, or a WM_CHILDACTIVATE makes it
            // active. The test also stops a loop, as activate_child may itself set the focus here.
            if (c->active != hWnd) activate_child(*c, hWnd);
            if (uMsg == WM_CHILDACTIVATE) return 0;
            break;
        case WM_GETMINMAXINFO: {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            const RECT r = maximized_place(hWnd, client);
            mmi->ptMaxPosition = {r.left, r.top};
            mmi->ptMaxSize = {r.right - r.left, r.bottom - r.top};
            // The maximised window is larger than the client by its borders, so the tracking limit
            // is raised to let it reach that size.
            mmi->ptMaxTrackSize.x = std::max(mmi->ptMaxTrackSize.x, mmi->ptMaxSize.x);
            mmi->ptMaxTrackSize.y = std::max(mmi->ptMaxTrackSize.y, mmi->ptMaxSize.y);
            return 0;
        }
        case WM_WINDOWPOSCHANGING: {
            // Maximised, a child stays so: a place asked for it meanwhile (a new window shown and
            // then moved while it took over the maximised state) is where it goes when restored.
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            Window* w = window_from_handle(hWnd);
            if (!w || !IsZoomed(hWnd) || (wp->flags & SWP_NOMOVE && wp->flags & SWP_NOSIZE)) break;
            const RECT max = maximized_place(hWnd, client);
            const RECT asked{wp->x, wp->y, wp->x + wp->cx, wp->y + wp->cy};
            const RECT was = w->rect;
            RECT want = was;
            if (!(wp->flags & SWP_NOMOVE)) OffsetRect(&want, asked.left - was.left, asked.top - was.top);
            if (!(wp->flags & SWP_NOSIZE)) want.right = want.left + wp->cx, want.bottom = want.top + wp->cy;
            // The request is the maximised place itself, as when the client resizes its maximised
            // child, so it goes through and the stored normal place is untouched.
            if (EqualRect(&want, &max)) break;
            // For a child maximised at -4, -23, a request for 10, 10 with size 300 by 200 is kept
            // as 10, 10 to 310, 210, and the request is then rewritten to the maximised place.
            w->normal_rect = want;
            wp->x = max.left, wp->y = max.top, wp->cx = max.right - max.left, wp->cy = max.bottom - max.top;
            return 0;
        }
        case WM_SIZE: {
            const LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
            if (!(c = client_of(client))) return r;
            if (wParam == SIZE_MAXIMIZED && c->active != hWnd) activate_child(*c, hWnd);
            if (wParam == SIZE_MINIMIZED && c->active == hWnd) {
                // The next window that is not an icon takes over, if there is one.
                const std::vector<HWND> next = candidates(*c, hWnd, true);
                // If the other children are all minimised or there are none, the minimised child
                // stays active.
                if (!next.empty()) activate_child(*c, next.front());
            }
            if ((c = client_of(client))) update_maximized(*c);
            return r;
        }
        case WM_WINDOWPOSCHANGED: {
            // The default handling comes first because it sends WM_SIZE, whose handlers may change
            // activation or destroy the client; hence the new lookup below.
            const LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
            const UINT flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
            if (!(c = client_of(client)) || !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) return r;
            // Shown, a child becomes the active one; hidden, it hands that on.
            if (flags & SWP_SHOWWINDOW) activate_child(*c, hWnd);
            else if (c->active == hWnd) activate_next(*c, hWnd);
            // Needed even after activation: showing the child already active, or hiding an
            // inactive one, returns or passes without a rebuild, yet changes which children are
            // listed.
            if ((c = client_of(client))) refresh_list(*c);
            return r;
        }
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command for itself, so they are masked
            // off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE: SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
                case SC_RESTORE:
                    // Restoring a minimised child is left to the default handling; the client's
                    // message is for leaving the maximised state.
                    if (IsZoomed(hWnd)) {
                        SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0);
                        return 0;
                    }
                    break;
                case SC_NEXTWINDOW:
                case SC_PREVWINDOW:
                    SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), (wParam & 0xFFF0) == SC_PREVWINDOW);
                    return 0;
            }
            break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Belongs in the message loop before the message is translated and dispatched; TRUE means the key
// was used up and the message should go no further. Ctrl must be down and Alt up, so Alt+F4 still
// reaches the frame.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg) {
    const Client* c = client_of(hWndClient);
    if (!c || !lpMsg || !c->active || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
    if (!IsWindowEnabled(c->active) || !(GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_MENU) & 0x8000))
        return FALSE;
    WPARAM cmd;
    switch (lpMsg->wParam) {
        case VK_F4: cmd = SC_CLOSE; break;
        case VK_F6:
        case VK_TAB: cmd = (GetKeyState(VK_SHIFT) & 0x8000) ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
        default: return FALSE;
    }
    // Sent as a system command, so the child's own procedure can act first. By default SC_CLOSE
    // becomes WM_CLOSE and then WM_MDIDESTROY, and the other two become WM_MDINEXT.
    SendMessageA(c->active, WM_SYSCOMMAND, cmd, static_cast<LPARAM>(lpMsg->wParam));
    return TRUE;
}

HWND CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                      HWND hWndParent, HINSTANCE hInstance, LPARAM lParam) {
    // The structure can live on the stack because SendMessageA returns after the child has been
    // created. The field order puts the owner instance before the position and the style after the
    // size.
    MDICREATESTRUCTA mcs{lpClassName, lpWindowName, hInstance, X, Y, nWidth, nHeight, dwStyle, lParam};
    return reinterpret_cast<HWND>(SendMessageA(hWndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}
