// The frame editor: the mouse state machine of a document window. A click selects a frame (with
// Shift adds it or takes it away), a quick click on a selected frame steps down through the
// frames stacked under the mouse, a press on a selected frame drags it or one of its handles, a
// press on nothing drags a selection band, and in create mode a press draws a new frame. The
// machine knows nothing of frames: its owner's callbacks find, select, create and change them.

#include "vxk/frmed.h"

#include <cstdlib>
#include <iterator>

#include "interact/bandint.h"
#include "interact/frameint.h"
#include "resource.h"
#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/marks.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/status.h"

namespace {

constexpr int32_t kCleanup = -16;
constexpr int32_t kBadArg = -20;
constexpr uint16_t kShiftKeys = 0x0300;
constexpr int32_t kNear = FRM_HANDLE / 2;  // a handle is hit anywhere on its square
constexpr uint32_t kSpecialForm = 0x40;  // MMPB.flags: a module has taken over the mouse

// The window the editor saw last, and the mouse position there.
struct Seen {
    bool valid = false;
    HWND wh = nullptr;
    vxk_band::View view;
    int32_t mx = -1;
    int32_t my = -1;
};
Seen seen;

void forget() { seen = Seen{}; }

// What a hit test leaves in the block, to be taken back.
struct Hit {
    int32_t edidx;
    int16_t flags;
    int32_t resvd;
    CLR fr;
    uint16_t dir;

    static Hit of(const GFEPB* pp) { return Hit{pp->edidx, pp->flags, pp->resvd, pp->f.fr, pp->f.dir}; }
    void put(GFEPB* pp) const
    {
        pp->edidx = edidx;
        pp->flags = flags;
        pp->resvd = resvd;
        pp->f.fr = fr;
        pp->f.dir = dir;
    }
};

bool same(const CLR& a, const CLR& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

class Editor {
public:
    Editor(EVD* ev, GFEPB* pp) : ev_(ev), pp_(pp), f_(pp->f) {}

    int32_t run()
    {
        f_.resvd = pp_;
        const uint8_t type = uint8_t(ev_->t.type);
        if (type == EV_INTERN) {
            if (ev_->t.spec1 == 1 || ev_->t.spec1 == 2)
                return pp_->action != FED_IDLE ? fre_draw(FED_REDRAW, 0, 0, &f_) : 0;
            if (ev_->t.spec1 == 5) {
                forget();
                return 0;
            }
        }
        // The buttons of a position event count only while a frame is dragged.
        but_ = type == EV_MPOS && pp_->action != FED_MOVING ? 0 : ev_->mbut;
        shift_ = (ev_->shift & kShiftKeys) != 0;
        const bool busy = pp_->action != FED_IDLE;
        const int16_t before = pp_->action;
        int32_t r = 0;
        if (!seen.valid || seen.wh != f_.hwind) {
            forget();
            if ((r = vxk_band::describe(f_, &seen.view)) < 0) {
                forget();
            } else {
                seen.valid = true;
                seen.wh = f_.hwind;
            }
        }
        if (r >= 0 && type == EV_FRAME)
            return coordinates(int16_t(ev_->t.spec2));
        if (r >= 0) {
            switch (pp_->action) {
            case FED_IDLE: r = idle(type); break;
            case FED_DRAWING:
            case FED_BANDSEL: r = drawing(); break;
            case FED_MOVING: r = moving(); break;
            case FED_RESIZING: r = resizing(); break;
            default: pp_->action = FED_IDLE; break;
            }
        }
        if (r < 0)
            to_idle();
        if (pp_->action == FED_IDLE && ((busy && !keep_display_) || clear_)) {
            const int32_t c = pp_->pedraw(pp_, 0xF0);
            r = r < 0 ? (c < 0 ? kCleanup : r) : c;
        }
        if (ev_->hwnd)
            usi_mset(form());
        // The pointer's moves over the window clear the status text: the help comes back with the
        // next event while the band is up.
        if (pp_->action != FED_IDLE || before != FED_IDLE)
            band_help();
        return r;
    }

private:
    // ---- positions ----
    ORD* raster() const { return f_.pord ? f_.pord : &seen.view.tord; }
    int32_t rx() const { return ev_->mousex - seen.view.bxr; }
    int32_t ry() const { return ev_->mousey - seen.view.byr; }
    // The mouse in unit smidx, from the raster origin.
    int32_t ux() const { return vxk_band::to_unit(rx(), f_.smidx, raster()->dpix); }
    int32_t uy() const { return vxk_band::to_unit(ry(), f_.smidx, raster()->dpiy); }

    void convert(int16_t from, int16_t to)
    {
        const uint32_t xr = raster()->dpix, yr = raster()->dpiy;
        f_.fr = CLR{vxk_band::convert(f_.fr.x, from, to, xr), vxk_band::convert(f_.fr.y, from, to, yr),
                    uint32_t(vxk_band::convert(int32_t(f_.fr.w), from, to, xr)),
                    uint32_t(vxk_band::convert(int32_t(f_.fr.h), from, to, yr))};
    }

    int16_t form() const
    {
        if (set_mmpb()->flags & kSpecialForm)
            return USI_SPECIAL;
        switch (pp_->action) {
        case FED_IDLE: return pp_->edmode == 0 ? USI_CREATE : USI_SELECT;
        case FED_MOVING: return USI_MOVE;
        case FED_RESIZING: return USI_RESIZE;
        default: return USI_DRAW;
        }
    }

    // While a band is up the status bar says how it ends; idle again, the text goes.
    void band_help() const
    {
        static const UINT ids[] = {0, IDS_BAND_DRAW, IDS_BAND_MOVE, IDS_BAND_RESIZE, IDS_BAND_SELECT};
        const int a = pp_->action;
        HT_show(a > 0 && a < int(std::size(ids)) ? vxk_rt::kernel_string(ids[a]).c_str() : "");
    }

    // Errors end the step idle, with no band left on the screen.
    void to_idle()
    {
        if (pp_->action != FED_IDLE && fre_stat())
            fre_draw(FED_ABORT, 0, 0, &f_);
        pp_->action = FED_IDLE;
    }

    // Starts the band at the mouse in state `state`; the band's box is shown.
    int32_t band(int16_t state)
    {
        const int32_t r = fre_draw(FED_START, ev_->mousex, ev_->mousey, &f_);
        if (r < 0)
            return r;
        pp_->action = state;
        return pp_->pedraw(pp_, 0xFF);
    }

    // ---- idle ----
    int32_t idle(uint8_t type)
    {
        int32_t r;
        if (but_ & 2) {
            // Nothing to deselect switches between create and select mode.
            if ((r = pp_->pdesall(pp_)) == FRE_CANCEL) {
                pp_->edmode = pp_->edmode ? 0 : 1;
                r = 0;
            }
            if (r < 0)
                return r;
            pdm_disable();
            clear_ = true;
            return 0;
        }
        if (but_ & 1)
            return pp_->edmode == 0 ? create() : select();
        if (type == EV_MPOS)
            return hover();
        return 0;
    }

    int32_t create()
    {
        f_.fr = CLR{ux(), uy(), 0, 0};
        // A frame edited before is no exception to the new frame's snapping.
        pp_->edidx = -1;
        const int32_t r = pp_->pstart(pp_);
        return r < 0 ? r : band(FED_DRAWING);
    }

    int32_t select()
    {
        pp_->edidx = -1;
        f_.type = FED_RECT;
        pp_->flags = FRS_ALL;
        int32_t r = pp_->pfmouse(pp_, rx(), ry());
        if (r < 0)
            return r;
        // A selected frame under an unselected one is the one to drag.
        if (!shift_ && pp_->edidx >= 0 && pp_->flags == 0) {
            const Hit top = Hit::of(pp_);
            pp_->flags = FRS_SELECTED;
            if ((r = pp_->pfmouse(pp_, rx(), ry())) < 0)
                return r;
            if (pp_->edidx < 0)
                top.put(pp_);
        }
        if (pp_->edidx < 0) {
            f_.dir = FED_EDGES;
            f_.type = FED_RECT;
            f_.fr = CLR{ux(), uy(), 0, 0};
            return band(FED_BANDSEL);
        }
        if (pp_->flags == 0) {
            f_.dir &= uint16_t(~FED_EDGES);
            if ((!shift_ && (r = pp_->pdesall(pp_)) < 0) || (r = pp_->psel(pp_)) < 0 ||
                (r = pp_->pedraw(pp_, 0xFF)) < 0 || (r = pp_->pclick(pp_)) < 0)
                return r;
            pdm_disable();
            return 0;
        }
        if (shift_) {
            if ((r = pp_->pdes(pp_)) < 0)
                return r;
            pdm_disable();
            return 0;
        }
        const bool protect = (f_.dir & FED_PROTECTED) != 0;
        if ((f_.dir & FED_EDGES) && !protect) {
            convert(f_.dmidx, f_.smidx);
            return band(FED_RESIZING);
        }
        if (!protect && ev_->curbut != 0) {
            convert(f_.dmidx, f_.smidx);
            return band(FED_MOVING);
        }
        return cycle();
    }

    // A quick click on a selected frame: it gives the selection to the next frame below.
    int32_t cycle()
    {
        int32_t r = pp_->pdes(pp_);
        if (r < 0)
            return r;
        pp_->flags = FRS_ALL;
        if ((r = pp_->pfmouse(pp_, rx(), ry())) < 0)
            return r;
        if (pp_->edidx < 0) {
            pp_->flags = FRS_ALL;
            if ((r = pp_->pfmouse(pp_, rx(), ry())) < 0)
                return r;
        }
        if (pp_->edidx >= 0) {
            if (pp_->flags == 0) {
                if ((r = pp_->psel(pp_)) < 0 || (r = pp_->pedraw(pp_, 0xFF)) < 0 || (r = pp_->pclick(pp_)) < 0)
                    return r;
            } else if ((r = pp_->pdes(pp_)) < 0) {
                return r;
            }
        }
        pdm_disable();
        return 0;
    }

    int32_t hover()
    {
        if (ev_->mousex == seen.mx && ev_->mousey == seen.my)
            return 0;
        seen.mx = ev_->mousex;
        seen.my = ev_->mousey;
        const CLR& w = seen.view.wid.wsize;
        if (seen.mx < w.x || seen.my < w.y || seen.mx >= int64_t(w.x) + w.w || seen.my >= int64_t(w.y) + w.h) {
            clear_ = true;
            return 0;
        }
        f_.fr.x = ux();
        f_.fr.y = uy();
        return pp_->pedraw(pp_, 0xF3);
    }

    // ---- a band on the screen ----
    int32_t drawing()
    {
        int32_t r;
        if (but_ & 1) {
            if ((r = fre_draw(FED_POINT, ev_->nclicks, 0, &f_)) < 0 || r != FRE_COMPLETE)
                return r < 0 ? r : 0;
            if ((r = fre_draw(FED_FINISH, 0, 0, &f_)) < 0)
                return r;
            const int16_t state = pp_->action;
            pp_->action = FED_IDLE;
            keep_display_ = true;
            if (state == FED_BANDSEL)
                return select_inside();
            if ((!shift_ && (r = pp_->pdesall(pp_)) < 0) || (r = pp_->pcreate(pp_)) < 0 ||
                (pp_->edidx >= 0 && (r = pp_->psel(pp_)) < 0))
                return r;
            pdm_disable();
            return 0;
        }
        if (but_ & 2)
            return abort();
        if ((r = fre_draw(FED_MOVE, ev_->mousex, ev_->mousey, &f_)) < 0 || r == FRE_UNCHANGED)
            return r < 0 ? r : 0;
        return pp_->pedraw(pp_, 0xFF);
    }

    // The items wholly inside the band are selected; the others lose their selection unless
    // Shift is held.
    int32_t select_inside()
    {
        const CLR box = f_.fr;
        pp_->edidx = -1;
        int32_t r;
        for (;;) {
            pp_->flags = FRS_ALL;
            if ((r = pp_->pfnext(pp_)) < 0)
                return r;
            if (pp_->edidx < 0)
                break;
            CLR in = f_.fr;
            const bool inside = mca_inter(&box, &in) && same(in, f_.fr);
            if (inside && pp_->flags == 0)
                r = pp_->psel(pp_);
            else if (!inside && pp_->flags == 1 && !shift_)
                r = pp_->pdes(pp_);
            if (r < 0)
                return r;
        }
        f_.fr = box;
        pdm_disable();
        return 0;
    }

    int32_t abort()
    {
        const int32_t r = fre_draw(FED_ABORT, 0, 0, &f_);
        pp_->action = FED_IDLE;
        return r;
    }

    // Finishes the band and applies the box.
    int32_t apply()
    {
        const int32_t r = fre_draw(FED_FINISH, 0, 0, &f_);
        pp_->action = FED_IDLE;
        return r < 0 ? r : pp_->presize(pp_);
    }

    int32_t moving()
    {
        if (but_ == 0) {
            keep_display_ = true;
            return apply();
        }
        if (but_ & 2)
            return abort();
        const uint32_t w = f_.fr.w, h = f_.fr.h;
        int32_t r = fre_draw(FED_MOVE, ev_->mousex, ev_->mousey, &f_);
        if (r < 0 || r == FRE_UNCHANGED)
            return r < 0 ? r : 0;
        f_.fr.w = w;
        f_.fr.h = h;
        return pp_->pedraw(pp_, 0x33);
    }

    int32_t resizing()
    {
        if (but_ & 1)
            return apply();
        if (but_ & 2)
            return abort();
        const int32_t r = fre_draw(FED_MOVE, ev_->mousex, ev_->mousey, &f_);
        if (r < 0 || r == FRE_UNCHANGED)
            return r < 0 ? r : 0;
        return pp_->pedraw(pp_, 0xFF);
    }

    // ---- typed coordinates ----
    // They create an item when none is selected and change it when exactly one is.
    int32_t coordinates(int16_t field)
    {
        if (pp_->action != FED_IDLE)
            return 0;
        pp_->edidx = -1;
        pp_->flags = FRS_SELECTED;
        int32_t r = pp_->pfnext(pp_);
        if (r < 0)
            return r;
        const bool one = pp_->edidx >= 0;
        if (!one) {
            f_.fr = CLR{0, 0, 0, 0};
        } else {
            const Hit first = Hit::of(pp_);
            pp_->flags = FRS_SELECTED;
            if ((r = pp_->pfnext(pp_)) < 0)
                return r;
            if (pp_->edidx >= 0)
                return 0;
            first.put(pp_);
        }
        convert(f_.dmidx, f_.smidx);
        if ((r = pp_->pedit(pp_, 0xF, field)) == FRE_CANCEL)
            return 0;
        if (r < 0)
            return r;
        if (one) {
            pp_->action = FED_RESIZING;
            convert(f_.smidx, f_.dmidx);
            r = pp_->presize(pp_);
            pp_->action = FED_IDLE;
            return r;
        }
        if ((r = pp_->pstart(pp_)) < 0)
            return r;
        pp_->action = FED_DRAWING;
        convert(f_.smidx, f_.dmidx);
        r = pp_->pcreate(pp_);
        pp_->action = FED_IDLE;
        if (r >= 0 && pp_->edidx >= 0)
            r = pp_->psel(pp_);
        pdm_disable();
        return r;
    }

    EVD* ev_;
    GFEPB* pp_;
    FDED& f_;
    int16_t but_ = 0;
    bool shift_ = false;
    bool clear_ = false;         // the coordinate display is to be cleared
    bool keep_display_ = false;  // a finished drag leaves its box in the display
};

bool near(int64_t a, int64_t b) { return std::abs(a - b) <= kNear; }

}  // namespace

int32_t fre_edit(EVD* pevd, GFEPB* pp)
{
    if (!pevd) {
        forget();
        return 0;
    }
    if (!pp)
        return kBadArg;
    return vxk_store::guarded([&] { return Editor(pevd, pp).run(); });
}

int16_t fre_frhit(int32_t mx, int32_t my, int32_t x, int32_t y, uint32_t w, uint32_t h, uint16_t* pdir)
{
    uint16_t edges = 0;
    bool handle = false;
    if (!(*pdir & FED_PROTECTED)) {
        const bool sides = !(*pdir & FED_KEEPPROP);
        // The handles centre on the selection outline, outside the box (fre_sframe).
        const int64_t cx = x + int64_t(w / 2), right = x + int64_t(w) - 1 + FRM_MARK_OUT;
        const int64_t cy = y + int64_t(h / 2), bottom = y + int64_t(h) - 1 + FRM_MARK_OUT;
        const int64_t left = int64_t(x) - FRM_MARK_OUT, top = int64_t(y) - FRM_MARK_OUT;
        // The handles of one column: top, middle (with side handles) and bottom.
        auto column = [&](uint16_t edge) {
            edges |= edge;
            if (near(my, top)) {
                edges |= FED_TOP;
                handle = true;
            } else if (sides && near(my, cy)) {
                handle = true;
            } else if (near(my, bottom)) {
                edges |= FED_BOTTOM;
                handle = true;
            }
        };
        if (near(mx, left)) {
            column(FED_LEFT);
        } else if (sides && near(mx, cx)) {
            // The centre column has no middle handle, and its edge bit only comes with one.
            if (near(my, top)) {
                edges |= FED_TOP;
                handle = true;
            } else if (near(my, bottom)) {
                edges |= FED_BOTTOM;
                handle = true;
            }
        } else if (near(mx, right)) {
            column(FED_RIGHT);
        }
    }
    *pdir |= edges;
    if (handle)
        return 1;
    return mx >= x && int64_t(mx) < int64_t(x) + w && my >= y && int64_t(my) < int64_t(y) + h ? 1 : 0;
}

int32_t fre_mouse(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd, int32_t mx, int32_t my,
                  HWND wh, uint16_t* pdir)
{
    if (!pidx || !pfrd || !pdir)
        return kBadArg;
    return vxk_store::guarded([&]() -> int32_t {
        int32_t hdoc = 0;
        ORD ord{};
        int32_t r;
        if ((r = pgm_hi(wh, &hdoc, nullptr)) < 0 || (r = pgm_ord(hdoc, &ord, nullptr)) < 0)
            return r;
        const uint32_t visible = set_mmpb()->visible;
        while ((r = fre_next(hpgh, mask, sstate, pidx, pfrd)) == 0) {
            if (!vxk_fre::shown(pfrd->mask, visible))
                continue;
            CLR b;
            GSH g;
            if ((r = mca_frsize(&ord, pfrd->hfrh, &b.x, &b.y, &b.w, &b.h, 0)) < 0 ||
                (r = vxk_store::read_gsh(pfrd->hfrh, &g)) < 0)
                return r;
            if ((g.gstat & FRH_HIDDEN) && !(visible & MMPB_VIS_INVISIBLEEDIT))
                continue;
            uint16_t dir = uint16_t(((g.gstat & FRH_PROTECTED) ? FED_PROTECTED : 0) |
                                    ((g.sstat & FRH_KEEPPROP) ? FED_KEEPPROP : 0));
            bool hit;
            if (g.gstat & FRH_SELECTED)
                hit = fre_frhit(mx, my, b.x, b.y, b.w, b.h, &dir) != 0;
            else
                hit = mx >= b.x && int64_t(mx) < int64_t(b.x) + b.w && my >= b.y && int64_t(my) < int64_t(b.y) + b.h;
            if (hit) {
                *pdir = dir;
                return 0;
            }
        }
        return r;
    });
}
