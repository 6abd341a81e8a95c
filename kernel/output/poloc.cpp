// One frame into a target: its geometry for the target, its kind's drawing and its screen
// decorations.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "store/saturate.h"
#include "vxk/alert.h"
#include "vxk/cache.h"
#include "vxk/container.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pageout.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/vector.h"

// Draws one frame into a target and, for groups and masters, the frames inside it. ploc_frinfo
// turns a frame's block into target geometry in the FOIB, and ploc_dframe then picks the routine
// for its kind from a table and puts the decorations around that call. Group, master and vector
// routines lead back to ploc_dframe for their members, so the POPB is shared state down the whole
// recursion. Routines that change its flags, clip or page put them back before they return.
// PGO_ABORTED and negative results stop the drawing and travel up; PGO_NOCONTENT only steers the
// decorations.
int32_t draw_maskgroup(POPB* pp, FOIB* pf);
int32_t draw_transgroup(POPB* pp, FOIB* pf);
void ploc_decorate(POPB* pp, FOIB* pf, int16_t step, int32_t result);

namespace {

// Scales count in parts of 100000: 50000 halves a length and 200000 doubles it.
constexpr int32_t kUnscaled = 100000;
// 1.0 in the 16.16 fixed-point matrices.
constexpr int32_t kOne = 0x10000;

template <class T>
int32_t get(int32_t h, T* t)
{
    return emm_get(h, 0, sizeof(T), t);
}

int32_t px(int32_t v, uint32_t res) { return mca_m(v, MEA_BASE, MEA_PIXEL, 0, res); }
uint32_t pxu(uint32_t v, uint32_t res) { return mca_mu(v, MEA_BASE, MEA_PIXEL, 0, res); }

// Asks pgo_abort only when the caller allowed aborting; otherwise drawing runs to its end.
int32_t aborted(const POPB* pp) { return (pp->sflags & POPB_ABORTABLE) ? pgo_abort() : 0; }

// The result a routine hands up: 340 and errors stand, anything else is 0.
int32_t settle(int32_t r) { return r < 0 || r == PGO_ABORTED ? r : 0; }

// A path object drawn with the frame's box and matrix.
GOP frame_gop(POPB* pp, FOIB* pf)
{
    GOP g{};
    g.pord = pp->pord;
    g.pclr = pp->pclr;
    g.rxoff = pp->rxoff;
    g.ryoff = pp->ryoff;
    g.wrmode = pf->wrmode;
    // Position is in target pixels but size stays in base units, which is what mtypxy and mtypwh
    // declare below. Changing one pair without the other would misplace or misscale the path.
    g.fr = {pf->rfr_x, pf->rfr_y, static_cast<uint32_t>(pf->fr.w), static_cast<uint32_t>(pf->fr.h)};
    g.mtypxy = MEA_PIXEL;
    g.mtypwh = MEA_BASE;
    g.xoff = g.yoff = 0x2000;
    std::memcpy(g.tm, pf->tm, sizeof g.tm);
    g.flags = (pp->sflags & POPB_ONEPASS) ? GOP_ONEPASS : 0;
    return g;
}

// Scales a line width and keeps it from falling below the frame's minimum: at scalefac 50000 a
// width of 20 becomes 10, and with f_minlwidth 15 it is drawn as 15.
uint32_t line_width(const FOIB* pf, uint32_t lwidth)
{
    const uint32_t w = static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(lwidth), pf->scalefac, kUnscaled));
    return std::max(w, pf->f_minlwidth);
}

// A row of the dispatch table. The frame is drawn when its vis bit is set in vflags and its
// suppress bits are clear there; the cache bit must be set in cflags before its output may be
// cached. A null routine counts as a frame without content.
struct Kind {
    uint8_t type;
    int16_t stype;  // -1 any
    int32_t (*routine)(POPB*, FOIB*);
    uint32_t vis, suppress, cache;
    const char* checkpoint;
};

// The first matching row wins, so the RK_FRH row with -1 has to stay behind the rows for single
// subtypes. Subtypes 1 and 3 use the same routine as the general row but have no cache bit, so
// they are drawn directly.
const Kind kKinds[] = {
    {RK_FTX, -1, draw_text, 0x0001, 0, 0x1000, "PGO t"},
    {RK_BMH, -1, draw_picture, 0x0002, 0, 0x2000, "PGO b"},
    {RK_OGR, -1, draw_vector, 0x0004, 0, 0x8000, "PGO o"},
    {RK_LIF, -1, draw_line, 0x0008, 0, 0x10000, "PGO l"},
    {RK_RAF, -1, draw_raster, 0x0010, 0, 0x20000, "PGO r"},
    {RK_PPA, -1, nullptr, 0x0020, 0, 0, "PGO p"},
    {RK_UIF, -1, draw_rirorozo, 0x2000, 0, 0x400000, "PGO u"},
    {RK_FRH, 2, draw_master, 0x0080, 0, 0, "PGO m"},
    {RK_FRH, 4, draw_maskgroup, 0x0040, 0x200000, 0x4000, "PGO c"},
    {RK_FRH, 5, draw_transgroup, 0x0040, 0x400000, 0x4000, "PGO s"},
    {RK_FRH, 1, draw_group, 0x0040, 0x100000, 0, "PGO g"},
    {RK_FRH, 3, draw_group, 0x0040, 0x100000, 0, "PGO g"},
    {RK_FRH, -1, draw_group, 0x0040, 0x100000, 0x4000, "PGO g"},
};

const Kind* kind_of(uint8_t type, uint8_t stype)
{
    for (const Kind& k : kKinds)
        if (k.type == type && (k.stype < 0 || k.stype == stype))
            return &k;
    return nullptr;
}

}  // namespace

// The covered area of a frame in target pixels, page-relative. The size query mirrors about
// the origin; the page's own box brings a mirrored area back onto the page.
int32_t ploc_covered(POPB* pp, const FOIB* pf, int32_t hfrh, CLR* c)
{
    // Example for the correction below: on a page with x 10 and width 100, an area at 20 of width
    // 30 is mirrored to -50. Adding 100 + 2 * 10 gives 70, its mirrored place on the page.
    int32_t r = mca_frsize(pp->pord, hfrh, &c->x, &c->y, &c->w, &c->h, 3);
    if (r < 0)
        return r;
    if (pp->pord->flags & ORD_MIRRORX)
        c->x += static_cast<int32_t>(pf->pg.w) + 2 * pf->pg.x;
    if (pp->pord->flags & ORD_MIRRORY)
        c->y += static_cast<int32_t>(pf->pg.h) + 2 * pf->pg.y;
    return 0;
}

// Fills the FOIB from the frame named by pf->hfrh. The page boxes pg and pgb and minlwidth must be
// set beforehand. The order matters: scales come from the box before any turning, then the box is
// turned, mirrored and converted to pixels, and the centre offsets come last.
int32_t ploc_frinfo(POPB* pp, FOIB* pf)
{
    ORD* o = pp->pord;
    int32_t r = dom_frtype(pf->hfrh, &pf->type, &pf->stype, &pf->hdat);
    if (r < 0)
        return r;
    FRH h;
    if ((r = get(pf->hfrh, &h)) < 0)
        return r;
    pf->hcl = h.hcache;
    pf->gstat = h.hd.gstat;
    pf->sstat = h.hd.sstat;
    pf->wrmode = static_cast<int16_t>(h.wrmode);
    pf->angle = h.angle;
    // Bit 0x10 exempts the frame from the minimum line width.
    pf->f_minlwidth = (h.hd.sstat & 0x10) ? 0 : pf->minlwidth;
    pf->dpix = o->dpix;
    pf->dpiy = o->dpiy;
    pf->fr = {h.xpos, h.ypos, h.width, h.height};
    pgo_tmatrix(o, h.angle, h.hd.sstat, 0, 0, pf->tm);
    // The box may come back resized; the scales below are measured as its new size against the
    // stored one.
    if ((r = ploc_sfmod(&pf->fr, 0, pf->tm)) < 0)
        return r;
    pf->xscale = pf->yscale = pf->scalefac = kUnscaled;
    if (pf->fr.w != h.width)
        pf->xscale = mca_qmul(kUnscaled, static_cast<int32_t>(pf->fr.w), static_cast<int32_t>(h.width));
    if (pf->fr.h != h.height)
        pf->yscale = mca_qmul(kUnscaled, static_cast<int32_t>(pf->fr.h), static_cast<int32_t>(h.height));
    // Line widths have no axis, so they get the geometric mean: 50000 across and 200000 down give
    // 100000. Doubles are used because the product does not fit 32 bits.
    if (pf->xscale != kUnscaled || pf->yscale != kUnscaled)
        pf->scalefac = static_cast<int32_t>(std::sqrt(double(pf->xscale) * double(pf->yscale)));
    // Replaces the matrix by its inverse. Example: 0.5 on the diagonal has determinant 0.25, and
    // 0.5 / 0.25 gives 2.0, stored as 0x20000.
    if (pp->sflags & POPB_NESTED) {
        const double a = pf->tm[0] / 65536.0, b = pf->tm[1] / 65536.0, c = pf->tm[2] / 65536.0,
                     d = pf->tm[3] / 65536.0;
        const double det = a * d - b * c;
        // A flat matrix has no inverse: the frame is left out (rfr stays empty below).
        if (det == 0) {
            pf->rfr = {0, 0, 0, 0};
            return 0;
        }
        pf->tm[0] = static_cast<int32_t>(d / det * 65536);
        pf->tm[1] = static_cast<int32_t>(-b / det * 65536);
        pf->tm[2] = static_cast<int32_t>(-c / det * 65536);
        pf->tm[3] = static_cast<int32_t>(a / det * 65536);
    }
    // Set for anything but the exact identity. It decides whether text may use the text cache and
    // whether vector boxes have to be transformed.
    pf->tflag = !(pf->tm[0] == kOne && pf->tm[1] == 0 && pf->tm[2] == 0 && pf->tm[3] == kOne);
    // Turns the frame about its centre; `transpose` also carries the centre across to the
    // turned page, as the page box and covered areas are.
    auto exchange = [](CLR& f, bool transpose) {
        // Example: a 40 by 20 box at (100, 200) has its centre at (120, 210). With transpose it
        // becomes 20 by 40 at (200, 100), without it 20 by 40 at (110, 190).
        int64_t mx = f.x + int64_t{f.w} / 2, my = f.y + int64_t{f.h} / 2;
        if (transpose)
            std::swap(mx, my);
        std::swap(f.w, f.h);
        f.x = static_cast<int32_t>(mx - f.w / 2);
        f.y = static_cast<int32_t>(my - f.h / 2);
    };
    if (o->flags & ORD_SWAPXY)
        exchange(pf->fr, true);
    // Mirrors inside the page box, after the swap because the box is that of the turned page. With
    // pgb.x 0 and width 1000, a frame at 100 of width 300 moves to 600.
    if (o->flags & ORD_MIRRORX)
        pf->fr.x = static_cast<int32_t>(2 * int64_t{pf->pgb.x} + pf->pgb.w - pf->fr.x - pf->fr.w);
    if (o->flags & ORD_MIRRORY)
        pf->fr.y = static_cast<int32_t>(2 * int64_t{pf->pgb.y} + pf->pgb.h - pf->fr.y - pf->fr.h);
    pf->rfr_x = pp->rxoff + px(pf->fr.x, o->dpix);
    pf->rfr_y = pp->ryoff + px(pf->fr.y, o->dpiy);
    // The upright box as it lies on the page, in pixels. It is taken before the turn back below,
    // so on a swapped page it has width and height exchanged against pf->fr.
    pf->rfr = {pf->rfr_x, pf->rfr_y, pxu(pf->fr.w, o->dpix), pxu(pf->fr.h, o->dpiy)};
    // Gives the box its own width and height again about the same centre, since the matrix does
    // the turning when the content is drawn. rfr_x and rfr_y follow that box, while rfr keeps the
    // page's view.
    if (o->flags & ORD_SWAPXY) {
        exchange(pf->fr, false);
        pf->rfr_x = pp->rxoff + px(pf->fr.x, o->dpix);
        pf->rfr_y = pp->ryoff + px(pf->fr.y, o->dpiy);
    }
    // Offsets from the centre of rotation to the box origin, passed to mca_tmcalc with the matrix.
    // Nested drawing with a pmclr turns about the middle of that area instead of the frame's own.
    if (pp->sflags & POPB_NESTED && pp->pmclr) {
        pf->cx = -static_cast<int32_t>(pp->pmclr->w / 2);
        pf->cy = -static_cast<int32_t>(pp->pmclr->h / 2);
    } else {
        pf->cx = -static_cast<int32_t>(pf->fr.w / 2);
        pf->cy = -static_cast<int32_t>(pf->fr.h / 2);
    }
    return 0;
}

// Draws a frame whose FOIB ploc_frinfo has filled: decoration step 0 first, then the content, then
// steps 1 and 2 over it. A failed content routine gets no further decorations.
int32_t ploc_dframe(POPB* pp, FOIB* pf)
{
    if (aborted(pp))
        return PGO_ABORTED;
    int32_t r = ras_control(RAS_BEGINFRAME, pf->hfrh);
    if (r < 0)
        return r;
    const Kind* k = kind_of(pf->type, pf->stype);
    if (!k)
        return DSM_EKIND;
    // When a single frame is asked for, other frames are passed over, except groups (vis 0x0040),
    // whose members may include the one wanted.
    if (pp->resvd2 && pf->hfrh != pp->resvd2 && k->vis != 0x0040)
        return 0;
    // A device target gets no decorations, and further down its frames need gstat bit 0x04 to have
    // their content drawn.
    const bool device = pp->pord->flags & ORD_DEVICE;
    const bool decorate = !device && !(pf->type == RK_FRH && pf->stype == 2);
    if (decorate)
        ploc_decorate(pp, pf, 0, 0);
    fom_debug(k->checkpoint);
    bool drawn = false;
    int32_t cr = 0;
    if ((pp->vflags & k->vis) && !(pp->vflags & k->suppress) && !(pf->gstat & 0x08) &&
        (!device || (pf->gstat & 0x04))) {
        drawn = true;
        // Caching needs both the kind's bit in cflags and a target that cache_target accepts.
        // Untransformed text has its own cache, tested before gstat bit 0x02, which sends the
        // remaining frames straight to their routine.
        if (!k->routine)
            cr = PGO_NOCONTENT;
        else if (!(pp->cflags & k->cache) || !cache_target(pp->pord))
            cr = k->routine(pp, pf);
        else if (pf->type == RK_FTX && !pf->tflag)
            cr = cache_text(pp, pf);
        else if (pf->gstat & 0x02)
            cr = k->routine(pp, pf);
        else
            cr = cache_frame(k->routine, pp, pf);
        // Bit 0x20 is cleared once the content has been through its routine. The header is read
        // afresh because drawing ran since pf->sstat was taken, and only the GSH part is written
        // back.
        if (cr >= 0 && (pf->sstat & 0x20)) {
            FRH h;
            if ((r = get(pf->hfrh, &h)) < 0)
                return r;
            h.hd.sstat &= ~0x20;
            if ((r = emm_put(pf->hfrh, 0, sizeof(GSH), &h.hd)) < 0)
                return r;
        }
    }
    if (decorate && cr >= 0) {
        // Skipped content and empty content look the same to step 1. Step 2 leaves out empty
        // frames except RK_PPA, whose null routine reports PGO_NOCONTENT each time, and content
        // drawn with gstat bit 0x04 set.
        const bool nothing = !drawn || cr == PGO_NOCONTENT;
        ploc_decorate(pp, pf, 1, nothing ? 1 : 0);
        const bool cross_ok = cr != PGO_NOCONTENT || pf->type == RK_PPA;
        if (cross_ok && (!drawn || !(pf->gstat & 0x04)))
            ploc_decorate(pp, pf, 2, 0);
    }
    // Turns PGO_NOCONTENT into 0, so a group does not take an empty member for a special result.
    return settle(cr);
}

// Works out the shadow's shift in pixels. Returns 1 with *pxr and *pyr set, or 0 with both
// untouched when there is no shadow.
int16_t calc_shadow(FOIB* pf, uint16_t dir, int32_t sxoff, int32_t syoff, int32_t* pxr, int32_t* pyr)
{
    if (dir == 4 || dir > 8)
        return 0;
    using vxk_store::sat;
    // Directions number a 3 by 3 grid row by row: 0 is up and left, 2 up and right, 8 down and
    // right, and 4 the middle, which means no shift.
    static const int8_t fx[] = {-1, 0, 1, -1, 0, 1, -1, 0, 1}, fy[] = {-1, -1, -1, 0, 0, 0, 1, 1, 1};
    // In 64 bits: an offset from a document may be as far as the range goes.
    const int64_t dx = fx[dir] * int64_t{mca_qmul(sxoff, pf->xscale, kUnscaled)};
    const int64_t dy = fy[dir] * int64_t{mca_qmul(syoff, pf->yscale, kUnscaled)};
    // The shift is added to the box centre, transformed as a point and freed of the centre again,
    // so that the shadow turns with the frame. After a quarter turn a shift purely along x comes
    // out along y.
    const int64_t hw = pf->fr.w / 2, hh = pf->fr.h / 2;
    int32_t pt[2] = {sat(dx + hw), sat(dy + hh)};
    mca_tmcalc(pt, 1, pf->tm, pf->cx, pf->cy, nullptr);
    *pxr = px(sat(pt[0] - hw), pf->dpix);
    *pyr = px(sat(pt[1] - hh), pf->dpiy);
    return 1;
}

namespace {

// The object once more in its shadow colours, moved by the shadow's offset (none for direction 4).
int32_t shadow(GOP* g, FOIB* pf, uint16_t dir, uint32_t sx, uint32_t sy)
{
    int32_t dx, dy;
    if (!calc_shadow(pf, dir, vxk_store::sat(sx), vxk_store::sat(sy), &dx, &dy))
        return 0;
    // Moves a copy, because the caller draws the same GOP afterwards at its real place.
    GOP s = *g;
    s.fr.x = vxk_store::sat(int64_t{s.fr.x} + dx);
    s.fr.y = vxk_store::sat(int64_t{s.fr.y} + dy);
    return pol_draw(&s);
}

}  // namespace

// Draws the shadow first and the line over it; both passes use the same path and width and differ
// in colour and position.
int32_t draw_line(POPB* pp, FOIB* pf)
{
    LIF l;
    int32_t r = get(pf->hdat, &l);
    if (r < 0)
        return r;
    GOP g = frame_gop(pp, pf);
    g.lwidth = line_width(pf, l.lwidth);
    g.pdat = pgo_lpath(static_cast<int16_t>(l.lntype), pf->fr.w, pf->fr.h, 0, 0, g.lwidth, g.lwidth);
    g.ldef = l.ldef;
    // Set after ldef is copied, which would otherwise overwrite both fields.
    g.ldef.ljoin = (l.lntype == 2 || l.lntype == 5 || l.lntype == 8 || l.lntype == 11) ? 1 : 0;
    g.ldef.ftype = 2;
    g.lrdef = l.srast;
    if ((r = shadow(&g, pf, l.shdir, l.shadx, l.shady)) < 0)
        return r;
    g.lrdef = l.lrast;
    return pol_draw(&g);
}

int32_t draw_raster(POPB* pp, FOIB* pf)
{
    RAF a;
    int32_t r = get(pf->hdat, &a);
    if (r < 0)
        return r;
    GOP g = frame_gop(pp, pf);
    // The corner radii scale each with its own axis, so a frame stretched one way keeps its
    // corners in proportion.
    g.pdat = pgo_rpath(static_cast<int16_t>(a.ratype), pf->fr.w, pf->fr.h,
                       static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(a.xrad), pf->xscale, kUnscaled)),
                       static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(a.yrad), pf->yscale, kUnscaled)));
    g.ldef = a.ldef;
    const uint16_t t = a.ratype;
    g.ldef.ljoin = (t == 0 || t == 1 || t == 3 || t == 4 || t == 6 || t == 7) ? 1 : 0;
    g.ldef.ftype = 1;
    g.lwidth = line_width(pf, a.lwidth);
    // Replaces the flags from frame_gop, so the one-pass bit has to be worked out again here.
    g.flags = (pp->sflags & POPB_ONEPASS) ? (GOP_INSIDE | GOP_ONEPASS) : GOP_INSIDE;
    g.ardef = a.srast;
    // In the shadow pass the outline takes the shadow's colours, unless its own spec is 2, in
    // which case it keeps its own definition.
    g.lrdef = a.lrast.spec == 2 ? a.lrast : a.srast;
    if ((r = shadow(&g, pf, a.shdir, a.shadx, a.shady)) < 0)
        return r;
    g.ardef = a.arast;
    g.lrdef = a.lrast;
    return pol_draw(&g);
}

namespace {

// The path of the drawn object whose words start at soff of block h and whose record is size bytes
// long: *words empty when an end word closes it inside its record, else its whole elements and an
// end word.
int32_t ended_path(int32_t h, uint32_t soff, uint32_t size, std::vector<int16_t>* words)
{
    words->clear();
    void* a = nullptr;
    uint32_t bytes = 0;
    int32_t r = emm_read(h, &a, &bytes);
    if (r < 0)
        return r;
    // soff points behind the record's VOH, so the header size is taken off before the record size
    // is added. The end never passes the block: a record reaching byte 520 of a 500-byte block is
    // cut at 500.
    const uint64_t end = std::min<uint64_t>(bytes, uint64_t{soff} - sizeof(VOH) + size);
    bool ended = false;
    // A start at or past the end leaves n at 0, and the copy is then a lone end word.
    const uint32_t n = soff < end ? vec_pathlen(static_cast<uint8_t*>(a) + soff, uint32_t(end - soff), &ended) : 0;
    if (!ended) {
        words->resize(n / 2 + 1);
        std::memcpy(words->data(), static_cast<uint8_t*>(a) + soff, n);
        words->back() = 15;
    }
    r = emm_eread(h);
    return r < 0 ? r : 0;
}

}  // namespace

// Walks the cached object boxes, skips what lies outside the clip, draws path objects through
// pol_draw and hands subobjects to draw_subf.
int32_t draw_vector(POPB* pp, FOIB* pf)
{
    uint32_t size = 0, off = 0;
    int32_t r = ogr_info(pf->hdat, &size, &off);
    if (r < 0)
        return r;
    if (size < 3)
        return PGO_NOCONTENT;
    // The per-object boxes come from the frame's box cache, built on first use.
    CLR all{};
    if ((r = ogr_obsize(nullptr, pf->hfrh, 0, -1, &all, OBS_BASE, nullptr)) < 0)
        return r;
    // Read only after the boxes have been built, since h.hcache has to lead to them.
    FRH h;
    if ((r = get(pf->hfrh, &h)) < 0)
        return r;
    static const uint8_t kBoxKey[12] = {1};
    int32_t hoca = 0;
    if ((r = cma_find(h.hcache, CMA_BYKEY, const_cast<uint8_t*>(kBoxKey), &hoca, nullptr)) < 0)
        return r;
    // The entries are copied out under protection and the loop works on the copy, so the cache
    // block is not held while objects are drawn.
    cma_protect(hoca);
    uint32_t bytes = 0;
    emm_size(hoca, &bytes);
    std::vector<VOPCACHE> boxes(bytes > sizeof(OCA) ? (bytes - sizeof(OCA)) / sizeof(VOPCACHE) : 0);
    r = boxes.empty() ? 0 : emm_get(hoca, sizeof(OCA), uint32_t(boxes.size() * sizeof(VOPCACHE)), boxes.data());
    cma_unprotect(hoca);
    if (r < 0)
        return r;
    const ORD* o = pp->pord;
    // The clip in base units relative to the page, the same terms as the object boxes, so the test
    // below needs no conversion for each object.
    const CLR win = {mca_m(pp->pclr->x - pp->rxoff, MEA_PIXEL, MEA_BASE, o->dpix, 0),
                     mca_m(pp->pclr->y - pp->ryoff, MEA_PIXEL, MEA_BASE, o->dpiy, 0),
                     mca_mu(pp->pclr->w, MEA_PIXEL, MEA_BASE, o->dpix, 0),
                     mca_mu(pp->pclr->h, MEA_PIXEL, MEA_BASE, o->dpiy, 0)};
    const bool nested = pp->sflags & POPB_NESTED;
    GOP g = frame_gop(pp, pf);
    g.hdat = pf->hdat;
    std::vector<int16_t> path;
    int32_t res = 0;
    for (VOPCACHE& e : boxes) {
        if (aborted(pp))
            return PGO_ABORTED;
        // The low byte of the flags is the object type.
        const uint8_t type = static_cast<uint8_t>(e.flags);
        if (type >= 0x20 || e.bbox.w == 0)
            continue;
        // box places the object and bb is the area it covers; only bb is tested against the clip.
        CLR box = e.bbox, bb = e.over;
        if (pf->xscale != kUnscaled) {
            box.x = mca_qmul(box.x, pf->xscale, kUnscaled);
            box.w = static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(box.w), pf->xscale, kUnscaled));
            bb.x = mca_qmul(bb.x, pf->xscale, kUnscaled);
            bb.w = static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(bb.w), pf->xscale, kUnscaled));
        }
        if (pf->yscale != kUnscaled) {
            box.y = mca_qmul(box.y, pf->yscale, kUnscaled);
            box.h = static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(box.h), pf->yscale, kUnscaled));
            bb.y = mca_qmul(bb.y, pf->yscale, kUnscaled);
            bb.h = static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(bb.h), pf->yscale, kUnscaled));
        }
        if (pf->tflag) {
            // The centre comes first, then the four corners of bb. box only has its centre moved
            // and keeps its size, because drawing applies the matrix itself, while bb becomes the
            // box around the turned corners.
            int32_t pts[10] = {box.x + static_cast<int32_t>(box.w / 2), box.y + static_cast<int32_t>(box.h / 2),
                               bb.x, bb.y, bb.x + static_cast<int32_t>(bb.w), bb.y,
                               bb.x, bb.y + static_cast<int32_t>(bb.h), bb.x + static_cast<int32_t>(bb.w),
                               bb.y + static_cast<int32_t>(bb.h)};
            mca_tmcalc(pts, 1, pf->tm, pf->cx, pf->cy, nullptr);
            mca_tmcalc(pts + 2, 4, pf->tm, pf->cx, pf->cy, &bb);
            box.x = pts[0] - static_cast<int32_t>(box.w / 2);
            box.y = pts[1] - static_cast<int32_t>(box.h / 2);
        }
        bb.x += pf->fr.x;
        bb.y += pf->fr.y;
        // A fresh copy each time, so that the intersection for one object cannot narrow the window
        // for the next.
        CLR w = win;
        if (!nested && !mca_inter(&bb, &w))
            continue;
        if (type < VO_SUBOBJECT) {
            VOH v;
            if ((r = emm_get(pf->hdat, off + e.offset, sizeof v, &v)) < 0)
                return r;
            g.fr = {pp->rxoff + px(pf->fr.x + box.x, o->dpix), pp->ryoff + px(pf->fr.y + box.y, o->dpiy), box.w,
                    box.h};
            g.lwidth = std::max(pf->f_minlwidth, static_cast<uint32_t>(mca_qmul(static_cast<int32_t>(e.lwidth),
                                                                                 pf->scalefac, kUnscaled)));
            g.soff = off + e.offset + sizeof(VOH);
            g.ardef = v.ardef;
            g.lrdef = v.lrdef;
            g.ldef = v.ldef;
            // A path drawn from the block would run on into the next record: one that its record
            // ends before an end word closes it is drawn from a copy that has one.
            if ((r = ended_path(pf->hdat, g.soff, v.nxtoff, &path)) < 0)
                return r;
            // Either the block or the copied words supply the path, never both. The copy lives in
            // path, which the next object overwrites, so pdat is good for this pol_draw only.
            g.hdat = path.empty() ? pf->hdat : 0;
            g.pdat = path.empty() ? nullptr : path.data();
            if ((r = pol_draw(&g)) < 0)
                return r;
        } else if (!nested) {
            GVOH v;
            if ((r = emm_get(pf->hdat, off + e.offset, sizeof v, &v)) < 0)
                return r;
            OGR og;
            if ((r = get(pf->hdat, &og)) < 0)
                return r;
            // An index beyond the group's list names no frame.
            if (v.visoff >= og.nsub)
                continue;
            int32_t hsub = 0;
            if ((r = dsm_lstsub(pf->hdat, v.visoff, &hsub)) < 0)
                return r;
            bool big;
            // A negative invoff is a minimum size in pixels, otherwise it is in base units. With
            // -8 the subobject is drawn only if it is at least 8 pixels both wide and high.
            // Negating in 64 bits also covers the smallest int32_t.
            if (v.invoff < 0) {
                const uint32_t min = static_cast<uint32_t>(-int64_t{v.invoff});
                big = pxu(box.w, o->dpix) >= min && pxu(box.h, o->dpiy) >= min;
            } else {
                big = box.w >= static_cast<uint32_t>(v.invoff) && box.h >= static_cast<uint32_t>(v.invoff);
            }
            if (!big)
                continue;
            res = draw_subf(pp, pf, hsub, pf->fr.x + box.x, pf->fr.y + box.y, box.w, box.h);
            if (res < 0 || res == PGO_ABORTED)
                return res;
        }
    }
    return aborted(pp) ? PGO_ABORTED : 0;
}

// Draws frame hsub fitted into the given box, given in page base units. Raster state, subframe
// mapping and POPB flags are changed on the way in and undone in reverse order of need on every
// path after the push.
int32_t draw_subf(POPB* pp, FOIB* pf, int32_t hsub, int32_t xpos, int32_t ypos, uint32_t width, uint32_t height)
{
    RASINFO blk{};
    int32_t r = ras_control(RAS_PUSH, &blk);
    if (r < 0)
        return r;
    FOIB f = *pf;
    f.hfrh = hsub;
    const uint32_t orient = pp->pord->flags & 7, cflags = pp->cflags, vflags = pp->vflags;
    const uint16_t sflags = pp->sflags;
    // The page orientation is taken out here because pf->tm, built with it, is handed to
    // ploc_sfpush; applying it again would turn the subframe twice.
    pp->pord->flags &= ~7u;
    // With no cache bits set, ploc_dframe draws the subframe and its members directly.
    pp->cflags = 0;
    pp->vflags = (pp->vflags | 0x20FF) & VIS_MEMBERS;
    pp->sflags &= 0xFFEA;
    // Zeroed so that src below has defined values even when the read fails.
    FRH h{};
    r = get(hsub, &h);
    const CLR src = {h.xpos, h.ypos, h.width, h.height}, dst = {xpos, ypos, width, height};
    if (r >= 0)
        r = ploc_sfpush(&src, &dst, pf->tm);
    if (r >= 0) {
        r = ploc_covered(pp, pf, hsub, &f.over);
        if (r >= 0)
            r = ploc_frinfo(pp, &f);
        // An empty pixel box, as a flat matrix leaves, means there is nothing to draw.
        if (r >= 0 && f.rfr.w && f.rfr.h)
            r = ploc_dframe(pp, &f);
        // Reached only after a successful push, whatever the drawing returned. A failure here on
        // top of an earlier one is reported as DSM_ECLEANUP.
        const int32_t rp = ploc_sfpop();
        if (rp < 0)
            r = r < 0 ? DSM_ECLEANUP : rp;
    }
    pp->pord->flags |= orient;
    pp->cflags = cflags;
    pp->vflags = vflags;
    pp->sflags = sflags;
    const int32_t rp = ras_control(RAS_POP);
    if (rp < 0)
        r = r < 0 ? DSM_ECLEANUP : rp;
    return r;
}

// Works out two boxes, the frame's area and the picture's own, which may be larger or shifted, and
// gives pic_output both.
int32_t draw_picture(POPB* pp, FOIB* pf)
{
    BMH b;
    int32_t r = get(pf->hdat, &b);
    if (r < 0)
        return r;
    if (b.nparts == 0)
        return PGO_NOCONTENT;
    CLR fr = pf->fr, p = pf->fr;
    if (b.hd.sstat & 0x80) {
        p.x = b.xpos;
        p.y = b.ypos;
        // Here xpos and ypos name the picture point that sits on the frame's centre. For a frame
        // 200 wide cx is -100, so xpos 30 starts the picture at 70 from the frame's left edge.
        if (b.hd.sstat & 0x40) {
            p.x = -b.xpos - pf->cx;
            p.y = -b.ypos - pf->cy;
        }
        p.x += pf->fr.x;
        p.y += pf->fr.y;
        p.w = b.magx;
        p.h = b.magy;
    }
    const uint16_t mf = mca_mirflags(pf->tm);
    const int64_t mx = int64_t{pf->fr.x} - pf->cx, my = int64_t{pf->fr.y} - pf->cy;
    // Quarter turn about the centre: a 40 by 20 box whose corner is at (-20, -10) from it becomes
    // 20 by 40 at (-10, -20).
    auto quarter = [&](CLR& c) {
        const int64_t dx = c.x - mx, dy = c.y - my;
        std::swap(c.w, c.h);
        c.x = static_cast<int32_t>(mx + dy);
        c.y = static_cast<int32_t>(my + dx);
    };
    // The quarter turn has to precede the mirroring, which uses the exchanged width and height.
    // With the centre at 100, a picture at 20 of width 30 is mirrored to 150.
    if (mf & 1) {
        quarter(fr);
        quarter(p);
    }
    if (mf & 2)
        p.x = static_cast<int32_t>(2 * mx - p.x - p.w);
    if (mf & 4)
        p.y = static_cast<int32_t>(2 * my - p.y - p.h);
    const ORD* o = pp->pord;
    auto topx = [&](CLR c) {
        return CLR{pp->rxoff + px(c.x, o->dpix), pp->ryoff + px(c.y, o->dpiy), pxu(c.w, o->dpix), pxu(c.h, o->dpiy)};
    };
    CLR rr = topx(fr), rp = topx(p);
    CLR clip = *pp->pclr;
    // Cuts rr down to the visible part for use as the clip. rp stays whole, so the picture keeps
    // its scale when only a piece of it shows.
    if (!mca_inter(&clip, &rr))
        return 0;
    PICOUT po{};
    po.hpic = pf->hfrh;
    po.rxoff = pp->rxoff;
    po.ryoff = pp->ryoff;
    po.pord = pp->pord;
    po.pclr = &rr;
    po.ppro = &rp;
    po.wrmode = pf->wrmode;
    std::memcpy(po.tm, pf->tm, sizeof po.tm);
    r = pic_output(&po);
    // A missing decompressing module or an unhandled colour system leaves the rest of the page drawn.
    return r == -44 || r == -45 ? 0 : r;
}

int32_t draw_rirorozo(POPB* pp, FOIB* pf)
{
    UIF u;
    int32_t r = get(pf->hdat, &u);
    if (r < 0)
        return r;
    if (u.handler == 0)
        return PGO_NOCONTENT;
    MXFP_UN_REDRAW blk{pp, pf->hfrh, pf->hdat, pf->fr, pf->rfr.x + static_cast<int32_t>(pf->rfr.w / 2),
                       pf->rfr.y + static_cast<int32_t>(pf->rfr.h / 2), pf->wrmode,
                       {pf->tm[0], pf->tm[1], pf->tm[2], pf->tm[3]}, pf->xscale, pf->yscale};
    // Module-frame owners have no extended id; a module with one reads another block at xfunc 1,
    // so it counts as not loaded.
    int32_t at = -1, id = 0;
    // Steps through the loaded modules until the handler turns up or the list ends with 0. If it
    // is not there, the frame is left blank and the page goes on.
    while ((id = evn_mfind(0, &at)) != 0 && id != u.handler) {
    }
    if (id == 0)
        return 0;
    r = xmd_xfunc(u.handler, XFN_UN_REDRAW, &blk);
    return r == XMD_ENOTLOADED ? 0 : r;
}

// Draws members frcnt up to but not including frend in list order, so later ones lie over earlier
// ones. Errors leave the loop by break, not by return, so that the flags and raster state are
// still restored.
int32_t draw_group2(POPB* pp, FOIB* pf, uint32_t frcnt, uint32_t frend)
{
    RASINFO blk{};
    int32_t r = ras_control(RAS_PUSH, &blk);
    if (r < 0)
        return r;
    FOIB f = *pf;
    const uint32_t vflags = pp->vflags;
    const uint16_t sflags = pp->sflags;
    pp->vflags &= VIS_MEMBERS;
    pp->sflags &= 0xFFEA;
    int32_t last = 0;
    for (uint32_t i = frcnt; i < frend && r >= 0 && last != PGO_ABORTED; ++i) {
        int32_t h = 0;
        if ((r = dsm_lstsub(pf->hfrh, i, &h)) < 0)
            break;
        GSH g;
        if ((r = get(h, &g)) < 0)
            break;
        if (g.type != RK_FRH)
            continue;
        if ((r = ploc_covered(pp, pf, h, &f.over)) < 0)
            break;
        // ploc_covered gives page-relative pixels, so the target offset is added before comparing
        // with the clip. Members wholly outside are passed over without the cost of ploc_frinfo,
        // but not in nested drawing.
        CLR c = f.over;
        c.x += pp->rxoff;
        c.y += pp->ryoff;
        CLR clip = *pp->pclr;
        if (!(pp->sflags & POPB_NESTED) && !mca_inter(&c, &clip))
            continue;
        f.hfrh = h;
        if ((r = ploc_frinfo(pp, &f)) < 0)
            break;
        // An error ends the loop through r, an abort through last; PGO_NOCONTENT has already
        // become 0.
        last = ploc_dframe(pp, &f);
        if (last < 0)
            r = last;
    }
    pp->vflags = vflags;
    pp->sflags = sflags;
    const int32_t rp = ras_control(RAS_POP);
    if (rp < 0)
        return r < 0 ? DSM_ECLEANUP : rp;
    return r < 0 ? r : settle(last);
}

int32_t draw_group(POPB* pp, FOIB* pf)
{
    uint32_t n = 0;
    const int32_t r = dsm_lstnum(pf->hfrh, &n);
    return r < 0 ? r : draw_group2(pp, pf, 0, n);
}

// Draws the master page named by the page's header by running pgo_draw on the same POPB with the
// page handle exchanged for a while.
int32_t draw_master(POPB* pp, FOIB* pf)
{
    const uint32_t vflags = pp->vflags;
    pp->vflags &= VIS_MEMBERS;
    PGH pg;
    int32_t r = get(pf->hmpgh, &pg);
    // Without a master handle, or with bit 0x40 clear, nothing is drawn and the result is 0.
    if (r >= 0 && pg.hmpg && (pg.hd.sstat & 0x40)) {
        // resvd2 may hold the one frame asked for: the master's frames are drawn in between.
        const int32_t hpgh = pp->hpgh, one = pp->resvd2;
        CLR* pclr = pp->pclr;
        pp->hpgh = pg.hmpg;
        if (pp->pmclr && !(pp->sflags & POPB_NESTED))
            pp->pclr = pp->pmclr;
        pp->sflags |= POPB_MASTER;
        pp->resvd2 = pf->hmpgh;
        r = pgo_draw(pp);
        // Put back whether or not pgo_draw succeeded, since the frames that follow on the page use
        // the same POPB.
        pp->hpgh = hpgh;
        pp->pclr = pclr;
        pp->resvd2 = one;
        pp->sflags &= ~POPB_MASTER;
    }
    pp->vflags = vflags;
    return r;
}
