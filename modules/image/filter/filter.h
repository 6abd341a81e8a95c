#pragma once
// What the filter host's parts share.

#include <cstdint>

#include "mstart.h"

// The module's alerts (32000 + n).
constexpr int ALR_EXISTS = 0;
constexpr int ALR_LOADSAVE = 1;
constexpr int ALR_MERGE = 2;
constexpr int ALR_PRISMDOT = 3;
constexpr int ALR_NOFILTER = 4;

// "Bitmap Information" for the selected picture frame of the current page; 0.
int32_t info_vrgframe();
// The "NRV_HISTOGRAM" window class, for the module's instance; false when it cannot be registered.
bool register_histogram();
void unregister_histogram();
