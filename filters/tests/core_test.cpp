// The filters' arithmetic on small rasters with known kernels, and the matrix file record.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fltcore.h"

namespace {

using fltcore::Raster;

// A w x h raster of esize filled by f(x, y) (for 32-bit pixels: the same value in red, green and
// blue, and byte 0 set to 7 to see that it is kept).
struct Pic {
    uint32_t w, h;
    uint8_t esize;
    std::vector<uint8_t> px;
    Pic(uint32_t w_, uint32_t h_, uint8_t e, int (*f)(uint32_t, uint32_t)) : w(w_), h(h_), esize(e)
    {
        px.assign(size_t{fltcore::row_stride(w, e)} * h, 0xEE);  // padding shows through if touched
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                set(x, y, f(x, y));
    }
    Raster raster() { return Raster{px.data(), fltcore::row_stride(w, esize), w, h, esize}; }
    uint8_t* at(uint32_t x, uint32_t y) { return px.data() + size_t{y} * fltcore::row_stride(w, esize) + x * (esize == 3 ? 4 : 1); }
    void set(uint32_t x, uint32_t y, int v)
    {
        uint8_t* p = at(x, y);
        if (esize == 3) {
            p[0] = 7;
            p[1] = p[2] = p[3] = uint8_t(v);
        } else {
            p[0] = uint8_t(v);
        }
    }
    int get(uint32_t x, uint32_t y) { return esize == 3 ? at(x, y)[1] : at(x, y)[0]; }
};

// Uneven steps that wrap at 256, so neighbours differ and a misplaced tap shows: (3, 4) gives 111
// + 244 = 355, stored as 99.
int ramp(uint32_t x, uint32_t y) { return int((x * 37 + y * 61) % 256); }
int uniform(uint32_t, uint32_t) { return 90; }

TEST(FilterCore, ConvolutionOfKnownMatrices)
{
    for (uint8_t esize : {1, 3}) {
        SCOPED_TRACE(int(esize));
        {
            int16_t id[25] = {};
            id[12] = 1;
            Pic p(9, 7, esize, ramp);
            const std::vector<uint8_t> was = p.px;
            ASSERT_EQ(fltcore::convolve5(p.raster(), id, 1, 0), 0);
            EXPECT_EQ(p.px, was) << "the identity changes nothing";
        }
        {
            int16_t box[25];
            for (int16_t& v : box)
                v = 1;
            Pic p(9, 8, esize, ramp);
            Pic orig = p;
            ASSERT_EQ(fltcore::convolve5(p.raster(), box, 25, 0), 0);
            for (uint32_t y = 0; y < p.h; ++y)
                for (uint32_t x = 0; x < p.w; ++x) {
                    int want = orig.get(x, y);
                    // The two outermost rows and columns lack a full 5 x 5 neighbourhood and keep
                    // their values; of 9 x 8 pixels only x 2 to 6 and y 2 to 5 are averaged.
                    if (x >= 2 && x + 2 < p.w && y >= 2 && y + 2 < p.h) {
                        int s = 0;
                        // A negative offset cast to uint32_t wraps, and the unsigned addition
                        // wraps back: x = 4 with i = -2 reads column 2.
                        for (int j = -2; j <= 2; ++j)
                            for (int i = -2; i <= 2; ++i)
                                s += orig.get(x + uint32_t(i), y + uint32_t(j));
                        want = s / 25;
                    }
                    ASSERT_EQ(p.get(x, y), want) << x << ", " << y;
                    if (esize == 3) {
                        ASSERT_EQ(p.at(x, y)[0], 7) << "byte 0 kept";
                    }
                }
            if (esize == 1) {
                // Rows are 9 bytes of pixels, so index 9 is the first padding byte of row 0 and
                // must still have the fill value.
                EXPECT_EQ(p.px[9], 0xEE) << "row padding untouched";
            }
        }
    }
}

TEST(FilterCore, ConvolutionTruncatesThenClampsAndTakesTheBias)
{
    // One tap on the centre: the sum is tap x pixel.
    const struct {
        int16_t tap;
        int pixel;
        int32_t divid, add;
        int want;
    } cases[] = {
        {-7, 1, 2, 0, 0},     // trunc(-3.5) = -3, clamped to 0
        {7, 1, 2, 0, 3},      // trunc(3.5)
        {1, 200, 1, 100, 255},  // clamped above
        {1, 10, 0, 5, 15},    // a divider of 0 counts as 1
        {-1, 10, 1, 15, 5},   // bias after the division
        {3, 10, -2, 100, 85}, // trunc(-15 + 100)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tap);
        int16_t m[25] = {};
        m[12] = c.tap;
        // A 5 x 5 raster has a single pixel with a full neighbourhood, (2, 2), and the zero taps
        // cancel the 90s around it.
        Pic p(5, 5, 1, uniform);
        p.set(2, 2, c.pixel);
        ASSERT_EQ(fltcore::convolve5(p.raster(), m, c.divid, c.add), 0);
        EXPECT_EQ(p.get(2, 2), c.want);
    }
}

TEST(FilterCore, RastersSmallerThanTheKernelStayAsTheyAre)
{
    int16_t m[25];
    for (int16_t& v : m)
        v = 3;
    int32_t e[9];
    fltcore::build_matrix(e, 1, 4);
    // Each size falls short of its kernel in at least one direction, so no pixel has all its
    // neighbours.
    const struct {
        uint32_t w, h;
        int kernel;  // 5 generic, 3 the others
    } cases[] = {{4, 4, 5}, {4, 9, 5}, {9, 4, 5}, {2, 5, 3}, {5, 2, 3}, {1, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Pic p(c.w, c.h, 1, ramp);
        const std::vector<uint8_t> was = p.px;
        if (c.kernel == 5) {
            EXPECT_EQ(fltcore::convolve5(p.raster(), m, 1, 0), 0);
        } else {
            EXPECT_EQ(fltcore::percent3(p.raster(), 10000, false), 0);
            EXPECT_EQ(fltcore::percent3(p.raster(), 10000, true), 0);
            EXPECT_EQ(fltcore::emboss3(p.raster(), e), 0);
        }
        EXPECT_EQ(p.px, was);
    }
}

TEST(FilterCore, PercentageWeights)
{
    // The weights fit 7 + 100 / perc for sharpen and 7 - 100 / perc for effect, with the quotient
    // truncated: 10 gives 17, and effect -51 gives 7 + 1 = 8.
    const struct {
        int32_t perc;
        bool effect;
        int32_t W;
    } cases[] = {{10, false, 17}, {1, false, 107}, {50, false, 9}, {-1, false, -93}, {-50, false, 5},
                 {100, true, 6}, {50, true, 5}, {-50, true, 9}, {-51, true, 8}, {-100, true, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(fltcore::centre_weight(c.perc * 1000, c.effect), c.W) << c.perc << (c.effect ? " effect" : " sharpen");
    // W = 8 takes the limit of (8c - N) / 0.
    EXPECT_EQ(fltcore::weighted_pixel(8, 100, 790), 255);
    // With N the sum of the neighbours, 8 x 100 - 790 leaves +10 over 0 and goes to white; 810
    // leaves -10 and goes to black; 800 leaves nothing and the pixel stays.
    EXPECT_EQ(fltcore::weighted_pixel(8, 100, 810), 0);
    EXPECT_EQ(fltcore::weighted_pixel(8, 100, 800), 100);
}

TEST(FilterCore, SharpenAndEffectOnKnownRasters)
{
    for (uint8_t esize : {1, 3}) {
        SCOPED_TRACE(int(esize));
        // A 100 among 90s sharpened by 10 %: (1700 - 720) / 9 = 108.88.
        Pic p(3, 3, esize, uniform);
        p.set(1, 1, 100);
        ASSERT_EQ(fltcore::percent3(p.raster(), 10 * 1000, false), 0);
        EXPECT_EQ(p.get(1, 1), 108);
        if (esize == 3) {
            EXPECT_EQ(p.at(1, 1)[0], 7);
        }
        // Uniform areas stay uniform: sharpen -50 %, effect 100 %, 50 %, -75 %.
        for (auto [perc, effect] : {std::pair{-50, false}, {100, true}, {50, true}, {-75, true}, {0, false}}) {
            // For any weight but 8, (90 W - 720) / (W - 8) is 90 again; at W = 6 that is -180 /
            // -2. Effect -75 % falls on weight 8, where a pixel stays when its neighbours sum to
            // eight times its value.
            Pic u(6, 5, esize, uniform);
            const std::vector<uint8_t> was = u.px;
            ASSERT_EQ(fltcore::percent3(u.raster(), perc * 1000, effect), 0);
            EXPECT_EQ(u.px, was) << perc << (effect ? " effect" : " sharpen");
        }
    }
}

TEST(FilterCore, EffectReadsTheNeighboursItHasAlreadyChanged)
{
    // Two bright pixels side by side: sharpen computes both from the old values, effect the second
    // from the first one's new value.
    Pic s(4, 3, 1, uniform), e(4, 3, 1, uniform);
    for (Pic* p : {&s, &e}) {
        p->set(1, 1, 100);
        p->set(2, 1, 100);
    }
    ASSERT_EQ(fltcore::percent3(s.raster(), 10 * 1000, false), 0);
    ASSERT_EQ(fltcore::percent3(e.raster(), -10 * 1000, true), 0);  // W = 17 as well
    EXPECT_EQ(s.get(1, 1), 107);  // (1700 - 730) / 9 = 107.7
    EXPECT_EQ(s.get(2, 1), 107);
    EXPECT_EQ(e.get(1, 1), 107);
    EXPECT_EQ(e.get(2, 1), 107);  // (1700 - 737) / 9 = 107.0
    // Above, both ways truncate to 107, so this pair with a 200 is what tells them apart.
    Pic e2(4, 3, 1, uniform);
    e2.set(1, 1, 200);
    e2.set(2, 1, 100);
    Pic s2 = e2;
    // In effect the first pixel becomes (3400 - 730) / 9 = 296, clamped to 255, and the second
    // then counts 255 among its neighbours instead of 200.
    ASSERT_EQ(fltcore::percent3(e2.raster(), -10 * 1000, true), 0);
    ASSERT_EQ(fltcore::percent3(s2.raster(), 10 * 1000, false), 0);
    EXPECT_EQ(s2.get(2, 1), 96);  // (1700 - 830) / 9 = 96.7 from the old 200
    EXPECT_EQ(e2.get(2, 1), 90);  // (1700 - 885) / 9 = 90.6 beside the new 255
}

TEST(FilterCore, EmbossDirectionsAndDepth)
{
    int32_t m[9];
    // The nine cells go row by row: direction 1 puts +depth above the centre and -depth below it,
    // direction 4 has + on the right and - on the left.
    fltcore::build_matrix(m, 1, 2);
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{0, 2, 0, 0, 0, 0, 0, -2, 0}));
    fltcore::build_matrix(m, 4, 3);
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{0, 0, 0, -3, 0, 3, 0, 0, 0}));
    // Direction 8 lies past the dialog's eight buttons, 0 to 7, and gives a matrix of zeros.
    fltcore::build_matrix(m, 8, 3);
    EXPECT_EQ(std::vector<int32_t>(m, m + 9), std::vector<int32_t>(9, 0));
    // A horizontal edge from 0 above to 255 below, direction 1 (top), depth 2.
    Pic p(5, 6, 1, [](uint32_t, uint32_t y) { return y < 3 ? 0 : 255; });
    fltcore::build_matrix(m, 1, 2);
    ASSERT_EQ(fltcore::emboss3(p.raster(), m), 0);
    for (uint32_t x = 1; x < 4; ++x) {
        EXPECT_EQ(p.get(x, 1), 128) << "uniform";
        EXPECT_EQ(p.get(x, 2), 0) << "128 + 2 (0 - 255)";
        EXPECT_EQ(p.get(x, 3), 0);
        // Row 3 is already 0 in the result, so 128 here shows that row 4 was computed from the old
        // 255 above it; the new value would give 128 - 510, clamped to 0.
        EXPECT_EQ(p.get(x, 4), 128);
        EXPECT_EQ(p.get(x, 0), 0) << "outer row kept";
        EXPECT_EQ(p.get(x, 5), 255);
    }
    EXPECT_EQ(p.get(0, 2), 0);
    EXPECT_EQ(p.get(4, 4), 255);
}

TEST(FilterCore, ThePreviewFitsTheBox)
{
    // The tighter side sets the scale: 1000 x 10 in 200 x 150 becomes 200 wide and 10 / 5 = 2
    // high. 10 x 1000 gives a width of 1.5, expected as 2, while a height of 1/500 pixel leaves no
    // preview, 0 x 0.
    const struct {
        uint32_t bw, bh, w, h, pw, ph;
    } cases[] = {{200, 150, 1000, 10, 200, 2}, {200, 150, 10, 1000, 2, 150}, {200, 150, 400, 300, 200, 150},
                 {200, 150, 300, 300, 150, 150}, {200, 150, 100000, 1, 0, 0}, {200, 150, 5, 0, 0, 0}};
    for (const auto& c : cases) {
        uint32_t pw = 9, ph = 9;
        fltcore::fit_preview(c.bw, c.bh, c.w, c.h, &pw, &ph);
        EXPECT_EQ(std::make_pair(pw, ph), std::make_pair(c.pw, c.ph)) << c.w << "x" << c.h;
    }
}

TEST(FilterCore, MatrixFileRecord)
{
    fltcore::GNLST rec{fltcore::kGenId, -3, 25, {}};
    for (int i = 0; i < 25; ++i)
        rec.matrix[i] = int16_t(i - 12);
    rec.matrix[0] = -32768;
    uint8_t bytes[fltcore::kGenSize];
    fltcore::pack_gen(rec, bytes);
    // The number is stored low byte first, so the id reads backwards as text; likewise -3 starts
    // with FD at offset 4 and -32768 is 00 80 at offset 12, where the matrix begins.
    EXPECT_EQ(std::memcmp(bytes, "NEGF", 4), 0);
    EXPECT_EQ(bytes[4], 0xFD);
    EXPECT_EQ(bytes[12], 0x00);
    EXPECT_EQ(bytes[13], 0x80);
    fltcore::GNLST back{};
    ASSERT_EQ(fltcore::parse_gen(bytes, sizeof bytes, &back), 0);
    EXPECT_EQ(back.add, -3);
    EXPECT_EQ(back.divid, 25);
    EXPECT_EQ(std::vector<int16_t>(back.matrix, back.matrix + 25), std::vector<int16_t>(rec.matrix, rec.matrix + 25));
    // Twelve bytes of header and 25 cells of two bytes end at 62, yet 63 bytes are still too
    // short: the record has to be there to its full size.
    EXPECT_EQ(fltcore::parse_gen(bytes, 63, &back), fltcore::kGenShort);
    std::memcpy(bytes, "FGEN", 4);
    EXPECT_EQ(fltcore::parse_gen(bytes, sizeof bytes, &back), fltcore::kGenWrongId);
}

}  // namespace
