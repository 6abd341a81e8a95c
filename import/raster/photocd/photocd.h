#pragma once
// Photo CD images read by a decoder of our own, in place of the vendor's access library, with the
// same five steps: open, the resolutions as a mask and a count, the resolution and colour format
// chosen, a decode into a packed bottom-up DIB in global memory, close. Every call answers 0 on
// success. The Image Pac's uncompressed Base/16, Base/4 and Base images are read; the Huffman-coded
// Base x 4 and above are reported absent.

#include <cstdint>
#include <span>
#include <vector>

#include "vxwin/memory.h"

namespace photocd {

// Colour formats of pcd_select_format.
constexpr int16_t kGrey = 0;       // 256 grey levels
constexpr int16_t kTrueColour = 2; // 24 bits
constexpr int16_t kColours = 3;    // 256 colours: the 6 x 6 x 6 cube, dithered

// Opens an image: non-zero when the file is not a Photo CD image (or cannot be read).
int16_t pcd_open(const char* name, int32_t* himg);
// Bit k (1 = Base/16 .. 6 = Base x 64) set for each resolution the image holds; count of them.
int16_t pcd_resolutions(int32_t himg, uint16_t* mask, int16_t* count);
// The resolution to decode, 1 = Base/16 .. 6 = Base x 64.
int16_t pcd_select_resolution(int32_t himg, int16_t res);
int16_t pcd_select_format(int32_t himg, int16_t format);
// The chosen resolution in the chosen format: a global memory block holding BITMAPINFOHEADER,
// colour table (256 entries for 8 bits) and the rows, bottom row first, padded to 4 bytes.
int16_t pcd_decode(int32_t himg, int16_t reserved, HGLOBAL* hdib);
int16_t pcd_close(int32_t himg);

// The decoder on the file's bytes, for the tests, the fuzz target and the benchmark.
bool is_image_pac(std::span<const uint8_t> file);
uint16_t resolution_mask(std::span<const uint8_t> file, int16_t* count);
// The packed DIB of a resolution the mask holds: 0, or -1.
int decode_dib(std::span<const uint8_t> file, int16_t res, int16_t format, std::vector<uint8_t>* dib);

}  // namespace photocd
