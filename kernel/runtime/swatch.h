#pragma once
// Colour swatches of module boxes: draw_swatch and list_colour, public in vxk/vector.h.

#include <cstdint>

#include "vxk/types.h"
#include "vxk/vector.h"
