// Frame iteration: stepping through a list of frames by kind and selection state, the single
// frame, frames by status, module data of a frame, the bulk walker with its repaint area, and the
// frames that show one data object, found by climbing its owners.

#include "vxk/frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interact/frameint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxwin/resources.h"
#include "vxwin/strings.h"

using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

struct Owner {
    int32_t h;
    uint8_t type;
};

int32_t owners_of(int32_t h, std::vector<Owner>* out)
{
    out->clear();
    return dsm_ownfunc(
        h,
        [](DOWNER* d) {
            static_cast<std::vector<Owner>*>(d->par)->push_back({d->hown, d->type});
            return int32_t{0};
        },
        0, out);
}

struct Walk {
    int32_t hdat;
    VCFUNC pf;
    uint32_t flags;
    void* par;
    std::vector<int32_t> path;  // the objects being climbed, to stop at cycles

    bool on_path(int32_t h) const
    {
        return std::any_of(path.begin(), path.end(), [h](int32_t p) { return same_handle(p, h); });
    }

    // Climbs the owners of h; found collects where it lies (1 a page, 2 inside content), hspgh the
    // sub-page that holds it directly.
    int32_t climb(int32_t h, uint32_t* found, int32_t* hspgh)
    {
        std::vector<Owner> owners;
        int32_t r = owners_of(h, &owners);
        if (r != 0)
            return r;
        path.push_back(h);
        for (const Owner& o : owners) {
            if (o.h == 0 || on_path(o.h))
                continue;
            switch (o.type) {
            case RK_PGH:
                *found |= 1;
                *hspgh = o.h;
                break;
            case RK_FRH: r = frame(o.h, found); break;
            case RK_FTX:
            case RK_OGR:
                *found |= 2;
                if (!(flags & VCF_NOCLIMB))
                    r = climb(o.h, found, hspgh);
                break;
            case RK_TXT:
                *found |= 2;
                if (!(flags & VCF_NOCLIMB))
                    r = text_frames(o.h, found, hspgh);
                break;
            default: r = climb(o.h, found, hspgh); break;
            }
            if (r != 0)
                break;
        }
        path.pop_back();
        return r;
    }

    // A frame that shows the data, or holds the frame being climbed.
    int32_t frame(int32_t hfrh, uint32_t* found)
    {
        uint32_t own = 0;
        int32_t hspgh = 0;
        int32_t r = climb(hfrh, &own, &hspgh);
        if (r != 0)
            return r;
        if (flags & own & 3) {
            VCFPB pb{hdat, hfrh, own & 3, hspgh, par};
            if ((r = pf(&pb)) != 0)
                return r;
        }
        *found |= own & 3;
        return 0;
    }

    // A text lies where the frames of its chain lie.
    int32_t text_frames(int32_t htxt, uint32_t* found, int32_t* hspgh)
    {
        int32_t hfrh, cur;
        int32_t r = dom_owner(htxt, uint16_t{RK_FRH} << 8, &hfrh, nullptr);
        if (r == DSM_ENOTFOUND)
            return 0;
        if (r < 0 || (r = pip_start(hfrh, &cur, nullptr)) < 0)
            return r;
        std::vector<int32_t> seen;
        for (;;) {
            if (std::any_of(seen.begin(), seen.end(), [cur](int32_t s) { return same_handle(s, cur); }))
                return 0;
            seen.push_back(cur);
            if (!on_path(cur) && (r = climb(cur, found, hspgh)) != 0)
                return r;
            r = pip_next(cur, &cur, nullptr);
            if (r == PIP_END)
                return 0;
            if (r < 0)
                return r;
        }
    }
};


// Type-mask bits by record kind of the frame's data object (9: no data object, the group kinds).
constexpr uint16_t kTypMask[RK_LAST + 1] = {
    0, 0, 0, 0, 0, 0, 0, 0, FRM_MODULE, FRM_GROUP | FRM_MASTER | FRM_MASKGROUP | FRM_TRANSGROUP,
    0, FRM_TEXT, FRM_PICTURE, 0, 0, FRM_LINE, FRM_AREA, FRM_VECTOR, 0, 0,
    0, 0, FRM_PAGEPART, 0, 0, 0, 0, 0, 0, 0,
};
// Subtype bits of text frames and page parts, by subtype 0..3.
constexpr uint16_t kFtxMask[4] = {0, FRM_SUB1, FRM_SUB2, FRM_SUB3};
constexpr uint16_t kPpaMask[4] = {0, FRM_SUB1, FRM_SUB2, FRM_SUB3};

// Group kinds by the frame header's own subtype.
constexpr struct {
    uint16_t bit;
    uint8_t stype;
} kGroupKinds[] = {{FRM_MASTER, 2}, {FRM_GROUP, 3}, {FRM_MASKGROUP, 4}, {FRM_TRANSGROUP, 5}};

bool is_group(const FRD& d) { return d.type == RK_FRH && d.stype >= 3 && d.stype <= 5; }

// The mask bits describing the frame at h, 0 when it does not match.
int32_t describe(int32_t h, uint16_t mask, FRD* d)
{
    uint8_t kind = 0, stype = 0;
    int32_t hdat = 0;
    int32_t r = dom_frtype(h, &kind, &stype, &hdat);
    if (r < 0)
        return r;
    if (!(mask & kTypMask[kind]))
        return 0;
    uint16_t m = mask & FRM_UNPROTECTED;
    if (kind == RK_FTX || kind == RK_PPA) {
        // Subtypes 4..127 have no bit and never match, as subtype 0.
        const uint8_t st = stype >= 128 ? 3 : stype;
        const uint16_t bit = st < 4 ? (kind == RK_FTX ? kFtxMask : kPpaMask)[st] : 0;
        if (!(mask & bit))
            return 0;
        m |= bit;
    }
    if (kind != RK_FRH) {
        m |= kTypMask[kind];
    } else {
        uint16_t bit = 0;
        for (const auto& g : kGroupKinds)
            if ((mask & g.bit) && stype == g.stype) {
                bit = g.bit;
                break;
            }
        if (!bit)
            return 0;
        m |= bit;
        hdat = 0;
    }
    d->type = kind;
    d->stype = stype;
    d->hdat = hdat;
    d->mask = m;
    return 1;
}

// Runs body(handles, count) with the list of hlist locked for reading; a failing unlock after an
// error gives -16.
template <class F>
int32_t with_list(int32_t hlist, F body)
{
    return guarded([&]() -> int32_t {
        int32_t* ph = nullptr;
        uint32_t num = 0;
        int32_t r = dsm_lstread(hlist, nullptr, &ph, &num);
        if (r < 0)
            return r;
        r = body(ph, num);
        const int32_t u = dsm_lsteread(hlist);
        if (u < 0)
            return r < 0 && r != FRE_NOFRAME ? DSM_ECLEANUP : u;
        return r;
    });
}

// One step of fre_next (dir -1) or fre_forward (dir 1), the list locked for this step only.
int32_t step(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd, int dir)
{
    return with_list(hpgh, [&](const int32_t* ph, uint32_t num) -> int32_t {
        if (dir < 0 && *pidx < 0)
            *pidx = static_cast<int32_t>(num);
        int32_t r = FRE_NOFRAME;
        for (;;) {
            const int64_t next = int64_t{*pidx} + dir;
            if (next < 0 || next >= num)
                break;
            *pidx = static_cast<int32_t>(next);
            const int32_t h = ph[*pidx];
            GSH g;
            int32_t e = read_gsh(h, &g);
            if (e < 0) {
                r = e;
                break;
            }
            const int16_t sel = (g.gstat & FRH_SELECTED) ? 1 : 0;
            if ((sel && sstate == FRS_UNSELECTED) || (!sel && sstate == FRS_SELECTED) || g.type != RK_FRH ||
                ((mask & FRM_UNPROTECTED) && (g.gstat & FRH_PROTECTED)))
                continue;
            FRD d{};
            d.hfrh = h;
            d.sel = sel;
            e = describe(h, mask, &d);
            if (e < 0) {
                r = e;
                break;
            }
            if (e == 1) {
                *pfrd = d;
                r = 0;
                break;
            }
        }
        return r;
    });
}

// ---- fre_func ----

bool current_window(HWND wh) { return !wh || reinterpret_cast<intptr_t>(wh) <= 0; }

// The display name of the frame kind of the lowest bit of a mask, for alert 20.
void kind_name(uint16_t mask, char* name, int size)
{
    name[0] = '\0';
    for (int bit = 0; bit < 15; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (bit <= 7)
            LoadStringA(vxk_rt::kernel_instance(), IDS_FRKIND_BASE + bit, name, size);
        else if (bit == 13)
            LoadStringA(vxk_rt::kernel_instance(), IDS_FRKIND_MODULE, name, size);
        return;
    }
}

struct Walker {
    uint16_t ctrl;
    uint16_t mask;   // the caller's
    uint16_t smask;  // the stepping mask, widened to reach into groups and content
    FFUNC pf;
    void* par;
    ORD* ord;  // the window raster, with an area
    bool processed = false;
    bool touched = false;
    std::vector<int32_t> inside;  // the lists being walked, so that a damaged document cannot loop

    int32_t fill_state(FFPB* fb)
    {
        GSH g;
        int32_t r = read_gsh(fb->d.hfrh, &g);
        if (r < 0)
            return r;
        fb->gstat = g.gstat;
        fb->sstat = g.sstat;
        fb->dirty = 0;
        if (fb->d.type == RK_FTX)
            return tfm_dirty(fb->d.hfrh, &fb->dirty, nullptr);
        return 0;
    }

    int32_t area_of(int32_t hlist, const FRD& d, CLR* out)
    {
        return vxk_fre::frame_area(ord, hlist, d, (ctrl & FFC_OWNAREA) != 0, out);
    }

    // The frame the callback left in d.hfrh adds its present place, or takes the old one back.
    int32_t account(int32_t hlist, int32_t orig, FFPB* fb, const CLR& kept, CLR* area)
    {
        const int32_t h = fb->d.hfrh;
        if (h >= 0)
            touched = true;
        if (h < 0 || (h > 0 && !same_handle(h, orig)))
            *area = kept;
        if (h <= 0)
            return 0;
        FRD now = fb->d;
        int32_t r = dom_frdata(h, &now.hdat);
        if (r < 0)
            return r;
        CLR a;
        if ((r = area_of(hlist, now, &a)) < 0)
            return r;
        vxk_fre::add_area(a, area);
        return 0;
    }

    // The list hlist, and the content of the frames in it as ctrl asks.
    int32_t walk(int32_t hlist, int16_t sstate, CLR* area)
    {
        const auto stepper = (ctrl & FFC_BACK) ? fre_forward : fre_next;
        FFPB fb{};
        fb.hpgh = hlist;
        fb.index = -1;
        fb.par = par;
        int32_t r = 0;
        while (r == 0) {
            if ((r = stepper(hlist, smask, sstate, &fb.index, &fb.d)) != 0)
                break;
            if ((fb.d.mask & ~mask) == 0) {
                if ((ctrl & FFC_CHANGE) && (r = fre_change(&fb.d)) != 0)
                    break;
                if ((r = fill_state(&fb)) < 0)
                    break;
                const int32_t orig = fb.d.hfrh;
                CLR kept{};
                if (area) {
                    CLR a;
                    if ((r = area_of(hlist, fb.d, &a)) < 0)
                        break;
                    kept = *area;
                    vxk_fre::add_area(a, area);
                }
                processed = true;
                r = pf ? pf(&fb) : 0;
                if (r == 0 && area)
                    r = account(hlist, orig, &fb, kept, area);
            } else {
                r = fill_state(&fb);
            }
            if (r == 0 && fb.d.hfrh > 0)
                r = descend(fb.d, area);
        }
        return r;
    }

    // Walks a group's members, or the frames anchored in a text frame's text or placed in a
    // vector group; their area joins the area of this pass as it is, in raster pixels.
    int32_t descend(const FRD& d, CLR* area)
    {
        int32_t inner = 0;
        if (is_group(d) && (ctrl & FFC_GROUPS)) {
            inner = d.hfrh;
        } else if (d.type == RK_FTX && (ctrl & FFC_CONTENT)) {
            FTX ftx;
            int32_t r = emm_get(d.hdat, 0, sizeof ftx, &ftx);
            if (r < 0)
                return r;
            inner = ftx.text;
        } else if (d.type == RK_OGR && (ctrl & FFC_CONTENT)) {
            inner = d.hdat;
        }
        auto walking = [this](int32_t h) {
            return std::any_of(inside.begin(), inside.end(), [h](int32_t l) { return same_handle(l, h); });
        };
        if (!inner || walking(inner))
            return 0;
        const bool before = processed;
        processed = false;
        CLR local{};
        inside.push_back(inner);
        int32_t r = walk(inner, FRS_ALL, area ? &local : nullptr);
        inside.pop_back();
        const bool found = processed;
        processed = before;
        if (r == FRE_NOFRAME) {
            if (!found)
                return 0;  // nothing in there
            r = 0;
        }
        if (r >= 0) {
            processed = touched = true;
            if (r == 0 && area)
                vxk_fre::add_area(local, area);
        }
        return r;
    }
};

// Alerts 25, 19 or 20 when nothing was processed.
int32_t report(int32_t hpgh, uint16_t mask, int16_t sstate)
{
    int32_t idx = -1;
    FRD d;
    const int32_t r = fre_next(hpgh, mask & 0x7FFF, sstate, &idx, &d);
    if (r == 0) {
        fom_alert(25);
    } else if (r != FRE_NOFRAME) {
        return r;
    } else if ((mask & FRM_ALL) == 0 || (mask & FRM_ALL) == FRM_ALL) {
        fom_alert(19);
    } else {
        char name[64];
        kind_name(mask & FRM_ALL, name, sizeof name);
        fom_alert(20, name);
    }
    return FRE_CANCEL;
}

}  // namespace

namespace vxk_fre {

void add_area(const CLR& r, CLR* acc)
{
    if (r.w == 0 || r.h == 0)
        return;  // nothing to add; a union with it would stretch the area to its corner
    if (acc->w == 0)
        *acc = r;
    else
        mca_runion(&r, acc);
}

int32_t frame_area(ORD* pord, int32_t hlist, const FRD& d, bool own, CLR* out)
{
    auto box = [pord](int32_t hfrh, CLR* c) { return mca_frsize(pord, hfrh, &c->x, &c->y, &c->w, &c->h, 1); };
    *out = CLR{};
    if (own || d.hdat == 0)
        return box(d.hfrh, out);
    // The page: the list itself, or the page that holds it.
    int32_t page = hlist;
    GSH g;
    int32_t r = read_gsh(hlist, &g);
    if (r < 0)
        return r;
    if (g.type != RK_PGH && (r = dom_owner(hlist, uint16_t{RK_PGH} << 8, &page, nullptr)) < 0)
        return r == DSM_ENOTFOUND ? box(d.hfrh, out) : r;
    struct Ctx {
        ORD* pord;
        int32_t page;
        CLR* out;
    } ctx{pord, page, out};
    r = fre_vcfunc(
        d.hdat,
        [](VCFPB* p) -> int32_t {
            auto* c = static_cast<Ctx*>(p->par);
            if (!same_handle(p->hspgh, c->page))
                return 0;
            CLR a;
            const int32_t e = mca_frsize(c->pord, p->hfrh, &a.x, &a.y, &a.w, &a.h, 1);
            if (e < 0)
                return e;
            add_area(a, c->out);
            return 0;
        },
        VCF_PAGES, &ctx);
    if (r < 0)
        return r;
    // A frame whose copies lie elsewhere still repaints its own place.
    return out->w == 0 ? box(d.hfrh, out) : 0;
}

}  // namespace vxk_fre

int32_t fre_next(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd)
{
    return step(hpgh, mask, sstate, pidx, pfrd, -1);
}

int32_t fre_forward(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd)
{
    return step(hpgh, mask, sstate, pidx, pfrd, 1);
}

int32_t fre_one(int32_t hpgh, uint16_t mask, int16_t sstate, FRD* pfrd)
{
    int32_t idx = -1;
    int32_t r = fre_next(hpgh, mask, sstate, &idx, pfrd);
    if (r < 0)
        return r;
    FRD second;
    r = fre_next(hpgh, mask, sstate, &idx, &second);
    return r == 0 ? FRE_MANY : r == FRE_NOFRAME ? 0 : r;
}

int32_t fre_fndstat(int32_t hpgh, uint16_t mask, int16_t sstate, uint8_t gstat, int32_t* pidx, FRD* pfrd)
{
    for (;;) {
        int32_t r = fre_next(hpgh, mask, sstate, pidx, pfrd);
        if (r != 0)
            return r;
        GSH g;
        if ((r = read_gsh(pfrd->hfrh, &g)) < 0)
            return r;
        if (g.gstat & gstat)
            return 0;
    }
}

int32_t fre_xmd(int32_t hfrh, uint8_t stype, int32_t id, int32_t* pidx, XSD* pxsd)
{
    return with_list(hfrh, [&](const int32_t* ph, uint32_t num) -> int32_t {
        if (*pidx < 0 || static_cast<uint32_t>(*pidx) > num)
            *pidx = static_cast<int32_t>(num);
        int32_t r = FRE_NOFRAME;
        while (*pidx > 0) {
            --*pidx;
            pxsd->hxmd = ph[*pidx];
            // The list also holds the frame's data object, which may be shorter than a module
            // data object: its kind is read first.
            XMD x;
            int32_t e = emm_get(pxsd->hxmd, 0, sizeof x.hd, &x.hd);
            if (e >= 0 && x.hd.type == RK_XMD)
                e = emm_get(pxsd->hxmd, 0, sizeof x, &x);
            if (e < 0) {
                r = e;
                break;
            }
            if (x.hd.type == RK_XMD && (stype == 0 || x.hd.stype == stype) && (id == 0 || x.id == id)) {
                pxsd->resvd = 0;
                pxsd->stype = x.hd.stype;
                pxsd->id = x.id;
                pxsd->vnum = x.vnum;
                r = 0;
                break;
            }
        }
        return r;
    });
}

int32_t fre_func(int32_t hpgh, uint16_t ctrl, uint16_t mask, int16_t sstate, HWND wh, FFUNC pf, void* par,
                 CLR* parea)
{
    return guarded([&]() -> int32_t {
        if ((ctrl & FFC_DOC) && pgm_gchdoc() == 0) {
            fom_alert(43);
            return FRE_CANCEL;
        }
        CLR local{};
        if ((ctrl & FFC_REDRAW) && !parea)
            parea = &local;
        uint16_t smask = mask;
        if (ctrl & FFC_GROUPS)
            smask |= FRM_GROUP | FRM_MASKGROUP | FRM_TRANSGROUP;
        if (ctrl & FFC_CONTENT)
            smask |= FRM_TEXT | FRM_VECTOR | FRM_SUB1 | FRM_SUB2 | FRM_SUB3 | FRM_NOKIND;
        ORD ord{};
        WID wid{};
        int32_t r = 0;
        if (parea) {
            *parea = CLR{};
            if (current_window(wh) && (r = pgm_wi(0, &wh, nullptr)) < 0)
                return r;
            if ((r = pgm_ord(pgm_gchdoc(), &ord, &wid)) < 0)
                return r;
        }
        if (hpgh == 0 && (r = pgm_ghpgh(0xFFFF, 0, -1, nullptr, &hpgh)) < 0)
            return r;

        Walker w{ctrl, mask, smask, pf, par, &ord, false, false, {hpgh}};
        r = w.walk(hpgh, sstate, parea);
        if (r == FRE_NOFRAME) {
            if (w.processed)
                r = 0;
            else if (ctrl & FFC_REPORT)
                r = report(hpgh, mask, sstate);
        }
        if (w.touched && parea) {
            // Raster pixels to window coordinates, once for the whole walk.
            parea->x += wid.cox + wid.rxoff;
            parea->y += wid.coy + wid.ryoff;
            if (ctrl & FFC_REDRAW) {
                const int32_t e = wim_redraw(wh, parea);
                if (e < 0)
                    return r < 0 ? DSM_ECLEANUP : e;
            }
        }
        return r;
    });
}

int32_t fre_vcfunc(int32_t hframe, VCFUNC pf, uint32_t flags, void* par)
{
    if (!pf)
        return DSM_EKIND;
    return guarded([&]() -> int32_t {
        GSH g;
        int32_t r = read_gsh(hframe, &g);
        if (r < 0)
            return r;
        int32_t hdat = hframe;
        if (g.type == RK_FRH) {
            if ((r = dom_frdata(hframe, &hdat)) < 0)
                return r;
            if (hdat == 0 || (flags & VCF_FRAME)) {
                Walk w{hframe, pf, flags, par, {}};
                uint32_t found = 0;
                int32_t hspgh = 0;
                if ((r = w.climb(hframe, &found, &hspgh)) != 0)
                    return r;
                if (!(flags & found & 3))
                    return 0;
                VCFPB pb{hframe, hframe, found & 3, hspgh, par};
                return pf(&pb);
            }
        }
        Walk w{hdat, pf, flags, par, {}};
        uint32_t found = 0;
        int32_t hspgh = 0;
        return w.climb(hdat, &found, &hspgh);
    });
}

int32_t fre_anchored(int32_t hfrh, int16_t* anchored)
{
    if (!anchored)
        return DSM_EKIND;
    *anchored = 0;
    return fre_vcfunc(
        hfrh,
        [](VCFPB* p) {
            *static_cast<int16_t*>(p->par) = 1;
            return int32_t{0};
        },
        VCF_CONTENT | VCF_FRAME | VCF_NOCLIMB, anchored);
}
