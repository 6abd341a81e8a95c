// The code-page tables of the text drivers, UTF-8 and UTF-16 into Windows ANSI, and ANSI into UTF-8.

#include "textdrv.h"

const uint8_t translate[16][128] = {
#include "translate.inc"
};

namespace {

// The characters 128..159 of Windows ANSI that are not Latin-1 controls, by their Unicode value.
constexpr uint16_t kAnsiHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

int32_t ansi_of_unicode(uint32_t u)
{
    if (u < 128 || (u >= 160 && u < 256))
        return int32_t(u);
    for (int i = 0; i < 32; ++i)
        if (kAnsiHigh[i] == u)
            return 128 + i;
    return -1;
}

uint32_t unicode_of_ansi(uint8_t c) { return c >= 128 && c < 160 ? kAnsiHigh[c - 128] : c; }

void ansi_to_utf8(uint8_t c, std::string* out)
{
    // A byte ANSI leaves unassigned goes as a blank.
    const uint32_t u = c < 128 ? c : unicode_of_ansi(c) ? unicode_of_ansi(c) : ' ';
    if (u < 0x80) {
        out->push_back(char(u));
    } else if (u < 0x800) {
        out->push_back(char(0xC0 | u >> 6));
        out->push_back(char(0x80 | (u & 0x3F)));
    } else {
        out->push_back(char(0xE0 | u >> 12));
        out->push_back(char(0x80 | ((u >> 6) & 0x3F)));
        out->push_back(char(0x80 | (u & 0x3F)));
    }
}

uint8_t utf8_to_ansi(const uint8_t* p, size_t n, size_t* used)
{
    const uint8_t c = p[0];
    *used = 1;
    size_t len = 0;
    uint32_t u = 0;
    if (c < 0x80)
        return c;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        u = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        u = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        u = c & 0x07;
    } else {
        return ' ';  // a stray continuation byte
    }
    if (len > n)
        return ' ';
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return ' ';
        u = u << 6 | (p[i] & 0x3F);
    }
    *used = len;
    const int32_t a = ansi_of_unicode(u);
    return a < 0 ? ' ' : uint8_t(a);
}

uint8_t utf16_to_ansi(const uint8_t* p, size_t n, bool big_endian, size_t* used)
{
    const auto unit = [&](size_t at) {
        return big_endian ? uint32_t(p[at]) << 8 | p[at + 1] : uint32_t(p[at + 1]) << 8 | p[at];
    };
    *used = n < 2 ? n : 2;
    if (n < 2)
        return 0;  // half a character at the end: nothing
    const uint32_t u = unit(0);
    if (u >= 0xD800 && u < 0xDC00 && n >= 4 && unit(2) >= 0xDC00 && unit(2) < 0xE000) {
        *used = 4;
        return ' ';  // beyond the first plane ANSI has nothing
    }
    if (u >= 0xD800 && u < 0xE000)
        return ' ';  // a lone surrogate
    const int32_t a = ansi_of_unicode(u);
    return a < 0 ? ' ' : uint8_t(a);
}
