#pragma once
// Normalised key codes and the kernel tick.

#include <cstdint>

// The kernel tick: 200 per second, wrapping with the system's millisecond count.
uint32_t nkc_timer();

// The modifier keys held at this moment as key-code flag bits: 0x0200 left Shift, 0x0100 right
// Shift, 0x0400 Ctrl, 0x0800 Alt.
uint16_t nkc_kstate();
