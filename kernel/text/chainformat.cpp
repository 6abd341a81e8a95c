// Setting the lines of a frame chain: frame after frame from a change on, lines flowing around
// other frames' contours and beside drop capitals, hyphenated lines counted, lines spread
// vertically on request, and the page area that changed reported.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "chainint.h"
#include "lineint.h"
#include "store/access.h"
#include "text/fontint.h"
#include "store/frames.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/keycode.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/text.h"
#include "vxk/vector.h"

using vxk_line::sat;
using vxk_line::scale;
using vxk_store::Block;
using vxk_store::same_handle;
using vxk_store::stored;

namespace vxk_chain {

int32_t rec_at(int32_t hlds, uint32_t pos, LDSD* d)
{
    const uint32_t size = lds_size(hlds);
    if (pos == size)
        return 1;
    if (uint64_t{pos} + sizeof(LDSD) > size)
        return TFM_EBADLINE;
    int32_t r = emm_get(hlds, pos, sizeof(LDSD), d);
    if (r < 0)
        return r;
    if (d->offset < sizeof(LDSD) || uint64_t{pos} + d->offset > size)
        return TFM_EBADLINE;
    return 0;
}

int32_t read_recs(int32_t hlds, std::vector<Rec>* recs, LDS* plds)
{
    recs->clear();
    Block b;
    int32_t r = vxk_store::open_record(b, hlds, RK_LDS, sizeof(LDS), false);
    if (r < 0)
        return r == DSM_EKIND ? TFM_EBADLINE : r;
    if (plds)
        std::memcpy(plds, b.p(), sizeof(LDS));
    for (uint32_t pos = sizeof(LDS); pos < b.size();) {
        if (!b.has(pos, sizeof(LDSD)))
            return TFM_EBADLINE;
        Rec rc;
        rc.pos = pos;
        std::memcpy(&rc.d, b.p() + pos, sizeof(LDSD));
        if (rc.d.offset < sizeof(LDSD) || !b.has(pos, rc.d.offset))
            return TFM_EBADLINE;
        recs->push_back(rc);
        // Records a few ahead are asked for early, as in moving a frame's records: the walk
        // chases sizes from memory when the frame's lines were pushed out of the caches.
        const auto at = reinterpret_cast<uintptr_t>(b.p() + pos);
        __builtin_prefetch(reinterpret_cast<const void*>(at + 3 * uintptr_t{rc.d.offset}));
        __builtin_prefetch(reinterpret_cast<const void*>(at + 4 * uintptr_t{rc.d.offset}));
        pos += rc.d.offset;
    }
    return 0;
}

void add_box(CLR* u, const CLR& c, bool* any)
{
    if (c.w == 0 || c.h == 0)
        return;
    if (!*any)
        *u = c;
    else
        mca_runion(&c, u);
    *any = true;
}

CLR l_oversize(const LDSD& d)
{
    CLR u = d.lsize;
    bool any = true;
    if (u.w == 0 || u.h == 0)
        any = false;
    // Offsets come from stored line records, so they may be anything.
    auto at = [&](const CLR& o) {
        return CLR{sat(int64_t{d.lsize.x} + o.x), sat(int64_t{d.lsize.y} + o.y), o.w, o.h};
    };
    if (d.losize.w && d.losize.h)
        add_box(&u, at(d.losize), &any);
    if (d.sosize.h && !(d.sosize.w == 0 && d.sosize.h == 1))
        add_box(&u, at(d.sosize), &any);
    return u;
}

bool lds_unset(const LDS& l)
{
    return l.txtstart < 0 || l.txtsize < 0 || l.roffset < 0 || l.soffset < 0;
}

int32_t frame_lds(int32_t hfrh, int32_t* phlds, LDS* plds, FTX* pftx)
{
    FTX own;
    FTX& ftx = pftx ? *pftx : own;
    *phlds = 0;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0 || ftx.lds == 0)
        return r;
    GSH g;
    if ((r = vxk_store::read_gsh(ftx.lds, &g)) < 0)
        return r;
    // Another kind of object in the slot is not ours to mend; a cut-off record is.
    if (g.type != RK_LDS)
        return DSM_EKIND;
    if (lds_size(ftx.lds) < sizeof(LDS))
        return TFM_EBADLINE;
    *phlds = ftx.lds;
    return plds ? emm_get(ftx.lds, 0, sizeof(LDS), plds) : 0;
}

int32_t update_sr(LFPB* pp)
{
    int32_t r;
    if ((pp->soffset < 0 || pp->soffset != pp->laststy) && (r = tfm_style(pp)) < 0)
        return r;
    if ((pp->roffset < 0 || pp->roffset != pp->lastrul) && (r = tfm_ruler(pp)) < 0)
        return r;
    return 0;
}

int32_t get_prv_ln_base(const LFPB* pp, int32_t* pbase)
{
    int32_t base = 0;
    bool any = false;
    for (uint32_t pos = sizeof(LDS); pos < static_cast<uint32_t>(pp->loffset);) {
        LDSD d;
        int32_t r = rec_at(pp->hlds, pos, &d);
        if (r != 0)
            return r < 0 ? r : DSM_EINDEX;
        base = d.baseline;
        any = true;
        pos += d.offset;
    }
    if (!any)
        return DSM_EINDEX;
    *pbase = base;
    return 0;
}

}  // namespace vxk_chain

using namespace vxk_chain;

namespace {

constexpr uint8_t kEditedMark = 0x02;    // FRH gstat
constexpr uint8_t kAutoText = 0x10;      // FTX sstat
constexpr int16_t kBusyForm = 10;
constexpr uint32_t kBusyDelay = 20;      // ticks: 0.1 s

// The state of the frame before hfrom: where its text ends, the codes in force there and the
// change flags it carries. false when the frame has no previous frame or it was never set.
struct Prev {
    int32_t hfrh = 0;
    bool set = false;
};

int32_t analyze_prv_frame(Run& run, int32_t hfrh, Prev* pv)
{
    LFPB* pp = run.pp;
    pp->foffset = 0;
    pp->roffset = pp->soffset = -1;
    pp->lflags = LF_PARAEND;
    *pv = Prev{};
    int32_t hprev = 0;
    int32_t r = pip_prev(hfrh, &hprev, nullptr);
    if (r == PIP_END)
        return 0;
    if (r < 0)
        return r;
    pv->hfrh = hprev;
    int32_t hlds;
    LDS lds;
    std::vector<Rec> recs;
    // A previous frame never set, or with damaged records, is set first.
    r = frame_lds(hprev, &hlds, &lds);
    if (r == 0 && hlds)
        r = read_recs(hlds, &recs);
    if (r == TFM_EBADLINE)
        return 0;
    if (r < 0)
        return r;
    if (hlds == 0 || lds_unset(lds))
        return 0;
    pv->set = true;
    pp->foffset = sat(int64_t{lds.txtstart} + lds.txtsize);
    pp->roffset = lds.roffset;
    pp->soffset = lds.soffset;
    run.tmd.chgflags |= lds.hd.sstat & kCarried;
    if (lds.hd.sstat & kCarried) {
        lds.hd.sstat &= ~kCarried;
        if ((r = emm_put(hlds, 0, sizeof(GSH), &lds.hd)) < 0)
            return r;
    }
    if (!recs.empty())
        pp->lflags = recs.back().d.flags & (LF_HARDBREAK | LF_PARAEND);
    return 0;
}

// The contour that lines flow around, and the free intervals of the current band.
struct Flow {
    TFLOW tf{};
    bool on = false;
    std::vector<std::pair<int32_t, uint32_t>> iv;
    size_t next = 0;
    int32_t band_y = 0;
    uint32_t band_h = 0;
    bool band_base = false;
    bool skip = false;
};

// The style's ascent and line height at its glyph scale.
int32_t style_ascent(const LFPB* pp) { return scale(pp->s.sheight, pp->s.baseline - pp->s.topline, 16384); }
int32_t style_height(const LFPB* pp) { return scale(pp->s.sheight, pp->s.botline - pp->s.topline, 16384); }

// The interval of the next line: the whole width without a contour, else the next free interval
// of the band, stepping down while a band has none. -32 when the frame is full.
int32_t text_flow(Flow& fl, LFPB* pp)
{
    CLR& box = pp->box;
    if (!fl.on) {
        pp->lflags |= LF_ROWSTART;
        box.x = 0;
        box.w = static_cast<uint32_t>(std::max(pp->fr_width, 0));
        return 0;
    }
    const bool base = (pp->lflags & LF_BASELINE) != 0;
    if (pp->lflags & LF_HARDBREAK)
        fl.next = fl.iv.size();
    if (fl.next < fl.iv.size() && base != fl.band_base) {
        // The band was taken as tops and is now read as base lines, or the other way round.
        int32_t asc = 0;
        if (get_prv_ln_base(pp, &asc) == 0)
            fl.band_y = sat(int64_t{fl.band_y} + (fl.band_base ? -int64_t{asc} : int64_t{asc}));
        fl.band_base = base;
    }
    while (fl.next >= fl.iv.size()) {
        pp->lflags |= LF_ROWSTART;
        const int32_t asc = style_ascent(pp);
        const int32_t top = base ? sat(int64_t{box.y} - asc) : box.y;
        fl.tf.ln = CLR{0, top, static_cast<uint32_t>(std::max(pp->fr_width, 0)), static_cast<uint32_t>(std::max(asc, 1))};
        int32_t r = pol_flow(&fl.tf);
        if (r < 0)
            return r;
        fl.iv.clear();
        fl.next = 0;
        if (fl.tf.noff > 0 && !fl.skip) {
            std::vector<int32_t> runs(2 * static_cast<size_t>(fl.tf.noff));
            if ((r = emm_get(fl.tf.hoff, 0, static_cast<uint32_t>(runs.size() * 4), runs.data())) < 0)
                return r;
            for (size_t i = 0; i + 1 < runs.size(); i += 2)
                if (runs[i + 1] > 0)
                    fl.iv.emplace_back(runs[i], static_cast<uint32_t>(runs[i + 1]));
        }
        fl.skip = false;
        if (!fl.iv.empty()) {
            fl.band_y = box.y;
            fl.band_h = box.h;
            fl.band_base = base;
            break;
        }
        int64_t step = pp->r.loff;
        if (!(base && pp->r.loff != 0))
            step += style_height(pp);
        if (step <= 0 || step > box.h) {
            box.h = 0;
            return TFM_ENOROOM;
        }
        box.y = sat(box.y + step);
        box.h = static_cast<uint32_t>(box.h - step);
    }
    const auto& v = fl.iv[fl.next++];
    box.x = v.first;
    box.w = v.second;
    box.y = fl.band_y;
    box.h = fl.band_h;
    return 0;
}

// The last record above the next line that began a paragraph. The records before loffset stay
// as they are while a frame is set, so each is read once.
struct ParaAbove {
    uint32_t scanned = sizeof(LDS);  // the records before this were read
    int64_t pos = -1;
    LDSD d{};
};

// Keeps a line beside the drop capital of the paragraph above it.
int32_t drop_cap(LFPB* pp, ParaAbove& pa)
{
    for (uint32_t& pos = pa.scanned; pos < static_cast<uint32_t>(pp->loffset);) {
        LDSD d;
        int32_t r = rec_at(pp->hlds, pos, &d);
        if (r != 0)
            return r < 0 ? r : 0;
        if (d.flags & LF_PARASTART) {
            pa.pos = pos;
            pa.d = d;
        }
        pos += d.offset;
    }
    const int64_t para = pa.pos;
    const LDSD& pd = pa.d;
    if (para < 0 || pd.offset < sizeof(LDSD) + 16)
        return 0;
    int32_t e[4];
    int32_t r = emm_get(pp->hlds, static_cast<uint32_t>(para) + sizeof(LDSD), sizeof e, e);
    if (r < 0)
        return r;
    if (e[0] != 0 || e[1] != 4 || e[2] <= 0)
        return 0;
    const int64_t top = (pp->lflags & LF_BASELINE) ? int64_t{pp->box.y} - style_ascent(pp) : pp->box.y;
    if (top >= int64_t{pd.lsize.y} + e[3])
        return 0;
    const auto w = static_cast<uint32_t>(e[2]);
    pp->box.x = sat(int64_t{pp->box.x} + w);
    pp->box.w = pp->box.w > w ? pp->box.w - w : 0;
    return 0;
}

// Hyphenated lines in a row: at most hmax_line, then at least hmin_line lines without.
void count_hyphens(LFPB* pp)
{
    if (pp->lflags & LF_HYPHEN) {
        pp->lcmode = 1;
        if (pp->r.hmax_line != 0 && ++pp->lncnt >= pp->r.hmax_line) {
            pp->lcmode = -1;
            pp->lncnt = -1;
        }
    } else if (pp->lcmode > 0) {
        pp->lcmode = -1;
        pp->lncnt = 0;
    }
    if (pp->lcmode < 0 && ++pp->lncnt >= pp->r.hmin_line)
        pp->lcmode = pp->lncnt = 0;
}

// Spreads, centres or lowers the lines that no contour narrowed.
int32_t vert_adj(LFPB* pp, uint16_t vjust, bool last_of_text)
{
    const uint16_t mode = vjust & 0xC000;
    if (!(vjust & 0x1) || mode == 0 || (mode == 0x8000 && last_of_text))
        return 0;
    std::vector<Rec> recs;
    int32_t r = read_recs(pp->hlds, &recs);
    if (r < 0 || recs.empty())
        return r;
    const size_t n = recs.size();
    auto base = [&](size_t i) { return int64_t{recs[i].d.lsize.y} + recs[i].d.baseline; };
    int64_t pitch = n >= 2 ? base(1) - base(0) : 1;
    if (pitch <= 0)
        pitch = 1;
    size_t first = 0;
    for (size_t i = 0; i < n; ++i) {
        const bool split = i + 1 < n && recs[i + 1].d.lsize.y == recs[i].d.lsize.y;
        if (recs[i].d.lsize.w < static_cast<uint32_t>(std::max(pp->fr_width, 0)) || split)
            first = i + 1;
    }
    if (first >= n)
        return 0;
    const LDSD& last = recs[n - 1].d;
    int64_t free = int64_t{pp->fr_height} - (int64_t{last.lsize.y} + last.lsize.h);
    if (free <= 0)
        return 0;
    if (mode == 0x4000)
        free /= 2;
    auto grid = [&](int64_t v) { return (vjust & 0x4) ? v - v % pitch : v; };
    free = grid(free);
    std::vector<int64_t> move(n, 0);
    if (mode == 0x8000) {
        std::vector<size_t> gaps;
        for (size_t i = first; i + 1 < n; ++i) {
            const uint32_t f = recs[i].d.flags;
            if ((vjust & 0x2) ? (f & LF_VARPARA) != 0 : (f & LF_PARAEND) != 0)
                gaps.push_back(i);
        }
        if (gaps.empty())
            return 0;
        for (size_t k = 0; k < gaps.size(); ++k) {
            const int64_t by = grid(free * static_cast<int64_t>(k + 1) / static_cast<int64_t>(gaps.size()));
            const size_t to = k + 1 < gaps.size() ? gaps[k + 1] : n - 1;
            for (size_t i = gaps[k] + 1; i <= to; ++i)
                move[i] = by;
        }
    } else {
        for (size_t i = first; i < n; ++i)
            move[i] = free;
    }
    for (size_t i = first; i < n; ++i) {
        if (move[i] == 0)
            continue;
        const int32_t y = sat(recs[i].d.lsize.y + move[i]);
        if ((r = emm_put(pp->hlds, recs[i].pos + offsetof(LDSD, lsize) + offsetof(CLR, y), 4, &y)) < 0)
            return r;
    }
    return 0;
}

// Whether no line of the frame holds a character: such a frame shows its kind icons instead.
bool shows_nothing(int32_t hlds)
{
    std::vector<Rec> recs;
    if (read_recs(hlds, &recs) < 0)
        return false;
    return std::none_of(recs.begin(), recs.end(), [](const Rec& r) { return r.d.nchars > 0; });
}

// The changed rectangle of a frame from its changed-line table. A frame whose lines come to hold
// characters or lose the last of them reports its whole box: its kind icons go or come.
void finish_lpos(Run& run, const FRH& fr, bool failed)
{
    if (!run.pfcd)
        return;
    CLR u{};
    bool any = false;
    if (!run.collect || (!failed && run.showed_nothing != shows_nothing(run.pp->hlds))) {
        u = CLR{fr.xpos, fr.ypos, fr.width, fr.height};
        any = u.w && u.h;
    } else if (!failed && !run.lp.e.empty()) {
        std::vector<Rec> recs;
        read_recs(run.pp->hlds, &recs);
        size_t i = 0;
        for (const E_LNPOS& e : run.lp.e) {
            for (uint32_t k = 0; k < e.nl && i < recs.size(); ++k, ++i) {
                const CLR now = l_oversize(recs[i].d);
                if (e.hard) {
                    add_box(&u, now, &any);
                } else if (std::memcmp(&now, &e.size, sizeof now) != 0) {
                    add_box(&u, now, &any);
                    add_box(&u, e.size, &any);
                }
            }
        }
        add_box(&u, run.lp.add, &any);
        u.x = sat(int64_t{u.x} + fr.xpos);
        u.y = sat(int64_t{u.y} + fr.ypos);
    }
    if (!any)
        return;
    if (run.pfcd->clip.w == 0 || run.pfcd->clip.h == 0)
        run.pfcd->clip = u;
    else
        mca_runion(&u, &run.pfcd->clip);
}

int32_t add_frame_box(VCFPB* p)
{
    auto* run = static_cast<Run*>(p->par);
    FRH f;
    if (emm_get(p->hfrh, 0, sizeof f, &f) < 0 || !run->pfcd)
        return 0;
    CLR u{f.xpos, f.ypos, f.width, f.height};
    if (u.w && u.h) {
        if (run->pfcd->clip.w == 0 || run->pfcd->clip.h == 0)
            run->pfcd->clip = u;
        else
            mca_runion(&u, &run->pfcd->clip);
    }
    return 0;
}

struct Copies {
    int32_t hfrh;
    FRH fr;
};

// Frames that show the same text-frame data: set anew when their form differs, else redrawn.
int32_t mark_copy(VCFPB* p)
{
    auto* c = static_cast<Copies*>(p->par);
    if (same_handle(p->hfrh, c->hfrh))
        return 0;
    FRH f;
    int32_t r = emm_get(p->hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    const bool same = f.width == c->fr.width && f.height == c->fr.height && f.angle == c->fr.angle &&
                      (f.hd.sstat & kMirror) == (c->fr.hd.sstat & kMirror);
    f.hd.gstat &= ~kEditedMark;
    f.owidth = f.oheight = 0;
    if (!same)
        f.hd.sstat |= kReformat;
    return emm_put(p->hfrh, 0, sizeof f, &f);
}

void busy(CMS& cms)
{
    if (cms.changed || static_cast<int32_t>(nkc_timer() - cms.change_time) < 0)
        return;
    usi_mget(&cms.old);
    usi_mset(kBusyForm);
    cms.changed = 1;
}

// Sets the lines of one frame. 0 the frame is full, 32 the text ended in it, or an error.
int32_t format_frame(Run& run, int32_t hfrh, bool* plast)
{
    LFPB* pp = run.pp;
    int32_t hftx;
    FTX ftx;
    int32_t r = frame_ftx(hfrh, &hftx, &ftx);
    if (r < 0)
        return r;
    if (ftx.lds == 0) {
        int32_t h;
        if ((r = dsm_ocreate(RK_LDS, 0, &h)) < 0)
            return r;
        if ((r = dsm_link(h, hftx)) < 0) {
            emm_rel(h);
            return r;
        }
        if ((r = emm_get(hftx, 0, sizeof ftx, &ftx)) < 0)
            return r;
    }
    LDS lds;
    if ((r = emm_get(ftx.lds, 0, sizeof lds, &lds)) < 0)
        return r;
    const bool unset = lds_unset(lds);
    int16_t anchored = 0;
    if ((r = fre_anchored(hfrh, &anchored)) < 0)
        return r;
    FRH fr;
    if ((r = emm_get(hfrh, 0, sizeof fr, &fr)) < 0)
        return r;
    fr.hd.sstat &= ~kReformat;
    fr.hd.gstat &= ~kEditedMark;
    // The lines decide what the frame covers: its area is computed again.
    fr.owidth = fr.oheight = 0;
    if ((r = emm_put(hfrh, 0, sizeof fr, &fr)) < 0)
        return r;
    pp->hfrh = stored(hfrh);
    pp->hftx = hftx;
    pp->htxt = ftx.text;
    pp->hlds = ftx.lds;
    pp->fr_xpos = fr.xpos;
    pp->fr_ypos = fr.ypos;
    pp->fr_width = static_cast<int32_t>(std::min<uint32_t>(fr.width, INT32_MAX));
    pp->fr_height = static_cast<int32_t>(std::min<uint32_t>(fr.height, INT32_MAX));
    run.collect = run.pfcd && !unset && fr.angle == 0 && !(fr.hd.sstat & kMirror) && !anchored;
    run.showed_nothing = run.collect && shows_nothing(ftx.lds);
    run.lp = LNPOS{};

    // Frames showing the same data follow this one.
    if (!same_handle(ftx.hd.own, hfrh)) {
        Copies c{hfrh, fr};
        if ((r = fre_vcfunc(hfrh, mark_copy, VCF_PAGES | VCF_CONTENT, &c)) < 0)
            return r;
    }

    pp->lflags &= LF_HARDBREAK | LF_PARAEND;
    pp->toffset = pp->foffset;
    pp->loffset = sizeof(LDS);
    pp->lncnt = pp->lcmode = 0;
    run.lnum = 0;
    if ((r = update_sr(pp)) < 0)
        return r;
    if (fr.hd.sstat & kKeepSize) {
        if (lds.fwidth == 0 || lds.fheight == 0) {
            lds.fwidth = fr.width;
            lds.fheight = fr.height;
            if ((r = emm_put(ftx.lds, offsetof(LDS, fwidth), 8, &lds.fwidth)) < 0)
                return r;
        }
        pp->fr_width = static_cast<int32_t>(std::min<uint32_t>(lds.fwidth, INT32_MAX));
        pp->fr_height = static_cast<int32_t>(std::min<uint32_t>(lds.fheight, INT32_MAX));
    }
    Flow fl;
    if (ftx.flowpoly) {
        OGR og;
        if ((r = emm_get(ftx.flowpoly, 0, sizeof og, &og)) < 0)
            return r;
        fl.on = true;
        fl.tf.hfrh = hfrh;
        fl.tf.hftx = ftx.flowpoly;
        // The contour is drawn on the frame's page when it has one, else alone.
        if ((r = dom_owner(hfrh, uint16_t{RK_PGH} << 8 | 2, &fl.tf.hpol, nullptr)) < 0 && r != DSM_ENOTFOUND)
            return r;
        fl.tf.xpos = ftx.flowx;
        fl.tf.ypos = ftx.flowy;
        fl.tf.width = static_cast<int32_t>(std::min<uint32_t>(og.bestw, INT32_MAX));
        fl.tf.height = static_cast<int32_t>(std::min<uint32_t>(og.besth, INT32_MAX));
        fl.tf.fwidth = pp->fr_width;
        fl.tf.fheight = pp->fr_height;
        fl.tf.flowoff = ftx.flowoff;
    }
    if ((r = adj_lds_toff(ftx.lds, pp->foffset)) < 0)
        return r;

    pp->box = CLR{0, 0, static_cast<uint32_t>(pp->fr_width), static_cast<uint32_t>(pp->fr_height)};
    bool autotext = false;
    ParaAbove para;
    run.flow = fl.on;
    for (;;) {
        busy(run.cms);
        if ((r = update_sr(pp)) < 0)
            break;
        pp->lflags &= ~LF_ROWSTART;
        if ((r = text_flow(fl, pp)) != 0)
            break;
        // A line is taken over once the box is known: neither the box nor the codes depend on it.
        if ((r = drop_cap(pp, para)) < 0 || (r = pull_line(run)) < 0)
            break;
        const uint32_t width = pp->box.w;
        r = format_line(run);
        if (r == 0) {
            count_hyphens(pp);
            if (pp->lflags & LF_AUTOTEXT)
                autotext = true;
            if (pp->lflags & LF_PIPE)
                break;
            continue;
        }
        if (r == TFM_ENOROOM && fl.on && width < static_cast<uint32_t>(pp->fr_width)) {
            // The band was too low for the line: the next band is tried.
            fl.next = fl.iv.size();
            fl.skip = true;
            continue;
        }
        break;
    }
    if (r >= 0 || r == TFM_ENOROOM) {
        const int32_t q = push_lines(run, r == TFM_TEXTEND);
        if (q < 0)
            r = q;
    }
    if (r >= 0 || r == TFM_ENOROOM) {
        const int32_t q = vert_adj(pp, ftx.vjust, r == TFM_TEXTEND);
        if (q < 0)
            r = q;
    }
    if (fl.tf.hoff)
        emm_rel(fl.tf.hoff);
    if (fl.tf.hdat)
        emm_rel(fl.tf.hdat);
    const bool failed = r < 0 && r != TFM_ENOROOM;
    if (failed) {
        vxk_store::mark_chain_shown(hfrh, 0);
        finish_lpos(run, fr, true);
        return r;
    }

    // The frame's record, and its text-frame data's marks.
    int32_t q = emm_get(ftx.lds, 0, sizeof lds, &lds);
    if (q < 0)
        return q;
    lds.hd.sstat = static_cast<uint8_t>((lds.hd.sstat & ~(kLinesMarked | kCarried)) | (run.tmd.chgflags & kCarried));
    lds.txtstart = pp->foffset;
    lds.roffset = pp->roffset;
    lds.soffset = pp->soffset;
    lds.txtsize = pp->toffset - pp->foffset;
    if ((q = emm_put(ftx.lds, 0, sizeof lds, &lds)) < 0)
        return q;
    if ((q = emm_get(hftx, 0, sizeof ftx, &ftx)) < 0)
        return q;
    ftx.hd.sstat &= ~(kOverflow | kAutoText);
    if (r == TFM_ENOROOM && *plast)
        ftx.hd.sstat |= kOverflow;
    if (autotext)
        ftx.hd.sstat |= kAutoText;
    if ((q = emm_put(hftx, 0, sizeof(GSH), &ftx.hd)) < 0)
        return q;

    pp->foffset = pp->toffset;
    if (r == TFM_ENOROOM)
        r = 0;
    finish_lpos(run, fr, false);
    if (run.pfcd && anchored)
        fre_vcfunc(hfrh, add_frame_box, VCF_PAGES | VCF_FRAME, &run);
    if (run.pfcd && !same_handle(ftx.hd.own, hfrh))
        fre_vcfunc(hfrh, add_frame_box, VCF_PAGES | VCF_CONTENT, &run);
    return r;
}

// Whether a settled frame's first line would be kept as it is, in the state the frame before
// hands on: then every line of it, and of the frames behind it, would be.
int32_t starts_as_set(Run& run, int32_t hfrh, bool* psame)
{
    const LFPB* pp = run.pp;
    *psame = false;
    FTX ftx;
    FRH fr;
    LDS l;
    LDSD d;
    int32_t r = frame_ftx(hfrh, nullptr, &ftx);
    if (r < 0 || (r = emm_get(hfrh, 0, sizeof fr, &fr)) < 0 || (r = emm_get(ftx.lds, 0, sizeof l, &l)) < 0 ||
        (r = rec_at(ftx.lds, sizeof(LDS), &d)) != 0)
        return r < 0 ? r : 0;
    // A contour or an anchor makes the line box depend on more than the frame.
    if (ftx.flowpoly)
        return 0;
    if (run.pfcd) {
        int16_t anchored = 0;
        if ((r = fre_anchored(hfrh, &anchored)) < 0 || anchored)
            return r < 0 ? r : 0;
    }
    const uint32_t width = (fr.hd.sstat & kKeepSize) && l.fwidth && l.fheight ? l.fwidth : fr.width;
    const int64_t S = l.txtstart;
    *psame = S == pp->foffset && d.tindex == 0 && S + d.rindex == pp->roffset && S + d.sindex == pp->soffset &&
             ((d.flags & LF_PARASTART) != 0) == ((pp->lflags & LF_PARAEND) != 0) && d.lsize.x == 0 && d.lsize.y == 0 &&
             d.lsize.w == std::min<uint32_t>(width, INT32_MAX);
    return 0;
}

int32_t format_chain(Run& run, int32_t hfrom, int32_t hto, int32_t idx, int32_t osize, int32_t nsize)
{
    LFPB* pp = run.pp;
    Prev pv;
    int32_t r = analyze_prv_frame(run, hfrom, &pv);
    if (r < 0)
        return r;
    // A frame before that was never set is set first.
    while (pv.hfrh && !pv.set) {
        hfrom = pv.hfrh;
        if ((r = analyze_prv_frame(run, hfrom, &pv)) < 0)
            return r;
    }
    int16_t dirty;
    TXTSEG seg;
    if ((r = tfm_dirty(hfrom, &dirty, &seg)) < 0)
        return r;
    // Text-frame data without a text has nothing to set.
    if (seg.htxt == 0)
        return 0;
    uint32_t tsize = 0;
    if ((r = txt_info(seg.htxt, &tsize, nullptr)) < 0)
        return r;
    if (idx < 0) {
        if (dirty == TFM_LINESMARKED) {
            idx = osize = nsize = 0;
        } else {
            idx = pp->foffset;
            osize = nsize = -1;
        }
    }
    idx = std::min<int32_t>(idx, static_cast<int32_t>(tsize));
    if (nsize < 0)
        nsize = static_cast<int32_t>(tsize) - idx;
    if (osize < 0)
        osize = nsize;
    run.tmd.idx = idx;
    run.tmd.osize = osize;
    run.tmd.nsize = nsize;
    if ((r = dom_fntlh(&pp->hfntlst, nullptr)) < 0)
        return r;
    pp->lastrul = pp->laststy = -1;
    if (run.pfcd)
        run.pfcd->clip = CLR{};

    int32_t hstart = hfrom;
    if ((r = prepare_text(run, hfrom, &hstart)) < 0)
        return r;
    if (!same_handle(hstart, hfrom) && (r = analyze_prv_frame(run, hstart, &pv)) < 0)
        return r;

    int32_t cur = hstart, hprev = pv.hfrh;
    // Where cur stands in the frames the change was applied to (the one before them first).
    size_t at = same_handle(hstart, hfrom) ? 0 : SIZE_MAX;
    int32_t res = 0;
    for (;;) {
        int32_t next = 0;
        const int32_t nr = pip_next(cur, &next, nullptr);
        if (nr < 0 && nr != PIP_END)
            return nr;
        bool last = nr == PIP_END;
        run.pulled = 0;
        run.moved = false;
        res = format_frame(run, cur, &last);
        if (hprev) {
            int32_t hl;
            LDS pl;
            if (frame_lds(hprev, &hl, &pl) == 0 && hl && (pl.hd.sstat & kCarried)) {
                pl.hd.sstat &= ~kCarried;
                emm_put(hl, 0, sizeof(GSH), &pl.hd);
            }
        }
        if (res >= 0 && !last && hto && same_handle(cur, hto)) {
            // The frames behind hto are set when they are shown: the next one is marked when the
            // text no longer meets it as it was set, or the lines moved out of hto would show in
            // no frame until that one was edited.
            // (A frame never set is set when shown anyway.)
            bool same = false;
            int32_t hl = 0;
            LDS nl{};
            r = frame_lds(next, &hl, &nl);
            if (r < 0 && r != TFM_EBADLINE && r != DSM_EKIND)
                return r;
            const bool set = r == 0 && hl && !lds_unset(nl);
            if (set && (r = starts_as_set(run, next, &same)) < 0)
                return r;
            const bool empty_behind = res == TFM_TEXTEND && nl.txtstart == pp->foffset && nl.txtsize == 0;
            if (set && !same && !empty_behind && !(nl.hd.sstat & kLinesMarked)) {
                nl.hd.sstat |= kLinesMarked;
                if ((r = emm_put(hl, 0, sizeof(GSH), &nl.hd)) < 0)
                    return r;
            }
        }
        if (res < 0 || last || (hto && same_handle(cur, hto)))
            break;
        ++at;
        bool same = false;
        if (res == 0 && !hto && run.may_stop && !run.moved && run.tmd.chgflags == 0 && at < run.chain.size() &&
            at >= run.settled_from && same_handle(run.chain[at], next) && (r = starts_as_set(run, next, &same)) < 0)
            return r;
        if (same) {
            // The rest of the chain stands as it was set, moved with the text: nothing to set.
            res = run.last_result;
            break;
        }
        hprev = cur;
        cur = next;
    }
    return res;
}

}  // namespace

int32_t txt_nlines(int32_t hlds, uint32_t* pnlines)
{
    if (pnlines)
        *pnlines = 0;
    return vxk_store::guarded([&]() -> int32_t {
        std::vector<Rec> recs;
        int32_t r = read_recs(hlds, &recs);
        if (r < 0)
            return r;
        if (pnlines)
            *pnlines = static_cast<uint32_t>(recs.size());
        return 0;
    });
}

namespace {

// Without a handler of the caller's, a word longer than the frame is wide is cut where it no
// longer fits: left whole it could be set in no frame, and the rest of the chain would stay hidden
// behind it. Beside a contour, where the line is narrower than the frame, the next band is tried
// instead, as for any line too wide for its interval. par: the formatting block.
int32_t cut_long_words(CCHPB* pb)
{
    const auto* pp = static_cast<const LFPB*>(pb->par);
    const bool whole_width = pp && pp->box.w >= static_cast<uint32_t>(std::max(pp->fr_width, 0));
    return pb->cond == TFM_ENOROOM && whole_width ? TFM_GOON : pb->cond;
}

}  // namespace

int32_t tfm_format(LFPB* pp, int32_t hfrom, int32_t hto, int32_t idx, int32_t osize, int32_t nsize, uint32_t flags,
                   FCD* pfcd, CCHFUNC critic, void* par)
{
    // A change given with its place is one made to the text itself.
    if (idx >= 0)
        vxk_store::note_change(hfrom);
    LFPB own{};
    // Glyph boxes and pairs are worked out once for the whole chain.
    vxk_font::MeasuresScope measures;
    Run run;
    run.pp = pp ? pp : &own;
    run.may_stop = pp == nullptr;
    run.tmd.chgflags = flags;
    run.pfcd = pfcd;
    run.critic = critic ? critic : cut_long_words;
    run.par = critic ? par : run.pp;
    run.cms.change_time = nkc_timer() + (pfcd ? kBusyDelay : 0);
    int32_t r = vxk_store::guarded([&] { return format_chain(run, hfrom, hto, idx, osize, nsize); });
    if (run.cms.changed) {
        usi_xmset(&run.cms.old);
        usi_mset(run.cms.old);
    }
    if (r == PIP_END)
        r = 0;
    return r;
}
