// Raster descriptors: their line geometry.

#include "vxk/raster.h"

void ord_swidth(ORD* pord)
{
    uint32_t w = pord->width;
    uint32_t line = 0;
    switch (pord->esize) {
    case 0:
        w = (w + 31) & ~31u;
        line = w / 8;
        break;
    case 1:
        w = (w + 3) & ~3u;
        line = w;
        break;
    case 2:
        w = (w + 1) & ~1u;
        line = w * 2;
        break;
    case 3: line = w * 4; break;
    default: break;
    }
    pord->width = w;
    pord->swidth = line;
    // Planes whose offset is at most a line apart are interleaved by lines: one stride holds them all.
    const int64_t all = int64_t{pord->nplanes} * line;
    if (int64_t{pord->ioff} <= all)
        pord->swidth = static_cast<uint32_t>(all);
}
