// The sub-frame stack: while the contents of a frame drawn inside another frame are output, every
// frame position is mapped from the sub-frame's own space onto the area it lands in.

#include <algorithm>
#include <limits>

#include "vxk/debug.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"

namespace {

struct SFENTRY {
    CLR src;
    CLR dst;
    int32_t tm[4];
};
static_assert(sizeof(SFENTRY) == 48);

constexpr uint16_t kGroup = 0;

int32_t sflist = 0;    // the entries, the innermost last; 0 while empty
int32_t g_freeze = 0;  // pushes, pops and maps do nothing while above 0

int32_t sat32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t scale(int64_t v, uint32_t mul, uint32_t div)
{
    return mca_qmul(sat32(v), static_cast<int32_t>(mul), static_cast<int32_t>(div));
}

}  // namespace

int32_t ploc_sfpush(const CLR* src, const CLR* dst, const int32_t* tm)
{
    if (g_freeze)
        return 0;
    const SFENTRY e{*src, *dst, {tm[0], tm[1], tm[2], tm[3]}};
    int32_t r;
    if (!sflist) {
        int32_t h = 0;
        if ((r = emm_alloc(sizeof e, kGroup, &h, nullptr)) < 0)
            return r;
        if ((r = emm_put(h, 0, sizeof e, &e)) < 0) {
            emm_rel(h);
            return r;
        }
        sflist = h;
        return 0;
    }
    uint32_t size = 0;
    if ((r = emm_size(sflist, &size)) < 0 || (r = emm_resz(sflist, size + sizeof e, nullptr)) < 0)
        return r;
    if ((r = emm_put(sflist, size, sizeof e, &e)) < 0) {
        emm_resz(sflist, size, nullptr);
        return r;
    }
    return 0;
}

int32_t ploc_sfmod(CLR* f, int16_t tmctrl, int32_t* tm)
{
    if (!sflist || g_freeze)
        return 0;
    uint32_t size = 0;
    int32_t r = emm_size(sflist, &size);
    if (r < 0)
        return r;
    SFENTRY e;
    if (size < sizeof e)
        return EMM_ERANGE;
    if ((r = emm_get(sflist, size - sizeof e, sizeof e, &e)) < 0)
        return r;
    if (e.src.w == 0 || e.src.h == 0) {
        // A source without area maps everything onto nothing.
        *f = {e.dst.x, e.dst.y, 0, 0};
        if (tm)
            ploc_mergetm(e.tm, tm);
        return 0;
    }
    const int32_t x = sat32(int64_t{e.dst.x} + scale(int64_t{f->x} - e.src.x, e.dst.w, e.src.w));
    const int32_t y = sat32(int64_t{e.dst.y} + scale(int64_t{f->y} - e.src.y, e.dst.h, e.src.h));
    const uint32_t w = static_cast<uint32_t>(scale(f->w, e.dst.w, e.src.w));
    const uint32_t h = static_cast<uint32_t>(scale(f->h, e.dst.h, e.src.h));
    // The top-left corner goes where it lies once the rectangle's centre is turned about the
    // destination's centre.
    int32_t corner[2] = {x, y};
    mca_tmcalc(corner, 1, e.tm, sat32(-int64_t{e.dst.x} - e.dst.w / 2 + w / 2),
               sat32(-int64_t{e.dst.y} - e.dst.h / 2 + h / 2), nullptr);
    *f = {corner[0], corner[1], w, h};
    if (tm)
        ploc_mergetm(e.tm, tm);
    if (tmctrl) {
        // The turned rectangle's box: all four corners, turned about its own centre.
        const int32_t x1 = sat32(int64_t{f->x} + w - 1), y1 = sat32(int64_t{f->y} + h - 1);
        int32_t c[8] = {f->x, f->y, x1, f->y, f->x, y1, x1, y1};
        CLR box;
        mca_tmcalc(c, 4, tm ? tm : e.tm, sat32(-int64_t{f->x} - w / 2), sat32(-int64_t{f->y} - h / 2), &box);
        mca_runion(&box, f);
    }
    return 0;
}

int32_t ploc_sfpop()
{
    if (g_freeze)
        return 0;
    if (!sflist)
        return -19;
    uint32_t size = 0;
    int32_t r = emm_size(sflist, &size);
    if (r < 0)
        return r;
    if (size <= sizeof(SFENTRY)) {
        r = emm_rel(sflist);
        sflist = 0;
        return r;
    }
    r = emm_resz(sflist, size - sizeof(SFENTRY), nullptr);
    return r < 0 ? r : 0;
}

void ploc_sfreset()
{
    if (!sflist || g_freeze)
        return;
    db_outstr("ploc_sfreset: list still exists!");
    emm_rel(sflist);
    sflist = 0;
}

void ploc_sffreeze(int32_t cnt) { g_freeze += cnt; }
