#pragma once
// What every raster driver does to pixels and file bytes without the kernel: numbers in either
// byte order, the PackBits codec, row geometry and the moving of rows within a picture part.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "vxk/types.h"

namespace ras {

// Numbers of a file in its byte order (big: most significant byte first).
inline uint16_t rd16(const uint8_t* p, bool big)
{
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}
inline uint32_t rd32(const uint8_t* p, bool big)
{
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline void wr16(uint8_t* p, uint16_t v, bool big)
{
    p[big ? 0 : 1] = uint8_t(v >> 8);
    p[big ? 1 : 0] = uint8_t(v);
}
inline void wr32(uint8_t* p, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        p[big ? 3 - i : i] = uint8_t(v >> (8 * i));
}

// Rows of a part are padded to 4 bytes.
constexpr uint32_t align4(uint32_t n) { return (n + 3) & ~3u; }

// Row bytes for a pixel depth, by the driver's rule.
enum class WidthRule { Tiff, Bmp, Eps, Clipboard };
uint32_t calcWidth(uint32_t width, uint16_t bitsPerPel, WidthRule rule);

// The largest packet PackBits writes: 125 keeps the headers within +-124 (TIFF, ESM, BMP), the
// Photoshop writer uses the whole 127.
constexpr size_t kPackLimit = 125;
constexpr size_t kPackLimitFull = 127;
// Appends the PackBits code of n bytes to out.
void packbits_encode(const uint8_t* src, size_t n, std::vector<uint8_t>& out, size_t limit = kPackLimit);
// The longest code of n bytes: no packet takes more than twice its bytes, and a pair split
// between a literal and the next packet makes one-byte packets.
constexpr size_t packbits_bound(size_t n) { return 2 * n; }

// What n bytes of coded data can expand to at most. A picture whose file cannot fill it is damaged
// and refused before its part is made, so that a few bytes never cost the memory of their claims.
// PackBits: a packet of two bytes gives at most 128.
constexpr uint64_t packbits_can_fill(uint64_t n) { return (n + 1) / 2 * 128; }
// Run-length packets of at least `packet` bytes, each covering at most `most` pixels.
constexpr uint64_t runs_can_fill(uint64_t n, uint64_t packet, uint64_t most) { return n / packet * most; }

// Decodes PackBits packets from src[0..n) into sink, which takes put(byte) and answers through
// full() when it wants no more. A packet cut off by the end of src gives what is there. Answers
// the bytes of src read.
template <class Sink>
size_t packbits_decode(const uint8_t* src, size_t n, Sink& sink)
{
    size_t i = 0;
    while (i < n && !sink.full()) {
        const int h = int8_t(src[i++]);
        if (h >= 0) {
            const size_t k = std::min<size_t>(size_t(h) + 1, n - i);
            sink.put_span(src + i, k);
            i += k;
        } else if (h != -128) {
            if (i >= n)
                break;
            sink.put_run(src[i++], size_t(1 - h));
        }
    }
    return i;
}

// One row of width pixels of 4 bits (the high nibble first) as a byte a pixel.
void expand_nibbles(const uint8_t* src, uint32_t width, uint8_t* dst);
// One row of width pixels stored blue, green, red (step bytes a pixel, 3 or 4: the fourth is
// dropped) as part pixels 0, red, green, blue.
void expand_bgr(const uint8_t* src, uint32_t width, unsigned step, uint8_t* dst);
// Four identity tone tables, for pictures without their own.
const uint8_t (*identity_tones())[256];

// Run-length coded bitmap rows (RLE8, or RLE4 with four) into rows of one byte per pixel, swidth
// bytes apart, the stream's first row stored last. Every position stays inside the picture: pixels
// past a row's end are dropped (encoders write rows of an even count), and only an end of line or
// a delta leaves the row.
// With blank_rows an end of line at a row's start that follows an end of line (or opens the
// stream) leaves a whole row empty; without, it does nothing there. False for a stream that ends
// before its end code or breaks off inside a code.
bool decode_runs(const uint8_t* src, uint64_t n, uint32_t width, uint32_t height, bool four, bool blank_rows,
                 uint8_t* rows, uint32_t swidth);

// A picture as a writer takes it: part rows with the part's conventions.
struct PictureIn {
    const uint8_t* rows = nullptr;
    uint32_t alignWidth = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t esize = 0;  // 0, 1 or 3
    bool cmyk = false;
    std::span<const RDEF> lut;
    const uint8_t (*tone)[256] = nullptr;  // four tables
};

// A picture as a reader gives it: the part's rows and what goes with them.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t alignWidth = 0;
    uint8_t esize = 0;
    bool cmyk = false;
    std::vector<uint8_t> rows;
    std::vector<RDEF> lut;
    std::vector<std::array<uint8_t, 256>> tones;  // tone tables, none when empty
};

// A read picture as a writer takes it, with identity tone tables.
PictureIn view_of(const Image& img);

// Reverses the order of height rows of byteWidth bytes in place.
void flip_picture(uint8_t* rows, uint32_t byteWidth, uint32_t height);
// Moves height rows written back to back (byteWidth bytes each) to their padded places
// (alignWidth bytes apart), the last first; the pad bytes become 0.
void spread_rows(uint8_t* rows, uint32_t byteWidth, uint32_t alignWidth, uint32_t height);

}  // namespace ras
