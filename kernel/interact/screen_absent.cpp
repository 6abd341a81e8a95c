// Mouse forms before the screen primitives exist: the pointer keeps whatever form it has. The
// screen primitives replace this file.

#include "vxk/screen.h"

void usi_mset(int16_t) {}
