// The Frame Display box: switches of what the document windows show, mirrored into
// MMPB.visible; after a change what it affects is drawn again in every window, and frames that
// can no longer be seen lose their selection.

#include <vector>

#include "frames.h"
#include "vxk/docman.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/screen.h"

namespace {

// The items of the box in the order of the set bits of vis_mask, and the visible bits of each.
constexpr uint32_t vis_mask = 0x1FF2FF;
constexpr uint32_t vis_icn[] = {0x1,    0x2,     0x4,     0x8,     0x10,  0x20,    0x40,  0x2000, 0x80,
                                0x4000, 0x40000, 0x20000, 0x80200, 0x400, 0x10000, 0x100, 0x800,  0x8000};

// The frames drawn again when a kind is switched: its own and the frames that may hold it.
constexpr uint16_t frmask[10] = {0x1FC1, 0x1FC2, 0x1FC4, 0x1FC8, 0x1FD0, 0x1FE0, 0x10C0, 0x3FC0, 0, 0x0080};

constexpr int kSelectHidden = 13;
constexpr int kCrossHair = 18;
constexpr int kLayoutRuler = 19;
constexpr int kReserved = 20;

template <class F>
void each_switch(F f)
{
    int k = 0;
    for (int item = 0; item < 21; ++item)
        if (vis_mask & (1u << item))
            f(item, vis_icn[k++]);
}

// Whether a frame of these type-mask bits is shown under visible, as the frame editor decides.
bool kind_shown(uint16_t frmask_bits, uint32_t visible)
{
    uint32_t kinds = frmask_bits & (0xFF | FRM_MODULE);
    if (frmask_bits & (FRM_MASKGROUP | FRM_TRANSGROUP))
        kinds |= FRM_GROUP;
    return (kinds & visible) != 0;
}

// Deselects the selected frames of a document's current page that the new visible bits (par)
// hide, or that are hidden frames.
int32_t deselect_frames(DOFPB* p)
{
    const uint32_t now = *static_cast<const uint32_t*>(p->par);
    std::vector<int32_t> hidden;
    int32_t idx = -1;
    FRD d{};
    int32_t r = 0;
    while ((r = fre_next(p->hpgh, 0x7FFF, FRS_SELECTED, &idx, &d)) == 0) {
        GSH g{};
        if ((r = emm_get(d.hfrh, 0, sizeof g, &g)) < 0)
            return r;
        if (!kind_shown(d.mask, now) || (g.gstat & FRH_HIDDEN))
            hidden.push_back(d.hfrh);
    }
    if (r != FRE_NOFRAME)
        return r;
    for (int32_t h : hidden)
        fre_frsel(p->wh, p->hpgh, h, 0x7FFF, 1, nullptr);
    return 0;
}

int32_t redraw_frames(DOFPB* p)
{
    const uint16_t mask = *static_cast<const uint16_t*>(p->par);
    const int32_t r = fre_func(p->hpgh, FFC_REDRAW, mask, FRS_ALL, p->wh, nullptr, nullptr, nullptr);
    return r == FRE_NOFRAME ? 0 : r;
}

int32_t change_docs(DOFPB* p) { return pgm_display(p->hdoc, 1, -1); }

// Draws again what switch item affects.
int32_t modf_vis(int item, bool on_now)
{
    if (item <= 9) {
        uint16_t mask = frmask[item];
        return pgm_func(redraw_frames, &mask, 1);
    }
    switch (item) {
    case kSelectHidden: return 0;
    case kCrossHair: usi_mset(on_now ? 32 : 33); return 0;
    case kLayoutRuler: return pgm_func(change_docs, nullptr, 1);
    default: return pgm_func(modf_rddocs, nullptr, 1);
    }
}

}  // namespace

void vis_to_mmpb()
{
    each_switch([](int item, uint32_t bits) { trans_flg(mbox_vis.icmask, 1u << item, &pmmpb->visible, bits); });
}

void vis_from_mmpb()
{
    each_switch([](int item, uint32_t bits) { trans_flg(pmmpb->visible, bits, &mbox_vis.icmask, 1u << item); });
}

int32_t ev_mbox_vis(EVD* evd)
{
    const int item = evd->t.spec2;
    if (item >= kReserved || !(vis_mask & (1u << item)))
        return 0;
    const uint32_t before = pmmpb->visible;
    const bool now_on = pmo_toggle(&mbox_vis, int16_t(item), 1) != 0;
    modf_report(par_update(SM_DISPLAY));
    const uint32_t after = pmmpb->visible;
    if (!now_on && (item == kSelectHidden || (item <= 7 && !(after & MMPB_VIS_INVISIBLEEDIT)))) {
        // The frame editor finds the frames to deselect only while they are still shown.
        pmmpb->visible = before;
        uint32_t now = after;
        const int32_t r = pgm_func(deselect_frames, &now, 1);
        pmmpb->visible = after;
        evn_update(0);
        modf_report(r);
    }
    modf_report(modf_vis(item, now_on));
    return 0;
}
