// A picture frame sized so that a picture pixel falls on whole dots of a resolution; the frame
// module's command and the bitmap-EPS driver's import use it.

#include <algorithm>

#include "picopt.h"
#include "vxk/document.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"

namespace picparts {

// Works out the frame size at which each picture pixel takes one dot of the given resolution, or a
// whole multiple of dots, and stores it in the frame header. The pixel counts come from the
// picture's own header, the height corrected by its ratio. Errors and empty pictures return before
// the store, so the frame keeps its size.
int32_t pic_opt_size(FFPB* p)
{
    const OptRes& res = *static_cast<const OptRes*>(p->par);
    BMH bmh{};
    int32_t r = emm_get(p->d.hdat, 0, sizeof bmh, &bmh);
    if (r < 0)
        return r;
    uint32_t w = 0, h = 0;
    if (bmh.nparts) {
        BMHD d{};
        if ((r = emm_get(p->d.hdat, uint32_t(sizeof bmh + 4 * bmh.nparts), sizeof d, &d)) < 0)
            return r;
        w = d.width;
        h = d.height;
    }
    if (bmh.ratiom && bmh.ratiod)
        h = mca_uqmul(h, bmh.ratiom, bmh.ratiod);
    if (w == 0 || h == 0)
        return 1;
    uint32_t ow = mca_mu(w, MEA_PIXEL, MEA_BASE, res.dpix, 0);
    uint32_t oh = mca_mu(h, MEA_PIXEL, MEA_BASE, res.dpiy, 0);
    if (ow == 0 || oh == 0)
        return 1;
    FRH f{};
    if ((r = emm_get(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    if (set_mmpb()->flags & MMPB_PICMULOPTSIZE) {
        // Adding half of ow rounds to the nearest multiple: an old width of 1000 with ow 300 gives
        // 1150 / 300 = 3, so 900. The max keeps k at 1 or more, and one k for both directions
        // keeps the proportions.
        const uint64_t wide = std::max<uint64_t>(uint64_t(f.width) + ow / 2, ow);
        const uint64_t high = std::max<uint64_t>(uint64_t(f.height) + oh / 2, oh);
        const uint64_t k = std::min(wide / ow, high / oh);
        ow = uint32_t(std::min<uint64_t>(ow * k, UINT32_MAX));
        oh = uint32_t(std::min<uint64_t>(oh * k, UINT32_MAX));
    }
    f.width = ow;
    f.height = oh;
    if ((r = emm_put(p->d.hfrh, 0, sizeof f, &f)) < 0)
        return r;
    return dom_touch(p->d.hfrh);
}

}  // namespace picparts
