// Input: the raw event queue, mouse routing (hit testing, capture, activation, double clicks),
// keyboard messages and key state, focus and activation, the pointer, mouse tracking, and the
// input helpers for tests.
#include <algorithm>
#include <cstring>

#include "vxwin/errors.h"
#include "vxwin/strings.h"
#include "vxwin/threads.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Input reaches post_input from the display or test helpers, possibly off the GUI thread, and
// waits in one raw queue under the mutex. take_input pops one event at a time and turns it into at
// most one MSG, sending hit test, activation, cursor and hook calls on the way. The async key
// table therefore changes when an event is posted, the sync table when it is taken. Handlers run
// by these sends may destroy windows, so handles are kept and looked up again before a window is
// used further. While a tracker is set, mouse and key events go to it instead of becoming
// messages.
struct InputState {
    std::mutex mutex;  // raw queue, async state and pointer
    std::deque<InputEvent> raw;
    BYTE async[256] = {};  // 0x80 down, 0x01 pressed since last asked
    POINT cursor{0, 0};
    bool clip = false;
    RECT clip_rect{0, 0, 0, 0};

    // GUI thread only.
    BYTE sync[256] = {};  // 0x80 down, 0x01 toggled
    Window* active = nullptr;
    Window* focus = nullptr;
    Window* capture = nullptr;
    // Tells a switch between the program's own windows, which sends no WM_ACTIVATEAPP, from the
    // program as a whole gaining or losing activation.
    bool app_active = false;
    // The last press that could begin a double click. It is no longer valid once a second press
    // has paired with it or its window is forgotten.
    struct Click {
        bool valid = false;
        DWORD time = 0;
        POINT pt{0, 0};
        HWND hwnd = nullptr;
        UINT button = 0;
        bool nc = false;
    } last_click;
    std::deque<MSG> no_char;  // key messages whose character comes as text input
    // Alt pressed with no key or click since, in the order the input came; the last Alt release
    // taken ended such a press. Kept here, not where the messages are handled: a program that
    // looks ahead for keys turns later input into messages before it handles the earlier ones.
    bool alt_alone = false;
    bool alt_released_alone = false;
    // The character the display's text input gives for a key is the WM_CHAR TranslateMessage would
    // have made: it comes only when the program translated that key's message, not when it took
    // the key itself (a keyboard hook, or a program's own keyboard translation).
    bool text_key = false;         // the last key down gives its character as text input
    bool text_translated = false;  // ... and its message was translated
    // The key whose press ended a modal dialog, while it stays held: its repeats and its release
    // belong to the dialog, not to the window that has the focus once the dialog is gone.
    UINT ended_dialog_key = 0;
    std::unique_ptr<Tracker> tracker;
    std::deque<VxPolledInput> polled;  // handed out one per GetAsyncKeyState
};

InputState& state() {
    static InputState* s = new InputState;
    return *s;
}

// The left/right key a generic modifier stands for, from its scan code and extended bit.
UINT side_vk(UINT vk, UINT scan, bool extended) {
    // Shift sides differ by scan code, Ctrl and Alt sides by the extended bit. Zero means the key
    // has no sides, and set_key then changes a single entry.
    switch (vk) {
        case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    }
    return 0;
}

// Folds the sided modifier codes into the generic one, which is what messages carry; side_vk
// recovers the side from the scan code. Other codes pass through unchanged.
UINT generic_vk(UINT vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
    }
    return vk;
}

void set_key(BYTE* keys, UINT vk, UINT side, bool down, bool toggle) {
    auto one = [&](UINT k) {
        if (down) {
            // The toggle flips only on the step from up to down, so auto-repeat leaves it alone.
            // From 0x00 a press gives 0x81, a repeat keeps 0x81, the release leaves 0x01, and the
            // next press gives 0x80.
            if (toggle && !(keys[k] & 0x80)) keys[k] ^= 0x01;
            keys[k] |= 0x80;
        } else {
            keys[k] &= ~0x80;
        }
    };
    if (side) {
        one(side);
        // The generic key is down while either side is.
        const UINT other = side == VK_LSHIFT     ? VK_RSHIFT
                           : side == VK_RSHIFT   ? VK_LSHIFT
                           : side == VK_LCONTROL ? VK_RCONTROL
                           : side == VK_RCONTROL ? VK_LCONTROL
                           : side == VK_LMENU    ? VK_RMENU
                                                 : VK_LMENU;
        // With both Shift keys held, releasing the left one finds VK_RSHIFT still at 0x80 and
        // leaves VK_SHIFT down; releasing the right one then clears it.
        if (down || !(keys[other] & 0x80)) one(vk);
        return;
    }
    one(vk);
}

void set_sync_key(UINT vk, UINT side, bool down) {
    // Only the lock keys carry a toggle here. For other keys the low bit stays as it was.
    const bool toggle = vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL;
    set_key(state().sync, vk, side, down, toggle);
}

WPARAM mouse_key_flags() {
    // Reads the sync table, so the flags fit the event being taken and not a button pressed since.
    // process_mouse records the button first: a left press carries MK_LBUTTON, its release does
    // not.
    const BYTE* k = state().sync;
    WPARAM f = 0;
    if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

// The window under a screen point, asking WM_NCHITTEST (HTTRANSPARENT passes the point on to
// what lies below). Disabled child windows leave the point to their parent.
Window* hit_in(const std::vector<Window*>& list, POINT pt, int* hit, bool ask) {
    // Walks a copy because a WM_NCHITTEST handler may create, destroy or reorder windows during
    // the loop. The list runs from the topmost window down, so the first window that accepts the
    // point wins.
    for (Window* c : std::vector<Window*>(list)) {
        if (!c->visible_flag() || c->destroyed) continue;
        const RECT wr = window_rect_screen(c);
        if (!PtInRect(&wr, pt)) continue;
        if (c->is_child() && !c->enabled()) continue;
        const RECT cr = client_rect_screen(c);
        // Children are searched only inside the client area, and before their parent is asked: a
        // child that accepts the point spares the parent its WM_NCHITTEST.
        if (!c->minimized() && PtInRect(&cr, pt))
            if (Window* d = hit_in(c->children, pt, hit, ask)) return d;
        const HWND h = c->handle;
        const int ht = ask ? static_cast<int>(send(c, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y))) : HTCLIENT;
        // Moves on to the next sibling. When all children decline, the recursion returns null and
        // the parent itself is asked.
        if (!window_table_contains(h) || ht == HTTRANSPARENT) continue;
        *hit = ht;
        return c;
    }
    return nullptr;
}

// The search starts at the desktop's children, so the desktop is never the answer: a point over no
// window gives null and HTNOWHERE.
Window* window_at(POINT pt, int* hit) {
    *hit = HTNOWHERE;
    return hit_in(desktop_window()->children, pt, hit, true);
}

UINT button_message(UINT vk, bool down, bool dbl, bool nc) {
    const UINT base = vk == VK_RBUTTON ? WM_RBUTTONDOWN : vk == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    // The messages of one button follow each other: down, up (+1), double click (+2). The
    // non-client set has the same layout, so a shift converts it. A right double click on a
    // caption is 0x204 + 2 = 0x206, less 0x201 plus 0xA1 = 0xA6, WM_NCRBUTTONDBLCLK.
    const UINT m = base + (down ? (dbl ? 2 : 0) : 1);
    return nc ? m - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN : m;
}

// Returns true only when *out holds a message for the program. False means the event was used up
// here: by a tracker, a disabled window, a hook, an eaten activation click, or a window that went
// away.
bool process_mouse(const InputEvent& ev, MSG* out) {
    InputState& s = state();
    const POINT pt{ev.x, ev.y};
    // Done before the early returns, so GetKeyState knows of the button even when no message comes
    // of it.
    if (ev.kind == InputEvent::MouseButton) set_sync_key(ev.vk, 0, ev.down);
    if (ev.kind == InputEvent::MouseButton && ev.down) s.alt_alone = false;

    if (s.tracker) {
        if (ev.kind == InputEvent::MouseWheel) return false;  // no button of a tracker's
        const UINT m = ev.kind == InputEvent::MouseMove ? WM_MOUSEMOVE : button_message(ev.vk, ev.down, false, false);
        // A tracker that answers false is finished by itself, so it is dropped without cancel().
        if (!s.tracker->mouse(m, pt)) end_tracking(false);
        return false;
    }

    if (ev.kind == InputEvent::MouseWheel) {
        // The wheel turns what lies under the pointer, as on a Linux desktop; not a window that
        // waits for a modal dialog.
        int hit = HTNOWHERE;
        Window* t = s.capture ? s.capture : window_at(pt, &hit);
        // A wheel message keeps screen coordinates in lParam, unlike the other client mouse
        // messages. The delta goes through WORD to keep its sign bits: -120 becomes 0xFF88 in the
        // high half of wParam.
        if (!t || !t->enabled() || !top_level_of(t)->enabled()) return false;
        *out = {t->handle, WM_MOUSEWHEEL, MAKEWPARAM(mouse_key_flags(), static_cast<WORD>(ev.delta)),
                MAKELPARAM(pt.x, pt.y), ev.time, pt};
        return true;
    }

    int hit = HTCLIENT;
    // With capture there is no hit test and hit stays HTCLIENT, so the capturing window gets
    // client messages even for points outside it. Those may have negative client coordinates.
    Window* target = s.capture;
    if (!target) target = window_at(pt, &hit);
    if (!target) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return false;
    }
    // Kept because the sends below can destroy the target. The handle can still be looked up
    // afterwards, where the pointer alone would tell nothing.
    const HWND h = target->handle;
    const bool move = ev.kind == InputEvent::MouseMove;
    const bool nc = hit != HTCLIENT;

    bool dbl = false;
    if (!move && ev.down) {
        auto& c = s.last_click;
        const int tol_x = GetSystemMetrics(SM_CXDOUBLECLK) / 2, tol_y = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The times are unsigned, so the difference stays right when the tick count wraps. The
        // halved metrics apply to each side: a metric of 4 allows 2 pixels either way.
        if (c.valid && c.button == ev.vk && c.hwnd == h && c.nc == nc && ev.time - c.time <= GetDoubleClickTime() &&
            std::abs(pt.x - c.pt.x) <= tol_x && std::abs(pt.y - c.pt.y) <= tol_y) {
            // Non-client double clicks need no CS_DBLCLKS. Either way the pair is used up, so
            // three quick clicks give down, double click, down, and not two double clicks.
            dbl = nc || (target->cls->style & CS_DBLCLKS);
            c.valid = false;
        } else {
            c = {true, ev.time, pt, h, ev.vk, nc};
        }
    }
    const UINT msg = move ? (nc ? WM_NCMOUSEMOVE : WM_MOUSEMOVE) : button_message(ev.vk, ev.down, dbl, nc);

    if (!s.capture && (!target->enabled() || !top_level_of(target)->enabled())) {
        // A disabled window (the owner of a modal dialog) only hears about the pointer; so do its
        // children, else a click on one would activate the owner over its dialog.
        send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<WORD>(HTERROR), msg));
        return false;
    }
    bool eat = false;
    if (!move && ev.down && !s.capture) {
        Window* top = top_level_of(target);
        // WM_MOUSEACTIVATE goes out only when the click would change the active window. An answer
        // of 0 counts as MA_ACTIVATE. MA_NOACTIVATE leaves activation alone but still lets the
        // click through.
        if (top != s.active) {
            const LRESULT ma =
                send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle), MAKELPARAM(hit, msg));
            if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && window_table_contains(top->handle))
                activate(top, true);
            eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
        }
    }
    if (!window_table_contains(h)) return false;
    if (!s.capture) send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(hit, msg));
    // An eaten click stops only here, after the cursor has been set.
    if (eat || !window_table_contains(h)) return false;

    MOUSEHOOKSTRUCT mhs{pt, h, static_cast<UINT>(hit), 0};
    bool any = false;
    // The hook sees the message before it is built, and a true result drops it. The hook may also
    // destroy the window, hence the check that follows.
    if (call_hooks(WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mhs), &any)) return false;
    if (!window_table_contains(h)) return false;

    if (nc) {
        *out = {h, msg, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), ev.time, pt};
    } else {
        // Client messages carry the point relative to the client origin: with the origin at (100,
        // 50), screen point (130, 70) becomes (30, 20). Non-client ones above keep screen
        // coordinates and put the hit code in wParam instead of the key flags.
        const POINT o = client_origin_screen(target);
        *out = {h, msg, mouse_key_flags(), MAKELPARAM(pt.x - o.x, pt.y - o.y), ev.time, pt};
        if (!move && ev.down && target->is_child()) parent_notify(target, msg, MAKELPARAM(pt.x, pt.y));
    }
    // parent_notify runs handlers as well, so the message is given up if its window did not
    // survive them.
    return window_table_contains(h);
}

// Updates the sync table on each path, whether the key ends up as a message, with a hook, with a
// tracker or nowhere, so GetKeyState does not lose a press or release.
bool process_key(const InputEvent& ev, MSG* out) {
    InputState& s = state();
    if (ev.down) {
        // Reset at each press, repeats included: the text of every repeat depends on its own
        // message having been translated.
        s.text_key = ev.gives_text;
        s.text_translated = false;
    }
    const UINT vk = generic_vk(ev.vk);
    const UINT side = side_vk(vk, ev.scan, ev.extended);
    // Read before the table changes. It tells a repeat from a first press, both for the Alt
    // tracking and for bit 30 of lParam.
    const bool was_down = (s.sync[vk] & 0x80) != 0;
    // Alt down, Alt up leaves alt_released_alone true. Alt down, F down, F up, Alt up leaves it
    // false, since the fresh press of F clears alt_alone. Repeats of a held Alt change nothing.
    if (vk == VK_MENU && !ev.down) {
        s.alt_released_alone = s.alt_alone;
        s.alt_alone = false;
    } else if (ev.down && !was_down) {
        s.alt_alone = vk == VK_MENU;
    }
    if (s.ended_dialog_key && vk == s.ended_dialog_key) {
        set_sync_key(vk, side, ev.down);
        // The release ends the swallowing, so the next press of the same key reaches the window
        // again.
        if (!ev.down) s.ended_dialog_key = 0;
        return false;
    }
    if (s.tracker) {
        set_sync_key(vk, side, ev.down);
        // The tracker hears of presses only; releases just update the table. As with the mouse,
        // false means it is done and is not cancelled.
        if (ev.down && !s.tracker->key(vk)) end_tracking(false);
        return false;
    }
    // For Alt itself its own press or earlier state counts, as the table does not hold this event
    // yet.
    const bool alt = vk == VK_MENU ? ev.down || was_down : (s.sync[VK_MENU] & 0x80) != 0;
    const bool ctrl = (s.sync[VK_CONTROL] & 0x80) != 0;
    Window* target = s.focus ? s.focus : s.active;
    // Keys become system keys when an active window has no focus window, or with Alt held without
    // Ctrl. Ctrl+Alt combinations stay ordinary WM_KEYDOWN, except for F10 and Alt itself.
    const bool sys = (!s.focus && s.active) || (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
    const UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1, then the scan code from bit 16. With scan code 0x1E and Alt held, the first
    // press gives 0x201E0001 (bit 29 for Alt) and the release 0xE01E0001 (bits 30 and 31 added).
    LPARAM lp = 1 | (LPARAM(ev.scan & 0xff) << 16);
    if (ev.extended) lp |= LPARAM(1) << 24;
    if (alt && vk != VK_MENU) lp |= LPARAM(1) << 29;
    if (vk == VK_MENU && ev.down) lp |= LPARAM(1) << 29;
    if (was_down || !ev.down) lp |= LPARAM(1) << 30;
    if (!ev.down) lp |= LPARAM(1) << 31;
    // Passing through DWORD keeps bit 31 from being read as a sign where LPARAM is wider than 32
    // bits.
    lp = static_cast<LPARAM>(static_cast<DWORD>(lp));
    bool any = false;
    // The hook runs while the table still shows the state before this key. The table is updated
    // afterwards even if the hook takes the key.
    if (call_hooks(WH_KEYBOARD, HC_ACTION, vk, lp, &any)) {
        set_sync_key(vk, side, ev.down);
        return false;
    }
    set_sync_key(vk, side, ev.down);
    if (!target) return false;
    *out = {target->handle, msg, vk, lp, ev.time, s.cursor};
    if (ev.gives_text) {
        s.no_char.push_back(*out);
        // Entries leave when key_gives_no_char matches them. A program that never translates its
        // messages would let the list grow, so the oldest goes beyond 16.
        if (s.no_char.size() > 16) s.no_char.pop_front();
    }
    return true;
}

// Programs poll the pointer and the buttons in loops of their own, without taking messages (and
// draw rubber bands meanwhile): the display shows what was drawn and is asked for news, so that
// what they poll moves.
void refresh_devices() {
    // Only the GUI thread may draw and pump here. Other threads just read what has been posted so
    // far.
    if (!desktop_exists() || desktop().gui_thread != GetCurrentThreadId()) return;
    present_display(Present::Busy);
    desktop().backend->pump(0);
}

Window* drop_target(POINT pt) {
    int hit = HTNOWHERE;
    // Climbs from the window hit to its top-level window, and the nearest one that accepts files
    // wins. It stops at the first window that is not a child, so an owner is not tried.
    for (Window* w = window_at(pt, &hit); w; w = w->is_child() ? w->parent : nullptr)
        if (w->ex_style & WS_EX_ACCEPTFILES) return w;
    return nullptr;
}

}  // namespace

void post_input(InputEvent ev) {
    InputState& s = state();
    // Stamped when posted, not when taken, so a program slow to fetch messages does not stretch
    // the time between two clicks.
    ev.time = GetTickCount();
    {
        std::lock_guard lock(s.mutex);
        if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::MouseButton ||
            ev.kind == InputEvent::MouseWheel || ev.kind == InputEvent::DropFiles) {
            if (ev.kind == InputEvent::MouseMove) {
                const RECT screen{0, 0, desktop().width, desktop().height};
                // The right and bottom edges are exclusive: on a 640 pixel wide screen, x = 700
                // becomes 639. std::max keeps the upper limit from falling below the lower one
                // when the intersection is empty, which std::clamp requires.
                const RECT lim = s.clip ? gdi::rect_intersect(s.clip_rect, screen) : screen;
                ev.x = std::clamp<int>(ev.x, lim.left, std::max(lim.left, lim.right - 1));
                ev.y = std::clamp<int>(ev.y, lim.top, std::max(lim.top, lim.bottom - 1));
                s.cursor = {ev.x, ev.y};
                // Moves in a row make one message, as on Windows.
                if (!s.raw.empty() && s.raw.back().kind == InputEvent::MouseMove) s.raw.pop_back();
            } else if (ev.kind != InputEvent::DropFiles) {
                // Buttons and the wheel happen where the pointer was last posted, whatever the
                // caller put in x and y. A file drop keeps its own point.
                ev.x = s.cursor.x, ev.y = s.cursor.y;
            }
        }
        if (ev.kind == InputEvent::MouseButton || ev.kind == InputEvent::Key) {
            const UINT vk = generic_vk(ev.vk);
            // A sided code without a scan code gets one before it is folded to the generic code.
            // Otherwise the side would be lost, and VK_RCONTROL would be recorded as the left key.
            if (ev.kind == InputEvent::Key && ev.vk != vk && !ev.scan) ev.scan = vk_to_scan(ev.vk, &ev.extended);
            ev.vk = vk;
            // In this table the low bit means pressed since last asked, so lock keys are not
            // toggled here. GetAsyncKeyState clears the bit.
            set_key(s.async, vk, ev.kind == InputEvent::Key ? side_vk(vk, ev.scan, ev.extended) : 0, ev.down, false);
            if (ev.down) s.async[vk] |= 0x01;
        }
        s.raw.push_back(std::move(ev));
    }
    Desktop& d = desktop();
    // Another thread has to wake the GUI thread, which may be waiting in the backend. This is done
    // after the mutex is released.
    if (d.gui_thread != GetCurrentThreadId()) d.backend->wake();
}

// True does not promise a message: take_input may use an event up without making one.
bool input_pending() {
    InputState& s = state();
    std::lock_guard lock(s.mutex);
    return !s.raw.empty();
}

// Returns false only when the queue is empty. On true the caller must still look at *made, since
// the event may have produced no message.
bool take_input(MSG* msg, bool* made) {
    InputState& s = state();
    InputEvent ev;
    {
        // The lock covers only the pop. Processing runs window procedures and hooks, which may
        // call SetCursorPos or GetCursorPos, and those take this same non-recursive mutex.
        std::lock_guard lock(s.mutex);
        if (s.raw.empty()) return false;
        ev = std::move(s.raw.front());
        s.raw.pop_front();
    }
    switch (ev.kind) {
        case InputEvent::Key: *made = process_key(ev, msg); break;
        case InputEvent::Char: {
            // A character that belongs to a key is dropped unless that key's message was
            // translated by now. One that comes without a key always passes if there is a window
            // for it.
            Window* t = s.focus ? s.focus : s.active;
            *made = t != nullptr && (!s.text_key || s.text_translated);
            s.text_key = false;  // a further character without a key is an input method's own
            if (t) *msg = {t->handle, WM_CHAR, ev.ch, 1, ev.time, s.cursor};
            break;
        }
        case InputEvent::DisplaySize:
            *made = false;
            resize_desktop(ev.x, ev.y);
            break;
        case InputEvent::DropFiles: {
            const POINT pt{ev.x, ev.y};
            Window* t = drop_target(pt);
            *made = t != nullptr;
            if (!t) break;
            const RECT cr = client_rect_screen(t);
            // A drop on the frame or caption keeps screen coordinates and is flagged as
            // non-client; otherwise the point is made relative to the client area.
            const bool nc = !PtInRect(&cr, pt);
            const POINT at = nc ? pt : POINT{pt.x - cr.left, pt.y - cr.top};
            *msg = {t->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(ev.files, at, nc)), 0, ev.time, pt};
            break;
        }
        default: *made = process_mouse(ev, msg);
    }
    return true;
}

void key_ended_dialog(UINT vk) {
    InputState& s = state();
    // Only a key still held is remembered. For one already released there is no release left to
    // clear it, and its next real press would be swallowed.
    if (s.sync[vk] & 0x80) s.ended_dialog_key = vk;
}

// Besides answering, this marks the key as translated, which lets its following character through
// in take_input. The entry is erased, so the same message answers true only once.
bool key_gives_no_char(const MSG& m) {
    auto& list = state().no_char;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->hwnd == m.hwnd && it->message == m.message && it->wParam == m.wParam && it->lParam == m.lParam &&
            it->time == m.time) {
            list.erase(it);
            state().text_translated = true;
            return true;
        }
    return false;
}

void set_async_key(UINT vk, bool down) {
    InputState& s = state();
    std::lock_guard lock(s.mutex);
    // Changes the table without queuing an event or setting the pressed-since bit. The side is 0,
    // so only the entry for vk itself changes.
    set_key(s.async, vk, 0, down, false);
}

void clear_input_state() {
    InputState& s = state();
    // Any tracker is cancelled while the rest of the state is still in place. After that the
    // windows are dropped without WM_KILLFOCUS, WM_ACTIVATE or WM_CAPTURECHANGED.
    end_tracking(true);
    {
        std::lock_guard lock(s.mutex);
        s.raw.clear();
        std::memset(s.async, 0, sizeof s.async);
        s.cursor = {0, 0};
        s.clip = false;
    }
    std::memset(s.sync, 0, sizeof s.sync);
    s.active = s.focus = s.capture = nullptr;
    s.app_active = false;
    s.last_click = {};
    s.no_char.clear();
    s.text_key = s.text_translated = false;
    s.ended_dialog_key = 0;
    s.alt_alone = s.alt_released_alone = false;
    s.polled.clear();
}

bool alt_released_alone() { return state().alt_released_alone; }

Window* active_window() { return state().active; }
Window* focus_window() { return state().focus; }
Window* capture_window() { return state().capture; }

// The CBT hook may refuse before anything changes. Then the old window is told, the new one is
// recorded and raised, WM_ACTIVATEAPP goes out if the program was inactive, and the new window is
// told last. False means a refusal, or that a handler destroyed w or activated another window on
// the way.
bool activate(Window* w, bool by_mouse) {
    InputState& s = state();
    Window* old = s.active;
    if (w == old) return true;
    const HWND wh = w ? w->handle : nullptr, oh = old ? old->handle : nullptr;
    CBTACTIVATESTRUCT cbt{by_mouse, oh};
    bool any = false;
    if (w && call_hooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(wh), reinterpret_cast<LPARAM>(&cbt), &any))
        return false;
    if (old) {
        send(old, WM_NCACTIVATE, FALSE, 0);
        if (window_table_contains(oh))
            send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, old->minimized()), reinterpret_cast<LPARAM>(wh));
    }
    if (w && !window_table_contains(wh)) return false;
    s.active = w;
    // Brings the window to the front of its siblings. SWP_NOACTIVATE keeps the move from asking
    // for activation again.
    if (w && w->parent && !w->parent->children.empty() && w->parent->children.front() != w)
        set_window_pos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!w) {
        set_focus(nullptr);
        if (s.app_active) {
            s.app_active = false;
            // Goes by handles, looked up one by one, because a WM_ACTIVATEAPP handler may destroy
            // windows later in the list.
            for (HWND h : top_level_handles())
                if (Window* t = window_from_handle(h)) send(t, WM_ACTIVATEAPP, FALSE, 0);
        }
        return true;
    }
    if (!s.app_active) {
        s.app_active = true;
        for (HWND h : top_level_handles())
            if (Window* t = window_from_handle(h)) send(t, WM_ACTIVATEAPP, TRUE, GetCurrentThreadId());
    }
    if (!window_table_contains(wh) || s.active != w) return false;
    send(w, WM_NCACTIVATE, TRUE, 0);
    if (window_table_contains(wh) && s.active == w)
        send(w, WM_ACTIVATE, MAKEWPARAM(by_mouse ? WA_CLICKACTIVE : WA_ACTIVE, w->minimized()),
             reinterpret_cast<LPARAM>(oh));
    // The focus stays inside the active window.
    if (window_table_contains(wh) && s.active == w && s.focus && top_level_of(s.focus) != w) set_focus(nullptr);
    return true;
}

// Picks a successor for w: its owner if that is visible and enabled, else the topmost usable
// top-level window that w does not own. With none left, activate(nullptr) deactivates the program.
void activate_other(Window* w) {
    auto ok = [w](Window* c) { return c && c != w && c->visible_flag() && c->enabled() && is_top_level(c); };
    Window* next = ok(w->owner) ? w->owner : nullptr;
    if (!next)
        for (Window* c : desktop_window()->children)
            if (ok(c) && c->owner != w) {
                next = c;
                break;
            }
    activate(next, false);
}

void set_focus(Window* w) {
    InputState& s = state();
    Window* old = s.focus;
    if (old == w) return;
    const HWND wh = w ? w->handle : nullptr, oh = old ? old->handle : nullptr;
    if (w) {
        bool any = false;
        // The hook can refuse before activation or focus has changed.
        if (call_hooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(wh), reinterpret_cast<LPARAM>(oh), &any))
            return;
        Window* top = top_level_of(w);
        if (top != s.active) {
            // Activation sends messages whose handlers may set the focus themselves, even to w. So
            // the work stops if w has the focus by now or is gone, and the window losing the focus
            // is read anew.
            activate(top, false);
            if (!window_table_contains(wh) || s.focus == w) return;
            old = s.focus;
        }
    }
    const HWND now_old = old ? old->handle : nullptr;
    // s.focus still names the old window while it handles WM_KILLFOCUS. Should that handler
    // destroy w, the focus ends up nowhere.
    if (old) send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wh), 0);
    if (w && !window_table_contains(wh)) {
        s.focus = nullptr;
        return;
    }
    s.focus = w;
    // The old window may have been destroyed by its WM_KILLFOCUS handler, in which case
    // WM_SETFOCUS carries null instead of a dead handle.
    if (w) send(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(window_table_contains(now_old) ? now_old : nullptr), 0);
}

void release_capture() {
    InputState& s = state();
    Window* old = s.capture;
    // Cleared before the message, so the handler of WM_CAPTURECHANGED sees no capture and may take
    // it anew.
    s.capture = nullptr;
    if (old && !old->destroyed) send(old, WM_CAPTURECHANGED, 0, 0);
}

// Drops references to a window without sending it messages. It must run while w can still be read,
// as the last click is compared by handle.
void input_forget(Window* w) {
    InputState& s = state();
    if (s.capture == w) s.capture = nullptr;
    if (s.focus == w) s.focus = nullptr;
    if (s.active == w) s.active = nullptr;
    if (s.last_click.hwnd == w->handle) s.last_click.valid = false;
    if (s.tracker && s.tracker->owner == w) end_tracking(true);
}

void start_tracking(std::unique_ptr<Tracker> tracker) {
    // At most one tracker exists; a running one is cancelled before its successor is stored.
    end_tracking(true);
    state().tracker = std::move(tracker);
}

bool tracking_active() { return state().tracker != nullptr; }

Window* tracking_owner() { return state().tracker ? state().tracker->owner : nullptr; }

void end_tracking(bool cancel) {
    // Moved out first, so that during cancel() no tracking is active and a nested end_tracking
    // finds nothing to do. The tracker is destroyed on return.
    auto t = std::move(state().tracker);
    if (t && cancel) t->cancel();
}

}  // namespace vxwin::win

using namespace vxwin::win;

HWND WindowFromPoint(POINT Point) {
    int hit;
    Window* w = window_at(Point, &hit);
    return w ? w->handle : nullptr;
}

HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags) {
    Window* p = window_from_handle(hwnd);
    if (!p) return nullptr;
    const RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&cr, pt)) return nullptr;
    // Looks at direct children only, by rectangle and without WM_NCHITTEST. The point is in client
    // coordinates. Inside the client area but over no child the parent itself is returned; outside
    // it, null.
    for (Window* c : p->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !c->visible_flag()) continue;
        if ((flags & CWP_SKIPDISABLED) && !c->enabled()) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->ex_style & WS_EX_TRANSPARENT)) continue;
        if (PtInRect(&c->rect, pt)) return c->handle;
    }
    return hwnd;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) { return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL); }

HWND GetActiveWindow() { return active_window() ? active_window()->handle : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
    Window* w = hWnd ? window_from_handle(hWnd) : nullptr;
    if (hWnd && !w) return nullptr;
    // A child stands for its top-level window. The previous active window is returned even when a
    // hook refuses the change.
    if (w) w = top_level_of(w);
    const HWND old = GetActiveWindow();
    activate(w, false);
    return old;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    return w && activate(top_level_of(w), false);
}

HWND GetFocus() { return focus_window() ? focus_window()->handle : nullptr; }

HWND SetFocus(HWND hWnd) {
    const HWND old = GetFocus();
    if (!hWnd) {
        set_focus(nullptr);
        return old;
    }
    Window* w = window_from_handle(hWnd);
    if (!w) return nullptr;
    // The window and its ancestors must all be enabled and not minimized. The loop stops before
    // the one without a parent.
    for (Window* a = w; a && a->parent; a = a->parent)
        if (a->minimized() || !a->enabled()) return nullptr;
    set_focus(w);
    return old;
}

HWND GetCapture() { return capture_window() ? capture_window()->handle : nullptr; }

HWND SetCapture(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    const HWND old = GetCapture();
    if (!w) return old;
    auto& s = state();
    Window* prev = s.capture;
    s.capture = w;
    // The new capture is already in place when the loser hears of it. Capturing again with the
    // same window sends nothing.
    if (prev && prev != w) send(prev, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

BOOL ReleaseCapture() {
    release_capture();
    return TRUE;
}

SHORT GetKeyState(int nVirtKey) {
    if (nVirtKey < 0 || nVirtKey > 255) return 0;
    const BYTE k = state().sync[nVirtKey];
    // Bit 15 makes the SHORT negative while the key is down: a table entry of 0x81 comes back as
    // 0x8001.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vKey) {
    if (vKey < 0 || vKey > 255) return 0;
    refresh_devices();
    InputState& s = state();
    // One scripted event is used per call, on the GUI thread only. It takes the normal path
    // through post_input, so it also queues input, and this has to happen before the lock below
    // because post_input takes the same mutex.
    if (!s.polled.empty() && desktop().gui_thread == GetCurrentThreadId()) {
        const VxPolledInput ev = s.polled.front();
        s.polled.pop_front();
        if (ev.button) vxwin_input_mouse_button(ev.button, ev.down);
        else vxwin_input_mouse_move(ev.x, ev.y);
    }
    std::lock_guard lock(s.mutex);
    const BYTE k = s.async[vKey];
    // A key tapped and released between two polls still reports 1 once.
    s.async[vKey] &= ~0x01;
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

BOOL GetKeyboardState(PBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    std::memcpy(lpKeyState, state().sync, 256);
    return TRUE;
}

BOOL SetKeyboardState(LPBYTE lpKeyState) {
    if (!lpKeyState) return FALSE;
    std::memcpy(state().sync, lpKeyState, 256);
    return TRUE;
}

POINT vxwin::win::pointer_position() {
    InputState& s = state();
    std::lock_guard lock(s.mutex);
    return s.cursor;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (!lpPoint) return FALSE;
    refresh_devices();
    *lpPoint = pointer_position();
    return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
    // The move goes through post_input, which applies the screen and clip limits and queues a
    // mouse move. The position is read back so that the real pointer is warped to the limited
    // point, not to X, Y.
    vxwin_input_mouse_move(X, Y);
    POINT p;
    GetCursorPos(&p);
    desktop().backend->warp_pointer(p.x, p.y);
    return TRUE;
}

BOOL ClipCursor(const RECT* lpRect) {
    InputState& s = state();
    POINT p;
    {
        std::lock_guard lock(s.mutex);
        s.clip = lpRect != nullptr;
        if (lpRect) s.clip_rect = *lpRect;
        p = s.cursor;
    }
    // Feeding the old point back through SetCursorPos clamps it into the new rectangle: with x
    // limited to 100..200, 50 becomes 100 and 300 becomes 199. The lock is released first, since
    // posting takes it again.
    if (lpRect && !PtInRect(lpRect, p)) SetCursorPos(p.x, p.y);
    return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
    if (!lpRect) return FALSE;
    InputState& s = state();
    std::lock_guard lock(s.mutex);
    *lpRect = s.clip ? s.clip_rect : RECT{0, 0, desktop().width, desktop().height};
    return TRUE;
}

// ---- test input

void vxwin_script_polled_input(const VxPolledInput* events, int count) {
    InputState& s = state();
    for (int i = 0; i < count; ++i) s.polled.push_back(events[i]);
}

int vxwin_polled_input_left() { return static_cast<int>(state().polled.size()); }

void vxwin_input_mouse_move(int x, int y) {
    InputEvent ev;
    ev.kind = InputEvent::MouseMove;
    ev.x = x, ev.y = y;
    post_input(ev);
}

void vxwin_input_mouse_button(UINT button, BOOL down) {
    InputEvent ev;
    ev.kind = InputEvent::MouseButton;
    ev.vk = button;
    ev.down = down;
    post_input(ev);
}

void vxwin_input_mouse_wheel(int delta) {
    InputEvent ev;
    ev.kind = InputEvent::MouseWheel;
    ev.delta = delta;
    post_input(ev);
}

namespace {

void post_key(UINT vk, bool down, bool gives_text) {
    InputEvent ev;
    ev.kind = InputEvent::Key;
    ev.vk = vk;
    ev.down = down;
    ev.scan = vk_to_scan(vk, &ev.extended);
    ev.gives_text = gives_text;
    post_input(ev);
}

}  // namespace

// Without gives_text nothing is added to no_char, so key_gives_no_char answers false for this key.
void vxwin_input_key(UINT vk, BOOL down) { post_key(vk, down, false); }

void vxwin_input_char(BYTE ch) {
    InputEvent ev;
    ev.kind = InputEvent::Char;
    ev.ch = ch;
    post_input(ev);
}

void vxwin_input_typed(UINT vk, BYTE ch) {
    // Press, character, release, in the order a display with text input reports them. The
    // character becomes WM_CHAR only if the message of the press was translated before the
    // character is taken.
    post_key(vk, true, true);
    vxwin_input_char(ch);
    post_key(vk, false, false);
}

void vxwin_input_text(const char* text) {
    for (; text && *text; ++text) {
        // The low byte is the key, the high byte the modifiers: 1 for Shift, 2 for Ctrl. On a US
        // layout 'A' gives 0x0141, so Shift goes down, key 0x41 down and up, then Shift up.
        // Characters no key produces (-1) are posted directly.
        const SHORT scan = VkKeyScanA(*text);
        if (scan == -1) {
            vxwin_input_char(static_cast<BYTE>(*text));
            continue;
        }
        const UINT vk = scan & 0xff, shift = (scan >> 8) & 0xff;
        if (shift & 1) vxwin_input_key(VK_SHIFT, TRUE);
        if (shift & 2) vxwin_input_key(VK_CONTROL, TRUE);
        vxwin_input_key(vk, TRUE);
        vxwin_input_key(vk, FALSE);
        if (shift & 2) vxwin_input_key(VK_CONTROL, FALSE);
        if (shift & 1) vxwin_input_key(VK_SHIFT, FALSE);
    }
}

void vxwin_input_drop_files(int x, int y, const char* const* files, int count) {
    InputEvent ev;
    ev.kind = InputEvent::DropFiles;
    ev.x = x, ev.y = y;
    for (int i = 0; i < count; ++i) ev.files.emplace_back(files[i]);
    post_input(std::move(ev));
}

POINT vxwin_client_point(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

POINT vxwin_window_point(HWND hwnd, int x, int y) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(hwnd, &r);
    return {r.left + x, r.top + y};
}

void vxwin_input_click(POINT pt, UINT button) {
    // The move comes first because a button event takes its position from the pointer. Two calls
    // at one point within the double click time can make a double click.
    vxwin_input_mouse_move(pt.x, pt.y);
    vxwin_input_mouse_button(button, TRUE);
    vxwin_input_mouse_button(button, FALSE);
}

void vxwin_input_drag(POINT from, POINT to, UINT button) {
    vxwin_input_mouse_move(from.x, from.y);
    vxwin_input_mouse_button(button, TRUE);
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 100
    // the steps are 25, 50, 75, 100. Moves that are not taken in between merge in post_input,
    // leaving only the last.
    for (int i = 1; i <= 4; ++i)
        vxwin_input_mouse_move(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    vxwin_input_mouse_button(button, FALSE);
}
