#pragma once
// Windows bitmaps without the kernel: the reader of a file held in memory (Windows and OS/2
// headers, 1 to 32 bits, RLE8 and RLE4) and the writer of uncompressed files. The driver, the
// tests, the fuzz target and the benchmark all run these.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rascodec.h"

namespace vxbmp {

// What a refusal shows: the driver's alert 32000 + the value.
constexpr int32_t kCreate = 0;      // the file cannot be written
constexpr int32_t kInternal = 1;    // a part the writer does not take
constexpr int32_t kCmyk = 2;        // a CMYK part
constexpr int32_t kWrong = 3;       // not a bitmap this reader takes, or damaged

// The reader's description of the open file.
struct BMPINF {
    uint32_t fileSize = 0;
    uint32_t bfOffBits = 0;   // where the pixel data begins
    uint32_t headerSize = 0;  // of the information header
    uint32_t width = 0;
    uint32_t height = 0;      // rows, whatever the direction
    bool topdown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t numClrs = 0;     // entries of the file's colour table that the pixels index
    uint32_t clrTable = 0;    // where that table begins
    uint32_t masks[3] = {};   // red, green, blue of 16- and 32-bit pixels
    bool oldFormat = false;   // the OS/2 header: 3-byte table entries
    bool monoInvers = false;  // 1-bit data to be complemented
};

// The headers: 0, or kWrong.
int32_t openBMP(std::span<const uint8_t> file, BMPINF* pbmp);
// The part a bitmap gives (size, row bytes, element size) and its colour table, which may set
// monoInvers: 0, or kWrong.
int32_t createLUT(std::span<const uint8_t> file, BMPINF& bmp, ras::Image* shape);
// Decodes the pixels into the part's rows (shape.alignWidth x shape.height bytes at rows, zero on
// entry): 0, or kWrong for damaged data.
int32_t importBMP(std::span<const uint8_t> file, const BMPINF& bmp, const ras::Image& shape, uint8_t* rows);

// All of the above for a file, the rows in img: 0, or the refusal (kWrong for parts above
// max_part bytes too).
int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part = uint64_t(1) << 31);

// ---- the decoders' own parts, for the tests ----

// Run-length data of size bytes into rows of bwidth bytes, one byte a pixel, bottom row first in
// the stream; false for a stream that breaks off.
bool unpackRLE8(uint8_t* pdst, const uint8_t* psrc, uint64_t size, uint32_t bwidth, uint32_t width, uint32_t height);
bool unpackRLE4(uint8_t* pdst, const uint8_t* psrc, uint64_t size, uint32_t bwidth, uint32_t width, uint32_t height);

// ---- writer ----

// Whether the writer takes a part: 0, or the alert that refuses it.
int32_t check_part(uint8_t esize, uint8_t ctype, bool cmyk);
// The 14-byte file header at the start of file, with its size and the data offset.
void write_header(std::vector<uint8_t>& file, uint32_t offset);
// The bitmap of a picture into out; progress(row, rows) as the rows go. 0, or the alert refusing
// the part.
int32_t bmp_export(const ras::PictureIn& pic, std::vector<uint8_t>& out,
                   const std::function<void(uint32_t, uint32_t)>& progress = {});

}  // namespace vxbmp
