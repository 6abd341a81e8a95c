// Raster descriptors: the screen's, their line geometry and size, resolution and mirroring.

#include "vxk/raster.h"

#include <algorithm>

#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/screen.h"

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFu;

uint32_t clamp32(uint64_t v) { return v > kMax32 ? static_cast<uint32_t>(kMax32) : static_cast<uint32_t>(v); }

// Reverses the elements of n bytes of size e (bytes and their bits for e 0).
void reverse_line(uint8_t* p, size_t n, int e)
{
    switch (e) {
    case 0:
        std::reverse(p, p + n);
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = p[i];
            b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
            b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
            p[i] = static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
        }
        break;
    case 1: std::reverse(p, p + n); break;
    default: {
        const size_t size = e == 2 ? 2 : 4;
        for (size_t i = 0, j = n / size; i + 1 < j; ++i, --j)
            std::swap_ranges(p + i * size, p + (i + 1) * size, p + (j - 1) * size);
        break;
    }
    }
}

}  // namespace

ORD* ord_std() { return usi_pstdord(); }

void ord_swidth(ORD* pord)
{
    uint64_t w = pord->width;
    uint64_t line = 0;
    switch (pord->esize) {
    case 0:
        w = (w + 31) & ~uint64_t{31};
        line = w / 8;
        break;
    case 1:
        w = (w + 3) & ~uint64_t{3};
        line = w;
        break;
    case 2:
        w = (w + 1) & ~uint64_t{1};
        line = w * 2;
        break;
    case 3: line = w * 4; break;
    default: break;
    }
    pord->width = clamp32(w);
    pord->swidth = clamp32(line);
    // Planes whose offset is at most a line apart are interleaved by lines: one stride holds them all.
    const uint64_t all = uint64_t{pord->nplanes} * line;
    if (int64_t{pord->ioff} <= static_cast<int64_t>(all))
        pord->swidth = clamp32(all);
}

uint32_t ord_memsize(const ORD* pord)
{
    const uint64_t lines = uint64_t{pord->swidth} * pord->height;
    if (int64_t{pord->swidth} > int64_t{pord->ioff})
        return clamp32(lines);
    return clamp32(lines * pord->nplanes);
}

int32_t ord_setsys(ORD* pord)
{
    pord->_sys.hdc = nullptr;
    pord->_sys.hwnd = nullptr;
    pord->flags |= ORD_OWNSYS;
    return 0;
}

int32_t ord_delsys(ORD* pord)
{
    pord->flags &= ~ORD_OWNSYS;
    return 0;
}

int32_t ord_mirror(ORD* pord)
{
    if (pord->bufh) {
        uint32_t size = 0;
        const int32_t r = emm_write(pord->bufh, &pord->pbase, &size);
        if (r < 0)
            return r;
    }
    auto* p = static_cast<uint8_t*>(pord->pbase);
    const int e = pord->esize & 3;
    // Interleaved by lines, each plane's part of a line is mirrored on its own; planes one after
    // another are mirrored one by one.
    const bool multi = pord->nplanes > 1 && pord->ioff > 0;
    const bool interleaved = multi && int64_t{pord->ioff} < int64_t{pord->swidth};
    const uint32_t planes = multi ? pord->nplanes : 1;
    const size_t part = interleaved ? size_t(pord->ioff) : pord->swidth;
    for (uint32_t pl = 0; p && pl < planes; ++pl) {
        uint8_t* base = p + size_t{pl} * size_t(multi ? pord->ioff : 0);
        for (uint32_t y = 0; y < pord->height; ++y)
            reverse_line(base + size_t{y} * pord->swidth, part, e);
    }
    return pord->bufh ? emm_ewrite(pord->bufh) : 0;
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
