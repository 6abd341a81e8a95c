// Characters into the system's own rasters: 1-bit glyph bitmaps cached per font, pixel size,
// outline width and matrix, painted through the fill rasters of the text colour.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "output/charout.h"
#include "output/fills.h"
#include "store/access.h"
#include "vxk/cache.h"
#include "vxk/font.h"
#include "vxk/keycode.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxk/vector.h"

namespace {

using vxk_store::Block;
using vxk_store::stored;

constexpr int32_t kNoMemory = EMM_ENOMEM;
// A ring stopped by the user, until pgo_chout hands it up as 340.
constexpr int32_t kRingAborted = -800;
constexpr int16_t kWaitForm = 23;
constexpr uint8_t kCharList = 128;

// The bitmap of the entry being painted or built, its clip and the object of the outline route.
ORD c_ord{};
CLR c_clr{};
GOP c_gop{};
PSPEC c_spec{};

// The paint command of the current colour: a program, kDirect for the direct blits below, or
// kInvalid.
constexpr uint8_t kInvalid = 255;
constexpr uint8_t kDirect = 254;
FRAS ras[3]{};
int nras = 0;
FMAP* pmap[LOUT_NMAPS]{};
uint8_t cmd[512] = {kInvalid};
int16_t simple_nblt = 0;
int16_t seq_simple[3], idx_simple[3], wrm_simple[3], pmd_simple[3];

// The stages of paint programs and their operands (as vector output's).
constexpr uint8_t ST_BLIT = 0;
constexpr uint8_t ST_PATTERN = 1;
const uint8_t kBlitOps[] = {OUTP_BUF, OUTP_BUF, OUTP_PAR, OUTP_IMM, OUTP_IMM, OUTP_END};
const uint8_t kPattOps[] = {OUTP_BUF, OUTP_PAR, OUTP_BUF, OUTP_IMM, OUTP_END};
const OFD kStages[2] = {{lout_c_blit, kBlitOps}, {lout_c_dblit, kPattOps}};
constexpr uint8_t kMask = 0;
constexpr uint8_t kMask2 = 1;
constexpr uint8_t kWide = 2;
constexpr uint8_t kNoMap = 0xFF;

// An entry's head: offset of the bitmap from the cell's corner, its size and bytes a row.
struct Head {
    int32_t x, y, w, h, row;
};

// The head of an entry, checked against the entry's size.
int32_t read_head(const Block& e, Head* ph)
{
    if (!e.has(0, CHR_ENTRYHEAD))
        return EMM_ERANGE;
    std::memcpy(ph, e.p() + CHR_CACHEHEAD, sizeof *ph);
    if (ph->w < 0 || ph->h < 0 || ph->row < 0 || uint64_t(ph->w) > uint64_t(ph->row) * 8 ||
        !e.has(CHR_ENTRYHEAD, uint64_t(ph->row) * uint64_t(ph->h)))
        return EMM_ERANGE;
    return 0;
}

// A 1-bit raster over an entry's bitmap.
ORD bitmap_ord(uint8_t* bits, const Head& h)
{
    ORD o{};
    o.pbase = bits;
    o.swidth = static_cast<uint32_t>(h.row);
    o.width = static_cast<uint32_t>(h.w);
    o.height = static_cast<uint32_t>(h.h);
    o.nplanes = 1;
    o.docplane = -1;
    o.flags = ORD_INVERTED;
    o.ioff = 2;
    o.poff = 2;
    return o;
}

struct Prog {
    uint8_t* b;
    uint32_t n = 0;
    bool ok = true;
    void put(std::initializer_list<int> v)
    {
        for (int c : v) {
            if (n >= sizeof cmd - 1) {
                ok = false;
                return;
            }
            b[n++] = static_cast<uint8_t>(c);
        }
    }
};

// ---- the paint command ----

int32_t chr_cmd(ORD* pord, const RDEF* prdef, int16_t wrmode, int32_t xoff)
{
    const bool multi = pord->esize == 0 && pord->nplanes > 1;
    const bool palette = pord->esize == 1 && (pord->flags & ORD_PALETTE) == ORD_PALETTE;
    int32_t r = 0;
    for (int pl = 0; pl < (multi ? 3 : 1) && r >= 0; ++pl)
        if ((r = ras_get(pord, *prdef, static_cast<int16_t>(multi ? pl : pord->docplane), xoff, &ras[pl])) >= 0)
            ++nras;
    if (r < 0) {
        cinvalid();
        return r;
    }
    lout_maparray(pord, ras, pmap);
    cmd[0] = kDirect;
    simple_nblt = 0;
    if (!ras[0].fore.valid && !ras[0].back.valid)
        return 0;

    // A glyph never overwrites the pixels around it.
    const int cwm = wrmode == RAS_WM_REPLACE ? RAS_WM_OR : wrmode;
    const int clearwm = lout_clearwm(*pord);
    const bool replace = wrmode == RAS_WM_REPLACE;
    int16_t n = 0, seq[3], pmd[3], idx[3];
    lout_ttplanes(pord, &ras[0].fore, &ras[multi ? 1 : 0].fore, &ras[multi ? 2 : 0].fore, &n, seq, pmd, idx);
    const bool pattern = ras[0].patt.valid != 0;

    bool direct = !pattern;
    for (int k = 0; k < n && direct; ++k) {
        const FMAP* fm = pmap[seq[k]];
        direct = fm->intens == 255 || (fm->solid >= 0 && !(palette && fm->solid != 2));
    }
    if (direct) {
        for (int k = 0; k < n; ++k) {
            const bool ink = pmap[seq[k]]->intens != 255;
            if (!ink && !replace)
                continue;
            seq_simple[simple_nblt] = seq[k];
            idx_simple[simple_nblt] = ink ? seq[k] : kNoMap;
            wrm_simple[simple_nblt] = static_cast<int16_t>(ink ? cwm : clearwm);
            pmd_simple[simple_nblt] = pmd[k];
            ++simple_nblt;
        }
        return 0;
    }

    Prog p{cmd};
    p.put({palette ? 3 : 2, OUTP_DSTSIZE | 0, 1, OUTP_DSTSIZE | 0, 1});
    if (palette)
        p.put({OUTP_DSTSIZE | 3, 1});
    // Paints mask buffer src through map: a tile further masks it.
    auto paint = [&](uint8_t src, int map, int16_t plmask) {
        const FMAP* m = pmap[map];
        if (!m->valid || m->intens == 255)
            return;
        if (m->solid < 0) {
            p.put({ST_PATTERN, src, map, kMask2, 0});
            src = kMask2;
        }
        if (palette && m->solid != 2) {
            p.put({ST_BLIT, src, kWide, map, RAS_WM_REPLACE, 0});
            p.put({ST_BLIT, kWide, OUTP_DST, kNoMap, cwm, 0});
        } else {
            p.put({ST_BLIT, src, OUTP_DST, map, cwm, plmask});
        }
    };
    if (replace && !(pattern && ras[0].fore.valid && ras[0].back.valid))
        p.put({ST_BLIT, OUTP_SRC, OUTP_DST, kNoMap, clearwm, 0});
    for (int k = 0; k < n; ++k) {
        if (!pattern) {
            paint(OUTP_SRC, seq[k], pmd[k]);
            continue;
        }
        // Two colours: the foreground where the pattern is set, the background where it is not.
        p.put({ST_PATTERN, OUTP_SRC, seq[k] + 1, kMask, 0});
        paint(kMask, seq[k], pmd[k]);
        p.put({ST_PATTERN, OUTP_SRC, seq[k] + 1, kMask, 4});
        paint(kMask, seq[k] + 2, pmd[k]);
    }
    p.put({OUTP_END});
    if (!p.ok) {
        cinvalid();
        return -25;
    }
    return 0;
}

// ---- the caches ----

// The font's cache list for the target's kind, made and linked under the font when missing.
int32_t font_clist(CHOPB* pp)
{
    CHRUN& s = pp->i;
    if (s.hfcl)
        return 0;
    FNT f{};
    int32_t r = emm_get(pp->gop.hdat, 0, sizeof f, &f);
    if (r < 0)
        return r;
    s.nchr = f.nchr;
    s.cioff = f.firstchr;
    const bool device = pp->gop.pord->flags & ORD_DEVICE;
    int32_t h = device ? f.pcache : f.scache;
    if (!h) {
        if ((r = dsm_ocreate(RK_OCL, device ? 2 : 1, &h)) < 0)
            return r;
        if ((r = dsm_link(h, pp->gop.hdat)) < 0) {
            emm_rel(h);
            return r;
        }
    }
    s.hfcl = h;
    return 0;
}

uint32_t to_px(uint32_t v, int16_t mtyp, uint32_t res)
{
    return mtyp < 0 ? v : mca_mu(v, mtyp, MEA_PIXEL, 0, res);
}

// Glyphs whose box in the target is larger than this many pixels either way are not cached: such
// a bitmap would be rendered whole and walked pixel by pixel however little of it is seen, where
// the outline is filled only where the target is drawn.
constexpr int64_t kMaxCachedGlyph = 1024;

bool too_large_to_cache(const GOP& g)
{
    // Asked for every glyph of a run that keeps its size and matrix: the last answer serves again.
    struct Asked {
        uint32_t w, h, dpix, dpiy;
        int16_t mtyp;
        int32_t tm[4];
        bool large;
    };
    static Asked last{0, 0, 0, 0, -2, {}, false};
    if (last.w == g.fr.w && last.h == g.fr.h && last.mtyp == g.mtypwh && last.dpix == g.pord->dpix &&
        last.dpiy == g.pord->dpiy && std::memcmp(last.tm, g.tm, sizeof last.tm) == 0)
        return last.large;
    last = {g.fr.w, g.fr.h, g.pord->dpix, g.pord->dpiy, g.mtypwh, {g.tm[0], g.tm[1], g.tm[2], g.tm[3]}, false};
    const int64_t w = to_px(g.fr.w, g.mtypwh, g.pord->dpix), h = to_px(g.fr.h, g.mtypwh, g.pord->dpiy);
    // The cell's corners through the matrix: a turned or slanted glyph takes more room.
    const int64_t x = (std::abs(int64_t{g.tm[0]}) * w + std::abs(int64_t{g.tm[1]}) * h) >> 16;
    const int64_t y = (std::abs(int64_t{g.tm[2]}) * w + std::abs(int64_t{g.tm[3]}) * h) >> 16;
    last.large = std::max(x, y) > kMaxCachedGlyph;
    return last.large;
}

// The character list of the current key (ring lists: of the outline width), found or made.
int32_t char_clist(CHOPB* pp, bool ring)
{
    CHRUN& s = pp->i;
    int32_t& hl = ring ? s.hoccl : s.hccl;
    if (hl)
        return 0;
    const GOP& g = pp->gop;
    C_FNT key{};
    key.width = to_px(g.fr.w, g.mtypwh, g.pord->dpix);
    key.height = to_px(g.fr.h, g.mtypwh, g.pord->dpiy);
    key.xoutw = key.youtw = -1;
    if (ring) {
        key.xoutw = std::max<int32_t>(1, static_cast<int32_t>(mca_mu(g.lwidth, MEA_BASE, MEA_PIXEL, 0, g.pord->dpix)));
        key.youtw = std::max<int32_t>(1, static_cast<int32_t>(mca_mu(g.lwidth, MEA_BASE, MEA_PIXEL, 0, g.pord->dpiy)));
    }
    std::memcpy(key.tm, g.tm, sizeof key.tm);
    int32_t h = 0;
    int32_t r = cma_find(s.hfcl, CMA_BYKEY, &key, &h, nullptr);
    if (r == DSM_ENOTFOUND) {
        if ((r = dsm_ocreate(RK_OCL, kCharList, &h)) < 0)
            return r;
        {
            Block b;
            const uint64_t size = sizeof(OCL) + 4 * uint64_t(std::max(s.nchr, 0));
            if ((r = b.open(h, true)) >= 0 && (r = b.resize(static_cast<uint32_t>(size))) >= 0) {
                std::memset(b.p() + sizeof(OCL), 0, size - sizeof(OCL));
                OCL* l = b.as<OCL>();
                l->nentry = static_cast<uint32_t>(std::max(s.nchr, 0));
                l->noc = 0;
                l->hd.sstat |= 0xC0;
            }
        }
        if (r >= 0)
            r = cma_alloc(s.hfcl, &key, h, nullptr);
        if (r < 0) {
            dsm_odelete(h);
            return r;
        }
    } else if (r < 0) {
        return r;
    }
    hl = h;
    s.cc = key;
    return 0;
}

// Slot chr of a character list: its handle into *ph.
int32_t list_slot(int32_t hlist, int16_t chr, int32_t* ph)
{
    Block b;
    int32_t r = b.open(hlist, false);
    if (r < 0)
        return r;
    if (!b.has(0, sizeof(OCL)) || uint32_t(chr) >= b.as<OCL>()->nentry || !b.has(sizeof(OCL), 4 * (uint64_t(chr) + 1)))
        return EMM_ERANGE;
    *ph = b.i32(sizeof(OCL) + 4 * uint32_t(chr));
    return 0;
}

int32_t put_slot(int32_t hlist, int16_t chr, int32_t h)
{
    Block b;
    int32_t r = b.open(hlist, true);
    if (r < 0)
        return r;
    if (!b.has(sizeof(OCL), 4 * (uint64_t(chr) + 1)))
        return EMM_ERANGE;
    b.set_i32(sizeof(OCL) + 4 * uint32_t(chr), h > 0 ? stored(h) : h);
    b.as<OCL>()->noc += 1;
    return 0;
}

// A cached slot in use: protected for the painting ahead.
int32_t take_slot(int32_t h, int32_t* phc)
{
    *phc = h;
    return h > 0 ? cma_protect(h) : 0;
}

// The glyph bitmap of pp->chr: from the character list (its use begun), or rendered into it (in
// use as it is made). Given later, the use of an entry found is left to begin where it is
// painted, and *later says so.
int32_t char_cache(CHOPB* pp, int32_t* phc, bool* later = nullptr)
{
    int32_t h = 0;
    int32_t r = list_slot(pp->i.hccl, pp->chr, &h);
    if (r >= 0 && h != 0 && later) {
        *later = h > 0;
        *phc = h;
        return 0;
    }
    if (r < 0 || h != 0)
        return r < 0 ? r : take_slot(h, phc);
    if ((r = win_cache(pp, pp->i.hccl, &h)) < 0)
        return r;
    if ((r = put_slot(pp->i.hccl, pp->chr, h)) < 0) {
        if (h > 0)
            dsm_odelete(h);
        return r;
    }
    *phc = h;
    return 0;
}

void quad_blit(PANIC* pan, int32_t xr, int32_t yr, int32_t x, int32_t y)
{
    const int32_t at[4][2] = {{xr + x, yr + y}, {xr - x, yr + y}, {xr - x, yr - y}, {xr + x, yr - y}};
    for (const auto& a : at) {
        pan->darea->x = a[0];
        pan->darea->y = a[1];
        ras_panic(pan, nullptr, nullptr);
    }
}

// Stamps the glyph along a quarter ellipse of radii xr, yr, mirrored into all four quarters.
int32_t ell_blit_run(PANIC* pan, int32_t xr, int32_t yr, bool abortable)
{
    const double a = xr, b = yr;
    const double t1 = a * a, t2 = 2 * t1, t3 = 4 * t1, t4 = b * b, t5 = 2 * t4, t6 = 4 * t4, t7 = 2 * a * t4;
    double t8 = 4 * a * t4, t9 = 0;
    int32_t x = static_cast<int32_t>(a + 0.5), y = 0;
    double d1 = t2 - t7 + t4 / 2, d2 = t1 / 2 - t8 + t5;
    while (d2 < 0) {
        if (abortable && pgo_abort())
            return kRingAborted;
        quad_blit(pan, xr, yr, x, y);
        y += 1;
        t9 += t3;
        if (d1 < 0) {
            d1 += t2 + t9;
            d2 += t9;
        } else {
            x -= 1;
            t8 -= t6;
            d1 += t2 + t9 - t8;
            d2 += t5 + t9 - t8;
        }
    }
    while (x >= 0) {
        if (abortable && pgo_abort())
            return kRingAborted;
        quad_blit(pan, xr, yr, x, y);
        x -= 1;
        t8 -= t6;
        if (d2 < 0) {
            y += 1;
            t9 += t3;
            d2 += t9 + t5 - t8;
        } else {
            d2 += t5 - t8;
        }
    }
    return 0;
}

int32_t ell_blit(PANIC* pan, int32_t xr, int32_t yr, bool abortable)
{
    // Large glyphs take a while: the wait form shows meanwhile and the form before it comes back.
    const bool slow = pan->src->width > 100 || pan->src->height > 100;
    const int16_t kept = usi_mcur();
    if (slow) {
        usi_mset(kWaitForm);
        usi_mshow(0);
    }
    const int32_t r = ell_blit_run(pan, xr, yr, abortable);
    if (slow)
        usi_mset(kept >= 0 ? kept : 0);
    return r;
}

// The outline ring of glyph entry hac for the ring list hclst, found or made.
int32_t outln_cache(CHOPB* pp, int32_t hclst, int32_t* phcache, int32_t hac)
{
    int32_t h = 0;
    int32_t r = list_slot(hclst, pp->chr, &h);
    if (r < 0 || h != 0)
        return r < 0 ? r : take_slot(h, phcache);
    const int32_t xr = pp->i.cc.xoutw, yr = pp->i.cc.youtw;
    Block g;
    Head gh{};
    if ((r = g.open(hac, false)) < 0 || (r = read_head(g, &gh)) < 0)
        return r;
    Head rh{gh.x - xr, gh.y - yr, gh.w + 2 * xr, gh.h + 2 * yr, 0};
    rh.row = ((rh.w + 15) / 8) & ~1;
    if ((r = dsm_ocreate(RK_OCA, 3, &h)) < 0)
        return r;
    {
        Block e;
        if ((r = e.open(h, true)) >= 0 &&
            (r = e.resize(static_cast<uint32_t>(CHR_ENTRYHEAD + uint64_t(rh.row) * uint64_t(rh.h)))) >= 0) {
            std::memcpy(e.p() + CHR_CACHEHEAD, &rh, sizeof rh);
            std::memset(e.p() + CHR_ENTRYHEAD, 0, e.size() - CHR_ENTRYHEAD);
            cma_timer(e.as<OCA>(), 0);
            ORD src = bitmap_ord(g.p() + CHR_ENTRYHEAD, gh);
            ORD dst = bitmap_ord(e.p() + CHR_ENTRYHEAD, rh);
            CLR clip{0, 0, static_cast<uint32_t>(rh.w), static_cast<uint32_t>(rh.h)};
            CLR sa{0, 0, static_cast<uint32_t>(gh.w), static_cast<uint32_t>(gh.h)};
            CLR da = sa;
            PANIC pan{&src, &dst, &clip, &sa, &da, RAS_WM_OR, 0, nullptr};
            r = ell_blit(&pan, xr, yr, pp->flags & CHO_ABORTABLE);
            if (r >= 0) {
                // The glyph itself goes: what stays is the ring round it.
                da.x = xr;
                da.y = yr;
                pan.dstwm = 4;
                r = ras_panic(&pan, nullptr, nullptr);
            }
            cma_timer(e.as<OCA>(), 1);
            if (r >= 0) {
                const int32_t own = stored(hclst);
                std::memcpy(&e.gsh()->own, &own, 4);
            }
        }
    }
    if (r >= 0)
        r = put_slot(hclst, pp->chr, h);
    if (r < 0) {
        emm_rel(h);
        return r;
    }
    *phcache = h;
    return 0;
}

// Ends the use that char_cache or outln_cache began.
int32_t release_use(int32_t hcache) { return cma_unprotect_at(hcache, static_cast<int32_t>(nkc_timer())); }

// Paints the open entry e (the ring with oflag) in the colour of its kind.
int32_t paint_char(const Block& e, CHOPB* pp, bool oflag)
{
    GOP& g = pp->gop;
    int16_t wm = g.wrmode;
    const bool clear_ring = oflag && (pp->flags & CHO_CLEAROUTLINE);
    if (clear_ring) {
        if (g.pord->flags & ORD_SILHOUETTE)
            return 0;
        wm = RAS_WM_OR;
    }
    Head h{};
    int32_t r = read_head(e, &h);
    if (r < 0)
        return r;
    if (cmd[0] == kInvalid && (r = chr_cmd(g.pord, oflag ? &g.lrdef : &g.ardef, wm, g.rxoff)) < 0)
        return r;
    if (!nras || h.w == 0 || h.h == 0)
        return 0;
    c_ord = bitmap_ord(e.p() + CHR_ENTRYHEAD, h);
    CLR sa{0, 0, static_cast<uint32_t>(h.w), static_cast<uint32_t>(h.h)};
    CLR da{static_cast<int32_t>(int64_t{h.x} + g.fr.x), static_cast<int32_t>(int64_t{h.y} + g.fr.y), sa.w, sa.h};
    CLR clip = g.pclr ? *g.pclr : CLR{0, 0, g.pord->width, g.pord->height};
    if (cmd[0] == kDirect) {
        for (int k = 0; k < simple_nblt && r >= 0; ++k) {
            const int16_t i = idx_simple[k];
            PANIC p{&c_ord, g.pord, &clip, &sa, &da, wrm_simple[k], 0, i == kNoMap ? nullptr : pmap[i]->ptlt};
            r = lout_paint(&p, pmd_simple[k]);
        }
    } else {
        CLR meet = clip;
        if (mca_inter(&da, &meet)) {
            OOPB o{};
            o.pcmd = cmd;
            o.pofd = kStages;
            o.posrc = &c_ord;
            o.podst = g.pord;
            o.pblk = reinterpret_cast<void**>(pmap);
            o.src_w = sa.w;
            o.src_h = sa.h;
            o.sarea = sa;
            o.darea = da;
            o.clip = clip;
            o.rxoff = g.rxoff;
            o.ryoff = g.ryoff;
            o.wrmode = wm;
            r = out_obj(&o);
        }
    }
    c_ord.pbase = nullptr;
    return r;
}

// The time a glyph's use ends with: read at a run's first glyph and at every 64th, not for each
// (reading the clock cost more than copying many a glyph). It counts 5 ms ticks, so it stays the
// time of the painting.
uint32_t run_glyphs = 0;
int32_t run_time = 0;
int32_t use_time()
{
    if (run_glyphs++ % 64 == 0)
        run_time = static_cast<int32_t>(nkc_timer());
    return run_time;
}

// Paints entry hcache and ends its use (begun here too with begin), all in one opening of the
// entry: a glyph is painted so often that each lock of it counts.
int32_t blit_char(int32_t hcache, CHOPB* pp, bool oflag, bool begin = false)
{
    Block e;
    int32_t r = e.open(hcache, true);
    if (r < 0)
        return r;
    if (begin)
        cma_protect_open(e.p(), e.size());
    r = paint_char(e, pp, oflag);
    const int32_t u = cma_unprotect_open(e.p(), e.size(), use_time());
    return r < 0 ? r : u;
}

// The character as a vector object from its outline.
int32_t outline_chout(CHOPB* pp)
{
    GOP g = pp->gop;
    int32_t hv = 0;
    int32_t r = fnt_glyph(g.hdat, static_cast<int16_t>(pp->chr + 32), &hv);
    if (r == FNT_ENOOUTLINE)
        return 0;
    if (r < 0)
        return r;
    g.hdat = hv;
    g.soff = 0;
    g.pdat = nullptr;
    r = pol_draw(&g);
    if (emm_rel(hv) < 0 && r >= 0)
        r = EMM_ECLEANUP;
    return r;
}

}  // namespace

void cinvalid()
{
    cmd[0] = kInvalid;
    for (int i = 0; i < nras; ++i)
        ras_rel(&ras[i]);
    nras = 0;
    simple_nblt = 0;
}

void pgo_chinit()
{
    c_ord = ORD{};
    c_ord.nplanes = 1;
    c_ord.docplane = -1;
    c_ord.flags = ORD_INVERTED;
    c_ord.ioff = c_ord.poff = 2;
    c_clr = CLR{};
    c_gop = GOP{};
    c_gop.pord = &c_ord;
    c_gop.pclr = &c_clr;
    c_gop.ardef = RDEF{0, 0, 0, 0, 0};
    c_gop.wrmode = RAS_WM_REPLACE;
    c_gop.mtypxy = -1;
    cinvalid();
    // No run is open at the start: the first glyph painted reads the clock.
    run_glyphs = 0;
    if (ORD* o = ord_std())
        lout_maparray(o, ras, pmap);
}

int32_t pgo_chout(CHOPB* pp)
{
    GOP& g = pp->gop;
    if (g.pord->_sys.hdc)
        return win_chout(pp);
    CHRUN& s = pp->i;
    if (pp->chr < 0) {
        s.hfcl = s.hccl = s.hoccl = 0;
        run_glyphs = 0;
        cinvalid();
        return 0;
    }
    if (!s.hccl)
        s.hoccl = 0;
    int32_t r = font_clist(pp);
    if (r >= 0 && pp->chr >= s.nchr)
        return 0;
    c_spec = PSPEC{1, static_cast<int16_t>(pp->chr + 32), g.hdat, 0};
    g.ppspc = &c_spec;
    const bool ring = g.ldef.ftype <= 1;
    // An outline ring is stamped glyph by glyph round an ellipse of its width: one wider than a
    // cached glyph may be is drawn from the outline as well.
    const bool wide_ring =
        ring && mca_mu(g.lwidth, MEA_BASE, MEA_PIXEL, 0, std::max(g.pord->dpix, g.pord->dpiy)) > kMaxCachedGlyph;
    if (r >= 0 && ((pp->flags & CHO_NOCACHE) || too_large_to_cache(g) || wide_ring))
        r = kNoMemory;
    int32_t hg = 0, hr = 0;
    // Without a ring the glyph's use is begun where it is painted; a ring is made from it first.
    bool later = false;
    if (r >= 0 && (r = char_clist(pp, false)) >= 0)
        r = char_cache(pp, &hg, ring ? nullptr : &later);
    if (r >= 0 && ring && hg > 0 && (r = char_clist(pp, true)) >= 0)
        r = outln_cache(pp, s.hoccl, &hr, hg);
    if (r >= 0 && hg > 0) {
        if (ring) {
            cinvalid();
            r = blit_char(hr, pp, true);
            cinvalid();
        }
        const int32_t u = blit_char(hg, pp, false, later);
        return r < 0 ? r : u;
    }
    // The glyph waits on no painting now: its use ends here.
    if (hg > 0)
        release_use(hg);
    if (r == kNoMemory)
        return outline_chout(pp);
    if (r == kRingAborted)
        return 340;
    return r < 0 ? r : 0;
}
