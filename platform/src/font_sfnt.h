#pragma once
// Readers for the TrueType/OpenType tables that FreeType leaves to us: the pair kerning of the
// 'kern' table and of GPOS pair adjustment lookups. Font files are outside data: every offset and
// count is checked against the table's bytes, and a damaged table yields fewer pairs, never a read
// past its end.

#include <cstdint>
#include <span>
#include <vector>

namespace vxwin::font {

struct GlyphKernPair {
    uint16_t left;   // glyph index
    uint16_t right;  // glyph index
    int32_t value;   // font units, added to the left glyph's advance
};

// Horizontal pairs of the 'kern' table (Microsoft version 0 or Apple version 1, format 0
// subtables), accumulated over subtables, between glyphs of `glyphs` (sorted, unique). Pairs of
// value 0 are left out; the result is sorted by (left, right).
std::vector<GlyphKernPair> kern_table_pairs(std::span<const uint8_t> kern,
                                            std::span<const uint16_t> glyphs);

// Advance adjustments of the GPOS lookups that the 'kern' feature uses (pair adjustment formats 1
// and 2, also behind extension lookups), between glyphs of `glyphs` (sorted, unique). Within one
// lookup the first subtable that applies to a pair decides; lookups add up. Sorted by (left,
// right), zeros left out.
std::vector<GlyphKernPair> gpos_kern_pairs(std::span<const uint8_t> gpos,
                                           std::span<const uint16_t> glyphs);

}  // namespace vxwin::font
