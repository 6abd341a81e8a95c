// The tab sheet: a column of bevelled tabs on the left, each naming a page whose controls come
// from a dialog template and live beside the sheet window in its parent.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interact/wndkit.h"
#include "vxk/drawing.h"
#include "vxk/sheet.h"
#include "vxwin/dlgtemplate.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"
#include "vxwin/window.h"

using vxk_wnd::Locked;

namespace {

constexpr int kTabWidth = 0;   // window words
constexpr int kTabHeight = 4;
constexpr int kCurrent = 8;
constexpr int kBlock = GWL_USERDATA;
constexpr int kBevel = 5;
constexpr int kMaxName = 100;            // characters of a control's class or title
constexpr size_t kTemplateBound = 65536;  // a template in memory has no size: read at most this

struct SheetList {
    int32_t count;
    int32_t pad;
    SHEET* sheets() { return reinterpret_cast<SHEET*>(this + 1); }
};
static_assert(sizeof(SheetList) % alignof(SHEET) == 0);

SIZE_T list_bytes(int32_t n) { return sizeof(SheetList) + SIZE_T(n) * sizeof(SHEET); }

int word(HWND h, int w) { return int(GetWindowLongA(h, w)); }

// ---- dialog templates ----

struct Item {
    DWORD style, exstyle;
    short x, y, cx, cy;
    WORD id;
    std::string cls, title;
};

// The items of a template, read as the dialog manager reads them; false for a template this
// sheet does not take (an extended one, an unknown class ordinal, data cut short).
bool parse_template(const uint8_t* p, size_t size, std::vector<Item>* items)
{
    vxwin::dlg::Template t;
    if (!vxwin::dlg::parse_template(p, size, t) || t.ex)
        return false;
    items->clear();
    for (const vxwin::dlg::ItemTemplate& it : t.items) {
        if (it.cls[0] == '#')
            return false;  // a predefined class this layer does not know
        // Class and title as the controls get them: at most kMaxName characters; an ordinal title
        // (an icon's) is left out.
        items->push_back(Item{it.style, it.ex_style, it.x, it.y, it.cx, it.cy, WORD(it.id), it.cls.substr(0, kMaxName),
                              it.text_ordinal ? std::string() : it.text.substr(0, kMaxName)});
    }
    return true;
}

// Dialog units of the parent dialog in pixels; a parent that is no dialog takes the system's.
void dialog_to_pixels(HWND parent, RECT* r)
{
    if (MapDialogRect(parent, r))
        return;
    const LONG base = GetDialogBaseUnits();
    r->left = MulDiv(r->left, LOWORD(base), 4);
    r->right = MulDiv(r->right, LOWORD(base), 4);
    r->top = MulDiv(r->top, HIWORD(base), 8);
    r->bottom = MulDiv(r->bottom, HIWORD(base), 8);
}

// Makes the controls of a page beside the sheet window; answers their ids (a block of WORDs).
HLOCAL make_controls(HWND h, const SHT_INFO& si, int32_t* pn)
{
    *pn = 0;
    std::vector<Item> items;
    const auto* tmpl = static_cast<const uint8_t*>(si.hres ? LockResource(si.hres) : nullptr);
    if (!tmpl || !parse_template(tmpl, kTemplateBound, &items) || items.empty())
        return nullptr;
    HLOCAL hid = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, items.size() * sizeof(WORD));
    Locked<WORD> ids(hid);
    if (!ids) {
        LocalFree(hid);
        return nullptr;
    }
    HWND parent = GetParent(h);
    RECT sr;
    GetWindowRect(h, &sr);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&sr), 2);
    const int left = sr.left + word(h, kTabWidth) + 30, top = sr.top + 20;
    const auto font = SendMessageA(parent, WM_GETFONT, 0, 0);
    const auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongA(h, GWL_HINSTANCE));
    HWND after = GetWindow(h, GW_HWNDPREV);
    for (const Item& it : items) {
        RECT r{it.x, it.y, it.x + it.cx, it.y + it.cy};
        dialog_to_pixels(parent, &r);
        HWND c = CreateWindowExA(it.exstyle, it.cls.c_str(), it.title.c_str(), it.style, left + r.left, top + r.top,
                                 r.right - r.left, r.bottom - r.top, parent,
                                 reinterpret_cast<HMENU>(UINT_PTR(it.id)), inst, nullptr);
        if (!c)
            continue;
        // In tab order after the one before, the first just above the sheet window.
        SetWindowPos(c, after ? after : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = c;
        if (font)
            SendMessageA(c, WM_SETFONT, WPARAM(font), FALSE);
        if (lstrcmpiA(it.cls.c_str(), "BUTTON") == 0)
            InvalidateRect(c, nullptr, TRUE);
        ids.get()[(*pn)++] = it.id;
    }
    return hid;
}

void for_controls(HWND h, const SHEET& s, void (*what)(HWND))
{
    Locked<WORD> ids(s.hid);
    for (int32_t i = 0; ids && i < s.nid; ++i)
        if (HWND c = GetDlgItem(GetParent(h), ids.get()[i]))
            what(c);
}

// Shown controls are drawn again with their frames: the parent may have painted over them where
// hidden siblings uncovered it.
void show_page(HWND h, const SHEET& s, bool show)
{
    if (show)
        for_controls(h, s, [](HWND c) {
            ShowWindow(c, SW_SHOW);
            RedrawWindow(c, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        });
    else
        for_controls(h, s, [](HWND c) { ShowWindow(c, SW_HIDE); });
}

// ---- the tabs ----

// What changes when only the tabs change: the tab column and the page's left edge.
RECT tab_area(HWND h)
{
    RECT cr;
    GetClientRect(h, &cr);
    return {10, 10, word(h, kTabWidth) + 12, cr.bottom};
}

void notify(HWND h) { SendMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetWindowLongA(h, GWL_ID), 0), 0); }

void select(HWND h, int32_t i)
{
    RECT cr;
    GetClientRect(h, &cr);
    const int32_t cur = word(h, kCurrent);
    {
        Locked<SheetList> list(vxk_wnd::window_block(h, kBlock));
        if (!list || i < 0 || i >= list->count || i == cur || i * word(h, kTabHeight) + 10 > cr.bottom)
            return;
        if (cur < list->count)
            show_page(h, list->sheets()[cur], false);
        SetWindowLongA(h, kCurrent, i);
        show_page(h, list->sheets()[i], true);
    }
    const RECT area = tab_area(h);
    InvalidateRect(h, &area, TRUE);
    notify(h);
}

// Grows the tabs to hold the sheet's bitmap and title; true when they grew.
bool fit_tabs(HWND h, const SHT_INFO& si)
{
    SIZE text{};
    HDC hdc = GetDC(h);
    HFONT font = vxk_wnd::ui_font(vxk_wnd::kSmallFont, FW_BOLD);
    HGDIOBJ old = SelectObject(hdc, font);
    GetTextExtentPoint32A(hdc, si.title, int(strnlen(si.title, sizeof si.title)), &text);
    SelectObject(hdc, old);
    DeleteObject(font);
    ReleaseDC(h, hdc);
    BITMAP bm{};
    if (!si.hbm || !GetObjectA(si.hbm, sizeof bm, &bm))
        bm.bmWidth = bm.bmHeight = 0;
    const int w = std::max({word(h, kTabWidth), int(bm.bmWidth) + 8, int(text.cx) + 8});
    const int ht = std::max({word(h, kTabHeight), int(bm.bmHeight) + 8, int(text.cy + bm.bmHeight) + 8 + 4});
    const bool grew = w != word(h, kTabWidth) || ht != word(h, kTabHeight);
    SetWindowLongA(h, kTabWidth, w);
    SetWindowLongA(h, kTabHeight, ht);
    return grew;
}

void add_sheet(HWND h, const SHT_INFO& si)
{
    int32_t n = 0;
    if (Locked<SheetList> list(vxk_wnd::window_block(h, kBlock)); list)
        n = list->count;
    else
        return;
    if (!vxk_wnd::resize_block(h, kBlock, list_bytes(n + 1)))
        return;
    const int32_t at = std::clamp(si.place, 0, n);
    const bool grew = fit_tabs(h, si);
    SHEET s{si, nullptr, 0, {}};
    s.si.title[sizeof s.si.title - 1] = 0;
    s.hid = make_controls(h, si, &s.nid);
    int32_t cur = word(h, kCurrent);
    {
        Locked<SheetList> list(vxk_wnd::window_block(h, kBlock));
        if (!list)
            return;
        SHEET* v = list->sheets();
        std::memmove(v + at + 1, v + at, size_t(n - at) * sizeof *v);
        v[at] = s;
        list->count = n + 1;
    }
    if (n == 0) {
        notify(h);
    } else {
        show_page(h, s, false);
        // The current sheet stays the current one, wherever the new one went.
        if (at <= cur)
            SetWindowLongA(h, kCurrent, ++cur);
        if (Locked<SheetList> list(vxk_wnd::window_block(h, kBlock)); list)
            show_page(h, list->sheets()[cur], true);
    }
    const RECT area = tab_area(h);
    InvalidateRect(h, grew ? nullptr : &area, TRUE);
}

void delete_sheet(HWND h, int32_t i)
{
    int32_t cur = word(h, kCurrent);
    int32_t left = 0;
    bool current = false;
    {
        Locked<SheetList> list(vxk_wnd::window_block(h, kBlock));
        if (!list || i < 0 || i >= list->count)
            return;
        SHEET* v = list->sheets();
        for_controls(h, v[i], [](HWND c) { DestroyWindow(c); });
        LocalFree(v[i].hid);
        std::memmove(v + i, v + i + 1, size_t(list->count - i - 1) * sizeof *v);
        left = --list->count;
        // The first sheet takes the place of a deleted current one; a sheet deleted before the
        // current one moves it up.
        current = i == cur;
        if (current) {
            cur = 0;
            if (list->count)
                show_page(h, v[0], true);
        } else if (i < cur) {
            --cur;
        }
        SetWindowLongA(h, kCurrent, cur);
    }
    vxk_wnd::resize_block(h, kBlock, list_bytes(left));  // else it keeps its size
    const RECT area = tab_area(h);
    InvalidateRect(h, &area, TRUE);
    if (current)
        notify(h);
}

// ---- painting ----

void draw_tab(HDC hdc, const SHEET& s, int y, int tw, int th, bool selected)
{
    const int x = 10, r = x + tw;
    HGDIOBJ oldpen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldbrush = SelectObject(hdc, vxk_wnd::light_grey());
    BeginPath(hdc);
    MoveToEx(hdc, x + kBevel, y, nullptr);
    LineTo(hdc, r, y);
    LineTo(hdc, r, y + th);
    LineTo(hdc, x + kBevel, y + th);
    LineTo(hdc, x, y + th - kBevel);
    LineTo(hdc, x, y + kBevel);
    CloseFigure(hdc);
    EndPath(hdc);
    StrokeAndFillPath(hdc);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    MoveToEx(hdc, x + 1, y + th - kBevel, nullptr);
    LineTo(hdc, x + 1, y + kBevel);
    LineTo(hdc, x + kBevel, y + 1);
    LineTo(hdc, r + (selected ? 2 : 0), y + 1);
    if (selected) {
        // The tab opens into the page: its right edge and the page's edge beside it go.
        vxk_wnd::pen_line(hdc, vxk_wnd::kLightGrey, r, y + 2, r, y + th);
        vxk_wnd::pen_line(hdc, vxk_wnd::kLightGrey, r + 1, y + 2, r + 1, y + th);
    }
    SelectObject(hdc, oldpen);
    SelectObject(hdc, oldbrush);

    BITMAP bm{};
    if (s.si.hbm && GetObjectA(s.si.hbm, sizeof bm, &bm))
        DrawBitmap(hdc, s.si.hbm, x + (tw - bm.bmWidth) / 2, y + 8, SRCCOPY);
    HFONT font = vxk_wnd::ui_font(vxk_wnd::kSmallFont, selected ? FW_BOLD : FW_NORMAL);
    HGDIOBJ oldfont = SelectObject(hdc, font);
    const int oldmode = SetBkMode(hdc, TRANSPARENT);
    RECT tr{x, y + th - 15, r, y + th};
    DrawTextA(hdc, s.si.title, int(strnlen(s.si.title, sizeof s.si.title)), &tr, DT_CENTER | DT_TOP | DT_SINGLELINE);
    SetBkMode(hdc, oldmode);
    SelectObject(hdc, oldfont);
    DeleteObject(font);
}

void paint(HWND h, HDC hdc)
{
    RECT cr;
    GetClientRect(h, &cr);
    const int tw = word(h, kTabWidth), th = word(h, kTabHeight);
    const int left = tw + 10, right = cr.right - 10, top = 10, bottom = cr.bottom - 10;
    HGDIOBJ oldpen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveToEx(hdc, 15, top, nullptr);
    LineTo(hdc, right, top);
    LineTo(hdc, right, bottom);
    LineTo(hdc, left, bottom);
    LineTo(hdc, left, top);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    MoveToEx(hdc, left + 1, bottom - 1, nullptr);
    LineTo(hdc, left + 1, top + 1);
    LineTo(hdc, right, top + 1);
    SelectObject(hdc, oldpen);

    Locked<SheetList> list(vxk_wnd::window_block(h, kBlock));
    if (!list || list->count == 0)
        return;
    const int n = list->count, cur = std::min(word(h, kCurrent), n - 1), pitch = th - kBevel;
    SHEET* v = list->sheets();
    for (int i = 0; i < cur; ++i) {
        const int y = 10 + i * pitch;
        if (y + th >= cr.bottom)
            break;
        draw_tab(hdc, v[i], y, tw, th, false);
        v[i].harea = RECT{10, y, 10 + tw, y + th - kBevel};
    }
    for (int i = n - 1; i > cur; --i) {
        const int y = 10 + i * pitch;
        draw_tab(hdc, v[i], y, tw, th, false);
        v[i].harea = RECT{10, y + kBevel, 10 + tw, y + th};
    }
    const int y = 10 + cur * pitch;
    draw_tab(hdc, v[cur], y, tw, th, true);
    v[cur].harea = RECT{10, y, 10 + tw, y + th};
}

void click(HWND h, POINT p)
{
    if (p.x < 10 || p.x > word(h, kTabWidth) + 10)
        return;
    int32_t hit = -1;
    if (Locked<SheetList> list(vxk_wnd::window_block(h, kBlock)); list)
        for (int32_t i = 0; i < list->count && hit < 0; ++i)
            if (PtInRect(&list->sheets()[i].harea, p))
                hit = i;
    if (hit >= 0)
        select(h, hit);
}

LRESULT CALLBACK sheet_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        if (!vxk_wnd::attach_block(h, kBlock, list_bytes(0)))
            return -1;
        SetWindowLongA(h, GWL_EXSTYLE, GetWindowLongA(h, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
        // The pages' controls lie over the sheet as its siblings: its painting leaves them alone.
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_CLIPSIBLINGS);
        return 0;
    case WM_DESTROY:
        // The pages' controls belong to the parent; their id lists go with the sheet.
        if (Locked<SheetList> list(vxk_wnd::window_block(h, kBlock)); list)
            for (int32_t i = 0; i < list->count; ++i)
                LocalFree(list->sheets()[i].hid);
        vxk_wnd::free_block(h, kBlock);
        return 0;
    case WM_PAINT:
        vxk_wnd::paint_window(h, paint);
        return 0;
    case WM_LBUTTONDOWN:
        click(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case SHT_ADD:
        if (lp)
            add_sheet(h, *reinterpret_cast<const SHT_INFO*>(lp));
        return 1;
    case SHT_SETSIZE:
        if (lp) {
            const SIZE* s = reinterpret_cast<const SIZE*>(lp);
            SetWindowLongA(h, kTabWidth, s->cx);
            SetWindowLongA(h, kTabHeight, s->cy);
        }
        return 1;
    case SHT_SELECT:
        if (lp)
            select(h, *reinterpret_cast<const int32_t*>(lp));
        return 1;
    case SHT_GETPROC:
        if (lp) {
            Locked<SheetList> list(vxk_wnd::window_block(h, kBlock));
            const int32_t cur = word(h, kCurrent);
            *reinterpret_cast<DLGPROC*>(lp) = list && cur < list->count ? list->sheets()[cur].si.fn_callback : nullptr;
        }
        return 1;
    case SHT_GETCUR:
        if (lp)
            *reinterpret_cast<int32_t*>(lp) = word(h, kCurrent);
        return 1;
    case SHT_DELETE:
        if (lp)
            delete_sheet(h, *reinterpret_cast<const int32_t*>(lp));
        return 1;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

BOOL register_sheet(HINSTANCE hinstCurrent)
{
    return vxk_wnd::register_class(hinstCurrent, "sheetwindow", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, sheet_proc, 12,
                                   vxk_wnd::light_grey());
}
