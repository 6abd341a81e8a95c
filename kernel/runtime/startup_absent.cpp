// The start state before the kernel's start-up phases exist: the kernel is never starting or
// stopping, which is the state before x_init_vel runs. Start-up replaces this file.

#include "vxk/startup.h"

int16_t x_iphase() { return 0; }
