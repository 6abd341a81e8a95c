#pragma once
// The own vector file: a big-endian record file whose drawing record carries the natural size and
// the objects in a layout of their own, converted to and from the packed little-endian objects of
// a vector group.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vxk/types.h"

constexpr int32_t VVG_EFORMAT = -800;  // not a file of this format, or damaged
constexpr int16_t VVG_VERSION = 1100;  // what the writer writes
constexpr int16_t VVG_RAW = 1200;      // objects stored in memory layout
constexpr uint16_t VVG_DRAWING = 3;    // the drawing record

// n big-endian 16- or 32-bit values from src into dst.
void load_sword(const uint8_t* src, int16_t* dst, uint32_t n);
void load_slong(const uint8_t* src, int32_t* dst, uint32_t n);
// n values of buf turned big-endian in place.
void save_sword(int16_t* buf, uint32_t n);
void save_slong(int32_t* buf, uint32_t n);
// Adds to or subtracts from the 32-bit value at a possibly unaligned address.
void dword_add(void* p, uint32_t v);
void dword_sub(void* p, uint32_t v);

// The colour of an old pattern entry: pattern number index, black or white foreground.
using PatternColour = std::function<int32_t(uint32_t index, bool black, RDEF* out)>;

struct VvgDrawing {
    int16_t version = 0;
    uint16_t width = 0;  // natural size, 1/720 inch
    uint16_t height = 0;
    std::vector<uint8_t> objects;  // packed objects in memory layout, ending with the word 255
};

// Reads a whole file. 0; VVG_EFORMAT with *alert 17 (not this format, or damaged) or 70 (a newer
// version); FIM_EEOF without a drawing record; or the status of pattern.
int32_t vvg_read(const uint8_t* file, size_t size, const char* product, const PatternColour& pattern,
                 VvgDrawing& out, int16_t* alert);
// The file of a group's packed objects (size bytes, ending with the word 255) and natural size.
// 0, or VVG_EFORMAT for objects that do not walk.
int32_t vvg_write(const uint8_t* objects, uint32_t size, uint32_t width, uint32_t height, const char* product,
                  std::vector<uint8_t>& file);
// A natural size in 1/720 inch as the file holds it: the larger side at most 32767, the ratio kept.
void vvg_fit(uint32_t* width, uint32_t* height);
