// The mask module: selected frames grouped under a mask (the bottom-most frame is the content
// shown through the frames above it), the mask of such a group inverted by a frame that covers
// the whole group, and mask groups dissolved into their frames.

#include <cstring>

#include "mstart.h"
#include "maskres.h"
#include "selected.h"
#include "vxk/boxitems.h"
#include "vxk/cache.h"
#include "vxk/document.h"
#include "vxk/elements.h"
#include "vxk/docman.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr uint32_t kMaskId = vx_fourcc("MASK");
constexpr uint8_t kInvert = 15, kCreate = 18, kDissolve = 19;
constexpr int kAlertOne = 0;
constexpr uint8_t kMaskGroup = 4;
constexpr int16_t kGroupKind = 6, kPictureKind = 1;
constexpr int16_t kInvertMode = 6;
constexpr uint16_t kMarkVersion = 1;
constexpr int16_t kMarkCopyType = 4;
constexpr uint16_t kCommand = FFC_DOC | FFC_REPORT | FFC_REDRAW | FFC_BACK;

VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[3];
};
VX_MBOX_PACKED_END

const BoxDef boxdef = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_BOXHELP},
    {0, 3, 2, 2, 25, 21, IDB_BOX, IDB_BOXSEL, IDS_GROUPHELP},
    {uint32_t(sizeof(_SMDEF) + 3 * sizeof(_MITEM))},
    {{MIT_ICON, kInvert, 0, 208, 36, 36, IDS_INVERTHELP},
     {MIT_ICON, kCreate, 0, 245, 36, 36, IDS_CREATEHELP},
     {MIT_ICON, kDissolve, 37, 245, 36, 36, IDS_DISSOLVEHELP}},
};

MBHAND mbh{};
MB_HD box{};

// What each per-frame call of a command gets.
struct MYPAR {
    int32_t hdl;         // the mask group being built
    int32_t sel;         // a group to select when the command ends
    FFUNC fn = nullptr;  // the command's step, run on each selected frame by `each`
    bool changed = false;
};

// Runs the command's step and notes whether it changed the page (a step that passes a frame
// by sets its handle to -1), so that the document asks to be saved before it is closed.
int32_t each(FFPB* p)
{
    auto* par = static_cast<MYPAR*>(p->par);
    const int32_t r = par->fn(p);
    if (r >= 0 && p->d.hfrh != -1)
        par->changed = true;
    return r;
}

// Reads a frame header's box and write mode; either pointer may be null.
int32_t get_props(int32_t hfrh, CLR* pbox, uint16_t* wrmode)
{
    FRH f{};
    const int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    if (pbox)
        *pbox = CLR{f.xpos, f.ypos, f.width, f.height};
    if (wrmode)
        *wrmode = f.wrmode;
    return 0;
}

// Writes the box when given and the write mode when it is not 0.
int32_t set_props(int32_t hfrh, const CLR* pbox, uint16_t wrmode)
{
    FRH f{};
    int32_t r = emm_get(hfrh, 0, sizeof f, &f);
    if (r < 0)
        return r;
    if (pbox) {
        f.xpos = pbox->x;
        f.ypos = pbox->y;
        f.width = pbox->w;
        f.height = pbox->h;
    }
    if (wrmode)
        f.wrmode = wrmode;
    return emm_put(hfrh, 0, sizeof f, &f);
}

// The area a frame covers on the page, in base units.
int32_t get_osize(int32_t hfrh, CLR* pbox)
{
    return mca_frsize(nullptr, hfrh, &pbox->x, &pbox->y, &pbox->w, &pbox->h, int16_t(FRSIZE_BASE | 3));
}

// The record that marks the inverting frame of a mask group.
int32_t newxmd(int32_t* phx)
{
    int32_t r = dsm_ocreate(RK_XMD, 0, phx);
    XMD x{};
    if (r >= 0 && (r = emm_get(*phx, 0, sizeof x, &x)) >= 0) {
        x.id = int32_t(kMaskId);
        x.xid = 0;
        x.vnum = kMarkVersion;
        x.hicn = 0;
        x.ctype = kMarkCopyType;
        r = emm_put(*phx, 0, sizeof x, &x);
    }
    if (r < 0 && *phx) {
        dsm_odelete(*phx);
        *phx = 0;
    }
    return r;
}

// The inverting frame: one ink pixel stretched over pbox, drawn exclusive-or over the mask.
int32_t cr_irect(int32_t* phfrh, const CLR* pbox)
{
    *phfrh = 0;
    MMPB* mm = pmmpb;
    const int16_t kind = mm->ftype, mode = mm->wrmode;
    mm->ftype = kPictureKind;
    mm->wrmode = kInvertMode;
    int32_t hfrh = 0;
    int32_t r = dom_crframe(&hfrh, pbox->x, pbox->y, int32_t(pbox->w), int32_t(pbox->h), mm);
    mm->ftype = kind;
    mm->wrmode = mode;
    if (r < 0)
        return r;
    int32_t hbmh = 0, part = 0, hx = 0;
    if ((r = dom_frdata(hfrh, &hbmh)) >= 0 && (r = dsm_ocreate(RK_BMP, 0, &part)) >= 0) {
        // One whole row of a 1-bit raster: four bytes, the pixel clear (ink).
        const uint8_t row[4] = {};
        BMP b{};
        if ((r = emm_resz(part, sizeof(BMP) + sizeof row, nullptr)) >= 0 && (r = emm_get(part, 0, sizeof b, &b)) >= 0) {
            b.esize = 0;
            b.ctype = 0;
            b.htlt = 0;
            if ((r = emm_put(part, 0, sizeof b, &b)) >= 0)
                r = emm_put(part, sizeof b, sizeof row, row);
        }
        if (r >= 0 && (r = pic_set(hbmh, part, 1, 1)) >= 0)
            part = 0;
        if (part)
            dsm_odelete(part);
    }
    if (r >= 0 && (r = newxmd(&hx)) >= 0 && (r = dsm_link(hx, hfrh)) < 0)
        dsm_odelete(hx);
    if (r < 0)
        return dsm_odelete(hfrh) < 0 ? DSM_ECLEANUP : r;
    *phfrh = hfrh;
    return 0;
}

int32_t count_frames(FFPB* p)
{
    ++*static_cast<int32_t*>(p->par);
    return 0;
}

bool is_maskgroup(const FFPB* p) { return p->d.type == RK_FRH && p->d.stype == kMaskGroup; }

// Whether a frame carries the inverting mark.
bool marked(int32_t hfrh)
{
    int32_t idx = -1;
    XSD xsd{};
    return fre_xmd(hfrh, 0, int32_t(kMaskId), &idx, &xsd) >= 0;
}

// The frame leaves the page walked for a list; the walk goes on with the frame that took its place.
int32_t leave_page(FFPB* p, int32_t hfrh)
{
    const int32_t r = dsm_unlink(hfrh, p->hpgh);
    if (r < 0)
        return r;
    --p->index;
    return 0;
}

int32_t mask_group(FFPB* p)
{
    auto* par = static_cast<MYPAR*>(p->par);
    const int32_t f = p->d.hfrh;
    int32_t r = 0;
    if (!par->hdl) {
        CLR b{};
        uint16_t wrmode = 0;
        if ((r = get_props(f, &b, &wrmode)) < 0)
            return r;
        MMPB* mm = pmmpb;
        mm->wrmode = int16_t(wrmode);
        mm->ftype = kGroupKind;
        evn_update(0);
        int32_t g = 0;
        if ((r = dom_crframe(&g, b.x, b.y, int32_t(b.w), int32_t(b.h), mm)) < 0)
            return r;
        GSH hd{};
        if ((r = emm_get(g, 0, sizeof hd, &hd)) >= 0) {
            hd.stype = kMaskGroup;
            r = emm_put(g, 0, sizeof hd, &hd);
        }
        if (r >= 0)
            r = set_props(g, &b, wrmode);
        if (r >= 0 && (r = dsm_link(f, g)) >= 0) {
            if ((r = dsm_link(g, p->hpgh)) >= 0) {
                if ((r = leave_page(p, f)) < 0)
                    dsm_unlink(g, p->hpgh);
            }
            if (r < 0)
                dsm_unlink(f, g);
        }
        if (r < 0)
            return dsm_odelete(g) < 0 ? DSM_ECLEANUP : r;
        par->hdl = g;
        par->sel = g;
        return 0;
    }
    if ((r = dsm_link(f, par->hdl)) < 0)
        return r;
    if ((r = leave_page(p, f)) < 0)
        return dsm_unlink(f, par->hdl) < 0 ? DSM_ECLEANUP : r;
    return 0;
}

int32_t mask_inv(FFPB* p)
{
    if (!is_maskgroup(p)) {
        p->d.hfrh = -1;
        return 0;
    }
    const int32_t g = p->d.hfrh;
    cma_ocldel(g, 0, nullptr);
    uint32_t n = 0;
    int32_t r = dsm_lstnum(g, &n);
    for (uint32_t i = 0; r >= 0 && i < n; ++i) {
        int32_t h = 0;
        GSH hd{};
        if ((r = dsm_lstsub(g, i, &h)) < 0 || (r = emm_get(h, 0, sizeof hd, &hd)) < 0)
            return r;
        if (hd.type == RK_FRH && marked(h)) {
            if ((r = dsm_unlink(h, g)) < 0)
                return r;
            return dsm_isodel(r, h) < 0 ? DSM_ECLEANUP : 0;
        }
    }
    if (r < 0)
        return r;
    CLR outer{};
    int32_t inv = 0;
    if ((r = get_osize(g, &outer)) < 0 || (r = cr_irect(&inv, &outer)) < 0)
        return r;
    if ((r = dsm_link(inv, g)) < 0)
        return dsm_odelete(inv) < 0 ? DSM_ECLEANUP : r;
    return 0;
}

int32_t mask_ungrp(FFPB* p)
{
    if (!is_maskgroup(p)) {
        p->d.hfrh = -1;
        return 0;
    }
    const int32_t g = p->d.hfrh;
    uint16_t wrmode = 0;
    int32_t r = get_props(g, nullptr, &wrmode);
    if (r < 0)
        return r;
    CLR none{};
    CLR* clip = (pmmpb->visible & 0x4000) ? &none : nullptr;
    fre_frsel(nullptr, 0, g, 0, 1, clip);
    fre_frsel(nullptr, g, 0, FRM_ALL, 0, clip);
    uint32_t n = 0;
    if ((r = dsm_lstnum(g, &n)) < 0)
        return r;
    bool first = true;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t h = 0;
        GSH hd{};
        if ((r = dsm_lstsub(g, 0, &h)) < 0 || (r = emm_get(h, 0, sizeof hd, &hd)) < 0)
            return r;
        const bool frame = hd.type == RK_FRH;
        const bool inverting = frame && marked(h);
        const int32_t u = dsm_unlink(h, g);
        if (u < 0)
            return u;
        if (!frame || inverting) {
            if (dsm_isodel(u, h) < 0)
                return DSM_ECLEANUP;
            continue;
        }
        if (first && (r = set_props(h, nullptr, wrmode)) < 0) {
            dsm_link(h, g);
            return r;
        }
        first = false;
        if ((r = dsm_link(h, p->hpgh)) < 0)
            return dsm_link(h, g) < 0 ? DSM_ECLEANUP : r;
        pgo_rdfr(nullptr, nullptr, h);
    }
    const int32_t u = dsm_unlink(g, p->hpgh);
    if (u < 0)
        return u;
    --p->index;
    p->d.hfrh = 0;
    return dsm_isodel(u, g) < 0 ? DSM_ECLEANUP : 0;
}

int32_t ev_mbox(EVD* evd)
{
    if (evd->t.spec0 != 0 || evd->t.spec1 != MIT_ICON)
        return 0;
    const uint8_t code = uint8_t(evd->t.spec2);
    FFUNC fn = code == kInvert ? mask_inv : code == kCreate ? mask_group : code == kDissolve ? mask_ungrp : nullptr;
    if (code >= 21 || !fn)
        return 0;
    pmo_sel(&box, code, 1);
    MYPAR par{0, 0, fn};
    bool run = true;
    if (code == kCreate) {
        int32_t n = 0;
        if (fre_func(0, 0, FRM_ALL, FRS_SELECTED, nullptr, count_frames, &n, nullptr) >= 0 && n == 1) {
            mst_alert(kAlertOne);
            run = false;
        }
    }
    if (run) {
        const int32_t r = fre_func(0, kCommand, FRM_ALL, FRS_SELECTED, nullptr, each, &par, nullptr);
        if (r < 0 && r != FRE_NOFRAME)
            fom_stat(r);
        if (par.changed)
            dem_markchanged(0, true);
        // The group made stays selected, as its frames were.
        if (par.sel && mark_selected(par.sel) >= 0)
            fre_frsel(nullptr, 0, par.sel, 0, 0, nullptr);
    }
    pmo_desel(&box, code, 1);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mbh.modnum) {
        evd->actsub = mbh.actsub;
        DRAW_SM(&box);
    }
    evn_update(0);
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    mbh.actsub = uint8_t(evd->t.spec2);
    evd->actsub = mbh.actsub;
    DRAW_SM(&box);
    return 0;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    mst_mbhand(&mbh, kMaskId, 0, &boxdef);
    box = MB_HD{};
    mbh.pmbox[0] = &box;
    return mst_init(xm, &mbh, IDB_BAR, IDB_BARSEL) < 0 ? -1 : 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mbh); }

int32_t mod_exit(XM_EDIS*)
{
    mst_exit(&mbh);
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    switch (evd->t.type) {
    case EV_CLIP: return evn_cldefault(evd);
    case EV_MODCHG: return ev_modchg(evd);
    case EV_SUBCHG: return ev_subchg(evd);
    case EV_MBOX: return ev_mbox(evd);
    default: return EV_NOTCONSUMED;
    }
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
