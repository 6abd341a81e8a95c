#pragma once
// Builds the packed vector object list of a vector group from a foreign drawing: objects started
// from a header template, path commands in a drawing space of 0..16384 each way, and at the end
// every object re-expressed in 0..16384 of its own box. One build at a time per driver.

#include <cstdint>

#include "vxk/vector.h"

constexpr int32_t VVG_EOPEN = -100;    // a build is open already
constexpr int32_t VVG_ENOBUILD = -101; // no build open, or no object started
constexpr int32_t VVG_ERANGE = -110;   // a coordinate or radius outside 0..16384

// Path command words.
constexpr int16_t VVG_MOVE = 0;
constexpr int16_t VVG_LINE = 1;
constexpr int16_t VVG_BEZ = 2;
constexpr int16_t VVG_ARCC = 3;
constexpr int16_t VVG_ARC = 4;
constexpr int16_t VVG_PEND = 15;
constexpr int16_t VVG_LEND = 255;

int32_t vvg_alloc();
int32_t vvg_rel();
int32_t vvg_addnew(VOH voh);
int32_t vvg_changevoh(VOH voh);
int32_t vvg_moveto(int16_t x, int16_t y);
int32_t vvg_lineto(int16_t x, int16_t y);
int32_t vvg_bez(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x, int16_t y);
int32_t vvg_arc(int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t sa, int16_t ea);
int32_t vvg_arcc(int16_t x, int16_t y, int16_t dx, int16_t dy, int16_t sa, int16_t ea);
int32_t vvg_cir(int16_t x, int16_t y, int16_t r);
int32_t vvg_eod();
uint32_t vvg_size();
int32_t vvg_copy(void* dst);
int32_t vvg_adjustobjects();

// The packed objects (size bytes) in place of those of the vector group hogr, behind its 24-byte
// header, with the natural size when given: 0 or a status. Drivers call it once the whole drawing
// is read, so a failed import leaves the old drawing.
int32_t vvg_put_group(int32_t hogr, const uint8_t* objects, uint32_t size, const uint32_t* bestw, const uint32_t* besth);
