// Vector output before it exists: no vector object is drawn. Vector output replaces this file.

#include "vxk/output.h"

int32_t pol_draw(GOP*) { return 0; }
