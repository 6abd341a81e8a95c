#pragma once
// The outline-font converter's interface: libvfnconv.so turns one VFN font file into one TrueType
// font file. Callers load it by name ("VFNCONV.DLL") and find these three by name.

#include <cstdint>

extern "C" {

// Filled by the caller; memory-only (the map is an address).
struct CNV_PARAM {
    int32_t reserved;          // not read
    char source[260];          // the VFN file
    char target[260];          // the TrueType file to make
    int32_t resvd[2];          // not used
    const uint16_t* map;       // 256 Unicode values by code (0xFFFE: none), or null: the built-in map
};

// 0x18000.
__attribute__((visibility("default"))) int32_t cnv_version();
// Non-zero: the set-up steps with the glyph names and weight names of the calling program; 0
// undoes them. 1 when all steps succeeded.
__attribute__((visibility("default"))) int32_t cnv_init(int32_t flag);
// Reads param->source and writes param->target: 0, or a negative status below.
__attribute__((visibility("default"))) int32_t cnv_convert(const CNV_PARAM* param);

using CNV_INITPROC = int32_t (*)(int32_t flag);
using CNV_VERSIONPROC = int32_t (*)();
using CNV_CONVERTPROC = int32_t (*)(const CNV_PARAM* param);

}

// Status codes of cnv_convert.
inline constexpr int32_t CNV_EMAGIC = -1;    // not a VFN file
inline constexpr int32_t CNV_EFORMAT = -2;   // a record, count or offset the file does not hold
inline constexpr int32_t CNV_EREAD = -3;
inline constexpr int32_t CNV_EWRITE = -4;
inline constexpr int32_t CNV_EMEMORY = -6;
inline constexpr int32_t CNV_EFIRST = -8;    // the first character code is not 32
inline constexpr int32_t CNV_EOPEN = -10;
inline constexpr int32_t CNV_EKEY = -12;     // glyph offsets stored enciphered
inline constexpr int32_t CNV_VERSION = 0x18000;
