// The "COMBOBOX" control: simple (a field over a list that is always shown), drop-down (a field
// with a button and a list that drops below) and drop-down list (a selection field instead of an
// edit), owner-drawn items, keyboard (arrows, F4, Alt+arrows, letters, Enter, Escape) and mouse,
// and the CBN_ notifications. The list is a "ComboLBox" window; the field a child "EDIT".
#include <algorithm>

#include "ctl_internal.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

constexpr int kListId = 1000, kEditId = 1001;

// State of one combo box window. The items and the selection are not kept here: the list window
// holds them, and each question about them is sent to it, so the two cannot drift apart.
struct Combo {
    // A drop-down list has no edit, so a null edit also tells the code that it must draw the field
    // itself.
    HWND edit = nullptr, list = nullptr;
    bool dropped = false;
    bool button_down = false;  // the mouse holds the drop button
    // True from CBN_SETFOCUS to CBN_KILLFOCUS, whether the combo box or its edit has the keyboard.
    // The flag is what keeps those two notifications paired.
    bool focus = false;
    // When set, the Down key opens a closed list instead of moving the selection.
    bool extended_ui = false;
    HFONT font = nullptr;
    // Item height plus 8 pixels of border and margin, so 13-pixel items give 21. CB_GETITEMHEIGHT
    // and CB_SETITEMHEIGHT for index -1 subtract and add the same 8.
    int field_height = 21;
    int full_height = 100;  // the height asked for: field and dropped list
    // A lower limit only: the dropped list is never narrower than the combo box, so 0 means the
    // combo box's own width.
    int dropped_width = 0;
    int selection_at_drop = -1;
    // Taken from the window's style in WM_NCCREATE and given to the list in WM_CREATE.
    DWORD list_scroll = 0;  // the scroll bars asked for are the list's
};

// The EDIT class's own procedure, read from the first field made and shared by all combo boxes.
// field_proc passes on to it whatever it does not take.
WNDPROC g_edit_proc = nullptr;

DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
// The kind is a number in the two low style bits, not a set of flags: CBS_DROPDOWNLIST is 3, which
// has the bits of both other kinds. Compare it for equality and do not test single bits.
UINT kind(HWND h) { return style_of(h) & 3; }
bool is_list(HWND h) { return kind(h) == CBS_DROPDOWNLIST; }
bool is_simple(HWND h) { return kind(h) == CBS_SIMPLE; }

LRESULT to_list(const Combo& c, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(c.list, msg, wp, lp); }
// The selected index, or -1 (LB_ERR) when nothing is selected. Callers test for a negative value
// before they use it as an index.
int current(const Combo& c) { return static_cast<int>(to_list(c, LB_GETCURSEL)); }

// The drop button in client coordinates, at the right end of the field and inside its 2-pixel
// border. With a client width of 120, a field height of 21 and a scroll bar width of 16 it is left
// 102, top 2, right 118, bottom 19. In a very narrow window the left edge stops at the border.
RECT button_rect(HWND h) {
    RECT r;
    GetClientRect(h, &r);
    const Combo* c = state<Combo>(h);
    r.bottom = c ? c->field_height : r.bottom;
    InflateRect(&r, -2, -2);
    r.left = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    return r;
}

std::string item_text(const Combo& c, int i) {
    const LRESULT n = to_list(c, LB_GETTEXTLEN, static_cast<WPARAM>(i));
    // LB_ERR is negative; without this test a bad index would turn into a huge buffer size.
    if (n < 0) return {};
    // The length leaves out the closing zero that LB_GETTEXT writes, so the buffer has one byte
    // more and is cut back afterwards.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    to_list(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

// The field shows the current item.
void update_field(HWND h, Combo& c) {
    const int i = current(c);
    if (c.edit) {
        // With no selection the edit keeps its text, since the user may have typed something that
        // is not in the list. A caller that wants it empty clears it itself, as CB_SETCURSEL does.
        if (i >= 0) {
            SetWindowTextA(c.edit, item_text(c, i).c_str());
            SendMessageA(c.edit, EM_SETSEL, 0, -1);
        }
    } else {
        InvalidateRect(h, nullptr, FALSE);
    }
}

// Places the child windows inside the client area; a popup list is placed by drop instead. For a
// width of 120 and a 16-pixel button the edit runs from 3 to 101, just short of the button at 102.
// Widths and heights are held at 0 or more for tiny windows.
void lay_out(HWND h, Combo& c) {
    RECT r;
    GetClientRect(h, &r);
    const int bw = is_simple(h) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (c.edit) MoveWindow(c.edit, 3, 3, std::max<int>(0, r.right - 6 - bw), c.field_height - 6, TRUE);
    if (is_simple(h)) MoveWindow(c.list, 0, c.field_height, r.right, std::max<int>(0, r.bottom - c.field_height), TRUE);
}

// Shuts the dropped list and tells the parent how it ended: CBN_CLOSEUP first, then CBN_SELENDOK
// or CBN_SELENDCANCEL. It does nothing when the list is not down, so callers need not check.
void close_up(HWND h, Combo& c, bool chose) {
    if (!c.dropped) return;
    // Cleared before anything is sent, so that a nested call, from a focus change or the parent's
    // handler, returns at once and the notifications go out once.
    c.dropped = false;
    to_list(c, kComboListTrack, 0);
    ShowWindow(c.list, SW_HIDE);
    InvalidateRect(h, nullptr, FALSE);
    notify_parent(h, CBN_CLOSEUP);
    notify_parent(h, chose ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (chose) update_field(h, c);
}

void drop(HWND h, Combo& c) {
    if (c.dropped || is_simple(h)) return;
    // Sent before the items are counted, because a parent may fill the list in answer to
    // CBN_DROPDOWN and the height below depends on the count.
    notify_parent(h, CBN_DROPDOWN);
    if (GetFocus() != h && GetFocus() != c.edit) SetFocus(c.edit ? c.edit : h);
    RECT wr;
    GetWindowRect(h, &wr);
    const int item_h = static_cast<int>(to_list(c, LB_GETITEMHEIGHT, 0));
    const int n = std::max<int>(1, static_cast<int>(to_list(c, LB_GETCOUNT)));
    // The list gets what the requested height leaves under the field, but at least one item. With
    // a full height of 100, a field of 21 and 13-pixel items the room is 79: three items give 39 +
    // 2 = 41 pixels, twenty give 79 + 2 = 81.
    const int room = std::max(item_h, c.full_height - c.field_height);
    const int height = std::min(room, n * item_h) + 2;
    const int width = std::max<int>(wr.right - wr.left, c.dropped_width);
    int y = wr.top + c.field_height;
    // A list that would run off the bottom of the screen opens above the field instead.
    if (y + height > GetSystemMetrics(SM_CYSCREEN)) y = wr.top - height;
    c.selection_at_drop = current(c);
    // The list is shown without being activated, so the keyboard stays with the combo box or its
    // edit, and key goes on handling the keys while the list is down.
    SetWindowPos(c.list, HWND_TOP, wr.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const int cur = current(c);
    // Selecting the same item again, now that the list has its final size, lets the list scroll it
    // into view.
    if (cur >= 0) to_list(c, LB_SETCURSEL, static_cast<WPARAM>(cur));
    c.dropped = true;
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(c.list);
    // Tracking is switched on last, when the list is already in place and painted; close_up
    // switches it off before hiding the list.
    to_list(c, kComboListTrack, 1);
}

// Moves the selection for the keyboard and tells the parent. The index may be out of range: Page
// Up from item 3 asks for -5 and gets 0. An empty list, or an index that ends up where it was,
// changes nothing and sends no CBN_SELCHANGE.
void select(HWND h, Combo& c, int i) {
    const int n = static_cast<int>(to_list(c, LB_GETCOUNT));
    if (n == 0) return;
    i = std::clamp(i, 0, n - 1);
    if (i == current(c)) return;
    to_list(c, LB_SETCURSEL, static_cast<WPARAM>(i));
    update_field(h, c);
    notify_parent(h, CBN_SELCHANGE);
}

// Keys of the combo box and of its field; true when taken.
bool key(HWND h, Combo& c, UINT vk, bool alt) {
    // F4 counts only without Alt, so that Alt+F4 is left to the default handling and can still
    // close the window.
    if ((alt && (vk == VK_DOWN || vk == VK_UP)) || (vk == VK_F4 && !alt)) {
        if (c.dropped) close_up(h, c, true);
        else drop(h, c);
        return true;
    }
    if (alt) return false;
    const int cur = current(c);
    switch (vk) {
        // With nothing selected the current index is -1, and both Up and Down then go to the first
        // item.
        case VK_UP: select(h, c, cur < 0 ? 0 : cur - 1); return true;
        case VK_DOWN:
            if (c.extended_ui && !c.dropped) {
                drop(h, c);
                return true;
            }
            select(h, c, cur + 1);
            return true;
        case VK_PRIOR: select(h, c, cur - 8); return true;
        case VK_NEXT: select(h, c, cur + 8); return true;
        case VK_HOME:
            // In an edit Home and End move the caret, so they are left to it; only a drop-down
            // list uses them to go to the first and last item.
            if (c.edit) return false;
            select(h, c, 0);
            return true;
        case VK_END:
            if (c.edit) return false;
            select(h, c, static_cast<int>(to_list(c, LB_GETCOUNT)) - 1);
            return true;
        case VK_RETURN:
            // Enter and Escape are taken only while the list is down. Otherwise they go on to the
            // default handling.
            if (!c.dropped) return false;
            close_up(h, c, true);
            return true;
        case VK_ESCAPE:
            if (!c.dropped) return false;
            close_up(h, c, false);
            return true;
    }
    return false;
}

// Draws the field: border, background, button and, for a drop-down list, the selected item. The
// text of the other two kinds is drawn by their edit window.
void paint(HWND h, HDC hdc, Combo& c) {
    RECT r;
    GetClientRect(h, &r);
    // In a simple combo box the client area also holds the list, so drawing is limited to the
    // field's height.
    r.bottom = c.field_height;
    const HGDIOBJ old = SelectObject(hdc, font_or_default(c.font));
    const bool enabled = IsWindowEnabled(h);
    // The brush is asked for before any text is drawn, as the parent may also set the text colours
    // on this device context when it answers.
    const HBRUSH back = parent_brush(h, hdc, is_list(h) && !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    RECT inside = r;
    draw_field_border(hdc, inside);
    FillRect(hdc, &inside, back);
    if (!is_simple(h)) {
        RECT b = button_rect(h);
        draw_push_frame(hdc, b, false, c.button_down);
        draw_down_arrow(hdc, b, enabled);
    }
    if (is_list(h)) {
        RECT f = inside;
        f.right = button_rect(h).left;
        InflateRect(&f, -1, -1);
        const int cur = current(c);
        // While the list is down the highlight belongs to the item in the list, so the field is
        // drawn plain.
        const bool show_focus = c.focus && !c.dropped;
        if (style_of(h) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            // With no selection the item number is -1 as an unsigned value and the item data is 0;
            // the parent's drawing code has to expect that. ODS_COMBOBOXEDIT tells it that this is
            // the field and not a row of the list.
            DRAWITEMSTRUCT dis{ODT_COMBOBOX, static_cast<UINT>(control_id(h)), static_cast<UINT>(cur), ODA_DRAWENTIRE,
                               ODS_COMBOBOXEDIT | (show_focus ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED),
                               h, hdc, f, cur >= 0 ? static_cast<ULONG_PTR>(to_list(c, LB_GETITEMDATA, static_cast<WPARAM>(cur))) : 0};
            SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        } else {
            if (show_focus) {
                FillRect(hdc, &f, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            }
            RECT t = f;
            t.left += 2;
            if (cur >= 0) draw_state_text(hdc, item_text(c, cur), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, enabled);
            if (show_focus) DrawFocusRect(hdc, &f);
        }
    }
    SelectObject(hdc, old);
}

// Sees the edit's messages before the edit does, so that the arrows, F4, Enter and Escape work the
// list. The combo box is found as the parent window, and without its state everything goes to the
// edit.
LRESULT CALLBACK field_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    const HWND combo = GetParent(h);
    Combo* c = combo ? state<Combo>(combo) : nullptr;
    if (c) {
        switch (msg) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (key(combo, *c, static_cast<UINT>(wp), msg == WM_SYSKEYDOWN)) return 0;
                break;
            case WM_GETDLGCODE: {
                LRESULT code = CallWindowProcA(g_edit_proc, h, msg, wp, lp);
                // While the list is down a dialog must not use Enter and Escape for its default
                // and cancel buttons; they have to come here to close the list. The combo box
                // answers the same way for itself.
                if (c->dropped) code |= DLGC_WANTALLKEYS;
                return code;
            }
        }
    }
    return CallWindowProcA(g_edit_proc, h, msg, wp, lp);
}

LRESULT CALLBACK combo_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Combo* c = state_for<Combo>(h, msg);
    if (!c) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_NCCREATE: {
            const DWORD style = style_of(h);
            // The scroll bar and border styles are moved off the combo box before its frame is
            // made, or it would get scroll bars of its own beside the list's.
            c->list_scroll = style & (WS_VSCROLL | WS_HSCROLL);
            SetWindowLongA(h, GWL_STYLE, style & ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER));
            break;
        }
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
            const DWORD style = style_of(h);
            // Has to be saved here, since the window itself is cut down to the field's height
            // further on and drop needs the original height.
            c->full_height = cs->cy;
            const HINSTANCE inst = cs->hInstance;
            DWORD list_style = WS_BORDER | c->list_scroll | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
            if (style & CBS_SORT) list_style |= LBS_SORT;
            if (style & CBS_OWNERDRAWFIXED) list_style |= LBS_OWNERDRAWFIXED;
            if (style & CBS_OWNERDRAWVARIABLE) list_style |= LBS_OWNERDRAWVARIABLE;
            if (style & CBS_HASSTRINGS) list_style |= LBS_HASSTRINGS;
            if (is_simple(h)) {
                // A simple combo box has its list as a visible child with a sunken edge in place
                // of the plain border. The other kinds get a hidden popup, which can reach outside
                // the combo box and its parent.
                c->list = CreateWindowExA(WS_EX_CLIENTEDGE, "ComboLBox", "", (list_style & ~WS_BORDER) | WS_CHILD | WS_VISIBLE,
                                          0, 0, 10, 10, h, reinterpret_cast<HMENU>(kListId), inst, nullptr);
            } else {
                c->list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", list_style | WS_POPUP, 0, 0, 10, 10, h,
                                          nullptr, inst, nullptr);
            }
            if (!c->list) return -1;
            // For a popup window the menu argument of CreateWindowExA is a real menu and not an
            // id, so the id is set afterwards.
            SetWindowLongA(c->list, GWL_ID, kListId);
            SendMessageA(c->list, kListCombo, reinterpret_cast<WPARAM>(h), 0);
            if (!is_list(h)) {
                DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
                if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
                if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
                c->edit = CreateWindowExA(0, "EDIT", cs->lpszName ? cs->lpszName : "", es, 0, 0, 10, 10, h,
                                          reinterpret_cast<HMENU>(kEditId), inst, nullptr);
                if (!c->edit) return -1;
                // Read before field_proc is put in place; reading it later would make field_proc
                // call itself without end.
                if (!g_edit_proc) g_edit_proc = reinterpret_cast<WNDPROC>(GetWindowLongA(c->edit, GWL_WNDPROC));
                SetWindowLongA(c->edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(field_proc));
            }
            int item_h = font_height(nullptr);
            if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
                MEASUREITEMSTRUCT mis{ODT_COMBOBOX, static_cast<UINT>(control_id(h)), static_cast<UINT>(-1), 0,
                                      static_cast<UINT>(item_h), 0};
                // The parent is asked while the combo box is still being created and does not have
                // its handle yet, so it must go by the control id. Item -1 means the field; if the
                // parent leaves the structure alone, the font's height stands.
                SendMessageA(GetParent(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                item_h = static_cast<int>(mis.itemHeight);
            }
            c->field_height = item_h + 8;
            if (!is_simple(h)) SetWindowPos(h, nullptr, 0, 0, cs->cx, c->field_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            lay_out(h, *c);
            return 0;
        }
        case WM_DESTROY:
            // The popup list is not a child, so it is destroyed here; a simple combo box's list
            // goes with its parent.
            if (c->list && !is_simple(h)) DestroyWindow(c->list);
            return 0;
        case WM_NCDESTROY:
            detach<Combo>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_SIZE: lay_out(h, *c); return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            if (c->dropped) code |= DLGC_WANTALLKEYS;
            return code;
        }
        // Reported as erased, because paint fills the field's background itself and erasing first
        // would make it flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *c); }); return 0;
        case WM_SETFONT:
            c->font = reinterpret_cast<HFONT>(wp);
            if (c->edit) SendMessageA(c->edit, WM_SETFONT, wp, lp);
            SendMessageA(c->list, WM_SETFONT, wp, lp);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
        case WM_ENABLE:
            if (c->edit) EnableWindow(c->edit, wp != 0);
            EnableWindow(c->list, wp != 0);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_SETFOCUS:
            // An edit takes the focus over, and CBN_SETFOCUS is then sent when its EN_SETFOCUS
            // arrives in WM_COMMAND.
            if (c->edit) {
                SetFocus(c->edit);
                return 0;
            }
            if (!c->focus) {
                c->focus = true;
                notify_parent(h, CBN_SETFOCUS);
            }
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_KILLFOCUS: {
            const auto to = reinterpret_cast<HWND>(wp);
            if (to == c->edit || to == h) return 0;
            // The list closes as cancelled before the focus notification, so the parent gets
            // CBN_CLOSEUP, CBN_SELENDCANCEL and then CBN_KILLFOCUS.
            close_up(h, *c, false);
            if (c->focus) {
                c->focus = false;
                notify_parent(h, CBN_KILLFOCUS);
            }
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (key(h, *c, static_cast<UINT>(wp), msg == WM_SYSKEYDOWN)) return 0;
            break;
        case WM_CHAR:
            if (is_list(h) && wp >= 32) {
                const char s[2] = {static_cast<char>(wp), 0};
                // The search starts after the current item and wraps round, so typing the same
                // letter steps through the matches: with Apple, Avocado and Banana, "a" goes from
                // Apple to Avocado and then back to Apple.
                const LRESULT i = to_list(*c, LB_FINDSTRING, static_cast<WPARAM>(current(*c)), reinterpret_cast<LPARAM>(s));
                if (i >= 0) select(h, *c, static_cast<int>(i));
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // A click on the field while the list is down closes it and keeps the selection.
            if (c->dropped) {
                close_up(h, *c, true);
                return 0;
            }
            SetFocus(c->edit ? c->edit : h);
            const RECT b = button_rect(h);
            // A drop-down list opens from a click anywhere on its field. With an edit only the
            // button does it.
            if (is_list(h) || PtInRect(&b, p)) {
                // Set before drop, whose repaint then shows the button pushed in.
                c->button_down = PtInRect(&b, p) != 0;
                drop(h, *c);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            c->button_down = false;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_COMMAND: {
            const HWND from = reinterpret_cast<HWND>(lp);
            const int code = HIWORD(wp);
            if (from == c->edit) {
                if (code == EN_UPDATE) notify_parent(h, CBN_EDITUPDATE);
                else if (code == EN_CHANGE) notify_parent(h, CBN_EDITCHANGE);
                else if (code == EN_SETFOCUS && !c->focus) {
                    c->focus = true;
                    notify_parent(h, CBN_SETFOCUS);
                } else if (code == EN_KILLFOCUS && c->focus && GetFocus() != h) {
                    c->focus = false;
                    close_up(h, *c, false);
                    notify_parent(h, CBN_KILLFOCUS);
                }
            } else if (from == c->list) {
                if (code == LBN_SELCHANGE) {
                    if (!c->dropped || c->edit) update_field(h, *c);
                    else InvalidateRect(h, nullptr, FALSE);
                    notify_parent(h, CBN_SELCHANGE);
                } else if (code == LBN_DBLCLK) {
                    notify_parent(h, CBN_DBLCLK);
                }
            }
            return 0;
        }
        // The list reports that it is finished; a nonzero wp means an item was chosen.
        case kComboListDone: close_up(h, *c, wp != 0); return 0;
        case WM_SETTEXT: {
            if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
            // Without an edit the text can only be that of an item, so setting it selects the item
            // that matches exactly, and fails when there is none.
            const LRESULT i = to_list(*c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lp);
            if (i < 0) return CB_ERR;
            to_list(*c, LB_SETCURSEL, static_cast<WPARAM>(i));
            InvalidateRect(h, nullptr, FALSE);
            return TRUE;
        }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (c->edit) return SendMessageA(c->edit, msg, wp, lp);
            const int i = current(*c);
            const std::string s = i >= 0 ? item_text(*c, i) : std::string();
            if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
            if (!lp || wp == 0) return 0;
            // wp is the buffer size with the closing zero, so at most wp - 1 characters are
            // copied; the return value is the length really copied.
            lstrcpynA(reinterpret_cast<LPSTR>(lp), s.c_str(), static_cast<int>(wp));
            return lstrlenA(reinterpret_cast<LPSTR>(lp));
        }
        case CB_ADDSTRING: return to_list(*c, LB_ADDSTRING, wp, lp);
        case CB_INSERTSTRING: return to_list(*c, LB_INSERTSTRING, wp, lp);
        case CB_DELETESTRING: return to_list(*c, LB_DELETESTRING, wp, lp);
        case CB_GETCOUNT: return to_list(*c, LB_GETCOUNT);
        case CB_GETCURSEL: return to_list(*c, LB_GETCURSEL);
        case CB_GETLBTEXT: return to_list(*c, LB_GETTEXT, wp, lp);
        case CB_GETLBTEXTLEN: return to_list(*c, LB_GETTEXTLEN, wp, lp);
        case CB_FINDSTRING: return to_list(*c, LB_FINDSTRING, wp, lp);
        case CB_FINDSTRINGEXACT: return to_list(*c, LB_FINDSTRINGEXACT, wp, lp);
        case CB_GETITEMDATA: return to_list(*c, LB_GETITEMDATA, wp, lp);
        case CB_SETITEMDATA: return to_list(*c, LB_SETITEMDATA, wp, lp);
        case CB_GETTOPINDEX: return to_list(*c, LB_GETTOPINDEX);
        case CB_SETTOPINDEX: return to_list(*c, LB_SETTOPINDEX, wp);
        case CB_GETHORIZONTALEXTENT: return to_list(*c, LB_GETHORIZONTALEXTENT);
        case CB_SETHORIZONTALEXTENT: return to_list(*c, LB_SETHORIZONTALEXTENT, wp);
        case CB_INITSTORAGE: return to_list(*c, LB_INITSTORAGE, wp, lp);
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(wp) == -1) return c->field_height - 8;
            return to_list(*c, LB_GETITEMHEIGHT, wp);
        case CB_SETITEMHEIGHT:
            if (static_cast<int>(wp) == -1) {
                c->field_height = LOWORD(lp) + 8;
                if (!is_simple(h)) SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
                lay_out(h, *c);
                return 0;
            }
            return to_list(*c, LB_SETITEMHEIGHT, wp, lp);
        case CB_RESETCONTENT:
            to_list(*c, LB_RESETCONTENT);
            if (c->edit) SetWindowTextA(c->edit, "");
            InvalidateRect(h, nullptr, FALSE);
            return CB_OKAY;
        case CB_SETCURSEL: {
            const LRESULT r = to_list(*c, LB_SETCURSEL, wp);
            // An index of -1 takes the selection away, and update_field would leave the old text
            // in the edit. No CBN_SELCHANGE is sent for a selection made by this message.
            if (static_cast<int>(wp) < 0 && c->edit) SetWindowTextA(c->edit, "");
            update_field(h, *c);
            return r;
        }
        case CB_SELECTSTRING: {
            const LRESULT r = to_list(*c, LB_SELECTSTRING, wp, lp);
            if (r >= 0) update_field(h, *c);
            return r;
        }
        case CB_SHOWDROPDOWN:
            if (wp) drop(h, *c);
            else close_up(h, *c, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return c->dropped;
        case CB_GETDROPPEDCONTROLRECT: {
            if (!lp) return CB_ERR;
            RECT r;
            GetWindowRect(h, &r);
            // Worked out from the height asked for, so the answer is the same whether the list is
            // down or not.
            r.bottom = r.top + c->full_height;
            *reinterpret_cast<RECT*>(lp) = r;
            return CB_OKAY;
        }
        case CB_SETEXTENDEDUI: c->extended_ui = wp != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return c->extended_ui;
        case CB_SETDROPPEDWIDTH: c->dropped_width = static_cast<int>(wp); return c->dropped_width;
        case CB_GETDROPPEDWIDTH: return c->dropped_width;
        // The comma expression sends the limit and then gives TRUE as the result.
        case CB_LIMITTEXT: return c->edit ? SendMessageA(c->edit, EM_LIMITTEXT, wp, 0), TRUE : CB_ERR;
        case CB_GETEDITSEL: return c->edit ? SendMessageA(c->edit, EM_GETSEL, wp, lp) : CB_ERR;
        case CB_SETEDITSEL:
            if (!c->edit) return CB_ERR;
            // Both halves are sign-extended, so 0xFFFF arrives at the edit as -1, which EM_SETSEL
            // treats specially, and not as position 65535.
            SendMessageA(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lp))),
                         static_cast<SHORT>(HIWORD(lp)));
            return TRUE;
        case CB_DIR: return CB_ERR;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which combo_proc treats like a
// plain press, so that fast clicks open and close the list.
void register_combobox() { register_control("COMBOBOX", combo_proc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace vxwin::ctl
