#pragma once
// Pictures made for the frame module's tests: raster parts of 1, 8 and 32 bits from a pixel
// function, lookup and tone tables, picture frames on the current page, and a picture drawn into
// a 32-bit raster to compare how it looks.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace picdesk {

// A pixel's value: the bit, the byte, or the 32-bit value (red in bits 8..15).
using Pixel = std::function<uint32_t(uint32_t x, uint32_t y)>;

inline uint32_t stride(uint32_t w, uint8_t esize)
{
    return esize == 0 ? (w + 31) / 32 * 4 : esize == 1 ? (w + 3) / 4 * 4 : w * 4;
}

// Makes a part of esize (0, 1, 3) the only part of picture hbmh; sstat the part's status bits.
inline void set_pixels(int32_t hbmh, uint32_t w, uint32_t h, uint8_t esize, const Pixel& px, uint8_t sstat = 0)
{
    const uint32_t sw = stride(w, esize);
    std::vector<uint8_t> rows(size_t{sw} * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = px(x, y);
            uint8_t* row = rows.data() + size_t{y} * sw;
            if (esize == 0) {
                if (v)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else if (esize == 1) {
                row[x] = uint8_t(v);
            } else {
                for (int k = 0; k < 4; ++k)
                    row[x * 4 + uint32_t(k)] = uint8_t(v >> (8 * k));
            }
        }
    int32_t part = 0;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
    ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
    BMP b{};
    ASSERT_EQ(emm_get(part, 0, sizeof b, &b), 0);
    b.esize = esize;
    b.hd.sstat = uint8_t(b.hd.sstat | sstat);
    ASSERT_EQ(emm_put(part, 0, sizeof b, &b), 0);
    ASSERT_EQ(emm_put(part, sizeof b, uint32_t(rows.size()), rows.data()), 0);
    ASSERT_EQ(pic_set(hbmh, part, w, h), 0);
}

// A lookup table of 32-bit colours linked to the picture.
inline int32_t set_lut(int32_t hbmh, const std::vector<uint32_t>& colours)
{
    int32_t t = 0;
    EXPECT_EQ(dsm_ocreate(RK_TLT, 0, &t), 0);
    EXPECT_GE(emm_resz(t, uint32_t(sizeof(TLT) + 4 * colours.size()), nullptr), 0);
    TLT h{};
    EXPECT_EQ(emm_get(t, 0, sizeof h, &h), 0);
    h.esize = 3;
    EXPECT_EQ(emm_put(t, 0, sizeof h, &h), 0);
    EXPECT_EQ(emm_put(t, sizeof h, uint32_t(4 * colours.size()), colours.data()), 0);
    EXPECT_GE(dsm_link(t, hbmh), 0);
    return t;
}

inline uint32_t rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 8 | uint32_t(g) << 16 | uint32_t(b) << 24; }
constexpr uint32_t kWhite = 0xFFFFFF00;

inline BMH header(int32_t hbmh)
{
    BMH b{};
    EXPECT_EQ(emm_get(hbmh, 0, sizeof b, &b), 0);
    return b;
}

// The data object of a frame.
inline int32_t data_of(int32_t hfrh)
{
    int32_t h = 0;
    EXPECT_EQ(emm_get(hfrh, sizeof(FRH), 4, &h), 0);
    return h;
}

struct Info {
    int16_t esize = -1, kind = -1;
    uint32_t w = 0, h = 0;
};
inline Info info(int32_t hbmh)
{
    Info i;
    EXPECT_EQ(pic_info(hbmh, &i.esize, &i.kind, &i.w, &i.h), 0);
    return i;
}

// The first part's pixel rows (behind its header).
inline std::vector<uint8_t> part_pixels(int32_t hbmh)
{
    int32_t part = 0;
    EXPECT_EQ(emm_get(hbmh, sizeof(BMH), 4, &part), 0);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(part, &size), 0);
    std::vector<uint8_t> px(size - sizeof(BMP));
    EXPECT_EQ(emm_get(part, sizeof(BMP), uint32_t(px.size()), px.data()), 0);
    return px;
}

// The picture drawn at its own size into a 32-bit raster: its pixels, 0xFFFFFF00 white.
inline std::vector<uint32_t> look(int32_t hbmh)
{
    const Info i = info(hbmh);
    std::vector<uint32_t> px(size_t{i.w} * i.h, 0xFFFFFF00);
    ORD o{};
    o.pbase = px.data();
    o.width = i.w;
    o.height = i.h;
    o.nplanes = 1;
    o.esize = 3;
    o.dpix = o.dpiy = 96000;
    o.docplane = -1;
    o.mode = 4;
    ord_swidth(&o);
    CLR all{0, 0, i.w, i.h}, clip = all;
    EXPECT_EQ(pic_draw(hbmh, 0, 0, &o, &clip, nullptr, &all), 0);
    return px;
}

// Grey level of a 32-bit pixel (the mean of red, green and blue).
inline int grey(uint32_t v) { return int(((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + ((v >> 24) & 0xFF)) / 3; }

}  // namespace picdesk
