// The open menu: one session at a time follows the mouse and the keyboard through the menu bar, its
// pop-ups and the system menus, sending WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP,
// WM_MENUSELECT, WM_MENUCHAR and WM_EXITMENULOOP as it goes and posting the chosen command.
//
// The session takes the input as a Tracker, so the menu bar needs no loop of its own: the
// program's loop goes on and the menu sees every key and mouse event first. TrackPopupMenu runs a
// modal loop until its session ends.
#include <algorithm>
#include <cstring>
#include <map>

#include "vxwin/input.h"
#include "vxwin/strings.h"
#include "vxwin/system.h"
#include "vxwin/testing.h"
#include "win_menu_internal.h"

namespace vxwin::win::menu {
namespace {

// One open layer of the session, kept in Session::levels from the outermost to the deepest. In a
// bar session level 0 is the bar and pop-ups start at level 1; under TrackPopupMenu level 0 is
// already a pop-up. The menu is null for a bar session on a child window or on one without a menu,
// yet the system-menu slots still work there.
struct Level {
    HMENU menu = nullptr;
    HWND popup = nullptr;   // null for the bar
    int sel = kNoSlot;      // an item, or for the bar a slot
    HWND target = nullptr;  // where this level's commands go
    bool system = false;    // its items are system commands
};

struct Session {
    bool open = false;
    bool popup_mode = false;  // TrackPopupMenu: no bar
    HWND owner = nullptr;     // hears the menu messages
    // The TPM_ flags of TrackPopupMenu; 0 for a session on the bar.
    UINT tpm = 0;
    std::vector<Level> levels;
    // False under TPM_NONOTIFY, which makes notify() answer 0 without sending anything.
    bool notify = true;
    HWND active = nullptr;  // the active window when the menu opened; another taking over closes it
    // A pop-up the mouse opened from a system-menu icon: a second click there soon closes the window.
    int click_slot = kNoSlot;
    DWORD click_time = 0;
    // Stamped by begin(); together with open it lets alive() tell this session from one started
    // later.
    unsigned generation = 0;
};

Session g;
// Kept outside Session because begin() and finish() replace g as a whole, and the count has to go
// on rising across sessions.
unsigned g_generation = 0;
UINT g_result = 0;  // TrackPopupMenu with TPM_RETURNCMD
// F10 closed the menu: its key-up, which would open the bar again, is let go.
bool g_f10_closed = false;

// The map is allocated once and never destroyed, so it stays usable while other statics are torn
// down at exit.
std::map<HWND, HMENU>& system_menus() {
    static auto* m = new std::map<HWND, HMENU>;
    return *m;
}

// Every message sent to the program can run code that closes this menu or opens another. Callers
// therefore save the generation first and ask here afterwards, before they touch g.levels again or
// report that the session goes on.
bool alive(unsigned gen) { return g.open && g.generation == gen; }

Window* owner() { return window_from_handle(g.owner); }

// The answer is 0 when nothing is sent. For WM_MENUCHAR that reads as no action, so mnemonic_key()
// just beeps.
LRESULT notify(UINT msg, WPARAM wp, LPARAM lp) {
    Window* o = owner();
    if (!g.notify || !o || o->destroying) return 0;
    return send(o, msg, wp, lp);
}

void finish(bool execute, UINT id = 0, HWND target = nullptr, bool system = false);

// ---- the bar's slots

Menu* bar_menu() {
    Window* o = owner();
    return o && !g.popup_mode && !o->is_child() ? get(reinterpret_cast<HMENU>(o->id)) : nullptr;
}

// The slots in keyboard order: the system menus, then the items.
std::vector<int> bar_slots() {
    std::vector<int> s;
    Window* o = owner();
    if (!o) return s;
    if (o->style & WS_SYSMENU) s.push_back(kFrameSysSlot);
    if (mdi_maximized_child(o)) s.push_back(kChildSysSlot);
    if (Menu* m = bar_menu())
        for (size_t i = 0; i < m->items.size(); ++i)
            if (!m->items[i].separator()) s.push_back(static_cast<int>(i));
    return s;
}

// What Alt alone selects: the first real item, else the first system-menu slot, else kNoSlot when
// the bar offers nothing.
int first_item_slot() {
    for (int s : bar_slots())
        if (s >= 0) return s;
    return bar_slots().empty() ? kNoSlot : bar_slots().front();
}

Window* child_for_slot() {
    Window* o = owner();
    return o ? mdi_maximized_child(o) : nullptr;
}

// The screen rectangle a pop-up hangs from: an item of the bar, or a caption's icon.
RECT icon_anchor(Window* w) {
    const RECT wr = window_rect_screen(w), cap = caption_rect(w);
    return {wr.left + cap.left, wr.top + cap.top, wr.left + cap.left + GetSystemMetrics(SM_CXSMICON) + 2,
            wr.top + cap.bottom + 1};
}

RECT slot_anchor(int slot) {
    Window* o = owner();
    if (!o) return {0, 0, 0, 0};
    if (slot == kFrameSysSlot) return icon_anchor(o);
    const RECT bar = bar_rect_screen(o);
    Menu* m = get(reinterpret_cast<HMENU>(o->id));
    if (!m) return {0, 0, 0, 0};
    BarExtras e;
    // The layout is done again here because it fills in both the child's icon rectangle and the
    // item rectangles. They are relative to the bar, so the chosen one is then moved to screen
    // coordinates.
    layout_bar(o, *m, bar.right - bar.left, &e);
    RECT r = slot == kChildSysSlot ? e.icon : slot >= 0 && slot < static_cast<int>(m->items.size()) ? m->items[slot].rect : RECT{};
    OffsetRect(&r, bar.left, bar.top);
    return r;
}

// ---- selection

void set_hilite(Level& l, bool on) {
    Menu* m = get(l.menu);
    if (!m || l.sel < 0 || l.sel >= static_cast<int>(m->items.size())) return;
    Item& it = m->items[l.sel];
    if (on) it.state |= MF_HILITE;
    else it.state &= ~MF_HILITE;
    if (l.popup) redraw_popup_item(l.popup, *m, l.sel);
}

void send_menuselect(const Level& l, bool by_mouse) {
    UINT flags = MF_HILITE | (by_mouse ? MF_MOUSESELECT : 0) | (l.system ? MF_SYSMENU : 0);
    if (!l.popup && l.sel < 0) {  // a system menu slot of the bar
        const HMENU sys = l.sel == kChildSysSlot ? system_menu(child_for_slot()) : system_menu(owner());
        notify(WM_MENUSELECT, MAKEWPARAM(0, flags | MF_POPUP | MF_SYSMENU), reinterpret_cast<LPARAM>(sys));
        return;
    }
    Menu* m = get(l.menu);
    if (!m || l.sel < 0 || l.sel >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[l.sel];
    flags |= it.type | (it.state & ~MF_HILITE);
    // An item with a submenu is reported by its position, a command by its id: a submenu at index
    // 2 sends 2 with MF_POPUP, while a command with id 101 sends 101.
    const WPARAM wp = it.submenu ? MAKEWPARAM(l.sel, flags | MF_POPUP) : MAKEWPARAM(it.id, flags);
    notify(WM_MENUSELECT, wp, reinterpret_cast<LPARAM>(l.menu));
}

// Selecting what is already selected does nothing, so mouse movement within one item sends no
// repeated WM_MENUSELECT. The old mark is cleared while l.sel still names the old item. The
// message goes out last because its handler may end the session, which is why callers test alive()
// afterwards.
void select(size_t li, int sel, bool by_mouse) {
    if (li >= g.levels.size() || g.levels[li].sel == sel) return;
    Level& l = g.levels[li];
    set_hilite(l, false);
    l.sel = sel;
    set_hilite(l, true);
    if (!l.popup) redraw_bar(owner());
    if (sel != kNoSlot) send_menuselect(g.levels[li], by_mouse);
}

// Closes the pop-ups above level li.
void close_above(size_t li) {
    while (g.levels.size() > li + 1) {
        Level l = g.levels.back();
        g.levels.pop_back();
        set_hilite(l, false);
        if (l.popup) DestroyWindow(l.popup);
    }
}

// ---- pop-ups

// Enables the system commands that fit the window's state, as Windows does before showing it.
void prepare_system_menu(Window* w, HMENU m) {
    // Restore needs a minimised or maximised window and Size a sizable one in its normal state.
    // Move is grayed only when maximised, so a minimised window can still be moved.
    const bool mn = w->minimized(), mx = w->maximized();
    auto on = [m](UINT id, bool enabled) { EnableMenuItem(m, id, enabled ? MF_ENABLED : MF_GRAYED); };
    on(SC_RESTORE, mn || mx);
    on(SC_MOVE, !mx);
    on(SC_SIZE, (w->style & WS_THICKFRAME) && !mn && !mx);
    on(SC_MINIMIZE, (w->style & WS_MINIMIZEBOX) && !mn);
    on(SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !mx);
    on(SC_CLOSE, !(w->cls->style & CS_NOCLOSE));
}

RECT place(SIZE s, const RECT& anchor, bool beside) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    int x, y;
    if (beside) {  // a submenu: right of its item, else left of it
        // Submenus overlap their parent by 3 pixels. On a screen 640 wide, a pop-up of 150 beside
        // an item spanning 500 to 600 would start at 597 and end at 747, so it goes left instead,
        // to 500 - 150 + 3 = 353.
        x = anchor.right - 3;
        if (x + s.cx > sw) x = anchor.left - s.cx + 3;
        y = anchor.top - 3;
        if (y + s.cy > sh) y = sh - s.cy;
    } else {  // below the bar item, else above it
        x = anchor.left;
        y = anchor.bottom;
        // It flips above only when it fits there. With a screen height of 480, an item from 400 to
        // 420 and a pop-up 100 high, 520 is too low and y becomes 300.
        if (y + s.cy > sh && anchor.top - s.cy >= 0) y = anchor.top - s.cy;
        if (x + s.cx > sw) x = sw - s.cx;
    }
    // A pop-up larger than the screen is held at 0, so its top left corner stays visible.
    x = std::max(x, 0), y = std::max(y, 0);
    return {x, y, x + s.cx, y + s.cy};
}

// Pushes the new level only when everything succeeded, so a true answer means that g.levels.back()
// is the new pop-up with nothing selected. With exact set, only the left and top of the rectangle
// count and place() is bypassed.
bool open_popup(HMENU menu, HWND target, bool system, WPARAM init_pos, const RECT& r_or_anchor, bool beside,
                bool exact = false) {
    const unsigned gen = g.generation;
    if (system)
        if (Window* t = window_from_handle(target)) prepare_system_menu(t, menu);
    // The system commands are grayed before this message, so the program has the last word on
    // them. The menu is looked up and measured after it, since a handler may add, remove or even
    // destroy items, or end the session.
    notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(init_pos, system ? 1 : 0));
    Menu* m = get(menu);
    if (!alive(gen) || !m) return false;
    const SIZE s = layout_popup(*m);
    const RECT r = exact ? RECT{r_or_anchor.left, r_or_anchor.top, r_or_anchor.left + s.cx, r_or_anchor.top + s.cy}
                         : place(s, r_or_anchor, beside);
    const HWND popup = create_popup_window(menu, owner(), r);
    if (!popup || !alive(gen)) return false;
    g.levels.push_back({menu, popup, kNoSlot, target, system});
    return true;
}

// Opens what the selection of level li leads to: an item's pop-up or a system menu.
bool open_selected(size_t li) {
    close_above(li);
    // A copy, not a reference: open_popup() appends to g.levels, which may move the elements.
    Level l = g.levels[li];
    if (!l.popup) {
        if (l.sel == kFrameSysSlot || l.sel == kChildSysSlot) {
            Window* t = l.sel == kChildSysSlot ? child_for_slot() : owner();
            const HMENU sys = t ? system_menu(t) : nullptr;
            return sys && open_popup(sys, t->handle, true, 0, slot_anchor(l.sel), false);
        }
    }
    Menu* m = get(l.menu);
    if (!m || l.sel < 0 || l.sel >= static_cast<int>(m->items.size())) return false;
    const Item& it = m->items[l.sel];
    // A grayed item keeps its submenu shut. The false answer also covers plain commands, which
    // lets on_key() and open_bar_slot() go on to choose() for a command placed directly in the
    // bar.
    if (!it.submenu || it.grayed() || !get(it.submenu)) return false;
    RECT anchor;
    if (l.popup) {
        RECT wr;
        GetWindowRect(l.popup, &wr);
        anchor = it.rect;
        OffsetRect(&anchor, wr.left, wr.top);
    } else {
        anchor = slot_anchor(l.sel);
    }
    // The submenu inherits the target and the system flag, so a command deep inside goes to the
    // same window and as the same kind of message as one in its parent.
    return open_popup(it.submenu, l.target, l.system, l.sel, anchor, l.popup != nullptr);
}

int next_item(const Menu& m, int from, int step) {
    const int n = static_cast<int>(m.items.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n * k keeps the sum from going negative before the remainder is taken. With 5
        // items, stepping down from 4 gives (4 + 1 + 5) % 5 = 0. With nothing selected, stepping
        // up starts from 0 and gives (0 - 1 + 5) % 5 = 4, the last item. Grayed items are not
        // skipped, only separators; an empty menu answers kNoSlot.
        const int i = ((from < 0 ? (step > 0 ? -1 : 0) : from) + step * k + n * k) % n;
        if (!m.items[i].separator()) return i;
    }
    return kNoSlot;
}

// Follows an opening by keyboard, so the arrow keys and Enter have an item to work on at once.
// Pop-ups opened by the mouse start with nothing selected.
void select_first(size_t li) {
    Menu* m = li < g.levels.size() ? get(g.levels[li].menu) : nullptr;
    if (m) select(li, next_item(*m, kNoSlot, 1), false);
}

// Moves the bar's selection by step and opens it when a pop-up was open.
void move_bar(int step) {
    const std::vector<int> slots = bar_slots();
    if (slots.empty()) return;
    const auto at = std::find(slots.begin(), slots.end(), g.levels[0].sel);
    const int i = at == slots.end() ? 0 : static_cast<int>(at - slots.begin());
    const int n = static_cast<int>(slots.size());
    // Read before close_above(0), which would always leave a single level.
    const bool was_open = g.levels.size() > 1;
    close_above(0);
    // Wraps at both ends: with the slots -2, 0, 1 and the first one selected, a step of -1 gives
    // (0 - 1 + 3) % 3 = 2, which is slot 1.
    select(0, slots[(i + step + n) % n], false);
    if (was_open && open_selected(0)) select_first(1);
}

void choose(const Level& l, int index) {
    Menu* m = get(l.menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    const Item& it = m->items[index];
    if (!it.usable() || it.submenu) return;
    // The id, target and system flag are passed by value, which matters because finish() empties
    // the levels that l may refer to.
    finish(true, it.id, l.target, l.system);
}

// Enter or a mnemonic on an item: a pop-up opens, a command is chosen.
void activate_item(size_t li, int index) {
    select(li, index, false);
    if (!alive(g.generation) || li >= g.levels.size()) return;
    Menu* m = get(g.levels[li].menu);
    if (!m || index < 0 || index >= static_cast<int>(m->items.size())) return;
    if (m->items[index].submenu) {
        if (open_selected(li)) select_first(li + 1);
    } else {
        choose(g.levels[li], index);
    }
}

// Virtual key codes of letters and digits equal their upper-case characters. Other keys go through
// the keyboard layout; the mask drops the high flag bits that mark dead keys. Control characters
// become 0, which on_key() ignores.
char key_char(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<char>(vk);
    const UINT c = MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR) & 0xFFFF;
    return c >= ' ' ? static_cast<char>(cp1252_toupper(static_cast<unsigned char>(c))) : 0;
}

// A mnemonic in level li: one match acts, several are stepped through, none asks WM_MENUCHAR.
void mnemonic_key(size_t li, char c) {
    Level& l = g.levels[li];
    Menu* m = get(l.menu);
    std::vector<int> hits;
    if (m)
        for (size_t i = 0; i < m->items.size(); ++i)
            if (!m->items[i].separator() && mnemonic(m->items[i].text) == c) hits.push_back(static_cast<int>(i));
    if (hits.size() == 1) {
        if (!l.popup) {
            select(li, hits[0], false);
            if (open_selected(li)) select_first(li + 1);
        } else {
            activate_item(li, hits[0]);
        }
        return;
    }
    if (hits.size() > 1) {
        // The hits are in ascending order, so this finds the next one after the selection. With
        // hits 1, 4, 6, a selection of 4 moves to 6, 6 wraps to 1, and no selection (-1) starts at
        // 1.
        const auto next = std::upper_bound(hits.begin(), hits.end(), l.sel);
        select(li, next == hits.end() ? hits.front() : *next, false);
        return;
    }
    const unsigned gen = g.generation;
    const UINT flags = (l.popup ? MF_POPUP : 0) | (l.system ? MF_SYSMENU : 0);
    const LRESULT r = notify(WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(c), flags), reinterpret_cast<LPARAM>(l.menu));
    if (!alive(gen) || li >= g.levels.size()) return;
    // The low word of the reply is an item position and the high word says what to do with it. The
    // signed cast turns 0xFFFF into -1, which activate_item() and set_hilite() treat as no item.
    const int index = static_cast<SHORT>(LOWORD(r));
    switch (HIWORD(r)) {
        case MNC_CLOSE: finish(false); return;
        case MNC_EXECUTE: activate_item(li, index); return;
        case MNC_SELECT: select(li, index, false); return;
        default: MessageBeep(0);
    }
}

// Another window became active (a message box from a timer, say): the menu gives way.
bool lost_activation() {
    const Window* a = active_window();
    if (g.open && (a ? a->handle : nullptr) == g.active) return false;
    finish(false);
    return true;
}

// Keys act on the deepest open level. The answer is whether the session that received the key is
// still the one running.
bool on_key(UINT vk) {
    if (!g.open || g.levels.empty() || lost_activation()) return false;
    const unsigned gen = g.generation;
    const size_t li = g.levels.size() - 1;
    Level& l = g.levels[li];
    const bool on_bar = !l.popup;
    Menu* m = get(l.menu);
    switch (vk) {
        case VK_F10:
            finish(false);
            // Consumed by key_menu(), which lets the next request without a character pass once.
            g_f10_closed = true;
            break;
        case VK_MENU: finish(false); break;
        case VK_ESCAPE:
            // Escape goes back one step: from a submenu to its parent, and from the first pop-up
            // to the bar, which stays selected. On the bar itself, or in the outermost pop-up of
            // TrackPopupMenu, it ends the session.
            if (on_bar || (g.popup_mode && li == 0)) finish(false);
            else close_above(li - 1);
            break;
        case VK_UP:
        case VK_DOWN:
            if (on_bar) {
                if (open_selected(0)) select_first(1);
            } else if (m) {
                select(li, next_item(*m, l.sel, vk == VK_DOWN ? 1 : -1), false);
            }
            break;
        case VK_RIGHT:
            // Right enters a submenu when the selected item has one that is not grayed. Otherwise,
            // at whatever depth, it moves to the next slot of the bar; a session without a bar
            // ignores it.
            if (!on_bar && m && l.sel >= 0 && m->items[l.sel].submenu && !m->items[l.sel].grayed()) {
                if (open_selected(li)) select_first(li + 1);
            } else if (!g.popup_mode) {
                move_bar(1);
            }
            break;
        case VK_LEFT:
            // In a bar session level 1 hangs directly from the bar, so Left closes only from level
            // 2 on and moves along the bar from level 1. Without a bar, level 0 is the outermost
            // pop-up and stays open.
            if (!on_bar && li > (g.popup_mode ? 0u : 1u)) close_above(li - 1);
            else if (!g.popup_mode) move_bar(-1);
            break;
        case VK_RETURN:
            if (on_bar) {
                if (open_selected(0)) select_first(1);
                else if (alive(gen) && !g.levels.empty()) choose(g.levels[0], g.levels[0].sel);  // a command in the bar
            } else if (m && l.sel >= 0) {
                activate_item(li, l.sel);
            }
            break;
        default:
            if (const char c = key_char(vk)) mnemonic_key(li, c);
    }
    return alive(gen);
}

// ---- mouse

struct Hit {
    int level = -1;  // -1: outside every menu
    int index = kNoSlot;
    int button = 0;  // a maximised child's button in the bar
};

Hit hit_at(POINT pt) {
    // Deepest level first, because a submenu overlaps its parent and lies on top. A point on a
    // pop-up but on none of its items still answers that level, with index -1, so it does not
    // count as outside.
    for (int li = static_cast<int>(g.levels.size()) - 1; li >= 0; --li) {
        const Level& l = g.levels[li];
        if (l.popup) {
            RECT wr;
            Menu* m = get(l.menu);
            if (m && GetWindowRect(l.popup, &wr) && PtInRect(&wr, pt)) return {li, popup_item_at(l.popup, *m, pt), 0};
        } else if (Window* o = owner()) {
            const BarHit b = bar_hit(o, pt);
            if (b.slot != kNoSlot || b.button) return {li, b.slot, b.button};
        }
    }
    return {};
}

// The child's icon is drawn in the bar and found by hit_at(). The frame's icon is in the caption,
// outside every level, so the window itself is asked through WM_NCHITTEST.
bool on_sys_icon(int slot, POINT pt) {
    Window* w = slot == kChildSysSlot ? child_for_slot() : owner();
    if (slot == kChildSysSlot && w) return hit_at(pt).index == kChildSysSlot;
    return w && send(w, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTSYSMENU;
}

bool on_mouse(UINT msg, POINT pt) {
    if (!g.open || lost_activation()) return false;
    const unsigned gen = g.generation;
    const Hit h = hit_at(pt);
    // The right button works like the left in a bar session; in TrackPopupMenu it chooses only
    // with TPM_RIGHTBUTTON. Without that flag a right press outside closes the menu.
    const bool right_ok = !g.popup_mode || (g.tpm & TPM_RIGHTBUTTON);
    const bool down = msg == WM_LBUTTONDOWN || (msg == WM_RBUTTONDOWN && right_ok);
    const bool up = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && right_ok);
    if (msg == WM_RBUTTONDOWN && !right_ok && h.level < 0) {
        finish(false);
        return false;
    }
    // Tested before the general outside case, because the frame's icon lies outside every level
    // and would be handled there as a plain closing click.
    if (down && g.click_slot != kNoSlot && on_sys_icon(g.click_slot, pt)) {
        // The second click of a double click on a system-menu icon closes that window.
        const bool dbl = GetTickCount() - g.click_time <= GetDoubleClickTime();
        // The target is worked out before finish(), which resets g. The unsigned subtraction above
        // stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 milliseconds.
        const HWND target = g.click_slot == kChildSysSlot && child_for_slot() ? child_for_slot()->handle : g.owner;
        finish(false);
        if (dbl) PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(pt.x, pt.y));
        return false;
    }
    if (h.level < 0 || h.button) {
        // Only a press outside closes the menu. Movement and releases are let go, so releasing the
        // button that opened the menu does not shut it again.
        if (down) finish(false);
        return alive(gen);
    }
    Level& l = g.levels[h.level];
    if (!l.popup) {  // the bar
        if (down && l.sel == h.index && g.levels.size() > 1) {
            finish(false);  // a click on the open item closes it
        } else if (down && l.sel == h.index) {
            open_selected(0);  // selected with nothing open (after Escape, F10 or Alt): it opens
        } else if (up && l.sel == h.index && g.levels.size() == 1 && h.index >= 0) {
            // The press selected this command and found nothing to open, so the release over the
            // same item carries it out.
            choose(l, h.index);  // a command right in the bar
        } else if ((down || msg == WM_MOUSEMOVE) && l.sel != h.index && (down || g.levels.size() > 1)) {
            // A press switches to another slot at any time, while mere movement does so only when
            // a pop-up is already open.
            close_above(0);
            select(0, h.index, true);
            if (alive(gen)) open_selected(0);
        }
        return alive(gen);
    }
    Menu* m = get(l.menu);
    if (!m) {
        finish(false);
        return false;
    }
    const bool on_item = h.index >= 0 && !m->items[h.index].separator();
    if (msg == WM_MOUSEMOVE || down) {
        if (on_item && h.index != l.sel) {
            close_above(h.level);
            select(h.level, h.index, true);
            if (alive(gen) && m->items[h.index].submenu) open_selected(h.level);
        } else if (!on_item && g.levels.size() == static_cast<size_t>(h.level) + 1) {
            select(h.level, kNoSlot, true);
        }
    } else if (up && on_item) {
        // choose() ignores grayed items and items with a submenu, so releasing over one of them
        // leaves the menu open.
        choose(g.levels[h.level], h.index);
    }
    return alive(gen);
}

class MenuTracker : public Tracker {
public:
    bool mouse(UINT msg, POINT screen) override { return on_mouse(msg, screen); }
    bool key(UINT vk) override { return on_key(vk); }
    void cancel() override { finish(false); }
};

void finish(bool execute, UINT id, HWND target, bool system) {
    if (!g.open) return;
    // The state is taken out and g reset before any window is destroyed or message sent. Code that
    // runs during those calls then sees no open session, a nested finish() returns at once, and
    // alive() fails for the old generation.
    Session s = std::move(g);
    g = Session{};
    for (size_t i = s.levels.size(); i-- > 0;) {
        Level& l = s.levels[i];
        set_hilite(l, false);
        if (l.popup) DestroyWindow(l.popup);
    }
    Window* o = window_from_handle(s.owner);
    if (o && !s.popup_mode) redraw_bar(o);
    if (o && !o->destroying && s.notify) {
        // The flags 0xFFFF with a null menu tell the program that the menu has closed. The owner
        // is looked up again afterwards, since the handler may have destroyed it.
        send(o, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        if ((o = window_from_handle(s.owner)) && !o->destroying) send(o, WM_EXITMENULOOP, s.popup_mode, 0);
    }
    if (!execute) return;
    if (s.popup_mode && (s.tpm & TPM_RETURNCMD)) g_result = id;
    else PostMessageA(target, system ? WM_SYSCOMMAND : WM_COMMAND, system ? id : MAKEWPARAM(id, 0), 0);
}

// Starts a session on w; answers its generation (0 when it could not start).
unsigned begin(Window* w, bool popup_mode, UINT tpm, HMENU init) {
    close_menus();
    g = Session{};
    g.open = true;
    g.generation = ++g_generation;
    g.owner = w->handle;
    g.popup_mode = popup_mode;
    g.tpm = tpm;
    g.notify = !(tpm & TPM_NONOTIFY);
    g.active = active_window() ? active_window()->handle : nullptr;
    g_f10_closed = false;
    auto t = std::make_unique<MenuTracker>();
    t->owner = w;
    start_tracking(std::move(t));
    const unsigned gen = g.generation;
    notify(WM_ENTERMENULOOP, popup_mode, 0);
    if (alive(gen)) notify(WM_INITMENU, reinterpret_cast<WPARAM>(init), 0);
    if (!alive(gen)) return 0;
    const HMENU bar = w->is_child() || !get(reinterpret_cast<HMENU>(w->id)) ? nullptr : reinterpret_cast<HMENU>(w->id);
    if (!popup_mode) g.levels.push_back({bar, nullptr, kNoSlot, w->handle, false});
    return gen;
}

// The bar (or a window's system menu) by mouse: slot opened.
void open_bar_slot(Window* w, int slot, bool keyboard_first) {
    const HMENU init = slot == kFrameSysSlot || w->is_child() ? system_menu(w) : reinterpret_cast<HMENU>(w->id);
    const unsigned gen = begin(w, false, 0, init);
    if (!gen) return;
    select(0, slot, !keyboard_first);
    if (!alive(gen) || g.levels.empty()) return;
    if (open_selected(0)) {
        if (keyboard_first) select_first(1);
    } else if (keyboard_first && alive(gen) && slot >= 0) {
        choose(g.levels[0], slot);  // a mnemonic of a command right in the bar
    }
}

// The maximised child's buttons in the bar follow the mouse like caption buttons.
class BarButtonTracker : public Tracker {
public:
    HWND frame = nullptr;
    int button = 0;
    // Starts true because mouse_menu() draws the button pressed before tracking begins. Afterwards
    // it records what is drawn, so the button is redrawn only when the pointer enters or leaves
    // it.
    bool pressed = true;

    bool mouse(UINT msg, POINT pt) override {
        Window* f = window_from_handle(frame);
        if (!f) return false;
        const bool inside = bar_hit(f, pt).button == button;
        if (inside != pressed) draw_bar_button(f, button, pressed = inside);
        if (msg != WM_LBUTTONUP) return true;
        if (pressed) draw_bar_button(f, button, false);
        // Only a release over the button acts, so dragging off it first cancels. The child is
        // looked up now, since it may have changed during the press; with none maximised nothing
        // is sent.
        if (Window* c = inside ? mdi_maximized_child(f) : nullptr) {
            const WPARAM cmd = button == HTMINBUTTON ? SC_MINIMIZE : button == HTCLOSE ? SC_CLOSE : SC_RESTORE;
            send(c, WM_SYSCOMMAND, cmd, MAKELPARAM(pt.x, pt.y));
        }
        return false;
    }
    void cancel() override {
        if (Window* f = window_from_handle(frame)) draw_bar_button(f, button, false);
    }
};

void mouse_menu(Window* w, int hit, POINT pt) {
    if (hit == HTSYSMENU) {
        // A child's icon, or a frame's, opens its system menu; the frame's belongs to its bar.
        open_bar_slot(w, kFrameSysSlot, false);
        // Recorded after the opening, because begin() starts from a fresh Session and would wipe
        // it. on_mouse() reads both values at the next press.
        g.click_slot = kFrameSysSlot;
        g.click_time = GetTickCount();
        return;
    }
    const BarHit b = bar_hit(w, pt);
    if (b.button) {
        if (b.button == HTMINBUTTON && mdi_maximized_child(w) && !(mdi_maximized_child(w)->style & WS_MINIMIZEBOX))
            return;
        auto t = std::make_unique<BarButtonTracker>();
        t->owner = w;
        t->frame = w->handle;
        t->button = b.button;
        draw_bar_button(w, b.button, true);
        start_tracking(std::move(t));
        return;
    }
    if (b.slot == kNoSlot) return;
    open_bar_slot(w, b.slot, false);
    if (b.slot == kChildSysSlot && g.open) {
        g.click_slot = kChildSysSlot;
        g.click_time = GetTickCount();
    }
}

void key_menu(Window* w, char c) {
    // A request without a character means Alt alone or F10. The flag is cleared whatever the
    // request is, so it holds back one at most.
    if (!c && g_f10_closed) {
        g_f10_closed = false;
        return;
    }
    g_f10_closed = false;
    Menu* m = w->is_child() ? nullptr : get(reinterpret_cast<HMENU>(w->id));
    // A minimised window shows no bar, so Alt alone leads to its system menu as Alt+Space does.
    if (w->minimized() && !c) c = ' ';
    if (c == ' ') {
        if (w->style & WS_SYSMENU) open_bar_slot(w, kFrameSysSlot, true);
        return;
    }
    if (c == '-') {
        // The active MDI child's system menu: in the bar when it is maximised, else at its icon.
        if (mdi_maximized_child(w)) open_bar_slot(w, kChildSysSlot, true);
        else if (Window* child = mdi_active_child(w)) open_bar_slot(child, kFrameSysSlot, true);
        return;
    }
    if (!c) {
        // Alt alone or F10: the bar's first item is selected, nothing opens yet.
        const unsigned gen = begin(w, false, 0, m ? m->handle : system_menu(w));
        if (gen) select(0, first_item_slot(), false);
        return;
    }
    const char up = static_cast<char>(cp1252_toupper(static_cast<unsigned char>(c)));
    const int count = m ? static_cast<int>(m->items.size()) : 0;
    // The first item with the mnemonic opens at once, while mnemonic_key() steps through several
    // matches in an open menu.
    for (int i = 0; i < count; ++i)
        if (!m->items[i].separator() && mnemonic(m->items[i].text) == up) {
            open_bar_slot(w, i, true);
            return;
        }
    const LRESULT r = send(w, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(c), 0), reinterpret_cast<LPARAM>(m ? m->handle : nullptr));
    const int index = static_cast<SHORT>(LOWORD(r));
    // Execute and select both open the item here, provided the position lies in the bar. MNC_CLOSE
    // stays silent and other replies beep.
    if ((HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT) && index >= 0 && index < count)
        open_bar_slot(w, index, true);
    else if (HIWORD(r) != MNC_CLOSE)
        MessageBeep(0);
}

bool headless() { return std::strcmp(vxwin_display_name(), "headless") == 0; }

}  // namespace

int bar_selection(Window* w) {
    // Answers only for the window that owns the current bar session. The test for empty levels
    // covers the time in begin() when the opening messages are still being sent.
    return g.open && !g.popup_mode && w && g.owner == w->handle && !g.levels.empty() ? g.levels[0].sel : kNoSlot;
}

bool bar_popup_open(Window* w) { return bar_selection(w) != kNoSlot && g.levels.size() > 1; }

void close_menus() {
    if (g.open) end_tracking(true);
    if (g.open) finish(false);  // another tracker had replaced ours
}

HMENU system_menu(Window* w) {
    if (!w || !(w->style & WS_SYSMENU)) return nullptr;
    auto& menus = system_menus();
    // One menu is kept per window, so changes the program makes to it last. A menu that the
    // program destroyed fails IsMenu and is built anew. Entries of windows that are gone are
    // dropped only when a new menu has to be made.
    if (auto it = menus.find(w->handle); it != menus.end() && IsMenu(it->second)) return it->second;
    std::erase_if(menus, [](const auto& e) { return !IsWindow(e.first); });
    const HMENU m = CreatePopupMenu();
    const bool mdi = is_mdi_child(w);
    AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING | MF_DEFAULT, SC_CLOSE, mdi ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (mdi) {
        AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    }
    menus[w->handle] = m;
    return m;
}

void syscommand_hook(Window* w, WPARAM wp, LPARAM lp) {
    // The low four bits of the command carry the hit-test code: 0xF093 splits into SC_MOUSEMENU
    // (0xF090) and 3, HTSYSMENU. For the keyboard the low byte of lParam is the character, 0 when
    // there is none.
    if ((wp & 0xFFF0) == SC_MOUSEMENU) mouse_menu(w, static_cast<int>(wp & 0xF), {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
    else key_menu(w, static_cast<char>(lp));
}

}  // namespace vxwin::win::menu

using namespace vxwin::win;
using namespace vxwin::win::menu;

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    Window* w = window_from_handle(hWnd);
    if (!w) return nullptr;
    if (bRevert) {
        // Reverting only discards the changed menu and answers null; system_menu() builds a
        // standard one at the next request.
        auto& menus = system_menus();
        if (auto it = menus.find(hWnd); it != menus.end()) {
            DestroyMenu(it->second);
            menus.erase(it);
        }
        return nullptr;
    }
    return system_menu(w);
}

BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
    Menu* m = get(hMenu);
    if (!m || !lprcItem || uItem >= m->items.size()) return FALSE;
    Window* w = window_from_handle(hWnd);
    RECT origin{0, 0, 0, 0};
    if (w && !w->is_child() && reinterpret_cast<HMENU>(w->id) == hMenu) {
        origin = bar_rect_screen(w);
        // The bar can be measured at any time, so its layout is refreshed for the present width. A
        // pop-up has a position only while it is shown, so for other menus the call fails.
        layout_bar(w, *m, origin.right - origin.left);
    } else {
        const auto l = std::find_if(g.levels.begin(), g.levels.end(), [&](const Level& x) { return x.menu == hMenu && x.popup; });
        if (!g.open || l == g.levels.end() || !GetWindowRect(l->popup, &origin)) return FALSE;
    }
    *lprcItem = m->items[uItem].rect;
    OffsetRect(lprcItem, origin.left, origin.top);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS lptpm) {
    Menu* m = get(hMenu);
    Window* w = window_from_handle(hWnd);
    if (!m || !w) return FALSE;
    const unsigned gen = begin(w, true, uFlags, hMenu);
    if (!gen) return FALSE;
    // Measured ahead of opening because the alignment flags need the size: centred, a pop-up 101
    // wide moves left by 50.
    const SIZE s = layout_popup(*m);
    if (uFlags & TPM_CENTERALIGN) x -= s.cx / 2;
    else if (uFlags & TPM_RIGHTALIGN) x -= s.cx;
    if (uFlags & TPM_VCENTERALIGN) y -= s.cy / 2;
    else if (uFlags & TPM_BOTTOMALIGN) y -= s.cy;
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // The inner maximum keeps the upper bound from falling below 0 when the pop-up is larger than
    // the screen; std::clamp requires ordered bounds.
    x = std::clamp(x, 0, std::max(0, sw - static_cast<int>(s.cx)));
    y = std::clamp(y, 0, std::max(0, sh - static_cast<int>(s.cy)));
    if (lptpm) {
        // Keep out of the excluded rectangle: below it, else above it.
        RECT r{x, y, x + s.cx, y + s.cy}, clash;
        // With an excluded strip from 100 to 120 and a pop-up 50 high, y becomes 120. If the strip
        // ended at 450 on a screen 480 high, 500 would not fit and the pop-up would go 50 above
        // the strip's top, but not above 0.
        if (IntersectRect(&clash, &r, &lptpm->rcExclude))
            y = lptpm->rcExclude.bottom + s.cy <= sh ? lptpm->rcExclude.bottom : std::max<int>(0, lptpm->rcExclude.top - s.cy);
    }
    // Cleared before the menu opens, so 0 comes back under TPM_RETURNCMD when it closes without a
    // choice.
    g_result = 0;
    if (!open_popup(hMenu, hWnd, false, 0, {x, y, x, y}, false, true)) {
        if (alive(gen)) close_menus();
        return FALSE;
    }
    // On the headless display nobody can close a menu that no input is left for.
    run_modal_loop(
        [gen] {
            if (!alive(gen)) return true;
            // The high word of GetQueueStatus tells what is waiting in the queue now; when it is
            // 0, the menu is closed and the loop can end.
            if (headless() && !HIWORD(GetQueueStatus(QS_ALLINPUT))) close_menus();
            return !alive(gen);
        },
        MSGF_MENU);
    // Covers a loop that returned while the menu was still open, so no session outlives the call.
    if (alive(gen)) close_menus();
    return (uFlags & TPM_RETURNCMD) ? static_cast<BOOL>(g_result) : TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect) {
    (void)nReserved, (void)prcRect;
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL EndMenu() {
    close_menus();
    return TRUE;
}
