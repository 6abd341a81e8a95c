// The tab control ("SysTabControl32"): one row of tabs over a raised page area, in the Windows 95
// style; selection by mouse and arrow keys with TCN_SELCHANGING and TCN_SELCHANGE, and the TCM_
// messages (items, current tab, item rectangles, hit tests, the page area by TCM_ADJUSTRECT).
#include <algorithm>

#include "ctl_internal.h"
#include "vxwin/strings.h"

namespace vxwin::ctl {
namespace {

// One tab as the program described it. image stays -1 until an item with TCIF_IMAGE sets it.
struct Tab {
    std::string text;
    LPARAM param = 0;
    int image = -1;
};

// Per-control state. current is -1 exactly when there are no tabs and otherwise a valid index into
// items; insertion and deletion adjust it to keep that so. A zero in fixed.cx or fixed.cy means
// that this dimension is measured from the font.
struct Tabs {
    std::vector<Tab> items;
    int current = -1;
    bool focus = false;
    HFONT font = nullptr;
    SIZE fixed{0, 0};  // TCM_SETITEMSIZE
};

int count(const Tabs& t) { return static_cast<int>(t.items.size()); }
// A font 13 pixels high gives a row of 19, unless a fixed height is set.
int row_height(const Tabs& t) { return t.fixed.cy ? t.fixed.cy : font_height(t.font) + 6; }

// The tab's rectangle in the row; the current one stands 2 pixels proud on each side.
RECT tab_rect(HWND h, const Tabs& t, int i) {
    // Widths are added up from the left on each call, nothing being cached. With texts 30 and 40
    // wide and a row of 19, tab 0 is {2,2,44,21} and tab 1 {44,2,96,21}; if tab 1 is current it
    // becomes {42,0,98,21}.
    const HDC dc = GetDC(h);
    const HGDIOBJ old = SelectObject(dc, font_or_default(t.font));
    int x = 2;
    RECT r{0, 0, 0, 0};
    for (int k = 0; k <= i && k < count(t); ++k) {
        const int w = t.fixed.cx ? t.fixed.cx : text_size(dc, t.items[static_cast<size_t>(k)].text).cx + 12;
        r = {x, 2, x + w, 2 + row_height(t)};
        x += w;
    }
    // The DC's own font goes back in before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    if (i == t.current) InflateRect(&r, 2, 0), r.top -= 2;
    return r;
}

int hit(HWND h, const Tabs& t, POINT p) {
    // The current tab is on top of its neighbours.
    if (t.current >= 0) {
        // Its widened rectangle overlaps the neighbours by 2 pixels, so it has to be tried first:
        // with tab 0 ending at 44 and the current tab 1 starting at 42, a click at 43 belongs to
        // tab 1.
        const RECT r = tab_rect(h, t, t.current);
        if (PtInRect(&r, p)) return t.current;
    }
    for (int i = 0; i < count(t); ++i) {
        const RECT r = tab_rect(h, t, i);
        if (PtInRect(&r, p)) return i;
    }
    return -1;
}

// Returns the parent's answer, which change_to reads as a refusal. The header may live on the
// stack because SendMessageA waits.
LRESULT notify_code(HWND h, UINT code) {
    NMHDR n{h, static_cast<UINT_PTR>(control_id(h)), code};
    return SendMessageA(GetParent(h), WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
}

// A change by the person: the parent may refuse it, and hears of it.
void change_to(HWND h, Tabs& t, int i) {
    // The range check lets the arrow keys pass current - 1 or current + 1 blindly: at either end
    // nothing happens. Choosing the current tab again sends no notifications.
    if (i < 0 || i >= count(t) || i == t.current) return;
    // A nonzero answer refuses the change. The parent still reads the old tab with TCM_GETCURSEL
    // at this point, and the new one during TCN_SELCHANGE.
    if (notify_code(h, TCN_SELCHANGING)) return;
    t.current = i;
    InvalidateRect(h, nullptr, TRUE);
    notify_code(h, TCN_SELCHANGE);
}

void draw_tab(HDC hdc, RECT r, const std::string& text, bool current, bool focus, bool enabled) {
    const HBRUSH light = GetSysColorBrush(COLOR_3DHILIGHT), shadow = GetSysColorBrush(COLOR_3DSHADOW),
                 dark = GetSysColorBrush(COLOR_3DDKSHADOW);
    RECT face = r;
    // The current tab reaches one pixel lower, over the top edge of the page, so that tab and page
    // look joined.
    face.bottom += current ? 1 : 0;
    FillRect(hdc, &face, GetSysColorBrush(COLOR_3DFACE));
    // The edges are one-pixel strips, light at left and top, dark at right. They stop short of the
    // upper corners, which makes those look rounded.
    const RECT left{r.left, r.top + 2, r.left + 1, r.bottom + (current ? 1 : 0)};
    const RECT top{r.left + 2, r.top, r.right - 2, r.top + 1};
    const RECT corner{r.left + 1, r.top + 1, r.left + 2, r.top + 2};
    const RECT right_in{r.right - 2, r.top + 1, r.right - 1, r.bottom};
    const RECT right_out{r.right - 1, r.top + 2, r.right, r.bottom};
    FillRect(hdc, &left, light);
    FillRect(hdc, &top, light);
    FillRect(hdc, &corner, light);
    FillRect(hdc, &right_in, shadow);
    FillRect(hdc, &right_out, dark);
    RECT tr = r;
    // The current tab's rectangle already starts 2 pixels higher; the smaller offset keeps its
    // centred text slightly above that of the others.
    tr.top += current ? 1 : 2;
    draw_state_text(hdc, text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled);
    if (focus) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        f.bottom += 1;
        DrawFocusRect(hdc, &f);
    }
}

void paint(HWND h, HDC hdc, Tabs& t) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(hdc, &c, parent_brush(h, hdc, WM_CTLCOLORDLG));
    const HGDIOBJ old = SelectObject(hdc, font_or_default(t.font));
    RECT page = c;
    // The page starts where the tabs end, at 21 for a row of 19.
    page.top = 2 + row_height(t);
    DrawEdge(hdc, &page, EDGE_RAISED, BF_RECT | BF_SOFT);
    // Set after the brush call, so that the text has the button colour whatever that call left in
    // hdc.
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    const bool enabled = IsWindowEnabled(h);
    // The current tab is left for last: it must cover the sides of its neighbours and the page
    // edge drawn before.
    for (int i = 0; i < count(t); ++i)
        if (i != t.current) draw_tab(hdc, tab_rect(h, t, i), t.items[static_cast<size_t>(i)].text, false, false, enabled);
    if (t.current >= 0)
        draw_tab(hdc, tab_rect(h, t, t.current), t.items[static_cast<size_t>(t.current)].text, true, t.focus, enabled);
    SelectObject(hdc, old);
}

// Touches only the fields named in the mask, so TCM_SETITEMA can change the text and keep the
// rest. LPSTR_TEXTCALLBACKA is a marker and not a readable pointer, so it leaves the text alone.
void copy_in(Tab& tab, const TCITEMA* it) {
    if (!it) return;
    if ((it->mask & TCIF_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACKA) tab.text = it->pszText;
    if (it->mask & TCIF_PARAM) tab.param = it->lParam;
    if (it->mask & TCIF_IMAGE) tab.image = it->iImage;
}

LRESULT CALLBACK tab_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Tabs* t = state_for<Tabs>(h, msg);
    if (!t) return DefWindowProcA(h, msg, wp, lp);
    switch (msg) {
        case WM_NCDESTROY:
            detach<Tabs>(h);
            return DefWindowProcA(h, msg, wp, lp);
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_window(h, [&](HDC hdc) { paint(h, hdc, *t); }); return 0;
        case WM_SETFONT:
            t->font = reinterpret_cast<HFONT>(wp);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(t->font);
        // Without this a dialog would use the arrow keys to move the focus between controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            t->focus = msg == WM_SETFOCUS;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN: {
            const int i = hit(h, *t, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
            if (i < 0) return 0;
            if (!(GetWindowLongA(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
            change_to(h, *t, i);
            // Sent for a hit on any tab, even if it was current already or the parent refused the
            // change.
            notify_code(h, NM_CLICK);
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_LEFT) change_to(h, *t, t->current - 1);
            if (wp == VK_RIGHT) change_to(h, *t, t->current + 1);
            return 0;
        case TCM_GETITEMCOUNT: return count(*t);
        case TCM_INSERTITEMA: {
            const auto* it = reinterpret_cast<const TCITEMA*>(lp);
            if (!it) return -1;
            // An index past the end appends: 99 with two tabs becomes 2.
            const int i = std::clamp(static_cast<int>(wp), 0, count(*t));
            Tab tab;
            copy_in(tab, it);
            t->items.insert(t->items.begin() + i, tab);
            // The first tab becomes current without a notification. Later insertions at or before
            // the current tab push it along: with current 1, inserting at 0 makes it 2, the same
            // tab as before.
            if (t->current < 0) t->current = 0;
            else if (t->current >= i && count(*t) > 1) ++t->current;
            InvalidateRect(h, nullptr, TRUE);
            return i;
        }
        case TCM_SETITEMA: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*t)) return FALSE;
            copy_in(t->items[static_cast<size_t>(i)], reinterpret_cast<const TCITEMA*>(lp));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case TCM_GETITEMA: {
            const int i = static_cast<int>(wp);
            auto* it = reinterpret_cast<TCITEMA*>(lp);
            if (i < 0 || i >= count(*t) || !it) return FALSE;
            const Tab& tab = t->items[static_cast<size_t>(i)];
            // The caller supplies the buffer; longer text is cut to cchTextMax - 1 characters and
            // a terminator.
            if ((it->mask & TCIF_TEXT) && it->pszText && it->cchTextMax > 0)
                lstrcpynA(it->pszText, tab.text.c_str(), it->cchTextMax);
            if (it->mask & TCIF_PARAM) it->lParam = tab.param;
            if (it->mask & TCIF_IMAGE) it->iImage = tab.image;
            return TRUE;
        }
        case TCM_DELETEITEM: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*t)) return FALSE;
            t->items.erase(t->items.begin() + i);
            // Deleting the current tab selects the first one left, or none, without telling the
            // parent. Deleting an earlier tab shifts the index: current 2 becomes 1 when tab 0
            // goes.
            if (t->current == i) t->current = count(*t) ? 0 : -1;
            else if (t->current > i) --t->current;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            t->items.clear();
            t->current = -1;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS: return t->current;
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            // Unlike change_to, this sends no notifications. It returns the previous index, or -1
            // for a bad one, which leaves the selection as it was.
            const int old = t->current;
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*t)) return -1;
            t->current = i;
            InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case TCM_GETITEMRECT: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= count(*t) || !lp) return FALSE;
            // tab_rect enlarges whichever tab is current, so the index is put aside for that one
            // call and restored straight after.
            const int keep = t->current;
            t->current = -1;  // the rectangle as it stands unselected
            *reinterpret_cast<RECT*>(lp) = tab_rect(h, *t, i);
            t->current = keep;
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
            if (!info) return -1;
            const int i = hit(h, *t, info->pt);
            info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
            return i;
        }
        case TCM_ADJUSTRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return 0;
            // Nonzero wp turns a page area into the control's rectangle, zero does the reverse,
            // and the two undo each other. For a row of 19, top is 23: {0,0,200,100} shrinks to
            // {4,23,196,96} and grows back to {0,0,200,100}.
            const int top = 2 + row_height(*t) + 2;
            if (wp) InflateRect(r, 4, 4), r->top -= top - 4;
            else InflateRect(r, -4, -4), r->top += top - 4;
            return 0;
        }
        case TCM_SETITEMSIZE: {
            const LRESULT old = MAKELRESULT(t->fixed.cx, t->fixed.cy);
            // Width and height act separately; a zero in either brings back measuring for that
            // one.
            t->fixed = {LOWORD(lp), HIWORD(lp)};
            InvalidateRect(h, nullptr, TRUE);
            return old;
        }
        case TCM_GETROWCOUNT: return 1;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace

void register_tab() { register_control(WC_TABCONTROLA, tab_proc, CS_DBLCLKS, IDC_ARROW); }

}  // namespace vxwin::ctl
