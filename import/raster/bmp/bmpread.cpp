// The bitmap reader: headers, colour table and the decoders of every depth and run-length code,
// each size and offset checked against the file before it is used.

#include <bit>
#include <cstring>

#include "bmpcore.h"

namespace vxbmp {

namespace {

constexpr uint32_t kFileHead = 14;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

uint16_t u16(const uint8_t* p) { return ras::rd16(p, false); }
uint32_t u32(const uint8_t* p) { return ras::rd32(p, false); }

// Comparing off first keeps the subtraction from wrapping, and off + n is never formed, so huge
// values cannot overflow. With 100 bytes, off 90 and n 20 fail because only 10 remain.
bool has(std::span<const uint8_t> f, uint64_t off, uint64_t n) { return off <= f.size() && n <= f.size() - off; }

// Bytes of a file row.
uint64_t file_stride(const BMPINF& b) { return (uint64_t(b.width) * b.bitCount + 31) / 32 * 4; }

// A mask's field of a pixel scaled to 8 bits.
struct Field {
    // The zero bits below the field, and the field's largest value: mask 0x03E0 gives shift 5 and
    // max 31. A zero mask leaves both at 0.
    int shift = 0;
    uint32_t max = 0;
    explicit Field(uint32_t mask)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    uint8_t operator()(uint32_t px) const
    {
        // With max 31, a field of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255. A zero max
        // answers 0 instead of dividing by it, and 64 bits hold the product for wide masks.
        return max ? uint8_t(uint64_t((px >> shift) & max) * 255 / max) : 0;
    }
};

// Uncompressed rows in file order into the part's rows.
void expand_rows(const uint8_t* src, const BMPINF& b, uint32_t alignWidth, uint8_t* rows)
{
    const uint64_t stride = file_stride(b);
    const Field fr(b.masks[0]), fg(b.masks[1]), fb(b.masks[2]);
    for (uint32_t y = 0; y < b.height; ++y) {
        // Rows advance by different lengths on the two sides: 5 pixels of 24 bits take 16 bytes in
        // the file, padding included, while the part's row length is alignWidth.
        const uint8_t* s = src + y * stride;
        uint8_t* d = rows + uint64_t(y) * alignWidth;
        switch (b.bitCount) {
        case 1: std::memcpy(d, s, (b.width + 7) / 8); break;
        case 4: ras::expand_nibbles(s, b.width, d); break;  // expand_nipple
        case 8: std::memcpy(d, s, b.width); break;
        case 24: ras::expand_bgr(s, b.width, 3, d); break;  // expand_truecolor
        default:
            for (uint32_t x = 0; x < b.width; ++x) {
                // Only 16 and 32 bits arrive here. Each pixel becomes four bytes: a zero, then
                // red, green and blue.
                const uint32_t px = b.bitCount == 16 ? u16(s + 2 * x) : u32(s + 4 * x);
                d[4 * x] = 0;
                d[4 * x + 1] = fr(px);
                d[4 * x + 2] = fg(px);
                d[4 * x + 3] = fb(px);
            }
            break;
        }
    }
}

}  // namespace

int32_t openBMP(std::span<const uint8_t> f, BMPINF* b)
{
    *b = BMPINF{};
    b->fileSize = uint32_t(std::min<uint64_t>(f.size(), UINT32_MAX));
    // The 4 bytes beyond the file header are the next header's size, which is read before its kind
    // is known.
    if (!has(f, 0, kFileHead + 4) || f[0] != 'B' || f[1] != 'M')
        return kWrong;
    b->bfOffBits = u32(&f[10]);
    b->headerSize = u32(&f[kFileHead]);
    const uint8_t* h = &f[kFileHead];
    if (b->headerSize == 12) {
        if (!has(f, kFileHead, 12))
            return kWrong;
        b->oldFormat = true;
        // This header has unsigned 16-bit sizes and no compression field, so topdown and
        // compression keep their defaults: bottom row first, uncompressed.
        b->width = u16(h + 4);
        b->height = u16(h + 6);
        b->bitCount = u16(h + 10);
        if (b->bitCount != 1 && b->bitCount != 4 && b->bitCount != 8 && b->bitCount != 24)
            return kWrong;
        b->numClrs = b->bitCount == 24 ? 0 : 1u << b->bitCount;
    } else {
        const uint32_t s = b->headerSize;
        if ((s != 40 && s != 52 && s != 56 && s != 108 && s != 124) || !has(f, kFileHead, s))
            return kWrong;
        const int32_t w = int32_t(u32(h + 4)), ht = int32_t(u32(h + 8));
        if (w <= 0 || ht == 0 || ht == INT32_MIN)
            return kWrong;
        b->width = uint32_t(w);
        // A negative height marks rows stored top first: -200 gives topdown and 200 rows.
        b->topdown = ht < 0;
        b->height = uint32_t(ht < 0 ? -int64_t(ht) : ht);
        b->bitCount = u16(h + 14);
        b->compression = u32(h + 16);
        const uint32_t used = u32(h + 32);
        const uint16_t bits = b->bitCount;
        const bool ok = (bits == 1 && b->compression == kRgb) ||
                        (bits == 4 && (b->compression == kRgb || b->compression == kRle4)) ||
                        (bits == 8 && (b->compression == kRgb || b->compression == kRle8)) ||
                        (bits == 24 && b->compression == kRgb) ||
                        ((bits == 16 || bits == 32) && (b->compression == kRgb || b->compression == kBitfields));
        // Run-length data is taken bottom-up only, so a negative height together with it is
        // refused.
        if (!ok || (b->topdown && b->compression != kRgb && b->compression != kBitfields))
            return kWrong;
        // A count of 0 stands for the full table, 16 entries at 4 bits. Above 8 bits the count is
        // ignored and numClrs stays 0, so createLUT makes no table.
        if (bits <= 8) {
            if (used > (1u << bits))
                return kWrong;
            b->numClrs = used ? used : 1u << bits;
        }
        // After a 40-byte header the table starts at 54, or at 66 when the three masks come
        // between. A 108-byte header contains its masks, and its table starts at 122.
        uint64_t table = kFileHead + uint64_t(s);
        if (b->compression == kBitfields) {
            // The masks close the 40-byte header's successors, and follow the 40-byte one.
            const uint64_t at = s == 40 ? table : kFileHead + 40;
            if (!has(f, at, 12))
                return kWrong;
            for (int i = 0; i < 3; ++i)
                b->masks[i] = u32(&f[at + 4 * size_t(i)]);
            if (s == 40)
                table += 12;
        } else if (bits == 16) {
            // Without masks in the file, a 16-bit pixel is split into 5 bits a colour, red
            // highest.
            b->masks[0] = 0x7C00, b->masks[1] = 0x03E0, b->masks[2] = 0x001F;
        } else if (bits == 32) {
            b->masks[0] = 0xFF0000, b->masks[1] = 0xFF00, b->masks[2] = 0xFF;
        }
        b->clrTable = uint32_t(table);
    }
    if (b->oldFormat)
        b->clrTable = kFileHead + 12;
    // Bounds a row of four-byte pixels to a signed 32-bit length. The zero tests matter for the
    // 12-byte header, whose sizes have not been checked yet.
    if (uint64_t(b->width) * 4 > INT32_MAX || b->width == 0 || b->height == 0)
        return kWrong;
    // The pixel data lies behind the colour table, inside the file.
    const uint64_t tableEnd = uint64_t(b->clrTable) + uint64_t(b->numClrs) * (b->oldFormat ? 3 : 4);
    // These bounds are what let createLUT index the table and importBMP subtract bfOffBits from
    // the file size without checking again.
    if (tableEnd > f.size() || b->bfOffBits < tableEnd || b->bfOffBits > f.size())
        return kWrong;
    // Rows the data cannot hold are damage, told before the picture is made: uncompressed rows
    // are all there, run-length codes of two bytes cover at most 255 pixels each.
    const uint64_t n = f.size() - b->bfOffBits;
    if (b->compression == kRle8 || b->compression == kRle4)
        return uint64_t(b->width) * b->height > ras::runs_can_fill(n, 2, 255) ? kWrong : 0;
    return file_stride(*b) * b->height > n ? kWrong : 0;
}

int32_t createLUT(std::span<const uint8_t> f, BMPINF& b, ras::Image* shape)
{
    shape->width = b.width;
    shape->height = b.height;
    // The part has fewer layouts than the file: 4-bit pixels are widened to one byte, and 16- and
    // 32-bit pixels are stored like 24-bit ones.
    shape->esize = b.bitCount == 1 ? 0 : b.bitCount <= 8 ? 1 : 3;
    const uint16_t bits = b.bitCount == 1 || b.bitCount == 24 ? b.bitCount : b.bitCount <= 8 ? 8 : 24;
    shape->alignWidth = ras::calcWidth(b.width, bits, ras::WidthRule::Bmp);
    shape->lut.clear();
    if (b.numClrs == 0)
        return 0;
    // Every index a pixel can hold has an entry; those the file leaves out are black.
    const uint32_t entries = b.bitCount == 1 ? 2 : 256;
    const uint32_t step = b.oldFormat ? 3 : 4;
    // A file with 16 colours at 8 bits still gets 256 entries, so a pixel of 200 finds black and
    // not the end of the table.
    std::vector<RDEF> lut(entries, RDEF{0, 0, 0, 0, 0});
    for (uint32_t i = 0; i < b.numClrs && i < entries; ++i) {
        const uint8_t* e = &f[b.clrTable + size_t(i) * step];
        // The file stores blue, green, red, so e[2] is the red value.
        lut[i] = RDEF{0, 0, e[2], e[1], e[0]};
    }
    if (b.bitCount == 1) {
        auto is = [&](const RDEF& e, uint8_t v) { return e.red == v && e.green == v && e.blue == v; };
        // Plain black and white leaves the part's table empty. White first is the same picture
        // with its bits reversed, so monoInvers has importBMP complement the rows; any other pair
        // of colours keeps its table.
        if (is(lut[0], 0) && is(lut[1], 255))
            return 0;
        if (is(lut[0], 255) && is(lut[1], 0)) {
            b.monoInvers = true;
            return 0;
        }
    }
    shape->lut = std::move(lut);
    return 0;
}

bool unpackRLE8(uint8_t* pdst, const uint8_t* psrc, uint64_t size, uint32_t bwidth, uint32_t width, uint32_t height)
{
    return ras::decode_runs(psrc, size, width, height, false, true, pdst, bwidth);
}

bool unpackRLE4(uint8_t* pdst, const uint8_t* psrc, uint64_t size, uint32_t bwidth, uint32_t width, uint32_t height)
{
    return ras::decode_runs(psrc, size, width, height, true, true, pdst, bwidth);
}

int32_t importBMP(std::span<const uint8_t> f, const BMPINF& b, const ras::Image& shape, uint8_t* rows)
{
    // The file and b must be the pair openBMP accepted; with a larger bfOffBits the subtraction
    // below would wrap.
    const uint8_t* src = f.data() + b.bfOffBits;
    const uint64_t n = f.size() - b.bfOffBits;
    if (b.compression == kRle8 || b.compression == kRle4) {
        const bool ok = b.compression == kRle8 ? unpackRLE8(rows, src, n, shape.alignWidth, b.width, b.height)
                                               : unpackRLE4(rows, src, n, shape.alignWidth, b.width, b.height);
        return ok ? 0 : kWrong;
    }
    if (file_stride(b) * b.height > n)
        return kWrong;
    expand_rows(src, b, shape.alignWidth, rows);
    // Whole rows are complemented, padding included: a byte 0x0F becomes 0xF0.
    if (b.monoInvers)
        for (uint64_t i = 0, e = uint64_t(shape.alignWidth) * b.height; i < e; ++i)
            rows[i] = uint8_t(~rows[i]);
    // expand_rows keeps the file's order, so bottom-up rows are turned over here. Run-length
    // pictures have returned above and are not flipped.
    if (!b.topdown)
        ras::flip_picture(rows, shape.alignWidth, b.height);
    return 0;
}

int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part)
{
    BMPINF b;
    int32_t r = openBMP(file, &b);
    if (r == 0)
        r = createLUT(file, b, img);
    if (r != 0)
        return r;
    // The size is computed in 64 bits and tested before the rows are allocated, so a small file
    // that claims a huge picture is refused without taking the memory.
    if (uint64_t(img->alignWidth) * img->height > max_part)
        return kWrong;
    img->rows.assign(size_t(img->alignWidth) * img->height, 0);
    return importBMP(file, b, *img, img->rows.data());
}

}  // namespace vxbmp
