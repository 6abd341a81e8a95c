// Normalised key codes and the kernel tick.

#include "vxk/keycode.h"

#include "vxwin/system.h"

uint32_t nkc_timer() { return GetTickCount() / 5; }
