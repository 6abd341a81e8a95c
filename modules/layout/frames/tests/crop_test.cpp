// Crop or Add: a picture frame's picture drawn anew for a rectangle of the page, which the frame
// becomes; what lies outside the old frame takes the whitest colour the picture can show.

#include <algorithm>
#include <vector>

#include "framedesk.h"
#include "frames.h"
#include "picdesk.h"
#include "vxk/geometry.h"
#include "vxk/pages.h"

namespace {

using frtest::FrameModule;
using namespace picdesk;

class Crop : public FrameModule {
protected:
    // A 20 x 10 pixel picture in a frame of 400000 x 200000 at (500000, 500000), made by make.
    int32_t picture_frame(const std::function<void(int32_t)>& make)
    {
        const int32_t f = frame(500000, 500000, 400000, 200000, RK_BMH, true);
        make(data_of(f));
        return f;
    }
    int32_t crop(int32_t f, CLR rect)
    {
        ORD o{};
        WID wid{};
        EXPECT_EQ(pgm_ord(0, &o, &wid), 0);
        FRD d{};
        d.hfrh = f;
        d.type = RK_BMH;
        d.hdat = data_of(f);
        return modf_pcp(&o, &d, &rect);
    }
    // The rectangle of the frame grown by a quarter of its size on every side.
    static CLR grown() { return CLR{400000, 450000, 600000, 300000}; }
};

struct Case {
    const char* what;
    uint8_t esize;
    uint32_t inside;               // the picture's pixels
    std::vector<uint32_t> lut;     // none: no table
    uint32_t border;               // the value the border must hold
};

TEST_F(Crop, TheBorderTakesTheWhitestColour)
{
    std::vector<uint32_t> sixteen(16, rgb(20, 20, 20));
    sixteen[7] = kWhite;
    sixteen[9] = rgb(250, 250, 240);
    const Case cases[] = {
        {"8-bit, a short table: its white entry", 1, 3, sixteen, 7},
        {"8-bit grey: white", 1, 40, {}, 255},
        {"1-bit, white first: index 0", 0, 1, {kWhite, rgb(0, 0, 0)}, 0},
        {"1-bit, white second: index 1", 0, 0, {rgb(0, 0, 0), kWhite}, 1},
        {"1-bit: paper", 0, 0, {}, 1},
        {"colour: white", 3, rgb(10, 200, 10), {}, kWhite},
    };
    for (const Case& c : cases) {
        const int32_t f = picture_frame([&](int32_t b) {
            set_pixels(b, 20, 10, c.esize, [&](uint32_t, uint32_t) { return c.inside; });
            if (!c.lut.empty())
                set_lut(b, c.lut);
        });
        const int32_t b = data_of(f);
        const int32_t lut = header(b).hlut;
        ASSERT_EQ(crop(f, grown()), 0) << c.what;
        const Info i = info(b);
        EXPECT_EQ(i.w, 30u) << c.what;
        EXPECT_EQ(i.h, 15u) << c.what;
        EXPECT_EQ(header(b).hlut, lut) << c.what << ": the table stays";
        const std::vector<uint8_t> px = part_pixels(b);
        const uint32_t sw = stride(i.w, c.esize);
        auto value = [&](uint32_t x, uint32_t y) -> uint32_t {
            const uint8_t* row = px.data() + size_t{y} * sw;
            if (c.esize == 0)
                return (row[x / 8] >> (7 - x % 8)) & 1;
            if (c.esize == 1)
                return row[x];
            uint32_t v = 0;
            for (int k = 3; k >= 0; --k)
                v = v << 8 | row[x * 4 + uint32_t(k)];
            return v;
        };
        EXPECT_EQ(value(0, 0), c.border) << c.what;
        EXPECT_EQ(value(29, 14), c.border) << c.what;
        EXPECT_EQ(value(2, 7), c.border) << c.what;
        EXPECT_EQ(value(15, 7), c.inside) << c.what << ": the picture in the middle";
        const FRH fr = vxt::frame(f);
        EXPECT_EQ(fr.xpos, 400000);
        EXPECT_EQ(fr.width, 600000u);
        EXPECT_TRUE(alerts_shown().empty()) << c.what;
    }
}

TEST_F(Crop, ARotatedMirroredFrameBecomesUprightAndUnmirrored)
{
    // One column of dark pixels at the picture's left edge.
    const int32_t f = picture_frame(
        [](int32_t b) { set_pixels(b, 20, 10, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0 : 255; }); });
    const int32_t b = data_of(f);
    vxt::edit<FRH>(f, [](FRH& r) {
        r.angle = 9000;
        r.hd.sstat |= 0x02;
    });
    vxt::edit<BMH>(b, [](BMH& h) {
        h.hd.sstat |= 0x80;  // independent of the frame, at the frame's size
        h.magx = 400000;
        h.magy = 200000;
    });
    // The area the turned frame covers, as the kernel finds it.
    CLR turned{};
    ASSERT_EQ(mca_frsize(nullptr, f, &turned.x, &turned.y, &turned.w, &turned.h, 3 | FRSIZE_BASE), 0);
    ASSERT_EQ(turned.w, 200000u);
    ASSERT_EQ(turned.h, 400000u);
    ASSERT_EQ(crop(f, turned), 0);
    const FRH fr = vxt::frame(f);
    EXPECT_EQ(fr.angle, 0);
    EXPECT_EQ(fr.hd.sstat & 0x06, 0);
    EXPECT_EQ(fr.xpos, turned.x);
    EXPECT_EQ(fr.ypos, turned.y);
    EXPECT_EQ(fr.width, turned.w);
    EXPECT_EQ(fr.height, turned.h);
    EXPECT_EQ(header(b).hd.sstat & 0xC0, 0);
    const Info i = info(b);
    ASSERT_EQ(i.w, 10u);
    ASSERT_EQ(i.h, 20u);
    // The dark left column, mirrored to the right and turned, now lies along the top edge (turned
    // alone it would lie along the bottom).
    const std::vector<uint8_t> px = part_pixels(b);
    const uint32_t sw = stride(i.w, 1);
    auto dark_in_row = [&](uint32_t y) {
        return std::count_if(px.begin() + y * sw, px.begin() + y * sw + i.w, [](uint8_t v) { return v < 128; });
    };
    EXPECT_EQ(dark_in_row(0), 10);
    EXPECT_EQ(dark_in_row(10), 0);
    EXPECT_EQ(dark_in_row(19), 0);
}

}  // namespace

namespace {

// A compressed 1-bit picture comes out compressed again, its border paper.
TEST_F(Crop, ACompressedPictureStaysCompressed)
{
    const int32_t f = picture_frame([](int32_t b) {
        set_pixels(b, 20, 10, 0, [](uint32_t x, uint32_t) { return x % 2; });
        int32_t part = 0;
        ASSERT_EQ(emm_get(b, sizeof(BMH), 4, &part), 0);
        ASSERT_EQ(pic_comp(part, 32, 10, nullptr), 0);
    });
    const int32_t b = data_of(f);
    ASSERT_EQ(crop(f, grown()), 0);
    int32_t part = 0;
    BMP head{};
    ASSERT_EQ(emm_get(b, sizeof(BMH), 4, &part), 0);
    ASSERT_EQ(emm_get(part, 0, sizeof head, &head), 0);
    EXPECT_NE(head.ctype, 0);
    const std::vector<uint32_t> px = look(b);
    ASSERT_EQ(px.size(), 30u * 15u);
    EXPECT_EQ(px[0], kWhite);
    EXPECT_EQ(px[30 * 15 - 1], kWhite);
    EXPECT_NE(px[7 * 30 + 10], px[7 * 30 + 11]) << "the stripes inside";
}

}  // namespace
