#pragma once
// What the image modules share: a frame that takes the place of selected frames is selected.

#include <cstdint>

#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/records.h"

inline int32_t mark_selected(int32_t hfrh)
{
    GSH g{};
    int32_t r = emm_get(hfrh, 0, sizeof g, &g);
    if (r >= 0) {
        g.gstat |= FRH_SELECTED;
        r = emm_put(hfrh, 0, sizeof g, &g);
    }
    return r;
}
