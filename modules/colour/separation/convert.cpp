// Conversions between the colour systems, all through RGB. Ink systems arrive in their light form
// (255 = no ink); the callers complement stored amounts before and after.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine.h"

namespace {

// Rounds to nearest, so 0.5 gives 128 where trunc_byte gives 127. Both clamp before the cast,
// because converting an out-of-range double to a byte is undefined.
uint8_t round_byte(double v) { return uint8_t(std::clamp(std::floor(v * 255.0 + 0.5), 0.0, 255.0)); }
uint8_t trunc_byte(double v) { return uint8_t(std::clamp(std::trunc(v * 255.0), 0.0, 255.0)); }

}  // namespace

// Adds as int and stops at 255, so 200 + 100 gives 255 instead of wrapping to 44.
uint8_t addbcol(uint8_t a1, uint8_t a2) { return uint8_t(std::min(255, a1 + a2)); }

// In light form an ink equals the RGB component it absorbs, so this is a plain copy. Note the
// order: y pairs with blue and m with green.
void RGBtoCYM(const COLDEF* from, COLDEF* to)
{
    to->cym.c = from->rgb.r;
    to->cym.y = from->rgb.b;
    to->cym.m = from->rgb.g;
}

void RGBtoKCYM(const COLDEF* from, COLDEF* to)
{
    RGBtoCYM(from, to);
    // 255 is no black in light form: the whole tone stays in the three inks and no black is drawn
    // out of them.
    to->cymk.k = 255;
}

void CYMtoRGB(const COLDEF* from, COLDEF* to)
{
    to->rgb.r = from->cym.c;
    to->rgb.g = from->cym.m;
    to->rgb.b = from->cym.y;
}

// Goes over to ink amounts, adds black to each and turns back. With c 200 and k 155 the amounts
// are 55 and 100, together 155, so red is 100.
void CYMKtoRGB(const COLDEF* from, COLDEF* to)
{
    const uint8_t k = uint8_t(255 - from->cymk.k);
    to->rgb.resvd = 0;
    to->rgb.r = uint8_t(255 - addbcol(uint8_t(255 - from->cymk.c), k));
    to->rgb.g = uint8_t(255 - addbcol(uint8_t(255 - from->cymk.m), k));
    to->rgb.b = uint8_t(255 - addbcol(uint8_t(255 - from->cymk.y), k));
}

void RGBtoI(const COLDEF* from, COLDEF* to)
{
    // The weights sum to 256, so the shift divides exactly and white stays 255. The grey is
    // computed before to is written, so both pointers may name the same colour.
    const uint8_t grey = uint8_t((80u * from->rgb.r + 144u * from->rgb.g + 32u * from->rgb.b) >> 8);
    to->bytes[0] = to->bytes[1] = to->bytes[2] = 0;
    to->bytes[3] = grey;
}

void ItoRGB(const COLDEF* from, COLDEF* to)
{
    const uint8_t grey = from->bytes[3];
    to->rgb.resvd = 0;
    to->rgb.r = to->rgb.g = to->rgb.b = grey;
}

void RGBtoIHS(const COLDEF* from, COLDEF* to)
{
    const double r = from->rgb.r / 255.0, g = from->rgb.g / 255.0, b = from->rgb.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    to->ihs.i = round_byte(l);
    // Without a spread there is no hue, and the divisions below would be by zero.
    if (mx == mn) {
        to->ihs.s = 0;
        to->ihs.h = 0;
        return;
    }
    const double d = mx - mn;
    // Lightness 0 or 1 implies equal components, which have already returned, so neither divisor
    // is zero here.
    const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    const double rc = (r - mn) / d, gc = (g - mn) / d, bc = (b - mn) / d;
    // h counts sectors of 60 degrees from red, hence the later factor 6000 for hundredths of a
    // degree. Pure green gives 2, stored as 12000.
    double h = r == mx ? gc - bc : g == mx ? 2 + bc - rc : 4 + rc - gc;
    if (h < 0)
        h += 6;
    to->ihs.s = round_byte(s);
    to->ihs.h = h > 6 ? 36000 : uint16_t(std::trunc(h * 6000));
}

void IHStoRGB(const COLDEF* from, COLDEF* to)
{
    if (from->ihs.s == 0) {
        to->rgb.r = to->rgb.g = to->rgb.b = from->ihs.i;
        return;
    }
    const double l = from->ihs.i / 255.0, s = from->ihs.s / 255.0;
    // m2 is the largest component and m1 the smallest; the sector decides which colour gets them
    // and which lies between.
    const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    // A hue of 9000 gives 1.5: sector 1, where green is at its largest and red is halfway down.
    const double h = from->ihs.h / 100.0 / 60.0;
    const int i = int(std::trunc(h));
    const double f = h - i;
    const double up = m1 + (m2 - m1) * f, down = m1 + (m2 - m1) * (1 - f);
    double c[3];
    switch (i) {
    case 1: c[0] = down, c[1] = m2, c[2] = m1; break;
    case 2: c[0] = m1, c[1] = m2, c[2] = up; break;
    case 3: c[0] = m1, c[1] = down, c[2] = m2; break;
    case 4: c[0] = up, c[1] = m1, c[2] = m2; break;
    case 5: c[0] = m2, c[1] = m1, c[2] = down; break;
    default: c[0] = m2, c[1] = up, c[2] = m1; break;  // 0 and 6; hues past 360 degrees too
    }
    to->rgb.r = trunc_byte(c[0]);
    to->rgb.g = trunc_byte(c[1]);
    to->rgb.b = trunc_byte(c[2]);
}

int32_t conv_col(MXFP_CS_CONV* pb)
{
    // Equal formats are copied as they are, which spares them the rounding of a trip through RGB.
    if (pb->sformat == pb->dformat) {
        pb->dst = pb->src;
        return 0;
    }
    // Starts at zero, so a source format not listed below converts as black. A destination format
    // not listed leaves dst untouched, and the result is 0 in either case.
    COLDEF rgb{};
    switch (pb->sformat & 0xFFFF) {
    case CS_RGB: rgb = pb->src; break;
    case CS_IHS: IHStoRGB(&pb->src, &rgb); break;
    case CS_CYM: CYMtoRGB(&pb->src, &rgb); break;
    case CS_CYMK: CYMKtoRGB(&pb->src, &rgb); break;
    case CS_GREY: ItoRGB(&pb->src, &rgb); break;
    default: break;
    }
    switch (pb->dformat & 0xFFFF) {
    case CS_RGB: pb->dst = rgb; break;
    case CS_IHS: RGBtoIHS(&rgb, &pb->dst); break;
    case CS_CYM: RGBtoCYM(&rgb, &pb->dst); break;
    case CS_CYMK: RGBtoKCYM(&rgb, &pb->dst); break;
    case CS_GREY: RGBtoI(&rgb, &pb->dst); break;
    default: break;
    }
    return 0;
}
