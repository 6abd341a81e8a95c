#pragma once
// EPS objects without the kernel: the frame data record and its preview, recognising a placed
// file (plain PostScript, a DOS EPS binary header, either behind a 128-byte prefix), the comment
// scans the tools read, and previews made into packed device-independent bitmaps from a TIFF
// preview or from a BMP file. The module, its tests and its fuzz target run these.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vxk/records.h"

namespace eps {

constexpr int32_t kHandler = 0x13076807;

// The frame's data object while it holds an EPS object; the PostScript follows at kPsOffset, the
// preview at the next multiple of 4 behind it.
struct EPSFRAME {
    UIF uif;
    uint32_t PrevOff;   // of the PREVDATA, 0 without a preview
    uint32_t flags;     // EF_ bits
    uint32_t EPSSize;   // PostScript bytes
    uint32_t PrevSize;  // metafile bytes
    char path[256];
    char name[256];
    uint32_t fsize;  // kilobytes
};
static_assert(sizeof(EPSFRAME) == 564 && offsetof(EPSFRAME, PrevOff) == 32 && offsetof(EPSFRAME, path) == 48 &&
              offsetof(EPSFRAME, fsize) == 560);
constexpr uint32_t kPsOffset = sizeof(EPSFRAME);

// EPSFRAME.flags: bit 0 shows the preview; bits 1 and 2 say what a printer without the
// encapsulated-PostScript escape gets.
constexpr uint32_t EF_SHOW = 1;
constexpr uint32_t EF_PRINTMASK = 6;
constexpr uint32_t EF_PREVIEW = 2;
constexpr uint32_t EF_CROSS = 4;
constexpr uint32_t EF_NONE = 6;

// The head of a preview: its kind.
struct PREVDATA {
    uint32_t flags;
};
constexpr uint32_t PV_METAFILE = 1;
constexpr uint32_t PV_BITMAP = 2;    // a packed DIB from a TIFF preview
constexpr uint32_t PV_RENDERED = 3;  // a packed DIB rendered from the PostScript

constexpr uint32_t align4(uint32_t n) { return (n + 3) & ~3u; }

// The module's alerts (32000 + n).
constexpr int32_t kNotEps = 3, kAskDelete = 5, kNoObject = 6, kDeviceError = 7, kHasData = 9;
constexpr int32_t kTiffInvalid = 11, kTiffColour = 12, kTiffCompression = 13;

// Where a placed file's parts lie, in bytes from the file's start (the prefix included).
struct Layout {
    uint32_t base = 0;  // 128 behind a prefix
    bool dos = false;   // a binary header
    uint32_t psOff = 0, psLen = 0;
    uint32_t metOff = 0, metLen = 0;    // 0: none
    uint32_t tiffOff = 0, tiffLen = 0;  // 0: none
};
// 0 with the layout, or kNotEps for a file that is none of the three layouts or whose header
// names sections outside the file.
int32_t recognise(std::span<const uint8_t> file, Layout& l);

// Finds string within the length bytes from *start: 0 with *start just behind it, -1 not found, -2
// for an empty string, a null *start or a length of 0.
int32_t scan_s_mem(const char* string, const char** start, uint32_t length);

// The rest of the line after key (leading blanks skipped, at most most characters), or nothing
// when the PostScript has no such comment.
std::optional<std::string> comment_rest(std::span<const char> ps, const char* key, size_t most = 255);
// The font names of "%%DocumentFonts:" and its "%%+" continuation lines, in order.
std::vector<std::string> document_fonts(std::span<const char> ps);
// The width and height in points of the bounding box (whole points, as the comment's numbers are
// read); nothing without a box, or with an empty or inverted one.
struct BoxPoints {
    int32_t llx, lly, urx, ury;
};
std::optional<BoxPoints> bounding_box(std::span<const char> ps);

// A TIFF preview into a packed DIB (BITMAPINFOHEADER, colour table, rows bottom-up): 0, or
// kTiffInvalid, kTiffColour, kTiffCompression.
int32_t tiff_preview(std::span<const uint8_t> tiff, std::vector<uint8_t>& dib);
// The packed DIB of a BMP file (1, 4, 8, 24 or 32 bits, uncompressed): false for anything else or
// for sizes the file does not hold.
bool bmp_to_dib(std::span<const uint8_t> bmp, std::vector<uint8_t>& dib);

// A packed DIB checked against its size: the header's fields and where its rows start.
struct DibView {
    int32_t width = 0, height = 0;  // height > 0: bottom-up
    uint16_t bits = 0;
    uint32_t colours = 0;   // colour-table entries
    uint32_t rowBytes = 0;  // padded to 4
    size_t bitsOffset = 0;  // of the rows
};
bool dib_view(std::span<const uint8_t> dib, DibView& v);

// The crossed box: a vector path in 2.14 coordinates of the frame box.
extern const uint16_t cross_data[26];

// Turns height rows of swidth bytes upside down in place.
void swap_lines(void* pbuf, uint32_t swidth, uint32_t height);

}  // namespace eps
