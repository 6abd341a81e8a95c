// PNG writing and reading through libpng's simplified interface.

#include "png_io.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "gdi_internal.h"

namespace vxwin::png {

namespace {

// Longest side accepted when reading. At four bytes per pixel the largest picture takes 16384 *
// 16384 * 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 1 << 14;

}  // namespace

bool write_pixels(const std::string& path, const uint32_t* pixels, int width, int height, ptrdiff_t stride) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // The offset is computed in ptrdiff_t, so a negative stride walks upwards from the row
        // pixels points at.
        const uint32_t* row = pixels + stride * y;
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // The top byte of each pixel is dropped: 0x00112233 is stored as 11 22 33.
            out[3 * x] = static_cast<uint8_t>(row[x] >> 16);
            out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(row[x]);
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool write_surface(const std::string& path, gdi::Surface& surface, const RECT* area) {
    // Held until the file is written, since write_pixels runs before this scope ends.
    gdi::GdiLock lock;
    RECT r = surface.bounds();
    // Clipping to the surface keeps the row copies below in bounds. An area wholly outside it
    // leaves nothing, and the call fails without creating a file.
    if (area) r = gdi::rect_intersect(r, *area);
    if (gdi::rect_empty(r)) return false;
    gdi::SurfaceAccess access(surface);
    std::vector<uint32_t> px(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(px.data() + static_cast<size_t>(y - r.top) * (r.right - r.left), surface.row(y) + r.left,
                    static_cast<size_t>(r.right - r.left) * 4);
    return write_pixels(path, px.data(), r.right - r.left, r.bottom - r.top, r.right - r.left);
}

namespace {

// Reads into 0xAARRGGBB pixels, or 0x00RRGGBB with transparent parts over black.
bool read_into(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels, bool alpha) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Checked from the header, before the size is used to allocate the pixel buffer.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return false;
    }
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // libpng uses this background only when the output format has no alpha, so the alpha read
    // ignores it.
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // The caller's size and pixels are touched only once decoding has succeeded; a failed read
    // leaves them as they were.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    const size_t n = alpha ? 4 : 3;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* b = bytes.data() + n * i;
        // Blue comes first in both formats, so bytes 33 22 11 become 0x00112233, with a fourth
        // byte going to the top when alpha is kept.
        pixels[i] = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (alpha ? uint32_t(b[3]) << 24 : 0);
    }
    png_image_free(&image);
    return true;
}

}  // namespace

// Transparent parts are composited on black.
bool read_pixels(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    return read_into(path, width, height, pixels, false);
}

bool read_alpha_pixels(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    return read_into(path, width, height, pixels, true);
}

}  // namespace vxwin::png
