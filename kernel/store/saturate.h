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

}  // namespace vxk_store
