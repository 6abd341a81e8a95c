// The codecs' and the reader's edge cases, each as a small table.

#include <gtest/gtest.h>

#include "tiffkit.h"
#include "tiffstrip.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What a PackBits decoder gives.
struct Collect {
    Bytes got;
    bool full() const { return false; }
    void put_span(const uint8_t* p, size_t n) { got.insert(got.end(), p, p + n); }
    void put_run(uint8_t b, size_t n) { got.insert(got.end(), n, b); }
};

TEST(TiffCodecs, PackBitsPacketsFollowTheRunAndLiteralRules)
{
    Bytes distinct(126);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = uint8_t(i);
    // The first byte opens a run of its own.
    Bytes lit{0x00, 0x00, 0x7C};
    for (size_t i = 1; i < distinct.size(); ++i)
        lit.push_back(distinct[i]);
    const struct {
        const char* name;
        Bytes in, out;
    } cases[] = {
        {"run after a single", {0x41, 0x42, 0x42, 0x42}, {0x00, 0x41, 0xFE, 0x42}},
        {"literal", {0x41, 0x42, 0x43}, {0x00, 0x41, 0x01, 0x42, 0x43}},
        {"long run split at 125", Bytes(130, 0x41), {0x84, 0x41, 0xFC, 0x41}},
        {"long literal split at 125", distinct, lit},
        {"literal ended by a repeat", {1, 2, 3, 3, 3}, {0x00, 1, 0x01, 2, 3, 0xFF, 3}},
        {"one byte", {9}, {0x00, 9}},
    };
    for (const auto& c : cases) {
        Bytes out;
        ras::packbits_encode(c.in.data(), c.in.size(), out);
        EXPECT_EQ(out, c.out) << c.name;
        Collect sink;
        ras::packbits_decode(out.data(), out.size(), sink);
        EXPECT_EQ(sink.got, c.in) << c.name;
    }
    // -128 is no packet; a packet cut off by the end gives what is there.
    Collect sink;
    const Bytes odd{0x80, 0x01, 7, 8, 0x80, 0x05, 1};
    ras::packbits_decode(odd.data(), odd.size(), sink);
    EXPECT_EQ(sink.got, (Bytes{7, 8, 1}));
}

TEST(TiffCodecs, ModifiedHuffmanCodesFallIntoTheListsOfTheirLeadingBits)
{
    const vxtiff::C_DEF* white = vxtiff::ccitt_codes(0);
    const vxtiff::C_DEF* black = vxtiff::ccitt_codes(1);
    int wl[16] = {}, bl[16] = {}, shortBlack = 0;
    for (int i = 0; i < vxtiff::kCcittCodes; ++i) {
        ++wl[white[i].code >> 12];
        if (black[i].code < 0x4000)
            ++bl[black[i].code >> 12];
        else
            ++shortBlack;
    }
    EXPECT_EQ(std::vector<int>(wl, wl + 16), (std::vector<int>{22, 11, 11, 8, 9, 11, 18, 1, 1, 2, 3, 1, 1, 3, 1, 1}));
    EXPECT_EQ(std::vector<int>(bl, bl + 4), (std::vector<int>{95, 3, 1, 1}));
    EXPECT_EQ(shortBlack, 4);
    EXPECT_EQ(black[2].code, 0xC000);  // 11 is a black run of 2
    EXPECT_EQ(black[1].code, 0x4000);  // 010 a black run of 1
}

// Rows of bit strings, each row padded to a byte.
Bytes bits(std::initializer_list<const char*> rows)
{
    Bytes out;
    for (const char* r : rows) {
        std::string s;
        for (const char* p = r; *p; ++p)
            if (*p == '0' || *p == '1')
                s += *p;
        while (s.size() % 8)
            s += '0';
        for (size_t i = 0; i < s.size(); i += 8)
            out.push_back(uint8_t(std::stoi(s.substr(i, 8), nullptr, 2)));
    }
    return out;
}

TEST(TiffCodecs, ModifiedHuffmanRowsDecodeToTheirRuns)
{
    const struct {
        const char* name;
        uint32_t width, rows;
        Bytes code, want;
    } cases[] = {
        // White 3, black 10 from the middle of a byte, white 4; the next row starts on a byte.
        {"black run across bytes", 17, 2, bits({"1000 0000100 1011", "101011"}), {0x1F, 0xF8, 0, 0, 0, 0}},
        // White 2560 + 1; then white 0, black 2560 + 1.
        {"white run of 2561", 2561, 2, bits({"000000011111 000111", "00110101 000000011111 010"}), [] {
             Bytes b(2 * 321, 0);
             std::fill(b.begin() + 321, b.end() - 1, 0xFF);
             b.back() = 0x80;
             return b;
         }()},
        // Runs past the row's end are cut.
        {"run past the width", 5, 1, bits({"10011"}), {0}},
    };
    for (const auto& c : cases) {
        Bytes out(c.want.size(), 0);
        EXPECT_EQ(vxtiff::ccitt_decode(c.code.data(), c.code.size(), c.width, c.rows, out.data()), 0) << c.name;
        EXPECT_EQ(out, c.want) << c.name;
    }
    // Codes that run out in a row, and bits that are no code.
    Bytes out(3);
    const Bytes shortRow = bits({"1000"});
    EXPECT_EQ(vxtiff::ccitt_decode(shortRow.data(), shortRow.size(), 17, 1, out.data()), -1);
    const Bytes junk = bits({"000000000000000"});
    EXPECT_EQ(vxtiff::ccitt_decode(junk.data(), junk.size(), 17, 1, out.data()), -1);
}

TEST(TiffCodecs, ModifiedHuffmanEncoderEndsARowOf2560WithTheTerminatingCodeFor0)
{
    Bytes row(320, 0xFF);  // 2560 white pixels
    ASSERT_EQ(vxtiff::CCITT(row, 1, 2560), 0);
    EXPECT_EQ(row, bits({"000000011111 00110101"}));
    Bytes two{0x0F, 0xFF};  // black 4, white 12; a second row all black
    two.insert(two.end(), {0x00, 0x00});
    ASSERT_EQ(vxtiff::CCITT(two, 2, 16), 0);
    EXPECT_EQ(two, bits({"00110101 011 001000", "00110101 0000010111"}));
}

// The code stream of bytes 0..255: all pairs new, so one code a byte; from the 255th code the
// table's last code is 510 and codes take 10 bits.
Bytes lzw_stream_0_255()
{
    Bytes out;
    vxtiff::BitWriter w{out};
    w.put(256, 9);
    for (uint32_t b = 0; b < 256; ++b)
        w.put(b, b < 254 ? 9 : 10);
    w.put(257, 10);
    w.flush();
    return out;
}

TEST(TiffCodecs, LzwWidensItsCodesWhenTheLastCodeReaches510)
{
    Bytes data(256);
    for (int i = 0; i < 256; ++i)
        data[size_t(i)] = uint8_t(i);
    const Bytes stream = lzw_stream_0_255();
    Bytes out;
    ASSERT_EQ(vxtiff::lzw_decode(stream.data(), stream.size(), out, 1000), 0);
    EXPECT_EQ(out, data);
    Bytes enc = data;
    ASSERT_EQ(vxtiff::lzw(enc), 0);
    EXPECT_EQ(enc, stream);
}

TEST(TiffCodecs, LzwRoundTripsAndRefusesCodesThatNameNoString)
{
    for (size_t n : {0u, 1u, 2u, 1000u, 70000u}) {
        Bytes data(n);
        for (size_t i = 0; i < n; ++i)
            data[i] = uint8_t((i * i) >> 7);
        Bytes enc = data, out;
        ASSERT_EQ(vxtiff::lzw(enc), 0);
        ASSERT_EQ(vxtiff::lzw_decode(enc.data(), enc.size(), out, n + 10), 0) << n;
        EXPECT_EQ(out, data) << n;
    }
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, int>> codes;
    } bad[] = {
        {"code past the next", {{256, 9}, {65, 9}, {300, 9}}},
        {"string code first", {{256, 9}, {258, 9}}},
    };
    for (const auto& b : bad) {
        Bytes s, out;
        vxtiff::BitWriter w{s};
        for (auto [c, width] : b.codes)
            w.put(c, width);
        w.flush();
        EXPECT_EQ(vxtiff::lzw_decode(s.data(), s.size(), out, 100), -1) << b.name;
    }
    // A table filled without Clear.
    Bytes s, out;
    vxtiff::BitWriter w{s};
    w.put(256, 9);
    w.put(0, 9);
    for (uint32_t last = 257; last < 4096; ++last)
        w.put(0, last < 510 ? 9 : last < 1022 ? 10 : last < 2046 ? 11 : 12);
    w.flush();
    EXPECT_EQ(vxtiff::lzw_decode(s.data(), s.size(), out, 1u << 24), -1);
}

// A one-strip image laid out by hand.
Bytes image(uint32_t w, uint32_t h, std::vector<uint32_t> bps, uint16_t photo, uint16_t comp, Bytes data,
            uint16_t predictor = 0, std::vector<uint32_t> map = {})
{
    tk::Builder b;
    const uint32_t n = uint32_t(data.size());
    const uint32_t at = b.data(data);
    b.entry(256, 3, {w});
    b.entry(257, 3, {h});
    b.entry(258, 3, bps);
    b.entry(259, 3, {comp});
    b.entry(262, 3, {photo});
    b.entry(273, 4, {at});
    b.entry(277, 3, {uint32_t(bps.size())});
    b.entry(279, 4, {n});
    if (predictor)
        b.entry(317, 3, {predictor});
    if (!map.empty())
        b.entry(320, 3, map);
    return b.bytes();
}

Bytes lzw_of(Bytes d)
{
    vxtiff::lzw(d);
    return d;
}

TEST(TiffReaderEdges, PixelsComeOutInThePartsConventions)
{
    std::vector<uint32_t> map(768, 0);
    map[0] = 0xFFFF;
    map[256] = 0x8000;
    const struct {
        const char* name;
        Bytes file;
        Bytes row;  // the part's first padded row
    } cases[] = {
        {"rgb predictor", image(2, 1, {8, 8, 8}, 2, 5, lzw_of({10, 20, 30, 1, 1, 1}), 2), {0, 10, 20, 30, 0, 11, 21, 31}},
        {"cmyk black ink", image(1, 1, {8, 8, 8, 8}, 5, 5, lzw_of({0, 0, 0, 255})), {0, 255, 255, 255}},
        {"cmyk uncompressed", image(1, 1, {8, 8, 8, 8}, 5, 1, {10, 20, 30, 40}), {215, 245, 225, 235}},
        {"grey predictor", image(4, 1, {8}, 1, 5, lzw_of({5, 1, 1, 250}), 2), {5, 6, 7, 1}},
        {"grey 4 bits", image(2, 1, {4}, 1, 1, {0xF1}), {255, 17, 0, 0}},
        {"grey 4 bits white is zero", image(2, 1, {4}, 0, 1, {0xF1}), {0, 238, 255, 255}},
        {"grey 8 bits white is zero", image(1, 1, {8}, 0, 1, {0}), {255, 255, 255, 255}},
        {"rgb 3 pixels", image(3, 1, {8, 8, 8}, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}), {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9}},
        {"rgb packbits", image(2, 1, {8, 8, 8}, 2, 32773, {0xFB, 7}), {0, 7, 7, 7, 0, 7, 7, 7}},
        {"palette", image(1, 1, {8}, 3, 1, {0}, 0, map), {0, 0, 0, 0}},
        // White 3, black 5: Modified Huffman comes out the same whatever the photometric says.
        {"mh white is zero", image(8, 1, {1}, 0, 2, {0x83}), {0xE0, 0xFF, 0xFF, 0xFF}},
        {"mh black is zero", image(8, 1, {1}, 1, 2, {0x83}), {0xE0, 0xFF, 0xFF, 0xFF}},
        {"bilevel black is zero", image(8, 1, {1}, 1, 1, {0x1F}), {0x1F, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        vxtiff::Image img;
        ASSERT_EQ(tk::read(c.file, &img), 0) << c.name;
        EXPECT_EQ(Bytes(img.rows.begin(), img.rows.begin() + ptrdiff_t(c.row.size())), c.row) << c.name;
        EXPECT_EQ(img.g.alignWidth, c.row.size()) << c.name;
        if (std::string(c.name) == "palette") {
            EXPECT_EQ(img.lut[0].red, 255);
            EXPECT_EQ(img.lut[0].green, 128);
            EXPECT_EQ(img.lut[0].blue, 0);
        }
    }
}

// An LZW or PackBits strip whose data ends before its rows do (its end code comes early, or its
// packets give out) leaves the rest of them 0; with the predictor the last row goes on from the
// last byte decoded, as the missing bytes add nothing.
// Long strings and runs at the end (one value repeated) are written wider than they are by the
// decoders: nothing of that stays behind.
TEST(TiffReaderEdges, StripsThatEndEarlyLeaveTheirOtherRowsBlank)
{
    Bytes run(100, 9), mixed(100);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = uint8_t(i < 60 ? 7 : i * 5);
    auto packbits_of = [](Bytes d) {
        vxtiff::packbit(d, d.size());
        return d;
    };
    const struct {
        const char* name;
        Bytes data;
        uint16_t compression, predictor;
    } cases[] = {{"lzw, a run", run, 5, 0},           {"lzw, a run, predictor", run, 5, 2},
                 {"lzw, mixed", mixed, 5, 0},         {"lzw, mixed, predictor", mixed, 5, 2},
                 {"packbits, a run", run, 32773, 0}, {"packbits, mixed", mixed, 32773, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes packed = c.compression == 5 ? lzw_of(c.data) : packbits_of(c.data);
        // Padded behind the end code (LZW) or with no-op bytes (PackBits) to as many bytes as could
        // code every row: a strip too short for that is refused before it is read.
        packed.resize(std::max<size_t>(packed.size(), 64), c.compression == 5 ? 0 : 0x80);
        // Grey, 64 by 4 (rows the decoders write in place), and RGB, 32 by 4 (placed as pixels).
        for (const bool rgb : {false, true}) {
            const uint32_t w = rgb ? 32 : 64, row = rgb ? 96 : 64;
            Bytes file = rgb ? image(w, 4, {8, 8, 8}, 2, c.compression, packed, c.predictor)
                             : image(w, 4, {8}, 1, c.compression, packed, c.predictor);
            Bytes decoded(4 * row, 0);
            std::copy(c.data.begin(), c.data.end(), decoded.begin());
            if (c.predictor)
                for (size_t y = 0; y * row < c.data.size(); ++y)
                    for (size_t x = rgb ? 3 : 1; x < row; ++x)
                        decoded[y * row + x] = uint8_t(decoded[y * row + x] + decoded[y * row + x - (rgb ? 3 : 1)]);
            vxtiff::Image img;
            ASSERT_EQ(tk::read(file, &img), 0) << rgb;
            Bytes want;
            for (size_t y = 0; y < 4; ++y)
                for (size_t x = 0; x < w; ++x) {
                    if (rgb)
                        want.push_back(0);
                    for (size_t k = 0; k < (rgb ? 3u : 1u); ++k)
                        want.push_back(decoded[y * row + x * (rgb ? 3 : 1) + k]);
                }
            EXPECT_EQ(Bytes(img.rows.begin(), img.rows.begin() + ptrdiff_t(want.size())), want) << rgb;
        }
    }
}

TEST(RasterCommon, RowGeometryAndRowMoves)
{
    const struct {
        uint32_t width;
        uint16_t bits;
        uint32_t tiff, bmp, eps;
    } widths[] = {{3, 1, 1, 4, 1},  {3, 4, 4, 4, 2},    {3, 8, 3, 4, 3},  {3, 24, 0, 12, 9},
                  {3, 32, 12, 0, 0}, {17, 1, 3, 4, 3}, {5, 16, 0, 0, 0}};
    for (const auto& w : widths) {
        EXPECT_EQ(ras::calcWidth(w.width, w.bits, ras::WidthRule::Tiff), w.tiff) << w.width << "/" << w.bits;
        EXPECT_EQ(ras::calcWidth(w.width, w.bits, ras::WidthRule::Bmp), w.bmp) << w.width << "/" << w.bits;
        EXPECT_EQ(ras::calcWidth(w.width, w.bits, ras::WidthRule::Eps), w.eps) << w.width << "/" << w.bits;
    }
    Bytes rows{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    ras::spread_rows(rows.data(), 3, 4, 3);
    EXPECT_EQ(rows, (Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}));
    ras::flip_picture(rows.data(), 4, 3);
    EXPECT_EQ(rows, (Bytes{7, 8, 9, 0, 4, 5, 6, 0, 1, 2, 3, 0}));
}

}  // namespace
