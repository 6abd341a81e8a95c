// The TIFF reader: the header, the first directory, the checks, the part's geometry, the colour
// table and the strip loop that feeds every decoder's bytes into the part.

#include <algorithm>
#include <cstring>

#include "rascodec.h"
#include "tiffcore.h"
#include "tiffstrip.h"

namespace vxtiff {

// Loads a picture as one chain run by read_image: header, directory, acceptance checks, part
// geometry, strip check, colour table, decoding, with a nonzero result ending it early except for
// CMYK the caller accepts. INT_FORMAT carries the raw tag values along the chain; geometry also
// fills in a missing sample count there and derives the sizes that the buffers and decoders rely
// on. The two readers here follow the file's swap flag, which read_image sets between openTIFF and
// read_ifd, so directory values must not be read before that.
uint16_t TiffFile::swap_uw(const uint8_t* p) const { return ras::rd16(p, swap); }
uint32_t TiffFile::swap_ul(const uint8_t* p) const { return ras::rd32(p, swap); }

namespace {

constexpr uint16_t kShort = 3;

// A SHORT or LONG value of an entry's raw value field.
uint32_t value(const TiffFile& f, uint16_t type, const uint8_t* raw)
{
    // A SHORT occupies the first two bytes of the four-byte field in both byte orders. Read as a
    // LONG in a big-endian file, a width of 5 (00 05 00 00) would come out as 327680.
    return type == kShort ? f.swap_uw(raw) : f.swap_ul(raw);
}

}  // namespace

int32_t openTIFF(const TiffFile& f, TIFF_HEAD* pth)
{
    if (!f.has(0, 8))
        return kInvalid;
    pth->id = uint16_t(f.data[0] << 8 | f.data[1]);
    if (pth->id != 0x4D4D && pth->id != 0x4949)
        return kInvalid;
    // Taken from the id just read, because f.swap is not set until this function has returned.
    const bool big = pth->id == 0x4D4D;
    pth->theAnswer = ras::rd16(f.data + 2, big);
    pth->offIFD = ras::rd32(f.data + 4, big);
    return pth->theAnswer == 42 ? 0 : kInvalid;
}

int32_t read_ifd(const TiffFile& f, const TIFF_HEAD& th, INT_FORMAT* intf)
{
    *intf = INT_FORMAT{};
    intf->filesize = f.size;
    if (!f.has(th.offIFD, 2))
        return kInvalid;
    const uint32_t n = f.swap_uw(f.data + th.offIFD);
    // The sum is widened to 64 bits so that an offset near 4 GB cannot wrap past the check. Once
    // it holds, the loop reads entries without testing each one.
    if (!f.has(uint64_t(th.offIFD) + 2, uint64_t(n) * 12))
        return kInvalid;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = f.data + th.offIFD + 2 + i * 12;
        const uint16_t tag = f.swap_uw(e);
        const uint16_t type = f.swap_uw(e + 2);
        const uint32_t count = f.swap_ul(e + 4);
        const uint8_t* raw = e + 8;
        switch (tag) {
        case 256: intf->width = value(f, type, raw); break;
        case 257: intf->height = value(f, type, raw); break;
        case 258:
            intf->bitsprsample.count = count;
            std::memcpy(intf->bitsprsample.off, raw, 4);
            if (count == 1)
                intf->bitsprsample.r = f.swap_uw(raw);
            break;
        case 259: intf->compression = f.swap_uw(raw); break;
        case 262: intf->clrdef = f.swap_uw(raw); break;
        case 273:
            intf->stp.stpOfftype = type;
            intf->stp.stpOffcount = count;
            std::memcpy(intf->stp.stpOffset, raw, 4);
            break;
        case 277: intf->samplesprpixel = f.swap_uw(raw); break;
        case 278: intf->stp.rowsPrStp = value(f, type, raw); break;
        case 279:
            intf->stp.stpByteOfftype = type;
            std::memcpy(intf->stp.stpByteOffset, raw, 4);
            intf->stp.byteCounts = true;
            break;
        case 284: intf->planar = f.swap_uw(raw) == 2; break;
        case 317: intf->predictor = f.swap_uw(raw); break;
        case 320:
            intf->colormapOffset = f.swap_ul(raw);
            intf->colormap = true;
            break;
        case 332: intf->inkset = f.swap_uw(raw); break;
        default: break;
        }
    }
    BITSSAMPLE& bs = intf->bitsprsample;
    // Three or more SHORTs no longer fit the four-byte field, so it holds their offset. Only the
    // first three are read.
    if (bs.count > 2) {
        const uint32_t off = f.swap_ul(bs.off);
        if (!f.has(off, 6))
            return kInvalid;
        bs.r = f.swap_uw(f.data + off);
        bs.g = f.swap_uw(f.data + off + 2);
        bs.b = f.swap_uw(f.data + off + 4);
    } else if (bs.count == 0) {
        bs.r = 1;  // the format's default
    }
    return 0;
}

int32_t check_image(const INT_FORMAT& intf)
{
    const uint16_t c = intf.compression;
    if (intf.clrdef > 5 || intf.clrdef == 4)
        return kColour;
    if (intf.samplesprpixel > 4)
        return kColour;
    // Zero is what read_ifd leaves when the tag is missing, and it counts as uncompressed, as
    // geometry does with its test for <= 1.
    if (c != 0 && c != 1 && c != 2 && c != 5 && c != 32773)
        return kCompression;
    if (c == 2 && intf.clrdef > 1)
        return kCompression;
    if (intf.clrdef == 5 && intf.inkset > 1)
        return kColour;
    // Comes last, so that a picture refused by the tests above never raises the CMYK question.
    return intf.clrdef == 5 ? kAskCmyk : 0;
}

int32_t geometry(INT_FORMAT& intf, Geometry* g)
{
    *g = Geometry{};
    const BITSSAMPLE& bs = intf.bitsprsample;
    // A count of 2 leaves no usable depth; the 0 chosen here fails the sample test of each colour
    // format below.
    const uint16_t sample = bs.count == 2 ? 0 : bs.r;
    // A reference on purpose: the default written through it stays in intf for strips_fit and
    // decode.
    uint16_t& spp = intf.samplesprpixel;
    switch (intf.clrdef) {
    case 0:
    case 1:
        if (spp == 0)
            spp = 1;
        if ((sample != 1 && sample != 4 && sample != 8) || (sample < 8 && spp != 1))
            return kColour;
        g->bits = sample == 1 ? 1 : 8;
        break;
    case 3:
        if (spp == 0)
            spp = 1;
        if ((sample != 4 && sample != 8) || spp != 1)
            return kColour;
        g->bits = 8;
        // The table has 256 entries even for 4-bit pictures, since their pixels are widened to
        // bytes too.
        g->numClrs = 256;
        break;
    case 2:
    case 5: {
        const uint16_t need = intf.clrdef == 2 ? 3 : 4;
        if (spp == 0)
            spp = need;
        if (sample != 8 || spp < need || (bs.count > 2 && (bs.g != 8 || bs.b != 8)))
            return kColour;
        g->bits = 32;
        break;
    }
    default: return kColour;
    }
    if (intf.compression == 2 && sample != 1)
        return kCompression;
    // The width limit keeps the 32-bit row sizes from overflowing: 4 bytes for each of 2^28 pixels
    // is 2^30.
    if (intf.width == 0 || intf.height == 0 || intf.width > (1u << 28))
        return kInvalid;
    g->sample = sample;
    const uint32_t w = intf.width;
    // A 4-bit row is rounded up to an even number of pixels because each file byte yields two: 5
    // pixels take 3 file bytes and 6 part bytes, which alignWidth pads to 8.
    g->byteWidth = g->bits == 1 ? (w + 7) / 8 : g->bits == 32 ? 4 * w : sample == 4 ? (w + 1) & ~1u : w;
    g->alignWidth = ras::align4(g->byteWidth);
    g->esize = g->bits == 1 ? 0 : g->bits == 8 ? 1 : 3;
    g->fileRow = uint32_t((uint64_t(w) * sample * (intf.planar ? 1 : spp) + 7) / 8);
    g->partSize = uint64_t(g->alignWidth) * (uint64_t(intf.height) + 1);
    if (intf.stp.stpOffcount == 0)
        return kInvalid;
    // Uncompressed data must be in the file whole.
    if (intf.compression <= 1 &&
        uint64_t(g->fileRow) * intf.height * (intf.planar ? spp : 1) > intf.filesize)
        return kInvalid;
    return 0;
}

int32_t createLUT(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g, std::vector<RDEF>* lut)
{
    lut->assign(g.numClrs, RDEF{});
    // A 4-bit picture's map has 16 entries per colour; the other 240 table entries stay zero.
    const uint32_t t = g.sample == 4 ? 16 : g.numClrs;
    if (!intf.colormap || !f.has(intf.colormapOffset, uint64_t(t) * 6))
        return kInvalid;
    const uint8_t* p = f.data + intf.colormapOffset;
    for (uint32_t i = 0; i < t; ++i) {
        RDEF& e = (*lut)[i];
        auto byte = [&](uint32_t plane) {
            // The map holds all reds, then all greens, then all blues. With t = 16, entry 3 has
            // its red at byte 6, green at 38 and blue at 70.
            const uint16_t v = f.swap_uw(p + 2 * (plane * t + i));
            // Scales 16 bits to 8 with rounding: 65535 gives 255 and 32896 gives 128.
            return uint8_t(int(v / 65535.0 * 255.0 + 0.5));
        };
        e.red = byte(0);
        e.green = byte(1);
        e.blue = byte(2);
    }
    return 0;
}

int32_t read_image(std::span<const uint8_t> file, Image* img, const std::function<bool()>& cmyk_ok,
                   uint64_t max_part)
{
    if (file.size() > UINT32_MAX)
        return -4;
    TiffFile f{file.data(), uint32_t(file.size()), false};
    TIFF_HEAD th{};
    int32_t r = openTIFF(f, &th);
    if (r)
        return r;
    f.swap = th.id == 0x4D4D;
    if ((r = read_ifd(f, th, &img->intf)))
        return r;
    r = check_image(img->intf);
    // Without a callback CMYK is accepted; only a callback that answers false refuses it.
    if (r == kAskCmyk)
        r = cmyk_ok && !cmyk_ok() ? kAskCmyk : 0;
    if (r)
        return r;
    if ((r = geometry(img->intf, &img->g)) || (r = strips_fit(f, img->intf, img->g)))
        return r;
    // Tested before the rows are allocated, so the sizes a file claims cannot demand more than the
    // caller allows.
    if (img->g.partSize > max_part)
        return -4;
    if (img->g.numClrs && (r = createLUT(f, img->intf, img->g, &img->lut)))
        return r;
    // Zeroed because decode expects it; the size includes the spare row.
    img->rows.assign(size_t(img->g.partSize), 0);
    return decode(f, img->intf, img->g, img->rows.data());
}

}  // namespace vxtiff
