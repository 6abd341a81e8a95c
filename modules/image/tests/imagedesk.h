#pragma once
// Pictures for the image modules' tests: picture frames of 1, 8 and 32 bits on the current page,
// their first part read back as stored values, and several of them laid side by side and compared
// with a checked-in PNG (VX_UPDATE_PICTURES=1 writes it anew).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "picdesk.h"
#include "store/tests/doc_fixture.h"
#include "vxk/document.h"
#include "vxk/picture.h"
#include "vxk/records.h"

namespace imgdesk {

using picdesk::Pixel;

// A picture frame with a raster of w x h elements of esize on list sub (0: none).
inline int32_t picture_frame(int32_t sub, CLR box, uint32_t w, uint32_t h, uint8_t esize, const Pixel& px,
                             uint8_t sstat = 0)
{
    const int32_t f = vxt::make_frame(sub, box.x, box.y, box.w, box.h, RK_BMH);
    picdesk::set_pixels(vxt::data_of(f), w, h, esize, px, sstat);
    return f;
}

// The first part of a frame's picture as stored.
struct Raster {
    uint32_t w = 0, h = 0, sw = 0;
    uint8_t esize = 0;
    std::vector<uint8_t> rows;
    uint32_t at(uint32_t x, uint32_t y) const
    {
        const uint8_t* r = rows.data() + size_t{y} * sw;
        if (esize == 0)
            return (r[x / 8] >> (7 - x % 8)) & 1;
        if (esize == 1)
            return r[x];
        return uint32_t(r[4 * x]) | uint32_t(r[4 * x + 1]) << 8 | uint32_t(r[4 * x + 2]) << 16 | uint32_t(r[4 * x + 3]) << 24;
    }
    // As it would look without tables: set bits white, bytes grey, {0, r, g, b} colours.
    uint32_t rgb(uint32_t x, uint32_t y) const
    {
        const uint32_t v = at(x, y);
        if (esize == 0)
            return v ? 0xFFFFFF : 0;
        if (esize == 1)
            return v * 0x010101u;
        return (v >> 8 & 0xFF) << 16 | (v >> 16 & 0xFF) << 8 | (v >> 24 & 0xFF);
    }
};

inline Raster raster_of(int32_t hfrh)
{
    Raster r;
    const int32_t hbmh = vxt::data_of(hfrh);
    int32_t part = 0;
    EXPECT_EQ(emm_get(hbmh, sizeof(BMH), 4, &part), 0);
    BMP b{};
    EXPECT_EQ(emm_get(part, 0, sizeof b, &b), 0);
    const picdesk::Info i = picdesk::info(hbmh);
    r.w = i.w;
    r.h = i.h;
    r.esize = b.esize;
    r.sw = picdesk::stride(r.w, r.esize);
    r.rows = picdesk::part_pixels(hbmh);
    EXPECT_GE(r.rows.size(), size_t{r.sw} * r.h);
    r.rows.resize(std::max(r.rows.size(), size_t{r.sw} * r.h));
    return r;
}

// The rasters side by side (top-aligned, grey between), compared with data/<name>.png.
inline void expect_golden(const std::string& name, const std::vector<Raster>& rasters)
{
    uint32_t w = 0, h = 0;
    for (const Raster& r : rasters) {
        w += r.w + 2;
        h = std::max(h, r.h);
    }
    std::vector<uint32_t> sheet(size_t{w} * h, 0x808080);
    uint32_t x0 = 0;
    for (const Raster& r : rasters) {
        for (uint32_t y = 0; y < r.h; ++y)
            for (uint32_t x = 0; x < r.w; ++x)
                sheet[size_t{y} * w + x0 + x] = r.rgb(x, y);
        x0 += r.w + 2;
    }
    kwin::expect_pixels(name, sheet, w, h);
}

}  // namespace imgdesk
