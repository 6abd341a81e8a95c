#pragma once
// Frame helpers shared inside the store.

#include <cstdint>

#include "vxk/records.h"

// The text-frame data of a frame: its handle and a copy of the record; -20 when the frame is no
// text frame.
int32_t frame_ftx(int32_t hfrh, int32_t* phftx, FTX* pftx);
// Sets the lines of hfrh's chain up to hfrh when a frame before it, or hfrh, waits to be set.
int32_t format_upto(int32_t hfrh);
