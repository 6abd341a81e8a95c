// Document queries.

#include "access.h"
#include "frames.h"
#include "vxk/document.h"
#include "vxk/store.h"

using vxk_store::Block;
using vxk_store::read_gsh;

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
