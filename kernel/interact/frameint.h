#pragma once
// Shared by the frame iterators and the frame selection: the screen area of a frame.

#include <cstdint>

#include "vxk/frames.h"

namespace vxk_fre {

// r joins the area *acc: an empty *acc is replaced, an empty r adds nothing.
void add_area(const CLR& r, CLR* acc);

// The area of frame d of list hlist in pixels of pord with the margin of the selection marks:
// with own, or for a frame without data, its own; otherwise that of every frame on the same page
// showing the same data.
int32_t frame_area(ORD* pord, int32_t hlist, const FRD& d, bool own, CLR* out);

}  // namespace vxk_fre
