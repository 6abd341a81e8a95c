#pragma once
// The arithmetic of the image filters over raw rasters in memory: the 5 x 5 convolution, the
// percentage kernels of sharpen and effect, the emboss relief, and the generic filter's matrix
// record. Shared by the plug-ins, their tests, the fuzz target and the benchmark; no kernel calls.

#include <cstddef>
#include <cstdint>

namespace fltcore {

// A raster of 8-bit grey (esize 1) or 32-bit {0, red, green, blue} pixels (esize 3), rows top first.
struct Raster {
    uint8_t* data;
    uint32_t stride;  // bytes from one row to the next
    uint32_t width;
    uint32_t height;
    uint8_t esize;
};

// Bytes a row: grey rows are padded to 4 bytes.
uint32_t row_stride(uint32_t width, uint8_t esize);
// Whether stride x height bytes of rows fit in size bytes and the row holds the pixels.
bool fits(const Raster& r, uint64_t size);

// The preview's size for a w x h picture in a bw x bh box: the box's width or height, whichever
// the picture reaches first, the other rounded; 0 x 0 when there is nothing to show.
void fit_preview(uint32_t bw, uint32_t bh, uint32_t w, uint32_t h, uint32_t* pw, uint32_t* ph);

// Told before every row y the filter computes (the meter's business).
using Progress = void (*)(void* ctx, uint32_t y);

// Every inner pixel from the 5 x 5 window of unfiltered pixels: trunc(sum / divid + add), clamped
// to 0..255; the two outer rows and columns keep their values, and a raster under 5 x 5 is left as
// it is. A divider of 0 counts as 1. 0, or -4 without memory for the rolling rows.
int32_t convolve5(const Raster& r, const int16_t mat[25], int32_t divid, int32_t add, Progress p = nullptr,
                  void* ctx = nullptr);

// Centre weight of the percentage kernels: trunc(7 + 100 / p) for sharpen, trunc(7 - 100 / p) for
// effect, p = perc1000 / 1000.
int32_t centre_weight(int32_t perc1000, bool effect);
// trunc((W c - N) / (W - 8)) clamped, N the sum of the eight neighbours. W = 8 (effect below -50 %)
// takes the limit: 255 above, 0 below, c when W c - N is 0.
uint8_t weighted_pixel(int32_t W, int32_t c, int32_t N);
// Sharpen (from a rolling copy of three unfiltered rows) or effect (in place: neighbours above and
// to the left already hold their new values). Percentage 0 changes nothing; the outer rows and
// columns keep their values. 0, or -4 without memory for the rolling rows.
int32_t percent3(const Raster& r, int32_t perc1000, bool effect, Progress p = nullptr, void* ctx = nullptr);

// The emboss matrix of a direction 0..7 (the cell the direction points to +depth, the opposite
// -depth; cells numbered 0..8 by rows) into m; any other direction gives all zero.
void build_matrix(int32_t m[9], int16_t direction, int32_t depth);
// 128 + the 3 x 3 sum over the unfiltered grey pixels, clamped; outer rows and columns kept.
// rows: room for three rows of r.stride bytes made by the caller (so that a conversion before it
// cannot be left half done); null: made here. 0, or -4.
int32_t emboss3(const Raster& r, const int32_t m[9], uint8_t* rows = nullptr, Progress p = nullptr,
                void* ctx = nullptr);

// The generic filter's matrix file, 64 bytes little-endian: 'FGEN' (the bytes "NEGF"), bias,
// divider, 25 signed 16-bit values, two bytes of padding.
constexpr uint32_t kGenId = 0x4647454E;
constexpr size_t kGenSize = 64;
struct GNLST {
    uint32_t id;
    int32_t add;
    int32_t divid;
    int16_t matrix[25];
};
constexpr int32_t kGenShort = -66;     // fewer than 64 bytes
constexpr int32_t kGenWrongId = 32002;  // not a matrix file
// The record of a file's first bytes: 0, kGenShort or kGenWrongId.
int32_t parse_gen(const uint8_t* bytes, size_t size, GNLST* rec);
// The 64 bytes of a record.
void pack_gen(const GNLST& rec, uint8_t out[kGenSize]);

}  // namespace fltcore
