// Document services beside loading and saving: frames gathered into a group frame, and a mouse
// position in a document window as a place on its page.

#include <algorithm>
#include <vector>

#include "store/access.h"
#include "vxk/docfile.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/output.h"
#include "vxk/pages.h"

using vxk_store::Block;
using vxk_store::open_record;

namespace {

constexpr int32_t kNoneToGroup = -302;
constexpr uint8_t kFirstGroupType = 3;  // group, mask group, transparency group
constexpr int32_t kMinShare = 89;       // percent of a frame inside the rectangle, exceeded

// Intersects the frame's box with the rectangle and multiplies the covered percentages of width
// and height to get the share of its area inside. The share is cut to a whole percent and must
// exceed kMinShare: 95 by 94 percent gives 8930 / 100 = 89 and fails, 95 by 95 gives 90 and
// passes. An empty box never qualifies, which also keeps zero out of the divisions.
bool qualifies(const CLR& box, int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    CLR in = box;
    const CLR rect{x, y, w, h};
    if (box.w == 0 || box.h == 0 || !mca_inter(&rect, &in) || in.w == 0 || in.h == 0)
        return false;
    const int64_t px = mca_qmul(100, int32_t(in.w), int32_t(box.w));
    const int64_t py = mca_qmul(100, int32_t(in.h), int32_t(box.h));
    return px * py / 100 > kMinShare;
}

// Works in three passes: links the chosen frames into the group, fits the group's box and order to
// them, then takes them off the page.
int32_t group_in(int32_t hpgh, int32_t hgfrh, int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    GSH g;
    int32_t r = vxk_store::read_gsh(hgfrh, &g);
    if (r < 0)
        return r;
    if (g.type != RK_FRH || g.stype < kFirstGroupType)
        return DSM_EKIND;
    // A zero width or height means no rectangle: the selected frames are taken, with no test of
    // their share.
    const bool rect = w != 0 && h != 0;
    int32_t idx = -1;
    FRD d{};
    CLR all{};
    uint32_t moved = 0;
    std::vector<int32_t> members;
    while ((r = fre_next(hpgh, FRM_ALL, rect ? FRS_ALL : FRS_SELECTED, &idx, &d)) == 0) {
        // The group frame may itself turn up in the walk and must not become its own member.
        if (vxk_store::same_handle(d.hfrh, hgfrh))
            continue;
        FRH f{};
        if ((r = emm_get(d.hfrh, 0, sizeof f, &f)) < 0)
            return r;
        const CLR box{f.xpos, f.ypos, f.width, f.height};
        if (rect && !qualifies(box, x, y, w, h))
            continue;
        if ((r = dsm_link(d.hfrh, hgfrh)) < 0)
            return r;
        // Unlinking waits until the walk is over, so the page's list does not shift under idx.
        members.push_back(d.hfrh);
        // The first box is copied, so the zeroed start value never enters the union.
        if (moved++ == 0)
            all = box;
        else
            mca_runion(&box, &all);
    }
    // FRE_NOFRAME is the normal end of the walk; other codes are failures.
    if (r != FRE_NOFRAME)
        return r;
    if (moved == 0)
        return kNoneToGroup;
    {
        Block b;
        if ((r = open_record(b, hgfrh, RK_FRH, sizeof(FRH), true)) < 0)
            return r;
        FRH* f = b.as<FRH>();
        f->xpos = all.x;
        f->ypos = all.y;
        f->width = all.w;
        f->height = all.h;
        f->oxpos = 0;
        // The walk went from the top down; a group lists its lowest member first, as a page does.
        const uint32_t n = f->nsub;
        if (!b.has(sizeof(FRH), uint64_t(n) * 4))
            return DSM_EKIND;
        int32_t* list = reinterpret_cast<int32_t*>(b.p() + sizeof(FRH));
        std::reverse(list, list + n);
    }
    // By now the group holds each member, so leaving the page does not take away a frame's only
    // link.
    for (int32_t m : members) {
        if ((r = dsm_unlink(m, hpgh)) < 0)
            return r;
    }
    return 0;
}

}  // namespace

int32_t dem_group(int32_t hpgh, int32_t hgfrh, int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    return vxk_store::guarded([&] { return group_in(hpgh, hgfrh, x, y, w, h); });
}

int32_t dem_mpos(HWND wh, ORD* pord, int16_t mx, int16_t my, int32_t* px, int32_t* py, int16_t* ppflag)
{
    int32_t hdoc = 0;
    int32_t r = pgm_hi(wh, &hdoc, nullptr);
    if (r < 0)
        return r;
    ORD own{};
    WID wid{};
    if ((r = pgm_ord(hdoc, &own, &wid)) < 0)
        return r;
    if (!pord)
        pord = &own;
    const int32_t x = mx - wid.rxoff;
    const int32_t y = my - wid.ryoff;
    // The far edges are outside: with a page 600 pixels wide, x from 0 to 599 counts as on it. The
    // position is still converted below when it lies off the page.
    if (ppflag)
        *ppflag = x >= 0 && int64_t(x) < wid.page.w && y >= 0 && int64_t(y) < wid.page.h ? 1 : 0;
    if (px)
        *px = mca_m(x - wid.cox, MEA_PIXEL, MEA_BASE, pord->dpix, 0);
    if (py)
        *py = mca_m(y - wid.coy, MEA_PIXEL, MEA_BASE, pord->dpiy, 0);
    return 0;
}
