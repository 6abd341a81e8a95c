// The TIFF writer: one image, the directory right behind the header, the values that do not fit
// in their entries behind it, then the strips, about 4 KB each (8 KB with LZW).

#include <algorithm>

#include "rascodec.h"
#include "tiffcore.h"

namespace vxtiff {
namespace {

// Builds a whole TIFF in the caller's vector from front to back. write_picture chooses the
// compression, gets the strip size from strip_layout, and works out where each value block will
// stand before it appends the directory and those blocks. strip_bytes then converts the rows of
// each strip, an encoder packs them in place, and the result is appended. Strip offsets and sizes
// are known only then, so File::set32 writes them over zeros left earlier. The planned offsets
// must match the bytes appended, so a new entry or block has to be added in both places.
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

// A directory entry; value is the value itself or the offset of the values.
struct Tag {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

// Offsets in the file are positions in out, so out must be empty when the header is written;
// write_picture clears it first.
struct File {
    std::vector<uint8_t>& out;
    bool big;
    void u16(uint16_t v)
    {
        const size_t at = out.size();
        out.resize(at + 2);
        ras::wr16(out.data() + at, v, big);
    }
    void u32(uint32_t v)
    {
        const size_t at = out.size();
        out.resize(at + 4);
        ras::wr32(out.data() + at, v, big);
    }
    void set32(size_t at, uint32_t v) { ras::wr32(out.data() + at, v, big); }
    void write_header()
    {
        const char id = big ? 'M' : 'I';
        out.push_back(uint8_t(id));
        out.push_back(uint8_t(id));
        u16(42);
        // The directory starts at byte 8, straight after this header.
        u32(8);
    }
    void insert_tag(const Tag& t)
    {
        u16(t.tag);
        u16(t.type);
        u32(t.count);
        // A single SHORT belongs in the first two bytes of the field. Written as a LONG in a
        // big-endian file, 8 would become 00 00 00 08 and be read back as 0.
        if (t.type == kShort && t.count == 1) {
            u16(uint16_t(t.value));
            u16(0);
        } else {
            u32(t.value);
        }
    }
};

uint32_t ceil_div(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

// One strip's bytes from the part rows y0 .. y0 + rows - 1, in the file's sample order.
void strip_bytes(const PictureIn& pic, uint32_t y0, uint32_t rows, std::vector<uint8_t>& buf)
{
    buf.clear();
    const uint32_t w = pic.width;
    const auto& t = pic.tone;
    for (uint32_t y = y0; y < y0 + rows; ++y) {
        const uint8_t* r = pic.rows + size_t(y) * pic.alignWidth;
        switch (pic.esize) {
        case 0: buf.insert(buf.end(), r, r + (w + 7) / 8); break;
        case 1:
            // Grey values pass through the tone table here. Palette indexes are copied unchanged,
            // because the tone is applied to the colour map instead.
            if (pic.lut.empty())
                for (uint32_t x = 0; x < w; ++x)
                    buf.push_back(t[0][r[x]]);
            else
                buf.insert(buf.end(), r, r + w);
            break;
        default:
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* p = r + 4 * size_t(x);
                // The four inks come from part bytes 1, 3, 2 and 0, each inverted before its tone
                // lookup, so a byte of 200 looks up entry 55. For RGB, byte 0 is left out.
                if (pic.cmyk) {
                    buf.push_back(t[0][255 - p[1]]);
                    buf.push_back(t[1][255 - p[3]]);
                    buf.push_back(t[2][255 - p[2]]);
                    buf.push_back(t[3][255 - p[0]]);
                } else {
                    buf.push_back(t[0][p[1]]);
                    buf.push_back(t[1][p[2]]);
                    buf.push_back(t[2][p[3]]);
                }
            }
            break;
        }
    }
}

}  // namespace

Strips strip_layout(uint8_t esize, uint32_t width, uint32_t height, bool lzw)
{
    if (height == 0 || width == 0)
        return {0, 0};
    uint32_t rps = 0;
    if (esize == 3) {
        const uint64_t r = uint64_t(3) * width;
        // The target size grows until a strip holds at least two rows. At 3000 x 100 pixels a row
        // is 9000 bytes: 4096 gives 220 strips and so 1 row each, and 9216 is the first target to
        // give 98 strips and 2 rows. A picture one row high has to leave the loop at once, as it
        // can never reach 2.
        for (uint64_t S = lzw ? 7168 : 4096;; S += 1024) {
            rps = ceil_div(height, ceil_div(r * height, S));
            if (rps != 1 || height == 1)
                break;
        }
    } else {
        const uint64_t r = esize == 0 ? (uint64_t(width) + 7) / 8 : width;
        // For 8-bit pixels at 1000 x 100, 100000 bytes need 25 strips of 4096, which makes 4 rows
        // per strip. A single wide row is accepted here.
        rps = ceil_div(height, ceil_div(r * height, lzw ? 8192 : 4096));
    }
    return {rps, ceil_div(height, rps)};
}

int32_t packbit(std::vector<uint8_t>& data, size_t rowBytes)
{
    std::vector<uint8_t> out;
    out.reserve(ras::packbits_bound(data.size()) + data.size() / std::max<size_t>(rowBytes, 1));
    // Row by row: readers decode a row at a time and drop a packet that runs into the next.
    for (size_t at = 0; at < data.size(); at += rowBytes)
        ras::packbits_encode(data.data() + at, std::min(rowBytes, data.size() - at), out, ras::kPackLimit);
    data.swap(out);
    return 0;
}

int32_t write_picture(const PictureIn& pic, TEPB opt, std::vector<uint8_t>& out,
                      const std::function<bool(uint32_t, uint32_t)>& progress)
{
    const uint8_t es = pic.esize;
    if ((es != 0 && es != 1 && es != 3) || pic.width == 0 || pic.height == 0 || !pic.tone)
        return -1;
    const auto packing = Packing(opt.CType);
    uint16_t comp = 1;
    if (opt.Compress)
        comp = packing == Packing::PackBits ? 32773 : packing == Packing::Lzw ? 5 : 2;
    // Modified Huffman codes runs of black and white only, so it is refused for grey, palette and
    // colour pictures.
    if (comp == 2 && es != 0)
        return -1;
    const Strips s = strip_layout(es, pic.width, pic.height, comp == 5);
    File f{out, opt.Endian != 0};
    out.clear();
    f.write_header();

    // The entries, with their values' places worked out before anything is written.
    const bool map = es == 1 && !pic.lut.empty();
    const uint16_t spp = pic.cmyk ? 4 : 3;
    uint16_t photometric = 1;
    if (es == 0 && pic.lut.size() >= 2) {
        // Photometric 1 means that 0 is black. It is chosen when the first colour is the darker
        // one: black then white compares 0 < 255 and gives 1.
        const auto avg = [](const RDEF& e) { return (e.red + e.green + e.blue) / 3; };
        photometric = avg(pic.lut[0]) < avg(pic.lut[1]) ? 1 : 0;
    } else if (es == 1) {
        photometric = map ? 3 : 1;
    } else if (es == 3) {
        photometric = pic.cmyk ? 5 : 2;
    }
    // Modified Huffman codes name black runs: what the encoder codes black (the part's cleared
    // bits) decodes to set bits, which readers take as the photometric says.
    if (comp == 2)
        photometric ^= 1;
    // Must equal the number of tags pushed below, since the offsets that follow are computed from
    // it.
    const uint32_t nentries = es == 0 ? 9 : es == 1 ? (map ? 11 : 10) : 11;
    // Header, entry count, entries and the link to the next directory: with 9 entries 8 + 2 + 108
    // + 4 = 122, where the resolution values then begin.
    uint32_t at = 8 + 2 + 12 * nentries + 4;
    const uint32_t bpsAt = at;
    if (es == 3)
        at += 2 * spp;
    const uint32_t resAt = at;
    at += 16;
    const uint32_t mapAt = at;
    if (map)
        at += 768 * 2;
    const uint32_t offAt = at;
    // Used with several strips only; the offset and size of a single strip fit in their own
    // entries.
    const uint32_t cntAt = at + 4 * s.nstrips;
    if (s.nstrips > 1)
        at += 8 * s.nstrips;

    // Tags are pushed in ascending number, the order TIFF requires. A 1-bit picture omits 258,
    // whose default is 1.
    std::vector<Tag> tags = {{256, kLong, 1, pic.width}, {257, kLong, 1, pic.height}};
    if (es == 1)
        tags.push_back({258, kShort, 1, 8});
    if (es == 3)
        tags.push_back({258, kShort, spp, bpsAt});
    tags.push_back({259, kShort, 1, comp});
    tags.push_back({262, kShort, 1, photometric});
    tags.push_back({273, kLong, s.nstrips, s.nstrips > 1 ? offAt : 0});
    if (es == 3)
        tags.push_back({277, kShort, 1, spp});
    tags.push_back({278, kLong, 1, s.rps});
    tags.push_back({279, kLong, s.nstrips, s.nstrips > 1 ? cntAt : 0});
    tags.push_back({282, kRational, 1, resAt});
    tags.push_back({283, kRational, 1, resAt + 8});
    if (map)
        tags.push_back({320, kShort, 768, mapAt});

    f.u16(uint16_t(tags.size()));
    const size_t firstEntry = out.size();
    for (const Tag& t : tags)
        f.insert_tag(t);
    // Zero ends the chain of directories: there is no second image.
    f.u32(0);
    if (es == 3)
        for (int i = 0; i < spp; ++i)
            f.u16(8);
    for (int i = 0; i < 2; ++i) {
        f.u32(300);
        f.u32(1);
    }
    if (map) {
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < 256; ++i) {
                uint8_t v = 0;
                if (i < pic.lut.size()) {
                    const RDEF& e = pic.lut[i];
                    v = pic.tone[c][c == 0 ? e.red : c == 1 ? e.green : e.blue];
                }
                // Multiplying by 257 spreads 8 bits over 16, so 255 becomes 65535 and createLUT
                // gets the same byte back. Entries beyond the palette are written as 0.
                f.u16(uint16_t(v * 257));
            }
    }
    // Keeps room for both strip arrays, so that the first strip lands behind them.
    if (s.nstrips > 1)
        out.resize(out.size() + 8 * size_t(s.nstrips), 0);

    // Where the single strip's offset and count stand: in their entries.
    const size_t offEntry = firstEntry + 12 * size_t(std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.tag == 273; }) - tags.begin()) + 8;
    // The value field stands 8 bytes into an entry, after tag, type and count. In a 1-bit file tag
    // 279 is the seventh entry, so its value is at 10 + 72 + 8 = 90.
    const size_t cntEntry = firstEntry + 12 * size_t(std::find_if(tags.begin(), tags.end(), [](const Tag& t) { return t.tag == 279; }) - tags.begin()) + 8;
    std::vector<uint8_t> buf;
    for (uint32_t i = 0; i < s.nstrips; ++i) {
        // Stopping here leaves an unfinished file in out, which the caller has to discard.
        if (progress && progress(i, s.nstrips))
            return 1;
        const uint32_t y0 = i * s.rps;
        // The last strip takes what is left: 10 rows at 4 per strip give 4, 4 and 2.
        const uint32_t rows = std::min(s.rps, pic.height - y0);
        strip_bytes(pic, y0, rows, buf);
        if (comp == 32773)
            packbit(buf, buf.size() / rows);
        else if (comp == 5)
            lzw(buf);
        else if (comp == 2)
            CCITT(buf, rows, pic.width);
        const uint32_t offset = uint32_t(out.size());
        f.set32(s.nstrips > 1 ? offAt + 4 * size_t(i) : offEntry, offset);
        f.set32(s.nstrips > 1 ? cntAt + 4 * size_t(i) : cntEntry, uint32_t(buf.size()));
        out.insert(out.end(), buf.begin(), buf.end());
        if (out.size() > UINT32_MAX)
            return -1;  // offsets are 32 bits
    }
    return 0;
}

}  // namespace vxtiff
