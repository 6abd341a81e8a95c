/*
 * Gives a test a picture to draw into and reads the result straight from memory. Dib32 owns the
 * device context and its bitmap. SizedCanvas holds one, and its SetUp hooks the context into ord
 * and paints it white; drawing through ord or dc then shows up in bits.
 */
#pragma once
// A 32-bit memory canvas behind a raster descriptor, for tests of drawing: pixels read back as
// COLORREF values.

#include <gtest/gtest.h>

#include "vxk/output.h"
#include "vxwin/gdi.h"

namespace vxt {

// A memory device context over a top-down 32-bit picture of its own.
struct Dib32 {
    Dib32(int w, int h) : w(w), h(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height puts row 0 at the top, so at() finds a pixel at y * W + x.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* p = nullptr;
        dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc, dib);
    }
    ~Dib32()
    {
        // A bitmap cannot be deleted properly while selected into a context, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
    }
    Dib32(const Dib32&) = delete;
    Dib32& operator=(const Dib32&) = delete;

    int w, h;
    HDC dc;
    HBITMAP dib;
    HGDIOBJ old;
    uint32_t* bits = nullptr;
};

template <int CW = 64, int CH = 64>
class SizedCanvas : public ::testing::Test {
protected:
    static constexpr int W = CW, H = CH;

    void SetUp() override
    {
        ASSERT_NE(canvas.dib, nullptr);
        ord._sys.hdc = dc;
        paint(RGB(255, 255, 255));
    }

    void paint(COLORREF c)
    {
        HBRUSH b = CreateSolidBrush(c);
        RECT r{0, 0, W, H};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    COLORREF at(int x, int y)
    {
        // GDI may hold drawing calls back; the flush completes them before bits is read.
        GdiFlush();
        const uint32_t v = bits[y * W + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    int count(COLORREF c)
    {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                n += at(x, y) == c;
        return n;
    }

    // Must stay above dc and bits, which are initialised from it in declaration order.
    Dib32 canvas{W, H};
    HDC dc = canvas.dc;
    uint32_t* bits = canvas.bits;
    ORD ord{};
};

using MemoryCanvas = SizedCanvas<>;

}  // namespace vxt
