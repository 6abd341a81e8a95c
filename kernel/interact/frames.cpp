// Frame iteration: the frames that show one data object, found by climbing its owners.

#include "vxk/frames.h"

#include <algorithm>
#include <vector>

#include "store/access.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/store.h"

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

}  // namespace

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
