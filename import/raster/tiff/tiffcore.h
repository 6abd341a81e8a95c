#pragma once
// TIFF pictures without the kernel: the reader of the first image of a file held in memory, its
// strip decoders (uncompressed, planar, CMYK, PackBits, CCITT Modified Huffman, LZW) and the
// writer with its encoders. The driver, the EPS preview reader, the tests, the fuzz target and the
// benchmark all run these.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rascodec.h"
#include "vxk/types.h"

namespace vxtiff {

// What a refusal shows: the driver's alert 32000 + the value.
constexpr int32_t kInvalid = 1;      // not a TIFF file, or damaged
constexpr int32_t kColour = 2;       // an unsupported colour format
constexpr int32_t kCompression = 3;  // an unsupported compression
constexpr int32_t kAskCmyk = 5;      // CMYK: go on only when the user wants it without separation

// The file in memory, and its byte order.
struct TiffFile {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    bool swap = false;  // "MM": big-endian

    uint16_t swap_uw(const uint8_t* p) const;
    uint32_t swap_ul(const uint8_t* p) const;
    // n bytes at off lie inside the file.
    bool has(uint64_t off, uint64_t n) const { return off <= size && n <= size - off; }
};

struct TIFF_HEAD {
    uint16_t id;
    uint16_t theAnswer;
    uint32_t offIFD;
};

struct BITSSAMPLE {
    uint32_t count;
    uint8_t off[4];  // the raw value field
    uint16_t r, g, b;
};

struct STRIP {
    uint8_t stpOffset[4];  // raw value field
    uint32_t stpOffcount;
    uint16_t stpOfftype;
    uint32_t rowsPrStp;
    uint8_t stpByteOffset[4];  // raw value field
    uint16_t stpByteOfftype;
    bool byteCounts;  // StripByteCounts was there
};

struct INT_FORMAT {
    uint32_t filesize;
    uint32_t width, height;
    uint16_t clrdef;
    uint16_t predictor;
    uint16_t inkset;
    BITSSAMPLE bitsprsample;
    uint16_t samplesprpixel;
    uint32_t colormapOffset;
    bool colormap;
    uint16_t compression;
    STRIP stp;
    bool planar;
};

// The part that an image gives.
struct Geometry {
    uint16_t bits = 0;       // of a part pixel: 1, 8 or 32
    uint16_t sample = 0;     // bits of a file sample: 1, 4 or 8
    uint32_t byteWidth = 0;  // part row bytes
    uint32_t alignWidth = 0;
    uint32_t fileRow = 0;    // bytes of a file row
    uint8_t esize = 0;
    uint32_t numClrs = 0;    // colour table entries, 0 for none
    uint64_t partSize = 0;   // bytes behind the part header, with the spare row
};

// The header: 0, or kInvalid.
int32_t openTIFF(const TiffFile& f, TIFF_HEAD* pth);
// The first directory into intf: 0, or kInvalid.
int32_t read_ifd(const TiffFile& f, const TIFF_HEAD& th, INT_FORMAT* intf);
// 0 accepted, kColour, kCompression, or kAskCmyk for a CMYK picture (accepted once asked).
int32_t check_image(const INT_FORMAT& intf);
// The part for an accepted image, with the sizes checked against the file: 0, kColour, kInvalid.
int32_t geometry(INT_FORMAT& intf, Geometry* g);
// Whether the strips can hold the picture, before its part is made: 0, or kInvalid when they do
// not cover every row, lie outside the file, or are too few bytes to code their rows in.
int32_t strips_fit(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g);
// The most bytes an LZW strip of n bytes can decode to: the i-th code since a Clear gives at most
// i bytes, and no string is longer than the table.
uint64_t lzw_can_fill(uint64_t n);
// The colour table of a palette image: 0, or kInvalid when the colour map is not in the file.
int32_t createLUT(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g, std::vector<RDEF>* lut);
// Decodes the strips into the part's rows (alignWidth x height bytes at pdst, zero on entry),
// with the inversion and the predictor: 0, or kInvalid for damaged data. phase, when given, is
// told the texts of the steps: 9 unpacking, 10 reversing.
int32_t decode(const TiffFile& f, const INT_FORMAT& intf, const Geometry& g, uint8_t* pdst,
               const std::function<void(int16_t)>& phase = {});

// All of the above for a file: the part rows (alignWidth x height) and the colour table. 0, or
// the refusal; kAskCmyk is taken as accepted when cmyk_ok answers true.
struct Image {
    Geometry g;
    INT_FORMAT intf{};
    std::vector<uint8_t> rows;
    std::vector<RDEF> lut;
};
int32_t read_image(std::span<const uint8_t> file, Image* img, const std::function<bool()>& cmyk_ok,
                   uint64_t max_part = uint64_t(1) << 31);

// ---- the decoders' own parts, for the tests and the benchmark ----

// The LZW code stream of one strip into sink bytes: 0, or -1 for damaged data. out gets at most
// limit bytes.
int32_t lzw_decode(const uint8_t* src, size_t n, std::vector<uint8_t>& out, size_t limit);
// Modified Huffman rows of width pixels into rows of (width + 7) / 8 bytes, set bits black: 0, or
// -1 for a code that is not one.
int32_t ccitt_decode(const uint8_t* src, size_t n, uint32_t width, uint32_t rows, uint8_t* dst);

// ---- writer ----

// Compression of an export: the list entries of the dialog.
enum class Packing : uint8_t { PackBits = 0, Lzw = 1, Ccitt = 2 };
struct TEPB {
    uint8_t Compress : 1;
    uint8_t CType : 3;
    uint8_t Endian : 1;
};

using PictureIn = ras::PictureIn;

// Rows per strip and strips of a picture.
struct Strips {
    uint32_t rps;
    uint32_t nstrips;
};
Strips strip_layout(uint8_t esize, uint32_t width, uint32_t height, bool lzw);

// The TIFF file of a picture into out. progress(i, n) before strip i answers true to stop: then
// 1. 0 written, -1 for a picture this writer does not take.
int32_t write_picture(const PictureIn& pic, TEPB opt, std::vector<uint8_t>& out,
                      const std::function<bool(uint32_t, uint32_t)>& progress = {});

// The encoders, in place on a strip.
int32_t packbit(std::vector<uint8_t>& data, size_t rowBytes);
int32_t lzw(std::vector<uint8_t>& data);
int32_t CCITT(std::vector<uint8_t>& data, uint32_t Lines, uint32_t Pwidth);

}  // namespace vxtiff
