// The screening scaler: 8-bit tones, scaled or turned onto a 1-bit area, thresholded through a
// halftone tile anchored to the page.

#include "output/screening.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vxk/memory.h"

namespace {

uint64_t q64(const UQUAD* q) { return uint64_t{q->h} << 32 | q->l; }
void set64(UQUAD* q, uint64_t v)
{
    q->l = static_cast<uint32_t>(v);
    q->h = static_cast<uint32_t>(v >> 32);
}
UQUAD whole(uint32_t v) { return {0, v}; }
UQUAD half_past(uint32_t v) { return {0x80000000u, v}; }

}  // namespace

int16_t fix_add(UQUAD* a, const UQUAD* b, const UQUAD* c)
{
    set64(a, q64(b) + q64(c));
    return 1;
}

int16_t fix_sub(UQUAD* a, const UQUAD* b, const UQUAD* c)
{
    set64(a, q64(b) - q64(c));
    return 1;
}

int16_t fix_mul(UQUAD* a, const UQUAD* b, const UQUAD* c)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(q64(b)) * q64(c);
    set64(a, static_cast<uint64_t>(p >> 32));
    return 1;
}

int16_t fix_divu(UQUAD* a, const UQUAD* b, const UQUAD* c)
{
    if (q64(b) == 0) {
        set64(a, 0);
        return 1;
    }
    if (q64(c) == 0)
        return 0;
    const unsigned __int128 q = (static_cast<unsigned __int128>(q64(b)) << 32) / q64(c);
    if (q >> 64)
        return 0;
    set64(a, static_cast<uint64_t>(q));
    return 1;
}

int16_t kblt_scale(BLT_IPBC* p, uint32_t sd, uint32_t dd, uint32_t cb, uint32_t cd, int16_t rev)
{
    *p = BLT_IPBC{};
    if ((sd == 0) != (dd == 0))
        return -1;
    p->dpof = static_cast<int32_t>(cb);
    p->pct = cd;
    if (sd == 0)
        return 0;
    const int64_t dir = rev ? -1 : 1;
    uint32_t idx = 0;
    if (sd == dd) {
        p->scale = 1;
        idx = cb;
        p->sao = dir;
    } else if (sd > dd) {
        UQUAD q, s = whole(sd), d = whole(dd), start, c = half_past(cb);
        if (!fix_divu(&q, &s, &d))
            return -1;
        fix_mul(&start, &c, &q);
        p->scale = 0;
        idx = start.h;
        p->biasf = start.l;
        p->bias = q.l;
        p->sao = dir * q.h;
        p->saob = dir * (int64_t{q.h} + 1);
    } else {
        UQUAD q, s = whole(sd), d = whole(dd), start, c = half_past(cb);
        if (!fix_divu(&q, &d, &s) || !fix_divu(&start, &c, &q))
            return -1;
        idx = start.h;
        // The first run ends where the next source pixel begins, rounded to a whole pixel.
        UQUAD next = whole(idx + 1), end, half{0x80000000u, 0};
        fix_mul(&end, &next, &q);
        fix_add(&end, &end, &half);
        p->scale = 2;
        p->spszf = std::max<uint32_t>(1, end.h > cb ? end.h - cb : 1);
        p->spsz = q.h;
        p->biasf = end.l;
        p->bias = q.l;
        p->sao = dir;
    }
    idx = std::min(idx, sd - 1);
    p->spof = static_cast<int32_t>(rev ? sd - idx - 1 : idx);
    p->saof = p->spof;
    return 0;
}

int32_t blt_param(BLT_IPB* pb, const BLT_MAPD* srcm, const BLT_RECD* srcir, const BLT_MAPD* dstm,
                  const BLT_RECD* dstir, const BLT_RECD* dstcr, uint8_t opt)
{
    *pb = BLT_IPB{};
    pb->opt = opt;
    const bool ex = (opt & RAS_EXCHANGE) != 0;
    const uint32_t sx = ex ? srcir->dy : srcir->dx, sy = ex ? srcir->dx : srcir->dy;
    if ((sx == 0) != (dstir->dx == 0) || (sy == 0) != (dstir->dy == 0))
        return -1;
    CLR area{dstir->bx, dstir->by, dstir->dx, dstir->dy}, c{dstcr->bx, dstcr->by, dstcr->dx, dstcr->dy};
    if (!mca_inter(&area, &c))
        return 1;
    if (kblt_scale(&pb->x, sx, dstir->dx, static_cast<uint32_t>(int64_t{c.x} - area.x), c.w,
                   (opt & RAS_MIRRORX) != 0) < 0 ||
        kblt_scale(&pb->y, sy, dstir->dy, static_cast<uint32_t>(int64_t{c.y} - area.y), c.h,
                   (opt & RAS_MIRRORY) != 0) < 0)
        return -1;
    pb->sadr = srcm->ba + (int64_t{srcir->bx} - srcm->bx) * srcm->ox + (int64_t{srcir->by} - srcm->by) * srcm->oy;
    pb->x.dao = dstm->ox;
    pb->y.dao = dstm->oy;
    pb->x.daof = int64_t{c.x} - dstm->bx;
    pb->y.daof = (int64_t{c.y} - dstm->by) * dstm->oy;
    pb->dadr = dstm->ba + pb->y.daof + (pb->x.daof >> 3);
    return 0;
}

namespace {

// The source index of every step along one axis, kept inside the source.
void walk_axis(const BLT_IPBC& a, uint32_t slen, int64_t unit, std::vector<int64_t>& out)
{
    out.resize(a.pct);
    int64_t i = a.saof;
    uint32_t frac = a.biasf;
    uint32_t run = a.spszf;
    const int64_t last = int64_t{slen} - 1;
    for (uint32_t k = 0; k < a.pct; ++k) {
        out[k] = std::clamp<int64_t>(i, 0, last) * unit;
        if (a.scale == 1) {
            i += a.sao;
        } else if (a.scale == 0) {
            const uint32_t nf = frac + a.bias;
            i += nf < frac ? a.saob : a.sao;
            frac = nf;
        } else if (--run == 0) {
            i += a.sao;
            const uint32_t nf = frac + a.bias;
            run = a.spsz + (nf < frac ? 1 : 0);
            frac = nf;
        }
    }
}

template <int M>
void put(uint8_t* d, uint8_t b, uint8_t m)
{
    if constexpr (M == 3)
        blt_wbi_repm(d, b, m);
    else if constexpr (M == 4)
        blt_wbi_whtm(d, b, m);
    else if constexpr (M == 6)
        blt_wbi_revm(d, b, m);
    else
        blt_wbi_blkm(d, b, m);
}

template <int M>
void put(uint8_t* d, uint8_t b)
{
    if constexpr (M == 3)
        blt_wbi_rep(d, b);
    else if constexpr (M == 4)
        blt_wbi_wht(d, b);
    else if constexpr (M == 6)
        blt_wbi_rev(d, b);
    else
        blt_wbi_blk(d, b);
}

// Writes a row of packed bytes: the first under `first`, the last under `last`.
template <int M>
void write_row(uint8_t* d, const uint8_t* b, uint32_t n, uint8_t first, uint8_t last)
{
    if (n == 1) {
        put<M>(d, b[0], static_cast<uint8_t>(first & last));
        return;
    }
    put<M>(d, b[0], first);
    for (uint32_t i = 1; i + 1 < n; ++i)
        put<M>(d + i, b[i]);
    put<M>(d + n - 1, b[n - 1], last);
}

using RowWriter = void (*)(uint8_t*, const uint8_t*, uint32_t, uint8_t, uint8_t);

RowWriter writer(uint8_t m)
{
    switch (m) {
    case 3: return write_row<3>;
    case 4: return write_row<4>;
    case 6: return write_row<6>;
    case 7: return write_row<7>;
    default: return nullptr;
    }
}

// Bits of 8 tones against 8 limits, most significant first: set where the tone exceeds the limit.
inline uint8_t pack8(const uint8_t* t, const uint8_t* l)
{
    unsigned v = 0;
    for (int i = 0; i < 8; ++i)
        v |= unsigned{t[i] > l[i]} << (7 - i);
    return static_cast<uint8_t>(v);
}

constexpr size_t kLead = 8;  // room before a threshold line for the first byte's unused bits

#if defined(__SSE2__)
// Each byte's bits in the opposite order: the compare mask has the first pixel lowest.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned r = 0;
        for (unsigned b = 0; b < 8; ++b)
            r |= ((i >> b) & 1u) << (7 - b);
        t[i] = static_cast<uint8_t>(r);
    }
    return t;
}();
#endif

// Packs n bytes of bits from tones against limits.
void pack_row(const uint8_t* t, const uint8_t* l, uint8_t* out, uint32_t n)
{
    uint32_t b = 0;
#if defined(__SSE2__)
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    for (; b + 2 <= n; b += 2) {
        const __m128i tv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 8 * b));
        const __m128i lv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + 8 * b));
        const auto m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(tv, bias), _mm_xor_si128(lv, bias))));
        out[b] = kReversed[m & 0xFF];
        out[b + 1] = kReversed[m >> 8];
    }
#endif
    for (; b < n; ++b)
        out[b] = pack8(t + 8 * b, l + 8 * b);
}

// The buffers of blt_bybi, reused from call to call.
struct Scratch {
    std::vector<int64_t> col, row;     // source offsets of the clip's columns and rows
    std::vector<uint8_t> lim, made;    // threshold lines as limits, and which are made
    std::vector<uint8_t> tones, out;   // a row's tones and its bits
};

// Out of line, so that the compiler keeps the address rather than looking it up again.
[[gnu::noinline]] Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

}  // namespace

int32_t blt_bybi(const BLT_MAPD* srcm, const BLT_RECD* srcir, const BLT_MAPD* dstm, const BLT_RECD* dstir,
                 const BLT_RECD* dstcr, uint8_t opt, uint8_t wmode, const uint8_t* lut, const BLT_FILTER* filter)
{
    const RowWriter write = writer(wmode);
    if (!write || !filter || !filter->pbase || filter->width <= 0 || filter->lines <= 0)
        return -1;
    BLT_IPB pb;
    const int32_t r = blt_param(&pb, srcm, srcir, dstm, dstir, dstcr, opt);
    if (r != 0)
        return r < 0 ? -1 : 0;
    const bool ex = (opt & RAS_EXCHANGE) != 0;
    const uint32_t cw = pb.x.pct, ch = pb.y.pct;
    // The thread's buffers, looked up once: in a shared library every use of a thread-local
    // costs a call.
    Scratch& sc = scratch();
    std::vector<int64_t>&col = sc.col, &row = sc.row;
    walk_axis(pb.x, ex ? srcir->dy : srcir->dx, ex ? srcm->oy : srcm->ox, col);
    walk_axis(pb.y, ex ? srcir->dx : srcir->dy, ex ? srcm->ox : srcm->oy, row);

    // Limits 255 - threshold: a bit is set where the tone exceeds its limit. Each tile row is laid
    // out once along the whole clip, so that a destination row starts at any column of it.
    const auto tw = static_cast<uint32_t>(filter->width), tl = static_cast<uint32_t>(filter->lines);
    const size_t span = kLead + tw + cw + 8;
    std::vector<uint8_t>&lim = sc.lim, &made = sc.made;
    const bool keep_all = uint64_t{span} * tl <= (uint64_t{8} << 20);
    lim.assign(keep_all ? span * tl : span, 0);
    made.assign(keep_all ? tl : 1, 0);
    auto line = [&](uint32_t tr) -> const uint8_t* {
        uint8_t* l = lim.data() + (keep_all ? span * tr : 0);
        if (!keep_all || !made[tr]) {
            const uint8_t* th = filter->pbase + int64_t{tr} * filter->lsize;
            for (size_t k = 0; k + kLead < span; ++k)
                l[kLead + k] = static_cast<uint8_t>(255 - th[k % tw]);
            if (keep_all)
                made[tr] = 1;
        }
        return l;
    };

    const uint32_t x0 = static_cast<uint32_t>(pb.x.daof), s = x0 & 7;
    const uint32_t nbytes = (s + cw + 7) / 8;
    const auto first = static_cast<uint8_t>(0xFF >> s);
    const uint32_t end = (s + cw) & 7;
    const auto last = static_cast<uint8_t>(end ? 0xFF << (8 - end) : 0xFF);
    std::vector<uint8_t>&tones = sc.tones, &out = sc.out;
    tones.assign(size_t{nbytes} * 8, 0);
    out.resize(nbytes);

    // The tile's phase at the clip's first row, in page coordinates.
    const uint32_t yy = static_cast<uint32_t>(filter->yoff) + static_cast<uint32_t>(std::max(dstcr->by, dstir->by));
    uint32_t tr = yy % tl;
    const uint32_t xx = static_cast<uint32_t>(dstm->bx) + x0;
    uint32_t tc = (static_cast<uint32_t>(filter->toff) * (yy / tl) + xx + static_cast<uint32_t>(filter->xoff)) % tw;

    // A source line read forward one byte at a time needs no column table, and with the identity
    // table no translation either.
    const bool straight = cw > 0 && col[cw - 1] - col[0] == int64_t{cw} - 1 && (cw == 1 || col[1] - col[0] == 1);
    const bool identity = lut == ras_lintt()->pbase;
    uint8_t* d = pb.dadr;
    int64_t have = -1;
    for (uint32_t j = 0; j < ch; ++j, d += pb.y.dao) {
        if (row[j] != have) {
            const uint8_t* src = pb.sadr + row[j];
            uint8_t* t = tones.data() + s;
            if (straight && identity) {
                std::memcpy(t, src + col[0], cw);
            } else if (straight) {
                const uint8_t* sp = src + col[0];
                for (uint32_t k = 0; k < cw; ++k)
                    t[k] = lut[sp[k]];
            } else {
                for (uint32_t k = 0; k < cw; ++k)
                    t[k] = lut[src[col[k]]];
            }
            have = row[j];
        }
        pack_row(tones.data(), line(tr) + kLead + tc - s, out.data(), nbytes);
        write(d, out.data(), nbytes, first, last);
        if (++tr == tl) {
            tr = 0;
            tc = static_cast<uint32_t>((uint64_t{tc} + static_cast<uint32_t>(filter->toff)) % tw);
        }
    }
    return 0;
}

int32_t ras_gen(int16_t rotflags, int32_t rxoff, int32_t ryoff, int16_t wrmode, uint16_t rflags, const RFID* pfilter,
                RBMD* psrcbmd, RBMD* pdstbmd, const RTTB* ptrantab)
{
    auto len = [](int32_t v) { return static_cast<uint32_t>(std::max(v, 0)); };
    uint8_t tone = 0;
    BLT_MAPD sm{};
    BLT_RECD si{};
    if (rflags & RAS_GEN_RASTER) {
        sm = {static_cast<uint8_t*>(psrcbmd->pbase), 0, 0, 1, psrcbmd->width};
        si = {psrcbmd->wx, psrcbmd->wy, len(psrcbmd->ww), len(psrcbmd->wh)};
    } else {
        tone = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(psrcbmd));
        sm = {&tone, 0, 0, 0, 0};
        si = {0, 0, 1, 1};
    }
    const RBMD& d = *pdstbmd;
    const BLT_MAPD dm{static_cast<uint8_t*>(d.pbase), rxoff, ryoff, 1, d.width / 8};
    const BLT_RECD di{static_cast<int32_t>(int64_t{d.wx} + rxoff), static_cast<int32_t>(int64_t{d.wy} + ryoff),
                      len(d.ww), len(d.wh)};
    const BLT_RECD dc{static_cast<int32_t>(int64_t{d.cx} + rxoff), static_cast<int32_t>(int64_t{d.cy} + ryoff),
                      len(d.cw), len(d.ch)};
    const auto* lut = static_cast<const uint8_t*>(
        (rflags & RAS_GEN_TABLE) && ptrantab ? ptrantab->pbase : ras_lintt()->pbase);
    try {
        return blt_bybi(&sm, &si, &dm, &di, &dc, static_cast<uint8_t>(rotflags & 7), static_cast<uint8_t>(wrmode),
                        lut, pfilter) *
               128;
    } catch (const std::bad_alloc&) {
        return EMM_ENOMEM;
    }
}
