// Raster parts shared by the frame module and the image modules.

#include "picparts.h"

#include "vxk/blocks.h"
#include "vxk/picture.h"
#include "vxk/screen.h"

namespace picparts {

ORD raster(uint32_t w, uint32_t h, uint8_t esize, uint32_t dpix, uint32_t dpiy, int32_t mode, uint32_t flags)
{
    ORD o{};
    o.width = w;
    o.height = h;
    o.nplanes = 1;
    o.esize = esize;
    o.dpix = dpix;
    o.dpiy = dpiy;
    o.docplane = -1;
    o.mode = mode;
    o.flags = flags;
    ord_swidth(&o);
    return o;
}

int32_t render_depth(int32_t hbmh, uint8_t esize)
{
    int16_t pesize = -1, kind = -1;
    uint32_t width = 0, height = 0;
    int32_t r = pic_info(hbmh, &pesize, &kind, &width, &height);
    if (r < 0)
        return r;
    const ORD* screen = usi_pstdord();
    // 1 bit: drawn as ink on paper 0, then turned into the picture's values, in which set bits
    // are light. 8 bits: drawn on paper, whose value the picture's own paper keeps.
    const bool ink = esize == 0;
    ORD o = raster(width, height, esize, screen->dpix, screen->dpiy, 4, ORD_DEVICE | (ink ? ORD_INVERTED : 0));
    int32_t part = 0;
    r = new_part(&o, esize, 0, &part, [&](ORD* t, uint32_t size) {
        FILL(ras_back(t), size, t->pbase);
        CLR all{0, 0, width, height};
        CLR clip = all;
        const int32_t e = pic_draw(hbmh, 0, 0, t, &clip, nullptr, &all);
        if (e >= 0 && ink)
            INVERT(size, t->pbase);
        return e;
    });
    if (r < 0)
        return r;
    if ((r = pic_set(hbmh, part, width, height)) < 0 && dsm_odelete(part) < 0)
        r = DSM_ECLEANUP;
    return r;
}

}  // namespace picparts
