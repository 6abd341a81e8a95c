// Raster pictures: attaching raster parts to a picture, and what a picture holds.

#include "vxk/picture.h"

#include <algorithm>

#include "store/access.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

int32_t pic_set(int32_t hbmh, int32_t hbmp, uint32_t width, uint32_t height)
{
    int32_t r = dsm_empty(hbmh);
    if (r < 0)
        return r;
    if ((r = dsm_link(hbmp, hbmh)) < 0)
        return r;
    uint32_t size = 0;
    if ((r = emm_size(hbmh, &size)) < 0)
        return r;
    const BMHD whole{0, 0, width, height, 0};
    void* p = nullptr;
    if ((r = emm_ins(hbmh, size, sizeof whole, &p)) < 0)
        return r;
    return emm_put(hbmh, size, sizeof whole, &whole);
}

int32_t pic_info(int32_t hbmh, int16_t* pesize, int16_t* pkind, uint32_t* pwidth, uint32_t* pheight)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, hbmh, RK_BMH, sizeof(BMH), false);
    if (r < 0)
        return r;
    const BMH* h = b.as<BMH>();
    // The part handles and the first placement record are read only as far as the block goes.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(h->nparts, (b.size() - sizeof(BMH)) / 4));
    int16_t esize = -1, kind = -1;
    uint32_t w = 0, ht = 0;
    if (n > 0) {
        int kinds = 0;  // bit per colour kind of the 32-bit parts
        esize = 0;
        for (uint32_t i = 0; i < n; ++i) {
            BMP part;
            if ((r = emm_get(b.i32(uint32_t(sizeof(BMH) + 4 * i)), 0, sizeof part, &part)) < 0)
                return r;
            esize = std::max<int16_t>(esize, part.esize);
            if (part.esize == 3)
                kinds |= 1 << (part.hd.sstat & 3);
        }
        const bool table = h->hlut != 0;
        if (esize == 3)
            kind = kinds == 1 ? '0' : kinds == 8 ? '3' : '?';
        else
            kind = int16_t((esize == 0 ? 0 : 16) + (table ? 1 : 0));
        const uint64_t at = sizeof(BMH) + 4 * uint64_t(n);
        if (b.has(at, sizeof(BMHD))) {
            w = b.u32(uint32_t(at + 8));
            ht = b.u32(uint32_t(at + 12));
        }
    }
    if (pesize)
        *pesize = esize;
    if (pkind)
        *pkind = kind;
    if (pwidth)
        *pwidth = w;
    if (pheight)
        *pheight = ht;
    return 0;
}
