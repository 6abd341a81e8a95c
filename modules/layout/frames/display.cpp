// The Frame Display box: switches of what the document windows show, mirrored into
// MMPB.visible.

#include "frames.h"
#include "vxk/params.h"

namespace {

// The items of the box in the order of the set bits of vis_mask, and the visible bits of each.
constexpr uint32_t vis_mask = 0x1FF2FF;
constexpr uint32_t vis_icn[] = {0x1,  0x2,     0x4,     0x8,     0x10,    0x20,  0x40,   0x2000, 0x80,
                                0x4000, 0x40000, 0x20000, 0x80200, 0x400, 0x10000, 0x100, 0x800, 0x8000};

template <class F>
void each_switch(F f)
{
    int k = 0;
    for (int item = 0; item < 21; ++item)
        if (vis_mask & (1u << item))
            f(item, vis_icn[k++]);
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
