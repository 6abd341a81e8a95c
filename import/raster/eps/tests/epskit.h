#pragma once
// EPS files for the tests: plain PostScript with the comments the module reads, DOS EPS files with
// a binary header before their sections, and the colour of a pixel of a packed DIB.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tiffcore.h"
#include "vxtest/wmfwriter.h"

namespace epskit {

// A drawing of a black w x h point box with the given comments before the end of the header.
inline std::string postscript(int w, int h, const std::string& comments = "")
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + std::to_string(w) + " " + std::to_string(h) + "\n" +
           comments + "%%EndComments\nnewpath 0 0 moveto " + std::to_string(w) + " 0 lineto " + std::to_string(w) +
           " " + std::to_string(h) + " lineto 0 " + std::to_string(h) + " lineto closepath fill\nshowpage\n%%EOF\n";
}

inline void put32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A DOS EPS file: the 30-byte header, the PostScript, then the metafile and the TIFF (either may
// be empty, which leaves its offset 0).
inline std::vector<uint8_t> dos_eps(const std::string& ps, const std::vector<uint8_t>& wmf = {},
                                    const std::vector<uint8_t>& tiff = {})
{
    std::vector<uint8_t> f(30 + ps.size(), 0);
    put32(f, 0, 0xC6D3D0C5u);
    put32(f, 4, 30);
    put32(f, 8, uint32_t(ps.size()));
    std::memcpy(f.data() + 30, ps.data(), ps.size());
    if (!wmf.empty()) {
        put32(f, 12, uint32_t(f.size()));
        put32(f, 16, uint32_t(wmf.size()));
        f.insert(f.end(), wmf.begin(), wmf.end());
    }
    if (!tiff.empty()) {
        put32(f, 20, uint32_t(f.size()));
        put32(f, 24, uint32_t(tiff.size()));
        f.insert(f.end(), tiff.begin(), tiff.end());
    }
    f[28] = f[29] = 0xFF;  // no checksum
    return f;
}

inline std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Red, green, blue of pixel (x, y) of a packed DIB, rows counted from the top.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
inline Rgb dib_pixel(const std::vector<uint8_t>& dib, int x, int y)
{
    auto le32 = [&](size_t at) { return uint32_t(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | uint32_t(dib[at + 3]) << 24); };
    const int32_t w = int32_t(le32(4)), h = int32_t(le32(8));
    const int bits = dib[14];
    uint32_t colours = bits <= 8 ? le32(32) : 0;
    if (bits <= 8 && colours == 0)
        colours = 1u << bits;
    const size_t row = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    const size_t at = 40 + 4 * size_t(colours) + row * size_t(h > 0 ? h - 1 - y : y);
    const uint8_t* p = dib.data() + at;
    uint32_t index = 0;
    switch (bits) {
    case 1: index = (p[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (p[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: index = p[x]; break;
    case 24: return {p[3 * x + 2], p[3 * x + 1], p[3 * x]};
    default: return {p[4 * x + 2], p[4 * x + 1], p[4 * x]};
    }
    const uint8_t* e = dib.data() + 40 + 4 * size_t(index);
    return {e[2], e[1], e[0]};
}

// A 40 x 20 bilevel TIFF of our writer: black left half, white right half.
inline std::vector<uint8_t> tiff_box()
{
    const uint32_t w = 40, h = 20, align = 8;
    std::vector<uint8_t> rows(size_t(align) * h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = w / 2; x < w; ++x)
            rows[y * align + x / 8] |= uint8_t(0x80 >> (x % 8));  // set bits are white
    static uint8_t tone[4][256];
    for (auto& t : tone)
        for (int i = 0; i < 256; ++i)
            t[i] = uint8_t(i);
    ras::PictureIn in{rows.data(), align, w, h, 0, false, {}, tone};
    std::vector<uint8_t> out;
    // Modified Huffman strips, as bilevel previews often come.
    if (vxtiff::write_picture(in, vxtiff::TEPB{1, uint8_t(vxtiff::Packing::Ccitt), 0}, out) != 0)
        out.clear();
    return out;
}

// A metafile of a red disc in a blue frame over its whole picture.
inline std::vector<uint8_t> wmf_picture()
{
    wmfw::Wmf w;
    w.window(0, 0, 200, 100)
        .pen(0, 4, wmfw::colour(0, 0, 255))
        .select(0)
        .brush(0, wmfw::colour(255, 255, 255))
        .select(1)
        .rect(2, 2, 198, 98)
        .brush(0, wmfw::colour(220, 0, 0))
        .select(2)
        .ellipse(60, 15, 140, 85);
    return w.bytes();
}

}  // namespace epskit
