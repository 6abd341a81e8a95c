// An imposition module for the print tests: asked for its placement list it refuses the paper
// (700), answers no list, or places the asked pages last to first, one per sheet.

#include <cstring>

#include "mstart.h"
#include "testprn.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/printer.h"
#include "vxk/types.h"

namespace {

// Stays in force from one request to the next until TPRL_MODE changes it.
int32_t answer_mode = TPRL_PLACE;

// Page indices count from 0, so pages 2 to 4 are placed as indices 3, 2, 1. On success the block
// passes to the caller through hppd.
int32_t place(MXFP_PRLIST* pl)
{
    // Set first, so that each early return leaves no list behind.
    pl->hppd = -1;
    // An empty range has to stop here: the unsigned count below would otherwise wrap.
    if (pl->pgto < pl->pgfrom)
        return -1;
    const uint32_t n = pl->pgto - pl->pgfrom + 1;
    void* p = nullptr;
    int32_t h = 0;
    if (emm_alloc(uint32_t(n * sizeof(PPD)), 0, &h, &p) < 0)
        return -1;
    auto* rec = static_cast<PPD*>(p);
    for (uint32_t i = 0; i < n; ++i) {
        PPD& e = rec[i];
        // Clears the record before filling it, as nothing here relies on the contents of a new
        // block.
        e = PPD{};
        pgm_ghpgh(0, pl->hdoc, int32_t(pl->pgto - 1 - i), &e.hpgh, nullptr);
        CLR pg{};
        mca_pgsize(nullptr, e.hpgh, &pg, nullptr, nullptr, 1);
        e.area = {0, 0, pg.w, pg.h};
        e.flags = PPD_NEWSHEET;
        e.scale = 100000;
    }
    // Ends write access before the handle is given out.
    emm_ewrite(h);
    pl->hppd = h;
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    xm->mod_id = vx_fourcc("TPRL");
    xm->mod_xid = vx_fourcc("xPRL");
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return XMD_ENOXFUNC; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::strcpy(buf, "Test Mount");
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case 1:
        if (answer_mode == TPRL_REFUSE)
            return 700;
        if (answer_mode == TPRL_NOLIST) {
            // No list is told both ways, by the handle and by the result.
            static_cast<MXFP_PRLIST*>(par)->hppd = -1;
            return -1;
        }
        return place(static_cast<MXFP_PRLIST*>(par));
    case TPRL_MODE:
        answer_mode = *static_cast<int32_t*>(par);
        return 0;
    default:
        return 0;
    }
}
