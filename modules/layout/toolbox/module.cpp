// The toolbox ('UTIL'): a box of one-click commands on the selected frames of the current page:
// alignment, stacking order, master page, hiding and printing, conversion into an empty frame of
// another kind, zooming to the selection, and conversion into a bitmap frame.

#include <algorithm>
#include <utility>

#include "bmpconv.h"
#include "vxwin/dialogs.h"
#include "toolboxres.h"
#include "vxk/boxitems.h"
#include "vxk/docman.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/pdm.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/window.h"

namespace {

constexpr int16_t SM_MOVE = 0;
constexpr int16_t SM_CONVERT = 2;
constexpr int kMoveItems = 14, kConvertItems = 8;
// Index of convert item 9 in func. Its entry there is null, and ev_mbox opens the bitmap dialog
// for it instead of walking the frames.
constexpr int kConvertIndex = 21 + 9;
// The conversion dialog and the alert for a screening frame (32006).
constexpr CONVDLG kConvert{IDD_CONVERT, IDC_RES, IDC_MONO, IDOK, IDCANCEL, 6, true};
constexpr int32_t kStop = 998;  // ends the walk: the command is done or was cancelled

// ---- the box definition ----

constexpr _MITEM icon(int16_t sub, int16_t item)
{
    // Help texts are numbered like the entries of func, 21 for each sub-box: item 9 of the convert
    // box has IDS_ITEMHELP + 30.
    const int16_t help = int16_t(IDS_ITEMHELP + sub / 2 * 21 + item);
    // Two grids of three columns share the item numbers. Items below 12 are 32 pixels wide, so
    // item 7 sits at x 2 + 37 = 39, y 25 + 74 = 99. From 12 on they are 36 wide and start lower:
    // item 16 sits at x 37, y 171 + 37 = 208.
    if (item >= 12)
        return _MITEM{MIT_ICON, item, int16_t((item - 12) % 3 * 37), int16_t(171 + (item - 12) / 3 * 37), 36, 36, help};
    return _MITEM{MIT_ICON, item, int16_t(2 + item % 3 * 37), int16_t(25 + item / 3 * 37), 32, 32, help};
}

// The box definition is one packed block. Each _SMDEF value follows from the number of icons, 4 +
// 14 * 14 = 200 and 4 + 14 * 8 = 116, so adding an icon means raising kMoveItems or kConvertItems
// together with the list.
VX_MBOX_PACKED_BEGIN
struct UMENU {
    _MBOX box;
    _SMHD head[2];
    _SMDEF d0;
    _MITEM move[kMoveItems];
    _SMDEF d2;
    _MITEM convert[kConvertItems];
};
VX_MBOX_PACKED_END

constexpr UMENU MODULDS = {
    {MBOX_VERSION, 2, IDS_BOX, 110, 281, IDS_BOXHELP},
    {{SM_MOVE, kMoveItems, 2, 2, 52, 21, IDB_MOVE, IDB_MOVESEL, IDS_TABHELP},
     {SM_CONVERT, kConvertItems, 56, 2, 52, 21, IDB_CONVERT, IDB_CONVERTSEL, IDS_TABHELP + 1}},
    _SMDEF{4 + 14 * kMoveItems},
    {icon(0, 1), icon(0, 3), icon(0, 4), icon(0, 5), icon(0, 6), icon(0, 7), icon(0, 8), icon(0, 10), icon(0, 15),
     icon(0, 16), icon(0, 17), icon(0, 18), icon(0, 19), icon(0, 20)},
    _SMDEF{4 + 14 * kConvertItems},
    {icon(2, 9), icon(2, 12), icon(2, 15), icon(2, 16), icon(2, 17), icon(2, 18), icon(2, 19), icon(2, 20)},
};

MBHAND mod_mbh{};
MB_HD mbox_move{}, mbox_convert{};
uint16_t confirmed = 0;

// One box command's parameters: the union of the selected frames.
struct CMDPB {
    // Starts zeroed; a width of 0 means that no frame has been added yet.
    CLR u;
};

CMDPB* block_of(FFPB* p) { return static_cast<CMDPB*>(p->par); }

int32_t read_frame(int32_t hfrh, FRH* f) { return emm_get(hfrh, 0, sizeof *f, f); }
int32_t write_frame(int32_t hfrh, const FRH& f) { return emm_put(hfrh, 0, sizeof f, &f); }

int32_t add_rect(FFPB* p)
{
    FRH f{};
    const int32_t r = read_frame(p->d.hfrh, &f);
    if (r < 0)
        return r;
    const CLR c{f.xpos, f.ypos, f.width, f.height};
    CLR& u = block_of(p)->u;
    // The first frame is copied rather than united with the zeroed rectangle, which would
    // otherwise pull the union to the origin: a lone frame at x 100 would give a union starting at
    // 0.
    if (u.w == 0)
        u = c;
    else
        mca_runion(&c, &u);
    return 0;
}

// ---- alignment ----

struct Shift {
    int32_t dx, dy;
};

int32_t mv_frame(FFPB* p)
{
    const auto* s = static_cast<const Shift*>(p->par);
    FRH f{};
    int32_t r = read_frame(p->d.hfrh, &f);
    if (r < 0)
        return r;
    f.owidth = f.oheight = 0;
    f.xpos -= s->dx;
    f.ypos -= s->dy;
    return write_frame(p->d.hfrh, f);
}

enum Align { kLeft = 1, kRight = 2, kHCentre = 4, kTop = 8, kBottom = 16, kVCentre = 32 };

// Aligns one frame to the union, which ev_mbox has built from the whole selection beforehand. The
// frame is part of that union, so u.w - f.width and u.h - f.height do not go below zero although
// they are unsigned.
int32_t align(FFPB* p, int how)
{
    const CLR& u = block_of(p)->u;
    FRH f{};
    int32_t r = read_frame(p->d.hfrh, &f);
    if (r < 0)
        return r;
    int32_t x = f.xpos, y = f.ypos;
    if (how & kLeft)
        x = u.x;
    if (how & kRight)
        x = u.x + int32_t(u.w - f.width);
    // With the union at x 100 and 400 wide, a frame 100 wide goes to 100 + 300 = 400 for kRight
    // and to 100 + 150 = 250 for kHCentre.
    if (how & kHCentre)
        x = u.x + int32_t((u.w - f.width) >> 1);
    if (how & kTop)
        y = u.y;
    if (how & kBottom)
        y = u.y + int32_t(u.h - f.height);
    if (how & kVCentre)
        y = u.y + int32_t((u.h - f.height) >> 1);
    // Old position minus new, taken before f is changed, because mv_frame subtracts it. A group
    // going from 300 to 100 has dx 200, and a member at 350 goes to 150, keeping its distance of
    // 50.
    Shift s{f.xpos - x, f.ypos - y};
    f.owidth = f.oheight = 0;
    f.xpos = x;
    f.ypos = y;
    if ((r = write_frame(p->d.hfrh, f)) < 0)
        return r;
    // A group's members move with it.
    if (p->d.type == 9 && (p->d.stype == 3 || p->d.stype == 4))
        r = fre_func(p->d.hfrh, FFC_GROUPS, FRM_ALL, FRS_ALL, nullptr, mv_frame, &s, nullptr);
    // A group in which the walk finds no member is not an error.
    return r == FRE_NOFRAME ? 0 : r;
}

int32_t align_left(FFPB* p) { return align(p, kLeft); }
int32_t align_right(FFPB* p) { return align(p, kRight); }
int32_t align_upper(FFPB* p) { return align(p, kTop); }
int32_t align_lower(FFPB* p) { return align(p, kBottom); }
// The flag decides, not the function's name: align_vcent changes x and align_hcent changes y.
int32_t align_vcent(FFPB* p) { return align(p, kHCentre); }
int32_t align_hcent(FFPB* p) { return align(p, kVCentre); }
int32_t align_center(FFPB* p) { return align(p, kHCentre | kVCentre); }

// ---- stacking order ----

// Swaps the frame's entry in its list with the one `step` places away, when there is one.
int32_t swap_entry(FFPB* p, int step)
{
    uint32_t n = 0, at = 0;
    int32_t r = dsm_lstnum(p->hpgh, &n);
    if (r < 0 || (r = dsm_lstidx(p->hpgh, p->d.hfrh, &at)) < 0)
        return r;
    // Signed and 64 bits wide, so that index 0 with step -1 gives -1 and is caught below instead
    // of wrapping. A frame already at that end of the list stays where it is, and the document is
    // not marked as changed.
    const int64_t other = int64_t(at) + step;
    if (other < 0 || other >= int64_t(n))
        return 0;
    int32_t a = 0, b = 0;
    // The page's frame list follows its PGH record, four bytes an entry: index 2 lies at
    // sizeof(PGH) + 8.
    const uint32_t oa = uint32_t(sizeof(PGH) + 4 * at), ob = uint32_t(sizeof(PGH) + 4 * other);
    // Both entries are read before either is written, otherwise one handle would be lost and the
    // other stand in the list twice.
    if ((r = emm_get(p->hpgh, oa, 4, &a)) < 0 || (r = emm_get(p->hpgh, ob, 4, &b)) < 0 ||
        (r = emm_put(p->hpgh, oa, 4, &b)) < 0 || (r = emm_put(p->hpgh, ob, 4, &a)) < 0)
        return r;
    dem_markchanged(0, true);
    return 0;
}

int32_t move_bg(FFPB* p) { return swap_entry(p, -1); }
int32_t move_fg(FFPB* p) { return swap_entry(p, 1); }

// ---- master and layout page ----

int32_t move_layout(FFPB* p)
{
    int16_t mode = 0;
    int32_t layout = 0, master = 0;
    int32_t r = pgm_gpmode(0, &mode);
    if (r < 0 || (r = pgm_ghpgh(0, 0, -1, nullptr, &layout)) < 0 || (r = pgm_ghpgh(1, 0, -1, nullptr, &master)) < 0)
        return r;
    // The current mode gives the direction: from the master page to the layout page in mode 1, the
    // other way round otherwise.
    const int32_t from = mode == 1 ? master : layout, to = mode == 1 ? layout : master;
    if ((r = dsm_unlink(p->d.hfrh, from)) < 0)
        return r;
    if ((r = dsm_link(p->d.hfrh, to)) < 0) {
        // The frame is in neither list at this point, so it is linked back to the page it came
        // from before the error is returned.
        dsm_link(p->d.hfrh, from);
        return r;
    }
    dem_markchanged(0, true);
    p->d.hfrh = 0;
    return 0;
}

// ---- hidden frames and printing ----

template <class F>
int32_t edit_frame(FFPB* p, F change)
{
    FRH f{};
    const int32_t r = read_frame(p->d.hfrh, &f);
    if (r < 0)
        return r;
    change(f.hd.gstat);
    return write_frame(p->d.hfrh, f);
}

constexpr uint32_t kInvisibleEdit = 0x40000;  // MMPB.visible: hidden frames can be selected
constexpr uint8_t kPrinted = 0x04;

int32_t toggle_vis(FFPB* p)
{
    return edit_frame(p, [](uint8_t& g) {
        // Tested before the bit is flipped, so it applies to a frame about to be hidden: it loses
        // its selection unless hidden frames may be selected. After the flip the same test would
        // deselect frames just made visible.
        if (!(g & FRH_HIDDEN) && !(pmmpb->visible & kInvisibleEdit))
            g &= uint8_t(~FRH_SELECTED);
        g ^= FRH_HIDDEN;
    });
}
int32_t show_prn(FFPB* p)
{
    return edit_frame(p, [](uint8_t& g) { g |= kPrinted; });
}
int32_t hide_prn(FFPB* p)
{
    return edit_frame(p, [](uint8_t& g) { g &= uint8_t(~kPrinted); });
}

// ---- conversion into an empty frame ----

constexpr int kNoGroupAlert = 5, kConfirmAlert = 4;
constexpr int16_t kTextStyleAlert = 91;

int32_t newtype(FFPB* p, int16_t kind)
{
    // Each frame's own kind decides: the editor's kind may have changed with the first frame.
    if (p->d.type == 9 && (p->d.stype == 3 || p->d.stype == 4)) {
        mst_alert(kNoGroupAlert);
        return kStop;
    }
    // Asked for each frame of the walk. Any other answer ends the command, and frames converted
    // before it stay converted.
    if (mst_alert(kConfirmAlert) != 1)
        return kStop;
    confirmed = 1;
    const int16_t old = pmmpb->ftype;
    // dom_crdata takes the kind of the new data from pmmpb, so it is set first and put back if the
    // creation fails. After a success the new kind stays set.
    pmmpb->ftype = kind;
    int32_t h = 0;
    int32_t r = dom_crdata(&h, 0, pmmpb);
    if (r < 0) {
        pmmpb->ftype = old;
        if (kind == 0 && r == -19) {
            fom_alert(kTextStyleAlert);
            // This case has shown its own alert. kStop is positive, so ev_mbox does not report it
            // a second time.
            return kStop;
        }
        return r;
    }
    evn_update(0);
    if ((r = dsm_clrswap(p->d.hdat, h, 1)) < 0)
        return dsm_odelete(h) < 0 ? -16 : r;
    pdm_disable();
    return dom_mark(p->d.hfrh);
}

int32_t to_txt(FFPB* p) { return newtype(p, 0); }
int32_t to_bmp(FFPB* p) { return newtype(p, 1); }
int32_t to_vvg(FFPB* p) { return newtype(p, 2); }
int32_t to_lin(FFPB* p) { return newtype(p, 3); }
int32_t to_ras(FFPB* p) { return newtype(p, 4); }
int32_t to_spec(FFPB* p) { return newtype(p, 5); }
int32_t to_uni(FFPB* p) { return newtype(p, 8); }

// ---- fill window ----

constexpr uint32_t kMaxZoom = 999999999;

// Rounds to the nearest whole number, halves upwards: 7 * 3 / 2 gives (21 + 1) / 2 = 11. A divisor
// of 0 returns v unchanged.
uint64_t muldiv(uint64_t v, uint64_t mul, uint64_t div) { return div ? (v * mul + div / 2) / div : v; }

// Zooms and scrolls the document window so that the union of the selection fills it. The result
// depends on the union alone, so the first frame does all the work and kStop ends the walk.
int32_t snap_frames(FFPB* p)
{
    const CLR u = block_of(p)->u;
    const int32_t doc = pgm_gchdoc();
    HWND wh = nullptr;
    uint32_t idx = 0;
    ORD ord{};
    WID wid{};
    int32_t r = pgm_wi(doc, &wh, &idx);
    if (r < 0 || (r = pgm_ord(doc, &ord, &wid)) < 0)
        return r;
    const ORD* screen = ord_std();
    // At least 1, so that the zoom is still divided by the resolution when there is no screen
    // record or its resolution is 0.
    const uint64_t xres = std::max<uint32_t>(screen ? screen->dpix : 0, 1);
    const uint64_t yres = std::max<uint32_t>(screen ? screen->dpiy : 0, 1);
    constexpr uint32_t kDpi1000 = 1000000;
    // The union's size in pixels at 1000 dpi; products in 64 bits, the zoom in 1/100000.
    const uint64_t pw = std::max<uint64_t>(1, mca_mu(u.w, MEA_BASE, MEA_PIXEL, 0, kDpi1000));
    const uint64_t ph = std::max<uint64_t>(1, mca_mu(u.h, MEA_BASE, MEA_PIXEL, 0, kDpi1000));
    // Resolutions are in thousandths of a dpi. A union 4 inches wide has pw 4000; in a window 800
    // wide that needs 200000, or 200 dpi, and on a 96 dpi screen the zoom is 200000 * 100000 /
    // 96000 = 208333, about 2.08 times.
    const uint64_t zw = muldiv(muldiv(kDpi1000, wid.wsize.w, pw), 100000, xres);
    const uint64_t zh = muldiv(muldiv(kDpi1000, wid.wsize.h, ph), 100000, yres);
    // The smaller zoom is the one at which both width and height fit.
    const uint32_t zoom = uint32_t(std::clamp<uint64_t>(std::min(zw, zh), 1, kMaxZoom));
    if ((r = pgm_sview(doc, 2)) < 0)
        return r;
    if (idx < 8) {
        pmmpb->sz_idx[idx] = -4;
        pmmpb->sz_var[idx][3] = zoom;
    }
    // The window's record is read again after the display call, because the centre below must be
    // converted at the resolution of the new zoom.
    if ((r = pgm_display(doc, 0, -1)) < 0 || (r = pgm_ord(doc, &ord, &wid)) < 0)
        return r;
    const int32_t cx = mca_m(u.x + int32_t(u.w / 2), MEA_BASE, MEA_PIXEL, 0, ord.dpix);
    const int32_t cy = mca_m(u.y + int32_t(u.h / 2), MEA_BASE, MEA_PIXEL, 0, ord.dpiy);
    // Puts the union's centre on the window's centre. In a window 800 wide with the centre at
    // pixel 1000 and cox 0, page.x becomes 400 - 1000 = -600, so that pixel shows at 400.
    wid.page.x = int32_t(wid.wsize.w / 2) - cx - wid.cox;
    wid.page.y = int32_t(wid.wsize.h / 2) - cy - wid.coy;
    if ((r = wim_set(wh, &wid)) < 0 || (r = pgm_display(doc, 1, -1)) < 0)
        return r;
    return kStop;
}

// ---- the box ----

constexpr FFUNC func[42] = {
    // Move Frame
    nullptr, snap_frames, nullptr, align_hcent, align_upper, align_vcent, align_left, align_center, align_right,
    nullptr, align_lower, nullptr, nullptr, nullptr, nullptr, move_layout, move_bg, move_fg, toggle_vis, show_prn,
    hide_prn,
    // Convert Frame
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    to_uni, nullptr, nullptr, to_txt, to_bmp, to_vvg, to_lin, to_ras, to_spec};

constexpr int16_t kBackwards = 16;

int32_t ev_mbox(EVD* evd)
{
    confirmed = 0;
    const int sub = evd->t.spec0, item = evd->t.spec2;
    // These upper limits keep the index at 21 + 20 = 41 or less, the last entry of func.
    if (sub > 2 || item > 20)
        return EV_NOTCONSUMED;
    MB_HD* box = sub == SM_MOVE ? &mbox_move : &mbox_convert;
    // Sub-box 0 uses entries 0 to 20 and sub-box 2 entries 21 to 41: convert item 16 gives 37,
    // which is to_bmp. A position in func must therefore match the item number given to icon().
    const int index = sub / 2 * 21 + item;
    if (!func[index]) {
        if (index == kConvertIndex) {
            // The icon is shown as pressed while the dialog runs and released afterwards; the
            // frame commands below do the same.
            pmo_sel(box, uint8_t(item), 1);
            fimg_convert(kConvert);
            pmo_desel(box, uint8_t(item), 1);
        }
        return 0;
    }
    uint16_t ctrl = FFC_DOC | FFC_REPORT | FFC_REDRAW;
    if (sub == SM_MOVE && item == kBackwards)
        ctrl |= FFC_BACK;
    if (sub == SM_CONVERT)
        ctrl |= FFC_CHANGE;
    pmo_sel(box, uint8_t(item), 1);
    CMDPB block{};
    // Two walks are needed: alignment must know the union of all selected frames before the first
    // of them moves, as moving one would change the union for the rest.
    fre_func(0, 0, FRM_ALL, FRS_SELECTED, nullptr, add_rect, &block, nullptr);
    const int32_t r = fre_func(0, ctrl, FRM_ALL, FRS_SELECTED, nullptr, func[index], &block, nullptr);
    // An empty selection passes silently, and so does kStop, which is positive. Only real errors
    // are reported.
    if (r < 0 && r != FRE_NOFRAME)
        fom_stat(r);
    pgo_rdmark(nullptr);
    pmo_desel(box, uint8_t(item), 1);
    return 0;
}

int32_t ev_clip(EVD* evd) { return evn_cldefault(evd); }

int32_t ev_modchg(EVD* evd)
{
    // When this module becomes the active one, the sub-box last remembered in mod_mbh is restored
    // and drawn.
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        DRAW_SM(mod_mbh.pmbox[mod_mbh.actsub]);
        evn_update(0);
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    const int16_t sub = int16_t(evd->t.spec2);
    // Only these two entries of pmbox are set by mod_init, so any other sub-box number must not
    // reach DRAW_SM.
    if (sub != SM_MOVE && sub != SM_CONVERT)
        return 0;
    mod_mbh.actsub = uint8_t(sub);
    evd->actsub = uint8_t(sub);
    DRAW_SM(mod_mbh.pmbox[sub]);
    return 0;
}

// The handlers go by position: ev_clip is entry 8, ev_modchg 13, ev_subchg 14 and ev_mbox 15. A
// null entry must stay in place, or the handlers after it move to other events.
const EVTAB events = {{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ev_clip, nullptr,
                       nullptr, nullptr, nullptr, ev_modchg, ev_subchg, ev_mbox},
                      nullptr,
                      0};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    // mod_mbh is set up from MODULDS first; the sub-box and the two box pointers are filled in
    // afterwards, and mst_init gets the complete handle. The boxes are globals, so the pointers
    // stay valid while the module is loaded.
    mst_mbhand(&mod_mbh, vx_fourcc("UTIL"), 0, &MODULDS);
    mod_mbh.actsub = SM_MOVE;
    mbox_move = mbox_convert = MB_HD{};
    mod_mbh.pmbox[SM_MOVE] = &mbox_move;
    mod_mbh.pmbox[SM_CONVERT] = &mbox_convert;
    return mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL);
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mod_mbh); }

int32_t mod_exit(XM_EDIS*) { return mst_exit(&mod_mbh); }

int32_t mod_reloc(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD* evd) { return mst_event(events, evd); }

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, int(XM_NAMELEN), buf); }
