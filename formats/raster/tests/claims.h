#pragma once
// Picture files of a few dozen bytes whose headers claim 16000 x 16000 pixels (raw, run-length,
// PackBits, LZW, Modified Huffman, one strip), one for each way each driver codes its rows, and
// the TIFF of 19 x 33,554,439 rows in a single LZW strip that RowsPerStrip says is one of
// millions: every driver must refuse them as damaged before it makes the picture.

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace claims {

struct File {
    const char* driver;  // the staged driver's file
    const char* name;
    std::string bytes;
    const char* alert;   // the caption of the driver's alert for a damaged file
};

namespace detail {

inline void le16(std::string& s, size_t at, uint32_t v) { s[at] = char(v), s[at + 1] = char(v >> 8); }
inline void le32(std::string& s, size_t at, uint32_t v) { le16(s, at, v & 0xFFFF), le16(s, at + 2, v >> 16); }
inline void be16(std::string& s, size_t at, uint32_t v) { s[at] = char(v >> 8), s[at + 1] = char(v); }
inline void be32(std::string& s, size_t at, uint32_t v) { be16(s, at, v >> 16), be16(s, at + 2, v & 0xFFFF); }

// A big-endian TIFF of one strip: the entries {tag, type, value} (count 1 each), then the
// strip's bytes, which StripOffsets and StripByteCounts name.
inline std::string tiff(std::vector<std::array<uint32_t, 3>> entries, const std::string& strip)
{
    const size_t n = entries.size() + 2;
    const uint32_t at = uint32_t(8 + 2 + 12 * n + 4);
    entries.push_back({273, 4, at});
    entries.push_back({279, 4, uint32_t(strip.size())});
    std::sort(entries.begin(), entries.end());
    std::string f(at, '\0');
    f[0] = f[1] = 'M';
    be16(f, 2, 42);
    be32(f, 4, 8);
    be16(f, 8, uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t e = 10 + 12 * i;
        be16(f, e, entries[i][0]);
        be16(f, e + 2, entries[i][1]);
        be32(f, e + 4, 1);
        if (entries[i][1] == 3)
            be16(f, e + 8, entries[i][2]);
        else
            be32(f, e + 8, entries[i][2]);
    }
    return f + strip;
}

}  // namespace detail

// 19 x 33,554,439 grey rows, RowsPerStrip 1, in one LZW strip of 16 bytes.
inline std::string tiff_one_strip()
{
    return detail::tiff({{256, 3, 19}, {257, 4, 33554439}, {258, 3, 8}, {259, 3, 5}, {262, 3, 1}, {278, 3, 1}},
                        std::string("\x80\x00\x20\x0C\x02\x01\x00\x80\x40\x20\x10\x08\x04\x02\x01\x00", 16));
}

// The process's peak resident memory in kilobytes since reset_peak.
inline int64_t peak_kb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

inline std::vector<File> files()
{
    using namespace detail;
    constexpr uint32_t kSide = 16000;
    std::vector<File> out;
    // TIFF: grey, uncompressed, PackBits, LZW; bilevel Modified Huffman.
    const std::string strip(48, '\x55');
    for (uint32_t comp : {1u, 32773u, 5u, 2u})
        out.push_back({"tiff.vxr", comp == 1 ? "raw.tif" : comp == 5 ? "lzw.tif" : comp == 2 ? "ccitt.tif" : "packbits.tif",
                       tiff({{256, 3, kSide}, {257, 3, kSide}, {258, 3, comp == 2 ? 1u : 8u}, {259, 3, comp}, {262, 3, 1}},
                            strip),
                       "Invalid TIFF File"});
    out.push_back({"tiff.vxr", "one-strip.tif", tiff_one_strip(), "Invalid TIFF File"});
    // BMP: 24 bits raw, RLE8 and RLE4 behind a two-colour table.
    for (uint32_t comp : {0u, 1u, 2u}) {
        std::string f(62 + 40, '\x11');
        f[0] = 'B', f[1] = 'M';
        le32(f, 2, uint32_t(f.size()));
        le32(f, 6, 0);
        le32(f, 10, 62);
        le32(f, 14, 40);
        le32(f, 18, kSide);
        le32(f, 22, kSide);
        le16(f, 26, 1);
        le16(f, 28, comp == 0 ? 24 : comp == 1 ? 8 : 4);
        le32(f, 30, comp);
        le32(f, 46, 2);
        out.push_back({"bmp.vxr", comp == 0 ? "raw.bmp" : comp == 1 ? "rle8.bmp" : "rle4.bmp", f, "Wrong Format"});
    }
    // Targa: true colour raw and run-length, colour-mapped run-length.
    for (uint8_t type : {2, 10, 9}) {
        std::string f(18, '\0');
        f[2] = char(type);
        if (type == 9) {
            f[1] = 1;
            le16(f, 5, 2);
            f[7] = 24;
            f += std::string(6, '\x44');
        }
        le16(f, 12, kSide);
        le16(f, 14, kSide);
        f[16] = char(type == 9 ? 8 : 24);
        f[17] = 0x20;
        f += std::string(60, '\x22');
        out.push_back({"tga.vxr", type == 2 ? "raw.tga" : type == 10 ? "rle.tga" : "mapped-rle.tga", f,
                       "Invalid Targa File"});
    }
    // Photoshop: RGB raw and PackBits.
    for (uint32_t comp : {0u, 1u}) {
        std::string f(26 + 12 + 2, '\0');
        f.replace(0, 4, "8BPS");
        be16(f, 4, 1);
        be16(f, 12, 3);
        be32(f, 14, kSide);
        be32(f, 18, kSide);
        be16(f, 22, 8);
        be16(f, 24, 3);
        be16(f, 38, comp);
        out.push_back({"psd.vxr", comp ? "packbits.psd" : "raw.psd", f + std::string(60, '\x7F'), "Bad Format"});
    }
    // ESM: grey, version 3.
    {
        std::string f(44, '\0');
        f.replace(0, 4, std::string("TMS\0", 4));
        const uint32_t words[] = {44, kSide, kSide, 8, 2, 0, 0, 0, 0, 3, 72, 72};
        for (size_t i = 0; i < std::size(words); ++i)
            be16(f, 4 + 2 * i, words[i]);
        out.push_back({"esm.vxr", "raw.esm", f + std::string(40, '\x33'), "Read Failure"});
    }
    // Photo CD: no Image Pac holds anything in 200 bytes.
    out.push_back({"pcd.vir", "short.pcd", std::string(200, '\0'), "Invalid File Format"});
    return out;
}

}  // namespace claims
