// Raster descriptors' line geometry and the screen colour index of a colour.

#include <gtest/gtest.h>

#include "vxk/measure.h"
#include "vxk/raster.h"

namespace {

TEST(RasterDescriptor, LineGeometry)
{
    const struct {
        uint8_t esize, nplanes;
        uint32_t width;
        int32_t ioff;
        uint32_t width_after, swidth;
    } cases[] = {
        {0, 1, 1, 0, 32, 4},
        {0, 1, 33, 0, 64, 8},
        {1, 1, 5, 0, 8, 8},
        {2, 1, 3, 0, 4, 8},
        {3, 1, 3, 0, 3, 12},
        {1, 3, 100, 100, 100, 300},         // planes interleaved by lines
        {1, 3, 100, 0x7FFFFFFE, 100, 100},  // planes one after another
        {1, 3, 100, 0, 100, 300},
        {1, 3, 100, -5, 100, 300},          // the comparison is signed
        {5, 1, 100, 0, 100, 0},             // no such element size
    };
    for (const auto& c : cases) {
        ORD o{};
        o.esize = c.esize;
        o.nplanes = c.nplanes;
        o.width = c.width;
        o.ioff = c.ioff;
        ord_swidth(&o);
        EXPECT_EQ(o.width, c.width_after) << int(c.esize) << " " << c.width << " " << c.ioff;
        EXPECT_EQ(o.swidth, c.swidth) << int(c.esize) << " " << c.width << " " << c.ioff;
    }
}

TEST(RasterDescriptor, ResolutionThatFitsAnObject)
{
    mca_mset(MEA_BASE, 1, 10000);  // 0.1 micrometre
    const struct {
        uint32_t ow, oh, pw, ph;
        uint32_t dpix, dpiy;
    } cases[] = {
        // 254 dpi: a pixel is 0.1 mm. 10 mm wide in 200 pixels: twice the resolution.
        {100000, 100000, 200, 400, 508000, 508000},
        {100000, 100000, 400, 200, 508000, 508000},  // a square object: the height decides
        {0, 0, 200, 200, 2147483647, 2147483647},     // no size counts as one unit: at the limit
        {100000, 50000, 0, 0, 254000 * 5, 254000 * 5},  // the descriptor's own size, 500 x 300
    };
    for (const auto& c : cases) {
        ORD o{};
        o.width = 500;
        o.height = 300;
        o.dpix = o.dpiy = 254000;
        ord_adjres(&o, c.ow, c.oh, c.pw, c.ph);
        EXPECT_EQ(o.dpix, c.dpix) << c.ow << " " << c.pw;
        EXPECT_EQ(o.dpiy, c.dpiy) << c.ow << " " << c.pw;
    }
    // Beyond the largest value both keep their ratio.
    ORD o{};
    o.dpix = 254000;
    o.dpiy = 127000;
    ord_adjres(&o, 1, 1, 100000, 100000);
    EXPECT_EQ(o.dpix, 2147483647u);
    EXPECT_EQ(o.dpiy, 1073741823u);
}

TEST(RasterManager, ScreenColourIndex)
{
    auto rgb = [](uint8_t r, uint8_t g, uint8_t b, uint8_t spec = 0) { return RDEF{0, spec, r, g, b}; };
    auto ord = [](uint8_t esize, uint32_t flags) {
        ORD o{};
        o.esize = esize;
        o.flags = flags;
        return o;
    };
    const struct {
        const char* what;
        ORD o;
        RDEF c;
        int32_t index;
    } cases[] = {
        {"1 bit, white", ord(0, 0), rgb(255, 255, 255), 0},
        {"1 bit, any other", ord(0, 0), rgb(255, 255, 254), 1},
        {"1 bit with grey levels", ord(0, 0x40), rgb(100, 150, 200), 141},
        {"palette screen", ord(1, 0x60), rgb(51, 102, 255), 16 + 36 + 12 + 5},
        {"8 bit grey, mid", ord(1, 0), rgb(100, 150, 200), 141},
        {"8 bit grey, white is paper", ord(1, 0), rgb(255, 255, 255), 0},
        {"8 bit grey, black is ink", ord(1, 0), rgb(0, 0, 0), 1},
        {"8 bit grey, 1 takes 255", ord(1, 0), rgb(1, 1, 1), 255},
        {"true colour, 3-3-2", ord(3, 0), rgb(0xA0, 0x60, 0xC0), 0xA0 | 0x0C | 0x03},
        {"true colour, white", ord(3, 0), rgb(255, 255, 255), 0},
        {"8 bit with the lower palette bit only", ord(1, 0x40), rgb(255, 0, 0), 0xE0},
        {"not a direct colour", ord(3, 0), rgb(9, 9, 9, 1), 0},
    };
    for (const auto& c : cases) {
        int32_t idx = -1;
        EXPECT_EQ(ras_color(c.c, &c.o, 0, &idx), 0) << c.what;
        EXPECT_EQ(idx, c.index) << c.what;
    }
}

}  // namespace
