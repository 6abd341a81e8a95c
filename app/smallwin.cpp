// Small window classes of the main program: the separator bars that split the frame window, a
// bitmap display control and a smoothly scrolling text; and the wrappers that load bitmaps and
// cursors.

#include <algorithm>
#include <cstring>
#include <string>

#include "app.h"
#include "vxk/drawing.h"
#include "vxk/status.h"

namespace {

// ---- separator: word 0 the drag displacement, word 2 the state ----

constexpr int kSpDisplacement = 0;
// Both words lie in the 4 extra bytes that register_class reserves for each window.
constexpr int kSpState = 2;
constexpr WORD kSpDragging = 0x1;

DWORD style_of(HWND h) { return DWORD(GetWindowLongA(h, GWL_STYLE)); }
bool movable(HWND h) { return (style_of(h) & SPS_MOVABLE) != 0; }
bool vertical(HWND h) { return (style_of(h) & SPS_VERTICAL) != 0; }
bool dragging(HWND h) { return (GetWindowWord(h, kSpState) & kSpDragging) != 0; }

// The pointer's distance from the bar's left edge, on the screen.
int16_t spCalcDisplacement(HWND h, LPARAM lp)
{
    // The casts keep the sign: with the mouse captured, the pointer may be left of the bar, and
    // 0xFFFB has to be read as -5, not 65531.
    POINT pt{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    ClientToScreen(h, &pt);
    RECT r;
    GetWindowRect(h, &r);
    return int16_t(pt.x - r.left);
}

// Drawn twice at the same place, the rectangle disappears again.
void spDrawFocusRect(HWND h)
{
    RECT r;
    GetWindowRect(h, &r);
    // The window word is unsigned, so the cast restores a displacement to the left.
    OffsetRect(&r, int16_t(GetWindowWord(h, kSpDisplacement)), 0);
    // A DC for the whole screen, because the rectangle is dragged outside the bar's own window.
    if (HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
        DrawFocusRect(dc, &r);
        DeleteDC(dc);
    }
}

void spPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    if (vertical(h)) {
        for (int x : {0, int(r.right - 1)}) {
            MoveToEx(dc, x, 0, nullptr);
            LineTo(dc, x, r.bottom);
        }
    } else {
        for (int y : {0, int(r.bottom - 1)}) {
            MoveToEx(dc, 0, y, nullptr);
            LineTo(dc, r.right, y);
        }
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK SeparatorWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        SetWindowWord(h, kSpDisplacement, 0);
        SetWindowWord(h, kSpState, 0);
        return 0;
    case WM_PAINT:
        spPaint(h);
        return 0;
    case WM_MOUSEMOVE: {
        // The class is registered without a cursor, so the shape is set at each move, according to
        // whether and in which direction the bar can be dragged.
        LPCSTR cursor = !movable(h) ? IDC_ARROW : vertical(h) ? IDC_SIZEWE : IDC_SIZENS;
        SetCursor(LoadCursorA(nullptr, cursor));
        if (dragging(h)) {
            // The order matters: the first call erases the rectangle at the old displacement, then
            // the word changes, then the second call draws at the new one. Changing the word first
            // would leave a stray rectangle on the screen.
            spDrawFocusRect(h);
            SetWindowWord(h, kSpDisplacement, WORD(spCalcDisplacement(h, lp)));
            spDrawFocusRect(h);
        }
        SC_set(0);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (movable(h)) {
            // Capture keeps the moves and the button release coming to this window when the
            // pointer has left the narrow bar.
            SetCapture(h);
            SetWindowWord(h, kSpState, WORD(GetWindowWord(h, kSpState) | kSpDragging));
            SetWindowWord(h, kSpDisplacement, WORD(spCalcDisplacement(h, lp)));
            spDrawFocusRect(h);
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging(h)) {
            ReleaseCapture();
            SetWindowWord(h, kSpState, WORD(GetWindowWord(h, kSpState) & ~kSpDragging));
            // Erases the rectangle, so the displacement must still be the one it was last drawn
            // with. The position of the release itself is not evaluated; the last move counts.
            spDrawFocusRect(h);
            // The parent gets the displacement as an unsigned word: -5 arrives as 65531, with the
            // sign in the low 16 bits.
            SendMessageA(GetParent(h), WM_SEPARATOR_MOVED, GetWindowWord(h, kSpDisplacement), 0);
        }
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- bitmap window: long 0 the bitmap it owns ----

HBITMAP held_bitmap(HWND h) { return reinterpret_cast<HBITMAP>(GetWindowLongA(h, 0)); }

// WM_USER hands over a bitmap in wParam, and from then on this window owns it: it is deleted when
// the next one arrives or the window is destroyed. The sender must therefore not delete it or send
// the same handle twice.
LRESULT CALLBACK BitmapWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        SetWindowLongA(h, 0, 0);
        return 0;
    case WM_DESTROY:
        if (HBITMAP bm = held_bitmap(h))
            DeleteObject(bm);
        SetWindowLongA(h, 0, 0);
        return 0;
    case WM_USER:
        if (HBITMAP old = held_bitmap(h))
            DeleteObject(old);
        // A wParam of 0 empties the window, since draw_centred draws nothing for a null bitmap.
        SetWindowLongA(h, 0, LONG_PTR(wp));
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        draw_centred(h, dc, held_bitmap(h));
        EndPaint(h, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

// ---- scrolling text: long 0 the scroll offset, 0 or negative ----

constexpr UINT_PTR kScrollTimer = 1;
// One pixel is scrolled per tick, so the text moves about 10 pixels a second.
constexpr UINT kScrollMs = 100;

struct TextBlock {
    std::string text;
    int line_height = 0;
    int lines = 0;
    int height = 0;
};

TextBlock text_block(HWND h, HDC dc)
{
    TextBlock b;
    // One byte more than the text for the terminating null that GetWindowTextA writes; the next
    // line cuts the string to the characters really copied.
    b.text.resize(size_t(GetWindowTextLengthA(h)) + 1);
    b.text.resize(size_t(GetWindowTextA(h, b.text.data(), int(b.text.size()))));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    b.line_height = tm.tmHeight + 4;
    // The last line needs no newline after it, hence the 1; an empty text has no lines at all.
    b.lines = b.text.empty() ? 0 : 1 + int(std::count(b.text.begin(), b.text.end(), '\n'));
    // The 12 pixels separate one copy of the text from the next. Three lines of a font 16 high
    // give 20 * 3 + 12 = 72. Even an empty text has a height of 12, without which the loops in
    // sctPaint would not advance.
    b.height = b.line_height * b.lines + 12;
    return b;
}

// The block height with the parent's font.
int block_height(HWND h)
{
    HDC dc = GetDC(h);
    // The font has to be selected before measuring, and must be the one sctPaint uses, or the
    // offset would wrap at a different height from the one drawn.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(h), WM_GETFONT, 0, 0)));
    const int height = text_block(h, dc).height;
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return height;
}

void sctPaint(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(GetParent(h), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const TextBlock b = text_block(h, dc);
    RECT client;
    GetClientRect(h, &client);
    int y = int(GetWindowLongA(h, 0));
    // Skips the copies that lie wholly above the area to paint. With offset -70, height 72 and an
    // area starting at 10, y becomes 2.
    while (y + b.height <= ps.rcPaint.top)
        y += b.height;
    // The block is repeated downwards until the area is filled, so the text runs round without a
    // gap.
    for (; y <= ps.rcPaint.bottom; y += b.height) {
        size_t start = 0;
        for (int i = 0; i < b.lines; ++i) {
            // For the last line find returns npos, which min turns into the end of the text.
            const size_t end = std::min(b.text.find('\n', start), b.text.size());
            const int ly = y + i * b.line_height;
            // After a timer tick usually just a thin strip is invalid, so lines that do not touch
            // it are not drawn.
            if (ly < ps.rcPaint.bottom && ly + b.line_height > ps.rcPaint.top) {
                RECT line{0, ly, client.right, ly + b.line_height};
                DrawTextA(dc, b.text.data() + start, int(end - start), &line, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            start = end + 1;
        }
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT CALLBACK ScrollTextProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        SetWindowLongA(h, 0, 0);
        SetTimer(h, kScrollTimer, kScrollMs, nullptr);
        return 0;
    case WM_DESTROY:
        KillTimer(h, kScrollTimer);
        return 0;
    case WM_TIMER: {
        const int height = block_height(h);
        const auto offset = int(GetWindowLongA(h, 0));
        // The offset runs from 0 down to 1 - height and back to 0: with height 72, 0 becomes -1
        // and -71 becomes 0. The jump is not visible, because the next copy then stands exactly
        // where the first one started.
        SetWindowLongA(h, 0, height > 0 ? -((1 - offset) % height) : 0);
        // Moves the existing pixels up by one and invalidates the strip uncovered at the bottom.
        // The offset is already updated, so the strip is painted to match.
        ScrollWindow(h, 0, -1, nullptr, nullptr);
        return 0;
    }
    case WM_PAINT:
        sctPaint(h);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(h, &r);
        // Asks the parent for its background brush as a static control does, so the text blends
        // into a coloured dialog; light grey is used if the parent returns none.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(h), WM_CTLCOLORSTATIC, wp, LPARAM(h)));
        FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return 1;
    }
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

int register_class(HINSTANCE hInstance, const char* name, WNDPROC proc, HCURSOR cursor, int stock_brush)
{
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    // Room for the separator's two words, or for the one long of the other two classes.
    wc.cbWndExtra = 4;
    wc.hInstance = hInstance;
    wc.hCursor = cursor;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(stock_brush));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

HBITMAP load_bitmap(HINSTANCE hinst, int id) { return LoadBitmapA(hinst, MAKEINTRESOURCEA(id)); }

}  // namespace

void draw_centred(HWND hwnd, HDC hdc, HBITMAP bm)
{
    BITMAP info{};
    if (!bm || !GetObjectA(bm, sizeof info, &info))
        return;
    RECT r;
    GetClientRect(hwnd, &r);
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bm);
    // A bitmap larger than the window gets a negative origin and is clipped evenly: 100 pixels in
    // a width of 40 start at -30.
    BitBlt(hdc, (r.right - info.bmWidth) / 2, (r.bottom - info.bmHeight) / 2, info.bmWidth, info.bmHeight, mem, 0, 0,
           SRCCOPY);
    // The bitmap must leave the DC before the caller can delete it, as grey_picture does right
    // after this call.
    SelectObject(mem, old);
    DeleteDC(mem);
}

// Takes over erasing and painting for a window procedure that passes its messages here; the rest
// go to next. The bitmap is loaded for each paint and deleted again, so no handle is kept between
// messages.
LRESULT grey_picture(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LPCSTR bitmap, WNDPROC next, HPALETTE palette)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HPALETTE before = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
        if (palette)
            RealizePalette(dc);
        if (HBITMAP bm = LoadBitmapA(app::hInstance, bitmap)) {
            draw_centred(hwnd, dc, bm);
            DeleteObject(bm);
        }
        // The old palette goes back before EndPaint gives up the DC, so the caller's palette is
        // not left selected in it.
        if (before)
            SelectPalette(dc, before, FALSE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return CallWindowProcA(next, hwnd, msg, wp, lp);
    }
}

int RegisterSeparator(HINSTANCE hInstance)
{
    return register_class(hInstance, "SEPARATOR", SeparatorWndProc, nullptr, WHITE_BRUSH);
}

int registerBmpWnd(HINSTANCE hInstance)
{
    return register_class(hInstance, "CLS_BMPWND", BitmapWndProc, LoadCursorA(nullptr, IDC_ARROW), WHITE_BRUSH);
}

int sct_register(HINSTANCE hInstance)
{
    return register_class(hInstance, "CLS_SCRLTEXT", ScrollTextProc, LoadCursorA(nullptr, IDC_ARROW), LTGRAY_BRUSH);
}

// ---- resource wrappers ----

void btn_init(ButtonSet* p) { std::memset(p, 0, sizeof *p); }
void btn_initi(ButtonSet* p, int id) { btn_inithi(p, app::hInstance, id); }
// Loads four bitmaps with consecutive ids, starting at id. Handles already in the set are
// overwritten without being deleted, so btn_done must come first when a set is reused.
void btn_inithi(ButtonSet* p, HINSTANCE hinst, int id)
{
    for (int i = 0; i < 4; ++i)
        p->bm[i] = load_bitmap(hinst, id + i);
}
void btn_done(ButtonSet* p)
{
    for (HBITMAP& bm : p->bm) {
        if (bm)
            DeleteObject(bm);
        // With the handle cleared, a second btn_done does nothing and the set can be loaded again.
        bm = nullptr;
    }
}

void vxbtn_init(VxButtonSet* p) { p->bm = nullptr; }
void vxbtn_initi(VxButtonSet* p, int id) { vxbtn_inithi(p, app::hInstance, id); }
void vxbtn_inithi(VxButtonSet* p, HINSTANCE hinst, int id) { p->bm = load_bitmap(hinst, id); }
void vxbtn_done(VxButtonSet* p)
{
    if (p->bm)
        DeleteObject(p->bm);
    p->bm = nullptr;
}

void bmp_init(Bitmap* p) { p->bm = nullptr; }
void bmp_initw(Bitmap* p, int id) { bmp_inithi(p, app::hInstance, id); }
// The structure owns the bitmap until bmp_done. Loading over a held one would lose its handle.
void bmp_inithi(Bitmap* p, HINSTANCE hinst, int id) { p->bm = load_bitmap(hinst, id); }
void bmp_done(Bitmap* p)
{
    if (p->bm)
        DeleteObject(p->bm);
    p->bm = nullptr;
}
void bmp_display(const Bitmap* p, HDC hdc, int x, int y) { DrawBitmap(hdc, p->bm, x, y, SRCCOPY); }
// Combines by XOR, so a second call at the same place restores what was there before.
void bmp_xordisplay(const Bitmap* p, HDC hdc, int x, int y) { DrawBitmap(hdc, p->bm, x, y, SRCINVERT); }

void cur_init(Cursor* p) { p->cur = nullptr; }
void cur_initi(Cursor* p, int id) { cur_inithi(p, app::hInstance, id); }
// LoadCursorA returns a shared cursor, which must not be destroyed; that is why it is not treated
// like the bitmaps above.
void cur_inithi(Cursor* p, HINSTANCE hinst, int id) { p->cur = LoadCursorA(hinst, MAKEINTRESOURCEA(id)); }
void cur_inithcz(Cursor* p, HINSTANCE hinst, LPCSTR name) { p->cur = LoadCursorA(hinst, name); }
