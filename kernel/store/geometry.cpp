// Rectangles, the areas that frames cover, page and paper sizes, and point transforms.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "access.h"
#include "frames.h"
#include "pagerec.h"
#include "saturate.h"
#include "text/walk.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/geometry.h"
#include "vxk/marks.h"
#include "vxk/measure.h"
#include "vxk/module.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/store.h"
#include "vxk/vector.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::open_record;
using vxk_store::read_gsh;
using vxk_store::sat;

namespace {

// Lengths between base units and pixels of a resolution, rounded as the measure functions do.
uint32_t to_pixels(uint32_t v, uint32_t res) {
    return mca_mu(v, MEA_BASE, MEA_PIXEL, 0, res);
}
uint32_t from_pixels(uint32_t v, uint32_t res) {
    return mca_mu(v, MEA_PIXEL, MEA_BASE, res, 0);
}
int32_t signed_to_pixels(int32_t v, uint32_t res) {
    return mca_m(v, MEA_BASE, MEA_PIXEL, 0, res);
}
int32_t signed_from_pixels(int32_t v, uint32_t res) {
    return mca_m(v, MEA_PIXEL, MEA_BASE, res, 0);
}

// ---- services of other parts of the kernel ----

// Extended function of a module frame's module: its covered area.
constexpr int16_t kXfnOsize = 2;

// There is no printer interface yet: no printer (311) leaves page parts at their stored size.
constexpr int32_t kNoPrinter = 311;
int32_t printed_size(int16_t /*mode*/, uint32_t*, uint32_t*) {
    return kNoPrinter;
}


// ---- covered areas ----

constexpr int kMaxNesting = 256;
constexpr int32_t kDamaged = -25;
constexpr int32_t kBadLines = -22;

constexpr uint8_t kSstatMirrorX = 0x02;
constexpr uint8_t kSstatMirrorY = 0x04;
constexpr uint8_t kSstatScaledText = 0x40;

constexpr uint32_t kVisibleSnap = 1u << 16;
constexpr uint32_t kVisibleConnectors = 1u << 28;

// Shadow directions on a 3 x 3 grid, row by row: what share of the offsets leaves x and y and
// joins w and h.
constexpr uint8_t kShadowX[9] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
constexpr uint8_t kShadowY[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kShadowW[9] = {1, 0, 1, 1, 0, 1, 1, 0, 1};
constexpr uint8_t kShadowH[9] = {1, 1, 1, 0, 0, 0, 1, 1, 1};
constexpr uint16_t kShadowNone = 4;

enum Mode { kBox = 0, kWithBox = 1, kCovered = 3 };

struct Mapping {
    const CLR* s = nullptr;
    const CLR* d = nullptr;
    bool on() const { return s && d; }
};

struct Kind {
    uint8_t type = 0;
    uint8_t stype = 0;
    int32_t hdata = 0;
};

CLR box_of(const FRH& h) {
    return {h.xpos, h.ypos, h.width, h.height};
}

// The kind of a frame's content: its data record's, or the frame's own when it has none.
int32_t frame_kind(int32_t hfrh, Kind* k) {
    return dom_frtype(hfrh, &k->type, &k->stype, &k->hdata);
}

CLR map_rect(const CLR& r, const Mapping& m) {
    return {sat(m.d->x + int64_t{mca_qmul(sat(int64_t{r.x} - m.s->x), static_cast<int32_t>(m.d->w),
                                          static_cast<int32_t>(m.s->w))}),
            sat(m.d->y + int64_t{mca_qmul(sat(int64_t{r.y} - m.s->y), static_cast<int32_t>(m.d->h),
                                          static_cast<int32_t>(m.s->h))}),
            mca_uqmul(r.w, static_cast<int32_t>(m.d->w), static_cast<int32_t>(m.s->w)),
            mca_uqmul(r.h, static_cast<int32_t>(m.d->h), static_cast<int32_t>(m.s->h))};
}

// The area between edges moved out by the given amounts, in 64 bits; what reaches beyond the
// coordinate range is cut at its ends.
void widen(CLR* f, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    const int64_t x = f->x, y = f->y;
    *f = vxk_store::between(x - left, y - top, x + f->w + right, y + f->h + bottom);
}

void add_shadow(CLR* f, uint16_t dir, uint32_t sx, uint32_t sy) {
    // A direction outside the grid (damaged data) casts no shadow.
    if (dir > 8) dir = kShadowNone;
    const int64_t dx = sx, dy = sy;
    widen(f, kShadowX[dir] * dx, kShadowY[dir] * dy, (kShadowW[dir] - kShadowX[dir]) * dx,
          (kShadowH[dir] - kShadowY[dir]) * dy);
}

void grow(CLR* f, int64_t mx, int64_t my) {
    widen(f, mx, my, mx, my);
}

// Unites b into the area built so far; empty areas do not count.
void unite(CLR* f, const CLR& b) {
    if (b.w == 0) return;
    if (f->w == 0)
        *f = b;
    else
        mca_runion(&b, f);
}

uint16_t quarter_turns(uint16_t angle) {
    uint32_t a = angle + 4500u;
    a -= a % 9000;
    return static_cast<uint16_t>(a % 36000);
}

// The bounding box of the area's corners rotated and mirrored about the centre of the box. The
// corners are taken relative to the centre, in 64 bits: a frame's far edge may lie beyond the
// 32-bit range.
void transform(CLR* f, const CLR& box, uint16_t angle, uint16_t mirror) {
    if (f->w == 0 || (angle == 0 && mirror == 0)) return;
    int32_t tm[4];
    pgo_tmatrix(nullptr, angle, mirror, 0, 0, tm);
    const int64_t cx = box.x + int64_t{box.w / 2}, cy = box.y + int64_t{box.h / 2};
    const int32_t x0 = sat(f->x - cx), y0 = sat(f->y - cy);
    const int32_t x1 = sat(f->x - cx + f->w - 1), y1 = sat(f->y - cy + f->h - 1);
    int32_t co[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    CLR t;
    mca_tmcalc(co, 4, tm, 0, 0, &t);
    *f = vxk_store::between(t.x + cx, t.y + cy, t.x + cx + t.w, t.y + cy + t.h);
}

bool in_chain(const UCHAIN* c, int32_t key) {
    for (; c; c = c->next)
        if (c->handle == key) return true;
    return false;
}

struct Result {
    bool no_cache = false;  // the module was missing: ask again next time
    uint16_t restrict = 0;  // a module frame's restrict bits
    bool quarters = false;  // round the rotation to quarter turns
};

int32_t frame_size(int32_t hfrh, CLR* f, int mode, const Mapping& map, const UCHAIN* used, int depth);

int32_t group_extent(int32_t hfrh, const Kind& k, CLR* f, const Mapping& map, const UCHAIN* chain,
                     int depth) {
    std::vector<int32_t> members;
    int32_t r = inline_list(hfrh, &members);
    if (r < 0) return r;
    // A mask group shows as much as its mask, the first member.
    if (k.stype == 4 && members.size() > 1) members.resize(1);
    *f = {};
    for (size_t i = members.size(); i-- > 0;) {
        CLR m;
        if ((r = frame_size(members[i], &m, kCovered, map, chain, depth + 1)) < 0) return r;
        unite(f, m);
    }
    return 0;
}

int32_t text_extent(int32_t hfrh, const Kind& k, const FRH& h, CLR* f) {
    // Lines of earlier frames of the chain are set first.
    int32_t r = format_upto(hfrh);
    if (r < 0) return r;
    CLR lines{};
    LDS head{};
    r = frame_lines(hfrh, k.hdata, &head, [&](const LNSEP& sep) {
        unite(&lines, sep.losize);
        unite(&lines, sep.sosize);
    });
    if (r < 0) return r;
    if (lines.w == 0) return 0;
    const LDS* l = &head;
    if (h.hd.sstat & kSstatScaledText) {
        if (l->fwidth != 0) {
            lines.x = mca_qmul(lines.x, static_cast<int32_t>(h.width), static_cast<int32_t>(l->fwidth));
            lines.w = mca_uqmul(lines.w, static_cast<int32_t>(h.width), static_cast<int32_t>(l->fwidth));
        }
        if (l->fheight != 0) {
            lines.y = mca_qmul(lines.y, static_cast<int32_t>(h.height), static_cast<int32_t>(l->fheight));
            lines.h = mca_uqmul(lines.h, static_cast<int32_t>(h.height), static_cast<int32_t>(l->fheight));
        }
    }
    unite(f, vxk_store::rect(int64_t{lines.x} + h.xpos, int64_t{lines.y} + h.ypos, lines.w, lines.h));
    return 0;
}

int32_t module_extent(int32_t hfrh, const Kind& k, const CLR& box, CLR* f, Result* res) {
    UIF uif;
    int32_t r = emm_get(k.hdata, 0, sizeof(UIF), &uif);
    if (r < 0) return r;
    if (uif.handler == 0) {
        *f = {};
        return 0;
    }
    MXFP_UN_OSIZE q{hfrh, k.hdata, box, {}, 0};
    r = xmd_xfunc(uif.handler, kXfnOsize, &q);
    if (r == XMD_ENOTLOADED) {
        res->no_cache = true;
        return 0;
    }
    if (r < 0) return r;
    *f = q.over;
    res->restrict = static_cast<uint16_t>(q.restrict);
    return 0;
}

// Line frames and raster areas: the shadow, then for lines the line's own reach.
template <class T>
int32_t shadowed_extent(const Kind& k, CLR* f, T* rec) {
    int32_t r = emm_get(k.hdata, 0, sizeof(T), rec);
    if (r == 0) add_shadow(f, rec->shdir, rec->shadx, rec->shady);
    return r;
}

int32_t line_extent(const Kind& k, CLR* f) {
    LIF lif;
    int32_t r = shadowed_extent(k, f, &lif);
    if (r < 0) return r;
    // Arrow heads (line end kind 2) reach well beyond the line.
    const bool arrows = lif.ldef.lstart == 2 || lif.ldef.lend == 2;
    const int64_t m = arrows ? from_pixels(12, 10000) + 2 * int64_t{lif.lwidth} : lif.lwidth / 2 + 1;
    grow(f, m, m);
    return 0;
}

// The size of the current page in base units.
int32_t current_page_size(CLR* psize) {
    int32_t hpgh;
    int32_t r = pgm_ghpgh(0xFFFF, 0, -1, &hpgh, nullptr);
    if (r < 0) return r;
    CLR t;
    PINFO pi;
    return mca_pgsize(nullptr, hpgh, psize, &t, &pi, 1);
}

int32_t store_box(int32_t hfrh, const CLR& box) {
    return emm_put(hfrh, offsetof(FRH, xpos), sizeof(CLR), &box);
}

int32_t store_cache(int32_t hfrh, const CLR& f) {
    return emm_put(hfrh, offsetof(FRH, oxpos), sizeof(CLR), &f);
}

// What the screen shows around a frame besides its content: the frame-snap area and the
// text-flow connectors.
int32_t display_extras(int32_t hfrh, const Kind& k, const CLR& box, CLR* f) {
    if (pgm_gchdoc() == 0) return 0;
    const MMPB* mm = set_mmpb();
    int32_t r;
    if (mm->visible & kVisibleSnap) {
        int32_t hlplo;
        PLO plo;
        if ((r = pgm_hplo(0, nullptr, &hlplo)) < 0 || (r = emm_get(hlplo, 0, sizeof(PLO), &plo)) < 0)
            return r;
        CLR s = box;
        grow(&s, std::max(plo.frsxoff, 0), std::max(plo.frsyoff, 0));
        mca_runion(&s, f);
    }
    int32_t co[2][4];
    int16_t valid[2] = {0, 0};
    if ((mm->visible & kVisibleConnectors) && k.type == RK_FTX) {
        if ((r = pip_drawpos(hfrh, valid, co)) < 0) return r;
        for (int i = 0; i < 2; ++i) {
            if (!valid[i]) continue;
            const int32_t* c = co[i];
            const auto [x0, x1] = std::minmax(c[0], c[2]);
            const auto [y0, y1] = std::minmax(c[1], c[3]);
            const CLR l{x0, y0, static_cast<uint32_t>(x1 - x0 + 1), static_cast<uint32_t>(y1 - y0 + 1)};
            mca_runion(&l, f);
        }
    }
    return 0;
}

int32_t frame_size(int32_t hfrh, CLR* f, int mode, const Mapping& map, const UCHAIN* used, int depth) {
    *f = {};
    Kind k;
    int32_t r = frame_kind(hfrh, &k);
    if (r == DSM_EKIND) return 0;  // no frame: nothing covered
    if (r < 0) return r;
    if (depth > kMaxNesting) return kDamaged;
    FRH h;
    if ((r = emm_get(hfrh, 0, sizeof(FRH), &h)) < 0) return r;
    CLR box = box_of(h);

    // A frame without data record is its own key, so that a group inside itself is caught too.
    const int32_t key = (k.hdata ? k.hdata : hfrh) | 2;
    const bool recursive = in_chain(used, key);
    const UCHAIN node{key, const_cast<UCHAIN*>(used)};

    if (k.type == RK_FRH && k.stype == 2) {
        // The master frame stands for the whole current page.
        if (pgm_gchdoc() == 0) return 0;
        if ((r = current_page_size(f)) < 0) return r;
        return store_box(hfrh, *f);
    }
    if (k.type == RK_PPA && (k.stype == 2 || k.stype == 3)) {
        // A page part the size of the printed page.
        *f = box;
        uint32_t w = 0, hh = 0;
        r = printed_size(k.stype, &w, &hh);
        if (r >= 0 && r != kNoPrinter) {
            CLR page;
            if (hh == 0 && pgm_gchdoc() != 0 && current_page_size(&page) >= 0) hh = page.h;
            f->w = w;
            f->h = hh;
            if ((r = store_box(hfrh, *f)) < 0) return r;
        }
        return mode == kWithBox ? display_extras(hfrh, k, box, f) : 0;
    }
    if (mode == kBox || recursive) {
        *f = map.on() ? map_rect(box, map) : box;
        if (recursive) {
            // Whatever it turns to, the frame stays within the circle around its box.
            const double fw = f->w, fh = f->h;
            const double diag = std::sqrt(fw * fw + fh * fh);
            const auto side = static_cast<uint32_t>(std::min(diag, 4294967295.0));
            *f = vxk_store::rect(int64_t{f->x} + f->w / 2 - side / 2, int64_t{f->y} + f->h / 2 - side / 2,
                                 side, side);
        }
        return mode == kWithBox ? display_extras(hfrh, k, box, f) : 0;
    }

    Result res;
    bool cached = false;
    if (!map.on() && h.owidth != 0 && h.oheight != 0) {
        *f = {h.oxpos, h.oypos, h.owidth, h.oheight};
        cached = true;
    } else {
        *f = box;
        switch (k.type) {
            case RK_UIF:
                r = module_extent(hfrh, k, box, f, &res);
                break;
            case RK_FRH:
                r = group_extent(hfrh, k, f, map, &node, depth);
                break;
            case RK_FTX:
                if ((r = text_extent(hfrh, k, h, f)) < 0) {
                    // The box stands for a text that cannot be set.
                    if (!map.on()) store_cache(hfrh, box);
                    return r;
                }
                break;
            case RK_BMH:
                res.quarters = true;
                break;
            case RK_LIF:
                r = line_extent(k, f);
                break;
            case RK_RAF: {
                RAF raf;
                r = shadowed_extent(k, f, &raf);
                break;
            }
            case RK_OGR:
                // The objects with their line widths, placed in the frame's box.
                r = ogr_obsize(nullptr, hfrh, 0, -1, f, static_cast<int16_t>(OBS_BASE | OBS_OUTER), nullptr);
                if (r >= 0) *f = vxk_store::rect(int64_t{f->x} + h.xpos, int64_t{f->y} + h.ypos, f->w, f->h);
                break;
            default:
                break;
        }
        if (r < 0) return r;
        if (f->w == 0) *f = {box.x, box.y, 0, 0};
        if (k.type != RK_FRH && k.type != RK_PPA) {
            CLR b = box;
            if (map.on()) {
                *f = map_rect(*f, map);
                b = map_rect(box, map);
            }
            uint16_t angle = h.angle;
            uint16_t mirror = h.hd.sstat & (kSstatMirrorX | kSstatMirrorY);
            if (res.restrict & OSIZE_NOMIRRORX) mirror &= ~kSstatMirrorX;
            if (res.restrict & OSIZE_NOMIRRORY) mirror &= ~kSstatMirrorY;
            if (res.restrict & OSIZE_NOROTATE) angle = 0;
            if (res.quarters || (res.restrict & OSIZE_QUARTERS)) angle = quarter_turns(angle);
            transform(f, b, angle, mirror);
        }
    }
    if (!map.on() && !res.no_cache && !cached && (r = store_cache(hfrh, *f)) < 0) return r;
    if (mode == kWithBox) {
        const CLR b = map.on() ? map_rect(box, map) : box;
        mca_runion(&b, f);
        return display_extras(hfrh, k, box, f);
    }
    return 0;
}

int32_t to_int32(double v) {
    if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

// Paper formats 0..7 in 0.1 micrometre: A5, A4, A3, B5, Letter, Legal, Double, Half.
constexpr uint32_t kPaperW[8] = {1480000, 2100000, 2970000, 1760000, 2159000, 2159000, 2794000, 1397000};
constexpr uint32_t kPaperH[8] = {2100000, 2970000, 4200000, 2500000, 2794000, 3556000, 4138000, 2159000};

}  // namespace

int16_t mca_inter(const CLR* r1, CLR* r2) { return vxk_store::meet(*r1, r2) ? 1 : 0; }

void mca_runion(const CLR* r1, CLR* r2) {
    const int64_t left = std::min(r1->x, r2->x), top = std::min(r1->y, r2->y);
    const int64_t right = std::max(int64_t{r1->x} + r1->w, int64_t{r2->x} + r2->w);
    const int64_t bottom = std::max(int64_t{r1->y} + r1->h, int64_t{r2->y} + r2->h);
    *r2 = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<uint32_t>(right - left),
           static_cast<uint32_t>(bottom - top)};
}

int32_t mca_frsize(ORD* pord, int32_t hfrh, int32_t* px, int32_t* py, uint32_t* pw, uint32_t* ph,
                   int16_t mode) {
    const bool base = (mode & FRSIZE_BASE) != 0;
    int m = mode & 0x7FFF;
    if (m == 2) m = kBox;
    if (!base && !pord) return DSM_EKIND;
    CLR f;
    int32_t r = guarded([&] { return frame_size(hfrh, &f, m, {}, nullptr, 0); });
    if (r < 0) return r;
    // Inside a sub-frame the area lands where the sub-frame puts it.
    if ((r = ploc_sfmod(&f, m != 0, nullptr)) < 0)
        return r;
    if (pord) {
        if (pord->flags & ORD_SWAPXY) {
            std::swap(f.x, f.y);
            std::swap(f.w, f.h);
        }
        if (pord->flags & ORD_MIRRORX) f.x = sat(-int64_t{f.x} - f.w);
        if (pord->flags & ORD_MIRRORY) f.y = sat(-int64_t{f.y} - f.h);
    }
    if (!base) {
        f = {signed_to_pixels(f.x, pord->dpix), signed_to_pixels(f.y, pord->dpiy), to_pixels(f.w, pord->dpix),
             to_pixels(f.h, pord->dpiy)};
    }
    if (m == kWithBox) {
        // Room for the marks around the box: handles at the sides, chain symbols above and below.
        constexpr int32_t side = FRM_MARKS_SIDE, end = FRM_SYMBOL_OUT;
        if (!base) {
            widen(&f, side, end, side, end);
        } else if (pord) {
            const int64_t left = signed_from_pixels(side, pord->dpix), top = signed_from_pixels(end, pord->dpiy);
            widen(&f, left, top, from_pixels(2 * side, pord->dpix) - left, from_pixels(2 * end, pord->dpiy) - top);
        }
    }
    if (px) *px = f.x;
    if (py) *py = f.y;
    if (pw) *pw = f.w;
    if (ph) *ph = f.h;
    return 0;
}

int32_t mca_subsize(int32_t hftx, int32_t hsubfrh, CLR* f, CLR* pro, void* used) {
    *f = {};
    GSH g;
    int32_t r = read_gsh(hsubfrh, &g);
    if (r < 0) return r;
    if (g.type != RK_FRH) return 0;
    FRH h;
    if ((r = emm_get(hsubfrh, 0, sizeof(FRH), &h)) < 0) return r;
    const CLR box = box_of(h);
    const UCHAIN own{hftx | 2, nullptr};
    const UCHAIN* chain = used ? static_cast<const UCHAIN*>(used) : &own;
    return guarded([&] { return frame_size(hsubfrh, f, kCovered, {&box, pro}, chain, 0); });
}

int32_t plo_size(int32_t hplo, uint32_t* pw, uint32_t* ph) {
    Block b;
    int32_t r = open_record(b, hplo, RK_PLO, sizeof(PLO), false);
    if (r < 0) return r;
    const PLO* p = b.as<PLO>();
    uint32_t w = p->uwidth, h = p->uheight;
    mca_formsize(p->format, &w, &h);
    if (p->hd.sstat & 0x80) std::swap(w, h);
    *pw = w;
    *ph = h;
    return 0;
}

int32_t mca_pgsize(ORD* pord, int32_t hpgh, CLR* psize, CLR* ptsize, PINFO* ppib, int16_t mflag) {
    CLR ls, lt;
    PINFO li;
    if (!psize) psize = &ls;
    if (!ptsize) ptsize = &lt;
    if (!ppib) ppib = &li;
    if (!mflag && !pord) return DSM_EKIND;
    psize->x = psize->y = 0;
    *ptsize = {};
    int32_t r = pgm_pinfo(hpgh, -1, ppib);
    if (r < 0) return r;
    uint32_t n = ppib->nmp;
    if (!ppib->sflag && (r = plo_size(ppib->hfplo, &psize->w, &psize->h)) < 0) return r;

    int32_t master = hpgh ? hpgh : ppib->hpgh;
    PINFO pi;
    if (!ppib->mflag) {
        master = ppib->hmpgr;
        if (ppib->sflag) {
            if ((r = pgm_pinfo(hpgh, 0, &pi)) < 0) return r;
            master = pi.hmpgr;
        }
        if ((r = pgm_pinfo(master, -1, &pi)) < 0) return r;
        n = pi.nmp;
    }
    // The spread: the sides side by side, the last one handled (side 0) left of the spine.
    uint32_t last_w = 0;
    for (uint32_t i = n; i-- > 0;) {
        if ((r = pgm_pinfo(master, static_cast<int32_t>(i), &pi)) < 0) return r;
        uint32_t w, h;
        if ((r = plo_size(pi.hfplo, &w, &h)) < 0) return r;
        const CLR side{pi.dflag ? static_cast<int32_t>(ptsize->w) : 0, 0, w, h};
        mca_runion(&side, ptsize);
        if (!ppib->sflag && static_cast<int32_t>(i) < ppib->mpidx) psize->x += static_cast<int32_t>(w);
        last_w = w;
    }
    if (n > 1) ptsize->x = -static_cast<int32_t>(last_w);
    if (ppib->sflag) {
        psize->x = ptsize->x;
        psize->w = ptsize->w;
        psize->h = ptsize->h;
    }
    if (pord && (pord->flags & ORD_SWAPXY)) {
        std::swap(psize->w, psize->h);
        std::swap(ptsize->w, ptsize->h);
    }
    if (!mflag) {
        for (CLR* c : {psize, ptsize}) {
            c->x = signed_to_pixels(c->x, pord->dpix);
            c->w = std::max(to_pixels(c->w, pord->dpix), 1u);
            c->h = std::max(to_pixels(c->h, pord->dpiy), 1u);
        }
    }
    return 0;
}

void mca_formsize(int16_t format, uint32_t* pw, uint32_t* ph) {
    // -1 is the layout's own size; other values outside the table come from damaged data.
    if (format < 0 || format > 7) return;
    // The table is in 0.1 micrometre, the default base measure, as a second base measure.
    MeasureSlotGuard keep(MEA_BASE2);
    mca_mset(MEA_BASE2, 1, 10000);
    *pw = mca_mu(kPaperW[format], MEA_BASE2, MEA_BASE, 0, 0);
    *ph = mca_mu(kPaperH[format], MEA_BASE2, MEA_BASE, 0, 0);
}

void mca_tmcalc(int32_t* pco, uint32_t nco, const int32_t* ptm, int32_t rx, int32_t ry, CLR* prec) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (uint32_t i = 0; i < nco; ++i) {
        const int64_t x = int64_t{pco[2 * i]} + rx, y = int64_t{pco[2 * i + 1]} + ry;
        const int32_t nx = sat(((ptm[0] * x + ptm[1] * y + 0x8000) >> 16) - rx);
        const int32_t ny = sat(((ptm[2] * x + ptm[3] * y + 0x8000) >> 16) - ry);
        pco[2 * i] = nx;
        pco[2 * i + 1] = ny;
        if (i == 0) {
            x0 = x1 = nx;
            y0 = y1 = ny;
        } else {
            x0 = std::min(x0, nx);
            x1 = std::max(x1, nx);
            y0 = std::min(y0, ny);
            y1 = std::max(y1, ny);
        }
    }
    if (prec) {
        *prec = nco == 0 ? CLR{} : vxk_store::rect(x0, y0, int64_t{x1} - x0 + 1, int64_t{y1} - y0 + 1);
    }
}

void x_bclip(int32_t* p) {
    const double a = p[0], b = p[1], start = p[2], length = p[3];
    if (b == 0) {
        p[0] = p[1] = 0;
        return;
    }
    const int32_t s = to_int32(std::trunc((start + 0.5) * a / b));
    int32_t l = b > a ? to_int32(std::trunc((start + length - 0.5) * a / b) - s + 1)
                      : to_int32(std::trunc((length + 0.5) * a / b));
    const int32_t mirrored = p[4] ? to_int32(a - s - l) : s;
    p[0] = mirrored;
    p[1] = l;
}

void mca_prorec(const CLR* ps, const CLR* psarea, const CLR* pd, CLR* pdarea, uint16_t mirror) {
    int32_t rx = static_cast<int32_t>(int64_t{psarea->x} - ps->x),
            ry = static_cast<int32_t>(int64_t{psarea->y} - ps->y);
    uint32_t sw = psarea->w, sh = psarea->h, bw = ps->w, bh = ps->h;
    if (mirror & 1) {
        std::swap(rx, ry);
        std::swap(sw, sh);
        std::swap(bw, bh);
    }
    auto span = [](uint32_t a, uint32_t b, int32_t start, uint32_t length, bool mirr, int32_t* ps2,
                   uint32_t* pl) {
        int32_t p[5] = {static_cast<int32_t>(a), static_cast<int32_t>(b), start, static_cast<int32_t>(length),
                        mirr};
        x_bclip(p);
        if (p[1] == 0 && a != 0 && b != 0 && length != 0) p[1] = 1;
        *ps2 = p[0];
        *pl = p[1] < 0 ? 0 : static_cast<uint32_t>(p[1]);
    };
    int32_t x, y;
    uint32_t w, h;
    span(pd->w, bw, rx, sw, (mirror & 2) != 0, &x, &w);
    span(pd->h, bh, ry, sh, (mirror & 4) != 0, &y, &h);
    // A damaged placement can put the part beyond the coordinate range; such a part shows nothing.
    CLR r{to_int32(double(int64_t{pd->x} + x)), to_int32(double(int64_t{pd->y} + y)), w, h};
    if (!mca_inter(pd, &r)) r.w = r.h = 0;
    *pdarea = r;
}

uint16_t mca_mirflags(const int32_t* tm) {
    constexpr int64_t c = 46340;  // cos 45 degrees in 16.16, truncated
    int64_t b = tm[1];
    if (tm[3] != tm[0]) b = -b;
    const int64_t mag = b < 0 ? -b : b;
    const bool swapped = mag > c || (mag == c && tm[0] == b);
    uint16_t f = swapped ? 1 : 0;
    if (swapped) {
        if (tm[1] < 0) f |= 2;
        if (tm[2] < 0) f |= 4;
    } else {
        if (tm[0] < 0) f |= 2;
        if (tm[3] < 0) f |= 4;
    }
    return f;
}

int32_t frame_lines(int32_t hfrh, int32_t hftx, LDS* phead, const std::function<void(const LNSEP&)>& each)
{
    FTX ftx;
    int32_t r = emm_get(hftx, 0, sizeof(FTX), &ftx);
    if (r < 0 || ftx.lds == 0)
        return r;
    Block lds;
    if ((r = open_record(lds, ftx.lds, RK_LDS, sizeof(LDS), true)) < 0)
        return r == DSM_EKIND ? kDamaged : r;
    *phead = *lds.as<LDS>();
    Block text;
    uint32_t nsty = 0, soff = 0;
    LFPB lf{};
    lf.hfrh = hfrh;
    lf.hftx = hftx;
    lf.htxt = ftx.text;
    lf.hlds = ftx.lds;
    lf.roffset = lf.soffset = lf.lastrul = lf.laststy = -1;
    if ((r = dom_fntlh(&lf.hfntlst, nullptr)) < 0)
        return r;
    for (uint32_t pos = sizeof(LDS); pos < lds.size();) {
        // Each record starts with its own length; one that cannot hold its header, or runs past
        // the block, ends the walk.
        if (!lds.has(pos, 4))
            return kBadLines;
        const uint32_t len = lds.u32(pos);
        if (len < sizeof(LDSD) || !lds.has(pos, len))
            return kBadLines;
        if (!text.p() && (r = vxk_text::open_text(text, ftx.text, false, &nsty, &soff)) < 0)
            return r;
        LNSEP sep;
        if ((r = tfm_lnsep(lds.as<LDS>(), reinterpret_cast<LDSD*>(lds.p() + pos), text.p() + soff,
                           LNS_BOXES | LNS_SHADOW, &lf, nullptr, &sep, nullptr)) < 0)
            return r;
        each(sep);
        pos += len;
    }
    return 0;
}
