// Frame editing in the document manager's windows: the frame editor's block and its callbacks
// over the frames of the current page, frames moved and resized with an undo record, group
// members scaled along, the image of a fixed-size picture held in place, the view click and the
// magnifier's zoom.

#include "vxk/docframe.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/instance.h"
#include "runtime/managers.h"
#include "store/access.h"
#include "resource.h"
#include "vxk/alert.h"
#include "vxk/chain.h"
#include "vxk/docfile.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/frmed.h"
#include "vxk/kutil.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/services.h"
#include "vxk/status.h"
#include "vxk/tree.h"
#include "vxk/undo.h"
#include "vxwin.h"

using vxk_store::Block;
using vxk_store::open_record;

namespace {

// Frame kinds (MMPB.ftype).
constexpr int16_t kText = 0;
constexpr int16_t kPicture = 1;
constexpr int16_t kVector = 2;
constexpr int16_t kLine = 3;
constexpr int16_t kArea = 4;
constexpr int16_t kPagePart = 5;
constexpr int16_t kGroup = 6;
constexpr int16_t kModule = 8;

// Frame header bits read here beyond those of vxk/frames.h.
constexpr uint8_t kMirrorX = 0x02;     // sstat
constexpr uint8_t kMirrorY = 0x04;     // sstat
constexpr uint8_t kScaledText = 0x40;  // sstat
constexpr uint8_t kNamed = 0x80;       // sstat: a name follows the handle list
constexpr uint8_t kPicFixed = 0x80;    // picture header sstat
constexpr uint8_t kPicCentred = 0x40;  // picture header sstat

// MMPB.flags bits taken from a clicked frame.
constexpr uint32_t kFlagMirrorX = 0x08000000;
constexpr uint32_t kFlagMirrorY = 0x10000000;

constexpr uint32_t kOneToOne = 100000;
constexpr uint32_t kMaxScale = 999999999;
constexpr int16_t kMagnifierForm = 14;
// Windows from the eighth on share the last slot.
constexpr int kViewSlots = 8;
constexpr int kZoomSize = 3;  // sz_var: the slot's zoom size
constexpr int16_t kZoomIndex = -4;

// The alerts of the statuses frame editing reports itself.
constexpr int16_t kAlertNoStyle = 91;
constexpr int16_t kAlertNoGroup = 78;
constexpr int16_t kAlertNoFont = 98;

// Group scaling: the group's box before and after, and whether a text chain reaching beyond the
// frames touched was marked.
struct GRPB {
    int32_t oldx, oldy;
    uint32_t oldw, oldh;
    int32_t newx, newy;
    uint32_t neww, newh;
    int16_t mark;
};

// The undo record of a move or resize. Memory only: the header carries the callback's address.
struct _FUNDO {
    _UHD hd;
    struct {
        int32_t hfrh;
        CLR rect;
    } move;
};

int32_t f_mouse(GFEPB* pp, int32_t mx, int32_t my);
int32_t f_next(GFEPB* pp);
int32_t f_click(GFEPB* pp);
int32_t f_start(GFEPB* pp);
int32_t f_create(GFEPB* pp);
int32_t f_resize(GFEPB* pp);
int32_t f_select(GFEPB* pp);
int32_t f_deselect(GFEPB* pp);
int32_t f_selall(GFEPB* pp);
int32_t f_desall(GFEPB* pp);
int32_t f_edit(GFEPB* pp, uint16_t mask, int16_t field);
int32_t f_edraw(GFEPB* pp, uint16_t mask);

GFEPB f_pb = {
    FDED{nullptr, nullptr, 3, 0, 0, 0, reinterpret_cast<HWND>(intptr_t(-1)), 0, CLR{}, CLR{}, 0, 0, nullptr, 0, 0},
    0, 0, 0, FED_IDLE, 0, -1,
    f_mouse, f_next, f_click, f_start, f_create, f_resize, f_select, f_deselect, f_selall, f_desall, f_edit,
    f_edraw, nullptr, nullptr, nullptr};

// The screen descriptor of the calls while the block has none of its own.
ORD ord;

// Ruler origin of the current page, refreshed by rul_update and subtracted from the positions
// f_edraw shows.
int32_t rul_xoff = 0;
int32_t rul_yoff = 0;
// The last error reported; it keeps report from showing the same one at each event.
int32_t old_error = 0;
// Snap bits taken out of MMPB.flags while the magnifier is on.
uint32_t mag_sflags = 0;

MMPB* mm() { return set_mmpb(); }
bool magnifier_on() { return (mm()->xflags & MMPB_X_MAGNIFIER) != 0; }

int32_t frame_box(int32_t hfrh, CLR* pfr)
{
    Block b;
    const int32_t r = open_record(b, hfrh, RK_FRH, sizeof(FRH), false);
    if (r < 0)
        return r;
    const FRH* f = b.as<FRH>();
    *pfr = CLR{f->xpos, f->ypos, f->width, f->height};
    return 0;
}

// What the iterators found into the block; -160 (nothing) leaves edidx -1 and counts as success.
int32_t take_found(GFEPB* pp, int32_t r, const FRD& d)
{
    if (r == FRE_NOFRAME) {
        pp->edidx = -1;
        return 0;
    }
    if (r < 0)
        return r;
    pp->edidx = d.hfrh;
    pp->flags = d.sel ? 1 : 0;
    return frame_box(d.hfrh, &pp->f.fr);
}

int32_t f_mouse(GFEPB* pp, int32_t mx, int32_t my)
{
    // Without a current frame the iterator's position is reset, so the search starts afresh; with
    // one, it goes on from where the last call stopped.
    if (pp->edidx < 0)
        pp->resvd = -1;
    FRD d{};
    uint16_t dir = 0;
    const int32_t r = fre_mouse(pp->parent, FRM_ALL, pp->flags, &pp->resvd, &d, mx, my, pp->f.hwind, &dir);
    if (r == 0)
        pp->f.dir = dir;
    return take_found(pp, r, d);
}

// Steps to the next frame and takes its keep-proportions bit into the editor's direction flags, so
// that a drag of this frame obeys its own setting and not that of the frame before.
int32_t f_next(GFEPB* pp)
{
    if (pp->edidx < 0)
        pp->resvd = -1;
    FRD d{};
    int32_t r = take_found(pp, fre_next(pp->parent, FRM_ALL, pp->flags, &pp->resvd, &d), d);
    if (r < 0 || pp->edidx < 0)
        return r;
    GSH g;
    if ((r = vxk_store::read_gsh(pp->edidx, &g)) < 0)
        return r;
    if (g.sstat & FRH_KEEPPROP)
        pp->f.dir |= FED_KEEPPROP;
    else
        pp->f.dir &= uint16_t(~FED_KEEPPROP);
    return 0;
}

// The frame's name, behind its handle list, into MMPB.bmpname (empty when it has none).
void take_name(const Block& b)
{
    char* name = mm()->bmpname;
    std::memset(name, 0, sizeof mm()->bmpname);
    const FRH* f = b.as<FRH>();
    if (!(f->hd.sstat & kNamed))
        return;
    // The name follows the header and nsub handles of four bytes each: with three handles it
    // begins 12 bytes behind the header.
    const uint64_t off = sizeof(FRH) + uint64_t(f->nsub) * 4;
    // Stops at a zero, at the end of the record or one short of the field; the memset above
    // supplies the terminator.
    for (size_t i = 0; i + 1 < sizeof mm()->bmpname && b.has(off + i, 1); ++i) {
        const char c = char(b.p()[off + i]);
        if (c == 0)
            break;
        name[i] = c;
    }
}

// A line or raster area becomes the default object of its kind: a copy in the setup's measure
// takes the place of the old default.
int32_t take_default(int32_t hdat, int32_t* phdefault)
{
    int32_t copy = 0;
    int32_t r = dsm_ocopy(hdat, &copy, nullptr, CPT_PHYSICAL);
    if (r < 0)
        return r;
    // The swap exchanges the contents behind two handles, so the handle in the setup stays the
    // same while its object changes. If converting the measure or swapping fails, the copy is
    // deleted and the old default remains.
    if ((r = mca_bmobj(copy, mca_basem(), mm()->basem, 0)) < 0 || (*phdefault && (r = emm_swap(copy, *phdefault)) < 0)) {
        dsm_odelete(copy);
        return r;
    }
    if (!*phdefault) {
        *phdefault = copy;
        return 0;
    }
    // The copy's handle now holds the old default.
    return dsm_odelete(copy);
}

// Carries the properties of the clicked frame into MMPB, where f_start and f_create look for the
// kind, the shape and the proportions of the next frame. It reads the type first, then the frame
// header, then the data that belongs to the type. A failure on the way returns at once and leaves
// the values taken so far.
int32_t f_click(GFEPB* pp)
{
    return vxk_store::guarded([&]() -> int32_t {
        MMPB* m = mm();
        uint8_t type = 0;
        uint8_t stype = 0;
        int32_t hdat = 0;
        int32_t r = dom_frtype(pp->edidx, &type, &stype, &hdat);
        if (r < 0)
            return r;
        switch (type) {
        case RK_UIF: m->ftype = kModule; break;
        case RK_FRH: m->ftype = kGroup; break;
        case RK_FTX: m->ftype = kText; break;
        case RK_BMH: m->ftype = kPicture; break;
        case RK_LIF: m->ftype = kLine; break;
        case RK_RAF: m->ftype = kArea; break;
        case RK_OGR: m->ftype = kVector; break;
        case RK_PPA: m->ftype = kPagePart; break;
        default: break;
        }
        // Kept outside the block because the text case below needs it after the frame record has
        // gone out of scope.
        uint8_t sstat = 0;
        {
            Block b;
            if ((r = open_record(b, pp->edidx, RK_FRH, sizeof(FRH), false)) < 0)
                return r;
            const FRH* f = b.as<FRH>();
            m->wrmode = int16_t(f->wrmode);
            m->angle = f->angle;
            take_name(b);
            sstat = f->hd.sstat;
            // All four bits are cleared before the frame's own are set, so that nothing of the
            // previously clicked frame remains.
            m->flags &= ~(MMPB_FIXEDFRAME | MMPB_PROPORTIONAL | kFlagMirrorX | kFlagMirrorY);
            if (sstat & kMirrorX)
                m->flags |= kFlagMirrorX;
            if (sstat & kMirrorY)
                m->flags |= kFlagMirrorY;
            if (sstat & FRH_KEEPPROP)
                m->flags |= MMPB_PROPORTIONAL;
            if (f->hd.gstat & FRH_PROTECTED)
                m->flags |= MMPB_FIXEDFRAME;
        }
        switch (type) {
        case RK_FTX:
            // Subtypes 1 and 2 become 0 and 1; all others become 2.
            m->tstype = int16_t(stype == 1 ? 0 : stype == 2 ? 1 : 2);
            m->xflags = (sstat & kScaledText) ? m->xflags | MMPB_X_SCALEDTEXT : m->xflags & ~MMPB_X_SCALEDTEXT;
            break;
        case RK_BMH: {
            GSH g;
            if ((r = vxk_store::read_gsh(hdat, &g)) < 0)
                return r;
            // Centring is taken over only together with the fixed size; without that bit both
            // flags stay clear.
            m->flags &= ~(MMPB_PICSIZEFIXED | MMPB_PICCENTERED);
            if (g.sstat & kPicFixed) {
                m->flags |= MMPB_PICSIZEFIXED;
                if (g.sstat & kPicCentred)
                    m->flags |= MMPB_PICCENTERED;
            }
            int16_t kind = 0;
            if ((r = pic_info(hdat, nullptr, &kind, nullptr, nullptr)) < 0)
                return r;
            m->pitype = uint8_t(kind);
            break;
        }
        case RK_LIF:
            if ((r = take_default(hdat, &m->hlif)) < 0)
                return r;
            break;
        case RK_RAF:
            if ((r = take_default(hdat, &m->hraf)) < 0)
                return r;
            break;
        case RK_PPA: m->pstype = int16_t(stype == 1 ? 0 : stype == 2 ? 1 : 2); break;
        default: break;
        }
        // Comes last, when MMPB holds the complete set of values.
        evn_update(0);
        return 0;
    });
}

// Chooses the shape of the rubber band for the frame about to be drawn. The magnifier takes a
// plain rectangle with free proportions; otherwise the default line or area object decides, and
// the rectangle stays when that object is absent or can't be read.
int32_t f_start(GFEPB* pp)
{
    pp->f.type = FED_RECT;
    pp->f.dir = FED_EDGES;
    if (magnifier_on())
        return 0;
    const MMPB* m = mm();
    if (m->ftype == kLine && m->hlif) {
        LIF l{};
        // Line types that are multiples of 3 up to 9, such as 3 or 6, are drawn as a line; type 4
        // keeps the rectangle.
        if (emm_get(m->hlif, 0, sizeof l, &l) >= 0 && l.lntype % 3 == 0 && l.lntype <= 9)
            pp->f.type = FED_LINE;
    } else if (m->ftype == kArea && m->hraf) {
        RAF a{};
        if (emm_get(m->hraf, 0, sizeof a, &a) >= 0)
            pp->f.type = a.ratype == 2 ? FED_RRECT : a.ratype == 8 ? FED_ELLIPSE : FED_RECT;
    }
    if (m->flags & MMPB_PROPORTIONAL)
        pp->f.dir |= FED_KEEPPROP;
    return 0;
}

// The current document's window with its screen descriptor and description.
int32_t current_window(HWND* pwh, ORD* pord, WID* pwid, uint32_t* pidx = nullptr)
{
    int32_t r = pgm_wi(0, pwh, pidx);
    if (r < 0 || (r = pgm_ord(0, pord, pwid)) < 0)
        return r;
    return 0;
}

// A window device context set up as the kernel draws into document windows.
class WindowDC {
public:
    // GetDC may fail; the constructor then leaves the rest undone, get() answers null and the
    // destructor releases nothing.
    explicit WindowDC(HWND wh) : wh_(wh), dc_(GetDC(wh))
    {
        if (!dc_)
            return;
        SetGraphicsMode(dc_, GM_ADVANCED);
        if (HPALETTE pal = usi_ghpal()) {
            SelectPalette(dc_, pal, FALSE);
            RealizePalette(dc_);
        }
    }
    ~WindowDC()
    {
        if (dc_)
            ReleaseDC(wh_, dc_);
    }
    // A copy would release the same device context a second time.
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND wh_;
    HDC dc_;
};

// Draws a new frame at once. Its area goes through the window's own drawing, so that it looks as a
// full redraw shows it: a spread's left half included, with the line where the halves meet, the
// guides and the marks drawn over it.
int32_t draw_new(int32_t hfrh)
{
    HWND wh = nullptr;
    ORD o{};
    WID wid{};
    int32_t r = current_window(&wh, &o, &wid);
    CLR area{};
    if (r < 0 || (r = mca_frsize(&o, hfrh, &area.x, &area.y, &area.w, &area.h, 1)) < 0)
        return r;
    // mca_frsize measures from the page; the window's offsets bring the area into window
    // coordinates before it is cut to the visible size.
    area.x += wid.rxoff + wid.cox;
    area.y += wid.ryoff + wid.coy;
    // A frame wholly outside the window needs no drawing, which is no error.
    if (!mca_inter(&wid.wsize, &area))
        return 0;
    return wim_func(wh, reinterpret_cast<WFUNC>(pgo_wind), &area, nullptr);
}

// Turns the finished band into a frame: checks the text settings, creates the frame, links it to
// the page, fills it if it is a group, and draws it. With the magnifier on, the band is the area
// to enlarge and no frame is made; DEM_MAGNIFIED then tells ev_frame to switch the magnifier off.
int32_t f_create(GFEPB* pp)
{
    const MMPB* m = mm();
    if (magnifier_on()) {
        const int32_t r = magnify(&pp->f.fr);
        return r < 0 ? r : DEM_MAGNIFIED;
    }
    if (m->ftype == kText) {
        // Without a selected style a text frame is refused, unless styles may be created
        // automatically.
        if (m->selsty < 0 && !(m->sflags & MMPB_STY_AUTOCREATE))
            return DEM_ENOSTYLE;
        if (m->selfnt < 0)
            return DEM_ENOFONT;
    }
    const bool group = m->ftype == kGroup;
    // The band as drawn; dem_group gathers the members with it, untouched by the mirroring below.
    const CLR band = pp->f.fr;
    int64_t x = band.x, y = band.y, w = band.w, h = band.h;
    if (!group) {
        // A mirrored band is handed over from its far edge with a negative size: x 100 and width
        // 50 become x 149 and width -50.
        if (pp->f.mirror & FED_MIRRORX) {
            x = x + w - 1;
            w = -w;
        }
        if (pp->f.mirror & FED_MIRRORY) {
            y = y + h - 1;
            h = -h;
        }
    }
    // Until the frame is complete the block names no current frame, so a failure below doesn't
    // leave the editor on the previous one.
    pp->edidx = -1;
    int32_t hfrh = 0;
    int32_t r = dom_crframe(&hfrh, int32_t(x), int32_t(y), int32_t(w), int32_t(h), nullptr);
    if (r < 0)
        return r;
    // A group goes onto the page before it takes its members, so that a failure to link it can
    // never delete frames that have already moved into it.
    if ((r = dsm_link(hfrh, pp->parent)) < 0) {
        // If the unlinked frame can't be deleted either, the caller gets EMM_ECLEANUP in place of
        // the first error.
        return dsm_odelete(hfrh) < 0 ? EMM_ECLEANUP : r;
    }
    if (group) {
        if ((r = dem_group(pp->parent, hfrh, band.x, band.y, band.w, band.h)) < 0) {
            // Undone in reverse order. The && also keeps a frame that couldn't be unlinked from
            // being deleted while the page still refers to it.
            const bool clean = dsm_unlink(hfrh, pp->parent) >= 0 && dsm_odelete(hfrh) >= 0;
            return clean ? r : EMM_ECLEANUP;
        }
        // The members' marks go; with outlines shown the group is drawn anew below anyway.
        CLR none{0, 0, 0, 0};
        const bool outlines = (m->visible & MMPB_VIS_FRAMEOUTLINE) != 0;
        fre_frsel(pp->f.hwind, hfrh, 0, FRM_ALL, 1, outlines ? &none : nullptr);
    }
    pp->edidx = hfrh;
    dem_markchanged(0, true);
    // A group without outlines shows nothing of its own, so there is nothing to draw.
    if (!group || (m->visible & MMPB_VIS_FRAMEOUTLINE))
        return draw_new(hfrh);
    return 0;
}

// ---- Moving and resizing ----

int32_t frame_window_area(HWND wh, int32_t hfrh, CLR* parea)
{
    ORD o{};
    int32_t hdoc = 0;
    int32_t r = pgm_hi(wh, &hdoc, nullptr);
    if (r < 0 || (r = pgm_ord(hdoc, &o, nullptr)) < 0)
        return r;
    return mca_frsize(&o, hfrh, &parea->x, &parea->y, &parea->w, &parea->h, 1);
}

// Keeps a fixed-size picture's image where it was on the page when the frame's left or top edge
// moves: the image offset takes up the size change.
void p_resize(int32_t hfrh, const FRH& frh, const CLR& nw)
{
    // frh must still hold the old box here; callers run this before they store the new one.
    const int64_t dx = int64_t(nw.x) - frh.xpos;
    const int64_t dy = int64_t(nw.y) - frh.ypos;
    if (dx == 0 && dy == 0)
        return;
    uint8_t type = 0;
    int32_t hdat = 0;
    if (dom_frtype(hfrh, &type, nullptr, &hdat) < 0 || type != RK_BMH)
        return;
    Block b;
    if (open_record(b, hdat, RK_BMH, sizeof(BMH), true) < 0)
        return;
    BMH* bm = b.as<BMH>();
    // A centred image has no offset to hold, and a picture without a fixed size is left alone as
    // well.
    if (bm->nparts == 0 || !(bm->hd.sstat & kPicFixed) || (bm->hd.sstat & kPicCentred))
        return;
    const int64_t dw = int64_t(nw.w) - frh.width;
    const int64_t dh = int64_t(nw.h) - frh.height;
    // Only an edge that moved carries the image along: a frame whose position changed on the
    // other axis alone keeps its image offset on this one.
    if (dx != 0 && (dx < 0) != (dw < 0))
        bm->xpos = int32_t(bm->xpos + dw);
    // Dragging the top edge up by 20 takes ypos from 100 to 80 and the height from 200 to 220; dy
    // is -20 and dh 20, so the image offset grows by 20. A plain move has dh 0 and changes
    // nothing.
    if (dy != 0 && (dy < 0) != (dh < 0))
        bm->ypos = int32_t(bm->ypos + dh);
}

// Marks a changed frame for reformatting: a text frame its whole chain, *pchain set when the
// chain goes on to other frames.
int32_t mark_frame(int32_t hfrh, int16_t* pchain)
{
    uint8_t type = 0;
    int32_t hdat = 0;
    int32_t r = dom_frtype(hfrh, &type, nullptr, &hdat);
    if (r < 0)
        return r;
    // Anything but text has no chain, so touching the frame itself is enough.
    if (type != RK_FTX)
        return dom_touch(hfrh);
    FTX t{};
    if ((r = emm_get(hdat, 0, sizeof t, &t)) < 0)
        return r;
    // A link in either direction means that frames outside the changed box may be laid out anew;
    // resize_in then has the window marked for redrawing.
    if (t.pipe_ffrom || t.pipe_fto)
        *pchain = 1;
    int32_t first = hfrh;
    // Text flows from the first frame of the chain, so the touch starts there and not at the
    // changed frame.
    if ((r = pip_start(hfrh, &first, nullptr)) < 0)
        return r;
    return pip_touch(first, 0);
}

// v x mul / div, rounded; a box of no size scales nothing.
int32_t scale(int64_t v, uint32_t mul, uint32_t div)
{
    // For example 50 x 300 / 200 gives 75.
    return div == 0 ? int32_t(v) : mca_qmul(int32_t(v), int32_t(mul), int32_t(div));
}

// Carries a change of the group's box over to its members and, by recursion, to groups within it.
// The caller has already changed the group's own record; pg holds both boxes. Chain marks found
// below are collected in pg->mark. An error stops the walk and leaves the members handled so far
// changed.
int32_t g_resize(int32_t hgrp, GRPB* pg)
{
    uint32_t n = 0;
    int32_t r = dsm_lstnum(hgrp, &n);
    if (r < 0)
        return r;
    // One decision for all members: a change of size scales them, otherwise they are just shifted.
    const bool sized = pg->oldw != pg->neww || pg->oldh != pg->newh;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t hm = 0;
        if ((r = dsm_lstsub(hgrp, i, &hm)) < 0)
            return r;
        GSH g;
        if ((r = vxk_store::read_gsh(hm, &g)) < 0)
            return r;
        // The list may hold handles of other record kinds; these are passed over.
        if (g.type != RK_FRH)
            continue;
        GRPB sub{};
        bool marked = false;
        {
            Block b;
            if ((r = open_record(b, hm, RK_FRH, sizeof(FRH), true)) < 0)
                return r;
            FRH* f = b.as<FRH>();
            sub = GRPB{f->xpos, f->ypos, f->width, f->height, f->xpos, f->ypos, f->width, f->height, 0};
            if (sized) {
                // With the group at x 100 and its width going from 200 to 300, a member at x 150
                // of width 50 lands at 100 + 75 = 175 with width 75. A side that would round to
                // nothing is held at 1.
                CLR nw{pg->newx + scale(int64_t(f->xpos) - pg->oldx, pg->neww, pg->oldw),
                       pg->newy + scale(int64_t(f->ypos) - pg->oldy, pg->newh, pg->oldh),
                       uint32_t(std::max(1, scale(f->width, pg->neww, pg->oldw))),
                       uint32_t(std::max(1, scale(f->height, pg->newh, pg->oldh)))};
                // Needs the member's old box and therefore comes before the four assignments.
                p_resize(hm, *f, nw);
                f->xpos = nw.x;
                f->ypos = nw.y;
                f->width = nw.w;
                f->height = nw.h;
                f->owidth = 0;
                marked = true;
            } else {
                // A shift moves the o-positions by the same distance and leaves owidth alone; the
                // member isn't marked for reformatting.
                const int32_t dx = pg->newx - pg->oldx;
                const int32_t dy = pg->newy - pg->oldy;
                f->xpos += dx;
                f->ypos += dy;
                f->oxpos += dx;
                f->oypos += dy;
            }
            sub.newx = f->xpos;
            sub.newy = f->ypos;
            sub.neww = f->width;
            sub.newh = f->height;
        }
        // The member's record is out of scope by now. sub holds its box before and after, which is
        // what the nested call scales by.
        if (g.stype != 1) {
            if ((r = g_resize(hm, &sub)) < 0)
                return r;
            // Or-ed, so that a chain found in one nested group isn't lost to the next.
            pg->mark |= sub.mark;
        }
        if (marked && (r = mark_frame(hm, &pg->mark)) < 0)
            return r;
    }
    return 0;
}

// Changes the record, then the members, then marks and redraws. The frame is measured in the
// window before and after the change, and the old box is handed back through pold for the undo
// record.
int32_t resize_in(HWND wh, int32_t hfrh, const CLR& nw, CLR* pold)
{
    // Must be measured before the record changes, or the place the frame leaves couldn't be
    // redrawn.
    CLR before{};
    int32_t r = frame_window_area(wh, hfrh, &before);
    if (r < 0)
        return r;
    GRPB grp{};
    bool group = false;
    bool marked = false;
    {
        Block b;
        if ((r = open_record(b, hfrh, RK_FRH, sizeof(FRH), true)) < 0)
            return r;
        FRH* f = b.as<FRH>();
        *pold = CLR{f->xpos, f->ypos, f->width, f->height};
        group = f->hd.stype != 1;
        grp = GRPB{f->xpos, f->ypos, f->width, f->height, nw.x, nw.y, nw.w, nw.h, 0};
        if (nw.w != f->width || nw.h != f->height) {
            // Runs while f still holds the old box, which it compares with the new one.
            p_resize(hfrh, *f, nw);
            f->width = nw.w;
            f->height = nw.h;
            f->owidth = 0;
            marked = true;
        } else {
            // Same size, so this is a move: the o-positions follow by the distance moved, taken
            // before xpos and ypos are overwritten below.
            f->oxpos = int32_t(f->oxpos + (int64_t(nw.x) - f->xpos));
            f->oypos = int32_t(f->oypos + (int64_t(nw.y) - f->ypos));
        }
        f->xpos = nw.x;
        f->ypos = nw.y;
    }
    if (group && (r = g_resize(hfrh, &grp)) < 0)
        return r;
    if (marked && (r = mark_frame(hfrh, &grp.mark)) < 0)
        return r;
    CLR after{};
    if ((r = frame_window_area(wh, hfrh, &after)) < 0)
        return r;
    WID wid{};
    if ((r = wim_get(wh, &wid)) < 0)
        return r;
    CLR area = after;
    // Old and new place are joined into one area, so that the spot left behind is painted too.
    mca_runion(&before, &area);
    area.x += wid.rxoff + wid.cox;
    area.y += wid.ryoff + wid.coy;
    if (grp.mark)
        pgo_rdmark(wh);
    return dem_redraw(wh, &area);
}

std::string undo_text(const CLR& old, const CLR& nw)
{
    // An unchanged size counts as a move, whatever the position.
    return vxk_rt::kernel_string(old.w == nw.w && old.h == nw.h ? IDS_MOVEFRAME : IDS_RESIZEFRAME);
}

int32_t f_undo(uint32_t op, int32_t hrec)
{
    // Other operations succeed without touching the record.
    if (op != UNDO_UNDO && op != UNDO_REDO)
        return 0;
    _FUNDO u{};
    int32_t r = emm_get(hrec, 0, sizeof u, &u);
    if (r < 0)
        return r;
    HWND wh = nullptr;
    if ((r = pgm_wi(0, &wh, nullptr)) < 0)
        return r;
    CLR had{};
    if ((r = resize_frame(wh, u.move.hfrh, &u.move.rect, &had)) < 0)
        return r;
    // The box just replaced goes into the record, so one record serves both directions: after a
    // move from x 100 to 150 it holds 100; undo restores that and stores 150 for the redo.
    u.move.rect = had;
    return emm_put(hrec, offsetof(_FUNDO, move), sizeof u.move, &u.move);
}

// Applies the box the editor arrived at and registers an undo record with the old one. The record
// is built on the stack, copied into a kernel memory block and registered once writing has ended.
int32_t f_resize(GFEPB* pp)
{
    dem_chgdoc(0);
    CLR old{};
    const CLR nw = pp->f.fr;
    int32_t r = resize_frame(pp->f.hwind, pp->edidx, &nw, &old);
    // Called before the result is looked at, so that the pair is completed after a failure too.
    dem_chgdoc(1);
    if (r < 0)
        return r;
    _FUNDO u{};
    u.hd.flags = UHD_TOUNDO | UHD_TOREDO;
    u.hd.pfn = f_undo;
    // The record starts zeroed and the last byte is never written, so a long text stays
    // terminated.
    std::strncpy(u.hd.desc, undo_text(old, nw).c_str(), sizeof u.hd.desc - 1);
    u.move.hfrh = pp->edidx;
    u.move.rect = old;
    int32_t h = 0;
    void* p = nullptr;
    if ((r = emm_alloc(sizeof u, 0, &h, &p)) < 0)
        return r;
    std::memcpy(p, &u, sizeof u);
    emm_ewrite(h);
    return undo_register(h);
}

int32_t f_select(GFEPB* pp)
{
    const int32_t r = fre_frsel(pp->f.hwind, pp->parent, pp->edidx, FRM_ALL, 0, nullptr);
    // A cancelled run counts as success here, as in f_deselect and f_selall; f_desall passes it
    // on.
    return r == FRE_CANCEL ? 0 : r;
}

int32_t f_deselect(GFEPB* pp)
{
    const int32_t r = fre_frsel(pp->f.hwind, pp->parent, pp->edidx, FRM_ALL, 1, nullptr);
    return r == FRE_CANCEL ? 0 : r;
}

int32_t f_selall(GFEPB* pp)
{
    const int32_t r = fre_frsel(pp->f.hwind, pp->parent, 0, FRM_ALL, 0, nullptr);
    return r == FRE_CANCEL ? 0 : r;
}

int32_t f_desall(GFEPB* pp)
{
    // Drawing a magnifier band leaves the selection as it is.
    if (magnifier_on())
        return FRE_CANCEL;
    return fre_frsel(pp->f.hwind, pp->parent, 0, FRM_ALL, 1, nullptr);
}

int32_t f_edit(GFEPB* pp, uint16_t mask, int16_t field)
{
    // The edit fields work on four plain integers; the block's box is replaced only when the edit
    // returns 0.
    int32_t fr[4] = {pp->f.fr.x, pp->f.fr.y, int32_t(pp->f.fr.w), int32_t(pp->f.fr.h)};
    const int16_t r = usi_coedit(uint16_t(mask | (pp->f.dir & FED_KEEPPROP)), field, pp->f.smidx, MEA_PAGE, fr);
    if (r != 0)
        return r;
    pp->f.fr = CLR{fr[0], fr[1], uint32_t(fr[2]), uint32_t(fr[3])};
    return 0;
}

int32_t f_edraw(GFEPB* pp, uint16_t mask)
{
    // A band dragged by its left or top edge grows from the far corner with a negative size; the
    // user reads the box as it stands on the page.
    const CLR box = fre_upright(pp->f.fr);
    // Shown relative to the ruler's origin: with an offset of 100, a box at x 150 reads 50.
    int32_t fr[4] = {box.x - rul_xoff, box.y - rul_yoff, int32_t(box.w), int32_t(box.h)};
    usi_codraw(mask, pp->f.smidx, MEA_PAGE, fr);
    return 0;
}

// ---- Events ----

void report(int32_t r)
{
    // A success clears the memory, so the same error is shown again if it returns later.
    if (r >= 0) {
        old_error = 0;
        return;
    }
    if (r == old_error)
        return;
    old_error = r;
    switch (r) {
    case DEM_ENOFONT: fom_alert(kAlertNoFont); break;
    case DEM_ENOSTYLE: fom_alert(kAlertNoStyle); break;
    case -302: fom_alert(kAlertNoGroup); break;
    default: fom_stat(r); break;
    }
}

// One step of the frame editor with the window's descriptor and device context set up for it.
int32_t run_editor(EVD* evd, HWND wh)
{
    // With no descriptor in the block, this step lends it the shared one with a fresh device
    // context. The loan ends with the step: pord goes back to null before the context is released.
    const bool own = f_pb.f.pord == nullptr;
    std::unique_ptr<WindowDC> dc;
    if (own) {
        int32_t r = pgm_ord(0, &ord, nullptr);
        if (r < 0)
            return r;
        dc = std::make_unique<WindowDC>(wh);
        ord._sys.hdc = dc->get();
        ord._sys.hwnd = wh;
        f_pb.f.pord = &ord;
    }
    // With the magnifier on, the editor sees the event without its window; the handle is put back
    // for the caller.
    const HWND evwh = evd->hwnd;
    if (magnifier_on()) {
        usi_mset(kMagnifierForm);
        evd->hwnd = nullptr;
    }
    const int32_t r = fre_edit(evd, &f_pb);
    evd->hwnd = evwh;
    if (own)
        f_pb.f.pord = nullptr;
    return r;
}

// The parent is replaced only on success; after a failure the block keeps the one it had.
int32_t set_parent()
{
    int32_t sub = 0;
    const int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub);
    if (r >= 0)
        f_pb.parent = sub;
    return r;
}

}  // namespace

void rul_update()
{
    // Zeroed first, so that no document, no page layout or a failed read leaves the ruler at the
    // origin instead of at the last page's offset.
    rul_xoff = rul_yoff = 0;
    PINFO pi{};
    if (pgm_gchdoc() == 0 || pgm_pinfo(0, -1, &pi) < 0)
        return;
    // hlplo takes precedence; hfplo serves when it is absent.
    const int32_t hplo = pi.hlplo ? pi.hlplo : pi.hfplo;
    PLO p{};
    if (hplo && emm_get(hplo, 0, sizeof p, &p) >= 0) {
        rul_xoff = p.rulxoff;
        rul_yoff = p.rulyoff;
    }
}

// Repeated calls with the same state do nothing. That matters for switching on: a second pass
// would save the already cleared snap bits over the real ones.
void dem_magnifier(int16_t on)
{
    MMPB* m = mm();
    if (on && !(m->xflags & MMPB_X_MAGNIFIER)) {
        m->xflags |= MMPB_X_MAGNIFIER;
        const int16_t button = 3;
        DRAW_DM2(&button);
        mag_sflags = m->flags & MMPB_SNAPBITS;
        m->flags &= ~MMPB_SNAPBITS;
    } else if (!on && (m->xflags & MMPB_X_MAGNIFIER)) {
        m->xflags &= ~MMPB_X_MAGNIFIER;
        const int16_t release = int16_t(0xFFFF);
        DRAW_DM2(&release);
        // Other flags changed in the meantime are kept; just the snap bits return to their saved
        // state.
        m->flags = (m->flags & ~MMPB_SNAPBITS) | mag_sflags;
    }
}

// Routes an event to the frame editor for the current document. It sorts out events of other
// windows and the view click, refreshes parent and rulers, runs one editor step and then carries a
// changed mode back into the setup.
int32_t ev_frame(EVD* evd)
{
    if (pgm_gchdoc() == 0)
        return 0;
    HWND cur = nullptr;
    int32_t r = pgm_wi(0, &cur, nullptr);
    if (r < 0)
        return r;
    const uint8_t type = evd->t.type;
    if (type != EV_FRAME && evd->hwnd != cur) {
        // Over another window an idle editor resets the mouse form and clears the coordinates.
        // During a band, clicks there are swallowed, while other events still reach the editor.
        if (f_pb.action == FED_IDLE) {
            usi_mset(0);
            usi_codraw(0xF0, 0, MEA_PAGE, nullptr);
            return 0;
        }
        if (type == EV_CLICK || type == EV_MCLICK)
            return 0;
    }
    // Either of the two key bits turns the click into a change of view.
    if (type == EV_MCLICK && (evd->shift & 0x0C00)) {
        report(size_click(evd));
        return 0;
    }
    // Parent and rulers are refreshed between actions, so a band keeps the page it began on; mouse
    // movement skips the lookup.
    if (type != EV_MPOS && f_pb.action == FED_IDLE) {
        if ((r = set_parent()) < 0) {
            report(r);
            return r;
        }
        rul_update();
    }
    const bool mag = magnifier_on();
    // The magnifier runs in mode 0 whatever mode the setup holds.
    const int16_t edmode = mag ? 0 : mm()->femode;
    f_pb.edmode = edmode;
    f_pb.f.hwind = cur;
    r = run_editor(evd, cur);
    // The editor left the mode it was given. For the magnifier this means switching it off;
    // otherwise the new mode goes into the setup.
    if (f_pb.edmode != edmode) {
        if (mag) {
            dem_magnifier(0);
        } else {
            mm()->femode = f_pb.edmode;
            evn_update(0);
        }
    }
    // The enlargement has been made, so the status becomes 0 before report can take it for an
    // error.
    if (r == DEM_MAGNIFIED) {
        dem_magnifier(0);
        r = 0;
    }
    report(r);
    return r;
}

// Notices 1 and 2 matter during an action only, and 5 is passed on at any time; the rest are
// ignored. The step runs in the window the event came from.
int32_t ev_frintern(EVD* evd)
{
    const uint8_t notice = evd->t.spec1;
    if ((notice == 1 || notice == 2) && f_pb.action == FED_IDLE)
        return 0;
    if (notice != 1 && notice != 2 && notice != 5)
        return 0;
    return run_editor(evd, evd->hwnd);
}

// Feeds the editor a made-up click of button 2 in the window where the band was begun, so that the
// action ends along the editor's own path. Does nothing when idle.
void dem_endband()
{
    if (f_pb.action == FED_IDLE)
        return;
    EVD e{};
    e.t.type = EV_CLICK;
    e.mbut = 2;
    e.hwnd = f_pb.f.hwind;
    report(run_editor(&e, f_pb.f.hwind));
}

int32_t resize_frame(HWND wh, int32_t hfrh, const CLR* pnew, CLR* pold)
{
    CLR old{};
    // Copied before anything is written, so pnew and pold may point to the same box. If the change
    // fails before the record is read, *pold receives an empty box.
    const CLR nw = *pnew;
    const int32_t r = vxk_store::guarded([&] { return resize_in(wh, hfrh, nw, &old); });
    if (pold)
        *pold = old;
    return r;
}

// Changes the view so that the clicked point ends up in the middle of the window. The point is
// turned into page measure while the old scale still holds; after the change of view the mouse
// position would mean another place.
int32_t size_click(EVD* evd)
{
    int32_t px = 0, py = 0;
    int16_t inside = 0;
    int32_t r = dem_mpos(evd->hwnd, nullptr, evd->mousex, evd->mousey, &px, &py, &inside);
    if (r < 0)
        return r;
    const uint16_t keys = evd->shift & 0x0F00;
    // 0x0400 alone gives the actual size and 0x0800 alone the slot's zoom; both together, or
    // neither, fit the page.
    const int16_t view = keys == 0x0400 ? PGM_VACTUAL : keys == 0x0800 ? PGM_VSLOT : PGM_VFIT;
    if ((r = pgm_sview(0, view)) < 0 || (r = pgm_display(0, 0, -1)) < 0)
        return r;
    HWND wh = nullptr;
    ORD o{};
    WID wid{};
    // Read again after the view change, because the conversion below needs the new resolution.
    if ((r = current_window(&wh, &o, &wid)) < 0)
        return r;
    wid.pname = wid.pinfo = nullptr;
    // In a window 800 wide, a point 1000 pixels into the page with cox 10 gives 400 - 1010 = -610,
    // which puts it at the centre.
    wid.page.x = int32_t(wid.wsize.w / 2) - (wid.cox + mca_m(px, MEA_BASE, MEA_PIXEL, 0, o.dpix));
    wid.page.y = int32_t(wid.wsize.h / 2) - (wid.coy + mca_m(py, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    if ((r = wim_set(wh, &wid)) < 0)
        return r;
    return pgm_display(0, 1, -1);
}

// Enlarges the given page area to fill the current window. It works out the zoom, stores it in the
// window's slot, switches to the slot's view and then centres the area, in that order, since
// centring depends on the resolution the new view brings.
int32_t magnify(const CLR* rect)
{
    HWND wh = nullptr;
    ORD o{};
    WID wid{};
    uint32_t idx = 0;
    int32_t r = current_window(&wh, &o, &wid, &idx);
    if (r < 0)
        return r;
    const ORD* std_ord = usi_pstdord();
    // The fallback also covers a resolution of zero, which would otherwise be divided by below.
    const uint32_t sx = std_ord && std_ord->dpix ? std_ord->dpix : 83000;
    const uint32_t sy = std_ord && std_ord->dpiy ? std_ord->dpiy : 83000;
    ORD fit{};
    fit.dpix = sx;
    fit.dpiy = sy;
    // An empty window counts as one pixel each way.
    ord_adjres(&fit, rect->w, rect->h, std::max(wid.wsize.w, 1u), std::max(wid.wsize.h, 1u));
    // Starting at 80000 and fitted to 200000, the factor is 250000, two and a half times one to
    // one.
    const uint64_t fx = uint64_t(fit.dpix) * kOneToOne / sx;
    const uint64_t fy = uint64_t(fit.dpiy) * kOneToOne / sy;
    // The smaller factor wins, so the whole area fits in both directions; the clamp keeps the zoom
    // from becoming 0.
    const uint32_t zoom = uint32_t(std::clamp<uint64_t>(std::min(fx, fy), 1, kMaxScale));
    MMPB* m = mm();
    const uint32_t slot = std::min<uint32_t>(idx, kViewSlots - 1);
    // Index and zoom must be in the slot before pgm_sview selects the slot's view.
    m->sz_idx[slot] = kZoomIndex;
    m->sz_var[slot][kZoomSize] = zoom;
    if ((r = pgm_sview(0, PGM_VSLOT)) < 0 || (r = pgm_display(0, 0, -1)) < 0)
        return r;
    if ((r = current_window(&wh, &o, &wid)) < 0)
        return r;
    // The centre is computed in 64 bits, so adding half the width can't overflow.
    const int64_t mx = int64_t(rect->x) + rect->w / 2;
    const int64_t my = int64_t(rect->y) + rect->h / 2;
    wid.pname = wid.pinfo = nullptr;
    wid.page.x = int32_t(wid.wsize.w / 2) - (wid.cox + mca_m(int32_t(mx), MEA_BASE, MEA_PIXEL, 0, o.dpix));
    wid.page.y = int32_t(wid.wsize.h / 2) - (wid.coy + mca_m(int32_t(my), MEA_BASE, MEA_PIXEL, 0, o.dpiy));
    if ((r = wim_set(wh, &wid)) < 0)
        return r;
    return pgm_display(0, 1, -1);
}
