// Text editing: cut, copy, paste and delete ranges between texts with their styles, rulers and
// anchored frames, and the clean-up of redundant codes.
//
// Every operation reads the texts it changes into memory, checks them, works out the new stream
// and the links it needs, and writes the stream back in one step. Links are added before the
// stream is written and released after it, so that the store's renumbering of a released entry
// always meets the stream that no longer names it.

#include <algorithm>
#include <cstring>
#include <utility>

#include "vxk/dialogs.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "walk.h"

using vxk_store::Block;
using vxk_store::read_gsh;
using vxk_store::same_handle;
using namespace vxk_text;

namespace {

constexpr int32_t TXT_ECANCEL = -380;  // the user cancelled the copy options

// Raises the use count of entry idx of a text by n.
int32_t add_count(int32_t htxt, uint32_t idx, uint32_t n)
{
    Block b;
    uint32_t nsty, soff;
    int32_t r = open_text(b, htxt, true, &nsty, &soff);
    if (r < 0)
        return r;
    if (idx >= nsty)
        return EMM_ERANGE;
    uint32_t at = static_cast<uint32_t>(sizeof(TXT) + 4 * (nsty + idx));
    b.set_u32(at, b.u32(at) + n);
    return 0;
}

// n counted links of h from the text; *pidx the entry.
int32_t link_n(int32_t h, int32_t htxt, uint32_t n, uint32_t* pidx)
{
    int32_t r = dsm_alink(h, htxt, pidx);
    if (r < 0 || n <= 1)
        return r;
    r = add_count(htxt, *pidx, n - 1);
    if (r < 0)
        return dsm_aunlink(h, htxt) < 0 ? DSM_ECLEANUP : r;
    return 0;
}

// Releases n counted links of h; when the last goes and nothing else owns h, h is deleted.
int32_t unlink_n(int32_t h, int32_t htxt, uint32_t n)
{
    {
        Block b;
        uint32_t nsty, soff;
        int32_t r = open_text(b, htxt, true, &nsty, &soff);
        if (r < 0)
            return r;
        for (uint32_t i = 0; i < nsty; ++i) {
            if (!same_handle(b.i32(sizeof(TXT) + 4 * i), h))
                continue;
            uint32_t at = static_cast<uint32_t>(sizeof(TXT) + 4 * (nsty + i));
            uint32_t count = b.u32(at);
            if (count > n) {
                b.set_u32(at, count - n);
                return DSM_MORE;
            }
            // The entry goes: one link left for the store to take away with it.
            b.set_u32(at, 1);
            break;
        }
    }
    return dsm_isodel(dsm_aunlink(h, htxt), h);
}

// Links made by one operation, taken back when it fails.
struct Links {
    int32_t htxt = 0;
    std::vector<std::pair<int32_t, uint32_t>> made;
    std::vector<int32_t> copies;  // anchored frames copied for the destination

    int32_t undo()
    {
        int32_t r = 0;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            if (unlink_n(it->first, htxt, it->second) < 0)
                r = DSM_ECLEANUP;
        }
        // A copy that was linked went with its last link; the others go now.
        for (int32_t h : copies) {
            GSH g;
            if (read_gsh(h, &g) == 0 && g.own == 0 && dsm_odelete(h) < 0)
                r = DSM_ECLEANUP;
        }
        made.clear();
        copies.clear();
        return r;
    }
};

Bytes style_code(uint32_t idx)
{
    Bytes b(sizeof(CCS_STYLE), 0);
    b[0] = CC_STYLE;
    put_be32(b.data() + 2, idx);
    return b;
}

uint32_t index_of(const Bytes& s, uint32_t at) { return be32(s.data() + at + 2); }

bool same_element(const Bytes& s, uint32_t a, const Bytes& t, uint32_t b)
{
    uint32_t n = esize(s, a);
    return n == esize(t, b) && std::equal(s.begin() + a, s.begin() + a + n, t.begin() + b);
}

// The range of a text: start < 0 behind its first two elements, end < 0 or past the end the end;
// offsets inside an element take in the whole of it.
void complete_range(const Bytes& s, int32_t start, int32_t end, uint32_t* ps, uint32_t* pe)
{
    uint32_t len = static_cast<uint32_t>(s.size());
    uint32_t e = end < 0 || static_cast<uint32_t>(end) >= len ? len : elem_ceil(s, static_cast<uint32_t>(end));
    uint32_t b;
    if (start < 0) {
        b = 0;
        for (int i = 0; i < 2 && b < len; ++i)
            b += esize(s, b);
    } else {
        b = elem_floor(s, std::min(static_cast<uint32_t>(start), len));
    }
    *ps = std::min(b, e);
    *pe = e;
}

// Removes the style and ruler codes of the stream (nested texts keep theirs), moving start and
// end back by what went in front of them.
void strip_formatting(Bytes& s, uint32_t* ps, uint32_t* pe)
{
    Bytes out;
    out.reserve(s.size());
    uint32_t ns = *ps, ne = *pe;
    for (uint32_t at = 0; at < s.size();) {
        uint32_t n = esize(s, at);
        if (s[at] == CC_STYLE || s[at] == CC_RULER) {
            if (at < *ps)
                ns -= n;
            if (at < *pe)
                ne -= n;
        } else {
            out.insert(out.end(), s.begin() + at, s.begin() + at + n);
        }
        at += n;
    }
    s.swap(out);
    *ps = ns;
    *pe = ne;
}

// Where an insertion ended up in the destination.
struct Inserted {
    uint32_t at = 0;
    int64_t grown = 0;  // bytes the destination stream gained
};

// Whether the text beyond the inserted part is untouched by a style code at k: only codes 3, 8,
// 19, 26, 27 and 28 follow it up to `end`.
bool affects_nothing(const Bytes& s, uint32_t k, uint32_t end)
{
    for (uint32_t at = k + esize(s, k); at < end; at += esize(s, at)) {
        switch (s[at]) {
        case CC_HYPH:
        case CC_STYLE:
        case CC_REFMRK:
        case CC_REMARK:
        case CC_IHYPH:
        case CC_LOCK: break;
        default: return false;
        }
    }
    return true;
}

class Copier {
public:
    Copier(const Text& src, const Bytes& ss, uint32_t start, uint32_t end, uint16_t flags)
        : src_(src), ss_(ss), start_(start), end_(end), flags_(flags)
    {
    }

    // Copies the range into hdst at doff. With `avoid`, an insertion point strictly inside that
    // range of the same text is refused (-19) before anything changes.
    int32_t run(int32_t hdst, int32_t doff, const std::pair<uint32_t, uint32_t>* avoid, Inserted* pins)
    {
        links_.htxt = hdst;
        int32_t r = read_text(hdst, &dst_);
        if (r < 0)
            return r;
        cur_ = dst_.links;
        uint32_t len = static_cast<uint32_t>(dst_.s.size());
        uint32_t d = doff < 0 || static_cast<uint32_t>(doff) >= len ? len : elem_floor(dst_.s, static_cast<uint32_t>(doff));
        if (!(flags_ & TXE_PLAIN))
            d = align(d);
        if (avoid && d > avoid->first && d < avoid->second)
            return DSM_EINDEX;

        std::vector<uint32_t> use(src_.links.size(), 0);
        count_uses(ss_.data() + start_, end_ - start_, use);
        Bytes ins = context(d, use);
        if ((r = link_entries(use)) < 0)
            return r;
        txt_sichg(ins.data(), 0, static_cast<int32_t>(ins.size()), 5, 0, 0, trans_.data());

        Bytes ds = dst_.s;
        ds.insert(ds.begin() + d, ins.begin(), ins.end());
        std::vector<int32_t> release;
        if ((flags_ & TXE_RESTORE) && (r = restore(ds, d, d + static_cast<uint32_t>(ins.size()), release)) < 0)
            return links_.undo() < 0 ? DSM_ECLEANUP : r;
        if ((r = write_stream(hdst, ds)) < 0)
            return links_.undo() < 0 ? DSM_ECLEANUP : r;
        for (int32_t h : release) {
            if ((r = unlink_n(h, hdst, 1)) < 0)
                return r;
        }
        pins->at = d;
        pins->grown = static_cast<int64_t>(ds.size()) - len;
        return 0;
    }

private:
    bool dst_is(uint32_t at, uint8_t code) const { return at < dst_.s.size() && dst_.s[at] == code; }

    // A ruler code and the style code behind it stay together at the insertion point.
    uint32_t align(uint32_t d) const
    {
        int first = start_ < end_ ? ss_[start_] : -1;
        bool lone_ruler = first == CC_RULER && start_ + esize(ss_, start_) == end_;
        if (dst_is(d, CC_RULER) && dst_is(d + esize(dst_.s, d), CC_STYLE)) {
            d += esize(dst_.s, d);
            if (first != CC_STYLE)
                d += esize(dst_.s, d);
        } else if (((dst_is(d, CC_RULER) && first != CC_RULER) || (dst_is(d, CC_STYLE) && first != CC_STYLE)) &&
                   !lone_ruler) {
            d += esize(dst_.s, d);
        }
        return d;
    }

    // The bytes to insert: the range, at the start of the destination behind the source's ruler
    // and style in force at the range start unless it brings its own.
    Bytes context(uint32_t d, std::vector<uint32_t>& use) const
    {
        Bytes ins;
        uint32_t from = start_;
        if (!(flags_ & TXE_PLAIN) && d == 0) {
            bool ruler_first = start_ < end_ && ss_[start_] == CC_RULER;
            if (!ruler_first && !(flags_ & TXE_NORULER)) {
                int64_t k = code_in_force(src_.s, CC_RULER, start_, true);
                if (k >= 0)
                    ins.assign(src_.s.begin() + k, src_.s.begin() + k + esize(src_.s, static_cast<uint32_t>(k)));
            }
            uint32_t second = ruler_first ? start_ + esize(ss_, start_) : start_;
            if (second >= end_ || ss_[second] != CC_STYLE) {
                int64_t k = code_in_force(src_.s, CC_STYLE, start_, true);
                if (k >= 0) {
                    if (ruler_first) {
                        ins.insert(ins.end(), ss_.begin() + start_, ss_.begin() + second);
                        from = second;
                    }
                    uint32_t idx = index_of(src_.s, static_cast<uint32_t>(k));
                    Bytes sc = style_code(idx);
                    ins.insert(ins.end(), sc.begin(), sc.end());
                    ++use[idx];
                }
            }
        }
        ins.insert(ins.end(), ss_.begin() + from, ss_.begin() + end_);
        return ins;
    }

    // Links every entry the insertion names to the destination, anchored frames as copies.
    int32_t link_entries(const std::vector<uint32_t>& use)
    {
        size_t n = use.size();
        trans_.assign(n, 0);
        std::vector<int32_t> target(src_.links.begin(), src_.links.end());
        bool frames = false;
        std::vector<uint8_t> is_frame(n, 0);
        for (size_t i = 0; i < n; ++i) {
            GSH g;
            if (use[i] && read_gsh(src_.links[i], &g) == 0 && g.type == RK_FRH) {
                is_frame[i] = 1;
                frames = true;
            }
        }
        int32_t r;
        if (frames) {
            int16_t cpspec = set_mmpb()->cpspec;
            if (cpspec == 3 && !fom_coptyp(&cpspec))
                return TXT_ECANCEL;
            int32_t hpl = 0;
            for (size_t i = 0; i < n; ++i) {
                if (!is_frame[i])
                    continue;
                int32_t copy = 0;
                if ((r = dsm_ocopy(src_.links[i], &copy, &hpl, cpspec)) < 0) {
                    if (hpl)
                        emm_rel(hpl);
                    return links_.undo() < 0 ? DSM_ECLEANUP : r;
                }
                links_.copies.push_back(copy);
                target[i] = copy;
            }
            if ((r = dsm_pipe(hpl)) < 0)
                return links_.undo() < 0 ? DSM_ECLEANUP : r;
        }
        for (size_t i = 0; i < n; ++i) {
            if (!use[i])
                continue;
            uint32_t idx = 0;
            if ((r = link_n(target[i], links_.htxt, use[i], &idx)) < 0)
                return links_.undo() < 0 ? DSM_ECLEANUP : r;
            links_.made.emplace_back(target[i], use[i]);
            trans_[i] = static_cast<int32_t>(idx);
            if (idx == cur_.size())
                cur_.push_back(target[i]);
        }
        return 0;
    }

    // Gives the text behind the inserted part [d, e) of ds the destination's style and ruler back.
    int32_t restore(Bytes& ds, uint32_t d, uint32_t e, std::vector<int32_t>& release)
    {
        int64_t bs = last_code(ds, CC_STYLE, 0, d);
        int64_t before = bs >= 0 ? int64_t{index_of(ds, static_cast<uint32_t>(bs))} : -1;
        int64_t br = last_code(ds, CC_RULER, 0, d);
        Bytes bruler;
        if (br >= 0)
            bruler.assign(ds.begin() + br, ds.begin() + br + esize(ds, static_cast<uint32_t>(br)));

        auto drop = [&](uint32_t at) {
            release.push_back(cur_[index_of(ds, at)]);
            ds.erase(ds.begin() + at, ds.begin() + at + sizeof(CCS_STYLE));
            e -= sizeof(CCS_STYLE);
        };
        // Style codes at the end that no text follows.
        for (uint32_t at = d; at < e;) {
            if (ds[at] == CC_STYLE && index_of(ds, at) != before && affects_nothing(ds, at, e)) {
                drop(at);
                continue;
            }
            at += esize(ds, at);
        }
        if (d < e && ds[d] == CC_STYLE && index_of(ds, d) == before)
            drop(d);

        Bytes add;
        int64_t er = last_code(ds, CC_RULER, 0, e);
        if (er >= 0 && !bruler.empty() && static_cast<uint32_t>(er) != d &&
            !same_element(ds, static_cast<uint32_t>(er), bruler, 0))
            add = bruler;
        int64_t es = last_code(ds, CC_STYLE, 0, e);
        if (before >= 0 && (es < 0 || index_of(ds, static_cast<uint32_t>(es)) != before)) {
            uint32_t idx = 0;
            int32_t h = cur_[static_cast<size_t>(before)];
            int32_t r = link_n(h, links_.htxt, 1, &idx);
            if (r < 0)
                return r;
            links_.made.emplace_back(h, 1);
            Bytes sc = style_code(idx);
            add.insert(add.end(), sc.begin(), sc.end());
        }
        ds.insert(ds.begin() + e, add.begin(), add.end());
        return 0;
    }

    const Text& src_;
    const Bytes& ss_;
    uint32_t start_, end_;
    uint16_t flags_;
    Text dst_;
    std::vector<int32_t> cur_;    // the destination's link table as it grows
    std::vector<int32_t> trans_;  // source entry -> destination entry
    Links links_;
};

// With flag 0x4: the last style (or ruler) code of the range moves to its end and stays, so that
// the text behind keeps its formatting.
void keep_code(Bytes& s, uint32_t start, uint32_t* pend, uint8_t code)
{
    int64_t k = last_code(s, code, start, *pend);
    int64_t before = last_code(s, code, 0, start);
    if (k < 0 || before < 0)
        return;
    uint32_t at = static_cast<uint32_t>(k);
    if ((*pend < s.size() && s[*pend] == code && same_element(s, at, s, *pend)) ||
        same_element(s, at, s, static_cast<uint32_t>(before)))
        return;
    uint32_t n = esize(s, at);
    std::rotate(s.begin() + at, s.begin() + at + n, s.begin() + *pend);
    *pend -= n;
}

int32_t del_text(int32_t htxt, uint32_t start, uint32_t end, bool keep)
{
    Text t;
    int32_t r = read_text(htxt, &t);
    if (r < 0)
        return r;
    end = std::min<uint32_t>(end, static_cast<uint32_t>(t.s.size()));
    start = std::min(start, end);
    if (keep && end < t.s.size()) {
        keep_code(t.s, start, &end, CC_STYLE);
        keep_code(t.s, start, &end, CC_RULER);
    }
    std::vector<uint32_t> use(t.links.size(), 0);
    count_uses(t.s.data() + start, end - start, use);
    t.s.erase(t.s.begin() + start, t.s.begin() + end);
    if ((r = write_stream(htxt, t.s)) < 0)
        return r;
    for (size_t i = 0; i < use.size(); ++i) {
        if (use[i] && (r = unlink_n(t.links[i], htxt, use[i])) < 0)
            return r;
    }
    return 0;
}

// The five entry points in one: copying when a destination is given (hdst, or a new text for
// pnew), deleting with flag 0x1.
int32_t text_cutter(int32_t hsrc, int32_t hdst, int32_t* pnew, int32_t doff, int32_t start, int32_t end,
                    uint16_t flags, bool empty)
{
    if (pnew)
        *pnew = 0;
    bool copying = hdst != 0 || pnew != nullptr;
    bool deleting = flags & TXE_DELETE;
    if (!copying && !deleting)
        return 0;
    Text src;
    int32_t r = read_text(hsrc, &src);
    if (r < 0)
        return r;
    uint32_t s, e;
    if (empty) {
        uint32_t len = static_cast<uint32_t>(src.s.size());
        s = e = start < 0 || static_cast<uint32_t>(start) >= len ? len : elem_floor(src.s, static_cast<uint32_t>(start));
    } else {
        complete_range(src.s, start, end, &s, &e);
    }

    int32_t hnew = 0;
    Inserted ins;
    bool same = hdst != 0 && same_handle(hdst, hsrc);
    if (copying) {
        Bytes stripped;
        const Bytes* ss = &src.s;
        uint32_t cs = s, ce = e;
        if ((flags & TXE_PLAIN) && hdst) {
            stripped = src.s;
            strip_formatting(stripped, &cs, &ce);
            ss = &stripped;
        }
        int32_t target = hdst;
        if (!target) {
            if ((r = dsm_ocreate(RK_TXT, 1, &hnew)) < 0)
                return r;
            target = hnew;
            doff = 0;
        }
        std::pair<uint32_t, uint32_t> range{s, e};
        Copier c(src, *ss, cs, ce, flags);
        r = c.run(target, doff, same && deleting ? &range : nullptr, &ins);
        if (r < 0) {
            if (hnew && dsm_odelete(hnew) < 0)
                r = DSM_ECLEANUP;
            return r;
        }
    }
    if (deleting) {
        if (same && ins.at <= s) {
            s = static_cast<uint32_t>(s + ins.grown);
            e = static_cast<uint32_t>(e + ins.grown);
        }
        r = del_text(hsrc, s, e, flags & TXE_KEEPFMT);
        if (r < 0) {
            if (hnew && dsm_odelete(hnew) < 0)
                r = DSM_ECLEANUP;
            return r;
        }
    }
    if (pnew)
        *pnew = hnew;
    return 0;
}

// Rebuilds a[0..) of s with the redundant codes of [start, end) removed; the style entries whose
// codes went are listed in `release`.
Bytes cleaned(const Text& t, uint32_t start, uint32_t end, bool temp, std::vector<int32_t>& release)
{
    const Bytes& s = t.s;
    Bytes out(s.begin(), s.begin() + start);
    auto put = [&](uint32_t at) { out.insert(out.end(), s.begin() + at, s.begin() + at + esize(s, at)); };
    for (uint32_t at = start; at < end;) {
        uint8_t c = s[at];
        if (c == CC_HYPH || c == CC_HYPHEOL || c == CC_IHYPH) {
            put(at);
            for (at += esize(s, at); at < end && s[at] == c;)
                at += esize(s, at);
            continue;
        }
        if (temp && c == CC_TEMP) {
            at += esize(s, at);
            continue;
        }
        if (c != CC_STYLE && c != CC_RULER) {
            put(at);
            at += esize(s, at);
            continue;
        }
        // A run of style and ruler codes: the last ruler and one style code naming the last style,
        // in the order in which the run began.
        int64_t first_ruler = -1, last_ruler = -1, first_style = -1, last_style = -1;
        for (; at < end && (s[at] == CC_STYLE || s[at] == CC_RULER); at += esize(s, at)) {
            if (s[at] == CC_RULER) {
                if (first_ruler < 0)
                    first_ruler = at;
                last_ruler = at;
                continue;
            }
            if (first_style >= 0)
                release.push_back(t.links[index_of(s, static_cast<uint32_t>(last_style))]);
            else
                first_style = at;
            last_style = at;
        }
        auto put_style = [&] {
            if (first_style < 0)
                return;
            size_t o = out.size();
            put(static_cast<uint32_t>(first_style));
            std::memcpy(out.data() + o + 2, s.data() + last_style + 2, 4);
        };
        if (first_ruler >= 0 && (first_style < 0 || first_ruler < first_style)) {
            put(static_cast<uint32_t>(last_ruler));
            put_style();
        } else {
            put_style();
            if (last_ruler >= 0)
                put(static_cast<uint32_t>(last_ruler));
        }
    }
    out.insert(out.end(), s.begin() + end, s.end());
    return out;
}

}  // namespace

namespace vxk_text {

int32_t paste_part(int32_t hsrc, const Bytes& part, int32_t hdst, int32_t doff)
{
    return guarded([&] {
        Text src;
        int32_t r = read_text(hsrc, &src);
        if (r < 0)
            return r;
        Copier c(src, part, 0, static_cast<uint32_t>(part.size()), 0);
        Inserted ins;
        return c.run(hdst, doff, nullptr, &ins);
    });
}

}  // namespace vxk_text

int32_t txt_cut(int32_t htxt, int32_t* phtxt, int32_t start, int32_t end, uint16_t flags)
{
    if (!phtxt)
        return EMM_ENULL;
    return guarded([&] { return text_cutter(htxt, 0, phtxt, 0, start, end, flags | TXE_DELETE, false); });
}

int32_t txt_copy(int32_t htxt, int32_t* phtxt, int32_t start, int32_t end, uint16_t flags)
{
    if (!phtxt)
        return EMM_ENULL;
    return guarded([&] { return text_cutter(htxt, 0, phtxt, 0, start, end, flags & ~TXE_DELETE, false); });
}

int32_t txt_ecopy(int32_t htxt, int32_t* phtxt, int32_t toff, uint16_t flags)
{
    if (!phtxt)
        return EMM_ENULL;
    uint16_t f = flags & ~(TXE_DELETE | TXE_PLAIN | TXE_KEEPFMT);
    return guarded([&] { return text_cutter(htxt, 0, phtxt, 0, toff, toff, f, true); });
}

int32_t txt_paste(int32_t hdtxt, int32_t hstxt, int32_t doff, int32_t sstart, int32_t send, uint16_t flags)
{
    if (hdtxt == 0)
        return EMM_ENULL;
    return guarded([&] { return text_cutter(hstxt, hdtxt, nullptr, doff, sstart, send, flags, false); });
}

int32_t txt_del(int32_t htxt, int32_t start, int32_t end, uint16_t flags)
{
    uint16_t f = static_cast<uint16_t>((flags | TXE_DELETE) & ~TXE_PLAIN);
    return guarded([&] { return text_cutter(htxt, 0, nullptr, 0, start, end, f, false); });
}

int32_t txt_clean(int32_t htxt, int32_t start, int32_t end, int16_t tflag)
{
    return guarded([&] {
        Text t;
        int32_t r = read_text(htxt, &t);
        if (r < 0)
            return r;
        uint32_t len = static_cast<uint32_t>(t.s.size());
        uint32_t e = end < 0 || static_cast<uint32_t>(end) >= len ? len : elem_ceil(t.s, static_cast<uint32_t>(end));
        uint32_t s = start <= 0 ? 0 : std::min(elem_floor(t.s, static_cast<uint32_t>(start)), e);
        std::vector<int32_t> release;
        Bytes out = cleaned(t, s, e, tflag != 0, release);
        if (out == t.s)
            return 0;
        if ((r = write_stream(htxt, out)) < 0)
            return r;
        for (int32_t h : release) {
            if ((r = unlink_n(h, htxt, 1)) < 0)
                return r;
        }
        return 0;
    });
}
