// The rotation engine: every destination pixel inside the turned picture is mapped back into the
// source through the inverse matrix in 16.16 fixed point and takes the nearest source pixel or
// a blend of the four around it. Values are blended as ink (the complement of what is stored),
// so that positions outside the source, which bring no ink, fade towards paper.

#include "turn.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mstart.h"
#include "picparts.h"
#include "rasdrv.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/types.h"

uint8_t fill_byte = 0xFF;
bool turn_exact_copies = true;

namespace {

constexpr int32_t kNoMemory = -4;
constexpr int32_t kDamaged = -25;
constexpr uint8_t kPaperSstat = 0;

// Set while turn_picture makes the raster of a right-angle turn: its fill is left to the kernel,
// which writes it only where the copy does not reach, so that no byte is written twice.
bool fill_later = false;
// The destination frame whose raster still lacks its fill, 0 none.
int32_t unfilled = 0;

// The status fields of the running turn, for the kernels' meter.
ras::Status* status = nullptr;
// The uncompressed copy of a compressed source part while it is turned.
int32_t uncompressed = 0;

// A raster part locked for one kernel, released on every way out.
class Locked {
public:
    Locked() = default;
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    ~Locked() { release(); }
    int32_t open(int32_t h, bool write)
    {
        void* a = nullptr;
        uint32_t size = 0;
        const int32_t r = write ? emm_write(h, &a, &size) : emm_read(h, &a, &size);
        if (r < 0)
            return r;
        h_ = h;
        write_ = write;
        p_ = static_cast<uint8_t*>(a);
        size_ = size;
        return 0;
    }
    int32_t release()
    {
        if (!h_)
            return 0;
        const int32_t r = write_ ? emm_ewrite(h_) : emm_eread(h_);
        h_ = 0;
        return r;
    }
    uint8_t* rows() const { return p_ + sizeof(BMP); }
    uint32_t bytes() const { return size_ < sizeof(BMP) ? 0 : size_ - uint32_t(sizeof(BMP)); }

private:
    int32_t h_ = 0;
    bool write_ = false;
    uint8_t* p_ = nullptr;
    uint32_t size_ = 0;
};

// One picture as a kernel reads or writes it.
struct Pic {
    int32_t hbmh = 0, hbmp = 0, hlut = 0, hltlt = 0;
    uint32_t w = 0, h = 0, sw = 0;
    uint8_t esize = 0, sstat = 0;
};

int32_t read_pic(int32_t hfrh, Pic& p)
{
    return get_bitmap_info(hfrh, &p.hbmh, &p.hbmp, &p.w, &p.h, &p.esize, &p.sstat, &p.hlut, &p.hltlt, &p.sw);
}

// The rows of a part, checked to hold what its size promises.
int32_t lock_rows(Locked& l, const Pic& p, bool write)
{
    int32_t r = l.open(p.hbmp, write);
    if (r >= 0 && uint64_t{p.sw} * p.h > l.bytes())
        r = kDamaged;
    return r;
}

// The colour a 1- or 8-bit source pixel value stands for, after the picture's colour table and
// tone tables, as ink {0, r, g, b}; every value has its entry.
int32_t colour_inks(const Pic& p, uint8_t (*ink)[4])
{
    const uint32_t n = p.esize == 0 ? 2 : 256;
    for (uint32_t v = 0; v < n; ++v) {
        const uint8_t grey = p.esize == 0 ? (v ? 255 : 0) : uint8_t(v);
        ink[v][0] = 0;
        ink[v][1] = ink[v][2] = ink[v][3] = grey;
    }
    if (p.hlut) {
        uint32_t size = 0;
        int32_t r = emm_size(p.hlut, &size);
        const uint32_t have = size < sizeof(TLT) ? 0 : (size - uint32_t(sizeof(TLT))) / 4;
        std::vector<uint8_t> lut(size_t{std::min(have, n)} * 4);
        if (r >= 0 && !lut.empty())
            r = emm_get(p.hlut, sizeof(TLT), uint32_t(lut.size()), lut.data());
        if (r < 0)
            return r;
        for (uint32_t v = 0; v < lut.size() / 4; ++v)
            for (int c = 1; c < 4; ++c)
                ink[v][c] = lut[v * 4 + uint32_t(c)];
    }
    if (p.hltlt) {
        uint32_t nt = 0;
        int32_t r = dsm_lstnum(p.hltlt, &nt);
        for (uint32_t t = 0; r >= 0 && t < std::min<uint32_t>(nt, 3); ++t) {
            int32_t ht = 0;
            uint8_t tab[256];
            uint32_t size = 0;
            if ((r = dsm_lstsub(p.hltlt, t, &ht)) < 0 || (r = emm_size(ht, &size)) < 0)
                break;
            if (size < sizeof(TLT) + sizeof tab)
                continue;
            if ((r = emm_get(ht, sizeof(TLT), sizeof tab, tab)) < 0)
                break;
            for (uint32_t v = 0; v < n; ++v)
                ink[v][t + 1] = tab[ink[v][t + 1]];
        }
        if (r < 0)
            return r;
    }
    for (uint32_t v = 0; v < n; ++v)
        for (int c = 1; c < 4; ++c)
            ink[v][c] = uint8_t(255 - ink[v][c]);
    return 0;
}

inline bool bit_at(const uint8_t* rows, uint32_t sw, uint32_t x, uint32_t y)
{
    return (rows[size_t{y} * sw + (x >> 3)] & (0x80u >> (x & 7))) != 0;
}

// The blend of the four source pixels around (nx, ny) + (xr, yr) / 65536, C channels of ink
// from ink(x, y, out); those outside the source bring none. Stored values are written to out,
// unless no neighbour lies inside: such a pixel keeps the fill. False then.
template <int C, class Ink>
inline bool blend(const Pic& s, int64_t nx, int64_t ny, uint16_t xr, uint16_t yr, Ink ink, uint8_t* out)
{
    uint64_t sum[C] = {};
    bool any = false;
    const uint32_t wx[2] = {0xFFFFu - xr, xr}, wy[2] = {0xFFFFu - yr, yr};
    for (int dy = 0; dy < 2; ++dy) {
        const int64_t y = ny + dy;
        if (y < 0 || y >= int64_t{s.h})
            continue;
        for (int dx = 0; dx < 2; ++dx) {
            const int64_t x = nx + dx;
            const uint32_t w = wx[dx] * wy[dy];
            if (x < 0 || x >= int64_t{s.w})
                continue;
            any = true;
            if (!w)
                continue;
            uint8_t v[4];
            ink(uint32_t(x), uint32_t(y), v);
            for (int c = 0; c < C; ++c)
                sum[c] += uint64_t{w} * v[c];
        }
    }
    if (!any)
        return false;
    for (int c = 0; c < C; ++c) {
        const uint32_t r = uint32_t(sum[c] >> 32) + uint32_t((sum[c] >> 31) & 1);
        out[c] = uint8_t(255 - (r & 0xFF));
    }
    return true;
}

// Destination columns [j0, j1) of rows [i0, i1), already copied whole.
struct Block {
    uint32_t j0 = 0, j1 = 0, i0 = 0, i1 = 0;
    bool empty() const { return j0 >= j1 || i0 >= i1; }
};

// Every destination pixel of the row extents outside done, row by row with the abort test and
// the meter: px(column, row, X, Y) with the 16.16 source position.
template <class Px>
int32_t walk(const CLR& nbmp, const LINEDEF* ld, const int32_t* rtm, const Block& done, Px px)
{
    int32_t shown = -1;
    if (nbmp.w == 0)
        return 0;
    for (uint32_t i = 0; i < nbmp.h; ++i) {
        usi_mset(-1);
        if (const int32_t r = check_abort(); r < 0)
            return r;
        const LINEDEF& l = ld[i];
        if (l.xa != LINEDEF_NOSTART && l.xa <= l.xe) {
            const int64_t y = int64_t{nbmp.y} + i;
            // Columns [from, to] of the row.
            auto span = [&](uint32_t from, uint32_t to) {
                int64_t X = int64_t{rtm[0]} * (int64_t{nbmp.x} + from) + int64_t{rtm[1]} * y;
                int64_t Y = int64_t{rtm[2]} * (int64_t{nbmp.x} + from) + int64_t{rtm[3]} * y;
                for (uint32_t j = from; j <= to; ++j, X += rtm[0], Y += rtm[2])
                    px(j, i, X, Y);
            };
            const uint32_t last = std::min<uint32_t>(l.xe, nbmp.w - 1);
            if (done.empty() || i < done.i0 || i >= done.i1) {
                span(l.xa, last);
            } else {
                if (l.xa < done.j0)
                    span(l.xa, std::min(last, done.j0 - 1));
                if (done.j1 <= last)
                    span(std::max(l.xa, done.j1), last);
            }
        }
        const int32_t pct = mca_qmul(int32_t(i), 100, int32_t(nbmp.h));
        if (status && pct != shown) {
            shown = pct;
            if (const int32_t r = status->meter(pct); r < 0)
                return r;
        }
    }
    return 0;
}

inline int64_t whole(int64_t v) { return v >> 16; }  // floor, also below 0
inline uint16_t frac(int64_t v) { return uint16_t(v & 0xFFFF); }

// Destination t in [0, n) whose source coordinate base + step t lies in [0, limit): [*lo, *hi).
void inside_range(int64_t base, int64_t step, uint32_t limit, uint32_t n, uint32_t* lo, uint32_t* hi)
{
    if (step == 0) {
        const bool in = base >= 0 && base < int64_t{limit};
        *lo = 0;
        *hi = in ? n : 0;
        return;
    }
    // base + step t >= 0 and < limit, step +1 or -1.
    int64_t a = step > 0 ? -base : base - int64_t{limit} + 1;
    int64_t b = step > 0 ? int64_t{limit} - base : base + 1;
    a = std::clamp<int64_t>(a, 0, n);
    b = std::clamp<int64_t>(b, 0, n);
    *lo = uint32_t(a);
    *hi = uint32_t(std::max(a, b));
}

// A right-angle turn or mirror: a matrix of 0 and +-1 moves each destination pixel inside the
// source onto exactly one source pixel, with no fraction to blend, so those pixels are copied in
// cache-sized tiles instead of mapped one by one. Source (x, y) of destination (j, i) is
// (x0 + xj j + xi i, y0 + yj j + yi i).
struct Exact {
    int64_t x0 = 0, y0 = 0;
    int32_t xj = 0, xi = 0, yj = 0, yi = 0;
    Block block;
};

// The block of destination pixels inside both the row extents and the source, for a matrix that
// only turns by right angles and mirrors; false for any other matrix or extents that do not
// cover the block.
bool exact_block(const CLR& nbmp, const LINEDEF* ld, const int32_t* rtm, uint32_t sw, uint32_t sh, Exact* e)
{
    constexpr int32_t kOne = 0x10000;
    for (int k = 0; k < 4; ++k)
        if (rtm[k] != 0 && rtm[k] != kOne && rtm[k] != -kOne)
            return false;
    // One source axis along each destination axis.
    if ((rtm[0] != 0) == (rtm[1] != 0) || (rtm[0] != 0) == (rtm[2] != 0) || (rtm[3] != 0) != (rtm[0] != 0))
        return false;
    e->xj = rtm[0] / kOne;
    e->xi = rtm[1] / kOne;
    e->yj = rtm[2] / kOne;
    e->yi = rtm[3] / kOne;
    e->x0 = int64_t{e->xj} * nbmp.x + int64_t{e->xi} * nbmp.y;
    e->y0 = int64_t{e->yj} * nbmp.x + int64_t{e->yi} * nbmp.y;
    Block& b = e->block;
    // x depends on j alone or on i alone, and y on the other.
    uint32_t xl = 0, xh = 0, yl = 0, yh = 0;
    if (e->xj) {
        inside_range(e->x0, e->xj, sw, nbmp.w, &b.j0, &b.j1);
        inside_range(e->y0, e->yi, sh, nbmp.h, &b.i0, &b.i1);
    } else {
        inside_range(e->x0, e->xi, sw, nbmp.h, &xl, &xh);
        inside_range(e->y0, e->yj, sh, nbmp.w, &yl, &yh);
        b = Block{yl, yh, xl, xh};
    }
    if (b.empty())
        return false;
    for (uint32_t i = b.i0; i < b.i1; ++i)
        if (ld[i].xa == LINEDEF_NOSTART || ld[i].xa > b.j0 || ld[i].xe < b.j1 - 1)
            return false;
    return true;
}

// A run of n elements read backwards from p (the first the one at p) into o, each ANDed with keep.
template <class T>
void reversed(const uint8_t* p, T* o, uint32_t n, T keep)
{
    uint32_t j = 0;
    if constexpr (sizeof(T) == 4) {
#if defined(__SSE2__)
        const __m128i k = _mm_set1_epi32(int32_t(keep));
        for (; j + 4 <= n; j += 4, p -= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 12));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j),
                             _mm_and_si128(_mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)), k));
        }
#endif
    } else {
        // Eight bytes at a time, their order turned by a byte swap.
        for (; j + 8 <= n; j += 8, p -= 8) {
            uint64_t v;
            std::memcpy(&v, p - 7, 8);
            v = __builtin_bswap64(v);
            std::memcpy(o + j, &v, 8);
        }
    }
    for (; j < n; ++j, p -= sizeof(T)) {
        T v;
        std::memcpy(&v, p, sizeof v);
        o[j] = T(v & keep);
    }
}

#if defined(__SSE2__)
// A square of N x N elements (N 4 for 32-bit, 8 for 8-bit) transposed in registers: destination
// rows i..i+N-1, columns j..; the source row of column j+m starts at col + m step and runs
// forward along the destination's rows (backward when Back: its last element is row i's).
template <class T, bool Back, bool Stream = false>
inline void square(const uint8_t* col, int64_t step, uint8_t* drow, size_t dsw, T keep)
{
    auto out_row = [&](int l) { return drow + size_t(Back ? (sizeof(T) == 4 ? 3 : 7) - l : l) * dsw; };
    if constexpr (sizeof(T) == 4) {
        const __m128i k = _mm_set1_epi32(int32_t(keep));
        __m128i r[4];
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m)
            r[m] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(col + step * m));
        const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpackhi_epi32(r[0], r[1]);
        const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
        const __m128i out[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3),
                                _mm_unpackhi_epi64(t1, t3)};
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) {
            if constexpr (Stream)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out_row(l)), _mm_and_si128(out[l], k));
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out_row(l)), _mm_and_si128(out[l], k));
        }
    } else {
        __m128i r[8];
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m)
            r[m] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + step * m));
        const __m128i a0 = _mm_unpacklo_epi8(r[0], r[1]), a1 = _mm_unpacklo_epi8(r[2], r[3]);
        const __m128i a2 = _mm_unpacklo_epi8(r[4], r[5]), a3 = _mm_unpacklo_epi8(r[6], r[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        const __m128i c[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                              _mm_unpackhi_epi32(b1, b3)};
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out_row(2 * l)), c[l]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out_row(2 * l + 1)), _mm_srli_si128(c[l], 8));
        }
    }
}
#endif

// The block copied, T one element, each value ANDed with keep: rows the source runs along (or
// back along) as runs, the others as a transpose in tiles that keep the source rows a turn walks
// down within the cache, squares of them turned in registers.
template <class T>
void copy_block(const Exact& e, const uint8_t* src, uint32_t ssw, uint8_t* dst, uint32_t dsw, T keep)
{
    const Block& b = e.block;
    constexpr auto size = int64_t(sizeof(T));
    const int64_t step_j = int64_t{e.yj} * ssw + int64_t{e.xj} * size;
    const int64_t step_i = int64_t{e.yi} * ssw + int64_t{e.xi} * size;
    const int64_t origin = e.y0 * int64_t{ssw} + e.x0 * size;
    auto at = [&](uint32_t i, uint32_t j) { return src + (origin + step_i * i + step_j * j); };
    auto out = [&](uint32_t i, uint32_t j) { return reinterpret_cast<T*>(dst + size_t{i} * dsw) + j; };
    auto row = [&](uint32_t i, uint32_t from, uint32_t to) {
        T* o = out(i, from);
        const uint8_t* p = at(i, from);
        const uint32_t n = to - from;
        if (step_j == size && keep == T(~T(0))) {
            std::memcpy(o, p, size_t{n} * sizeof(T));
        } else if (step_j == size) {
            for (uint32_t j = 0; j < n; ++j, p += sizeof(T)) {
                T v;
                std::memcpy(&v, p, sizeof v);
                o[j] = T(v & keep);
            }
        } else if (step_j == -size) {
            reversed<T>(p, o, n, keep);
        } else {
            for (uint32_t j = 0; j < n; ++j, p += step_j) {
                T v;
                std::memcpy(&v, p, sizeof v);
                o[j] = T(v & keep);
            }
        }
    };
    if (step_j == size || step_j == -size) {
        for (uint32_t i = b.i0; i < b.i1; ++i)
            row(i, b.j0, b.j1);
        return;
    }
    // Tiles of kRows destination rows by kCols columns: 32-bit ones read 16 source rows of 512
    // bytes each, long enough runs for the memory to stream, and write one whole line of each of
    // their destination rows.
    constexpr uint32_t kRows = sizeof(T) == 4 ? 128 : 64, kCols = sizeof(T) == 4 ? 16 : 64;
    constexpr uint32_t N = sizeof(T) == 4 ? 4 : 8;
#if defined(__SSE2__)
    // 32-bit squares go past the cache straight to memory when their rows are aligned for it: a
    // turned picture is far larger than the cache, and a normal store would first read each line
    // it writes.
    const bool stream = sizeof(T) == 4 && reinterpret_cast<uintptr_t>(out(b.i0, b.j0)) % 16 == 0 && dsw % 16 == 0;
    // Source lines of a tile, fetched one a square while the tile before it is copied.
    constexpr uint32_t kLines = kRows * sizeof(T) / 64;
#endif
    for (uint32_t ti = b.i0; ti < b.i1; ti += kRows)
        for (uint32_t tj = b.j0; tj < b.j1; tj += kCols) {
            const uint32_t i1 = std::min(b.i1, ti + kRows), j1 = std::min(b.j1, tj + kCols);
            uint32_t i = ti;
#if defined(__SSE2__)
            // Squares where the source runs along its rows as the destination goes down.
            if (step_i == size || step_i == -size) {
                const bool back = step_i < 0;
                const uint32_t next = tj + kCols;
                const bool ahead = i1 == ti + kRows && next + kCols <= b.j1;
                uint32_t k = 0;
                for (; i + N <= i1; i += N) {
                    uint32_t j = tj;
                    const uint8_t* col = at(back ? i + N - 1 : i, j);
                    auto* o = reinterpret_cast<uint8_t*>(out(i, j));
                    for (; j + N <= j1; j += N, col += step_j * N, o += N * sizeof(T), ++k) {
                        if (ahead && k < kCols * kLines) {
                            const uint8_t* line = at(back ? ti + kRows - 1 : ti, next + k / kLines);
                            _mm_prefetch(reinterpret_cast<const char*>(line + 64 * (k % kLines)), _MM_HINT_T0);
                        }
                        if (back && stream)
                            square<T, true, true>(col, step_j, o, dsw, keep);
                        else if (back)
                            square<T, true>(col, step_j, o, dsw, keep);
                        else if (stream)
                            square<T, false, true>(col, step_j, o, dsw, keep);
                        else
                            square<T, false>(col, step_j, o, dsw, keep);
                    }
                    if (j < j1)
                        for (uint32_t r = 0; r < N; ++r)
                            row(i + r, j, j1);
                }
            }
#endif
            for (; i < i1; ++i)
                row(i, tj, j1);
        }
#if defined(__SSE2__)
    if (stream)
        _mm_sfence();
#endif
}

// The fill written into the size bytes of a raster of h rows of sw bytes, except where the
// block of elements of unit bytes lies.
void fill_around(uint8_t* p, size_t size, uint32_t sw, uint32_t h, const Block& b, uint32_t unit)
{
    if (b.empty() || b.i1 > h || size_t{b.j1} * unit > sw) {
        std::memset(p, fill_byte, size);
        return;
    }
    std::memset(p, fill_byte, size_t{b.i0} * sw);
    for (uint32_t i = b.i0; i < b.i1; ++i) {
        uint8_t* r = p + size_t{i} * sw;
        std::memset(r, fill_byte, size_t{b.j0} * unit);
        std::memset(r + size_t{b.j1} * unit, fill_byte, sw - size_t{b.j1} * unit);
    }
    std::memset(p + size_t{b.i1} * sw, fill_byte, size - size_t{b.i1} * sw);
}

enum class Kernel { Mono, Grey, Rgb, Cmyk };

// Links what the destination picture shares with its source.
int32_t link_tables(const Pic& s, const Pic& d, bool lut, bool tones)
{
    int32_t r = 0;
    if (tones && s.hltlt && (r = dsm_link(s.hltlt, d.hbmh)) < 0)
        return r;
    if (lut && s.hlut && (r = dsm_link(s.hlut, d.hbmh)) < 0)
        return r;
    return 0;
}

int32_t run_kernel(Kernel k, int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* ld, const int32_t* rtm,
                   uint8_t anti)
{
    Pic s, d;
    int32_t r = read_pic(hsfrh, s);
    if (r >= 0)
        r = read_pic(hdfrh, d);
    if (r < 0)
        return r;
    // The destination was made to the turned box: a smaller one would be written past.
    if (d.w < nbmp->w || d.h < nbmp->h)
        return PIC_EPART;
    if (uncompressed)
        s.hbmp = uncompressed;
    // 1- and 8-bit pictures turned into RGB take their colour and tone tables into the pixels.
    const bool apply_tables = k == Kernel::Rgb && s.esize != 3;
    uint8_t inks[256][4];
    if (apply_tables && (r = colour_inks(s, inks)) < 0)
        return r;
    try {
        Locked sl, dl;
        if ((r = lock_rows(sl, s, false)) < 0 || (r = lock_rows(dl, d, true)) < 0)
            return r;
        const uint8_t* src = sl.rows();
        uint8_t* dst = dl.rows();
        const uint32_t ssw = s.sw, dsw = d.sw;
        // Pixels that a right-angle turn moves whole are copied first; the walk does the rest.
        Block done;
        Exact e;
        const bool bytes = k == Kernel::Grey && s.esize == 1;
        const bool words = k == Kernel::Cmyk || (k == Kernel::Rgb && s.esize == 3);
        const bool exact = turn_exact_copies && (bytes || words) && exact_block(*nbmp, ld, rtm, s.w, s.h, &e);
        if (unfilled == hdfrh) {
            unfilled = 0;
            fill_around(dst, dl.bytes(), dsw, d.h, exact ? e.block : Block{}, bytes ? 1 : 4);
        }
        if (exact) {
            done = e.block;
            constexpr uint32_t kFirst = std::endian::native == std::endian::little ? 0xFFu : 0xFF000000u;
            if (bytes)
                copy_block<uint8_t>(e, src, ssw, dst, dsw, 0xFF);
            else
                // A blended RGB pixel's reserved byte (its first) is 0.
                copy_block<uint32_t>(e, src, ssw, dst, dsw, k == Kernel::Rgb && anti ? ~kFirst : ~0u);
        }
        auto inside = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < int64_t{s.w} && y < int64_t{s.h}; };
        switch (k) {
        case Kernel::Mono:
            r = walk(*nbmp, ld, rtm, done, [&](uint32_t j, uint32_t i, int64_t X, int64_t Y) {
                const int64_t x = whole(X), y = whole(Y);
                if (inside(x, y) && !bit_at(src, ssw, uint32_t(x), uint32_t(y)))
                    dst[size_t{i} * dsw + (j >> 3)] &= uint8_t(~(0x80u >> (j & 7)));
            });
            break;
        case Kernel::Grey:
            if (s.esize == 0) {
                auto ink = [&](uint32_t x, uint32_t y, uint8_t* v) { v[0] = bit_at(src, ssw, x, y) ? 0 : 255; };
                r = walk(*nbmp, ld, rtm, done, [&](uint32_t j, uint32_t i, int64_t X, int64_t Y) {
                    uint8_t* o = dst + size_t{i} * dsw + j;
                    if (anti)
                        blend<1>(s, whole(X), whole(Y), frac(X), frac(Y), ink, o);
                    else if (inside(whole(X), whole(Y)))
                        *o = bit_at(src, ssw, uint32_t(whole(X)), uint32_t(whole(Y))) ? 255 : 0;
                });
            } else {
                auto ink = [&](uint32_t x, uint32_t y, uint8_t* v) { v[0] = uint8_t(255 - src[size_t{y} * ssw + x]); };
                r = walk(*nbmp, ld, rtm, done, [&](uint32_t j, uint32_t i, int64_t X, int64_t Y) {
                    uint8_t* o = dst + size_t{i} * dsw + j;
                    if (anti)
                        blend<1>(s, whole(X), whole(Y), frac(X), frac(Y), ink, o);
                    else if (inside(whole(X), whole(Y)))
                        *o = src[size_t(whole(Y)) * ssw + size_t(whole(X))];
                });
            }
            break;
        case Kernel::Rgb:
            if (s.esize != 3) {
                auto value = [&](uint32_t x, uint32_t y) -> uint32_t {
                    return s.esize == 0 ? (bit_at(src, ssw, x, y) ? 1 : 0) : src[size_t{y} * ssw + x];
                };
                auto ink = [&](uint32_t x, uint32_t y, uint8_t* v) { std::memcpy(v, inks[value(x, y)] + 1, 3); };
                r = walk(*nbmp, ld, rtm, done, [&](uint32_t j, uint32_t i, int64_t X, int64_t Y) {
                    uint8_t* o = dst + size_t{i} * dsw + size_t{j} * 4;
                    if (anti) {
                        if (blend<3>(s, whole(X), whole(Y), frac(X), frac(Y), ink, o + 1))
                            o[0] = 0;
                    } else if (inside(whole(X), whole(Y))) {
                        const uint8_t* c = inks[value(uint32_t(whole(X)), uint32_t(whole(Y)))];
                        o[0] = 0;
                        for (int n = 1; n < 4; ++n)
                            o[n] = uint8_t(255 - c[n]);
                    }
                });
                break;
            }
            [[fallthrough]];
        case Kernel::Cmyk: {
            // Blended RGB pixels keep their reserved byte 0; CMYK pixels blend all four.
            const bool cmyk = k == Kernel::Cmyk;
            auto ink = [&](uint32_t x, uint32_t y, uint8_t* v) {
                const uint8_t* p = src + size_t{y} * ssw + size_t{x} * 4;
                for (int n = 0; n < 4; ++n)
                    v[n] = uint8_t(255 - p[n]);
            };
            auto ink3 = [&](uint32_t x, uint32_t y, uint8_t* v) {
                const uint8_t* p = src + size_t{y} * ssw + size_t{x} * 4 + 1;
                for (int n = 0; n < 3; ++n)
                    v[n] = uint8_t(255 - p[n]);
            };
            r = walk(*nbmp, ld, rtm, done, [&](uint32_t j, uint32_t i, int64_t X, int64_t Y) {
                uint8_t* o = dst + size_t{i} * dsw + size_t{j} * 4;
                if (anti && cmyk) {
                    blend<4>(s, whole(X), whole(Y), frac(X), frac(Y), ink, o);
                } else if (anti) {
                    if (blend<3>(s, whole(X), whole(Y), frac(X), frac(Y), ink3, o + 1))
                        o[0] = 0;
                } else if (inside(whole(X), whole(Y))) {
                    std::memcpy(o, src + size_t(whole(Y)) * ssw + size_t(whole(X)) * 4, 4);
                }
            });
            break;
        }
        }
        const int32_t e1 = dl.release(), e2 = sl.release();
        if (r >= 0)
            r = e1 < 0 ? e1 : e2;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (r < 0)
        return r;
    // Tables applied into the pixels are not linked as well.
    switch (k) {
    case Kernel::Mono:
    case Kernel::Grey: return link_tables(s, d, true, true);
    case Kernel::Rgb: return apply_tables ? 0 : link_tables(s, d, true, true);
    case Kernel::Cmyk: return link_tables(s, d, false, true);
    }
    return 0;
}

// Every pixel of an integer line from (x0, y0) to (x1, y1), one step a pixel along its major axis.
template <class F>
void bresenham(int32_t x0, int32_t y0, int32_t x1, int32_t y1, F visit)
{
    const int64_t dx = std::abs(int64_t{x1} - x0), dy = std::abs(int64_t{y1} - y0);
    const int32_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    int64_t x = x0, y = y0;
    if (dx >= dy) {
        int64_t e = 2 * dy - dx;
        for (int64_t n = 0; n <= dx; ++n, x += sx) {
            visit(x, y);
            if (e > 0) {
                y += sy;
                e -= 2 * dx;
            }
            e += 2 * dy;
        }
    } else {
        int64_t e = 2 * dx - dy;
        for (int64_t n = 0; n <= dy; ++n, y += sy) {
            visit(x, y);
            if (e > 0) {
                x += sx;
                e -= 2 * dy;
            }
            e += 2 * dx;
        }
    }
}

// Deletes a frame not yet in any page; a failure after an earlier one is -16.
int32_t discard(int32_t hfrh, int32_t r)
{
    if (hfrh && dsm_odelete(hfrh) < 0 && r < 0)
        return DSM_ECLEANUP;
    return r;
}

}  // namespace

uint32_t row_length(uint32_t w, uint8_t esize)
{
    uint64_t bytes = esize == 0 ? (uint64_t{w} + 7) / 8 : esize == 1 ? uint64_t{w} : uint64_t{w} * 4;
    bytes = (bytes + 3) & ~uint64_t{3};
    return bytes > 0xFFFFFFFFu ? 0 : uint32_t(bytes);
}

void turn_back(const int32_t* rtm, int32_t x, int32_t y, int32_t* nx, int32_t* ny, uint16_t* xrest, uint16_t* yrest)
{
    const int64_t X = int64_t{rtm[0]} * x + int64_t{rtm[1]} * y;
    const int64_t Y = int64_t{rtm[2]} * x + int64_t{rtm[3]} * y;
    *nx = int32_t(whole(X));
    *ny = int32_t(whole(Y));
    if (xrest)
        *xrest = frac(X);
    if (yrest)
        *yrest = frac(Y);
}

void create_linedef(LINEDEF* linedef, int32_t* coord, const CLR* nbmp)
{
    usi_mset(USI_BUSYRASTER);
    for (int k = 0; k < 4; ++k) {
        coord[2 * k] -= nbmp->x;
        coord[2 * k + 1] -= nbmp->y;
    }
    int first = 0;
    for (int k = 1; k < 4; ++k)
        if (coord[2 * k] < coord[2 * first] || (coord[2 * k] == coord[2 * first] && coord[2 * k + 1] < coord[2 * first + 1]))
            first = k;
    const int c1 = first, c2 = (first + 1) % 4, c4 = (first + 2) % 4, c3 = (first + 3) % 4;
    auto row_ok = [&](int64_t x, int64_t y) { return y >= 0 && y < int64_t{nbmp->h} && x >= 0 && x < int64_t{nbmp->w}; };
    // The left edges leave the leftmost corner and the right edges end in the opposite one; a row
    // spans from the leftmost to the rightmost pixel its edges reach, so that a start in column 0
    // stays a start.
    auto start = [&](int64_t x, int64_t y) {
        if (row_ok(x, y))
            linedef[y].xa = std::min(linedef[y].xa, uint32_t(x));
    };
    auto end = [&](int64_t x, int64_t y) {
        if (row_ok(x, y))
            linedef[y].xe = std::max(linedef[y].xe, uint32_t(x));
    };
    auto both = [&](int64_t x, int64_t y) {
        start(x, y);
        end(x, y);
    };
    auto walk_edge = [&](int a, int b, auto f) { bresenham(coord[2 * a], coord[2 * a + 1], coord[2 * b], coord[2 * b + 1], f); };
    walk_edge(c1, c2, both);
    walk_edge(c1, c3, both);
    walk_edge(c3, c4, both);
    walk_edge(c2, c4, both);
    usi_mset(USI_ARROW);
}

int32_t check_abort()
{
    if (!pgo_abort())
        return 0;
    return mst_alert(ALERT_ABORT) == 1 ? TURN_ABORTED : 0;
}

int32_t get_bitmap_info(int32_t hfrh, int32_t* phbmh, int32_t* phbmp, uint32_t* width, uint32_t* height,
                        uint8_t* esize, uint8_t* sstat, int32_t* hlut, int32_t* hltlt, uint32_t* swidth)
{
    int32_t hbmh = 0;
    int32_t r = dom_frdata(hfrh, &hbmh);
    BMH b{};
    uint32_t size = 0;
    if (r >= 0)
        r = emm_size(hbmh, &size);
    if (r >= 0 && size < sizeof(BMH))
        r = kDamaged;
    if (r >= 0)
        r = emm_get(hbmh, 0, sizeof b, &b);
    if (r < 0)
        return r;
    if (b.hd.type != RK_BMH)
        return kDamaged;
    if (b.nparts == 0)
        return PIC_EPART;
    const uint64_t tree = sizeof(BMH) + uint64_t{b.nparts} * 4;
    if (size < tree + sizeof(BMHD))
        return kDamaged;
    int32_t part = 0;
    BMP p{};
    if ((r = emm_get(hbmh, sizeof(BMH), 4, &part)) < 0 || (r = emm_get(part, 0, sizeof p, &p)) < 0)
        return r;
    // The size of part 0 from the leaf naming it; the first record describes the whole picture,
    // which for a picture of several parts is larger than its first part.
    BMHD d{};
    if ((r = emm_get(hbmh, uint32_t(tree), sizeof d, &d)) < 0)
        return r;
    const uint32_t nrec = uint32_t((size - tree) / sizeof(BMHD));
    for (uint32_t i = 0; i < nrec && b.nparts > 1; ++i) {
        BMHD e{};
        if ((r = emm_get(hbmh, uint32_t(tree + uint64_t{i} * sizeof(BMHD)), sizeof e, &e)) < 0)
            return r;
        if (e.roff == 0) {
            d = e;
            break;
        }
    }
    if (phbmh)
        *phbmh = hbmh;
    if (phbmp)
        *phbmp = part;
    if (width)
        *width = d.width;
    if (height)
        *height = d.height;
    if (esize)
        *esize = p.esize;
    if (sstat)
        *sstat = p.hd.sstat;
    if (hlut)
        *hlut = b.hlut;
    if (hltlt)
        *hltlt = b.hltlt;
    if (swidth)
        *swidth = row_length(d.width, p.esize);
    return 0;
}

int32_t to_1bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t)
{
    return run_kernel(Kernel::Mono, hsfrh, hdfrh, nbmp, pldef, rtm, 0);
}

int32_t to_8bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti)
{
    return run_kernel(Kernel::Grey, hsfrh, hdfrh, nbmp, pldef, rtm, anti);
}

int32_t to_24bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti)
{
    return run_kernel(Kernel::Rgb, hsfrh, hdfrh, nbmp, pldef, rtm, anti);
}

int32_t to_32bit(int32_t hsfrh, int32_t hdfrh, const CLR* nbmp, const LINEDEF* pldef, const int32_t* rtm, uint8_t anti)
{
    return run_kernel(Kernel::Cmyk, hsfrh, hdfrh, nbmp, pldef, rtm, anti);
}

int32_t turn_bitmap(int32_t angle, int32_t hsfrh, int32_t hdfrh, int32_t* coord, CLR* nbmp, uint8_t anti)
{
    ras::Status fields(true);
    fields.set_text(IDS_ROTATING);
    status = &fields;
    const uint16_t inverse = uint16_t(36000 - std::clamp<int32_t>(angle, 0, 36000));
    int32_t r = 0;
    int32_t decomp = 0;
    try {
        std::vector<LINEDEF> ld(nbmp->h, LINEDEF{LINEDEF_NOSTART, 0});
        usi_mset(USI_BUSYLIST);
        create_linedef(ld.data(), coord, nbmp);
        usi_mset(USI_BUSYLIST);
        Pic s, d;
        if ((r = read_pic(hdfrh, d)) >= 0)
            r = read_pic(hsfrh, s);
        BMP head{};
        if (r >= 0)
            r = emm_get(s.hbmp, 0, sizeof head, &head);
        if (r >= 0 && head.ctype != 0)
            r = pic_decomp(s.hbmp, s.w, s.h, &decomp, nullptr);
        uncompressed = decomp;
        const int32_t source = hsfrh;
        if (r >= 0) {
            int32_t rtm[4];
            pgo_tmatrix(nullptr, inverse, 0, 0, 0, rtm);
            if (s.esize == 0 && d.esize == 0)
                r = to_1bit(source, hdfrh, nbmp, ld.data(), rtm, anti);
            else if (s.esize == 0 && d.esize == 1)
                r = to_8bit(source, hdfrh, nbmp, ld.data(), rtm, anti);
            else if ((s.esize == 0 || s.esize == 1) && d.esize == 3)
                r = to_24bit(source, hdfrh, nbmp, ld.data(), rtm, anti);
            else if (s.esize == 1 && d.esize == 1)
                r = to_8bit(source, hdfrh, nbmp, ld.data(), rtm, anti);
            else if (s.esize == 3 && d.esize == 3)
                r = (s.sstat & picparts::kCmykBits) ? to_32bit(source, hdfrh, nbmp, ld.data(), rtm, anti)
                                                    : to_24bit(source, hdfrh, nbmp, ld.data(), rtm, anti);
            else
                r = kDamaged;  // a pair without a kernel: refused, not left as filled
        }
    } catch (const std::bad_alloc&) {
        r = kNoMemory;
    }
    if (decomp && dsm_odelete(decomp) < 0)
        r = r < 0 ? DSM_ECLEANUP : -16;
    uncompressed = 0;
    usi_mset(USI_ARROW);
    status = nullptr;
    return r;
}

void set_ord(ORD* pord, const CLR* pnew_frsize, const CLR* pnew_bmpsize, uint16_t esize)
{
    *pord = ORD{};
    pord->nplanes = 1;
    pord->esize = uint8_t(esize);
    pord->dpix = pord->dpiy = 1000000;
    pord->docplane = -1;
    pord->mode = 4;
    pord->ioff = 2;
    pord->poff = 2;
    pord->width = pnew_bmpsize->w;
    pord->height = pnew_bmpsize->h;
    ord_swidth(pord);
    pord->width = pnew_bmpsize->w;
    ord_adjres(pord, pnew_frsize->w, pnew_frsize->h, 0, 0);
}

int32_t frame_create(int32_t* hfrh, const CLR* frclr, int16_t type, int16_t wrmode, const char*)
{
    MMPB* mm = pmmpb ? pmmpb : set_mmpb();
    const int16_t kind = mm->ftype;
    const int16_t mode = mm->wrmode;
    mm->ftype = type;
    if (wrmode != -1)
        mm->wrmode = wrmode;
    const int32_t r = dom_crframe(hfrh, frclr->x, frclr->y, int32_t(frclr->w), int32_t(frclr->h), mm);
    mm->ftype = kind;
    mm->wrmode = mode;
    return r;
}

int32_t create_bitmap_frame(ORD* pord, const CLR* pfrsize, int32_t* pbfrh, uint32_t width, uint8_t sstat)
{
    *pbfrh = 0;
    if (pord->esize != 0 && pord->esize != 1 && pord->esize != 3)
        return kDamaged;
    const uint32_t rowlen = row_length(width, pord->esize);
    if (!rowlen || ord_memsize(pord) == 0xFFFFFFFFu)
        return kNoMemory;
    // An 8-bit picture is as wide as its rows, whose padding holds the fill.
    const uint32_t pwidth = pord->esize == 0 ? width : pord->esize == 1 ? rowlen : rowlen / 4;
    const CLR box = pfrsize ? *pfrsize : CLR{0, 0, 1, 1};
    int32_t hfrh = 0;
    int32_t r = frame_create(&hfrh, &box, 1, -1, nullptr);
    if (r < 0)
        return r;
    int32_t hbmh = 0, part = 0;
    if ((r = dom_frdata(hfrh, &hbmh)) >= 0) {
        r = picparts::new_part(pord, pord->esize, sstat, &part, [](ORD* o, uint32_t size) {
            if (!fill_later)
                std::memset(o->pbase, fill_byte, size);
            return 0;
        }, picparts::Start::Written);
        pord->pbase = nullptr;
    }
    if (r >= 0 && (r = pic_set(hbmh, part, pwidth, pord->height)) < 0 && dsm_odelete(part) < 0)
        r = DSM_ECLEANUP;
    if (r < 0)
        return discard(hfrh, r);
    *pbfrh = hfrh;
    return 0;
}

int32_t create_mask_frame(uint32_t angle, ORD* pord, const CLR* pfrsize, const CLR* pbmpsize, const CLR* pnew_frsize,
                          CLR* pnew_bmpsize, int32_t* pmfrh)
{
    *pmfrh = 0;
    fill_byte = 0;
    int32_t tm[4];
    pgo_tmatrix(nullptr, uint16_t(angle), 0, 0, 0, tm);
    const int32_t w = int32_t(pbmpsize->w) - 1, h = int32_t(pbmpsize->h) - 1;
    int32_t coord[8] = {0, 0, w, 0, w, h, 0, h};
    mca_tmcalc(coord, 4, tm, 0, 0, pnew_bmpsize);
    int32_t tmp = 0;
    int32_t r = create_bitmap_frame(pord, pfrsize, &tmp, pbmpsize->w, kPaperSstat);
    fill_byte = 0xFF;
    if (r < 0)
        return r;
    set_ord(pord, pnew_frsize, pnew_bmpsize, 0);
    int32_t mask = 0;
    if ((r = create_bitmap_frame(pord, pnew_frsize, &mask, pnew_bmpsize->w, kPaperSstat)) >= 0) {
        r = turn_bitmap(int32_t(angle), tmp, mask, coord, pnew_bmpsize, 0);
        if (r < 0)
            r = discard(mask, r);
        else
            *pmfrh = mask;
    }
    return discard(tmp, r);
}

void inv_cymk(COLDEF* cd)
{
    for (uint8_t& b : cd->bytes)
        b = uint8_t(~b);
}

int32_t turn_picture(int32_t hsfrh, const CLR& src, int32_t angle, uint16_t desize, uint8_t anti, int32_t* phdfrh,
                     CLR* nframe)
{
    *phdfrh = 0;
    Pic s;
    int32_t r = read_pic(hsfrh, s);
    if (r < 0)
        return r;
    if (s.w == 0 || s.h == 0)
        return PIC_EPART;
    int32_t tm[4];
    pgo_tmatrix(nullptr, uint16_t(angle), 0, 0, 0, tm);
    int32_t coord[8] = {0, 0, int32_t(s.w) - 1, 0, int32_t(s.w) - 1, int32_t(s.h) - 1, 0, int32_t(s.h) - 1};
    CLR nbmp{};
    mca_tmcalc(coord, 4, tm, 0, 0, &nbmp);
    const int32_t x1 = int32_t(int64_t{src.x} + src.w - 1), y1 = int32_t(int64_t{src.y} + src.h - 1);
    int32_t fc[8] = {src.x, src.y, x1, src.y, x1, y1, src.x, y1};
    mca_tmcalc(fc, 4, tm, -int32_t(int64_t{src.x} + src.w / 2), -int32_t(int64_t{src.y} + src.h / 2), nframe);
    ORD o{};
    const CLR nsize{0, 0, nbmp.w, nbmp.h};
    set_ord(&o, nframe, &nsize, desize);
    int32_t hdfrh = 0;
    fill_later = angle % 9000 == 0;
    r = create_bitmap_frame(&o, nframe, &hdfrh, o.width, s.sstat);
    unfilled = fill_later ? hdfrh : 0;
    fill_later = false;
    if (r < 0)
        return r;
    r = turn_bitmap(angle, hsfrh, hdfrh, coord, &nbmp, anti);
    // A turn that failed before its kernel ran leaves the raster as it is: it is discarded.
    unfilled = 0;
    if (r < 0)
        return discard(hdfrh, r);
    *phdfrh = hdfrh;
    return 0;
}

int32_t turn_mask(int32_t hsfrh, const CLR& src, int32_t angle, const CLR& nframe, int32_t* phmfrh)
{
    *phmfrh = 0;
    uint32_t w = 0, h = 0;
    int32_t r = get_bitmap_info(hsfrh, nullptr, nullptr, &w, &h, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (r < 0)
        return r;
    ORD o{};
    const CLR ssize{0, 0, w, h};
    CLR nmask{};
    set_ord(&o, &src, &ssize, 0);
    return create_mask_frame(uint32_t(angle), &o, &src, &ssize, &nframe, &nmask, phmfrh);
}
