// The screen decorations of a frame: its outline, snap area, the kind icon and name of a frame
// that shows nothing, the cross of a frame that does not print, and the chain symbols of text
// frames.

#include <algorithm>
#include <cstring>
#include <string>

#include "store/saturate.h"
#include "vxk/geometry.h"
#include "vxk/marks.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxwin/gdi.h"

void tsym(ORD* pord, CLR* clip, int32_t x, int32_t y, int16_t type);
int32_t draw_tsym(POPB* pp, FOIB* pf);

namespace {

// In 64 bits: the snap offsets come from the document's layout.
void grown_frame(POPB* pp, const CLR& r, int64_t dx, int64_t dy)
{
    using vxk_store::sat;
    usi_frame(pp->pord, pp->pclr, 6, 0, 0x1111, sat(r.x - dx), sat(r.y - dy), sat(r.w + 2 * dx),
              sat(r.h + 2 * dy));
}

// The frame's name, stored behind its handle list; empty without one.
std::string frame_name(int32_t hfrh)
{
    FRH h;
    uint32_t size = 0;
    if (emm_get(hfrh, 0, sizeof h, &h) < 0 || !(h.hd.sstat & 0x80) || emm_size(hfrh, &size) < 0)
        return {};
    const uint64_t off = sizeof h + 4 * uint64_t{h.nsub};
    if (off >= size)
        return {};
    std::string s(std::min<uint64_t>(size - off, 64), '\0');
    if (emm_get(hfrh, static_cast<uint32_t>(off), static_cast<uint32_t>(s.size()), s.data()) < 0)
        return {};
    s.resize(std::strlen(s.c_str()));
    return s;
}

// What kind of frame it is, for a frame whose content shows nothing.
void kind_icon(POPB* pp, FOIB* pf)
{
    CLR clip = pf->rfr;
    HDC dc = pp->pord->_sys.hdc;
    if (!mca_inter(pp->pclr, &clip) || !dc)
        return;
    void *icon = nullptr, *sub = nullptr;
    pgo_icon(pf->type, pf->stype, &icon, &sub);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.x, clip.y, clip.x + static_cast<int32_t>(clip.w), clip.y + static_cast<int32_t>(clip.h));
    HDC mem = CreateCompatibleDC(dc);
    int x = pf->rfr.x + 2;
    for (void* b : {icon, sub}) {
        if (b) {
            BITMAP bm{};
            GetObjectA(b, sizeof bm, &bm);
            HGDIOBJ old = SelectObject(mem, b);
            BitBlt(dc, x, pf->rfr.y + 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(b);
        }
        x = pf->rfr.x + 36;
    }
    DeleteDC(mem);
    RestoreDC(dc, saved);
    const std::string name = frame_name(pf->hfrh);
    if (!name.empty())
        usi_text(pp->pord, &clip, 7, 1, 2, name.c_str(), pf->rfr.x + 2, pf->rfr.y + 36);
}

}  // namespace

// Step 0 before the content (outline, snap area), 1 after it (chain symbols; result 1: the
// content showed nothing), 2 the cross of a frame that does not print.
void ploc_decorate(POPB* pp, FOIB* pf, int16_t step, int32_t result)
{
    if (!(pp->vflags & VIS_OUTLINE) && !(step == 0 && (pp->vflags & VIS_SNAPAREA)))
        return;
    const CLR& r = pf->rfr;
    const int32_t w = static_cast<int32_t>(r.w), h = static_cast<int32_t>(r.h);
    if (step == 0) {
        // A pixel outside the box: over text set from the edge it would cut each line's first glyph.
        if (pp->vflags & VIS_OUTLINE)
            usi_frame(pp->pord, pp->pclr, 7, 1, 0x5555, r.x - 1, r.y - 1, w + 2, h + 2);
        if (pp->vflags & VIS_SNAPAREA) {
            const int64_t dx = pf->frsxoff, dy = pf->frsyoff;
            grown_frame(pp, r, dx, dy);
            if (dx < w / 2 && dy < h / 2)
                grown_frame(pp, r, -dx, -dy);
        }
    } else if (step == 1) {
        if (result)
            kind_icon(pp, pf);
        if (pf->type == RK_FTX)
            draw_tsym(pp, pf);
    } else {
        // Black in exclusive-or: drawn so that it shows on a white page as on black ink.
        const RDEF black{0, 0, 0, 0, 0};
        usi_lineex(pp->pord, pp->pclr, 6, black, 0xFFFF, r.x, r.y, r.x + w - 1, r.y + h - 1);
        usi_lineex(pp->pord, pp->pclr, 6, black, 0xFFFF, r.x, r.y + h - 1, r.x + w - 1, r.y);
    }
}

void tsym(ORD* pord, CLR* clip, int32_t x, int32_t y, int16_t type)
{
    usi_box(pord, clip, 3, 0, 0, x, y, FRM_SYMBOL, FRM_SYMBOL);
    usi_frame(pord, clip, 3, 1, 0xFFFF, x, y, FRM_SYMBOL, FRM_SYMBOL);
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

// The symbols stand above the frame's top-left corner and below its bottom-right one, clear of
// the selection handles: inside they covered the first and last words of the chain.
int32_t draw_tsym(POPB* pp, FOIB* pf)
{
    CLR clip = *pp->pclr;
    FTX t;
    const int32_t r = emm_get(pf->hdat, 0, sizeof t, &t);
    if (r < 0)
        return r;
    const CLR& f = pf->rfr;
    constexpr int32_t step = FRM_SYMBOL - 1;  // neighbours share their border
    const int64_t x1 = f.x, y1 = int64_t{f.y} - FRM_SYMBOL_OUT;
    const int64_t x2 = int64_t{f.x} + f.w - FRM_SYMBOL, y2 = int64_t{f.y} + f.h + FRM_SYMBOL_OUT - FRM_SYMBOL;
    using vxk_store::sat;
    if (t.pipe_ffrom)
        tsym(pp->pord, &clip, sat(x1), sat(y1), 1);
    if (t.hd.sstat & 0x40)
        tsym(pp->pord, &clip, sat(x1 + step), sat(y1), -1);
    if (t.hd.sstat & 0x20)
        tsym(pp->pord, &clip, sat(x2 - step), sat(y2), -1);
    if (t.pipe_fto)
        tsym(pp->pord, &clip, sat(x2), sat(y2), 1);
    if (t.hd.sstat & 0x80)
        tsym(pp->pord, &clip, sat(x2), sat(y2), 0);
    return 0;
}
