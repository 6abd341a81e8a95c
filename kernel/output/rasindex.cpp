// Colour-list indices inside colour values.

#include "vxk/raster.h"

// Packs a colour-list index into red, green and blue, high byte first: 0x012345 gives 0x01, 0x23,
// 0x45.
uint32_t ras_idxget(const RDEF* prdef)
{
    return uint32_t{prdef->red} << 16 | uint32_t{prdef->green} << 8 | prdef->blue;
}

void ras_idxset(RDEF* prdef, uint32_t idx)
{
    prdef->red = static_cast<uint8_t>(idx >> 16);
    prdef->green = static_cast<uint8_t>(idx >> 8);
    prdef->blue = static_cast<uint8_t>(idx);
}
