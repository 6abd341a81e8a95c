// Whole frames through the kernel's internal clipboard: the selected frame cut or copied with its
// picture, a clipboard frame or a copy of it put onto the current page, and deleting.

#include "frames.h"
#include "vxk/chain.h"
#include "vxk/clipboard.h"
#include "vxk/dialogs.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/pages.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

namespace {

// The module's own codes of what a clipboard command could not do.
constexpr int32_t kProtected = -800;
constexpr int32_t kPiped = -801;
constexpr int32_t kNoFrame = -802;
constexpr int32_t kCancelled = -380;

constexpr uint16_t kUnprotected = 0xFF7F;

// Reports a code as its alert; 1, the answer of a handler that failed.
int32_t show_status(int32_t code)
{
    switch (code) {
    case FRE_MANY: fom_alert(21); break;
    case FRE_NOFRAME: fom_alert(19); break;
    case kProtected: fom_alert(25); break;
    case kPiped: modf_alert(2); break;
    case kNoFrame: modf_alert(28); break;
    default: fom_stat(code); break;
    }
    return 1;
}

// -802 unless the object is a frame with sound data.
int32_t typecheck(int32_t hobj)
{
    GSH g{};
    if (emm_get(hobj, 0, sizeof g, &g) < 0 || g.type != RK_FRH)
        return kNoFrame;
    uint8_t type = 0;
    int32_t hdat = 0;
    if (dom_frtype(hobj, &type, nullptr, &hdat) < 0)
        return kNoFrame;
    GSH d{};
    if (type != RK_FRH && (hdat == 0 || emm_get(hdat, 0, sizeof d, &d) < 0 || d.type != type))
        return kNoFrame;
    return 0;
}

// The current page's frame-holding sub-page.
int32_t current_sub(int32_t hdoc, int32_t* phspgh) { return pgm_ghpgh(PGM_OWNMODE, hdoc, -1, nullptr, phspgh); }

// Draws only frame hfrh, filling the raster with it.
int32_t frame_image(int32_t hdoc, int32_t hpgh, int32_t hfrh, ORD* pord)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0 || !pord)
        return r;
    ord_adjres(pord, f.width, f.height, 0, 0);
    CLR all{0, 0, pord->width, pord->height};
    POPB pb{};
    pb.pord = pord;
    pb.pclr = &all;
    pb.hdoc = hdoc;
    pb.hpgh = hpgh;
    pb.rxoff = -mca_m(f.xpos, MEA_BASE, MEA_PIXEL, 0, pord->dpix);
    pb.ryoff = -mca_m(f.ypos, MEA_BASE, MEA_PIXEL, 0, pord->dpiy);
    pb.vflags = 0x20FF;
    pb.resvd2 = hfrh;
    return pgo_frame(hfrh, &pb);
}

// The copy type of the program's settings, asked for when it says so; false when cancelled.
bool copy_type(int16_t* ptype)
{
    *ptype = pmmpb->cpspec;
    return *ptype != CPT_ASK || fom_coptyp(ptype) == 1;
}

int32_t frame_cut(int32_t hdoc, ORD* pord, int32_t* phobj)
{
    int32_t hspgh = 0;
    int32_t r = current_sub(hdoc, &hspgh);
    FRD d{};
    if (r >= 0 && (r = fre_one(hspgh, kUnprotected, FRS_SELECTED, &d)) == FRE_NOFRAME) {
        FRD any{};
        if (fre_one(hspgh, FRM_ALL, FRS_SELECTED, &any) != FRE_NOFRAME)
            r = kProtected;
    }
    int16_t loc = 0;
    if (r >= 0 && d.type == RK_FTX && pip_find(d.hfrh, 0, &loc) >= 0 && loc)
        r = kPiped;
    if (r < 0)
        return show_status(r);
    frame_image(hdoc, hspgh, d.hfrh, pord);
    pgo_rdfr(nullptr, nullptr, d.hfrh);
    if ((r = dsm_unlink(d.hfrh, hspgh)) < 0)
        return show_status(r);
    *phobj = d.hfrh;
    return 0;
}

int32_t frame_copy(int32_t hdoc, ORD* pord, int32_t* phobj)
{
    int32_t hspgh = 0;
    int32_t r = current_sub(hdoc, &hspgh);
    FRD d{};
    if (r >= 0)
        r = fre_one(hspgh, FRM_ALL, FRS_SELECTED, &d);
    int16_t type = 0;
    if (r >= 0 && !copy_type(&type))
        r = kCancelled;
    if (r < 0)
        return show_status(r);
    frame_image(hdoc, hspgh, d.hfrh, pord);
    int32_t copy = 0;
    if ((r = dsm_ocopy(d.hfrh, &copy, nullptr, type)) < 0)
        return show_status(r);
    *phobj = copy;
    return 0;
}

// Links a frame into the current page and draws it; a failed drawing takes it off again.
int32_t put_on_page(int32_t hdoc, int32_t hobj)
{
    int32_t hspgh = 0;
    int32_t r = current_sub(hdoc, &hspgh);
    if (r < 0 || (r = dsm_link(hobj, hspgh)) < 0)
        return r;
    if ((r = pgo_rdfr(nullptr, nullptr, hobj)) < 0) {
        dsm_unlink(hobj, hspgh);
        return r;
    }
    dem_markchanged(hdoc, true);
    return 0;
}

int32_t frame_paste(int32_t hdoc, int32_t hobj)
{
    int32_t r = typecheck(hobj);
    if (r >= 0)
        r = put_on_page(hdoc, hobj);
    return r < 0 ? show_status(r) : 0;
}

int32_t frame_copypaste(int32_t hdoc, int32_t hobj)
{
    int32_t r = typecheck(hobj);
    int16_t type = 0;
    if (r >= 0 && !copy_type(&type))
        r = kCancelled;
    int32_t copy = 0;
    if (r >= 0 && (r = dsm_ocopy(hobj, &copy, nullptr, type)) >= 0 && (r = put_on_page(hdoc, copy)) < 0) {
        if (dsm_odelete(copy) < 0)
            r = DSM_ECLEANUP;
    }
    return r < 0 ? show_status(r) : 0;
}

int32_t frame_del(int32_t hdoc, int16_t query)
{
    if (!query)
        return modf_fdel(1, 0) ? 0 : 1;
    int32_t hspgh = 0, idx = -1;
    FRD d{};
    const bool selected = current_sub(hdoc, &hspgh) >= 0 && fre_next(hspgh, kUnprotected, FRS_SELECTED, &idx, &d) == 0;
    if (!selected)
        return fom_alert(215) == 1 ? EV_NOTCONSUMED : 0;
    switch (modf_alert(27)) {
    case 1: modf_fdel(0, 0); return 0;
    case 2: return EV_NOTCONSUMED;
    default: return 0;
    }
}

}  // namespace

CLIPTAB ftab{int32_t(FRAMES_ID), frame_cut, frame_copy, frame_paste, frame_copypaste, frame_del};
