#pragma once
// Shared by the frame editor, the rubber band and the document manager's frame editing: the
// raster and geometry of the document window a band is drawn in, conversions between its pixels
// and measure units, and a device context lent to a raster for one step.

#include <cstdint>

#include "vxk/frmed.h"
#include "vxk/output.h"
#include "vxk/window.h"
#include "vxwin/types.h"

namespace vxk_band {

// A document window as a band sees it.
struct View {
    ORD* pord = nullptr;  // the raster drawn on: the caller's, or tord
    ORD tord{};           // the window raster of the window's document
    WID wid{};            // wid.wsize is the work area
    int32_t bxr = 0;      // window position of the raster origin
    int32_t byr = 0;
};

// Describes window f.hwind: with f.pord null the window raster of the document shown in it,
// otherwise f.pord with the window's geometry.
int32_t describe(const FDED& f, View* v);

// Lengths between a measure unit and pixels at a resolution (dots per 1000 inches); units
// other than the base unit go through it.
int32_t to_unit(int32_t px, int16_t unit, uint32_t res);
int32_t to_pixels(int32_t v, int16_t unit, uint32_t res);
int32_t convert(int32_t v, int16_t from, int16_t to, uint32_t res);

// Lends a raster without a device context one of window wh (an invalid wh: of the current
// document window) in advanced graphics mode with the kernel's palette, until the object ends.
class LentDC {
public:
    LentDC() = default;
    LentDC(const LentDC&) = delete;
    LentDC& operator=(const LentDC&) = delete;
    ~LentDC() { release(); }

    // 0, or -49 when no context could be had; a raster with a context of its own keeps it.
    int32_t cover(ORD* pord, HWND wh);
    void release();

private:
    HWND wh_ = nullptr;
    HDC dc_ = nullptr;
    HPALETTE oldpal_ = nullptr;
    ORD* ord_ = nullptr;
};

}  // namespace vxk_band
