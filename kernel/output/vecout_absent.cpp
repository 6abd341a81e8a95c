// Vector output before it exists: no vector object is drawn. Vector output replaces this file.

#include "vxk/vector.h"

int32_t pol_draw(GOP*) { return 0; }
