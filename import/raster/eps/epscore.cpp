// EPS objects without the kernel: layouts, comment scans and previews.

#include "epscore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rascodec.h"
#include "tiffcore.h"
#include "vxwin/epsfile.h"

namespace eps {

namespace {

uint32_t le32(const uint8_t* p) { return ras::rd32(p, false); }
uint16_t le16(const uint8_t* p) { return ras::rd16(p, false); }

bool is_ps(std::span<const uint8_t> f, size_t at) { return f.size() >= at + 2 && f[at] == '%' && f[at + 1] == '!'; }
// The 30 bytes asked for cover the whole binary header, so recognise can read its offset and
// length fields, the last of which ends at byte 28, without further size checks.
bool is_dos(std::span<const uint8_t> f, size_t at) { return f.size() >= at + 30 && le32(f.data() + at) == 0xC6D3D0C5u; }

// A section of n bytes at off from base lies inside the file.
bool inside(size_t size, uint32_t base, uint32_t off, uint32_t n)
{
    // The sum is made in 64 bits because off comes from the file: base 128 with off 0xFFFFFFF0
    // would wrap to 0x70 in 32 bits and seem to lie inside.
    const uint64_t start = uint64_t(base) + off;
    // Testing start first keeps size - start from going below zero.
    return start <= size && n <= size - start;
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr uint32_t BI_SIZE = 40;

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { ras::wr32(v.data() + at, x, false); }
void put16(std::vector<uint8_t>& v, size_t at, uint16_t x) { ras::wr16(v.data() + at, x, false); }

// A packed DIB of width x height at bits per pixel with entries colours, rows zeroed: its row
// bytes, or 0 when it would not fit in 32 bits.
uint32_t make_dib(std::vector<uint8_t>& dib, uint32_t width, uint32_t height, uint16_t bits, uint32_t colours)
{
    const uint32_t row = align4(ras::calcWidth(width, bits, ras::WidthRule::Eps));
    const uint64_t total = BI_SIZE + 4ull * colours + uint64_t(row) * height;
    // The limit of 2^31 bytes also keeps the image size written at offset 20 within its 32-bit
    // field.
    if (row == 0 || total > (uint64_t(1) << 31))
        return 0;
    // The zeroing matters beyond the header: row padding and unset colours stay 0, the four-bit
    // packing ORs into these bytes, and a colours-used field of 0 means a full table, which
    // matches the 2, 16 or 256 entries tiff_preview asks for.
    dib.assign(size_t(total), 0);
    put32(dib, 0, BI_SIZE);
    put32(dib, 4, width);
    put32(dib, 8, height);
    put16(dib, 12, 1);
    put16(dib, 14, bits);
    put32(dib, 20, uint32_t(uint64_t(row) * height));
    return row;
}

// Table entries are stored blue, green, red, 0. There is no range check, so i must be below the
// colours given to make_dib.
void set_colour(std::vector<uint8_t>& dib, uint32_t i, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t* e = dib.data() + BI_SIZE + 4 * size_t(i);
    e[0] = b, e[1] = g, e[2] = r, e[3] = 0;
}

}  // namespace

const uint16_t cross_data[26] = {0,     0, 0, 1, 16384, 0,     1, 16384, 16384, 1, 0, 16384, 1,
                                 0,     0, 1, 16384, 16384, 0, 0, 16384, 1, 16384, 0, 15,    255};

int32_t recognise(std::span<const uint8_t> file, Layout& l)
{
    // Old values never survive a call, but after kNotEps some fields may already be filled, so the
    // layout is only usable when 0 is returned.
    l = Layout{};
    size_t base = 0;
    if (!is_ps(file, 0) && !is_dos(file, 0)) {
        // The prefix is tried only when neither signature stands at the start, and its 128 bytes
        // are not examined.
        base = 128;
        if (!is_ps(file, base) && !is_dos(file, base))
            return kNotEps;
    }
    l.base = uint32_t(base);
    const uint8_t* h = file.data() + base;
    const size_t size = file.size();
    // Plain PostScript has no length field, so it is taken to run to the end of the file.
    if (is_ps(file, base)) {
        l.psOff = l.base;
        l.psLen = uint32_t(size - base);
        return 0;
    }
    l.dos = true;
    // The layer's reader of the header places the PostScript for the printer as well.
    VXWIN_EPSBOX box{};
    // The reader is handed the data from the header on, so its offsets count from there and base
    // is added afterwards. Only a damaged header rejects the file; one that merely lacks a
    // bounding box is still recognised.
    if (vxwin_eps_bounding_box(reinterpret_cast<const char*>(h), size - base, &box) == VXWIN_EPS_DAMAGED)
        return kNotEps;
    l.psOff = l.base + uint32_t(box.offset);
    l.psLen = uint32_t(box.size);
    const uint32_t metOff = le32(h + 12), metLen = le32(h + 16);
    const uint32_t tiffOff = le32(h + 20), tiffLen = le32(h + 24);
    (void)le16;
    // An offset of 0 means the section is absent, and its length is then ignored. Both sections
    // are checked before either is stored; with a prefix, a stored offset of 30 becomes 158.
    if (metOff && !inside(size, l.base, metOff, metLen))
        return kNotEps;
    if (tiffOff && !inside(size, l.base, tiffOff, tiffLen))
        return kNotEps;
    if (metOff)
        l.metOff = l.base + metOff, l.metLen = metLen;
    if (tiffOff)
        l.tiffOff = l.base + tiffOff, l.tiffLen = tiffLen;
    return 0;
}

int32_t scan_s_mem(const char* string, const char** start, uint32_t length)
{
    if (!string || !*string || !start || !*start || length == 0)
        return -2;
    const size_t n = std::strlen(string);
    if (n > length)
        return -1;
    const char* p = *start;
    // The first match counts wherever it stands, not just at the start of a line.
    const char* hit = std::search(p, p + length, string, string + n);
    if (hit == p + length)
        return -1;
    *start = hit + n;
    return 0;
}

std::optional<std::string> comment_rest(std::span<const char> ps, const char* key, size_t most)
{
    const char* p = ps.data();
    // Any non-zero result, including the -2 an empty span gives, means the comment is absent. The
    // size is clamped because the scan takes a 32-bit length.
    if (scan_s_mem(key, &p, uint32_t(std::min<size_t>(ps.size(), UINT32_MAX))) != 0)
        return std::nullopt;
    const char* end = ps.data() + ps.size();
    while (p < end && is_blank(*p))
        ++p;
    // A longer text is cut at most characters, not refused. Blanks at the end of the line are
    // kept, and a key with nothing behind it gives an empty string, which differs from no value.
    std::string s;
    while (p < end && !is_line_end(*p) && s.size() < most)
        s += *p++;
    return s;
}

// Gathers names across lines: "%%DocumentFonts: A B" followed by "%%+ C" gives A, B, C. Repeated
// names are kept as they come.
std::vector<std::string> document_fonts(std::span<const char> ps)
{
    std::vector<std::string> fonts;
    const char* p = ps.data();
    const char* end = ps.data() + ps.size();
    if (scan_s_mem("%%DocumentFonts:", &p, uint32_t(std::min<size_t>(ps.size(), UINT32_MAX))) != 0)
        return fonts;
    for (;;) {
        // The names of this line.
        while (p < end && !is_line_end(*p)) {
            while (p < end && is_blank(*p))
                ++p;
            // Blanks at the end of a line leave this empty, which is why empty names are dropped
            // below.
            std::string name;
            while (p < end && !is_blank(*p) && !is_line_end(*p))
                name += *p++;
            // "(atend)" defers the list to the trailer, whose line is read in its turn.
            if (!name.empty() && name != "(atend)")
                fonts.push_back(name);
        }
        // A continuation: the next "%" signs followed by "+".
        while (p < end && *p != '%')
            ++p;
        while (p < end && *p == '%')
            ++p;
        // The first run of "%" signs after the line decides: anything but "+" behind it ends the
        // list.
        if (p >= end || *p != '+')
            break;
        ++p;
    }
    return fonts;
}

std::optional<BoxPoints> bounding_box(std::span<const char> ps)
{
    VXWIN_EPSBOX box{};
    if (ps.empty() || vxwin_eps_bounding_box(ps.data(), ps.size(), &box) != VXWIN_EPS_BOX)
        return std::nullopt;
    // Whole points, as the comment is read by the rest of the program; the layer keeps the box
    // within a million points.
    BoxPoints b{int32_t(box.llx), int32_t(box.lly), int32_t(box.urx), int32_t(box.ury)};
    // Equal edges are refused too, so a returned box is at least one point wide and high.
    if (b.urx <= b.llx || b.ury <= b.lly)
        return std::nullopt;
    return b;
}

int32_t tiff_preview(std::span<const uint8_t> tiff, std::vector<uint8_t>& dib)
{
    if (tiff.size() > UINT32_MAX)
        return kTiffInvalid;
    // The preview reader's own limits before the codec's: photometric 0 to 3, no CMYK, and only
    // the compressions it knows.
    vxtiff::TiffFile f{tiff.data(), uint32_t(tiff.size()), false};
    vxtiff::TIFF_HEAD th{};
    // The header and directory are read here only to apply the preview's limits; read_image then
    // starts again from the raw bytes.
    if (vxtiff::openTIFF(f, &th))
        return kTiffInvalid;
    // 0x4D4D is "MM", TIFF's mark for big-endian files. The flag has to be set before read_ifd
    // uses f.
    f.swap = th.id == 0x4D4D;
    vxtiff::INT_FORMAT intf{};
    if (vxtiff::read_ifd(f, th, &intf))
        return kTiffInvalid;
    if (intf.clrdef > 3)
        return kTiffColour;
    const uint16_t c = intf.compression;
    if (!(c == 0 || c == 1 || c == 5 || c == 32773 || (c == 2 && intf.clrdef <= 1)))
        return kTiffCompression;
    vxtiff::Image img;
    const int32_t r = vxtiff::read_image(tiff, &img, [] { return false; }, uint64_t(1) << 28);
    // The codec's separate answer for CMYK is folded into the plain colour error.
    if (r == vxtiff::kColour || r == vxtiff::kAskCmyk)
        return kTiffColour;
    if (r == vxtiff::kCompression)
        return kTiffCompression;
    if (r)
        return kTiffInvalid;
    const uint32_t w = img.intf.width, h = img.intf.height;
    const vxtiff::Geometry& g = img.g;
    const auto src_row = [&](uint32_t y) { return img.rows.data() + size_t(y) * g.alignWidth; };
    uint32_t row = 0;
    if (g.esize == 0) {
        // Part rows keep 1 for white: the table says so instead of changing the bits.
        if (!(row = make_dib(dib, w, h, 1, 2)))
            return kTiffInvalid;
        set_colour(dib, 0, 0, 0, 0);
        set_colour(dib, 1, 255, 255, 255);
        // Only the bytes that hold pixels are copied: at width 10 that is 2 of the DIB row's 4,
        // and the padding stays zero.
        const uint32_t n = (w + 7) / 8;
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(dib.data() + BI_SIZE + 8 + size_t(h - 1 - y) * row, src_row(y), n);
    } else if (g.esize == 1) {
        const bool four = g.sample == 4;
        const uint32_t entries = four ? 16 : 256;
        if (!(row = make_dib(dib, w, h, four ? 4 : 8, entries)))
            return kTiffInvalid;
        const size_t table = BI_SIZE + 4 * size_t(entries);
        if (!img.lut.empty()) {
            // Should the file's table be shorter than entries, the remaining colours stay black
            // from make_dib.
            for (uint32_t i = 0; i < entries && i < img.lut.size(); ++i)
                set_colour(dib, i, img.lut[i].red, img.lut[i].green, img.lut[i].blue);
        } else {
            // Grey parts hold the value with 0 for black whatever the file's photometric.
            for (uint32_t i = 0; i < entries; ++i) {
                // The factor 17 spreads 0 to 15 evenly over 0 to 255, as 15 * 17 = 255.
                const uint8_t v = four ? uint8_t(i * 17) : uint8_t(i);
                set_colour(dib, i, v, v, v);
            }
        }
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* s = src_row(y);
            // The DIB's positive height means bottom-up rows, so the first source row goes to the
            // last place.
            uint8_t* d = dib.data() + table + size_t(h - 1 - y) * row;
            if (!four) {
                std::memcpy(d, s, w);
                continue;
            }
            // Four-bit pictures became a byte a pixel in the part; the preview packs them again.
            for (uint32_t x = 0; x < w; ++x) {
                // Without a table the grey value sits in the byte's upper half, so 0xF0 gives 15;
                // with one, the index is in the lower half.
                const uint8_t v = img.lut.empty() ? uint8_t(s[x] >> 4) : uint8_t(s[x] & 15);
                // The even pixel takes the upper half of the byte: values 3 and 10 pack to 0x3A.
                d[x / 2] |= uint8_t(x % 2 ? v : v << 4);
            }
        }
    } else {
        if (!(row = make_dib(dib, w, h, 24, 0)))
            return kTiffInvalid;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* s = src_row(y);
            uint8_t* d = dib.data() + BI_SIZE + size_t(h - 1 - y) * row;
            for (uint32_t x = 0; x < w; ++x) {
                // Part pixels are 0, red, green, blue.
                d[3 * x] = s[4 * x + 3];
                // DIB pixels run blue, green, red, so source bytes 3, 2, 1 are taken in that order
                // and byte 0 is dropped.
                d[3 * x + 1] = s[4 * x + 2];
                d[3 * x + 2] = s[4 * x + 1];
            }
        }
    }
    return 0;
}

bool dib_view(std::span<const uint8_t> dib, DibView& v)
{
    if (dib.size() < BI_SIZE || le32(dib.data()) != BI_SIZE)
        return false;
    const int32_t w = int32_t(le32(dib.data() + 4)), h = int32_t(le32(dib.data() + 8));
    const uint16_t planes = le16(dib.data() + 12), bits = le16(dib.data() + 14);
    const uint32_t compression = le32(dib.data() + 16), used = le32(dib.data() + 32);
    // INT32_MIN is refused because its negation does not fit in 32 bits. Other negative heights
    // pass and keep their sign in the view, meaning top-down rows.
    if (w <= 0 || h == 0 || h == INT32_MIN || planes != 1 || compression != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const uint32_t most = bits <= 8 ? 1u << bits : 0;
    // A count of 0 or one beyond the depth's maximum stands for the full table. Above 8 bits no
    // table is assumed, whatever the header says.
    const uint32_t colours = bits <= 8 ? (used && used <= most ? used : most) : 0;
    // Rows are padded to 32 bits: width 10 at 24 bits is 240 bits, giving 32 bytes.
    const uint64_t row = (uint64_t(w) * bits + 31) / 32 * 4;
    const uint64_t rows = uint64_t(h < 0 ? -int64_t(h) : h);
    const uint64_t off = BI_SIZE + 4ull * colours;
    // The limits above keep row * rows below 2^64. Extra bytes behind the rows are accepted, and v
    // is written only on success.
    if (off > dib.size() || row * rows > dib.size() - off)
        return false;
    v = DibView{w, h, bits, colours, uint32_t(row), size_t(off)};
    return true;
}

bool bmp_to_dib(std::span<const uint8_t> bmp, std::vector<uint8_t>& dib)
{
    if (bmp.size() < 14 + BI_SIZE || bmp[0] != 'B' || bmp[1] != 'M')
        return false;
    const uint32_t bits_at = le32(bmp.data() + 10);
    const std::span<const uint8_t> info = bmp.subspan(14);
    DibView v;
    // The rows may stand apart from the table: the DIB is made packed.
    if (le32(info.data()) != BI_SIZE || bits_at < 14 + BI_SIZE || bits_at > bmp.size())
        return false;
    const int32_t h = int32_t(le32(info.data() + 8));
    const uint16_t bits = le16(info.data() + 14);
    const uint32_t used = le32(info.data() + 32);
    const uint32_t most = bits <= 8 ? 1u << bits : 0;
    // This must stay the same rule as in dib_view, or the two would place the rows differently.
    const uint32_t colours = bits <= 8 ? (used && used <= most ? used : most) : 0;
    const uint64_t table = 4ull * colours;
    if (14 + BI_SIZE + table > bits_at)
        return false;
    std::vector<uint8_t> packed(bmp.begin() + 14, bmp.begin() + 14 + BI_SIZE + std::ptrdiff_t(table));
    // A negative width counts as zero row bytes here and is rejected later by dib_view.
    const int64_t w = int32_t(le32(info.data() + 4));
    const uint64_t row = (uint64_t(std::max<int64_t>(w, 0)) * bits + 31) / 32 * 4;
    const uint64_t rows = uint64_t(h < 0 ? -int64_t(h) : h);
    if (row * rows > bmp.size() - bits_at)
        return false;
    packed.insert(packed.end(), bmp.begin() + bits_at, bmp.begin() + bits_at + std::ptrdiff_t(row * rows));
    // Colours used beyond the table's end would be read from the rows.
    ras::wr32(packed.data() + 32, colours, false);
    // Depth, planes and compression are judged only here, on the packed copy; the caller's dib is
    // replaced only once that passes.
    if (!dib_view(packed, v))
        return false;
    dib = std::move(packed);
    return true;
}

void swap_lines(void* pbuf, uint32_t swidth, uint32_t height)
{
    auto* b = static_cast<uint8_t*>(pbuf);
    // Rows are swapped in pairs from the outside in: with height 5, 0 with 4 and 1 with 3, while
    // the middle row stays. Heights 0 and 1 change nothing.
    for (uint32_t i = 0; i < height / 2; ++i)
        std::swap_ranges(b + size_t(i) * swidth, b + size_t(i + 1) * swidth, b + size_t(height - 1 - i) * swidth);
}

}  // namespace eps
