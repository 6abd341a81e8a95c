#pragma once
// Photoshop pictures without the kernel: the header check and the pixel decoder over the file's
// bytes (the driver's mapped view), and the writer into memory. The driver, the tests, the fuzz
// target and the benchmark run these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rascodec.h"

namespace vxpsd {

// A refusal or question: the driver's alert of that resource id.
constexpr int32_t kInvalid = 32000;       // not a Photoshop file
constexpr int32_t kVersion = 32001;       // a version other than 1
constexpr int32_t kFormat = 32002;        // a colour mode, depth or compression we do not read
constexpr int32_t kBad = 32003;           // damaged: sections or packets past their place
constexpr int32_t kAskCmyk = 32004;       // CMYK without the separation module: go on?
constexpr int32_t kExportFormat = 32005;  // a picture the writer cannot write
constexpr int32_t kTooLarge = 32006;      // more than 30000 pixels either way
constexpr int32_t kExportError = 32007;   // writing failed
constexpr int32_t kAskMono = 32008;       // a two-colour picture: save as black and white?

constexpr uint32_t kMaxSide = 30000;

// The header with the lengths of the sections that follow it.
struct PSDHEAD {
    uint32_t signature = 0;
    uint16_t version = 0;
    uint8_t reserved1[6] = {};
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;
    uint32_t dmode = 0;      // colour mode data
    uint32_t resource = 0;   // image resources
    uint32_t reserved2 = 0;  // layer and mask data
    uint16_t compression = 0;
};

// One import or export: the header, the file's size and where the colour mode data and the
// pixel data begin.
struct PSDINF {
    PSDHEAD psfh;
    uint64_t fileSize = 0;
    uint64_t colourAt = 0;
    uint64_t dataAt = 0;
};

// The file's bytes read in order, big-endian; every read and skip stays inside them.
struct Cursor {
    const uint8_t* base = nullptr;
    uint64_t size = 0;
    uint64_t pos = 0;
};
int read_dw(Cursor& c, uint32_t* v);
int read_w(Cursor& c, uint16_t* v);
int skip(Cursor& c, uint64_t n);
void write_dw(std::vector<uint8_t>& out, uint32_t v);
void write_w(std::vector<uint8_t>& out, uint16_t v);

// The 26-byte header and the colour mode data's length: 0, or -1 when the file is shorter.
int readHead(Cursor& c, PSDHEAD* h);
// The header checked and the sections skipped to the pixel data: 0 or the refusal's alert.
int32_t openPSD(std::span<const uint8_t> file, PSDINF* inf);

// The part an accepted header makes: size, row bytes with their padding, element size and CMYK
// mark (no rows, no colour table).
ras::Image geometry(const PSDHEAD& h);

// The 768 bytes of an indexed file's colour mode data as 256 colour table entries.
std::vector<RDEF> createLUT(const uint8_t* table);

// The phase texts and the meter while a picture is read or written.
struct Progress {
    std::function<void(int16_t)> text;
    std::function<void(int32_t)> meter;
};
constexpr int16_t kLoading = 16, kUnpacking = 17, kExporting = 19;

// One row of rowBytes PackBits-coded bytes from c into dst: false when a packet runs past the row
// or the file ends first.
bool convPackBits(Cursor& c, uint8_t* dst, uint32_t rowBytes);
// The pixel data into rows (shape.alignWidth x shape.height bytes, zeroed): 0 or kBad.
int32_t importPSD(std::span<const uint8_t> file, const PSDINF& inf, const ras::Image& shape, uint8_t* rows,
                  const Progress& progress = {});
// All of the above for a file, the rows and colour table in img: 0, or the refusal (kBad for
// parts above max_part bytes too).
int32_t read_image(std::span<const uint8_t> file, ras::Image* img, uint64_t max_part = uint64_t(1) << 31);

using ras::PictureIn;

// The header for a picture: 0, kExportFormat, kTooLarge, or kAskMono for a 1-bit picture with a
// colour table (the header is filled; the caller asks whether to go on).
int32_t FillHeader(const PictureIn& pic, PSDINF* inf);
// Header, colour mode data, the empty sections and the compression: 0 or kExportFormat.
int32_t WriteHeader(std::vector<uint8_t>& out, const PSDINF& inf, const PictureIn& pic);
// The pixel data, plane after plane.
void exportPSD(std::vector<uint8_t>& out, const PSDINF& inf, const PictureIn& pic, const Progress& progress = {});
// PackBits code of a row in place, packets of up to 127 bytes; *len in: bytes, out: code bytes.
// row must hold the code's bound (ras::packbits_bound).
void packbit(uint8_t* row, uint32_t* len);
// The whole file for a picture whose header FillHeader accepted.
int32_t write_picture(const PictureIn& pic, std::vector<uint8_t>& out, const Progress& progress = {});

}  // namespace vxpsd
