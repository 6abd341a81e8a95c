// What the page and master-page commands share: facing pages and spreads, page ranges as the user
// types them, copies of pages that keep the sharing rules of the page model, and the joining of
// open text chains from one page to the next.

#include <cstring>
#include <initializer_list>

#include "page.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr uint8_t kFacing = 0x80;     // DOC sstat
constexpr uint8_t kMaster = 0x80;     // PGH sstat
constexpr uint8_t kSidePage = 3;      // PGH subtype of one side of a spread
constexpr uint8_t kSubPage = 2;       // PGH subtype of the object holding the frames
constexpr uint8_t kMasterFrame = 2;   // FRH subtype kept on both halves of a split spread
// Text frames of the three text classes (128 counts as the third subtype).
constexpr uint16_t kTextFrames = FRM_TEXT | FRM_SUB1 | FRM_SUB2 | FRM_SUB3;

template <class T>
int32_t read(int32_t h, T* t)
{
    return emm_get(h, 0, sizeof(T), t);
}

int32_t current_doc(int32_t hdoc, int32_t* phdoc)
{
    *phdoc = hdoc ? hdoc : pgm_gchdoc();
    return *phdoc ? 0 : DSM_ENOTFOUND;
}

int32_t first_sub(int32_t page, int32_t* sub)
{
    PGH p;
    int32_t r = read(page, &p);
    *sub = 0;
    if (r < 0 || p.nsub == 0)
        return r;
    return emm_get(page, sizeof(PGH), 4, sub);
}

// ---- open text chains of one sub-page ----

// For the text classes of subtype 1, 2 and 128: the first frame of an open chain and the last.
struct DPIPES {
    int32_t pipe_ffrom[3];
    int32_t pipe_fto[3];
};

DPIPES pp_dp{};
int32_t lastsub = 0;

int class_of(uint8_t stype)
{
    switch (stype) {
    case 1: return 0;
    case 2: return 1;
    case 128: return 2;
    default: return -1;
    }
}

int32_t find_ftxdp(FFPB* pf)
{
    auto* dp = static_cast<DPIPES*>(pf->par);
    int32_t hftx = 0;
    if (dom_frdata(pf->d.hfrh, &hftx) < 0 || !hftx)
        return 0;
    FTX f;
    const int32_t r = read(hftx, &f);
    if (r < 0)
        return r;
    const int k = class_of(f.hd.stype);
    if (k < 0)
        return 0;
    if ((f.hd.sstat & 0x40) && f.pipe_ffrom == 0)
        dp->pipe_ffrom[k] = pf->d.hfrh;
    if ((f.hd.sstat & 0x20) && f.pipe_fto == 0)
        dp->pipe_fto[k] = pf->d.hfrh;
    return 0;
}

int32_t scan(int32_t sub, DPIPES* dp)
{
    *dp = DPIPES{};
    return fre_func(sub, FFC_GROUPS, kTextFrames, FRS_ALL, nullptr, find_ftxdp, dp, nullptr);
}

// ---- page copies ----

// The side of the spine a frame's centre lies on: its half of a split spread.
bool on_half(int32_t hfrh, int32_t side)
{
    FRH f;
    if (read(hfrh, &f) < 0)
        return false;
    if (f.hd.stype == kMasterFrame)
        return true;
    const int64_t centre = int64_t(f.xpos) + f.width / 2;
    return side == 1 ? centre >= 0 : centre < 0;
}

// A new sub-page with the header of sub and deep copies of the frames of side's half.
int32_t half_subpage(int32_t sub, int32_t side, int16_t cptype, int32_t* piperef, int32_t* pnew)
{
    PGH head;
    int32_t r = read(sub, &head);
    int32_t made = 0;
    if (r < 0 || (r = dsm_ocreate(RK_PGH, kSubPage, &made)) < 0)
        return r;
    PGH nw;
    if ((r = read(made, &nw)) >= 0) {
        nw.hd.gstat = head.hd.gstat;
        nw.hd.sstat = head.hd.sstat;
        nw.mpidx = head.mpidx;
        nw.ntype = head.ntype;
        nw.number = head.number;
        nw.minlwidth = head.minlwidth;
        r = emm_put(made, 0, sizeof(PGH), &nw);
    }
    for (uint32_t i = 0; r >= 0 && i < head.nsub; ++i) {
        int32_t frame = 0, copy = 0;
        if ((r = emm_get(sub, uint32_t(sizeof(PGH) + 4 * i), 4, &frame)) < 0 || !frame || !on_half(frame, side))
            continue;
        if ((r = dsm_ocopy(frame, &copy, piperef, cptype)) >= 0 && copy && (r = dsm_link(copy, made)) < 0)
            dsm_odelete(copy);
    }
    if (r < 0) {
        dsm_odelete(made);
        return r;
    }
    *pnew = made;
    return 0;
}

// What new_copypage hides from the copy in the source page and puts back afterwards. The links
// are hidden in place (a zero handle in their slot, which a copy takes as "not copied") rather
// than unlinked: unlinking dissolves a shared object's owner list, and linking it again would
// need memory, so that a refused allocation could leave the source page without its sub-page or
// master page. Writing the handles back never needs any.
struct Detached {
    int32_t page = 0;
    int32_t master = 0;  // a layout page's master page
    int32_t loc = 0;     // a master page's reference layout
    int32_t sub = 0;     // the sub-page

    struct Slot {
        uint32_t off;
        int32_t stored;
    };
    Slot hidden[3]{};
    int n = 0;

    int32_t take(uint32_t off, int32_t h, int32_t* slot)
    {
        int32_t stored = 0, zero = 0;
        int32_t r = emm_get(page, off, 4, &stored);
        if (r < 0 || (r = emm_put(page, off, 4, &zero)) < 0)
            return r;
        hidden[n++] = {off, stored};
        *slot = h;
        return 0;
    }
    // Everything back into the page; the first error.
    int32_t restore()
    {
        int32_t first = 0;
        while (n > 0) {
            const Slot& s = hidden[--n];
            const int32_t r = emm_put(page, s.off, 4, &s.stored);
            if (r < 0 && first == 0)
                first = r;
        }
        master = loc = sub = 0;
        return first;
    }
};

// The zero a hidden sub-page left in the copy's list goes, so that the copy lists only its own.
int32_t drop_hidden_sub(int32_t copy, uint32_t at)
{
    PGH pg;
    int32_t r = read(copy, &pg), zero = -1;
    if (r < 0)
        return r;
    if (at + 4 > sizeof(PGH) + 4 * uint64_t{pg.nsub} || (r = emm_get(copy, at, 4, &zero)) < 0)
        return r < 0 ? r : EMM_ERANGE;
    if (zero != 0)
        return EMM_ERANGE;
    if ((r = emm_del(copy, at, 4)) < 0)
        return r;
    --pg.nsub;
    return emm_put(copy, offsetof(PGH, nsub), sizeof pg.nsub, &pg.nsub);
}

int32_t copy_page(int32_t src, int32_t* copypage, int32_t cpspec, int32_t* subpage, int32_t* piperef,
                  int16_t is_last, int32_t* lplo, const char* name, Detached& det)
{
    const int16_t cptype = int16_t(cpspec & 0xFFFF);
    const bool split = (cpspec >> 16) != 0;
    PGH pg;
    int32_t r = read(src, &pg);
    if (r < 0)
        return r;
    const bool master = pg.hd.sstat & kMaster;
    if (!master && pg.hmpg && (r = det.take(offsetof(PGH, hmpg), pg.hmpg, &det.master)) < 0)
        return r;
    if (master && lplo && *lplo && pg.loc && (r = det.take(offsetof(PGH, loc), pg.loc, &det.loc)) < 0)
        return r;

    int32_t own = 0;  // the sub-page the copy gets in place of a copy of the source's
    if (split) {
        int32_t sub = 0;
        if ((r = first_sub(src, &sub)) < 0)
            return r;
        if (subpage && *subpage) {
            own = *subpage;
        } else if (sub && (pg.mpidx == 1 || (pg.mpidx == 0 && is_last))) {
            if ((r = half_subpage(sub, pg.mpidx, cptype, piperef, &own)) < 0)
                return r;
        }
        if (own && sub && (r = det.take(sizeof(PGH), sub, &det.sub)) < 0) {
            if (own != *subpage)
                dsm_odelete(own);
            return r;
        }
    }

    int32_t copy = 0;
    if ((r = dsm_ocopy(src, &copy, piperef, cptype)) < 0 || !copy) {
        if (own && !(subpage && own == *subpage))
            dsm_odelete(own);
        return r < 0 ? r : DSM_ENOTFOUND;
    }
    auto fail = [&](int32_t e) {
        dsm_odelete(copy);
        return e;
    };
    if (split) {
        if (det.sub && (r = drop_hidden_sub(copy, sizeof(PGH))) < 0)
            return fail(r);
        if (own && (r = dsm_link(own, copy)) < 0)
            return fail(r);
        if (master && det.loc && (r = dsm_link(*lplo, copy)) < 0)
            return fail(r);
        if (master && !det.loc && lplo) {
            PGH cp;
            if ((r = read(copy, &cp)) < 0)
                return fail(r);
            *lplo = cp.loc;
        }
    }
    if (!master && det.master && (r = dsm_link(det.master, copy)) < 0)
        return fail(r);
    const bool got_own_sub = !(split && subpage && *subpage);
    if (master && got_own_sub && name && (r = mpg_chgname(copy, name)) < 0)
        return fail(r);
    if (subpage && *subpage == 0 && (r = first_sub(copy, subpage)) < 0)
        return fail(r);
    *copypage = copy;
    return 0;
}

}  // namespace

int32_t pgdb_stat(int32_t hdoc, int16_t* dbstat)
{
    *dbstat = 0;
    int32_t r = current_doc(hdoc, &hdoc);
    DOC d;
    if (r < 0 || (r = read(hdoc, &d)) < 0)
        return r;
    *dbstat = (d.hd.sstat & kFacing) ? 1 : 0;
    return 0;
}

int32_t pgdb_pos(int32_t hpggsl, int32_t firstidx, int32_t* mpidx, int32_t* spage)
{
    *mpidx = -1;
    if (spage)
        *spage = 0;
    int32_t r;
    if (hpggsl == 0) {
        int32_t hdoc = 0;
        DOC d;
        if ((r = current_doc(0, &hdoc)) < 0 || (r = read(hdoc, &d)) < 0)
            return r;
        hpggsl = d.lpglst;
    }
    uint32_t n = 0;
    if ((r = dsm_lstnum(hpggsl, &n)) < 0 || firstidx < 0 || uint32_t(firstidx) >= n)
        return r;
    int32_t page = 0;
    PGH pg;
    if ((r = dsm_lstsub(hpggsl, uint32_t(firstidx), &page)) < 0 || (r = read(page, &pg)) < 0)
        return r;
    *mpidx = pg.mpidx;
    return spage ? first_sub(page, spage) : 0;
}

int32_t get_doubpgs(int32_t* lpage, int32_t* rpage)
{
    uint32_t i = 0, n = 0;
    int32_t page = 0;
    PGH pg;
    int32_t r;
    if ((r = pgm_gipgh(0, 0, 0, &i)) < 0 || (r = pgm_npgh(0, 0, &n)) < 0 ||
        (r = pgm_ghpgh(0, 0, int32_t(i), &page, nullptr)) < 0 || (r = read(page, &pg)) < 0)
        return r;
    *lpage = *rpage = int32_t(i) + 1;
    if (pg.hd.stype != kSidePage)
        return 0;
    const bool left = pg.mpidx == 0;
    const int64_t partner = left ? int64_t(i) + 1 : int64_t(i) - 1;
    if (partner < 0 || partner >= int64_t(n))
        return 0;
    int32_t other = 0;
    PGH po;
    if ((r = pgm_ghpgh(0, 0, int32_t(partner), &other, nullptr)) < 0 || (r = read(other, &po)) < 0)
        return r;
    if (po.hd.stype != kSidePage)
        return 0;
    if (left && po.mpidx == 1)
        *rpage = int32_t(i) + 2;
    else if (!left && po.mpidx == 0)
        *lpage = int32_t(i);
    return 0;
}

int16_t test_range(int32_t min, int32_t max, int32_t* from, int32_t* to)
{
    const int32_t f = *from, t = *to;
    if (*from < min)
        *from = 1;
    else if (*from > max)
        *from = max;
    if (*to < *from)
        *to = *from;
    else if (*to > max)
        *to = max;
    return *from == f && *to == t ? 1 : 0;
}

int32_t new_copypage(int32_t srcpage, int32_t* copypage, int32_t cpspec, int32_t* subpage, int32_t* piperef,
                     int16_t is_last, int32_t* lplo, const char* name)
{
    *copypage = 0;
    Detached det;
    det.page = srcpage;
    const int32_t r = copy_page(srcpage, copypage, cpspec, subpage, piperef, is_last, lplo, name, det);
    const int32_t back = det.restore();
    if (r < 0 || back < 0) {
        if (r >= 0 && *copypage) {
            dsm_odelete(*copypage);
            *copypage = 0;
        }
        return r < 0 ? r : back;
    }
    return 0;
}

int32_t pipe_dconnect(int32_t fromsub, int32_t tosub, int32_t)
{
    int32_t r;
    if (fromsub && fromsub != lastsub) {
        lastsub = 0;
        if ((r = scan(fromsub, &pp_dp)) == FRE_NOFRAME)
            return 0;
        if (r < 0)
            return r;
    }
    DPIPES to{};
    if ((r = scan(tosub, &to)) == FRE_NOFRAME)
        return 0;
    if (r < 0)
        return r;
    for (int k = 0; fromsub && k < 3; ++k)
        if (pp_dp.pipe_fto[k] && to.pipe_ffrom[k] && (r = pip_link(pp_dp.pipe_fto[k], to.pipe_ffrom[k], 1)) < 0)
            return r;
    pp_dp = to;
    lastsub = tosub;
    return 0;
}
