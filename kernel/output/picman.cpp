// Raster pictures: attaching raster parts to a picture, what a picture holds, compressing,
// expanding, cutting and pasting parts.

#include "vxk/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "output/imageout.h"
#include "vxk/blocks.h"
#include "vxk/events.h"
#include "vxk/types.h"

#include "store/access.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/tree.h"

// Makes hbmp the one part of picture hbmh. The old content is cleared first, then the part is
// linked, and the size is asked for only after that, so that the placement record lands behind the
// part handle. Its roff of 0 is what pic_tree reads as a leaf showing part 0.
int32_t pic_set(int32_t hbmh, int32_t hbmp, uint32_t width, uint32_t height)
{
    int32_t r = dsm_empty(hbmh);
    if (r < 0)
        return r;
    if ((r = dsm_link(hbmp, hbmh)) < 0)
        return r;
    uint32_t size = 0;
    if ((r = emm_size(hbmh, &size)) < 0)
        return r;
    const BMHD whole{0, 0, width, height, 0};
    if ((r = emm_ins(hbmh, size, sizeof whole, nullptr)) < 0)
        return r;
    return emm_put(hbmh, size, sizeof whole, &whole);
}

// Reports the largest pixel size, the colour kind and the dimensions; any of the four pointers may
// be null. A picture without parts still succeeds, with -1 for size and kind and 0 for width and
// height.
int32_t pic_info(int32_t hbmh, int16_t* pesize, int16_t* pkind, uint32_t* pwidth, uint32_t* pheight)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, hbmh, RK_BMH, sizeof(BMH), false);
    if (r < 0)
        return r;
    const BMH* h = b.as<BMH>();
    // The part handles and the first placement record are read only as far as the block goes.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(h->nparts, (b.size() - sizeof(BMH)) / 4));
    int16_t esize = -1, kind = -1;
    uint32_t w = 0, ht = 0;
    if (n > 0) {
        int kinds = 0;  // bit per colour kind of the 32-bit parts
        esize = 0;
        for (uint32_t i = 0; i < n; ++i) {
            BMP part;
            if ((r = emm_get(b.i32(uint32_t(sizeof(BMH) + 4 * i)), 0, sizeof part, &part)) < 0)
                return r;
            esize = std::max<int16_t>(esize, part.esize);
            if (part.esize == 3)
                kinds |= 1 << (part.hd.sstat & 3);
        }
        const bool table = h->hlut != 0;
        // A single bit in kinds means that the 32-bit parts agree: 1 is sstat 0 throughout, 8 is
        // sstat 3 throughout, and other sets give '?'. Below 32 bits the kind is a number, so
        // esize 1 with a table gives 16 + 1 = 17.
        if (esize == 3)
            kind = kinds == 1 ? '0' : kinds == 8 ? '3' : '?';
        else
            kind = int16_t((esize == 0 ? 0 : 16) + (table ? 1 : 0));
        // The first placement record follows the handles and is the root of the tree, so its width
        // and height, 8 and 12 bytes in, stand for the whole picture.
        const uint64_t at = sizeof(BMH) + 4 * uint64_t(n);
        if (b.has(at, sizeof(BMHD))) {
            w = b.u32(uint32_t(at + 8));
            ht = b.u32(uint32_t(at + 12));
        }
    }
    if (pesize)
        *pesize = esize;
    if (pkind)
        *pkind = kind;
    if (pwidth)
        *pwidth = w;
    if (pheight)
        *pheight = ht;
    return 0;
}

namespace {

constexpr int32_t kDamaged = -25;
constexpr uint32_t kPartHead = sizeof(BMP);
constexpr uint32_t kMinRows = 16;

// A failed query counts as no free memory: compress then packs one row at a time and pic_slice
// falls back to its minimum.
uint32_t free_memory()
{
    uint32_t f = 0;
    return emm_free(3, &f) < 0 ? 0 : f;
}

// Deletes a part made here after a failure; a failing deletion turns the result into -16.
int32_t drop(int32_t h, int32_t r)
{
    return h && dsm_odelete(h) < 0 ? EMM_ECLEANUP : r;
}

// The header of a part, checked to be one (compressed as ctype says, unless ctype is negative).
int32_t read_part(int32_t hbmp, BMP* ph, uint32_t* psize, int ctype = -1)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, hbmp, RK_BMP, kPartHead, false);
    if (r < 0)
        return r;
    // The header is copied out because the block closes on return. The size handed back includes
    // the header, so callers subtract kPartHead to get the data.
    std::memcpy(ph, b.p(), kPartHead);
    *psize = b.size();
    return ctype >= 0 && ph->ctype != ctype ? PIC_ECOMP : 0;
}

// The new part replaces the source in place (phdst null) or goes to the caller.
int32_t hand_over(int32_t hbmp, int32_t hn, int32_t* phdst)
{
    if (phdst) {
        *phdst = hn;
        return 0;
    }
    const int32_t r = dsm_clrswap(hbmp, hn, 1);
    return r < 0 ? drop(hn, r) : 0;
}

// A new part of `bytes` behind its header, of the source's kind and status and sharing its tone
// table, compressed as ctype says.
int32_t new_part(const BMP& from, uint8_t ctype, uint32_t bytes, int32_t* ph)
{
    int32_t r = dsm_ocreate(RK_BMP, from.hd.stype, ph);
    if (r >= 0)
        r = emm_resz(*ph, kPartHead + bytes, nullptr);
    if (r >= 0) {
        BMP h;
        if ((r = emm_get(*ph, 0, kPartHead, &h)) >= 0) {
            h.esize = from.esize;
            h.ctype = ctype;
            h.hd.gstat = from.hd.gstat;
            h.hd.sstat = from.hd.sstat;
            // The tone table is not carried over as a bare handle: the field is written as 0, and
            // dsm_link then attaches the source's table to the new part.
            h.htlt = 0;
            r = emm_put(*ph, 0, kPartHead, &h);
        }
    }
    if (r >= 0 && from.htlt)
        r = dsm_link(from.htlt, *ph);
    if (r < 0 && *ph) {
        dsm_odelete(*ph);
        *ph = 0;
    }
    return r;
}

// Expands rows [0, rows) of a stream into the front of an in-place source whose rows went into
// it, after a failure.
int32_t restore(int32_t hbmp, int32_t hnew, uint32_t rb, uint32_t rows)
{
    const uint64_t n = uint64_t{rb} * rows;
    if (n == 0)
        return 0;
    // compress removed the packed rows from right behind the header, so the gap opens there and
    // the rows not yet packed move back to their old offsets.
    if (emm_ins(hbmp, kPartHead, static_cast<uint32_t>(n), nullptr) < 0)
        return EMM_ECLEANUP;
    vxk_store::Block s, d;
    if (s.open(hnew, false) < 0 || d.open(hbmp, true) < 0)
        return EMM_ECLEANUP;
    RLEPOS pos;
    return rle_take(s.p() + kPartHead, s.size() - kPartHead, &pos, d.p() + kPartHead, n) ? 0 : EMM_ECLEANUP;
}

// Packs an uncompressed part strip by strip into a new part, as one continuous packet stream. With
// phdst null each strip is cut from the source once it is packed, so a later failure has to unpack
// it again through restore. No rows, or rows of no bytes, give an empty stream.
int32_t compress(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst)
{
    BMP head;
    uint32_t size = 0;
    int32_t r = read_part(hbmp, &head, &size, 0);
    if (r < 0)
        return r;
    const uint32_t rb = pic_swidth(head.esize, width);
    if ((width && !rb) || uint64_t{rb} * height > size - kPartHead)
        return kDamaged;
    int32_t hn = 0;
    if ((r = new_part(head, 1, 0, &hn)) < 0)
        return r;
    const bool inplace = !phdst;
    uint32_t used = kPartHead, done = 0;
    while (done < height && rb) {
        // A strip takes up to half of the free memory, but at least one row: 1,000,000 bytes free
        // and 100-byte rows allow 5,000 rows, limited to those left. The loop condition keeps both
        // rb and the upper bound above zero.
        const uint32_t rows = std::clamp<uint32_t>(free_memory() / 2 / rb, 1, height - done);
        const uint64_t n = uint64_t{rows} * rb;
        const uint32_t at = (used + 1) & ~1u;
        // Packets can outgrow their pixels, as a lone literal byte takes two, hence the extra
        // third. The sum is held in 64 bits so that it can be tested against the limit before it
        // is narrowed.
        const uint64_t room = at + sizeof(RLEPH) + n + n / 3 + 2;
        if (room > 0x7FFFFFFF) {
            r = EMM_ENOMEM;
            break;
        }
        if ((r = emm_resz(hn, static_cast<uint32_t>(room), nullptr)) < 0)
            break;
        {
            vxk_store::Block s, d;
            if ((r = s.open(hbmp, false)) < 0 || (r = d.open(hn, true)) < 0)
                break;
            // In place the source shrinks with each strip, so the next rows are the first ones in
            // it; otherwise the rows already done are stepped over.
            const uint8_t* from = s.p() + kPartHead + (inplace ? 0 : uint64_t{done} * rb);
            pic_rcomp(d.p() + at, 1, static_cast<int32_t>(rows), static_cast<int32_t>(width), 0, 0, from,
                      static_cast<int32_t>(rb));
            RLEPH h;
            std::memcpy(&h, d.p() + at, sizeof h);
            const uint32_t packets = h.dsize - sizeof(RLEPH);
            // The packets slide down over the strip header and any padding to join the earlier
            // ones, since rle_take expects nothing but packets. The two ranges can overlap, hence
            // memmove.
            std::memmove(d.p() + used, d.p() + at + sizeof(RLEPH), packets);
            used += packets;
        }
        if ((r = emm_resz(hn, used, nullptr)) < 0)
            break;
        // In place the rows go as soon as they are packed, so that two copies never coexist.
        if (inplace && (r = emm_del(hbmp, kPartHead, static_cast<uint32_t>(n))) < 0)
            break;
        done += rows;
    }
    if (r >= 0 && inplace)
        r = dsm_clrswap(hbmp, hn, 1);
    if (r < 0) {
        // restore reads the stream in hn, so it has to run before hn is dropped. done counts only
        // strips that were also removed from the source.
        if (inplace && restore(hbmp, hn, rb, done) < 0)
            r = EMM_ECLEANUP;
        return drop(hn, r);
    }
    if (phdst)
        *phdst = hn;
    return 0;
}

// Unpacks a part of ctype 1, or just the rectangle pclr of it, into a new uncompressed part.
// Decoding starts at the top even for a low rectangle, because the stream has no index of rows.
int32_t expand(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst, const CLR* pclr)
{
    BMP head;
    uint32_t size = 0;
    int32_t r = read_part(hbmp, &head, &size, 1);
    if (r < 0)
        return r;
    const CLR rect = pclr ? *pclr : CLR{0, 0, width, height};
    if (rect.x < 0 || rect.y < 0 || int64_t{rect.x} + rect.w > width || int64_t{rect.y} + rect.h > height)
        return PIC_EPART;
    const int16_t esize = static_cast<int16_t>(head.esize & 3);
    const uint32_t rb = pic_swidth(esize, width);
    const uint32_t out = pic_swidth(esize, rect.w);
    const uint64_t bytes = uint64_t{out} * rect.h;
    // A stream too short for the part the caller names is refused before a row is made for it.
    if ((width && !rb) || (rect.w && !out) || bytes > 0x7FFFFFFF - kPartHead ||
        rle_most(size - kPartHead) < uint64_t{rb} * height)
        return kDamaged;
    int32_t hn = 0;
    if ((r = new_part(head, 0, static_cast<uint32_t>(bytes), &hn)) < 0)
        return r;
    {
        vxk_store::Block s, d;
        if ((r = s.open(hbmp, false)) < 0 || (r = d.open(hn, true)) < 0)
            return drop(hn, r);
        const uint8_t* stream = s.p() + kPartHead;
        const uint32_t n = s.size() - kPartHead;
        RLEPOS pos;
        std::vector<uint8_t> row(rb);
        // Rows above the rectangle are decoded without being stored. Each wanted row passes
        // through a full-width buffer, since a packet may run across the rectangle's edges, and
        // only the columns asked for are copied.
        bool ok = rle_take(stream, n, &pos, nullptr, uint64_t{rb} * uint32_t(rect.y));
        for (uint32_t y = 0; ok && y < rect.h; ++y) {
            ok = rle_take(stream, n, &pos, row.data(), rb);
            if (ok)
                copy_pixels(row.data(), uint32_t(rect.x), d.p() + kPartHead + uint64_t{y} * out, 0, rect.w, esize);
        }
        // A stream must cover the part exactly: what runs on past its last row is damage too.
        if (!ok || (rect.y + uint64_t{rect.h} == height && rb && !rle_ended(n, pos)))
            return drop(hn, kDamaged);
    }
    return hand_over(hbmp, hn, phdst);
}

}  // namespace

int32_t pic_maxsize(int32_t hbmh, int16_t* pesize) { return pic_info(hbmh, pesize, nullptr, nullptr, nullptr); }

// Finds how many rows fit into free memory at once. n is the number of strips needed, and 40 bytes
// are set aside for each: 1,000 rows of 100 bytes with 50,000 free make 2 strips, which leaves
// 49,920 bytes or 499 rows. The answer is at least 16, even when memory or the picture holds
// fewer.
int32_t pic_slice(uint32_t width, uint32_t height, int16_t esize, uint32_t* prows)
{
    const uint64_t rb = pic_swidth(esize, width);
    uint64_t f = free_memory();
    uint64_t rows = height;
    if (rb && f) {
        const uint64_t n = std::max<uint64_t>(1, (uint64_t{height} * rb + f - 1) / f);
        if (40 * n < f)
            f -= 40 * n;
        rows = std::min<uint64_t>(f / rb, height);
    } else if (rb) {
        rows = 0;
    }
    if (prows)
        *prows = static_cast<uint32_t>(std::max<uint64_t>(rows, kMinRows));
    return 0;
}

int32_t pic_comp(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst)
{
    if (phdst)
        *phdst = 0;
    return vxk_store::guarded([&] { return compress(hbmp, width, height, phdst); });
}

int32_t pic_decomp(int32_t hbmp, uint32_t width, uint32_t height, int32_t* phdst, const CLR* pclr)
{
    if (phdst)
        *phdst = 0;
    return vxk_store::guarded([&] { return expand(hbmp, width, height, phdst, pclr); });
}

// Cuts by drawing: pic_render puts the whole picture at -x,-y into a new target clipped to w by h,
// so for x 10 and y 5 the picture's pixel 10,5 lands at 0,0. Compressed and multiple parts need no
// handling of their own here.
int32_t pic_cut(int32_t hbmh, int32_t* phbmp, int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    if (!phbmp)
        return PIC_EPART;
    *phbmp = 0;
    uint32_t pw = 0, ph = 0;
    int32_t r = pic_info(hbmh, nullptr, nullptr, &pw, &ph);
    if (r < 0)
        return r;
    ORD o{};
    const CLR clip{0, 0, w, h};
    const CLR pro{static_cast<int32_t>(-int64_t{x}), static_cast<int32_t>(-int64_t{y}), pw, ph};
    PICREQ q{};
    q.hbmh = hbmh;
    q.pord = &o;
    q.clip = &clip;
    q.pro = &pro;
    q.wrmode = RAS_WM_REPLACE;
    q.make = true;
    if ((r = vxk_store::guarded([&] { return pic_render(q); })) < 0)
        return r;
    const int32_t hb = o.bufh;
    // The target holds bare pixels, and a header in front turns it into a part record. Until
    // *phbmp is set, a failure has to release it here.
    if ((r = emm_ins(hb, 0, kPartHead, nullptr)) < 0)
        return emm_rel(hb) < 0 ? EMM_ECLEANUP : r;
    BMP head{};
    head.hd.type = RK_BMP;
    head.hd.stype = 1;
    head.esize = o.esize;
    {
        vxk_store::Block b;
        if ((r = b.open(hb, true)) < 0)
            return emm_rel(hb) < 0 ? EMM_ECLEANUP : r;
        std::memcpy(b.p(), &head, kPartHead);
        // Drawn in the inverted convention; stored pixels keep paper as set bits.
        if (o.esize != 3)
            INVERT(b.size() - kPartHead, b.p() + kPartHead);
    }
    *phbmp = hb;
    return 0;
}

// Draws hbmp straight into the stored pixels of hpic, which must have exactly one part. A part of
// ctype 1 is expanded in place first, and the part is opened for writing only afterwards, because
// the expansion swaps its content.
int32_t pic_paste(PPASTE* pp)
{
    if (!pp)
        return PIC_EPART;
    return vxk_store::guarded([&]() -> int32_t {
        int32_t hpart = 0;
        {
            vxk_store::Block b;
            int32_t r = vxk_store::open_record(b, pp->hpic, RK_BMH, sizeof(BMH), false);
            if (r < 0)
                return r;
            if (b.as<BMH>()->nparts != 1 || !b.has(sizeof(BMH), 4))
                return PIC_EPART;
            hpart = b.i32(sizeof(BMH));
        }
        uint32_t pw = 0, ph = 0;
        int32_t r = pic_info(pp->hpic, nullptr, nullptr, &pw, &ph);
        if (r < 0)
            return r;
        BMP head, pasted;
        uint32_t size = 0, psize = 0;
        if ((r = read_part(hpart, &head, &size)) < 0 || (r = read_part(pp->hbmp, &pasted, &psize)) < 0)
            return r;
        if (head.ctype != 0 && (r = pic_decomp(hpart, pw, ph, nullptr, nullptr)) < 0 && r != PIC_ECOMP)
            return r;
        vxk_store::Block b;
        if ((r = vxk_store::open_record(b, hpart, RK_BMP, kPartHead, true)) < 0)
            return r;
        const auto esize = static_cast<int16_t>(b.as<BMP>()->esize & 3);
        const uint32_t rb = pic_swidth(esize, pw);
        const uint64_t bytes = uint64_t{rb} * ph;
        if ((pw && !rb) || bytes > b.size() - kPartHead)
            return kDamaged;
        ORD t = raster_over(b.p() + kPartHead, esize, pw, ph);
        t.mode = esize == 3 && (pasted.hd.sstat & 3) != 0 ? 3 : 4;
        t.flags = esize == 3 ? 0 : ORD_INVERTED;

        // An area with no width or no height means full size but keeps its position: {5, 7, 0, 0}
        // for a 100 by 50 raster becomes {5, 7, 100, 50}.
        auto sized = [](CLR c, uint32_t w, uint32_t h) {
            if (c.w == 0 || c.h == 0) {
                c.w = w;
                c.h = h;
            }
            return c;
        };
        PICDPB pi{};
        pi.hbmh = pp->hpic;
        pi.pord = &t;
        pi.tsarea = pi.sarea = sized(pp->area, pp->bmp_w, pp->bmp_h);
        pi.darea = sized(pp->pro, pp->bmp_w, pp->bmp_h);
        pi.clip = sized(pp->clr, pw, ph);
        pi.wrmode = pp->wrmode;
        pi.flags = pp->flags;
        pi.rxoff = pp->rxoff;
        pi.ryoff = pp->ryoff;
        pi.max_esize = static_cast<int16_t>(pasted.esize & 3);
        pi.id_sep = evn_mfind(vx_fourcc("xCOL"), nullptr);
        if (pi.id_sep < 0)
            pi.id_sep = 0;
        CLR vis = pi.clip;
        if (!mca_inter(&pi.darea, &vis))
            return 0;
        mca_prorec(&pi.darea, &vis, &pi.sarea, &pi.c_sarea, pi.flags);
        if (!pi.c_sarea.w || !pi.c_sarea.h)
            return 0;
        // The drawing works in the inverted convention; the stored pixels keep theirs.
        if (t.flags & ORD_INVERTED)
            INVERT(static_cast<uint32_t>(bytes), t.pbase);
        r = draw_bmp(pp->hbmp, pp->bmp_w, pp->bmp_h, &pi);
        // Inverting twice gives the old bits back (0x0F, 0xF0, 0x0F), so this covers the same
        // bytes as before and also runs when draw_bmp returns an error.
        if (t.flags & ORD_INVERTED)
            INVERT(static_cast<uint32_t>(bytes), t.pbase);
        return r;
    });
}
