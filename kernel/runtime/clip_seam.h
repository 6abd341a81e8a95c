#pragma once
// Test seam of the internal clipboard: the clipboard module's commands reach the owner of the top
// document window through this function in place of the dispatcher. Not part of the kernel's
// public interface.

#include <cstdint>

#include "vxk/boxitems.h"

struct EVD;

namespace vxk_seam {

using ClipSend = int32_t (*)(int32_t id, EVD* evd);
// null: through evn_event again.
void set_clip_send(ClipSend send);

// The clipboard module's box and lists as they stand.
struct ClipState {
    MB_CLIP clip;
    int32_t sel_obj;
    int32_t obj_list;
    int32_t img_list;
    int32_t msr_list;
    int32_t clip_list;
};
ClipState clip_state();

}  // namespace vxk_seam
