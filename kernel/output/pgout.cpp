// Page output: the frames of a page, of one frame or of a group's members into a target raster,
// and the content of document windows.

#include <cstdlib>
#include <vector>

#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/window.h"
#include "vxwin/window.h"

namespace {

// Reads the first sizeof(T) bytes of the record behind handle h into t. A negative result means
// failure, and the callers test for it before they use t.
template <class T>
int32_t get(int32_t h, T* t)
{
    return emm_get(h, 0, sizeof(T), t);
}

// The pipes are drawn once per window, after the frames; nested page output must not draw them.
struct PipeBit {
    // Holds the pipe bits alone, not the whole visible word. The destructor ORs them back, so
    // other bits changed meanwhile survive, and a nested PipeBit, which finds the bits already
    // cleared, restores nothing and leaves that to the outer one.
    uint32_t saved;
    PipeBit() : saved(set_mmpb()->visible & VIS_PIPES) { set_mmpb()->visible &= ~VIS_PIPES; }
    ~PipeBit() { set_mmpb()->visible |= saved; }
};

// Null and -1 both stand for the current window. The result is still null when pgm_wi supplies
// none.
HWND current_window(HWND wh)
{
    if (wh && wh != reinterpret_cast<HWND>(intptr_t(-1)))
        return wh;
    HWND cur = nullptr;
    pgm_wi(0, &cur, nullptr);
    return cur;
}

// The document a window shows, its screen raster and the window's geometry.
int32_t window_view(HWND wh, int32_t* phdoc, ORD* pord, WID* pwid)
{
    const int32_t r = pgm_hi(wh, phdoc, nullptr);
    return r < 0 ? r : pgm_ord(*phdoc, pord, pwid);
}

}  // namespace

// Draws the frames of page pp->hpgh in list order into pp->pord. resvd2 narrows the work: zero
// draws the whole list, a frame handle draws that frame, and with POPB_MASTER it carries another
// object instead. Returns 0, PGO_ABORTED or a negative error.
int32_t pgo_draw(POPB* pp)
{
    PipeBit pipes;
    ploc_sfreset();
    int32_t obj = pp->hpgh, r = 0;
    // With POPB_MASTER the object from resvd2 goes to RAS_BEGINPAGE and later into hlmpgh. It is
    // cleared at once, or the code below would take it for the single frame to draw.
    if (pp->sflags & POPB_MASTER) {
        obj = pp->resvd2;
        pp->resvd2 = 0;
    } else if ((r = ras_update()) < 0) {
        return r;
    }
    RASINFO blk{};
    // Both returns up to here happen before a page has begun, so they owe no RAS_ENDPAGE. From
    // here on the page must be ended on each path.
    if ((r = ras_control(RAS_BEGINPAGE, &blk, pp->hdoc, obj, pp->pord)) < 0)
        return r;
    if (!pp->resvd2)
        check_psraster(pp);
    int32_t last = 0;
    // The drawing sits in a lambda so that its early returns leave only this block. r and last are
    // captured by reference, and RAS_ENDPAGE and ploc_sfreset below still run after an error.
    [&] {
        // A frame on no page is drawn alone, in the target's own area.
        const int32_t alone = pp->hpgh ? 0 : pp->resvd2;
        PGH pg{};
        if (!alone && (r = get(pp->hpgh, &pg)) < 0)
            return;
        // A page record of stype 2 is itself the frame list; for other records the list is their
        // first sub-entry.
        int32_t list = pp->hpgh;
        if (!alone && pg.hd.stype != 2 && (r = dsm_lstsub(pp->hpgh, 0, &list)) < 0)
            return;
        uint32_t n = 1, from = 0;
        if (alone)
            pp->resvd2 = 0;
        else if ((r = dsm_lstnum(list, &n)) < 0)
            return;
        // When the wanted frame is in this list, the loop is cut down to it: index 3 gives from =
        // 3 and n = 4, one pass. When it is not found, resvd2 stays set and the whole list is
        // walked, so ploc_frinfo and ploc_dframe still receive the handle in pp.
        if (pp->resvd2) {
            uint32_t idx;
            const int32_t ri = dsm_lstidx(list, pp->resvd2, &idx);
            if (ri == 0) {
                from = idx;
                n = idx + 1;
                pp->resvd2 = 0;
            } else if (ri != DSM_ENOTFOUND) {
                r = ri;
                return;
            }
        }
        FOIB f{};
        CLR ts{};
        if (alone) {
            // Without a page there is nothing to measure, so the whole target raster serves as the
            // page area.
            f.pg = CLR{0, 0, pp->pord->width, pp->pord->height};
        } else {
            if ((r = mca_pgsize(pp->pord, pp->hpgh, &f.pg, &ts, nullptr, 0)) < 0)
                return;
            f.pg.x += ts.x;
            f.pg.y += ts.y;
            if ((r = mca_pgsize(pp->pord, pp->hpgh, &f.pgb, &ts, nullptr, 1)) < 0)
                return;
            f.pgb.x += ts.x;
            f.pgb.y += ts.y;
        }
        // The page's size came turned already; its place follows.
        if (pp->pord->flags & ORD_SWAPXY) {
            std::swap(f.pg.x, f.pg.y);
            std::swap(f.pgb.x, f.pgb.y);
        }
        f.minlwidth = pg.minlwidth;
        int32_t hfplo = 0, hlplo = 0;
        PLO lo{};
        // The layout offsets are optional: a failure here does not reach r, and the offsets just
        // stay 0. Each axis is converted with its own resolution.
        if (!alone && pgm_hplo(pp->hpgh, &hfplo, &hlplo) >= 0 && hlplo && get(hlplo, &lo) >= 0) {
            f.frsxoff = mca_m(lo.frsxoff, MEA_BASE, MEA_PIXEL, 0, pp->pord->dpix);
            f.frsyoff = mca_m(lo.frsyoff, MEA_BASE, MEA_PIXEL, 0, pp->pord->dpiy);
        }
        f.hmpgh = pp->hpgh;
        f.hspgh = list;
        f.hlmpgh = obj;
        f.xpar1 = 0;
        f.xpar2 = -1;
        for (uint32_t i = from; i < n && r >= 0 && last != PGO_ABORTED; ++i) {
            // Reports the frames still to do, the present one included: with n = 5 it counts 5, 4,
            // 3, 2, 1.
            if (pp->sflags & POPB_PROGRESS)
                prn_info(pp, -1, int32_t(n - i));
            if (alone)
                f.hfrh = alone;
            else if ((r = dsm_lstsub(list, i, &f.hfrh)) < 0)
                break;
            CLR fr{};
            if ((r = mca_frsize(pp->pord, f.hfrh, &fr.x, &fr.y, &fr.w, &fr.h, 1)) < 0 ||
                (r = mca_frsize(pp->pord, f.hfrh, &f.over.x, &f.over.y, &f.over.w, &f.over.h, 3)) < 0)
                break;
            // The shift is the sum of the page's two edges, the constant of a reflection about its
            // middle. With pg.x = 10 and pg.w = 200 the edges are 10 and 210, and 220 is added. fr
            // serves only the clip test below; it is not handed on.
            if (pp->pord->flags & ORD_MIRRORX)
                fr.x += static_cast<int32_t>(f.pg.w) + 2 * f.pg.x;
            if (pp->pord->flags & ORD_MIRRORY)
                fr.y += static_cast<int32_t>(f.pg.h) + 2 * f.pg.y;
            FRH h;
            if ((r = get(f.hfrh, &h)) < 0)
                break;
            if ((pp->sflags & POPB_SELECTED) && !(h.hd.gstat & 0x20))
                continue;
            fr.x += pp->rxoff;
            fr.y += pp->ryoff;
            // A copy, because mca_inter writes the intersection into its second argument and
            // pp->pclr must stay whole for the next frame.
            CLR clip = *pp->pclr;
            // Frames outside the clip are skipped, except those of stype 2 and those in nested
            // output, which go on to ploc_dframe whatever their own box says.
            if (mca_inter(&fr, &clip) || h.hd.stype == 2 || (pp->sflags & POPB_NESTED)) {
                if ((r = ploc_frinfo(pp, &f)) < 0)
                    break;
                last = ploc_dframe(pp, &f);
                if (last < 0)
                    r = last;
            }
        }
    }();
    const int32_t re = ras_control(RAS_ENDPAGE);
    ploc_sfreset();
    // A failed page end is reported as it is, but if the drawing had failed as well, DSM_ECLEANUP
    // stands for both.
    if (re < 0)
        return r < 0 ? DSM_ECLEANUP : re;
    if (r < 0)
        return r;
    return last == PGO_ABORTED ? PGO_ABORTED : 0;
}

// Draws one frame by handing it to pgo_draw in resvd2. With pp->hpgh zero it is drawn alone, in
// the target's own area. POPB_MASTER must not be set, since pgo_draw would then read the handle as
// the master object.
int32_t pgo_frame(int32_t hfrh, POPB* pp)
{
    pp->resvd2 = hfrh;
    const int32_t r = pgo_draw(pp);
    // pgo_draw leaves the handle in place when it returns early or does not find the frame, so it
    // is cleared here before pp is used again.
    pp->resvd2 = 0;
    return r;
}

// Long operations stop while the user holds the left Shift, Ctrl and Alt keys together.
int16_t pgo_abort()
{
    constexpr uint16_t kAbortKeys = NKC_LSHIFT | NKC_CTRL | NKC_ALT;
    // Comparing with the full mask demands all of the keys at once; further keys held down do not
    // matter.
    return (nkc_kstate() & kAbortKeys) == kAbortKeys ? 1 : 0;
}

// Runs pgo_wind through wim_func: for the given window, for the current one when wh is null (-21
// if there is none), or for all windows when wh is -1. In that last case the single results are
// dropped and 0 is returned.
int32_t pgo_redraw(HWND wh)
{
    if (wh && wh != reinterpret_cast<HWND>(intptr_t(-1)))
        return wim_func(wh, reinterpret_cast<WFUNC>(pgo_wind), nullptr, nullptr);
    if (!wh) {
        HWND cur = current_window(nullptr);
        return cur ? wim_func(cur, reinterpret_cast<WFUNC>(pgo_wind), nullptr, nullptr) : -21;
    }
    for (int32_t i = 1;; ++i) {
        HWND w = wim_gethnd(i);
        if (!w)
            return 0;
        // An entry of -1 is passed over without ending the walk; only a null handle ends it.
        if (w != reinterpret_cast<HWND>(intptr_t(-1)))
            wim_func(w, reinterpret_cast<WFUNC>(pgo_wind), nullptr, nullptr);
    }
}

// Asks for a redraw of the part of the window that a frame covers. A frame wholly outside the
// visible area needs none and gives 0.
int32_t pgo_rdfr(HWND wh, ORD* pord, int32_t hfrh)
{
    wh = current_window(wh);
    int32_t hdoc = 0;
    ORD own{};
    WID wid{};
    int32_t r = window_view(wh, &hdoc, &own, &wid);
    if (r < 0)
        return r;
    // With a raster from the caller the frame is measured in that one, and the window's geometry
    // is read again through wim_get.
    if (pord && (r = wim_get(wh, &wid)) < 0)
        return r;
    CLR c{};
    if ((r = mca_frsize(pord ? pord : &own, hfrh, &c.x, &c.y, &c.w, &c.h, 1)) < 0)
        return r;
    c.x += wid.cox + wid.rxoff;
    c.y += wid.coy + wid.ryoff;
    CLR area = wid.wsize;
    return mca_inter(&c, &area) ? dem_redraw(wh, &area) : 0;
}

namespace {

// Callback for fre_func. p->par must point to a vector of int32_t, as pgo_rdmark passes it; frames
// that are neither flagged 0x20 nor dirty are left out.
int32_t check_mark(FFPB* p)
{
    if ((p->sstat & 0x20) || p->dirty)
        static_cast<std::vector<int32_t>*>(p->par)->push_back(p->d.hfrh);
    return 0;
}

}  // namespace

// Collects the marked frames and redraws one rectangle that encloses them all, so the window is
// repainted in one go rather than once per frame.
int32_t pgo_rdmark(HWND wh)
{
    wh = current_window(wh);
    int32_t hdoc = 0;
    int32_t r = pgm_hi(wh, &hdoc, nullptr);
    if (r < 0)
        return r;
    int16_t mode = 0;
    int32_t hmpgh = 0, hspgh = 0;
    ORD o{};
    WID wid{};
    if ((r = pgm_gpmode(hdoc, &mode)) < 0 || (r = pgm_ghpgh(mode, hdoc, -1, &hmpgh, &hspgh)) < 0 ||
        (r = pgm_ord(hdoc, &o, &wid)) < 0)
        return r;
    std::vector<int32_t> marked;
    r = fre_func(hspgh, FFC_GROUPS, 0x7F7F, 2, wh, check_mark, &marked, nullptr);
    // In mode 0 the mode 1 list of the same document is searched too. If it cannot be had, the
    // frames from the first list are still redrawn.
    if (r >= 0 && mode == 0 && pgm_ghpgh(1, hdoc, -1, &hmpgh, &hspgh) >= 0)
        r = fre_func(hspgh, FFC_GROUPS, 0x7F7F, 2, wh, check_mark, &marked, nullptr);
    // -160 from the walk is not treated as an error, so whatever was gathered before it still gets
    // redrawn.
    if (r == -160)
        r = 0;
    if (r < 0 || marked.empty())
        return r;
    CLR all{};
    bool any = false;
    for (int32_t h : marked) {
        CLR c{};
        if ((r = mca_frsize(&o, h, &c.x, &c.y, &c.w, &c.h, 1)) < 0)
            return r;
        // The first rectangle starts the union; the zeroed one is no real area and must not take
        // part.
        if (any)
            mca_runion(&c, &all);
        else
            all = c;
        any = true;
    }
    // The window offset is the same for all frames, so it is added once, to the finished union.
    all.x += wid.cox + wid.rxoff;
    all.y += wid.coy + wid.ryoff;
    return dem_redraw(wh, &all);
}

// Answers two questions: *ppflag tells whether the frame belongs to the page now shown, *pfflag
// whether it is also switched on and overlaps the window. Either pointer may be null, and without
// pfflag the costlier second part is skipped.
int32_t pgo_visible(int32_t hfrh, int16_t* ppflag, int16_t* pfflag)
{
    if (!ppflag && !pfflag)
        return 0;
    int16_t pflag = 0, fflag = 0;
    // Each exit below goes through here, so the caller's flags are written on errors too.
    auto done = [&](int32_t r) {
        if (ppflag)
            *ppflag = pflag;
        if (pfflag)
            *pfflag = fflag;
        return r;
    };
    // Without an open document, or off every page, a frame is simply not shown.
    const int32_t hdoc = pgm_gchdoc();
    int16_t mode = 0;
    int32_t fpage = 0, fsub = 0;
    if (pgm_gpmode(hdoc, &mode) < 0 || pgm_frloc(hfrh, &fpage, &fsub) < 0)
        return done(0);
    int32_t r = 0;
    PGH fp;
    if ((r = get(fpage, &fp)) < 0)
        return done(r);
    const bool on_master = fp.hd.sstat & 0x80;
    // Mode 1 shows master pages, where a frame of an ordinary page cannot appear.
    if (!on_master && mode == 1)
        return done(0);
    int32_t cur = 0, cursub = 0;
    if ((r = pgm_ghpgh(mode, hdoc, -1, &cur, &cursub)) < 0)
        return done(r);
    int32_t half = 0;  // the layout half that shows a master frame
    // If the frame's kind of page matches the mode, comparing the sublists is enough. What remains
    // is a master frame seen in an ordinary page, so the halves are searched for the first one
    // that uses its master.
    if (on_master == (mode == 1)) {
        pflag = fsub == cursub;
    } else {
        PINFO pi;
        if ((r = pgm_pinfo(cur, -1, &pi)) < 0)
            return done(r);
        for (uint32_t i = 0; i < pi.nmp && !pflag; ++i) {
            PINFO hi;
            if (pgm_pinfo(cur, static_cast<int32_t>(i), &hi) >= 0 && hi.hmpgr == fpage) {
                pflag = 1;
                half = hi.hpgh;
            }
        }
    }
    if (!pflag || !pfflag)
        return done(0);
    fflag = 1;
    // A half shows its master only with 0x40 set, the same bit pgo_wind reads into mvis.
    if (half) {
        PGH hp;
        if (get(half, &hp) < 0 || !(hp.hd.sstat & 0x40))
            fflag = 0;
    }
    uint8_t type = 0, stype = 0;
    if ((r = dom_frtype(hfrh, &type, &stype, nullptr)) < 0)
        return done(r);
    const uint32_t vis = set_mmpb()->visible;
    // Gathers the visibility bits that must all be on. An RK_FTX frame on a master needs 0x0001 |
    // 0x0080 = 0x0081; with only 0x0001 on, the test below fails and the frame counts as hidden.
    uint32_t need = 0;
    switch (type) {
        case RK_UIF: need = 0x2000; break;
        case RK_FTX: need = 0x0001; break;
        case RK_BMH: need = 0x0002; break;
        case RK_LIF: need = 0x0008; break;
        case RK_RAF: need = 0x0010; break;
        case RK_OGR: need = 0x0004; break;
        case RK_PPA: need = 0x0020; break;
        case RK_FRH: {
            // Subtypes 3 and 4 have a bit of their own. If it is on, nothing more is needed; if
            // not, the general frame bit 0x0040 decides.
            const uint32_t bit = stype == 3 ? 0x100000 : stype == 4 ? 0x200000 : 0;
            need = (bit && (vis & bit)) ? 0 : 0x0040;
            break;
        }
        default: break;
    }
    if (half)
        need |= 0x0080;
    if ((vis & need) != need)
        fflag = 0;
    ORD o{};
    WID wid{};
    CLR c{};
    if (fflag && (r = pgm_ord(hdoc, &o, &wid)) >= 0 &&
        (r = mca_frsize(&o, hfrh, &c.x, &c.y, &c.w, &c.h, 1)) >= 0) {
        c.x += wid.cox + wid.rxoff;
        c.y += wid.coy + wid.ryoff;
        CLR ws = wid.wsize;
        if (!mca_inter(&c, &ws))
            fflag = 0;
    }
    return done(r < 0 ? r : 0);
}

// Paints a window's content from back to front: page ground, desk, page border, frames, borders of
// the halves, guides, rulers, pin, and the pipes last. Later steps draw over earlier ones, so the
// order matters.
int32_t pgo_wind(WFPB* pw)
{
    HWND wh = pw->wh;
    int32_t hdoc = 0;
    ORD o{};
    WID wid{};
    int32_t r = window_view(wh, &hdoc, &o, &wid);
    if (r < 0)
        return r;
    // Outside a paint the window's context is taken here, as the frame editor does.
    struct OwnDC {
        HWND w = nullptr;
        HDC dc = nullptr;
        ~OwnDC()
        {
            if (dc)
                ReleaseDC(w, dc);
        }
    } own;
    // Only a context taken here is released; one that came with the raster is left alone. The
    // destructor covers the many early returns, and w is kept because ReleaseDC needs the window
    // the context came from.
    if (!o._sys.hdc) {
        own.w = wh;
        own.dc = o._sys.hdc = GetDC(wh);
    }
    const MMPB* mm = set_mmpb();
    CLR clip = pw->rc;
    // An empty clip gets zero size instead of ending the paint, so the steps after the drawing
    // still run.
    if (!mca_inter(&wid.wsize, &clip))
        clip.w = clip.h = 0;
    // Cached rasters hold the screen's pixels: a window of another element size takes none.
    const ORD* screen = ord_std();
    const uint32_t cflags = screen && screen->esize == o.esize ? mm->flags : 0;
    // The page handle is 0 for now; the loop over the halves sets it before each drawing.
    POPB pp{&o, &clip, hdoc, 0, wid.cox + wid.rxoff, wid.coy + wid.ryoff, cflags, mm->visible, POPB_ABORTABLE,
            nullptr, 0};
    int16_t mode = 0;
    int32_t hpage = 0, hsub = 0;
    if ((r = pgm_gpmode(hdoc, &mode)) < 0 || (r = pgm_ghpgh(mode, hdoc, -1, &hpage, &hsub)) < 0)
        return r;
    PINFO pi;
    if ((r = pgm_pinfo(hpage, -1, &pi)) < 0)
        return r;
    // A page without halves counts as one, and pgm_pinfo is then asked with -1, for the page
    // itself.
    const uint32_t n = pi.nmp ? pi.nmp : 1;
    const CLR page = {wid.rxoff, wid.ryoff, wid.page.w, wid.page.h};
    // Platform id 1 is Windows 95, 98 or Me, whose GDI handles 16-bit coordinates only. The box is
    // cut to the clip first, so a strongly enlarged page does not pass sizes beyond that range.
    if (mm->osvi.dwPlatformId == 1) {
        CLR c = page;
        if (mca_inter(&clip, &c))
            usi_box(&o, &clip, 3, 0, 0, c.x, c.y, static_cast<int32_t>(c.w), static_cast<int32_t>(c.h));
    } else {
        usi_box(&o, &clip, 3, 0, 0, page.x, page.y, static_cast<int32_t>(page.w), static_cast<int32_t>(page.h));
    }
    // The desk around the page.
    int32_t dcol = 8;
    uint16_t dgrey = 10000;
    if (o.esize == 0) {
        dcol = 1;
        dgrey = 2500;
    } else if ((o.esize == 1 && (o.flags & ORD_PALETTE) == 0x40) || o.esize == 3) {
        dcol = 9;
    }
    const CLR& ws = wid.wsize;
    // Left, right, top and bottom strip. Where the page reaches past the window edge the size is
    // not positive and the strip is skipped: with ws.x = 0, rxoff = 40 gives a left strip 40 wide,
    // rxoff = -25 gives none. The strips overlap in the corners, in the same colour.
    const int32_t strips[4][4] = {
        {ws.x, ws.y, wid.rxoff - ws.x, static_cast<int32_t>(ws.h)},
        {wid.rxoff + static_cast<int32_t>(wid.page.w), ws.y,
         static_cast<int32_t>(ws.w) - wid.page.x - static_cast<int32_t>(wid.page.w), static_cast<int32_t>(ws.h)},
        {ws.x, ws.y, static_cast<int32_t>(ws.w), wid.ryoff - ws.y},
        {ws.x, wid.ryoff + static_cast<int32_t>(wid.page.h), static_cast<int32_t>(ws.w),
         static_cast<int32_t>(ws.h) - wid.page.y - static_cast<int32_t>(wid.page.h)},
    };
    for (const auto& s : strips)
        if (s[2] > 0 && s[3] > 0)
            usi_box(&o, &clip, 3, dcol, dgrey, s[0], s[1], s[2], s[3]);
    usi_frame(&o, &clip, 3, 1, 0xFFFF, page.x - 1, page.y - 1, static_cast<int32_t>(page.w) + 2,
              static_cast<int32_t>(page.h) + 2);
    // The halves of a spread that share layout and master are drawn in one pass.
    std::vector<CLR> halves(n);
    std::vector<PINFO> infos(n);
    int32_t last = 0, prev_lo = 0, prev_master = 0, prev_vis = -1, lastsub = hsub, hlplo = 0;
    // The print window's margins {left, right, top, bottom} and a spread's overlap, in base units
    // and (on master pages) in pixels.
    int32_t margins[4] = {}, pxm[4] = {}, over = 0;
    CLR acc{};
    bool have = false;
    // The halves gathered so far, drawn with the page of the last of them.
    auto flush = [&] {
        CLR c = acc;
        if (!mca_inter(&clip, &c))
            return;
        // pgo_draw changes the block it gets, so it works on a copy and pp stays fit for the next
        // group.
        POPB q = pp;
        q.pclr = &c;
        last = pgo_draw(&q);
        if (last < 0)
            r = last;
    };
    for (uint32_t i = 0; i < n && r >= 0 && last != PGO_ABORTED; ++i) {
        PINFO& hi = infos[i];
        if ((r = pgm_pinfo(hpage, n > 1 ? static_cast<int32_t>(i) : -1, &hi)) < 0)
            break;
        if (i == 0) {
            hlplo = hi.hlplo;
            PLO flo;
            // The margins come from the first half's layout and hold for the whole spread. They
            // stay 0 unless the print flag 0x0100 is on, and the pixel values in pxm are filled
            // for master pages only.
            if ((set_pmpb()->flags & 0x0100) && hi.hfplo && (r = get(hi.hfplo, &flo)) >= 0) {
                const int32_t m[4] = {flo.lmarg, flo.rmarg, flo.tmarg, flo.bmarg};
                for (int k = 0; k < 4; ++k) {
                    margins[k] = m[k];
                    if (hi.mflag)
                        pxm[k] = mca_m(m[k], MEA_BASE, MEA_PIXEL, 0, k < 2 ? o.dpix : o.dpiy);
                }
                over = flo.xspace / 2;
            }
            if (r < 0)
                break;
        }
        CLR hr{}, ts{};
        if ((r = mca_pgsize(&o, hi.hpgh, &hr, &ts, nullptr, 0)) < 0)
            break;
        hr.x += ts.x + pp.rxoff;
        hr.y += ts.y + pp.ryoff;
        // The plain page area is kept for the borders and guides; only hr, the area to draw, grows
        // by the margins. With pxm = {10, 12, 8, 6} the first half gains 10 on the left, the last
        // 12 on the right, and each starts 8 higher and is 14 taller.
        halves[i] = hr;
        if (i == 0) {
            hr.x -= pxm[0];
            hr.w += static_cast<uint32_t>(pxm[0]);
        }
        if (i + 1 == n)
            hr.w += static_cast<uint32_t>(pxm[1]);
        hr.y -= pxm[2];
        hr.h += static_cast<uint32_t>(pxm[2] + pxm[3]);
        int32_t master = -1, mvis = -1;
        PGH hp;
        if ((r = get(hi.hpgh, &hp)) < 0)
            break;
        if (!hi.mflag && hi.hmpgr) {
            dsm_lstsub(hi.hmpgr, 0, &master);
            mvis = (hp.hd.sstat & 0x40) ? 1 : 0;
        }
        // A change of layout, master or master visibility closes the group. This must come before
        // pp.hpgh is set below, because flush draws with the page of the group's last half.
        if (have && (prev_lo != hi.hfplo || prev_master != master || prev_vis != mvis)) {
            flush();
            have = false;
        }
        if (have)
            mca_runion(&hr, &acc);
        else
            acc = hr;
        have = true;
        pp.hpgh = hi.hpgh;
        lastsub = hi.hspgh;
        // The last half has no successor to close its group, so it is drawn here, unless the flush
        // above failed or was stopped.
        if (i + 1 == n && r >= 0 && last != PGO_ABORTED)
            flush();
        prev_lo = hi.hfplo;
        prev_master = master;
        prev_vis = mvis;
        // A master page shows the printer's marks its pages will get, each half on its outer sides.
        if (r >= 0 && (set_pmpb()->flags & 0x0100) && hi.mflag) {
            // The base bits go to each half, the outer ones only to the first and the last. A
            // single page gets both sets, 0x70FFF in all; of two halves the first gets 0x749E7 and
            // the second 0x7367E.
            uint32_t vis = 0x40066 | 0x30000;
            if (i == 0)
                vis |= 0x981;
            if (i + 1 == n)
                vis |= 0x618;
            if (n > 1)
                vis |= i == 0 ? 0x4000 : 0x3000;
            DOC d;
            if ((r = get(hdoc, &d)) >= 0)
                r = pgo_border(infos[0].hfplo, d.plnlst, &o, &clip, &halves[i], vis, 0, 0, nullptr);
        }
    }
    if (r >= 0 && (mm->visible & VIS_HELPLINES)) {
        for (uint32_t i = 0; i < n; ++i) {
            const CLR& h = halves[i];
            const int32_t x0 = h.x - 1, y0 = h.y - 1, x1 = h.x + static_cast<int32_t>(h.w), y1 = h.y + static_cast<int32_t>(h.h);
            usi_line(&o, &clip, 3, 1, 0xFFFF, x0, y0, x1 + 1, y0);
            usi_line(&o, &clip, 3, 1, 0xFFFF, x0, y1, x1 + 1, y1);
            usi_line(&o, &clip, 3, 1, 0xFFFF, x1, y0, x1, y1 + 1);
            // Only the first half needs a left line; for the others the right line of the half
            // before it marks the joint.
            if (i == 0)
                usi_line(&o, &clip, 3, 1, 0xFFFF, x0, y0, x0, y1 + 1);
        }
    } else if (r >= 0) {
        // Without the half borders the pages of a spread would run into one another: the line
        // where they meet is drawn all the same.
        for (uint32_t i = 0; i + 1 < n; ++i) {
            const CLR& h = halves[i];
            const int32_t x1 = h.x + static_cast<int32_t>(h.w);
            usi_line(&o, &clip, 3, 1, 0xFFFF, x1, h.y, x1, h.y + static_cast<int32_t>(h.h));
        }
    }
    // The guides of each half, then rulers and pin.
    CLR pagec = {wid.page.x + ws.x, wid.page.y + ws.y, wid.page.w, wid.page.h};
    if (!mca_inter(&clip, &pagec))
        pagec.w = pagec.h = 0;
    for (uint32_t i = 0; i < n && r >= 0; ++i) {
        // A half without a layout of its own has no guides to draw.
        if (!infos[i].hlplo)
            continue;
        CLR hc = halves[i];
        if (!mca_inter(&clip, &hc))
            hc.w = hc.h = 0;
        POPB q = pp;
        q.hpgh = infos[i].hpgh;
        q.pclr = &hc;
        r = draw_lo(&q, &halves[i], &pagec, infos[i].hlplo, margins, over, &infos[i]);
    }
    if (r >= 0 && (mm->visible & VIS_RULER))
        r = draw_pgrul(&pp, &wid, &pw->rc, hlplo);
    if (r >= 0 && (mm->visible & VIS_PIN) && hlplo)
        r = draw_pin(&pp, &clip, hlplo);
    // This runs even if the drawing failed. Its result goes to rm so that an earlier error in r is
    // not lost.
    int32_t rm = fre_frsel(wh, lastsub, 0, 0x7FFF, 2, &clip);
    // The flag is read again here; each pgo_draw has put the pipe bit back by now, so it shows the
    // user's setting.
    if (rm >= 0 && (set_mmpb()->visible & VIS_PIPES))
        rm = window_pipes(wh, lastsub, &o, &pw->rc, pp.rxoff, pp.ryoff);
    // As in pgo_draw, two failures become DSM_ECLEANUP and a single one is returned as it is. An
    // abort is reported only when neither part failed.
    if (r < 0)
        return rm < 0 ? DSM_ECLEANUP : r;
    if (rm < 0)
        return rm;
    return last == PGO_ABORTED ? PGO_ABORTED : 0;
}
