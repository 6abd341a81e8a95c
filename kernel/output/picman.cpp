// Raster pictures: attaching raster parts to a picture.

#include "vxk/picture.h"

#include "vxk/memory.h"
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
