// Packed device-independent bitmaps converted into pictures: 1-bit rows as they are, 4-bit and
// 8-bit pictures (plain or run-length coded) as one byte per pixel with a tone table of their
// colours, 16-, 24- and 32-bit pictures as 32-bit pixels. The bitmap comes from outside the program: its header,
// colour table, rows and runs are checked against the bytes there are before anything is written.

#include <cstring>
#include <vector>

#include "rascodec.h"
#include "store/access.h"
#include "vxk/acquire.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin/gdi.h"

namespace {

constexpr uint32_t kPartHead = sizeof(BMP);  // the raster part's record before its rows
constexpr uint32_t kTableHead = sizeof(TLT);
constexpr uint32_t kFullTable = kTableHead + 4 * 256;
constexpr uint64_t kLargest = 0x7FFFFFFF - kPartHead;

// What a checked header tells.
struct Dib {
    uint32_t width = 0;
    uint32_t height = 0;
    bool topdown = false;
    int bits = 0;
    uint32_t compression = BI_RGB;
    uint32_t ncolours = 0;  // entries of its colour table
    const RGBQUAD* colours = nullptr;
    const uint8_t* data = nullptr;  // the pixel data and its bytes
    uint64_t ndata = 0;
    uint32_t masks[3] = {};  // red, green and blue of 16- and 32-bit pixels
};

uint32_t store_width(int bits, uint32_t width)
{
    switch (bits) {
    case 1: return uint32_t((uint64_t(width) + 31) / 32 * 4);
    case 4:
    case 8: return uint32_t((uint64_t(width) + 3) & ~uint64_t(3));
    case 16:
    case 24:
    case 32: return uint32_t(uint64_t(width) * 4);
    default: return 0;
    }
}

// A component of a 16- or 32-bit pixel by its mask, scaled to 0..255.
uint8_t component(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t top = mask >> shift;
    const uint64_t v = (pixel & mask) >> shift;
    return uint8_t(v * 255 / top);
}

// The header's depth, compression and size, and how far its colour table and rows reach.
int32_t parse(const BITMAPINFO* bi, uint64_t size, Dib* d)
{
    const BITMAPINFOHEADER& h = bi->bmiHeader;
    if (size < sizeof h || h.biSize < sizeof h || h.biSize > size || h.biPlanes != 1)
        return DIB_EFORMAT;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return DIB_EFORMAT;
    d->bits = h.biBitCount;
    d->compression = h.biCompression;
    const bool ok = (d->bits == 1 && d->compression == BI_RGB) ||
                    (d->bits == 4 && (d->compression == BI_RGB || d->compression == BI_RLE4)) ||
                    (d->bits == 8 && (d->compression == BI_RGB || d->compression == BI_RLE8)) ||
                    (d->bits == 24 && d->compression == BI_RGB) ||
                    ((d->bits == 16 || d->bits == 32) && (d->compression == BI_RGB || d->compression == BI_BITFIELDS));
    if (!ok)
        return DIB_EFORMAT;
    d->width = uint32_t(h.biWidth);
    d->topdown = h.biHeight < 0;
    d->height = uint32_t(d->topdown ? -h.biHeight : h.biHeight);
    if (d->topdown && d->compression != BI_RGB)
        return DIB_EFORMAT;
    if (uint64_t(store_width(d->bits, d->width)) * d->height > kLargest || store_width(d->bits, d->width) == 0)
        return DIB_EFORMAT;
    if (d->bits <= 8) {
        const uint32_t most = 1u << d->bits;
        if (h.biClrUsed > most)
            return DIB_EFORMAT;
        d->ncolours = h.biClrUsed ? h.biClrUsed : most;
    } else {
        d->ncolours = h.biClrUsed;
    }
    const auto* base = reinterpret_cast<const uint8_t*>(bi);
    // Bit fields follow a header of 40 bytes; longer headers hold them at that place.
    const uint64_t fields = d->compression == BI_BITFIELDS && h.biSize == sizeof h ? 12 : 0;
    const uint64_t offset = uint64_t(h.biSize) + fields + 4 * uint64_t(d->ncolours);
    if (offset > size)
        return DIB_EFORMAT;
    if (d->compression == BI_BITFIELDS) {
        if (h.biSize + fields < sizeof h + 12)
            return DIB_EFORMAT;
        std::memcpy(d->masks, base + sizeof h, sizeof d->masks);
    } else if (d->bits == 16) {
        d->masks[0] = 0x7C00, d->masks[1] = 0x03E0, d->masks[2] = 0x001F;
    } else {
        d->masks[0] = 0xFF0000, d->masks[1] = 0xFF00, d->masks[2] = 0xFF;
    }
    d->colours = reinterpret_cast<const RGBQUAD*>(base + h.biSize + fields);
    d->data = base + offset;
    d->ndata = size - offset;
    if (d->compression == BI_RGB) {
        const uint64_t stride = (uint64_t(d->width) * uint64_t(d->bits) + 31) / 32 * 4;
        if (stride * d->height > d->ndata)
            return DIB_EFORMAT;
    } else {
        if (h.biSizeImage && h.biSizeImage < d->ndata)
            d->ndata = h.biSizeImage;
        // Runs of two bytes cover at most 255 pixels: more rows than the data can code are damage,
        // refused before the picture is made.
        if (uint64_t(d->width) * d->height > ras::runs_can_fill(d->ndata, 2, 255))
            return DIB_EFORMAT;
    }
    return 0;
}

// The pixel rows of the part, store row 0 the top row.
bool convert(const Dib& d, uint8_t* rows, uint32_t swidth)
{
    const uint64_t stride = (uint64_t(d.width) * uint64_t(d.bits) + 31) / 32 * 4;
    std::memset(rows, 0, uint64_t(swidth) * d.height);
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4)
        return ras::decode_runs(d.data, d.ndata, d.width, d.height, d.compression == BI_RLE4, false, rows, swidth);
    for (uint32_t r = 0; r < d.height; ++r) {
        const uint8_t* src = d.data + r * stride;
        uint8_t* dst = rows + uint64_t(d.topdown ? r : d.height - 1 - r) * swidth;
        switch (d.bits) {
        case 1: std::memcpy(dst, src, swidth); break;
        case 4: ras::expand_nibbles(src, d.width, dst); break;
        case 8: std::memcpy(dst, src, d.width); break;
        case 24: ras::expand_bgr(src, d.width, 3, dst); break;
        default:
            for (uint32_t x = 0; x < d.width; ++x) {
                const uint8_t* q = src + uint64_t(x) * (d.bits / 8);
                uint32_t px = uint32_t(q[0]) | uint32_t(q[1]) << 8;
                if (d.bits == 32)
                    px |= uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
                uint8_t* out = dst + uint64_t(x) * 4;
                out[0] = 0;
                out[1] = component(px, d.masks[0]);
                out[2] = component(px, d.masks[1]);
                out[3] = component(px, d.masks[2]);
            }
        }
    }
    return true;
}

// The tone table of a palette picture: one colour value per DIB colour, the rest 0.
int32_t make_table(const Dib& d, const BITMAPINFOHEADER& h, int32_t* ph)
{
    const uint32_t used = h.biClrUsed ? h.biClrUsed : (d.bits == 1 ? 2 : 1u << d.bits);
    const uint32_t size = d.bits == 1 ? kTableHead + 4 * used : kFullTable;
    int32_t r = dsm_ocreate(RK_TLT, 0, ph);
    if (r < 0 || (r = emm_resz(*ph, size, nullptr)) < 0)
        return r;
    vxk_store::Block b;
    if ((r = b.open(*ph, true)) < 0)
        return r;
    b.as<TLT>()->esize = 3;
    std::memset(b.p() + kTableHead, 0, size - kTableHead);
    for (uint32_t i = 0; i < used; ++i) {
        RDEF c{};
        c.red = d.colours[i].rgbRed;
        c.green = d.colours[i].rgbGreen;
        c.blue = d.colours[i].rgbBlue;
        std::memcpy(b.p() + kTableHead + 4 * i, &c, 4);
    }
    return 0;
}

int32_t paste(FRD* pfrd, const BITMAPINFO* bi, const Dib& d, int32_t* ppart, int32_t* ptable)
{
    const uint32_t swidth = store_width(d.bits, d.width);
    const uint32_t bytes = swidth * d.height;
    int32_t r = dsm_ocreate(RK_BMP, 0, ppart);
    if (r < 0 || (r = emm_resz(*ppart, kPartHead + bytes, nullptr)) < 0)
        return r;
    {
        vxk_store::Block b;
        if ((r = b.open(*ppart, true)) < 0)
            return r;
        BMP* part = b.as<BMP>();
        part->esize = d.bits == 1 ? 0 : d.bits <= 8 ? 1 : 3;
        part->ctype = 0;
        if (!convert(d, b.p() + kPartHead, swidth))
            return DIB_EFORMAT;
    }
    if (d.bits <= 8 && (r = make_table(d, bi->bmiHeader, ptable)) < 0)
        return r;
    if ((r = pic_set(pfrd->hdat, *ppart, d.width, d.height)) < 0)
        return r;
    if (*ptable && (r = dsm_link(*ptable, pfrd->hdat)) < 0)
        return r;
    return dom_mark(pfrd->hfrh);
}

}  // namespace

uint32_t dib_swidth(const BITMAPINFO* bi)
{
    return bi->bmiHeader.biWidth > 0 ? store_width(bi->bmiHeader.biBitCount, uint32_t(bi->bmiHeader.biWidth)) : 0;
}

int32_t dib_memsize(const BITMAPINFO* bi)
{
    const int32_t h = bi->bmiHeader.biHeight;
    const uint64_t rows = h < 0 ? uint64_t(-int64_t(h)) : uint64_t(h);
    const uint64_t n = uint64_t(dib_swidth(bi)) * rows;
    return dib_swidth(bi) == 0 || n > kLargest ? DIB_EFORMAT : int32_t(n);
}

int32_t dib_paste(FRD* pfrd, const BITMAPINFO* bi, uint32_t size)
{
    if (!pfrd || !bi || pfrd->hdat == 0 || pfrd->type != RK_BMH)
        return DSM_EKIND;
    Dib d;
    int32_t r = parse(bi, size, &d);
    if (r < 0)
        return r;
    int32_t part = 0, table = 0;
    r = vxk_store::guarded([&] { return paste(pfrd, bi, d, &part, &table); });
    if (r < 0) {
        bool clean = true;
        if (table && dsm_odelete(table) < 0)
            clean = false;
        if (part && dsm_odelete(part) < 0)
            clean = false;
        return clean ? r : DSM_ECLEANUP;
    }
    return 0;
}
