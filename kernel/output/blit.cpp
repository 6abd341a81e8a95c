// The blit dispatcher: classifies two rasters, picks the copy routine, locks the buffers, supplies
// the standard tone tables, and serves device destinations through a buffer of their own that the
// screen driver puts on the device.

#include <algorithm>
#include <cstring>
#include <new>

#include "output/blitkern.h"
#include "output/rasterint.h"
#include "store/saturate.h"
#include "vxk/memory.h"
#include "vxk/raster.h"

namespace {

constexpr int32_t kBadArgument = -20;

enum Routine { kNone, kBit, kByte, kPlane, kPalette, kPattern };

// Kinds: 0 1 bit, 1 8 bit, 2 16 bit, 3 32 bit, 4 8 bit in planes, 5 8-bit palette screen (only
// destinations).
constexpr Routine kOneSource[5][6] = {
    {kBit, kByte, kNone, kByte, kNone, kByte},
    {kNone, kByte, kNone, kByte, kNone, kByte},
    {kNone, kNone, kNone, kNone, kNone, kNone},
    {kNone, kPalette, kNone, kByte, kNone, kPalette},
    {kNone, kPalette, kNone, kPlane, kPlane, kPalette},
};

int kind(const ORD& o, bool dst)
{
    switch (o.esize & 3) {
    case 0: return 0;
    case 2: return 2;
    case 3: return 3;
    default:
        if (o.nplanes >= 2)
            return 4;
        return dst && (o.flags & ORD_PALETTE) == ORD_PALETTE ? 5 : 1;
    }
}

Routine route(const PANIC& p, const DPANIC* pd)
{
    const int s = kind(*p.src, false), d = kind(*p.dst, true);
    if (pd)
        return s == 0 && d == 0 && pd->src2 && kind(*pd->src2, false) == 0 ? kPattern : kNone;
    // Plane copy and palette reduction read three planes.
    if (s == 4 && p.src->nplanes < 3)
        return kNone;
    return kOneSource[s][d];
}

struct DriverState {
    int16_t state = -1;  // -1 not probed, 0 none, 1 present
    const NVSD_ENTRY* entry = nullptr;
    bool active = false;
    void* base = nullptr;
};

DriverState& driver()
{
    static DriverState d;
    return d;
}

uint8_t* base_of(const ORD& o) { return static_cast<uint8_t*>(o.pbase); }
uint8_t mode03(int16_t m) { return static_cast<uint8_t>(m == 0 ? RAS_WM_REPLACE : m & 15); }
bool inverted(const ORD& o) { return (o.flags & ORD_INVERTED) != 0; }
const uint8_t* identity() { return static_cast<const uint8_t*>(ras_lintt()->pbase); }

// The clip of the kernels: the caller's clip inside the destination area.
bool kernel_clip(const PANIC& p, CLR* c)
{
    *c = *p.clip;
    return vxk_store::meet(*p.darea, c);
}

void bit_copy(const PANIC& p, const CLR& c)
{
    const ORD &s = *p.src, &d = *p.dst;
    PB_BB b{};
    b.smba = base_of(s);
    b.sox = s.poff ? s.poff : 2;
    b.soy = static_cast<int32_t>(s.swidth);
    b.spn = s.nplanes;
    b.spo = s.nplanes > 1 ? s.ioff : 0;
    b.dmba = base_of(d);
    b.dox = d.poff ? d.poff : 2;
    b.doy = static_cast<int32_t>(d.swidth);
    b.dpn = d.nplanes;
    b.dpo = d.ioff;
    b.si = *p.sarea;
    b.di = *p.darea;
    b.clip = c;
    b.wrmode = mode03(p.dstwm);
    b.flags = static_cast<uint8_t>(p.flags & 7);
    Pbb_c_st(&b);
}

void byte_copy(const PANIC& p, const CLR& c)
{
    const ORD &s = *p.src, &d = *p.dst;
    const int se = s.esize & 3;
    // Every field set one by one: a block zeroed first cost more than many a glyph's copy.
    PB_BLIT b;
    b.smbx = b.smby = b.dmbx = b.dmby = 0;
    b.smba = base_of(s);
    b.soy = static_cast<int32_t>(s.swidth);
    b.dmba = base_of(d);
    b.doy = static_cast<int32_t>(d.swidth);
    b.si = *p.sarea;
    b.di = *p.darea;
    b.clip = c;
    b.ptlt = p.ptlt;
    b.flags1 = se == 1 ? 1 : 0;
    b.wrmode = mode03(p.dstwm);
    b.flags2 = static_cast<uint8_t>(p.flags & 7);
    if ((d.esize & 3) == 1) {
        if (!b.ptlt)
            b.ptlt = ras_tt(se, 1, 0, 0)->pbase;
        PBB_c_st(&b);
    } else if (se == 3) {
        PLL_c_st(&b);
    } else {
        // A 1-bit source shows its paper as the destination's paper.
        if (!b.ptlt)
            b.ptlt = ras_tt(se, 3, se == 0 && inverted(s) != inverted(d), 0)->pbase;
        PBL_c_st(&b);
    }
}

void plane_copy(const PANIC& p, const CLR& c)
{
    const ORD &s = *p.src, &d = *p.dst;
    const bool longs = (d.esize & 3) == 3;
    PB_MB b{};
    b.smba1 = base_of(s);
    b.smba2 = b.smba1 + s.ioff;
    b.smba3 = b.smba1 + 2 * int64_t{s.ioff};
    b.sox = s.poff ? s.poff : 1;
    b.soy = static_cast<int32_t>(s.swidth);
    b.dmba = base_of(d);
    b.dox = longs ? 4 : (d.poff ? d.poff : 1);
    b.doy = static_cast<int32_t>(d.swidth);
    b.si = *p.sarea;
    b.di = *p.darea;
    b.clip = c;
    const auto* given = static_cast<const uint8_t* const*>(p.ptlt);
    for (int i = 0; i < 3; ++i)
        b.ptlt[i] = given && given[i] ? given[i] : identity();
    b.flags1 = longs ? 1 : 0;
    b.dpn = d.nplanes;
    b.dpo = d.ioff;
    PMM_c_st(&b);
}

void palette_reduction(const PANIC& p, const CLR& c)
{
    const ORD &s = *p.src, &d = *p.dst;
    CLR clip = c;
    MAP_D sm{};
    PB_DI b{};
    if ((s.esize & 3) == 3) {
        sm = {base_of(s) + 1, 0, 0, 4, static_cast<int32_t>(s.swidth)};  // the red byte
        b.mso1 = 1;
        b.mso2 = 2;
    } else {
        sm = {base_of(s), 0, 0, s.poff ? s.poff : 1, static_cast<int32_t>(s.swidth)};
        b.mso1 = s.ioff;
        b.mso2 = 2 * s.ioff;
    }
    MAP_D dm{base_of(d), 0, 0, 1, static_cast<int32_t>(d.swidth)};
    b.src = &sm;
    b.dst = &dm;
    b.sarea = p.sarea;
    b.darea = p.darea;
    b.clip = &clip;
    b.ptlt = p.ptlt ? static_cast<const uint8_t*>(p.ptlt) : identity();
    b.wrmode = static_cast<uint8_t>(p.dstwm & 15);
    b.flags = static_cast<uint8_t>(p.flags & 7);
    PLB_c_st(&b);
}

int32_t wrapped(int64_t v, int32_t n) { return static_cast<int32_t>(((v % n) + n) % n); }

void pattern_copy(const PANIC& p, const DPANIC& pd, const CLR& c0)
{
    const ORD &s = *p.src, &pat = *pd.src2, &d = *p.dst;
    // The copy does not scale: only where the source area covers the destination area.
    CLR cover{p.darea->x, p.darea->y, std::min(p.sarea->w, p.darea->w), std::min(p.sarea->h, p.darea->h)};
    CLR c = c0;
    const int64_t pw = int64_t{pat.swidth} * 8;
    if (!mca_inter(&cover, &c) || pw <= 0 || pw > INT32_MAX || pat.height == 0 || pat.height > INT32_MAX)
        return;
    PB_3B b{};
    b.s1mba = base_of(s);
    b.s1moy = static_cast<int32_t>(s.swidth);
    b.s2mba = base_of(pat);
    b.s2moy = static_cast<int32_t>(pat.swidth);
    b.s2mdx = static_cast<int32_t>(pw);
    b.s2mdy = static_cast<int32_t>(pat.height);
    b.dmba = base_of(d);
    b.dmoy = static_cast<int32_t>(d.swidth);
    b.s1bx = p.sarea->x + (c.x - p.darea->x);
    b.s1by = p.sarea->y + (c.y - p.darea->y);
    b.s2bx = wrapped(int64_t{c.x} - pd.rxoff, b.s2mdx);
    b.s2by = wrapped(int64_t{c.y} - pd.ryoff, b.s2mdy);
    b.dbx = c.x;
    b.dby = c.y;
    b.ddx = static_cast<int32_t>(c.w);
    b.ddy = static_cast<int32_t>(c.h);
    b.s2wm = static_cast<uint8_t>(pd.src2wm);
    P3b_c_st(&b);
}

void run(Routine rt, const PANIC& p, const DPANIC* pd)
{
    CLR c;
    if (!kernel_clip(p, &c))
        return;
    switch (rt) {
    case kBit: bit_copy(p, c); break;
    case kByte: byte_copy(p, c); break;
    case kPlane: plane_copy(p, c); break;
    case kPalette: palette_reduction(p, c); break;
    case kPattern: pattern_copy(p, *pd, c); break;
    case kNone: break;
    }
}

// The buffers of one call, locked in order and unlocked in reverse.
class Locks {
public:
    int32_t lock(ORD* o)
    {
        if (!o || !o->bufh)
            return 0;
        uint32_t size = 0;
        const int32_t r = emm_write(o->bufh, &o->pbase, &size);
        if (r >= 0)
            held_[n_++] = o->bufh;
        return r;
    }
    ~Locks()
    {
        while (n_ > 0)
            emm_ewrite(held_[--n_]);
    }

private:
    int32_t held_[3] = {};
    int n_ = 0;
};

// Fills a buffer with the raster's paper value.
void fill_paper(const ORD& o, uint32_t size)
{
    const auto v = static_cast<uint32_t>(ras_back(&o));
    if ((o.esize & 3) == 3) {
        for (uint32_t i = 0; i + 4 <= size; i += 4)
            std::memcpy(base_of(o) + i, &v, 4);
    } else {
        std::memset(o.pbase, static_cast<uint8_t>(v), size);
    }
}

// A 1-bit source in memory into a plain 8- or 32-bit raster in memory (a glyph, mostly): the byte
// kernel at once, without the locks, tables and device work the other copies may need. False:
// not such a copy.
bool plain_mask(const PANIC& p)
{
    const ORD &s = *p.src, &d = *p.dst;
    if (!vxk_blit::fast_paths || (s.esize & 3) != 0 || s.bufh || d.bufh || !s.pbase || !d.pbase ||
        driver().active)
        return false;
    const int dk = kind(d, true);
    if (dk != 1 && dk != 3 && dk != 5)
        return false;
    run(kByte, p, nullptr);
    return true;
}

}  // namespace

int32_t ras_panic(PANIC* pp, DPANIC* pd, void*)
{
    if (!pd) {
        try {
            if (plain_mask(*pp))
                return 0;
        } catch (const std::bad_alloc&) {
            return EMM_ENOMEM;
        }
    }
    const Routine rt = route(*pp, pd);
    if (rt == kNone)
        return RAS_ENOROUTINE;
    Locks locks;
    int32_t r = locks.lock(pp->src);
    if (r >= 0)
        r = locks.lock(pp->dst);
    if (r >= 0 && pd)
        r = locks.lock(pd->src2);
    if (r < 0)
        return r;
    DriverState& drv = driver();
    const bool device = drv.active && pp->dst->_sys.hdc;
    if (!pp->src->pbase || (!device && !pp->dst->pbase) || (pd && !pd->src2->pbase))
        return kBadArgument;

    // A palette reduction takes the destination's own table when the caller gives none.
    int32_t htab = 0;
    void* const given = pp->ptlt;
    if (rt == kPalette && !given && pp->dst->htlt) {
        uint32_t size = 0;
        if ((r = emm_read(pp->dst->htlt, &pp->ptlt, &size)) < 0)
            return r;
        htab = pp->dst->htlt;
    }

    // A device destination: the copy draws into a buffer covering clip and destination area, which
    // then goes to the driver with the caller's write mode.
    const int16_t wm = pp->dstwm;
    const CLR darea = *pp->darea, clip = *pp->clip;
    const ORD dst = *pp->dst;
    CLR sent{0, 0, 0, 0};
    int32_t htemp = 0;
    if (device) {
        sent = clip;
        if (!mca_inter(&darea, &sent)) {
            if (htab)
                emm_eread(htab);
            pp->ptlt = given;
            return 0;
        }
        ORD& t = *pp->dst;
        t.bufh = 0;
        t.nplanes = std::max<uint8_t>(t.nplanes, 1);
        t.width = sent.w;
        t.height = sent.h;
        ord_swidth(&t);
        t.width = sent.w;
        void* a = nullptr;
        const uint32_t size = ord_memsize(&t);
        if ((r = emm_alloc(size, 0, &htemp, &a)) >= 0) {
            t.pbase = a;
            if (rt == kPlane || rt == kPattern)
                fill_paper(t, size);
            pp->dstwm = RAS_WM_REPLACE;
            pp->darea->x -= sent.x;
            pp->darea->y -= sent.y;
            *pp->clip = {0, 0, sent.w, sent.h};
        }
    }
    // A source on the screen is fetched from the device first.
    if (r >= 0 && drv.active && drv.base && pp->src->pbase == drv.base && drv.entry->from_blit) {
        CLR from = *pp->clip;
        const CLR whole{0, 0, pp->src->width, pp->src->height};
        if (mca_inter(&whole, &from)) {
            NVSD_BLIT b{0, RAS_WM_REPLACE, from.x, from.y, from.w, from.h, pp->src};
            drv.entry->from_blit(&b);
        }
    }
    if (r >= 0) {
        try {
            run(rt, *pp, pd);
        } catch (const std::bad_alloc&) {
            r = EMM_ENOMEM;
        }
    }

    if (htab)
        emm_eread(htab);
    pp->ptlt = given;
    if (device) {
        pp->dstwm = wm;
        *pp->darea = darea;
        *pp->clip = clip;
        if (htemp) {
            if (r >= 0 && drv.entry->to_blit) {
                NVSD_BLIT b{0, wm, sent.x, sent.y, sent.w, sent.h, pp->dst};
                drv.entry->to_blit(&b);
            }
            emm_ewrite(htemp);
            emm_rel(htemp);
        }
        *pp->dst = dst;
    }
    return r < 0 ? r : 0;
}

void ras_scrdrv()
{
    DriverState& d = driver();
    if (d.state == 0)
        return;
    if (d.state < 0) {
        d.entry = ras_nvsd();
        d.state = d.entry ? 1 : 0;
        if (!d.entry)
            return;
    }
    d.active = d.entry->active && d.entry->active();
    if (!d.active)
        return;
    d.base = d.entry->getbase ? d.entry->getbase() : nullptr;
    if (ORD* s = ord_std())
        s->pbase = d.base;
}

int16_t ras_extern() { return driver().active ? 1 : 0; }
