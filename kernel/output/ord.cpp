// Raster descriptors: their line geometry and resolution.

#include "vxk/raster.h"

#include "vxk/measure.h"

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

void ord_adjres(ORD* pord, uint32_t ow, uint32_t oh, uint32_t pw, uint32_t ph)
{
    ow = ow ? ow : 1;
    oh = oh ? oh : 1;
    pw = pw ? pw : pord->width;
    ph = ph ? ph : pord->height;
    const double ux = mca_mu(pw, MEA_PIXEL, MEA_BASE, pord->dpix, 0);
    const double uy = mca_mu(ph, MEA_PIXEL, MEA_BASE, pord->dpiy, 0);
    // The smaller ratio wins, x on a tie.
    const double f = ux / ow <= uy / oh ? ux / ow : uy / oh;
    double x = pord->dpix * f, y = pord->dpiy * f;
    constexpr double kMax = 2147483647.0;
    if (x > kMax) {
        y *= kMax / x;
        x = kMax;
    }
    if (y > kMax) {
        x *= kMax / y;
        y = kMax;
    }
    pord->dpix = static_cast<uint32_t>(x);
    pord->dpiy = static_cast<uint32_t>(y);
}
