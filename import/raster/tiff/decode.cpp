// The strip loop of the reader: every strip checked against the file and decoded into its own
// rows, then the predictor, the CMYK pixel order, the padded rows and the inversion.

#include <algorithm>
#include <cstring>

#include "lzw.h"
#include "rascodec.h"
#include "tiffcore.h"
#include "tiffstrip.h"

namespace vxtiff {
namespace {

constexpr uint16_t kShort = 3;

// Element idx of a strip array of size-byte elements, in the file's byte order.
uint32_t get_offset(const TiffFile& f, const uint8_t* lst, uint16_t size, uint32_t idx)
{
    return size == 2 ? f.swap_uw(lst + 2 * size_t(idx)) : f.swap_ul(lst + 4 * size_t(idx));
}

// The elements of one strip array: from the raw value field when they fit in it.
int32_t read_array(const TiffFile& f, const uint8_t* raw, uint16_t type, uint32_t count,
                   std::vector<uint32_t>* out)
{
    const uint16_t size = type == kShort ? 2 : 4;
    const uint64_t bytes = uint64_t(count) * size;
    const uint8_t* lst = raw;
    if (bytes > 4) {
        const uint32_t off = f.swap_ul(raw);
        if (!f.has(off, bytes))
            return kInvalid;
        lst = f.data + off;
    }
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i)
        (*out)[i] = get_offset(f, lst, size, i);
    return 0;
}

// The horizontal predictor on a row of file bytes: each sample adds the one step bytes before
// it. The running sums stay in registers: a byte loop that reads back what it has just stored
// waits on every store.
template <uint32_t Step>
void predict_row(uint8_t* r, size_t n)
{
    uint8_t a[Step];
    for (uint32_t k = 0; k < Step && k < n; ++k)
        a[k] = r[k];
    size_t x = Step;
    for (; x + Step <= n; x += Step)
        for (uint32_t k = 0; k < Step; ++k)
            r[x + k] = a[k] = uint8_t(a[k] + r[x + k]);
    for (uint32_t k = 0; x + k < n; ++k)
        r[x + k] = uint8_t(a[k] + r[x + k]);
}

void predict(uint8_t* rows, size_t rowBytes, size_t nrows, uint32_t step)
{
    for (size_t y = 0; y < nrows; ++y) {
        uint8_t* r = rows + y * rowBytes;
        switch (step) {
        case 1: predict_row<1>(r, rowBytes); break;
        case 3: predict_row<3>(r, rowBytes); break;
        case 4: predict_row<4>(r, rowBytes); break;
        default:
            for (size_t x = step; x < rowBytes; ++x)
                r[x] = uint8_t(r[x] + r[x - step]);
        }
    }
}

// PackBits packets into out[0, room), as the placer takes them in rows it copies: the bytes
// written. Where there is room on both sides a packet is copied or filled 32 bytes at a time, and
// what that writes past the bytes decoded is made 0 again at the end.
size_t unpack_into(const uint8_t* src, size_t n, uint8_t* out, size_t room)
{
    constexpr size_t kStep = 32;
    uint8_t* op = out;
    uint8_t* const end = out + room;
    size_t i = 0;
    while (i < n && op < end) {
        const int h = int8_t(src[i++]);
        if (h >= 0) {
            const size_t k = std::min({size_t(h) + 1, n - i, size_t(end - op)});
            if (k + kStep <= size_t(end - op) && k + kStep <= n - i) {
                for (size_t j = 0; j < k; j += kStep)
                    std::memcpy(op + j, src + i + j, kStep);
            } else {
                std::memcpy(op, src + i, k);
            }
            op += k;
            i += k;
        } else if (h != -128) {
            if (i >= n)
                break;
            const uint8_t b = src[i++];
            const size_t k = std::min(size_t(1 - h), size_t(end - op));
            if (k + kStep <= size_t(end - op)) {
                for (size_t j = 0; j < k; j += kStep)
                    std::memset(op + j, b, kStep);
            } else {
                std::memset(op, b, k);
            }
            op += k;
        }
    }
    std::memset(op, 0, std::min(kStep, size_t(end - op)));
    return size_t(op - out);
}

// Decodes strips first .. first + count - 1 into place rows [0, height) with rps rows a strip
// (0: each strip goes on where the one before ended); LZW strips with the predictor of step bytes
// (0: none).
int32_t strips(const TiffFile& f, const INT_FORMAT& intf, const StripList& sl, uint32_t firstStrip,
               uint32_t count, uint32_t rps, uint32_t height, uint32_t fileRow, Placer& pl, LzwDecoder& lzwd,
               uint32_t step)
{
    uint32_t next = 0;
    std::vector<uint8_t> buf;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t i = firstStrip + j;
        const uint64_t first = rps ? uint64_t(j) * rps : next;
        if (first >= height)
            break;
        const uint32_t end = rps ? uint32_t(std::min<uint64_t>(first + rps, height)) : height;
        const uint32_t off = sl.off[i];
        if (off > f.size)
            return kInvalid;
        uint64_t bytes = sl.bytes[i];
        if (!intf.stp.byteCounts || bytes == 0) {
            // Without a count, a strip runs to its rows' end, or for compressed data to the file's.
            bytes = f.size - off;
            if (intf.compression <= 1)
                bytes = std::min<uint64_t>(bytes, uint64_t(end - first) * fileRow);
        } else if (!f.has(off, bytes)) {
            return kInvalid;
        }
        pl.start(uint32_t(first), end);
        const uint8_t* p = f.data + off;
        switch (intf.compression) {
        case 5: {
            // Rows the placer would only copy are decoded where they belong; others a strip at a
            // time into buf, which the placer's row loop takes.
            const size_t want = size_t(end - first) * fileRow;
            uint8_t* to = pl.direct();
            if (!to) {
                if (buf.size() < want)
                    buf.resize(want);
                to = buf.data();
            }
            const int64_t got = lzwd.run(p, size_t(bytes), to, want);
            if (got < 0)
                return kInvalid;
            size_t n = size_t(got);
            if (step) {
                // A row cut short is predicted whole: its missing bytes count as 0.
                const size_t whole = (n + fileRow - 1) / fileRow * fileRow;
                if (to == buf.data())
                    std::fill(buf.begin() + ptrdiff_t(n), buf.begin() + ptrdiff_t(whole), uint8_t(0));
                n = whole;
            }
            if (to != buf.data()) {
                predict(to, fileRow, step ? n / fileRow : 0, step);
                pl.advance(n);
                break;
            }
            // A row at a time, while the predictor's row is at hand for the placer.
            for (size_t at = 0; at < n; at += fileRow) {
                const size_t k = std::min<size_t>(fileRow, n - at);
                predict(to + at, k, step ? 1 : 0, step);
                pl.put_span(to + at, k);
            }
            break;
        }
        case 32773:
            if (uint8_t* to = pl.direct())
                pl.advance(unpack_into(p, size_t(bytes), to, size_t(end - first) * fileRow));
            else
                ras::packbits_decode(p, size_t(bytes), pl);
            break;
        default: pl.put_span(p, size_t(bytes)); break;
        }
        next = pl.next_row();
    }
    return 0;
}

// The predictor's step in file bytes for LZW strips of 8-bit samples, pixels of spp samples; 0
// without it.
uint32_t predictor_step(const INT_FORMAT& intf, uint32_t spp)
{
    return intf.compression == 5 && intf.predictor == 2 ? spp : 0;
}

// What every decoder of a picture works with.
struct Job {
    const TiffFile& f;
    const INT_FORMAT& intf;
    const Geometry& g;
    const StripList& sl;
    uint8_t* pdst;
    uint32_t rps;  // 0: no RowsPerStrip
    LzwDecoder lzwd;
};

// Modified Huffman strips; without RowsPerStrip the rows are shared out evenly, a single strip
// taking them all.
int32_t convCCITT(Job& j)
{
    const uint32_t w = j.intf.width, h = j.intf.height, n = j.intf.stp.stpOffcount;
    const uint32_t per = j.rps ? j.rps : (n == 1 ? h : std::max(1u, h / n));
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t first = uint64_t(i) * per;
        if (first >= h)
            break;
        const uint32_t rows = uint32_t(std::min<uint64_t>(per, h - first));
        const uint32_t off = j.sl.off[i];
        uint64_t bytes = j.sl.bytes[i];
        if (off > j.f.size || (bytes && !j.f.has(off, bytes)))
            return kInvalid;
        if (!bytes)
            bytes = j.f.size - off;
        if (ccitt_decode(j.f.data + off, size_t(bytes), w, rows, j.pdst + first * j.g.byteWidth) < 0)
            return kInvalid;
    }
    return 0;
}

// Planar colour: each plane is a grey picture of its own, in any compression; the pixels are
// gathered from them.
int32_t convPlanes(Job& j)
{
    const uint32_t w = j.intf.width, h = j.intf.height, n = j.intf.stp.stpOffcount;
    const uint32_t spp = j.intf.samplesprpixel;
    const bool cmyk = j.intf.clrdef == 5;
    const uint32_t per = j.rps ? (h + j.rps - 1) / j.rps : std::max(1u, n / spp);
    std::vector<uint8_t> plane(size_t(w) * h);
    for (uint32_t p = 0; p < (cmyk ? 4u : 3u) && uint64_t(p) * per < n; ++p) {
        std::fill(plane.begin(), plane.end(), 0);
        Placer pl(plane.data(), w, w, Placer::Mode::Copy);
        const uint32_t count = std::min<uint32_t>(per, n - p * per);
        if (int32_t r = strips(j.f, j.intf, j.sl, p * per, count, j.rps, h, w, pl, j.lzwd, predictor_step(j.intf, 1)))
            return r;
        const uint32_t at = cmyk ? p : p + 1;
        for (size_t k = 0; k < plane.size(); ++k)
            j.pdst[4 * k + at] = plane[k];
    }
    return 0;
}

// Chunky pixels, the decoders differing only in how a strip's bytes come: as they stand (the
// uncompressed and CMYK strips), as PackBits packets or as LZW codes (also CMYK), then the
// predictor.
int32_t convChunky(Job& j)
{
    const INT_FORMAT& intf = j.intf;
    const Geometry& g = j.g;
    const bool cmyk = intf.clrdef == 5;
    const Placer::Mode mode = g.sample == 4                                ? Placer::Mode::Nibbles
                              : g.bits == 32 || intf.samplesprpixel > 1 ? Placer::Mode::Samples
                                                                         : Placer::Mode::Copy;
    Placer pl(j.pdst, g.byteWidth, g.fileRow, mode);
    pl.samples(intf.samplesprpixel, cmyk ? 4 : intf.clrdef == 2 ? 3 : 1, intf.clrdef == 2, intf.clrdef <= 1);
    return strips(j.f, intf, j.sl, 0, intf.stp.stpOffcount, j.rps, intf.height, g.fileRow, pl, j.lzwd,
                  g.sample == 8 ? predictor_step(intf, intf.samplesprpixel) : 0);
}

}  // namespace

int32_t build_stplist(const TiffFile& f, const INT_FORMAT& intf, StripList* list)
{
    const STRIP& s = intf.stp;
    if (s.stpOffcount == 0 || s.stpOffcount > f.size)
        return kInvalid;
    int32_t r = read_array(f, s.stpOffset, s.stpOfftype, s.stpOffcount, &list->off);
    if (r == 0 && s.byteCounts)
        r = read_array(f, s.stpByteOffset, s.stpByteOfftype, s.stpOffcount, &list->bytes);
    else
        list->bytes.assign(s.stpOffcount, 0);
    return r;
}

uint64_t lzw_can_fill(uint64_t n)
{
    constexpr uint64_t kLongest = 4095 - 256;  // the string of the last code of a full table
    const uint64_t codes = n * 8 / 9;            // codes are never narrower than 9 bits
    if (codes <= kLongest)
        return codes * (codes + 1) / 2;
    return kLongest * (kLongest + 1) / 2 + (codes - kLongest) * kLongest;
}

int32_t strips_fit(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g)
{
    StripList sl;
    if (build_stplist(f, intf, &sl) != 0)
        return kInvalid;
    const uint32_t w = intf.width, h = intf.height, n = intf.stp.stpOffcount;
    const uint32_t rps = intf.stp.rowsPrStp ? std::min(intf.stp.rowsPrStp, h) : 0;
    const uint16_t comp = intf.compression;
    // The most decoded bytes strip i can give, as the decoders take its bytes; -1 for a strip
    // outside the file.
    auto can_fill = [&](uint32_t i) -> int64_t {
        const uint32_t off = sl.off[i];
        uint64_t bytes = sl.bytes[i];
        if (off > f.size || (intf.stp.byteCounts && bytes && !f.has(off, bytes)))
            return -1;
        if (!intf.stp.byteCounts || bytes == 0)
            bytes = f.size - off;
        switch (comp) {
        case 5: return int64_t(std::min<uint64_t>(lzw_can_fill(bytes), INT64_MAX));
        case 32773: return int64_t(ras::packbits_can_fill(bytes));
        default: return int64_t(bytes);
        }
    };
    // Strip i holds rows rows of rowData bytes. A Modified Huffman row starts on a byte and no
    // code covers more than 2560 pixels in 12 bits: a row takes at least width / 1707 bytes.
    auto holds = [&](uint32_t i, uint64_t rows, uint64_t rowData) {
        const int64_t cap = can_fill(i);
        if (cap < 0)
            return false;
        if (comp == 2)
            return rows * std::max<uint64_t>(1, w / 1707) <= uint64_t(cap);
        return rows * rowData <= uint64_t(cap);
    };
    // Strips without RowsPerStrip go on where the one before ended: together they must hold the
    // rows.
    auto hold_together = [&](uint32_t first, uint32_t count, uint64_t rowData) {
        uint64_t total = 0;
        for (uint32_t i = first; i < first + count; ++i) {
            const int64_t cap = can_fill(i);
            if (cap < 0)
                return false;
            total += uint64_t(cap);
            if (total >= uint64_t(h) * rowData)
                return true;
        }
        return false;
    };
    const uint64_t perRps = rps ? (uint64_t(h) + rps - 1) / rps : 0;  // strips of a plane
    if (comp == 2) {
        const uint32_t per = rps ? rps : (n == 1 ? h : std::max(1u, h / n));
        if (rps && n < perRps)
            return kInvalid;
        for (uint32_t i = 0; i < n && uint64_t(i) * per < h; ++i)
            if (!holds(i, std::min<uint64_t>(per, h - uint64_t(i) * per), 0))
                return kInvalid;
        return 0;
    }
    const bool planar = intf.planar && intf.samplesprpixel > 1 && g.bits == 32;
    const uint32_t planes = planar ? (intf.clrdef == 5 ? 4 : 3) : 1;
    const uint64_t rowData = planar ? w : g.fileRow;
    if (!rps) {
        const uint32_t per = planar ? std::max(1u, n / intf.samplesprpixel) : n;
        if (uint64_t(planes - 1) * per >= n)
            return kInvalid;
        for (uint32_t p = 0; p < planes; ++p)
            if (!hold_together(p * per, std::min(per, n - p * per), rowData))
                return kInvalid;
        return 0;
    }
    if (n < perRps * planes)
        return kInvalid;
    for (uint32_t p = 0; p < planes; ++p)
        for (uint64_t k = 0; k < perRps; ++k)
            if (!holds(uint32_t(p * perRps + k), std::min<uint64_t>(rps, h - k * rps), rowData))
                return kInvalid;
    return 0;
}

int32_t decode(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g, uint8_t* pdst,
               const std::function<void(int16_t)>& phase)
{
    StripList sl;
    int32_t r = build_stplist(f, intf, &sl);
    if (r)
        return r;
    if (phase)
        phase(9);
    const uint32_t w = intf.width, h = intf.height;
    const bool cmyk = intf.clrdef == 5;
    Job job{f, intf, g, sl, pdst, intf.stp.rowsPrStp ? std::min(intf.stp.rowsPrStp, h) : 0, {}};
    if (intf.compression == 2)
        r = convCCITT(job);
    else if (intf.planar && intf.samplesprpixel > 1 && g.bits == 32)
        r = convPlanes(job);
    else
        r = convChunky(job);
    if (r)
        return r;

    // WhiteIsZero, and Modified Huffman whose codes set black bits, become 1 = white.
    const bool invert = intf.clrdef == 0 || (intf.clrdef == 1 && intf.compression == 2);
    if ((cmyk || invert) && phase)
        phase(10);
    if (cmyk) {
        for (size_t k = 0; k < size_t(w) * h; ++k) {
            uint8_t* px = pdst + 4 * k;
            const uint8_t c = px[0], m = px[1], y = px[2], kk = px[3];
            px[0] = uint8_t(~kk);
            px[1] = uint8_t(~c);
            px[2] = uint8_t(~y);
            px[3] = uint8_t(~m);
        }
    }
    ras::spread_rows(pdst, g.byteWidth, g.alignWidth, h);
    if (invert) {
        // The count in a local: a byte store could be the geometry's as far as the compiler knows.
        const size_t total = size_t(g.alignWidth) * h;
        for (size_t k = 0; k < total; ++k)
            pdst[k] = uint8_t(~pdst[k]);
    }
    return 0;
}

}  // namespace vxtiff
