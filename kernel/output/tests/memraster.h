#pragma once
// Memory rasters to draw into, page output's scratch memory, and raster areas painted for a test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../rasterint.h"
#include "vxk/memory.h"
#include "vxk/records.h"

namespace ofx {

// A raster of w x h pixels at dpi (thousandths), one plane, its buffer still to be given.
inline ORD mem_ord(int w, int h, uint32_t dpi, uint8_t esize = 3, uint32_t flags = 0)
{
    ORD o{};
    o.esize = esize;
    o.nplanes = 1;
    o.width = uint32_t(w);
    o.height = uint32_t(h);
    o.dpix = o.dpiy = dpi;
    o.mode = 4;
    o.docplane = -1;
    o.flags = flags;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    return o;
}

// A raster with its own buffer: 32-bit white (0xFFFFFF00, blue, green, red from the top byte
// down), or 1-bit clear.
struct Raster {
    std::vector<uint32_t> px;
    ORD o{};
    Raster(int w, int h, uint32_t dpi, uint8_t esize = 3, uint32_t flags = 0) : o(mem_ord(w, h, dpi, esize, flags))
    {
        px.assign(size_t{o.swidth} / 4 * o.height + 1, esize == 3 ? 0xFFFFFF00u : 0);
        o.pbase = px.data();
    }
    uint32_t at(int x, int y) const { return px[size_t(y) * (o.swidth / 4) + size_t(x)]; }
    bool bit(int x, int y) const
    {
        const auto* b = reinterpret_cast<const uint8_t*>(px.data());
        return b[size_t(y) * o.swidth + size_t(x) / 8] & (0x80 >> (x % 8));
    }
    bool ink(int x, int y) const { return o.esize == 0 ? bit(x, y) : at(x, y) != 0xFFFFFF00u; }
    int inked() const
    {
        int n = 0;
        for (uint32_t y = 0; y < o.height; ++y)
            for (uint32_t x = 0; x < o.width; ++x)
                n += ink(int(x), int(y));
        return n;
    }
    // The box of the ink within [x0, x1) x [y0, y1): {x, y, w, h}, w 0 when there is none.
    CLR ink_box(int x0, int y0, int x1, int y1) const
    {
        int l = x1, t = y1, r = x0 - 1, b = y0 - 1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (ink(x, y)) {
                    l = std::min(l, x);
                    r = std::max(r, x);
                    t = std::min(t, y);
                    b = std::max(b, y);
                }
        if (r < l)
            return {0, 0, 0, 0};
        return {l, t, uint32_t(r - l + 1), uint32_t(b - t + 1)};
    }
    // Red, green, blue bytes, rows top first, for a picture.
    std::vector<uint8_t> rgb_rows() const
    {
        std::vector<uint8_t> v;
        for (uint32_t y = 0; y < o.height; ++y)
            for (uint32_t x = 0; x < o.width; ++x) {
                const uint32_t p = at(int(x), int(y));
                v.push_back(uint8_t(p >> 8));
                v.push_back(uint8_t(p >> 16));
                v.push_back(uint8_t(p >> 24));
            }
        return v;
    }
};

// Page output's scratch memory of size bytes.
inline void use_scratch(std::vector<uint8_t>& mem, size_t size)
{
    mem.assign(size, 0);
    G_pscrmem = mem.data();
    G_sscrmem = uint32_t(mem.size());
}

// The scratch memory, with no raster context or lists left from an earlier test.
inline void start_scratch(std::vector<uint8_t>& mem, size_t size)
{
    riblk = nullptr;
    h_rcl = 0;
    h_fstlst = 0;
    use_scratch(mem, size);
}

inline void end_scratch()
{
    G_pscrmem = nullptr;
    G_sscrmem = 0;
}

// The raster area record hraf filled, with a black border of lwidth and no shadow.
inline void paint_area(int32_t hraf, RDEF fill, uint32_t lwidth, uint16_t shape)
{
    RAF a{};
    ASSERT_EQ(emm_get(hraf, 0, sizeof a, &a), 0);
    a.arast = fill;
    a.lrast = RDEF{0, 0, 0, 0, 0};
    a.srast = RDEF{0, 2, 0, 0, 0};
    a.lwidth = lwidth;
    a.shdir = 4;
    a.ratype = shape;
    ASSERT_EQ(emm_put(hraf, 0, sizeof a, &a), 0);
}

}  // namespace ofx
