// The Targa reader: the header, the colour map and the four decoders, every count checked
// against the file and every packet stopped at the picture's end.

#include <cstring>

#include "tgacore.h"

namespace vxtga {

namespace {

uint16_t u16(const uint8_t* p) { return ras::rd16(p, false); }

// Bytes of the colour map in the file.
uint64_t map_bytes(const TGAHEAD& th)
{
    return th.cmType ? uint64_t(th.cmSpec.cmLength) * ((th.cmSpec.cmEntrysize + 7u) / 8) : 0;
}

bool mapped(const TGAHEAD& th) { return th.imageType == 1 || th.imageType == 9; }

// Where decoded pixels go: row by row into the part, the file's first row where the
// descriptor puts it.
struct Sink {
    const ras::Image& shape;
    uint8_t* rows;
    unsigned ps;  // file bytes a pixel
    uint64_t done = 0, total = 0;
    const std::function<void(int)>& progress;

    uint8_t* row(uint32_t y) const { return rows + uint64_t(y) * shape.alignWidth; }
    // n pixels of ps bytes from src, or one pixel repeated n times; no further than the end.
    void put(const uint8_t* src, uint64_t n, bool repeat)
    {
        const uint32_t w = shape.width;
        while (n && done < total) {
            const uint32_t y = uint32_t(done / w), x = uint32_t(done % w);
            const uint64_t k = std::min<uint64_t>(n, w - x);
            uint8_t* d = row(y);
            if (ps == 1) {
                if (repeat)
                    std::memset(d + x, src[0], size_t(k));
                else
                    std::memcpy(d + x, src, size_t(k));
            } else if (repeat) {
                for (uint64_t i = 0; i < k; ++i)
                    ras::expand_bgr(src, 1, ps, d + 4 * (x + i));
            } else {
                ras::expand_bgr(src, uint32_t(k), ps, d + 4 * uint64_t(x));
            }
            if (!repeat)
                src += k * ps;
            n -= k;
            const uint64_t before = done;
            done += k;
            if (progress && done / w != before / w && (done / w) % 50 == 0)
                progress(int(done * 100 / total));
        }
    }
};

// Types 1 and 2: raw rows.
int32_t unpack_raw(const uint8_t* s, uint64_t n, Sink& sink)
{
    if (n / sink.ps < sink.total)
        return kInvalid;
    sink.put(s, sink.total, false);
    return 0;
}

// Types 9 and 10: packets, which may cross rows.
int32_t unpack_rle(const uint8_t* s, uint64_t n, Sink& sink)
{
    uint64_t i = 0;
    while (sink.done < sink.total) {
        if (i >= n)
            return kInvalid;
        const uint8_t h = s[i++];
        const uint64_t count = (h & 0x7F) + 1u;
        const uint64_t bytes = h & 0x80 ? sink.ps : count * sink.ps;
        if (n - i < bytes)
            return kInvalid;
        sink.put(s + i, count, h & 0x80);
        i += bytes;
    }
    return 0;
}

// The decoders of the four image types: colour-mapped and true colour, raw and run-length.
int32_t unpackTGA01(const uint8_t* s, uint64_t n, Sink& sink) { return unpack_raw(s, n, sink); }
int32_t unpackTGA02(const uint8_t* s, uint64_t n, Sink& sink) { return unpack_raw(s, n, sink); }
int32_t unpackTGA09(const uint8_t* s, uint64_t n, Sink& sink) { return unpack_rle(s, n, sink); }
int32_t unpackTGA10(const uint8_t* s, uint64_t n, Sink& sink) { return unpack_rle(s, n, sink); }

}  // namespace

int32_t openTGA(std::span<const uint8_t> f, TGAHEAD* th)
{
    if (f.size() < kHead)
        return kInvalid;
    th->sizeofID = f[0];
    th->cmType = f[1];
    th->imageType = f[2];
    th->cmSpec = {u16(&f[3]), u16(&f[5]), f[7]};
    th->imSpec = {u16(&f[8]), u16(&f[10]), u16(&f[12]), u16(&f[14]), f[16], f[17]};
    const uint8_t bits = th->imSpec.bitsprpixl, entry = th->cmSpec.cmEntrysize;
    switch (th->imageType) {
    case 0: case 3: case 11: case 32: case 33: return kUnsupported;
    case 1: case 9:
        if (entry == 15 || entry == 16 || bits != 8)
            return kUnsupported;
        if (th->cmType != 1 || (entry != 24 && entry != 32) || th->cmSpec.cmLength == 0)
            return kInvalid;
        break;
    case 2: case 10:
        if (bits != 24 && bits != 32)
            return kUnsupported;
        if (th->cmType > 1)
            return kInvalid;
        break;
    default: return kInvalid;
    }
    if (th->imSpec.imWidth == 0 || th->imSpec.imHeight == 0)
        return kInvalid;
    const uint64_t at = uint64_t(kHead) + th->sizeofID + map_bytes(*th);
    if (at > f.size())
        return kInvalid;
    // Pixels the data cannot hold are damage, told before the picture is made: raw pixels are all
    // there, a packet of a header and one pixel covers at most 128.
    const uint64_t pixels = uint64_t(th->imSpec.imWidth) * th->imSpec.imHeight, ps = bits / 8u, n = f.size() - at;
    if (th->imageType == 1 || th->imageType == 2)
        return pixels * ps > n ? kInvalid : 0;
    return pixels > ras::runs_can_fill(n, 1 + ps, 128) ? kInvalid : 0;
}

uint32_t calcWidth(uint32_t width, uint8_t bits)
{
    return bits == 8 ? width : bits == 16 || bits == 24 || bits == 32 ? 4 * width : 0;
}

int32_t createLUT(std::span<const uint8_t> f, const TGAHEAD& th, ras::Image* shape)
{
    shape->width = th.imSpec.imWidth;
    shape->height = th.imSpec.imHeight;
    shape->esize = th.imSpec.bitsprpixl == 8 ? 1 : 3;
    shape->alignWidth = ras::align4(calcWidth(shape->width, th.imSpec.bitsprpixl));
    shape->lut.clear();
    if (!mapped(th))
        return 0;
    // Every index a pixel can hold has an entry.
    shape->lut.assign(256, RDEF{0, 0, 0, 0, 0});
    const unsigned step = th.cmSpec.cmEntrysize / 8;
    const uint8_t* e = f.data() + kHead + th.sizeofID;
    for (uint32_t i = 0; i < th.cmSpec.cmLength && i < 256; ++i, e += step)
        shape->lut[i] = RDEF{0, 0, e[2], e[1], e[0]};
    return 0;
}

int32_t importTGA(std::span<const uint8_t> f, const TGAHEAD& th, const ras::Image& shape, uint8_t* rows,
                  const std::function<void(int)>& progress)
{
    const uint64_t at = kHead + uint64_t(th.sizeofID) + map_bytes(th);
    Sink sink{shape, rows, th.imSpec.bitsprpixl / 8u, 0, uint64_t(shape.width) * shape.height, progress};
    using Decoder = int32_t (*)(const uint8_t*, uint64_t, Sink&);
    const Decoder decode = th.imageType == 1 ? unpackTGA01 : th.imageType == 2 ? unpackTGA02
                         : th.imageType == 9 ? unpackTGA09 : unpackTGA10;
    const int32_t r = decode(f.data() + at, f.size() - at, sink);
    if (r == 0 && !(th.imSpec.imDescriptor & 0x20))
        ras::flip_picture(rows, shape.alignWidth, shape.height);
    return r;
}

int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part)
{
    TGAHEAD th{};
    int32_t r = openTGA(file, &th);
    if (r == 0)
        r = createLUT(file, th, img);
    if (r != 0)
        return r;
    if (uint64_t(img->alignWidth) * img->height > max_part)
        return kInvalid;
    img->rows.assign(size_t(img->alignWidth) * img->height, 0);
    return importTGA(file, th, *img, img->rows.data());
}

}  // namespace vxtga
