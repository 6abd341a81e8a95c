// Filter arithmetic over rasters in memory.

#include "fltcore.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace fltcore {

namespace {

// Truncated toward zero and clamped to a byte.
inline uint8_t clamp_trunc(double v)
{
    // Both ends are tested before the cast, because converting a double outside 0..255 to uint8_t
    // is undefined: 254.9 gives 254, 300.0 gives 255, -3.2 gives 0.
    if (v < 1.0)
        return 0;  // every value that truncates to 0 or below
    if (v >= 255.0)
        return 255;
    return uint8_t(v);
}

inline uint8_t clamp_int(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(v); }

// The bytes of a pixel a filter changes: the one grey byte, or red, green and blue.
struct Channels {
    uint32_t bpp, first, count;
};
// An esize other than 3 is treated as one grey byte, so fits() is where other element sizes are
// turned away. In a colour pixel the count starts at byte 1, and byte 0 is neither read nor
// written by the kernels.
inline Channels channels(uint8_t esize) { return esize == 3 ? Channels{4, 1, 3} : Channels{1, 0, 1}; }

// Room for n rows, or an empty vector when memory is short.
std::vector<uint8_t> rows_of(uint32_t n, uint32_t stride)
{
    // Callers take an empty vector as "no memory" and return -4 before they have changed a pixel.
    std::vector<uint8_t> v;
    try {
        v.resize(size_t{n} * stride);
    } catch (const std::bad_alloc&) {
        v.clear();
    }
    return v;
}

inline uint32_t get_le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void put_le32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

uint32_t row_stride(uint32_t width, uint8_t esize)
{
    // A grey row of 5 pixels takes (5 + 3) / 4 * 4 = 8 bytes; a colour row is a multiple of 4
    // already.
    return esize == 3 ? width * 4 : (width + 3) / 4 * 4;
}

bool fits(const Raster& r, uint64_t size)
{
    // The products are formed in 64 bits, so a huge width or height cannot wrap round and pass as
    // a small size.
    return (r.esize == 1 || r.esize == 3) && uint64_t{r.stride} >= uint64_t{r.width} * channels(r.esize).bpp &&
           uint64_t{r.stride} * r.height <= size;
}

void fit_preview(uint32_t bw, uint32_t bh, uint32_t w, uint32_t h, uint32_t* pw, uint32_t* ph)
{
    *pw = *ph = 0;
    if (w == 0 || h == 0 || bw == 0 || bh == 0)
        return;
    // 640 x 480 in a 100 x 100 box: r = 1.333, full width needs 75 rows, which fit, so the result
    // is 100 x 75. 480 x 640: r = 0.75, full width would need 133 rows, so the height is fixed at
    // 100 and the width becomes 75.
    const double r = double(w) / double(h);
    uint32_t fw = bw, fh = 0;
    if (std::floor(bw / r + 0.5) > bh) {
        fw = uint32_t(bh * r + 0.5);
        fh = bh;
    } else {
        fh = uint32_t(bw / r + 0.5);
    }
    // A very flat or narrow picture can round to 0 on one side: 1000 x 1 in a box 100 wide gives a
    // height of 0. Both results then stay 0.
    if (fw && fh) {
        *pw = fw;
        *ph = fh;
    }
}

int32_t convolve5(const Raster& r, const int16_t mat[25], int32_t divid, int32_t add, Progress p, void* ctx)
{
    if (r.width < 5 || r.height < 5)
        return 0;
    std::vector<uint8_t> buf = rows_of(5, r.stride);
    if (buf.empty())
        return -4;
    // Only the taps that count: most matrices are sparse.
    struct Tap {
        // Row 0..4 of the window, the byte offset of the tap's column from the window's left edge,
        // and the weight.
        uint32_t row;
        uint32_t off;
        int32_t w;
    };
    Tap taps[25];
    int n = 0;
    const Channels ch = channels(r.esize);
    for (uint32_t i = 0; i < 25; ++i)
        if (mat[i])
            taps[n++] = Tap{i / 5, i % 5 * ch.bpp, mat[i]};
    const double d = divid ? divid : 1;
    for (uint32_t k = 0; k < 5; ++k)
        std::memcpy(buf.data() + size_t{k} * r.stride, r.data + size_t{k} * r.stride, r.stride);
    // The buffer is a ring: raster row j sits in slot j mod 5.
    for (uint32_t y = 2; y + 2 < r.height; ++y) {
        if (p)
            p(ctx, y);
        const uint8_t* rows[5];
        for (uint32_t k = 0; k < 5; ++k)
            rows[k] = buf.data() + size_t{(y - 2 + k) % 5} * r.stride;
        uint8_t* out = r.data + size_t{y} * r.stride;
        for (uint32_t x = 2; x + 2 < r.width; ++x) {
            const uint32_t at = (x - 2) * ch.bpp;
            for (uint32_t c = ch.first; c < ch.first + ch.count; ++c) {
                // 32 bits are enough: 25 taps of at most 32768 x 255 add up to 208,896,000.
                int32_t s = 0;
                for (int t = 0; t < n; ++t)
                    s += taps[t].w * rows[taps[t].row][at + taps[t].off + c];
                // The bias is added before the cut, so a sum of 10 with divider 4 and bias 1 gives
                // 3.5 and is stored as 3.
                out[x * ch.bpp + c] = clamp_trunc(double(s) / d + add);
            }
        }
        // Row y + 3 replaces row y - 2, which the next window no longer needs; both map to the
        // same slot (for y = 2, row 5 goes into slot 0). It is still unfiltered, since only rows
        // up to y have been written.
        if (y + 3 < r.height)
            std::memcpy(buf.data() + size_t{(y + 3) % 5} * r.stride, r.data + size_t{y + 3} * r.stride, r.stride);
    }
    return 0;
}

int32_t centre_weight(int32_t perc1000, bool effect)
{
    // perc1000 must not be 0; percent3 returns before it gets here with one. Sharpen at 20 % gives
    // 7 + 100 / 20 = 12, effect at 50 % gives 7 - 2 = 5.
    const double p = double(perc1000) / 1000.0;
    return int32_t(effect ? 7.0 - 100.0 / p : 7.0 + 100.0 / p);
}

uint8_t weighted_pixel(int32_t W, int32_t c, int32_t N)
{
    // The weights add up to W - 8, so dividing by that keeps flat areas as they are. With W = 12
    // and neighbours of 100 each (N = 800), a centre of 100 gives 400 / 4 = 100 and a centre of
    // 120 gives 640 / 4 = 160.
    const int64_t num = int64_t{W} * c - N;
    if (W == 8)
        return num > 0 ? 255 : num < 0 ? 0 : uint8_t(c);
    const double f = 1.0 / double(W - 8);
    return clamp_trunc(double(num) * f);
}

int32_t percent3(const Raster& r, int32_t perc1000, bool effect, Progress p, void* ctx)
{
    if (perc1000 == 0 || r.width < 3 || r.height < 3)
        return 0;
    const int32_t W = centre_weight(perc1000, effect);
    const Channels ch = channels(r.esize);
    const size_t s = r.stride;
    std::vector<uint8_t> buf;
    if (!effect) {
        buf = rows_of(3, r.stride);
        if (buf.empty())
            return -4;
        std::memcpy(buf.data(), r.data, 3 * s);
    }
    for (uint32_t y = 1; y + 1 < r.height; ++y) {
        if (p)
            p(ctx, y);
        // For effect the three pointers lead into the raster itself, so results feed into later
        // pixels. For sharpen they lead into the ring, where raster row j sits in slot j mod 3.
        const uint8_t* up = effect ? r.data + (y - 1) * s : buf.data() + size_t{(y - 1) % 3} * s;
        const uint8_t* mid = effect ? r.data + y * s : buf.data() + size_t{y % 3} * s;
        const uint8_t* down = effect ? r.data + (y + 1) * s : buf.data() + size_t{(y + 1) % 3} * s;
        uint8_t* out = r.data + y * s;
        for (uint32_t x = 1; x + 1 < r.width; ++x) {
            const uint32_t l = (x - 1) * ch.bpp, m = x * ch.bpp, rt = (x + 1) * ch.bpp;
            uint8_t v[3];
            for (uint32_t c = 0; c < ch.count; ++c) {
                const uint32_t k = ch.first + c;
                const int32_t N = up[l + k] + up[m + k] + up[rt + k] + mid[l + k] + mid[rt + k] + down[l + k] +
                                  down[m + k] + down[rt + k];
                v[c] = weighted_pixel(W, mid[m + k], N);
            }
            for (uint32_t c = 0; c < ch.count; ++c)
                out[m + ch.first + c] = v[c];
        }
        if (!effect && y + 2 < r.height)
            std::memcpy(buf.data() + size_t{(y + 2) % 3} * s, r.data + size_t{y + 2} * s, s);
    }
    return 0;
}

void build_matrix(int32_t m[9], int16_t direction, int32_t depth)
{
    for (int i = 0; i < 9; ++i)
        m[i] = 0;
    if (direction < 0 || direction > 7)
        return;
    // Cell 4, the centre, is skipped: directions 0..3 are cells 0..3 and 4..7 are cells 5..8.
    // Direction 6 with depth 2 puts 2 in cell 7 and -2 in cell 1.
    const int k = direction < 4 ? direction : direction + 1;
    m[k] = depth;
    m[8 - k] = -depth;
}

int32_t emboss3(const Raster& r, const int32_t m[9], uint8_t* rows, Progress p, void* ctx)
{
    if (r.esize != 1 || r.width < 3 || r.height < 3)
        return 0;
    std::vector<uint8_t> own;
    if (!rows) {
        own = rows_of(3, r.stride);
        if (own.empty())
            return -4;
        rows = own.data();
    }
    const size_t s = r.stride;
    std::memcpy(rows, r.data, 3 * s);
    for (uint32_t y = 1; y + 1 < r.height; ++y) {
        if (p)
            p(ctx, y);
        const uint8_t* w[3] = {rows + size_t{(y - 1) % 3} * s, rows + size_t{y % 3} * s, rows + size_t{(y + 1) % 3} * s};
        uint8_t* out = r.data + y * s;
        for (uint32_t x = 1; x + 1 < r.width; ++x) {
            // The two weights of a build_matrix matrix cancel out, so flat areas become 128. With
            // direction 1 and depth 1, a pixel of 200 above and 100 below gives 128 + 200 - 100 =
            // 228. An all-zero matrix turns every inner pixel into 128.
            int64_t sum = 128;
            for (int i = 0; i < 3; ++i)
                sum += int64_t{m[3 * i]} * w[i][x - 1] + int64_t{m[3 * i + 1]} * w[i][x] + int64_t{m[3 * i + 2]} * w[i][x + 1];
            out[x] = clamp_int(sum);
        }
        if (y + 2 < r.height)
            std::memcpy(rows + size_t{(y + 2) % 3} * s, r.data + size_t{y + 2} * s, s);
    }
    return 0;
}

int32_t parse_gen(const uint8_t* bytes, size_t size, GNLST* rec)
{
    if (size < kGenSize)
        return kGenShort;
    if (get_le32(bytes) != kGenId)
        return kGenWrongId;
    rec->id = kGenId;
    rec->add = int32_t(get_le32(bytes + 4));
    rec->divid = int32_t(get_le32(bytes + 8));
    // The values start at byte 12 and end at byte 61. The bytes are joined unsigned and then cast,
    // so FF FF is read as -1.
    for (int i = 0; i < 25; ++i)
        rec->matrix[i] = int16_t(uint16_t(bytes[12 + 2 * i] | bytes[13 + 2 * i] << 8));
    return 0;
}

void pack_gen(const GNLST& rec, uint8_t out[kGenSize])
{
    // Clears the two padding bytes at the end, which no line below writes. The id written is the
    // constant, whatever rec.id holds.
    std::memset(out, 0, kGenSize);
    put_le32(out, kGenId);
    put_le32(out + 4, uint32_t(rec.add));
    put_le32(out + 8, uint32_t(rec.divid));
    for (int i = 0; i < 25; ++i) {
        out[12 + 2 * i] = uint8_t(uint16_t(rec.matrix[i]));
        out[13 + 2 * i] = uint8_t(uint16_t(rec.matrix[i]) >> 8);
    }
}

}  // namespace fltcore
