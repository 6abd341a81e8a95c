// Vector object output: a path in its box, turned by a matrix, becomes an area polygon and a line
// polygon in the kernel's scratch area; each is filled into a raster by an output program whose
// polygon stage rasterises it strip by strip, or drawn on a device context. Flow contours for text
// are captured polygons scanned band by band.

#include <algorithm>
#include <cstring>
#include <vector>

#include "output/blitkern.h"
#include "output/fills.h"
#include "output/outint.h"
#include "output/polygon.h"
#include "output/rasterint.h"
#include "vxwin/gdi.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr int32_t kMaxPixels = 32000;
constexpr uint32_t kHeadRoom = 128;  // the header in front of the polygon in the scratch area
constexpr uint32_t kGap = 256;       // between the polygon buffer and the generators' memory
constexpr uint32_t kFlowResult = 8188;

int32_t llout_id = 0;
ORD* llout_ord = nullptr;
int32_t h_flow = 0;
uint32_t g_sizedfor = 0;  // the scratch size the buffer sizes were computed for

// The polygon stage's block: the object, its header, the polygon to start each pass from, and
// the fill whose tile the polygon takes.
struct c_out_par {
    GOP* pgop;
    PHD* phd;
    const uint8_t* psave;
    uint32_t size;
    const FMAP* fill;
    bool longs = false;  // fill's set value straight into a 32-bit destination
};

int32_t c_out(OFPB* pp);

const uint8_t kBlitOps[] = {OUTP_BUF, OUTP_BUF, OUTP_PAR, OUTP_IMM, OUTP_IMM, OUTP_END};
const uint8_t kPattOps[] = {OUTP_BUF, OUTP_PAR, OUTP_BUF, OUTP_IMM, OUTP_END};
const uint8_t kCoutOps[] = {OUTP_BUF, OUTP_PAR, OUTP_END};

constexpr uint8_t ST_BLIT = 0;
constexpr uint8_t ST_PATTERN = 1;
constexpr uint8_t ST_COUT = 2;

uint8_t* scratch() { return static_cast<uint8_t*>(G_pscrmem); }
uint8_t* scratch_data() { return scratch() + kHeadRoom; }
uint8_t* scratch_tmp() { return scratch_data() + lbuf_size + kGap; }

// The buffer sizes follow the scratch area: computed again only when it changed.
bool sizes_ready()
{
    if (!G_pscrmem || G_sscrmem < 2048)
        return false;
    if (g_sizedfor != G_sscrmem) {
        lbuf_size = tbuf_size = ((G_sscrmem - 100) / 2 & ~3u) - kGap;
        // The header takes more room here than the 100 bytes kept for it: the work memory shrinks.
        const uint64_t used = uint64_t{kHeadRoom} + lbuf_size + kGap;
        tbuf_size = static_cast<uint32_t>(std::min<uint64_t>(tbuf_size, G_sscrmem - used) & ~3u);
        g_sizedfor = G_sscrmem;
    }
    return true;
}

int32_t pixels(int32_t v, int16_t mtype, uint32_t res)
{
    return mtype == -1 ? v : mca_m(v, mtype, MEA_PIXEL, 0, res);
}

int32_t line_width(const GOP* g, uint32_t dpix)
{
    int64_t w = g->mtypwh == -1 ? int64_t{g->lwidth} : int64_t{mca_mu(g->lwidth, g->mtypwh, MEA_PIXEL, 0, dpix)};
    return static_cast<int32_t>(std::clamp<int64_t>(w, 1, kMaxPixels));
}

// The generation in progress: where the header and polygon live and what is locked.
struct Gen {
    GOP* g = nullptr;
    PHD* h = nullptr;
    uint8_t* data = nullptr;
    int32_t hpol = 0;
    bool datlocked = false;
    uint32_t datsize = 0;

    int32_t release(int32_t r)
    {
        auto settle = [&r](int32_t u) {
            if (u < 0)
                r = r < 0 ? EMM_ECLEANUP : u;
        };
        if (datlocked) {
            settle(emm_eread(g->hdat));
            datlocked = false;
        }
        if (hpol) {
            settle(emm_ewrite(hpol));
        }
        return r;
    }
};

void classify(PHD* h, const GOP* g, bool glyph, uint32_t dpix, uint32_t dpiy)
{
    const int32_t* tm = h->tm;
    bool general = false;
    int zeros = 0;
    for (int i = 0; i < 4; ++i) {
        if (tm[i] == 0)
            ++zeros;
        else if (tm[i] != 0x10000 && tm[i] != -0x10000)
            general = true;
    }
    if (zeros != 2)
        general = true;
    h->mirror = 0;
    if (!general) {
        if (tm[0] || tm[3]) {
            if (tm[1] || tm[2])
                general = true;
            else
                h->mirror = static_cast<uint16_t>((tm[0] < 0 ? 2 : 0) | (tm[3] < 0 ? 4 : 0));
        } else {
            h->mirror = static_cast<uint16_t>(1 | (tm[1] < 0 ? 2 : 0) | (tm[2] < 0 ? 4 : 0));
        }
    }
    // A folded transform must reflect about the box centre and keep square pixels.
    if (!general && h->mirror) {
        if (((h->mirror & 3) && g->xoff != 8192) || ((h->mirror & 5) && g->yoff != 8192) || glyph || dpix != dpiy)
            general = true;
    }
    if (general)
        h->mirror = 0;
    h->tflag = general ? 1 : 0;
}

// Sets up the header of a generation: its place, the box in pixels, the transform and its outer
// box. 0, POL_ETOOLARGE, or a memory status (nothing left locked).
int32_t gen_dst(Gen& s, GOP* g, int32_t* phpol)
{
    s.g = g;
    if (!sizes_ready())
        return EMM_ENOMEM;
    ORD* pord = g->pord;
    const uint32_t dpix = pord->dpix ? pord->dpix : 1, dpiy0 = pord->dpiy ? pord->dpiy : 1;
    if (phpol) {
        void* a = nullptr;
        const int32_t r = emm_alloc(kHeadRoom + lbuf_size + kGap, 0, &s.hpol, &a);
        if (r < 0)
            return r;
        *phpol = s.hpol;
        s.h = static_cast<PHD*>(a);
        s.data = static_cast<uint8_t*>(a) + kHeadRoom;
    } else {
        s.h = reinterpret_cast<PHD*>(scratch());
        s.data = scratch_data();
    }
    PHD* h = s.h;
    *h = PHD{};
    std::memcpy(h->tm, g->tm, sizeof h->tm);
    h->ptmp = reinterpret_cast<int16_t*>(scratch_tmp());
    h->lwidth = line_width(g, dpix);
    h->vdsize = -1;
    const bool glyph = (g->flags & GOP_GLYPH) != 0;
    classify(h, g, glyph, dpix, dpiy0);

    if (g->hdat) {
        void* a = nullptr;
        uint32_t size = 0;
        const int32_t r = emm_read(g->hdat, &a, &size);
        if (r < 0)
            return s.release(r);
        s.datlocked = true;
        if (g->soff > size)
            return s.release(OGR_EDAMAGED);
        g->pdat = reinterpret_cast<int16_t*>(static_cast<uint8_t*>(a) + g->soff);
        s.datsize = size - g->soff;
    } else {
        // A path handed as a pointer ends at its end word.
        s.datsize = 0x7FFFFFF0;
    }

    uint32_t dpiy = dpiy0;
    const bool aspect = h->tflag && dpix != dpiy0;
    if (aspect) {
        const int32_t s2[4] = {0x10000, 0, 0, static_cast<int32_t>(std::min<int64_t>(0x10000LL * dpiy0 / dpix, INT32_MAX))};
        ploc_mergetm(s2, h->tm);
        dpiy = dpix;
    }

    // Sizes and the centre, in pixels (at dpix in y too when the aspect went into the matrix).
    const bool turned = h->mirror & 1;
    int64_t w, hh, lw, lh, xo, yo;
    if (g->mtypwh != -1) {
        w = pixels(static_cast<int32_t>(g->fr.w), g->mtypwh, dpix);
        hh = pixels(static_cast<int32_t>(g->fr.h), g->mtypwh, dpiy);
        lw = turned ? pixels(static_cast<int32_t>(g->fr.h), g->mtypwh, dpix) : w;
        lh = turned ? pixels(static_cast<int32_t>(g->fr.w), g->mtypwh, dpiy) : hh;
        xo = pixels(static_cast<int32_t>(int64_t{g->fr.w} * g->xoff / 16384), g->mtypwh, dpix);
        yo = pixels(static_cast<int32_t>(int64_t{g->fr.h} * g->yoff / 16384), g->mtypwh, dpiy);
    } else {
        w = g->fr.w;
        hh = g->fr.h;
        lw = turned ? hh : w;
        lh = turned ? w : hh;
        xo = w * g->xoff / 16384;
        yo = hh * g->yoff / 16384;
    }
    int64_t xpos = g->mtypxy != -1 ? pixels(g->fr.x, g->mtypxy, dpix) : g->fr.x;
    int64_t ypos = g->mtypxy != -1 ? pixels(g->fr.y, g->mtypxy, dpiy0) : g->fr.y;

    int64_t m = (g->ldef.ftype == 3 || g->ldef.ftype == 4) ? 0 : h->lwidth;
    m = (g->ldef.lstart == 2 || g->ldef.lend == 2) ? 6 * m + 4 : m / 2 + 1;

    if (turned) {
        xpos += (lh - lw) / 2;
        ypos -= (lh - lw) / 2;
    }
    if (aspect) {
        // The centre lands where it lies at the target's own y resolution.
        const int64_t yreal = g->mtypwh != -1
                                  ? pixels(static_cast<int32_t>(int64_t{g->fr.h} * g->yoff / 16384), g->mtypwh, dpiy0)
                                  : yo;
        ypos += yreal - yo;
    }
    if ((g->flags & GOP_INSIDE) && g->lrdef.spec != 2) {
        const int32_t half = h->lwidth / 2;
        xpos += half;
        ypos += half;
        xo -= half;
        yo -= half;
        w -= h->lwidth;
        hh -= h->lwidth;
        lw -= h->lwidth;
        lh -= h->lwidth;
    }
    for (int64_t v : {w, hh, lw, lh})
        if (v > kMaxPixels)
            return s.release(POL_ETOOLARGE);
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    h->width = static_cast<int32_t>(std::max<int64_t>(w, 0));
    h->height = static_cast<int32_t>(std::max<int64_t>(hh, 0));
    h->lswidth = static_cast<int32_t>(std::max<int64_t>(lw, 0));
    h->lsheight = static_cast<int32_t>(std::max<int64_t>(lh, 0));
    h->xoff = clamp32(xo);
    h->yoff = clamp32(yo);
    h->xpos = clamp32(xpos);
    h->ypos = clamp32(ypos);

    // The outer box: the box's corners turned about the centre, grown by the margin.
    if (h->tflag) {
        int32_t c[8] = {0, 0, h->width, 0, 0, h->height, h->width, h->height};
        CLR r;
        mca_tmcalc(c, 4, h->tm, -h->xoff, -h->yoff, &r);
        h->obox = CLR{clamp32(int64_t{r.x} + h->xpos - m), clamp32(int64_t{r.y} + h->ypos - m),
                      static_cast<uint32_t>(std::min<int64_t>(r.w + 2 * m, INT32_MAX / 2)),
                      static_cast<uint32_t>(std::min<int64_t>(r.h + 2 * m, INT32_MAX / 2))};
    } else {
        h->obox = CLR{clamp32(int64_t{h->xpos} - m), clamp32(int64_t{h->ypos} - m),
                      static_cast<uint32_t>(h->lswidth + 1 + 2 * m), static_cast<uint32_t>(h->lsheight + 1 + 2 * m)};
    }
    return 0;
}

PGBUF buffers(const Gen& s)
{
    return PGBUF{s.g->pdat, s.datsize, scratch_tmp(), tbuf_size, s.data, lbuf_size};
}

// Offers a generation or an output to the redirecting modules: OUT_NOTTAKEN lets it go on.
int32_t offer(GOP* g, int16_t sub) { return out_rctrl(0, g->pord, sub, g); }

}  // namespace

// ---- transforms ----

namespace {

void vtran_w(PHD* h, int16_t* ppol)
{
    int16_t* p = ppol;
    const int64_t xo = h->xoff, yo = h->yoff;
    auto round16 = [](int64_t v) {
        // Half up: the fraction's bit 15 carries.
        const int64_t q = (v & 0x8000) ? (v >> 16) + 1 : v >> 16;
        return static_cast<int16_t>(static_cast<uint16_t>(q));
    };
    for (int16_t n; (n = *p++) > 0;) {
        for (int16_t i = 0; i < n; ++i, p += 2) {
            const int64_t x = p[0] - xo, y = p[1] - yo;
            p[0] = static_cast<int16_t>(xo + round16(h->tm[0] * x + h->tm[1] * y));
            p[1] = static_cast<int16_t>(yo + round16(h->tm[2] * x + h->tm[3] * y));
        }
    }
    h->vdsize = static_cast<int32_t>(reinterpret_cast<uint8_t*>(p) - reinterpret_cast<uint8_t*>(ppol));
}

void vtran_l(PHD* h, uint8_t* ppol)
{
    int32_t* mm = h->mm;
    if (!h->tflag) {
        const int32_t cx = h->xoff * 65536, cy = h->yoff * 65536;
        if (h->mirror & 1) {
            std::swap(mm[0], mm[2]);
            std::swap(mm[1], mm[3]);
        }
        if (h->mirror & 2) {
            const int32_t a = 2 * cx - mm[1], b = 2 * cx - mm[0];
            mm[0] = a;
            mm[1] = b;
        }
        if (h->mirror & 4) {
            const int32_t a = 2 * cy - mm[3], b = 2 * cy - mm[2];
            mm[2] = a;
            mm[3] = b;
        }
        return;
    }
    const int64_t xo = int64_t{h->xoff} * 65536, yo = int64_t{h->yoff} * 65536;
    mm[0] = mm[2] = INT32_MAX;
    mm[1] = mm[3] = INT32_MIN;
    uint32_t at = 0;
    auto round = [](int64_t v) { return (v & 0x8000) ? (v >> 16) + 1 : v >> 16; };
    for (;;) {
        int16_t n;
        std::memcpy(&n, ppol + at, 2);
        at += 2;
        if (n <= 0)
            break;
        for (int16_t i = 0; i < n; ++i, at += 8) {
            int32_t pt[2];
            std::memcpy(pt, ppol + at, 8);
            const int64_t x = pt[0] - xo, y = pt[1] - yo;
            pt[0] = static_cast<int32_t>(xo + round(h->tm[0] * x + h->tm[1] * y));
            pt[1] = static_cast<int32_t>(yo + round(h->tm[2] * x + h->tm[3] * y));
            std::memcpy(ppol + at, pt, 8);
            mm[0] = std::min(mm[0], pt[0]);
            mm[1] = std::max(mm[1], pt[0]);
            mm[2] = std::min(mm[2], pt[1]);
            mm[3] = std::max(mm[3], pt[1]);
        }
    }
    h->vdsize = static_cast<int32_t>(at);
}

}  // namespace

// ---- generation ----

int32_t pol_gena(GOP* pgop, int32_t* phpol)
{
    int32_t r = offer(pgop, 1);
    if (r != OUT_NOTTAKEN)
        return r;
    Gen s;
    if ((r = gen_dst(s, pgop, phpol)) < 0)
        return r;
    PHD* h = s.h;
    h->line = 0;
    const PGBUF b = buffers(s);
    if (pgop->flags & GOP_GLYPH) {
        r = pgen_c(sine_tab, h->mm, 0, h->height - 1, h->width - 1, b);
        if (r >= 0) {
            vtran_l(h, s.data);
            pgop->cache = CLR{h->mm[0] >> 16, (h->mm[2] >> 16) + h->ypos,
                              static_cast<uint32_t>(((h->mm[1] - h->mm[0]) >> 16) + 2),
                              static_cast<uint32_t>(((h->mm[3] - h->mm[2]) >> 16) + 2)};
        }
    } else {
        // The generator's bounds are not kept: the outer box holds what the output needs.
        int16_t mm[4];
        r = pgen_voa(sine_tab, mm, 0, h->height - 1, h->width - 1, b);
        if (r >= 0 && h->tflag)
            vtran_w(h, reinterpret_cast<int16_t*>(s.data));
    }
    return s.release(r);
}

int32_t pol_genl(GOP* pgop, int32_t* phpol)
{
    int32_t r = offer(pgop, 2);
    if (r != OUT_NOTTAKEN)
        return r;
    Gen s;
    if ((r = gen_dst(s, pgop, phpol)) < 0)
        return r;
    PHD* h = s.h;
    h->line = 1;
    const LDEF& l = pgop->ldef;
    h->fast = (h->lwidth == 1 && l.lstart != 2 && l.lend != 2 && l.lstyle == 0) ? 1 : 0;
    const PGBUF b = buffers(s);
    if (h->fast) {
        int16_t mm[4];
        r = pgen_voa(sine_tab, mm, 0, h->height - 1, h->width - 1, b);
    } else {
        r = pgen_vol(sine_tab, 0, static_cast<int16_t>(l.ljoin), h->height - 1, h->width - 1, b,
                     static_cast<int16_t>(l.lend), static_cast<int16_t>(l.lstart), h->lwidth, line_style[l.lstyle & 7]);
    }
    if (r >= 0 && h->tflag)
        vtran_w(h, reinterpret_cast<int16_t*>(s.data));
    return s.release(r);
}

// ---- output programs ----

namespace {

// A program under construction, bounded by its buffer.
struct Prog {
    uint8_t b[512];
    uint32_t n = 0;
    bool ok = true;
    void put(std::initializer_list<int> v)
    {
        for (int c : v) {
            if (n >= sizeof b - 1) {
                ok = false;
                return;
            }
            b[n++] = static_cast<uint8_t>(c);
        }
    }
};

constexpr uint8_t kMask = 0;
constexpr uint8_t kMask2 = 1;
constexpr uint8_t kNone = 0xFF;

// The c_out blocks of one program: entry 0 paints solid, the others a map's tile.
struct Passes {
    c_out_par par[1 + 2 * 3];
    int n = 0;
};

}  // namespace


namespace {

// Where the polygon stage's blocks sit in the parameter array: after the map array.
constexpr int kCoutFirst = LOUT_NMAPS;

// Puts the polygon mask through a patterned colour's pattern: its set pixels take the colour
// (map fore), its clear ones the background (map fore + 2).
void pattern_cmd(Prog& p, int fore, int cfore, int cback, uint8_t wm, int16_t pmode, bool skipfore, bool skipback)
{
    const struct {
        int map, cpar, mode;
        bool skip;
    } sides[2] = {{fore, cfore, 0, skipfore}, {fore + 2, cback, 4, skipback}};
    for (const auto& s : sides) {
        if (s.skip)
            continue;
        p.put({OUTP_FILL, kMask, 0, ST_COUT, kMask, s.cpar});
        p.put({ST_PATTERN, kMask, fore + 1, kMask2, s.mode});
        p.put({ST_BLIT, kMask2, OUTP_DST, s.map, wm, pmode});
    }
}

// Whether the colour's one pass paints every pixel of the polygon and nothing else: a solid
// colour that is not paper on a 32-bit raster that is not inverted. Replacing then needs no
// clearing to paper first.
bool covers_own_area(const ORD* pord, bool pattern, int passes, const FMAP* fm)
{
    constexpr uint32_t kWhite = 0xFFFFFF00u;
    return (pord->esize & 3) == 3 && !(pord->flags & ORD_INVERTED) && !pattern && passes == 1 && fm->valid &&
           fm->solid == 1 && fm->intens != 255 && fm->ptlt == &fm->d && fm->d.ul[0] == kWhite &&
           fm->d.ul[1] != kWhite;
}

// Whether a mask copied in write mode wm sets its set pixels to the colour and keeps the others
// (the 32-bit kernel's "ink" modes).
bool inks_only(uint8_t wm)
{
    switch (wm & 15) {
    case 0: case 1: case 2: case 3: case 4: case 6: return false;
    default: return true;
    }
}

// Whether a fill's tile has every bit set, so that the polygon alone decides the pixels.
bool whole_tile(const FMAP& m)
{
    if (m.o.bufh || !m.o.pbase || m.o.swidth == 0 || m.o.height == 0 || m.o.swidth > 64)
        return false;
    const auto* b = static_cast<const uint8_t*>(m.o.pbase);
    return std::all_of(b, b + size_t{m.o.swidth} * m.o.height, [](uint8_t v) { return v == 0xFF; });
}

// Writes the program that fills the polygon of proto into pord in colour rd; fr receives the fill
// rasters (*pgot of them held, for the caller to release).
int32_t vec_cmd(ORD* pord, RDEF rd, int16_t wrmode, int32_t xoff, FRAS* fr, int* pgot, FMAP** maps, Prog& p,
                int32_t pixoff, int32_t areax, Passes& ps, const c_out_par& proto, bool hairline)
{
    const bool multi = pord->esize == 0 && pord->nplanes > 1;
    const bool palette = pord->esize == 1 && (pord->flags & ORD_PALETTE) == ORD_PALETTE;
    const bool direct = pord->esize == 0 && pord->nplanes <= 1 && wrmode == RAS_WM_REPLACE;
    if (pord->esize != 0)
        xoff = 0;
    else if (!direct)
        xoff = static_cast<int32_t>(int64_t{xoff} + ((-pixoff) & 15) - areax);
    const int planes = multi ? 3 : 1;
    int32_t r = 0;
    *pgot = 0;
    for (int pl = 0; pl < planes; ++pl) {
        r = ras_get(pord, rd, static_cast<int16_t>(multi ? pl : pord->docplane), xoff, &fr[pl]);
        if (r < 0)
            break;
        ++*pgot;
    }
    if (r < 0) {
        for (int i = 0; i < *pgot; ++i)
            if (ras_rel(&fr[i]) < 0)
                r = EMM_ECLEANUP;
        *pgot = 0;
        return r;
    }
    lout_maparray(pord, fr, maps);
    if (!fr[0].fore.valid && !fr[0].back.valid) {
        p.put({0, OUTP_END});
        return 0;
    }
    ps.par[0] = proto;
    ps.par[0].fill = &lout_setmap;
    ps.n = 1;
    auto cpar = [&](const FMAP* m) {
        ps.par[ps.n] = proto;
        ps.par[ps.n].fill = m;
        return kCoutFirst + ps.n++;
    };
    const bool pattern = fr[0].patt.valid != 0;
    // A one-plane 1-bit raster in replace mode takes the fill's pixels straight from the filler.
    if (direct && !pattern) {
        p.put({0, ST_COUT, OUTP_DST, cpar(&fr[0].fore), OUTP_END});
        return p.ok ? 0 : POL_EOVERFLOW;
    }
    const uint8_t swm = static_cast<uint8_t>(wrmode == RAS_WM_REPLACE ? RAS_WM_OR : wrmode);
    int16_t n = 0, seq[3], pmd[3], idx[3];
    lout_ttplanes(pord, &fr[0].fore, &fr[multi ? 1 : 0].fore, &fr[multi ? 2 : 0].fore, &n, seq, pmd, idx);
    // One colour painted over the polygon and nothing else: the filler writes its pixels straight
    // into the raster, with no mask to fill and copy.
    if (vxk_blit::fast_paths && !hairline && !(proto.pgop->flags & GOP_GLYPH) && n == 1 && inks_only(swm) && covers_own_area(pord, pattern, n, maps[seq[0]]) &&
        pord->nplanes <= 1 && whole_tile(*maps[seq[0]]) && !(llout_id && (!llout_ord || llout_ord == pord))) {
        const int k = cpar(maps[seq[0]]);
        ps.par[k - kCoutFirst].longs = true;
        p.put({0, ST_COUT, OUTP_DST, k, OUTP_END});
        return p.ok ? 0 : POL_EOVERFLOW;
    }
    const uint8_t b32 = pattern ? 2 : 1;
    p.put({1 + (pattern ? 1 : 0) + (palette ? 1 : 0), OUTP_DSTSIZE | 0, 1});
    if (pattern)
        p.put({OUTP_DSTSIZE | 0, 1});
    if (palette)
        p.put({OUTP_DSTSIZE | 3, 1});
    if (wrmode == RAS_WM_REPLACE && !hairline && !covers_own_area(pord, pattern, n, maps[seq[0]]))
        p.put({OUTP_FILL, kMask, 0, ST_COUT, kMask, kCoutFirst, ST_BLIT, kMask, OUTP_DST, kNone,
               lout_clearwm(*pord), 0});
    for (int k = 0; k < n; ++k) {
        const FMAP* fm = maps[seq[k]];
        if (pattern) {
            const FMAP* bm = maps[seq[k] + 2];
            pattern_cmd(p, seq[k], cpar(fm), cpar(bm), swm, pmd[k], !fm->valid || fm->intens == 255,
                        !bm->valid || bm->intens == 255);
            continue;
        }
        const bool first_hair = wrmode == RAS_WM_REPLACE && hairline && k == 0;
        if (fm->intens == 255 && !first_hair)
            continue;
        p.put({OUTP_FILL, kMask, 0, ST_COUT, kMask, cpar(fm)});
        if (first_hair)
            p.put({ST_BLIT, kMask, OUTP_DST, kNone, lout_clearwm(*pord), pmd[k]});
        if (palette && fm->solid != 2) {
            p.put({ST_BLIT, kMask, b32, seq[k], RAS_WM_REPLACE, 0});
            p.put({ST_BLIT, b32, OUTP_DST, kNone, swm, 0});
        } else {
            p.put({ST_BLIT, kMask, OUTP_DST, seq[k], swm, pmd[k]});
        }
    }
    p.put({OUTP_END});
    return p.ok ? 0 : POL_EOVERFLOW;
}

const uint8_t kSolidBits[2] = {0xFF, 0xFF};

int32_t c_out(OFPB* pp)
{
    const auto* c = static_cast<const c_out_par*>(pp->pblk[0]);
    ORD* d = pp->pbuf[0];
    if (!c || !d)
        return 0;
    const GOP* g = c->pgop;
    const PHD* h = c->phd;
    CLR clip = pp->clip;
    if (!mca_inter(&pp->darea, &clip))
        return 0;
    clip.w = std::min<uint32_t>(clip.w, kMaxPixels);
    clip.h = std::min<uint32_t>(clip.h, kMaxPixels);
    int64_t x = int64_t{h->xpos} + pp->darea.x - h->obox.x;
    int64_t y = int64_t{h->ypos} + pp->darea.y - h->obox.y;
    // The strip's first row becomes the filler's row 0.
    auto* base = static_cast<uint8_t*>(d->pbase) + int64_t{clip.y} * d->swidth;
    y -= clip.y;
    const int32_t cy1 = 0, cy2 = static_cast<int32_t>(clip.h) - 1;
    const int32_t cx1 = clip.x, cx2 = static_cast<int32_t>(int64_t{clip.x} + clip.w - 1);
    const bool eor = h->line == 0 && (g->ldef.ftype == 0 || g->ldef.ftype == 3);
    const int32_t xw = h->lswidth, xh = h->lsheight;

    std::memcpy(scratch_data(), c->psave, c->size);
    if (llout_id && (!llout_ord || llout_ord == g->pord)) {
        LLOUTPB b{};
        b.code = 256;
        b.pdst = base;
        b.swidth = static_cast<int32_t>(d->swidth);
        b.xoff = static_cast<int32_t>(x);
        b.yoff = static_cast<int32_t>(y);
        b.lswidth = h->lswidth;
        b.lsheight = h->lsheight;
        b.ppol = reinterpret_cast<int16_t*>(scratch_data());
        b.rxoff = pp->rxoff;
        b.ryoff = static_cast<int32_t>(int64_t{pp->ryoff} - clip.y);
        b.pfill = c->fill ? const_cast<ORD*>(&c->fill->o) : nullptr;
        b.mirror = h->mirror;
        b.eor = eor ? 1 : 0;
        b.pclr = &clip;
        return xmd_xfunc(llout_id, 0, &b) < 0 ? -21 : 0;
    }

    FPAT pat{2, 1, kSolidBits};
    const FMAP* m = c->fill;
    int32_t r = 0;
    bool locked = false;
    if (m && m->valid) {
        const uint8_t* bits = static_cast<const uint8_t*>(m->o.pbase);
        if (m->o.bufh) {
            void* a = nullptr;
            if ((r = emm_read(m->o.bufh, &a, nullptr)) < 0)
                return r;
            locked = true;
            bits = static_cast<const uint8_t*>(a) + 2 * uint64_t{m->soff};
        }
        if (bits && m->o.swidth && m->o.height)
            pat = FPAT{static_cast<int16_t>(m->o.swidth), static_cast<int16_t>(m->o.height), bits};
    }
    // The tile's rows stay anchored to the page.
    const int32_t ryoff = static_cast<int32_t>(int64_t{clip.y} - pp->ryoff);
    const auto sw = static_cast<int32_t>(d->swidth);
    const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    if (c->longs) {
        r = pout_vl(iy, ix, sw, base, scratch_tmp(), scratch_data(), h->mirror, xw, xh,
                    static_cast<const FRTT*>(m->ptlt)->ul[1], eor ? 1 : 0, cy2, cx2, cy1, cx1);
    } else if (h->line && h->fast) {
        pout_fl(scratch_data(), base, sw, cy2, cx2, cy1, cx1, iy, ix, h->mirror, xw, xh, &pat);
    } else if (!h->line && (g->flags & GOP_GLYPH)) {
        r = pout_c(iy * 65536, ix * 65536, sw, or_tab, base, cy2 + 1, scratch_tmp(), scratch_data());
    } else {
        r = pout_vo(iy, ix, sw, or_tab, base, scratch_tmp(), scratch_data(), ryoff, h->mirror, xw, xh, &pat,
                    eor ? 1 : 0, cy2, cx2, cy1, cx1);
    }
    if (locked) {
        const int32_t u = emm_eread(m->o.bufh);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r;
}

const OFD ofd_list[3] = {{lout_c_blit, kBlitOps}, {lout_c_dblit, kPattOps}, {c_out, kCoutOps}};

// The polygon list of a header, copied out: from a kept block or the scratch area.
struct PolyCopy {
    PHD h{};
    std::vector<uint8_t> data;
};

int32_t take_polygon(const GOP* g, int32_t hpol, PolyCopy* pp)
{
    if (!sizes_ready())
        return EMM_ENOMEM;
    const uint8_t* base = scratch();
    uint32_t size = kHeadRoom + lbuf_size;
    int32_t r = 0;
    if (hpol) {
        void* a = nullptr;
        if ((r = emm_read(hpol, &a, &size)) < 0)
            return r;
        base = static_cast<const uint8_t*>(a);
    }
    if (size < kHeadRoom) {
        r = OGR_EDAMAGED;
    } else {
        std::memcpy(&pp->h, base, sizeof pp->h);
        const bool wide = pp->h.line == 0 && (g->flags & GOP_GLYPH);
        const int32_t n = poly_size(base + kHeadRoom, std::min(size - kHeadRoom, lbuf_size), wide);
        if (n < 0)
            r = OGR_EDAMAGED;
        else
            pp->data.assign(base + kHeadRoom, base + kHeadRoom + n);
        pp->h.vdsize = n;
    }
    if (hpol) {
        const int32_t u = emm_eread(hpol);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r;
}

// A wide list narrowed to whole pixels, in place of the data.
void narrow(PolyCopy& p)
{
    std::vector<uint8_t> out;
    const uint8_t* s = p.data.data();
    for (;;) {
        int16_t n;
        std::memcpy(&n, s, 2);
        s += 2;
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&n), reinterpret_cast<uint8_t*>(&n) + 2);
        if (n <= 0)
            break;
        for (int i = 0; i < 2 * n; ++i, s += 4) {
            int32_t v;
            std::memcpy(&v, s, 4);
            const int16_t w = sat16(v >> 16);
            out.insert(out.end(), reinterpret_cast<const uint8_t*>(&w), reinterpret_cast<const uint8_t*>(&w) + 2);
        }
    }
    p.data.swap(out);
}

// ---- the device path ----

COLORREF rgb_of(RDEF c) { return RGB(c.red, c.green, c.blue); }
COLORREF grey(int16_t v) { return RGB(v, v, v); }

// A colour on its separation plane, from the separation module or the built-in intensity.
int32_t sep_col(ORD* pord, int32_t hcds, RDEF rd, COLORREF* pc)
{
    int16_t i = 255;
    const int32_t r = colsep(pord, hcds, rd, &i);
    *pc = grey(r == 0 ? i : 255);
    return r < 0 ? r : 0;
}

// A direct colour on its separation plane: only the separation module separates it.
int32_t sep_free(ORD* pord, RDEF rd, COLORREF* pc)
{
    if (!id_colsep) {
        *pc = rgb_of(rd);
        return EMM_ECLEANUP;
    }
    return sep_col(pord, 0, rd, pc);
}

// The device colour of colour definition hcds of a list colour.
int32_t color_from_cds(ORD* pord, int32_t hcds, RDEF rd, COLORREF* pc)
{
    if (pord->docplane >= 0)
        return sep_col(pord, hcds, rd, pc);
    RDEF c{};
    const int32_t r = ras_cdsrgb(hcds, &c);
    // A colour that does not print shows as paper.
    *pc = r == 0 ? rgb_of(c) : RGB(255, 255, 255);
    return r < 0 ? r : 0;
}

// A pattern brush: the pattern's set pixels in the colour, the others in the background, its
// tile anchored to the page origin.
HBRUSH create_pattern(ORD* pord, uint32_t patnum, int32_t hfg, int32_t hbg, RDEF rd, int32_t rxoff, int32_t ryoff)
{
    COLORREF fg = 0, bg = 0;
    color_from_cds(pord, hfg, rd, &fg);
    color_from_cds(pord, hbg, rd, &bg);
    FMAP pm{};
    pm.o.dpix = pord->dpix;
    pm.o.dpiy = pord->dpiy;
    if (pat_map(pord, patnum, set_pmpb()->pscale, 0, &pm) < 0)
        return nullptr;
    const uint8_t* bits = static_cast<const uint8_t*>(pm.o.pbase);
    if (pm.o.bufh) {
        void* a = nullptr;
        if (emm_read(pm.o.bufh, &a, nullptr) < 0) {
            rel_map(&pm);
            return nullptr;
        }
        bits = static_cast<const uint8_t*>(a) + 2 * uint64_t{pm.soff};
    }
    HBRUSH br = nullptr;
    const uint32_t w = pm.o.width, h = pm.o.height, sw = pm.o.swidth;
    if (bits && w && h) {
        const uint32_t row = (w + 31) / 32 * 4;
        std::vector<uint8_t> dib(40 + 8 + size_t{row} * h);
        BITMAPINFOHEADER bh{};
        bh.biSize = 40;
        bh.biWidth = static_cast<LONG>(w);
        bh.biHeight = static_cast<LONG>(h);
        bh.biPlanes = 1;
        bh.biBitCount = 1;
        bh.biCompression = BI_RGB;
        std::memcpy(dib.data(), &bh, 40);
        const uint8_t pal[8] = {GetBValue(bg), GetGValue(bg), GetRValue(bg), 0, GetBValue(fg), GetGValue(fg), GetRValue(fg), 0};
        std::memcpy(dib.data() + 40, pal, 8);
        uint8_t* px = dib.data() + 48;
        const auto px0 = static_cast<uint32_t>(((int64_t{-rxoff} % w) + w) % w);
        const auto py0 = static_cast<uint32_t>(((int64_t{-ryoff} % h) + h) % h);
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* s = bits + size_t{(y + py0) % h} * sw;
            uint8_t* d = px + size_t{h - 1 - y} * row;  // bottom-up
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t sx = (x + px0) % w;
                if (s[sx / 8] & (0x80 >> (sx % 8)))
                    d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
        br = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
    }
    if (pm.o.bufh)
        emm_eread(pm.o.bufh);
    rel_map(&pm);
    return br;
}

HBRUSH create_brush(ORD* pord, int32_t rxoff, int32_t ryoff, RDEF rd)
{
    if (rd.spec == 2) {
        const LOGBRUSH lb{BS_NULL, 0, 0};
        return CreateBrushIndirect(&lb);
    }
    COLORREF c = rgb_of(rd);
    if (rd.spec == 1) {
        uint32_t pattern = 0;
        int32_t hfg = 0, hbg = 0;
        if (ras_listentry(rd, &pattern, &hfg, &hbg) < 0)
            return nullptr;
        if (pattern)
            return create_pattern(pord, pattern, hfg, hbg, rd, rxoff, ryoff);
        color_from_cds(pord, hfg, rd, &c);
    } else if (pord->docplane >= 0) {
        sep_free(pord, rd, &c);
    }
    return CreateSolidBrush(c);
}

HPEN create_pen(ORD* pord, int16_t join, RDEF rd)
{
    if (rd.spec == 2)
        return nullptr;
    COLORREF c = rgb_of(rd);
    if (rd.spec == 1) {
        uint32_t pattern = 0;
        int32_t hfg = 0, hbg = 0;
        if (ras_listentry(rd, &pattern, &hfg, &hbg) < 0)
            return nullptr;
        color_from_cds(pord, hfg, rd, &c);
    } else if (pord->docplane >= 0) {
        sep_free(pord, rd, &c);
    }
    const DWORD j = join == 0 ? PS_JOIN_BEVEL : join == 1 ? PS_JOIN_MITER : PS_JOIN_ROUND;
    const LOGBRUSH lb{BS_SOLID, c, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | j, 1, &lb, 0, nullptr);
}

int32_t win_out(GOP* g, PolyCopy& p)
{
    HDC dc = g->pord->_sys.hdc;
    const PHD& h = p.h;
    if (h.line == 0 && (g->flags & GOP_GLYPH))
        narrow(p);
    HRGN rgn = nullptr;
    if (g->pclr) {
        const CLR& c = *g->pclr;
        rgn = CreateRectRgn(c.x, c.y, static_cast<int>(int64_t{c.x} + c.w), static_cast<int>(int64_t{c.y} + c.h));
        SelectClipRgn(dc, rgn);
    }
    const auto* pol = reinterpret_cast<const int16_t*>(p.data.data());
    const auto size = static_cast<uint32_t>(p.data.size());
    if (h.line && h.fast) {
        HPEN pen = create_pen(g->pord, static_cast<int16_t>(g->ldef.ljoin), g->lrdef);
        HGDIOBJ old = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        pout_wvo(dc, h.xpos, h.ypos, pol, size, h.mirror, h.lswidth, h.lsheight, 0, 2);
        SelectObject(dc, old);
        if (pen)
            DeleteObject(pen);
    } else {
        HBRUSH br = create_brush(g->pord, g->rxoff, g->ryoff, h.line ? g->lrdef : g->ardef);
        HGDIOBJ old = SelectObject(dc, br ? static_cast<HGDIOBJ>(br) : GetStockObject(NULL_BRUSH));
        const bool eor = h.line == 0 && (g->ldef.ftype == 0 || g->ldef.ftype == 3);
        pout_wvo(dc, h.xpos, h.ypos, pol, size, h.mirror, h.lswidth, h.lsheight, eor ? 1 : 0, 0);
        SelectObject(dc, old);
        if (br)
            DeleteObject(br);
    }
    if (rgn) {
        SelectClipRgn(dc, nullptr);
        DeleteObject(rgn);
    }
    return 0;
}

// ---- flow contours ----

// Appends the polygon, placed where it is drawn, to the captured contour.
int32_t out_flow(const GOP* g, PolyCopy& p)
{
    const PHD& h = p.h;
    if (h.line == 0 && (g->flags & GOP_GLYPH))
        narrow(p);
    std::vector<uint8_t> rec(8);
    const uint16_t eor = h.line == 0 && (g->ldef.ftype == 0 || g->ldef.ftype == 3) ? 1 : 0;
    std::memcpy(rec.data() + 4, &eor, 2);
    const auto* s = reinterpret_cast<const int16_t*>(p.data.data());
    auto put = [&rec](int16_t v) {
        rec.insert(rec.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    };
    for (int16_t n; (n = *s++) > 0;) {
        put(n);
        for (int16_t i = 0; i < n; ++i, s += 2) {
            int32_t x = s[0], y = s[1];
            map_coord(&x, &y, h.mirror, h.lswidth - 1, h.lsheight - 1);
            put(sat16(int64_t{x} + h.xpos));
            put(sat16(int64_t{y} + h.ypos));
        }
    }
    put(0);
    rec.resize((rec.size() + 3) & ~size_t{3});
    const auto len = static_cast<uint32_t>(rec.size());
    std::memcpy(rec.data(), &len, 4);
    uint32_t have = 0;
    int32_t r = emm_size(h_flow, &have);
    if (r < 0)
        return r;
    if ((r = emm_resz(h_flow, have + len, nullptr)) < 0)
        return r;
    return emm_put(h_flow, have, len, rec.data());
}

}  // namespace

int32_t calc_res(int32_t l)
{
    int32_t mul = 1, div = 1;
    mca_mget(MEA_BASE, &mul, &div);
    if (l == 0 || mul == 0)
        return 0;
    return static_cast<int32_t>(static_cast<double>(div) * 416153600.0 / (static_cast<double>(mul) * l));
}

int32_t pol_out(GOP* pgop, int32_t hpol)
{
    PolyCopy p;
    int32_t r;
    if (h_flow) {
        if ((r = take_polygon(pgop, hpol, &p)) < 0)
            return r;
        return out_flow(pgop, p);
    }
    if ((r = offer(pgop, 3)) != OUT_NOTTAKEN)
        return r;
    if ((r = take_polygon(pgop, hpol, &p)) < 0)
        return r;
    if (p.data.size() <= 2)
        return 0;
    if (pgop->pord->_sys.hdc)
        return win_out(pgop, p);
    const PHD& h = p.h;
    // The area of a one-pass object without an area colour takes the line's.
    RDEF colour = h.line ? pgop->lrdef : pgop->ardef;
    if (!h.line && colour.spec == 2 && (pgop->flags & GOP_ONEPASS))
        colour = pgop->lrdef;
    const CLR clip = pgop->pclr ? *pgop->pclr : CLR{0, 0, pgop->pord->width, pgop->pord->height};
    const int32_t dx = clip.x - h.obox.x;
    const int32_t pixoff = dx >= 0 ? dx % 16 : 0;
    FRAS fr[3]{};
    FMAP* maps[LOUT_NMAPS]{};
    int got = 0;
    Prog prog;
    Passes ps;
    const c_out_par proto{pgop, &p.h, p.data.data(), static_cast<uint32_t>(p.data.size()), nullptr};
    r = vec_cmd(pgop->pord, colour, pgop->wrmode, pgop->rxoff, fr, &got, maps, prog, pixoff, h.obox.x, ps, proto,
                h.line && h.fast);
    if (r >= 0 && prog.n > 1) {
        void* pblk[LOUT_NMAPS + 7]{};
        for (int i = 0; i < LOUT_NMAPS; ++i)
            pblk[i] = maps[i];
        for (int i = 0; i < ps.n; ++i)
            pblk[kCoutFirst + i] = &ps.par[i];
        OOPB req{prog.b, ofd_list, nullptr, pgop->pord, pblk, h.obox.w, h.obox.h, h.obox, h.obox, clip,
                 pgop->rxoff, pgop->ryoff, pgop->wrmode, 0, nullptr, nullptr};
        r = out_obj(&req);
    }
    for (int i = 0; i < got; ++i) {
        const int32_t u = ras_rel(&fr[i]);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
    }
    return r;
}

int32_t pol_draw(GOP* pgop)
{
    const uint32_t ft = pgop->ldef.ftype;
    const bool one = (pgop->flags & GOP_ONEPASS) && ft != 2;
    int32_t r = 0;
    if (ft != 2 && (pgop->ardef.spec != 2 || (one && pgop->lrdef.spec != 2))) {
        if ((r = pol_gena(pgop, nullptr)) < 0 || (r = pol_out(pgop, 0)) < 0)
            return r;
    }
    if (ft == 3 || ft == 4 || one || pgop->lrdef.spec == 2)
        return r;
    if ((r = pol_genl(pgop, nullptr)) < 0)
        return r;
    return pol_out(pgop, 0);
}

int32_t pol_llout(int32_t id, ORD* pord)
{
    llout_id = id;
    llout_ord = id ? pord : nullptr;
    return 0;
}

namespace {

constexpr uint32_t kFlowKinds = 0x20FF | 0x80000000;

// Draws the flow object once with its polygons going into t->hdat.
int32_t capture(TFLOW* t)
{
    FRH fr{};
    int32_t r = emm_get(t->hfrh, 0, sizeof fr, &fr);
    if (r < 0)
        return r;
    // A bare copy of the frame, placed as the contour, with the contour's data under it. The
    // target is the frame's own unturned area, so the copy is neither turned nor mirrored; it is
    // drawn whatever the frame's visibility and selection.
    fr.hd.own = 0;
    fr.hd.sstat &= static_cast<uint8_t>(~0x06);
    fr.hd.gstat &= static_cast<uint8_t>(~0x28);
    fr.xpos = t->xpos;
    fr.ypos = t->ypos;
    fr.width = static_cast<uint32_t>(t->width);
    fr.height = static_cast<uint32_t>(t->height);
    fr.angle = 0;
    fr.nsub = 0;
    fr.hcache = 0;
    fr.back = 0;
    int32_t hcopy = 0;
    void* a = nullptr;
    if ((r = emm_alloc(sizeof fr, 0, &hcopy, &a)) < 0)
        return r;
    std::memcpy(a, &fr, sizeof fr);
    emm_ewrite(hcopy);
    bool under = false, data = false;
    if (t->hpol && (r = dsm_link(hcopy, t->hpol)) >= 0)
        under = true;
    if (r >= 0 && t->hftx && (r = dsm_link(t->hftx, hcopy)) >= 0)
        data = true;
    if (r >= 0) {
        ORD o{};
        o.dpix = static_cast<uint32_t>(calc_res(t->width));
        o.dpiy = static_cast<uint32_t>(calc_res(t->height));
        o.width = static_cast<uint32_t>(std::min<int64_t>(int64_t{t->fwidth} * 16384 / t->width, 0x7FFF));
        o.height = static_cast<uint32_t>(std::min<int64_t>(int64_t{t->fheight} * 16384 / t->height, 0x7FFF));
        o.nplanes = 1;
        o.docplane = -1;
        CLR clip{0, 0, o.width, o.height};
        POPB pb{};
        pb.pord = &o;
        pb.pclr = &clip;
        pb.hpgh = t->hpol;
        // Every kind, no decorations; characters from their outlines, so that they are polygons.
        pb.vflags = kFlowKinds;
        h_flow = t->hdat;
        ploc_sffreeze(1);
        r = pgo_frame(hcopy, &pb);
        ploc_sffreeze(-1);
        h_flow = 0;
    }
    int32_t u = 0;
    if (data && (u = dsm_unlink(t->hftx, hcopy)) >= 0)
        u = 0;
    if (under && u >= 0 && (u = dsm_unlink(hcopy, t->hpol)) >= 0)
        u = 0;
    // A copy still linked somewhere is left rather than freed under its owner; deleting it takes
    // the caches its drawing made.
    if (u >= 0)
        u = dsm_odelete(hcopy);
    if (r < 0)
        return u < 0 ? DSM_ECLEANUP : r;
    return u < 0 ? u : 0;
}

int16_t band16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

}  // namespace

int32_t pol_flow(TFLOW* t)
{
    int32_t r = 0;
    if (!t->hoff && (r = emm_alloc(0, 0, &t->hoff, nullptr)) < 0)
        return r;
    if (!t->hdat) {
        if ((r = emm_alloc(0, 0, &t->hdat, nullptr)) < 0)
            return r;
        if (t->width > 0 && t->height > 0 && (r = capture(t)) < 0)
            return r;
    }
    std::vector<int32_t> runs;
    std::vector<int16_t> v;
    if (t->width > 0 && t->height > 0 && sizes_ready() && G_sscrmem > 8192 + kFlowResult) {
        const int64_t yfrom = int64_t{t->ln.y} * 16384 / t->height;
        const int64_t yto = yfrom + int64_t{t->ln.h} * 16384 / t->height;
        const int16_t xs = band16(int64_t{t->flowoff} * 16384 / t->width);
        const int16_t ys = band16(int64_t{t->flowoff} * 16384 / t->height);
        uint8_t* result = scratch();
        uint8_t* tmp = scratch() + 8192;
        const uint32_t tsize = std::min<uint32_t>(G_sscrmem - 8192, 0x20000);
        std::memset(result, 0, 2);
        uint32_t size = 0;
        uint8_t* d = nullptr;
        if ((r = emm_read(t->hdat, reinterpret_cast<void**>(&d), &size)) < 0)
            return r;
        for (uint32_t at = 0; at + 8 <= size;) {
            uint32_t len;
            uint16_t eor;
            std::memcpy(&len, d + at, 4);
            std::memcpy(&eor, d + at + 4, 2);
            if (len < 10 || len > size - at || poly_size(d + at + 8, len - 8, false) < 0) {
                r = OGR_EDAMAGED;
                break;
            }
            if (TRANCE(tsize, kFlowResult, static_cast<int16_t>(eor ? 1 : 0), ys, xs, band16(yto), band16(yfrom), tmp,
                       result, d + at + 8) < 0) {
                r = POL_EOVERFLOW;
                break;
            }
            at += len;
        }
        const int32_t u = emm_eread(t->hdat);
        if (r < 0)
            return r;
        if (u < 0)
            return u;
        int16_t cnt;
        std::memcpy(&cnt, result, 2);
        v.resize(2 * static_cast<size_t>(std::max<int16_t>(cnt, 0)));
        // No runs leave the vector without storage: memcpy must not see its null address.
        if (!v.empty())
            std::memcpy(v.data(), result + 2, v.size() * 2);
    }
    if (v.empty()) {
        runs = {0, t->fwidth};
    } else {
        std::vector<int32_t> gaps;
        if (v.front() > 0)
            gaps.push_back(0);
        for (size_t i = v.front() > 0 ? 0 : 1; i < v.size(); ++i)
            gaps.push_back(v[i]);
        // The free stretch right of the contour runs to the frame's edge, also where the contour's
        // group ends before it.
        const int64_t edge = std::max<int64_t>(16384, (int64_t{t->fwidth} * 16384 + t->width - 1) / t->width);
        if (v.back() < edge - 1)
            gaps.push_back(static_cast<int32_t>(std::min<int64_t>(edge, INT32_MAX)));
        for (size_t i = 0; i + 1 < gaps.size(); i += 2) {
            auto place = [t](int32_t g) {
                const int64_t x = int64_t{g} * t->width / 16384;
                return static_cast<int32_t>(std::clamp<int64_t>(x, 0, std::max(t->fwidth - 1, 0)));
            };
            const int32_t x1 = place(gaps[i]), x2 = place(gaps[i + 1]);
            if (x2 > x1) {
                runs.push_back(x1);
                runs.push_back(x2 - x1 + 1);
            }
        }
    }
    if ((r = emm_resz(t->hoff, static_cast<uint32_t>(runs.size() * 4), nullptr)) < 0)
        return r;
    if (!runs.empty() && (r = emm_put(t->hoff, 0, static_cast<uint32_t>(runs.size() * 4), runs.data())) < 0)
        return r;
    t->noff = static_cast<int32_t>(runs.size() / 2);
    return 0;
}
