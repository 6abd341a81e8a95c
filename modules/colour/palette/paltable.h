#pragma once
// Palette tables: the colours a palette module offers, read from a file of our own format in the
// module folder. Big-endian throughout:
//
//   "VXPT"                     magic
//   u16 version (1), u16 count
//   3 x {u8 length, bytes}     display name (dialog caption), palette name, search text
//   count records:             {u16 name length (1..63); five 4-byte values, one per mode 0..4;
//                               the name, stored encoded}
//
// Values by mode: 0 the screen value {0, red, green, blue}; 1 IHS {intensity, saturation, hue
// word in hundredths of a degree, big-endian}; 2 CYM {0, c, y, m}; 3 CYMK {k, c, y, m}; 4 grey
// {0, 0, 0, k}; ink systems as amounts (255 full ink). Names are upper case once decoded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t PAL_NAMEMAX = 63;  // characters of a decoded colour name
constexpr size_t PAL_TEXTMAX = 200; // characters of a header text
constexpr int32_t PAL_EBAD = -25;

struct PalColour {
    uint8_t value[5][4];  // modes 0..4; the IHS hue word in memory order
    std::string stored;   // the encoded name
};

struct PalTable {
    std::string display;  // the dialog's caption and the module's display name
    std::string name;     // the palette's name in lists
    std::string search;   // the search field's text at opening
    std::vector<PalColour> colours;
};

// Reads a table; 0, or PAL_EBAD (and *out empty) for anything that is not a whole table.
int32_t pal_read(const uint8_t* data, size_t size, PalTable* out);
// The file form of a table (names given plain in `stored` are encoded by pal_encode first).
std::vector<uint8_t> pal_write(const PalTable& t);

// The stored form of a plain name, and back: len stored bytes into out (PAL_NAMEMAX + 1 bytes),
// terminated and in upper case; a longer name is cut.
std::string pal_encode(const std::string& plain);
void cl_decode(char* out, const char* in, size_t len);

// The shipped tables: systematic CYMK tints under names of our own. 'A' has 823 colours, 'B' 84.
PalTable pal_generate(char which);
