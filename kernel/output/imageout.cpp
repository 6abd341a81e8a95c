// Raw images onto any target: a program of tone tables, palette lookups, separation, halftoning
// and scaling blits composed for the image and target kinds, run strip by strip by out_obj.

#include "output/imageout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <new>

#include "output/fills.h"
#include "output/outint.h"
#include "output/rasterint.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/types.h"
#include "vxwin.h"

namespace {

constexpr uint8_t kNoPar = 0xFF;
constexpr uint8_t kOwnPlane = 0xFF;
// Stage operand of a separation of all three RGB planes into the bytes 1..3 of 32-bit pixels
// (the kernel's own separation only).
constexpr uint8_t kPixelPlanes = 6;
constexpr int32_t kBadMode = -44;
// Palettes and image tone tables keep their data behind a 16-byte head.
constexpr uint32_t kTableHead = 16;

bool palette_screen(const ORD& o) { return (o.esize & 3) == 1 && (o.flags & ORD_PALETTE) == ORD_PALETTE; }

uint8_t plane_op(uint8_t b, int p) { return static_cast<uint8_t>(b | (p << 4)); }

// Collects the buffers, tables and stages of a program; table stages go before the resume mark so
// that the tables are made once, not once per strip.
class Composer {
public:
    explicit Composer(IMOPROG* p) : p_(p) { p_->tt.clear(); }

    // A buffer of the destination's geometry whatever came before: halftones are made at the
    // resolution they are shown at.
    uint8_t screen(int planes)
    {
        desc_.push_back(OUTP_DSTSIZE);
        desc_.push_back(static_cast<uint8_t>(planes));
        return static_cast<uint8_t>(desc_.size() / 2 - 1);
    }
    uint8_t buffer(int esize, int planes)
    {
        desc_.push_back(static_cast<uint8_t>(size_ | esize));
        desc_.push_back(static_cast<uint8_t>(planes));
        return static_cast<uint8_t>(desc_.size() / 2 - 1);
    }
    uint8_t table(int16_t se, int16_t de, bool zero_one = false)
    {
        p_->tt.push_back({se, de, zero_one});
        return static_cast<uint8_t>(p_->tt.size() - 1);
    }
    void tables(std::initializer_list<uint8_t> b) { tab_.insert(tab_.end(), b); }
    void stage(std::initializer_list<uint8_t> b) { body_.insert(body_.end(), b); }
    // Buffers made from here on are destination-sized.
    void strips() { size_ = OUTP_DSTSIZE; }

    void finish()
    {
        std::vector<uint8_t>& c = p_->cmd;
        c.clear();
        c.push_back(static_cast<uint8_t>(desc_.size() / 2));
        c.insert(c.end(), desc_.begin(), desc_.end());
        c.insert(c.end(), tab_.begin(), tab_.end());
        c.push_back(OUTP_RESUME);
        c.insert(c.end(), body_.begin(), body_.end());
        c.push_back(OUTP_END);
    }

private:
    IMOPROG* p_;
    uint8_t size_ = 0;
    std::vector<uint8_t> desc_, tab_, body_;
};

const IMOPB* imopb(const OFPB* pp) { return static_cast<const IMOPB*>(pp->par); }

// Reads up to n bytes of a table object's data into dst; what the object lacks stays as it is.
int32_t read_table(int32_t h, uint32_t head, uint8_t* dst, uint32_t n)
{
    vxk_store::Block b;
    int32_t r = b.open(h, false);
    if (r < 0)
        return r;
    if (b.size() > head)
        std::memcpy(dst, b.p() + head, std::min(n, b.size() - head));
    return 0;
}

// A byte table widened in place to 32-bit grey entries, from the end.
void widen(const RTTB* t)
{
    auto* b = static_cast<uint8_t*>(t->pbase);
    auto* l = static_cast<uint32_t*>(t->pbase);
    for (int32_t i = t->nentry - 1; i >= 0; --i)
        l[i] = b[i] * 0x01010100u;
}

// The target as it stands for plane `plane` while it is separated: 0..2 that RGB component;
// otherwise its own plane and mode, a composite target the 3-3-2 index (0x40) or grey.
ORD sepmode(const ORD& o, uint8_t plane)
{
    ORD t = o;
    if (plane <= 2) {
        t.mode = 0;
        t.docplane = plane;
    } else if (t.docplane < 0) {
        t.mode = (t.flags & 0x40) ? 1 : 4;
    }
    return t;
}

// The kernel's own separation of rows of 32-bit pixels by the target's mode; each mode reads its
// red, green and blue tables where the separator looks for them.
int32_t internal_sep(const ORD& t, uint8_t* const tt[4], const uint32_t* src, uint32_t swidth, uint8_t* dst,
                     uint32_t w, uint32_t h, uint32_t dwidth)
{
    int32_t mode;
    uint8_t* use[4] = {tt[0], tt[1], tt[2], tt[3]};
    if (t.mode == 0 && t.docplane >= 0 && t.docplane <= 2) {
        mode = t.docplane;
    } else if (t.mode == 4) {
        mode = 3;
    } else if (t.mode == 1) {
        mode = 4;
        use[1] = tt[0];
        use[2] = tt[1];
        use[3] = tt[2];
    } else {
        return kBadMode;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + uint64_t{y} * swidth);
        if (sep_col(mode, w, 0, row, dst + uint64_t{y} * dwidth, use) < 0)
            return EMM_ECLEANUP;
    }
    return 0;
}

// The separation of w x h 32-bit pixels into bytes for plane `plane` (kOwnPlane: the target's
// own plane and mode): through the separation module when there is one, else the kernel's own.
// tables: red, green, blue and a fourth, each null for the identity.
int32_t separate(const IMOPB* pi, uint8_t plane, uint8_t system, uint8_t* const tables[4], const uint32_t* src,
                 uint32_t swidth, uint8_t* dst, uint32_t w, uint32_t h, uint32_t dwidth)
{
    ORD t = sepmode(*pi->pord, plane);
    uint8_t* ident = static_cast<uint8_t*>(ras_lintt()->pbase);
    uint8_t* tt[4];
    for (int i = 0; i < 4; ++i)
        tt[i] = tables[i] ? tables[i] : ident;
    if (!pi->id_sep)
        return system != 0 ? kBadMode : internal_sep(t, tt, src, swidth, dst, w, h, dwidth);
    MXFP_CS_SEP b{};
    ras_parblk(1, &b);
    b.pord = &t;
    b.src = reinterpret_cast<COLDEF*>(const_cast<uint32_t*>(src));
    b.swidth = swidth;
    b.system = system;
    b.window = {0, 0, w, h};
    std::copy(tt, tt + 4, b.ptt);
    b.dst = dst;
    b.resvd = dwidth;
    const int32_t r = xmd_xfunc(pi->id_sep, 1, &b);
    return r < 0 ? r : 0;
}

// The separation of the three RGB planes at once, each channel through its table (null: the
// identity), into bytes 1..3 of the 32-bit pixels at dst, byte 0 kept, as the planes merged would.
int32_t pixel_planes(uint8_t* const tables[4], const uint32_t* src, uint32_t swidth, uint8_t* dst, uint32_t w,
                     uint32_t h, uint32_t dwidth)
{
    const uint8_t* ident = static_cast<const uint8_t*>(ras_lintt()->pbase);
    const uint8_t* r = tables[0] ? tables[0] : ident;
    const uint8_t* g = tables[1] ? tables[1] : ident;
    const uint8_t* b = tables[2] ? tables[2] : ident;
    auto same = [&](const uint8_t* t) { return t == ident || std::memcmp(t, ident, 256) == 0; };
    if (same(r) && same(g) && same(b)) {
        // Channels taken as they are (the usual case, no tone table): whole words, byte 0 kept.
        constexpr uint32_t kFirst = std::endian::native == std::endian::little ? 0xFFu : 0xFF000000u;
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(src) + uint64_t{y} * swidth;
            uint8_t* d = dst + uint64_t{y} * dwidth;
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t sv, dv;
                std::memcpy(&sv, s + 4 * size_t{x}, 4);
                std::memcpy(&dv, d + 4 * size_t{x}, 4);
                dv = (dv & kFirst) | (sv & ~kFirst);
                std::memcpy(d + 4 * size_t{x}, &dv, 4);
            }
        }
        return 0;
    }
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(src) + uint64_t{y} * swidth;
        uint8_t* d = dst + uint64_t{y} * dwidth;
        for (uint32_t x = 0; x < w; ++x, s += 4, d += 4) {
            d[1] = r[s[1]];
            d[2] = g[s[2]];
            d[3] = b[s[3]];
        }
    }
    return 0;
}

uint8_t* entries(void* p) { return p ? static_cast<uint8_t*>(static_cast<RTTB*>(p)->pbase) : nullptr; }

// The palette's entries (at most n) into pal; entries it lacks stay 0.
int32_t read_palette(const IMOPB* pi, uint32_t* pal, uint32_t n)
{
    std::fill(pal, pal + n, 0u);
    return read_table(pi->hlut, kTableHead, reinterpret_cast<uint8_t*>(pal), 4 * n);
}

// The 1-bit raster of one set pixel that blit_mask spreads over an area.
uint8_t g_onebits[4] = {0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace

int32_t blit_mask(ORD* pord, CLR* pclr, CLR* parea, int16_t wrmode)
{
    ORD one{};
    one.pbase = g_onebits;
    one.swidth = 4;
    one.width = 1;
    one.height = 1;
    one.nplanes = 1;
    one.docplane = -1;
    one.mode = 4;
    one.ioff = 4;
    one.poff = 2;
    CLR s{0, 0, 1, 1};
    PANIC p{&one, pord, pclr, &s, parea, wrmode, 0, nullptr};
    return lout_do_blit(&p, 0);
}

namespace {

// A palette turning grey or 1-bit data into grey RGB, for separating it like colour.
int32_t dummy_lut(int16_t esize, int32_t* phlut)
{
    const uint32_t n = esize == 0 ? 2 : 256;
    void* a = nullptr;
    int32_t r = emm_alloc(kTableHead + 4 * n, 0, phlut, &a);
    if (r < 0)
        return r;
    auto* e = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(a) + kTableHead);
    std::memset(a, 0, kTableHead);
    if (n == 2) {
        e[0] = 0;
        e[1] = 0xFFFFFF00u;
    } else {
        for (uint32_t i = 0; i < n; ++i)
            e[i] = i * 0x01010100u;
    }
    return emm_ewrite(*phlut);
}

uint32_t entry_count(int16_t sesize)
{
    switch (sesize & 3) {
    case 0:
        return 2;
    case 2:
        return 65536;
    default:
        return 256;
    }
}
uint32_t entry_bytes(int16_t desize)
{
    switch (desize & 3) {
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 1;
    }
}

}  // namespace

int32_t out_part(PICDPB* pi, ORD* src, const PICPART* part)
{
    int32_t hdummy = 0;
    int32_t r = 0;
    if (pi->pord->docplane >= 0 && part->esize != 3 && !pi->hlut) {
        if ((r = dummy_lut(part->esize, &hdummy)) < 0)
            return r;
        pi->hlut = hdummy;
        pi->hdtlt[1] = pi->hdtlt[2] = pi->hdtlt[0];
    }
    try {
        IMOPROG prog;
        if (pi->pimd)
            imo_cmd(pi, &prog);
        else
            pic_cmd(pi, part, &prog);
        std::vector<RTTB> heads(prog.tt.size());
        std::vector<std::vector<uint32_t>> data(prog.tt.size());
        std::vector<void*> pblk(prog.tt.size());
        for (size_t i = 0; i < prog.tt.size(); ++i) {
            const IMOTT& d = prog.tt[i];
            const uint32_t n = entry_count(d.sesize);
            data[i].assign((uint64_t{n} * entry_bytes(d.desize) + 3) / 4, 0);
            heads[i] = {data[i].data(), 0, d.sesize, d.desize, static_cast<int32_t>(n)};
            if (d.zero_one)
                static_cast<uint8_t*>(heads[i].pbase)[1] = 1;
            pblk[i] = &heads[i];
        }
        OOPB o{};
        o.pcmd = prog.cmd.data();
        o.pofd = ofd_list;
        o.posrc = src;
        o.podst = pi->pord;
        o.pblk = pblk.data();
        o.src_w = src->width;
        o.src_h = src->height;
        o.sarea = pi->sarea;
        o.darea = pi->darea;
        o.clip = pi->clip;
        o.rxoff = pi->rxoff;
        o.ryoff = pi->ryoff;
        o.wrmode = prog.wrmode >= 0 ? prog.wrmode : pi->wrmode;
        o.mirror = pi->flags;
        o.par = pi;
        pi->rle = RLEPOS{};
        r = out_obj(&o);
    } catch (const std::bad_alloc&) {
        r = EMM_ENOMEM;
    }
    if (hdummy) {
        const int32_t u = emm_rel(hdummy);
        if (u < 0)
            r = r < 0 ? EMM_ECLEANUP : u;
        pi->hlut = 0;
    }
    return r;
}

namespace {

int32_t draw_bmp(IMOPB* pi)
{
    const IMD& im = *pi->pimd;
    ORD src = raster_over(im.pbase, static_cast<int16_t>(im.esize), im.width, im.height, im.swidth);
    const PICPART k{static_cast<int16_t>(im.esize & 3), false, 0};
    return out_part(pi, &src, &k);
}

}  // namespace

namespace {

// One composer for images and picture parts; `pic` takes the picture's choices where the two
// differ (compressed parts, CMYK, the plane code of separations, 1-bit data screened).
void compose(const PICDPB* pi, const PICPART& k, bool pic, IMOPROG* pp)
{
    Composer c(pp);
    pp->wrmode = -1;
    const ORD& o = *pi->pord;
    int s = k.esize & 3;
    const bool pscreen = palette_screen(o);
    const int t = pscreen ? 3 : (o.esize & 3);
    const bool L = pi->hlut != 0;
    int nd = 0;
    while (nd < 4 && pi->hdtlt[nd])
        ++nd;
    const int n = o.nplanes;
    const bool f40 = (o.flags & 0x40) != 0;
    const uint8_t own = pic ? PIC_OWNPLANE : kOwnPlane;
    const uint8_t K = pic && k.kind == 3 ? 3 : 0;
    uint8_t src = OUTP_SRC;
    uint8_t cur = kNoPar;

    if (pic && k.compressed) {
        const uint8_t b = c.buffer(s, 1);
        c.stage({IMO_DECOMP, src, b});
        src = b;
    }

    // Element size first, so that colour work sees one kind of data.
    if (pi->max_esize != s) {
        const uint8_t b = c.buffer(pi->max_esize, 1);
        const uint8_t tb = c.table(static_cast<int16_t>(s), pi->max_esize);
        c.tables({IMO_TRANS, tb, 4});
        c.stage({IMO_BLIT, src, b, tb});
        src = b;
        s = pi->max_esize;
    }

    // Large reductions are scaled down first, so that colour work runs at the destination's size.
    CLR vis = pi->clip;
    const uint64_t dpx = mca_inter(&pi->darea, &vis) ? uint64_t{vis.w} * vis.h : 0;
    const uint64_t spx = uint64_t{pi->c_sarea.w} * pi->c_sarea.h;
    if (10 * dpx < 9 * spx) {
        c.strips();
        const uint8_t b = c.buffer(s, 1);
        c.stage({IMO_BLIT, src, b, kNoPar});
        src = b;
    }

    // Inks into a CMYK raster go through as they are.
    const bool plate = ras_plate(o);
    if (pic && s == 3 && K == 3 && t == 3 && !pscreen && o.mode == 3 && !plate) {
        c.stage({IMO_BLIT, src, OUTP_DST, kNoPar});
        pp->wrmode = RAS_WM_REPLACE;
        c.finish();
        return;
    }

    const int comps = s == 3 ? (K == 3 ? 4 : 3) : (L ? 3 : 1);
    uint8_t pt[4] = {kNoPar, kNoPar, kNoPar, kNoPar};
    if (nd > 0) {
        const int16_t de = t == 3 && s != 3 && !L ? 3 : 1;
        const int made = pic ? std::min(nd, comps) : nd;
        for (int i = 0; i < made; ++i) {
            const uint8_t tb = c.table(1, de);
            c.tables({IMO_TRANS, tb, static_cast<uint8_t>(i)});
            if (!(pscreen || s == 3 || L) && !(t == 1 && f40))
                c.tables({IMO_TADJ, tb});
            pt[i] = cur = tb;
        }
        for (int i = made; i < 3; ++i)
            pt[i] = pt[0];
    } else {
        const int16_t se = s != 0 || L ? 1 : 0;
        const int16_t de = t == 3 && s != 3 && !L ? 3 : 1;
        const uint8_t mode = s == 3 || L || pscreen || (s == 1 && t == 1 && f40) ? 6 : 5;
        const uint8_t tb = c.table(se, de);
        c.tables({IMO_TRANS, tb, mode});
        pt[0] = pt[1] = pt[2] = cur = tb;
    }

    if (!L || n > 1) {
        if (s == 3 && t == 3 && !plate && !pi->id_sep && K == 0) {
            // Without a separation module the kernel's separation of each RGB plane is its table
            // on its own channel: the three go in one pass from pixel to pixel, no planes between.
            const uint8_t b32 = c.buffer(3, 1);
            c.stage({IMO_SEP, src, b32, pt[0], pt[1], pt[2], pt[3], kPixelPlanes, K});
            src = b32;
            cur = kNoPar;
        } else if (s == 3 && t == 3) {
            const uint8_t b8 = c.buffer(1, 3);
            // A plate shows in grey: its value on all three channels.
            for (int p = 0; p < 3; ++p)
                c.stage({IMO_SEP, src, plane_op(b8, p), pt[0], pt[1], pt[2], pt[3], plate ? own : static_cast<uint8_t>(p), K});
            const uint8_t b32 = c.buffer(3, 1);
            c.stage({IMO_BLIT, b8, b32, kNoPar});
            src = b32;
            cur = kNoPar;
        }
    } else if (t != 3) {
        const uint8_t tl = c.table(1, 1);
        c.tables({IMO_TLUT, kNoPar, pt[0], pt[1], pt[2], tl, own});
        c.tables({IMO_TADJ, tl});
        if (s != 1 && t != 0) {
            cur = tl;
        } else {
            const uint8_t b = c.buffer(1, 1);
            c.stage({IMO_BLIT, src, b, tl});
            src = b;
            s = 1;
            cur = kNoPar;
        }
    } else {
        const uint8_t tl = c.table(1, 3);
        if (plate)
            c.tables({IMO_TLUT, kNoPar, pt[0], pt[1], pt[2], tl, own});
        else
            c.tables({IMO_MIXLUT, pt[0], pt[1], pt[2], tl});
        if (!pscreen)
            c.tables({IMO_TADJ, tl});
        cur = tl;
    }

    if (pscreen) {
        const uint8_t tf = c.table(1, 1);
        c.tables({IMO_TRANS, tf, 5});
        const uint8_t b32 = c.buffer(3, 1);
        c.stage({IMO_BLIT, src, b32, cur});
        c.stage({IMO_BLIT, b32, OUTP_DST, tf});
    } else if ((s == 0 && !L && (!pic || t != 0)) || t == 3 || (t == 1 && ((s == 1 && (!f40 || L)) || (s == 0 && L)))) {
        // Bits reach byte targets through their two values: screening them again would dither what
        // is already black and white.
        c.stage({IMO_BLIT, src, OUTP_DST, cur});
    } else if (L && n >= 2) {
        if (s == 0) {
            // Bits become the palette indices 0 and 1.
            const uint8_t zo = c.table(0, 1, true);
            const uint8_t b8 = c.buffer(1, 1);
            c.stage({IMO_BLIT, src, b8, zo});
            src = b8;
        }
        const uint8_t b1 = c.screen(3);
        for (int p = 0; p < 3; ++p) {
            const uint8_t tp = c.table(1, 1);
            c.tables({IMO_TLUT, kNoPar, pt[0], pt[1], pt[2], tp, static_cast<uint8_t>(p)});
            c.tables({IMO_TADJ, tp});
            c.stage({IMO_RASTER, src, plane_op(b1, p), tp, static_cast<uint8_t>(p)});
        }
        c.stage({IMO_BLIT, b1, OUTP_DST, kNoPar});
    } else if (s == 3 && t == 1) {
        const uint8_t tf = c.table(1, 1);
        c.tables({IMO_TRANS, tf, 5});
        const uint8_t b8 = c.buffer(1, 1);
        c.stage({IMO_SEP, src, b8, pt[0], pt[1], pt[2], pt[3], own, K});
        c.stage({IMO_BLIT, b8, OUTP_DST, tf});
    } else if (s == 3 && t == 0) {
        // Separated tones are the paper-white kind; the target's table (inverted for an inverted
        // target) turns them into its own before screening, as for byte targets.
        const int nn = n > 1 ? 3 : 1;
        const uint8_t tf = c.table(1, 1);
        c.tables({IMO_TRANS, tf, 5});
        const uint8_t b8 = c.buffer(1, 1);
        const uint8_t b1 = c.screen(nn);
        for (int p = 0; p < nn; ++p) {
            const uint8_t sp = nn > 1 ? static_cast<uint8_t>(p) : own;
            const uint8_t rp = nn > 1 ? static_cast<uint8_t>(p) : kOwnPlane;
            c.stage({IMO_SEP, src, b8, pt[0], pt[1], pt[2], pt[3], sp, K});
            c.stage({IMO_RASTER, b8, plane_op(b1, p), tf, rp});
        }
        c.stage({IMO_BLIT, b1, OUTP_DST, kNoPar});
    } else if ((s == 1 || (pic && s == 0)) && t == 0 && !f40) {
        // Every plane of a target of several gets the grey, not only the first.
        if (n > 1) {
            for (uint8_t p = 0; p < 3; ++p)
                c.stage({IMO_RASTER, src, OUTP_DST, cur, p});
        } else {
            c.stage({IMO_RASTER, src, OUTP_DST, cur, kOwnPlane});
        }
    } else {
        const uint8_t b1 = c.screen(1);
        c.stage({IMO_RASTER, src, b1, cur, kOwnPlane});
        if (t == 1) {
            const uint8_t tf = c.table(0, 1);
            c.tables({IMO_TRANS, tf, 5});
            c.stage({IMO_BLIT, b1, OUTP_DST, tf});
        } else {
            c.stage({IMO_BLIT, b1, OUTP_DST, kNoPar});
        }
    }
    c.finish();
}

}  // namespace

void imo_cmd(const IMOPB* pi, IMOPROG* pp)
{
    const PICPART k{static_cast<int16_t>(pi->pimd->esize & 3), false, 0};
    compose(pi, k, false, pp);
}

void pic_cmd(const PICDPB* pi, const PICPART* part, IMOPROG* pp) { compose(pi, *part, true, pp); }

// ---- stages ----

namespace {

// The part of a 1-bit source that a strip reads, as 8-bit tones through the table t (null: 0 and
// 255) in *ptones, and *psb describing it at the source's coordinates. False when nothing is read.
bool bits_as_tones(const ORD& s, const CLR& sa, const CLR& da, const CLR& cl, uint16_t mirror, const RTTB* t,
                   std::vector<uint8_t>* ptones, RBMD* psb)
{
    CLR part = sa;
    if (!(mirror & 1)) {
        mca_prorec(&da, &cl, &sa, &part, mirror);
        // Scalers round their own way: a margin keeps every pixel they sample inside.
        part.x -= 2;
        part.y -= 2;
        part.w += 4;
        part.h += 4;
        if (!mca_inter(&sa, &part))
            return false;
    }
    uint8_t tone[2] = {0, 255};
    if (t && t->pbase && t->nentry >= 2) {
        tone[0] = static_cast<const uint8_t*>(t->pbase)[0];
        tone[1] = static_cast<const uint8_t*>(t->pbase)[1];
    }
    ptones->assign(uint64_t{part.w} * part.h, 0);
    const auto* base = static_cast<const uint8_t*>(s.pbase);
    for (uint32_t y = 0; y < part.h; ++y) {
        const uint8_t* row = base + (int64_t{part.y} + y) * s.swidth;
        uint8_t* out = ptones->data() + uint64_t{y} * part.w;
        for (uint32_t x = 0; x < part.w; ++x) {
            const int64_t sx = int64_t{part.x} + x;
            out[x] = tone[(row[sx >> 3] >> (7 - (sx & 7))) & 1];
        }
    }
    psb->pbase = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(ptones->data()) -
                                         static_cast<uintptr_t>(int64_t{part.y} * part.w + part.x));
    psb->width = static_cast<int32_t>(part.w);
    psb->height = static_cast<int32_t>(part.h);
    return true;
}

}  // namespace

int32_t c_raster(OFPB* pp)
{
    fom_debug("PICr");
    const IMOPB* pi = imopb(pp);
    ORD* s = pp->pbuf[0];
    ORD* d = pp->pbuf[1];
    const auto* tt = static_cast<const RTTB*>(pp->pblk[0]);
    const uint8_t plane = pp->itab[0];
    ORD target = *pi->pord;
    if (plane != kOwnPlane)
        target.docplane = plane;
    int32_t hf = 0;
    const RFID* builtin = nullptr;
    int32_t r = ras_fndfil(&hf, &builtin, &target);
    if (r < 0)
        return r;
    RFID tile{};
    vxk_store::Block tb;
    if (hf) {
        if ((r = tb.open(hf, false)) < 0 || (r = tile_from_block(tb.p(), tb.size(), &tile)) < 0)
            return r;
        tile.xoff = tile.yoff = 0;
    } else {
        tile = *builtin;
    }
    auto* dbase = static_cast<uint8_t*>(d->pbase);
    // The interpreter hands the target as it stands: its planes are picked here.
    if (d == pi->pord && d->nplanes > 1 && plane < d->nplanes)
        dbase += int64_t{plane} * d->ioff;
    const CLR& sa = pp->sarea;
    const CLR& da = pp->darea;
    const CLR& cl = pp->clip;
    RBMD sb{s->pbase, 1, static_cast<int32_t>(s->swidth), static_cast<int32_t>(s->height), sa.x, sa.y,
            static_cast<int32_t>(sa.w), static_cast<int32_t>(sa.h), 0, 0, 0, 0};
    std::vector<uint8_t> tones;
    if ((s->esize & 3) == 0) {
        // Bits are screened as the two tones of their table.
        if (!bits_as_tones(*s, sa, da, cl, pp->mirror, tt, &tones, &sb))
            return 0;
        tt = nullptr;
    }
    const uint16_t rflags = RAS_GEN_RASTER | (tt ? RAS_GEN_TABLE : 0);
    const int16_t wm = pp->wrmode == 0 ? RAS_WM_REPLACE : pp->wrmode;
    HDC hdc = d->_sys.hdc;
    if (!hdc || dbase) {
        RBMD db{dbase, 0, static_cast<int32_t>(uint64_t{d->swidth} * 8), static_cast<int32_t>(d->height), da.x, da.y,
                static_cast<int32_t>(da.w), static_cast<int32_t>(da.h), cl.x, cl.y,
                static_cast<int32_t>(cl.w), static_cast<int32_t>(cl.h)};
        if ((r = ras_gen(static_cast<int16_t>(pp->mirror), pp->rxoff, pp->ryoff, wm, rflags, &tile, &sb, &db, tt)) < 0)
            return r;
        if (!hdc)
            return 0;
    }
    // A device target also gets the strip as a top-down 1-bit picture, paper showing white.
    ORD strip{};
    strip.width = cl.w;
    strip.nplanes = 1;
    strip.ioff = 0x7FFFFFFE;
    ord_swidth(&strip);
    std::vector<uint8_t> bits;
    const uint8_t* from;
    if (dbase) {
        from = dbase + int64_t{cl.y} * d->swidth;
        strip.swidth = d->swidth;
    } else {
        bits.assign(uint64_t{strip.swidth} * cl.h, 0);
        RBMD db{bits.data(), 0, static_cast<int32_t>(uint64_t{strip.swidth} * 8), static_cast<int32_t>(cl.h),
                static_cast<int32_t>(int64_t{da.x} - cl.x), static_cast<int32_t>(int64_t{da.y} - cl.y),
                static_cast<int32_t>(da.w), static_cast<int32_t>(da.h), 0, 0, static_cast<int32_t>(cl.w),
                static_cast<int32_t>(cl.h)};
        if ((r = ras_gen(static_cast<int16_t>(pp->mirror), static_cast<int32_t>(int64_t{pp->rxoff} + cl.x),
                         static_cast<int32_t>(int64_t{pp->ryoff} + cl.y), RAS_WM_REPLACE, rflags, &tile, &sb, &db,
                         tt)) < 0)
            return r;
        from = bits.data();
    }
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[2];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = static_cast<LONG>(uint64_t{strip.swidth} * 8);
    bi.h.biHeight = -static_cast<LONG>(cl.h);
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 1;
    uint32_t rgb[2];
    ras_bitcolours(d, rgb);
    for (int i = 0; i < 2; ++i)
        bi.c[i] = {static_cast<BYTE>(rgb[i]), static_cast<BYTE>(rgb[i] >> 8), static_cast<BYTE>(rgb[i] >> 16), 0};
    StretchDIBits(hdc, cl.x, cl.y, static_cast<int>(cl.w), static_cast<int>(cl.h), dbase ? cl.x : 0, 0,
                  static_cast<int>(cl.w), static_cast<int>(cl.h), from, reinterpret_cast<BITMAPINFO*>(&bi),
                  DIB_RGB_COLORS, SRCCOPY);
    return 0;
}

int32_t c_blit(OFPB* pp)
{
    fom_debug("PICb");
    PANIC p{pp->pbuf[0], pp->pbuf[1], &pp->clip, &pp->sarea, &pp->darea, pp->wrmode, pp->mirror, entries(pp->pblk[0])};
    return lout_do_blit(&p, 0);
}

int32_t c_sep(OFPB* pp)
{
    fom_debug("PICs");
    const ORD* s = pp->pbuf[0];
    const ORD* d = pp->pbuf[1];
    uint8_t* tables[4];
    for (int i = 0; i < 4; ++i)
        tables[i] = entries(pp->pblk[i]);
    // Separation keeps the geometry: the clip maps onto the source by its offset in the area.
    const CLR& cl = pp->clip;
    const int64_t sx = int64_t{pp->sarea.x} + cl.x - pp->darea.x;
    const int64_t sy = int64_t{pp->sarea.y} + cl.y - pp->darea.y;
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pbase) + sy * s->swidth + sx * 4);
    if (pp->itab[0] == kPixelPlanes) {
        uint8_t* to = static_cast<uint8_t*>(d->pbase) + int64_t{cl.y} * d->swidth + int64_t{cl.x} * 4;
        return pixel_planes(tables, from, s->swidth, to, cl.w, cl.h, d->swidth);
    }
    uint8_t* to = static_cast<uint8_t*>(d->pbase) + int64_t{cl.y} * d->swidth + cl.x;
    return separate(imopb(pp), pp->itab[0], pp->itab[1], tables, from, s->swidth, to, cl.w, cl.h, d->swidth);
}

int32_t c_trans(OFPB* pp)
{
    fom_debug("PICt");
    const IMOPB* pi = imopb(pp);
    auto* t = static_cast<RTTB*>(pp->pblk[0]);
    if (!t)
        return 0;
    const uint8_t mode = pp->itab[0];
    auto* b = static_cast<uint8_t*>(t->pbase);
    const bool longs = (t->desize & 3) == 3;
    const auto n = static_cast<uint32_t>(t->nentry);
    int32_t r = 0;
    // A tone table that is not there leaves the identity.
    const int32_t h = mode > 4 ? 0 : mode == 4 ? pi->hup : pi->hdtlt[mode];
    if (h) {
        if ((r = read_table(h, kTableHead, b, std::min<uint32_t>(n, 256))) < 0)
            return r;
        if (longs)
            widen(t);
        return 0;
    }
    const ORD& o = *pi->pord;
    if (mode == 5 && o.htlt) {
        if (n >= 256) {
            r = read_table(o.htlt, sizeof(TLT), b, 256);
        } else {
            uint8_t e[256] = {};
            r = read_table(o.htlt, sizeof(TLT), e, 256);
            b[0] = e[0];
            b[1] = e[255];
        }
        if (r >= 0 && longs)
            widen(t);
        return r < 0 ? r : 0;
    }
    auto* l = static_cast<uint32_t*>(t->pbase);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t v = n == 2 ? (i ? 255u : 0u) : i & 0xFF;
        if (longs)
            l[i] = v * 0x01010100u;
        else
            b[i] = static_cast<uint8_t>(v);
    }
    if (mode == 5 && (o.flags & ORD_INVERTED)) {
        for (uint32_t i = 0; i < n; ++i) {
            if (longs)
                l[i] ^= 0xFFFFFF00u;
            else
                b[i] = static_cast<uint8_t>(~b[i]);
        }
    }
    return 0;
}

int32_t c_tlut(OFPB* pp)
{
    fom_debug("PICl");
    const IMOPB* pi = imopb(pp);
    auto* res = static_cast<RTTB*>(pp->pblk[4]);
    if (!res || !pi->hlut)
        return 0;
    const auto n = static_cast<uint32_t>(std::min<int32_t>(res->nentry, 256));
    uint32_t pal[256];
    int32_t r = read_palette(pi, pal, n);
    if (r < 0)
        return r;
    uint8_t* tables[4] = {entries(pp->pblk[1]), entries(pp->pblk[2]), entries(pp->pblk[3]), nullptr};
    if ((r = separate(pi, pp->itab[0], 0, tables, pal, 4 * n, static_cast<uint8_t*>(res->pbase), n, 1, n)) < 0)
        return r;
    // A plate on a 32-bit target: the grey of each value.
    if ((res->desize & 3) == 3)
        widen(res);
    return 0;
}

int32_t c_tadj(OFPB* pp)
{
    fom_debug("PICa");
    const IMOPB* pi = imopb(pp);
    auto* t = static_cast<RTTB*>(pp->pblk[0]);
    if (!t || ((t->desize & 3) != 1 && (t->desize & 3) != 3))
        return 0;
    // A 32-bit table has its colour in bytes 1..3 of every entry.
    const bool longs = (t->desize & 3) == 3;
    const uint64_t n = uint64_t(std::max(t->nentry, 0)) * (longs ? 4 : 1);
    auto* b = static_cast<uint8_t*>(t->pbase);
    auto colour = [longs](uint64_t i) { return !longs || (i & 3) != 0; };
    const ORD& o = *pi->pord;
    if (o.htlt) {
        uint8_t e[256];
        for (int i = 0; i < 256; ++i)
            e[i] = static_cast<uint8_t>(i);
        const int32_t r = read_table(o.htlt, sizeof(TLT), e, 256);
        if (r < 0)
            return r;
        for (uint64_t i = 0; i < n; ++i)
            if (colour(i))
                b[i] = e[b[i]];
    } else if (o.flags & ORD_INVERTED) {
        for (uint64_t i = 0; i < n; ++i)
            if (colour(i))
                b[i] = static_cast<uint8_t>(~b[i]);
    }
    return 0;
}

int32_t c_mixlut(OFPB* pp)
{
    const IMOPB* pi = imopb(pp);
    auto* res = static_cast<RTTB*>(pp->pblk[3]);
    if (!res || !pi->hlut)
        return 0;
    const auto n = static_cast<uint32_t>(std::min<int32_t>(res->nentry, 256));
    uint32_t pal[256];
    const int32_t r = read_palette(pi, pal, n);
    if (r < 0)
        return r;
    const uint8_t* id = static_cast<const uint8_t*>(ras_lintt()->pbase);
    const uint8_t* t0 = entries(pp->pblk[0]);
    const uint8_t* t1 = entries(pp->pblk[1]);
    const uint8_t* t2 = entries(pp->pblk[2]);
    auto* out = static_cast<uint32_t*>(res->pbase);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t e[4];
        std::memcpy(e, &pal[i], 4);
        const uint8_t px[4] = {e[0], (t0 ? t0 : id)[e[1]], (t1 ? t1 : id)[e[2]], (t2 ? t2 : id)[e[3]]};
        std::memcpy(&out[i], px, 4);
    }
    return 0;
}

namespace {
const uint8_t kOpsBB[] = {OUTP_BUF, OUTP_BUF, OUTP_END};
const uint8_t kOpsRaster[] = {OUTP_BUF, OUTP_BUF, OUTP_PAR, OUTP_IMM, OUTP_END};
const uint8_t kOpsBlit[] = {OUTP_BUF, OUTP_BUF, OUTP_PAR, OUTP_END};
const uint8_t kOpsSep[] = {OUTP_BUF, OUTP_BUF, OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_IMM, OUTP_IMM, OUTP_END};
const uint8_t kOpsTrans[] = {OUTP_PAR, OUTP_IMM, OUTP_END};
const uint8_t kOpsTlut[] = {OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_IMM, OUTP_END};
const uint8_t kOpsTadj[] = {OUTP_PAR, OUTP_END};
const uint8_t kOpsInvert[] = {OUTP_BUF, OUTP_END};
const uint8_t kOpsMix[] = {OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_PAR, OUTP_END};
}  // namespace

const OFD ofd_list[9] = {
    {c_decomp, kOpsBB}, {c_raster, kOpsRaster}, {c_blit, kOpsBlit}, {c_sep, kOpsSep},     {c_trans, kOpsTrans},
    {c_tlut, kOpsTlut}, {c_tadj, kOpsTadj},     {c_invert, kOpsInvert}, {c_mixlut, kOpsMix},
};

int32_t new_target(ORD* pord, const CLR& darea, const CLR* pclr, uint16_t esize, int32_t mode, uint32_t flags,
                   CLR* pvis, int32_t* ph)
{
    // The new target is the clipped area, positioned at its origin.
    CLR vis = pclr ? *pclr : darea;
    if (!mca_inter(&darea, &vis))
        vis = {darea.x, darea.y, 0, 0};
    ORD n{};
    n.width = vis.w;
    n.height = vis.h;
    n.nplanes = 1;
    n.esize = static_cast<uint8_t>(esize);
    n.docplane = -1;
    n.mode = mode;
    n.flags = flags;
    n.ioff = 0x7FFFFFFE;
    ord_swidth(&n);
    n.width = vis.w;
    n.ioff = 0;
    const uint32_t size = ord_memsize(&n);
    if (size == 0xFFFFFFFF || size > 0x7FFFFFFF)
        return EMM_ENOMEM;
    void* a = nullptr;
    int32_t r = emm_alloc(std::max<uint32_t>(size, 1), 3, ph, &a);
    if (r < 0)
        return r;
    std::memset(a, 0, size);
    if ((r = emm_ewrite(*ph)) < 0) {
        emm_rel(*ph);
        *ph = 0;
        return r;
    }
    n.bufh = *ph;
    *pord = n;
    *pvis = vis;
    return 0;
}

int32_t imo_draw(IMD* pimd, int32_t rxoff, int32_t ryoff, ORD* pord, const CLR* pclr, const CLR* parea,
                 const CLR* ppro, int16_t wrmode, uint16_t flags, int16_t goflag, int16_t tflag)
{
    if (!pimd || !pord)
        return IMO_EOUTSIDE;
    IMOPB pi{};
    pi.pimd = pimd;
    pi.pord = pord;
    pi.wrmode = wrmode;
    pi.flags = flags;
    pi.rxoff = rxoff;
    pi.ryoff = ryoff;
    pi.id_sep = evn_mfind(vx_fourcc("xCOL"), nullptr);
    if (pi.id_sep < 0)
        pi.id_sep = 0;
    pi.max_esize = static_cast<int16_t>(pimd->esize & 3);
    if (tflag) {
        pi.hlut = pimd->hlut;
        for (uint32_t i = 0; pimd->hltlt && i < 4; ++i)
            if (dsm_lstsub(pimd->hltlt, i, &pi.hdtlt[i]) < 0 || !pi.hdtlt[i]) {
                pi.hdtlt[i] = 0;
                break;
            }
    }
    const CLR area = parea ? *parea : CLR{0, 0, pimd->width, pimd->height};
    if (area.x < 0 || area.y < 0 || int64_t{area.x} + area.w > pimd->width || int64_t{area.y} + area.h > pimd->height)
        return IMO_EOUTSIDE;
    pi.tsarea = pi.sarea = area;
    pi.darea = ppro ? *ppro : CLR{0, 0, area.w, area.h};
    if (pi.darea.w == 0)
        pi.darea.w = area.w;
    if (pi.darea.h == 0)
        pi.darea.h = area.h;

    int32_t hnew = 0;
    if (goflag) {
        CLR vis;
        const int32_t r = new_target(pord, pi.darea, pclr, pimd->esize, 4, pimd->esize == 3 ? 0 : ORD_INVERTED, &vis,
                                     &hnew);
        if (r < 0)
            return r;
        pi.darea.x -= vis.x;
        pi.darea.y -= vis.y;
        pi.clip = {0, 0, vis.w, vis.h};
    } else {
        pi.clip = pclr ? *pclr : CLR{0, 0, pord->width, pord->height};
    }

    int32_t r = 0;
    // Silhouette and group targets only take the image's area. The descriptor's own-device bit is
    // no such mark.
    if (pord->flags & ~(0x7Fu | ORD_OWNSYS)) {
        r = blit_mask(pord, &pi.clip, &pi.darea, wrmode);
    } else {
        CLR vis = pi.clip;
        if (mca_inter(&pi.darea, &vis)) {
            mca_prorec(&pi.darea, &vis, &pi.sarea, &pi.c_sarea, flags);
            if (pi.c_sarea.w && pi.c_sarea.h)
                r = draw_bmp(&pi);
        }
    }
    if (r < 0 && hnew) {
        pord->bufh = 0;
        if (emm_rel(hnew) < 0)
            r = EMM_ECLEANUP;
    }
    return r;
}
