// The image data of printed layers: rows read where a print band lies (LayerRows::xrgb) give the
// same kind and, inflated, the same bytes as the same pixels read row by row, and every stream is
// a whole zlib stream whose checksum holds.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../src/print_encode.h"

namespace {

using vxwin::print::ImageKind;
using vxwin::print::LayerRows;
using vxwin::print::MaskForm;

// A band of w x h pixels of 32 bits, red, green and blue from the second byte: paper, with ink
// in blocks of rows (whole bands of rows stay paper) and a gap where the unused byte varies.
struct Band {
    int w, h;
    std::vector<uint8_t> bytes;
    Band(int w_, int h_, uint32_t ink) : w(w_), h(h_), bytes(size_t(w_) * size_t(h_) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inked = (y / 40) % 3 == 1 && (x / 7 + y) % 5 == 0;
                const uint32_t c = inked ? ink : 0xFFFFFFu;
                uint8_t* p = bytes.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                p[0] = uint8_t(x * 31 + y), p[1] = uint8_t(c >> 16), p[2] = uint8_t(c >> 8), p[3] = uint8_t(c);
            }
    }
    // The rows as a writer sees them, read where they lie or decoded row by row.
    LayerRows rows(bool direct) const {
        LayerRows l;
        l.box = {0, 0, w, h};
        const uint8_t* base = bytes.data();
        const int width = w;
        l.row = [base, width](int y, uint32_t* out) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = base + (size_t(y) * size_t(width) + size_t(x)) * 4;
                out[x] = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
            }
            return static_cast<const uint32_t*>(out);
        };
        if (direct) l.xrgb = base, l.xrgb_stride = ptrdiff_t(w) * 4;
        return l;
    }
};

// The stream of the rows as kind, inflated; empty when it is not a whole zlib stream.
std::vector<uint8_t> inflated(const LayerRows& l, ImageKind kind, size_t size) {
    std::vector<uint8_t> z;
    EXPECT_TRUE(vxwin::print::encode_layer(l, true, kind, MaskForm::none, [&](const uint8_t* p, size_t n) {
        z.insert(z.end(), p, p + n);
        return true;
    }));
    std::vector<uint8_t> out(size + 1);
    uLongf got = uLongf(out.size());
    if (uncompress(out.data(), &got, z.data(), uLong(z.size())) != Z_OK) return {};
    out.resize(got);
    return out;
}

TEST(PrintEncode, BandsReadWhereTheyLieGiveTheBytesOfRowsReadOneByOne) {
    const struct {
        uint32_t ink;
        int w;
        ImageKind kind;
        size_t row_bytes;
    } cases[] = {
        {0x2060C0, 999, ImageKind::rgb, 999 * 3},
        {0x808080, 1000, ImageKind::grey, 1000},
        {0x000000, 1237, ImageKind::bilevel, (1237 + 7) / 8},  // rows end inside a byte
        {0x000000, 1240, ImageKind::bilevel, 1240 / 8},
    };
    const int h = 300;  // several strips
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        const Band band(c.w, h, c.ink);
        EXPECT_EQ(vxwin::print::layer_kind(band.rows(true), true, false), c.kind);
        EXPECT_EQ(vxwin::print::layer_kind(band.rows(false), true, false), c.kind);
        const std::vector<uint8_t> want = inflated(band.rows(false), c.kind, c.row_bytes * h);
        ASSERT_EQ(want.size(), c.row_bytes * h);
        EXPECT_EQ(inflated(band.rows(true), c.kind, c.row_bytes * h), want);
    }
}

// Lines of text at 300 dpi: glyphs of a small font, antialiased, set in words across the page. Runs
// of the pixel before find only the paper between them; the strips must come out no larger than
// zlib's fastest setting makes the whole (a page of text must not grow for the runs' speed).
TEST(PrintEncode, APageOfTextIsNoLargerThanZlibsFastestSettingMakesIt) {
    constexpr int kGlyphs = 40, gw = 22, gh = 32, w = 2480, h = 1200;
    std::vector<uint8_t> glyph(size_t(kGlyphs) * gw * gh);
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // Each glyph a few strokes, grey at their edges.
    for (int g = 0; g < kGlyphs; ++g)
        for (int k = 0; k < 3; ++k) {
            const int x0 = int(next(gw - 4)), y0 = int(next(gh / 2)), len = 8 + int(next(gh / 2)), thick = 3;
            const bool across = next(2) != 0;
            for (int t = 0; t < len; ++t)
                for (int u = -1; u <= thick; ++u) {
                    const int x = across ? x0 + t % (gw - x0) : x0 + u, y = across ? y0 + u : y0 + t;
                    if (x < 0 || y < 0 || x >= gw || y >= gh) continue;
                    uint8_t& v = glyph[(size_t(g) * gh + size_t(y)) * gw + size_t(x)];
                    v = std::max<uint8_t>(v, u < 0 || u == thick ? 120 : 255);
                }
        }
    Band page(w, h, 0xFFFFFF);
    for (int line = 0; line * 50 + gh + 40 < h; ++line) {
        int x = 60;
        while (x + gw < w - 60) {
            for (int letters = 3 + int(next(6)); letters > 0 && x + gw < w - 60; --letters) {
                const int g = int(next(kGlyphs));
                for (int y = 0; y < gh; ++y)
                    for (int gx = 0; gx < gw; ++gx) {
                        const uint8_t ink = glyph[(size_t(g) * gh + size_t(y)) * gw + size_t(gx)];
                        uint8_t* p = page.bytes.data() + ((size_t(line) * 50 + 40 + size_t(y)) * w + size_t(x + gx)) * 4;
                        p[1] = p[2] = p[3] = uint8_t(std::min<int>(p[1], 255 - ink));
                    }
                x += 16 + int(next(6));
            }
            x += 18;
        }
    }
    for (ImageKind kind : {ImageKind::grey, ImageKind::bilevel}) {
        SCOPED_TRACE(int(kind));
        const size_t bpr = kind == ImageKind::grey ? w : (w + 7) / 8;
        std::vector<uint8_t> z;
        ASSERT_TRUE(vxwin::print::encode_layer(page.rows(true), true, kind, MaskForm::none, [&](const uint8_t* p, size_t n) {
            z.insert(z.end(), p, p + n);
            return true;
        }));
        const std::vector<uint8_t> raw = inflated(page.rows(true), kind, bpr * h);
        ASSERT_EQ(raw.size(), bpr * h);
        std::vector<uint8_t> ref(compressBound(uLong(raw.size())));
        uLongf n = uLongf(ref.size());
        ASSERT_EQ(compress2(ref.data(), &n, raw.data(), uLong(raw.size()), 1), Z_OK);
        // Strips start without the history before them: a few per cent may go to that.
        EXPECT_LE(z.size(), size_t(n) * 21 / 20) << "runs alone: see the strip deflater";
    }
}

}  // namespace
