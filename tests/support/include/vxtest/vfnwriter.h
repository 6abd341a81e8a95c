#pragma once
// Outline-font (VFN) files for tests: records byte by byte, and whole fonts made from the outlines
// of an installed TrueType font, its quadratic segments raised to cubics.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vxtest::vfn {

std::string be16(uint32_t v);
std::string be32(uint32_t v);
std::string tag(int16_t t);
// The 20-byte head (magic and 10 unused bytes), then the records.
std::string file(const std::string& records);

struct Elem {
    int op;  // 0 move, 1 line, 2 curve; anything else is written as it stands and ends the glyph
    std::array<int32_t, 6> v{};
};

struct Glyph {
    std::vector<Elem> elems;  // in the file's terms: y downward from the top of the em
    bool none = false;        // a negative offset: no outline
    std::array<uint8_t, 8> left{}, right{};
};

struct Font {
    std::string name = "Vfn Sans", notice = "Test font";
    bool names = true;
    uint16_t count = 224, first = 32, spacing = 0;
    uint32_t key = 0;
    std::array<uint16_t, 11> metrics{};  // 0 units per em, 3 ascender line, 5 baseline, 6 descender line
    std::vector<Glyph> glyphs = std::vector<Glyph>(224);

    Font() { metrics[0] = 16384, metrics[3] = 3000, metrics[5] = 14000, metrics[6] = 18000; }
};

std::string head_record(const Font& f);
std::string names_record(const Font& f);
std::string metrics_record(const Font& f);
std::string zones_record(const Font& f);
// The offsets record and the outlines record, the offsets pointing into those outlines.
std::string glyph_records(const Font& f);
// Head, names, metrics, zones, offsets and outlines, closed by -1.
std::string write(const Font& f);

// Zone bytes as the converter reads them back: 255ths of 16384 units.
int32_t zone_units(uint8_t b);

// The font of the TrueType file at path, scaled to 16384 units per em, each code 32..255 of the
// document character set taking the glyph of its Unicode value (none when the font lacks it).
// Zones give each glyph a left edge of 2/255 and its advance, rounded to whole 255ths.
Font from_truetype(const std::string& path);

// An installed TrueType font for fixtures.
std::string fixture_truetype();

// The document character set as Unicode values by code (0xFFFE: none).
const uint16_t* atari_map();

}  // namespace vxtest::vfn
