// The "LISTBOX" control and the list of combo boxes: strings or item data, sorting (by string,
// or by the owner's WM_COMPAREITEM), owner drawing of fixed and variable items (WM_MEASUREITEM,
// WM_DRAWITEM, WM_DELETEITEM), single, multiple and extended selection, tab stops, horizontal
// extent, keyboard and mouse, and the LBN_ notifications.
#include <algorithm>
#include <cstring>

#include "ctl_internal.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

// Keeps the rows, selection and scroll position of one list window and answers its messages in
// list_proc, which fetches the window's List and passes it to the helpers. Row positions are not
// stored: they are summed from the row heights, starting at top. Keys, characters and the mouse
// select through choose, which updates the state and then notifies, while the LB_ messages change
// the selection without LBN_SELCHANGE. Code that adds or removes rows must also correct the stored
// indexes and the scroll bars, then ask for a repaint.
struct Item {
    // Filled on insertion only when has_strings holds; otherwise the caller's value goes into data
    // and this stays empty.
    std::string text;
    ULONG_PTR data = 0;
    // Read for multiple and extended lists; a single-selection list goes by List::current instead.
    bool selected = false;
    // Used only with LBS_OWNERDRAWVARIABLE: measured once on insertion, then changed by
    // LB_SETITEMHEIGHT. Other lists take List::item_height.
    int height = 0;
};

// The index fields caret, current and anchor use -1 for none. They hold positions, not identities,
// so insert and remove shift them to stay with their items.
struct List {
    std::vector<Item> items;
    int top = 0;
    int caret = -1;   // the item with the focus rectangle
    int current = -1; // single selection
    int anchor = -1;  // extended selection
    // The height of a row unless rows vary, and also the height proposed to the owner in
    // WM_MEASUREITEM.
    int item_height = 13;
    HFONT font = nullptr;
    bool focus = false;
    // In a dropped combo list this means the press began inside the list, so that its release
    // counts as a choice.
    bool mouse = false;  // button held over the list
    // While false, invalidate does nothing; the direct InvalidateRect calls in list_proc do not
    // look at it.
    bool redraw = true;
    // Both in pixels: the width that can be scrolled to, and how far the rows are shifted to the
    // left.
    int extent = 0, xoffset = 0;
    std::vector<int> tabs;  // pixels
    HWND combo = nullptr;   // the combo box this list belongs to
    bool dropped = false;   // a combo's list following the mouse
};

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
bool owner_drawn(HWND h) { return (style_of(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS knows its items by their data alone, which changes
// how they are inserted, sorted and returned.
bool has_strings(HWND h) { return !owner_drawn(h) || (style_of(h) & LBS_HASSTRINGS); }
bool multiple(HWND h) { return (style_of(h) & LBS_MULTIPLESEL) != 0; }
bool extended(HWND h) { return (style_of(h) & LBS_EXTENDEDSEL) != 0; }
// Decides where the selection lives: in the items' selected flags when true, in List::current when
// false.
bool multi(HWND h) { return multiple(h) || extended(h); }
// Signed, so that comparisons with the -1 indexes and expressions such as count - 1 on an empty
// list work as expected.
int count(const List& l) { return static_cast<int>(l.items.size()); }

// Owner messages of a combo's list go to the combo's parent in the combo's name.
HWND owner_of(HWND h, const List& l) { return GetParent(l.combo ? l.combo : h); }
HWND item_window(HWND h, const List& l) { return l.combo ? l.combo : h; }
UINT ctl_type(const List& l) { return l.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// A combo's list reports to the combo whatever its own style says; LBS_NOTIFY matters only for a
// list standing alone.
void notify(HWND h, const List& l, int code) {
    if (l.combo) {
        SendMessageA(l.combo, WM_COMMAND, MAKEWPARAM(control_id(h), code), reinterpret_cast<LPARAM>(h));
        return;
    }
    if (style_of(h) & LBS_NOTIFY) notify_parent(h, code);
}

void invalidate(HWND h, const List& l) {
    if (l.redraw) InvalidateRect(h, nullptr, TRUE);
}

// An index outside the list falls back to the common height, which lets item_rect answer for item
// 0 of an empty list.
int height_of(HWND h, const List& l, int i) {
    if ((style_of(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < count(l)) return l.items[static_cast<size_t>(i)].height;
    return l.item_height;
}

// Measures from top, whose y is 0, so rows scrolled off above get negative positions. With rows of
// 13 and top 3, item 5 starts at 26 and item 1 at -26. The width covers the larger of window and
// extent: client width 200, extent 300 and offset 50 give -50 to 250.
RECT item_rect(HWND h, const List& l, int i) {
    RECT c;
    GetClientRect(h, &c);
    int y = 0;
    if (i >= l.top)
        for (int k = l.top; k < i; ++k) y += height_of(h, l, k);
    else
        for (int k = i; k < l.top; ++k) y -= height_of(h, l, k);
    return {-l.xoffset, y, std::max<int>(c.right, l.extent) - l.xoffset, y + height_of(h, l, i)};
}

// Counts rows that fit completely from top on: a client height of 100 with rows of 13 gives 7, as
// an eighth would need 104.
int visible_count(HWND h, const List& l) {
    RECT c;
    GetClientRect(h, &c);
    int n = 0, y = 0;
    for (int i = l.top; i < count(l) && y + height_of(h, l, i) <= c.bottom; ++i) y += height_of(h, l, i), ++n;
    // At least one, so that a window lower than a single row still has a page size and show_item
    // can compare with it.
    return std::max(1, n);
}

// Tests the y coordinate only. A row cut off by the lower edge can be hit; a point above the
// window or below the last item gives -1.
int item_at(HWND h, const List& l, POINT p) {
    RECT c;
    GetClientRect(h, &c);
    int y = 0;
    for (int i = l.top; i < count(l); ++i) {
        const int hgt = height_of(h, l, i);
        if (p.y >= y && p.y < y + hgt) return i;
        y += hgt;
        if (y > c.bottom) break;
    }
    return -1;
}

// Vertical units are items. With 20 items and 7 visible the range is 0 to 19 and the page 7, so
// the thumb ends at 13, which is also what last_top yields for equal rows. Call it after a change
// of count, heights, top or window size.
void update_scroll(HWND h, List& l) {
    const DWORD style = style_of(h);
    if (style & WS_VSCROLL) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | ((style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u), 0,
                      std::max(0, count(l) - 1), static_cast<UINT>(visible_count(h, l)), l.top, 0};
        SetScrollInfo(h, SB_VERT, &si, l.redraw);
    }
    if (style & WS_HSCROLL) {
        // Horizontal units are pixels, with the client width as the page.
        RECT c;
        GetClientRect(h, &c);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, l.extent - 1), static_cast<UINT>(c.right),
                      l.xoffset, 0};
        SetScrollInfo(h, SB_HORZ, &si, l.redraw);
    }
}

// The greatest top index: the one from which the last items fill the window (one item at least
// when none fits).
int last_top(HWND h, const List& l) {
    RECT c;
    GetClientRect(h, &c);
    // Walks back from the end while whole rows still fit: 20 rows of 13 in a height of 100 stop
    // after 7 rows, at 13.
    int top = count(l), y = 0;
    while (top > 0 && y + height_of(h, l, top - 1) <= c.bottom) y += height_of(h, l, --top);
    // When not even the last item fits, top is still count here and is lowered to the last index;
    // an empty list gives 0.
    return std::min(top, std::max(0, count(l) - 1));
}

// Callers may pass a target outside the list, since it is clamped here. An unchanged top returns
// early without touching the scroll bars, so callers that changed the count or the window size
// call update_scroll themselves.
void set_top(HWND h, List& l, int top) {
    top = std::clamp(top, 0, last_top(h, l));
    if (top == l.top) return;
    l.top = top;
    update_scroll(h, l);
    invalidate(h, l);
}

// Scrolls no further than needed: an item above becomes the first row, an item below becomes the
// last complete one. An index of -1, meaning no item, leaves the view alone.
void show_item(HWND h, List& l, int i) {
    if (i < 0) return;
    if (i < l.top) set_top(h, l, i);
    else if (i >= l.top + visible_count(h, l)) {
        RECT c;
        GetClientRect(h, &c);
        // Adds rows above item i until the window is full. For item 10 with rows of 13 in a height
        // of 100, rows 4 to 10 take 91, so top becomes 4.
        int top = i, y = height_of(h, l, i);
        while (top > 0 && y + height_of(h, l, top - 1) <= c.bottom) y += height_of(h, l, --top);
        set_top(h, l, top);
    }
}

// Asks the owner for a row height. The structure starts with the current item_height, so an owner
// that leaves the field alone keeps that height. A height of 0 is raised to 1, because item_at
// could not hit an empty row.
int measure(HWND h, List& l, int index, ULONG_PTR data) {
    MEASUREITEMSTRUCT mis{ctl_type(l), static_cast<UINT>(control_id(item_window(h, l))), static_cast<UINT>(index), 0,
                          static_cast<UINT>(l.item_height), data};
    SendMessageA(owner_of(h, l), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return std::max<int>(1, static_cast<int>(mis.itemHeight));
}

// Where a new item goes in a sorted list: after its equals, as a binary search finds it.
int sorted_place(HWND h, List& l, const Item& it) {
    // The items must already be in order for the halving to work. Adding "b" to a, b, b, d: mid 2
    // compares equal, so lo becomes 3; mid 3 is greater, so hi becomes 3, and the new item goes to
    // 3, behind both equals.
    int lo = 0, hi = count(l);
    const bool by_owner = !has_strings(h);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        int cmp;
        if (by_owner) {
            // The new item has no index yet, hence -1 as the first item's ID; the owner has to
            // compare by the two data values.
            COMPAREITEMSTRUCT cis{ctl_type(l), static_cast<UINT>(control_id(item_window(h, l))), item_window(h, l),
                                  static_cast<UINT>(-1), it.data, static_cast<UINT>(mid),
                                  l.items[static_cast<size_t>(mid)].data, 0};
            cmp = static_cast<int>(SendMessageA(owner_of(h, l), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)));
        } else {
            cmp = lstrcmpiA(it.text.c_str(), l.items[static_cast<size_t>(mid)].text.c_str());
        }
        // Only a negative result moves left. Treating equality as "go right" is what keeps equal
        // items in the order they were added.
        if (cmp < 0) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

// Returns the index where the item finally went, which in a sorted list differs from the one asked
// for.
LRESULT insert(HWND h, List& l, int index, LPARAM lp, bool sorted) {
    Item it;
    if (has_strings(h)) it.text = lp ? reinterpret_cast<LPCSTR>(lp) : "";
    else it.data = static_cast<ULONG_PTR>(lp);
    // An index outside the list, such as the -1 passed by LB_ADDSTRING, means the end.
    if (index < 0 || index > count(l)) index = count(l);
    if (sorted) index = sorted_place(h, l, it);
    // The owner is asked before the item enters the vector, so the count it can query during
    // WM_MEASUREITEM does not include the new item yet.
    if (style_of(h) & LBS_OWNERDRAWVARIABLE) it.height = measure(h, l, index, it.data);
    l.items.insert(l.items.begin() + index, std::move(it));
    // Indexes at or behind the new place move with their items: with current 4, an insertion at 2
    // makes it 5. A value of -1 stays, as index is not negative here.
    if (l.current >= index) ++l.current;
    if (l.caret >= index) ++l.caret;
    if (l.anchor >= index) ++l.anchor;
    update_scroll(h, l);
    invalidate(h, l);
    return index;
}

// Must run while the item is still in the vector, because the owner receives its data, typically
// to release what it refers to.
void delete_notice(HWND h, List& l, int i) {
    if (!owner_drawn(h)) return;
    DELETEITEMSTRUCT dis{ctl_type(l), static_cast<UINT>(control_id(item_window(h, l))), static_cast<UINT>(i),
                         item_window(h, l), l.items[static_cast<size_t>(i)].data};
    SendMessageA(owner_of(h, l), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Returns the number of items left. The order matters: notice first, then erase, then the indexes,
// then the view.
LRESULT remove(HWND h, List& l, int i) {
    if (i < 0 || i >= count(l)) return LB_ERR;
    delete_notice(h, l, i);
    l.items.erase(l.items.begin() + i);
    // An index on the removed item becomes -1 and a higher one drops by one: removing 2 turns 4
    // into 3 and leaves 1 alone.
    for (int* p : {&l.current, &l.caret, &l.anchor}) {
        if (*p == i) *p = -1;
        else if (*p > i) --*p;
    }
    // Passing the present top clamps it against the shorter list. If it is still valid set_top
    // returns early, so the scroll range has to be updated separately below.
    set_top(h, l, l.top);
    update_scroll(h, l);
    invalidate(h, l);
    return count(l);
}

// The owner gets its WM_DELETEITEM messages before the items are cleared. Row height, tab stops,
// font and extent survive.
void reset(HWND h, List& l) {
    for (int i = 0; i < count(l); ++i) delete_notice(h, l, i);
    l.items.clear();
    l.top = 0;
    l.current = l.caret = l.anchor = -1;
    l.xoffset = 0;
    update_scroll(h, l);
    invalidate(h, l);
}

// Single selection: one current item (or none).
void select_one(HWND h, List& l, int i) {
    // An index past the end counts as no selection.
    if (i >= count(l)) i = -1;
    l.current = i;
    l.caret = i;
    if (multi(h)) {
        for (Item& it : l.items) it.selected = false;
        if (i >= 0) l.items[static_cast<size_t>(i)].selected = true;
        l.anchor = i;
    }
    show_item(h, l, i);
    invalidate(h, l);
}

// Takes the ends in either order and clips them to the list. In a list of 4, the range 5 to 2
// touches items 2 and 3; with an empty list, the range 0 to -1 is swapped and the loop still does
// nothing.
void select_range(List& l, int a, int b, bool on) {
    if (a > b) std::swap(a, b);
    for (int i = std::max(0, a); i <= b && i < count(l); ++i) l.items[static_cast<size_t>(i)].selected = on;
}

// Searches in a full circle, starting behind the item "after" and testing that item last. With 5
// items and after 3 the order is 4, 0, 1, 2, 3.
int find(HWND h, const List& l, int after, const char* s, bool exact) {
    if (!s) return LB_ERR;
    const int n = count(l);
    if (n == 0) return LB_ERR;
    const size_t len = std::strlen(s);
    // A start of -1 makes the first step land on item 0; out-of-range values are treated the same
    // way, so the modulo below never sees a negative number.
    const int start = after < -1 || after >= n ? -1 : after;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const Item& it = l.items[static_cast<size_t>(i)];
        if (!has_strings(h)) {
            if (it.data == reinterpret_cast<ULONG_PTR>(s)) return i;
            continue;
        }
        // Without "exact" the text need only begin with s, ignoring case: "app" finds "Apple" by
        // comparing its first three characters. The size test excludes texts shorter than s.
        if (exact ? lstrcmpiA(it.text.c_str(), s) == 0
                  : CompareStringA(0, NORM_IGNORECASE, it.text.c_str(), static_cast<int>(std::min(len, it.text.size())), s,
                                   static_cast<int>(len)) == CSTR_EQUAL && it.text.size() >= len)
            return i;
    }
    return LB_ERR;
}

void draw_item(HWND h, HDC hdc, List& l, int i, const RECT& r) {
    const Item& it = l.items[static_cast<size_t>(i)];
    const bool selected = multi(h) ? it.selected : i == l.current;
    // A combo's list shows no focus rectangle, even if it has the focus flag set.
    const bool focus = l.focus && i == l.caret && !l.combo;
    if (owner_drawn(h)) {
        // The whole row is requested every time, so the owner has to draw the selected, focused
        // and disabled states from itemState itself.
        DRAWITEMSTRUCT dis{ctl_type(l), static_cast<UINT>(control_id(item_window(h, l))), static_cast<UINT>(i),
                           ODA_DRAWENTIRE,
                           (selected ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) |
                               (IsWindowEnabled(h) ? 0u : ODS_DISABLED),
                           item_window(h, l), hdc, r, it.data};
        SendMessageA(owner_of(h, l), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    // The same device context serves the following rows, so the colour chosen in paint, grey for a
    // disabled list included, is put back after a highlighted row.
    const COLORREF fg = GetTextColor(hdc);
    if (selected) {
        FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    SetBkMode(hdc, TRANSPARENT);
    const bool tabs = (style_of(h) & LBS_USETABSTOPS) != 0;
    // The tab origin equals the start of the text, so the columns move along with horizontal
    // scrolling. A count of 0 leaves the tab spacing to the system.
    TabbedTextOutA(hdc, r.left + 2, r.top, it.text.c_str(), static_cast<int>(it.text.size()),
                   tabs ? static_cast<int>(l.tabs.size()) : 0, tabs && !l.tabs.empty() ? l.tabs.data() : nullptr, r.left + 2);
    SetTextColor(hdc, fg);
    if (focus) DrawFocusRect(hdc, &r);
}

// Fills the complete client area itself, because WM_ERASEBKGND is answered without erasing.
void paint(HWND h, HDC hdc, List& l) {
    RECT c;
    GetClientRect(h, &c);
    const HGDIOBJ old = SelectObject(hdc, font_or_default(l.font));
    HBRUSH back = l.combo ? parent_brush(l.combo, hdc, WM_CTLCOLORLISTBOX) : parent_brush(h, hdc, WM_CTLCOLORLISTBOX);
    FillRect(hdc, &c, back);
    // Must follow the WM_CTLCOLORLISTBOX request, whose handler may set a text colour in the same
    // device context.
    if (!IsWindowEnabled(h)) SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    for (int i = l.top; i < count(l); ++i) {
        const RECT r = item_rect(h, l, i);
        // Only a row starting below the window ends the loop; one that is partly visible is still
        // drawn.
        if (r.top >= c.bottom) break;
        draw_item(h, hdc, l, i, r);
    }
    // An empty list with the focus still shows where it is.
    if (l.focus && count(l) == 0 && !l.combo) {
        RECT r{0, 0, c.right, l.item_height};
        DrawFocusRect(hdc, &r);
    }
    SelectObject(hdc, old);
}

// The selection after a key or click at item i; notifies when it changed.
void choose(HWND h, List& l, int i, bool shift, bool ctrl, bool toggle) {
    // An empty list has to leave here, since clamping to an upper bound of -1 and indexing would
    // both be invalid.
    if (count(l) == 0) return;
    // Lets key_down pass targets beyond either end: Page Down near the end stops at the last item.
    i = std::clamp(i, 0, count(l) - 1);
    bool changed = false;
    if (!multi(h)) {
        // Has to be compared before select_one overwrites current.
        changed = l.current != i;
        select_one(h, l, i);
    } else if (multiple(h)) {
        // In a multiple-selection list, moving changes just the caret; the selection changes, and
        // is reported, only with toggle.
        l.caret = i;
        if (toggle) {
            l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
            changed = true;
        }
        show_item(h, l, i);
        invalidate(h, l);
    } else {
        // The anchor stays put, so repeated Shift actions turn around the same item: from anchor
        // 2, Shift to 5 selects 2 to 5, and then Shift to 3 leaves 2 to 3. Ctrl in addition keeps
        // what was selected elsewhere.
        if (shift && l.anchor >= 0) {
            if (!ctrl) for (Item& it : l.items) it.selected = false;
            select_range(l, l.anchor, i, true);
        } else if (ctrl) {
            // Ctrl with an arrow key comes without toggle and moves caret and anchor past items
            // without altering their selection.
            if (toggle) l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
            l.anchor = i;
        } else {
            for (Item& it : l.items) it.selected = false;
            l.items[static_cast<size_t>(i)].selected = true;
            l.anchor = i;
        }
        l.caret = i;
        // Extended lists report each action that gets here, without comparing the old and new
        // selection.
        changed = true;
        show_item(h, l, i);
        invalidate(h, l);
    }
    // Sent last, because the receiver may query the selection while handling it.
    if (changed) notify(h, l, LBN_SELCHANGE);
}

void key_down(HWND h, List& l, UINT vk) {
    if (style_of(h) & LBS_WANTKEYBOARDINPUT) {
        // The owner may answer -2 for "handled completely", an index to select, or -1 to let the
        // key have its normal effect. A caret of -1 is reported as 0.
        const LRESULT r = SendMessageA(owner_of(h, l), WM_VKEYTOITEM, MAKEWPARAM(vk, std::max(l.caret, 0)),
                                       reinterpret_cast<LPARAM>(h));
        if (r == -2) return;
        if (r >= 0) {
            choose(h, l, static_cast<int>(r), false, false, false);
            return;
        }
    }
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    const int from = multi(h) ? l.caret : l.current;
    const int page = visible_count(h, l);
    int to;
    switch (vk) {
        case VK_UP: to = from - 1; break;
        case VK_DOWN: to = from + 1; break;
        // Paging keeps one row in common with the old page: with 7 visible rows, Page Down from 10
        // goes to 16 and Page Up to 4.
        case VK_PRIOR: to = from - page + 1; break;
        case VK_NEXT: to = from + page - 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count(l) - 1; break;
        case VK_SPACE:
            // Passing both ctrl and toggle makes an extended list flip this one item and keep the
            // others.
            if (multi(h) && l.caret >= 0) choose(h, l, l.caret, false, true, true);
            return;
        default: return;
    }
    // With no item to move from, a movement key goes to the first item.
    if (from < 0) to = 0;
    choose(h, l, to, shift, ctrl && extended(h), false);
}

// Jumps to the next item beginning with the typed character. As find starts behind the present
// item and wraps, repeating the key steps through the matches. Control characters such as Enter
// and Tab are ignored.
void char_typed(HWND h, List& l, BYTE c) {
    if (!has_strings(h) || c < 32) return;
    const char s[2] = {static_cast<char>(c), 0};
    const int i = find(h, l, multi(h) ? l.caret : l.current, s, false);
    if (i >= 0) choose(h, l, i, false, false, false);
}

LRESULT CALLBACK list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    List* l = state_for<List>(h, msg);
    if (!l) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_CREATE: {
            l->item_height = font_height(nullptr);
            l->redraw = !(style_of(h) & LBS_NOREDRAW);
            // A fixed height is asked for once, here. The combo is not yet known at this point, so
            // kListCombo asks again in the combo's name.
            if (style_of(h) & LBS_OWNERDRAWFIXED) l->item_height = measure(h, *l, 0, 0);
            update_scroll(h, *l);
            return 0;
        }
        case WM_NCDESTROY:
            // The notices need the items, so they go out before the state is detached.
            if (owner_drawn(h))
                for (int i = 0; i < count(*l); ++i) delete_notice(h, *l, i);
            detach<List>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case kListCombo:
            l->combo = reinterpret_cast<HWND>(wp);
            if (style_of(h) & LBS_OWNERDRAWFIXED) l->item_height = measure(h, *l, 0, 0);
            return 0;
        case kComboListTrack:
            // Must be cleared before the capture is released: the WM_CAPTURECHANGED that follows
            // would otherwise take the loss for a cancelled list and send kComboListDone.
            l->dropped = wp != 0;
            l->mouse = false;
            if (l->dropped) SetCapture(h);
            else if (GetCapture() == h) ReleaseCapture();
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_MOUSEACTIVATE:
            // A combo's list never takes the activation (nor the focus) from the dialog.
            if (l->combo) return MA_NOACTIVATE;
            break;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *l); }); return 0;
        case WM_SIZE:
            // A list scrolled while it was small (a combo box's list before it drops) shows no
            // blank rows below its last item once it is larger.
            set_top(h, *l, l->top);
            // Needed even after set_top, which returns early when top did not change although the
            // page size did.
            update_scroll(h, *l);
            return 0;
        case WM_SETFONT: {
            l->font = reinterpret_cast<HFONT>(wp);
            // Owner-drawn rows keep the height the owner gave.
            if (!owner_drawn(h)) l->item_height = font_height(l->font);
            update_scroll(h, *l);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_GETFONT: return reinterpret_cast<LRESULT>(l->font);
        case WM_SETREDRAW:
            l->redraw = wp != 0;
            // Catches up with changes made while drawing was off.
            if (l->redraw) {
                update_scroll(h, *l);
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SETFOCUS:
            l->focus = true;
            InvalidateRect(h, nullptr, TRUE);
            notify(h, *l, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            l->focus = false;
            InvalidateRect(h, nullptr, TRUE);
            notify(h, *l, LBN_KILLFOCUS);
            return 0;
        case WM_KEYDOWN: key_down(h, *l, static_cast<UINT>(wp)); return 0;
        case WM_CHAR:
            if (style_of(h) & LBS_WANTKEYBOARDINPUT) {
                const LRESULT r = SendMessageA(owner_of(h, *l), WM_CHARTOITEM, MAKEWPARAM(wp, std::max(l->caret, 0)),
                                               reinterpret_cast<LPARAM>(h));
                if (r == -2) return 0;
                if (r >= 0) {
                    choose(h, *l, static_cast<int>(r), false, false, false);
                    return 0;
                }
            }
            char_typed(h, *l, static_cast<BYTE>(wp));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (l->dropped) {
                RECT c;
                GetClientRect(h, &c);
                // A press outside closes the list with 0, while a release over the list sends 1.
                if (!PtInRect(&c, p)) SendMessageA(l->combo, kComboListDone, 0, 0);
                else l->mouse = true;
                return 0;
            }
            // Taken before choosing, so that LBN_SETFOCUS precedes LBN_SELCHANGE.
            if (!l->focus && !l->combo) SetFocus(h);
            const int i = item_at(h, *l, p);
            // The first press of the double click has already made the selection, so the second
            // one is just reported.
            if (msg == WM_LBUTTONDBLCLK) {
                if (i >= 0) notify(h, *l, LBN_DBLCLK);
                return 0;
            }
            if (i < 0) return 0;
            const bool shift = wp & MK_SHIFT, ctrl = wp & MK_CONTROL;
            // Shift and Ctrl count only in extended lists. A click in a multiple-selection list
            // always toggles; in an extended one it does so with Ctrl.
            choose(h, *l, i, shift && extended(h), ctrl && extended(h), multiple(h) || (ctrl && extended(h)));
            l->mouse = true;
            SetCapture(h);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (l->dropped) {
                // A dropped list follows the pointer.
                const int i = item_at(h, *l, p);
                // Between or below the items the last choice stays, and moving within one row
                // sends no further notification.
                if (i >= 0 && i != l->current) choose(h, *l, i, false, false, false);
                return 0;
            }
            if (!l->mouse || multiple(h)) return 0;
            RECT c;
            GetClientRect(h, &c);
            int i = item_at(h, *l, p);
            // Dragging past an edge scrolls by picking the next hidden row: above gives top - 1,
            // below gives top plus the visible rows, so 10 for top 3 and 7 rows. The range check
            // that follows rejects -1 and indexes past the end.
            if (p.y < 0) i = l->top - 1;
            else if (p.y >= c.bottom) i = l->top + visible_count(h, *l);
            if (i >= 0 && i < count(*l) && i != (extended(h) ? l->caret : l->current))
                choose(h, *l, i, extended(h), false, false);
            return 0;
        }
        case WM_LBUTTONUP:
            if (l->dropped) {
                RECT c;
                GetClientRect(h, &c);
                const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
                // A release without a press inside the list, such as the end of the click that
                // opened it, must not choose an item.
                if (l->mouse && PtInRect(&c, p)) SendMessageA(l->combo, kComboListDone, 1, 0);
                l->mouse = false;
                return 0;
            }
            if (l->mouse) {
                l->mouse = false;
                if (GetCapture() == h) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            l->mouse = false;
            // Losing the capture to another window while dropped closes the list without a choice.
            if (l->dropped && l->combo && reinterpret_cast<HWND>(lp) != h) SendMessageA(l->combo, kComboListDone, 0, 0);
            return 0;
        // One notch, a delta of 120, scrolls three rows; turning away from the user gives positive
        // deltas and lowers top.
        case WM_MOUSEWHEEL: set_top(h, *l, l->top - 3 * static_cast<SHORT>(HIWORD(wp)) / WHEEL_DELTA); return 0;
        case WM_VSCROLL: {
            const int page = visible_count(h, *l);
            // The targets may lie outside the list, as count does for SB_BOTTOM, because set_top
            // clamps them.
            switch (LOWORD(wp)) {
                case SB_LINEUP: set_top(h, *l, l->top - 1); break;
                case SB_LINEDOWN: set_top(h, *l, l->top + 1); break;
                case SB_PAGEUP: set_top(h, *l, l->top - page); break;
                case SB_PAGEDOWN: set_top(h, *l, l->top + page); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: set_top(h, *l, HIWORD(wp)); break;
                case SB_TOP: set_top(h, *l, 0); break;
                case SB_BOTTOM: set_top(h, *l, count(*l)); break;
            }
            return 0;
        }
        case WM_HSCROLL: {
            RECT c;
            GetClientRect(h, &c);
            int x = l->xoffset;
            switch (LOWORD(wp)) {
                case SB_LINELEFT: x -= 8; break;
                case SB_LINERIGHT: x += 8; break;
                case SB_PAGELEFT: x -= c.right; break;
                case SB_PAGERIGHT: x += c.right; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: x = HIWORD(wp); break;
            }
            // Ends where the right edge of the extent meets the window; an extent narrower than
            // the window gives 0.
            l->xoffset = std::clamp(x, 0, std::max(0, l->extent - static_cast<int>(c.right)));
            update_scroll(h, *l);
            invalidate(h, *l);
            return 0;
        }
        case LB_ADDSTRING: return insert(h, *l, -1, lp, (style_of(h) & LBS_SORT) != 0);
        // Places the item as asked even with LBS_SORT, so the caller is responsible for the order.
        case LB_INSERTSTRING: return insert(h, *l, static_cast<int>(wp), lp, false);
        case LB_DELETESTRING: return remove(h, *l, static_cast<int>(wp));
        case LB_RESETCONTENT: reset(h, *l); return 0;
        case LB_GETCOUNT: return count(*l);
        case LB_GETTEXT: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*l) || !lp) return LB_ERR;
            const Item& it = l->items[static_cast<size_t>(i)];
            if (!has_strings(h)) {
                std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
                return sizeof it.data;
            }
            // Copies the terminating zero too, so the buffer needs one character more than
            // LB_GETTEXTLEN returns.
            std::memcpy(reinterpret_cast<char*>(lp), it.text.c_str(), it.text.size() + 1);
            return static_cast<LRESULT>(it.text.size());
        }
        case LB_GETTEXTLEN: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*l)) return LB_ERR;
            return has_strings(h) ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size())
                                  : static_cast<LRESULT>(sizeof(ULONG_PTR));
        }
        case LB_SETCURSEL: {
            if (multi(h)) return LB_ERR;
            const int i = static_cast<int>(wp);
            select_one(h, *l, i);
            // Clearing the selection with -1 succeeds and yet returns LB_ERR, as the API defines
            // it.
            return i >= 0 && i < count(*l) ? i : LB_ERR;
        }
        case LB_GETCURSEL: return multi(h) ? l->caret : l->current;
        case LB_SETSEL: {
            if (!multi(h)) return LB_ERR;
            const int i = static_cast<int>(lp);
            if (i >= count(*l)) return LB_ERR;
            // Index -1 addresses the whole list and leaves caret and anchor where they were.
            if (i < 0) select_range(*l, 0, count(*l) - 1, wp != 0);
            else {
                l->items[static_cast<size_t>(i)].selected = wp != 0;
                l->caret = l->anchor = i;
            }
            invalidate(h, *l);
            return 0;
        }
        case LB_GETSEL: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*l)) return LB_ERR;
            return multi(h) ? l->items[static_cast<size_t>(i)].selected : i == l->current;
        }
        case LB_GETSELCOUNT: {
            if (!multi(h)) return LB_ERR;
            return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.selected; });
        }
        case LB_GETSELITEMS: {
            if (!multi(h) || !lp) return LB_ERR;
            auto* out = reinterpret_cast<INT*>(lp);
            int n = 0;
            // Stops when the caller's array of wp entries is full.
            for (int i = 0; i < count(*l) && n < static_cast<int>(wp); ++i)
                if (l->items[static_cast<size_t>(i)].selected) out[n++] = i;
            return n;
        }
        case LB_SELITEMRANGE:
            if (!multi(h)) return LB_ERR;
            select_range(*l, LOWORD(lp), HIWORD(lp), wp != 0);
            invalidate(h, *l);
            return 0;
        case LB_SELITEMRANGEEX: {
            if (!multi(h)) return LB_ERR;
            // The order of the ends decides the action: 2 and 5 select items 2 to 5, 5 and 2
            // deselect them.
            const int a = static_cast<int>(wp), b = static_cast<int>(lp);
            if (a <= b) select_range(*l, a, b, true);
            else select_range(*l, b, a, false);
            invalidate(h, *l);
            return 0;
        }
        case LB_SETTOPINDEX:
            // Index 0 is accepted for an empty list too. A valid index near the end is still
            // limited by set_top.
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= std::max(1, count(*l))) return LB_ERR;
            set_top(h, *l, static_cast<int>(wp));
            return 0;
        case LB_GETTOPINDEX: return l->top;
        case LB_FINDSTRING: return find(h, *l, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
        case LB_FINDSTRINGEXACT: return find(h, *l, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), true);
        case LB_SELECTSTRING: {
            if (multi(h)) return LB_ERR;
            const int i = find(h, *l, static_cast<int>(wp), reinterpret_cast<LPCSTR>(lp), false);
            if (i >= 0) select_one(h, *l, i);
            return i;
        }
        case LB_SETITEMDATA:
        case LB_GETITEMDATA: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*l)) return LB_ERR;
            if (msg == LB_GETITEMDATA) return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data);
            l->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
            return 0;
        }
        case LB_GETITEMRECT: {
            const int i = static_cast<int>(wp);
            if (i < 0 || (i >= count(*l) && i != 0) || !lp) return LB_ERR;
            *reinterpret_cast<RECT*>(lp) = item_rect(h, *l, i);
            return 0;
        }
        case LB_ITEMFROMPOINT: {
            const int i = item_at(h, *l, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            // Outside the items the answer is the last index with 1 in the high word; an empty
            // list gives index 0.
            return i >= 0 ? MAKELRESULT(i, 0) : MAKELRESULT(std::max(0, count(*l) - 1), 1);
        }
        case LB_SETITEMHEIGHT:
            if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
            // With variable rows wp names the item to change; in other cases the common height is
            // set.
            if ((style_of(h) & LBS_OWNERDRAWVARIABLE) && static_cast<int>(wp) >= 0 && static_cast<int>(wp) < count(*l))
                l->items[wp].height = LOWORD(lp);
            else l->item_height = LOWORD(lp);
            update_scroll(h, *l);
            invalidate(h, *l);
            return 0;
        case LB_GETITEMHEIGHT: return height_of(h, *l, static_cast<int>(wp));
        case LB_SETTABSTOPS: {
            // Tab stops come in dialog units of the dialog's font.
            l->tabs.clear();
            const auto* stops = reinterpret_cast<const INT*>(lp);
            const LONG units = GetDialogBaseUnits();
            RECT r{0, 0, 4, 8};
            // A rectangle 4 units wide maps to one horizontal base unit of the dialog's font. If
            // the parent is no dialog, the system's base units are used.
            const int unit_x = MapDialogRect(GetParent(h), &r) ? r.right : LOWORD(units);
            const int n = static_cast<int>(wp);
            // A single value is a spacing, repeated for 32 columns: a stop of 20 with a base unit
            // of 6 pixels gives 30, 60, 90 and so on.
            if (n == 1 && stops) {
                for (int k = 1; k <= 32; ++k) l->tabs.push_back(k * stops[0] * unit_x / 4);
            } else {
                for (int k = 0; k < n && stops; ++k) l->tabs.push_back(stops[k] * unit_x / 4);
            }
            invalidate(h, *l);
            return TRUE;
        }
        case LB_SETHORIZONTALEXTENT:
            l->extent = static_cast<int>(wp);
            update_scroll(h, *l);
            invalidate(h, *l);
            return 0;
        case LB_GETHORIZONTALEXTENT: return l->extent;
        case LB_SETCARETINDEX:
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count(*l)) return LB_ERR;
            l->caret = static_cast<int>(wp);
            show_item(h, *l, l->caret);
            invalidate(h, *l);
            return 0;
        case LB_GETCARETINDEX: return l->caret;
        // Stored unchecked; choose tests for a negative anchor and select_range clips the far end.
        case LB_SETANCHORINDEX: l->anchor = static_cast<int>(wp); return 0;
        case LB_GETANCHORINDEX: return l->anchor;
        // Reserves room without adding items.
        case LB_INITSTORAGE: l->items.reserve(l->items.size() + wp); return count(*l) + static_cast<LRESULT>(wp);
        case LB_DIR:
        case LB_ADDFILE:
        case LB_SETCOUNT: return LB_ERR;
        case LB_SETCOLUMNWIDTH:
        case LB_SETLOCALE:
        case LB_GETLOCALE: return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

void register_listbox() {
    // CS_DBLCLKS is required for WM_LBUTTONDBLCLK, and thus LBN_DBLCLK, to occur.
    register_control("LISTBOX", list_proc, CS_DBLCLKS, IDC_ARROW);
    // The list of combo boxes; shown as a pop-up below the field when dropped.
    register_control("ComboLBox", list_proc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
}

}  // namespace vxwin::ctl
