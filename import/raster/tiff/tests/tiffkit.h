/*
 * Makes TIFF files for tests and gives a second opinion on their pixels. A Spec goes through
 * pattern() to get file rows and through write_libtiff() to become a file, which tiffcp() can turn
 * into another layout or codec; Builder assembles a file in memory byte by byte instead. read()
 * runs the part's own reader on such bytes, libtiff_pixels() decodes the same picture with
 * libtiff, and same_pixels() compares the two. Files on disk go under the one directory that
 * scratch() creates, so a repeated name overwrites the earlier file.
 */
#pragma once
// TIFF files for the tests: made by libtiff, converted by tiffcp, or laid out by hand where a file
// must lack or misstate something; and libtiff's pixels of a file in the part's conventions.

#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "rascodec.h"
#include "tiffcore.h"

namespace tk {

inline std::filesystem::path scratch()
{
    // libtiff's warnings about what it reads (extra samples, unknown tags) are no failures.
    TIFFSetWarningHandler(nullptr);
    // Built once, on the first call. The process id in the name keeps test programs that run side
    // by side out of each other's files.
    static const std::filesystem::path dir = [] {
        auto d = vxtest::scratch_root() / ("vxtiff" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An image as libtiff writes it: file rows in the file's sample layout (chunky).
struct Spec {
    // The odd default size exercises row ends: 37 bilevel pixels take 5 bytes with 3 pad bits, and
    // 37 grey bytes are padded to 40 in a part.
    uint32_t width = 37;
    uint32_t height = 23;
    uint16_t bits = 8;
    uint16_t spp = 1;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    bool big = false;
    bool planar = false;
    uint32_t rps = 0;  // 0: one strip
    bool colormap = false;
};

// Bits are rounded up to whole bytes: 37 pixels of 4 bits are 148 bits, so 19 bytes. There is no
// padding to 4 bytes as in a part's rows.
inline uint32_t file_row(const Spec& s) { return (s.width * s.bits * s.spp + 7) / 8; }

// File rows with runs and noise, so that every codec has work.
inline std::vector<uint8_t> pattern(const Spec& s, uint32_t seed = 1)
{
    std::vector<uint8_t> px(size_t(file_row(s)) * s.height);
    uint32_t v = seed;
    for (size_t i = 0; i < px.size(); ++i) {
        v = v * 1103515245u + 12345u;
        const size_t row = i / file_row(s);
        // Rows cycle through three kinds: one constant byte (row 3 is all 21), noise from the
        // generator's top byte, and steps of five equal bytes. The generator advances on every
        // byte, so the noise depends on position and seed alone.
        px[i] = (row % 3 == 0) ? uint8_t(row * 7) : (row % 3 == 1) ? uint8_t(v >> 24) : uint8_t((i / 5) * 13);
    }
    return px;
}

// rows must hold at least file_row(s) * height bytes. The ASSERT macros leave only this function,
// so a caller goes on after a failure unless it checks for one.
inline void write_libtiff(const std::filesystem::path& path, const Spec& s, const std::vector<uint8_t>& rows)
{
    // The second mode letter sets the byte order of the file: b is big-endian, l little-endian.
    TIFF* t = TIFFOpen(path.c_str(), s.big ? "wb" : "wl");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rps ? s.rps : s.height);
    // RGB photometry accounts for three samples, so the fourth has to be declared as an extra one,
    // here alpha that is not premultiplied.
    if (s.photometric == PHOTOMETRIC_RGB && s.spp == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (s.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    std::vector<uint16_t> map[3];
    if (s.colormap) {
        for (int c = 0; c < 3; ++c) {
            map[c].resize(size_t(1) << s.bits);
            // Each channel takes another 16-bit window of the same product, so the channels
            // differ: entry 1 gives 0x79B1, 0x3779 and 0x9E37. Entry 0 is black.
            for (size_t i = 0; i < map[c].size(); ++i)
                map[c][i] = uint16_t((i * 2654435761u >> (8 * c)) & 0xFFFF);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
    }
    const uint32_t fr = file_row(s);
    // TIFFWriteScanline takes a non-const buffer; going through a copy leaves the caller's rows
    // untouched for a later comparison.
    std::vector<uint8_t> row(fr);
    for (uint32_t y = 0; y < s.height; ++y) {
        std::copy_n(rows.begin() + ptrdiff_t(size_t(y) * fr), fr, row.begin());
        ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
    }
    // Closing writes out the directory; before that the file cannot be read back.
    TIFFClose(t);
}

// tiffcp with its arguments; the output path.
inline std::filesystem::path tiffcp(const std::filesystem::path& in, const std::string& args, const std::string& tag)
{
    const auto out = scratch() / (in.stem().string() + "_" + tag + ".tif");
    // args stays unquoted so that the shell splits it into several options, while the quoted paths
    // may contain spaces but no apostrophe.
    const std::string cmd = std::string(VX_TIFFCP) + " " + args + " '" + in.string() + "' '" + out.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

// libtiff's pixels of a file in the part's conventions (rows of alignWidth bytes; pad bytes 0).
struct Pixels {
    std::vector<uint8_t> rows;
    uint32_t byteWidth = 0, alignWidth = 0, width = 0, height = 0;
    uint16_t bits = 0;  // of a part pixel
};

// Reads scanline by scanline and rearranges each into a part row. Failures are reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value; a file that does not
// open gives an empty Pixels.
inline Pixels libtiff_pixels(const std::filesystem::path& path)
{
    Pixels p;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(t, nullptr);
    if (!t)
        return p;
    // Start values for tags a file may lack. Photometric is fetched without a default, so a file
    // without it counts as 0, min-is-white.
    uint16_t bits = 1, spp = 1, photo = 0, planar = 1;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    const bool colour = photo == PHOTOMETRIC_RGB || photo == PHOTOMETRIC_SEPARATED;
    p.bits = colour ? 32 : bits == 1 ? 1 : 8;
    // Pictures of 4 bits become one byte a pixel with the row rounded up to an even length: width
    // 37 gives 38 bytes, then 40 after alignment.
    p.byteWidth = p.bits == 1 ? (p.width + 7) / 8 : p.bits == 32 ? 4 * p.width : bits == 4 ? (p.width + 1) & ~1u : p.width;
    p.alignWidth = ras::align4(p.byteWidth);
    // The zero fill matters beyond the padding: the first byte of an RGB pixel is not written
    // below and has to be 0.
    p.rows.assign(size_t(p.alignWidth) * p.height, 0);
    std::vector<uint8_t> line(TIFFScanlineSize(t));
    // With separate planes each sample has scanlines of its own, so the whole picture is passed
    // over once per sample; chunky files need one pass.
    const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    for (int s = 0; s < planes; ++s)
        for (uint32_t y = 0; y < p.height; ++y) {
            EXPECT_EQ(TIFFReadScanline(t, line.data(), y, uint16_t(s)), 1);
            uint8_t* d = p.rows.data() + size_t(y) * p.alignWidth;
            if (colour) {
                for (uint32_t x = 0; x < p.width; ++x)
                    for (int c = 0; c < (photo == PHOTOMETRIC_RGB ? 3 : 4); ++c) {
                        // A separate plane fills just its own channel. A fourth RGB plane matches
                        // no c below 3 and is dropped, as is the fourth sample of a chunky pixel.
                        if (planes > 1 && c != s)
                            continue;
                        const uint8_t v = planes > 1 ? line[x] : line[size_t(x) * spp + size_t(c)];
                        if (photo == PHOTOMETRIC_RGB)
                            d[4 * x + 1 + uint32_t(c)] = v;
                        else  // C M Y K into ~K ~C ~Y ~M
                            d[4 * x + uint32_t(c == 0 ? 1 : c == 1 ? 3 : c == 2 ? 2 : 0)] = uint8_t(~v);
                    }
            } else if (bits == 4) {
                for (uint32_t x = 0; x < p.width; ++x) {
                    // The left pixel sits in the high nibble: byte 0xA5 gives 10, then 5.
                    uint8_t v = (line[x / 2] >> (x & 1 ? 0 : 4)) & 15;
                    // Grey levels are stretched to the full range, 10 to 170 and 15 to 255;
                    // palette indices stay as they are.
                    if (photo <= 1)
                        v = uint8_t(v * 17);
                    d[x] = v;
                }
            } else if (bits == 8 && spp > 1) {
                // Extra samples beside a grey or palette value are skipped.
                for (uint32_t x = 0; x < p.width; ++x)
                    d[x] = line[size_t(x) * spp];
            } else {
                std::copy_n(line.begin(), p.byteWidth, d);
            }
            // Inverted after unpacking, so a 4-bit 3 becomes 51 and then 204. The pass covers
            // byteWidth and so also flips pad bits and the even-length byte, which same_pixels()
            // ignores.
            if (photo == PHOTOMETRIC_MINISWHITE)
                for (uint32_t x = 0; x < p.byteWidth; ++x)
                    d[x] = uint8_t(~d[x]);
        }
    TIFFClose(t);
    return p;
}

// Our part and libtiff's pixels agree on every pixel (pad bits and bytes aside).
inline ::testing::AssertionResult same_pixels(const Pixels& want, const vxtiff::Image& got)
{
    // The row length has to agree as well, because the loop below steps through both buffers with
    // want.alignWidth.
    if (got.intf.width != want.width || got.intf.height != want.height || got.g.alignWidth != want.alignWidth)
        return ::testing::AssertionFailure() << "size " << got.intf.width << "x" << got.intf.height << " row "
                                             << got.g.alignWidth << ", want " << want.width << "x" << want.height
                                             << " row " << want.alignWidth;
    // Counts the bytes that consist of pixels alone. For 37 bilevel pixels that is 4, leaving 5
    // bits to the mask.
    const uint32_t full = want.bits == 1 ? want.width / 8 : want.bits == 32 ? 4 * want.width : want.width;
    // Keeps the top width % 8 bits: for 37 pixels 0xFF00 >> 5 ends in 0xF8.
    const uint8_t mask = uint8_t(0xFF00 >> (want.width & 7));
    for (uint32_t y = 0; y < want.height; ++y) {
        const uint8_t* a = want.rows.data() + size_t(y) * want.alignWidth;
        const uint8_t* b = got.rows.data() + size_t(y) * want.alignWidth;
        for (uint32_t x = 0; x < full; ++x)
            if (a[x] != b[x])
                return ::testing::AssertionFailure() << "row " << y << " byte " << x << ": " << int(b[x])
                                                     << ", want " << int(a[x]);
        // The width test comes before a[full] is read: at width 32 the row is exactly 4 bytes
        // long, and a[4] of the last row would lie past the buffer.
        if (want.bits == 1 && (want.width & 7) && ((a[full] ^ b[full]) & mask))
            return ::testing::AssertionFailure() << "row " << y << " last bits";
    }
    return ::testing::AssertionSuccess();
}

// A file laid out by hand: a header, one directory of the given entries (values that do not fit
// placed behind it) and data blocks at the offsets that the entries name.
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint32_t> values;  // SHORTs or LONGs
};
// Entries are written in the order of the entry() calls, neither sorted nor checked, so a test can
// leave out or misstate whatever it wants.
class Builder {
public:
    explicit Builder(bool big = false) : big_(big) {}
    // A data block's offset once placed (blocks follow the directory in order).
    uint32_t data(const std::vector<uint8_t>& bytes)
    {
        blocks_.push_back(bytes);
        return 0x10000u + uint32_t(blocks_.size() - 1);  // resolved in bytes()
    }
    void entry(uint16_t tag, uint16_t type, std::vector<uint32_t> values)
    {
        // The braces evaluate from left to right, so the size is taken before values is moved
        // away.
        entries_.push_back({tag, type, uint32_t(values.size()), std::move(values)});
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out(8);
        out[0] = out[1] = big_ ? 'M' : 'I';
        ras::wr16(&out[2], 42, big_);
        ras::wr32(&out[4], 8, big_);
        // Entry count, 12 bytes an entry and the offset of the next directory. Ten entries make
        // 126 bytes, so outlying values start at 134.
        const uint32_t dirSize = 2 + 12 * uint32_t(entries_.size()) + 4;
        uint32_t at = 8 + dirSize;
        std::vector<uint32_t> valueAt;
        for (const Entry& e : entries_) {
            const uint32_t size = (e.type == 3 ? 2 : 4) * e.count;
            // Up to 4 bytes stand in the entry itself: two SHORTs fit, three do not. 0 marks the
            // inline case and cannot be a real offset, since the header is there.
            valueAt.push_back(size > 4 ? at : 0);
            if (size > 4)
                at += size;
        }
        // Block positions must be known before any entry is written, because the entries' values
        // may refer to them.
        std::vector<uint32_t> blockAt;
        for (const auto& b : blocks_) {
            blockAt.push_back(at);
            at += uint32_t(b.size());
        }
        auto resolve = [&](uint32_t v) { return v >= 0x10000u && v - 0x10000u < blockAt.size() ? blockAt[v - 0x10000u] : v; };
        // New bytes are zero, which leaves the next-directory offset 0 and the unused half of a
        // short inline value clear. Pointers into out are taken only after this, as resizing can
        // move the buffer.
        out.resize(at);
        uint8_t* d = out.data() + 8;
        ras::wr16(d, uint16_t(entries_.size()), big_);
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            uint8_t* p = d + 2 + 12 * i;
            ras::wr16(p, e.tag, big_);
            ras::wr16(p + 2, e.type, big_);
            ras::wr32(p + 4, e.count, big_);
            uint8_t* v = valueAt[i] ? out.data() + valueAt[i] : p + 8;
            if (valueAt[i])
                ras::wr32(p + 8, valueAt[i], big_);
            for (size_t k = 0; k < e.values.size(); ++k) {
                if (e.type == 3)
                    ras::wr16(v + 2 * k, uint16_t(resolve(e.values[k])), big_);
                else
                    ras::wr32(v + 4 * k, resolve(e.values[k]), big_);
            }
        }
        for (size_t i = 0; i < blocks_.size(); ++i)
            std::copy(blocks_[i].begin(), blocks_[i].end(), out.begin() + blockAt[i]);
        return out;
    }

private:
    bool big_;
    std::vector<Entry> entries_;
    std::vector<std::vector<uint8_t>> blocks_;
};

inline int32_t read(const std::vector<uint8_t>& file, vxtiff::Image* img, bool cmyk_ok = true)
{
    // The callback stands for the user's answer to the CMYK question.
    return vxtiff::read_image(file, img, [&] { return cmyk_ok; });
}

}  // namespace tk
