// The screen decorations of a frame: its outline, snap area, the cross of a frame that does not
// print, and the chain symbols of text frames.

#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/records.h"
#include "vxk/screen.h"

void tsym(ORD* pord, CLR* clip, int32_t x, int32_t y, int16_t type);
int32_t draw_tsym(POPB* pp, FOIB* pf);

namespace {

void grown_frame(POPB* pp, const CLR& r, int32_t dx, int32_t dy)
{
    usi_frame(pp->pord, pp->pclr, 6, 0, 0x1111, r.x - dx, r.y - dy, static_cast<int32_t>(r.w) + 2 * dx,
              static_cast<int32_t>(r.h) + 2 * dy);
}

}  // namespace

// Step 0 before the content (outline, snap area), 1 after it (chain symbols; result 1: the
// content showed nothing), 2 the cross of a frame that does not print.
void ploc_decorate(POPB* pp, FOIB* pf, int16_t step, int32_t)
{
    if (!(pp->vflags & VIS_OUTLINE) && !(step == 0 && (pp->vflags & VIS_SNAPAREA)))
        return;
    const CLR& r = pf->rfr;
    const int32_t w = static_cast<int32_t>(r.w), h = static_cast<int32_t>(r.h);
    if (step == 0) {
        if (pp->vflags & VIS_OUTLINE)
            usi_frame(pp->pord, pp->pclr, 7, 1, 0x5555, r.x, r.y, w, h);
        if (pp->vflags & VIS_SNAPAREA) {
            const int32_t dx = pf->frsxoff, dy = pf->frsyoff;
            grown_frame(pp, r, dx, dy);
            if (dx < w / 2 && dy < h / 2)
                grown_frame(pp, r, -dx, -dy);
        }
    } else if (step == 1) {
        if (pf->type == RK_FTX)
            draw_tsym(pp, pf);
    } else {
        usi_line(pp->pord, pp->pclr, 6, 1, 0xFFFF, r.x, r.y, r.x + w - 1, r.y + h - 1);
        usi_line(pp->pord, pp->pclr, 6, 1, 0xFFFF, r.x, r.y + h - 1, r.x + w - 1, r.y);
    }
}

void tsym(ORD* pord, CLR* clip, int32_t x, int32_t y, int16_t type)
{
    usi_box(pord, clip, 3, 0, 0, x, y, 21, 21);
    usi_frame(pord, clip, 3, 1, 0xFFFF, x, y, 21, 21);
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        usi_line(pord, clip, 3, 1, 0xFFFF, x + x1, y + y1, x + x2, y + y2);
    };
    if (type > 0) {
        line(3, 10, 17, 10);
        line(10, 3, 17, 10);
        line(10, 17, 17, 10);
    } else if (type < 0) {
        line(3, 3, 17, 10);
        line(3, 17, 17, 10);
    } else {
        line(10, 3, 10, 17);
        line(3, 10, 17, 10);
    }
}

int32_t draw_tsym(POPB* pp, FOIB* pf)
{
    CLR clip = pf->rfr;
    if (!mca_inter(pp->pclr, &clip))
        return 0;
    FTX t;
    const int32_t r = emm_get(pf->hdat, 0, sizeof t, &t);
    if (r < 0)
        return r;
    const CLR& f = pf->rfr;
    const int32_t x2 = f.x + static_cast<int32_t>(f.w) - 21, y2 = f.y + static_cast<int32_t>(f.h) - 21;
    if (t.pipe_ffrom)
        tsym(pp->pord, &clip, f.x, f.y, 1);
    if (t.hd.sstat & 0x40)
        tsym(pp->pord, &clip, f.x + 20, f.y, -1);
    if (t.hd.sstat & 0x20)
        tsym(pp->pord, &clip, x2 - 20, y2, -1);
    if (t.pipe_fto)
        tsym(pp->pord, &clip, x2, y2, 1);
    if (t.hd.sstat & 0x80)
        tsym(pp->pord, &clip, x2, y2, 0);
    return 0;
}
