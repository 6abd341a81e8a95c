// The Text Ruler box's commands: the small dialogs that change parts of the current ruler (word
// spacing, leader characters, hyphenation, the frames' vertical alignment), inserting the ruler at
// the cursor, and applying it to a marked block so that exactly that block gets it.

#include <algorithm>
#include <cstring>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/form.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/resources.h"

namespace {

using ltx::get_be16;
using ltx::get_be32;
using ltx::put_be16;
using ltx::put_be32;

// The tab entries follow the fixed head directly, so this is both their offset and the smallest
// size a ruler may have before its counts can be read.
constexpr uint32_t kTabsAt = sizeof(CCS_RULER);
constexpr int32_t kNoHyphenation = -21;

// The variable part of a ruler is laid out as tabs of four bytes each, leader text, then the
// optional hyphenation block. With 3 tabs the leader text starts at kTabsAt + 12.
uint32_t leader_at(const std::vector<uint8_t>& c) { return kTabsAt + 4u * get_be16(&c[32]); }

// A ruler code at off of a stream: its bytes (by its own size field).
std::vector<uint8_t> code_at(const uint8_t* pt, uint32_t size, int32_t off)
{
    // An empty result means there is no complete ruler head at off; ruler_restyle relies on this
    // to tell that it has nothing to put back.
    if (off < 0 || uint32_t(off) + kTabsAt > size || pt[off] != CC_RULER)
        return {};
    const uint32_t n = std::min<uint32_t>(get_be16(pt + off + 2), size - uint32_t(off));
    return std::vector<uint8_t>(pt + off, pt + off + n);
}

// Inserts bytes at off of the text's stream.
int32_t put_in(int32_t htxt, int32_t off, const std::vector<uint8_t>& b)
{
    // Offsets here count from the stream's start, while the emm calls count from the start of the
    // handle's data, so base is added. The gap must be opened before the bytes are written, or
    // they would overwrite the text that follows.
    uint32_t base = 0;
    int32_t r = txt_info(htxt, nullptr, &base);
    if (r < 0 || (r = emm_indel(htxt, base + uint32_t(off), int32_t(b.size()), nullptr)) < 0)
        return r;
    return emm_put(htxt, base + uint32_t(off), uint32_t(b.size()), b.data());
}

// Counterpart of put_in: a negative count makes emm_indel remove n bytes at off.
int32_t cut_out(int32_t htxt, int32_t off, uint32_t n)
{
    uint32_t base = 0;
    const int32_t r = txt_info(htxt, nullptr, &base);
    return r < 0 ? r : emm_indel(htxt, base + uint32_t(off), -int32_t(n), nullptr);
}

// The alignment values of a frame (or of the program's defaults): widows, orphans, vjust.
struct VJUST {
    // The members must keep the order and sizes of the matching run in FTX, because the whole
    // struct is written in one piece at the offset of widows.
    uint8_t widows;
    uint8_t orphans;
    uint16_t vjust;
};

// Callback that fnc_fvjust hands to pip_func for the chain; par points to the VJUST to be written
// into the frame at hand.
int32_t store_vjust(TPFPB* p)
{
    const auto* v = static_cast<const VJUST*>(p->par);
    return emm_put(p->hftx, offsetof(FTX, widows), sizeof *v, v);
}

int16_t vjust_scope = 1;  // 0 the frame, 1 the chain; kept between calls

}  // namespace

// The ruler's bytes, refused when they do not hold the head and what its counts announce.
int32_t lr_bytes(int32_t hrul, std::vector<uint8_t>* c)
{
    if (!hrul)
        return EMM_ENULL;
    const int32_t r = ltx::bytes_of(hrul, c);
    if (r < 0)
        return r;
    // The head has to be complete before the counts inside it are read below.
    if (c->size() < kTabsAt)
        return TXT_EBADSTREAM;
    // With 2 tabs, 5 leader bytes and RUL_HPB set, the ruler needs kTabsAt + 8 + 5 +
    // sizeof(CCS_HPB) bytes. Extra bytes at the end are accepted.
    const uint64_t need = uint64_t(kTabsAt) + 4u * get_be16(&(*c)[32]) + (*c)[1] +
                          ((get_be16(&(*c)[4]) & RUL_HPB) ? sizeof(CCS_HPB) : 0);
    return need <= c->size() ? 0 : TXT_EBADSTREAM;
}

// Stores a ruler whose length may have changed. The size field is 16 bits wide, which sets the
// limit, and it is updated in the caller's vector too.
int32_t lr_write(int32_t hrul, std::vector<uint8_t>& c)
{
    if (c.size() > 0xFFFF)
        return TXT_EBADSTREAM;
    put_be16(&c[2], uint32_t(c.size()));
    int32_t r = emm_resz(hrul, uint32_t(c.size()), nullptr);
    return r < 0 ? r : emm_put(hrul, 0, uint32_t(c.size()), c.data());
}

// Wraps the ruler's bytes in a new text so that it can be inserted like any other text. The caller
// owns the handle and must delete it, as fnc_insrul does.
int32_t txtrul(int32_t hruler, int32_t* phtxt)
{
    std::vector<uint8_t> c;
    const int32_t r = ltx::bytes_of(hruler, &c);
    return r < 0 ? r : lt_mktext(c.data(), uint32_t(c.size()), phtxt);
}

// Finds the last code of the given kind at or before at. The search end is at + 1 so that a code
// standing exactly at the position counts. Finding none is not an error: the result is 0 and *poff
// is negative.
int32_t code_in_force(int32_t htxt, int32_t at, uint8_t code, int32_t* poff)
{
    // Read from the text itself: a formatted line names the codes in force before its first
    // element, which in a paragraph's first line are the previous paragraph's.
    const ltx::TextLock t(htxt);
    if (const int32_t r = t.status(); r < 0)
        return r;
    *poff = txt_ctprev(t.data(), std::min<int32_t>(at + 1, int32_t(t.size())), 0, int8_t(code));
    return 0;
}

// A block without a ruler in force is refused, but a missing style is not: *psoff may come back
// negative. Pass null for psoff when the style is not wanted.
int32_t last_rs(const D_TED* pdt, int32_t* proff, int32_t* psoff)
{
    // The block's earlier end, whichever way it was marked.
    int32_t s = 0, e = 0;
    int32_t r = llp_toff(&pdt->b.start, &s);
    if (r < 0 || (r = llp_toff(&pdt->b.end, &e)) < 0)
        return r;
    if ((r = code_in_force(pdt->f.htxt, std::min(s, e), CC_RULER, proff)) < 0)
        return r;
    if (*proff < 0)
        return TXT_EBADSTREAM;
    return psoff ? code_in_force(pdt->f.htxt, std::min(s, e), CC_STYLE, psoff) : 0;
}

// Tells whether anything in the range depends on the ruler. The listed codes are stepped over; the
// first other element gives 1, and so does a code whose length can't be determined. An empty range
// gives 0.
int32_t rul_affect(const uint8_t* pt, int32_t start, int32_t end)
{
    for (int32_t at = start; at < end;) {
        switch (pt[at]) {
        case 3: case 7: case 8: case 12: case 17: case 19: case 26: case 27: case 28: break;
        default: return 1;
        }
        const int32_t n = txt_fskip(pt + at);
        if (n <= 0)
            return 1;
        at += n;
    }
    return 0;
}

// Gives start..end the ruler hrul while the text after it keeps the ruler it had. roff is the
// offset of the ruler in force at start. With txtflag set, hrul is read as a text, otherwise as a
// plain ruler block. *ptmd describes the changed stretch for lf_update: its offset, and its old
// and new length.
int32_t ruler_restyle(int32_t htxt, int32_t start, int32_t end, int32_t roff, int32_t hrul, TMD* ptmd,
                      uint32_t* prsize, int16_t txtflag)
{
    *ptmd = TMD{start, uint32_t(end - start), uint32_t(end - start), 0};
    std::vector<uint8_t> rc;
    int32_t r = 0;
    if (txtflag) {
        const ltx::TextLock m(hrul);
        if ((r = m.status()) < 0)
            return r;
        rc.assign(m.data(), m.data() + m.size());
    } else if ((r = ltx::bytes_of(hrul, &rc)) < 0) {
        return r;
    }
    if (rc.size() < kTabsAt || rc.size() > 0xFFFF || rc[0] != CC_RULER)
        return TXT_EBADSTREAM;
    // The size field is set before the comparisons below, so a stale value in it can't make two
    // equal rulers look different.
    put_be16(&rc[2], uint32_t(rc.size()));
    *prsize = uint32_t(rc.size());
    const int32_t rlen = int32_t(rc.size());

    // Working on a copy lets the lock go before the text is edited. The offsets and the copied
    // rulers are all worked out from it before the first insertion.
    std::vector<uint8_t> text;
    {
        const ltx::TextLock t(htxt);
        if ((r = t.status()) < 0)
            return r;
        text.assign(t.data(), t.data() + t.size());
    }
    const int32_t size = int32_t(text.size());
    if (start < 0 || end < start || end > size || roff < 0 || roff >= size)
        return LT_EOUTSIDE;
    const uint8_t* pt = text.data();
    int32_t p = txt_ctprev(pt, end, start, CC_RULER);
    if (p < 0)
        p = roff;
    // A ruler standing exactly at end is tested separately. Without any later ruler, the stretch
    // that could be affected runs to the end of the stream.
    int32_t n = end < size && pt[end] == CC_RULER ? end : txt_ctnext(pt, end, size, CC_RULER);
    if (n < 0)
        n = size;
    const std::vector<uint8_t> old = code_at(pt, uint32_t(size), roff);
    // The ruler in effect at the range's end, and where text after the range begins to need it.
    const std::vector<uint8_t> q = code_at(pt, uint32_t(size), p);
    const int32_t s = p <= roff ? end : p;
    // The former ruler is repeated after the range only if it differs from the new one and
    // something before the next ruler depends on it.
    const bool keep_after = q != rc && rul_affect(pt, s, n);

    bool inserted = false;
    // Nothing is inserted when the ruler in force comes from before the range and already equals
    // the new one. A ruler at start itself lies in the range and will be removed below, so the new
    // one is needed then.
    if (roff >= start || old != rc) {
        // If nothing between the old ruler and start depends on it, the range is widened back to
        // take it in, so it gets replaced instead of left without effect. With roff 90, start 100
        // and end 200, the stretch becomes 90 with an old length of 110.
        if (roff < start && !rul_affect(pt, roff, start)) {
            ptmd->toff = roff;
            ptmd->sold += uint32_t(start - roff);
            ptmd->snew += uint32_t(start - roff);
            start = roff;
        }
        if ((r = put_in(htxt, start, rc)) < 0)
            return r;
        inserted = true;
        end += rlen;
        ptmd->snew += uint32_t(rlen);
        // Moving start past the new ruler keeps the removal loop from deleting it. A 60-byte ruler
        // put at 100 in the range 100..200 leaves 160..260 to be searched.
        start += rlen;
    }
    if (keep_after && !q.empty()) {
        if ((r = put_in(htxt, end, q)) < 0) {
            // The two insertions belong together: if the second fails, the first is taken back and
            // *ptmd reports no change. LT_ECLEANUP means that the new ruler could not be removed
            // again.
            if (inserted && cut_out(htxt, start - rlen, uint32_t(rlen)) < 0)
                return LT_ECLEANUP;
            *ptmd = TMD{-1, 0, 0, 0};
            return r;
        }
        ptmd->snew += uint32_t(q.size());
    }
    // The rulers the range held give way to the new one.
    for (;;) {
        int32_t at = -1, len = 0;
        {
            const ltx::TextLock t(htxt);
            if ((r = t.status()) < 0)
                return r;
            const uint8_t* pc = t.data();
            // The test start < end matters for an empty range, where the ruler just repeated at
            // end would otherwise be taken for one to remove.
            at = start < end && pc[start] == CC_RULER ? start : txt_ctnext(pc, start, end, CC_RULER);
            if (at >= 0)
                len = txt_fskip(pc + at);
        }
        if (at < 0 || len <= 0)
            break;
        // The lock has been released by now, and the next round takes it anew. Each cut shortens
        // the range, so end and the new length shrink by the same amount.
        if ((r = cut_out(htxt, at, uint32_t(len))) < 0)
            return r;
        end -= len;
        ptmd->snew -= uint32_t(len);
        inserted = true;
    }
    if (inserted || keep_after)
        ptmd->chgflags |= CHG_RULER;
    return 0;
}

// Returns 1 when the ruler was changed, 0 when the dialog was left otherwise or the write error
// was already shown, and a negative status when the ruler can't be read.
int32_t fnc_fblock()
{
    std::vector<uint8_t> c;
    int32_t r = lr_bytes(h_cur_rul, &c);
    if (r < 0)
        return r;
    OVR_MNUM omin{OVT_MNUM, 3, get_be32(&c[34]), -3, -3, 3, 1};
    OVR_MNUM omax{OVT_MNUM, 5, get_be32(&c[38]), -3, -3, 3, 1};
    void* ovr[] = {&omin, &omax, nullptr};
    FHPB pb = lt_form(IDD_WORDSPACE, 7, 8, 3);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 7)
        return 0;
    // A maximum of 0 is left as it is; any other is raised to the minimum. A minimum of 12 with a
    // maximum of 8 stores 12 for both.
    if (omax.num != 0 && omax.num < omin.num)
        omax.num = omin.num;
    put_be32(&c[34], omin.num);
    put_be32(&c[38], omax.num);
    return (r = emm_put(h_cur_rul, 0, uint32_t(c.size()), c.data())) < 0 ? lg_stat(r), 0 : 1;
}

int32_t fnc_fltab()
{
    std::vector<uint8_t> c;
    int32_t r = lr_bytes(h_cur_rul, &c);
    if (r < 0)
        return r;
    const uint32_t at = leader_at(c), had = c[1];
    char buf[260] = {};
    std::memcpy(buf, &c[at], had);
    OVR_TEXT ov{OVT_TEXT, 2, buf};
    void* ovr[] = {&ov, nullptr};
    FHPB pb = lt_form(IDD_LEADER, 3, 4, 2);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 3)
        return 0;
    // The count is one byte.
    const uint32_t now = uint32_t(strnlen(buf, 255));
    // Replacing the leader text in place moves the hyphenation block behind it along. Going from 3
    // to 5 characters shifts it by 2 bytes and makes the ruler 2 bytes longer, so lr_write has to
    // resize the handle.
    c.erase(c.begin() + at, c.begin() + at + had);
    c.insert(c.begin() + at, buf, buf + now);
    c[1] = uint8_t(now);
    return (r = lr_write(h_cur_rul, c)) < 0 ? lg_stat(r), 0 : 1;
}

// Unlike the word spacing and leader commands, this one reports an unreadable ruler itself and
// returns 0. A ruler without a hyphenation block is reported the same way.
int32_t fnc_hyphen(int32_t hrul)
{
    std::vector<uint8_t> c;
    int32_t r = lr_bytes(hrul, &c);
    if (r >= 0 && !(get_be16(&c[4]) & RUL_HPB))
        r = kNoHyphenation;
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    // h points into c, so c must not change its length until the values have been stored.
    uint8_t* h = &c[leader_at(c) + c[1]];
    int16_t ck[] = {4, 5, -1};
    OVR_RBUT ock{OVT_RBUT, ck, int16_t(get_be32(h + 8) & 1 ? 0 : 1)};
    OVR_NUMBER nums[4];
    for (int i = 0; i < 4; ++i)
        nums[i] = OVR_NUMBER{OVT_NUMBER, int16_t(7 + i), int16_t(get_be16(h + 2 * i)), 0, 1};
    void* ovr[] = {&ock, &nums[0], &nums[1], &nums[2], &nums[3], nullptr};
    FHPB pb = lt_form(IDD_HYPHEN, 11, 12, 7);
    pb.ovrlst = ovr;
    if (!pb.tree || fom_fhand(&pb) != 11)
        return 0;
    // The four values are signed 16-bit numbers, so the entry is limited to that range first; -3
    // is then stored as 0xFFFD.
    for (int i = 0; i < 4; ++i)
        put_be16(h + 2 * i, uint32_t(uint16_t(std::clamp<int32_t>(nums[i].num, -32768, 32767))));
    // Only bit 0 belongs to the radio buttons; the other flag bits are carried over.
    put_be32(h + 8, int32_t((uint32_t(get_be32(h + 8)) & ~1u) | (ock.sel == 0 ? 1u : 0u)));
    return (r = emm_put(hrul, 0, uint32_t(c.size()), c.data())) < 0 ? lg_stat(r), 0 : 1;
}

// Sets the vertical alignment of the selected frame or its whole chain, and of the program's
// defaults. Without a frame only the defaults change, and the result is 0. It is 1 only when
// frames were written.
int32_t fnc_fvjust()
{
    FRD d{};
    int32_t r = 0;
    if (pgm_gchdoc()) {
        r = fre_one(h_spgh, TEXT_FRAMES, FRS_SELECTED, &d);
        if (r == FRE_MANY) {
            fom_alert(21);
            return 0;
        }
        if (r == FRE_NOFRAME)
            d.hfrh = 0;
        else if (r < 0)
            return fom_stat(r), 0;
    }
    VJUST v{pmmpb->widows, pmmpb->orphans, pmmpb->vjust};
    if (d.hfrh) {
        FTX f{};
        if ((r = emm_get(d.hdat, 0, sizeof f, &f)) < 0)
            return fom_stat(r), 0;
        v = VJUST{f.widows, f.orphans, f.vjust};
    }
    int16_t modes[] = {7, 8, 9, 10, -1}, flagobs[] = {15, 13, -1}, scopes[] = {19, 20, -1};
    // Bit 0 says whether an alignment other than top is set, and only then do the top two bits
    // choose it: 0x8001 selects the third button, 0x8000 the first.
    OVR_RBUT omode{OVT_RBUT, modes, int16_t(v.vjust & 1 ? (v.vjust >> 14) & 3 : 0)};
    OVR_FLAGS oflags{OVT_FLAGS, flagobs, 0x0006, v.vjust & 0x0006u};
    OVR_RBUT oscope{OVT_RBUT, scopes, vjust_scope};
    void* ovr[] = {&omode, &oflags, &oscope, nullptr};
    // The options apply to an alignment other than top only; the scope to a frame found.
    FHOMR rules[] = {{FHC_ANYSTATE, 7, FHS_CHECKED, FHC_SETSTATE, 15, FHS_DISABLED},
                     {FHC_ANYSTATE, 7, FHS_CHECKED, FHC_SETSTATE, 13, FHS_DISABLED},
                     {FHC_NOSTATE, 7, FHS_CHECKED, FHC_CLRSTATE, 15, FHS_DISABLED},
                     {FHC_NOSTATE, 7, FHS_CHECKED, FHC_CLRSTATE, 13, FHS_DISABLED},
                     {FHOMR_END, 0, 0, 0, 0, 0}};
    FHOMR opening[] = {rules[0], rules[1], rules[2], rules[3],
                       {FHC_SETSTATE, 17, FHS_DISABLED, 0, 0, 0},
                       {FHC_SETSTATE, 19, FHS_DISABLED, 0, 0, 0},
                       {FHC_SETSTATE, 20, FHS_DISABLED, 0, 0, 0},
                       {FHOMR_END, 0, 0, 0, 0, 0}};
    // With a frame found, the list is ended before the three entries that disable the scope items.
    if (d.hfrh)
        opening[4] = FHOMR{FHOMR_END, 0, 0, 0, 0, 0};
    FHPB pb = lt_form(IDD_VJUST, 21, 22, 7);
    pb.ovrlst = ovr;
    pb.omrlst = rules;
    pb.omropen = opening;
    if (!pb.tree || fom_fhand(&pb) != 21)
        return 0;
    static constexpr uint16_t mode_bits[4] = {0, 0x4001, 0x8001, 0xC001};
    // Bit 3 is not offered in the dialog and is kept. An old value of 0x800B with the second mode
    // and option bits 0x0004 becomes 0x400D.
    v.vjust = uint16_t((v.vjust & 0x0008) | (oflags.flags & 0x0006) | mode_bits[std::clamp<int16_t>(omode.sel, 0, 3)]);
    // When a frame was selected, its widows and orphans become the defaults along with the new
    // alignment.
    pmmpb->widows = v.widows;
    pmmpb->orphans = v.orphans;
    pmmpb->vjust = v.vjust;
    if (!d.hfrh)
        return 0;
    vjust_scope = oscope.sel == 0 ? 0 : 1;
    int32_t first = d.hfrh;
    if (vjust_scope) {
        // Mode 7 is set just for the walk through the chain and the earlier one is restored even
        // if the walk fails; a negative earlier mode is replaced by 0.
        const int16_t form_before = usi_mcur();
        usi_mset(7);
        if ((r = pip_start(d.hfrh, &first, nullptr)) >= 0)
            r = pip_func(first, 0, store_vjust, &v);
        usi_mset(form_before < 0 ? 0 : form_before);
    } else {
        r = emm_put(d.hdat, offsetof(FTX, widows), sizeof v, &v);
    }
    if (r >= 0)
        r = pip_touchftx(first, vjust_scope ? 0 : d.hfrh);
    if (r < 0)
        return fom_stat(r), 0;
    return 1;
}

int32_t fnc_insrul()
{
    int16_t which = 0;
    if (!fnc_bccheck(1, &which))
        return LT_ECANCEL;
    if (!h_cur_rul)
        return EMM_ENULL;
    D_TED* pdt = lg_d();
    TMD m{-1, 0, 0, 0};
    int32_t r = 0;
    // At the cursor, the ruler goes in as a small text of its own; for a block, ruler_restyle does
    // the work.
    if (which == 1) {
        int32_t at = 0, htmp = 0;
        if ((r = llp_toff(&pdt->c.pos, &at)) < 0 || (r = txtrul(h_cur_rul, &htmp)) < 0)
            return r;
        r = lt_ins(pdt->f.htxt, at, htmp, &m, 0);
        // The temporary text is deleted whether or not the insertion worked. A failed deletion is
        // reported only if everything else succeeded, so it never hides an earlier error.
        const int32_t d = dsm_odelete(htmp);
        if (r >= 0 && (r = lf_update(pdt, &m, 0)) >= 0 && d < 0)
            r = LT_ECLEANUP;
        return r;
    }
    int32_t s = 0, e = 0, roff = 0;
    uint32_t rsize = 0;
    if ((r = llp_toff(&pdt->b.start, &s)) < 0 || (r = llp_toff(&pdt->b.end, &e)) < 0)
        return r;
    // A block may be marked backwards, but ruler_restyle refuses an end before its start.
    if (s > e)
        std::swap(s, e);
    if ((r = last_rs(pdt, &roff, nullptr)) < 0 ||
        (r = ruler_restyle(pdt->f.htxt, s, e, roff, h_cur_rul, &m, &rsize, 0)) < 0)
        return r;
    return lf_update(pdt, &m, 0);
}
