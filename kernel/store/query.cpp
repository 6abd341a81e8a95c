// Document queries and change marking.

#include <algorithm>
#include <vector>

#include "access.h"
#include "frames.h"
#include "vxk/document.h"
#include "vxk/store.h"
#include "vxk/tree.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;

int32_t dom_frdata(int32_t hfrh, int32_t* phdata)
{
    if (phdata)
        *phdata = 0;
    Block b;
    int32_t r = b.open(hfrh, false);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(FRH)) || b.gsh()->type != RK_FRH)
        return DSM_EKIND;
    // Groups and master frames carry no data record.
    if (b.gsh()->stype != 1)
        return 0;
    uint32_t n = b.as<FRH>()->nsub;
    if (!b.has(sizeof(FRH), uint64_t{4} * n))
        return EMM_ERANGE;
    if (n == 1) {
        if (phdata)
            *phdata = b.i32(sizeof(FRH));
        return 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = b.i32(sizeof(FRH) + 4 * i);
        GSH g;
        r = read_gsh(h, &g);
        if (r < 0)
            return r;
        switch (g.type) {
        case RK_FTX:
        case RK_OGR:
        case RK_BMH:
        case RK_LIF:
        case RK_RAF:
        case RK_PPA:
        case RK_UIF:
            if (phdata)
                *phdata = h;
            return 0;
        case RK_XMD: continue;
        default: return DSM_EKIND;
        }
    }
    return DSM_ENOTFOUND;
}

int32_t frame_ftx(int32_t hfrh, int32_t* phftx, FTX* pftx)
{
    int32_t hftx;
    int32_t r = dom_frdata(hfrh, &hftx);
    if (r < 0)
        return r;
    GSH g;
    if (hftx == 0 || read_gsh(hftx, &g) < 0 || g.type != RK_FTX)
        return DSM_EKIND;
    if (phftx)
        *phftx = hftx;
    return pftx ? emm_get(hftx, 0, sizeof(FTX), pftx) : 0;
}

namespace {

// One owner link of an object, as the owner walk reports it.
struct OwnerLink {
    int32_t hown;
    uint8_t type;
    uint8_t stype;
    bool shared;
    int32_t hsbl;
};

int32_t owner_links(int32_t h, std::vector<OwnerLink>& links)
{
    links.clear();
    return dsm_ownfunc(
        h,
        [](DOWNER* d) {
            static_cast<std::vector<OwnerLink>*>(d->par)->push_back({d->hown, d->type, d->stype, d->shared != 0, d->hsbl});
            return int32_t{0};
        },
        0, &links);
}

}  // namespace

int32_t dom_owner(int32_t hseg, uint16_t tst, int32_t* phown, int16_t* pshflg)
{
    int16_t scratch = 0;
    int16_t& shared = pshflg ? *pshflg : scratch;
    shared = 0;
    if (phown)
        *phown = 0;
    uint8_t kind = static_cast<uint8_t>(tst >> 8);
    uint8_t sub = kind <= 1 ? 0 : static_cast<uint8_t>(tst);
    return guarded([&]() -> int32_t {
        // Depth first up the owner chains; the owners on the current path stop cycles.
        struct Step {
            int32_t h;
            std::vector<OwnerLink> links;
            size_t next;
        };
        std::vector<Step> path(1, Step{hseg, {}, 0});
        int32_t r = owner_links(hseg, path.back().links);
        if (r < 0)
            return r;
        while (!path.empty()) {
            Step& st = path.back();
            if (st.next == st.links.size()) {
                path.pop_back();
                continue;
            }
            OwnerLink l = st.links[st.next++];
            if (!l.shared && kind == 1)
                kind = 0;
            if (l.shared) {
                shared = 1;
                if (kind == 1) {
                    if (phown)
                        *phown = l.hsbl;
                    return 0;
                }
            }
            if ((kind == 0 || kind == l.type) && (sub == 0 || sub == l.stype)) {
                if (phown)
                    *phown = l.hown;
                return 0;
            }
            if (std::any_of(path.begin(), path.end(), [&](const Step& s) { return same_handle(s.h, l.hown); }))
                continue;
            Step next{l.hown, {}, 0};
            r = owner_links(l.hown, next.links);
            if (r < 0)
                return r;
            path.push_back(std::move(next));
        }
        return DSM_ENOTFOUND;
    });
}

int32_t dom_mark(int32_t hfrh)
{
    GSH g;
    int32_t r = read_gsh(hfrh, &g);
    if (r < 0)
        return r;
    if (g.type != RK_FRH)
        return DSM_EKIND;
    r = cma_ocldel(hfrh, 0, nullptr);
    if (r < 0)
        return r;
    // Frames that share this frame's data are found by the frame-sharing walk, which the kernel
    // does not have yet: only the frame itself is marked.
    int32_t hcache;
    {
        Block b;
        r = b.open(hfrh, true);
        if (r < 0)
            return r;
        if (!b.has(0, sizeof(FRH)))
            return EMM_ERANGE;
        FRH* f = b.as<FRH>();
        f->hd.gstat &= ~0x02;
        f->hd.sstat |= 0x20;
        f->owidth = f->oheight = 0;
        hcache = f->hcache;
    }
    if (hcache) {
        r = dsm_isodel(dsm_unlink(hcache, hfrh), hcache);
        if (r < 0)
            return r;
    }
    return 0;
}
