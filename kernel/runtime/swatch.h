#pragma once
// A colour swatch of module boxes: a box of w x h pixels at (x, y) of the raster in a colour,
// drawn by the vector output.

#include <cstdint>

#include "vxk/types.h"

struct ORD;

int32_t draw_swatch(ORD* pord, int x, int y, int w, int h, RDEF colour);
// A reference to entry index of the colour list in force.
RDEF list_colour(uint32_t index);
