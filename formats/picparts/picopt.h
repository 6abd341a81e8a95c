#pragma once
// A picture frame's size optimised for a resolution: the fre_func callback of the frame module's
// command, shared with the bitmap-EPS driver.

#include <cstdint>

#include "vxk/frames.h"

namespace picparts {

// The resolution pair a size is optimised for, in dots per 1000 inches.
struct OptRes {
    uint32_t dpix, dpiy;
};

// Callback of fre_func, par an OptRes: the picture frame resized so that each picture pixel takes
// whole dots (several when the program's setting asks for it). 1 for a frame without picture.
int32_t pic_opt_size(FFPB* p);

}  // namespace picparts
