// Fill rasters for colours: a colour's intensity on a plane turned into a solid tile, a halftone
// cell or a transfer value, and patterned colours into a pattern mask; cells and scaled patterns
// live in the raster cache list and are shared until released.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "output/fills.h"
#include "output/rasterint.h"
#include "store/access.h"
#include "vxk/cache.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"

using vxk_store::Block;

namespace {

constexpr int32_t kBadMode = -44;
constexpr int32_t kBadBlock = -25;
constexpr int32_t kBadPattern = -19;
constexpr uint8_t kCacheKeys = 4;     // subtype of cache entries keyed by C_RAS
constexpr uint8_t kNotPrinting = 0x80;
constexpr uint32_t kWhite = 0xFFFFFF00u;
constexpr uint32_t kHeadCount = 28;   // a tile block's count of 4-byte entries
constexpr uint32_t kTileHead = 32;
constexpr uint32_t kPhaseAt = sizeof(OCA);
// In thousandths of a dot per inch: 80000 is 80 dpi. pat_map takes the printer set above kHighDpi
// unless its scale mode decides otherwise.
constexpr uint32_t kScreenDpi = 80000, kLaserDpi = 300000, kHighDpi = 190000;

uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) { return rgb_intens(r, g, b); }
uint8_t index332(uint8_t r, uint8_t g, uint8_t b)
{
    // Red keeps its top three bits, green's go to bits 4 to 2, blue's top two to bits 1 and 0:
    // (255, 128, 64) gives 0xE0 | 0x10 | 1 = 0xF1.
    return static_cast<uint8_t>((r & 0xE0) | ((g & 0xE0) >> 3) | (b >> 6));
}

// The target's plane for the duration of a call.
class PlaneFor {
public:
    PlaneFor(ORD* o, int32_t plane, int32_t mode) : o_(o), plane_(o->docplane), mode_(o->mode)
    {
        o->docplane = plane;
        o->mode = mode;
    }
    // Restoring in the destructor covers the early returns of ras_map's plane loop and of ras_get,
    // so the caller's ORD comes back unchanged on errors too.
    ~PlaneFor()
    {
        o_->docplane = plane_;
        o_->mode = mode_;
    }

private:
    ORD* o_;
    int32_t plane_, mode_;
};

// A map's tile descriptor as the target needs it; the map invalid and solid -1.
void init_map(const ORD* pord, FMAP* pm)
{
    // Stays 0 until use_tile or use_cached has set a tile, so a map abandoned on an error or a
    // colour not on the plane is skipped by rel_map.
    pm->valid = 0;
    pm->solid = -1;
    pm->intens = 0;
    pm->filter = 0;
    pm->o = ORD{};
    pm->o.nplanes = 1;
    pm->o.esize = 0;
    pm->o.dpix = pord->dpix;
    pm->o.dpiy = pord->dpiy;
    pm->o.docplane = pord->docplane;
    pm->o.mode = pord->mode;
    pm->o.flags = ORD_INVERTED;
    pm->o.ioff = 2;
    pm->o.poff = 2;
    pm->soff = 0;
    // Points into the map itself: a plain copy of an FMAP would still use this one's table, so the
    // map must stay in place while its table is in use.
    pm->ptlt = &pm->d;
    pm->d = FRTT{};
}

// The map points at a tile description of the kernel's own.
void use_tile(FMAP* pm, const TILEDESC& t, int16_t solid)
{
    pm->solid = solid;
    pm->o.pbase = const_cast<uint8_t*>(t.bits);
    // No block handle: rel_map then has nothing to give back for a built-in tile.
    pm->o.bufh = 0;
    pm->o.swidth = t.bpr;
    pm->o.width = 8u * t.bpr;
    pm->o.height = t.rows;
    pm->soff = 0;
    pm->valid = 1;
}

// The map holds a cache entry.
void use_cached(FMAP* pm, int32_t h, uint16_t bpr, uint16_t rows)
{
    pm->o.pbase = nullptr;
    pm->o.bufh = h;
    pm->o.swidth = bpr;
    pm->o.width = 8u * bpr;
    pm->o.height = rows;
    // Counted in 2-byte units: 16 here is the 32 bytes of FILL_CACHEHEAD, which lout_c_dblit skips
    // by adding 2 * soff to the locked block's address.
    pm->soff = FILL_CACHESOFF;
    pm->valid = 1;
}

// A 1-bit raster over a tile description's rows, or over a cache block's.
ORD bits_of(uint8_t* rows, uint16_t bpr, uint16_t n)
{
    ORD o{};
    o.pbase = rows;
    o.swidth = bpr;
    o.width = 8u * bpr;
    o.height = n;
    o.nplanes = 1;
    o.flags = ORD_INVERTED;
    o.ioff = 2;
    o.poff = 2;
    o.docplane = -1;
    o.mode = 4;
    return o;
}

}  // namespace

int32_t ras_cdsrgb(int32_t hcds, RDEF* pc)
{
    CDS c;
    int32_t r = emm_get(hcds, 0, sizeof c, &c);
    if (r < 0)
        return r;
    if (c.hd.sstat & kNotPrinting)
        return RAS_NOTONPLANE;
    // Without a plane colour the definition's own RGB is the answer and its tint byte is not
    // applied.
    if (!c.plane) {
        *pc = c.rd;
        return 0;
    }
    CDS plane;
    if ((r = emm_get(c.plane, 0, sizeof plane, &plane)) < 0)
        return r;
    const uint8_t t = c.cd.bytes[3];
    *pc = plane.rd;
    pc->red = ras_tint(plane.rd.red, t);
    pc->green = ras_tint(plane.rd.green, t);
    pc->blue = ras_tint(plane.rd.blue, t);
    return 0;
}

int32_t ras_fstentry(int32_t hfst, uint32_t* ppat, int32_t* pfg, int32_t* pbg)
{
    Block b;
    int32_t r = vxk_store::open_record(b, hfst, RK_FST, sizeof(FST), false);
    if (r < 0)
        return r;
    const FST* f = b.as<FST>();
    *ppat = f->pattern >= RAS_NPATTERNS ? 0 : f->pattern;
    // The count comes from the record, so the whole list is checked against the block's size
    // before an entry is read; the 64-bit product cannot wrap.
    if (!b.has(sizeof(FST), 4 * uint64_t{f->nsub}))
        return EMM_ERANGE;
    int32_t found[2] = {0, 0};
    uint32_t got = 0;
    // A plain colour stops at its first definition and leaves *pbg 0; a patterned one takes the
    // first as foreground and the second as background, so their order in the record matters.
    const uint32_t need = *ppat ? 2 : 1;
    for (uint32_t i = 0; i < f->nsub && got < need; ++i) {
        const int32_t h = b.i32(sizeof(FST) + 4 * i);
        GSH g;
        // Zero handles, records whose header cannot be read and records of other types are passed
        // over without an error; they show only as DSM_ENOTFOUND if too few definitions remain.
        if (h && vxk_store::read_gsh(h, &g) == 0 && g.type == RK_CDS)
            found[got++] = h;
    }
    if (got < need)
        return DSM_ENOTFOUND;
    *pfg = found[0];
    *pbg = found[1];
    return 0;
}

namespace {

// Draws the rows of a cache entry, timing the work as the entry's cost.
template <class F>
int32_t draw_timed(int32_t h, F draw)
{
    Block b;
    int32_t r = b.open(h, true);
    if (r < 0)
        return r;
    OCA* oca = b.as<OCA>();
    cma_timer(oca, 0);
    r = draw(b.p() + FILL_CACHEHEAD);
    // Runs whether or not draw succeeded, so a started timing is closed before the status goes
    // back.
    cma_timer(oca, 1);
    return r;
}

// The remainder of a negative v is negative in C++, hence the added period: v = -5 with period 16
// gives -5, then 11. The period must not be 0.
uint32_t phase_of(int64_t v, uint32_t period) { return static_cast<uint32_t>(((v % period) + period) % period); }

}  // namespace

uint8_t rgb_intens(uint8_t r, uint8_t g, uint8_t b)
{
    // The weights add up to 100000 and 50000 rounds to nearest, so white stays 255 and pure red
    // gives 7700000 / 100000 = 77. The largest sum fits 32 bits.
    return static_cast<uint8_t>((30000u * r + 59000u * g + 11000u * b + 50000u) / 100000u);
}

// Full tint returns c and tint 0 returns 255. For c = 100 and t = 128: (155 * 127 + 127) / 255 =
// 77, so the result is 177.
uint8_t ras_tint(uint8_t c, uint8_t t) { return static_cast<uint8_t>(c + ((255 - c) * (255 - t) + 127) / 255); }

int32_t colsep(ORD* pord, int32_t hcds, RDEF rd, int16_t* pint)
{
    *pint = 0;
    // Any flag above the low seven bits ends the call with intensity 0 before the module or the
    // colour definition is consulted.
    if (pord->flags & ~uint32_t{0x7F})
        return 0;
    if (id_colsep) {
        MXFP_CS_SEP b{};
        ras_parblk(1, &b);
        b.pord = pord;
        b.hcds = hcds;
        COLDEF one;
        std::memcpy(&one, &rd, sizeof one);
        uint8_t* id = static_cast<uint8_t*>(ras_lintt()->pbase);
        // A direct colour has no definition to pass, so it goes in as a raster of one pixel. The
        // pixel lives on this stack frame and is valid only during the module call.
        if (!hcds) {
            b.src = &one;
            b.swidth = sizeof one;
            b.window = {0, 0, 1, 1};
            for (uint8_t*& t : b.ptt)
                t = id;
        }
        const int32_t r = xmd_xfunc(id_colsep, 1, &b);
        if (r < 0 || r == RAS_NOTONPLANE)
            return r;
        *pint = b.intens;
        return 0;
    }
    RDEF c = rd;
    if (hcds) {
        const int32_t r = ras_cdsrgb(hcds, &c);
        if (r != 0)
            return r;
    }
    // Without the module, mode 0 picks the component of docplane 0, 1 or 2; any other plane gets
    // the luminance.
    switch (pord->mode) {
    case 0:
        *pint = pord->docplane == 0   ? c.red
                : pord->docplane == 1 ? c.green
                : pord->docplane == 2 ? c.blue
                                      : luminance(c.red, c.green, c.blue);
        return 0;
    case 1: *pint = index332(c.red, c.green, c.blue); return 0;
    case 4: *pint = luminance(c.red, c.green, c.blue); return 0;
    default: return kBadMode;
    }
}

int32_t adj_to_tlt(const ORD* pord, uint8_t* pfg, uint8_t* pbg)
{
    *pbg = 255;
    // The foreground is both index and result: its old value selects the table byte that replaces
    // it. The background is entry 255. With a table the inverted flag is not looked at.
    if (pord->htlt) {
        int32_t r = emm_get(pord->htlt, sizeof(TLT) + *pfg, 1, pfg);
        if (r >= 0)
            r = emm_get(pord->htlt, sizeof(TLT) + 255, 1, pbg);
        return r < 0 ? r : 0;
    }
    // A foreground of 40 becomes 215, on background 0.
    if (pord->flags & ORD_INVERTED) {
        *pfg = static_cast<uint8_t>(255 - *pfg);
        *pbg = 0;
    }
    return 0;
}

int32_t tile_from_block(uint8_t* blk, uint32_t size, RFID* pf)
{
    if (size < kTileHead)
        return kBadBlock;
    uint32_t count;
    std::memcpy(&count, blk + kHeadCount, sizeof count);
    // Kept in 64 bits so that a huge count fails the size test instead of wrapping to a small
    // offset.
    const uint64_t at = kTileHead + 4 * uint64_t{count};
    if (at + sizeof(FilterHead) > size)
        return kBadBlock;
    FilterHead h;
    std::memcpy(&h, blk + at, sizeof h);
    // These limits also make the narrowing casts into RFID below keep their values, and lsize >=
    // nx keeps rows from overlapping.
    if (h.nx == 0 || h.ny == 0 || h.lsize < h.nx || h.lsize > 0x7FFFFFFF || h.ny > 0x7FFFFFFF ||
        h.datasize < INT16_MIN || h.datasize > INT16_MAX)
        return kBadBlock;
    // The last row needs only its nx thresholds, not a full stride: nx 10, ny 3, lsize 16 need 2 *
    // 16 + 10 = 42 bytes. The result points into blk, so the block must stay open while *pf is
    // used.
    const uint64_t rows = uint64_t(h.ny - 1) * h.lsize + h.nx;
    if (at + sizeof(FilterHead) + rows > size)
        return kBadBlock;
    *pf = RFID{blk + at + sizeof(FilterHead), static_cast<int16_t>(h.datasize), static_cast<int32_t>(h.nx),
               static_cast<int32_t>(h.ny), 0, 0, static_cast<int32_t>(h.toffs), static_cast<int32_t>(h.tiles),
               static_cast<int32_t>(h.lsize)};
    return 0;
}

int32_t find_pattern(const C_RAS* key, uint16_t bpr, uint16_t rows, uint32_t phase, int32_t* phcache)
{
    // Callers must keep bpr * rows within 0x7FFF0000, as find_raster and pat_map do, so that this
    // sum fits 32 bits.
    const uint32_t size = uint32_t{bpr} * rows + FILL_CACHEHEAD;
    C_RAS k = *key;
    int32_t h = 0;
    uint32_t idx = 0;
    int32_t r = cma_find(h_rcl, CMA_BYKEY, &k, &h, &idx);
    const bool fresh = r == DSM_ENOTFOUND;
    if (r < 0 && !fresh)
        return r;
    if (!fresh) {
        uint32_t had = 0;
        if ((r = emm_get(h, kPhaseAt, sizeof had, &had)) < 0)
            return r;
        *phcache = h;
        // The phase is not part of the key: there is one entry per key, and a request with another
        // phase reuses its block and has it drawn again.
        if (had == phase)
            return 0;
    } else if ((r = dsm_ocreate(RK_OCA, kCacheKeys, &h)) < 0) {
        return r;
    }
    {
        Block b;
        if ((r = b.open(h, true)) >= 0 && (r = b.resize(size)) >= 0) {
            std::memset(b.p() + kPhaseAt, 0, size - kPhaseAt);
            b.set_u32(kPhaseAt, phase);
            std::memcpy(b.p() + kPhaseAt + 4, &bpr, 2);
            std::memcpy(b.p() + kPhaseAt + 6, &rows, 2);
        }
    }
    // A new entry joins the list only once it has its size and header. The protection taken here
    // is what rel_map later gives back.
    if (r >= 0 && fresh) {
        r = cma_alloc(h_rcl, &k, h, &idx);
        if (r >= 0)
            r = cma_protect(h);
    }
    if (r < 0) {
        // Only a block created in this call is deleted; an entry that was already in the list is
        // left there.
        if (fresh && dsm_odelete(h) < 0)
            r = EMM_ECLEANUP;
        return r;
    }
    *phcache = h;
    return 1;
}

int32_t find_raster(ORD* pord, uint8_t v, int32_t xoff, FMAP* pm)
{
    C_RAS key{pord->dpix, pord->dpiy, v, static_cast<int8_t>(pord->docplane),
              static_cast<uint16_t>(pord->flags & 7), 0, 0};
    // Without the module the resolution leaves the key and prn_fil's number stands in its place,
    // so targets with the same number can share cells across resolutions.
    if (!id_fgen) {
        key.dpix = 0;
        key.dpiy = static_cast<uint32_t>(prn_fil(pord));
    }
    int32_t hf = 0;
    const RFID* builtin = nullptr;
    int32_t r = ras_fndfil(&hf, &builtin, pord);
    if (r < 0)
        return r;
    key.hf = hf;

    // Declared out here because tile points into this block's bytes and the drawing further down
    // still reads them.
    Block tb;
    RFID tile;
    if (hf) {
        if ((r = tb.open(hf, false)) < 0 || (r = tile_from_block(tb.p(), tb.size(), &tile)) < 0)
            return r;
    } else {
        tile = *builtin;
    }
    tile.xoff = tile.yoff = 0;
    // Rows must be whole 16-bit words, and doubling keeps the cell a whole number of tiles wide:
    // 10 becomes 20, 40, then 80.
    uint64_t w = static_cast<uint32_t>(tile.width);
    while (w % 16)
        w *= 2;
    if (w / 8 > 0xFFFF || tile.lines > 0xFFFF || (w / 8) * tile.lines > 0x7FFF0000)
        return kBadBlock;
    const auto bpr = static_cast<uint16_t>(w / 8), rows = static_cast<uint16_t>(tile.lines);
    // The cell starts at the negated offset, wrapped into its width: xoff 5 with width 16 gives
    // phase 11.
    const uint32_t phase = phase_of(-int64_t{xoff}, static_cast<uint32_t>(w));
    int32_t h = 0;
    if ((r = find_pattern(&key, bpr, rows, phase, &h)) < 0)
        return r;
    if (r == 1) {
        r = draw_timed(h, [&](uint8_t* rowsat) {
            RBMD dst{rowsat, 0, static_cast<int32_t>(w), rows, 0, 0, static_cast<int32_t>(w), rows,
                     0, 0, static_cast<int32_t>(w), rows};
            // There is no source raster: the source argument carries the intensity v itself, cast
            // to a pointer.
            return ras_gen(0, static_cast<int32_t>(phase), 0, RAS_WM_REPLACE, 0, &tile,
                           reinterpret_cast<RBMD*>(static_cast<uintptr_t>(v)), &dst, nullptr);
        });
        if (r < 0)
            return r;
    }
    use_cached(pm, h, bpr, rows);
    // Lets lout_ttplanes tell planes of equal intensity but different threshold tiles apart, so
    // they are painted in separate passes.
    pm->filter = hf;
    return 0;
}

int32_t pat_map(ORD* pord, uint32_t patnum, int16_t pscale, int32_t xoff, FMAP* pm)
{
    if (patnum >= RAS_NPATTERNS)
        return kBadPattern;
    init_map(pord, pm);
    pm->ptlt = nullptr;
    // Scale mode 1 holds on to the screen set up to 300 dpi, so a 200 dpi target gets it there but
    // the printer set in mode 0; mode 2 takes the printer set at any resolution.
    bool high = pord->dpix > kHighDpi;
    if (pscale == 1 && pord->dpix < kLaserDpi)
        high = false;
    if (pscale == 2)
        high = true;
    const TILEDESC& t = (high ? ras_laser() : ras_screen())[patnum];
    const uint64_t res = high ? kLaserDpi : kScreenDpi;
    const bool turned = (pord->flags & ORD_SWAPXY) != 0;
    uint64_t dx = pord->dpix, dy = pord->dpiy;
    // Resolutions are swapped to match the tile's own axes; the finished sizes are swapped back
    // below, before the phase is taken from the width.
    if (turned)
        std::swap(dx, dy);
    const uint64_t tw = 8u * t.bpr, th = t.rows;
    uint64_t w = tw, h = th;
    bool scaled = false;
    if (pscale == 1) {
        // The rounded ratio plus one: a 300 dpi target with the 300 dpi set gets factor 2, a 600
        // dpi target factor 3.
        w = tw * ((dx + res / 2) / res + 1);
        h = th * ((dy + res / 2) / res + 1);
        scaled = true;
    } else if (pscale == 2) {
        w = std::max<uint64_t>(1, (tw * dx + res / 2) / res);
        h = std::max<uint64_t>(1, (th * dy + res / 2) / res);
        // A width within 5 percent of a multiple of 16 is moved onto it, which spares repeated
        // copies: 33 becomes 32 (1 * 20 <= 33), where it would need a 528-pixel row. 20 stays,
        // since 4 * 20 > 20.
        const uint64_t snap = (w + 8) / 16 * 16;
        if (snap && (snap > w ? snap - w : w - snap) * 20 <= w)
            w = snap;
        scaled = dx != res || dy != res;
    }
    if (turned)
        std::swap(w, h);
    const uint32_t phase = phase_of(xoff, static_cast<uint32_t>(std::min<uint64_t>(w, 0xFFFFFFFF)));
    // The built-in bits can serve directly only if nothing about them changes: size, phase and
    // orientation.
    if (!scaled && phase == 0 && !(pord->flags & 7)) {
        use_tile(pm, t, -1);
        pm->intens = -1;
        return 0;
    }
    // The least common multiple of w and 16, so that whole copies fill whole words: w = 20 gives
    // 80 pixels, 10 bytes a row.
    const uint64_t cw = w * (16 / std::gcd<uint64_t>(w, 16));
    if (cw / 8 > 0xFFFF || h > 0xFFFF || (cw / 8) * h > 0x7FFF0000)
        return EMM_ENOMEM;
    const auto bpr = static_cast<uint16_t>(cw / 8), rows = static_cast<uint16_t>(h);
    // Bit 16 keeps the index from being 0, the value halftone cells use. Pattern 5 of the printer
    // set in scale mode 2 gives 0x12105.
    const C_RAS key{pord->dpix, pord->dpiy, 0, 0, static_cast<uint16_t>(pord->flags & 7),
                    0x10000u | uint32_t(pscale & 3) << 12 | uint32_t{high} << 8 | patnum, 0};
    int32_t hc = 0;
    int32_t r = find_pattern(&key, bpr, rows, phase, &hc);
    if (r < 0)
        return r;
    if (r == 1) {
        r = draw_timed(hc, [&](uint8_t* rowsat) {
            ORD src = bits_of(const_cast<uint8_t*>(t.bits), t.bpr, t.rows);
            ORD dst = bits_of(rowsat, bpr, rows);
            CLR sarea{0, 0, static_cast<uint32_t>(tw), static_cast<uint32_t>(th)}, clip{0, 0, uint32_t(cw), rows};
            // Copies side by side from the phase on, and the one that ends at the phase.
            int32_t rr = 0;
            // With phase 5, w 20 and cw 80 the copies start at -15, 5, 25, 45 and 65; the clip
            // cuts off what lies outside the row.
            for (int64_t x = phase ? int64_t{phase} - int64_t(w) : 0; rr >= 0 && x < int64_t(cw); x += int64_t(w)) {
                CLR darea{static_cast<int32_t>(x), 0, static_cast<uint32_t>(w), rows};
                PANIC p{&src, &dst, &clip, &sarea, &darea, RAS_WM_REPLACE, pord->flags & 7, nullptr};
                rr = ras_panic(&p, nullptr, nullptr);
            }
            return rr;
        });
        if (r < 0)
            return r;
    }
    use_cached(pm, hc, bpr, rows);
    pm->intens = -1;
    return 0;
}

int32_t ras_map(ORD* pord, int32_t hcds, RDEF rd, int32_t xoff, FMAP* pm)
{
    init_map(pord, pm);
    int16_t i = 0;
    int32_t r;
    const int esize = pord->esize & 3;
    const bool palette = (pord->flags & ORD_PALETTE) == ORD_PALETTE;
    // A silhouette records where something is drawn, whatever its colour.
    const bool cover = pord->flags & ORD_SILHOUETTE;
    if (esize == 0) {
        // RAS_NOTONPLANE leaves here too, with the map still invalid. The silhouette's intensity
        // is set only afterwards, so a colour absent from the plane leaves no mark there either.
        if ((r = colsep(pord, hcds, rd, &i)) != 0)
            return r;
        if (cover)
            i = 0;
        pm->intens = i;
        pm->ptlt = nullptr;
        // The tile holds stored bits, not intensities: on an inverted target intensity 0 becomes
        // 255 and takes the all-set tile. Only 1 to 254 need a halftone cell.
        const auto v = static_cast<uint8_t>((pord->flags & ORD_INVERTED) ? 255 - i : i);
        if (v == 0)
            use_tile(pm, ras_clrfil, 0);
        else if (v == 255)
            use_tile(pm, ras_setfil, 1);
        else if ((r = find_raster(pord, v, xoff, pm)) < 0)
            return r;
        return 0;
    }
    if (esize == 1 && !palette) {
        if ((r = colsep(pord, hcds, rd, &i)) != 0)
            return r;
        pm->intens = i;
        // Entry 1 is painted where the mask is set, entry 0 where it is clear; the tile itself is
        // solid because a byte can hold the shade.
        pm->d.ub[1] = static_cast<uint8_t>(i);
        if ((r = adj_to_tlt(pord, &pm->d.ub[1], &pm->d.ub[0])) < 0)
            return r;
        use_tile(pm, ras_setfil, 1);
        return 0;
    }
    int16_t c[3];
    if (ras_plate(*pord)) {
        if ((r = colsep(pord, hcds, rd, &c[0])) != 0)
            return r;
        c[1] = c[2] = c[0];
    } else {
        // Each channel is separated as its own plane in mode 0, and target and mode are put back
        // after each turn. One channel that fails or does not print ends the whole map.
        for (int plane = 0; plane < 3; ++plane) {
            PlaneFor on(pord, plane, 0);
            if ((r = colsep(pord, hcds, rd, &c[plane])) != 0)
                return r;
        }
    }
    const auto red = static_cast<uint8_t>(c[0]), green = static_cast<uint8_t>(c[1]), blue = static_cast<uint8_t>(c[2]);
    pm->intens = luminance(red, green, blue);
    // Blue is in the top byte and the lowest stays 0: pure red gives 0x0000FF00.
    pm->d.ul[1] = uint32_t{blue} << 24 | uint32_t{green} << 16 | uint32_t{red} << 8;
    pm->d.ul[0] = kWhite;
    use_tile(pm, ras_setfil, 1);
    if (palette && esize == 1) {
        // Only components that are multiples of 51 have an exact index in the 6 by 6 by 6 cube:
        // (255, 102, 0) gives 5 * 36 + 2 * 6 + 0 = 192. Other colours keep their RGB value and
        // solid 1.
        if (red % 51 == 0 && green % 51 == 0 && blue % 51 == 0) {
            pm->d.ul[0] = pm->d.ul[1] = 0;
            pm->d.ub[1] = static_cast<uint8_t>(red / 51 * 36 + green / 51 * 6 + blue / 51);
            if ((r = adj_to_tlt(pord, &pm->d.ub[1], &pm->d.ub[0])) < 0)
                return r;
            pm->solid = 2;
        }
    } else if (pord->flags & ORD_INVERTED) {
        // Flips the three colour bytes and leaves the lowest 0: 0x0000FF00 becomes 0xFFFF0000, on
        // background 0.
        pm->d.ul[1] ^= kWhite;
        pm->d.ul[0] = 0;
    }
    return 0;
}

int32_t rel_map(FMAP* pm)
{
    // The map is not changed by the release, so a caller that may release again must clear valid
    // first, as ras_get does.
    if (!pm->valid || !pm->o.bufh)
        return 0;
    return cma_unprotect(pm->o.bufh);
}

int32_t ras_listentry(RDEF rdef, uint32_t* ppat, int32_t* pfg, int32_t* pbg)
{
    int32_t r;
    if ((!h_fstlst || !ras_cachelive()) && (r = ras_update()) < 0)
        return r;
    // A list handle in riblk takes precedence over the kernel's own list.
    const int32_t hlist = riblk && riblk->h[7] ? riblk->h[7] : h_fstlst;
    int32_t hfst = 0;
    if ((r = dsm_lstsub(hlist, ras_idxget(&rdef), &hfst)) < 0)
        return r;
    return ras_fstentry(hfst, ppat, pfg, pbg);
}

int32_t ras_get(ORD* pord, RDEF rdef, int16_t plane, int32_t xoff, FRAS* pp)
{
    // Cleared before the first return, so ras_rel can be called on *pp whatever the outcome.
    pp->fore.valid = pp->back.valid = pp->patt.valid = 0;
    if (rdef.spec == 2)
        return 0;
    int32_t r;
    if ((!h_fstlst || !ras_cachelive()) && (r = ras_update()) < 0)
        return r;
    // Has to come before the maps are made, since they read the plane from the target.
    PlaneFor on(pord, plane, pord->mode);
    if (rdef.spec == 0) {
        r = ras_map(pord, 0, rdef, xoff, &pp->fore);
        return r == RAS_NOTONPLANE ? 0 : r;
    }
    int32_t hfg = 0, hbg = 0;
    uint32_t pattern = 0;
    if ((r = ras_listentry(rdef, &pattern, &hfg, &hbg)) < 0)
        return r;
    // Both colours' cells and the pattern mask are then built at phase 0, whatever offset the
    // caller gave.
    if (pattern)
        xoff = 0;
    if ((r = ras_map(pord, hfg, rdef, xoff, &pp->fore)) < 0)
        return r;
    if (!pattern)
        return 0;
    if ((r = ras_map(pord, hbg, rdef, xoff, &pp->back)) < 0) {
        // Entries already taken are given back on failure, and valid is cleared so that a later
        // ras_rel does not release them twice.
        rel_map(&pp->fore);
        pp->fore.valid = 0;
        return r;
    }
    // One colour on this plane is enough to need the pattern mask; with neither there is nothing
    // to paint.
    if (!pp->fore.valid && !pp->back.valid)
        return 0;
    if ((r = pat_map(pord, pattern, set_pmpb()->pscale, xoff, &pp->patt)) < 0) {
        rel_map(&pp->back);
        rel_map(&pp->fore);
        pp->back.valid = pp->fore.valid = 0;
        return r;
    }
    return 0;
}

int32_t ras_rel(FRAS* pp)
{
    int32_t status = 0;
    // Goes on after a failure so the other entries are still released. One failure is reported as
    // it is, a second turns the status into EMM_ECLEANUP.
    for (FMAP* m : {&pp->fore, &pp->patt, &pp->back}) {
        const int32_t r = rel_map(m);
        if (r < 0)
            status = status < 0 ? EMM_ECLEANUP : r;
    }
    return status;
}
