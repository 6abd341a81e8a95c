// Frame selection: selecting and deselecting frames with their XOR marks on the document window,
// the marks of one box, giving a frame its own copy of shared data before a change, and the
// repaint of one frame's screen area.

#include "vxk/frames.h"

#include "interact/frameint.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/marks.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/tree.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

using vxk_store::Block;
using vxk_store::guarded;
using vxk_store::read_gsh;
using vxk_store::same_handle;

namespace {

constexpr int kHandle = FRM_HANDLE;

bool current_window(HWND wh) { return !wh || reinterpret_cast<intptr_t>(wh) <= 0; }

uint16_t mark_flags(uint8_t gstat, uint8_t sstat)
{
    return static_cast<uint16_t>(((gstat & FRH_PROTECTED) ? FRM_MARK_HOLLOW : 0) |
                                 ((sstat & FRH_KEEPPROP) ? FRM_MARK_CORNERS : 0));
}

// The clip of the handles lasts while they are drawn.
class HandleClip {
public:
    HandleClip(HDC dc, const CLR* pclr) : dc_(dc), clipped_(false)
    {
        if (!pclr)
            return;
        HRGN rgn = CreateRectRgn(pclr->x, pclr->y, pclr->x + static_cast<int>(pclr->w),
                                 pclr->y + static_cast<int>(pclr->h));
        if (!rgn)
            return;
        SelectClipRgn(dc_, rgn);
        DeleteObject(rgn);
        clipped_ = true;
    }
    ~HandleClip()
    {
        if (clipped_)
            SelectClipRgn(dc_, nullptr);
    }
    HandleClip(const HandleClip&) = delete;
    HandleClip& operator=(const HandleClip&) = delete;

private:
    HDC dc_;
    bool clipped_;
};

// Inverts a handle: the whole square, or only its outline.
void handle(HDC dc, int32_t x, int32_t y, bool hollow)
{
    if (!hollow) {
        PatBlt(dc, x, y, kHandle, kHandle, DSTINVERT);
        return;
    }
    PatBlt(dc, x, y, kHandle, 1, DSTINVERT);
    PatBlt(dc, x, y + kHandle - 1, kHandle, 1, DSTINVERT);
    PatBlt(dc, x, y + 1, 1, kHandle - 2, DSTINVERT);
    PatBlt(dc, x + kHandle - 1, y + 1, 1, kHandle - 2, DSTINVERT);
}

// A frame's box in window coordinates, with its mark flags.
struct Mark {
    CLR box;
    uint16_t flags;
};

// The screen of one document window while marks are drawn on it: its raster, description and,
// when the raster has none, a device context of the window with the kernel's palette.
class Screen {
public:
    ~Screen()
    {
        if (dc_) {
            SelectPalette(dc_, oldpal_, FALSE);
            ReleaseDC(wh_, dc_);
        }
    }
    int32_t open(HWND* pwh, int32_t* phdoc)
    {
        int32_t r = 0;
        if (current_window(*pwh) && (r = pgm_wi(0, pwh, nullptr)) < 0)
            return r;
        wh_ = *pwh;
        if ((r = pgm_hi(wh_, phdoc, nullptr)) < 0 || (r = pgm_ord(*phdoc, &ord, &wid)) < 0)
            return r;
        if (!ord._sys.hdc) {
            dc_ = GetDC(wh_);
            if (!dc_)
                return -49;
            SetGraphicsMode(dc_, GM_ADVANCED);
            oldpal_ = SelectPalette(dc_, usi_ghpal(), FALSE);
            RealizePalette(dc_);
            ord._sys.hdc = dc_;
            ord._sys.hwnd = wh_;
        }
        return 0;
    }
    int32_t window_box(int32_t hfrh, CLR* box)
    {
        const int32_t r = mca_frsize(&ord, hfrh, &box->x, &box->y, &box->w, &box->h, 0);
        box->x += wid.cox + wid.rxoff;
        box->y += wid.coy + wid.ryoff;
        return r;
    }

    ORD ord{};
    WID wid{};

private:
    HWND wh_ = nullptr;
    HDC dc_ = nullptr;
    HPALETTE oldpal_ = nullptr;
};

struct MarksCall {
    Screen* scr;
    int32_t hpgh;
    const Mark* mark;  // one frame; null: every selected frame of hpgh
};

// Draws the marks inside the window manager's drawing call, clipped to what it hands over.
int32_t draw_marks(WFPB* pb)
{
    auto* c = static_cast<MarksCall*>(pb->par);
    if (c->mark) {
        const CLR& b = c->mark->box;
        fre_sframe(&c->scr->ord, &pb->rc, b.x, b.y, b.w, b.h, c->mark->flags);
        return 0;
    }
    int32_t idx = -1;
    FRD d;
    int32_t r;
    while ((r = fre_next(c->hpgh, 0x7FFF, FRS_SELECTED, &idx, &d)) == 0) {
        GSH g;
        Mark m;
        if ((r = read_gsh(d.hfrh, &g)) < 0 || (r = c->scr->window_box(d.hfrh, &m.box)) < 0)
            return r;
        fre_sframe(&c->scr->ord, &pb->rc, m.box.x, m.box.y, m.box.w, m.box.h, mark_flags(g.gstat, g.sstat));
    }
    return r == FRE_NOFRAME ? 0 : r;
}

}  // namespace

void fre_sframe(ORD* pord, CLR* pclr, int32_t x, int32_t y, uint32_t w, uint32_t h, uint16_t flags)
{
    if (!pord || !pord->_sys.hdc)
        return;
    // Outline and handles stand outside the box: text set from the frame's edge stays readable.
    const int32_t iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h), out = FRM_MARK_OUT;
    usi_frame(pord, pclr, USI_WM_XOR, USI_BLACK, USI_SOLID, x - out, y - out, iw + 2 * out, ih + 2 * out);
    HDC dc = pord->_sys.hdc;
    const int oldrop = SetROP2(dc, R2_NOT);
    const bool hollow = (flags & FRM_MARK_HOLLOW) != 0;
    // Each handle centres on the outline, as fre_frhit finds it.
    const int32_t half = kHandle / 2;
    const int32_t left = x - out - half, right = x + iw - 1 + out - half, centre = x + iw / 2 - half;
    const int32_t top = y - out - half, bottom = y + ih - 1 + out - half, middle = y + ih / 2 - half;
    {
        HandleClip clip(dc, pclr);
        handle(dc, left, top, hollow);
        handle(dc, right, top, hollow);
        handle(dc, left, bottom, hollow);
        handle(dc, right, bottom, hollow);
    }
    if (!(flags & FRM_MARK_CORNERS)) {
        HandleClip clip(dc, pclr);
        handle(dc, centre, top, hollow);
        handle(dc, centre, bottom, hollow);
        handle(dc, left, middle, hollow);
        handle(dc, right, middle, hollow);
    }
    SetROP2(dc, oldrop);
}

int32_t fre_change(FRD* pd)
{
    return guarded([&]() -> int32_t {
        if (pd->hdat == 0)
            return 0;
        int16_t sep = 0;
        int32_t r = dsm_findrec(pd->hdat, pd->hfrh, &sep);
        if (r < 0)
            return r;
        if (sep == 1)
            return 0;  // this frame is its only owner
        GSH g, og;
        if ((r = read_gsh(pd->hdat, &g)) < 0)
            return r;
        if (g.own == 0 || read_gsh(g.own, &og) < 0 || og.type != RK_SBL)
            return 0;
        switch (fom_alert(61)) {
        case 1: break;  // "This One"
        case 2: return 0;  // "All"
        default: return FRE_CANCEL;
        }
        int32_t copy = 0;
        if ((r = dsm_ocopy(pd->hdat, &copy, nullptr, CPT_PHYSICAL)) < 0)
            return r;
        // The copy takes the shared data's place in the frame; a failed link puts the old back.
        r = dsm_overlink(pd->hdat, copy, pd->hfrh);
        if (r < 0) {
            const int32_t d = dsm_odelete(copy);
            return r == DSM_ECLEANUP || d < 0 ? DSM_ECLEANUP : r;
        }
        pd->hdat = copy;
        return 0;
    });
}

int32_t fre_frsel(HWND wh, int32_t hpgh, int32_t hfrh, uint16_t mask, int16_t sel, CLR* pclr)
{
    return guarded([&]() -> int32_t {
        const uint32_t visible = set_mmpb()->visible;
        Screen scr;
        int32_t hdoc = 0;
        int32_t r = scr.open(&wh, &hdoc);
        if (r < 0)
            return r;
        if (hpgh == 0 && (r = pgm_ghpgh(0xFFFF, hdoc, -1, nullptr, &hpgh)) < 0)
            return r;
        usi_mhide();
        const HWND top = wim_top();
        CLR work = pclr ? *pclr : scr.wid.wsize;
        int handled = 0;
        if (sel == 2 && hfrh == 0) {
            MarksCall call{&scr, hpgh, nullptr};
            r = wim_func(wh, draw_marks, pclr, &call);
            handled = 1;
        } else {
            const int16_t sstate = sel == 0 ? FRS_UNSELECTED : sel == 1 ? FRS_SELECTED : FRS_ALL;
            int32_t idx = -1;
            if (hfrh) {
                uint32_t pos = 0;
                if ((r = dsm_lstidx(hpgh, hfrh, &pos)) < 0) {
                    usi_mshow(1);
                    return r;
                }
                idx = static_cast<int32_t>(pos) + 1;
            }
            FRD d;
            while ((r = fre_next(hpgh, mask, sstate, &idx, &d)) == 0) {
                if (hfrh && !same_handle(d.hfrh, hfrh))
                    break;  // that frame is not in the wanted state, or not of the kinds asked
                Mark m;
                bool draw = false;
                if (vxk_fre::shown(d.mask, visible)) {
                    CLR px;
                    if ((r = mca_frsize(&scr.ord, d.hfrh, &px.x, &px.y, &px.w, &px.h, 0)) < 0)
                        break;
                    Block b;
                    if ((r = vxk_store::open_record(b, d.hfrh, RK_FRH, sizeof(FRH), true)) < 0)
                        break;
                    GSH* g = b.gsh();
                    if (!(g->gstat & FRH_HIDDEN) || (visible & MMPB_VIS_INVISIBLEEDIT)) {
                        if (sel != 2)
                            g->gstat ^= FRH_SELECTED;
                        ++handled;
                        m.box = {px.x + scr.wid.cox + scr.wid.rxoff, px.y + scr.wid.coy + scr.wid.ryoff, px.w, px.h};
                        m.flags = mark_flags(g->gstat, g->sstat);
                        draw = true;
                    }
                }
                if (draw) {
                    if (wh == top) {
                        fre_sframe(&scr.ord, &work, m.box.x, m.box.y, m.box.w, m.box.h, m.flags);
                    } else {
                        MarksCall call{&scr, hpgh, &m};
                        if ((r = wim_func(wh, draw_marks, pclr, &call)) < 0)
                            break;
                    }
                }
                if (hfrh)
                    break;
            }
            if (r == FRE_NOFRAME)
                r = 0;
        }
        usi_mshow(1);
        if (r < 0)
            return r;
        return handled ? 0 : FRE_CANCEL;
    });
}

int32_t pgo_vredraw(HWND wh, int32_t hfrh, CLR* area)
{
    return guarded([&]() -> int32_t {
        int32_t r = 0;
        if (current_window(wh) && (r = pgm_wi(0, &wh, nullptr)) < 0)
            return r;
        int32_t hdoc = 0, hspgh = 0;
        ORD ord{};
        WID wid{};
        if ((r = pgm_hi(wh, &hdoc, nullptr)) < 0 || (r = pgm_ghpgh(0xFFFF, hdoc, -1, nullptr, &hspgh)) < 0 ||
            (r = pgm_ord(hdoc, &ord, &wid)) < 0)
            return r;
        FRD d{};
        d.hfrh = hfrh;
        if ((r = dom_frdata(hfrh, &d.hdat)) < 0)
            return r;
        CLR u;
        if ((r = vxk_fre::frame_area(&ord, hspgh, d, false, &u)) < 0)
            return r;
        if (area) {
            CLR f;
            if ((r = mca_frsize(&ord, hfrh, &f.x, &f.y, &f.w, &f.h, 0)) < 0)
                return r;
            CLR i = f;
            if (!mca_inter(area, &i))
                return 0;
            // Cut the union by as much as the area cuts the frame's own box on each side.
            const int64_t w = int64_t{u.w} + i.w - f.w, h = int64_t{u.h} + i.h - f.h;
            u.x += i.x - f.x;
            u.y += i.y - f.y;
            u.w = static_cast<uint32_t>(w > 0 ? w : 0);
            u.h = static_cast<uint32_t>(h > 0 ? h : 0);
        }
        u.x += wid.cox + wid.rxoff;
        u.y += wid.coy + wid.ryoff;
        if (!mca_inter(&wid.wsize, &u))
            return 0;
        return dem_redraw(wh, &u);
    });
}
