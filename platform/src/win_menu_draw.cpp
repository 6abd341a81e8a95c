// Menus on the screen in the style of Windows 95: the menu bar in a window's non-client area
// (with a maximised MDI child's icon and buttons), pop-up menus in raised 3-D frames, navy
// selection with white text, embossed grayed items, check marks, radio bullets, submenu arrows
// and accelerator columns.
#include <algorithm>

#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "win_menu_internal.h"

namespace vxwin::win::menu {
namespace {

constexpr int kBorder = 3;       // raised edge and one line of menu colour
constexpr int kLead = 17;        // check column before the text
constexpr int kTrail = 17;       // submenu arrow column after it
constexpr int kAccelGap = 16;    // between the longest label and the accelerator column
constexpr int kBarPad = 7;       // either side of a bar item's text
constexpr int kSeparatorH = 9;
constexpr int kBarBreakGap = 4;  // between columns split by MF_MENUBARBREAK (a line in the middle)

// One pixel short of SM_CYMENU, because layout_bar adds one line below its last row. A bar with a
// single row thus comes out at exactly SM_CYMENU.
int row_height() { return GetSystemMetrics(SM_CYMENU) - 1; }

// The size of a text as DrawText shows it (mnemonic marks take no room).
SIZE text_size(const std::string& s, bool bold = false) {
    if (s.empty()) return {0, 0};
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, ui_font(bold));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {r.right - r.left, r.bottom - r.top};
}

SIZE bitmap_size(HBITMAP b) {
    BITMAP bm{};
    if (!b || !GetObjectA(b, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, std::abs(bm.bmHeight)};
}

// The label's (or bitmap's) size and the accelerator's width, measured once per text.
struct Measure {
    SIZE label;
    int accel;
};
// A negative label width means the item hasn't been measured; the result is then kept in the item.
// Code that changes the text, the bitmap or the default state of an existing item has to make it
// negative again, or replace the item as ModifyMenuA does, or the layout uses the old size.
Measure measure(Item& it) {
    if (it.label_size.cx < 0) {
        const bool bitmap = (it.type & MFT_BITMAP) != 0;
        // The default item (Close in a system menu) is bold.
        const bool bold = (it.state & MFS_DEFAULT) != 0;
        it.label_size = bitmap ? bitmap_size(it.bitmap) : text_size(label_of(it.text), bold);
        it.accel_width = bitmap ? 0 : text_size(accel_of(it.text), bold).cx;
    }
    return {it.label_size, it.accel_width};
}

int item_height(const Item& it, const Measure& ms) {
    if (it.separator()) return kSeparatorH;
    if (it.type & MFT_BITMAP) return std::max<int>(ms.label.cy + 2, 4);
    return std::max<int>(ms.label.cy + 4, row_height());
}

HBRUSH solid(COLORREF c) { return CreateSolidBrush(c); }

// Glyphs as rows of pixels, bit 0 the leftmost.
struct Glyph {
    int w, h;
    uint8_t rows[8];
};
constexpr Glyph kCheck{7, 7, {0x40, 0x60, 0x71, 0x3B, 0x1F, 0x0E, 0x04}};
constexpr Glyph kBullet{6, 6, {0x0C, 0x1E, 0x3F, 0x3F, 0x1E, 0x0C}};
constexpr Glyph kArrow{4, 7, {0x01, 0x03, 0x07, 0x0F, 0x07, 0x03, 0x01}};

// Fills each run of set pixels in a row with one rectangle instead of going pixel by pixel. A row
// of 0x33 in a glyph six wide has bits 0, 1, 4 and 5 set, so it takes two fills, for columns 0 to
// 1 and 4 to 5.
void draw_glyph(HDC hdc, const Glyph& g, int x, int y, COLORREF c) {
    const HBRUSH b = solid(c);
    for (int row = 0; row < g.h; ++row)
        for (int col = 0; col < g.w;) {
            if (!(g.rows[row] >> col & 1)) {
                ++col;
                continue;
            }
            int end = col;
            while (end < g.w && (g.rows[row] >> end & 1)) ++end;
            const RECT r{x + col, y + row, x + end, y + row + 1};
            FillRect(hdc, &r, b);
            col = end;
        }
    DeleteObject(b);
}

// Text and glyphs of grayed items are embossed: white one pixel down and right, grey on top.
template <class Draw>
void in_state(bool grayed, bool selected, COLORREF normal, Draw draw) {
    if (!grayed) {
        draw(0, normal);
    } else if (selected) {
        draw(0, GetSysColor(COLOR_GRAYTEXT));
    } else {
        // The light copy has to come first: where the two overlap, the grey one must end on top.
        // draw is therefore called twice and must do the same work both times apart from offset
        // and colour.
        draw(1, GetSysColor(COLOR_3DHILIGHT));
        draw(0, GetSysColor(COLOR_3DSHADOW));
    }
}

// dx moves the text both right and down. The callers set the background mode to TRANSPARENT
// beforehand; with an opaque one, the second pass of an embossed text would wipe out the first.
void draw_text(HDC hdc, const std::string& s, RECT r, UINT format, int dx, COLORREF c) {
    OffsetRect(&r, dx, dx);
    SetTextColor(hdc, c);
    DrawTextA(hdc, s.c_str(), static_cast<int>(s.size()), &r, format | DT_SINGLELINE | DT_VCENTER);
}

void draw_bitmap(HDC hdc, HBITMAP b, int x, int y, bool invert) {
    const SIZE s = bitmap_size(b);
    if (!s.cx) return;
    const HDC mem = CreateCompatibleDC(hdc);
    const HGDIOBJ old = SelectObject(mem, b);
    BitBlt(hdc, x, y, s.cx, s.cy, mem, 0, 0, invert ? NOTSRCCOPY : SRCCOPY);
    // The old bitmap goes back in before the DC is deleted, which frees the item's bitmap for
    // selection into another DC.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void draw_bar_item(HDC hdc, const Item& it, RECT r) {
    const bool selected = (it.state & MF_HILITE) != 0;
    const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    fill_sys(hdc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (it.type & MFT_BITMAP) {
        const SIZE s = bitmap_size(it.bitmap);
        draw_bitmap(hdc, it.bitmap, r.left + (r.right - r.left - s.cx) / 2, r.top + (r.bottom - r.top - s.cy) / 2, selected);
        return;
    }
    const std::string label = label_of(it.text);
    in_state(it.grayed(), selected, text,
             [&](int dx, COLORREF c) { draw_text(hdc, label, r, DT_CENTER, dx, c); });
}

// Paints the item's whole rectangle, background included, so that redraw_popup_item can change one
// item without a repaint of the window. The rectangle comes from layout_popup and is in client
// coordinates, while a bar item is given one already moved to its place.
void draw_popup_item(HDC hdc, const Item& it) {
    RECT r = it.rect;
    if (it.separator()) {
        fill_sys(hdc, r, COLOR_MENU);
        // With the separator height of 9 this is 9 / 2 - 1 = 3, so the dark line lies three pixels
        // below the top and the light one directly under it.
        const int y = r.top + (r.bottom - r.top) / 2 - 1;
        const RECT dark{r.left + 1, y, r.right - 1, y + 1}, light{r.left + 1, y + 1, r.right - 1, y + 2};
        fill_sys(hdc, dark, COLOR_3DSHADOW);
        fill_sys(hdc, light, COLOR_3DHILIGHT);
        return;
    }
    const bool selected = (it.state & MF_HILITE) != 0;
    const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    fill_sys(hdc, r, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    const int h = r.bottom - r.top;
    if (it.state & MF_CHECKED) {
        const Glyph& g = (it.type & MFT_RADIOCHECK) ? kBullet : kCheck;
        in_state(it.grayed(), selected, text, [&](int dx, COLORREF c) {
            draw_glyph(hdc, g, r.left + (kLead - g.w) / 2 + dx, r.top + (h - g.h) / 2 + dx, c);
        });
    }
    if (it.submenu)
        in_state(it.grayed(), selected, text, [&](int dx, COLORREF c) {
            draw_glyph(hdc, kArrow, r.right - kTrail + (kTrail - kArrow.w) / 2 + dx, r.top + (h - kArrow.h) / 2 + dx, c);
        });
    // Comes after the check mark and the arrow, so a bitmap item can have both. It returns before
    // the text because a bitmap item has no label or accelerator to draw.
    if (it.type & MFT_BITMAP) {
        const SIZE s = bitmap_size(it.bitmap);
        draw_bitmap(hdc, it.bitmap, r.left + kLead, r.top + (h - s.cy) / 2, selected);
        return;
    }
    const RECT label{r.left + kLead, r.top, r.right - kTrail, r.bottom};
    const std::string l = label_of(it.text), a = accel_of(it.text);
    // After '\t' the accelerators stand in a column of their own; after '\a' against the right.
    const bool right = it.text.find('\a') != std::string::npos;
    // it.tab is the same for the whole column of items, which lines the accelerators up under one
    // another. It counts from the item's left edge, not from the window's.
    const RECT accel{right ? label.left : r.left + it.tab, r.top, label.right, r.bottom};
    const HGDIOBJ font = SelectObject(hdc, ui_font((it.state & MFS_DEFAULT) != 0));
    in_state(it.grayed(), selected, text, [&](int dx, COLORREF c) {
        draw_text(hdc, l, label, DT_LEFT, dx, c);
        if (!a.empty()) draw_text(hdc, a, accel, right ? DT_RIGHT : DT_LEFT, dx, c);
    });
    SelectObject(hdc, font);
}

void paint_popup(HWND h, HDC hdc) {
    RECT r;
    GetClientRect(h, &r);
    // BF_ADJUST shrinks r to the inside of the edge, so the fill that follows leaves the frame
    // standing.
    DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    fill_sys(hdc, r, COLOR_MENU);
    Menu* m = get(popup_menu_of(h));
    // The menu may have been destroyed while its window is still up; the window then shows an
    // empty frame.
    if (!m) return;
    const int state = SaveDC(hdc);
    SelectObject(hdc, ui_font(false));
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        draw_popup_item(hdc, it);
        if ((it.type & MFT_MENUBARBREAK) && i > 0) {
            // The two lines take the middle of the gap between the columns. If the left column
            // ends at 100 and this item starts at 104, the dark line is at 101 and the light one
            // at 102.
            const RECT line{it.rect.left - kBarBreakGap / 2 - 1, kBorder, it.rect.left - kBarBreakGap / 2, r.bottom};
            const RECT lit{line.right, kBorder, line.right + 1, r.bottom};
            fill_sys(hdc, line, COLOR_3DSHADOW);
            fill_sys(hdc, lit, COLOR_3DHILIGHT);
        }
    }
    RestoreDC(hdc, state);
}

LRESULT CALLBACK popup_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC hdc = BeginPaint(h, &ps);
            paint_popup(h, hdc);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // the paint covers everything
        // A click in a pop-up must not take the activation away from the window that opened it.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// The maximised MDI child's controls in the bar: its icon first, its buttons at the right.
void lay_out_extras(BarExtras& e, int width) {
    // Rectangles count from the bar's top left corner, and the buttons are placed from the right
    // end inwards. With a width of 300 and buttons 16 wide, the last stands at 282 to 298, the
    // middle one at 264 to 280 and the first at 248 to 264, touching the middle one.
    const int row = row_height();
    e.icon = {0, 0, GetSystemMetrics(SM_CXSMICON) + 4, row};
    const int bw = GetSystemMetrics(SM_CXMENUSIZE) - 2, bh = GetSystemMetrics(SM_CYMENUSIZE) - 4;
    const int top = (row - bh) / 2;
    e.buttons[2] = {width - 2 - bw, top, width - 2, top + bh};
    e.buttons[1] = {e.buttons[2].left - 2 - bw, top, e.buttons[2].left - 2, top + bh};
    e.buttons[0] = {e.buttons[1].left - bw, top, e.buttons[1].left, top + bh};
}

// The order is that of BarExtras::buttons. button_disabled and draw_bar_button use the same
// indices as bare numbers, so a change of order has to reach them as well.
constexpr int kButtonHits[3] = {HTMINBUTTON, HTMAXBUTTON, HTCLOSE};

bool button_disabled(Window* child, int i) {
    if (i == 0) return !(child->style & WS_MINIMIZEBOX);
    if (i == 2) return (child->cls->style & CS_NOCLOSE) != 0;
    return false;
}

void draw_extras(Window* w, HDC hdc, const RECT& bar, const BarExtras& e) {
    if (!e.child) return;
    RECT icon = e.icon;
    OffsetRect(&icon, bar.left, bar.top);
    fill_sys(hdc, icon, bar_selection(w) == kChildSysSlot ? COLOR_HIGHLIGHT : COLOR_MENU);
    const int s = GetSystemMetrics(SM_CXSMICON);
    DrawIconEx(hdc, icon.left + (icon.right - icon.left - s) / 2, icon.top + (icon.bottom - icon.top - s) / 2,
               window_small_icon(e.child), s, s, 0, nullptr, DI_NORMAL);
    for (int i = 0; i < 3; ++i) {
        RECT b = e.buttons[i];
        OffsetRect(&b, bar.left, bar.top);
        draw_caption_button(hdc, b, kButtonHits[i], false, button_disabled(e.child, i), kButtonHits[i] == HTMAXBUTTON);
    }
}

}  // namespace

// Breaks the items into rows and returns the height of the bar. The item rectangles it stores
// count from the bar's top left corner and hold for this width, so drawing and hit tests run it
// again first. extras may be null when the caller needs just the height or the items.
int layout_bar(Window* w, Menu& m, int width, BarExtras* extras) {
    const int row = row_height();
    BarExtras local;
    BarExtras& e = extras ? *extras : local;
    e = BarExtras{};
    e.child = mdi_maximized_child(w);
    int first_left = 0, first_right = width;
    if (e.child) {
        lay_out_extras(e, width);
        first_left = e.icon.right;
        first_right = e.buttons[0].left - 2;
    }
    int x = first_left, y = 0;
    size_t row_start = 0;
    // Items from MF_HELP on stand against the right end of their row.
    auto finish_row = [&](size_t end) {
        // Just the first row gives up room to the MDI child's buttons; later rows use the full
        // width.
        const int right = y == 0 ? first_right : width;
        for (size_t i = row_start; i < end; ++i) {
            if (!(m.items[i].type & MF_HELP)) continue;
            // Moves the first MF_HELP item and those after it by the same amount. If the row's
            // last item ends at 180 and the limit is 300, they move 120 to the right. A row that
            // is already too wide isn't pulled back.
            const int shift = right - m.items[end - 1].rect.right;
            if (shift > 0)
                for (size_t j = i; j < end; ++j) OffsetRect(&m.items[j].rect, shift, 0);
            break;
        }
    };
    for (size_t i = 0; i < m.items.size(); ++i) {
        Item& it = m.items[i];
        const Measure ms = measure(it);
        const int iw = (it.type & MFT_BITMAP) ? ms.label.cx + 6 : ms.label.cx + 2 * kBarPad;
        // A break flag on the first item of a row has no effect, since it would leave an empty row
        // above.
        const bool forced = (it.type & (MF_MENUBREAK | MF_MENUBARBREAK)) && i > row_start;
        const int right = y == 0 ? first_right : width, left = y == 0 ? first_left : 0;
        // x > left keeps an item wider than the bar on the row it would start, instead of wrapping
        // it and leaving that row empty.
        if (forced || (x + iw > right && x > left)) {
            // Has to come before y and row_start change, because finish_row captures them by
            // reference and needs the values of the row being closed.
            finish_row(i);
            y += row, x = 0, row_start = i;
        }
        it.rect = {x, y, x + iw, y + row};
        x += iw;
    }
    finish_row(m.items.size());
    return y + row + 1;
}

// Places the items in columns, in client coordinates, and stores the window size in popup_size.
// Items of a column share one width and one accelerator position, so its texts are measured before
// the first rectangle is set.
SIZE layout_popup(Menu& m) {
    int x = kBorder, width = 0, height = 0;
    size_t start = 0;
    // The second condition lets an empty menu through once. It gets one bare column, 17 + 17 = 34
    // wide, and a window of 40 by 8.
    while (start < m.items.size() || (start == 0 && m.items.empty())) {
        // One column: up to the next item that breaks.
        size_t end = start + 1;
        while (end < m.items.size() && !(m.items[end].type & (MF_MENUBREAK | MF_MENUBARBREAK))) ++end;
        end = std::min(end, m.items.size());
        int label = 0, accel = 0;
        std::vector<Measure> ms;
        for (size_t i = start; i < end; ++i) {
            ms.push_back(measure(m.items[i]));
            label = std::max<int>(label, ms.back().label.cx);
            accel = std::max(accel, ms.back().accel);
        }
        // A longest label of 60 and a longest accelerator of 40 give 17 + 60 + 16 + 40 + 17 = 150,
        // with the accelerators starting at 93. Without accelerators their gap goes too.
        const int col_w = kLead + label + (accel ? kAccelGap + accel : 0) + kTrail;
        int y = kBorder;
        for (size_t i = start; i < end; ++i) {
            Item& it = m.items[i];
            const int h = item_height(it, ms[i - start]);
            it.rect = {x, y, x + col_w, y + h};
            it.tab = kLead + label + kAccelGap;
            y += h;
        }
        height = std::max(height, y);
        width = x + col_w;
        if (end >= m.items.size()) break;
        x = width + ((m.items[end].type & MF_MENUBARBREAK) ? kBarBreakGap : 0);
        start = end;
    }
    m.popup_size = {width + kBorder, std::max(height, kBorder + 2) + kBorder};
    return m.popup_size;
}

void register_popup_class() {
    static bool done = false;
    if (done) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.cbWndExtra = 4;  // the menu
    wc.lpszClassName = MAKEINTATOM(32768);
    register_system_class(wc);
    done = true;
}

HWND create_popup_window(HMENU menu, Window* owner, const RECT& r) {
    register_popup_class();
    const HWND h = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MAKEINTATOM(32768), "", WS_POPUP, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, owner ? owner->handle : nullptr, nullptr,
                                   nullptr, nullptr);
    if (!h) return nullptr;
    // The window is created hidden, and the menu handle is stored before it is shown. UpdateWindow
    // then paints at once, and paint_popup already finds its menu through popup_menu_of.
    SetWindowLongA(h, 0, reinterpret_cast<LONG_PTR>(menu));
    SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    UpdateWindow(h);
    return h;
}

HMENU popup_menu_of(HWND popup) { return reinterpret_cast<HMENU>(GetWindowLongA(popup, 0)); }

void redraw_popup_item(HWND popup, Menu& m, int index) {
    if (index < 0 || index >= static_cast<int>(m.items.size()) || !IsWindowVisible(popup)) return;
    const HDC hdc = GetDC(popup);
    SelectObject(hdc, ui_font(false));
    SetBkMode(hdc, TRANSPARENT);
    draw_popup_item(hdc, m.items[index]);
    ReleaseDC(popup, hdc);
}

// The pop-up paints its frame inside its client area, so the window's corner is also the origin of
// the item rectangles. For a window at 100, 50 the screen point 110, 60 becomes 10, 10. A
// separator counts as an item here; the frame gives -1.
int popup_item_at(HWND popup, Menu& m, POINT screen) {
    RECT wr;
    if (!GetWindowRect(popup, &wr) || !PtInRect(&wr, screen)) return -1;
    const POINT p{screen.x - wr.left, screen.y - wr.top};
    for (size_t i = 0; i < m.items.size(); ++i)
        if (PtInRect(&m.items[i].rect, p)) return static_cast<int>(i);
    return -1;
}

// Empty for child and minimized windows and for those without a menu. Finding the height means
// running layout_bar, so a call also refreshes the item rectangles.
RECT bar_rect_screen(Window* w) {
    Menu* m = w && !w->is_child() && !w->minimized() ? get(reinterpret_cast<HMENU>(w->id)) : nullptr;
    if (!m) return {0, 0, 0, 0};
    const int f = frame_width(w->style, w->ex_style);
    const RECT wr = window_rect_screen(w);
    const int top = has_caption(w->style) ? caption_rect(w).bottom + 1 : f;
    const int height = layout_bar(w, *m, wr.right - wr.left - 2 * f);
    return {wr.left + f, wr.top + top, wr.right - f, wr.top + top + height};
}

BarHit bar_hit(Window* w, POINT screen) {
    const RECT br = bar_rect_screen(w);
    Menu* m = get(reinterpret_cast<HMENU>(w->id));
    if (!m || !PtInRect(&br, screen)) return {};
    BarExtras e;
    // Laid out again to get the extras, with the same width as in bar_rect_screen, so the item
    // rectangles come out the same.
    layout_bar(w, *m, br.right - br.left, &e);
    const POINT p{screen.x - br.left, screen.y - br.top};
    if (e.child) {
        if (PtInRect(&e.icon, p)) return {kChildSysSlot, 0};
        for (int i = 0; i < 3; ++i)
            if (PtInRect(&e.buttons[i], p)) return {kNoSlot, kButtonHits[i]};
    }
    for (size_t i = 0; i < m->items.size(); ++i)
        if (PtInRect(&m->items[i].rect, p)) return {static_cast<int>(i), 0};
    return {};
}

// Uses the same layout as the drawing, so the room kept for the bar fits the rows drawn in it. A
// window without a menu gets no room.
int bar_height_hook(Window* w, int width) {
    Menu* m = get(reinterpret_cast<HMENU>(w->id));
    return m ? layout_bar(w, *m, width) : 0;
}

void draw_bar_hook(Window* w, HDC hdc, const RECT& r) {
    Menu* m = get(reinterpret_cast<HMENU>(w->id));
    if (!m) return;
    fill_sys(hdc, r, COLOR_MENU);
    BarExtras e;
    layout_bar(w, *m, r.right - r.left, &e);
    const int state = SaveDC(hdc);
    SelectObject(hdc, ui_font(false));
    SetBkMode(hdc, TRANSPARENT);
    for (const Item& it : m->items) {
        // A copy is moved to the bar's place; the stored rectangle must stay relative to the bar
        // for bar_hit.
        RECT ir = it.rect;
        OffsetRect(&ir, r.left, r.top);
        draw_bar_item(hdc, it, ir);
    }
    draw_extras(w, hdc, r, e);
    RestoreDC(hdc, state);
}

void redraw_bar(Window* w) {
    if (!really_visible(w)) return;
    RECT r = bar_rect_screen(w);
    if (gdi::rect_empty(r)) return;
    const RECT wr = window_rect_screen(w);
    // GetWindowDC has its origin at the window's top left corner, so the screen rectangle is
    // shifted to match before drawing.
    OffsetRect(&r, -wr.left, -wr.top);
    const HDC hdc = GetWindowDC(w->handle);
    draw_bar_hook(w, hdc, r);
    ReleaseDC(w->handle, hdc);
}

// Redraws one of the MDI child's buttons in its pressed or released look and leaves the rest of
// the bar alone. Codes other than HTMINBUTTON and HTMAXBUTTON select the close button's place.
// Without a maximised child there is nothing to draw.
void draw_bar_button(Window* w, int button, bool pressed) {
    const RECT br = bar_rect_screen(w);
    Menu* m = get(reinterpret_cast<HMENU>(w->id));
    if (!m || !really_visible(w)) return;
    BarExtras e;
    layout_bar(w, *m, br.right - br.left, &e);
    const int i = button == HTMINBUTTON ? 0 : button == HTMAXBUTTON ? 1 : 2;
    if (!e.child) return;
    const RECT wr = window_rect_screen(w);
    RECT b = e.buttons[i];
    OffsetRect(&b, br.left - wr.left, br.top - wr.top);
    const HDC hdc = GetWindowDC(w->handle);
    draw_caption_button(hdc, b, button, pressed, button_disabled(e.child, i), button == HTMAXBUTTON);
    ReleaseDC(w->handle, hdc);
}

}  // namespace vxwin::win::menu
