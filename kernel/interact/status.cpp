// The status bar: the help text on the left, a row of text and percentage fields on the right.

#include "vxk/status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "interact/wndkit.h"
#include "vxwin/input.h"
#include "vxwin/strings.h"
#include "vxwin/window.h"

using vxk_wnd::Locked;

namespace {

// One field of the list, in list order: the first is the rightmost.
struct STAFLD {
    uint16_t type;
    uint16_t id;     // 1 and up; 0 names the text area
    uint16_t width;  // pixels
    uint16_t value;  // text field: a global atom (0 none); meter: the percentage, 0 draws no bar
};
// The records are shifted with memmove and sized by list_bytes(), so a member that changes the
// size also changes the block's layout.
static_assert(sizeof(STAFLD) == 8);

// The field block: a 32-bit count, then the records.
struct FieldList {
    int32_t count;
    STAFLD* fields() { return reinterpret_cast<STAFLD*>(this + 1); }
};
static_assert(sizeof(FieldList) == 4);

// Offsets of two 32-bit window words; registerStatus() passes 8 for them, so another word needs a
// larger figure there.
constexpr int kFlagWord = 0;   // help text shown
constexpr int kBlockWord = 4;  // the field block
constexpr int kMaxText = 255;  // characters of an atom

// Set in WM_CREATE and cleared in WM_DESTROY; the sta_ functions reach the bar through
// status_bar(), which also rejects a handle that is no longer a window.
HWND hwndStatus = nullptr;

// The header plus n records: 4 bytes for an empty list, 28 for three fields.
SIZE_T list_bytes(int32_t n) { return sizeof(FieldList) + SIZE_T(n) * sizeof(STAFLD); }

HLOCAL field_block(HWND h) { return vxk_wnd::window_block(h, kBlockWord); }

HWND status_bar() { return hwndStatus && IsWindow(hwndStatus) ? hwndStatus : nullptr; }

// Gives the index in the list, not the id, or -1. The index holds only until a field is added or
// released, so callers look it up and use it under one lock.
int find(FieldList* list, uint16_t id)
{
    for (int i = 0; i < list->count; ++i)
        if (list->fields()[i].id == id)
            return i;
    return -1;
}

// The rectangle of field id by the layout walk (id 0: the text area that remains on the left).
bool field_rect(HWND h, FieldList* list, uint16_t id, RECT* out)
{
    // Positions are not stored but added up from the right edge on each call. In a client area of
    // 400 by 20 with fields 60 and 100 wide, the first spans x 332 to 392, the second 230 to 330,
    // and the text area keeps 8 to 228.
    RECT work;
    GetClientRect(h, &work);
    InflateRect(&work, -8, -2);
    int x = work.right;
    const int n = list ? list->count : 0;
    for (int i = 0; i < n; ++i) {
        const STAFLD& f = list->fields()[i];
        if (f.id == id && id != 0) {
            SetRect(out, x - f.width, work.top, x, work.bottom);
            return true;
        }
        x -= f.width + 2;
    }
    if (id != 0)
        return false;
    // When the fields use up the width, the right side is held at the left one; the rectangle is
    // then empty and draw_text_area() skips it.
    SetRect(out, work.left, work.top, std::max<int>(x, work.left), work.bottom);
    return true;
}

void sunken(HDC hdc, const RECT& r)
{
    FillRect(hdc, &r, vxk_wnd::light_grey());
    vxk_wnd::edge3d(hdc, r, vxk_wnd::kGrey, vxk_wnd::kWhite);
}

void draw_text(HDC hdc, RECT r, int dx, const char* text, UINT align)
{
    InflateRect(&r, -dx, -1);
    DrawTextA(hdc, text, -1, &r, align | DT_VCENTER | DT_SINGLELINE);
}

void draw_field(HDC hdc, const RECT& r, const STAFLD& f)
{
    sunken(hdc, r);
    if (f.type == STA_TEXT) {
        char text[kMaxText + 1] = "";
        if (f.value)
            GlobalGetAtomName(f.value, text, sizeof text);
        draw_text(hdc, r, 2, text, DT_LEFT);
    } else if (f.value) {
        RECT m = r;
        InflateRect(&m, -1, -1);
        RECT bar = m;
        // Multiplied before dividing, so small percentages are not rounded away: an inner width of
        // 98 at 50 gives a bar of 49 pixels.
        bar.right = m.left + (m.right - m.left) * f.value / 100;
        FillRect(hdc, &bar, vxk_wnd::light_grey());
        vxk_wnd::edge3d(hdc, bar, vxk_wnd::kWhite, vxk_wnd::kGrey);
        // Enough for any 16-bit value: "65535%" and its terminator take seven bytes.
        char pct[8];
        std::snprintf(pct, sizeof pct, "%d%%", f.value);
        DrawTextA(hdc, pct, -1, &m, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void draw_text_area(HWND h, HDC hdc, const RECT& r)
{
    if (IsRectEmpty(&r))
        return;
    sunken(hdc, r);
    // With the help text switched off the sunken area is still drawn, just empty.
    if (!GetWindowLongA(h, kFlagWord))
        return;
    // The extra character is room for the terminator, which GetWindowTextA counts in its size
    // argument.
    std::string text(size_t(GetWindowTextLengthA(h)) + 1, '\0');
    GetWindowTextA(h, text.data(), int(text.size()));
    draw_text(hdc, r, 3, text.c_str(), DT_LEFT);
}

// Draws the whole bar (id -1) or one field (0 the text area) with the bar's font.
void draw(HWND h, HDC hdc, int id)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(hdc, &tm);
    HFONT font = vxk_wnd::ui_font(tm.tmHeight, FW_NORMAL);
    HGDIOBJ oldfont = SelectObject(hdc, font);
    const int oldmode = SetBkMode(hdc, TRANSPARENT);
    // Stays locked until drawing ends, because the loop reads the records in place. The list may
    // be null; then just the background and the text area are drawn.
    Locked<FieldList> list(field_block(h));
    RECT r;
    if (id < 0) {
        GetClientRect(h, &r);
        FillRect(hdc, &r, vxk_wnd::light_grey());
        vxk_wnd::edge3d(hdc, r, vxk_wnd::kWhite, vxk_wnd::kGrey);
        for (int i = 0; list && i < list->count; ++i)
            if (field_rect(h, list.get(), list->fields()[i].id, &r))
                draw_field(hdc, r, list->fields()[i]);
        field_rect(h, list.get(), 0, &r);
        draw_text_area(h, hdc, r);
    } else if (id == 0) {
        field_rect(h, list.get(), 0, &r);
        draw_text_area(h, hdc, r);
    } else if (int i = list ? find(list.get(), uint16_t(id)) : -1; i >= 0 && field_rect(h, list.get(), uint16_t(id), &r)) {
        draw_field(hdc, r, list->fields()[i]);
    }
    SetBkMode(hdc, oldmode);
    // The font has to be out of the device context before it is deleted.
    SelectObject(hdc, oldfont);
    DeleteObject(font);
}

// Progress shows while the caller works without taking messages: draw at once.
void redraw(HWND h, int id)
{
    if (HDC hdc = GetDC(h)) {
        draw(h, hdc, id);
        ReleaseDC(h, hdc);
    }
}

// Global atoms outlive the window, so they must be given back before the block that holds their
// numbers is freed.
void release_texts(FieldList* list)
{
    for (int i = 0; i < list->count; ++i) {
        STAFLD& f = list->fields()[i];
        if (f.type == STA_TEXT && f.value)
            GlobalDeleteAtom(f.value);
        f.value = 0;
    }
}

LRESULT CALLBACK status_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        // Returning -1 makes the creation of the window fail, and hwndStatus is left as it was.
        if (!vxk_wnd::attach_block(h, kBlockWord, list_bytes(0)))
            return -1;
        SetWindowLongA(h, kFlagWord, 1);
        hwndStatus = h;
        return 0;
    case WM_DESTROY:
        if (Locked<FieldList> list(field_block(h)); list)
            release_texts(list.get());
        vxk_wnd::free_block(h, kBlockWord);
        if (hwndStatus == h)
            hwndStatus = nullptr;
        return 0;
    case WM_PAINT:
        vxk_wnd::paint_window(h, [](HWND w, HDC hdc) { draw(w, hdc, -1); });
        return 0;
    case WM_SETTEXT: {
        const char* text = lp ? reinterpret_cast<const char*>(lp) : "";
        std::string old(size_t(GetWindowTextLengthA(h)) + 1, '\0');
        // Cut to the length actually read, otherwise the terminator would count as a character and
        // the comparison below would never match.
        old.resize(size_t(GetWindowTextA(h, old.data(), int(old.size()))));
        if (old == text)
            return TRUE;
        // The default procedure stores the text first, since redraw() reads it back from the
        // window.
        const LRESULT r = DefWindowProcA(h, msg, wp, lp);
        if (GetWindowLongA(h, kFlagWord))
            redraw(h, 0);
        return r;
    }
    case WM_MOUSEMOVE:
        HT_show("");
        SC_set(0);
        return 0;
    case STA_HELPTEXT: {
        // Reduced to 0 or 1 like the stored flag, so that repeating any nonzero wp causes no
        // redraw.
        const LONG_PTR on = wp != 0;
        if (GetWindowLongA(h, kFlagWord) != on) {
            SetWindowLongA(h, kFlagWord, on);
            redraw(h, -1);
        }
        return 0;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

int32_t sta_alloc(int16_t type, int16_t width, int16_t left, int16_t* pid)
{
    HWND bar = status_bar();
    HLOCAL hb = bar ? field_block(bar) : nullptr;
    if (!hb)
        return STA_ENOBAR;
    if (type != STA_TEXT && type != STA_METER)
        return -20;
    int32_t n = 0;
    uint16_t id = 1;
    {
        Locked<FieldList> list(hb);
        if (!list)
            return STA_ENOBAR;
        n = list->count;
        // One above the highest id in use: 1, 2 and 5 give 6. A gap is not refilled, but the
        // highest id can come back after its field is released.
        for (int i = 0; i < n; ++i)
            id = std::max<uint16_t>(id, uint16_t(list->fields()[i].id + 1));
    }
    // Resized with the lock released, and the handle is fetched again afterwards, as the block may
    // have been replaced.
    if (!vxk_wnd::resize_block(bar, kBlockWord, list_bytes(n + 1)))
        return -4;
    {
        Locked<FieldList> list(field_block(bar));
        if (!list)
            return STA_ENOBAR;
        STAFLD* f = list->fields();
        // A nonzero left appends the field, placing it leftmost beside the text area; 0 inserts it
        // at the right edge and shifts the others left.
        const int at = left ? n : 0;
        std::memmove(f + at + 1, f + at, size_t(n - at) * sizeof *f);
        f[at] = STAFLD{uint16_t(type), id, uint16_t(std::max<int16_t>(width, 0)), 0};
        list->count = n + 1;
    }
    if (pid)
        *pid = int16_t(id);
    redraw(bar, -1);
    return 0;
}

int32_t sta_rel(int16_t id)
{
    HWND bar = status_bar();
    HLOCAL hb = bar ? field_block(bar) : nullptr;
    if (!hb)
        return STA_ENOBAR;
    int32_t n = 0;
    {
        Locked<FieldList> list(hb);
        const int i = list ? find(list.get(), uint16_t(id)) : -1;
        if (i < 0)
            return STA_ENOFIELD;
        STAFLD* f = list->fields();
        if (f[i].type == STA_TEXT && f[i].value)
            GlobalDeleteAtom(f[i].value);
        // Lowered first, so that n - i is the number of records behind the removed one: with four
        // fields and i = 1, two move up.
        n = --list->count;
        std::memmove(f + i, f + i + 1, size_t(n - i) * sizeof *f);
    }
    vxk_wnd::resize_block(bar, kBlockWord, list_bytes(n));  // else it keeps its size
    redraw(bar, -1);
    return 0;
}

namespace {

// Field id in the locked list: STA_ENOFIELD when the list or the field is missing, STA_ETYPE when
// it is of another type, else 0 with *pf set.
int32_t field_of(int16_t id, uint16_t type, Locked<FieldList>* list, STAFLD** pf)
{
    if (!*list)
        return STA_ENOFIELD;
    const int i = find(list->get(), uint16_t(id));
    if (i < 0)
        return STA_ENOFIELD;
    *pf = &(*list)->fields()[i];
    // The pointer goes into the locked block, so the caller may use it only while its Locked
    // object lives.
    return (*pf)->type == type ? 0 : STA_ETYPE;
}

}  // namespace

int32_t sta_meter(int16_t id, int16_t pct)
{
    HWND bar = status_bar();
    if (!bar)
        return STA_ENOFIELD;
    // Limited to 0 to 100, which keeps the bar inside its field. At 0 the field shows neither bar
    // nor figure.
    const uint16_t value = pct > 99 ? 100 : pct < 0 ? 0 : uint16_t(pct);
    {
        Locked<FieldList> list(field_block(bar));
        STAFLD* f = nullptr;
        if (int32_t r = field_of(id, STA_METER, &list, &f); r < 0)
            return r;
        // Callers may report progress as often as they like; an unchanged percentage costs no
        // drawing.
        if (f->value == value)
            return 0;
        f->value = value;
    }
    redraw(bar, id);
    return 0;
}

int32_t sta_text(int16_t id, const char* text)
{
    HWND bar = status_bar();
    if (!bar)
        return STA_ENOFIELD;
    {
        Locked<FieldList> list(field_block(bar));
        STAFLD* f = nullptr;
        if (int32_t r = field_of(id, STA_TEXT, &list, &f); r < 0)
            return r;
        if (f->value)
            GlobalDeleteAtom(f->value);
        // Null counts as empty text. The cut keeps the string within what an atom can hold and
        // what draw_field() reads back.
        const std::string cut(text ? text : "", 0, kMaxText);
        f->value = cut.empty() ? 0 : GlobalAddAtom(cut.c_str());
    }
    redraw(bar, id);
    return 0;
}

BOOL registerStatus(HINSTANCE hinstCurrent)
{
    // The redraw styles repaint the whole bar on a change of size, which it needs because the
    // fields are placed from the right edge.
    return vxk_wnd::register_class(hinstCurrent, "VEL_STATUS", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, status_proc, 8,
                                   vxk_wnd::light_grey());
}
