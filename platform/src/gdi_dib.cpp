// Bitmaps and device-independent bitmaps: DIB headers read with every size checked, pixel format
// conversion both ways, device bitmaps, DIB sections, GetDIBits/SetDIBits, SetDIBitsToDevice,
// StretchDIBits and LoadBitmap.

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "byteread.h"
#include "gdi_internal.h"
#include "vxwin/dibcolors.h"
#include "vxwin/errors.h"
#include "vxwin/resources.h"

namespace vxwin::gdi {

namespace {

constexpr size_t kMaxPixels = size_t(1) << 28;  // 1 GiB of 32-bit pixels
// Both limits apply together: 65536 by 4096 is exactly 2^28 pixels and passes, while 65536 by 4097
// keeps within the side limit but is refused for its pixel count.
constexpr int kMaxSide = 1 << 16;
// Run-length data sets at most 255 pixels with each code's count byte; a bitmap larger than that
// allows (past a size decoded whatever its data) is refused before its pixels are allocated.
constexpr size_t kRlePixelsPerByte = 255;
// 4,194,304 pixels, such as 2048 by 2048. Up to this size even a nearly empty run-length stream is
// accepted, since pixels it doesn't mention are legal and stay index 0.
constexpr size_t kRleAnyPixels = size_t(1) << 22;

// A colour mask as shift and width.
struct Field {
    int shift = 0, bits = 0;
    // Counts the zeros below the mask, then the run of ones: 0x07e0 gives shift 5 and bits 6. A
    // zero mask has to leave first, because the loop looking for a set bit would never end on it.
    explicit Field(DWORD mask) {
        if (!mask) return;
        while (!(mask & 1)) mask >>= 1, ++shift;
        while (mask & 1) mask >>= 1, ++bits;
    }
    // Takes the field out of a pixel and widens or narrows it to 8 bits. Wide fields keep their
    // top 8 bits; narrow ones are scaled with rounding, so a 5-bit 31 becomes 255 and a 5-bit 16
    // becomes (16 * 255 + 15) / 31 = 132.
    uint32_t get(uint32_t v) const {
        if (!bits) return 0;
        // A 32-bit field needs its own case because shifting a 32-bit one by 32 is undefined.
        const uint32_t x = (v >> shift) & ((bits >= 32) ? ~0u : ((1u << bits) - 1));
        if (bits >= 8) return x >> (bits - 8);
        const uint32_t max = (1u << bits) - 1;
        return (x * 255 + max / 2) / max;
    }
    // The reverse of get(): 132 goes into a 5-bit field as (132 * 31 + 127) / 255 = 16, so narrow
    // values survive a round trip. c8 must be 0 to 255, or the result would spill into the
    // neighbouring field.
    uint32_t put(uint32_t c8) const {
        if (!bits) return 0;
        const uint32_t x = bits >= 8 ? c8 << (bits - 8) : (c8 * ((1u << bits) - 1) + 127) / 255;
        return x << shift;
    }
};

void decode_pixels(const DibDesc& d, const uint8_t* src, const uint32_t* lut, uint32_t* out) {
    // Turns one row into 0x00RRGGBB pixels. Nothing is bounds-checked here: src must hold a full
    // row of d.width pixels, and for 1, 4 and 8 bits lut needs an entry for each value a pixel can
    // take.
    const int w = d.width;
    switch (d.bpp) {
    case 1:
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts it right by 7
        // - 2 = 5.
        for (int x = 0; x < w; ++x) out[x] = lut[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        // Even pixels are in the high half of the byte, odd ones in the low half.
        for (int x = 0; x < w; ++x) out[x] = lut[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
    case 8:
        for (int x = 0; x < w; ++x) out[x] = lut[src[x]];
        break;
    case 16: {
        const Field r(d.masks[0]), g(d.masks[1]), b(d.masks[2]);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = read_le<uint16_t>(src + 2 * x);
            out[x] = (r.get(v) << 16) | (g.get(v) << 8) | b.get(v);
        }
        break;
    }
    case 24:
        // The bytes in memory run blue, green, red.
        for (int x = 0; x < w; ++x) out[x] = src[3 * x] | (src[3 * x + 1] << 8) | (uint32_t(src[3 * x + 2]) << 16);
        break;
    case 32:
        // The two usual layouts avoid the per-field arithmetic. In the second, the little-endian
        // load gives 0xBBGGRRXX, and swapping its bytes gives 0xXXRRGGBB, from which the mask then
        // takes the colour.
        if (d.masks[0] == 0xff0000 && d.masks[1] == 0xff00 && d.masks[2] == 0xff) {
            for (int x = 0; x < w; ++x) out[x] = read_le<uint32_t>(src + 4 * x) & kPixelMask;
        } else if (d.masks[0] == 0xff00 && d.masks[1] == 0xff0000 && d.masks[2] == 0xff000000u) {
            // Red, green and blue from the second byte on, as rasters drawn for printing hold them.
            for (int x = 0; x < w; ++x) out[x] = __builtin_bswap32(read_le<uint32_t>(src + 4 * x)) & kPixelMask;
        } else {
            const Field r(d.masks[0]), g(d.masks[1]), b(d.masks[2]);
            for (int x = 0; x < w; ++x) {
                const uint32_t v = read_le<uint32_t>(src + 4 * x);
                out[x] = (r.get(v) << 16) | (g.get(v) << 8) | b.get(v);
            }
        }
        break;
    default: std::fill(out, out + w, 0u); break;
    }
}

// Index of the nearest table colour, remembered per pixel value.
class Nearest {
public:
    // Only a reference to the table is kept, so the table must outlive this object and must not
    // change while it is in use, or remembered answers would be out of date.
    explicit Nearest(const std::vector<uint32_t>& table) : table_(table) {}
    // Searches the table for the smallest squared distance over red, green and blue. The
    // comparison is strict, so of equally near or duplicate colours the one with the lowest index
    // wins. An empty table gives 0.
    uint32_t operator()(uint32_t px) {
        auto it = cache_.find(px);
        if (it != cache_.end()) return it->second;
        uint32_t best = 0;
        // -1 means no entry has been looked at yet, so the first one is taken whatever its
        // distance.
        int bestd = -1;
        for (size_t i = 0; i < table_.size(); ++i) {
            const uint32_t t = table_[i];
            const int dr = int((t >> 16) & 0xff) - int((px >> 16) & 0xff), dg = int((t >> 8) & 0xff) - int((px >> 8) & 0xff),
                      db = int(t & 0xff) - int(px & 0xff);
            const int dd = dr * dr + dg * dg + db * db;
            if (bestd < 0 || dd < bestd) bestd = dd, best = static_cast<uint32_t>(i);
            if (dd == 0) break;
        }
        // The cap bounds memory for pictures with very many colours. Past it, new colours are
        // still searched for correctly but no longer remembered.
        if (cache_.size() < 65536) cache_[px] = best;
        return best;
    }

private:
    const std::vector<uint32_t>& table_;
    std::unordered_map<uint32_t, uint32_t> cache_;
};

// Encodes pixels into a row of bpp bits (16/32 through masks; 1/4/8 through the nearest table entry).
void encode_pixels(int bpp, const DWORD masks[3], const uint32_t* px, int w, Nearest* nearest, uint8_t* out) {
    // Counterpart of decode_pixels. `nearest` must be set for 1, 4 and 8 bits and is not touched
    // for the other depths, which is where the masks or a fixed byte order take over.
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        const int per = 8 / bpp;
        // Pixels are ORed in below, so the bytes must start at zero. Only bytes that hold pixels
        // are cleared, not the padding of the row: 5 pixels of 4 bits clear (5 + 1) / 2 = 3 bytes.
        std::memset(out, 0, static_cast<size_t>((w + per - 1) / per));
        for (int x = 0; x < w; ++x) {
            const uint32_t i = (*nearest)(px[x] & kPixelMask);
            // Places the first pixel in the highest bits: with 4 bits, x = 0 shifts by 4 and x = 1
            // by 0. The index must fit in bpp bits, otherwise it would run into the pixel on its
            // left.
            const int shift = 8 - bpp * (x % per + 1);
            out[x / per] |= static_cast<uint8_t>(i << shift);
        }
        break;
    }
    case 16: {
        const Field r(masks[0]), g(masks[1]), b(masks[2]);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = px[x];
            const uint16_t o = static_cast<uint16_t>(r.put((v >> 16) & 0xff) | g.put((v >> 8) & 0xff) | b.put(v & 0xff));
            // memcpy, since the output buffer need not be aligned for 16-bit stores.
            std::memcpy(out + 2 * x, &o, 2);
        }
        break;
    }
    case 24:
        for (int x = 0; x < w; ++x) {
            out[3 * x] = static_cast<uint8_t>(px[x]);
            out[3 * x + 1] = static_cast<uint8_t>(px[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(px[x] >> 16);
        }
        break;
    case 32: {
        const Field r(masks[0]), g(masks[1]), b(masks[2]);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = px[x];
            // Bits outside the three masks are written as zero, so with the default masks the top
            // byte is 0.
            const uint32_t o = r.put((v >> 16) & 0xff) | g.put((v >> 8) & 0xff) | b.put(v & 0xff);
            std::memcpy(out + 4 * x, &o, 4);
        }
        break;
    }
    default: break;
    }
}

// DIB rows are padded to 4 bytes and device bitmap rows, below, to 2. Three 24-bit pixels are 72
// bits: 12 bytes here, 10 bytes there. Using the wrong one skews each row after the first.
size_t dib_stride(int width, int bpp) { return ((static_cast<size_t>(width) * bpp + 31) / 32) * 4; }
size_t ddb_stride(int width, int bpp) { return ((static_cast<size_t>(width) * bpp + 15) / 16) * 2; }

uint32_t quad_pixel(const RGBQUAD& q) { return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue; }
// RGBQUAD stores blue first, which is the low byte of a pixel; the reserved byte is set to 0.
RGBQUAD pixel_quad(uint32_t p) {
    return {static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16), 0};
}

// The colour table GetDIBits hands out for an indexed format when the bitmap has none of its own.
std::vector<uint32_t> standard_table(int bpp) {
    std::vector<uint32_t> t;
    if (bpp == 1) return {0, kWhitePixel};
    if (bpp == 4) {
        // Written in index order: the position of a colour in this list is the pixel value that
        // stands for it.
        const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                  0xc0c0c0, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
        return {vga, vga + 16};
    }
    // For 8 bits the colours come from the halftone palette. The palette object is made just to
    // read its entries and is deleted again, so no handle is left behind.
    HPALETTE h = CreateHalftonePalette(nullptr);
    auto pal = obj_as<PaletteObj>(h);
    for (const PALETTEENTRY& e : pal->entries) t.push_back((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
    DeleteObject(h);
    return t;
}

// ---- DIB sections: the program's bits are the truth; other formats than 32-bit RGB keep a
// 32-bit copy that drawing calls bring in and write back.

class DibSurface : public Surface {
public:
    // Sets up one of two layouts. 32-bit pixels with the usual masks are drawn into directly;
    // other formats get a separate 32-bit copy, and drawing sees that instead of the program's
    // bits.
    DibSurface(const DibDesc& d, std::vector<uint32_t> table) : desc_(d), table_(std::move(table)) {
        width = d.width;
        height = d.height;
        // The depth drawing code sees, which is 32 in both layouts. The program's own depth stays
        // in desc_.bpp.
        bpp = 32;
        storage_.assign(d.stride * d.height, 0);
        direct_ = d.bpp == 32 && d.masks[0] == 0xff0000 && d.masks[1] == 0xff00 && d.masks[2] == 0xff;
        if (direct_) {
            const ptrdiff_t s = static_cast<ptrdiff_t>(d.stride);
            // For a bottom-up section the top picture row is the last one in memory, so `bits`
            // points there and the stride is negative. With 3 rows of 16 bytes, row 0 is at offset
            // 32 and row 2 at offset 0.
            stride = d.top_down ? s : -s;
            bits = storage_.data() + (d.top_down ? 0 : s * (d.height - 1));
        } else {
            shadow_.assign(static_cast<size_t>(width) * height, 0);
            stride = static_cast<ptrdiff_t>(width) * 4;
            bits = reinterpret_cast<uint8_t*>(shadow_.data());
        }
    }
    // storage_ is sized once in the constructor and not resized afterwards, so this address stays
    // valid for as long as the surface lives. The program holds on to it through CreateDIBSection.
    uint8_t* dib_bits() { return storage_.data(); }

    // Reloads the copy from the program's bits, which it may have written to directly since the
    // last access. Only the outermost access does so: decoding again in a nested one would wipe
    // out drawing not yet written back.
    void begin_access() override {
        if (direct_ || depth_++) return;
        for (int y = 0; y < height; ++y) decode_pixels(desc_, mem_row(y), table_.data(), row(y));
    }
    // Each access, nested or not, writes back the rows it reports as changed. An empty rectangle
    // means nothing was drawn, and skipping the write then keeps the program's bits from being
    // rounded to the format again.
    void end_access(const RECT& changed) override {
        if (direct_) return;
        if (depth_ > 0) --depth_;
        if (rect_empty(changed)) return;
        // Whole rows are written back: sub-byte formats share bytes between pixels.
        Nearest nearest(table_);
        // The changed rectangle may reach past the surface, so its rows are clipped first.
        for (int y = std::max<int>(0, changed.top); y < std::min<int>(height, changed.bottom); ++y)
            encode_pixels(desc_.bpp, desc_.masks, row(y), width, &nearest, mem_row(y));
    }

private:
    // Address of picture row y, counted from the top, in the program's bits. Bottom-up sections
    // store the last picture row first.
    uint8_t* mem_row(int y) { return storage_.data() + desc_.stride * static_cast<size_t>(desc_.top_down ? y : height - 1 - y); }

    DibDesc desc_;
    std::vector<uint32_t> table_;
    std::vector<uint8_t> storage_;
    // Empty when direct_ is set; otherwise width * height pixels, top row first.
    std::vector<uint32_t> shadow_;
    bool direct_ = false;
    // Number of accesses now open. It stays 0 for direct surfaces, which have nothing to bring in.
    int depth_ = 0;
};

// Sets the error itself, so callers only have to return their own failure value on null.
std::shared_ptr<BitmapObj> bitmap_of(HBITMAP h) {
    auto b = obj_as<BitmapObj>(h);
    if (!b) SetLastError(ERROR_INVALID_HANDLE);
    return b;
}

HBITMAP default_mono_bitmap() { return static_cast<HBITMAP>(default_bitmap()->handle); }

HBITMAP new_ddb(int width, int height, bool mono) {
    // Negative sides are tested first, because converted to size_t they would turn into huge
    // values and make the product meaningless.
    if (width < 0 || height < 0 || size_t(width) * size_t(height) > kMaxPixels || width > kMaxSide || height > kMaxSide)
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // An empty size yields the shared default bitmap and not a new object, so callers must not
    // alter what they get back in that case.
    if (width == 0 || height == 0) return default_mono_bitmap();
    auto b = std::make_shared<BitmapObj>();
    // The surface is either monochrome or 32-bit. The bpp of the bitmap object is separate: it is
    // the format the program sees, and CreateBitmap may set it to 4, 8, 16 or 24 afterwards.
    b->surface = make_memory_surface(width, height, mono ? 1 : 32);
    b->bpp = mono ? 1 : 32;
    return static_cast<HBITMAP>(obj_insert(b));
}

// A DIB's pixels as a blit source, picture rows top-down; scans [first, first + count) present
// (scan numbers count from the bottom for bottom-up DIBs, from the top otherwise).
struct DibRows {
    DibDesc d;
    // Points at scan `first`, not at scan 0. The memory isn't owned: it belongs to the caller or
    // to the buffer the run-length data was unpacked into, and must last as long as rows are read.
    const uint8_t* bits = nullptr;
    std::vector<uint32_t> lut;
    // Holds a single decoded row, d.width pixels.
    std::vector<uint32_t> buf;
    int first = 0, count = 0;
    // Picture row now in buf, or -1 for none. first, count and bits must be final before the first
    // call of row(), as changing them doesn't clear this.
    int cached = -1;

    // With height 10, bottom-up, first 2 and count 3, scans 2 to 4 are present, which are picture
    // rows 7, 6 and 5.
    bool present(int y) const {
        const int scan = d.top_down ? y : d.height - 1 - y;
        return scan >= first && scan < first + count;
    }
    // Decodes row y on demand. The returned pointer is good only until another row is asked for,
    // since the buffer is shared. Rows that were not supplied read as zero pixels instead of
    // touching memory outside the data.
    const uint32_t* row(int y) {
        if (y == cached) return buf.data();
        const int scan = d.top_down ? y : d.height - 1 - y;
        if (scan < first || scan >= first + count) {
            std::fill(buf.begin(), buf.end(), 0u);
        } else {
            decode_pixels(d, bits + d.stride * static_cast<size_t>(scan - first), lut.data(), buf.data());
        }
        cached = y;
        return buf.data();
    }
};

BlitSource dib_blit_source(const std::shared_ptr<DibRows>& rows, const Dc& dst) {
    BlitSource b;
    b.width = rows->d.width;
    b.height = rows->d.height;
    // The function holds its own share of `rows`, so the descriptor, table and row buffer live as
    // long as the blit source. The bits they refer to are not kept alive by this.
    b.row = [rows](int y) { return rows->row(y); };
    if (dst.mono()) b.conv = BlitSource::Conv::color_to_mono_near;
    return b;
}

// Reads a DIB given by header and bits for drawing: RLE is unpacked into `unpacked`.
bool prepare_dib(const BITMAPINFO* bmi, const void* bits, UINT usage, const Dc* dc, DibRows& rows,
                 std::vector<uint8_t>& unpacked) {
    // Sets no error on failure; the callers do that.
    if (!bmi || !bits) return false;
    // The API passes no length for the header, so SIZE_MAX stands for an unknown one and the
    // header's own fields decide how far reading goes.
    if (!parse_dib(bmi, SIZE_MAX, usage, rows.d)) return false;
    rows.bits = static_cast<const uint8_t*>(bits);
    if (rows.d.compression == BI_RLE8 || rows.d.compression == BI_RLE4) {
        // Decoding also rewrites rows.d to plain 8-bit data, so the code reading rows needs no
        // run-length case. `unpacked` must then live as long as `rows`.
        if (!dib_decode_rle(rows.d, rows.bits, unpacked)) return false;
        rows.bits = unpacked.data();
    }
    rows.lut = dib_lut(rows.d, dc);
    rows.buf.assign(static_cast<size_t>(rows.d.width), 0);
    // All rows count as present to begin with. SetDIBits and SetDIBitsToDevice narrow this when
    // the program supplies only some of the scans.
    rows.count = rows.d.height;
    return true;
}

// Optional hook that StretchDIBits offers unscaled printer pictures to; null means it is not used.
PrinterRowsTaker g_rows_taker = nullptr;

// A call drawing a DIB: its DC and the DIB read for it.
struct DibCall {
    std::shared_ptr<Dc> dc;
    std::shared_ptr<DibRows> rows = std::make_shared<DibRows>();
    // Filled only for run-length data, and rows->bits then points into it, so this object must
    // outlive the drawing. Being non-empty is also how SetDIBitsToDevice tells that the whole
    // picture was unpacked.
    std::vector<uint8_t> unpacked;

    // A bad DC fails before the DIB is read, and ERROR_INVALID_PARAMETER is set only when the DIB
    // itself is at fault.
    bool open(HDC hdc, const BITMAPINFO* bmi, const void* bits, UINT usage) {
        dc = dc_from_handle(hdc);
        if (!dc) return false;
        if (prepare_dib(bmi, bits, usage, dc.get(), *rows, unpacked)) return true;
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
};

}  // namespace

void set_printer_rows_taker(PrinterRowsTaker taker) { g_rows_taker = taker; }

void default_masks(int bpp, DWORD masks[3]) {
    // 5 bits for each colour with the top bit unused. The 5-6-5 layout has to be asked for with
    // explicit masks.
    if (bpp == 16) masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    else masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff;
}

// ---------------------------------------------------------------- DIB reading

bool parse_dib(const void* bmi, size_t avail, UINT usage, DibDesc& out) {
    // Works out the layout of a header, its masks and its colour table, checking each part against
    // `avail` before reading it. Everything is gathered in a local descriptor, so `out` is left
    // untouched on failure.
    if (!bmi || avail < 4 || usage > DIB_PAL_COLORS) return false;
    const auto* p = static_cast<const uint8_t*>(bmi);
    const DWORD size = read_le<DWORD>(p);
    DibDesc d;
    d.pal_colors = usage == DIB_PAL_COLORS;
    DWORD clr_used = 0;
    // Bytes for each colour table entry: 4 in the info header formats, 3 in the older core format,
    // which has no reserved byte.
    size_t entry = 4;
    if (size == sizeof(BITMAPCOREHEADER)) {
        if (avail < size) return false;
        d.width = read_le<WORD>(p + 4);
        // Width and height are unsigned 16-bit values here, so this header has no way to mark a
        // top-down picture.
        d.height = read_le<WORD>(p + 6);
        if (read_le<WORD>(p + 8) != 1) return false;
        d.bpp = read_le<WORD>(p + 10);
        entry = 3;
    } else if (size >= sizeof(BITMAPINFOHEADER) && size <= 4096) {
        if (avail < size) return false;
        const LONG w = read_le<LONG>(p + 4), h = read_le<LONG>(p + 8);
        if (read_le<WORD>(p + 12) != 1) return false;
        d.bpp = read_le<WORD>(p + 14);
        d.compression = read_le<DWORD>(p + 16);
        d.image_bytes = read_le<DWORD>(p + 20);
        clr_used = read_le<DWORD>(p + 32);
        // INT32_MIN is refused because its negation doesn't fit in a LONG, and the next lines
        // negate negative heights.
        if (w <= 0 || h == 0 || h == INT32_MIN) return false;
        d.width = w;
        d.height = h < 0 ? -h : h;
        d.top_down = h < 0;
    } else {
        return false;
    }
    // Checked ahead of the stride and size arithmetic below, so those products stay within range.
    if (d.width <= 0 || d.height <= 0 || d.width > kMaxSide || d.height > kMaxSide ||
        size_t(d.width) * size_t(d.height) > kMaxPixels)
        return false;
    switch (d.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: break;
    default: return false;
    }
    // Offset of what follows the header. It moves past separate masks and then the colour table,
    // and ends at the pixels of a packed DIB.
    size_t pos = size;
    switch (d.compression) {
    case BI_RGB: default_masks(d.bpp, d.masks); break;
    case BI_BITFIELDS:
        if (d.bpp != 16 && d.bpp != 32) return false;
        // 52 is the 40-byte header plus three 4-byte masks. Shorter headers have the masks behind
        // them, which pushes the colour table 12 bytes further on.
        if (size >= 52) {
            // The masks are part of the larger headers.
            for (int i = 0; i < 3; ++i) d.masks[i] = read_le<DWORD>(p + 40 + 4 * i);
        } else {
            if (avail < pos + 12) return false;
            for (int i = 0; i < 3; ++i) d.masks[i] = read_le<DWORD>(p + pos + 4 * i);
            pos += 12;
        }
        break;
    case BI_RLE8:
        // Run-length data is defined for bottom-up pictures only, and dib_decode_rle relies on
        // that row order.
        if (d.bpp != 8 || d.top_down) return false;
        break;
    case BI_RLE4:
        if (d.bpp != 4 || d.top_down) return false;
        break;
    default: return false;
    }
    // Colour table: indexed formats have one (biClrUsed entries, 0 meaning all); others may carry
    // an optional table that only the size of the header block counts.
    size_t n = 0;
    if (d.bpp <= 8) {
        n = clr_used ? clr_used : (size_t(1) << d.bpp);
        // A count larger than the format can address is cut down: 8-bit data claiming 300 colours
        // is read as having 256.
        if (n > (size_t(1) << d.bpp)) n = size_t(1) << d.bpp;
    } else {
        n = std::min<size_t>(clr_used, 256);
    }
    // With DIB_PAL_COLORS the table holds 16-bit palette indices in place of colours, whatever the
    // header type.
    const size_t esize = d.pal_colors ? 2 : entry;
    // The first test keeps the subtraction from wrapping. Dividing the remaining space, instead of
    // multiplying the entry count, leaves no product that could overflow.
    if (avail < pos || (avail - pos) / esize < n) return false;
    if (d.bpp <= 8) {
        if (d.pal_colors) {
            for (size_t i = 0; i < n; ++i) d.indices.push_back(read_le<WORD>(p + pos + 2 * i));
        } else {
            for (size_t i = 0; i < n; ++i) {
                // Blue, green and red lie in the same order in 3-byte and 4-byte entries, so just
                // the step between entries differs.
                const uint8_t* e = p + pos + entry * i;
                d.colors.push_back({e[0], e[1], e[2], 0});
            }
        }
    }
    // Also skips the optional table of deeper formats. It isn't stored, but header_bytes would
    // otherwise point at the table and not at the pixels.
    pos += n * esize;
    d.stride = dib_stride(d.width, d.bpp);
    // For uncompressed data the header's image size is ignored and worked out from the stride. For
    // run-length data it can't be derived, so the header's value is kept and serves as the
    // decoder's limit.
    if (d.compression == BI_RGB || d.compression == BI_BITFIELDS) d.image_bytes = d.stride * d.height;
    d.header_bytes = pos;
    out = std::move(d);
    return true;
}

std::vector<uint32_t> dib_lut(const DibDesc& d, const Dc* dc) {
    // Always 256 entries, so any 8-bit pixel value finds one even if the DIB's own table is
    // shorter. Entries not filled in stay 0, which is black.
    std::vector<uint32_t> lut(256, 0);
    if (d.pal_colors) {
        auto pal = dc ? std::dynamic_pointer_cast<PaletteObj>(dc->st.palette) : nullptr;
        for (size_t i = 0; i < d.indices.size() && i < lut.size(); ++i) {
            const WORD k = d.indices[i];
            // An index beyond the end of the DC's palette, or a DC without a palette, leaves the
            // entry black.
            if (!dc) lut[i] = k;  // no DC: keep the palette index itself
            else if (pal && k < pal->entries.size())
                lut[i] = (uint32_t(pal->entries[k].peRed) << 16) | (uint32_t(pal->entries[k].peGreen) << 8) |
                         pal->entries[k].peBlue;
        }
    } else {
        for (size_t i = 0; i < d.colors.size() && i < lut.size(); ++i) lut[i] = quad_pixel(d.colors[i]);
    }
    return lut;
}

void dib_decode_row(const DibDesc& d, const uint8_t* bits, int y, const uint32_t* lut, uint32_t* out) {
    // y counts picture rows from the top. Unlike DibRows, this expects `bits` to start at scan 0
    // with all scans there, and it doesn't check y.
    const size_t r = static_cast<size_t>(d.top_down ? y : d.height - 1 - y);
    decode_pixels(d, bits + d.stride * r, lut, out);
}

bool dib_decode_rle(DibDesc& d, const uint8_t* bits, std::vector<uint8_t>& out) {
    // Unpacks both run-length formats to one byte per pixel, rows still bottom-up. Pixels the data
    // skips keep index 0. On success `d` describes the unpacked data, so its old bpp and stride
    // must not be used with `out`.
    const bool rle4 = d.compression == BI_RLE4;
    const size_t stride = dib_stride(d.width, 8);
    const size_t n = d.image_bytes;
    // With 20,000 bytes of data up to 5,100,000 pixels are allowed; with 1,000 bytes the product
    // is just 255,000, so the fixed limit of 4,194,304 applies.
    if (size_t(d.width) * size_t(d.height) > std::max(kRleAnyPixels, kRlePixelsPerByte * n)) return false;
    out.assign(stride * d.height, 0);
    size_t i = 0;
    int x = 0, y = 0;  // y counts rows from the bottom, as the data does
    // A pixel outside the picture is dropped, yet x still moves on. A run that is too long
    // therefore doesn't wrap into the next row; only an end-of-line or delta code changes y.
    auto put = [&](int v) {
        if (x >= 0 && x < d.width && y >= 0 && y < d.height) out[stride * static_cast<size_t>(y) + x] = static_cast<uint8_t>(v);
        ++x;
    };
    // Each code takes two bytes, so a single byte left over ends the loop. Data that stops without
    // an end code is accepted as it is.
    while (i + 1 < n && y < d.height) {
        const int count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            // A 4-bit run alternates between the two halves of its byte: count 5 with value 0x12
            // gives 1, 2, 1, 2, 1.
            for (int k = 0; k < count; ++k) put(rle4 ? ((k & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            // End of the bitmap; bytes after it are not looked at.
            break;
        } else if (value == 2) {
            if (i + 1 >= n) return false;
            // Delta code: moves right and up by the next two bytes, leaving the pixels in between
            // at index 0.
            x += bits[i], y += bits[i + 1];
            i += 2;
        } else {
            // Absolute run of `value` pixels, padded to a 16-bit boundary.
            const size_t bytes = rle4 ? (size_t(value) + 1) / 2 : size_t(value);
            // A run whose pixels would reach past the data fails the whole decode, since they
            // would have to be read from outside it.
            if (i + bytes > n) return false;
            for (int k = 0; k < value; ++k) put(rle4 ? ((k & 1) ? bits[i + k / 2] & 15 : bits[i + k / 2] >> 4) : bits[i + k]);
            // Five 4-bit pixels take 3 bytes, and i moves on by 4. If the padding byte is absent
            // at the very end, i steps past n and the loop condition stops there.
            i += (bytes + 1) & ~size_t(1);
        }
    }
    d.bpp = 8;
    d.compression = BI_RGB;
    d.stride = stride;
    d.image_bytes = stride * d.height;
    return true;
}

bool packed_dib_pixels(const void* packed, size_t avail, UINT usage, const Dc* dc, int& w, int& h,
                       std::vector<uint32_t>& pixels, DibDesc* desc) {
    // Decodes a DIB whose pixels directly follow its header and table. w, h, pixels and desc are
    // set only after all checks have passed, so a failure leaves them as they were.
    DibDesc d;
    if (!parse_dib(packed, avail, usage, d)) return false;
    const uint8_t* bits = static_cast<const uint8_t*>(packed) + d.header_bytes;
    // The subtraction can't wrap, because parse_dib accepted the header only if it fits in
    // `avail`. SIZE_MAX again means the length isn't known.
    if (avail != SIZE_MAX && avail - d.header_bytes < d.image_bytes) return false;
    std::vector<uint8_t> unpacked;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        if (!dib_decode_rle(d, bits, unpacked)) return false;
        bits = unpacked.data();
    }
    const std::vector<uint32_t> lut = dib_lut(d, dc);
    w = d.width;
    h = d.height;
    // The result has no row padding: row y starts at y * w, with the top row first.
    pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) dib_decode_row(d, bits, y, lut.data(), pixels.data() + static_cast<size_t>(y) * w);
    // Moved out last, as d is needed until here. For run-length pictures it describes the unpacked
    // 8-bit form.
    if (desc) *desc = std::move(d);
    return true;
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

// ---------------------------------------------------------------- device bitmaps

namespace {

// Rows of a bitmap in its own format: 1 bit (1 = white), 16 (555), 24, 32 bits, or the
// indices of a DIB section's colour table.
std::vector<uint32_t> bitmap_table(const BitmapObj& bm) {
    // A monochrome device bitmap has no stored table: 0 is black and 1 is white. A DIB section
    // with 1 bit uses its own two colours, whatever they are. Depths above 8 without colours give
    // an empty table.
    if (bm.bpp == 1 && !bm.dib_section) return {0, kWhitePixel};
    std::vector<uint32_t> t;
    for (const RGBQUAD& q : bm.dib_colors) t.push_back(quad_pixel(q));
    if (t.empty() && bm.bpp <= 8) t = standard_table(bm.bpp);
    return t;
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    const UINT depth = planes * bpp;
    if (planes != 1 || (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32))
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // Still held while SetBitmapBits below takes it again, so the lock has to allow nesting in one
    // thread.
    GdiLock lock;
    HBITMAP h = new_ddb(width, height, depth == 1);
    if (!h) return nullptr;
    auto bm = obj_as<BitmapObj>(h);
    // An empty size returned the shared default bitmap, whose format must stay as it is.
    if (width > 0 && height > 0) {
        // Pixels are kept at 32 bits for depths other than 1. Recording the requested depth here
        // is what makes GetBitmapBits and SetBitmapBits convert to and from it.
        bm->bpp = static_cast<int>(depth);
        if (bits) SetBitmapBits(h, static_cast<DWORD>(ddb_stride(width, static_cast<int>(depth)) * height), bits);
    }
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* b) {
    if (!b) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    HBITMAP h = CreateBitmap(b->bmWidth, b->bmHeight, b->bmPlanes, b->bmBitsPixel, nullptr);
    if (!h || !b->bmBits) return h;
    // The given row width may be wider than the word-aligned one.
    const size_t need = ddb_stride(b->bmWidth, b->bmBitsPixel);
    // Rows shorter than the format needs can't be read, so the bitmap is returned without its
    // pixels being set.
    if (static_cast<size_t>(b->bmWidthBytes) < need) return h;
    // SetBitmapBits takes word-aligned rows only, so wider ones are first copied together. A
    // 10-pixel 8-bit row needs 10 bytes; with bmWidthBytes 16, the last 6 of each row are left
    // out.
    std::vector<uint8_t> packed(need * b->bmHeight);
    for (LONG y = 0; y < b->bmHeight; ++y)
        std::memcpy(packed.data() + need * y, static_cast<const uint8_t*>(b->bmBits) + size_t(b->bmWidthBytes) * y, need);
    SetBitmapBits(h, static_cast<DWORD>(packed.size()), packed.data());
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return nullptr;
    if (width == 0 || height == 0) return default_mono_bitmap();
    // A memory DC makes bitmaps like the one selected into it (monochrome at first).
    return new_ddb(width, height, dc->kind == DcKind::memory && dc->mono());
}

HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height) { return CreateCompatibleBitmap(hdc, width, height); }

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    if (!bm || size < 0) return 0;
    Surface& s = *bm->surface;
    const size_t stride = ddb_stride(s.width, bm->bpp);
    const size_t need = stride * s.height;
    // A null buffer asks for the size needed and copies nothing.
    if (!bits) return static_cast<LONG>(need);
    SurfaceAccess access(s);
    const std::vector<uint32_t> table = bitmap_table(*bm);
    Nearest nearest(table);
    DWORD masks[3];
    default_masks(bm->bpp, masks);
    // Starts out zeroed and encode_pixels doesn't write the padding, so padding bytes reach the
    // program as zeros.
    std::vector<uint8_t> row(stride + 4);
    size_t done = 0;
    for (int y = 0; y < s.height && done < size_t(size); ++y) {
        encode_pixels(bm->bpp, masks, s.row(y), s.width, &nearest, row.data());
        // The last row may be cut short: with a stride of 8 and a size of 20, the rows copy 8, 8
        // and 4 bytes.
        const size_t n = std::min(stride, size_t(size) - done);
        std::memcpy(static_cast<uint8_t*>(bits) + done, row.data(), n);
        done += n;
    }
    return static_cast<LONG>(done);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    if (!bm || !bits) return 0;
    Surface& s = *bm->surface;
    // Describes the program's buffer as a top-down DIB so that decode_pixels can read it, but with
    // the 2-byte row alignment of device bitmaps.
    DibDesc d;
    d.width = s.width;
    d.height = s.height;
    d.top_down = true;
    d.bpp = bm->bpp;
    default_masks(d.bpp, d.masks);
    d.stride = ddb_stride(s.width, d.bpp);
    std::vector<uint32_t> lut = bitmap_table(*bm);
    // Pads the table so that an 8-bit value past its end reads as black and not as memory beyond
    // the vector.
    lut.resize(256, 0);
    SurfaceAccess access(s);
    // Only whole rows are taken, unlike in GetBitmapBits: a size of 20 with a stride of 8 sets 2
    // rows and returns 16.
    const size_t rows = std::min<size_t>(s.height, size / d.stride);
    for (size_t y = 0; y < rows; ++y) {
        decode_pixels(d, static_cast<const uint8_t*>(bits) + d.stride * y, lut.data(), s.row(static_cast<int>(y)));
        // A monochrome surface must hold nothing but 0 and kWhitePixel, so any other colour is
        // forced to white.
        if (s.bpp == 1)
            for (int x = 0; x < s.width; ++x) s.row(static_cast<int>(y))[x] = s.row(static_cast<int>(y))[x] ? kWhitePixel : 0;
    }
    // Reports just the rows written, so a DIB section encodes only those back into the program's
    // bits.
    access.changed = {0, 0, s.width, static_cast<LONG>(rows)};
    return static_cast<LONG>(rows * d.stride);
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    if (!bm || !size) return FALSE;
    *size = bm->dimension;
    return TRUE;
}

BOOL SetBitmapDimensionEx(HBITMAP bitmap, int width, int height, LPSIZE old) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    if (!bm) return FALSE;
    if (old) *old = bm->dimension;
    // Merely a stored pair of numbers for the program; the size and pixels of the bitmap don't
    // change.
    bm->dimension = {width, height};
    return TRUE;
}

// ---------------------------------------------------------------- DIB sections and DIB transfer

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared before anything can fail, so the program never sees a stale pointer after an error.
    if (bits) *bits = nullptr;
    // Bits in file-mapping sections are not supported: the layer always allocates them itself.
    if (section) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
    GdiLock lock;
    DibDesc d;
    // The program addresses the pixels in place, so run-length formats, which have no fixed
    // position for a pixel, are refused.
    if (!parse_dib(bmi, SIZE_MAX, usage, d) || (d.compression != BI_RGB && d.compression != BI_BITFIELDS))
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    std::shared_ptr<Dc> dc;
    // The DC matters only for looking up palette indices. For RGB colours it isn't checked, and a
    // null one is fine.
    if (usage == DIB_PAL_COLORS) {
        dc = dc_from_handle(hdc);
        if (!dc) return nullptr;
    }
    const std::vector<uint32_t> lut = dib_lut(d, dc.get());
    // Cut to exactly 2^bpp entries, 2 for 1 bit and 256 for 8 bits, so an index found by Nearest
    // fits in a pixel. Deeper formats get an empty table.
    std::vector<uint32_t> table(lut.begin(), lut.begin() + (d.bpp <= 8 ? (1 << d.bpp) : 0));
    auto surface = std::make_shared<DibSurface>(d, table);
    auto bm = std::make_shared<BitmapObj>();
    bm->surface = surface;
    bm->bpp = d.bpp;
    bm->dib_section = true;
    // Points into the surface's storage, which stays alive because the bitmap object shares
    // ownership of the surface.
    bm->dib_bits = surface->dib_bits();
    BITMAPINFOHEADER& h = bm->dib_header;
    h = {};
    // The stored header is always the plain info header, whichever type was passed in; masks and
    // colours are kept separately beside it.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = d.width;
    h.biHeight = d.top_down ? -d.height : d.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(d.bpp);
    h.biCompression = d.compression;
    h.biSizeImage = static_cast<DWORD>(d.stride * d.height);
    h.biClrUsed = d.bpp <= 8 ? static_cast<DWORD>(table.size()) : 0;
    std::memcpy(bm->bitfields, d.masks, sizeof d.masks);
    for (uint32_t p : table) bm->dib_colors.push_back(pixel_quad(p));
    if (bits) *bits = bm->dib_bits;
    return static_cast<HBITMAP>(obj_insert(bm));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
    if (!header) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    LONG w = 0, h = 0;
    // The core header has 16-bit sizes at other offsets, so it must be told apart by its size
    // field before any dimension is read.
    if (header->biSize == sizeof(BITMAPCOREHEADER)) {
        const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
        w = core->bcWidth, h = core->bcHeight;
    } else if (header->biSize >= sizeof(BITMAPINFOHEADER)) {
        w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    } else {
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    }
    auto dc = hdc ? dc_from_handle(hdc) : nullptr;
    // Without a DC the bitmap is monochrome; otherwise it follows the DC. The format described by
    // `bmi` affects only how the initial pixels are read.
    const bool mono = !hdc || (dc && dc->mono());
    HBITMAP hb = new_ddb(w, h, mono);
    if (!hb) return nullptr;
    if ((init & CBM_INIT) && bits && bmi) SetDIBits(hdc, hb, 0, static_cast<UINT>(h), bits, bmi, usage);
    return hb;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    if (!bm) return 0;
    // The DC serves only to resolve palette indices and may be null; the indices themselves are
    // then used as pixel values.
    std::shared_ptr<Dc> dc = hdc ? dc_from_handle(hdc) : nullptr;
    auto rows = std::make_shared<DibRows>();
    std::vector<uint8_t> unpacked;
    if (!prepare_dib(bmi, bits, usage, dc.get(), *rows, unpacked)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    if (start >= UINT(rows->d.height)) return 0;
    lines = std::min<UINT>(lines, UINT(rows->d.height) - start);
    // Run-length data is unpacked as a whole picture, so its buffer starts at scan 0 and the
    // caller's range no longer fits it.
    if (!unpacked.empty()) start = 0, lines = UINT(rows->d.height);
    rows->first = static_cast<int>(start);
    rows->count = static_cast<int>(lines);
    Surface& s = *bm->surface;
    SurfaceAccess access(s);
    access.changed = s.bounds();
    int done = 0;
    // Picture and bitmap are lined up at their top left corners and only the shared area is
    // copied. Rows not supplied keep their old content.
    for (int y = 0; y < rows->d.height && y < s.height; ++y) {
        if (!rows->present(y)) continue;
        const uint32_t* src = rows->row(y);
        uint32_t* out = s.row(y);
        for (int x = 0; x < rows->d.width && x < s.width; ++x) {
            const uint32_t v = src[x];
            // On monochrome bitmaps a pixel is white when its three parts add up to more than 382:
            // grey 128 gives 384 and turns white, grey 127 gives 381 and turns black.
            out[x] = s.bpp == 1 ? ((((v >> 16) & 0xff) + ((v >> 8) & 0xff) + (v & 0xff) > 382) ? kWhitePixel : 0) : v;
        }
        ++done;
    }
    return done;
}

// The colour table of the palette bitmap selected into a memory DC.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    // Bitmaps deeper than 8 bits have no colour table, so 0 entries are returned for them.
    if (!dc || !colors || !dc->st.bitmap || dc->st.bitmap->bpp > 8) return 0;
    const std::vector<uint32_t> table = bitmap_table(*dc->st.bitmap);
    UINT n = 0;
    // The sum is done in size_t so that a very large start can't wrap round to a valid index.
    for (; n < count && size_t(start) + n < table.size(); ++n) colors[n] = pixel_quad(table[start + n]);
    return n;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
    GdiLock lock;
    auto bm = bitmap_of(bitmap);
    // The DC must be valid, though nothing is read from it.
    if (!bm || !bmi || usage > DIB_PAL_COLORS || !dc_from_handle(hdc)) return 0;
    BITMAPINFOHEADER& h = bmi->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    Surface& s = *bm->surface;
    if (h.biBitCount == 0) {
        // Only the format is asked for.
        h.biWidth = s.width;
        h.biHeight = s.height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bm->bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(dib_stride(s.width, bm->bpp) * s.height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return 1;
    }
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return SetLastError(ERROR_INVALID_PARAMETER), 0;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return SetLastError(ERROR_INVALID_PARAMETER), 0;
    // The sign of the caller's biHeight chooses the row order and is the one thing kept; the size
    // itself is replaced by that of the bitmap.
    const bool top_down = h.biHeight < 0;
    h.biWidth = s.width;
    h.biHeight = top_down ? -s.height : s.height;
    h.biPlanes = 1;
    const size_t stride = dib_stride(s.width, bpp);
    h.biSizeImage = static_cast<DWORD>(stride * s.height);
    // Colour table or masks, right behind the header.
    DWORD masks[3];
    default_masks(bpp, masks);
    // Located by the header's own size, so a larger header than the basic one works too.
    auto* colors = reinterpret_cast<uint8_t*>(bmi) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        DWORD given[3];
        std::memcpy(given, colors, sizeof given);
        // Masks the caller filled in are used as given. If all three are zero, 16-bit output falls
        // back to 5-6-5 and 32-bit output to the default masks; the ones in use are written back.
        if (given[0] | given[1] | given[2]) std::memcpy(masks, given, sizeof masks);
        else if (bpp == 16) masks[0] = 0xf800, masks[1] = 0x07e0, masks[2] = 0x001f;
        std::memcpy(colors, masks, sizeof masks);
    }
    std::vector<uint32_t> table;
    if (bpp <= 8) {
        // The bitmap's own table fits only if the depths match. In other cases pixels are matched
        // to the standard colours for the requested depth.
        table = bm->bpp == bpp ? bitmap_table(*bm) : standard_table(bpp);
        table.resize(size_t(1) << bpp, 0);
        h.biClrUsed = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            // In palette mode entry i is simply the number i, so the table maps each pixel value
            // to the palette entry of the same number.
            if (usage == DIB_PAL_COLORS) {
                const WORD k = static_cast<WORD>(i);
                std::memcpy(colors + 2 * i, &k, 2);
            } else {
                const RGBQUAD q = pixel_quad(table[i]);
                std::memcpy(colors + 4 * i, &q, 4);
            }
        }
    }
    // Without a buffer the call ends here, with the header and the table or masks filled in.
    if (!bits) return static_cast<int>(s.height);
    if (start >= UINT(s.height)) return 0;
    lines = std::min<UINT>(lines, UINT(s.height) - start);
    SurfaceAccess access(s);
    Nearest nearest(table);
    for (UINT k = 0; k < lines; ++k) {
        // Scan k of the output counts from the bottom for bottom-up DIBs.
        const UINT scan = start + k;
        // For a bitmap 10 rows high, scan 0 of a bottom-up request is picture row 9. The output
        // position uses k and not scan, so the buffer begins with the first scan asked for.
        const int y = top_down ? static_cast<int>(scan) : s.height - 1 - static_cast<int>(scan);
        encode_pixels(bpp, masks, s.row(y), s.width, &nearest, static_cast<uint8_t*>(bits) + stride * k);
    }
    return static_cast<int>(lines);
}

int SetDIBitsToDevice(HDC hdc, int xdst, int ydst, DWORD width, DWORD height, int xsrc, int ysrc, UINT start,
                      UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
    // A recording keeps whole pictures drawn 1:1.
    if (emf_recording(hdc) && start == 0 && bmi && LONG(lines) == std::abs(bmi->bmiHeader.biHeight))
        emf_record_dib(hdc, xdst, ydst, int(width), int(height), xsrc, ysrc, int(width), int(height), bits, bmi, usage, SRCCOPY);
    GdiLock lock;
    DibCall call;
    if (!call.open(hdc, bmi, bits, usage)) return 0;
    const auto& dc = call.dc;
    const auto& rows = call.rows;
    const int H = rows->d.height;
    // `start` and `lines` apply only to uncompressed data. Unpacked run-length data holds the
    // whole picture, and prepare_dib has already marked all its rows present.
    if (call.unpacked.empty()) {
        if (start >= UINT(H)) return 0;
        rows->first = static_cast<int>(start);
        rows->count = static_cast<int>(std::min<UINT>(lines, UINT(H) - start));
    }
    // Keeps the conversion to int below from turning a huge value negative.
    if (width > DWORD(kMaxSide) || height > DWORD(kMaxSide)) return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Source rows in picture space: y counts from the bottom for bottom-up DIBs.
    const int top = rows->d.top_down ? ysrc : H - ysrc - h;
    DrawScope scope(*dc);
    // Only the corner is mapped from logical units; width and height stay counts of device pixels,
    // so the picture isn't scaled.
    const POINT p = dc->lp_to_dp_int(xdst, ydst);
    // Only rows that are present are drawn.
    BlitSource src = dib_blit_source(rows, *dc);
    // In a bottom-up DIB with H 10, ysrc 2 and h 3, top is 5 and picture rows 5 to 7 are drawn.
    for (int k = 0; k < h; ++k) {
        const int y = top + k;
        if (y < 0 || y >= H || !rows->present(y)) continue;
        // Neighbouring rows that are present are gathered into one blit. The loop adds 1 itself,
        // hence the run - 1 further down.
        int run = 1;
        while (k + run < h && top + k + run < H && rows->present(top + k + run)) ++run;
        blit(*dc, p.x, p.y + k, w, run, &src, xsrc, y, w, run, SRCCOPY, COLORONCOLOR);
        k += run - 1;
    }
    // The number of scans supplied, not the number of rows that ended up visible.
    return rows->count;
}

int StretchDIBits(HDC hdc, int xdst, int ydst, int wdst, int hdst, int xsrc, int ysrc, int wsrc, int hsrc,
                  const void* bits, const BITMAPINFO* bmi, UINT usage, DWORD rop) {
    emf_record_dib(hdc, xdst, ydst, wdst, hdst, xsrc, ysrc, wsrc, hsrc, bits, bmi, usage, rop);
    GdiLock lock;
    DibCall call;
    if (!call.open(hdc, bmi, bits, usage)) return 0;
    Dc& dc_ref = *call.dc;
    const auto& rows = call.rows;
    const int H = rows->d.height;
    // A bottom-up DIB counts ysrc from its bottom row and is drawn the right way up.
    int sy = ysrc, sh = hsrc;
    // With H 10, ysrc 2 and hsrc 3, sy becomes 10 - 2 - 3 = 5. With hsrc -3, lo is 7, sy is 9 and
    // sh stays -3, so the sign that marks a flipped source reaches blit().
    if (!rows->d.top_down) {
        const int n = hsrc < 0 ? -hsrc : hsrc;
        const int lo = hsrc >= 0 ? H - ysrc - hsrc : H - 1 - ysrc;
        sy = hsrc >= 0 ? lo : lo + n - 1;
        sh = hsrc;
    }
    // Both corners are mapped and then subtracted, so the device extent carries scaling and may
    // come out negative.
    const POINT a = dc_ref.lp_to_dp_int(xdst, ydst), b = dc_ref.lp_to_dp_int(xdst + wdst, ydst + hdst);
    // The printer hook gets only plain copies at full source width: one source pixel per device
    // pixel, no rotation or flip, and all rows inside the picture. Anything else takes the
    // ordinary blit below.
    if (dc_ref.kind == DcKind::printer && g_rows_taker && rop == SRCCOPY && xsrc == 0 && wsrc == rows->d.width &&
        hsrc > 0 && b.x - a.x == wsrc && b.y - a.y == hsrc && dc_ref.lp2dp.m12 == 0 && dc_ref.lp2dp.m21 == 0 &&
        sy >= 0 && sy + hsrc <= H && rows->present(sy) && rows->present(sy + hsrc - 1)) {
        const RECT to{a.x + dc_ref.origin.x, a.y + dc_ref.origin.y, b.x + dc_ref.origin.x, b.y + dc_ref.origin.y};
        const DibRows& r = *rows;
        // Address of the y-th row to print, counted from the top of the printed area. sy moves it
        // into the picture, and bottom-up data is then turned into a scan number.
        auto at = [&r, sy](int y) {
            const int scan = r.d.top_down ? sy + y : r.d.height - 1 - (sy + y);
            return r.bits + r.d.stride * static_cast<size_t>(scan - r.first);
        };
        PrinterRows taken;
        // Refers to locals of this function, so the taker may call it only until it returns.
        taken.read = [&r, at](int y, uint32_t* out) { decode_pixels(r.d, at(y), r.lut.data(), out); };
        // Red, green and blue in the second to fourth bytes: these rows can also be read in place.
        // The stride is negative for bottom-up data, so adding it always leads to the next row
        // down.
        if (r.d.bpp == 32 && r.d.masks[0] == 0xff00 && r.d.masks[1] == 0xff0000 && r.d.masks[2] == 0xff000000u) {
            taken.xrgb = at(0);
            taken.xrgb_stride = r.d.top_down ? ptrdiff_t(r.d.stride) : -ptrdiff_t(r.d.stride);
        }
        // If the taker declines, drawing carries on through the normal path.
        if (g_rows_taker(dc_ref, taken, to)) return hsrc;
    }
    DrawScope scope(dc_ref);
    const BlitSource src = dib_blit_source(rows, dc_ref);
    if (!blit(dc_ref, a.x, a.y, b.x - a.x, b.y - a.y, &src, xsrc, sy, wsrc, sh, rop, dc_ref.st.stretch_mode)) return 0;
    return hsrc < 0 ? -hsrc : hsrc;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    HRSRC res = FindResourceA(instance, name, RT_BITMAP);
    if (!res) return nullptr;
    HGLOBAL data = LoadResource(instance, res);
    const void* p = data ? LockResource(data) : nullptr;
    const DWORD size = SizeofResource(instance, res);
    if (!p) return nullptr;
    GdiLock lock;
    DibDesc d;
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    // Resource size is passed along, so a header or pixel data reaching past the resource is
    // refused. No DC is needed, as the colours are given as RGB.
    if (!packed_dib_pixels(p, size, DIB_RGB_COLORS, nullptr, w, h, px, &d)) return SetLastError(ERROR_BAD_FORMAT), nullptr;
    // Two-colour black and white pictures become monochrome bitmaps, the rest colour ones.
    const bool mono = d.bpp == 1 && d.colors.size() == 2 && quad_pixel(d.colors[0]) == 0 &&
                      quad_pixel(d.colors[1]) == kWhitePixel;
    // Black must be entry 0 and white entry 1 for a monochrome bitmap; a table in the other order
    // gives a colour bitmap. parse_dib refuses empty pictures, so this is a new object and not the
    // shared default one.
    HBITMAP hb = new_ddb(w, h, mono);
    if (!hb) return nullptr;
    auto bm = obj_as<BitmapObj>(hb);
    // Rows can be copied as they are: surface rows hold one 32-bit value per pixel, and for a
    // monochrome bitmap the table has already turned them into 0 or kWhitePixel.
    for (int y = 0; y < h; ++y) std::memcpy(bm->surface->row(y), px.data() + static_cast<size_t>(y) * w, size_t(w) * 4);
    return hb;
}
