#pragma once
// Screen primitives and mouse forms.

#include <cstdint>

// Mouse forms by index into the kernel's table; -1 re-applies the current one.
constexpr int16_t USI_ARROW = 0;
constexpr int16_t USI_BUSY = 7;       // files read, handles translated, the setup written
constexpr int16_t USI_BUSYFILE = 8;   // documents loaded and saved
constexpr int16_t USI_MAGNIFIER = 14;

// Sets the mouse form by index (an index without a cursor falls back to the arrow); 32 raises and
// 33 lowers the cross-hair counter.
void usi_mset(int16_t form);
