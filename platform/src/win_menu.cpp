// Menus: the records behind HMENU, building them from templates, and the calls that read and
// change their items.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "vxwin/errors.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"
#include "win_menu_internal.h"

namespace vxwin::win::menu {
namespace {

constexpr int kMaxDepth = 16;  // pop-ups within pop-ups, in templates and in searches

// An HMENU is a key into this map and not a pointer, so a stale or made-up handle is simply not
// found. Each Menu has its own allocation, so a pointer from get stays good while other menus come
// and go, until destroy takes that menu.
struct Store {
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    uintptr_t next = 0x4D0010;  // never reused
};

Store& store() {
    static Store* s = new Store;  // menus may outlive static destruction order
    return *s;
}

HMENU new_menu() {
    Store& s = store();
    auto m = std::make_unique<Menu>();
    m->handle = reinterpret_cast<HMENU>(s.next);
    s.next += 4;
    const HMENU h = m->handle;
    s.menus.emplace(h, std::move(m));
    return h;
}

// Frees a menu with the pop-ups its items name. The record leaves the map before its items are
// walked, so a pop-up that is shared, or that leads back here, isn't found the second time and the
// recursion ends. An unknown handle does nothing.
void destroy(HMENU h, int depth) {
    auto& menus = store().menus;
    auto it = menus.find(h);
    if (it == menus.end()) return;
    std::unique_ptr<Menu> m = std::move(it->second);
    menus.erase(it);
    if (depth < kMaxDepth)
        for (const Item& i : m->items)
            if (i.submenu) destroy(i.submenu, depth + 1);
}

// Depth-first search by id. A pop-up's contents are tried before the item that opens it, so with
// repeated ids the nested item wins. owner and index may be null; the level that finds the item
// fills them in, as it may lie in another menu than the one searched first.
Item* search(Menu& m, UINT id, int depth, Menu** owner, int* index) {
    for (size_t i = 0; i < m.items.size(); ++i) {
        Item& it = m.items[i];
        if (it.submenu && depth < kMaxDepth)
            if (Menu* sub = get(it.submenu))
                if (Item* found = search(*sub, id, depth + 1, owner, index)) return found;
        if (it.id == id && !it.separator()) {
            if (owner) *owner = &m;
            if (index) *index = static_cast<int>(i);
            return &it;
        }
    }
    return nullptr;
}

// An item from the MF_ flags of AppendMenu, InsertMenu and ModifyMenu. Owner-drawn items are not
// drawn by their owner here; they show as empty items.
bool item_from_flags(Item& it, HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Item n;
    n.type = flags & (MF_BITMAP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
    n.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries a menu handle. It must name a living menu other
        // than the one receiving the item.
        n.submenu = reinterpret_cast<HMENU>(id);
        if (n.submenu == menu || !get(n.submenu)) return false;
        n.id = static_cast<UINT>(id);  // a pop-up's id is its handle, as Windows makes it
    } else {
        n.id = static_cast<UINT>(id);
    }
    // The text argument changes its meaning with the flags: a bitmap handle for MF_BITMAP,
    // application data for MF_OWNERDRAW, otherwise a string. It must not be read as a string in
    // the first two cases.
    if (n.type & MF_BITMAP) n.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPSTR>(text));
    else if (!(n.type & MF_SEPARATOR) && !(flags & MF_OWNERDRAW) && text) n.text = text;
    it = std::move(n);
    return true;
}

// ---- templates

class Reader {
public:
    Reader(const BYTE* data, size_t size) : d_(data), size_(size) {}
    bool u16(WORD& v) { return take(&v, 2); }
    bool u32(DWORD& v) { return take(&v, 4); }
    // A zero-terminated UTF-16 string, in code page 1252 ('?' for what it lacks).
    bool text(std::string& out) {
        for (;;) {
            WORD c;
            if (!u16(c)) return false;
            if (!c) return true;
            const int b = unicode_to_cp1252(c);
            out.push_back(b < 0 ? '?' : static_cast<char>(b));
        }
    }
    bool align4() {
        const size_t to = (at_ + 3) & ~size_t(3);
        if (to > size_) return false;
        at_ = to;
        return true;
    }
    bool seek(size_t to) {
        if (to > size_) return false;
        at_ = to;
        return true;
    }

private:
    bool take(void* out, size_t n) {
        // Compared by subtraction because at_ + n could wrap when size_ is SIZE_MAX, as
        // LoadMenuIndirectA passes it. at_ doesn't go beyond size_, so the difference can't wrap.
        if (n > size_ - at_) return false;
        std::memcpy(out, d_ + at_, n);
        at_ += n;
        return true;
    }
    const BYTE* d_;
    size_t size_;
    size_t at_ = 0;
};

// Reads one level of a version 0 template into menu and calls itself for a pop-up, whose items
// follow its own entry in the same stream. On false, what was read so far stays in the menus for
// load_template to destroy.
bool read_items(Reader& r, HMENU menu, int depth) {
    for (;;) {
        WORD flags;
        if (!r.u16(flags)) return false;
        Item it;
        WORD id = 0;
        if (!(flags & MF_POPUP) && !r.u16(id)) return false;
        if (!r.text(it.text)) return false;
        it.type = flags & (MF_BITMAP | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HELP);
        it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);  // 0x80 is the end mark here
        it.type &= ~MF_BITMAP;  // a template holds no bitmap handles
        if (flags & MF_POPUP) {
            if (depth >= kMaxDepth) return false;
            // The item joins its menu before the nested items are read, so that if they fail,
            // destroy still reaches the new pop-up through it. It is pushed as a copy because its
            // handle is needed for the recursion.
            it.submenu = new_menu();
            it.id = static_cast<UINT>(reinterpret_cast<uintptr_t>(it.submenu));
            get(menu)->items.push_back(it);
            if (!read_items(r, it.submenu, depth + 1)) return false;
        } else {
            it.id = id;
            // An item without flags, id and text is a separator.
            if (!flags && !id && it.text.empty()) it.type |= MF_SEPARATOR;
            get(menu)->items.push_back(std::move(it));
        }
        // Tested after the nested items, so a last item that is itself a pop-up is read in full
        // before this level ends.
        if (flags & MF_END) return true;
    }
}

// The counterpart of read_items for version 1, with the pop-up and end marks in a word of their
// own. Entries are padded to four bytes: one that starts at 8 with the text "Cut" has 14 bytes of
// fields and 8 of text, ends at 30 and is padded to 32.
bool read_items_ex(Reader& r, HMENU menu, int depth) {
    for (;;) {
        DWORD type, state, id, help;
        WORD info;
        Item it;
        if (!r.u32(type) || !r.u32(state) || !r.u32(id) || !r.u16(info) || !r.text(it.text) || !r.align4())
            return false;
        it.type = type & (MFT_BITMAP | MFT_SEPARATOR | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_RADIOCHECK | MFT_RIGHTJUSTIFY);
        it.type &= ~MFT_BITMAP;
        it.state = state & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT);
        it.id = id;
        if (it.separator()) it.text.clear();
        // The help id of a pop-up isn't kept, but it must be read, since it stands between this
        // entry and the first nested item.
        if (info & 0x01) {
            if (depth >= kMaxDepth || !r.u32(help)) return false;
            it.submenu = new_menu();
            get(menu)->items.push_back(it);
            if (!read_items_ex(r, it.submenu, depth + 1)) return false;
        } else {
            get(menu)->items.push_back(std::move(it));
        }
        if (info & 0x80) return true;
    }
}

}  // namespace

Menu* get(HMENU h) {
    auto& menus = store().menus;
    auto it = h ? menus.find(h) : menus.end();
    if (it == menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// By position it looks in this menu alone; by id it goes through the pop-ups too. owner and index
// are written on success and otherwise keep the caller's values. The result points into the
// owner's items, so use it before that list changes.
Item* find_item(HMENU h, UINT what, UINT flags, Menu** owner, int* index) {
    Menu* m = get(h);
    if (!m) return nullptr;
    Item* found = nullptr;
    if (flags & MF_BYPOSITION) {
        if (what < m->items.size()) {
            found = &m->items[what];
            if (owner) *owner = m;
            if (index) *index = static_cast<int>(what);
        }
    } else {
        found = search(*m, what, 0, owner, index);
    }
    // Set after the search, because a pop-up handle that no longer exists makes get leave a
    // different error on the way.
    if (!found) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return found;
}

std::string label_of(const std::string& text) {
    const size_t cut = text.find_first_of("\t\a");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

std::string accel_of(const std::string& text) {
    const size_t cut = text.find_first_of("\t\a");
    return cut == std::string::npos ? std::string() : text.substr(cut + 1);
}

// Gives the upper-case letter behind the first single '&', or 0 without one. A doubled '&' is a
// literal character and is stepped over as a pair, so "Cut && &Paste" gives 'P'. An '&' in the
// accelerator part doesn't count.
char mnemonic(const std::string& text) {
    const std::string label = label_of(text);
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(cp1252_toupper(static_cast<unsigned char>(label[i + 1])));
    }
    return 0;
}

HMENU load_template(const BYTE* data, size_t size) {
    Reader r(data, size);
    WORD version, offset;
    // The null test comes before the first read. offset counts from the end of the four-byte
    // header, so 0 puts the first item at byte 4 and 4 puts it at byte 8.
    if (!data || !r.u16(version) || !r.u16(offset) || version > 1 || !r.seek(4 + size_t(offset))) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const HMENU h = new_menu();
    if (!(version == 0 ? read_items(r, h, 0) : read_items_ex(r, h, 0))) {
        destroy(h, 0);
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return h;
}

namespace {

// The menu hooks the window manager calls: a class menu for a new window, and the window's menu
// going with it.
HMENU load_menu_hook(HINSTANCE instance, LPCSTR name) { return LoadMenuA(instance, name); }
void destroy_menu_hook(HMENU h) { DestroyMenu(h); }

// DeleteMenu destroys the pop-up of the item and RemoveMenu leaves it alive. By command the item
// may sit in a nested menu, so it is erased from its owner. The pop-up's handle is copied first
// because the erase takes the item away.
BOOL change_item(HMENU h, UINT pos, UINT flags, bool destroy_sub) {
    Menu* owner = nullptr;
    int index = -1;
    if (!find_item(h, pos, flags, &owner, &index)) return FALSE;
    const HMENU sub = owner->items[index].submenu;
    owner->items.erase(owner->items.begin() + index);
    if (destroy_sub && sub) destroy(sub, 0);
    return TRUE;
}

}  // namespace

}  // namespace vxwin::win::menu

using namespace vxwin::win;
using namespace vxwin::win::menu;

HMENU CreateMenu() { return new_menu(); }
HMENU CreatePopupMenu() { return new_menu(); }

BOOL DestroyMenu(HMENU hMenu) {
    if (!get(hMenu)) return FALSE;
    destroy(hMenu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) { return store().menus.count(hMenu) != 0; }

HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    const HRSRC res = FindResourceA(hInstance, lpMenuName, RT_MENU);
    if (!res) return nullptr;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res)));
    return load_template(data, SizeofResource(hInstance, res));
}

HMENU LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate) {
    return load_template(static_cast<const BYTE*>(lpMenuTemplate), SIZE_MAX);
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    const Item* it = nPos >= 0 ? find_item(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION) : nullptr;
    return it ? it->submenu : nullptr;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    return InsertMenuA(hMenu, static_cast<UINT>(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

// By position, a place past the last item means the end, which is how AppendMenuA's -1 works. By
// command the new item goes in front of the one with that id, perhaps inside a nested pop-up; an
// unknown id fails with nothing inserted.
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    Menu* m = get(hMenu);
    if (!m) return FALSE;
    Item it;
    if (!item_from_flags(it, hMenu, uFlags, uIDNewItem, lpNewItem)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Menu* owner = m;
    int index = static_cast<int>(m->items.size());
    if (uFlags & MF_BYPOSITION) {
        if (uPosition < m->items.size()) index = static_cast<int>(uPosition);
    } else if (uPosition != static_cast<UINT>(-1) && !find_item(hMenu, uPosition, MF_BYCOMMAND, &owner, &index)) {
        return FALSE;
    }
    owner->items.insert(owner->items.begin() + index, std::move(it));
    return TRUE;
}

// The item is replaced whole, so a check or gray state missing from uFlags is dropped. The new
// item is built first, so that a bad pop-up handle leaves the old item as it was.
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    Item* it = find_item(hMnu, uPosition, uFlags);
    if (!it) return FALSE;
    Item n;
    if (!item_from_flags(n, hMnu, uFlags, uIDNewItem, lpNewItem)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The pop-up it replaces goes, unless it stays.
    const HMENU old = it->submenu;
    *it = std::move(n);
    if (old && old != it->submenu) destroy(old, 0);
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return change_item(hMenu, uPosition, uFlags, true); }
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return change_item(hMenu, uPosition, uFlags, false); }

// uEnable carries both the way to look the item up and the new state; with neither MF_GRAYED nor
// MF_DISABLED the item is enabled. The record changes here, not the screen.
DWORD EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    Item* it = find_item(hMenu, uIDEnableItem, uEnable);
    if (!it) return static_cast<DWORD>(-1);
    const DWORD old = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    Item* it = find_item(hMenu, uIDCheckItem, uCheck);
    if (!it) return static_cast<DWORD>(-1);
    const DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

// Checks one item in a range and unchecks the others. With ids 10, 11 and 12 at positions 3 to 5,
// a check of 11 marks position 4 and clears 3 and 5. If check lies outside the range, the range is
// still cleared and the result is FALSE.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
    // By command, the range is that of the positions of first and last in the menu holding them.
    Menu* owner = nullptr;
    Menu* owner_last = nullptr;
    int from = -1, to = -1;
    if (!find_item(hmenu, first, flags, &owner, &from) || !find_item(hmenu, last, flags, &owner_last, &to) ||
        owner != owner_last || from > to)
        return FALSE;
    bool found = false;
    for (int i = from; i <= to; ++i) {
        Item& it = owner->items[i];
        const bool on = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) == check : it.id == check;
        if (it.separator()) continue;
        if (on) {
            it.type |= MFT_RADIOCHECK;
            it.state |= MF_CHECKED;
            found = true;
        } else {
            it.state &= ~MF_CHECKED;
        }
    }
    return found;
}

int GetMenuItemCount(HMENU hMenu) {
    const Menu* m = get(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    const Item* it = nPos >= 0 ? find_item(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION) : nullptr;
    return it && !it->submenu ? it->id : static_cast<UINT>(-1);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    const Item* it = find_item(hMenu, uId, uFlags);
    if (!it) return static_cast<UINT>(-1);
    const UINT f = it->type | it->state;
    if (!it->submenu) return f;
    const Menu* sub = get(it->submenu);
    // The low byte holds flags and the high byte the number of items in the pop-up: three items
    // and no other flags give 0x0310.
    return MAKEWORD(f | MF_POPUP, sub ? sub->items.size() : 0);
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    const Item* it = find_item(hMenu, uIDItem, flags);
    if (!it) return 0;
    const int len = static_cast<int>(it->text.size());
    // Without a buffer the answer is the full length. With one, cchMax includes the closing zero:
    // "Open" with a cchMax of 4 stores "Ope" and returns 3.
    if (!lpString) return len;
    if (cchMax <= 0) return 0;
    const int n = std::min(len, cchMax - 1);
    std::memcpy(lpString, it->text.data(), size_t(n));
    lpString[n] = 0;
    return n;
}

HMENU GetMenu(HWND hWnd) {
    const Window* w = window_from_handle(hWnd);
    return w && !w->is_child() ? reinterpret_cast<HMENU>(w->id) : nullptr;
}

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    if (w->is_child() || (hMenu && !get(hMenu))) {
        SetLastError(w->is_child() ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // Menus opened from the old bar are closed while its handle is still in place. The old menu
    // itself isn't destroyed here.
    if (bar_selection(w) != kNoSlot) close_menus();
    w->id = reinterpret_cast<UINT_PTR>(hMenu);
    set_window_pos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL DrawMenuBar(HWND hWnd) {
    Window* w = window_from_handle(hWnd);
    if (!w || w->is_child()) return FALSE;
    Menu* m = get(reinterpret_cast<HMENU>(w->id));
    if (!m) return FALSE;
    // The bar may need more or fewer rows now: then the client area moves.
    const RECT client = default_client_rect(w, w->rect);
    if (!EqualRect(&client, &w->client))
        set_window_pos(w, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        redraw_bar(w);
    return TRUE;
}

namespace {

// The initialiser runs at static initialisation, which registers the hooks without a call from
// elsewhere; the bool exists to make that happen.
const bool kHooks = [] {
    MenuHooks h;
    h.load_menu = load_menu_hook;
    h.bar_height = bar_height_hook;
    h.draw_bar = draw_bar_hook;
    h.syscommand = syscommand_hook;
    h.destroy_menu = destroy_menu_hook;
    set_menu_hooks(h);
    return true;
}();

}  // namespace
