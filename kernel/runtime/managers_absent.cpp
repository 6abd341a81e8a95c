// The managers and services that the dispatcher, the loader and the window and page managers
// reach, as the kernel has them before they are built: every manager leaves an event unconsumed,
// nothing is redrawn or cached. Each manager replaces its part
// of this file.

#include "runtime/managers.h"

#include "vxk/screen.h"

// The standard screen descriptor is the screen layer's.
ORD* ord_std() { return usi_pstdord(); }

// Raster manager: no cache to release, no raster module to bind.
int32_t ras_delcache() { return 0; }
int32_t ras_update() { return 0; }
