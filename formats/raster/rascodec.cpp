// Pixel and byte work shared by the raster drivers.

#include "rascodec.h"

#include <algorithm>
#include <cstring>

namespace ras {

// Turns file data into the rows of a picture part and back: row sizes by format, PackBits packing,
// run-length decoding, and widening or moving of rows. The functions keep no state between calls
// and work on buffers the caller has sized, so a row size must be settled before rows are written.
// A row size of 0 means that the rule does not take that depth.
uint32_t calcWidth(uint32_t width, uint16_t bitsPerPel, WidthRule rule)
{
    // The clipboard's pictures: one byte a pixel from 4 bits, four from 16 bits on.
    if (rule == WidthRule::Clipboard)
        switch (bitsPerPel) {
        case 1: return (width + 7) / 8;
        case 4:
        case 8: return width;
        case 16:
        case 24: return 4 * width;
        default: return 0;
        }
    switch (bitsPerPel) {
    // A width of 10 needs 2 bytes, which the Bmp rule pads to 4.
    case 1: return rule == WidthRule::Bmp ? align4((width + 7) / 8) : (width + 7) / 8;
    case 4:
        switch (rule) {
        case WidthRule::Tiff: return (width + 1) & ~1u;  // 4-bit data becomes a byte a pixel
        case WidthRule::Bmp: return align4(width);
        case WidthRule::Eps: return (width + 1) / 2;
        case WidthRule::Clipboard: break;
        }
        return 0;
    case 8: return rule == WidthRule::Bmp ? align4(width) : width;
    case 24: return rule == WidthRule::Tiff ? 0 : rule == WidthRule::Bmp ? 4 * width : 3 * width;
    case 32: return rule == WidthRule::Tiff ? 4 * width : 0;
    default: return 0;
    }
}

// Repeats of two or more become a header of 1 - k and one byte, other stretches a header of k - 1
// and the bytes themselves. A A B C C C gives -1 A, 1 B C, -1 C: the literal keeps the first C and
// the next packet opens as a run with the second.
void packbits_encode(const uint8_t* src, size_t n, std::vector<uint8_t>& out, size_t limit)
{
    limit = std::clamp<size_t>(limit, 1, kPackLimitFull);
    bool have_prev = false;
    uint8_t prev_last = 0;
    size_t i = 0;
    while (i < n) {
        // The first packet opens as a run; a later one as a run only where it repeats the byte
        // the packet before ended with.
        bool run = !have_prev || src[i] == prev_last;
        const size_t start = i++;
        size_t k = 1;
        while (i < n && k < limit) {
            const uint8_t b = src[i];
            if (run) {
                if (b != src[start])
                    break;
            } else if (b == src[i - 1]) {
                // With only one byte taken so far the literal can still become a run; a longer one
                // has to end here, since one packet cannot hold both.
                if (k > 1)
                    break;  // the repeated byte opens the next packet, a run
                run = true;
            }
            ++k;
            ++i;
        }
        if (run && k > 1) {
            out.push_back(uint8_t(int8_t(1 - int(k))));
            out.push_back(src[start]);
        } else {
            out.push_back(uint8_t(k - 1));
            out.insert(out.end(), src + start, src + start + k);
        }
        prev_last = src[i - 1];
        have_prev = true;
    }
}

void expand_nibbles(const uint8_t* src, uint32_t width, uint8_t* dst)
{
    for (uint32_t x = 0; x < width; ++x)
        dst[x] = uint8_t(x & 1 ? src[x / 2] & 0xF : src[x / 2] >> 4);
}

void expand_bgr(const uint8_t* src, uint32_t width, unsigned step, uint8_t* dst)
{
    for (uint32_t x = 0; x < width; ++x, src += step, dst += 4) {
        dst[0] = 0;
        dst[1] = src[2];
        dst[2] = src[1];
        dst[3] = src[0];
    }
}

// Built once on the first call and kept for the program's life, so callers may hold the pointer.
const uint8_t (*identity_tones())[256]
{
    static const auto t = [] {
        std::array<std::array<uint8_t, 256>, 4> a{};
        for (auto& row : a)
            for (int i = 0; i < 256; ++i)
                row[size_t(i)] = uint8_t(i);
        return a;
    }();
    return reinterpret_cast<const uint8_t(*)[256]>(t.data());
}

// The view only points into img, which must outlive it and keep its vectors unchanged.
PictureIn view_of(const Image& img)
{
    return {img.rows.data(), img.alignWidth, img.width, img.height, img.esize, img.cmyk, img.lut, identity_tones()};
}

bool decode_runs(const uint8_t* s, uint64_t n, uint32_t width, uint32_t height, bool four, bool blank_rows,
                 uint8_t* rows, uint32_t swidth)
{
    uint64_t i = 0;
    uint32_t x = 0, y = 0;
    bool after_eol = true;
    auto put = [&](uint32_t k, uint8_t v) {
        // Nibbles alternate by the position k in the run, not by the column: a count of 3 with
        // value 0x5A gives 5, A, 5 wherever the run starts.
        if (x < width && y < height)
            rows[uint64_t(height - 1 - y) * swidth + x] = uint8_t(four ? (k & 1 ? v & 0xF : v >> 4) : v);
        if (x < width)
            ++x;
    };
    // Reaching the last row ends decoding with success even if no end code follows.
    while (y < height) {
        if (n - i < 2)
            return false;
        const uint8_t count = s[i], value = s[i + 1];
        i += 2;
        const bool eol = count == 0 && value == 0;
        if (count) {
            for (uint32_t k = 0; k < count && x < width; ++k)
                put(k, value);
        } else {
            switch (value) {
            case 0:  // end of line
                if (x != 0 || (blank_rows && after_eol)) {
                    x = 0;
                    ++y;
                }
                break;
            case 1:  // end of bitmap
                return true;
            case 2:  // delta
                if (n - i < 2)
                    return false;
                x = uint32_t(std::min<uint64_t>(uint64_t(x) + s[i], width));
                // Clamping to the rows left keeps y at height or below, so height - y cannot wrap
                // at a later delta.
                y += std::min<uint32_t>(s[i + 1], height - y);
                i += 2;
                break;
            default: {  // absolute run, padded to a 16-bit boundary
                const uint64_t bytes = four ? (uint64_t(value) + 1) / 2 : value;
                if (n - i < bytes)
                    return false;
                for (uint32_t k = 0; k < value && x < width; ++k)
                    put(k, s[i + (four ? k / 2 : k)]);
                // The pad byte is skipped too: 5 pixels of 4 bits take 3 bytes, so i moves by 4.
                // The test after it stops i from passing n, which would make n - i wrap to a huge
                // count.
                i += (bytes + 1) & ~uint64_t(1);
                if (i > n)
                    return false;
                break;
            }
            }
        }
        after_eol = eol;
    }
    return true;
}

// The middle row of an odd height stays where it is.
void flip_picture(uint8_t* rows, uint32_t byteWidth, uint32_t height)
{
    for (uint32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = rows + size_t(i) * byteWidth;
        uint8_t* b = rows + size_t(height - 1 - i) * byteWidth;
        std::swap_ranges(a, a + byteWidth, b);
    }
}

void spread_rows(uint8_t* rows, uint32_t byteWidth, uint32_t alignWidth, uint32_t height)
{
    if (alignWidth == byteWidth || height == 0)
        return;
    // Going from the last row down, no row is overwritten before it has moved. With 5 bytes spread
    // to 8, row 2 goes from 10 to 16, then row 1 from 5 to 8, overlapping itself, hence memmove.
    // alignWidth must not be below byteWidth.
    for (uint32_t r = height; r-- > 0;) {
        uint8_t* dst = rows + size_t(r) * alignWidth;
        if (r)
            std::memmove(dst, rows + size_t(r) * byteWidth, byteWidth);
        std::memset(dst + byteWidth, 0, alignWidth - byteWidth);
    }
}

}  // namespace ras
