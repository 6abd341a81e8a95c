// Restyling a range: one style code opens the range, one with the old style closes it where text
// follows, and the codes inside go with their uses in the text's link table.

#include "restyle.h"

#include <vector>

#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr int32_t CODE = int32_t(sizeof(CCS_STYLE));
constexpr int32_t EINVAL = -21;

// The stream of a text, read afresh after each change: the link table in front of it grows and
// shrinks with the links, so only offsets into the stream are kept.
struct Stream {
    int32_t h = 0;
    uint32_t off = 0;
    std::vector<uint8_t> b;

    int32_t load()
    {
        uint32_t size = 0;
        int32_t r = txt_info(h, &size, &off);
        if (r < 0)
            return r;
        b.resize(size);
        return size ? emm_get(h, off, size, b.data()) : 0;
    }
    int32_t size() const { return int32_t(b.size()); }
    const uint8_t* p() const { return b.data(); }
    uint32_t index_at(int32_t at) const
    {
        const uint8_t* q = p() + at + 2;
        return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    }
    int32_t insert_code(int32_t at, uint32_t idx)
    {
        const uint8_t code[CODE] = {CC_STYLE, 0, uint8_t(idx >> 24), uint8_t(idx >> 16), uint8_t(idx >> 8), uint8_t(idx)};
        int32_t r = emm_ins(h, off + uint32_t(at), CODE, nullptr);
        if (r >= 0 && (r = emm_put(h, off + uint32_t(at), CODE, code)) < 0)
            emm_del(h, off + uint32_t(at), CODE);
        return r < 0 ? r : load();
    }
    int32_t remove_code(int32_t at)
    {
        int32_t r = emm_del(h, off + uint32_t(at), CODE);
        return r < 0 ? r : load();
    }
    // A use more or less of a style: a new or dropped table entry moves the stream by 8 bytes and
    // a dropped one renumbers the codes behind it, so the stream is read again.
    int32_t link(int32_t hs, uint32_t* pidx)
    {
        int32_t r = dsm_alink(hs, h, pidx);
        int32_t rl = load();
        return r < 0 ? r : rl < 0 ? rl : r;
    }
    int32_t unlink(int32_t hs)
    {
        int32_t r = dsm_aunlink(hs, h);
        int32_t rl = load();
        return r < 0 ? r : rl < 0 ? rl : r;
    }
    // The handle of link-table entry idx.
    int32_t handle(uint32_t idx) const
    {
        int32_t hs = 0;
        return emm_get(h, uint32_t(sizeof(TXT)) + 4 * idx, 4, &hs) < 0 ? 0 : hs;
    }
};

bool is_style(const Stream& s, int32_t at) { return at >= 0 && at < s.size() && s.p()[at] == CC_STYLE; }

}  // namespace

int16_t sty_affect(const uint8_t* ptext, int32_t from, int32_t to)
{
    for (int32_t at = from; at < to;) {
        switch (ptext[at]) {
        case CC_HYPH: case CC_STYLE: case CC_REFMRK: case CC_REMARK: case CC_IHYPH: case CC_LOCK: {
            int32_t n = txt_fskip(ptext + at);
            if (n <= 0)
                return 1;
            at += n;
            break;
        }
        default:
            return 1;
        }
    }
    return 0;
}

int32_t restyle(int32_t htxt, int32_t start, int32_t end, int32_t soff, int32_t hsty, MXFP_LE_CHANGE* pchg)
{
    *pchg = MXFP_LE_CHANGE{start, end - start, end - start, 0x11};
    const bool empty = start == end;
    uint32_t n = 0;
    int32_t r = dsm_alink(hsty, htxt, &n);
    if (r < 0)
        return r;
    Stream s;
    s.h = htxt;
    if ((r = s.load()) < 0 || start < 0 || end < start || end > s.size()) {
        dsm_aunlink(hsty, htxt);
        return r < 0 ? r : EINVAL;
    }
    if (soff < 0)
        soff = txt_ctprev(s.p(), start < s.size() ? start + 1 : s.size(), 0, int8_t(CC_STYLE));
    if (!is_style(s, soff) || soff > start) {
        dsm_aunlink(hsty, htxt);
        return EINVAL;
    }
    const uint32_t m = s.index_at(soff);
    uint32_t e = m;
    for (int32_t at = start; at < end;) {
        if (s.p()[at] == CC_STYLE)
            e = s.index_at(at);
        int32_t k = txt_fskip(s.p() + at);
        if (k <= 0)
            break;
        at += k;
    }
    int32_t q = s.size();
    if (is_style(s, end))
        q = end;
    else if (end < s.size()) {
        int32_t nx = txt_ctnext(s.p(), end, s.size(), int8_t(CC_STYLE));
        if (nx >= 0)
            q = nx;
    }

    int32_t opened = -1;  // where the opening code went
    if (!(n == m && soff < start && !empty)) {
        if (soff < start && !sty_affect(s.p(), soff, start)) {
            const int32_t back = start - soff;
            start = soff;
            pchg->toff = soff;
            pchg->osize += back;
            pchg->nsize += back;
        }
        if ((r = s.insert_code(start, n)) < 0) {
            dsm_aunlink(hsty, htxt);
            return r;
        }
        opened = start;
        start += CODE;
        end += CODE;
        q += CODE;
        pchg->nsize += CODE;
    } else {
        s.unlink(hsty);
    }

    // The text behind the range keeps the style it had.
    int32_t closed = -1;
    int32_t he = 0;
    if (n != e && !empty && sty_affect(s.p(), end, q)) {
        he = s.handle(e);
        if (he && s.link(he, nullptr) >= 0) {
            if (s.insert_code(end, e) >= 0) {
                closed = end;
                pchg->nsize += CODE;
            } else {
                s.unlink(he);
                pchg->chgflags = 3;
            }
        } else {
            pchg->chgflags = 3;
        }
    }

    struct Removed {
        int32_t at;
        int32_t h;
    };
    std::vector<Removed> removed;
    // Styles whose last owner was this text: deleted once the change stands, as the kernel's own
    // edits do, since a failure further on links them again.
    std::vector<int32_t> orphans;
    for (int32_t at = start; at < end && r >= 0;) {
        if (s.p()[at] != CC_STYLE) {
            int32_t k = txt_fskip(s.p() + at);
            if (k <= 0)
                break;
            at += k;
            continue;
        }
        const int32_t hk = s.handle(s.index_at(at));
        if ((r = s.remove_code(at)) < 0)
            break;
        if ((r = s.unlink(hk)) < 0) {
            uint32_t k = 0;
            if (s.link(hk, &k) >= 0)
                s.insert_code(at, k);
            break;
        }
        removed.push_back({at, hk});
        if (r == DSM_NOOWNER || r == DSM_NOLIVE)
            orphans.push_back(hk);
        end -= CODE;
        if (closed >= 0)
            closed -= CODE;
        pchg->nsize -= CODE;
    }
    if (r >= 0) {
        // The text is restyled whatever becomes of them.
        for (const int32_t h : orphans)
            dsm_odelete(h);
        return 0;
    }

    // Back to the text as it came: the closing code, the codes taken out, the opening code.
    if (closed >= 0 && s.remove_code(closed) >= 0)
        s.unlink(he);
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        uint32_t k = 0;
        if (s.link(it->h, &k) >= 0)
            s.insert_code(it->at, k);
    }
    if (opened >= 0 && s.remove_code(opened) >= 0)
        s.unlink(hsty);
    *pchg = MXFP_LE_CHANGE{-1, 0, 0, 0};
    return r;
}
