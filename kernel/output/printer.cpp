// The printer interface: the Print command and its page loop, the placement of pages on the
// paper, the printer's form and resolution as page layout and modules ask for them, printer
// errors reported as alerts, and the old driver call.

#include "vxk/printer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxwin/gdi.h"
#include "prnint.h"

namespace {

// Takes a print request from the dialog's answers to placed pages. prn_dial fills the dialog's
// records from the print settings, get_dial writes them back, and print_pages opens a job and
// prints either one list mounted by a module or page after page. For each page prn_ppd gathers
// records from get_next_part, which uses calc_pgi to place the area and to decide whether to turn
// it. prn_form answers page layout from the same calculation, on the printer data that prn_call
// supplies. Scales and visible shares count in parts of 100000, lengths in base units of 254000 to
// the inch.
constexpr uint32_t kFull = 100000;  // 100 % in scales and visible shares
constexpr int32_t kDefaultDpi = 300;
constexpr uint16_t kPartKinds = 0xF20;
constexpr uint32_t kSeparated = 0x10000;  // DOC.xflags: print separations
constexpr uint32_t kHiddenKinds = 0x20DF;
constexpr uint32_t kAllKinds = 0x20FF;
constexpr uint16_t PM_MIRROR = 0x0001, PM_MASTERS_SINGLE = 0x0004, PM_MASTERS_DOUBLE = 0x0008,
                   PM_MARKS = 0x0100;

// Static because prn_call hands out the address of pinf, which in turn points to pfr and pres. The
// next call with function 1 overwrites all three.
PR_PRINFO pinf;
PR_FORM pfr;
PR_FORM pr_form;
PR_RES pres;

uint32_t scale_of(uint32_t s) { return s ? s : kFull; }

// The marks margins {left, right, top, bottom} and the overlap of a page's layout.
void marks_margins(int32_t hfplo, int32_t* bord, int32_t* over)
{
    bord[0] = bord[1] = bord[2] = bord[3] = 0;
    *over = 0;
    PLO lo;
    if (hfplo && emm_get(hfplo, 0, sizeof lo, &lo) >= 0) {
        bord[0] = lo.lmarg;
        bord[1] = lo.rmarg;
        bord[2] = lo.tmarg;
        bord[3] = lo.bmarg;
        *over = lo.xspace;
    }
}

// 0 without an overlap, otherwise its sign; calc_pgi weighs the sign against mirroring to find the
// side.
int16_t overlap_side(const PINFO& pi) { return !pi.mflag ? 0 : pi.dflag || pi.sflag ? -1 : 1; }

// Upright or turned, whichever shows more of the area; a tie turns only an area higher than wide.
bool choose_turn(int32_t upright, int32_t turned, uint32_t w, uint32_t h)
{
    return turned > upright || (turned == upright && h > w);
}

uint32_t current_pages(int32_t hdoc)
{
    uint32_t n = 0;
    // A failed count gives 0, and get_dial then sets no upper limit on the page range.
    if (hdoc && pgm_npgh(PGM_OWNMODE, hdoc, &n) < 0)
        n = 0;
    return n;
}

void set_separated(int32_t hdoc, bool on)
{
    DOC d;
    if (emm_get(hdoc, 0, sizeof d, &d) < 0)
        return;
    d.xflags = on ? d.xflags | kSeparated : d.xflags & ~kSeparated;
    // Only the xflags field is written back, not the whole record.
    emm_put(hdoc, offsetof(DOC, xflags), sizeof d.xflags, &d.xflags);
}

}  // namespace

// Returns 1 to go on and 0 to stop. A status of 0 or more passes without a message.
int16_t prn_error(int32_t, int32_t stat, int16_t retry)
{
    if (stat >= 0)
        return 1;
    int16_t n = 0;
    switch (stat) {
    case -330: n = 79; break;
    case -329: fom_alert(126, "PRN3_KONV"); break;
    // No message: the caller goes on unless retry is negative.
    case -319: return retry >= 0 ? 1 : 0;
    case -318: n = 84; break;
    case -317: n = 83; break;
    case -316: n = 82; break;
    case -315: break;
    case -314: n = 51; break;
    case -313: fom_stat(-4); break;
    case -311: n = 81; break;
    default:
        // Other printer codes come here from fom_stat; handing them back would never end.
        if (stat < -330 || stat > -311)
            fom_stat(stat);
        return 0;
    }
    if (n)
        fom_alert(n);
    // After the message, a positive retry asks in alert 85 whether to try again; only button 1
    // gives 1.
    return retry > 0 && fom_alert(85) == 1 ? 1 : 0;
}

int32_t prn_load(const char*) { return -1; }

// The caller's buffer must hold 14 bytes, the terminator included; a null pointer is skipped.
int32_t prn_name(char* pname)
{
    if (pname)
        std::strcpy(pname, "DUMMY PRINTER");
    return 0;
}

int32_t prn_mconv(int16_t midx, int32_t val)
{
    // Must come before the conversion: mca_m is given MEA_BASE2 and not midx, so the measure
    // reaches it only this way. Each call sets it anew.
    pm_mset(midx);
    return mca_m(val, MEA_BASE2, MEA_BASE, 0, 0);
}

MXFP_FORM* prn_cform()
{
    // One record shared by all callers; end_main fills it for a driver module and passes its
    // address on.
    static MXFP_FORM form{};
    return &form;
}

// Answers two functions: 15 gives the resolution, 1 the printer's form and resolution. Other
// numbers return 0 and leave op untouched.
int32_t prn_call(int32_t, int16_t fnc, void*, int32_t, void* op, int16_t*)
{
    if (fnc != 1 && fnc != 15)
        return 0;
    OUT_PRNINFO b{};
    const bool have = get_printerblock(&b) == 0;
    if (fnc == 15) {
        PR_RES r{kDefaultDpi, kDefaultDpi};
        // Both values must be positive, otherwise the pair stays at 300 by 300; function 15
        // therefore answers even without a readable printer.
        if (have && b.res.hres > 0 && b.res.vres > 0)
            r = {b.res.hres, b.res.vres};
        if (op)
            *static_cast<PR_RES*>(op) = r;
        return 0;
    }
    // Function 1 has no fallback: without a printer block it returns 311, which prn_form hands on.
    if (!have)
        return 311;
    pfr = PR_FORM{};
    pfr.midx = 2;
    // A negative format makes prn_form take paperw and paperh from here and not look the size up
    // by format number.
    pfr.format = -1;
    pfr.paperw = b.form.width;
    pfr.paperh = b.form.height;
    pfr.leftmg = int32_t(b.form.xoffset);
    pfr.topmg = int32_t(b.form.yoffset);
    // The printable size is scaled up by 10000, while paper size and offsets are taken as they
    // are: 190 becomes 1900000.
    pfr.printw = b.form.prnwidth * 10000;
    pfr.printh = b.form.prnheight * 10000;
    pfr.pwmod = pfr.phmod = pfr.lmmod = pfr.tmmod = 1;
    pres = {b.res.hres, b.res.vres};
    pinf = PR_PRINFO{};
    pinf.flags = 0x1020;
    pinf.ncopy = 0xFFFF;
    pinf.nform = 1;
    pinf.pform = &pfr;
    pinf.nres = 1;
    pinf.pres = &pres;
    pinf.rmax = 768;
    if (op)
        *static_cast<PR_PRINFO**>(op) = &pinf;
    return 0;
}

int32_t prn_res(uint32_t* pdpix, uint32_t* pdpiy)
{
    PR_RES r{kDefaultDpi, kDefaultDpi};
    prn_call(0, 15, nullptr, 0, &r, nullptr);
    // Thousandths of a dot per inch: 600 dpi is returned as 600000. Either pointer may be null.
    if (pdpix)
        *pdpix = uint32_t(r.hres) * 1000;
    if (pdpiy)
        *pdpiy = uint32_t(r.vres) * 1000;
    return 0;
}

int32_t doc_res()
{
    uint32_t x = 0;
    prn_res(&x, nullptr);
    const ORD* scr = ord_std();
    const uint64_t sx = scr && scr->dpix ? scr->dpix : 96000;
    // Printer to screen resolution times the print scale, in parts of 100000: 300000 * 100000 /
    // 96000 = 312500, or 3.125 times. The product already exceeds 32 bits, hence the 64-bit
    // arithmetic.
    const uint64_t ratio = uint64_t(x) * scale_of(set_pmpb()->size) / sx;
    MMPB* mm = set_mmpb();
    for (auto& row : mm->sz_var)
        row[4] = uint32_t(std::min<uint64_t>(ratio, UINT32_MAX));
    return 0;
}

// Stores eight layout items in a new block and gives its handle to the caller. Items 0 to 3 have
// type 1 and crop 1, items 4 to 7 type 2 and crop 0, with flags counting 0 to 3 in each group;
// item 5 is type 2, flags 1.
int32_t prn_deflay(int32_t* phlay)
{
    LAYITEM items[8]{};
    for (int i = 0; i < 8; ++i) {
        items[i].type = i < 4 ? 1 : 2;
        items[i].flags = i % 4;
        items[i].crop = i < 4 ? 1 : 0;
    }
    void* a = nullptr;
    const int32_t r = emm_alloc(sizeof items, 0, phlay, &a);
    if (r < 0)
        return r;
    return emm_put(*phlay, 0, sizeof items, items) < 0 ? -4 : 0;
}

// Places an area on the printable rectangle prn, turned if rflag is set, and returns the share of
// it that shows, in parts of 100000. Only x and y of area are overwritten; w and h keep their
// unscaled, unturned size, so callers can compare both directions from the same numbers. bord
// holds the margins left, right, top, bottom.
int32_t calc_pgi(int16_t rflag, int16_t mflag, int16_t apos, const CLR* prn, CLR* area, const int32_t* bord,
                 int16_t opos, int32_t over, uint32_t scale)
{
    // Half the overlap is added here; the whole amount is what the layout holds.
    over /= 2;
    scale = scale_of(scale);
    // 64-bit, because size times scale leaves 32 bits: 2100000 * 50000 / 100000 = 1050000.
    int64_t w = int64_t(area->w) * scale / kFull, h = int64_t(area->h) * scale / kFull;
    if (rflag)
        std::swap(w, h);
    // An overlap on the far side of the sheet's binding: left when the side and mirroring agree.
    const bool left_over = opos != 0 && (opos > 0) == (mflag != 0);
    int64_t x = 0, y = 0;
    // With apos set the area starts at the paper's origin; otherwise at the printable corner,
    // moved in by the left and top margins.
    if (!apos) {
        x = int64_t(bord[0]) + prn->x;
        y = int64_t(prn->y) + bord[2];
        if (!rflag && left_over)
            x += over;
    }
    // The outer box with margins and overlap. For a left overlap of 20000 halved to 10000, x was
    // moved right by 10000 and l moves back by as much, so the box still begins at prn->x. A
    // turned page carries the overlap on its bottom edge.
    int64_t l = x - bord[0], t = y - bord[2], r = x + w + bord[1], b = y + h + bord[3];
    if (opos) {
        if (rflag)
            b += over;
        else if (left_over)
            l -= over;
        else
            r += over;
    }
    area->x = int32_t(x);
    area->y = int32_t(y);
    // A printable height of 0 means no lower limit, so the box's own bottom is used and no height
    // is lost.
    const int64_t pl = prn->x, pt = prn->y, pr = pl + prn->w, pb = prn->h ? pt + prn->h : std::max(b, pt);
    const int64_t iw = std::min(r, pr) - std::max(l, pl), ih = std::min(b, pb) - std::max(t, pt);
    const double whole = double(r - l) * double(b - t);
    if (iw <= 0 || ih <= 0 || whole <= 0)
        return 0;
    // Doubles, because two lengths of 10000000 multiplied by 100000 would pass the 64-bit limit.
    // Half the box visible gives 50000.
    return int32_t(double(iw) * double(ih) / whole * kFull);
}

// Reports the printable size, paper size, margins and turning. Mode 1 converts the printable area
// into the page's own coordinates; modes 2 and 3 give the page size that fits, mode 3 with the
// sides exchanged. Other modes, or a page that cannot be read, leave the printer's own values. The
// output pointers must be valid; without printer data they hold zeros and the result is 311.
int32_t prn_form(uint32_t* pw, uint32_t* ph, uint32_t* ppw, uint32_t* pph, int32_t* plmg, int32_t* ptmg,
                 int32_t hpgh, int16_t* prot, int16_t mode)
{
    *pw = *ph = *ppw = *pph = 0;
    *plmg = *ptmg = 0;
    *prot = 0;
    const PMPB* pm = set_pmpb();
    const bool marks = pm->flags & PM_MARKS;
    CLR pg{};
    PINFO pi{};
    const bool page = mca_pgsize(nullptr, hpgh, &pg, nullptr, &pi, 1) >= 0;
    int32_t bord[4]{};
    int32_t over = 0;
    int16_t opos = 0;
    if (page && marks) {
        marks_margins(pi.hfplo, bord, &over);
        opos = overlap_side(pi);
    }

    // An unreadable printer is asked again next time: it may have been chosen meanwhile.
    PR_PRINFO* info = nullptr;
    if (prn_call(0, 1, nullptr, 0, &info, nullptr) != 0 || !info || !info->pform)
        return 311;
    pr_form = *info->pform;
    const int16_t m = pr_form.midx;
    uint32_t paperw = 0, paperh = 0;
    if (pr_form.format < 0) {
        paperw = uint32_t(prn_mconv(m, int32_t(pr_form.paperw)));
        paperh = uint32_t(prn_mconv(m, int32_t(pr_form.paperh)));
    } else {
        mca_formsize(pr_form.format, &paperw, &paperh);
    }
    int64_t w = prn_mconv(m, int32_t(pr_form.printw)), h = prn_mconv(m, int32_t(pr_form.printh));
    int64_t left = prn_mconv(m, pr_form.leftmg), top = prn_mconv(m, pr_form.topmg);
    const uint32_t scale = scale_of(pm->size);
    bool turn = false;

    if (mode == 1 && page) {
        const CLR parea{int32_t(left), int32_t(top), uint32_t(w), uint32_t(h)};
        const int16_t apos = marks ? 0 : 1, mflag = pm->flags & PM_MIRROR;
        // Two copies, because calc_pgi writes the position into the one it is given and only the
        // chosen direction's position is used.
        CLR up{0, 0, pg.w, pg.h}, tu = up;
        const int32_t su = calc_pgi(0, mflag, apos, &parea, &up, bord, opos, over, scale);
        const int32_t st = calc_pgi(1, mflag, apos, &parea, &tu, bord, opos, over, scale);
        turn = choose_turn(su, st, pg.w, pg.h);
        // A fixed direction in the settings overrides the choice by visible share: 2 turns, 1
        // keeps upright.
        if (pm->rot == 2)
            turn = true;
        else if (pm->rot == 1)
            turn = false;
        const CLR& at = turn ? tu : up;
        // From here the margins count from the page's corner, not the paper's. With marks and no
        // overlap the page starts bord[0] inside the printable area, so left becomes -bord[0].
        left -= at.x;
        top -= at.y;
        // A margin inside the page scales with it; one outside keeps its place on the paper.
        auto scaled = [scale](int64_t& size, int64_t& margin) {
            // At half scale a margin of 50000 becomes 100000 and a size of 2000000 becomes
            // 4000000.
            if (margin > 0) {
                margin = margin * kFull / scale;
                size = size * kFull / scale;
            } else {
                // The far edge scales, the outside margin does not: size 2000000, margin -30000 at
                // half scale gives 1970000 * 2 + 30000 = 3970000, and the far edge lies at
                // 3940000.
                size = (size + margin) * kFull / scale - margin;
            }
        };
        scaled(w, left);
        // A height of 0 is no limit and must stay 0 through the scaling; the page's extent
        // replaces it below.
        if (h)
            scaled(h, top);
        else if (top > 0)
            top = top * kFull / scale;
        if (turn) {
            // A turned page has its width along the paper's height, so sizes and margins change
            // places to be in page terms.
            std::swap(w, h);
            std::swap(left, top);
        }
        // An unlimited side gets the page's size plus margins and half the overlap. Tested after
        // the exchange, since for a turned page the unlimited height has become w.
        if (w == 0)
            w = int64_t(bord[1]) + over / 2 + bord[0] + pg.w;
        if (h == 0)
            h = int64_t(bord[2]) + over / 2 + bord[3] + pg.h;
        if (mflag && !turn) {
            // The margin is counted from the opposite edge: page 2100000, size 2000000, left 20000
            // gives 80000. This happens to left when only mirroring applies and to top when only
            // turning does; with both or neither the margins stay.
            left = int64_t(pg.w) - w - left;
            if (left < bord[0]) {
                // A start before the margin is moved to it and the size shortened by the same
                // amount, so the far edge stays put.
                w -= bord[0] - left;
                left = bord[0];
            }
        } else if (!mflag && turn) {
            top = int64_t(pg.h) - h - top;
            if (top < bord[2]) {
                h -= bord[2] - top;
                top = bord[2];
            }
        }
    } else if ((mode == 2 || mode == 3) && page) {
        // The marks margins are taken off before scaling, since they do not scale: 2000000 without
        // margins at half scale allows a page 4000000 wide. Margins larger than the paper give 0.
        const int64_t uw = std::max<int64_t>(w - bord[0] - bord[1], 0) * kFull / scale;
        // Without a height limit, the longer side of the page is used.
        const int64_t uh = h ? std::max<int64_t>(h - bord[2] - bord[3], 0) * kFull / scale
                             : int64_t(std::max(pg.w, pg.h));
        w = uw;
        h = uh;
        if (mode == 3)
            std::swap(w, h);
        // A height of 0 stands for unlimited paper in this function, so an area used up by its
        // margins is reported as 1.
        if (h == 0)
            h = 1;
    }
    *pw = uint32_t(std::clamp<int64_t>(w, 0, UINT32_MAX));
    *ph = uint32_t(std::clamp<int64_t>(h, 0, UINT32_MAX));
    *ppw = paperw;
    *pph = paperh;
    *plmg = int32_t(left);
    *ptmg = int32_t(top);
    *prot = turn ? 1 : 0;
    return 0;
}

// Fills one placement record per call. index must be -1 at the start and is carried from call to
// call. The result is 0 with a record, -160 at the end, or another negative status as an error.
int32_t get_next_part(int32_t hspgh, int32_t* index, const CLR* prn, const PMPB* pm, const PINFO* pinfo,
                      const int32_t* bord, int32_t over, PPD* pe)
{
    *pe = PPD{};
    pe->hpgh = pinfo->hpgh;
    pe->flags = PPD_NEWSHEET;
    pe->scale = pm->size;
    const bool mirror = pm->flags & PM_MIRROR;
    // Toggled, not set, because turning toggles it too: a mirrored and turned page ends up without
    // the flag.
    if (mirror)
        pe->flags ^= PPD_XMIRROR;
    const bool marks = pm->flags & PM_MARKS;
    int16_t apos = marks ? 0 : 1;
    int16_t rot = pm->rot;
    CLR pg{}, spread{};
    int32_t r = mca_pgsize(nullptr, pinfo->hpgh, &pg, &spread, nullptr, 1);
    if (r < 0)
        return r;
    CLR area{};
    if (pm->parts) {
        // Frames stand in the spread's sub-page; the page lies at its own place in the spread.
        const int64_t ox = int64_t(pg.x) + spread.x, oy = int64_t(pg.y) + spread.y;
        FRD frd{};
        for (;;) {
            if ((r = fre_next(hspgh, kPartKinds, pm->parts == 2 ? FRS_SELECTED : FRS_ALL, index, &frd)) < 0)
                return r;
            int32_t fx = 0, fy = 0;
            uint32_t w = 0, h = 0;
            {
                // The frame is measured as the job will print it.
                const PMPB keep = *set_pmpb();
                *set_pmpb() = *pm;
                // The settings are put back before r is tested, so a frame that cannot be measured
                // does not leave the job's settings behind.
                r = mca_frsize(nullptr, frd.hfrh, &fx, &fy, &w, &h, FRSIZE_BASE);
                *set_pmpb() = keep;
            }
            if (r < 0)
                continue;
            const int64_t x = fx - ox, y = fy - oy;
            // Frames without extent or wholly beside the page are passed over; one that overlaps
            // the page in part is kept with its full size.
            if (w == 0 || h == 0 || x >= int64_t(pg.w) || y >= int64_t(pg.h) || x + w <= 0 || y + h <= 0)
                continue;
            area = {int32_t(x), int32_t(y), w, h};
            // The frame's own type overrides the setting: 2 keeps it upright, 3 turns it, others
            // follow pm->rot.
            if (frd.stype == 2)
                rot = 1;
            else if (frd.stype == 3)
                rot = 2;
            break;
        }
    } else {
        // A whole page is a single record: the first call sets index to 0, and the second then
        // reports the end.
        if (*index >= 0)
            return -160;
        *index = 0;
        area = {0, 0, pg.w, pg.h};
        if (marks && pinfo->mflag)
            pe->omark = 3;
    }
    pe->area = area;
    // Follows omark, which is set only for a whole page with marks, so frames get no overlap.
    const int16_t opos = pe->omark == 0 ? 0 : pinfo->dflag || pinfo->sflag ? -1 : 1;
    CLR up = area, tu = area;
    const int32_t su = calc_pgi(0, mirror, apos, prn, &up, bord, opos, over, pm->size);
    const int32_t st = calc_pgi(1, mirror, apos, prn, &tu, bord, opos, over, pm->size);
    bool turn = rot == 2 || (rot != 1 && choose_turn(su, st, area.w, area.h));
    const CLR& at = turn ? tu : up;
    // Relative to the printable corner, while calc_pgi works in paper coordinates.
    pe->xpos = at.x - prn->x;
    pe->ypos = at.y - prn->y;
    if (turn)
        pe->flags ^= PPD_TURNED | PPD_XMIRROR;
    // Names the edge on which calc_pgi put the overlap: 2 is the bottom of a turned page, 3 the
    // left, 4 the right. With opos 1 and no mirroring the overlap lies on the right, so 4.
    if (opos)
        pe->odir = turn ? 2 : (opos > 0) != mirror ? 4 : 3;
    return 0;
}

// Collects a page's placement records into one memory block, which the caller must release. A page
// with nothing to print still gives a block, with no record in it. On failure phppd is 0.
int32_t prn_ppd(const PMPB* pm, int32_t hpgh, int32_t hspgh, int16_t, const CLR* prn, int32_t* phppd)
{
    *phppd = 0;
    PINFO pi{};
    int32_t r = pgm_pinfo(hpgh, -1, &pi);
    if (r < 0)
        return r;
    int32_t bord[4]{};
    int32_t over = 0;
    if (pm->flags & PM_MARKS)
        marks_margins(pi.hfplo, bord, &over);
    std::vector<PPD> recs;
    int32_t index = -1;
    PPD e;
    // hspgh 0 means the spread the page itself belongs to.
    while ((r = get_next_part(hspgh ? hspgh : pi.hspgh, &index, prn, pm, &pi, bord, over, &e)) == 0)
        recs.push_back(e);
    if (r != -160)
        return r;
    void* a = nullptr;
    const uint32_t size = uint32_t(recs.size() * sizeof(PPD));
    // A block never has size 0; the record count is its size / 52 all the same.
    if ((r = emm_alloc(std::max<uint32_t>(size, 4), 0, phppd, &a)) < 0)
        return r;
    if (size && emm_put(*phppd, 0, size, recs.data()) < 0) {
        // The block is released and the handle cleared, so the caller has nothing to free after an
        // error.
        emm_rel(*phppd);
        *phppd = 0;
        return -4;
    }
    return 0;
}

namespace {

vxk_prn::PrintHook print_hook = nullptr;

// A hook that has been set takes the whole call; otherwise print job control prints.
int32_t print_one(PDP* pdp, PPPB* px) { return print_hook ? print_hook(pdp, px) : prn_print(pdp, px); }

constexpr int16_t kAlertPaperTooSmall = 242;
constexpr int32_t kMountSlack = 5000;  // half a millimetre: the list's positions are one unit apart

// Base units of a device length at dpi.
int64_t base_of(int px, int dpi) { return dpi > 0 ? int64_t(px) * 254000 / dpi : 0; }

std::string mm_text(int64_t base)
{
    char b[32];
    // 10000 base units are a millimetre: 2099733 is shown as 210.0.
    std::snprintf(b, sizeof b, "%.1f", double(base) / 10000.0);
    return b;
}

// A mounted sheet larger than the paper loses what lies beyond it: the user is asked first.
// false: do not print.
bool mount_fits(const PDP& pdp, const MXFP_PRLIST& pl)
{
    // Without a device context, as with a driver module, there is no paper size to compare, and
    // the job goes on unasked.
    if (!pdp.hdc || !pl.hppd)
        return true;
    const int64_t pw = base_of(GetDeviceCaps(pdp.hdc, PHYSICALWIDTH), GetDeviceCaps(pdp.hdc, LOGPIXELSX));
    const int64_t ph = base_of(GetDeviceCaps(pdp.hdc, PHYSICALHEIGHT), GetDeviceCaps(pdp.hdc, LOGPIXELSY));
    uint32_t size = 0;
    if (pw <= 0 || ph <= 0 || emm_size(pl.hppd, &size) < 0)
        return true;
    std::vector<PPD> recs(size / sizeof(PPD));
    if (recs.empty() || emm_get(pl.hppd, 0, uint32_t(recs.size() * sizeof(PPD)), recs.data()) < 0)
        return true;
    // The sheet is what the placed pages cover together, wherever the module put its corner.
    vxk_prn::PlacedBox box;
    for (const PPD& e : recs)
        if (e.hpgh)
            box.add(e);
    if (box.r < box.l || box.b < box.t)
        return true;
    const int64_t sw = box.r - box.l, sh = box.b - box.t;
    // The slack takes up rounding to whole dots: a 2100000 sheet on 2099733 paper is 267 over and
    // passes.
    if (sw <= pw + kMountSlack && sh <= ph + kMountSlack)
        return true;
    return fom_alert(kAlertPaperTooSmall, mm_text(sw).c_str(), mm_text(sh).c_str(), mm_text(pw).c_str(),
                     mm_text(ph).c_str()) == 1;
}

}  // namespace

void vxk_prn::set_print_hook(PrintHook hook) { print_hook = hook; }

// Prints one job: the single list hppd if given, otherwise the pages frompg to topg, each with a
// list made and released here. The same px goes to every print call, and its rdflag decides the
// result, 0 if set and -1 if not.
int32_t print_pages(PDP* pdp, PDPB* pdpb, int32_t hppd)
{
    const PMPB* pm = set_pmpb();
    PPPB px{};
    px.hdoc = pdpb->hdoc;
    px.vflags = pdpb->visible;
    px.sflags = 3;
    px.xflags = pm->flags & 0x112;
    // A mounted list is printed once; the number of copies applies only to single pages.
    px.ncopy = hppd ? 1 : pm->ncopies;
    px.plane = pdp->plane == -1 ? -1 : 2;
    const bool up = pm->sort != 0;
    const uint32_t from = pdp->frompg, to = pdp->topg;
    // Tested first, because with unsigned numbers a range that ends before it starts would give a
    // huge count.
    const uint32_t count = to >= from ? to - from + 1 : 0;

    int32_t r = win_startdoc(pdp->drvid, pdp->hdc);
    if (r >= 0 && hppd) {
        px.hppd = hppd;
        r = print_one(pdp, &px);
    } else if (r >= 0) {
        for (uint32_t i = 0; i < count && r >= 0; ++i) {
            // Pages 3 to 5 go out as 3, 4, 5 with sort set and as 5, 4, 3 without. The page lookup
            // counts from 0, hence pgno - 1.
            const uint32_t pgno = up ? from + i : to - i;
            int32_t hmpgh = 0, hspgh = 0;
            PINFO pi{};
            // The pages of the list the window shows: master pages print only when asked for.
            if ((r = pgm_ghpgh(PGM_OWNMODE, pdpb->hdoc, int32_t(pgno - 1), &hmpgh, &hspgh)) < 0 ||
                (r = pgm_pinfo(hmpgh, -1, &pi)) < 0)
                break;
            if (pi.mflag && !(pm->flags & (pi.dflag ? PM_MASTERS_DOUBLE : PM_MASTERS_SINGLE)))
                continue;
            int32_t h = 0;
            if ((r = prn_ppd(pm, hmpgh, 0, 2, &pdpb->psize, &h)) < 0)
                break;
            uint32_t size = 0;
            emm_size(h, &size);
            // A block shorter than one record means nothing of this page is to be placed: alert
            // 137 is shown and the job goes on with the next page.
            if (size < sizeof(PPD)) {
                fom_alert(137);
            } else {
                px.hppd = h;
                r = print_one(pdp, &px);
                // Cleared before the block is released, so px does not keep a released handle.
                px.hppd = 0;
            }
            emm_rel(h);
        }
    }
    if (r >= 0)
        win_enddoc(pdp->drvid, pdp->hdc);
    else if (r != -112)
        win_abortdoc(pdp->drvid, pdp->hdc);
    return px.rdflag ? 0 : -1;
}

// Brings the dialog's answers into range and copies them to the print settings. Without a document
// only the form and resolution indexes are taken.
void get_dial(PDP* pdp, PDPB* pdpb)
{
    PMPB* pm = set_pmpb();
    if (pdpb->hdoc) {
        if (pdp->ncopy == 0)
            pdp->ncopy = 1;
        if (pdp->scale == 0)
            pdp->scale = 1;
        if (pdp->frompg == 0)
            pdp->frompg = 1;
        // Kept from ending before it starts, then cut to the document: from 5 to 3 becomes 5 to 5,
        // and with 4 pages topg drops to 4, for which print_pages counts no pages.
        pdp->topg = std::max(pdp->topg, pdp->frompg);
        if (pdpb->npages)
            pdp->topg = std::min(pdp->topg, pdpb->npages);
        pm->ncopies = int16_t(pdp->ncopy);
        pm->size = uint32_t(pdp->scale);
        pm->rsize = uint32_t(pdp->rscale);
        pm->sort = pdp->sort;
        pm->rot = pdp->rotate;
        pm->flags = pdp->flags;
        pm->parts = pdp->parts;
        pm->pscale = pdp->pscale;
        set_separated(pdpb->hdoc, pdp->plane != -1);
    }
    pm->formidx = int16_t(pdp->frmidx);
    pm->residx = int16_t(pdp->residx);
}

// Carries one Print command from the current settings through the dialog to the job. It returns 0
// whatever happened; failures are not passed on.
int32_t prn_dial(void*)
{
    PMPB* pm = set_pmpb();
    PDPB pdpb{};
    pdpb.old = *pm;
    pdpb.hdoc = pgm_gchdoc();
    pdpb.npages = current_pages(pdpb.hdoc);
    PDP pdp{};
    pdp.frmidx = pm->formidx;
    pdp.residx = pm->residx;
    pdp.ncopy = 1;
    if (pdpb.hdoc) {
        pdp.ncopy = pm->ncopies;
        pdp.scale = int32_t(pm->size);
        pdp.rscale = int32_t(pm->rsize);
        pdp.sort = pm->sort;
        pdp.rotate = pm->rot;
        pdp.parts = pm->parts;
        pdp.flags = pm->flags;
        pdp.pscale = pm->pscale;
        uint32_t idx = 0;
        pgm_gipgh(PGM_OWNMODE, pdpb.hdoc, 0, &idx);
        // The index counts from 0 and the dialog from 1; the range starts as the current page
        // alone.
        pdp.frompg = pdp.topg = idx + 1;
        DOC d{};
        emm_get(pdpb.hdoc, 0, sizeof d, &d);
        pdp.plane = d.xflags & kSeparated ? 1 : -1;
    } else {
        pdp.scale = int32_t(kFull);
        pdp.plane = -1;
    }
    pdpb.idjob = evn_mfind(vx_fourcc("xJOB"), nullptr);
    pdpb.idlst = evn_mfind(vx_fourcc("xPRL"), nullptr);
    pdpb.visible = set_mmpb()->visible;

    const int32_t answer = PrinterDlg(wind_getapp(), &pdp, &pdpb);
    // Runs whatever the answer was, so settings are kept even when the dialog is closed without
    // printing. doc_res follows because it reads the scale stored here.
    get_dial(&pdp, &pdpb);
    doc_res();
    // The job runs before the loop gets back to painting: what the dialog covered is shown first.
    RedrawWindow(wind_getapp(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (answer == PRD_PRINT) {
        bool go = true;
        // Asked when one of these kinds is switched off on screen. Button 1 prints them all, but
        // only in this job's copy of the flags; button 3 gives up the job; other answers print
        // what is visible.
        if ((set_mmpb()->visible & kHiddenKinds) != kHiddenKinds) {
            const int16_t b = fom_alert(87);
            if (b == 1)
                pdpb.visible |= kAllKinds;
            go = b != 3;
        }
        if (go && pdpb.idlst) {
            MXFP_PRLIST pl{};
            pl.hdoc = pdpb.hdoc;
            pl.pgfrom = pdp.frompg;
            pl.pgto = pdp.topg;
            pl.psize = pdpb.psize;
            // The module fills pl with its mounted list. 700 brings alert 116, a negative status
            // ends without a job, and other results go on to printing.
            const int32_t r = xmd_xfunc(pdpb.idlst, 1, &pl);
            if (r == 700) {
                fom_alert(116);
            } else if (r >= 0) {
                if (mount_fits(pdp, pl))
                    print_pages(&pdp, &pdpb, pl.hppd);
                // Released here whether or not the user let the sheet be printed.
                if (pl.hppd)
                    emm_rel(pl.hppd);
            }
        } else if (go) {
            print_pages(&pdp, &pdpb, 0);
        }
    }
    // Created by end_main for a Windows printer; this function owns it once the dialog has
    // returned.
    if (pdp.hdc)
        DeleteDC(pdp.hdc);
    return 0;
}
