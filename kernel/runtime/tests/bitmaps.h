#pragma once
// Shared by the runtime tests that draw: bitmaps of solid colour blocks, and a memory device
// context over a white bitmap whose pixels a test reads.

#include <initializer_list>

#include "vxwin.h"

namespace tbm {

// Blocks of w x h pixels side by side, one per colour.
inline HBITMAP blocks(int w, int h, std::initializer_list<COLORREF> colours)
{
    HDC screen = GetDC(nullptr);
    HBITMAP hbm = CreateCompatibleBitmap(screen, w * int(colours.size()), h);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, hbm);
    int x = 0;
    for (COLORREF c : colours) {
        RECT r{x, 0, x + w, h};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(mem, &r, b);
        DeleteObject(b);
        x += w;
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return hbm;
}

// A w x h bitmap, white, selected into a memory device context.
class Canvas {
public:
    Canvas(int w, int h)
    {
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, w, h);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        RECT r{0, 0, w, h};
        FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

}  // namespace tbm
