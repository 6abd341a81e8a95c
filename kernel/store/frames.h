#pragma once
// Frame helpers shared inside the store.

#include <cstdint>
#include <functional>

#include "vxk/format.h"
#include "vxk/records.h"

// The text-frame data of a frame: its handle and a copy of the record; -20 when the frame is no
// text frame.
int32_t frame_ftx(int32_t hfrh, int32_t* phftx, FTX* pftx);
// Sets the lines of hfrh's chain up to hfrh when a frame before it, or hfrh, waits to be set.
int32_t format_upto(int32_t hfrh);
// Each formatted line of text frame hfrh (its text-frame data hftx) through the line analysis,
// after a copy of the lines block's head into *phead: 0, or the first failure (-22 for a line
// record that cannot be read).
int32_t frame_lines(int32_t hfrh, int32_t hftx, LDS* phead, const std::function<void(const LNSEP&)>& each);

namespace vxk_store {
// Whatever marks a frame for drawing or setting anew has changed its document, which then asks
// to be saved before it closes.
void note_change(int32_t hfrh);
// dom_mark and pip_mark for the kernel's own drawing and setting, which bring frames up to date
// with what their document holds already and change nothing a user made.
int32_t mark_shown(int32_t hfrh);
int32_t mark_chain_shown(int32_t hffrh, int32_t hlfrh);
}  // namespace vxk_store
