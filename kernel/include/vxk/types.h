#pragma once
// Basic types shared by every kernel family and by the modules.

#include <cstdint>

// Four-character id ('xCOL'): the first character in the highest byte.
constexpr uint32_t vx_fourcc(const char (&s)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

// One unit of a measure is mul/div base units; the name is up to four characters, unterminated
// when all four are used.
struct MEASURE {
    int32_t mul;
    int32_t div;
    char name[4];
};
static_assert(sizeof(MEASURE) == 12);

// Colour or raster value. spec 0: direct colour; 1: 24-bit colour-list index, high byte in red;
// 2: no colour. view and spec share the lowest byte, view in the low nibble.
struct RDEF {
    uint8_t view : 4;
    uint8_t spec : 4;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
static_assert(sizeof(RDEF) == 4);

// Colour definition by colour system (0 RGB, 1 IHS, 2 CYM, 3 CYMK, 4 I).
union COLDEF {
    struct {
        uint8_t resvd, r, g, b;
    } rgb;
    struct {
        uint8_t i, s;
        uint16_t h;
    } ihs;
    struct {
        uint8_t resvd, c, y, m;
    } cym;
    struct {
        uint8_t k, c, y, m;
    } cymk;
    struct {
        uint8_t resvd[3];
        uint8_t k;
    } i;
    uint8_t bytes[4];
};
static_assert(sizeof(COLDEF) == 4);

// Line definition, bit fields from the lowest bits.
struct LDEF {
    uint32_t lstart : 2;
    uint32_t lend : 2;
    uint32_t ljoin : 2;
    uint32_t ftype : 3;
    uint32_t lstyle : 7;
    uint32_t width : 16;
};
static_assert(sizeof(LDEF) == 4);

struct VEL_DATE {
    uint8_t day;
    uint8_t month;
    int16_t year;
};
static_assert(sizeof(VEL_DATE) == 4);

struct VEL_TIME {
    uint8_t sec;
    uint8_t min;
    uint8_t hour;
    uint8_t resvd;
};
static_assert(sizeof(VEL_TIME) == 4);
