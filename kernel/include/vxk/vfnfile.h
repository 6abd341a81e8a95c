#pragma once
// The record layout of the outline-font file (VFN), shared by the kernel's zone-table reader and
// the outline-font converter. Header-only: the converter links no kernel.
//
// A 20-byte head opening with the magic, then records, each a big-endian signed 16-bit tag and a
// body whose length follows from its fields.

#include <cstdint>

namespace vfn {

inline constexpr char kMagic[] = "VELMORAVFN";
inline constexpr uint32_t kMagicLen = 10;
inline constexpr uint32_t kHeadSize = 20;

enum Tag : int16_t {
    kEnd = -2,     // reading stops
    kFiller = -1,  // ends the file when it is the last two bytes, else skipped
    kFontHead = 0,  // glyph count u16, first code u16, letter spacing u16
    kNames = 1,     // four slots {length u16, 26 text bytes}
    kBitmap = 2,    // u16, width in bits u16, rows u16, rows x (width / 8) bytes
    kMetrics = 3,   // eleven u16 metrics, then twice a count u16 and count x 8 bytes
    kZones = 4,     // count u16, count x {8 left-edge bytes, 8 right-edge bytes}
    kOffsets = 5,   // key u32, count u16, count x s32 offsets into the outline data
    kOutlines = 6,  // u16, length u32, the outline data
    kUnused7 = 7,   // count u16, count x 2 bytes
    kPairs = 8,     // count u16, count x 2 bytes; count u16, bytes; count u16, bytes
    kUnused9 = 9,   // count u16, count x 2 bytes
};
inline constexpr int16_t kLastTag = kUnused9;

// Body sizes (after the tag) of the fixed parts.
inline constexpr uint32_t kFontHeadSize = 6;
inline constexpr uint32_t kNameSlots = 4;
inline constexpr uint32_t kNameText = 26;
inline constexpr uint32_t kNamesSize = kNameSlots * (2 + kNameText);  // 112
inline constexpr uint32_t kMetricCount = 11;
inline constexpr uint32_t kZoneEntry = 16;
inline constexpr uint32_t kZoneEdges = 8;  // left-edge bytes, then as many right-edge bytes

// Metric values of the metrics record.
inline constexpr int kUnitsPerEm = 0;
inline constexpr int kAscLine = 3;
inline constexpr int kBaseline = 5;
inline constexpr int kDescLine = 6;

// Zone bytes are 255ths of this many units.
inline constexpr int32_t kZoneUnits = 16384;

// Glyph element opcodes of the outline data, each followed by s16 coordinates; any other ends a
// glyph.
enum Op : uint16_t { kMove = 0, kLine = 1, kCurve = 2 };
inline constexpr int kFirstCode = 32;
inline constexpr int kGlyphs = 224;

}  // namespace vfn
