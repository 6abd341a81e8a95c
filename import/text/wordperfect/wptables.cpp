// The extended-character table: WordPerfect's character sets 0..11 as Windows ANSI. Only sets 0,
// 1, 4, 6, 8 and 10 have equivalents; everything else is a blank.

#include <array>
#include <utility>

#include "wpread.h"

namespace {

using Pair = std::pair<uint8_t, uint8_t>;

// Set 1, multinational.
constexpr Pair kSet1[] = {
    {0, 0x60},  {1, 0x2E},  {2, 0x7E},  {3, 0x5E},  {4, 0x5F},  {5, 0x2F},  {6, 0xB4},   {7, 0xA8},  {8, 0x2D},
    {12, 0x2C}, {14, 0xB7}, {15, 0xB0}, {17, 0xB8}, {23, 0xDF}, {24, 0xB9}, {26, 0xC1},  {27, 0xE1}, {28, 0xC2},
    {29, 0xE2}, {30, 0xC4}, {31, 0xE4}, {32, 0xC0}, {33, 0xE0}, {34, 0xC5}, {35, 0xE5},  {36, 0xC6}, {37, 0xE6},
    {38, 0xC7}, {39, 0xE7}, {40, 0xC9}, {41, 0xE9}, {42, 0xCA}, {43, 0xEA}, {44, 0xCB},  {45, 0xEB}, {46, 0xC8},
    {47, 0xE8}, {48, 0xCD}, {49, 0xED}, {50, 0xCE}, {51, 0xEE}, {52, 0xCF}, {53, 0xEF},  {54, 0xCC}, {55, 0xEC},
    {56, 0xD1}, {57, 0xF1}, {58, 0xD3}, {59, 0xF3}, {60, 0xD4}, {61, 0xF4}, {62, 0xD6},  {63, 0xF6}, {64, 0xD2},
    {65, 0xF2}, {66, 0xDA}, {67, 0xFA}, {68, 0xDB}, {69, 0xFB}, {70, 0xDC}, {71, 0xFC},  {72, 0xD9}, {73, 0xF9},
    {74, 0x59}, {75, 0xFF}, {76, 0xC3}, {77, 0xE3}, {78, 0xD0}, {80, 0xD8}, {81, 0xF8},  {82, 0xD5}, {83, 0xF5},
    {84, 0xDD}, {85, 0xFD}, {86, 0xD0}, {87, 0xF0}, {88, 0xDE}, {89, 0xFE}, {166, 0x8C}, {167, 0x9C}};
// Set 4, typographic symbols.
constexpr Pair kSet4[] = {{0, 0x95},  {3, 0xB7},  {4, 0x2A},  {5, 0xB6},  {6, 0xA7},  {7, 0xA1},  {8, 0xBF},
                          {9, 0xAB},  {10, 0xBB}, {11, 0xA3}, {12, 0xA5}, {14, 0x83}, {15, 0xAA}, {16, 0xB0},
                          {17, 0xBD}, {18, 0xBC}, {19, 0xA2}, {20, 0xB2}, {22, 0xAE}, {23, 0xA9}, {24, 0xA4},
                          {25, 0xBE}, {31, 0x94}, {32, 0x93}, {33, 0x96}, {34, 0x97}, {35, 0x8B}, {36, 0x9B},
                          {39, 0x86}, {40, 0x87}, {41, 0x99}, {61, 0xA3}, {62, 0x82}, {63, 0x84}, {75, 0x89},
                          {77, 0x96}, {78, 0xB9}};
// Set 6, mathematical.
constexpr Pair kSet6[] = {{0, 0x2D},   {1, 0xB1},   {6, 0x2F},   {7, 0x5C},   {8, 0xF7},  {9, 0x7C},  {10, 0x3C},
                          {11, 0x3E},  {12, 0x7E},  {35, 0xC5},  {37, 0xB5},  {38, 0xAF}, {39, 0xD7}, {40, 0x83},
                          {221, 0x85}, {226, 0x2B}, {227, 0x2D}, {228, 0x3D}, {229, 0x2A}};
// Set 8, the Greek letters that look Latin.
constexpr Pair kSet8[] = {{0, 0x41},  {2, 0x42},  {4, 0x42},  {10, 0x45}, {12, 0x5A}, {14, 0x48},
                          {18, 0x49}, {20, 0x4B}, {24, 0x4D}, {26, 0x4E}, {30, 0x4F}, {31, 0x6F},
                          {34, 0x50}, {40, 0x54}, {42, 0x59}, {46, 0x58}};
// Set 10, the Cyrillic letters that look Latin.
constexpr Pair kSet10[] = {{0, 0x41},   {1, 0x61},   {4, 0x42},   {10, 0xCB},  {11, 0xEB}, {30, 0x4F}, {31, 0x6F},
                           {36, 0x43},  {37, 0x63},  {38, 0x54},  {40, 0x59},  {44, 0x58}, {45, 0x78}, {218, 0xC0},
                           {219, 0xE0}, {220, 0xC8}, {221, 0xE8}, {224, 0xD2}, {225, 0xF2}};

// Writes one set's pairs over the blanks already in its row, so {41, 0xE9} in set 1 becomes
// t[1][41] = 0xE9. The array bound N is deduced, so a list can grow without a count to maintain.
// Each number must stay below 230, the row length; since the table is built in a constant
// expression, a larger one stops the build.
template <size_t N>
constexpr void fill(std::array<std::array<uint8_t, 230>, 12>& t, int set, const Pair (&pairs)[N])
{
    for (const Pair& p : pairs)
        t[size_t(set)][p.first] = p.second;
}

// Built at compile time in layers, each overwriting the one before: blanks, then ASCII, then the
// two quotes and the listed sets.
constexpr auto kTable = [] {
    std::array<std::array<uint8_t, 230>, 12> t{};
    // Value initialisation leaves zeros, and the reader puts table entries into the text
    // unchecked, so every cell must become a blank before the lists are applied.
    for (auto& set : t)
        for (auto& c : set)
            c = 0x20;
    // Numbers 0 to 31 and 127 to 229 of set 0 keep their blanks.
    for (int c = 32; c <= 126; ++c)
        t[0][size_t(c)] = uint8_t(c);
    // These two must follow the loop, which has just stored 39 and 96 as themselves. They affect
    // only extended characters: a plain apostrophe byte in the document never comes through this
    // table and stays straight.
    t[0][39] = 0x92;
    t[0][96] = 0x91;
    // The number passed here is the row, the same value the reader takes from the second byte
    // after 0xC0. A list filled under the wrong number would still compile and only show as wrong
    // characters.
    fill(t, 1, kSet1);
    fill(t, 4, kSet4);
    fill(t, 6, kSet6);
    fill(t, 8, kSet8);
    fill(t, 10, kSet10);
    return t;
}();

}  // namespace

namespace wp {
// A const object at namespace scope is normally private to its source file; the extern declaration
// in wpread.h gives this one external linkage, so that include must stay. The reader has to check
// set below 12 and number below 230 itself, because indexing does not.
const std::array<std::array<uint8_t, 230>, 12> translate = kTable;
}  // namespace wp
