#pragma once
// Shared by the kernel's window classes: their blocks of local memory, 3-D edges and the UI font.

#include "vxwin/gdi.h"
#include "vxwin/gdifont.h"
#include "vxwin/input.h"
#include "vxwin/memory.h"
#include "vxwin/window.h"

namespace vxk_wnd {

// A local memory block locked for one scope; false when the handle cannot be locked.
template <class T>
class Locked {
public:
    explicit Locked(HLOCAL h) : h_(h), p_(h ? static_cast<T*>(LocalLock(h)) : nullptr) {}
    ~Locked()
    {
        if (p_)
            LocalUnlock(h_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    explicit operator bool() const { return p_ != nullptr; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }

private:
    HLOCAL h_;
    T* p_;
};

// Registers one of the kernel's window classes, with the arrow cursor unless told otherwise.
inline BOOL register_class(HINSTANCE inst, const char* name, UINT style, WNDPROC proc, int extra, HBRUSH background,
                           bool arrow = true)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = inst;
    wc.hCursor = arrow ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

inline HBRUSH light_grey() { return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)); }

// Answers WM_PAINT with draw(window, device context).
inline void paint_window(HWND h, void (*draw)(HWND, HDC))
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(h, &ps);
    draw(h, hdc);
    EndPaint(h, &ps);
}

// A window's block of local memory, kept in one of its window words.
inline HLOCAL window_block(HWND h, int word) { return reinterpret_cast<HLOCAL>(GetWindowLongA(h, word)); }

// Gives the window a zeroed moveable block; false when there is no memory.
inline bool attach_block(HWND h, int word, SIZE_T bytes)
{
    HLOCAL hb = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, bytes);
    if (!hb)
        return false;
    SetWindowLongA(h, word, reinterpret_cast<LONG_PTR>(hb));
    return true;
}

// Grows or shrinks the window's block; it stays as it was when that fails.
inline bool resize_block(HWND h, int word, SIZE_T bytes)
{
    HLOCAL hb = LocalReAlloc(window_block(h, word), bytes, LMEM_MOVEABLE | LMEM_ZEROINIT);
    if (!hb)
        return false;
    SetWindowLongA(h, word, reinterpret_cast<LONG_PTR>(hb));
    return true;
}

inline void free_block(HWND h, int word)
{
    if (HLOCAL hb = window_block(h, word))
        LocalFree(hb);
    SetWindowLongA(h, word, 0);
}

constexpr COLORREF kWhite = PALETTERGB(255, 255, 255);
constexpr COLORREF kGrey = PALETTERGB(128, 128, 128);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// "MS Sans Serif" of 8 points: what Windows gives for a request of height 8 in that face, whose
// smallest size is 8 points.
constexpr int kSmallFont = -11;

inline HFONT ui_font(int height, int weight)
{
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

inline void line(HDC hdc, int x0, int y0, int x1, int y1)
{
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
}

inline void pen_line(HDC hdc, COLORREF colour, int x0, int y0, int x1, int y1)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    line(hdc, x0, y0, x1, y1);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// One-pixel 3-D edge inside r: light along the left and top, dark along the bottom and right.
// Light on top raises the box, dark on top sinks it.
inline void edge3d(HDC hdc, const RECT& r, COLORREF light, COLORREF dark)
{
    HPEN lp = CreatePen(PS_SOLID, 1, light);
    HPEN dp = CreatePen(PS_SOLID, 1, dark);
    HGDIOBJ old = SelectObject(hdc, lp);
    MoveToEx(hdc, r.left, r.bottom - 2, nullptr);
    LineTo(hdc, r.left, r.top);
    LineTo(hdc, r.right - 1, r.top);
    SelectObject(hdc, dp);
    MoveToEx(hdc, r.left, r.bottom - 1, nullptr);
    LineTo(hdc, r.right - 1, r.bottom - 1);
    LineTo(hdc, r.right - 1, r.top - 1);
    SelectObject(hdc, old);
    DeleteObject(lp);
    DeleteObject(dp);
}

}  // namespace vxk_wnd
