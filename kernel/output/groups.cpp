// Mask groups (the first member frame shown only where the others draw) and transparency groups
// (the members blended with a transparency value), composed in work buffers by output programs.

#include <cstring>

#include "outint.h"
#include "rasterint.h"
#include "vxk/frames.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/outprog.h"
#include "vxk/pageout.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

// The parameter block of the group stages.
struct MGOPB {
    POPB* popb;
    FOIB* foib;
    int32_t hgfrh;
    uint32_t nfrh;
    int32_t hfrh;   // mask group: the content frame; transparency group: the group
    int32_t index;  // the list index of hfrh among the members
    CLR darea;      // page-relative target pixels
    uint32_t pct;
    uint32_t clr;
};

int32_t trans_cmd(ORD* pord, uint8_t* cmds, uint32_t dtype);
// The mask group's program for target pord and the group's write mode (at most 42 bytes).
int32_t mask_cmd(ORD* pord, int16_t wrmode, uint8_t* cmds);
int32_t check_endian(int32_t hxmd);
// A frame's covered area in target pixels, page-relative, placed as the target turns the page.
int32_t ploc_covered(POPB* pp, const FOIB* pf, int32_t hfrh, CLR* c);

namespace {

constexpr int32_t kVelId = 0x5F56454C;  // '_VEL'

bool has_dc(const ORD* o) { return o->_sys.hdc != nullptr; }

// Puts the screen driver's write-mode switch back however the group ends.
struct WrmGuard {
    int16_t saved = wrm_enable;
    bool on;
    explicit WrmGuard(bool dc) : on(dc)
    {
        if (on)
            wrm_enable = 1;
    }
    ~WrmGuard()
    {
        if (on)
            wrm_enable = saved;
    }
};

int32_t c_blit(OFPB* p)
{
    static uint8_t tones[2] = {0, 215};
    PANIC pa{p->pbuf[0], p->pbuf[1], &p->clip, &p->sarea, &p->darea, static_cast<int16_t>(p->itab[0]), 0, nullptr};
    if (has_dc(p->pbuf[1]) && p->pbuf[0]->esize == 0 && p->pbuf[1]->esize == 1)
        pa.ptlt = tones;
    return ras_panic(&pa, nullptr, nullptr);
}

// Members of the group into a work buffer: range 0 the one at index, 1 those after it, 2 all from it.
int32_t members(OFPB* p, int range, bool silhouette)
{
    const MGOPB* m = static_cast<const MGOPB*>(p->par);
    POPB pp = *m->popb;
    CLR clip = p->clip;
    pp.pord = p->pbuf[0];
    pp.pclr = &clip;
    pp.vflags = (pp.vflags & VIS_MEMBERS) | 0x20FF;
    pp.sflags &= 0xFFEA;
    pp.pmclr = nullptr;
    pp.rxoff = p->darea.x - m->darea.x;
    pp.ryoff = p->darea.y - m->darea.y;
    if (silhouette)
        pp.pord->flags |= ORD_SILHOUETTE;
    else
        pp.pord->flags &= ~ORD_SILHOUETTE;
    FOIB f = *m->foib;
    const uint32_t from = static_cast<uint32_t>(m->index) + (range == 1 ? 1 : 0);
    const uint32_t to = range == 0 ? from + 1 : m->nfrh;
    return draw_group2(&pp, &f, from, to);
}

int32_t c_frame(OFPB* p)
{
    const MGOPB* m = static_cast<const MGOPB*>(p->par);
    // The mask members are coverage too: screened into the one-bit mask, a coloured mask would
    // let the content through only in its halftone dots.
    const bool sil = p->itab[0] != 0 || p->itab[1] != 0 || (m->popb->pord->flags & ORD_SILHOUETTE);
    return members(p, p->itab[0] == 0 ? 0 : 1, sil);
}

int32_t c_tframe(OFPB* p)
{
    const MGOPB* m = static_cast<const MGOPB*>(p->par);
    const bool sil = !(p->itab[1] == 0 && !(m->popb->pord->flags & ORD_SILHOUETTE));
    return members(p, p->itab[0] > 2 ? 2 : p->itab[0], sil);
}

int32_t c_tblit(OFPB* p)
{
    const MGOPB* m = static_cast<const MGOPB*>(p->par);
    PANIC pa{p->pbuf[0], p->pbuf[1], &p->clip, &p->sarea, &p->darea, static_cast<int16_t>(p->itab[0]), 0, nullptr};
    TR_BLIT(&pa, static_cast<uint16_t>(m->pct), m->clr);
    return 0;
}

int32_t c_tdraw(OFPB* p)
{
    const MGOPB* m = static_cast<const MGOPB*>(p->par);
    ORD* s = p->pbuf[0];
    IMD img{s->pbase, s->esize, s->swidth, p->sarea.w, p->sarea.h, 0, 0};
    const CLR at{0, 0, p->darea.w, p->darea.h};
    return imo_draw(&img, p->darea.x - m->darea.x, p->darea.y - m->darea.y, p->pbuf[1], &p->clip, nullptr, &at, 3, 0,
                    0, 1);
}

const uint8_t kBBI[] = {OUTP_BUF, OUTP_BUF, OUTP_IMM, OUTP_END};
const uint8_t kIBI[] = {OUTP_IMM, OUTP_BUF, OUTP_IMM, OUTP_END};
const uint8_t kBB[] = {OUTP_BUF, OUTP_BUF, OUTP_END};
const OFD kMaskStages[] = {{c_blit, kBBI}, {c_frame, kIBI}};
const OFD kTransStages[] = {{c_blit, kBBI}, {c_tframe, kIBI}, {c_tblit, kBBI}, {c_tdraw, kBB}};

// The group's area on the target and the request that runs a program over it.
int32_t run(POPB* pp, FOIB* pf, MGOPB* m, int32_t hfrh, const uint8_t* cmds, const OFD* stages, int16_t wrmode)
{
    CLR& a = m->darea;
    const int32_t r = ploc_covered(pp, pf, hfrh, &a);
    if (r < 0)
        return r;
    OOPB o{};
    o.pcmd = cmds;
    o.pofd = stages;
    o.podst = pp->pord;
    o.src_w = a.w;
    o.src_h = a.h;
    o.sarea = {0, 0, a.w, a.h};
    o.darea = {a.x + pp->rxoff, a.y + pp->ryoff, a.w, a.h};
    o.clip = *pp->pclr;
    o.rxoff = pp->rxoff;
    o.ryoff = pp->ryoff;
    o.wrmode = wrmode;
    o.par = m;
    return out_obj(&o);
}

}  // namespace

int32_t draw_maskgroup(POPB* pp, FOIB* pf)
{
    ORD* o = pp->pord;
    const bool dc = has_dc(o);
    WrmGuard wrm(dc);
    const int16_t wrmode = dc ? 3 : pf->wrmode;
    MGOPB m{pp, pf, 0, 0, 0, -1, {}, 0, 0};
    int32_t r = dsm_lstnum(pf->hfrh, &m.nfrh);
    if (r < 0)
        return r;
    for (uint32_t i = 0; i < m.nfrh && m.index < 0; ++i) {
        int32_t h = 0;
        GSH g;
        if ((r = dsm_lstsub(pf->hfrh, i, &h)) < 0 || (r = emm_get(h, 0, sizeof g, &g)) < 0)
            return r;
        if (g.type == RK_FRH) {
            m.hfrh = h;
            m.index = static_cast<int32_t>(i);
        }
    }
    if (m.index < 0)
        return 0;
    uint8_t cmds[42];
    mask_cmd(o, wrmode, cmds);
    r = run(pp, pf, &m, m.hfrh, cmds, kMaskStages, wrmode);
    if (r == -801)
        return PGO_ABORTED;
    return r < 0 ? r : 0;
}

int32_t mask_cmd(ORD* pord, int16_t wrmode, uint8_t* cmds)
{
    if (wrmode != 3) {
        const uint8_t p[] = {2, 0x40, 0, 0, 1, 0xFC, 0, 0xFC, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0x8F,
                             static_cast<uint8_t>(wrmode), 0xFF};
        std::memcpy(cmds, p, sizeof p);
        return 0;
    }
    const bool dc = has_dc(pord), b8 = pord->esize == 1;
    const uint8_t x = b8 == dc ? 4 : 1, y = dc ? 2 : (b8 ? 4 : 1);
    const uint8_t p[] = {3, 0x40, 0, 0, 1, 0, 1, 0xFC, 0, 0xFC, 1, 0xFC, 2, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 2, 1,
                         0, 1, 2, 1, 0, 2, 0x8F, x, 0, 1, 0, y, 0, 0, 0x8F, 7, 0xFF};
    std::memcpy(cmds, p, sizeof p);
    return 0;
}

int32_t trans_cmd(ORD* pord, uint8_t* cmds, uint32_t dtype)
{
    const uint8_t k = dtype == 1 ? 0 : dtype == 2 ? 1 : 2;
    if (pord->flags & ORD_SILHOUETTE) {
        // The silhouette's buffer starts clear, as every other program's does.
        const uint8_t p[] = {1, 0, 1, 0xFC, 0, 1, k, 0, 1, 0, 0, 0x8F, 3, 0xFF};
        std::memcpy(cmds, p, sizeof p);
        return 0;
    }
    const bool dc32 = has_dc(pord) && pord->esize == 3;
    const uint8_t y = dc32 ? 2 : 1, z = dc32 ? 1 : 4;
    const uint8_t p[] = {4, 3, 1, 3, 1, 0, 1, 0x40, 0, 0xFC, 0, 0xFC, 1, 0xFC, 2, 0xFC, 3, 1, 0, 0, 0, 1, 2, 1,
                         0, 1, k, 2, 1, 2, 0, 1, 3, 3, 0, 3, 0, 2, 3, y, 0, 2, 0x8F, z, 0, 3, 0x8F, 7, 0xFF};
    std::memcpy(cmds, p, sizeof p);
    return 0;
}

int32_t check_endian(int32_t hxmd)
{
    XMD x;
    int32_t r = emm_get(hxmd, 0, sizeof x, &x);
    if (r < 0 || (x.hd.sstat & 0x40))
        return r < 0 ? r : 0;
    uint8_t b[8];
    if ((r = emm_get(hxmd, sizeof x, sizeof b, b)) < 0)
        return r;
    for (int i = 0; i < 8; i += 4) {
        const uint32_t v = uint32_t{b[i]} << 24 | uint32_t{b[i + 1]} << 16 | uint32_t{b[i + 2]} << 8 | b[i + 3];
        std::memcpy(b + i, &v, 4);
    }
    x.hd.sstat |= 0x40;
    if ((r = emm_put(hxmd, sizeof x, sizeof b, b)) < 0)
        return r;
    return emm_put(hxmd, 0, sizeof(GSH), &x.hd);
}

int32_t draw_transgroup(POPB* pp, FOIB* pf)
{
    WrmGuard wrm(has_dc(pp->pord));
    int32_t idx = -1;
    XSD xsd{};
    int32_t r = fre_xmd(pf->hfrh, 0, kVelId, &idx, &xsd);
    // Without its blending data the group still shows its members.
    if (r == -160)
        return draw_group(pp, pf);
    if (r < 0 || (r = check_endian(xsd.hxmd)) < 0)
        return r;
    int32_t d[3];
    if ((r = emm_get(xsd.hxmd, sizeof(XMD), sizeof d, d)) < 0)
        return r;
    uint8_t cmds[49];
    trans_cmd(pp->pord, cmds, static_cast<uint32_t>(d[1]));
    MGOPB m{pp, pf, 0, 0, pf->hfrh, 0, {}, static_cast<uint32_t>(d[0]), static_cast<uint32_t>(d[2])};
    if ((r = dsm_lstnum(pf->hfrh, &m.nfrh)) < 0)
        return r;
    r = run(pp, pf, &m, pf->hfrh, cmds, kTransStages, 3);
    return r < 0 ? r : 0;
}
