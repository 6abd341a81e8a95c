// Frames and text lines kept as rasters, keyed by their size in target pixels, so that a redraw at
// the same zoom is a copy and a change to one line renders that line alone.
//
// Entries are rendered through a bitmap compatible with the application window and turned once,
// when made, into the target's row order and pixel layout: top-down rows of 32-bit pixels. Only
// targets in that layout take the cache. A mask marks the pixels the frame drew; it is found by
// rendering a second time onto black, since device contexts know no silhouette drawing.

#include <algorithm>
#include <cstring>
#include <vector>

#include "output/textint.h"
#include "store/access.h"
#include "vxk/cache.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/geometry.h"
#include "vxk/keycode.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/screen.h"
#include "vxk/store.h"
#include "vxk/tree.h"
#include "vxwin.h"

using vxk_store::Block;
using vxk_store::stored;

namespace {

// It shares its value with the out-of-memory error, so a failed allocation and a raster not worth
// keeping lead callers down the same path: drawing without the cache.
constexpr int32_t kNotWorth = EMM_ENOMEM;  // -4: draw directly
constexpr int32_t kUnscaled = 100000;
constexpr uint8_t kFrameList = 3;
constexpr uint8_t kTextCache = 5;
constexpr uint8_t kEntryFrame = 1;
constexpr uint8_t kEntryLine = 2;
// Set in an entry's sstat when mask rows follow its colour rows; cache_blit relies on it to know
// how many bytes to expect.
constexpr uint8_t kHasMask = 0x80;
constexpr int16_t kBusyForm = 7;
constexpr uint32_t kSlowTicks = 200;
// On a little-endian machine these bytes lie in memory as 00 FF FF FF, which is pad, red, green,
// blue: a white target pixel.
constexpr uint32_t kWhite = 0xFFFFFF00u;

int32_t px(int64_t v, uint32_t res) { return mca_m(static_cast<int32_t>(v), MEA_BASE, MEA_PIXEL, 0, res); }
int32_t scaled(int32_t v, int32_t s) { return s == kUnscaled ? v : mca_qmul(v, s, kUnscaled); }
uint32_t uscaled(uint32_t v, int32_t s) { return s == kUnscaled ? v : mca_uqmul(v, s, kUnscaled); }

// The busy form while rasters are made, and the form before it afterwards.
struct Busy {
    int16_t kept = -1;
    bool on = false;
    // A second call while shown does nothing; otherwise kept would be overwritten with the busy
    // form itself and the earlier form lost.
    void show()
    {
        if (on)
            return;
        kept = usi_mcur();
        usi_mset(kBusyForm);
        usi_mshow(0);
        on = true;
    }
    void hide()
    {
        if (!on)
            return;
        usi_mset(kept >= 0 ? kept : 0);
        on = false;
    }
    ~Busy() { hide(); }
};

// The frame's cache list away from the frame while its contents are rendered: rendering may
// format the text, which would otherwise keep the caches being filled in step.
struct Detached {
    int32_t hcl = 0, hfrh = 0;
    // The handles are noted only once the unlink has succeeded, so the destructor never links back
    // a list that was not taken off.
    int32_t take(int32_t l, int32_t f)
    {
        const int32_t r = dsm_unlink(l, f);
        if (r >= 0) {
            hcl = l;
            hfrh = f;
        }
        return r;
    }
    // Returns 0 when nothing was taken. The handle is cleared whether or not the link succeeds, so
    // the destructor does not try a second time; callers that need the result must call this
    // themselves.
    int32_t give()
    {
        if (!hcl)
            return 0;
        const int32_t r = dsm_link(hcl, hfrh);
        hcl = 0;
        return r;
    }
    ~Detached() { give(); }
};

// A memory device context with a bitmap compatible with the application window, filled by rop.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    // On failure the members may be partly filled; the destructor frees what was made. The
    // background left by rop is what later tells drawn pixels from untouched ones.
    bool make(uint32_t w, uint32_t h, DWORD rop)
    {
        const HWND app = wind_getapp();
        HDC adc = GetDC(app);
        if (!adc)
            return false;
        dc = CreateCompatibleDC(adc);
        bmp = dc ? CreateCompatibleBitmap(adc, static_cast<int>(w), static_cast<int>(h)) : nullptr;
        ReleaseDC(app, adc);
        if (!bmp)
            return false;
        old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, static_cast<int>(w), static_cast<int>(h), rop);
        return true;
    }
    // The bitmap's bits are read with the bitmap out of the context.
    void unselect()
    {
        if (dc && old)
            SelectObject(dc, old);
        old = nullptr;
    }
    ~Surface()
    {
        // A bitmap cannot be deleted while it is selected, so the old object goes back first, then
        // the bitmap is deleted, then the context.
        if (dc && old)
            SelectObject(dc, old);
        if (bmp)
            DeleteObject(bmp);
        if (dc)
            DeleteDC(dc);
    }
};

// A bitmap's bottom-up BGRx rows as top-down target pixels (pad, red, green, blue).
void turn_rows(const uint8_t* dib, uint32_t w, uint32_t h, uint8_t* dst, uint32_t stride)
{
    for (uint32_t y = 0; y < h; ++y) {
        // Rows of 32-bit pixels need no padding, so a source row is exactly w * 4 bytes. With h =
        // 3, target row 0 is read from source row 2.
        const uint8_t* s = dib + size_t{h - 1 - y} * w * 4;
        uint8_t* d = dst + size_t{y} * stride;
        for (uint32_t x = 0; x < w; ++x, s += 4, d += 4) {
            d[0] = 0;
            d[1] = s[2];
            d[2] = s[1];
            d[3] = s[0];
        }
    }
}

// The mask from the renderings onto white and onto black: a pixel is the frame's unless it kept
// each background.
void mask_rows(const uint8_t* onwhite, const uint8_t* onblack, uint32_t w, uint32_t h, uint8_t* dst,
               uint32_t stride)
{
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = dst + size_t{y} * stride;
        // Clears the whole stride, so the bits past the last pixel of a row are 0 as well.
        std::memset(d, 0, stride);
        const size_t row = size_t{h - 1 - y} * w * 4;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* a = onwhite + row + size_t{x} * 4;
            const uint8_t* b = onblack + row + size_t{x} * 4;
            // Both renderings are needed: a pixel drawn white looks untouched on white but shows
            // on black, and one drawn black the other way round. Only white on the first and black
            // on the second means nothing was drawn.
            const bool clear = a[0] == 255 && a[1] == 255 && a[2] == 255 && b[0] == 0 && b[1] == 0 && b[2] == 0;
            if (!clear)
                d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
}

// The mask's descriptor as copies read it: where the frame drew stands white, so that an AND
// clears the frame's shape and keeps the rest.
ORD mask_ord(const ORD& colour)
{
    ORD m = colour;
    m.nplanes = 1;
    m.esize = 0;
    m.htlt = 0;
    m.flags = 0;
    m.ioff = m.poff = 2;
    m._sys = {};
    // The copied row width belongs to 32-bit pixels and has to be worked out again for one bit per
    // pixel.
    ord_swidth(&m);
    return m;
}

// An entry is the OCA header, the colour rows and then, if masked, the mask rows. The sum is kept
// in 64 bits: a row width of 100000 bytes over 25000 rows gives 2500000000, which is over the
// limit and yields kNotWorth instead of a wrapped size.
int32_t entry_size(const ORD& oc, const ORD* om, uint64_t* psize)
{
    uint64_t size = sizeof(OCA) + uint64_t{oc.swidth} * oc.height;
    if (om)
        size += uint64_t{om->swidth} * om->height;
    *psize = size;
    return size > 0x7FFFFFFF ? kNotWorth : 0;
}

// Copies of the target's pixels under r (target coordinates) into t, fetched from its device.
int32_t fetch(const ORD* target, const CLR& r, ORD* t, std::vector<uint32_t>& buf)
{
    *t = *target;
    // The descriptor is a copy of the target's, so its buffer and device fields are cleared to
    // make it plain memory. The pixels belong to buf, which must outlive every use of t.
    t->bufh = 0;
    t->_sys = {};
    t->htlt = 0;
    t->width = r.w;
    t->height = r.h;
    ord_swidth(t);
    buf.assign(size_t{t->swidth} / 4 * t->height, kWhite);
    t->pbase = buf.data();
    Surface s;
    if (!s.make(r.w, r.h, WHITENESS))
        return kNotWorth;
    BitBlt(s.dc, 0, 0, static_cast<int>(r.w), static_cast<int>(r.h), target->_sys.hdc, r.x, r.y, SRCCOPY);
    s.unselect();
    std::vector<uint8_t> dib(size_t{r.w} * r.h * 4);
    if (get_bits(s.dc, s.bmp, nullptr, reinterpret_cast<int16_t*>(dib.data())) < 0)
        return kNotWorth;
    turn_rows(dib.data(), r.w, r.h, static_cast<uint8_t*>(t->pbase), t->swidth);
    return 0;
}

}  // namespace

// Rasters are written as four bytes a pixel, top row first and left to right, so a target with
// another pixel size, more planes, a halftone, or swapped or mirrored axes cannot take them by
// plain copy.
bool cache_target(const ORD* pord)
{
    const ORD* s = ord_std();
    return pord && s && (pord->esize & 3) == 3 && (s->esize & 3) == 3 && pord->nplanes <= 1 && !pord->htlt &&
           !(pord->flags & (ORD_SWAPXY | ORD_MIRRORX | ORD_MIRRORY | ORD_DEVICE | ORD_INVERTED | ORD_SILHOUETTE));
}

// Keeps the target's pixel layout but none of its memory or device, so the caller must set pbase
// before drawing through the result. pom may be null when no mask is wanted.
void cache_ord(ORD* pord, CLR* parea, ORD* poc, ORD* pom)
{
    *poc = *pord;
    poc->bufh = 0;
    poc->pbase = nullptr;
    poc->_sys = {};
    poc->width = parea->w;
    poc->height = parea->h;
    ord_swidth(poc);
    if (pom)
        *pom = mask_ord(*poc);
}

// Reads the whole bitmap, so pbuf must hold width * height * 4 bytes, and the bitmap must not be
// selected into a context at the time.
int32_t get_bits(void* hdc, void* hbmp, CLR*, int16_t* pbuf)
{
    BITMAP bm{};
    if (!GetObject(static_cast<HBITMAP>(hbmp), sizeof bm, &bm))
        return kNotWorth;
    // The selected bitmap is read as the copy hands it out: bottom-up rows of 32-bit pixels.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A positive height asks for bottom-up rows; turn_rows and mask_rows turn them over and would
    // put the picture upside down if this sign changed.
    bi.bmiHeader.biHeight = bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const int n = GetDIBits(static_cast<HDC>(hdc), static_cast<HBITMAP>(hbmp), 0, static_cast<UINT>(bm.bmHeight),
                            pbuf, &bi, DIB_RGB_COLORS);
    // Fewer rows than asked for counts as failure, so a partly read raster is never stored.
    return n == bm.bmHeight ? 0 : kNotWorth;
}

// Leaves the frame's cache list in pf->hcl, making and linking one if the frame has none. fflg is
// 1 from cache_frame and 0 from cache_text and only chooses the status bit of a new list.
int32_t cache_list(FOIB* pf, int16_t fflg)
{
    FRH fr;
    int32_t r = emm_get(pf->hfrh, 0, sizeof fr, &fr);
    if (r < 0)
        return r;
    pf->hcl = fr.hcache;
    if (pf->hcl)
        return 0;
    int32_t h = 0;
    if ((r = dsm_ocreate(RK_OCL, kFrameList, &h)) < 0)
        return r;
    GSH g;
    if ((r = emm_get(h, 0, sizeof g, &g)) >= 0) {
        g.sstat |= fflg ? 0x80 : 0x20;
        r = emm_put(h, 0, sizeof g, &g);
    }
    if (r >= 0)
        r = dsm_link(h, pf->hfrh);
    // A list that could not be marked or linked is deleted here, since no frame refers to it, and
    // pf->hcl stays 0.
    if (r < 0) {
        cma_ocldel(h, 0, nullptr);
        dsm_odelete(h);
        return r;
    }
    pf->hcl = h;
    return 0;
}

// Renders parea, given relative to the frame's device corner, into a new entry by running routine
// with pp and pf redirected to a raster. On success or PGO_NOCONTENT *phcache holds the entry,
// which the caller must list or release; on any other result it is 0.
int32_t cache_create(int32_t (*routine)(POPB*, FOIB*), POPB* pp, FOIB* pf, CLR* parea, int32_t* phcache,
                     int16_t mflag, uint8_t stype, int32_t hown)
{
    *phcache = 0;
    if (!cache_target(pp->pord) || parea->w == 0 || parea->h == 0)
        return kNotWorth;
    CLR vis{parea->x + pf->rfr.x, parea->y + pf->rfr.y, parea->w, parea->h};
    if (!pp->pclr || !mca_inter(pp->pclr, &vis))
        return kNotWorth;
    const MMPB* mm = set_mmpb();
    // The visible part of the area in units of 1/100000. An area of 200 x 100 with 200 x 25 in the
    // clip gives 25000; below fcache_min, rendering the whole raster would cost more than it is
    // worth.
    const double share = double(vis.w) * double(vis.h) * 100000.0 / (double(parea->w) * double(parea->h));
    if (static_cast<uint32_t>(share) < mm->fcache_min)
        return kNotWorth;
    const bool masked = mflag && (mm->flags & MMPB_CACHEWITHMASK);

    ORD oc{}, om{};
    cache_ord(pp->pord, parea, &oc, &om);
    uint64_t size = 0;
    int32_t r = entry_size(oc, masked ? &om : nullptr, &size);
    if (r < 0)
        return r;
    int32_t h = 0;
    if ((r = dsm_ocreate(RK_OCA, stype, &h)) < 0)
        return r;
    {
        Block e;
        if ((r = e.open(h, true)) >= 0 && (r = e.resize(static_cast<uint32_t>(size))) >= 0) {
            OCA* o = e.as<OCA>();
            o->hd.own = hown ? stored(hown) : 0;
            if (masked)
                o->hd.sstat |= kHasMask;
            // The row width is stored with the entry because cache_blit needs it to find the rows
            // and the mask behind them.
            o->uresvd = static_cast<int32_t>(oc.swidth);
            cma_timer(o, 0);
        }
    }
    if (r < 0) {
        emm_rel(h);
        return r;
    }

    const uint32_t w = parea->w, hgt = parea->h;
    Surface colour, black;
    // Gives the raster descriptor memory to point at. Both passes share it, while the stored
    // pixels are read back from the two bitmaps.
    std::vector<uint8_t> scratch(size_t{oc.swidth} * hgt);
    if (!colour.make(w, hgt, WHITENESS) || (masked && !black.make(w, hgt, BLACKNESS))) {
        emm_rel(h);
        return kNotWorth;
    }
    oc._sys.hdc = colour.dc;
    oc.pbase = scratch.data();
    ORD ob = oc;
    ob._sys.hdc = black.dc;

    // Output lands in the raster: the frame's device corner plus the area becomes its origin.
    ORD* const pord = pp->pord;
    CLR* const pclr = pp->pclr;
    const int32_t rxoff = pp->rxoff, ryoff = pp->ryoff;
    const CLR rfr = pf->rfr;
    const int32_t rfr_x = pf->rfr_x, rfr_y = pf->rfr_y;
    // With the frame at 100 and the area at -1, dx is 99: the frame moves to 1 and the area's left
    // edge lands on raster column 0. Offsets, frame box and clip must all move together.
    const int32_t dx = pf->rfr.x + parea->x, dy = pf->rfr.y + parea->y;
    CLR clip{0, 0, w, hgt};
    pp->rxoff -= dx;
    pp->ryoff -= dy;
    pf->rfr.x -= dx;
    pf->rfr.y -= dy;
    pf->rfr_x -= dx;
    pf->rfr_y -= dy;
    pp->pclr = &clip;
    pp->pord = &oc;
    r = routine(pp, pf);
    // The second pass runs only if the first drew something. It repeats the same drawing onto
    // black, so routine must give the same output twice; its result replaces the first only on
    // error or abort.
    if (masked && r >= 0 && r != PGO_NOCONTENT && r != PGO_ABORTED) {
        pp->pord = &ob;
        const int32_t r2 = routine(pp, pf);
        if (r2 < 0 || r2 == PGO_ABORTED)
            r = r2;
    }
    // pp and pf belong to the caller, so they are put back here before any result is looked at,
    // whatever routine returned.
    pp->pord = pord;
    pp->pclr = pclr;
    pp->rxoff = rxoff;
    pp->ryoff = ryoff;
    pf->rfr = rfr;
    pf->rfr_x = rfr_x;
    pf->rfr_y = rfr_y;

    colour.unselect();
    black.unselect();
    if (r >= 0 && r != PGO_NOCONTENT && r != PGO_ABORTED) {
        std::vector<uint8_t> onwhite(size_t{w} * hgt * 4), onblack;
        int32_t g = get_bits(colour.dc, colour.bmp, parea, reinterpret_cast<int16_t*>(onwhite.data()));
        if (g >= 0 && masked) {
            onblack.resize(onwhite.size());
            g = get_bits(black.dc, black.bmp, parea, reinterpret_cast<int16_t*>(onblack.data()));
        }
        Block e;
        // The entry is opened again only now, after rendering, so no address into it is held while
        // routine runs.
        if (g >= 0)
            g = e.open(h, true);
        if (g >= 0) {
            uint8_t* p = e.p() + sizeof(OCA);
            turn_rows(onwhite.data(), w, hgt, p, oc.swidth);
            if (masked)
                mask_rows(onwhite.data(), onblack.data(), w, hgt, p + size_t{oc.swidth} * hgt, om.swidth);
            cma_timer(e.as<OCA>(), 1);
        }
        r = g < 0 ? g : r;
    }
    if (r == PGO_NOCONTENT) {
        // Nothing of its own: the empty entry remembers that.
        Block e;
        // Cut down to its header, the entry has no rows; cache_blit takes that size as the sign of
        // an empty frame, so later redraws skip rendering. The mask flag goes too, as there are no
        // mask bytes left.
        if ((r = e.open(h, true)) >= 0 && (r = e.resize(sizeof(OCA))) >= 0) {
            e.gsh()->sstat &= ~kHasMask;
            cma_timer(e.as<OCA>(), 1);
            // Opening and resizing have overwritten r, so the result is set again for the caller.
            r = PGO_NOCONTENT;
        }
    }
    if (r < 0 || r == PGO_ABORTED) {
        emm_rel(h);
        return r;
    }
    *phcache = h;
    return r;
}

// Copies an entry onto the target at parea, whose size must be the one the entry was rendered for,
// as width and height are not taken from the entry.
int32_t cache_blit(POPB* pp, FOIB* pf, CLR* parea, int32_t hcache)
{
    int32_t r;
    {
        Block e;
        if ((r = e.open(hcache, false)) >= 0) {
            if (e.size() <= sizeof(OCA)) {
                r = PGO_NOCONTENT;
            } else {
                const OCA* o = e.as<OCA>();
                ORD oc = *pp->pord;
                oc.bufh = 0;
                oc._sys = {};
                oc.htlt = 0;
                oc.width = parea->w;
                oc.height = parea->h;
                oc.swidth = static_cast<uint32_t>(o->uresvd);
                oc.pbase = e.p() + sizeof(OCA);
                const bool masked = o->hd.sstat & kHasMask;
                ORD om = mask_ord(oc);
                om.pbase = static_cast<uint8_t*>(oc.pbase) + size_t{oc.swidth} * oc.height;
                const uint64_t need = sizeof(OCA) + uint64_t{oc.swidth} * oc.height +
                                      (masked ? uint64_t{om.swidth} * om.height : 0);
                // Guards the copy against an entry smaller than the area claims or with rows too
                // short for its width; the sum is in 64 bits so that it cannot wrap.
                if (need > e.size() || oc.swidth < uint64_t{oc.width} * 4) {
                    r = EMM_ERANGE;
                } else {
                    const bool replace = pf->wrmode == RAS_WM_REPLACE || pf->wrmode == 0;
                    struct Step {
                        ORD* src;
                        int16_t wm;
                    } steps[2];
                    int n = 0;
                    // The mask pass first blanks the frame's shape on the target, then OR lays the
                    // colours into the gap. Reversed, the mask would wipe out the colours just
                    // drawn.
                    if (masked && replace) {
                        steps[n++] = {&om, 1};
                        steps[n++] = {&oc, RAS_WM_OR};
                    } else {
                        // Without a mask a frame in replace mode is combined by OR so that its
                        // white background does not cover what lies beneath; a picture (RK_BMH)
                        // keeps its own mode.
                        steps[n++] = {&oc, replace && pf->type != RK_BMH ? RAS_WM_OR : pf->wrmode};
                    }
                    CLR darea{parea->x + pf->rfr.x, parea->y + pf->rfr.y, parea->w, parea->h};
                    ORD* dst = pp->pord;
                    CLR clip = *pp->pclr;
                    // A device takes a copy as it stands: the pixels there now are combined here.
                    ORD fetched{};
                    std::vector<uint32_t> buf;
                    CLR under = clip;
                    // A single replacing copy needs nothing from the target and can go straight to
                    // the device; any other combination has to know the pixels already there.
                    const bool device = dst->_sys.hdc && !(n == 1 && (steps[0].wm == RAS_WM_REPLACE));
                    if (device && !mca_inter(&darea, &under))
                        n = 0;
                    if (device && n) {
                        if ((r = fetch(dst, under, &fetched, buf)) < 0)
                            n = 0;
                        dst = &fetched;
                        // From here coordinates count from the corner of the fetched piece: with
                        // under at 300 and the frame at 290, darea.x becomes -10 and the clip
                        // starts at 0.
                        darea.x -= under.x;
                        darea.y -= under.y;
                        clip = {0, 0, under.w, under.h};
                    }
                    CLR sarea{0, 0, parea->w, parea->h};
                    for (int i = 0; i < n && r >= 0; ++i) {
                        PANIC pan{steps[i].src, dst, &clip, &sarea, &darea, steps[i].wm, 0, nullptr};
                        r = ras_panic(&pan, nullptr, nullptr);
                    }
                    if (device && n && r >= 0) {
                        // The combined piece goes back to where it was fetched from, now as a
                        // plain replacing copy.
                        CLR all{0, 0, under.w, under.h}, to = under;
                        PANIC pan{&fetched, pp->pord, pp->pclr, &all, &to, RAS_WM_REPLACE, 0, nullptr};
                        r = ras_panic(&pan, nullptr, nullptr);
                    }
                }
            }
        }
    }
    // Runs on every path, after the block above has gone out of scope. It ends the protection that
    // cache_text2 puts on an existing line entry before calling; its own error is reported only if
    // the drawing gave none.
    const int32_t u = cma_unprotect(hcache);
    return r < 0 || r == PGO_NOCONTENT ? r : u < 0 ? u : r;
}

// A listed raster of the frame's pixel size is copied at once. Otherwise cache_create makes one,
// which is listed and then copied, and if that answers kNotWorth the routine draws straight to the
// target.
int32_t cache_frame(int32_t (*routine)(POPB*, FOIB*), POPB* pp, FOIB* pf)
{
    int32_t r = cache_list(pf, 1);
    if (r < 0)
        return r;
    // The key holds the size and not the position, so a moved frame finds its entry again while
    // another zoom leads to a new one.
    C_FRH key{0, pf->rfr.w, pf->rfr.h};
    CLR area{pf->over.x + pp->rxoff - pf->rfr.x, pf->over.y + pp->ryoff - pf->rfr.y, pf->over.w, pf->over.h};
    // A frame that covers nothing (an empty vector frame) keeps its own box, so that its entry
    // remembers it is empty.
    if (area.w == 0 || area.h == 0)
        area = {0, 0, pf->rfr.w, pf->rfr.h};
    int32_t h = 0;
    if (cma_find(pf->hcl, CMA_BYKEY, &key, &h, nullptr) < 0) {
        h = 0;
        Busy busy;
        busy.show();
        Detached off;
        // Only text frames are detached. From here every return relies on give, called below or by
        // the destructor, to put the list back.
        if (pf->type == RK_FTX && (r = off.take(pf->hcl, pf->hfrh)) < 0)
            return r;
        r = cache_create(routine, pp, pf, &area, &h, pf->type != RK_BMH, kEntryFrame, 0);
        // The list has to be back on its frame before the new entry is added to it. If that fails,
        // the entry is released here because nothing else refers to it.
        const int32_t rl = off.give();
        if (rl < 0) {
            if (h)
                emm_rel(h);
            return r < 0 ? DSM_ECLEANUP : rl;
        }
        if (h && cma_alloc(pf->hcl, &key, h, nullptr) < 0) {
            // Not listed, it is drawn once and goes.
            const int32_t b = cache_blit(pp, pf, &area, h);
            emm_rel(h);
            return b;
        }
    }
    if (h)
        return cache_blit(pp, pf, &area, h);
    return r == kNotWorth ? routine(pp, pf) : r;
}

namespace {

// These adapters fit draw_text2 to the routine signature of cache_create. Which line is drawn
// comes from xpar1 and xpar2, set by cache_text2 beforehand.
int32_t cache_l_text(POPB* pp, FOIB* pf) { return draw_text2(pp, pf, 0); }
int32_t cache_l_shadow(POPB* pp, FOIB* pf) { return draw_text2(pp, pf, 1); }

// Pixels from the frame's device corner to a point x units into the frame.
int32_t rel_x(const FOIB* pf, int32_t x) { return px(int64_t{pf->fr.x} + x, pf->dpix) - px(pf->fr.x, pf->dpix); }
// Both ends are converted from the page origin and then subtracted, to agree with where the
// frame's corner was rounded. At ten units a pixel, rounding to nearest, a frame at 14 and y = 2
// give 2 - 1 = 1, where converting 2 alone would give 0.
int32_t rel_y(const FOIB* pf, int32_t y) { return px(int64_t{pf->fr.y} + y, pf->dpiy) - px(pf->fr.y, pf->dpiy); }

// The raster's place for a line box at lx, ly: one pixel more on every side, for rounding.
void place(const FOIB* pf, int32_t lx, int32_t ly, CLR* area)
{
    area->x = rel_x(pf, scaled(lx, pf->xscale)) - 1;
    area->y = rel_y(pf, scaled(ly, pf->yscale)) - 1;
}

}  // namespace

// Renders the text line at lpos, or its shadow when sflag is set, and records its place in pcr. A
// return of 0 with *phcache still 0 means there is nothing to show now: no shadow, or a line
// outside the clip, which is tried again at the next redraw.
int32_t cache_line(POPB* pp, FOIB* pf, C_TL* pcr, int32_t* phcache, int32_t hlds, uint32_t lpos, LFPB* plf,
                   int16_t sflag, int32_t htc)
{
    *phcache = 0;
    CLR box{}, line{};
    {
        TextLocks lk;
        lk.htxt = plf->htxt;
        lk.hlds = hlds;
        int32_t r = lk.take();
        if (r < 0)
            return r;
        if (lpos + sizeof(LDSD) > lk.lsize)
            return TFM_EBADLINE;
        LNSEP sep{};
        r = tfm_lnsep(reinterpret_cast<LDS*>(lk.pl), reinterpret_cast<LDSD*>(lk.pl + lpos), lk.pt,
                      sflag ? (LNS_BOXES | LNS_SHADOW) : LNS_BOXES, plf, nullptr, &sep, nullptr);
        if (r < 0)
            return r;
        box = sflag ? sep.sosize : sep.losize;
        line = reinterpret_cast<LDSD*>(lk.pl + lpos)->lsize;
        if (sflag && box.w == 0)
            return 0;
    }
    const uint32_t sw = uscaled(box.w, pf->xscale), sh = uscaled(box.h, pf->yscale);
    // The box's offset from the line is kept unscaled, so that cache_text2 can add it to the
    // line's new position when the line has moved without being rendered again.
    pcr->over = {box.x - line.x, box.y - line.y, sw, sh};
    place(pf, box.x, box.y, &pcr->area);
    const int32_t right = rel_x(pf, scaled(box.x, pf->xscale) + static_cast<int32_t>(sw)) + 1;
    const int32_t bottom = rel_y(pf, scaled(box.y, pf->yscale) + static_cast<int32_t>(sh)) + 1;
    // Both edges are inclusive and include the one-pixel margin: a box from 10 to 20 gives x = 9
    // and right = 21, so w = 13.
    pcr->area.w = static_cast<uint32_t>(std::max(1, right - pcr->area.x + 1));
    pcr->area.h = static_cast<uint32_t>(std::max(1, bottom - pcr->area.y + 1));
    CLR clip{pp->pclr->x - pf->rfr.x, pp->pclr->y - pf->rfr.y, pp->pclr->w, pp->pclr->h};
    if (!mca_inter(&pcr->area, &clip))
        return 0;
    return cache_create(sflag ? cache_l_shadow : cache_l_text, pp, pf, &pcr->area, phcache, 1, kEntryLine, htc);
}

// Walks the lines in step with phandles and pkeys, renders those whose handle is 0 and copies each
// to the target. A handle of 0 means not rendered yet, so clearing one makes that line alone be
// rendered again.
int32_t cache_text2(POPB* pp, FOIB* pf, OCL* pcl, int32_t* phandles, C_TL* pkeys, uint32_t nlines, LFPB* plf,
                    int16_t sflag, int32_t htc)
{
    int32_t r = 0;
    uint32_t i = 0, pos = sizeof(LDS);
    Busy busy;
    bool first = true;
    for (; i < nlines; ++i) {
        LDSD d;
        if ((r = emm_get(plf->hlds, pos, sizeof d, &d)) < 0)
            break;
        pf->xpar1 = pf->xpar2 = static_cast<int32_t>(i);
        bool made = false;
        if (phandles[i] == 0) {
            if (!sflag || (d.flags & LF_SHADOW)) {
                if (first)
                    busy.show();
                const uint32_t t0 = nkc_timer();
                r = cache_line(pp, pf, &pkeys[i], &phandles[i], plf->hlds, pos, plf, sflag, htc);
                busy.hide();
                // Despite its name this also tells whether the line just made was slow; if so, the
                // busy form is shown for the next one too, while quick lines leave it hidden.
                first = nkc_timer() - t0 > kSlowTicks;
                if (r < 0 || r == PGO_ABORTED)
                    phandles[i] = 0;
                else if (phandles[i]) {
                    made = true;
                    pcl->noc += 1;
                }
            }
        } else {
            // An existing entry is protected until cache_blit lets it go, because rendering or
            // listing in between could otherwise discard it.
            cma_protect(phandles[i]);
        }
        if (r == PGO_NOCONTENT || r == PGO_ABORTED)
            break;
        if (r >= 0 && phandles[i]) {
            // A line made in this pass was placed by cache_line. An older one may have moved
            // since, so its corner is worked out anew from the current line; its width and height
            // stay those of the raster.
            if (!made)
                place(pf, d.lsize.x + pkeys[i].over.x, d.lsize.y + pkeys[i].over.y, &pkeys[i].area);
            r = cache_blit(pp, pf, &pkeys[i].area, phandles[i]);
            if (r == PGO_NOCONTENT)
                r = 0;
        }
        if (r < 0)
            break;
        // An offset of 0 marks the last line, which ends the walk even if nlines is larger.
        if (d.offset == 0) {
            ++i;
            break;
        }
        pos += d.offset;
    }
    // Lines before i are already on the target, so the direct drawing takes over at line i and,
    // with -1 as the end, runs to the last line.
    if (r == kNotWorth) {
        pf->xpar1 = static_cast<int32_t>(i);
        pf->xpar2 = -1;
        r = draw_text2(pp, pf, sflag);
    }
    return r;
}

// Keeps one text cache per frame size, itself an entry of the frame's list, holding a raster for
// each line's text and shadow. Text without lines, or still needing another pass of init_lfpb, is
// drawn directly.
int32_t cache_text(POPB* pp, FOIB* pf)
{
    int32_t r = dom_echeck(pf->hfrh);
    if (r != 0)
        return r == 1 ? PGO_NOCONTENT : r;
    LFPB lf{};
    int16_t again = 0;
    if ((r = init_lfpb(pp, pf, &lf, 1, &again)) < 0)
        return r;
    uint32_t n = 0;
    if (again || (r = txt_nlines(lf.hlds, &n)) < 0 || n == 0)
        return r < 0 ? r : draw_text(pp, pf);
    lf.laststy = -1;
    if ((r = cache_list(pf, 0)) < 0)
        return r;
    C_FRH key{0, pf->rfr.w, pf->rfr.h};
    int32_t htc = 0;
    if (cma_find(pf->hcl, CMA_BYKEY, &key, &htc, nullptr) >= 0) {
        OCL o{};
        // A cache out of step with the lines is made anew.
        if (emm_get(htc, 0, sizeof o, &o) < 0 || o.nentry != 2 * n) {
            std::vector<int32_t> lines(o.nentry);
            // The line entries are reached only through this array, so they are released before
            // the cache that names them; afterwards their handles would be lost.
            if (!lines.empty() && emm_get(htc, sizeof(OCL), 4 * o.nentry, lines.data()) >= 0)
                for (int32_t h : lines)
                    if (h)
                        emm_rel(h);
            if ((r = cma_rel(pf->hcl, CMA_BYKEY, &key, 0, 0)) < 0)
                return r;
            htc = 0;
        }
    }
    if (!htc) {
        if ((r = dsm_ocreate(RK_OCL, kTextCache, &htc)) < 0)
            return r;
        {
            Block b;
            // Each line takes 72 bytes: two 4-byte handles and two 32-byte keys, for text and
            // shadow. For n = 10 that is 80 bytes of handles followed by 640 of keys.
            if ((r = b.open(htc, true)) >= 0 && (r = b.resize(sizeof(OCL) + 72 * n)) >= 0) {
                // Zeroed handles mark every line as not rendered, which is what cache_text2 tests
                // for.
                std::memset(b.p() + sizeof(OCL), 0, 72 * size_t{n});
                OCL* o = b.as<OCL>();
                o->hd.sstat |= 0xE0;
                o->nentry = 2 * n;
                o->noc = 0;
            }
        }
        if (r >= 0)
            r = cma_alloc(pf->hcl, &key, htc, nullptr);
        if (r < 0) {
            dsm_odelete(htc);
            return r;
        }
    }
    Block tc;
    if ((r = tc.open(htc, true)) < 0)
        return r == kNotWorth ? draw_text(pp, pf) : r;
    if (tc.size() < sizeof(OCL) + 72 * uint64_t{n})
        return EMM_ERANGE;
    Detached off;
    if ((r = off.take(pf->hcl, pf->hfrh)) < 0)
        return r;
    auto* pcl = tc.as<OCL>();
    auto* handles = reinterpret_cast<int32_t*>(tc.p() + sizeof(OCL));
    auto* keys = reinterpret_cast<C_TL*>(tc.p() + sizeof(OCL) + 8 * size_t{n});
    // All shadows are drawn before any text, so that one line's shadow cannot fall over the text
    // of another. They use the second half of the handles and of the keys.
    r = cache_text2(pp, pf, pcl, handles + n, keys + n, n, &lf, 1, htc);
    if (r >= 0 && r != PGO_NOCONTENT && r != PGO_ABORTED)
        r = cache_text2(pp, pf, pcl, handles, keys, n, &lf, 0, htc);
    // Back to the whole text, as cache_text2 leaves the range on the last line it handled.
    pf->xpar1 = 0;
    pf->xpar2 = -1;
    const int32_t rl = off.give();
    tc.close();
    // A list that could not be linked back outweighs the drawing result; if drawing failed as
    // well, DSM_ECLEANUP reports both.
    if (rl < 0)
        return r < 0 ? DSM_ECLEANUP : rl;
    return r;
}
