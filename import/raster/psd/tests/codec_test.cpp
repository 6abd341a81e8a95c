// The Photoshop reader and writer on their own: ImageMagick's files of every mode read to the
// pixels they were made from, damaged and unsupported files refused with the right alert, our
// files read back by us and by ImageMagick to the same pixels, and the PackBits packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "psdkit.h"
#include "rascodec.h"

namespace {

using vxpsd::kBad;
using vxpsd::kFormat;
using vxpsd::kInvalid;
using vxpsd::kVersion;

// Checks the reader and writer against each other and against ImageMagick. Source pixels go
// through ImageMagick into PSD files that pk::read must turn back into the same pixels; written
// supplies pictures from our writer, which are then damaged, read again or handed to ImageMagick.
// pixel and bit look into a decoded part, whose 32-bit pixels hold an unused byte, red, green and
// blue, or else K, C, Y, M. Byte offsets in the tests follow the layout of WriteHeader, so a
// change there must be matched here.
const uint8_t* pixel(const pk::Image& img, uint32_t x, uint32_t y)
{
    return img.rows.data() + size_t(y) * img.alignWidth + (img.esize == 3 ? 4 * size_t(x) : x);
}

bool bit(const pk::Image& img, uint32_t x, uint32_t y)
{
    // The leftmost pixel is the highest bit: x = 9 is in byte 1 at shift 7 - 1 = 6.
    return (img.rows[size_t(y) * img.alignWidth + x / 8] >> (7 - x % 8)) & 1;
}

TEST(PsdReader, ImageMagickFilesOfEveryModeReadToTheirSourcePixels)
{
    // 37 is a multiple of neither 4 nor 8, so a mistake in row padding or in the last bitmap byte
    // shows up.
    const pk::Source grey = pk::source(37, 23, 1), colour = pk::source(37, 23, 3), flat = pk::source(37, 23, 3, true);
    pk::Source bilevel = grey;
    // Pure black and white leaves ImageMagick no greys to dither, so the bits can be compared with
    // the source.
    for (auto& v : bilevel.px)
        v = v < 128 ? 0 : 255;
    const struct {
        const char* name;
        const pk::Source& src;
        const char* args;
        uint16_t mode;
    } cases[] = {
        {"grey", grey, "-depth 8", 1},
        {"palette", flat, "-type Palette -depth 8", 2},
        {"rgb", colour, "-depth 8", 3},
        {"cmyk", colour, "-colorspace CMYK -depth 8", 4},
        {"bitmap", bilevel, "-type Bilevel -depth 1", 0},
    };
    for (const auto& c : cases)
        for (const char* compress : {"None", "RLE"}) {
            SCOPED_TRACE(std::string(c.name) + " " + compress);
            const auto in = pk::write_pnm(c.src, std::string(c.name) + (c.src.spp == 3 ? ".ppm" : ".pgm"));
            const auto file = pk::run_convert("'" + in.string() + "' " + c.args + " -compress " + compress,
                                          pk::scratch() / (std::string(c.name) + compress + ".psd"));
            pk::Image img;
            ASSERT_EQ(pk::read(pk::slurp(file), &img), 0);
            ASSERT_EQ(img.inf.psfh.mode, c.mode);
            EXPECT_EQ(img.inf.psfh.compression, std::string(compress) == "RLE" ? 1 : 0);
            // The conversion to CMYK is ImageMagick's, so the source cannot serve as the
            // reference; its own reading of the file does.
            const auto cmyk = c.mode == 4 ? pk::im_pixels(file, "cmyk") : std::vector<uint8_t>{};
            for (uint32_t y = 0; y < c.src.height; ++y)
                for (uint32_t x = 0; x < c.src.width; ++x) {
                    const uint8_t* p = pixel(img, x, y);
                    switch (c.mode) {
                    case 0: ASSERT_EQ(bit(img, x, y), c.src.at(x, y) != 0) << x << "," << y; break;
                    case 1: ASSERT_EQ(p[0], c.src.at(x, y)) << x << "," << y; break;
                    case 2: {
                        ASSERT_EQ(img.lut.size(), 256u);
                        // ImageMagick chooses the order of the palette, so colours are compared,
                        // not indices.
                        const RDEF e = img.lut[p[0]];
                        ASSERT_EQ(e.red, c.src.at(x, y, 0));
                        ASSERT_EQ(e.green, c.src.at(x, y, 1));
                        ASSERT_EQ(e.blue, c.src.at(x, y, 2));
                        break;
                    }
                    case 3:
                        ASSERT_EQ(p[0], 0);
                        for (uint32_t k = 0; k < 3; ++k)
                            ASSERT_EQ(p[1 + k], c.src.at(x, y, k)) << x << "," << y;
                        break;
                    default: {
                        // ImageMagick gives ink amounts; the part 255 minus them, as K, C, Y, M.
                        const uint8_t* ink = &cmyk[4 * (size_t(y) * c.src.width + x)];
                        const uint8_t want[4] = {uint8_t(255 - ink[3]), uint8_t(255 - ink[0]), uint8_t(255 - ink[2]),
                                                 uint8_t(255 - ink[1])};
                        ASSERT_EQ(std::memcmp(p, want, 4), 0) << x << "," << y;
                        break;
                    }
                    }
                }
        }
}

// A picture of our writer: header, no sections, pixel data at byte 40 (808 for indexed ones).
std::vector<uint8_t> written(uint32_t w, uint32_t h, uint8_t esize, bool palette = false, bool cmyk = false)
{
    const uint32_t aw = ras::align4(esize == 0 ? (w + 7) / 8 : esize == 1 ? w : 4 * w);
    std::vector<uint8_t> rows(size_t(aw) * h);
    // Steps of 9 bytes give runs, and bytes at multiples of 7 mostly break them, so packing meets
    // both runs and literals.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t((i / 9) * 31 + (i % 7 == 0 ? i : 0));
    std::vector<RDEF> lut;
    if (palette)
        for (int i = 0; i < 256; ++i)
            lut.push_back(RDEF{0, 0, uint8_t(i), uint8_t(3 * i), uint8_t(255 - i)});
    // Identity tone tables keep the samples as they are, so a written file can be compared with
    // what is read back.
    ras::PictureIn p{rows.data(), aw, w, h, esize, cmyk, lut, ras::identity_tones()};
    std::vector<uint8_t> out;
    EXPECT_EQ(vxpsd::write_picture(p, out), 0);
    return out;
}

TEST(PsdReader, DamagedAndUnsupportedFilesAreRefusedWithTheirAlert)
{
    // Below 30 pixels the writer stores rows raw, from 30 on it packs them, so the width picks the
    // path here.
    const auto raw = written(8, 4, 1), rle = written(40, 4, 1), rgb = written(8, 4, 3);
    auto with = [](std::vector<uint8_t> f, const std::function<void(std::vector<uint8_t>&)>& change) {
        change(f);
        return f;
    };
    auto u16 = [&](const std::vector<uint8_t>& f, size_t at, uint16_t v) {
        // Fields are big-endian. Offsets used below: 4 version, 12 channels, 18 width, 22 depth,
        // 24 mode, 26, 30 and 34 the section lengths, 38 compression.
        return with(f, [&](auto& b) { ras::wr16(&b[at], v, true); });
    };
    auto u32 = [&](const std::vector<uint8_t>& f, size_t at, uint32_t v) {
        return with(f, [&](auto& b) { ras::wr32(&b[at], v, true); });
    };
    // Apart from the text, each case spoils one thing in an otherwise good file, so the alert
    // shows which check caught it. The first packet of rle lies at 40 + 8, after the header and
    // four 2-byte row lengths. 0x7F there announces a literal of 128 bytes and 0x81 a run of 128,
    // both longer than the 40-byte row.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        int32_t alert;
    } cases[] = {
        {"text", {'8', 'B', 'P', 'X', 'h', 'e', 'l', 'l', 'o'}, kInvalid},
        {"header cut", std::vector<uint8_t>(raw.begin(), raw.begin() + 25), kInvalid},
        {"version 2", u16(raw, 4, 2), kVersion},
        {"multichannel", u16(raw, 24, 7), kFormat},
        {"duotone", u16(raw, 24, 8), kFormat},
        {"lab", u16(raw, 24, 9), kFormat},
        {"depth 4", u16(raw, 22, 4), kFormat},
        {"bitmap of 8 bits", u16(raw, 24, 0), kFormat},
        {"zip", u16(raw, 38, 2), kFormat},
        {"indexed without colours", u16(raw, 24, 2), kBad},
        {"colours past the file", u32(raw, 26, 0x7FFFFFF0), kBad},
        {"resources past the file", u32(raw, 30, 0xFFFFFFFF), kBad},
        {"layers past the file", u32(raw, 34, 100), kBad},
        {"rgb of two channels", u16(rgb, 12, 2), kBad},
        {"width 0", u32(raw, 18, 0), kBad},
        {"width 30001", u32(raw, 18, 30001), kBad},
        {"raw rows cut", std::vector<uint8_t>(raw.begin(), raw.end() - 1), kBad},
        {"packed rows cut", std::vector<uint8_t>(rle.begin(), rle.end() - 1), kBad},
        {"literal past its row", with(rle, [](auto& b) { b[40 + 8] = 0x7F; }), kBad},
        {"run past its row", with(rle, [](auto& b) { b[40 + 8] = 0x81; }), kBad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pk::Image img;
        EXPECT_EQ(pk::read(c.file, &img), c.alert);
    }
}

TEST(PsdReader, SixteenBitSamplesGiveTheirHighByteAndExtraChannelsAreSkipped)
{
    // Grey, 16 bits, 3 x 2: rows of big-endian samples.
    std::vector<uint8_t> f = written(3, 2, 1);
    // Drops the 8-bit pixels and keeps the 40 bytes before them; the depth at byte 22 is then
    // changed to fit the new samples.
    f.resize(40);
    ras::wr16(&f[22], 16, true);
    // 0xFF00 and 0x00FF would swap results if the low byte were taken.
    const uint16_t samples[6] = {0x1234, 0xFF00, 0x00FF, 0x8081, 0x0102, 0xFEDC};
    for (uint16_t s : samples) {
        f.push_back(uint8_t(s >> 8));
        f.push_back(uint8_t(s));
    }
    pk::Image img;
    ASSERT_EQ(pk::read(f, &img), 0);
    const uint8_t want[8] = {0x12, 0xFF, 0x00, 0, 0x80, 0x01, 0xFE, 0};
    EXPECT_EQ(std::memcmp(img.rows.data(), want, 8), 0);

    // RGB with a fourth channel (alpha) after the three.
    auto rgb = written(8, 4, 3);
    pk::Image base;
    ASSERT_EQ(pk::read(rgb, &base), 0);
    ras::wr16(&rgb[12], 4, true);
    // The file is raw at this width, so the fourth plane is simply 8 * 4 bytes at the end, with no
    // row lengths to add.
    rgb.insert(rgb.end(), 8 * 4, 0x55);
    ASSERT_EQ(pk::read(rgb, &img), 0);
    EXPECT_EQ(img.rows, base.rows);
}

// Parts of every kind written and read again, by us and by ImageMagick; narrow pictures raw,
// wider ones packed.
TEST(PsdWriter, EveryModeRoundTripsAndImageMagickReadsTheSamePixels)
{
    const struct {
        const char* name;
        uint8_t esize;
        bool palette, cmyk;
        const char* kind;
    } kinds[] = {{"bitmap", 0, false, false, "gray"},
                 {"grey", 1, false, false, "gray"},
                 {"palette", 1, true, false, ""},
                 {"rgb", 3, false, false, "rgb"},
                 {"cmyk", 3, false, true, "cmyk"}};
    for (const auto& k : kinds)
        for (uint32_t w : {29u, 30u}) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(w));
            const auto file = written(w, 5, k.esize, k.palette, k.cmyk);
            pk::Image img;
            ASSERT_EQ(pk::read(file, &img), 0);
            // 29 and 30 lie on either side of the width where FillHeader switches to packed rows.
            EXPECT_EQ(img.inf.psfh.compression, w < 30 ? 0 : 1);
            std::vector<uint8_t> again;
            ASSERT_EQ(vxpsd::write_picture(pk::picture_of(img), again), 0);
            EXPECT_EQ(again, file);  // the reader gives back the part the file was written from

            // ImageMagick 6.9 reads indexed files only with a layer section, which we do not write.
            if (k.palette)
                continue;
            const auto path = pk::scratch() / (std::string("ours_") + k.name + std::to_string(w) + ".psd");
            pk::spill(path, file);
            const auto im = pk::im_pixels(path, k.kind);
            const size_t spp = std::string(k.kind) == "gray" ? 1 : std::string(k.kind) == "rgb" ? 3 : 4;
            ASSERT_EQ(im.size(), size_t(w) * 5 * spp);
            for (uint32_t y = 0; y < 5; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* q = &im[(size_t(y) * w + x) * spp];
                    const uint8_t* p = pixel(img, x, y);
                    if (k.esize == 0) {
                        // Bit 1 is white in a part, the opposite of the file, so it matches a
                        // non-zero grey.
                        ASSERT_EQ(q[0] != 0, bit(img, x, y)) << x << "," << y;
                    } else if (k.esize == 1) {
                        ASSERT_EQ(q[0], p[0]) << x << "," << y;
                    } else if (!k.cmyk) {
                        ASSERT_TRUE(q[0] == p[1] && q[1] == p[2] && q[2] == p[3]) << x << "," << y;
                    } else {
                        // ImageMagick gives ink as C, M, Y, K, the part 255 minus ink as K, C, Y,
                        // M; hence the crossed indices.
                        ASSERT_TRUE(q[0] == 255 - p[1] && q[1] == 255 - p[3] && q[2] == 255 - p[2] && q[3] == 255 - p[0])
                            << x << "," << y;
                    }
                }
        }
}

TEST(PsdWriter, HeaderRefusalsAndTheMonochromeQuestion)
{
    // Neither function under test reads the pixel rows, so 16 bytes do even for the case 30001
    // high.
    std::vector<uint8_t> rows(4 * 4);
    // 255 entries are one short of what WriteHeader needs; for a bitmap, a colour table of any
    // size but 0 raises the question.
    std::vector<RDEF> two(2), short_lut(255);
    vxpsd::PSDINF inf;
    const struct {
        const char* name;
        ras::PictureIn pic;
        int32_t fill, write;
    } cases[] = {
        {"30001 high", {rows.data(), 4, 1, 30001, 1, false, {}, ras::identity_tones()}, vxpsd::kTooLarge, 0},
        {"30001 wide", {rows.data(), 4, 30001, 1, 1, false, {}, ras::identity_tones()}, vxpsd::kTooLarge, 0},
        {"16 bits", {rows.data(), 4, 2, 1, 2, false, {}, ras::identity_tones()}, vxpsd::kExportFormat, 0},
        {"two-colour bitmap", {rows.data(), 4, 4, 4, 0, false, two, ras::identity_tones()}, vxpsd::kAskMono, 0},
        {"255 colours", {rows.data(), 4, 4, 4, 1, false, short_lut, ras::identity_tones()}, 0, vxpsd::kExportFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vxpsd::FillHeader(c.pic, &inf), c.fill);
        if (c.fill == 0) {
            std::vector<uint8_t> out;
            EXPECT_EQ(vxpsd::WriteHeader(out, inf, c.pic), c.write);
        }
    }
}

// The tone tables take ink amounts: table 0 cyan, 1 magenta, 2 yellow, 3 black.
TEST(PsdWriter, CmykPlanesPassTheirToneTablesAsInkAmounts)
{
    uint8_t tone[4][256];
    // Divisors 2 to 5 make the four tables differ, so a plane sent through the wrong one is
    // noticed.
    for (int t = 0; t < 4; ++t)
        for (int v = 0; v < 256; ++v)
            tone[t][v] = uint8_t(v / (t + 2));
    const uint8_t px[4] = {10, 20, 30, 40};  // K, C, Y, M as the part holds them
    std::vector<uint8_t> rows(4);
    std::memcpy(rows.data(), px, 4);
    ras::PictureIn pic{rows.data(), 4, 1, 1, 3, true, {}, tone};
    std::vector<uint8_t> out;
    ASSERT_EQ(vxpsd::write_picture(pic, out), 0);
    // A one-pixel picture is stored raw, so the four plane bytes directly follow the first 40.
    ASSERT_EQ(out.size(), 40u + 4);
    const uint8_t c = px[1], m = px[3], y = px[2], k = px[0];
    // Cyan: byte 20 is ink 235, halved to 117, stored as 138. Magenta, yellow and black come to
    // 184, 199 and 206.
    const uint8_t want[4] = {uint8_t(255 - tone[0][255 - c]), uint8_t(255 - tone[1][255 - m]),
                             uint8_t(255 - tone[2][255 - y]), uint8_t(255 - tone[3][255 - k])};
    EXPECT_EQ(std::memcmp(&out[40], want, 4), 0);
}

TEST(PsdWriter, PackbitRoundTripsWithEitherPacketLimit)
{
    std::vector<uint8_t> row;
    row.insert(row.end(), 300, 7);                  // a long run
    for (int i = 0; i < 400; ++i)                   // a long literal
        row.push_back(uint8_t(i * 37 + i / 3));
    row.insert(row.end(), {1, 1, 2, 3, 3, 4, 9, 9});  // pairs inside literals
    row.push_back(5);
    for (size_t limit : {ras::kPackLimit, ras::kPackLimitFull}) {
        SCOPED_TRACE(limit);
        std::vector<uint8_t> code;
        if (limit == ras::kPackLimitFull) {
            // packbit works in place, so the buffer is enlarged to the bound first and cut to the
            // code's length afterwards.
            code = row;
            code.resize(ras::packbits_bound(row.size()));
            uint32_t len = uint32_t(row.size());
            vxpsd::packbit(code.data(), &len);
            code.resize(len);
        } else {
            ras::packbits_encode(row.data(), row.size(), code, limit);
        }
        EXPECT_LE(code.size(), ras::packbits_bound(row.size()));
        size_t longest = 0;
        for (size_t i = 0; i < code.size();) {
            // Read as signed, the packet's first byte h means h + 1 literal bytes when not
            // negative, else 1 - h copies of one byte: 0xFE is -2, so three copies.
            const int h = int8_t(code[i]);
            const size_t n = h >= 0 ? size_t(h) + 1 : size_t(1 - h);
            longest = std::max(longest, n);
            i += h >= 0 ? n + 1 : 2;
        }
        // Equality, not an upper bound: packets must also be filled up to the limit.
        EXPECT_EQ(longest, limit);
        std::vector<uint8_t> back(row.size());
        vxpsd::Cursor cur{code.data(), code.size(), 0};
        ASSERT_TRUE(vxpsd::convPackBits(cur, back.data(), uint32_t(back.size())));
        EXPECT_EQ(cur.pos, code.size());
        EXPECT_EQ(back, row);

        // Pairs split between packets make the longest code.
        std::vector<uint8_t> worst, worst_code;
        // 60 triples of one byte and a pair, 180 bytes with no three equal neighbours: 0, 100,
        // 100, 1, 101, 101 and so on.
        for (int i = 0; i < 60; ++i)
            worst.insert(worst.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 100)});
        ras::packbits_encode(worst.data(), worst.size(), worst_code, limit);
        EXPECT_LE(worst_code.size(), ras::packbits_bound(worst.size()));
    }
}

}  // namespace
