#pragma once
// PNG files of 32-bit surfaces: screenshots and the pictures tests compare against.

#include <cstdint>
#include <string>
#include <vector>

#include "vxwin/types.h"

namespace vxwin::gdi {
class Surface;
}

namespace vxwin::png {

// Writes pixels (0x00RRGGBB, rows `stride` pixels apart) as an 8-bit RGB PNG. False on failure.
bool write_pixels(const std::string& path, const uint32_t* pixels, int width, int height, ptrdiff_t stride);
// Writes a surface, or the part of it inside `area` when given.
bool write_surface(const std::string& path, gdi::Surface& surface, const RECT* area = nullptr);
// Reads a PNG of any format into 0x00RRGGBB pixels, top-down, transparent parts over black.
// False for a missing, damaged or oversized file.
bool read_pixels(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);
// The same with the alpha kept: 0xAARRGGBB.
bool read_alpha_pixels(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);

}  // namespace vxwin::png
