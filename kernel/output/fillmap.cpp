// Fill mapping of 1-bit masks: the map arrays and painting passes of character and vector
// programs, and their two stages that paint a mask through a fill or cut it with a pattern.

#include "output/fills.h"
#include "vxk/memory.h"

namespace {

uint8_t g_clearbits[2] = {0x00, 0x00};
uint8_t g_setbits[2] = {0xFF, 0xFF};

FMAP constant(int16_t solid, int16_t intens, uint8_t* bits)
{
    FMAP m{};
    m.valid = 1;
    m.solid = solid;
    m.intens = intens;
    m.o.pbase = bits;
    m.o.swidth = 2;
    m.o.width = 16;
    m.o.height = 1;
    m.o.nplanes = 1;
    m.o.docplane = -1;
    m.o.mode = 4;
    m.o.ioff = 2;
    m.o.poff = 2;
    return m;
}

bool same(const FMAP* a, const FMAP* b) { return a->intens == b->intens && a->filter == b->filter; }

struct PlaneSet {
    int first;
    uint8_t planes;
    int factor;
};
// By plane mask 1..7.
constexpr PlaneSet kPlaneSets[8] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}, {2, 1, 1}, {0, 2, 2}, {1, 2, 1}, {0, 3, 1}};

}  // namespace

FMAP lout_clrmap = constant(0, 0, g_clearbits);
FMAP lout_setmap = constant(1, 255, g_setbits);

void lout_maparray(const ORD* pord, FRAS* pras, FMAP** ppmap)
{
    const int planes = pord->nplanes > 1 ? 3 : 1;
    for (int p = 0; p < planes; ++p) {
        ppmap[3 * p] = &pras[p].fore;
        ppmap[3 * p + 1] = &pras[p].patt;
        ppmap[3 * p + 2] = &pras[p].back;
    }
    ppmap[LOUT_CLEAR] = &lout_clrmap;
    ppmap[LOUT_SET] = &lout_setmap;
}

void lout_ttplanes(const ORD* pord, const FMAP* pr, const FMAP* pg, const FMAP* pb, int16_t* pn, int16_t* pseq,
                   int16_t* ppmd, int16_t* pidx)
{
    int16_t n = 0;
    auto pass = [&](int16_t seq, int16_t mask, int16_t plane) {
        pseq[n] = seq;
        ppmd[n] = mask;
        pidx[n] = plane;
        ++n;
    };
    if (!pr->valid) {
        *pn = 0;
        return;
    }
    if (pord->esize != 0 || pord->nplanes == 1) {
        pass(0, 0, 0);
    } else if (same(pg, pr) && same(pb, pr)) {
        pass(0, 7, 0);
    } else if (same(pg, pr)) {
        pass(0, 3, 0);
        pass(6, 4, 2);
    } else if (same(pb, pr)) {
        pass(0, 5, 0);
        pass(3, 2, 1);
    } else if (same(pb, pg)) {
        pass(0, 1, 0);
        pass(3, 6, 1);
    } else {
        pass(0, 1, 0);
        pass(3, 2, 1);
        pass(6, 4, 2);
    }
    *pn = n;
}

int32_t lout_do_blit(PANIC* pp, int16_t pmode)
{
    ORD* d = pp->dst;
    // A plain raster painted whole needs nothing changed and put back (each glyph comes here).
    if (pmode == 0 && !d->bufh && d->nplanes <= 3)
        return ras_panic(pp, nullptr, nullptr);
    const ORD kept = *d;
    // Planes are chosen by address: a buffer held in a block is locked first.
    int32_t r = 0;
    if (d->bufh && (r = emm_write(d->bufh, &d->pbase, nullptr)) < 0)
        return r;
    d->bufh = 0;
    if (pmode == 0) {
        if (d->nplanes > 3)
            d->nplanes = 3;
    } else {
        const PlaneSet& s = kPlaneSets[pmode & 7];
        d->pbase = static_cast<uint8_t*>(d->pbase) + int64_t{s.first} * d->ioff;
        d->nplanes = s.planes;
        d->ioff *= s.factor;
    }
    r = ras_panic(pp, nullptr, nullptr);
    *d = kept;
    if (kept.bufh) {
        const int32_t u = emm_ewrite(kept.bufh);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r;
}

namespace {

constexpr int kKeep = -1, kDepends = -2;

// What the byte kernel's write mode does to a pixel under source value v: kKeep, the value
// written, or kDepends when that depends on the pixel.
int effect(int16_t mode, uint8_t v)
{
    switch (mode) {
    case 0:
    case 3: return v;
    case 1: return v == 255 ? 255 : kKeep;
    case 2: return v == 0 ? 0 : kKeep;
    case 4: return v != 255 ? 255 : kKeep;
    case 6: return kDepends;
    default: return v != 255 ? v : kKeep;
    }
}

bool inverted_bytes(const PANIC& p)
{
    const ORD& d = *p.dst;
    return p.src->esize == 0 && d.esize == 1 && d.nplanes <= 1 && (d.flags & ORD_INVERTED) &&
           (d.flags & ORD_PALETTE) != ORD_PALETTE;
}

}  // namespace

int32_t lout_paint(PANIC* pp, int16_t pmode)
{
    if (!inverted_bytes(*pp))
        return lout_do_blit(pp, pmode);
    // The byte kernel takes 255 for paper, which an inverted raster has as 0. The request is
    // worked out on the complement, where fills' tables hold a plain raster's values, and each
    // mask value's outcome written back by a mode that reaches it.
    const auto* t = static_cast<const uint8_t*>(pp->ptlt);
    int to[2];
    for (int b = 0; b < 2; ++b) {
        const auto v = static_cast<uint8_t>(t ? 255 - t[b] : 255 * b);
        const int e = effect(static_cast<int16_t>(pp->dstwm & 15), v);
        if (e == kDepends)
            return lout_do_blit(pp, pmode);
        to[b] = e == kKeep ? kKeep : 255 - e;
    }
    uint8_t tab[2];
    const int16_t wm = pp->dstwm;
    if (to[0] != kKeep && to[1] != kKeep) {
        pp->dstwm = RAS_WM_REPLACE;
        tab[0] = static_cast<uint8_t>(to[0]);
        tab[1] = static_cast<uint8_t>(to[1]);
    } else {
        const int b = to[1] != kKeep ? 1 : 0;
        if (to[b] == kKeep)
            return 0;
        // Or writes any value but 255 and keeps the pixels under 255; and writes only 255.
        const bool full = to[b] == 255;
        pp->dstwm = full ? 1 : RAS_WM_OR;
        tab[b] = static_cast<uint8_t>(to[b]);
        tab[1 - b] = full ? 0 : 255;
    }
    void* kept = pp->ptlt;
    pp->ptlt = tab;
    const int32_t r = lout_do_blit(pp, pmode);
    pp->ptlt = kept;
    pp->dstwm = wm;
    return r;
}

int32_t lout_c_blit(OFPB* pp)
{
    const auto* m = static_cast<const FMAP*>(pp->pblk[0]);
    PANIC p{pp->pbuf[0], pp->pbuf[1], &pp->clip, &pp->sarea, &pp->darea, pp->itab[0], 0, m ? m->ptlt : nullptr};
    return lout_paint(&p, pp->itab[1]);
}

int32_t lout_c_dblit(OFPB* pp)
{
    const auto* m = static_cast<const FMAP*>(pp->pblk[0]);
    if (!m)
        return 0;
    ORD tile = m->o;
    int32_t r = 0;
    if (tile.bufh) {
        void* a = nullptr;
        if ((r = emm_read(tile.bufh, &a, nullptr)) < 0)
            return r;
        tile.pbase = static_cast<uint8_t*>(a) + 2 * uint64_t{m->soff};
        tile.bufh = 0;
    }
    PANIC p{pp->pbuf[0], pp->pbuf[1], &pp->clip, &pp->sarea, &pp->darea, RAS_WM_REPLACE, 0, nullptr};
    DPANIC d{&tile, pp->itab[0], pp->rxoff, pp->ryoff, nullptr};
    r = ras_panic(&p, &d, nullptr);
    if (m->o.bufh) {
        const int32_t u = emm_eread(m->o.bufh);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r;
}
