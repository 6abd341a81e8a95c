#pragma once
// Kernel start-up and shut-down.

#include <cstdint>

// Start state: 1 while the kernel starts, 0 while the program runs (and before start-up),
// -1 from the beginning of shut-down. Alerts and dialogs stay silent while it is not 0.
int16_t x_iphase();
