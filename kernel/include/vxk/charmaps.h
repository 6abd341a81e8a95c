#pragma once
// The character sets the program meets in stored data, as Unicode values by 8-bit code, and the
// byte map from the Atari set into code page 1252 derived from them. Header-only: the document
// converter and the font converter, which link no kernel, compile the same tables.

#include <cstdint>
#include <utility>

namespace vxk_charmaps {

inline constexpr uint16_t X = 0xFFFE;  // no character

struct CodeTable {
    uint16_t v[256];
};

constexpr CodeTable make_atari()
{
    CodeTable t{};
    for (int i = 0; i < 128; ++i)
        t.v[i] = static_cast<uint16_t>(i);
    // 128 is the capital C with cedilla of the Atari set, as the dictionaries' table has it.
    const uint16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
        0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x00DF, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
        0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2021, 0x201D, 0x201C, 0x201E, 0x00A1, 0x00AB, 0x00BB,
        0x00E3, 0x00F5, 0x00D8, 0x00F8, 0x0153, 0x0152, 0x00C0, 0x00C3, 0x00D5, 0x00A8, 0x00B4, 0x2020,
        0x00B6, 0x00A9, 0x00AE, 0x2122, 0x0133, 0x0132, X,      X,      X,      X,      X,      X,
        X,      X,      X,      X,      X,      X,      X,      X,      X,      X,      X,      X,
        X,      X,      X,      X,      X,      X,      X,      X,      X,      0x00A7, 0x02C6, X,
        X,      X,      X,      X,      X,      X,      X,      X,      0x2605, 0x2606, 0x25A0, 0x25A1,
        0x00BA, 0x25B8, X,      X,      X,      0x00B1, X,      X,      X,      0x2215, 0x00F7, 0x25CF,
        0x00B0, 0x2022, 0x00B7, 0x2713, 0x00AD, 0x2013, 0x2014, 0x02C9};
    for (int i = 0; i < 128; ++i)
        t.v[128 + i] = high[i];
    return t;
}

// Code page 1252 as Windows 95 had it: 0x80, 0x8E and 0x9E were not yet assigned.
constexpr CodeTable make_ansi()
{
    CodeTable t{};
    for (int i = 0; i < 256; ++i)
        t.v[i] = static_cast<uint16_t>(i);
    const std::pair<int, uint16_t> punct[] = {
        {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
        {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x91, 0x2018},
        {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153}, {0x9F, 0x0178}};
    for (const auto& [code, u] : punct)
        t.v[code] = u;
    return t;
}

// Atari bytes as code page 1252 bytes: bytes below 0x80 stay, a character that code page 1252
// lacks becomes a space.
struct ByteMap {
    uint8_t v[256];
};
constexpr ByteMap make_atari_to_ansi()
{
    const CodeTable atari = make_atari(), ansi = make_ansi();
    ByteMap m{};
    for (int i = 0; i < 256; ++i) {
        m.v[i] = static_cast<uint8_t>(i < 0x80 ? i : 0x20);
        if (i < 0x80 || atari.v[i] == X)
            continue;
        // Only assigned codes of the upper half: 0x80..0x9F that Windows left empty stay out.
        for (int c = 0x80; c < 256; ++c)
            if (ansi.v[c] == atari.v[i] && !(c < 0xA0 && ansi.v[c] == c)) {
                m.v[i] = static_cast<uint8_t>(c);
                break;
            }
    }
    return m;
}
inline constexpr ByteMap atari_to_ansi = make_atari_to_ansi();

}  // namespace vxk_charmaps
