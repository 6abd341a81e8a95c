#pragma once
// What the toolbox's parts share: the conversion of a frame's contents into a raster graphic
// frame, which its box starts.

#include <cstdint>

#include "mstart.h"

// Renders the one selected frame of the current page into a new raster graphic frame over it, at
// the resolution and image type the user chooses; reports its own failures.
void fimg_convert();
