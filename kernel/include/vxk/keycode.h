#pragma once
// Normalised key codes and the kernel tick.

#include <cstdint>

// The kernel tick: 200 per second, wrapping with the system's millisecond count.
uint32_t nkc_timer();
