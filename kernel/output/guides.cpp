// Screen furniture of document windows: layout guides, page rulers, the zero-point pin, the
// text-flow pipes and the icons of frames that show nothing of their own.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../runtime/instance.h"
#include "vxk/chain.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/window.h"
#include "vxwin/gdi.h"

namespace {

// Converts a length from base units to pixels at res dots per inch. The origin is left out, so
// callers add their own offset to the result.
int32_t px(int32_t v, uint32_t res) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, res); }

// The first of start, start + step, ... that lies in lo..hi, or start itself when none can.
int64_t first_inside(int64_t start, int64_t step, int64_t lo, int64_t hi)
{
    // Both branches round the number of steps up, so the result never falls short of the bound.
    // From -7 with step 5 and lo 0, (7 + 4) / 5 is 2 steps, giving 3. From 23 with step -5 and hi
    // 20, one step gives 18.
    if (step > 0 && start < lo)
        start += (lo - start + step - 1) / step * step;
    else if (step < 0 && start > hi)
        start -= (start - hi + (-step) - 1) / (-step) * (-step);
    return start;
}

// Holds what the passes of draw_lo share: target, clip and pen. x0, y0 is the page's origin in
// pixels and x1, y1 its last pixel, inclusive, so line ends are passed as one more. Positions
// given to across and down are in base units from that origin.
struct Lines {
    POPB* pp;
    int32_t x0, y0, x1, y1;
    RDEF color;
    uint16_t style;
    int16_t wrmode;
    void across(int32_t y) const  // a horizontal line at page height y
    {
        const int32_t r = y0 + px(y, pp->pord->dpiy);
        usi_lineex(pp->pord, pp->pclr, wrmode, color, style, x0, r, x1 + 1, r);
    }
    void down(int32_t x) const
    {
        const int32_t c = x0 + px(x, pp->pord->dpix);
        usi_lineex(pp->pord, pp->pclr, wrmode, color, style, c, y0, c, y1 + 1);
    }
};

// The snapping raster's lines of one direction, each pixel row or column once.
template <class Draw>
void raster_lines(int64_t start, int64_t step, int64_t limit, bool closed, uint32_t res, Draw draw)
{
    // A zero step would never advance the loop below.
    if (step == 0)
        return;
    // The start may still lie outside when the range is shorter than a step; the loop condition
    // then draws nothing.
    start = first_inside(start, step, 0, closed ? limit : limit - 1);
    int32_t prev = INT32_MIN;
    for (int64_t v = start; v >= 0 && (closed ? v <= limit : v < limit); v += step) {
        const int32_t p = px(static_cast<int32_t>(v), res);
        // Positions run in one direction only, so comparing with the previous pixel is enough to
        // drop repeats when several raster lines share a pixel.
        if (p != prev)
            draw(static_cast<int32_t>(v));
        prev = p;
    }
}

}  // namespace

// Draws the layout aids chosen by vflags, in the order raster, printer margins, help lines. The
// result is 0 or the negative code of a failed read; cmg clips the printer margin frame only, pr
// everything else and also gives the page's place.
int32_t draw_lo(POPB* pp, CLR* pr, CLR* cmg, int32_t hplo, int32_t* margins, int32_t over, PINFO* ppib)
{
    ORD* o = pp->pord;
    if (o->flags & ORD_DEVICE)
        return 0;
    CLR s{}, ts{};
    int32_t r = mca_pgsize(o, pp->hpgh, &s, &ts, nullptr, 1);
    PLO lo;
    // The layout is read only if the page size was found, and r then holds whichever error came
    // first.
    if (r < 0 || (r = emm_get(hplo, 0, sizeof lo, &lo)) < 0)
        return r;
    const int32_t ox = (lo.hd.sstat & 0x40) ? lo.rulxoff : 0, oy = (lo.hd.sstat & 0x40) ? lo.rulyoff : 0;
    // On such a page columns count from the right edge: the raster, the column margins and the
    // vertical guides all turn on this flag.
    const bool mirrored = ppib->stype == 3 && ppib->mpidx == 0;
    const MMPB* mm = set_mmpb();
    Lines l{pp, pr->x, pr->y, pr->x + static_cast<int32_t>(pr->w) - 1, pr->y + static_cast<int32_t>(pr->h) - 1,
            {}, 0, 6};
    // Signed 64-bit copies let the subtractions below go negative instead of wrapping.
    const int64_t sw = s.w, sh = s.h;
    if (pp->vflags & VIS_RASTER) {
        l.color = mm->uifclrs[2];
        l.style = 0x5555;
        // The remainder is taken into the page even from a negative offset.
        if (lo.rheight) {
            int64_t y = (int64_t{lo.ryoff} + oy) % lo.rheight;
            // A remainder takes the sign of its dividend: offset -30 with raster height 100 gives
            // -30, which becomes 70.
            if (y < 0)
                y += lo.rheight;
            raster_lines(y, lo.rheight, sh, false, o->dpiy, [&](int32_t v) { l.across(v); });
        }
        if (lo.rwidth) {
            int64_t x = int64_t{lo.rxoff} % lo.rwidth;
            if (x < 0)
                x += lo.rwidth;
            int64_t step = lo.rwidth;
            if (mirrored) {
                // With page width 1000, offset 30 and step 100 the lines run 970, 870, down to 70.
                // The ruler offset is added only afterwards, so it is not mirrored.
                x = sw - x;
                step = -step;
            }
            // The range is closed because a mirrored raster with offset 0 starts exactly on the
            // page width.
            raster_lines(x + ox, step, sw, true, o->dpix, [&](int32_t v) { l.down(v); });
        }
    }
    if (pp->vflags & VIS_PRNMARGINS) {
        uint32_t w = 0, h = 0, pw = 0, ph = 0;
        int32_t left = 0, top = 0;
        int16_t rot = 0;
        if (prn_form(&w, &h, &pw, &ph, &left, &top, pp->hpgh, &rot, 1) != 0) {
            w = s.w;
            h = s.h;
        }
        // The frame may reach past the page by margins[1], and by over as well under the condition
        // below.
        int64_t rlim = int64_t{margins[1]} + sw - 1;
        if (ppib->dflag && ppib->mpidx == 0)
            rlim += over;
        const int64_t blim = int64_t{margins[3]} + sh - 1;
        // std::clamp requires its upper bound not to be below its lower one, hence the max with 0.
        // With left 50, width 900 and a limit of 799, the edge 949 is pulled back to 799.
        const int64_t right = std::clamp<int64_t>(int64_t{left} + w - 1, 0, std::max<int64_t>(rlim, 0));
        // A form height of 0 means no bottom of its own, so the frame runs to the limit.
        const int64_t bottom = std::clamp<int64_t>(h ? int64_t{top} + h - 1 : blim, 0, std::max<int64_t>(blim, 0));
        const int32_t x = l.x0 + px(left, o->dpix), y = l.y0 + px(top, o->dpiy);
        const int32_t xr = l.x0 + px(static_cast<int32_t>(right), o->dpix);
        const int32_t yb = l.y0 + px(static_cast<int32_t>(bottom), o->dpiy);
        usi_frameex(o, cmg, 3, mm->uifclrs[4], 0x1111, x, y, xr - x + 1, yb - y + 1);
    }
    if (pp->vflags & VIS_HELPLINES) {
        l.color = mm->uifclrs[1];
        l.style = 0xCCCC;
        if (lo.mnrow > 0) {
            const int64_t a = sh - lo.tmarg - lo.bmarg - int64_t{lo.mnrow - 1} * lo.yspace;
            if (a > 0) {
                // Rounds to the nearest unit. Height 1000, margins of 100 and three rows with gaps
                // of 20 leave 760, so h is 253 and the second row starts at 273 + 100 = 373.
                const int64_t h = (lo.mnrow / 2 + a) / lo.mnrow;
                for (int i = 0; i < lo.mnrow; ++i) {
                    const int64_t y = (lo.yspace + h) * i + lo.tmarg;
                    l.across(static_cast<int32_t>(y));
                    l.across(static_cast<int32_t>(y + h));
                }
            }
        }
        if (lo.mncol > 0) {
            const int64_t a = sw - lo.lmarg - lo.rmarg - int64_t{lo.mncol - 1} * lo.xspace;
            if (a > 0) {
                const int64_t w = (lo.mncol / 2 + a) / lo.mncol;
                // A mirrored page swaps its side margins, so the first column starts after rmarg.
                const int64_t base = mirrored ? lo.rmarg : lo.lmarg;
                for (int i = 0; i < lo.mncol; ++i) {
                    const int64_t x = (lo.xspace + w) * i + base;
                    l.down(static_cast<int32_t>(x));
                    l.down(static_cast<int32_t>(x + w));
                }
            }
        }
        // The guide lines' positions follow the layout record: first the rows, then the columns.
        const uint64_t n = uint64_t{lo.nxlines} + lo.nylines;
        uint32_t size = 0;
        emm_size(hplo, &size);
        // A record too short for its own counts gets no guides, and no error is returned. The
        // 64-bit n keeps n * 4 from overflowing.
        if (n && n * 4 <= (size > sizeof lo ? size - sizeof lo : 0)) {
            std::vector<int32_t> pos(n);
            if ((r = emm_get(hplo, sizeof lo, static_cast<uint32_t>(n * 4), pos.data())) < 0)
                return r;
            l.color = mm->uifclrs[3];
            l.style = 0xF2F2;
            for (uint32_t i = 0; i < lo.nxlines; ++i)
                l.across(pos[i] + oy);
            for (uint32_t i = 0; i < lo.nylines; ++i) {
                const int32_t p = pos[lo.nxlines + i];
                // On a mirrored page 1000 wide, a guide at 200 is drawn at 800, then shifted by
                // the unmirrored ruler offset.
                l.down((mirrored ? static_cast<int32_t>(s.w) - p : p) + ox);
            }
        }
    }
    return 0;
}

// Draws the horizontal ruler just above the window area and the vertical one just left of it.
// Without a layout handle the zeroed record gives no zero-point offset.
int32_t draw_pgrul(POPB* pp, WID* pwid, CLR* pclip, int32_t hlplo)
{
    PLO lo{};
    if (hlplo) {
        const int32_t r = emm_get(hlplo, 0, sizeof lo, &lo);
        if (r < 0)
            return r;
    }
    uint32_t rw = 0, rh = 0, th = 0;
    pgo_rulsize(pp->pord, &rw, &rh, &th);
    PRULPB r{pp->pord, pclip, pwid->wsize.w, rh - 1, 0, 6, 6, 0, 1, 0, 2, 10, pwid->wsize.x,
             pwid->wsize.y - static_cast<int32_t>(rh)};
    // The ruler's first value is minus the page's pixel position turned into base units, so that
    // zero falls on the page origin, moved by the layout's offset.
    r.start = -mca_m(pwid->cox + pwid->page.x, MEA_PIXEL, MEA_BASE, pp->pord->dpix, 0) - lo.rulxoff;
    pgo_ruler(&r);
    // The same block serves the vertical ruler; whatever is not set again here carries over from
    // the horizontal one.
    r.length = pwid->wsize.h;
    r.width = rw - 1;
    r.start = -mca_m(pwid->coy + pwid->page.y, MEA_PIXEL, MEA_BASE, pp->pord->dpiy, 0) - lo.rulyoff;
    r.flags = PRUL_VERTICAL;
    r.xpos = pwid->wsize.x - static_cast<int32_t>(rw);
    r.ypos = pwid->wsize.y;
    pgo_ruler(&r);
    return 0;
}

int32_t draw_pin(POPB* pp, CLR* pclip, int32_t hlplo)
{
    PLO lo;
    const int32_t r = emm_get(hlplo, 0, sizeof lo, &lo);
    if (r < 0)
        return r;
    const int32_t ox = (lo.hd.sstat & 0x40) ? lo.rulxoff : 0, oy = (lo.hd.sstat & 0x40) ? lo.rulyoff : 0;
    // The ruler offset is added before the conversion, so pin and offset are rounded to pixels
    // once, together.
    const int32_t x = pp->rxoff + px(lo.pinx + ox, pp->pord->dpix);
    const int32_t y = pp->ryoff + px(lo.piny + oy, pp->pord->dpiy);
    // A drawing pin seen from the side, its point at the bottom left; ink is 1.
    static uint16_t rows[16] = {0x0070, 0x00F8, 0x01FC, 0x03FC, 0x07F8, 0x0FF0, 0x07E0, 0x0BE0,
                                0x1140, 0x2080, 0x4000, 0x8000, 0x8000, 0x0000, 0x0000, 0x0000};
    static uint8_t bits[16 * 4];
    // The high byte goes first, so that the leftmost pixel is the top bit of the first byte. Each
    // row takes four bytes to match swidth; the last two stay zero from static initialisation.
    for (int i = 0; i < 16; ++i) {
        bits[i * 4] = static_cast<uint8_t>(rows[i] >> 8);
        bits[i * 4 + 1] = static_cast<uint8_t>(rows[i]);
    }
    int32_t w = 0, h = 0;
    pgo_pinsize(pp->pord, &w, &h);
    ORD mark{};
    mark.pbase = bits;
    mark.width = 32;
    mark.swidth = 4;
    mark.height = 16;
    mark.nplanes = 1;
    mark.esize = 0;
    mark.docplane = -1;
    mark.flags = ORD_INVERTED;
    mark.dpix = pp->pord->dpix;
    mark.dpiy = pp->pord->dpiy;
    // The sign of h places the mark: with h at -16 its rows run from y - 15 to y, ending on the
    // pin's own height.
    usi_bitblit(&mark, pp->pord, pclip, 7, 0, 0, w, std::abs(h), x, y + h + 1);
    return 0;
}

namespace {

// Travels through the untyped par pointer from window_pipes to draw_pipes, which casts it back; it
// lives on the caller's stack for the duration of fre_func.
struct PipePar {
    ORD* pord;
    CLR* clip;
    int32_t rxoff, ryoff;
};

}  // namespace

// Callback of window_pipes for one frame. Up to two lines are drawn, each only if its valid flag
// is set, with co holding start x, y and end x, y in base units.
int32_t draw_pipes(FFPB* ffpb)
{
    const auto* p = static_cast<const PipePar*>(ffpb->par);
    int16_t valid[2] = {};
    int32_t co[2][4] = {};
    const int32_t r = pip_drawpos(ffpb->d.hfrh, valid, co);
    if (r < 0)
        return r;
    const uint32_t dx = p->pord->dpix, dy = p->pord->dpiy;
    for (int i = 0; i < 2; ++i)
        if (valid[i])
            usi_lineex(p->pord, p->clip, 3, set_mmpb()->uifclrs[0], 0xFFFF, p->rxoff + px(co[i][0], dx),
                       p->ryoff + px(co[i][1], dy), p->rxoff + px(co[i][2], dx), p->ryoff + px(co[i][3], dy));
    return 0;
}

int32_t window_pipes(HWND wh, int32_t hsub, ORD* pord, CLR* clip, int32_t rxoff, int32_t ryoff)
{
    PipePar par{pord, clip, rxoff, ryoff};
    const int32_t r = fre_func(hsub, FFC_GROUPS, 0x0F01, 2, wh, draw_pipes, &par, nullptr);
    // The code -160 counts as success here; other results pass through unchanged.
    return r == -160 ? 0 : r;
}

// Number 0 stands for no icon and yields null, as an unlisted type does for both results. Either
// pointer may be null if that icon is not wanted. Each call loads new bitmaps, which the caller
// has to release with DeleteObject.
void pgo_icon(uint8_t type, uint8_t stype, void** pticon, void** psticon)
{
    int icon = 0, sub = 0;
    switch (type) {
        case RK_UIF: icon = 41; break;
        case RK_FRH: icon = stype <= 2 ? 12 : 13; break;
        case RK_FTX:
            icon = 6;
            sub = stype == 1 ? 40 : stype == 2 ? 14 : stype == 128 ? 15 : 0;
            break;
        case RK_BMH: icon = 7; break;
        case RK_LIF: icon = 10; break;
        case RK_RAF: icon = 11; break;
        case RK_OGR: icon = 8; break;
        case RK_PPA:
            icon = 9;
            sub = stype == 1 ? 28 : stype == 2 ? 31 : stype == 3 ? 29 : 0;
            break;
        default: break;
    }
    const HINSTANCE inst = vxk_rt::kernel_instance();
    if (pticon)
        *pticon = icon ? LoadBitmapA(inst, MAKEINTRESOURCEA(icon)) : nullptr;
    if (psticon)
        *psticon = sub ? LoadBitmapA(inst, MAKEINTRESOURCEA(sub)) : nullptr;
}
