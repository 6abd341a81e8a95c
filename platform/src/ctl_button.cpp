// The "BUTTON" control: push and default push buttons, check boxes (two and three states, manual
// and automatic), radio buttons (manual and automatic, exclusive within their group), group
// boxes and owner-drawn buttons, drawn in the Windows 95 style.
#include "ctl_internal.h"

namespace vxwin::ctl {
namespace {

// Runs and draws the button window class. button_proc turns mouse, Space and BM_ messages into
// changes of a Button kept per window, and paint draws from that state. A press only sets pushed;
// the click follows on release, where click first updates the check of the automatic kinds and
// then tells the parent. mouse and space record which input holds the button, so that a release, a
// lost capture or a lost focus can end the press properly. The kind is read from the window style
// at each message, so a change by BM_SETSTYLE counts from the next one.
struct Button {
    int check = BST_UNCHECKED;
    bool pushed = false;  // drawn pressed (mouse held inside, Space held, BM_SETSTATE)
    bool focus = false;
    bool mouse = false;   // the mouse holds it (captured)
    bool space = false;   // Space holds it
    // Null until WM_SETFONT; paint then takes the default through font_or_default.
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

UINT type_of(DWORD style) { return style & BS_TYPEMASK; }
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

bool is_push(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }
bool is_check(UINT t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool is_radio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }

// The state (and the tab stop of radio buttons, which follows the check as on Windows).
void set_check(HWND h, Button& b, int check) {
    // Kinds without a check ignore the call. It does not notify the parent, so BM_SETCHECK from a
    // program stays silent; the callers that act for the user notify themselves.
    const UINT t = type_of(style_of(h));
    if (!is_check(t) && !is_radio(t)) return;
    // Two-state kinds cannot hold the third state, so it counts as checked.
    if (t != BS_3STATE && t != BS_AUTO3STATE && check == BST_INDETERMINATE) check = BST_CHECKED;
    if (is_radio(t)) {
        const DWORD st = style_of(h);
        SetWindowLongA(h, GWL_STYLE, check ? (st | WS_TABSTOP) : (st & ~WS_TABSTOP));
    }
    // Setting the same state again causes no repaint.
    if (b.check != check) {
        b.check = check;
        InvalidateRect(h, nullptr, FALSE);
    }
}

// Auto radio buttons uncheck the others of their group.
void check_in_group(HWND h) {
    // Walks back to the sibling that opens the group, then forward to the next one with WS_GROUP.
    // With siblings A (group), B, C, D (group) and h = C, start is A, A and B are unchecked, and D
    // ends the walk.
    const HWND parent = GetParent(h);
    if (!parent) return;
    HWND start = h;
    // When no earlier sibling has WS_GROUP, start ends up at the first sibling.
    for (HWND p = h; p; p = GetWindow(p, GW_HWNDPREV)) {
        start = p;
        if (style_of(p) & WS_GROUP) break;
    }
    for (HWND s = start; s; s = GetWindow(s, GW_HWNDNEXT)) {
        // start usually carries WS_GROUP itself, so it must not end the walk.
        if (s != start && (style_of(s) & WS_GROUP)) break;
        if (s == h) continue;
        // Sent as a message so that the other button changes its own state and tab stop.
        // BM_SETCHECK does not come back here, so the walk cannot recurse.
        if (type_of(style_of(s)) == BS_AUTORADIOBUTTON) SendMessageA(s, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void click(HWND h) {
    Button* b = state<Button>(h);
    if (!b) return;
    switch (type_of(style_of(h))) {
        case BS_AUTOCHECKBOX: set_check(h, *b, b->check ? BST_UNCHECKED : BST_CHECKED); break;
        // Cycles unchecked, checked, indeterminate and back: 0, 1, 2, 0.
        case BS_AUTO3STATE: set_check(h, *b, (b->check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
            set_check(h, *b, BST_CHECKED);
            check_in_group(h);
            break;
    }
    // Comes last, so the parent finds the new check when it asks. b is not used after it, as the
    // parent may destroy the button in its handler.
    notify_parent(h, BN_CLICKED);
}

void set_pushed(HWND h, Button& b, bool pushed) {
    // Mouse moves and key repeats call this again and again; only a real change repaints and
    // notifies.
    if (b.pushed == pushed) return;
    b.pushed = pushed;
    InvalidateRect(h, nullptr, FALSE);
    if (style_of(h) & BS_NOTIFY) notify_parent(h, pushed ? BN_HILITE : BN_UNHILITE);
}

// The text's format from the alignment bits and the kind of button.
UINT text_format(DWORD style, bool push) {
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves both as the mask and as a case.
    // BS_VCENTER below works the same way with BS_TOP and BS_BOTTOM.
    switch (style & BS_CENTER) {
        case BS_LEFT: f |= DT_LEFT; break;
        case BS_RIGHT: f |= DT_RIGHT; break;
        case BS_CENTER: f |= DT_CENTER; break;
        default: f |= push ? DT_CENTER : DT_LEFT;
    }
    // DrawText honours the middle and bottom flags for a single line only.
    if (!(style & BS_MULTILINE)) {
        switch (style & BS_VCENTER) {
            case BS_TOP: f |= DT_TOP; break;
            case BS_BOTTOM: f |= DT_BOTTOM; break;
            default: f |= DT_VCENTER;
        }
    }
    return f;
}

// The rectangle the text takes inside r, for the focus rectangle of check and radio buttons.
RECT text_box(HDC hdc, const std::string& text, const RECT& r, UINT format) {
    RECT c = r;
    DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &c, format | DT_CALCRECT);
    const int w = c.right - c.left, hgt = c.bottom - c.top;
    RECT out{r.left, r.top, r.left + w, r.top + hgt};
    // DT_CALCRECT gives the size but not the aligned position, so the box is moved by hand. Text
    // 40 wide in a space of 100 moves 30 when centred and 60 when right-aligned.
    if (format & DT_CENTER) OffsetRect(&out, (r.right - r.left - w) / 2, 0);
    if (format & DT_RIGHT) OffsetRect(&out, r.right - r.left - w, 0);
    if (format & DT_VCENTER) OffsetRect(&out, 0, (r.bottom - r.top - hgt) / 2);
    if (format & DT_BOTTOM) OffsetRect(&out, 0, r.bottom - r.top - hgt);
    return out;
}

void draw_image(HDC hdc, DWORD style, HANDLE image, const RECT& r) {
    if (style & BS_ICON) {
        // The corner is set so that a 32 by 32 icon is centred: in a width of 100 it starts at 34.
        DrawIconEx(hdc, (r.left + r.right - 32) / 2, (r.top + r.bottom - 32) / 2, static_cast<HICON>(image), 0, 0, 0,
                   nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    // A handle that GetObjectA cannot describe draws nothing.
    if (!GetObjectA(image, sizeof bm, &bm)) return;
    const HDC mem = CreateCompatibleDC(hdc);
    const HGDIOBJ old = SelectObject(mem, image);
    BitBlt(hdc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
           mem, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted, since a bitmap can be selected
    // into just one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void paint_owner_drawn(HWND h, HDC hdc, Button& b, UINT action) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = control_id(h);
    dis.itemAction = action;
    dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = hdc;
    GetClientRect(h, &dis.rcItem);
    parent_brush(h, hdc, WM_CTLCOLORBTN);
    // SendMessage returns after the parent has drawn, so dis can live on this stack.
    SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void paint(HWND h, HDC hdc, Button& b) {
    const DWORD style = style_of(h);
    const UINT t = type_of(style);
    const bool enabled = IsWindowEnabled(h);
    RECT r;
    GetClientRect(h, &r);
    if (t == BS_OWNERDRAW) {
        paint_owner_drawn(h, hdc, b, ODA_DRAWENTIRE);
        return;
    }
    const std::string text = window_text(h);
    // Each way out below has to select old_font again, as the DC can belong to someone else in
    // WM_PRINTCLIENT.
    const HGDIOBJ old_font = SelectObject(hdc, font_or_default(b.font));
    if (is_push(t) || t == BS_USERBUTTON || (style & BS_PUSHLIKE)) {
        parent_brush(h, hdc, WM_CTLCOLORBTN);
        // A push button draws as default while it is one or holds the focus in a dialog.
        const bool is_default = t == BS_DEFPUSHBUTTON;
        // A check box or radio button with BS_PUSHLIKE stays down for as long as it is checked.
        const bool down = b.pushed || ((style & BS_PUSHLIKE) && b.check);
        RECT face = r;
        draw_push_frame(hdc, face, is_default, down);
        if ((style & (BS_ICON | BS_BITMAP)) && b.image) {
            draw_image(hdc, style, b.image, face);
        } else {
            SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
            draw_state_text(hdc, text, face, text_format(style, true), enabled);
        }
        if (b.focus) {
            RECT f = r;
            // The focus rectangle sits one pixel further in on a default button.
            InflateRect(&f, is_default ? -4 : -3, is_default ? -4 : -3);
            DrawFocusRect(hdc, &f);
        }
        SelectObject(hdc, old_font);
        return;
    }
    const HBRUSH back = parent_brush(h, hdc, WM_CTLCOLORSTATIC);
    if (t == BS_GROUPBOX) {
        // The etched frame hangs from the middle of the caption line.
        FillRect(hdc, &r, back);
        // An empty caption is measured as "X", so the frame still starts half a line down: 8
        // pixels for a line of 16.
        const SIZE ts = text_size(hdc, text.empty() ? std::string("X") : text);
        RECT frame = r;
        frame.top += ts.cy / 2;
        DrawEdge(hdc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            RECT tr{r.left + 8, r.top, r.left + 8, r.top + ts.cy};
            DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &tr, DT_CALCRECT | DT_SINGLELINE);
            // Painted after the frame, as it wipes out the piece of the top edge behind the
            // caption, with 2 pixels to spare on either side.
            RECT gap{tr.left - 2, tr.top, tr.right + 2, tr.bottom};
            FillRect(hdc, &gap, back);
            draw_state_text(hdc, text, tr, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
        }
        SelectObject(hdc, old_font);
        return;
    }
    // Check boxes and radio buttons: the mark at the left (or right), the text beside it.
    FillRect(hdc, &r, back);
    const int box = is_radio(t) ? 12 : 13;
    const bool right = (style & BS_LEFTTEXT) != 0;
    const int mark_x = right ? r.right - box : r.left;
    // Centres the mark: a box of 13 in a height of 20 starts (20 - 13) / 2 = 3 pixels down.
    const int mark_y = r.top + (r.bottom - r.top - box) / 2;
    if (is_radio(t)) draw_radio_button(hdc, mark_x, mark_y, b.check != 0, b.pushed, enabled);
    else draw_check_box(hdc, mark_x, mark_y, b.check, b.pushed, enabled);
    RECT tr = r;
    // Leaves 4 pixels between mark and text, so the text of a check box gives up 17 pixels.
    if (right) tr.right -= box + 4;
    else tr.left += box + 4;
    const UINT format = text_format(style, false);
    draw_state_text(hdc, text, tr, format, enabled);
    if (b.focus && !text.empty()) {
        RECT f = text_box(hdc, text, tr, format);
        InflateRect(&f, 1, 1);
        // The rectangle was grown by a pixel and is cut back to the client area here.
        IntersectRect(&f, &f, &r);
        DrawFocusRect(hdc, &f);
    }
    SelectObject(hdc, old_font);
}

LRESULT CALLBACK button_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Button* b = state_for<Button>(h, msg);
    if (!b) return DefWindowProcA(h, msg, wp, lp);
    const UINT t = type_of(style_of(h));
    switch (msg) {
        case WM_NCDESTROY:
            // Ends the state's attachment to the window; b must not be used from here on.
            detach<Button>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_GETDLGCODE:
            // These codes guide the dialog's keyboard handling: which buttons the arrow keys check
            // and which can take over as default. A group box answers as static text.
            if (t == BS_GROUPBOX) return DLGC_STATIC;
            if (is_radio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (t == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        case WM_NCHITTEST:
            // Lets the mouse through to the controls that stand inside the frame.
            if (t == BS_GROUPBOX) return HTTRANSPARENT;
            break;
        // Reports the erase as done, which avoids a flash before paint draws over the old picture.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *b); }); return 0;
        case WM_PRINTCLIENT:
            paint(h, reinterpret_cast<HDC>(wp), *b);
            return 0;
        case WM_SETFONT:
            b->font = reinterpret_cast<HFONT>(wp);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
        case WM_SETTEXT: {
            // The new text has to be stored before the repaint, which reads it from the window.
            const LRESULT r = DefWindowProcA(h, msg, wp, lp);
            InvalidateRect(h, nullptr, TRUE);
            return r;
        }
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case BM_GETCHECK: return b->check;
        case BM_SETCHECK: set_check(h, *b, static_cast<int>(wp)); return 0;
        case BM_GETSTATE:
            // The check takes the low two bits, 0 to 2, so the two flags can be added without a
            // clash.
            return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
        case BM_SETSTATE: set_pushed(h, *b, wp != 0); return 0;
        case BM_SETSTYLE: {
            const DWORD st = style_of(h);
            // Replaces the BS_ bits in the low word and keeps the WS_ bits in the high word.
            SetWindowLongA(h, GWL_STYLE, (st & ~0xFFFFu) | LOWORD(wp));
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case BM_CLICK:
            if (IsWindowEnabled(h)) click(h);
            return 0;
        case BM_GETIMAGE: return reinterpret_cast<LRESULT>(b->image);
        case BM_SETIMAGE: {
            const HANDLE old = b->image;
            b->image = reinterpret_cast<HANDLE>(lp);
            InvalidateRect(h, nullptr, TRUE);
            // The sender gets the former image back, since nothing here frees it.
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_SETFOCUS:
            b->focus = true;
            InvalidateRect(h, nullptr, FALSE);
            if (style_of(h) & BS_NOTIFY) notify_parent(h, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            b->focus = false;
            // Losing the focus while Space is down drops the press without a click; the later key
            // release then finds space false.
            if (b->space) {
                b->space = false;
                set_pushed(h, *b, false);
            }
            InvalidateRect(h, nullptr, FALSE);
            if (style_of(h) & BS_NOTIFY) notify_parent(h, BN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDBLCLK:
            // Radio and owner-drawn buttons (and those that ask) tell of double clicks; others
            // take the second press as a click.
            if (is_radio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON || (style_of(h) & BS_NOTIFY)) {
                notify_parent(h, BN_DOUBLECLICKED);
                return 0;
            }
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (t == BS_GROUPBOX) return 0;
            SetFocus(h);
            // The capture brings the release here even when the pointer has left the button.
            SetCapture(h);
            b->mouse = true;
            set_pushed(h, *b, true);
            return 0;
        case WM_MOUSEMOVE:
            if (b->mouse && GetCapture() == h) {
                RECT r;
                GetClientRect(h, &r);
                // The button rises when the pointer leaves it and sinks again on return, with the
                // mouse still held.
                set_pushed(h, *b, PtInRect(&r, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) != 0);
            }
            return 0;
        case WM_LBUTTONUP:
            if (b->mouse) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to this procedure;
                // that handler then has nothing to undo.
                b->mouse = false;
                // Must be read before set_pushed clears it; it tells whether the release counts as
                // a click.
                const bool inside = b->pushed;
                set_pushed(h, *b, false);
                if (GetCapture() == h) ReleaseCapture();
                if (inside) click(h);
            }
            return 0;
        case WM_CAPTURECHANGED:
            // The capture went elsewhere in mid-press, so the press is dropped without a click.
            if (b->mouse) {
                b->mouse = false;
                set_pushed(h, *b, false);
            }
            return 0;
        case WM_KEYDOWN:
            // Space is ignored while the mouse holds the button, so the two cannot both end in a
            // click.
            if (wp == VK_SPACE && !b->mouse && t != BS_GROUPBOX) {
                b->space = true;
                set_pushed(h, *b, true);
                return 0;
            }
            break;
        case WM_KEYUP:
            // The flag ensures that the press began here; a Space pressed in another window and
            // released in this one does not click.
            if (wp == VK_SPACE && b->space) {
                b->space = false;
                set_pushed(h, *b, false);
                click(h);
                return 0;
            }
            break;
        case WM_CHAR:
            // '+' and '-' set and clear check boxes, as on Windows.
            if (is_check(t) && (wp == '+' || wp == '=' || wp == '-')) {
                set_check(h, *b, wp == '-' ? BST_UNCHECKED : BST_CHECKED);
                // The parent is told even when the check was already in that state.
                notify_parent(h, BN_CLICKED);
                return 0;
            }
            break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

// Without CS_DBLCLKS the second press would arrive as WM_LBUTTONDOWN, and BN_DOUBLECLICKED would
// not be sent.
void register_button() { register_control("BUTTON", button_proc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace vxwin::ctl
