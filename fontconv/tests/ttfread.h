/*
 * Decodes big-endian TrueType data from a byte vector so that tests can check it without a font
 * library. A caller finds a table by its tag, then passes an offset inside glyf to get the glyph's
 * box, contour ends and absolute points. The number readers check their bounds and throw
 * std::out_of_range on a truncated file.
 */
#pragma once
// Reading back the TrueType files the converter makes: tables by tag, glyph entries as points.

#include <cstdint>
#include <string>
#include <vector>

namespace ttfread {

inline uint32_t u16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b.at(at)) << 8 | b.at(at + 1); }
// The cast to 16 bits restores the sign: 0xFFE1 reads as -31.
inline int32_t s16(const std::vector<uint8_t>& b, size_t at) { return int16_t(u16(b, at)); }
inline uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }

struct Table {
    uint32_t sum = 0, offset = 0, length = 0;
    bool found = false;
};

// A missing tag gives zeros with found false, so test found before using the offset.
inline Table table(const std::vector<uint8_t>& f, const char* tag)
{
    for (uint32_t i = 0, n = u16(f, 4); i < n; ++i) {
        const size_t e = 12 + 16 * size_t(i);
        if (std::string(f.begin() + long(e), f.begin() + long(e) + 4) == tag)
            return {u32(f, e + 4), u32(f, e + 8), u32(f, e + 12), true};
    }
    return {};
}

inline uint32_t checksum(const std::vector<uint8_t>& f, size_t at, size_t len)
{
    uint32_t s = 0;
    for (size_t i = 0; i < len; i += 4)
        for (size_t k = 0; k < 4; ++k)
            s += uint32_t(at + i + k < f.size() && i + k < len ? f[at + i + k] : 0) << (24 - 8 * k);
    return s;
}

struct Point {
    int32_t x, y;
    bool on;
};
struct Glyph {
    int32_t contours = 0, xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    std::vector<uint32_t> ends;
    std::vector<uint8_t> flagbytes;  // as stored, repeats included
    std::vector<Point> points;
};

// A glyph entry at b[at..).
inline Glyph glyph(const std::vector<uint8_t>& b, size_t at)
{
    Glyph g;
    g.contours = s16(b, at);
    g.xmin = s16(b, at + 2), g.ymin = s16(b, at + 4), g.xmax = s16(b, at + 6), g.ymax = s16(b, at + 8);
    size_t p = at + 10;
    for (int i = 0; i < g.contours; ++i, p += 2)
        g.ends.push_back(u16(b, p));
    // Steps over the instructions: a length word, then that many bytes.
    p += 2 + u16(b, p);
    // Contour ends are point indices, so ends of 3 and 7 mean 8 points.
    const size_t n = g.ends.empty() ? 0 : g.ends.back() + 1;
    std::vector<uint8_t> flags;
    const size_t fstart = p;
    while (flags.size() < n) {
        const uint8_t f = b.at(p++);
        flags.push_back(f);
        // Bit 8 says that a count follows: a count of 3 gives four equal flags in all.
        if (f & 8)
            for (int r = b.at(p++); r > 0; --r)
                flags.push_back(f);
    }
    g.flagbytes.assign(b.begin() + long(fstart), b.begin() + long(p));
    int32_t x = 0, y = 0;
    std::vector<int32_t> xs, ys;
    for (uint8_t f : flags) {
        // With bit 2 the step is one byte and 0x10 gives its sign. Without it, 0x10 means x is
        // unchanged, and otherwise a signed word follows.
        if (f & 2)
            x += (f & 0x10) ? b.at(p) : -int32_t(b.at(p)), ++p;
        else if (!(f & 0x10))
            x += s16(b, p), p += 2;
        xs.push_back(x);
    }
    // The y steps start where the x steps ended, so this loop must run second.
    for (uint8_t f : flags) {
        if (f & 4)
            y += (f & 0x20) ? b.at(p) : -int32_t(b.at(p)), ++p;
        else if (!(f & 0x20))
            y += s16(b, p), p += 2;
        ys.push_back(y);
    }
    for (size_t i = 0; i < n; ++i)
        g.points.push_back({xs[i], ys[i], (flags[i] & 1) != 0});
    return g;
}

}  // namespace ttfread
