// Characters through the platform's fonts: on device contexts with world transforms for turned,
// slanted and stretched characters, and as glyph cache entries made from glyph bitmaps.

#include "output/charout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "output/fills.h"
#include "output/rasterint.h"
#include "store/access.h"
#include "vxk/cache.h"
#include "vxk/document.h"
#include "vxk/font.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace {

// The font of the current run of characters; none between runs.
HFONT hfnt = nullptr;
// The platform's version, read once.
OSVERSIONINFOA osvi{};

constexpr int32_t kNoFont = -4;
constexpr int32_t kGdiCleanup = -16;
constexpr int kRgbKindNone = 2;

bool nt()
{
    if (osvi.dwOSVersionInfoSize == 0) {
        osvi.dwOSVersionInfoSize = sizeof osvi;
        if (!GetVersionExA(&osvi))
            osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;
    }
    return osvi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

COLORREF colorref(const RDEF& c) { return RGB(c.red, c.green, c.blue); }

int32_t to_px(int32_t v, int16_t mtyp, uint32_t res) { return mtyp < 0 ? v : mca_m(v, mtyp, MEA_PIXEL, 0, res); }

// A transform is needed unless the matrix is the identity and the character square.
bool needs_trans(const int32_t* tm, const CLR& fr)
{
    return !(tm[0] == 0x10000 && tm[1] == 0 && tm[2] == 0 && tm[3] == 0x10000 && fr.w == fr.h);
}

// Exactly two matrix entries 0: the character stays parallel to the axes.
bool fast_render(const int32_t* tm) { return std::count(tm, tm + 4, 0) == 2; }

// A horizontal scale about x: move the point to the origin, scale, move back.
XFORM create_scale(double sx, double x) { return XFORM{static_cast<FLOAT>(sx), 0, 0, 1, static_cast<FLOAT>(x - sx * x), 0}; }

XFORM create_xform(const int32_t* tm, int32_t dx, int32_t dy, int32_t x, double sx)
{
    XFORM r = create_scale(sx, x);
    const XFORM to{1, 0, 0, 1, static_cast<FLOAT>(-dx), static_cast<FLOAT>(-dy)};
    const XFORM m{static_cast<FLOAT>(tm[0] / 65536.0), static_cast<FLOAT>(tm[2] / 65536.0),
                  static_cast<FLOAT>(tm[1] / 65536.0), static_cast<FLOAT>(tm[3] / 65536.0), 0, 0};
    const XFORM back{1, 0, 0, 1, static_cast<FLOAT>(dx), static_cast<FLOAT>(dy)};
    for (const XFORM* next : {&to, &m, &back}) {
        XFORM c;
        CombineTransform(&c, &r, next);
        r = c;
    }
    return r;
}

bool set_xform(HDC hdc, const XFORM& x)
{
    SetGraphicsMode(hdc, GM_ADVANCED);
    return SetWorldTransform(hdc, &x) != 0;
}

HFONT create_font(int32_t h, const char* face)
{
    return CreateFontA(h, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_TT_ALWAYS, PROOF_QUALITY,
                       0, face);
}

// The font record's face name, baseline and average width.
struct FontFacts {
    char face[LF_FACESIZE] = {};
    int16_t baseline = 0;
    int16_t avewidth = 0;
};

int32_t font_facts(int32_t hfnt_rec, FontFacts* pf)
{
    vxk_store::Block b;
    int32_t r = b.open(hfnt_rec, false);
    if (r < 0)
        return r;
    if (b.size() < sizeof(FNT))
        return -25;
    const FNT* f = b.as<FNT>();
    pf->baseline = f->baseline;
    pf->avewidth = f->avewidth;
    // The name stays inside the record whatever its offset says.
    if (f->anoff < b.size()) {
        const size_t n = std::min<size_t>(b.size() - f->anoff, sizeof pf->face - 1);
        std::memcpy(pf->face, b.p() + f->anoff, n);
        pf->face[n] = 0;
        pf->face[strnlen(pf->face, n)] = 0;
    }
    return 0;
}

// The glyph bitmap of chr turned and mirrored by mirror flags into *pbits (rows padded to 32
// bits), its box into *pgm. 1, or 0 on failure.
int CreateCache(HDC hdc, uint8_t chr, uint16_t mirror, GLYPHMETRICS* pgm, std::vector<uint8_t>* pbits)
{
    static const MAT2 ident{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    const DWORD size = GetGlyphOutlineA(hdc, chr, GGO_BITMAP, pgm, 0, nullptr, &ident);
    if (size == GDI_ERROR)
        return 0;
    std::vector<uint8_t> buf(sizeof(GLYPHMETRICS) + std::max<DWORD>(size, 1));
    if (size && GetGlyphOutlineA(hdc, chr, GGO_BITMAP, pgm, size, buf.data() + sizeof(GLYPHMETRICS), &ident) ==
                    GDI_ERROR)
        return 0;
    std::memcpy(buf.data(), pgm, sizeof *pgm);
    const auto bw = static_cast<int32_t>(pgm->gmBlackBoxX), bh = static_cast<int32_t>(pgm->gmBlackBoxY);
    int32_t x0 = pgm->gmptGlyphOrigin.x, y0 = -pgm->gmptGlyphOrigin.y;
    int32_t x1 = x0 + bw, y1 = y0 + bh;
    if (mirror & 1) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (mirror & 2) {
        x0 = -x0;
        x1 = -x1;
    }
    if (mirror & 4) {
        y0 = -y0;
        y1 = -y1;
    }
    const uint32_t srow = (static_cast<uint32_t>(bw) + 31) / 32 * 4;
    if (mirror && size) {
        const uint32_t dw = static_cast<uint32_t>(std::abs(x1 - x0)), dh = static_cast<uint32_t>(std::abs(y1 - y0));
        const uint32_t drow = (dw + 31) / 32 * 4;
        std::vector<uint8_t> out(uint64_t{drow} * dh + 4, 0);
        ORD s{};
        s.pbase = buf.data() + sizeof(GLYPHMETRICS);
        s.swidth = srow;
        s.width = static_cast<uint32_t>(bw);
        s.height = static_cast<uint32_t>(bh);
        s.nplanes = 1;
        s.docplane = -1;
        s.mode = 4;
        s.ioff = static_cast<int32_t>(srow * s.height);
        s.poff = 2;
        ORD d = s;
        d.pbase = out.data();
        d.swidth = drow;
        d.width = dw;
        d.height = dh;
        d.ioff = static_cast<int32_t>(drow * dh);
        CLR sa{0, 0, s.width, s.height}, da{0, 0, dw, dh}, clip = da;
        PANIC p{&s, &d, &clip, &sa, &da, RAS_WM_REPLACE, mirror, nullptr};
        if (ras_panic(&p, nullptr, nullptr) < 0)
            return 0;
        buf.resize(sizeof(GLYPHMETRICS));
        buf.insert(buf.end(), out.begin(), out.end());
    }
    pgm->gmBlackBoxX = static_cast<UINT>(std::abs(x1 - x0));
    pgm->gmBlackBoxY = static_cast<UINT>(std::abs(y1 - y0));
    pgm->gmptGlyphOrigin = {std::min(x0, x1), std::min(y0, y1)};
    pbits->assign(buf.begin() + sizeof(GLYPHMETRICS), buf.end());
    return 1;
}

// A new kind-29 entry of size bytes with its head and bitmap, listed in hclst (which owns it from
// then on) and handed back in *phcache; a half-made entry is deleted again.
int32_t store_entry(int32_t hclst, const int32_t (&head)[5], const std::vector<uint8_t>& bits, uint32_t size,
                    int32_t* phcache)
{
    int32_t hc = 0;
    int32_t r = dsm_ocreate(RK_OCA, 3, &hc);
    if (r < 0)
        return r;
    {
        vxk_store::Block b;
        if ((r = b.open(hc, true)) >= 0 && (r = b.resize(size)) >= 0) {
            cma_timer(b.as<OCA>(), 0);
            std::memcpy(b.p() + CHR_CACHEHEAD, head, sizeof head);
            std::memset(b.p() + CHR_ENTRYHEAD, 0, size - CHR_ENTRYHEAD);
            std::memcpy(b.p() + CHR_ENTRYHEAD, bits.data(), std::min<size_t>(bits.size(), size - CHR_ENTRYHEAD));
            cma_timer(b.as<OCA>(), 1);
        }
    }
    // The caller keys its entries; a character list is a table its caller fills.
    uint32_t idx = 0;
    GSH lh{};
    if (r >= 0 && hclst && (r = emm_get(hclst, 0, sizeof lh, &lh)) >= 0) {
        if (lh.sstat & 0x40) {
            const int32_t own = vxk_store::stored(hclst);
            r = emm_put(hc, offsetof(GSH, own), 4, &own);
        } else {
            r = cma_alloc(hclst, nullptr, hc, &idx);
        }
    }
    if (r < 0) {
        if (dsm_odelete(hc) < 0)
            r = kGdiCleanup;
        return r;
    }
    *phcache = hc;
    return 0;
}

// The cache entry of a square axis-parallel character from its glyph bitmap.
int32_t win_fast(CHOPB* pp, int32_t hclst, int32_t* phcache)
{
    GOP& g = pp->gop;
    FontFacts ff;
    int32_t r = font_facts(g.hdat, &ff);
    if (r < 0)
        return r;
    const uint32_t xres = g.pord->dpix, yres = g.pord->dpiy;
    const int32_t h = to_px(static_cast<int32_t>(g.fr.h), g.mtypwh, yres);
    // The baseline point turned about the reference point.
    int32_t pt[2] = {0, to_px(static_cast<int32_t>(int64_t{ff.baseline} * g.fr.h / 16384), g.mtypwh, yres)};
    mca_tmcalc(pt, 1, g.tm, to_px(static_cast<int32_t>(int64_t{g.xoff} * g.fr.w / 16384), g.mtypwh, yres),
               to_px(static_cast<int32_t>(int64_t{g.yoff} * g.fr.h / 16384), g.mtypwh, yres), nullptr);
    (void)xres;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return kNoFont;
    HFONT f = create_font(h, ff.face);
    HGDIOBJ old = f ? SelectObject(dc, f) : nullptr;
    GLYPHMETRICS gm{};
    std::vector<uint8_t> bits;
    const int ok = f ? CreateCache(dc, static_cast<uint8_t>(pp->chr + 32), mca_mirflags(g.tm), &gm, &bits) : 0;
    bool freed = true;
    if (f) {
        SelectObject(dc, old);
        freed = DeleteObject(f) != 0;
    }
    freed = DeleteDC(dc) != 0 && freed;
    if (!ok)
        return kNoFont;
    if (!freed)
        return kGdiCleanup;
    // A character without ink (a space) is remembered as such.
    if (std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; }))
        return 0;

    const uint32_t row = (gm.gmBlackBoxX + 31) / 32 * 4;
    const int32_t head[5] = {gm.gmptGlyphOrigin.x + pt[0], gm.gmptGlyphOrigin.y + pt[1],
                             static_cast<int32_t>(gm.gmBlackBoxX), static_cast<int32_t>(gm.gmBlackBoxY),
                             static_cast<int32_t>(row)};
    return store_entry(hclst, head, bits, row * gm.gmBlackBoxY + 48, phcache);
}

// The shared object, target and clip of the outline route: a character's outline is filled into
// an entry's bitmap as a vector object is into a raster.
GOP c_gop{};
ORD c_ord{};
CLR c_clr{};

// The cache entry of a stretched or turned character, filled from its outline.
int32_t win_outline(CHOPB* pp, int32_t hclst, int32_t* phcache)
{
    const GOP& g = pp->gop;
    int32_t hvvg = 0;
    int32_t r = fnt_glyph(g.hdat, static_cast<int16_t>(pp->chr + 32), &hvvg);
    if (r == FNT_ENOOUTLINE)
        return 0;
    if (r < 0)
        return r;
    c_gop = GOP{};
    c_gop.pord = &c_ord;
    c_gop.pclr = &c_clr;
    c_gop.hdat = hvvg;
    c_gop.ardef = RDEF{0, 0, 0, 0, 0};
    c_gop.lrdef = RDEF{0, kRgbKindNone, 0, 0, 0};
    c_gop.ldef = g.ldef;
    c_gop.lwidth = g.lwidth;
    c_gop.wrmode = RAS_WM_REPLACE;
    c_gop.fr = CLR{0, 0, g.fr.w, g.fr.h};
    c_gop.mtypxy = -1;
    c_gop.mtypwh = g.mtypwh;
    c_gop.xoff = g.xoff;
    c_gop.yoff = g.yoff;
    std::memcpy(c_gop.tm, g.tm, sizeof c_gop.tm);
    c_gop.flags = static_cast<uint16_t>(g.flags | GOP_GLYPH);
    c_gop.ppspc = g.ppspc;
    c_ord = ORD{};
    c_ord.dpix = g.pord->dpix;
    c_ord.dpiy = g.pord->dpiy;
    c_ord.esize = 0;
    c_ord.nplanes = 1;
    c_ord.flags = ORD_INVERTED;
    c_ord.mode = 4;
    c_ord.docplane = -1;

    // The polygon's box, relative to the character's box, says how large the bitmap is; the
    // polygon is then made again with the box moved so that its corner falls on the bitmap's.
    std::vector<uint8_t> bits;
    int32_t head[5] = {};
    if ((r = pol_gena(&c_gop, nullptr)) >= 0) {
        const CLR box = c_gop.cache;
        const uint32_t w = box.w + 1, h = box.h + 1;
        const uint32_t row = std::max<uint32_t>(((w + 15) >> 3) & ~1u, 2);
        head[0] = box.x;
        head[1] = box.y;
        head[2] = static_cast<int32_t>(w);
        head[3] = static_cast<int32_t>(h);
        head[4] = static_cast<int32_t>(row);
        bits.assign(size_t{row} * h, 0);
        c_gop.fr.x = -box.x;
        c_gop.fr.y = -box.y;
        c_ord.pbase = bits.data();
        c_ord.width = w;
        c_ord.height = h;
        c_ord.swidth = row;
        c_ord.ioff = static_cast<int32_t>(row * h);
        // Held to the bitmap, so that no rounding writes past it.
        c_clr = CLR{0, 0, w, h};
        if ((r = pol_gena(&c_gop, nullptr)) >= 0)
            r = pol_out(&c_gop, 0);
    }
    c_ord.pbase = nullptr;
    if (emm_rel(hvvg) < 0 && r >= 0)
        r = EMM_ECLEANUP;
    if (r < 0)
        return r;
    return store_entry(hclst, head, bits, static_cast<uint32_t>(bits.size()) + CHR_ENTRYHEAD, phcache);
}

}  // namespace

uint32_t idx_from_rdef(const RDEF* pr) { return ras_idxget(pr); }

int32_t get_rdef(ORD* pord, const RDEF* prdef, RDEF* pdst)
{
    *pdst = *prdef;
    if (prdef->spec == kRgbKindNone)
        return 0;
    if (prdef->spec > 1) {
        pdst->spec = kRgbKindNone;
        return 0;
    }
    int32_t hcds = 0;
    int32_t r;
    if (prdef->spec == 1) {
        int32_t hlist = 0, hfst = 0, hbg = 0;
        uint32_t pattern = 0;
        if ((r = dom_collh(&hlist)) < 0 || (r = dsm_lstsub(hlist, idx_from_rdef(prdef), &hfst)) < 0 ||
            (r = ras_fstentry(hfst, &pattern, &hcds, &hbg)) < 0)
            return r;
    }
    if (pord->docplane < 0) {
        if (!hcds)
            return 0;
        RDEF c{};
        r = ras_cdsrgb(hcds, &c);
        if (r < 0)
            return r;
        if (r == RAS_NOTONPLANE)
            c = RDEF{0, 0, 255, 255, 255};
        *pdst = RDEF{prdef->view, 0, c.red, c.green, c.blue};
        return 0;
    }
    // As vector output separates: a direct colour only through the separation module, and a
    // colour that does not print on the plane as paper.
    if (!hcds && !id_colsep)
        return 0;
    int16_t i = 255;
    r = colsep(pord, hcds, *prdef, &i);
    if (r < 0)
        return r;
    const auto v = static_cast<uint8_t>(r == RAS_NOTONPLANE ? 255 : i);
    *pdst = RDEF{0, 0, v, v, v};
    return 0;
}

int32_t win_chout(CHOPB* pp)
{
    if (pp->chr < 0) {
        if (hfnt) {
            const bool ok = DeleteObject(hfnt) != 0;
            hfnt = nullptr;
            if (!ok)
                return kGdiCleanup;
        }
        return 0;
    }
    GOP& g = pp->gop;
    ORD* o = g.pord;
    HDC hdc = o->_sys.hdc;
    if (!hdc)
        return 0;
    FontFacts ff;
    int32_t r = font_facts(g.hdat, &ff);
    if (r < 0)
        return r;
    const int32_t h = to_px(static_cast<int32_t>(g.fr.h), g.mtypwh, o->dpiy);
    const int32_t w = to_px(static_cast<int32_t>(g.fr.w), g.mtypwh, o->dpix);
    // Positions are the target's, as for every other object: the page origin is in them already.
    const int32_t x = to_px(g.fr.x, g.mtypxy, o->dpix);
    const int32_t y = to_px(g.fr.y, g.mtypxy, o->dpiy);
    const bool outline = g.ldef.ftype < 3;

    // Turned, slanted and stretched characters come from a world transform about the reference
    // point; the font itself stays upright and square.
    XFORM kept{};
    bool transformed = false;
    const int oldmode = GetGraphicsMode(hdc);
    if (nt() && needs_trans(g.tm, g.fr) && GetWorldTransform(hdc, &kept)) {
        const int32_t dx = x + MulDiv(g.xoff, w, 16384), dy = y + MulDiv(g.yoff, h, 16384);
        const double sx = g.fr.h ? double(g.fr.w) / g.fr.h : 1.0;
        transformed = set_xform(hdc, create_xform(g.tm, dx, dy, x, sx));
    }
    if (!hfnt && !(hfnt = create_font(h, ff.face))) {
        if (transformed) {
            SetWorldTransform(hdc, &kept);
            SetGraphicsMode(hdc, oldmode);
        }
        return kNoFont;
    }
    HGDIOBJ oldfont = SelectObject(hdc, hfnt);
    SetBkMode(hdc, TRANSPARENT);
    SetTextAlign(hdc, TA_TOP | TA_LEFT);
    const char c = static_cast<char>(pp->chr + 32);

    RDEF col{};
    if (outline && (r = get_rdef(o, &g.lrdef, &col)) >= 0 && col.spec != kRgbKindNone) {
        LOGBRUSH lb{BS_SOLID, colorref(col), 0};
        const auto lw = static_cast<DWORD>(std::max(1, 2 * to_px(static_cast<int32_t>(g.lwidth), g.mtypwh, o->dpix)));
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID, lw, &lb, 0, nullptr);
        HGDIOBJ oldpen = SelectObject(hdc, pen);
        SetPolyFillMode(hdc, WINDING);
        BeginPath(hdc);
        TextOutA(hdc, x, y, &c, 1);
        EndPath(hdc);
        StrokePath(hdc);
        SelectObject(hdc, oldpen);
        DeleteObject(pen);
    }
    if (r >= 0 && (r = get_rdef(o, &g.ardef, &col)) >= 0 && col.spec != kRgbKindNone) {
        const COLORREF oldc = SetTextColor(hdc, colorref(col));
        TextOutA(hdc, x, y, &c, 1);
        SetTextColor(hdc, oldc);
    }
    SelectObject(hdc, oldfont);
    if (transformed) {
        SetWorldTransform(hdc, &kept);
        SetGraphicsMode(hdc, oldmode);
    }
    return r < 0 ? r : 0;
}

int32_t win_cache(CHOPB* pp, int32_t hclst, int32_t* phcache)
{
    *phcache = -1;
    GOP& g = pp->gop;
    if (g.fr.w == g.fr.h && fast_render(g.tm))
        return win_fast(pp, hclst, phcache);
    return win_outline(pp, hclst, phcache);
}
