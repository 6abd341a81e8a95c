// The text stream: sequence sizes, checking, stepping by element, by control sequence and by
// display character, plain-text runs, text objects and the renumbering of link-table indices.

#include <cstring>

#include "vxk/params.h"
#include "vxk/store.h"
#include "walk.h"

using vxk_store::Block;

namespace {

// Fixed sequence sizes by code (0: variable).
constexpr int8_t ctrl_ctsize[32] = {0, 2, 2, 1, 1, 1, 4, 10, 6, 1, 1, 1, 0, 1, 2, 2,
                                    0, 0, 0, 4, 0, 2, 2, 1, 6, 18, 0, 1, 2, 1, 0, 0};
// Where the attached-character count sits: an offset in the sequence, 0 none, -1 the last byte.
constexpr int8_t ctrl_assize[32] = {4, 1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                    4, 0, 3, 0, -1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0};
// Character positions on a line; -1: the attached count.
constexpr int8_t ctrl_chsize[32] = {-1, -1, -1, 0, 1, 1, -1, 0, 0, 1, 0, 0, 0, 0, -1, -1,
                                    -1, 0, 0, 0, -1, -1, -1, 0, 1, 1, 0, 0, 0, 0, 0, 0};
// Codes whose effect depends on the style, and on the ruler, in force.
constexpr uint32_t sty_dep = 1u << 0 | 1u << 7 | 1u << 9 | 1u << 12 | 1u << 16 | 1u << 24 | 1u << 25 | 1u << 30;
constexpr uint32_t rul_dep = 1u << 0 | 1u << 3 | 1u << 4 | 1u << 9 | 1u << 10 | 1u << 13 | 1u << 16 | 1u << 23 |
                             1u << 25 | 1u << 27 | 1u << 29 | 1u << 30;

// txt_separate: the stop bit of each byte 0..32, and the conversions.
constexpr uint16_t stop_mask[33] = {0, 0, 0, 0, 0x2, 0x2, 0, 0, 0, 0x4, 0x8, 0x10, 0, 0x20, 0, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0x40, 0x80, 0, 0, 0, 0, 0x100, 0, 0, 0x1};
struct Conversion {
    uint8_t code;
    uint32_t bit;
    const char* text;
};
constexpr Conversion asc_conv[] = {{CC_TAB, SEP_CTAB, "\t"},   {CC_PARA, SEP_CPARA, "\r\n\r\n"},
                                   {CC_PIPE, SEP_CPIPE, "\f"}, {CC_SEOL, SEP_CSEOL, "\n"},
                                   {CC_HEOL, SEP_CHEOL, "\n"}, {CC_VPARA, SEP_CVPARA, "\f"}};

uint8_t display_char(uint8_t code)
{
    ctrl_ascii[CC_HYPHEOL] = set_mmpb()->rawconv ? 0xFC : 0xAD;
    return ctrl_ascii[code];
}

bool shows(const uint8_t* p) { return p[0] >= 32 || display_char(p[0]) != 0; }

using Step = int32_t (*)(const uint8_t*);

// The last element (stepping with `step`) that begins in [start, index) and satisfies `pick`.
template <class Pick>
int32_t walk_back(const uint8_t* pb, int32_t index, int32_t start, Step step, Pick pick)
{
    int32_t found = -1;
    for (int32_t off = start < 0 ? 0 : start; off < index;) {
        if (pick(pb + off))
            found = off;
        int32_t n = step(pb + off);
        if (n <= 0)
            break;
        off += n;
    }
    return found;
}

// The first element after the one at index that begins before size and satisfies `pick`.
template <class Pick>
int32_t walk_on(const uint8_t* pb, int32_t index, int32_t size, Step step, Pick pick)
{
    int32_t off = 0;
    if (index >= 0) {
        if (index >= size)
            return -1;
        int32_t n = step(pb + index);
        if (n <= 0)
            return -1;
        off = index + n;
    }
    while (off < size) {
        if (pick(pb + off))
            return off;
        int32_t n = step(pb + off);
        if (n <= 0)
            break;
        off += n;
    }
    return -1;
}

bool valid(const uint8_t* p, uint32_t size, uint32_t nsty, int depth)
{
    using namespace vxk_text;
    if (depth > kMaxDepth)
        return false;
    uint32_t off = 0;
    while (off < size) {
        const uint8_t* q = p + off;
        if (q[0] >= 32) {
            ++off;
            continue;
        }
        uint32_t n = seq_size(q, size - off);
        uint32_t e = n ? elem_size(q, size - off) : 0;
        if (e == 0)
            return false;
        for (uint32_t i = n; i < e; ++i) {
            if (q[i] < 32)
                return false;
        }
        switch (q[0]) {
        case CC_RULER: {
            if (n < sizeof(CCS_RULER))
                return false;
            uint64_t need = sizeof(CCS_RULER) + 4 * uint64_t{be16(q + 32)} + q[1] +
                            ((be16(q + 4) & RUL_HPB) ? sizeof(CCS_HPB) : 0);
            if (need > n)
                return false;
            break;
        }
        case CC_RESVD1:
            if (q[1] == 0 && n < sizeof(CCS_DROPCAP))
                return false;
            break;
        case CC_STYLE:
        case CC_FRAME:
            if (link_index(q, n) >= int64_t{nsty})
                return false;
            break;
        default: break;
        }
        uint32_t no, nl;
        if (nested(q, n, &no, &nl) && !valid(q + no, nl, nsty, depth + 1))
            return false;
        off += e;
    }
    return true;
}

}  // namespace

uint8_t ctrl_ascii[32] = {0, 0, 0, 0, 0xAD, 0x20, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0,    0,    0, 0, 0x20, 0x20, 0, 0, 0, 0, 0, 0};

namespace vxk_text {

uint32_t seq_size(const uint8_t* p, uint32_t avail)
{
    if (avail == 0)
        return 0;
    uint8_t c = p[0];
    if (c >= 32)
        return 1;
    uint32_t n = static_cast<uint8_t>(ctrl_ctsize[c]);
    if (n == 0) {
        if (avail < 4)
            return 0;
        uint32_t s = be16(p + 2);
        switch (c) {
        case CC_RESVD0:
        case CC_RESVD2:
        case CC_RESVD1: n = s + 6; break;
        case CC_RULER: n = s; break;
        case CC_REF: n = uint32_t{p[2]} + 4; break;
        case CC_FNOTE: n = s + 5; break;
        default: n = s + 4; break;  // 17, 26, 31
        }
        if (n < 4)
            return 0;
    }
    return n <= avail ? n : 0;
}

uint32_t attached(const uint8_t* p, uint32_t n)
{
    if (p[0] >= 32 || n == 0)
        return 0;
    int8_t a = ctrl_assize[p[0]];
    if (a == 0)
        return 0;
    uint32_t at = a < 0 ? n - 1 : static_cast<uint32_t>(a);
    return at < n ? p[at] : 0;
}

uint32_t elem_size(const uint8_t* p, uint32_t avail)
{
    uint32_t n = seq_size(p, avail);
    if (n == 0)
        return 0;
    uint32_t e = n + attached(p, n);
    return e <= avail ? e : 0;
}

int32_t open_text(Block& b, int32_t htxt, bool write, uint32_t* pnsty, uint32_t* psoff)
{
    int32_t r = b.open(htxt, write);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(TXT)) || b.gsh()->type != RK_TXT)
        return b.has(0, sizeof(GSH)) && b.gsh()->type != RK_TXT ? DSM_EKIND : TXT_EBADSTREAM;
    uint32_t nsty = b.as<TXT>()->nsty;
    if (!b.has(sizeof(TXT), 8 * uint64_t{nsty}))
        return TXT_EBADSTREAM;
    *pnsty = nsty;
    *psoff = static_cast<uint32_t>(sizeof(TXT) + 8 * nsty);
    return 0;
}

int32_t read_text(int32_t htxt, Text* t)
{
    Block b;
    uint32_t nsty, soff;
    int32_t r = open_text(b, htxt, false, &nsty, &soff);
    if (r < 0)
        return r;
    t->h = htxt;
    std::memcpy(&t->hd, b.p(), sizeof(TXT));
    t->links.resize(nsty);
    t->counts.resize(nsty);
    for (uint32_t i = 0; i < nsty; ++i) {
        t->links[i] = b.i32(sizeof(TXT) + 4 * i);
        t->counts[i] = b.u32(sizeof(TXT) + 4 * (nsty + i));
    }
    t->s.assign(b.p() + soff, b.p() + b.size());
    return valid(t->s.data(), static_cast<uint32_t>(t->s.size()), nsty, 0) ? 0 : TXT_EBADSTREAM;
}

int32_t write_stream(int32_t htxt, const Bytes& s)
{
    Block b;
    uint32_t nsty, soff;
    int32_t r = open_text(b, htxt, true, &nsty, &soff);
    if (r < 0)
        return r;
    if (uint64_t{soff} + s.size() > 0x7FFFFFFF)
        return EMM_ENOMEM;
    if ((r = b.resize(soff + static_cast<uint32_t>(s.size()))) < 0)
        return r;
    if (!s.empty())
        std::memcpy(b.p() + soff, s.data(), s.size());
    return 0;
}

uint32_t elem_floor(const Bytes& s, uint32_t off)
{
    uint32_t at = 0;
    while (at < s.size()) {
        uint32_t e = esize(s, at);
        if (e == 0 || at + e > off)
            break;
        at += e;
    }
    return at;
}

uint32_t elem_ceil(const Bytes& s, uint32_t off)
{
    uint32_t at = elem_floor(s, off);
    return at < off && at < s.size() ? at + esize(s, at) : at;
}

int64_t last_code(const Bytes& s, uint8_t code, uint32_t from, uint32_t to)
{
    int64_t found = -1;
    for (uint32_t at = from; at < to && at < s.size();) {
        if (s[at] == code)
            found = at;
        uint32_t e = esize(s, at);
        if (e == 0)
            break;
        at += e;
    }
    return found;
}

int64_t code_in_force(const Bytes& s, uint8_t code, uint32_t at, bool ahead)
{
    if (at < s.size() && s[at] == code)
        return at;
    int64_t k = last_code(s, code, 0, at);
    if (k >= 0 || !ahead)
        return k;
    int32_t n = txt_ctnext(s.data(), static_cast<int32_t>(at), static_cast<int32_t>(s.size()), static_cast<int8_t>(code));
    return n;
}

void count_uses(const uint8_t* p, uint32_t n, std::vector<uint32_t>& use)
{
    each_code(p, n, [&](const uint8_t* q, uint32_t qn) {
        int64_t i = link_index(q, qn);
        if (i >= 0 && static_cast<uint64_t>(i) < use.size())
            ++use[static_cast<size_t>(i)];
    });
}

}  // namespace vxk_text

using namespace vxk_text;

int32_t txt_validate(const uint8_t* pt, uint32_t size, uint32_t nsty)
{
    if (!pt && size)
        return TXT_EBADSTREAM;
    return valid(pt, size, nsty, 0) ? 0 : TXT_EBADSTREAM;
}

int32_t txt_tcheck(int32_t htxt)
{
    return guarded([&] {
        Text t;
        return read_text(htxt, &t);
    });
}

int32_t txt_cfskip(const uint8_t* p) { return static_cast<int32_t>(seq_size(p, 0xFFFFFFFFu)); }

int32_t txt_asize(const uint8_t* p)
{
    if (p[0] >= 32)
        return 1;
    return static_cast<int32_t>(attached(p, seq_size(p, 0xFFFFFFFFu)));
}

int32_t txt_fskip(const uint8_t* p)
{
    uint32_t n = seq_size(p, 0xFFFFFFFFu);
    return static_cast<int32_t>(n + attached(p, n));
}

int32_t txt_ctasc(const uint8_t* p)
{
    if (p[0] >= 32)
        return 1;
    return ctrl_chsize[p[0]] >= 0 ? ctrl_chsize[p[0]] : txt_asize(p);
}

int32_t txt_isize(const uint8_t* p)
{
    if (p[0] >= 32)
        return 1;
    return ctrl_chsize[p[0]] > 0 ? ctrl_chsize[p[0]] : 0;
}

void txt_ichar(const uint8_t* p, uint8_t* pbuf) { *pbuf = p[0] >= 32 ? p[0] : display_char(p[0]); }

int32_t txt_bskip(const uint8_t* pb, int32_t index, int32_t start)
{
    if (start >= index)
        return 0;
    int32_t last = walk_back(pb, index, start, txt_fskip, [](const uint8_t*) { return true; });
    return last - index;
}

int32_t txt_cbskip(const uint8_t* pb, int32_t index, int32_t start)
{
    if (start >= index)
        return 0;
    int32_t last = walk_back(pb, index, start, txt_cfskip, [](const uint8_t*) { return true; });
    return last - index;
}

int32_t txt_ctnext(const uint8_t* pb, int32_t index, int32_t size, int8_t code)
{
    return walk_on(pb, index, size, txt_fskip, [code](const uint8_t* p) { return p[0] < 32 && (code < 0 || p[0] == code); });
}

int32_t txt_ctprev(const uint8_t* pb, int32_t index, int32_t start, int8_t code)
{
    return walk_back(pb, index, start, txt_fskip, [code](const uint8_t* p) { return p[0] < 32 && (code < 0 || p[0] == code); });
}

int32_t txt_asnext(const uint8_t* pb, int32_t index, int32_t size) { return walk_on(pb, index, size, txt_fskip, shows); }
int32_t txt_asprev(const uint8_t* pb, int32_t index, int32_t start) { return walk_back(pb, index, start, txt_fskip, shows); }
int32_t txt_chnext(const uint8_t* pb, int32_t index, int32_t size) { return walk_on(pb, index, size, txt_cfskip, shows); }
int32_t txt_chprev(const uint8_t* pb, int32_t index, int32_t start) { return walk_back(pb, index, start, txt_cfskip, shows); }

int32_t txt_analyze(const uint8_t* pb, int32_t index, int32_t start, int32_t* poff)
{
    const uint8_t* p = pb + index;
    if (p[0] < 32) {
        if (display_char(p[0]))
            return 2;
        return txt_asize(p) > 0 ? -1 : -2;
    }
    if (!poff)
        return 0;
    // The element that holds index: a character, or a sequence whose attached characters reach it.
    int32_t seq = walk_back(pb, index + 1, start, txt_fskip, [](const uint8_t*) { return true; });
    if (seq >= 0 && seq < index && pb[seq] < 32 && index < seq + txt_fskip(pb + seq)) {
        *poff = seq;
        return 1;
    }
    return 0;
}

int32_t txt_getchr(const uint8_t* pt, uint8_t* pc, int32_t* psoff)
{
    int32_t off = 0;
    int32_t soff = -1;
    for (;;) {
        uint8_t c = pt[off];
        if (c >= 32) {
            *pc = c;
            ++off;
            break;
        }
        int32_t n = txt_cfskip(pt + off);
        if (display_char(c) || n <= 0) {
            *pc = display_char(c);
            off += n > 0 ? n : 1;
            break;
        }
        if (c == CC_STYLE)
            soff = off;
        off += n;
    }
    if (psoff)
        *psoff = soff;
    return off;
}

int32_t txt_sty_depend(const uint8_t* p, uint32_t flags)
{
    if (p[0] >= 32 || (sty_dep >> p[0] & 1))
        return 1;
    return ((flags & 1) && txt_asize(p) > 0) || ((flags & 2) && txt_isize(p) > 0);
}

int32_t txt_rul_depend(const uint8_t* p, uint32_t flags)
{
    if (p[0] >= 32 || (rul_dep >> p[0] & 1))
        return 1;
    return ((flags & 1) && txt_asize(p) > 0) || ((flags & 2) && txt_isize(p) > 0);
}

int32_t txt_separate(const uint8_t* pb, int32_t toff, int32_t size, uint32_t flags, char* pbuf, int32_t* plen)
{
    int32_t count = 0;
    int32_t off = toff < 0 ? 0 : toff;
    auto put = [&](char c) {
        if (pbuf)
            pbuf[count] = c;
        ++count;
    };
    // A skipped sequence: by element, or alone so that its attached characters are read as text.
    auto skip = [&](const uint8_t* p) { return (flags & SEP_BYELEMENT) ? txt_fskip(p) : txt_cfskip(p); };
    while (off < size) {
        const uint8_t* p = pb + off;
        uint8_t c = p[0];
        if (c > 32) {
            put(static_cast<char>(c));
            ++off;
            continue;
        }
        if (stop_mask[c] & flags) {
            if (count > 0)
                break;
            int32_t n = c == 32 ? 1 : skip(p);
            off += n > 0 ? n : 1;
            continue;
        }
        if (c == 32) {
            put(' ');
            ++off;
            continue;
        }
        const Conversion* cv = nullptr;
        for (const Conversion& x : asc_conv) {
            if (x.code == c && (flags & x.bit))
                cv = &x;
        }
        int32_t n;
        if (cv) {
            for (const char* t = cv->text; *t; ++t)
                put(*t);
            n = 1;
        } else if (display_char(c)) {
            if (flags & SEP_DISPLAY)
                put(static_cast<char>(display_char(c)));
            n = txt_cfskip(p);
        } else {
            n = skip(p);
        }
        off += n > 0 ? n : 1;
    }
    if (off > size)
        off = size;
    if (pbuf) {
        pbuf[count] = 0;
        *plen = off - (toff < 0 ? 0 : toff);
    } else {
        *plen = count + 1;
    }
    return count;
}

int32_t txt_info(int32_t htxt, uint32_t* psize, uint32_t* poff)
{
    Block b;
    uint32_t nsty, soff;
    int32_t r = open_text(b, htxt, false, &nsty, &soff);
    if (r < 0)
        return r;
    if (psize)
        *psize = b.size() - soff;
    if (poff)
        *poff = soff;
    return 0;
}

int32_t x_txtinfo(int32_t htxt, uint8_t** pptxt, uint32_t* psize, uint32_t* poff, int16_t wflag)
{
    void* p = nullptr;
    uint32_t size = 0;
    int32_t r = wflag ? emm_write(htxt, &p, &size) : emm_read(htxt, &p, &size);
    if (r < 0)
        return r;
    auto* t = static_cast<const TXT*>(p);
    uint64_t soff = sizeof(TXT) + 8 * uint64_t{size >= sizeof(TXT) ? t->nsty : 0};
    if (size < sizeof(TXT) || t->hd.type != RK_TXT || soff > size) {
        wflag ? emm_ewrite(htxt) : emm_eread(htxt);
        return size >= sizeof(GSH) && t->hd.type != RK_TXT ? DSM_EKIND : TXT_EBADSTREAM;
    }
    if (pptxt)
        *pptxt = static_cast<uint8_t*>(p) + soff;
    if (psize)
        *psize = size - static_cast<uint32_t>(soff);
    if (poff)
        *poff = static_cast<uint32_t>(soff);
    return 0;
}

void txt_sichg(uint8_t* pbase, int32_t start, int32_t size, int16_t mode, int32_t oidx, int32_t nidx,
               const int32_t* ptrans)
{
    if (!pbase || start < 0 || size <= 0 || mode < 0 || mode > 5 || (mode == 5 && !ptrans))
        return;
    each_code(pbase + start, static_cast<uint32_t>(size), [&](uint8_t* q, uint32_t n) {
        int64_t idx = link_index(q, n);
        if (idx < 0)
            return;
        int64_t o = oidx;
        bool hit = false;
        switch (mode) {
        case 0: hit = idx == o; break;
        case 1: hit = idx < o; break;
        case 2: hit = idx <= o; break;
        case 3: hit = idx > o; break;
        case 4: hit = idx >= o; break;
        default: break;
        }
        if (mode == 5)
            put_be32(q + 2, static_cast<uint32_t>(ptrans[idx]));
        else if (hit)
            put_be32(q + 2, static_cast<uint32_t>(mode == 0 ? int64_t{nidx} : idx + nidx));
    });
}
