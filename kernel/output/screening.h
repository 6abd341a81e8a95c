#pragma once
// The screening scaler behind ras_gen: exact per-axis scaling in 32.32 fixed point and the kernel
// that thresholds tones through a halftone tile into 1-bit rows. Kernel-internal.

#include <cstdint>

#include "vxk/raster.h"

// An unsigned 32.32 fixed-point number: h the integer part, l the fraction.
struct UQUAD {
    uint32_t l;
    uint32_t h;
};

// a := b + c, a := b - c (modulo 2^64) and a := b x c truncated to 32.32: 1.
int16_t fix_add(UQUAD* a, const UQUAD* b, const UQUAD* c);
int16_t fix_sub(UQUAD* a, const UQUAD* b, const UQUAD* c);
int16_t fix_mul(UQUAD* a, const UQUAD* b, const UQUAD* c);
// a := b / c: 1; 0 (a unchanged) when c is 0 while b is not or the integer part needs more than
// 32 bits. b = 0 gives 0 in a and 1.
int16_t fix_divu(UQUAD* a, const UQUAD* b, const UQUAD* c);

// Element (x, y) of a raster lies at ba + (x - bx) x ox + (y - by) x oy (bits along a 1-bit line).
struct BLT_MAPD {
    uint8_t* ba;
    int32_t bx;
    int32_t by;
    int32_t ox;
    int32_t oy;
};

struct BLT_RECD {
    int32_t bx;
    int32_t by;
    uint32_t dx;
    uint32_t dy;
};

using BLT_FILTER = RFID;

// The stepping of one destination axis over the clip. Source indices count from the source area's
// start along the source axis that feeds this one; source offsets and steps are in indices, the
// destination's in bits (x) or bytes (y).
struct BLT_IPBC {
    int16_t scale;   // 0 the source is longer, 1 equal, 2 shorter
    int32_t spof;    // first source index (mirrored already)
    int32_t dpof;    // first destination index: the clip's offset from the area's start
    int64_t saof;    // offset of the first source index
    int64_t daof;    // offset of the first destination element
    int64_t sao;     // source step per destination step (scale 0, 1) or per run (2)
    int64_t dao;     // destination step
    uint32_t pct;    // steps along the clip
    uint32_t biasf;  // start fraction
    uint32_t bias;   // fraction step
    uint32_t spszf;  // first and normal run lengths (scale 2); the last is cut at the clip's end
    uint32_t spsz;
    uint32_t spszl;  // not used
    int64_t saob;    // source step after a carry (scale 0)
};

struct BLT_IPB {
    BLT_IPBC x;
    BLT_IPBC y;
    const uint8_t* sadr;  // the source area's first element
    uint8_t* dadr;        // the byte holding the clip's first pixel
    uint8_t opt;          // RAS_EXCHANGE, RAS_MIRRORX, RAS_MIRRORY
};

// One axis: source length sd, destination length dd, the clip's offset cb and length cd, rev for a
// mirrored axis (source steps of one index). 0, or -1 for a zero length against a non-zero one or
// a quotient beyond 32 integer bits.
int16_t kblt_scale(BLT_IPBC* p, uint32_t sd, uint32_t dd, uint32_t cb, uint32_t cd, int16_t rev);

// Both axes of a copy of the source area srcir onto the destination area dstir inside the clip
// dstcr (made to lie inside dstir); opt as in BLT_IPB. 0, 1 when the clip misses the area, -1
// when an axis cannot be set up.
int32_t blt_param(BLT_IPB* pb, const BLT_MAPD* srcm, const BLT_RECD* srcir, const BLT_MAPD* dstm,
                  const BLT_RECD* dstir, const BLT_RECD* dstcr, uint8_t opt);

// Screens the source tones (through lut, 256 entries) into the 1-bit destination with the tile
// anchored at the destination map's origin; wmode 3, 4, 6 or 7. 0 or -1.
int32_t blt_bybi(const BLT_MAPD* srcm, const BLT_RECD* srcir, const BLT_MAPD* dstm, const BLT_RECD* dstir,
                 const BLT_RECD* dstcr, uint8_t opt, uint8_t wmode, const uint8_t* lut, const BLT_FILTER* filter);

// Byte writers: B into D whole, and under the mask m. rep replaces, wht clears the set bits of B,
// rev inverts them, blk sets them.
inline void blt_wbi_rep(uint8_t* d, uint8_t b) { *d = b; }
inline void blt_wbi_wht(uint8_t* d, uint8_t b) { *d &= static_cast<uint8_t>(~b); }
inline void blt_wbi_rev(uint8_t* d, uint8_t b) { *d ^= b; }
inline void blt_wbi_blk(uint8_t* d, uint8_t b) { *d |= b; }
inline void blt_wbi_repm(uint8_t* d, uint8_t b, uint8_t m) { *d = static_cast<uint8_t>((*d & ~m) | (b & m)); }
inline void blt_wbi_whtm(uint8_t* d, uint8_t b, uint8_t m) { *d &= static_cast<uint8_t>(~(b & m)); }
inline void blt_wbi_revm(uint8_t* d, uint8_t b, uint8_t m) { *d ^= static_cast<uint8_t>(b & m); }
inline void blt_wbi_blkm(uint8_t* d, uint8_t b, uint8_t m) { *d |= static_cast<uint8_t>(b & m); }
