// The rubber band: an XOR figure in a document window that follows the mouse while a box is
// moved or resized or a new shape is drawn, clamped to the work area and to the caller's limits,
// keeping proportions on request, taking polygon and arc points by click, snapped at its start
// and at its end. One band at a time in the whole program; while it is on the screen the input
// that could disturb it is swallowed.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "interact/bandint.h"
#include "vxk/events.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

namespace {

constexpr int32_t kCleanup = -16;
constexpr int32_t kBadArg = -20;
constexpr uint32_t kUnlimited = 0xFFFFFFFF;
constexpr uint32_t kSnapBits = 0x0180000F;
constexpr int16_t kLocked[] = {EV_PAGE, EV_KEY, EV_MENU, EV_MODCHG, EV_SUBCHG, EV_MBOX};

// A rectangle with signed sizes.
struct REC {
    int32_t x, y, w, h;
};

// The active band.
struct FDP {
    vxk_band::View view;
    CLR clip{};
    REC fro{};   // the starting box: anchor corner and absolute size
    REC frr{};   // the band in raster pixels
    REC frm{};   // the band in unit smidx
    CLR max{};   // the mouse limits in window pixels
    double rel = 1.0;
    int32_t oldmx = -1, oldmy = -1;
    int32_t mxoff = 0, myoff = 0;
    uint32_t phase = 0, phend = 0;
    int32_t tmpr[4] = {};  // arcs: radii, then the start ray's point on the ellipse (from the centre)
    int32_t tmpm[4] = {};  // the same in unit smidx; polylines: the points' bounding box
    int16_t arcdir = 0;
};

FDP fdp;
int16_t fdraw_flg = 0;

bool polyline(int16_t type) { return type == FED_POLYGON || type == FED_TRACE || type == FED_POLYLINE || type == FED_TRACEPOLY; }
bool closed(int16_t type) { return type == FED_POLYGON || type == FED_TRACEPOLY; }
bool arc(int16_t type) { return type == FED_ARC || type == FED_ARC2; }

uint32_t xres() { return fdp.view.pord ? fdp.view.pord->dpix : 0; }
uint32_t yres() { return fdp.view.pord ? fdp.view.pord->dpiy : 0; }
int32_t ux(int32_t px, const FDED* f) { return vxk_band::to_unit(px, f->smidx, xres()); }
int32_t uy(int32_t px, const FDED* f) { return vxk_band::to_unit(px, f->smidx, yres()); }
int32_t pxx(int32_t v, const FDED* f) { return vxk_band::to_pixels(v, f->smidx, xres()); }
int32_t pxy(int32_t v, const FDED* f) { return vxk_band::to_pixels(v, f->smidx, yres()); }

// The end of a band that starts at s with size w: its last unit inside.
int32_t end_of(int32_t s, int32_t w) { return w > 0 ? s + w - 1 : w < 0 ? s + w + 1 : s; }
// The size that puts the end of a band starting at s on e.
int32_t size_to(int32_t s, int32_t e) { return e >= s ? e - s + 1 : e - s - 1; }

REC normalised(REC r)
{
    if (r.w < 0) {
        r.x += r.w + 1;
        r.w = -r.w;
    }
    if (r.h < 0) {
        r.y += r.h + 1;
        r.h = -r.h;
    }
    return r;
}

// ---- the point list ----

int32_t list_points(int32_t h, std::vector<int32_t>* pts)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0)
        return r;
    pts->assign(size / 4 & ~1u, 0);
    return pts->empty() ? 0 : emm_get(h, 0, uint32_t(pts->size() * 4), pts->data());
}

int32_t list_add(int32_t h, int32_t x, int32_t y)
{
    uint32_t size = 0;
    int32_t r = emm_size(h, &size);
    if (r < 0 || (r = emm_resz(h, size + 8, nullptr)) < 0)
        return r;
    const int32_t p[2] = {x, y};
    return emm_put(h, size, 8, p);
}

void free_list(FDED* f)
{
    if (f->hxylst)
        emm_rel(f->hxylst);
    f->hxylst = 0;
}

// ---- the window ----

int32_t describe(FDED* f)
{
    // The window raster is described afresh; a device context lent to it for this step stays.
    const bool own = fdp.view.pord == &fdp.view.tord;
    const ORDSYS lent = fdp.view.tord._sys;
    int32_t r = vxk_band::describe(*f, &fdp.view);
    if (r < 0)
        return r;
    if (own && fdp.view.pord == &fdp.view.tord && !fdp.view.tord._sys.hdc)
        fdp.view.tord._sys = lent;
    const vxk_band::View& v = fdp.view;
    fdp.clip = f->pclr ? *f->pclr : v.wid.wsize;
    fdp.frr = REC{pxx(fdp.frm.x, f), pxy(fdp.frm.y, f), pxx(fdp.frm.w, f), pxy(fdp.frm.h, f)};
    fdp.max = CLR{v.bxr + pxx(f->max.x, f), v.byr + pxy(f->max.y, f),
                  uint32_t(pxx(int32_t(f->max.w), f)), uint32_t(pxy(int32_t(f->max.h), f))};
    if (arc(f->type)) {
        fdp.tmpr[0] = pxx(fdp.tmpm[0], f);
        fdp.tmpr[1] = pxy(fdp.tmpm[1], f);
        fdp.tmpr[2] = pxx(fdp.tmpm[2], f);
        fdp.tmpr[3] = pxy(fdp.tmpm[3], f);
    }
    return 0;
}

// ---- drawing ----

void xline(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    usi_line(fdp.view.pord, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, x1, y1, x2, y2);
}

void xframe(REC r)
{
    r = normalised(r);
    usi_frame(fdp.view.pord, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, r.x, r.y, r.w, r.h);
}

// The angle of a ray from the centre of an ellipse with radii rx, ry, in 1/100 degree
// anticlockwise from the right (a ray to the right gives 36000), and where it meets the ellipse.
uint16_t ray_angle(double dx, double dy, int32_t rx, int32_t ry, int32_t* ex, int32_t* ey)
{
    *ex = *ey = 0;
    if (rx == 0 && ry == 0)
        return 0;
    // Stretch the shorter radius to the longer one, so that the ellipse becomes a circle.
    if (rx <= ry && rx > 0)
        dx = dx * ry / rx;
    else if (rx > ry && ry > 0)
        dy = dy * rx / ry;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len == 0)
        return 0;
    const double c = std::clamp(dx / len, -1.0, 1.0);
    const double a = std::asin(c) * 180.0 / std::numbers::pi;
    const double angle = dy < 0 ? 90.0 - a : 270.0 + a;
    *ex = int32_t(std::lround(rx * c));
    const double s = ry * std::sqrt(std::max(0.0, 1.0 - c * c));
    *ey = int32_t(std::lround(dy < 0 ? -s : s));
    return uint16_t(std::lround(angle * 100.0));
}

// Decides the direction of the arc at the first end angle that differs from the start angle.
void decide_arc(const FDED* f)
{
    if (fdp.arcdir != 0 || f->eang == f->sang)
        return;
    const int32_t d = int32_t(f->eang) - int32_t(f->sang);
    fdp.arcdir = (d > 0 && d < 18001) || d <= -18001 ? -1 : 1;
}

void draw_arc(FDED* f)
{
    const int32_t cx = fdp.view.bxr + fdp.frr.x, cy = fdp.view.byr + fdp.frr.y;
    ORD* o = fdp.view.pord;
    if (fdp.phase == 0) {
        const int32_t rx = std::abs(fdp.frr.w), ry = std::abs(fdp.frr.h);
        usi_ellipse(o, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, cx, cy, rx, ry);
        xframe(REC{cx - rx, cy - ry, 2 * rx, 2 * ry});
        return;
    }
    const int32_t rx = fdp.tmpr[0], ry = fdp.tmpr[1];
    // The mouse is the band's end.
    const int32_t mx = end_of(fdp.frr.x, fdp.frr.w), my = end_of(fdp.frr.y, fdp.frr.h);
    int32_t ex = 0, ey = 0;
    const uint16_t angle = ray_angle(mx - fdp.frr.x, my - fdp.frr.y, rx, ry, &ex, &ey);
    if (fdp.phase == 1) {
        f->sang = angle;
        fdp.tmpr[2] = ex;
        fdp.tmpr[3] = ey;
        usi_ellipse(o, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, cx, cy, rx, ry);
        xline(cx, cy, cx + ex, cy + ey);
        return;
    }
    f->eang = angle;
    decide_arc(f);
    xline(cx, cy, cx + fdp.tmpr[2], cy + fdp.tmpr[3]);
    xline(cx, cy, cx + ex, cy + ey);
    if (fdp.arcdir == -1)
        usi_arc(o, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_FULL, cx, cy, rx, ry, f->sang, f->eang);
    else if (fdp.arcdir == 1)
        usi_arc(o, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_FULL, cx, cy, rx, ry, f->eang, f->sang);
}

// Draws the band, and erases it drawn again. full: a polyline's fixed segments too.
void draw(FDED* f, bool full)
{
    const int32_t bx = fdp.view.bxr, by = fdp.view.byr;
    REC w{bx + fdp.frr.x, by + fdp.frr.y, fdp.frr.w, fdp.frr.h};
    usi_mhide();
    switch (f->type) {
    case FED_RECT: xframe(w); break;
    case FED_RRECT: {
        const REC n = normalised(w);
        usi_rframe(fdp.view.pord, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, n.x, n.y, n.w, n.h);
        break;
    }
    case FED_ELLIPSE: {
        const REC n = normalised(w);
        usi_ellipse(fdp.view.pord, &fdp.clip, USI_WM_XOR, USI_BLACK, USI_DOTTED, n.x + n.w / 2, n.y + n.h / 2,
                    n.w / 2, n.h / 2);
        xframe(n);
        break;
    }
    case FED_ARC:
    case FED_ARC2: draw_arc(f); break;
    default:
        if (f->type != FED_LINE && !polyline(f->type))
            break;
        if (full && polyline(f->type) && f->hxylst) {
            // Segment by segment, as each was drawn while it followed the mouse.
            std::vector<int32_t> pts;
            if (list_points(f->hxylst, &pts) == 0) {
                for (size_t i = 2; i + 1 < pts.size(); i += 2)
                    xline(bx + pxx(pts[i - 2], f), by + pxy(pts[i - 1], f), bx + pxx(pts[i], f), by + pxy(pts[i + 1], f));
            }
        }
        xline(w.x, w.y, bx + pxx(end_of(fdp.frm.x, fdp.frm.w), f), by + pxy(end_of(fdp.frm.y, fdp.frm.h), f));
        break;
    }
    usi_mshow(1);
}

// ---- snapping ----

// Snaps the band's box onto the targets of the edited page: at the start its position, at the
// end the whole box. Only for a band of the frame editor with snapping asked for.
int32_t snap(FDED* f, bool final)
{
    const uint32_t bits = set_mmpb()->flags & kSnapBits;
    if (!bits || !(f->flags & FED_SNAP) || !f->resvd)
        return 0;
    const GFEPB* g = static_cast<const GFEPB*>(f->resvd);
    auto base = [&](int32_t v, uint32_t res) { return vxk_band::convert(v, f->smidx, MEA_BASE, res); };
    auto back = [&](int32_t v, uint32_t res) { return vxk_band::convert(v, MEA_BASE, f->smidx, res); };
    SFPB s{};
    s.frx = base(fdp.frm.x, xres());
    s.fry = base(fdp.frm.y, yres());
    s.frw = uint32_t(std::max(0, base(fdp.frm.w, xres())));
    s.frh = uint32_t(std::max(0, base(fdp.frm.h, yres())));
    PINFO pi{};
    if (g->parent && pgm_pinfo(g->parent, 0, &pi) == 0 && pi.hlplo) {
        PLO plo{};
        if (emm_get(pi.hlplo, 0, sizeof plo, &plo) == 0 && plo.hd.type == RK_PLO) {
            s.frsxoff = plo.frsxoff;
            s.frsyoff = plo.frsyoff;
        }
    }
    s.hfrh = final && g->edidx >= 0 ? g->edidx : 0;
    s.flags = bits;
    s.dir = uint16_t(f->dir & FED_EDGES);
    if (s.dir && (f->dir & FED_KEEPPROP))
        s.dir |= FED_KEEPPROP;
    s.fmask = 0x7F7F;
    s.sstate = 2;
    s.hspgh = g->parent;
    const int32_t r = fre_snap(&s);
    if (r == FRE_NOSNAP)
        return 0;
    if (r < 0)
        return r;
    fdp.frm.x = back(s.frx, xres());
    fdp.frm.y = back(s.fry, yres());
    if (final) {
        fdp.frm.w = back(int32_t(s.frw), xres());
        fdp.frm.h = back(int32_t(s.frh), yres());
    }
    return 0;
}

// ---- the input lock ----

int32_t unlock()
{
    fdraw_flg = 0;
    int32_t r = 0;
    for (int16_t t : kLocked) {
        if (evn_redirect(0, t, 0) < 0)
            r = kCleanup;
    }
    evn_asc(-1);
    return r;
}

int32_t lock()
{
    for (size_t i = 0; i < std::size(kLocked); ++i) {
        if (evn_redirect(0, kLocked[i], 1) < 0) {
            while (i-- > 0)
                evn_redirect(0, kLocked[i], 0);
            return kCleanup;
        }
    }
    fdraw_flg = 1;
    evn_asc(1);
    return 0;
}

// ---- the modes ----

int32_t add_point(FDED* f, int16_t clicks);

// The band follows the mouse to (mx, my); erase: the band drawn so far is erased first.
int32_t move(FDED* f, int32_t mx, int32_t my, bool erase)
{
    const CLR& work = fdp.view.wid.wsize;
    mx = std::clamp<int32_t>(mx, work.x, work.x + int32_t(std::max(work.w, 1u)) - 1);
    my = std::clamp<int32_t>(my, work.y, work.y + int32_t(std::max(work.h, 1u)) - 1);
    if (fdp.max.w)
        mx = std::clamp<int32_t>(mx, fdp.max.x, fdp.max.x + int32_t(fdp.max.w) - 1);
    if (fdp.max.h)
        my = std::clamp<int32_t>(my, fdp.max.y, fdp.max.y + int32_t(fdp.max.h) - 1);
    if (mx == fdp.oldmx && my == fdp.oldmy)
        return FRE_UNCHANGED;
    if (erase)
        draw(f, false);
    fdp.oldmx = mx;
    fdp.oldmy = my;
    const int32_t rx = mx - fdp.view.bxr - (fdp.fro.w ? fdp.mxoff : 0);
    const int32_t ry = my - fdp.view.byr - (fdp.fro.h ? fdp.myoff : 0);
    REC& p = fdp.frr;
    REC& m = fdp.frm;
    const uint16_t dir = f->dir;
    if (!(dir & FED_EDGES)) {
        p.x = rx;
        p.y = ry;
        m.x = ux(rx, f);
        m.y = uy(ry, f);
    } else {
        // The mouse pixel lies inside the band; an edge that stays keeps the band on its side.
        auto span = [](int32_t v, uint16_t edges, uint16_t low, uint16_t high) {
            v = v >= 0 ? v + 1 : v - 1;
            if ((edges & (low | high)) == high)
                v = std::max(v, 1);
            else if ((edges & (low | high)) == low)
                v = std::min(v, -1);
            return v;
        };
        if (dir & (FED_LEFT | FED_RIGHT))
            p.w = span(rx - p.x, dir, FED_LEFT, FED_RIGHT);
        if (dir & (FED_TOP | FED_BOTTOM))
            p.h = span(ry - p.y, dir, FED_TOP, FED_BOTTOM);
        if (dir & FED_KEEPPROP) {
            int32_t w = ux(p.w, f), h = uy(p.h, f);
            const int64_t aw = std::abs(int64_t(w)), ah = std::abs(int64_t(h));
            int64_t nw = aw, nh = ah;
            if (fdp.fro.w == 0 || fdp.fro.h == 0) {
                nw = nh = std::min(aw, ah);
            } else if (double(aw) >= fdp.rel * double(ah)) {
                nw = std::llround(double(ah) * fdp.fro.w / fdp.fro.h);
            } else {
                nh = std::llround(double(aw) * fdp.fro.h / fdp.fro.w);
            }
            w = int32_t(w < 0 ? -nw : nw);
            h = int32_t(h < 0 ? -nh : nh);
            const int32_t sw = p.w, sh = p.h;
            p.w = pxx(w, f);
            p.h = pxy(h, f);
            // A long thin box kept in proportion can round a side to nothing: one pixel is the
            // least, on the side the mouse dragged it.
            if (p.w == 0) {
                p.w = sw < 0 ? -1 : 1;
                w = ux(p.w, f);
            }
            if (p.h == 0) {
                p.h = sh < 0 ? -1 : 1;
                h = uy(p.h, f);
            }
            m.w = w;
            m.h = h;
        } else {
            if (dir & (FED_LEFT | FED_RIGHT))
                m.w = ux(p.w, f);
            if (dir & (FED_TOP | FED_BOTTOM))
                m.h = uy(p.h, f);
        }
    }
    draw(f, false);
    if (f->type == FED_TRACE || f->type == FED_TRACEPOLY)
        return add_point(f, 1);
    return 0;
}

int32_t add_point(FDED* f, int16_t clicks)
{
    if (fdp.phase >= fdp.phend)
        return FRE_COMPLETE;
    int32_t r;
    if (polyline(f->type)) {
        ++fdp.phase;
        REC& m = fdp.frm;
        int32_t ex = end_of(m.x, m.w), ey = end_of(m.y, m.h);
        bool done = false;
        if (closed(f->type) && fdp.phase >= 2) {
            int32_t first[2] = {};
            if ((r = emm_get(f->hxylst, 0, 8, first)) < 0)
                return r;
            const MEASURE bm = mca_basem();
            // 1.2 millimetres in base units (a base unit is mul/div millimetres).
            const int64_t near = bm.mul > 0 ? int64_t(bm.div) * 12 / (int64_t(bm.mul) * 10) : 0;
            if (std::abs(int64_t(ex) - first[0]) < near && std::abs(int64_t(ey) - first[1]) < near) {
                draw(f, false);
                ex = first[0];
                ey = first[1];
                m.w = size_to(m.x, ex);
                m.h = size_to(m.y, ey);
                fdp.frr.w = pxx(m.w, f);
                fdp.frr.h = pxy(m.h, f);
                draw(f, false);
                done = true;
            }
        }
        if ((r = list_add(f->hxylst, ex, ey)) < 0)
            return r;
        m = REC{ex, ey, 0, 0};
        fdp.tmpm[0] = std::min(fdp.tmpm[0], ex);
        fdp.tmpm[1] = std::min(fdp.tmpm[1], ey);
        fdp.tmpm[2] = std::max(fdp.tmpm[2], ex);
        fdp.tmpm[3] = std::max(fdp.tmpm[3], ey);
        if ((r = describe(f)) < 0)
            return r;
        return done || clicks >= 2 ? FRE_COMPLETE : 0;
    }
    if (arc(f->type)) {
        draw(f, false);
        if (++fdp.phase == 1) {
            fdp.tmpm[0] = std::abs(fdp.frm.w);
            fdp.tmpm[1] = std::abs(fdp.frm.h);
        } else {
            fdp.tmpm[2] = ux(fdp.tmpr[2], f);
            fdp.tmpm[3] = uy(fdp.tmpr[3], f);
            fdp.arcdir = 0;
        }
        if ((r = describe(f)) < 0)
            return r;
        draw(f, true);
    }
    return 0;
}

int32_t start(FDED* f, int32_t mx, int32_t my, vxk_band::LentDC& dc)
{
    const FDED& in = *f;
    const int32_t w = int32_t(in.fr.w), h = int32_t(in.fr.h);
    fdp = FDP{};
    fdp.rel = w == 0 || h == 0 ? 1.0 : double(std::abs(int64_t(w))) / double(std::abs(int64_t(h)));
    fdp.frm = REC{in.fr.x, in.fr.y, w, h};
    int32_t r = snap(f, false);
    if (r < 0)
        return r;
    f->hxylst = 0;
    REC& m = fdp.frm;
    if (polyline(f->type)) {
        fdp.phend = kUnlimited;
        if ((r = emm_alloc(0, 0, &f->hxylst, nullptr)) < 0 || (r = list_add(f->hxylst, m.x, m.y)) < 0)
            return r;
        fdp.tmpm[0] = fdp.tmpm[2] = m.x;
        fdp.tmpm[1] = fdp.tmpm[3] = m.y;
    } else if (arc(f->type)) {
        fdp.phend = 2;
    }
    // The anchor is the corner that stays; the size grows from it towards the mouse.
    if ((f->dir & (FED_LEFT | FED_RIGHT)) == FED_LEFT) {
        m.x += m.w - 1;
        m.w = -m.w;
    }
    if ((f->dir & (FED_TOP | FED_BOTTOM)) == FED_TOP) {
        m.y += m.h - 1;
        m.h = -m.h;
    }
    fdp.fro = REC{m.x, m.y, std::abs(m.w), std::abs(m.h)};
    if ((r = describe(f)) < 0 || (r = dc.cover(fdp.view.pord, f->hwind)) < 0)
        return r;
    int32_t gx = fdp.view.bxr + fdp.frr.x, gy = fdp.view.byr + fdp.frr.y;
    if (f->dir & FED_EDGES) {
        gx += fdp.frr.w < 0 ? fdp.frr.w + 1 : fdp.frr.w - 1;
        gy += fdp.frr.h < 0 ? fdp.frr.h + 1 : fdp.frr.h - 1;
    }
    fdp.mxoff = mx - gx;
    fdp.myoff = my - gy;
    if ((r = move(f, mx, my, false)) < 0)
        return r;
    if ((r = lock()) < 0) {
        draw(f, true);
        return r;
    }
    return 0;
}

int32_t finish(FDED* f)
{
    draw(f, true);
    REC& m = fdp.frm;
    if (arc(f->type)) {
        m.w = fdp.tmpm[0];
        m.h = fdp.tmpm[1];
        if (fdp.arcdir == 1)
            std::swap(f->sang, f->eang);
    }
    if (polyline(f->type) && f->hxylst) {
        std::vector<int32_t> pts;
        int32_t r = list_points(f->hxylst, &pts);
        if (r < 0)
            return r;
        const size_t n = pts.size();
        if (closed(f->type) && n >= 4 && (pts[n - 2] != pts[0] || pts[n - 1] != pts[1]) &&
            (r = list_add(f->hxylst, pts[0], pts[1])) < 0)
            return r;
        int32_t x0 = pts[0], y0 = pts[1], x1 = x0, y1 = y0;
        for (size_t i = 2; i + 1 < n; i += 2) {
            x0 = std::min(x0, pts[i]);
            x1 = std::max(x1, pts[i]);
            y0 = std::min(y0, pts[i + 1]);
            y1 = std::max(y1, pts[i + 1]);
        }
        m = REC{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    f->mirror = 0;
    if (m.w < 0)
        f->mirror |= FED_MIRRORX;
    if (m.h < 0)
        f->mirror |= FED_MIRRORY;
    m = normalised(m);
    snap(f, true);  // a box that cannot be snapped stays as it was drawn
    const uint32_t rx = xres(), ry = yres();
    f->fr = CLR{vxk_band::convert(m.x, f->smidx, f->dmidx, rx), vxk_band::convert(m.y, f->smidx, f->dmidx, ry),
                uint32_t(vxk_band::convert(m.w, f->smidx, f->dmidx, rx)),
                uint32_t(vxk_band::convert(m.h, f->smidx, f->dmidx, ry))};
    return 0;
}

void tracked_box(FDED* f)
{
    f->fr = CLR{fdp.frm.x, fdp.frm.y, uint32_t(fdp.frm.w), uint32_t(fdp.frm.h)};
}

// The band ends: the input is free again; without keep the point list goes too.
int32_t end_band(FDED* f, bool keep, int32_t r)
{
    const int32_t u = unlock();
    if (!keep)
        free_list(f);
    return r < 0 ? r : u;
}

}  // namespace

namespace vxk_band {

int32_t describe(const FDED& f, View* v)
{
    int32_t r;
    if (!f.pord) {
        int32_t hdoc = 0;
        if ((r = pgm_hi(f.hwind, &hdoc, nullptr)) < 0 || (r = pgm_ord(hdoc, &v->tord, &v->wid)) < 0)
            return r;
        v->pord = &v->tord;
    } else {
        if ((r = wim_get(f.hwind, &v->wid)) < 0)
            return r;
        v->pord = f.pord;
    }
    v->bxr = v->wid.cox + v->wid.rxoff;
    v->byr = v->wid.coy + v->wid.ryoff;
    return 0;
}

int32_t to_unit(int32_t px, int16_t unit, uint32_t res)
{
    if (unit == MEA_PIXEL)
        return px;
    const int32_t b = mca_m(px, MEA_PIXEL, MEA_BASE, res, 0);
    return unit == MEA_BASE ? b : mca_m(b, MEA_BASE, unit, 0, 0);
}

int32_t to_pixels(int32_t v, int16_t unit, uint32_t res)
{
    if (unit == MEA_PIXEL)
        return v;
    if (unit != MEA_BASE)
        v = mca_m(v, unit, MEA_BASE, 0, 0);
    return mca_m(v, MEA_BASE, MEA_PIXEL, 0, res);
}

int32_t convert(int32_t v, int16_t from, int16_t to, uint32_t res)
{
    if (from == to)
        return v;
    if (from == MEA_PIXEL)
        return to_unit(v, to, res);
    if (to == MEA_PIXEL)
        return to_pixels(v, from, res);
    const int32_t b = from == MEA_BASE ? v : mca_m(v, from, MEA_BASE, 0, 0);
    return to == MEA_BASE ? b : mca_m(b, MEA_BASE, to, 0, 0);
}

int32_t LentDC::cover(ORD* pord, HWND wh)
{
    if (!pord || (pord->_sys.hdc && pord->_sys.hdc != dc_))
        return 0;
    if (!dc_) {
        if (!wh || !IsWindow(wh)) {
            wh = nullptr;
            if (pgm_wi(0, &wh, nullptr) < 0 || !wh)
                return WIM_EHANDLE;
        }
        dc_ = GetDC(wh);
        if (!dc_)
            return WIM_EHANDLE;
        wh_ = wh;
        SetGraphicsMode(dc_, GM_ADVANCED);
        oldpal_ = SelectPalette(dc_, usi_ghpal(), FALSE);
        RealizePalette(dc_);
    }
    if (ord_ && ord_ != pord && ord_->_sys.hdc == dc_)
        ord_->_sys = ORDSYS{};
    pord->_sys.hdc = dc_;
    pord->_sys.hwnd = wh_;
    ord_ = pord;
    return 0;
}

void LentDC::release()
{
    if (ord_ && ord_->_sys.hdc == dc_)
        ord_->_sys = ORDSYS{};
    if (dc_) {
        SelectPalette(dc_, oldpal_, FALSE);
        ReleaseDC(wh_, dc_);
    }
    wh_ = nullptr;
    dc_ = nullptr;
    oldpal_ = nullptr;
    ord_ = nullptr;
}

}  // namespace vxk_band

int32_t fre_draw(int16_t mode, int16_t m_x, int16_t m_y, FDED* pp)
{
    if (!pp || mode < FED_START || mode > FED_POINT)
        return kBadArg;
    if (mode == FED_START) {
        // One band at a time: the description and the lock are the program's.
        if (fdraw_flg)
            return kBadArg;
        vxk_band::LentDC dc;
        const int32_t r = start(pp, m_x, m_y, dc);
        if (r < 0) {
            free_list(pp);
            return r;
        }
        tracked_box(pp);
        return 0;
    }
    if (!fdraw_flg)
        return mode == FED_REDRAW || mode == FED_ABORT ? 0 : kBadArg;
    vxk_band::LentDC dc;
    int32_t r = dc.cover(fdp.view.pord, pp->hwind);
    if (r < 0)
        return end_band(pp, false, r);
    switch (mode) {
    case FED_MOVE:
        r = move(pp, m_x, m_y, true);
        break;
    case FED_REDRAW:
        if ((r = describe(pp)) >= 0) {
            draw(pp, true);
            fdp.oldmx = fdp.oldmy = -1;
        }
        break;
    case FED_FINISH:
        r = finish(pp);
        return end_band(pp, r >= 0, r);
    case FED_ABORT:
        draw(pp, true);
        return end_band(pp, false, 0);
    case FED_POINT:
        r = add_point(pp, m_x);
        break;
    default: break;
    }
    if (r < 0)
        return end_band(pp, false, r);
    tracked_box(pp);
    return r;
}

int16_t fre_stat() { return fdraw_flg; }
