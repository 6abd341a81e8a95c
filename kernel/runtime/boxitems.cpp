// The 18 item types of module boxes: how each is drawn into the box's back buffer from its data
// record, and which sub-field a point of it hits.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/managers.h"
#include "runtime/swatch.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/output.h"
#include "vxk/services.h"
#include "vxk/ted.h"
#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/rect.h"

namespace {

constexpr int kArrow = 17;      // height of a scroll arrow
constexpr int kBarWidth = 13;   // of a list's scroll bar
constexpr int kFieldH = 21;     // of an edit field
constexpr size_t kTextMax = 255;

constexpr std::array<int, 8> line_pos = {6, 19, 33, 47, 61, 75, 89, 102};
constexpr std::array<int, 6> end_draw_pos = {0, 18, 36, 56, 74, 91};
constexpr std::array<int, 6> end_draw_w = {16, 16, 18, 16, 16, 18};
constexpr std::array<int, 6> end_hit_pos = {7, 26, 45, 64, 82, 100};
constexpr std::array<int, 7> chr_rows = {3, 48, 93, 138, 183, 228, 273};
constexpr std::array<int, 3> cell_x = {28, 46, 64};
constexpr std::array<int, 3> cell_y = {53, 71, 89};

// Row height of the font list drawn last; the font list's clicks are rows of it.
int txtHeight = 0;

bool inside(int px, int py, int x, int y, int w, int h) { return px >= x && px < x + w && py >= y && py < y + h; }

RECT rect(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

// ---- texts ----

// What a text field shows: its text, or for numbers (validation '6'..'9') its text laid into
// the template's places from the right, the places left over blank; leading blanks dropped.
std::string field_text(const ETD& e)
{
    const TED* t = e.pted;
    if (!t || !t->ptext)
        return {};
    const std::string text(t->ptext, strnlen(t->ptext, kTextMax));
    std::string s;
    if (t->pvalid && t->pvalid[0] >= '6' && t->pvalid[0] <= '9' && t->ptmplt) {
        s.assign(t->ptmplt, strnlen(t->ptmplt, kTextMax));
        size_t k = text.size();
        for (size_t i = s.size(); i-- > 0;)
            if (s[i] == '_')
                s[i] = k > 0 ? text[--k] : ' ';
    } else {
        s = text;
    }
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

// One line of text in r, vertically centred, transparent; a right-aligned text that does not fit
// is drawn from the left so that its start shows.
void draw_text(HDC hdc, const std::string& s, RECT r, UINT align, HFONT font, COLORREF colour = RGB(0, 0, 0))
{
    HGDIOBJ old = SelectObject(hdc, font);
    SetTextColor(hdc, colour);
    SetBkMode(hdc, TRANSPARENT);
    if (align == DT_RIGHT) {
        SIZE ext{};
        GetTextExtentPoint32A(hdc, s.c_str(), int(s.size()), &ext);
        if (ext.cx > r.right - r.left)
            align = DT_LEFT;
    }
    DrawTextA(hdc, s.c_str(), int(s.size()), &r, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
}

// A white field with a black outline and its text.
void boxed_field(HDC hdc, RECT r, const ETD& e, UINT align)
{
    HGDIOBJ ob = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ op = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    draw_text(hdc, field_text(e), RECT{r.left + 2, r.top + 1, r.right - 3, r.bottom - 1}, align, mbw_textfont());
}

// A row drawn highlighted: black, the text on it white.
void highlight(HDC hdc, RECT r) { PatBlt(hdc, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS); }

void outline(HDC hdc, RECT r)
{
    HGDIOBJ ob = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    HGDIOBJ op = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
}

void line(HDC hdc, int x0, int y0, int x1, int y1)
{
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
}

// ---- scroll bars ----

RECT list_bar(const _MITEM* d) { return rect(d->x + 1, d->y + 1, kBarWidth, d->h - 2); }

// Records the list's scroll state and draws its slider (arrows and track are the background's).
void draw_bar(HDC hdc, SLD* sld, RECT bar)
{
    mbw_scroll(sld, &bar);
    const RECT s = mbw_slider(sld, &bar);
    HGDIOBJ ob = SelectObject(hdc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(hdc, s.left, s.top, s.right, s.bottom);
    SelectObject(hdc, ob);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ op = SelectObject(hdc, white);
    line(hdc, s.left + 1, s.bottom - 2, s.left + 1, s.top + 1);
    LineTo(hdc, s.right - 1, s.top + 1);
    SelectObject(hdc, grey);
    for (int i = 1; i <= 2; ++i) {
        line(hdc, s.left + i, s.bottom - 1 - i, s.right - i, s.bottom - 1 - i);
        line(hdc, s.right - 1 - i, s.top + i, s.right - 1 - i, s.bottom - i);
    }
    SelectObject(hdc, op);
    DeleteObject(white);
    DeleteObject(grey);
}

// Up, down, the slider or a page above or below it; false outside the bar. The slider stands
// where the list drawn last put it.
bool bar_field(RECT bar, int px, int py, int16_t* psub)
{
    if (!inside(px, py, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top))
        return false;
    const int dy = py - bar.top;
    SLD sld{};
    RECT drawn{};
    mbw_lastscroll(&sld, &drawn);
    const RECT s = mbw_slider(&sld, &bar);
    if (dy < kArrow)
        *psub = MBS_UP;
    else if (dy > bar.bottom - bar.top - kArrow)
        *psub = MBS_DOWN;
    else if (py >= s.top && py < s.bottom)
        *psub = MBS_SLIDER;
    else
        *psub = py >= s.top ? MBS_PAGEDOWN : MBS_PAGEUP;
    return true;
}

template <class T>
T* data_of(MB_DRAWREC* p)
{
    return static_cast<T*>(p->pdata);
}

// Copies a rectangle of the box's selected look onto the background.
void selected_look(MB_DRAWREC* p, int x, int y, int w, int h) { DrawBitmapExt(p->hdc, p->hsel, x, y, x, y, w, h); }

// ---- the types ----

int16_t draw_icon(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    RECT item = rect(d->x, d->y, d->w, d->h), common;
    if (IntersectRect(&common, &item, &p->clip) && (p->icmask & (1u << (d->misc & 31))))
        selected_look(p, d->x, d->y, d->w, d->h);
    return 1;
}

int16_t sub_icon(const _MITEM* d, int16_t, int16_t, int16_t* psub)
{
    *psub = d->misc;
    return 1;
}

int16_t draw_bmpname(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    if (auto* r = data_of<MB_BMPNAME>(p))
        boxed_field(p->hdc, rect(d->x, d->y, d->w, d->h), r->t, DT_LEFT);
    return 1;
}

int16_t sub_zero(const _MITEM*, int16_t, int16_t, int16_t* psub)
{
    *psub = 0;
    return 1;
}

// An edit field of width k with its text t, and the unit or label m beside it.
void field_and_unit(MB_DRAWREC* p, const ETD& t, const ETD& m, int k, RECT unit)
{
    const _MITEM* d = p->pdef;
    boxed_field(p->hdc, rect(d->x, d->y, k, kFieldH), t, DT_RIGHT);
    draw_text(p->hdc, field_text(m), unit, DT_LEFT, mbw_textfont());
}

// 0 in the field (at most limit pixels right of the item's left edge), else 1.
int16_t field_or_unit(const _MITEM* d, int16_t x, int limit, int16_t* psub)
{
    *psub = x - d->x <= limit ? 0 : 1;
    return 1;
}

int16_t draw_bedit(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    if (auto* r = data_of<MB_BEDIT>(p))
        field_and_unit(p, r->t, r->m, 50, rect(d->x + 52, d->y, d->w - 52, kFieldH));
    return 1;
}

int16_t sub_edit48(const _MITEM* d, int16_t x, int16_t, int16_t* psub) { return field_or_unit(d, x, 48, psub); }

int16_t draw_clip(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_CLIP>(p);
    if (!r)
        return 1;
    draw_bar(p->hdc, &r->sld, list_bar(d));
    if (r->sel != -1) {
        // Two pixels wide: a single line runs along the list's own border and marks nothing.
        const RECT row = rect(17, d->y + 36 * r->sel, 92, 36);
        outline(p->hdc, row);
        outline(p->hdc, RECT{row.left + 1, row.top + 1, row.right - 1, row.bottom - 1});
    }
    return 1;
}

int16_t sub_clip(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    if (x - d->x < 16)
        return bar_field(list_bar(d), x, y, psub) ? 1 : 0;
    *psub = int16_t((y - d->y) / 37 + 3);
    return 1;
}

int16_t draw_chrtab(MB_DRAWREC* p)
{
    if (auto* r = data_of<MB_CHRTAB>(p))
        draw_bar(p->hdc, &r->sld, list_bar(p->pdef));
    return 1;
}

int16_t sub_chrtab(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    if (bar_field(list_bar(d), x, y, psub))
        return 1;
    const int dx = x - d->x, dy = y - d->y;
    for (size_t r = 0; r + 1 < chr_rows.size(); ++r) {
        if (dy <= chr_rows[r] || dy >= chr_rows[r + 1])
            continue;
        if (dx > 13 && dx < 59)
            *psub = int16_t(2 * r + 3);
        else if (dx > 59)
            *psub = int16_t(2 * r + 4);
        else
            return 0;
        return 1;
    }
    return 0;
}

int16_t draw_tedith(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    if (auto* r = data_of<MB_TEDITH>(p))
        field_and_unit(p, r->t, r->m, 48, rect(d->x + 50, d->y, 17, kFieldH));
    return 1;
}

int16_t sub_tedith(const _MITEM* d, int16_t x, int16_t, int16_t* psub)
{
    return field_or_unit(d, x, d->misc ? d->misc : 48, psub);
}

int16_t draw_tedit(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    const int k = d->misc ? d->misc : 48;
    if (auto* r = data_of<MB_TEDIT>(p))
        field_and_unit(p, r->t, r->m, k, rect(d->x + k + 2, d->y, 17, kFieldH));
    return 1;
}

int16_t draw_medit(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    const int k = d->misc ? d->misc : 50;
    if (auto* r = data_of<MB_MEDIT>(p))
        field_and_unit(p, r->t, r->m, k, rect(d->x + k + 2, d->y, d->w - k - 2, kFieldH));
    return 1;
}

// The face `name` in a height that lets the whole name fit `width` (from the list's height down to
// two thirds of it); a name still too wide loses letters before its last word, the style ("Bold"),
// which stays in view. Null when no font could be made.
HFONT fitting_face(HDC hdc, const char* name, int height, int width, std::string* shown)
{
    const auto make = [&](int h) {
        return CreateFontA(h, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, name);
    };
    const auto width_of = [&](HFONT f, const std::string& s) {
        HGDIOBJ old = SelectObject(hdc, f);
        SIZE sz{};
        GetTextExtentPoint32A(hdc, s.c_str(), int(s.size()), &sz);
        SelectObject(hdc, old);
        return int(sz.cx);
    };
    *shown = name;
    HFONT f = make(height);
    for (int h = height - 1; f && h >= height * 2 / 3 && width_of(f, *shown) > width; --h) {
        DeleteObject(f);
        f = make(h);
    }
    const size_t last = shown->rfind(' ');
    if (!f || last == std::string::npos || last == 0)
        return f;
    const std::string family = shown->substr(0, last), style = shown->substr(last);
    for (size_t keep = family.size(); keep > 1 && width_of(f, *shown) > width; --keep)
        *shown = family.substr(0, keep - 1) + "\x85" + style;
    return f;
}

// The fonts of the current document, each name in its own typeface. A list without rows (a
// module that gives none) shows no names.
int16_t draw_font(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_FONT>(p);
    if (!r)
        return 1;
    draw_bar(p->hdc, &r->sld, list_bar(d));
    txtHeight = r->sld.nobj > 0 ? 220 / r->sld.nobj : 0;
    if (txtHeight == 0)
        return 1;
    HDC hdc = p->hdc;
    HGDIOBJ old = SelectObject(hdc, mbw_textfont());
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    SelectObject(hdc, old);
    uint32_t n = 0;
    if (dom_nfonts(0, &n) < 0)
        return 1;
    for (int32_t row = 0; row < r->sld.nobj && r->sld.slindex >= 0 && uint32_t(r->sld.slindex + row) < n; ++row) {
        char name[kTextMax + 1] = "";
        char file[260] = "";
        if (dom_fntname(0, uint32_t(r->sld.slindex + row), name, file) < 0)
            break;
        const RECT rr = rect(d->x + 17, d->y + row * txtHeight, d->w - 17, txtHeight);
        const bool hi = row == r->sel;
        if (hi)
            highlight(hdc, rr);
        std::string shown = name;
        HFONT own = fitting_face(hdc, name, tm.tmHeight, rr.right - rr.left - 2, &shown);
        draw_text(hdc, shown, rr, DT_LEFT, own ? own : mbw_textfont(), hi ? RGB(255, 255, 255) : RGB(0, 0, 0));
        if (own)
            DeleteObject(own);
    }
    return 1;
}

int16_t sub_font(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    if (bar_field(list_bar(d), x, y, psub))
        return 1;
    if (x - d->x < 17 || txtHeight <= 0)
        return 0;
    *psub = int16_t((y - d->y) / txtHeight + 3);
    return 1;
}

int16_t draw_fntsize(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_FNTSIZE>(p);
    for (int row = 0; r && row < 7; ++row) {
        const int y = d->y + 21 * row;
        draw_text(p->hdc, field_text(r->t[2 * row]), rect(d->x, y, 47, 19), DT_RIGHT, mbw_textfont());
        draw_text(p->hdc, field_text(r->t[2 * row + 1]), rect(d->x + d->w / 2, y, 47, 19), DT_RIGHT, mbw_textfont());
    }
    return 1;
}

int16_t sub_fntsize(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    *psub = int16_t(2 * ((y - d->y) / 21) + (x - d->x > d->w / 2 ? 1 : 0));
    return 1;
}

int16_t draw_teff(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_TEFF>(p);
    for (int i = 0; r && i < 8; ++i)
        if (r->mask & (1u << i))
            selected_look(p, d->x, d->y + 16 * i, 16, 16);
    return 1;
}

int16_t sub_teff(const _MITEM* d, int16_t, int16_t y, int16_t* psub)
{
    *psub = int16_t((y - d->y) / 16);
    return 1;
}

int16_t draw_macro(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_MACRO>(p);
    if (!r)
        return 1;
    draw_bar(p->hdc, &r->sld, list_bar(d));
    const int rows = std::clamp<int32_t>(r->sld.nentry, 0, 19);
    for (int i = 0; i < rows; ++i) {
        const int y = d->y + 2 + 9 * i;
        const bool hi = i == r->sel;
        if (hi)
            highlight(p->hdc, rect(d->x + 18, y, 88, 9));
        // As in the colour list: the free pixel of the list font's cell stands above the capitals,
        // so that the first row's letters keep clear of the highlight's and the list's top.
        draw_text(p->hdc, field_text(r->t[i]), rect(d->x + 19, y, d->w - 19, 9), DT_LEFT, mbw_listfont(),
                  hi ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
    return 1;
}

int16_t sub_macro(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    if (bar_field(list_bar(d), x, y, psub))
        return 1;
    const int dx = x - d->x;
    if (dx < 18 || dx >= d->w)
        return 0;
    const int row = (y - d->y - 2) / 9;
    if (row >= 18)
        return 0;
    *psub = int16_t(row + 3);
    return 1;
}

// ---- the colour list ----

// The swatch of no colour: an empty box with two short strokes.
void no_colour(HDC hdc, int x, int y)
{
    outline(hdc, rect(x, y, 9, 7));
    HGDIOBJ op = SelectObject(hdc, GetStockObject(BLACK_PEN));
    line(hdc, x + 2, y + 5, x + 5, y + 2);
    line(hdc, x + 4, y + 5, x + 7, y + 2);
    SelectObject(hdc, op);
}

// A swatch drawn by the vector output into the box, on the screen's raster.
void list_swatch(HDC hdc, int x, int y, RDEF c)
{
    ORD ord{};
    if (const ORD* std = ord_std())
        ord = *std;
    ord._sys.hdc = hdc;
    draw_swatch(&ord, x, y, 9, 7, c);
}

void colour_swatch(HDC hdc, int x, int y, const RDEF& c)
{
    if (c.spec == 0) {
        HBRUSH b = CreateSolidBrush(RGB(c.red, c.green, c.blue));
        RECT r = rect(x, y, 9, 7);
        FillRect(hdc, &r, b);
        DeleteObject(b);
    } else if (c.spec == 1) {
        list_swatch(hdc, x, y, c);
    } else {
        no_colour(hdc, x, y);
    }
}

// At most 16 rows of the list besides the user colour and "TRANSPARENT": the record has 18.
constexpr int kColourRows = 16;

int16_t draw_color(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_COLOR>(p);
    if (!r)
        return 1;
    r->sld.nobj = std::clamp(d->h / 8 - 2, 0, kColourRows);
    draw_bar(p->hdc, &r->sld, rect(d->x + 1, d->y + 9, kBarWidth, d->h - 10));
    uint32_t ncol = 0;
    dom_ncolor(0, &ncol);
    const int rows = std::clamp<int32_t>(std::min(r->sld.nentry, r->sld.nobj), 0, kColourRows) + 2;
    for (int i = 0; i < rows; ++i) {
        const int y = d->y + 8 * i;
        const bool hi = i == r->sel;
        if (hi)
            highlight(p->hdc, rect(d->x + 28, y, 78, 8));
        const std::string label = i == 1 ? "TRANSPARENT" : field_text(r->t[i]);
        // The list font's capitals take 7 of the row's 8 pixels: the free one stands above them,
        // so that the first row's letters keep clear of the list's edge and each row's of the
        // highlight above it (a pixel higher, they lost their top to either).
        draw_text(p->hdc, label, rect(d->x + 29, y + 1, d->w - 29, 8), DT_LEFT, mbw_listfont(),
                  hi ? RGB(255, 255, 255) : RGB(0, 0, 0));
        if (i == 0) {
            colour_swatch(p->hdc, d->x + 18, y + 1, r->col[0]);
        } else if (i == 1) {
            no_colour(p->hdc, d->x + 18, y + 1);
        } else {
            const int64_t entry = int64_t(r->sld.slindex) + i - 2;
            if (entry >= 0 && entry < int64_t(ncol))
                list_swatch(p->hdc, d->x + 18, y + 1, list_colour(uint32_t(entry)));
        }
    }
    return 1;
}

int16_t sub_color(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    if (inside(x, y, d->x, d->y + 2, 15, 6)) {
        *psub = 3;
        return 1;
    }
    if (bar_field(rect(d->x + 1, d->y + 10, kBarWidth, d->h - 11), x, y, psub))
        return 1;
    const int dx = x - d->x, row = (y - d->y) / 8;
    if (row >= 18)
        return 0;
    if (dx >= 18 && dx <= 27)
        *psub = int16_t(4 + row);
    else if (dx >= 29)
        *psub = int16_t(22 + row);
    else
        return 0;
    return 1;
}

// ---- edit rows, lines, line ends, shadow ----

int16_t draw_sedit(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_SEDIT>(p);
    if (!r)
        return 1;
    const ETD* rows[3][2] = {{&r->t0, &r->m0}, {&r->t1, &r->m1}, {&r->t2, &r->m2}};
    for (int i = 0; i < 3; ++i) {
        const int y = d->y + 26 * i;
        boxed_field(p->hdc, rect(d->x, y, 48, kFieldH), *rows[i][0], DT_RIGHT);
        draw_text(p->hdc, field_text(*rows[i][1]), rect(d->x + 50, y, 25, kFieldH), DT_LEFT, mbw_textfont());
    }
    return 1;
}

int16_t sub_sedit(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    *psub = int16_t(2 * ((y - d->y) / 26) + (x - d->x >= 41 ? 1 : 0));
    return 1;
}

int16_t draw_ledit(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    const int k = d->misc ? d->misc : 40;
    if (auto* r = data_of<MB_LEDIT>(p))
        field_and_unit(p, r->t, r->m, k, rect(d->x + k + 2, d->y, d->w - 42, kFieldH));
    return 1;
}

int16_t sub_ledit(const _MITEM* d, int16_t x, int16_t, int16_t* psub)
{
    return field_or_unit(d, x, d->misc ? d->misc : 40, psub);
}

int16_t draw_line(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_LINE>(p);
    if (!r)
        return 1;
    if (r->wsel >= 0 && size_t(r->wsel) < line_pos.size())
        outline(p->hdc, RECT{line_pos[size_t(r->wsel)] - 4, d->y + 2, line_pos[size_t(r->wsel)] + 4, d->y + 28});
    if (r->ssel >= 0 && size_t(r->ssel) < line_pos.size())
        outline(p->hdc, RECT{line_pos[size_t(r->ssel)] - 4, d->y + 30, line_pos[size_t(r->ssel)] + 4, d->y + 56});
    return 1;
}

// The first position less than limit pixels from dx, or -1.
template <size_t N>
int near_position(const std::array<int, N>& positions, int dx, int limit)
{
    for (size_t i = 0; i < N; ++i)
        if (std::abs(positions[i] - dx) < limit)
            return int(i);
    return -1;
}

int16_t sub_line(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    const int i = near_position(line_pos, x - d->x, 5);
    if (i < 0)
        return 0;
    *psub = int16_t(y - d->y < 25 ? i : i + 8);
    return 1;
}

int16_t draw_lends(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_LENDS>(p);
    if (!r)
        return 1;
    auto picture = [&](int i) {
        if (i >= 0 && size_t(i) < end_draw_pos.size())
            selected_look(p, d->x + end_draw_pos[size_t(i)], d->y, end_draw_w[size_t(i)], 26);
    };
    if (r->ssel != -1)
        picture(r->ssel);
    if (r->esel != -1)
        picture(3 + r->esel);
    return 1;
}

int16_t sub_lends(const _MITEM* d, int16_t x, int16_t, int16_t* psub)
{
    const int i = near_position(end_hit_pos, x - d->x, 9);
    if (i < 0)
        return 0;
    *psub = int16_t(i);
    return 1;
}

int16_t draw_shadow(MB_DRAWREC* p)
{
    const _MITEM* d = p->pdef;
    auto* r = data_of<MB_SHADOW>(p);
    if (!r)
        return 1;
    if (r->sel >= 0 && r->sel < 9)
        outline(p->hdc, rect(d->x + cell_x[size_t(r->sel % 3)] - 3, d->y + cell_y[size_t(r->sel / 3)] - 3, 19, 19));
    const int x = d->x, y = d->y;
    draw_text(p->hdc, "X:", rect(x + 1, y, 15, 22), DT_LEFT, mbw_textfont());
    boxed_field(p->hdc, rect(x + 16, y, 50, 22), r->tx, DT_RIGHT);
    draw_text(p->hdc, field_text(r->mx), rect(x + 68, y, 38, 22), DT_LEFT, mbw_textfont());
    draw_text(p->hdc, "Y:", rect(x + 1, y + 24, 15, 22), DT_LEFT, mbw_textfont());
    boxed_field(p->hdc, rect(x + 16, y + 24, 50, 22), r->ty, DT_RIGHT);
    draw_text(p->hdc, field_text(r->my), rect(x + 68, y + 24, 38, 22), DT_LEFT, mbw_textfont());
    return 1;
}

int16_t sub_shadow(const _MITEM* d, int16_t x, int16_t y, int16_t* psub)
{
    for (size_t r = 0; r < cell_y.size(); ++r)
        for (size_t c = 0; c < cell_x.size(); ++c)
            if (inside(x, y, d->x + cell_x[c], d->y + cell_y[r], 14, 14)) {
                *psub = int16_t(3 * r + c);
                return 1;
            }
    struct Field {
        int x, y, w, h;
        int16_t sub;
    };
    constexpr Field fields[] = {{16, 0, 50, 24, 9}, {16, 26, 50, 24, 11}, {68, 2, 38, 20, 10}, {68, 28, 38, 20, 12}};
    for (const Field& f : fields)
        if (inside(x, y, d->x + f.x, d->y + f.y, f.w, f.h)) {
            *psub = f.sub;
            return 1;
        }
    return 0;
}

template <class T>
constexpr VMTT entry(MBT_DRAW draw, MBT_SUBF subf, uint16_t defsize = sizeof(_MITEM))
{
    return VMTT{defsize, sizeof(T), alignof(T), draw, subf};
}

const VMTT vmtt[MB_NTYPES] = {
    {sizeof(_MITEM), 0, 1, draw_icon, sub_icon},
    entry<MB_BMPNAME>(draw_bmpname, sub_zero),
    entry<MB_BEDIT>(draw_bedit, sub_edit48),
    entry<MB_CLIP>(draw_clip, sub_clip),
    entry<MB_CHRTAB>(draw_chrtab, sub_chrtab),
    entry<MB_TEDITH>(draw_tedith, sub_tedith),
    entry<MB_TEDIT>(draw_tedit, sub_edit48),
    entry<MB_MEDIT>(draw_medit, sub_edit48),
    entry<MB_FONT>(draw_font, sub_font),
    entry<MB_FNTSIZE>(draw_fntsize, sub_fntsize),
    entry<MB_TEFF>(draw_teff, sub_teff),
    entry<MB_MACRO>(draw_macro, sub_macro),
    entry<MB_COLOR>(draw_color, sub_color),
    entry<MB_SEDIT>(draw_sedit, sub_sedit),
    entry<MB_LEDIT>(draw_ledit, sub_ledit),
    entry<MB_LINE>(draw_line, sub_line, sizeof(_MITEM15)),
    entry<MB_LENDS>(draw_lends, sub_lends),
    entry<MB_SHADOW>(draw_shadow, sub_shadow),
};

}  // namespace

const VMTT* mbi_type(int16_t type) { return type >= 0 && type < MB_NTYPES ? &vmtt[type] : nullptr; }
