// The raster manager: the screen colour index of a colour for a target.

#include "vxk/raster.h"

namespace {

uint32_t luminance(const RDEF& c) { return (30000u * c.red + 59000u * c.green + 11000u * c.blue + 50000u) / 100000u; }

// Red's top three bits, green's top three, blue's top two.
uint32_t index332(const RDEF& c) { return (c.red & 0xE0u) | ((c.green & 0xE0u) >> 3) | (c.blue >> 6); }

}  // namespace

int32_t ras_color(RDEF rdef, const ORD* pord, int16_t, int32_t* pindex)
{
    *pindex = 0;
    if (rdef.spec != 0 || !pord)
        return 0;
    const bool white = rdef.red == 255 && rdef.green == 255 && rdef.blue == 255;
    if (pord->esize == 0) {
        *pindex = (pord->flags & 0x40) ? static_cast<int32_t>(luminance(rdef)) : white ? 0 : 1;
        return 0;
    }
    if (pord->esize == 1 && (pord->flags & ORD_PALETTE) == ORD_PALETTE) {
        *pindex = 16 + rdef.red / 51 * 36 + rdef.green / 51 * 6 + rdef.blue / 51;
        return 0;
    }
    uint32_t v = (pord->esize == 1 && !(pord->flags & 0x40)) ? luminance(rdef) : index332(rdef);
    // Paper and ink change places at the two ends of the scale.
    if (v == 0)
        v = 1;
    else if (v == 255)
        v = 0;
    else if (v == 1)
        v = 255;
    *pindex = static_cast<int32_t>(v);
    return 0;
}
