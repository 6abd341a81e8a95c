// The open documents: their records with window, current pages, page and view modes, scale and
// selected style and font; the current document and the environment that follows it; the page
// controls, the window title, and the scale and position of the current page in its window.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "resource.h"
#include "runtime/doclist.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "store/docfield.h"
#include "store/pagerec.h"
#include "store/recedit.h"
#include "vxk/alert.h"
#include "vxk/docinfo.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/records.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/ted.h"
#include "vxwin/path.h"
#include "vxwin/resources.h"

using vxk_store::Block;
using vxk_store::open_record;

namespace {

// Keeps the open documents as an array of DD records in one allocated block and works on copies of
// them: a record is found by handle, window or index, changed, and written back by index. A handle
// of 0 stands for the record at curdoc. New records go in through enter, which shows them with
// pgm_display; that sets the page controls and title and has recalc_pgsize work out resolution and
// position. pgm_env carries measures, style and font over to the current document, and pgm_func
// does so for each windowed document it visits. pgm_init must run first, since enter refuses to
// work without the block.
constexpr int32_t kNotOpen = DSM_ENOTFOUND;
constexpr uint16_t kListGroup = 0x40;
constexpr uint32_t kOneToOne = 100000;
constexpr uint32_t kDefaultScreenRes = 83000;
// Magnifications in thousandths of a percent, picked by a slot's size index 0..8.
constexpr uint32_t kSizeTab[] = {50000, 75000, 150000, 200000, 300000, 500000, 1000000, 1500000, 3000000};
// MMPB keeps view settings for eight documents; later ones share the last slot.
constexpr uint32_t kViewSlots = 8;
constexpr uint8_t kDisplayNotice = 5;
constexpr int IDS_MASTERPAGE = 145;  // the string table has no text for it

// Handle of the record block; zero until pgm_init has run, which enter reports as EMM_ENULL.
int32_t hdoclst = 0;
uint32_t ndocs = 0;
// Counts the records that have a window. While it is zero, pgm_display and pgm_env act as if no
// document were given, even if windowless ones are open.
uint32_t nvisible = 0;
// A position in the block, not a handle, so it names whichever record stands there.
uint32_t curdoc = 0;
int32_t hold = -1;  // the document whose style and font MMPB holds

char dpg_text[12] = "    ";
char dpg_tmplt[] = "____";
char dpg_valid[] = "9";
// The edit field points at dpg_text, so pgm_display changes the shown page number by rewriting
// that buffer in place.
TED dpg_ted{dpg_text, dpg_tmplt, dpg_valid, 0, 0, 0, 0, 0, 0, 4, 4, 0};
DPGPB dpg_par{0, &dpg_ted, 0};

// Bit 1 is ignored, so handles 5 and 7 name the same document. enter stores handles with that bit
// set, while callers may pass either form.
bool matches(int32_t a, int32_t b) { return (a | 2) == (b | 2); }

int32_t get(uint32_t idx, DD* dd)
{
    // The bound is ndocs and not the block size, because enter grows the block before the new
    // record counts.
    if (idx >= ndocs)
        return kNotOpen;
    return emm_get(hdoclst, uint32_t(idx * sizeof(DD)), sizeof(DD), dd);
}

// The first record from index `from` on that `match` accepts.
template <class P>
int32_t search(uint32_t from, P match, DD* pdd, uint32_t* pidx)
{
    // The callers' outputs are written only on a match. After a failure they keep what they held,
    // which is why several callers clear their DD first.
    DD d;
    for (uint32_t i = from; i < ndocs; ++i) {
        const int32_t r = get(i, &d);
        if (r < 0)
            return r;
        if (match(d)) {
            if (pdd)
                *pdd = d;
            if (pidx)
                *pidx = i;
            return 0;
        }
    }
    // An empty list ends here too, as does a start index at or past ndocs.
    return kNotOpen;
}

int32_t find_window(HWND wh, DD* pdd, uint32_t* pidx)
{
    return search(0, [&](const DD& d) { return d.wh == wh; }, pdd, pidx);
}

// Negative values count as no window as well as null; pgm_scwdoc and pgm_hi then fall back to the
// current document.
bool no_window(HWND wh) { return reinterpret_cast<intptr_t>(wh) <= 0; }

// The standard screen descriptor, with a resolution to compute with.
ORD screen_ord()
{
    const ORD* s = ord_std();
    ORD o = s ? *s : ORD{};
    // With a resolution of zero, the products in recalc_pgsize would come out as zero at every
    // scale.
    if (o.dpix == 0)
        o.dpix = kDefaultScreenRes;
    if (o.dpiy == 0)
        o.dpiy = kDefaultScreenRes;
    return o;
}

void display_notice(HWND wh)
{
    EVD ev{};
    ev.t.type = EV_INTERN;
    ev.t.modnum = MN_NONE;
    ev.t.spec1 = kDisplayNotice;
    ev.hwnd = wh;
    evn_event(-1, &ev);
}

// The window title: the document's title or its file, then its page or master page.
int32_t set_doc_name(const DD& d)
{
    char title[300] = {};
    char name[300] = {};
    // The title buffer starts zeroed, so a document without a title gives an empty string here
    // unless the call fills in something else.
    dnf_doctitle(d.hdoc, title);
    std::string t = title;
    // Without a title the file shows as its Linux path; an untitled document's name is no path.
    if (dom_docname(d.hdoc, name) >= 0 && t == name && vxwin::path_is_absolute(name))
        t = vxwin::path_for_display(name);
    t += ", " + vxk_docs::page_label(d.hdoc, d.pmode, d.pmode == 0 ? int32_t(d.lpidx) : -1);
    WID wid;
    // The window's present settings are read first so that only the name changes in what is
    // written back.
    int32_t r = wim_get(d.wh, &wid);
    if (r < 0)
        return r;
    // pname points into t, so t has to stay alive and unchanged until wim_set returns.
    wid.pname = t.data();
    return wim_set(d.wh, &wid);
}

int32_t to_px(int32_t v, uint32_t res) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, res); }

int64_t round_div(int64_t num, int64_t den)
{
    // Rounds halves away from zero, where plain division would cut toward it: 7/2 gives 16/4 = 4
    // and -7/2 gives -16/4 = -4. The divisor must be positive.
    const int64_t q = (2 * num + (num < 0 ? -den : den)) / (2 * den);
    return q;
}

// The margins (base units) shown around a master page while border markers are on.
struct Margins {
    int32_t l = 0, t = 0, r = 0, b = 0;
};

Margins border_margins(const PINFO& pi)
{
    // The margins stay zero for other pages, with the markers off, or when the record cannot be
    // opened, so callers can add them without a test.
    Margins m;
    if (!pi.mflag || !(set_pmpb()->flags & PMPB_BORDERMARKERS))
        return m;
    Block b;
    if (open_record(b, pi.hfplo, RK_PLO, sizeof(PLO), false) == 0) {
        const PLO* p = b.as<PLO>();
        m = Margins{p->lmarg, p->tmarg, p->rmarg, p->bmarg};
    }
    return m;
}

// The scale of the document's view (100000: 1:1); with printer 1:1 the resolution is the
// printer's instead and *pres is set.
uint32_t view_factor(const DD& d, uint32_t idx, const CLR& work, const Margins& m, int32_t hspgh, bool* pres,
                     uint32_t* pxres, uint32_t* pyres, int32_t* perr)
{
    const MMPB* mm = set_mmpb();
    // Fits the whole page by taking the smaller of the two axis scales. If the work area measures
    // half the page's width and its full height, fx is 50000 and fy 100000, and 50000 is used.
    if (d.view == PGM_VFIT) {
        CLR ps{};
        CLR ts{};
        PINFO pi{};
        // Without a screen descriptor the page size comes in base units, which lets the margins be
        // added to it directly. A failure goes out through *perr, as the return value is the
        // scale.
        if ((*perr = mca_pgsize(nullptr, hspgh, &ps, &ts, &pi, 1)) < 0)
            return kOneToOne;
        const ORD scr = screen_ord();
        // At least 1, since both sizes are divisors below.
        const uint64_t pw = std::max<int64_t>(1, int64_t(ps.w) + m.l + m.r);
        const uint64_t ph = std::max<int64_t>(1, int64_t(ps.h) + m.t + m.b);
        // The page's black frame lies one pixel outside it on every side: fitted to the work
        // area less one pixel, the frame fell outside the window on the fitted axis. Less three
        // leaves room for both lines even when the page's pixel size rounds up.
        const uint64_t ww = mca_mu(std::max(work.w, 3u) - 3, MEA_PIXEL, MEA_BASE, scr.dpix, 0);
        const uint64_t wh = mca_mu(std::max(work.h, 3u) - 3, MEA_PIXEL, MEA_BASE, scr.dpiy, 0);
        const uint64_t fx = std::max<uint64_t>(1, ww * kOneToOne / pw);
        const uint64_t fy = std::max<uint64_t>(1, wh * kOneToOne / ph);
        return uint32_t(std::min({fx, fy, uint64_t(UINT32_MAX)}));
    }
    if (d.view == PGM_VACTUAL)
        return kOneToOne;
    // The document at index 9 reads slot 7, like every one from index 7 on.
    const uint32_t slot = std::min(idx, kViewSlots - 1);
    const int16_t si = mm->sz_idx[slot];
    if (si >= 0 && size_t(si) < std::size(kSizeTab))
        return kSizeTab[si];
    // These indexes pick one of the slot's own four sizes: -1 reads entry 0 and -4 entry 3. A
    // stored zero is passed on, and recalc_pgsize raises it to 1.
    if (si >= -4 && si <= -1)
        return mm->sz_var[slot][-si - 1];
    // The printer's resolution is scaled by the size setting and handed out directly. With *pres
    // set, recalc_pgsize leaves the returned factor unused.
    if (si == -5) {
        uint32_t x = 0;
        uint32_t y = 0;
        prn_res(&x, &y);
        const uint32_t size = set_pmpb()->size;
        *pxres = uint32_t(uint64_t(x) * size / kOneToOne);
        *pyres = uint32_t(uint64_t(y) * size / kOneToOne);
        *pres = true;
        return kOneToOne;
    }
    // A size index the table does not know shows the page at its actual size.
    return kOneToOne;
}

// The new offset of a page of width nw that keeps the point in the middle of the work area in
// place: old origin oox, offset off and width ow; new origin ox.
int32_t keep_middle(int64_t off, int64_t oox, int64_t ow, int64_t ox, int64_t nw, int64_t work)
{
    // Scaling about the middle only makes sense if the origin plays the same part in both layouts:
    // at zero, at the full width, or neither. Otherwise, or with no old width to divide by, the
    // origin just keeps its place in the window.
    const bool same_kind = ((oox == 0) == (ox == 0)) && ((oox == ow) == (ox == nw));
    if (!same_kind || ow == 0)
        return int32_t(off + oox - ox);
    // d is the distance from the middle of the work area to the origin. With offset -100, both
    // origins 0, work area 600 and width going from 800 to 1600, d is -400 and becomes -800, so
    // the offset is -500. The middle then shows point 800 of 1600, as it showed 400 of 800 before.
    const int64_t d = oox + off - work / 2;
    return int32_t(off + round_div(d * nw, ow) - d - (ox - oox));
}

// Keeps the page in view after keep_middle.
int32_t hold_in_view(int64_t off, int64_t centred, int64_t size, int64_t work, int16_t view)
{
    // A page that starts further in than its centred place goes back there, or to 0 if that place
    // is negative.
    if (off > 0 && off > centred)
        return int32_t(std::max<int64_t>(centred, 0));
    // In the whole page view a gap at the far end is closed by moving the page up to its centred
    // place at most. With offset -150, size 700, work area 600 and centred 0, the end lies at 550
    // and the offset becomes -100.
    if (view == PGM_VFIT && off + size < work && off < centred)
        return int32_t(std::min(centred, work - size));
    return int32_t(off);
}

// The scale and position of the document's current page in its window.
int32_t recalc_pgsize(DD& d, uint32_t idx, int16_t wflag, int16_t* pdflag)
{
    ORD ord;
    WID wid;
    int32_t hmpgh = 0;
    int32_t hspgh = 0;
    PINFO pi{};
    int32_t r;
    // wid brings along the offset, page size and origin stored by the previous call, which the
    // placement below starts from.
    if ((r = pgm_ord(d.hdoc, &ord, &wid)) < 0 || (r = pgm_ghpgh(PGM_OWNMODE, d.hdoc, -1, &hmpgh, &hspgh)) < 0 ||
        (r = pgm_pinfo(hmpgh, -1, &pi)) < 0)
        return r;
    const Margins m = border_margins(pi);

    // The work area: the client area, less the page rulers when they are shown.
    wid.pname = wid.pinfo = nullptr;
    // wsize goes in as zero, and what wim_set leaves there is used below as the client area.
    wid.ctrl = WID_CFREE;
    wid.wsize.w = wid.wsize.h = 0;
    if ((r = wim_set(d.wh, &wid)) < 0)
        return r;
    if (set_mmpb()->visible & MMPB_VIS_PAGERULER) {
        uint32_t rw = 0;
        uint32_t rh = 0;
        uint32_t th = 0;
        pgo_rulsize(&ord, &rw, &rh, &th);
        // Rulers larger than the client area are cut to it, or the unsigned subtractions below
        // would wrap to huge sizes.
        rw = std::min(rw, wid.wsize.w);
        rh = std::min(rh, wid.wsize.h);
        wid.wsize = CLR{wid.wsize.x + int32_t(rw), wid.wsize.y + int32_t(rh), wid.wsize.w - rw, wid.wsize.h - rh};
        wid.ctrl = WID_CFREE | WID_CWORK | WID_CPASS;
    }

    bool printer = false;
    uint32_t xres = 0;
    uint32_t yres = 0;
    // Cleared because view_factor writes it only when it fails.
    r = 0;
    uint32_t factor = view_factor(d, idx, wid.wsize, m, hspgh, &printer, &xres, &yres, &r);
    if (r < 0)
        return r;
    if (factor == 0)
        factor = 1;
    if (!printer) {
        const ORD scr = screen_ord();
        // The product needs 64 bits: 83000 at 3000000 is far beyond 32. At 150000, a resolution of
        // 83000 becomes 124500.
        xres = uint32_t(uint64_t(scr.dpix) * factor / kOneToOne);
        yres = uint32_t(uint64_t(scr.dpiy) * factor / kOneToOne);
    }
    d.xres = std::max(xres, 1u);
    d.yres = std::max(yres, 1u);
    // Stored already here because pgm_ord hands out the resolution from the record, not from this
    // copy.
    if ((r = vxk_docs::put(idx, d)) < 0)
        return r;

    // The page and its spread in pixels; a side shown alone in a double-sided document.
    ord.dpix = d.xres;
    ord.dpiy = d.yres;
    CLR p{};
    CLR u{};
    if ((r = mca_pgsize(&ord, hmpgh, &p, &u, &pi, 0)) < 0)
        return r;
    CLR area{0, 0, u.w, u.h};
    // A page shown alone in a double-sided document: the whole page view places it where it
    // stands in its spread, the spread centred, and shows that page only. (Shown as wide as the
    // spread from the page's place, the area ran a page beyond the window and the page lost its
    // right border.)
    int64_t lead = 0;
    uint32_t centred_w = 0;
    if (pi.dflag && pi.nmp == 1) {
        area = CLR{0, 0, p.w, p.h};
        if (d.view != PGM_VACTUAL && d.view != PGM_VSLOT) {
            lead = p.x;
            centred_w = u.w;
        }
    }
    const int32_t lm = to_px(m.l, d.xres), rm = to_px(m.r, d.xres);
    const int32_t tm = to_px(m.t, d.yres), bm = to_px(m.b, d.yres);
    // In these double-sided cases the origin lies one page width in, after the left margin: with a
    // page of 400 pixels and a margin of 20 it is 420, otherwise 20.
    const int32_t ox = (pi.dflag && (pi.nmp > 1 || pi.mpidx == 0) ? int32_t(p.w) : 0) + lm;
    const int32_t oy = tm;
    area.w = uint32_t(std::max<int64_t>(1, int64_t(area.w) + lm + rm));
    area.h = uint32_t(std::max<int64_t>(1, int64_t(area.h) + tm + bm));
    // The width used for centring, which for a page shown alone in its spread is wider than the
    // area drawn.
    const int64_t span = centred_w ? int64_t(centred_w) + lm + rm : int64_t(area.w);

    const int64_t ww = wid.wsize.w;
    const int64_t wh = wid.wsize.h;
    // A positive wflag always places the page afresh, a negative one only if its pixel size
    // changed, and zero never does. Of the negative values, -2 also pulls the page back into view.
    if (wflag > 0 || (wflag < 0 && (area.w != wid.page.w || area.h != wid.page.h))) {
        // Tells pgm_display that the page was placed anew, but only if the caller asked for
        // drawing at all; zero stays zero.
        if (pdflag && *pdflag)
            *pdflag = 1;
        // With a work area of 1000, a spread of 600 and a lead of 300, the page starts at 300 +
        // 200 = 500 and ends at 800, the right end of the centred spread.
        const int64_t cx = ww > span ? area.x + lead + (ww - span) / 2 : area.x + lead;
        const int64_t cy = wh > area.h ? area.y + (wh - area.h) / 2 : area.y;
        if (wflag >= 0) {
            wid.page.x = int32_t(cx);
            wid.page.y = int32_t(cy);
        } else {
            wid.page.x = keep_middle(wid.page.x, wid.cox, wid.page.w, ox, area.w, ww);
            // Both vertical origins are passed as 0, so only the change in height counts.
            wid.page.y = keep_middle(wid.page.y, 0, wid.page.h, 0, area.h, wh);
            if (wflag == -2) {
                wid.page.x = hold_in_view(wid.page.x, cx, area.w, ww, d.view);
                wid.page.y = hold_in_view(wid.page.y, cy, area.h, wh, d.view);
            }
        }
    } else {
        // The offset gives up what the origin gains, so their sum, the origin's place in the
        // window, does not move when the layout changes.
        if (d.view == PGM_VFIT) {
            wid.page.x = int32_t(int64_t(wid.page.x) - (int64_t(ox) - wid.cox));
            wid.page.y = int32_t(int64_t(wid.page.y) - (int64_t(oy) - wid.coy));
        }
    }
    // The next call compares against these and scales from them, so they must be stored together
    // with the offset they belong to.
    wid.cox = ox;
    wid.coy = oy;
    wid.page.w = area.w;
    wid.page.h = area.h;
    return wim_set(d.wh, &wid);
}

// Makes the record current first, because pgm_env(0, 0) finds its document through curdoc.
int32_t set_docenv(uint32_t idx)
{
    const int32_t r = pgm_scidoc(idx);
    return r < 0 ? r : pgm_env(0, 0);
}

int32_t enter(int32_t id, int32_t xid, int32_t hdoc, int32_t resvd, bool window, HWND* pwh, uint32_t* pidx)
{
    if (!hdoclst)
        return EMM_ENULL;
    int32_t stylst = 0;
    int32_t fntlst = 0;
    int32_t r;
    if ((r = doc_field(hdoc, offsetof(DOC, stylst), &stylst)) < 0 ||
        (r = doc_field(hdoc, offsetof(DOC, fntlst), &fntlst)) < 0)
        return r;
    uint32_t nsty = 0;
    uint32_t nfnt = 0;
    if ((stylst && (r = dsm_lstnum(stylst, &nsty)) < 0) || (fntlst && (r = dsm_lstnum(fntlst, &nfnt)) < 0))
        return r;
    void* p = nullptr;
    // Room for the record is made before the window exists, so a lack of memory leaves no window
    // behind. If the window fails, the block shrinks back to match ndocs.
    if ((r = emm_resz(hdoclst, uint32_t((ndocs + 1) * sizeof(DD)), &p)) < 0)
        return r;
    HWND wh = nullptr;
    if (window && (r = wim_alloc(id, xid, WIM_DOCKIND, &wh)) < 0) {
        emm_resz(hdoclst, uint32_t(ndocs * sizeof(DD)), &p);
        return r;
    }
    const ORD scr = screen_ord();
    DD d{};
    d.hdoc = hdoc | 2;
    d.wh = wh;
    d.resvd1 = resvd;
    d.xres = scr.dpix;
    d.yres = scr.dpiy;
    // The first style and font are selected; -1 marks an empty list.
    d.selsty = nsty ? 0 : -1;
    d.selfnt = nfnt ? 0 : -1;
    // Written directly, because put refuses an index that ndocs does not cover yet.
    emm_put(hdoclst, uint32_t(ndocs * sizeof(DD)), sizeof(DD), &d);
    const uint32_t idx = ndocs++;
    if (wh)
        ++nvisible;
    // From here on the record is in the list, so a failed display has to be undone through
    // pgm_rel, which also frees the window and corrects both counts.
    if ((r = pgm_display(hdoc, 0, 1)) < 0)
        return pgm_rel(hdoc) < 0 ? DSM_ECLEANUP : r;
    if (pwh)
        *pwh = wh;
    if (pidx)
        *pidx = idx;
    return 0;
}

}  // namespace

namespace vxk_docs {

// For handle 0 the search starts at curdoc and accepts the first record it reads, so it yields the
// current document, or kNotOpen if curdoc is past the end.
int32_t find(int32_t hdoc, DD* pdd, uint32_t* pidx)
{
    if (hdoc == 0)
        return search(curdoc, [](const DD&) { return true; }, pdd, pidx);
    return search(0, [&](const DD& d) { return matches(d.hdoc, hdoc); }, pdd, pidx);
}

// Replaces an existing record only; the list grows in enter alone.
int32_t put(uint32_t idx, const DD& dd)
{
    if (idx >= ndocs)
        return kNotOpen;
    return emm_put(hdoclst, uint32_t(idx * sizeof(DD)), sizeof(DD), &dd);
}

// In page mode 0 the index counts from zero and the label from one, so index 4 reads as page 5. In
// the other modes the index goes to pgm_ghpgh, and if that fails the quotes in the label stay
// empty.
std::string page_label(int32_t hdoc, uint16_t pmode, int32_t index)
{
    if (pmode == 0) {
        char page[300];
        std::snprintf(page, sizeof page, "%s %ld", vxk_rt::kernel_string(IDS_PAGE).c_str(), long(index) + 1);
        return page;
    }
    int32_t hmpgh = 0;
    int32_t hspgh = 0;
    char name[300] = {};
    if (pgm_ghpgh(1, hdoc, index, &hmpgh, &hspgh) >= 0)
        page_name(hspgh, name);
    return vxk_rt::kernel_string(IDS_MASTERPAGE) + " \"" + name + "\"";
}

}  // namespace vxk_docs

using vxk_docs::find;
using vxk_docs::put;

int32_t pgm_init()
{
    if (hdoclst)
        emm_rel(hdoclst);
    hdoclst = 0;
    ndocs = nvisible = curdoc = 0;
    hold = -1;
    // The block starts with no records, and enter enlarges it by one record at a time.
    return emm_alloc(0, kListGroup, &hdoclst, nullptr) < 0 ? EMM_ENOMEM : 0;
}

int32_t pgm_alloc(int32_t id, int32_t xid, int32_t hdoc, int32_t resvd, HWND* pwh, uint32_t* pidx)
{
    return enter(id, xid, hdoc, resvd, true, pwh, pidx);
}

// The record counts in ndocs but not in nvisible, and pgm_func passes over it when asked for
// visible documents only.
int32_t pgm_nwalloc(int32_t id, int32_t xid, int32_t hdoc, int32_t resvd, uint32_t* pidx)
{
    return enter(id, xid, hdoc, resvd, false, nullptr, pidx);
}

int32_t pgm_rel(int32_t hdoc)
{
    DD d;
    uint32_t idx = 0;
    int32_t r = find(hdoc, &d, &idx);
    if (r < 0)
        return r;
    ras_delcache();
    // Otherwise pgm_env could later write the old selection into a document opened again under the
    // same handle.
    if (hold != -1 && matches(hold, d.hdoc))
        hold = -1;
    // The records after this one move down a place, so indexes obtained earlier for them no longer
    // fit.
    if ((r = emm_del(hdoclst, uint32_t(idx * sizeof(DD)), sizeof(DD))) < 0)
        return r;
    --ndocs;
    // The record is already gone when the window is released, so a lookup by this window no longer
    // finds it.
    if (d.wh) {
        wim_rel(d.wh);
        --nvisible;
    }
    return 0;
}

int32_t pgm_ndoc(uint32_t* pn)
{
    *pn = ndocs;
    return 0;
}

int32_t pgm_nvisdoc(uint32_t* pn)
{
    *pn = nvisible;
    return 0;
}

// Returns 0 both with no visible document and after a failed read, which is reported through
// fom_stat. The handle comes back with bit 1 set.
int32_t pgm_gchdoc()
{
    if (nvisible == 0)
        return 0;
    DD d;
    const int32_t r = get(curdoc, &d);
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    return d.hdoc;
}

// Moves the index only; measures, style and font follow when pgm_env runs.
int32_t pgm_scidoc(uint32_t idx)
{
    if (idx >= ndocs)
        return kNotOpen;
    curdoc = idx;
    return 0;
}

int32_t pgm_schdoc(int32_t hdoc)
{
    uint32_t idx = 0;
    const int32_t r = find(hdoc, nullptr, &idx);
    if (r >= 0)
        curdoc = idx;
    return r;
}

// Without a window this only checks that a current document exists and leaves curdoc alone.
int32_t pgm_scwdoc(HWND wh)
{
    if (no_window(wh))
        return find(0, nullptr, nullptr);
    uint32_t idx = 0;
    const int32_t r = find_window(wh, nullptr, &idx);
    if (r >= 0)
        curdoc = idx;
    return r;
}

int32_t pgm_wi(int32_t hdoc, HWND* pwh, uint32_t* pidx)
{
    // Cleared so that a failed lookup hands back a null window.
    DD d{};
    const int32_t r = find(hdoc, &d, pidx);
    if (pwh)
        *pwh = d.wh;
    return r;
}

int32_t pgm_hi(HWND wh, int32_t* phdoc, uint32_t* pidx)
{
    DD d{};
    const int32_t r = no_window(wh) ? find(0, &d, pidx) : find_window(wh, &d, pidx);
    if (phdoc)
        *phdoc = d.hdoc;
    return r;
}

int32_t pgm_hw(int32_t idx, int32_t* phdoc, HWND* pwh)
{
    DD d{};
    const int32_t r = idx < 0 ? find(0, &d, nullptr) : get(uint32_t(idx), &d);
    if (phdoc)
        *phdoc = d.hdoc;
    if (pwh)
        *pwh = d.wh;
    return r;
}

int32_t pgm_gview(int32_t hdoc, int16_t* pview)
{
    DD d{};
    const int32_t r = find(hdoc, &d, nullptr);
    *pview = d.view;
    return r;
}

// Changes the stored mode and notifies the window if it belongs to the current document. The scale
// itself is worked out in recalc_pgsize, which pgm_display calls.
int32_t pgm_sview(int32_t hdoc, int16_t view)
{
    HWND wh = nullptr;
    uint32_t idx = 0;
    // The edit also copies out the window and the index, sparing a second lookup for the notice.
    const int32_t r = vxk_docs::edit(
        hdoc,
        [&](DD& d) {
            d.view = view;
            wh = d.wh;
        },
        &idx);
    if (r >= 0 && idx == curdoc)
        display_notice(wh);
    return r;
}

int32_t pgm_gpmode(int32_t hdoc, int16_t* ppmode)
{
    DD d{};
    const int32_t r = find(hdoc, &d, nullptr);
    *ppmode = d.pmode;
    return r;
}

int32_t pgm_spmode(int32_t hdoc, int16_t pmode)
{
    return vxk_docs::edit(hdoc, [&](DD& d) { d.pmode = pmode; });
}

int32_t pgm_ord(int32_t hdoc, ORD* pord, WID* pwid)
{
    DD d;
    int32_t r = find(hdoc, &d, nullptr);
    if (r < 0)
        return r;
    if (pord) {
        *pord = screen_ord();
        pord->_sys.hdc = d.wh ? wim_gethdc(d.wh) : nullptr;
        // Replaces the screen's resolution with the document's, which already includes the scale
        // of its view.
        pord->dpix = d.xres;
        pord->dpiy = d.yres;
    }
    if (pwid) {
        // A windowless document gets an empty WID and counts as success.
        if (d.wh)
            r = wim_get(d.wh, pwid);
        else
            *pwid = WID{};
    }
    return r;
}

int32_t pgm_display(int32_t hdoc, int16_t dflag, int16_t wflag)
{
    DD d{};
    uint32_t idx = 0;
    // A handle of -1 means no document: the controls are then drawn with a blank page number and
    // the view -1.
    if (nvisible == 0)
        hdoc = -1;
    int32_t r;
    if (hdoc != -1 && (r = find(hdoc, &d, &idx)) < 0)
        return r;
    dpg_par.flags = 0;
    int16_t view = int16_t(0xFFFF);
    std::snprintf(dpg_text, sizeof dpg_text, "    ");
    if (hdoc != -1) {
        view = d.view;
        // In master page mode the number field stays blank; otherwise the zero-based page index is
        // shown from one, right-aligned in four places.
        if (d.pmode)
            dpg_par.flags |= 0x8;
        else
            std::snprintf(dpg_text, sizeof dpg_text, "%4ld", long(d.lpidx) + 1);
        int32_t hmpgh = 0;
        if ((r = pgm_ghpgh(PGM_OWNMODE, d.hdoc, -1, &hmpgh, nullptr)) < 0)
            return r;
        PGH pg;
        if ((r = read_page(hmpgh, &pg)) < 0)
            return r;
        if (pg.hd.stype != 1)
            dpg_par.flags |= d.pmode ? 0x6 : pg.mpidx ? 0x4 : 0x2;
        if (d.wh && (r = set_doc_name(d)) < 0)
            return r;
    }
    if (dflag) {
        DRAW_DM(&view);
        DRAW_PG(&dpg_par);
    }
    if (hdoc != -1 && d.wh) {
        // Any nonzero dflag draws the controls above. A negative one redraws the window only if
        // recalc_pgsize placed the page anew and so turned it into 1.
        if ((r = recalc_pgsize(d, idx, wflag, &dflag)) < 0)
            return r;
        if (dflag > 0)
            wim_redraw(d.wh, nullptr);
    }
    fre_edit(nullptr, nullptr);
    if (hdoc != -1 && d.wh && idx == curdoc)
        display_notice(d.wh);
    return 0;
}

// Changes one bit and leaves the others; the setting lasts until pgm_display clears the flags
// again.
int32_t pgm_scroll(int16_t index, int16_t on)
{
    const uint32_t bit = index == 0 ? 0x1 : 0x10;
    dpg_par.flags = on ? dpg_par.flags | bit : dpg_par.flags & ~bit;
    DRAW_PG(&dpg_par);
    return 0;
}

int32_t pgm_env(int32_t hdoc, int32_t)
{
    if (nvisible == 0)
        hdoc = -1;
    const bool doc = hdoc != -1;
    DD d{};
    uint32_t idx = 0;
    int32_t r;
    if (doc && (r = find(hdoc, &d, &idx)) < 0)
        return r;
    MMPB* mm = set_mmpb();
    // The general measures serve when there is no document; otherwise the document's own four
    // replace them all.
    MEASURE ms[4] = {mm->basem, mm->pagem, mm->fontm, mm->linem};
    if (doc) {
        Block b;
        if ((r = open_record(b, d.hdoc, RK_DOC, sizeof(DOC), false)) < 0)
            return r;
        const DOC* rec = b.as<DOC>();
        ms[0] = rec->basem;
        ms[1] = rec->pagem;
        ms[2] = rec->fontm;
        ms[3] = rec->linem;
    }
    for (int16_t i = 0; i < 4; ++i)
        mca_mset(i, ms[i].mul, ms[i].div);

    // The style and font selected so far belong to the document installed before.
    DD h;
    uint32_t hidx = 0;
    // This must come before the new document's selection is loaded into MMPB, which overwrites the
    // values saved here.
    if (hold != -1 && find(hold, &h, &hidx) == 0) {
        h.selsty = mm->selsty;
        h.selfnt = mm->selfnt;
        put(hidx, h);
    }
    // Keeps the first failure while the remaining steps still run, so one error does not leave the
    // environment half switched.
    int32_t first = 0;
    // The record is read again because the document may be the one just saved under hold, which
    // makes the earlier copy out of date.
    if (doc) {
        get(idx, &d);
        mm->selsty = d.selsty;
        mm->selfnt = d.selfnt;
        if (d.selfnt >= 0)
            first = vxk_store::edit_record<STY>(mm->hsty, RK_STY, [&](STY& s) { s.sd.fntnum = uint16_t(d.selfnt); });
    } else {
        mm->selsty = mm->selfnt = -1;
    }
    hold = doc ? d.hdoc : -1;

    if ((r = set_c_check()) < 0 && first == 0)
        first = r;
    // A failure here on top of an earlier one is reported as DSM_ECLEANUP instead of either code.
    if ((r = ras_update()) < 0)
        first = first < 0 ? DSM_ECLEANUP : r;
    pdm_disable();
    return first;
}

// Calls pf for each document in list order until it returns something other than 0 or a step
// fails. A positive result ends the walk early and is returned as it is.
int32_t pgm_func(DOFUNC pf, void* par, int16_t visonly)
{
    if (ndocs == 0 || (visonly && nvisible == 0))
        return 0;
    const uint32_t called = curdoc;
    int32_t r = 0;
    int32_t result = 0;
    for (uint32_t i = 0; i < ndocs && r >= 0 && result == 0; ++i) {
        DD d;
        if ((r = get(i, &d)) < 0)
            break;
        if (visonly && !d.wh)
            continue;
        DOFPB b{};
        ORD ord;
        b.hdoc = d.hdoc;
        b.wh = d.wh;
        b.idoc = i;
        b.pmode = d.pmode;
        b.ipgh = d.pmode ? d.mpidx : d.lpidx;
        // Points at a local of this pass, so pf must not keep the pointer after it returns.
        b.pord = &ord;
        b.top = i == called;
        b.par = par;
        // Only a document with a window becomes current for the call; for a windowless one curdoc
        // and the environment stay as the previous pass left them.
        if ((r = pgm_ghpgh(PGM_OWNMODE, d.hdoc, -1, &b.hmpgh, &b.hpgh)) < 0 ||
            (r = pgm_ord(d.hdoc, &ord, &b.wid)) < 0 || (d.wh && (r = set_docenv(i)) < 0))
            break;
        result = pf(&b);
    }
    const bool failed = r < 0 || result < 0;
    // Runs after a failure too, since the loop may have left another document current. If both
    // fail, the result is DSM_ECLEANUP.
    const int32_t back = set_docenv(called);
    if (failed)
        return back < 0 ? DSM_ECLEANUP : r < 0 ? r : result;
    return back < 0 ? back : result;
}
