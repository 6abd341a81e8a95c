// The blit kernels: byte, long, bit, plane and pattern copies, and the stepping they share.
//
// Each kernel picks its write operation once per call (a template instance per operation) and
// works out the source offsets of every clip column and row once, so the inner loops only load,
// translate and store.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>
#include <cwchar>

#include "output/blitkern.h"
#include "output/rasterint.h"
#include "vxk/raster.h"

using vxk_blit::Grid;
using vxk_blit::make_grid;
using vxk_blit::walk;
using vxk_blit::fill;

namespace {

constexpr uint32_t kOne = 0x80000000u;  // 1.0 in the 31-bit fraction
constexpr uint32_t kWhite = 0xFFFFFF00u;

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Source indexes, counted from the source area's start, for n destination positions from the clip
// start c of an axis whose area starts at s and is D long, fed by S source pixels.
void axis_indexes(int32_t s, uint32_t D, int32_t c, uint32_t n, uint32_t S, bool mirror, int64_t* out)
{
    const int32_t last = static_cast<int32_t>(S) - 1;
    if (!mirror && S == D && c >= s && D) {
        // Unscaled (a glyph, a picture at its size): the source follows the destination one to one.
        const int64_t first = int64_t{c} - s;
        for (uint32_t k = 0; k < n; ++k)
            out[k] = std::min<int64_t>(first + k, last);
        return;
    }
    int32_t istep = 0, idx = 0;
    uint32_t frac = 0, fstep = 0;
    blt_scale(blt_mir(s, D, c, mirror ? 1 : 0), S, D, mirror ? 1 : 0, &istep, &idx, &frac, &fstep);
    const int32_t carry = mirror ? -1 : 1;
    for (uint32_t k = 0; k < n; ++k) {
        out[k] = std::clamp(idx, 0, last);
        idx += istep;
        frac += fstep;
        if (frac >= kOne) {
            frac -= kOne;
            idx += carry;
        }
    }
}

// One scratch array per thread, reused from call to call.
int64_t* scratch(size_t n)
{
    thread_local std::vector<int64_t> buf;
    if (buf.size() < n)
        buf.resize(n);
    return buf.data();
}

inline uint8_t bit_at(const uint8_t* base, int64_t b) { return (base[b >> 3] >> (7 - (b & 7))) & 1; }

// ---- write effects ----
//
// What writing a value v does to a destination element: keep it, set it to one value whatever it
// held, or something that depends on what it held (each). A 1-bit source has only two values, so
// its copies work out both effects once and then fill or skip whole runs of equal bits.

enum class Act : uint8_t { Keep, Set, Each };

template <class T>
struct Effect {
    Act act;
    T value;
    static Effect keep() { return {Act::Keep, 0}; }
    static Effect set(T v) { return {Act::Set, v}; }
    static Effect each() { return {Act::Each, 0}; }
};

// The write structs without an effect that depends on the destination.
struct NoEach {
    template <class T>
    static T each(T d, T) { return d; }
};

template <class W, class T>
inline T put(T d, T v)
{
    const Effect<T> e = W::effect(v);
    return e.act == Act::Keep ? d : e.act == Act::Set ? e.value : W::each(d, v);
}

// ---- 8-bit destination ----

struct B8Rep : NoEach { static Effect<uint8_t> effect(uint8_t v) { return Effect<uint8_t>::set(v); } };
struct B8And : NoEach {
    static Effect<uint8_t> effect(uint8_t v) { return v == 255 ? Effect<uint8_t>::set(255) : Effect<uint8_t>::keep(); }
};
struct B8Clr : NoEach {
    static Effect<uint8_t> effect(uint8_t v) { return v == 0 ? Effect<uint8_t>::set(0) : Effect<uint8_t>::keep(); }
};
struct B8Wht : NoEach {
    static Effect<uint8_t> effect(uint8_t v) { return v != 255 ? Effect<uint8_t>::set(255) : Effect<uint8_t>::keep(); }
};
struct B8Ink : NoEach {
    static Effect<uint8_t> effect(uint8_t v) { return v != 255 ? Effect<uint8_t>::set(v) : Effect<uint8_t>::keep(); }
};
struct B8Xor {
    static Effect<uint8_t> effect(uint8_t v) { return v != 255 ? Effect<uint8_t>::each() : Effect<uint8_t>::keep(); }
    static uint8_t each(uint8_t d, uint8_t v) { return d == 0 ? v : 0; }
};

// Calls op(first pixel, count, bit) for each run of equal bits of a row of w pixels that starts at
// bit b of s (most significant bit first); reads only the bytes the row covers.
template <class Op>
void mask_runs(const uint8_t* s, int64_t b, uint32_t w, Op op)
{
    const uint8_t* const p = s + (b >> 3);
    const uint32_t sh = static_cast<uint32_t>(b & 7);
    const uint64_t nbytes = (uint64_t{sh} + w + 7) / 8;
    uint32_t start = 0;  // of the run going on
    bool bit = false;
    for (uint32_t k = 0; k < w;) {
        // The next (up to) 57..64 bits, from pixel k on, at the top of m.
        const uint64_t at = uint64_t{sh} + k;
        const uint64_t i = at >> 3;
        const uint32_t o = static_cast<uint32_t>(at & 7);
        uint64_t m = 0;
        if (i + 8 <= nbytes) {
            std::memcpy(&m, p + i, 8);
            if constexpr (std::endian::native == std::endian::little)
                m = __builtin_bswap64(m);
        } else {
            for (uint64_t j = 0; j < 8; ++j)
                m = m << 8 | (i + j < nbytes ? p[i + j] : 0);
        }
        m <<= o;
        const uint32_t n = std::min<uint32_t>(64 - o, w - k);
        for (uint32_t j = 0; j < n;) {
            const uint64_t x = m << j;
            const bool one = x >> 63;
            if (one != bit) {
                if (k + j > start)
                    op(start, k + j - start, bit);
                start = k + j;
                bit = one;
            }
            j += std::min<uint32_t>(one ? std::countl_one(x) : std::countl_zero(x), n - j);
        }
        k += n;
    }
    op(start, w - start, bit);
}

// The w bits of a row from bit b of s at the top of a word, the rest 0 (sh + w <= 64, sh = b & 7);
// reads only the bytes the row covers.
inline uint64_t mask_word(const uint8_t* s, int64_t b, uint32_t w)
{
    const uint8_t* const p = s + (b >> 3);
    const uint32_t sh = static_cast<uint32_t>(b & 7);
    const uint32_t nbytes = (sh + w + 7) / 8;
    uint64_t m = 0;
    if (nbytes == 8) {
        std::memcpy(&m, p, 8);
        if constexpr (std::endian::native == std::endian::little)
            m = __builtin_bswap64(m);
    } else {
        for (uint32_t j = 0; j < nbytes; ++j)
            m |= uint64_t{p[j]} << (56 - 8 * j);
    }
    return (m << sh) & (~uint64_t{0} << (64 - w));
}

// A row of w <= 64 - (b & 7) pixels: the bits whose effect is a change, each visited; the others
// keep their element.
template <class W, class T>
inline void mask_word_row(const uint8_t* s, int64_t b, uint32_t w, T* d, const T v[2], const Effect<T> e[2])
{
    const uint64_t m = mask_word(s, b, w);
    auto visit = [&](uint64_t bits, const Effect<T>& f, T value) {
        for (; bits; bits &= bits - 1) {
            T* q = d + (63 - std::countr_zero(bits));
            *q = f.act == Act::Set ? f.value : W::each(*q, value);
        }
    };
    if (e[0].act != Act::Keep)
        visit(~m & (~uint64_t{0} << (64 - w)), e[0], v[0]);
    if (e[1].act != Act::Keep)
        visit(m, e[1], v[1]);
}

// An unscaled row of a 1-bit source: each run of bits filled, skipped or written element by element.
// A row of a glyph is a few short runs: there the set bits (or the clear ones) are visited one by
// one, which costs less than finding runs.
// A row of w pixels from bit b of s where the bits of value `on` set their element to value and
// the others keep theirs (ink onto what is there, the most common copy): byte by byte, runs of
// whole bytes of the setting value filled with wide stores, runs of the keeping value skipped a
// word at a time, only bytes of both values bit by bit; reads only the bytes the row covers.
template <class T>
void mask_fill_row(const uint8_t* s, int64_t b, uint32_t w, T* d, bool on, T value)
{
    const uint8_t* p = s + (b >> 3);
    const uint8_t full = on ? 0xFF : 0x00, none = on ? 0x00 : 0xFF;
    const uint64_t none8 = none ? ~uint64_t{0} : 0, full8 = ~none8;
    auto bits = [&](uint8_t byte, uint32_t from, uint32_t n, T* q) {
        for (uint32_t m = 0; m < n; ++m)
            if (((byte >> (7 - from - m)) & 1) == on)
                q[m] = value;
    };
    uint32_t k = 0;
    if (const uint32_t sh = static_cast<uint32_t>(b & 7)) {
        const uint32_t n = std::min(8 - sh, w);
        bits(*p++, sh, n, d);
        k = n;
    }
    while (k + 8 <= w) {
        const uint8_t byte = *p;
        if (byte == none) {
            // Skipped a word at a time while whole words lie within the row.
            ++p, k += 8;
            for (uint64_t x; k + 64 <= w && (std::memcpy(&x, p, 8), x == none8); p += 8, k += 64) {
            }
            continue;
        }
        if (byte == full) {
            uint32_t n = 8;
            ++p;
            for (uint64_t x; k + n + 64 <= w && (std::memcpy(&x, p, 8), x == full8); p += 8, n += 64) {
            }
            for (; k + n + 8 <= w && *p == full; ++p, n += 8) {
            }
            fill(d + k, n, value);
            k += n;
            continue;
        }
        bits(byte, 0, 8, d + k);
        ++p, k += 8;
    }
    if (k < w)
        bits(*p, 0, w - k, d + k);
}

template <class W, class T>
void mask_row(const uint8_t* s, int64_t b, uint32_t w, T* d, const T v[2])
{
    const Effect<T> e[2] = {W::effect(v[0]), W::effect(v[1])};
    if (e[0].act == Act::Keep && e[1].act == Act::Keep)
        return;
    if (w && (b & 7) + w <= 64) {
        mask_word_row<W>(s, b, w, d, v, e);
        return;
    }
    for (int on = 0; on < 2; ++on)
        if (e[on].act == Act::Set && e[1 - on].act == Act::Keep) {
            mask_fill_row(s, b, w, d, on != 0, e[on].value);
            return;
        }
    mask_runs(s, b, w, [&](uint32_t at, uint32_t n, bool bit) {
        const Effect<T>& f = e[bit];
        T* q = d + at;
        if (f.act == Act::Set)
            fill(q, n, f.value);
        else if (f.act == Act::Each)
            for (uint32_t i = 0; i < n; ++i)
                q[i] = W::each(q[i], v[bit]);
    });
}

// The w x h unscaled rows of a 1-bit source, row j starting at source bit first(j), into the
// destination rows from dfirst on through the two-entry table tab.
template <class W, class T, class First>
void mask_rows(const uint8_t* s, First first, uint32_t w, uint32_t h, uint8_t* dfirst, int64_t doy, const T* tab)
{
    const T v[2] = {tab[0], tab[1]};
    const Effect<T> e[2] = {W::effect(v[0]), W::effect(v[1])};
    if (e[0].act == Act::Keep && e[1].act == Act::Keep)
        return;
    // The rows of a page lie far apart, so the processor does not foresee the next ones: ask
    // for them a little ahead of writing them.
    constexpr uint32_t kAhead = 2;
    const size_t bytes = size_t{w} * sizeof(T);
    auto ahead = [&](uint32_t j) {
        if (j + kAhead < h) {
            const uint8_t* a = dfirst + int64_t{j + kAhead} * doy;
            for (size_t o = 0; o < bytes; o += 64)
                __builtin_prefetch(a + o, 1);
            __builtin_prefetch(a + bytes - 1, 1);
        }
    };
    // A glyph's rows each fit one word whatever their first bit: the effects are worked out once,
    // not row by row.
    if (w && w <= 57) {
        for (uint32_t j = 0; j < h; ++j) {
            ahead(j);
            mask_word_row<W>(s, first(j), w, reinterpret_cast<T*>(dfirst + int64_t{j} * doy), v, e);
        }
        return;
    }
    for (uint32_t j = 0; j < h; ++j) {
        ahead(j);
        mask_row<W>(s, first(j), w, reinterpret_cast<T*>(dfirst + int64_t{j} * doy), v);
    }
}

// A 1-bit source into elements of T through the two-entry table tab.
template <class W, class T>
void mask_copy(const PB_BLIT& pb, const Grid& g, uint8_t* dfirst, const T* tab)
{
    const uint8_t* s = pb.smba;
    if (g.unit && vxk_blit::fast_paths) {
        mask_rows<W>(s, [&](uint32_t j) { return g.row[j] + g.col[0]; }, g.w, g.h, dfirst, pb.doy, tab);
        return;
    }
    walk(g, dfirst, pb.doy, sizeof(T), [=](uint8_t* d, int64_t o) {
        T x;
        std::memcpy(&x, d, sizeof x);
        x = put<W>(x, tab[bit_at(s, o)]);
        std::memcpy(d, &x, sizeof x);
    });
}

template <class W>
void pbb_run(const PB_BLIT& pb, const Grid& g, uint8_t* dfirst)
{
    const auto* tab = static_cast<const uint8_t*>(pb.ptlt);
    const uint8_t* s = pb.smba;
    if (pb.flags1 & 1) {
        if (std::is_same_v<W, B8Rep> && g.unit && tab == static_cast<const uint8_t*>(ras_lintt()->pbase)) {
            for (uint32_t j = 0; j < g.h; ++j)
                std::memmove(dfirst + int64_t{j} * pb.doy, s + g.row[j] + g.col[0], g.w);
            return;
        }
        walk(g, dfirst, pb.doy, 1, [=](uint8_t* d, int64_t o) { *d = put<W>(*d, tab[s[o]]); });
    } else {
        mask_copy<W>(pb, g, dfirst, tab);
    }
}

// ---- 32-bit destination ----

using E32 = Effect<uint32_t>;
struct L32Rep : NoEach { static E32 effect(uint32_t v) { return E32::set(v); } };
struct L32And : NoEach { static E32 effect(uint32_t v) { return v == kWhite ? E32::set(kWhite) : E32::keep(); } };
struct L32Clr : NoEach { static E32 effect(uint32_t v) { return v == kWhite ? E32::set(0x000000FFu) : E32::keep(); } };
struct L32Wht : NoEach { static E32 effect(uint32_t v) { return v != kWhite ? E32::set(kWhite) : E32::keep(); } };
struct L32Ink : NoEach { static E32 effect(uint32_t v) { return v != kWhite ? E32::set(v) : E32::keep(); } };
struct L32Xor {
    static E32 effect(uint32_t v) { return v != kWhite ? E32::each() : E32::keep(); }
    static uint32_t each(uint32_t d, uint32_t v) { return d == kWhite ? v : kWhite; }
};

template <class W>
void pbl_run(const PB_BLIT& pb, const Grid& g, uint8_t* dfirst)
{
    const auto* tab = static_cast<const uint32_t*>(pb.ptlt);
    const uint8_t* s = pb.smba;
    if (pb.flags1 & 1)
        walk(g, dfirst, pb.doy, 4, [=](uint8_t* d, int64_t o) { store32(d, put<W>(load32(d), tab[s[o]])); });
    else
        mask_copy<W>(pb, g, dfirst, tab);
}

// ---- 32-bit copy ----

struct C32Clr {
    static E32 effect(uint32_t v) { return v != kWhite ? E32::each() : E32::keep(); }
    static uint32_t each(uint32_t d, uint32_t) { return d & ~0xFFu; }
};
struct C32Xor {
    static E32 effect(uint32_t v) { return v != kWhite ? E32::each() : E32::keep(); }
    static uint32_t each(uint32_t d, uint32_t v) { return (d & 0xFF) == 0 ? v : d & ~0xFFu; }
};

template <class W>
void pll_run(const PB_BLIT& pb, const Grid& g, uint8_t* dfirst)
{
    const uint8_t* s = pb.smba;
    if (std::is_same_v<W, L32Rep> && g.unit) {
        for (uint32_t j = 0; j < g.h; ++j)
            std::memmove(dfirst + int64_t{j} * pb.doy, s + g.row[j] + g.col[0], size_t{g.w} * 4);
        return;
    }
    walk(g, dfirst, pb.doy, 4, [=](uint8_t* d, int64_t o) { store32(d, put<W>(load32(d), load32(s + o))); });
}

// A 1-bit source copied at its size inside the destination area (a glyph): its rows follow the
// destination's one to one, so no grid is worked out for them (that cost more than the copy of a
// small glyph). False: another kernel path is the one to take.
template <class W, class T>
bool unscaled_mask(const PB_BLIT& pb, int64_t dunit)
{
    const CLR &si = pb.si, &di = pb.di, &c = pb.clip;
    if ((pb.flags1 & 1) || (pb.flags2 & 7) || !vxk_blit::fast_paths || si.w != di.w || si.h != di.h)
        return false;
    if (c.x < di.x || c.y < di.y || int64_t{c.x} + c.w > int64_t{di.x} + di.w ||
        int64_t{c.y} + c.h > int64_t{di.y} + di.h)
        return false;
    if (c.w == 0 || c.h == 0 || si.w == 0 || si.h == 0)
        return true;
    const int64_t line = int64_t{pb.soy} * 8;
    const int64_t first = (int64_t{si.y} - pb.smby + (int64_t{c.y} - di.y)) * line + (int64_t{si.x} - pb.smbx) +
                          (int64_t{c.x} - di.x);
    uint8_t* d = pb.dmba + (int64_t{c.y} - pb.dmby) * pb.doy + (int64_t{c.x} - pb.dmbx) * dunit;
    mask_rows<W>(pb.smba, [=](uint32_t j) { return first + int64_t{j} * line; }, c.w, c.h, d, pb.doy,
                 static_cast<const T*>(pb.ptlt));
    return true;
}

// The byte kernels' common start: the grid and the first destination element; false: nothing to do.
bool byte_setup(const PB_BLIT& pb, int64_t sunit, int64_t dunit, Grid* g, uint8_t** dfirst)
{
    const int64_t yunit = sunit ? pb.soy : int64_t{pb.soy} * 8;
    if (!make_grid(pb.si, pb.di, pb.clip, pb.flags2, pb.smbx, pb.smby, sunit ? sunit : 1, yunit, g))
        return false;
    *dfirst = pb.dmba + (int64_t{pb.clip.y} - pb.dmby) * pb.doy + (int64_t{pb.clip.x} - pb.dmbx) * dunit;
    return true;
}

// ---- 1 bit ----

enum class BitOp { And, Rep, AndNot, Xor, Or };

BitOp bit_op(uint8_t mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2: return BitOp::And;
    case 3: return BitOp::Rep;
    case 4: return BitOp::AndNot;
    case 6: return BitOp::Xor;
    default: return BitOp::Or;
    }
}

// Writes the bits s of m into d.
template <BitOp O>
inline void bit_put(uint8_t* d, uint8_t s, uint8_t m)
{
    if constexpr (O == BitOp::And)
        *d &= static_cast<uint8_t>(s | ~m);
    else if constexpr (O == BitOp::Rep)
        *d = static_cast<uint8_t>((*d & ~m) | (s & m));
    else if constexpr (O == BitOp::AndNot)
        *d &= static_cast<uint8_t>(~(s & m));
    else if constexpr (O == BitOp::Xor)
        *d ^= static_cast<uint8_t>(s & m);
    else
        *d |= static_cast<uint8_t>(s & m);
}

// Bits of one line read only inside [lo, hi], the bits a copy needs; others read as 0.
struct BitLine {
    const uint8_t* p;
    int64_t lo, hi;  // byte indexes
    uint8_t byte(int64_t i) const { return i >= lo && i <= hi ? p[i] : 0; }
    // The 8 bits from bit b on.
    uint8_t get8(int64_t b) const
    {
        const int64_t i = b >> 3;
        const int sh = static_cast<int>(b & 7);
        if (!sh)
            return byte(i);
        return static_cast<uint8_t>(((unsigned{byte(i)} << 8) | byte(i + 1)) >> (8 - sh));
    }
};

// The mask of the bits x0..x1 (line bit positions) inside byte i.
inline uint8_t edge_mask(int64_t i, int64_t x0, int64_t x1)
{
    uint8_t m = 0xFF;
    if (i == x0 >> 3)
        m &= static_cast<uint8_t>(0xFF >> (x0 & 7));
    if (i == x1 >> 3)
        m &= static_cast<uint8_t>(0xFF << (7 - (x1 & 7)));
    return m;
}

// The clip of a copy that does not scale: where it lies in both areas.
CLR unscaled_clip(const CLR& si, const CLR& di, const CLR& clip)
{
    CLR src_in_d{di.x, di.y, std::min(si.w, di.w), std::min(si.h, di.h)};
    CLR c = clip;
    if (!mca_inter(&src_in_d, &c))
        c.w = c.h = 0;
    return c;
}

template <BitOp O>
void bb_unscaled(const PB_BB& pb, const uint8_t* sbase, uint8_t* dbase)
{
    const CLR& c = pb.clip;
    const int64_t x0 = int64_t{c.x} - pb.dmbx, x1 = x0 + c.w - 1;  // destination line bits
    const int64_t shift = (int64_t{pb.si.x} - pb.smbx) - (int64_t{pb.di.x} - pb.dmbx);  // source bit - destination bit
    // The destination's word step places the first word; the rest follow it.
    const int64_t dfix = (x0 >> 4) * (int64_t{pb.dox} - 2);
    for (uint32_t j = 0; j < c.h; ++j) {
        const int64_t y = int64_t{c.y} + j;
        uint8_t* d = dbase + (y - pb.dmby) * pb.doy + dfix;
        const int64_t sy = int64_t{pb.si.y} + (y - pb.di.y) - pb.smby;
        const BitLine s{sbase + sy * pb.soy, (x0 + shift) >> 3, (x1 + shift) >> 3};
        for (int64_t i = x0 >> 3; i <= x1 >> 3; ++i)
            bit_put<O>(d + i, s.get8(i * 8 + shift), edge_mask(i, x0, x1));
    }
}

template <BitOp O>
void bb_scaled(const PB_BB& pb, const Grid& g, const uint8_t* sbase, uint8_t* dbase)
{
    const int64_t x0 = int64_t{pb.clip.x} - pb.dmbx, x1 = x0 + pb.clip.w - 1;
    const int64_t dfix = (x0 >> 4) * (int64_t{pb.dox} - 2);
    for (uint32_t j = 0; j < g.h; ++j) {
        uint8_t* d = dbase + (int64_t{pb.clip.y} + j - pb.dmby) * pb.doy + dfix;
        const int64_t r = g.row[j];
        uint32_t k = 0;
        for (int64_t i = x0 >> 3; i <= x1 >> 3; ++i) {
            const uint8_t m = edge_mask(i, x0, x1);
            uint8_t bits = 0;
            for (int b = 0; b < 8; ++b)
                if (m & (0x80 >> b))
                    bits |= static_cast<uint8_t>(bit_at(sbase, r + g.col[k++]) << (7 - b));
            bit_put<O>(d + i, bits, m);
        }
    }
}

template <BitOp O>
void bb_plane(const PB_BB& pb, const Grid* g, const uint8_t* s, uint8_t* d)
{
    if (g)
        bb_scaled<O>(pb, *g, s, d);
    else
        bb_unscaled<O>(pb, s, d);
}

// ---- pattern ----

// The 8 pattern bits from column x (any value) of a pattern line of width w.
inline uint8_t pattern8(const uint8_t* line, int64_t x, int64_t w)
{
    x %= w;
    if (x < 0)
        x += w;
    uint8_t v = 0;
    for (int b = 0; b < 8; ++b) {
        v = static_cast<uint8_t>(v << 1 | bit_at(line, x));
        if (++x == w)
            x = 0;
    }
    return v;
}

}  // namespace

bool vxk_blit::fast_paths = true;
uint32_t vxk_blit::widest_vectors = 512;

bool vxk_blit::make_grid(const CLR& si, const CLR& di, const CLR& clip, uint8_t flags, int32_t smbx, int32_t smby,
               int64_t xunit, int64_t yunit, Grid* g)
{
    if (clip.w == 0 || clip.h == 0 || si.w == 0 || si.h == 0 || di.w == 0 || di.h == 0)
        return false;
    const bool exchange = flags & RAS_EXCHANGE;
    const uint32_t sx = exchange ? si.h : si.w;  // source pixels feeding the destination's x axis
    const uint32_t sy = exchange ? si.w : si.h;
    g->w = clip.w;
    g->h = clip.h;
    g->col = scratch(size_t{clip.w} + clip.h);
    g->row = g->col + clip.w;
    g->xunit = xunit;
    axis_indexes(di.x, di.w, clip.x, clip.w, sx, flags & RAS_MIRRORX, g->col);
    axis_indexes(di.y, di.h, clip.y, clip.h, sy, flags & RAS_MIRRORY, g->row);
    // Exchanged, the destination's x walks source lines and its y source columns.
    const int64_t cbase = exchange ? int64_t{si.y} - smby : int64_t{si.x} - smbx;
    const int64_t cunit = exchange ? yunit : xunit;
    const int64_t rbase = exchange ? int64_t{si.x} - smbx : int64_t{si.y} - smby;
    const int64_t runit = exchange ? xunit : yunit;
    for (uint32_t k = 0; k < clip.w; ++k)
        g->col[k] = (cbase + g->col[k]) * cunit;
    for (uint32_t j = 0; j < clip.h; ++j)
        g->row[j] = (rbase + g->row[j]) * runit;
    g->unit = !exchange && !(flags & RAS_MIRRORX) && sx == di.w;
    return true;
}

int32_t blt_mir(int32_t dx, uint32_t dw, int32_t cx, int16_t flag)
{
    return flag ? static_cast<int32_t>(int64_t{dx} + dw - cx - 1) : cx - dx;
}

void blt_scale(int32_t pos, uint32_t ss, uint32_t ds, int16_t mirr, int32_t* pint, int32_t* poff, uint32_t* pfrac,
               uint32_t* pstep)
{
    const double r = ds ? double(ss) / double(ds) : 0.0;
    const double whole = std::trunc(r);
    *pint = static_cast<int32_t>(mirr ? -whole : whole);
    *pstep = static_cast<uint32_t>((r - whole) * double(kOne));
    const double q = (pos + 0.5) * r;
    const double qi = std::trunc(q);
    *poff = static_cast<int32_t>(qi);
    *pfrac = static_cast<uint32_t>((mirr ? 1.0 - (q - qi) : q - qi) * double(kOne));
}

namespace {

template <class W>
void pbb_mode(const PB_BLIT& pb)
{
    if (unscaled_mask<W, uint8_t>(pb, 1))
        return;
    Grid g;
    uint8_t* d;
    if (byte_setup(pb, (pb.flags1 & 1) ? 1 : 0, 1, &g, &d))
        pbb_run<W>(pb, g, d);
}

template <class W>
void pbl_mode(const PB_BLIT& pb)
{
    if (unscaled_mask<W, uint32_t>(pb, 4))
        return;
    Grid g;
    uint8_t* d;
    if (byte_setup(pb, (pb.flags1 & 1) ? 1 : 0, 4, &g, &d))
        pbl_run<W>(pb, g, d);
}

}  // namespace

void PBB_BLIT(PB_BLIT* pb)
{
    switch (pb->wrmode) {
    case 0:
    case 3: pbb_mode<B8Rep>(*pb); break;
    case 1: pbb_mode<B8And>(*pb); break;
    case 2: pbb_mode<B8Clr>(*pb); break;
    case 4: pbb_mode<B8Wht>(*pb); break;
    case 6: pbb_mode<B8Xor>(*pb); break;
    default: pbb_mode<B8Ink>(*pb); break;
    }
}

void PBL_BLIT(PB_BLIT* pb)
{
    switch (pb->wrmode) {
    case 0:
    case 3: pbl_mode<L32Rep>(*pb); break;
    case 1: pbl_mode<L32And>(*pb); break;
    case 2: pbl_mode<L32Clr>(*pb); break;
    case 4: pbl_mode<L32Wht>(*pb); break;
    case 6: pbl_mode<L32Xor>(*pb); break;
    default: pbl_mode<L32Ink>(*pb); break;  // 7, and 5, 8..15 as 7
    }
}

void PLL_BLIT(PB_BLIT* pb)
{
    Grid g;
    uint8_t* d;
    if (!byte_setup(*pb, 4, 4, &g, &d))
        return;
    switch (pb->wrmode) {
    case 0:
    case 2:
    case 3: pll_run<L32Rep>(*pb, g, d); break;
    case 1: pll_run<L32And>(*pb, g, d); break;
    case 4: pll_run<C32Clr>(*pb, g, d); break;
    case 6: pll_run<C32Xor>(*pb, g, d); break;
    default: pll_run<L32Ink>(*pb, g, d); break;
    }
}

void Pbb_BLIT(PB_BB* pb)
{
    PB_BB b = *pb;
    CLR di = b.di;
    if (!mca_inter(&di, &b.clip) || b.si.w == 0 || b.si.h == 0)
        return;
    const bool scaled = b.si.w != b.di.w || b.si.h != b.di.h || (b.flags & 7);
    Grid g;
    if (scaled && !make_grid(b.si, b.di, b.clip, b.flags, b.smbx, b.smby, 1, int64_t{b.soy} * 8, &g))
        return;
    // A one-plane source goes into every plane, planes of equal number plane for plane.
    const int32_t spn = std::max(b.spn, 1), dpn = std::max(b.dpn, 1);
    const int32_t planes = spn == 1 ? dpn : std::min(spn, dpn);
    const Grid* pg = scaled ? &g : nullptr;
    for (int32_t p = 0; p < planes; ++p) {
        const uint8_t* s = b.smba + (spn == 1 ? 0 : int64_t{p} * b.spo);
        uint8_t* d = b.dmba + int64_t{p} * b.dpo;
        switch (bit_op(b.wrmode)) {
        case BitOp::And: bb_plane<BitOp::And>(b, pg, s, d); break;
        case BitOp::Rep: bb_plane<BitOp::Rep>(b, pg, s, d); break;
        case BitOp::AndNot: bb_plane<BitOp::AndNot>(b, pg, s, d); break;
        case BitOp::Xor: bb_plane<BitOp::Xor>(b, pg, s, d); break;
        case BitOp::Or: bb_plane<BitOp::Or>(b, pg, s, d); break;
        }
    }
}

void PMM_BLIT(PB_MB* pb)
{
    const CLR c = unscaled_clip(pb->si, pb->di, pb->clip);
    if (c.w == 0 || c.h == 0)
        return;
    const uint8_t* const src[3] = {pb->smba1, pb->smba2, pb->smba3};
    const uint8_t* tab[3];
    for (int i = 0; i < 3; ++i)
        tab[i] = pb->ptlt[i] ? pb->ptlt[i] : static_cast<const uint8_t*>(ras_lintt()->pbase);
    const int64_t sx0 = int64_t{pb->si.x} + (c.x - pb->di.x) - pb->smbx;
    const int32_t dplanes = pb->flags1 & 1 ? 3 : std::clamp<int32_t>(pb->dpn, 1, 3);
    for (uint32_t j = 0; j < c.h; ++j) {
        const int64_t y = int64_t{c.y} + j;
        const int64_t srow = (int64_t{pb->si.y} + (y - pb->di.y) - pb->smby) * pb->soy + sx0 * pb->sox;
        uint8_t* d = pb->dmba + (y - pb->dmby) * pb->doy + (int64_t{c.x} - pb->dmbx) * pb->dox;
        if (pb->flags1 & 1) {
            // Bytes 1, 2 and 3 of the pixel take red, green and blue; byte 0 stays.
            for (uint32_t k = 0; k < c.w; ++k, d += pb->dox) {
                const int64_t o = srow + int64_t{k} * pb->sox;
                d[1] = tab[0][src[0][o]];
                d[2] = tab[1][src[1][o]];
                d[3] = tab[2][src[2][o]];
            }
        } else {
            for (int32_t p = 0; p < dplanes; ++p) {
                uint8_t* dp = d + int64_t{p} * pb->dpo;
                for (uint32_t k = 0; k < c.w; ++k, dp += pb->dox)
                    *dp = tab[p][src[p][srow + int64_t{k} * pb->sox]];
            }
        }
    }
}

void P3B_BLIT(PB_3B* pb)
{
    if (pb->ddx <= 0 || pb->ddy <= 0 || pb->s2mdx <= 0 || pb->s2mdy <= 0)
        return;
    const int64_t x0 = int64_t{pb->dbx} - pb->dmbx, x1 = x0 + pb->ddx - 1;
    const int64_t s1shift = (int64_t{pb->s1bx} - pb->s1mbx) - x0;
    const uint8_t comp = pb->s2wm == 4 ? 0xFF : 0;
    for (int32_t j = 0; j < pb->ddy; ++j) {
        uint8_t* d = pb->dmba + (int64_t{pb->dby} + j - pb->dmby) * pb->dmoy;
        const BitLine s1{pb->s1mba + (int64_t{pb->s1by} + j - pb->s1mby) * pb->s1moy, (x0 + s1shift) >> 3,
                         (x1 + s1shift) >> 3};
        int64_t py = (int64_t{pb->s2by} + j) % pb->s2mdy;
        if (py < 0)
            py += pb->s2mdy;
        const uint8_t* pline = pb->s2mba + (py - pb->s2mby) * pb->s2moy;
        const int64_t pshift = (int64_t{pb->s2bx} - pb->s2mbx) - x0;
        for (int64_t i = x0 >> 3; i <= x1 >> 3; ++i) {
            const uint8_t v = s1.get8(i * 8 + s1shift) & (pattern8(pline, i * 8 + pshift, pb->s2mdx) ^ comp);
            bit_put<BitOp::Rep>(d + i, v, edge_mask(i, x0, x1));
        }
    }
}

void PBB_c_st(void* pb) { PBB_BLIT(static_cast<PB_BLIT*>(pb)); }
void PBL_c_st(void* pb) { PBL_BLIT(static_cast<PB_BLIT*>(pb)); }
void PLL_c_st(void* pb) { PLL_BLIT(static_cast<PB_BLIT*>(pb)); }
void Pbb_c_st(void* pb) { Pbb_BLIT(static_cast<PB_BB*>(pb)); }
void PMM_c_st(void* pb) { PMM_BLIT(static_cast<PB_MB*>(pb)); }
void PLB_c_st(void* pb) { PLB_BLIT(static_cast<PB_DI*>(pb)); }
void P3b_c_st(void* pb) { P3B_BLIT(static_cast<PB_3B*>(pb)); }
