// The blit dispatcher and the screen driver before they exist: no copy routine serves any pair of
// rasters, and no screen driver is bound or found under its cookie. The blit dispatcher replaces
// this file.

#include "vxk/raster.h"

int32_t ras_panic(PANIC*, DPANIC*, void*) { return -128; }

void ras_scrdrv() {}

int16_t x_cookie(int32_t, intptr_t*) { return 0; }
