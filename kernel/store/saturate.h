#pragma once
// Sums over coordinates and lengths in 64 bits, brought back into the 32 bits that records and
// rectangles hold: values from documents may lie anywhere, and a sum that wraps would put what
// it measures somewhere else.

#include <cstdint>

#include "vxk/geometry.h"

namespace vxk_store {

inline int32_t sat(int64_t v)
{
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// A length: nothing below 0, nothing beyond the unsigned range.
inline uint32_t usat(int64_t v)
{
    return static_cast<uint32_t>(v < 0 ? 0 : (v > UINT32_MAX ? UINT32_MAX : v));
}

// A rectangle from a 64-bit position and size, each saturated.
inline CLR rect(int64_t x, int64_t y, int64_t w, int64_t h) { return CLR{sat(x), sat(y), usat(w), usat(h)}; }

// The rectangle between 64-bit edges (right and bottom exclusive). A left or top edge beyond the
// range is cut at its end; the far edges stay where they are as long as the width can reach them.
inline CLR between(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const int32_t l = sat(left), t = sat(top);
    return CLR{l, t, usat(right - l), usat(bottom - t)};
}

// r2 becomes the intersection of r1 and r2; false, r2 unchanged, when they do not overlap. Inline
// for the paths that ask it for every glyph (mca_inter is this).
inline bool meet(const CLR& r1, CLR* r2)
{
    const int64_t left = r1.x > r2->x ? r1.x : r2->x, top = r1.y > r2->y ? r1.y : r2->y;
    const int64_t right1 = int64_t{r1.x} + r1.w, right2 = int64_t{r2->x} + r2->w;
    const int64_t bottom1 = int64_t{r1.y} + r1.h, bottom2 = int64_t{r2->y} + r2->h;
    const int64_t right = right1 < right2 ? right1 : right2, bottom = bottom1 < bottom2 ? bottom1 : bottom2;
    if (right <= left || bottom <= top)
        return false;
    *r2 = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<uint32_t>(right - left),
           static_cast<uint32_t>(bottom - top)};
    return true;
}

}  // namespace vxk_store
