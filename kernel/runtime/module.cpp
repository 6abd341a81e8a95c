// Calls into loaded modules.
//
// The module loader is not part of the kernel yet: no module is loaded, so every call by id is
// answered as for an id without a module, silently.

#include "vxk/module.h"

int32_t xmd_xfunc(int32_t, int16_t, void*) { return XMD_ENOTLOADED; }
