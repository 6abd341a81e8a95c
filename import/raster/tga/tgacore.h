#pragma once
// Targa files without the kernel: the reader of a file held in memory (colour-mapped and true
// colour, raw and run-length) and the writer. The driver, the tests, the fuzz target and the
// benchmark all run these.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rascodec.h"

namespace vxtga {

// What a refusal shows: the driver's alert of that resource id (never 0, which is success).
constexpr int32_t kInvalid = 32000;      // not a Targa file, or damaged
constexpr int32_t kUnsupported = 32001;  // a Targa kind this reader does not take
constexpr int32_t kFormat = 32002;       // a picture the writer does not take
constexpr int32_t kTooBig = 32003;       // wider or higher than a Targa file holds

struct CMSPEC {
    uint16_t cmOrigin;
    uint16_t cmLength;  // colour map entries
    uint8_t cmEntrysize;
};
struct IMSPEC {
    uint16_t xorigin, yorigin;
    uint16_t imWidth, imHeight;
    uint8_t bitsprpixl;
    uint8_t imDescriptor;  // 0x20: the first row is the top row
};
struct TGAHEAD {
    uint8_t sizeofID;
    uint8_t cmType;
    uint8_t imageType;
    CMSPEC cmSpec;
    IMSPEC imSpec;
};
constexpr uint32_t kHead = 18;

// The header: 0, kInvalid or kUnsupported.
int32_t openTGA(std::span<const uint8_t> file, TGAHEAD* th);
// Bytes of a part row before padding: width for 8 bits, 4 x width for 24 and 32.
uint32_t calcWidth(uint32_t width, uint8_t bits);
// The part an accepted header gives, and its colour table of 256 entries (those the file lacks
// black): 0, or kInvalid when the map is not in the file.
int32_t createLUT(std::span<const uint8_t> file, const TGAHEAD& th, ras::Image* shape);
// Decodes the pixels into the part's rows (shape.alignWidth x shape.height bytes at rows, zero on
// entry), upright: 0, or kInvalid for data that ends before the picture does. progress(pct) as
// the work goes.
int32_t importTGA(std::span<const uint8_t> file, const TGAHEAD& th, const ras::Image& shape, uint8_t* rows,
                  const std::function<void(int)>& progress = {});

// All of the above for a file, the rows in img: 0, or the refusal (kInvalid for parts above
// max_part bytes too).
int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part = uint64_t(1) << 31);

// ---- writer ----

// Whether the writer takes a picture: 0, kTooBig or kFormat.
int32_t check_picture(uint8_t esize, bool cmyk, uint32_t width, uint32_t height);
// The Targa file of a picture into out; progress(pct) as the rows go. 0, or the refusal.
int32_t export_tga(const ras::PictureIn& pic, std::vector<uint8_t>& out, const std::function<void(int)>& progress = {});

}  // namespace vxtga
