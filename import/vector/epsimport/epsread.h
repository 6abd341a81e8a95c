#pragma once
// Bitmap EPS files of two drawing programs read without interpreting PostScript: the comment
// lines and markers around the image data found by scanning, the pixels into raster rows, and
// the clipping path into path objects through the vector-object builder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace eps {

// The image description the header readers fill.
struct EPSINF {
    uint8_t type = 0;  // 0 Photoshop, 1 CorelDRAW
    uint32_t x = 0, y = 0, width = 0, height = 0;
    uint8_t spp = 0;    // bits per sample
    uint8_t plane = 0;  // colour mode
    uint8_t resv1 = 0;  // pad channels
    uint8_t mask = 0;
    uint8_t format = 0;  // 1 binary, else hexadecimal
    uint32_t size = 0;
    char imagename[50] = {};
};

// The file in memory and the scanners' position.
struct EpsFile {
    const uint8_t* p = nullptr;
    size_t size = 0;
    size_t pos = 0;
};

constexpr int32_t kEof = -66;  // the file layer's end of file
// The driver's dialogs, 32000 + n.
constexpr int32_t kInvalid = 32000, kUnsupported = 32001, kNoSeparation = 32002, kNoImage = 32003,
                  kMaskFailed = 32004, kAskMask = 32005, kJpeg = 32006, kOptimize = 32007;

int32_t skip_till(EpsFile& f, const char* s, bool back);
void skip_line(EpsFile& f);
void skip_sep(EpsFile& f);
// The next word (at most 63 characters kept) into word; false at the end of the file.
bool get_nexts(EpsFile& f, char* word);
// n bytes as they are (format 1) or as hexadecimal digit pairs: 0 or kEof.
int32_t get_bytes(EpsFile& f, uint8_t format, uint32_t n, uint8_t* buffer);

// 0 with the position at the first pixel byte, or the dialog refusing the file.
int32_t readheader(EpsFile& f, EPSINF& inf);

// The raster the pixels go to: element size (0 1-bit, 1 8-bit, 3 32-bit), row bytes (a multiple of
// 4), whether it is CMYK, and the scratch rows behind the last for the channels of a row.
struct Shape {
    uint8_t esize = 0;
    uint32_t alignWidth = 0;
    bool cmyk = false;
    uint32_t scratch = 0;
};
// The raster for inf: 0, or the dialog refusing it (kUnsupported); sizes the file cannot hold
// are refused too.
int32_t shape_of(const EPSINF& inf, size_t file_size, Shape& s);
// Reads the rows into rows (height rows of alignWidth bytes), the channels of a row passing
// through scratch (s.scratch rows of alignWidth bytes); row(y) after each row. 0 or kEof.
int32_t read_pixels(EpsFile& f, const EPSINF& inf, const Shape& s, uint8_t* rows, uint8_t* scratch,
                    const std::function<void(uint32_t)>& row = {});

// Searches from the start for "newpath" followed by two words and m or M: true with the position
// just after that "newpath".
bool find_mask(EpsFile& f);
// The path after "newpath" into packed objects (ending with the word 255): 0 or a status.
int32_t get_path(EpsFile& f, std::vector<uint8_t>& objects);

}  // namespace eps
