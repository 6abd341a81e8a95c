/*
 * Works in integers alone: "300,25" gives whole 300 and part 25, padded to 250, so the result is
 * 300250. The 64-bit product cannot overflow, because whole is held to 32 bits before it is
 * multiplied by 1000.
 */
#include "resparse.h"

#include <cctype>

uint32_t parse_resolution(const char* text)
{
    if (!text)
        return 0;
    uint64_t whole = 0;
    int n = 0;
    // The dialog's field holds at most 15 characters.
    constexpr int kMax = 15;
    const auto digit = [&](int i) { return i < kMax && std::isdigit(static_cast<unsigned char>(text[i])); };
    for (; digit(n); ++n) {
        whole = whole * 10 + uint64_t(text[n] - '0');
        if (whole > UINT32_MAX)
            return 0;
    }
    uint64_t part = 0;
    int places = 0;
    if (n < kMax && (text[n] == '.' || text[n] == ',')) {
        for (int i = n + 1; places < 3 && digit(i); ++i, ++places)
            part = part * 10 + uint64_t(text[i] - '0');
    }
    for (; places < 3; ++places)
        part *= 10;
    const uint64_t value = whole * 1000 + part;
    return value > UINT32_MAX ? 0 : uint32_t(value);
}
