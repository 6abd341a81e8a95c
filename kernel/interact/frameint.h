#pragma once
// Shared by the frame iterators, the frame selection and the frame editor: the screen area of a
// frame, and whether its kind is shown.

#include <cstdint>

#include "vxk/frames.h"
#include "vxk/params.h"

namespace vxk_fre {

// r joins the area *acc: an empty *acc is replaced, an empty r adds nothing.
void add_area(const CLR& r, CLR* acc);

// The area of frame d of list hlist in pixels of pord with the margin of the selection marks:
// with own, or for a frame without data, its own; otherwise that of every frame on the same page
// showing the same data.
int32_t frame_area(ORD* pord, int32_t hlist, const FRD& d, bool own, CLR* out);

// Whether a frame of type mask frmask is shown under MMPB.visible: mask and transparency groups
// count as groups, and invisible editing shows every kind.
inline bool shown(uint16_t frmask, uint32_t visible)
{
    uint32_t kinds = frmask & (0x00FF | FRM_MODULE);
    if (frmask & (FRM_MASKGROUP | FRM_TRANSGROUP))
        kinds |= FRM_GROUP;
    return ((kinds | MMPB_VIS_INVISIBLEEDIT) & visible) != 0;
}

}  // namespace vxk_fre
