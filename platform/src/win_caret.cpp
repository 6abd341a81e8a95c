// The caret: one per thread (the GUI thread here), drawn by inverting the window's pixels and
// blinking off the layer clock.
#include "vxwin/errors.h"
#include "win_internal.h"

namespace vxwin::win {
namespace {

// Keeps the state of a single caret and draws it by inverting pixels, so drawing it a second time
// at the same place erases it. The on flag records which of the two states the screen is in, and
// code that moves, hides or destroys the caret erases it first. A timer toggles it while the
// hidden count is 0. Creating a caret leaves it hidden until ShowCaret is called.
struct Caret {
    HWND hwnd = nullptr;
    HBITMAP bitmap = nullptr;  // (HBITMAP)1: grey
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hidden = 1;   // ShowCaret count still owed; 0 shows it
    bool on = false;  // drawn at the moment
    UINT_PTR timer = 0;
};

Caret g_caret;
// Kept outside Caret, so the blink time outlasts the caret it was set for.
UINT g_blink = 530;

void invert() {
    Caret& c = g_caret;
    const HDC hdc = GetDC(c.hwnd);
    if (!hdc) return;
    if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
        const HDC mem = CreateCompatibleDC(hdc);
        const HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(hdc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        // The caller's bitmap is taken out of the memory DC before that DC is deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (c.bitmap) {
        const HGDIOBJ old = SelectObject(hdc, GetStockObject(GRAY_BRUSH));
        PatBlt(hdc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
        SelectObject(hdc, old);
    } else {
        PatBlt(hdc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, hdc);
    // Flips only after drawing; without a DC the function returns earlier and the flag still
    // matches the screen.
    c.on = !c.on;
}

void restart_blink() {
    // Removing the old timer first leaves one running and starts a full interval from now.
    remove_system_timer(g_caret.timer);
    g_caret.timer = add_system_timer(g_blink, [] {
        if (g_caret.hwnd && g_caret.hidden == 0) invert();
    });
}

// A null window means whichever window has the caret; any other must be its owner.
bool mine(HWND hwnd) { return g_caret.hwnd && (!hwnd || hwnd == g_caret.hwnd); }

}  // namespace

void caret_hide_for_paint(Window* w) {
    // Adds one to the hidden count, which caret_show_after_paint takes off again, so a caret the
    // program hid stays hidden.
    if (g_caret.hwnd == w->handle) HideCaret(w->handle);
}

void caret_show_after_paint(Window* w) {
    if (g_caret.hwnd == w->handle) ShowCaret(w->handle);
}

// Drops the state without erasing anything on screen, unlike DestroyCaret.
void caret_forget(Window* w) {
    if (g_caret.hwnd != w->handle) return;
    remove_system_timer(g_caret.timer);
    g_caret = Caret{};
}

}  // namespace vxwin::win

using namespace vxwin::win;

BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    Window* w = window_from_handle(hWnd);
    if (!w) return FALSE;
    // Must come before the fields are overwritten, since erasing the old caret needs its window,
    // position and size.
    DestroyCaret();
    Caret& c = g_caret;
    c.hwnd = hWnd;
    c.bitmap = hBitmap;
    if (hBitmap && hBitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (!GetObjectA(hBitmap, sizeof bm, &bm)) {
            c = Caret{};
            return FALSE;
        }
        // A real bitmap sets the size itself, and the caller's width and height are ignored.
        nWidth = bm.bmWidth, nHeight = bm.bmHeight;
    }
    c.width = nWidth ? nWidth : GetSystemMetrics(SM_CXBORDER);
    c.height = nHeight ? nHeight : GetSystemMetrics(SM_CYBORDER);
    c.hidden = 1;
    c.on = false;
    restart_blink();
    return TRUE;
}

BOOL DestroyCaret() {
    if (!g_caret.hwnd) return FALSE;
    if (g_caret.on && IsWindow(g_caret.hwnd)) invert();
    remove_system_timer(g_caret.timer);
    g_caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    if (!mine(hWnd)) return FALSE;
    // Extra calls do not build up credit: the count stays at 0, and the next HideCaret hides at
    // once. Two hides need two shows.
    if (g_caret.hidden == 0) return TRUE;
    if (--g_caret.hidden == 0) {
        if (!g_caret.on) invert();
        restart_blink();
    }
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    if (!mine(hWnd)) return FALSE;
    ++g_caret.hidden;
    if (g_caret.on) invert();
    return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
    if (!g_caret.hwnd) return FALSE;
    const bool was_on = g_caret.on;
    // Erases at the old position, so it has to happen before pos changes.
    if (was_on) invert();
    g_caret.pos = {X, Y};
    if (g_caret.hidden == 0) {
        // Draws at once even if the caret was in its dark phase, so it stays visible while being
        // moved.
        invert();
        restart_blink();
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint) {
    if (!lpPoint || !g_caret.hwnd) return FALSE;
    *lpPoint = g_caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return g_blink; }

BOOL SetCaretBlinkTime(UINT uMSeconds) {
    g_blink = uMSeconds ? uMSeconds : 530;
    // Applies the new interval right away to a caret that already exists.
    if (g_caret.hwnd) restart_blink();
    return TRUE;
}
