// One scan of a SANE device turned into a packed DIB.

#include "sanedib.h"

#include <cstring>

#include "vxwin.h"

namespace twain {

namespace {

// Copies bytes instead of storing through a cast pointer, so the offset needs no alignment. The
// caller must leave 4 bytes from it inside the vector.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

}  // namespace

std::vector<uint8_t> dib_from_scan(const SANE_Parameters& p, const std::vector<uint8_t>& raw)
{
    const bool grey = p.format == SANE_FRAME_GRAY;
    if ((!grey && p.format != SANE_FRAME_RGB) || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return {};
    if (!(p.depth == 8 || p.depth == 16 || (grey && p.depth == 1)))
        return {};
    const size_t width = size_t(p.pixels_per_line);
    const size_t in_line = size_t(p.bytes_per_line);
    // Rows are counted from the bytes that arrived, since p.lines may be -1 for an unknown height.
    // A partial last row is dropped.
    const size_t rows = raw.size() / in_line;
    const size_t channels = grey ? 1 : 3;
    // A line may be padded but must hold all its pixels: 3 RGB pixels of 8 bits need 9 bytes, so a
    // line of 6 is refused. This keeps the reads below inside their row.
    if (rows == 0 || (p.depth == 1 ? (width + 7) / 8 : width * channels * (p.depth / 8)) > in_line)
        return {};
    const int bits = p.depth == 1 ? 1 : grey ? 8 : 24;
    // DIB rows are padded to 4 bytes: 78 pixels of 24 bits give (1872 + 31) / 32 * 4 = 236. The
    // zero fill below also clears that padding.
    const size_t stride = (width * size_t(bits) + 31) / 32 * 4;
    const size_t colours = bits == 1 ? 2 : bits == 8 ? 256 : 0;
    const size_t head = sizeof(BITMAPINFOHEADER) + 4 * colours;
    std::vector<uint8_t> dib(head + stride * rows, 0);
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = LONG(width);
    bi.biHeight = LONG(rows);
    bi.biPlanes = 1;
    bi.biBitCount = WORD(bits);
    bi.biCompression = BI_RGB;
    bi.biSizeImage = DWORD(stride * rows);
    bi.biClrUsed = DWORD(colours);
    std::memcpy(dib.data(), &bi, sizeof bi);
    for (size_t i = 0; i < colours; ++i) {
        // Line art: a set bit is black.
        const uint8_t v = bits == 1 ? uint8_t(i ? 0 : 255) : uint8_t(i);
        put32(dib, sizeof bi + 4 * i, uint32_t(v) | uint32_t(v) << 8 | uint32_t(v) << 16);
    }
    const size_t step = p.depth == 16 ? 2 : 1;
    for (size_t r = 0; r < rows; ++r) {
        const uint8_t* in = raw.data() + r * in_line;
        // A positive biHeight means bottom-up rows, so the first scanned row is written last.
        uint8_t* out = dib.data() + head + (rows - 1 - r) * stride;
        if (bits == 1) {
            std::memcpy(out, in, (width + 7) / 8);
            continue;
        }
        for (size_t x = 0; x < width; ++x) {
            for (size_t c = 0; c < channels; ++c) {
                const uint8_t* s = in + (x * channels + c) * step;
                uint16_t v = s[0];
                if (step == 2) {
                    uint16_t w;
                    std::memcpy(&w, s, 2);  // host byte order
                    // Keeps the high byte of the sample: 0x1234 becomes 0x12.
                    v = uint16_t(w >> 8);
                }
                // DIB colour pixels are blue, green, red.
                out[x * channels + (channels - 1 - c)] = uint8_t(v);
            }
        }
    }
    return dib;
}

SANE_Status scan(SANE_Handle h, std::vector<uint8_t>* dib)
{
    SANE_Status s = sane_start(h);
    SANE_Parameters p{};
    // Asked after sane_start, when the parameters are those of the running scan and no longer an
    // estimate.
    if (s == SANE_STATUS_GOOD)
        s = sane_get_parameters(h, &p);
    std::vector<uint8_t> raw;
    if (s == SANE_STATUS_GOOD && p.lines > 0 && p.bytes_per_line > 0)
        raw.reserve(size_t(p.lines) * size_t(p.bytes_per_line));
    SANE_Byte buf[32768];
    // A complete scan leaves this loop with SANE_STATUS_EOF; other statuses are returned as
    // errors, with *dib untouched.
    while (s == SANE_STATUS_GOOD) {
        SANE_Int n = 0;
        s = sane_read(h, buf, sizeof buf, &n);
        if (s == SANE_STATUS_GOOD)
            raw.insert(raw.end(), buf, buf + n);
    }
    // Reached on failure as well, and its call leaves s alone, so the status that ended the scan
    // is still the one judged below.
    sane_cancel(h);
    if (s != SANE_STATUS_EOF)
        return s;
    if (!p.last_frame)
        return SANE_STATUS_UNSUPPORTED;  // colour in three passes
    *dib = dib_from_scan(p, raw);
    return dib->empty() ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

}  // namespace twain
