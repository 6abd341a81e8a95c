#pragma once
// The brush module's arithmetic, shared by the module and its tests: the inverse colour table of a
// palette picture and the brush rectangles scaled for the window and for the picture.

#include <cstdint>

#include "vxk/geometry.h"

namespace brush {

// The 256-entry table from a 3-3-2 colour (RRRGGGBB) to the nearest of n palette entries, each
// four bytes {0, red, green, blue}: an entry's own colour names it (a later entry winning), every
// other colour takes the entry nearest by squared distance, the first of equals.
void b_ctlt(const uint8_t* lut, uint32_t n, uint8_t* table);

// The frame's size in window pixels and the picture's in pixels.
struct Scale {
    uint32_t wf, hf, wp, hp;
};
// Window and picture brushes from the nominal w x h: widened where the picture is shown enlarged
// (window) or reduced (picture), so that neither covers fewer pixels than nominal. The variable
// brush's nominal rectangle is in picture pixels; its window brush is always scaled.
void m_zoom(uint32_t w, uint32_t h, bool variable, const Scale& s, CLR* s_brush, CLR* p_brush);

}  // namespace brush
