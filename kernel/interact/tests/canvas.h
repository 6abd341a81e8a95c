#pragma once
// A 32-bit memory canvas behind a raster descriptor, for tests of drawing: pixels read back as
// COLORREF values.

#include <gtest/gtest.h>

#include "vxk/output.h"
#include "vxwin/gdi.h"

namespace vxt {

template <int CW = 64, int CH = 64>
class SizedCanvas : public ::testing::Test {
protected:
    static constexpr int W = CW, H = CH;

    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = W;
        bi.bmiHeader.biHeight = -H;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        old = SelectObject(dc, dib);
        ord._sys.hdc = dc;
        paint(RGB(255, 255, 255));
    }
    void TearDown() override
    {
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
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
        GdiFlush();
        const uint32_t v = static_cast<const uint32_t*>(bits)[y * W + x];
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

    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    ORD ord{};
};

using MemoryCanvas = SizedCanvas<>;

}  // namespace vxt
