// The module execution window: a grid of bitmap buttons behind a thin caption strip, sized in
// whole buttons, reporting a button released over itself to its parent.

#include "vxk/modexec.h"

#include <algorithm>
#include <cstring>

#include "interact/wndkit.h"
#include "resource.h"
#include "runtime/instance.h"
#include "vxk/drawing.h"
#include "vxk/mdiwin.h"
#include "vxwin/dialogs.h"
#include "vxwin/input.h"
#include "vxwin/window.h"

using vxk_wnd::Locked;

namespace {

// Each window keeps its whole state in one resizable memory block: a tagMEPB header followed by
// the button array, found through the handle stored at this offset of the window's extra bytes.
// modexec_proc creates, changes and frees it. mdx_alloc and mdx_rel reach it by sending ME_ADD and
// ME_REMOVE to the window, and the mouse, painting and sizing code works out button places from
// the column count that snap stores there.
constexpr int kBlockWord = 0;
// The buttons follow the header at their own alignment.
constexpr size_t kHead = (sizeof(tagMEPB) + alignof(MEBUTTON) - 1) / alignof(MEBUTTON) * alignof(MEBUTTON);

// Header and buttons share one allocation, so the pointer from buttons() holds only while the
// block is locked and must be fetched again after a resize.
struct Block {
    tagMEPB m;
    MEBUTTON* buttons() { return reinterpret_cast<MEBUTTON*>(reinterpret_cast<char*>(this) + kHead); }
};

SIZE_T block_bytes(uint32_t n) { return kHead + SIZE_T(n) * sizeof(MEBUTTON); }

HLOCAL block_of(HWND h) { return vxk_wnd::window_block(h, kBlockWord); }

// The caption strip: half a caption high (or wide, on the left).
int strip() { return GetSystemMetrics(SM_CYCAPTION) / 2; }

POINT origin(const tagMEPB& m)
{
    const bool left = m.dwFlags & MEF_LEFTSTRIP;
    return {left ? strip() : 0, left ? 0 : strip()};
}

// Buttons fill row by row: with 3 columns, index 4 lands in column 1 of row 1, one button right of
// and one below the origin.
RECT cell(const tagMEPB& m, uint32_t i)
{
    const POINT o = origin(m);
    const int x = o.x + ME_BUTTON * int(i % m.nColumns), y = o.y + ME_BUTTON * int(i / m.nColumns);
    return {x, y, x + ME_BUTTON, y + ME_BUTTON};
}

// The inverse of cell, for client coordinates.
uint32_t button_at(const tagMEPB& m, POINT p)
{
    const POINT o = origin(m);
    // Tested before the conversion to unsigned, where a negative distance would become a huge
    // column or row.
    if (p.x < o.x || p.y < o.y)
        return MEB_NONE;
    const uint32_t col = uint32_t(p.x - o.x) / ME_BUTTON, row = uint32_t(p.y - o.y) / ME_BUTTON;
    // Without this test a point right of the last column would count as a button of the next row.
    if (col >= m.nColumns)
        return MEB_NONE;
    // The last row may be partly empty: with 3 columns and 5 buttons, column 2 of row 1 gives 5,
    // which is no button.
    const uint32_t i = row * m.nColumns + col;
    return i < m.dwButtons ? i : MEB_NONE;
}

void draw_button(HDC hdc, const RECT& c, HBITMAP hbm, bool pressed)
{
    FillRect(hdc, &c, vxk_wnd::light_grey());
    if (pressed) {
        vxk_wnd::pen_line(hdc, vxk_wnd::kGrey, c.left, c.bottom - 1, c.left, c.top);
        vxk_wnd::pen_line(hdc, vxk_wnd::kGrey, c.left, c.top, c.right, c.top);
    } else {
        vxk_wnd::edge3d(hdc, c, vxk_wnd::kWhite, vxk_wnd::kGrey);
    }
    // The clip keeps a bitmap larger than its cell off the neighbours. It must be undone
    // afterwards, because IntersectClipRect can only shrink the region and the next button would
    // be clipped away.
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, c.left, c.top, c.right, c.bottom);
    // A pressed button shows its bitmap one pixel further right and down, so that it appears to
    // sink.
    DrawBitmap(hdc, hbm, c.left + (pressed ? 2 : 1), c.top + (pressed ? 2 : 1), SRCCOPY);
    RestoreDC(hdc, saved);
}

// The buttons' area: the client area behind the strip.
RECT button_area(HWND h, const tagMEPB& m)
{
    RECT r;
    GetClientRect(h, &r);
    const POINT o = origin(m);
    r.left = o.x;
    r.top = o.y;
    return r;
}

void paint(HWND h, HDC hdc)
{
    Locked<Block> b(block_of(h));
    if (!b)
        return;
    const tagMEPB& m = b->m;
    RECT cr;
    GetClientRect(h, &cr);
    // The strip, one pixel larger on every side: only its inner edge line shows.
    RECT s = cr;
    if (m.dwFlags & MEF_LEFTSTRIP)
        s.right = strip();
    else
        s.bottom = strip();
    InflateRect(&s, 1, 1);
    HBRUSH caption = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    HGDIOBJ oldbrush = SelectObject(hdc, caption);
    HGDIOBJ oldpen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Rectangle(hdc, s.left, s.top, s.right, s.bottom);
    // The old objects go back first, since a brush must not be deleted while it is selected; the
    // stock pen needs no deletion.
    SelectObject(hdc, oldpen);
    SelectObject(hdc, oldbrush);
    DeleteObject(caption);

    const RECT area = button_area(h, m);
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
    for (uint32_t i = 0; i < m.dwButtons; ++i)
        draw_button(hdc, cell(m, i), b->buttons()[i].hbm, i == m.nSelect && (m.dwFlags & MEF_PRESSED));
    RestoreDC(hdc, saved);

    // The grip is drawn so that its white ground leaves what lies under it.
    HBITMAP grip = LoadBitmapA(vxk_rt::kernel_instance(), MAKEINTRESOURCEA(IDB_SIZEGRIP));
    DrawBitmap(hdc, grip, cr.right - 20, cr.bottom - 20, SRCAND);
    DeleteObject(grip);
}

// Redraws one button at once, while the mouse works it.
void redraw_button(HWND h, const tagMEPB& m, HBITMAP hbm, uint32_t i, bool pressed)
{
    HDC hdc = GetDC(h);
    if (!hdc)
        return;
    const RECT area = button_area(h, m);
    IntersectClipRect(hdc, area.left, area.top, area.right, area.bottom);
    draw_button(hdc, cell(m, i), hbm, pressed);
    ReleaseDC(h, hdc);
}

// Fits a proposed outer size to whole buttons and puts the strip along the longer side.
void snap(HWND h, WINDOWPOS* wp)
{
    Locked<Block> b(block_of(h));
    if (!b)
        return;
    tagMEPB& m = b->m;
    const int hs = strip(), bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    // The strip is taken off on the side where it lies now; the side it moves to is chosen only
    // after the columns and rows are known.
    int w = wp->cx - 2 * bx, ht = wp->cy - 2 * by;
    if (m.dwFlags & MEF_LEFTSTRIP)
        w -= hs;
    else
        ht -= hs;
    // The extra 10 pixels let a size up to 10 pixels short of another button count as including
    // it. At least one column must remain, because cell and button_at divide by or compare with
    // this count.
    m.nColumns = uint32_t(std::max(1, (w + 10) / ME_BUTTON));
    m.nRows = uint32_t(std::max(1, (ht + 10) / ME_BUTTON));
    w = ME_BUTTON * int(m.nColumns);
    ht = ME_BUTTON * int(m.nRows);
    // A square grid keeps the strip on top. Three columns by two rows put it on the left, giving a
    // client area of three buttons plus the strip by two buttons.
    if (m.nColumns <= m.nRows) {
        m.dwFlags &= ~MEF_LEFTSTRIP;
        ht += hs;
    } else {
        m.dwFlags |= MEF_LEFTSTRIP;
        w += hs;
    }
    wp->cx = w + 2 * bx;
    wp->cy = ht + 2 * by;
}

LRESULT hit_test(HWND h, LPARAM lp)
{
    // The point arrives in screen coordinates, as GetWindowRect answers; the strip and grip tests
    // need it in client coordinates.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    RECT wr;
    GetWindowRect(h, &wr);
    InflateRect(&wr, -1, -1);
    if (!PtInRect(&wr, p))
        return HTNOWHERE;
    Locked<Block> b(block_of(h));
    if (!b)
        return HTCLIENT;
    ScreenToClient(h, &p);
    RECT cr;
    GetClientRect(h, &cr);
    // Answering as a caption lets the default handling drag the window by the strip, and the
    // corner answer below lets it resize.
    if ((b->m.dwFlags & MEF_LEFTSTRIP) ? p.x < strip() : p.y < strip())
        return HTCAPTION;
    if (p.x >= cr.right - 13 && p.y >= cr.bottom - 13)
        return HTBOTTOMRIGHT;
    return HTCLIENT;
}

// Deletes the button's bitmap and closes the gap, so later buttons move down one index: removing
// index 1 of 5 moves three entries. The index must be below dwButtons, and the block keeps its
// size until fit_block.
void remove_at(Block* b, uint32_t i)
{
    MEBUTTON* btn = b->buttons();
    DeleteObject(btn[i].hbm);
    std::memmove(btn + i, btn + i + 1, (b->m.dwButtons - i - 1) * sizeof *btn);
    --b->m.dwButtons;
}

// Gives the block the size of its buttons; a block that cannot shrink keeps its size.
void fit_block(HWND h, uint32_t n) { vxk_wnd::resize_block(h, kBlockWord, block_bytes(n)); }

LRESULT add_button(HWND h, HBITMAP hbm, uint32_t id)
{
    uint32_t n = 0;
    {
        // The lock ends with this scope, before the block is resized, and the block is locked anew
        // afterwards because it may have moved.
        Locked<Block> b(block_of(h));
        if (!b)
            return -1;
        n = b->m.dwButtons;
    }
    if (!vxk_wnd::resize_block(h, kBlockWord, block_bytes(n + 1)))
        return -1;
    Locked<Block> b(block_of(h));
    if (!b)
        return -1;
    // From here on the window owns the bitmap and deletes it with the button. On the failures
    // above it stays with the sender.
    b->buttons()[n] = MEBUTTON{hbm, id};
    b->m.dwButtons = n + 1;
    InvalidateRect(h, nullptr, FALSE);
    return LRESULT(n);
}

LRESULT remove_button(HWND h, uint32_t id)
{
    uint32_t n = 0;
    {
        Locked<Block> b(block_of(h));
        if (!b)
            return 0;
        uint32_t i = 0;
        // Only the first button with this id goes; a duplicate stays for another call.
        while (i < b->m.dwButtons && b->buttons()[i].id != id)
            ++i;
        if (i == b->m.dwButtons)
            return 0;
        remove_at(b.get(), i);
        n = b->m.dwButtons;
    }
    fit_block(h, n);
    // The background is erased here because no button paints over the cell left empty; a new
    // button in add_button fills its own cell.
    InvalidateRect(h, nullptr, TRUE);
    return 1;
}

void clear_buttons(HWND h)
{
    {
        Locked<Block> b(block_of(h));
        if (!b)
            return;
        // Taken from the end, so no entries have to be moved.
        while (b->m.dwButtons)
            remove_at(b.get(), b->m.dwButtons - 1);
    }
    fit_block(h, 0);
    InvalidateRect(h, nullptr, TRUE);
}

// The end of a press, by release or by losing the mouse: the button shows released again.
// Answers whether it showed pressed.
bool end_press(HWND h, tagMEPB& m, HBITMAP hbm)
{
    const bool was = m.dwFlags & MEF_PRESSED;
    const uint32_t i = m.nSelect;
    // The selection is cleared before anything else happens, so that a later WM_CAPTURECHANGED
    // finds no press to end.
    m.nSelect = MEB_NONE;
    m.dwFlags &= ~MEF_PRESSED;
    if (was)
        redraw_button(h, m, hbm, i, false);
    return was;
}

void mouse(HWND h, UINT msg, LPARAM lp)
{
    Locked<Block> b(block_of(h));
    if (!b)
        return;
    tagMEPB& m = b->m;
    const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (msg == WM_LBUTTONDOWN) {
        const uint32_t i = button_at(m, p);
        if (i == MEB_NONE)
            return;
        m.nSelect = i;
        m.dwFlags |= MEF_PRESSED;
        redraw_button(h, m, b->buttons()[i].hbm, i, true);
        // With the capture, moves and the release still arrive when the pointer has left the
        // window.
        SetCapture(h);
        return;
    }
    // Ignores moves and releases that belong to no press, and keeps an index past the last button
    // from reaching the array.
    if (GetCapture() != h || m.nSelect >= m.dwButtons)
        return;
    const uint32_t i = m.nSelect;
    HBITMAP hbm = b->buttons()[i].hbm;
    if (msg == WM_MOUSEMOVE) {
        const RECT c = cell(m, i);
        const bool on = PtInRect(&c, p);
        // Redraws only when the pointer crosses the button's edge: sliding off releases it
        // visibly, sliding back presses it again.
        if (on != bool(m.dwFlags & MEF_PRESSED)) {
            m.dwFlags ^= MEF_PRESSED;
            redraw_button(h, m, hbm, i, on);
        }
        return;
    }
    // A release away from the button reports nothing. The parent gets this window's control id in
    // the low word and the button index, not its id, in the high word; ME_GETID turns the index
    // into the id. Posting lets the mouse handling finish first.
    if (end_press(h, m, hbm))
        PostMessageA(GetParent(h), WM_COMMAND, MAKEWPARAM(GetWindowLongA(h, GWL_ID), i), reinterpret_cast<LPARAM>(h));
    ReleaseCapture();
}

LRESULT CALLBACK modexec_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        // Answering -1 makes the window's creation fail.
        if (!vxk_wnd::attach_block(h, kBlockWord, block_bytes(0)))
            return -1;
        if (Locked<Block> b(block_of(h)); b)
            b->m = tagMEPB{0, 1, 1, MEB_NONE, 0};
        return 0;
    case WM_DESTROY:
        // The bitmaps are reached through the block, so they are deleted before it is freed.
        clear_buttons(h);
        vxk_wnd::free_block(h, kBlockWord);
        return 0;
    case WM_PAINT:
        vxk_wnd::paint_window(h, paint);
        return 0;
    case WM_NCHITTEST:
        return hit_test(h, lp);
    case WM_GETMINMAXINFO: {
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
        Locked<Block> b(block_of(h));
        // This message can arrive before WM_CREATE has attached the block; the strip then counts
        // as being on top.
        const bool left = b && (b->m.dwFlags & MEF_LEFTSTRIP);
        mmi->ptMinTrackSize.x = ME_BUTTON + (left ? strip() : 0) + 2 * GetSystemMetrics(SM_CXBORDER);
        mmi->ptMinTrackSize.y = ME_BUTTON + (left ? 0 : strip()) + 2 * GetSystemMetrics(SM_CYBORDER);
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        // Without a size change cx and cy carry no meaning, so the layout must not be derived from
        // them.
        if (!(pos->flags & SWP_NOSIZE))
            snap(h, pos);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        mouse(h, msg, lp);
        return 0;
    case WM_CAPTURECHANGED:
        if (Locked<Block> b(block_of(h)); b && b->m.nSelect < b->m.dwButtons)
            end_press(h, b->m, b->buttons()[b->m.nSelect].hbm);
        return 0;
    case ME_ADD:
        return add_button(h, reinterpret_cast<HBITMAP>(wp), uint32_t(lp));
    case ME_REMOVE:
        return remove_button(h, uint32_t(lp));
    case ME_CLEAR:
        clear_buttons(h);
        return 0;
    case ME_GETID: {
        Locked<Block> b(block_of(h));
        if (!b || wp >= b->m.dwButtons)
            return -1;
        return LRESULT(b->buttons()[wp].id);
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

HWND modexec_window()
{
    HWND app = wind_getapp();
    return app ? GetDlgItem(app, APP_MODEXEC) : nullptr;
}

}  // namespace

// Takes over the bitmap whatever the outcome: the window keeps it, or it is deleted here on
// failure.
int32_t mdx_alloc(int32_t id, HBITMAP hbm)
{
    HWND me = modexec_window();
    // Success answers the new button's index, which is 0 for the first one, so only a negative
    // answer is a failure.
    if (!me || SendMessageA(me, ME_ADD, reinterpret_cast<WPARAM>(hbm), LPARAM(uint32_t(id))) < 0) {
        DeleteObject(hbm);
        return -4;
    }
    return 0;
}

// Answers 1 when a button was removed, -21 when none has the id and -4 when there is no window.
int32_t mdx_rel(int32_t id)
{
    HWND me = modexec_window();
    if (!me)
        return -4;
    const LRESULT r = SendMessageA(me, ME_REMOVE, 0, LPARAM(uint32_t(id)));
    return r ? int32_t(r) : -21;
}

BOOL me_register(HINSTANCE hinstCurrent)
{
    // The 4 extra bytes hold the block handle. A change of width or height repaints everything,
    // since the buttons may wrap differently and the strip may change sides.
    return vxk_wnd::register_class(hinstCurrent, "CLS_MODEXEC", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS,
                                   modexec_proc, 4, vxk_wnd::light_grey());
}
