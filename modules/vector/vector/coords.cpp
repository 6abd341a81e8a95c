// Coordinates of the edited objects: frame fractions to window pixels and back, the pixel
// rectangle a record covers, unaligned 32-bit fields and line widths.
//
// The mappings compute in 64 bits: a zoomed view gives pixel boxes wide enough for the 32-bit
// product to overflow, and the result is the same wherever it does not.

#include <cmath>
#include <cstring>

#include "vector.h"
#include "vxk/font.h"
#include "vxk/measure.h"

namespace vec {

namespace {

int32_t map(int32_t lo, int32_t hi, int64_t v) { return int32_t(lo + ((int64_t{hi} - lo) * v + 8192) / kFull); }

int64_t unmap(int32_t lo, int32_t hi, int32_t p)
{
    if (hi == lo)
        hi = lo + 1;
    const int64_t d = int64_t{hi} - lo;
    return (d / 2 + (int64_t{p} - lo) * kFull) / d;
}

template <class T>
T ld(const void* p, size_t off)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + off, sizeof v);
    return v;
}

RECT widen(RECT r, int32_t e) { return RECT{r.left - e, r.top - e, r.right + e, r.bottom + e}; }

}  // namespace

void VelToPix(RECT r, int16_t vx, int16_t vy, int32_t* px, int32_t* py)
{
    *px = map(r.left, r.right, vx);
    *py = map(r.top, r.bottom, vy);
}

void SLONGVelToPix(RECT r, int32_t vx, int32_t vy, int32_t* px, int32_t* py)
{
    *px = map(r.left, r.right, vx);
    *py = map(r.top, r.bottom, vy);
}

void PixToVel(RECT r, int32_t px, int32_t py, int16_t* vx, int16_t* vy)
{
    *vx = int16_t(uint16_t(unmap(r.left, r.right, px)));
    *vy = int16_t(uint16_t(unmap(r.top, r.bottom, py)));
}

void SLONGPixToVel(RECT r, int32_t px, int32_t py, int32_t* vx, int32_t* vy)
{
    *vx = int32_t(unmap(r.left, r.right, px));
    *vy = int32_t(unmap(r.top, r.bottom, py));
}

RECT obj_box(RECT r, const void* p)
{
    const int16_t x = ld<int16_t>(p, offsetof(VOH, xpos)), y = ld<int16_t>(p, offsetof(VOH, ypos));
    const uint16_t w = ld<uint16_t>(p, offsetof(VOH, width)), h = ld<uint16_t>(p, offsetof(VOH, height));
    RECT b;
    VelToPix(r, x, y, &b.left, &b.top);
    VelToPix(r, int16_t(x + w), int16_t(y + h), &b.right, &b.bottom);
    return b;
}

int32_t line_margin(LDEF l)
{
    const int32_t w = int32_t(l.width);
    if (l.lstart == 2 || l.lend == 2)
        return 2 * w + mca_qmul(w, 2, 3);
    if (l.lstart == 1 || l.lend == 1)
        return int32_t(w * 2.5 + 0.5);
    return 2 * w;
}

RECT objsize_in(RECT parent, const VOH* p, int grow)
{
    const uint8_t kind = obj_kind(p);
    const int32_t x = ld<int16_t>(p, offsetof(VOH, xpos)), y = ld<int16_t>(p, offsetof(VOH, ypos));
    const int32_t w = ld<uint16_t>(p, offsetof(VOH, width)), h = ld<uint16_t>(p, offsetof(VOH, height));
    RECT r;
    auto corners = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int32_t a, b, c, d;
        SLONGVelToPix(parent, x0, y0, &a, &b);
        SLONGVelToPix(parent, x1, y1, &c, &d);
        r = RECT{a, b, c, d};
    };
    if (is_path(kind)) {
        const int32_t m = line_margin(ld<LDEF>(p, offsetof(VOH, ldef)));
        corners(x - m, y - m, x + w + m, y + h + m);
    } else if (is_group(kind)) {
        r = widen(obj_box(parent, p), 10);
    } else {
        corners(x - (w >> 2), y - (h >> 2), x + w + (w >> 2), y + h + (h >> 2));
    }
    return grow ? widen(r, 6) : r;
}

RECT* get_objsize(const VOH* p, RECT* r, int grow)
{
    *r = objsize_in(frRect, p, grow);
    return r;
}

void obj_getsizepix(const VOH* pvoh, RECT* rc) { *rc = obj_box(frRect, pvoh); }

void dword_add(void* p, uint32_t v) { dword_set(p, dword_val(p) + v); }

void dword_sub(void* p, uint32_t v) { dword_set(p, dword_val(p) - v); }

namespace {

// The geometric mean of the frame's sides, held where mca_qmul can take it.
int32_t mean(int32_t frw, int32_t frh)
{
    const double g = std::trunc(std::sqrt(double(frh) * double(frw)));
    return g > INT32_MAX ? INT32_MAX : int32_t(g);
}

}  // namespace

int32_t get_lwidthbase(int32_t width, int32_t frw, int32_t frh) { return mca_qmul(width, mean(frw, frh), kFull); }

int32_t get_lwidthvnr(int32_t width, int32_t frw, int32_t frh)
{
    // A frame of no area has no width to measure a line against.
    const int32_t g = mean(frw, frh);
    return g ? mca_qmul(width, kFull, g) : 0;
}

}  // namespace vec
