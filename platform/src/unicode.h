#pragma once
// UTF-8 steps shared by the layer's conversions.

#include <string>
#include <string_view>

namespace vxwin {

inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// Decodes the character at pos and moves pos past it. A malformed sequence answers kInvalidUtf8
// and is skipped as one maximal invalid part, so each gives one replacement.
inline char32_t decode_utf8(std::string_view s, size_t& pos) {
    const unsigned char c = static_cast<unsigned char>(s[pos++]);
    if (c < 0x80) return c;
    int need;
    char32_t u;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the next byte: no overlongs, no surrogates
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1, u = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2, u = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3, u = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return kInvalidUtf8;
    }
    for (; need > 0; --need) {
        if (pos >= s.size()) return kInvalidUtf8;
        const unsigned char d = static_cast<unsigned char>(s[pos]);
        if (d < lo || d > hi) return kInvalidUtf8;
        lo = 0x80, hi = 0xBF;
        u = (u << 6) | (d & 0x3F);
        ++pos;
    }
    return u;
}

inline void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

}  // namespace vxwin
