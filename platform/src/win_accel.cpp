// Accelerator tables: loading them from resources, making them in memory, and turning key
// messages into commands.
#include <algorithm>
#include <cstring>
#include <map>

#include "vxwin/errors.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"
#include "win_menu_internal.h"

namespace vxwin::win::menu {
namespace {

// Stores accelerator tables under generated handles and turns matching key messages into commands.
// Tables come from resource bytes or from a caller's array, and both ways reduce the flags to this
// mask before add() files them. TranslateAcceleratorA takes the first entry that matches and
// passes its command to send_command. That looks for the command in the window's menus, lets the
// owner update the item, and sends WM_COMMAND or WM_SYSCOMMAND.
constexpr BYTE kFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

struct Tables {
    std::map<HACCEL, std::vector<ACCEL>> tables;
    uintptr_t next = 0xACC0010;  // never reused
};

// Allocated once and never deleted, so the tables stay usable while static objects are being
// destroyed at exit.
Tables& tables() {
    static auto* t = new Tables;
    return *t;
}

HACCEL add(std::vector<ACCEL> entries) {
    Tables& t = tables();
    const HACCEL h = reinterpret_cast<HACCEL>(t.next);
    t.next += 4;
    t.tables.emplace(h, std::move(entries));
    return h;
}

// The pointer leads into the map and holds until that table is destroyed. A null or unknown handle
// sets the last error.
const std::vector<ACCEL>* table(HACCEL h) {
    auto& m = tables().tables;
    auto it = h ? m.find(h) : m.end();
    if (it == m.end()) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// The high bit of GetKeyState means held down; the low bit is only the toggle state.
bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

bool matches(const ACCEL& a, const MSG& m) {
    const bool key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    const bool chr = m.message == WM_CHAR || m.message == WM_SYSCHAR;
    // Both kinds of entry compare with wParam, which is a virtual key in key messages and a
    // character code in character messages.
    if (a.key != m.wParam) return false;
    if (a.fVirt & FVIRTKEY) {
        // The key and exactly the modifiers named.
        const bool alt = (m.lParam & (LPARAM(1) << 29)) != 0 || down(VK_MENU);
        // An entry for Ctrl+S does not fire on Ctrl+Shift+S, because a modifier that is not named
        // must be up. Character entries check Alt alone, as Shift and Ctrl already shape the
        // character.
        return key && ((a.fVirt & FSHIFT) != 0) == down(VK_SHIFT) && ((a.fVirt & FCONTROL) != 0) == down(VK_CONTROL) &&
               ((a.fVirt & FALT) != 0) == alt;
    }
    // A character: with Alt it comes as WM_SYSCHAR.
    return chr && ((a.fVirt & FALT) != 0) == (m.message == WM_SYSCHAR);
}

// The command as a menu item would send it: WM_INITMENU and WM_INITMENUPOPUP first, so that the
// owner brings the item's state up to date, and nothing for a grayed or disabled item.
void send_command(HWND hwnd, WORD cmd) {
    Window* w = window_from_handle(hwnd);
    if (!w) return;
    const HMENU bar = GetMenu(hwnd);
    const HMENU sys = system_menu(w);
    HMENU in = nullptr;
    Menu* owner = nullptr;
    int index = -1;
    // The menu bar is searched first, so a command found in both menus counts as an ordinary one.
    if (bar && find_item(bar, cmd, MF_BYCOMMAND, &owner, &index)) in = bar;
    else if (sys && find_item(sys, cmd, MF_BYCOMMAND, &owner, &index)) in = sys;
    const bool system = in && in == sys;
    // An ordinary command is dropped while the window is minimized or another window has the
    // capture. TranslateAcceleratorA still returns 1 for it.
    if (!system && (w->minimized() || (capture_window() && capture_window() != w))) return;
    // A command that is in neither menu skips these steps and goes out as WM_COMMAND directly.
    if (in) {
        send(w, WM_INITMENU, reinterpret_cast<WPARAM>(in), 0);
        // The item sits in a popup, so its owner also gets WM_INITMENUPOPUP with the popup's
        // position in the top menu.
        if (owner && owner->handle != in) {
            int pos = 0;
            if (Menu* top = get(in))
                for (size_t i = 0; i < top->items.size(); ++i)
                    if (top->items[i].submenu == owner->handle) pos = static_cast<int>(i);
            if ((w = window_from_handle(hwnd))) send(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(owner->handle), MAKELPARAM(pos, system));
        }
        // Looked up again, since the handlers just run may have removed, grayed or disabled the
        // item, or destroyed the window.
        const Item* it = get(in) ? find_item(in, cmd, MF_BYCOMMAND) : nullptr;
        if (!it || !it->usable() || !(w = window_from_handle(hwnd))) return;
    }
    // The 1 in the high word marks a command from an accelerator; a menu choice has 0 there.
    if (system) send(w, WM_SYSCOMMAND, cmd, 0);
    else send(w, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
}

}  // namespace

HACCEL accel_table_from(const BYTE* data, size_t size) {
    // Entries of 8 bytes: flags, key, command, padding; the last has flag 0x80.
    std::vector<ACCEL> entries;
    bool ended = false;
    // Stops at the end mark or when fewer than 8 bytes are left. Null data never enters the loop
    // and so fails below.
    for (size_t at = 0; data && !ended && at + 8 <= size; at += 8) {
        WORD f, key, cmd;
        std::memcpy(&f, data + at, 2);
        std::memcpy(&key, data + at + 2, 2);
        std::memcpy(&cmd, data + at + 4, 2);
        // The mask also removes the 0x80 end mark, which is read from f and not kept in the entry.
        entries.push_back({static_cast<BYTE>(f & kFlags), key, cmd});
        ended = (f & 0x80) != 0;
    }
    // Without an end mark the data counts as cut short, and no table is made from the entries read
    // so far.
    if (!ended) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return add(std::move(entries));
}

}  // namespace vxwin::win::menu

using namespace vxwin::win;
using namespace vxwin::win::menu;

HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
    const HRSRC res = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
    if (!res) return nullptr;
    return accel_table_from(static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res))),
                            SizeofResource(hInstance, res));
}

HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<ACCEL> entries(paccel, paccel + cAccel);
    for (ACCEL& a : entries) a.fVirt &= kFlags;
    return add(std::move(entries));
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) { return tables().tables.erase(hAccel) ? TRUE : FALSE; }

int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    const std::vector<ACCEL>* t = table(hAccelSrc);
    if (!t) return 0;
    // Without a buffer the call only answers how many entries there are.
    if (!lpAccelDst) return static_cast<int>(t->size());
    // A table of 3 asked for 10 copies 3; a negative count copies none.
    const int n = std::clamp(cAccelEntries, 0, static_cast<int>(t->size()));
    std::copy_n(t->begin(), n, lpAccelDst);
    return n;
}

int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    const std::vector<ACCEL>* t = table(hAccTable);
    if (!t || !lpMsg || !IsWindow(hWnd)) return 0;
    for (const ACCEL& a : *t)
        if (matches(a, *lpMsg)) {
            // The command goes by value and the loop ends here, so the entry is not touched again
            // even if a handler destroys the table.
            send_command(hWnd, a.cmd);
            return 1;
        }
    return 0;
}
