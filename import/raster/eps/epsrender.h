#pragma once
// Previews rendered from the PostScript of files that bring none, by Ghostscript when it is there.

#include <cstdint>
#include <span>
#include <vector>

namespace eps {

// The page of the PostScript at 72 dpi (less where its longer side would pass 1,000 pixels) as a
// packed DIB; false without a bounding box, without the program, when it fails or runs past 20 s.
bool render_preview(std::span<const char> ps, std::vector<uint8_t>& dib);

}  // namespace eps
