// Pictures onto targets: the placement tree walked into parts, each part drawn by a program of
// output stages (the stages images use, and the expansion of compressed parts).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "output/imageout.h"
#include "output/outint.h"
#include "runtime/modload.h"
#include "store/access.h"
#include "vxk/alert.h"
#include "vxk/blocks.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/types.h"

namespace {

constexpr int32_t kDamaged = -25;
constexpr int32_t kNoDecompressor = -45;
constexpr uint32_t kPartHead = sizeof(BMP);

// Parts compressed some other way than ours are expanded by the picture's module, if it has one.
bool has_decompressor(int32_t id_dcmp)
{
    uint32_t xid = 0;
    return id_dcmp != 0 && xmd_xid(id_dcmp, &xid) == 0 && xid == 0;
}

}  // namespace

// Gives the bytes per row by letting ord_swidth work on a scratch ORD. Callers take 0 for a
// nonzero width as a sign that the width cannot be used.
uint32_t pic_swidth(int16_t esize, uint32_t width)
{
    ORD o{};
    o.esize = static_cast<uint8_t>(esize & 3);
    o.width = width;
    o.nplanes = 1;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    // Widths near the top of the range wrap when rounded up.
    return o.width < width ? 0 : o.swidth;
}

// Describes memory the caller owns as a single-plane raster; nothing is copied, so the pixels must
// outlive the ORD. A swidth of 0 means rows of the usual length. The plane size in ioff is limited
// to INT32_MAX instead of wrapping.
ORD raster_over(void* pbase, int16_t esize, uint32_t width, uint32_t height, uint32_t swidth)
{
    ORD o{};
    o.pbase = pbase;
    o.swidth = swidth ? swidth : pic_swidth(esize, width);
    o.width = width;
    o.height = height;
    o.nplanes = 1;
    o.esize = static_cast<uint8_t>(esize & 3);
    o.docplane = -1;
    o.mode = 4;
    o.ioff = static_cast<int32_t>(std::min<uint64_t>(uint64_t{o.swidth} * height, INT32_MAX));
    o.poff = (esize & 3) == 1 ? 1 : 2;
    return o;
}

// Decodes the next n bytes of a packet stream, or skips them when dst is null. A control byte
// below 128 announces that many plus one literal bytes, so 2 is followed by three; from 128 up the
// next byte repeats, so 132 gives (132 & 127) + 1 = 5 copies. pos keeps a half-used packet for the
// next call. On false, dst may already be partly filled.
bool rle_take(const uint8_t* s, uint32_t size, RLEPOS* pos, uint8_t* dst, uint64_t n)
{
    while (n > 0) {
        if (pos->left == 0) {
            if (pos->off >= size)
                return false;
            const uint8_t c = s[pos->off];
            if (c < 128) {
                // The whole literal packet must lie inside the stream before it is entered, so the
                // copying below needs no bounds check, even when a later call finishes the packet.
                if (size - pos->off - 1 < uint32_t{c} + 1)
                    return false;
                pos->rep = false;
                pos->left = uint32_t{c} + 1;
                pos->off += 1;
            } else {
                if (size - pos->off < 2)
                    return false;
                pos->rep = true;
                pos->value = s[pos->off + 1];
                pos->left = (c & 127u) + 1;
                pos->off += 2;
            }
        }
        const auto k = static_cast<uint32_t>(std::min<uint64_t>(pos->left, n));
        if (dst) {
            if (pos->rep)
                std::memset(dst, pos->value, k);
            else
                std::memcpy(dst, s + pos->off, k);
            dst += k;
        }
        // Literal bytes are used up as they are copied, while a repeat packet was stepped over
        // completely when it was entered.
        if (!pos->rep)
            pos->off += k;
        pos->left -= k;
        pos->done += k;
        n -= k;
    }
    return true;
}

bool rle_ended(uint32_t size, const RLEPOS& pos) { return pos.left == 0 && pos.off == size; }

// Copies n pixels of one row; fx and tx count pixels, not bytes. Sizes 1, 2 and 3 take 1, 2 and 4
// bytes each. One-bit pixels go singly with the leftmost in the top bit, so pixel 10 is mask 0x20
// of byte 1, and neighbouring bits in the target stay as they were.
void copy_pixels(const uint8_t* from, uint64_t fx, uint8_t* to, uint64_t tx, uint32_t n, int16_t esize)
{
    if ((esize & 3) != 0) {
        const uint32_t b = 1u << ((esize & 3) - 1);
        std::memmove(to + tx * b, from + fx * b, uint64_t{n} * b);
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t s = fx + i, d = tx + i;
        const uint8_t m = static_cast<uint8_t>(0x80u >> (d & 7));
        if ((from[s >> 3] >> (7 - (s & 7))) & 1)
            to[d >> 3] |= m;
        else
            to[d >> 3] &= static_cast<uint8_t>(~m);
    }
}

// Output stage that fills the clip of buffer 1 with pixels unpacked from the part in buffer 0.
// Parts of ctype 1 are decoded here and others go to the picture's module. It is called strip by
// strip, and the stream position is carried from one call to the next in pi->rle.
int32_t c_decomp(OFPB* pp)
{
    fom_debug("PICd");
    auto* pi = static_cast<PICDPB*>(pp->par);
    const ORD* s = pp->pbuf[0];
    ORD* d = pp->pbuf[1];
    const auto* part = static_cast<const BMP*>(pi->pbmp);
    if (!part)
        return kDamaged;
    const CLR& sa = pp->sarea;
    const CLR& da = pp->darea;
    const CLR& cl = pp->clip;
    // Maps the clip's corner back into the source: with the source area at 100, the destination
    // area at 20 and the clip at 30, reading starts at column 110. 64-bit sums keep the range
    // check below valid.
    const int64_t sx = int64_t{sa.x} + cl.x - da.x;
    const int64_t sy = int64_t{sa.y} + cl.y - da.y;
    if (sx < 0 || sy < 0 || sx + cl.w > s->width || sy + cl.h > s->height)
        return kDamaged;
    const int16_t esize = static_cast<int16_t>(s->esize & 3);
    auto* dbase = static_cast<uint8_t*>(d->pbase);

    if (part->ctype != 1) {
        if (!has_decompressor(pi->id_dcmp))
            return kNoDecompressor;
        PICDCMP b{s->pbase, static_cast<uint8_t>(esize), static_cast<uint16_t>(pi->vnum), s->width, s->height,
                  static_cast<int32_t>(sx), static_cast<int32_t>(sy), cl.w, cl.h,
                  dbase + int64_t{cl.y} * d->swidth, d->swidth, 0};
        // The block's destination starts at the clip's row; its columns from the clip's left.
        const int32_t r = xmd_xfunc(pi->id_dcmp, 1, &b);
        return r == XMD_ENOTLOADED ? kNoDecompressor : r;
    }

    const auto* stream = static_cast<const uint8_t*>(s->pbase);
    const uint32_t rb = s->swidth;
    // Later strips go on from the previous one; a strip above it starts from the top again.
    if (pi->rle.done > uint64_t(sy) * rb)
        pi->rle = RLEPOS{};
    // Skips from where the last strip stopped to row sy. With 100-byte rows, sy 16 and 1,600 bytes
    // done there is nothing to skip. The reset above keeps this difference from going below zero.
    if (!rle_take(stream, pi->pbytes, &pi->rle, nullptr, uint64_t(sy) * rb - pi->rle.done))
        return kDamaged;
    std::vector<uint8_t> row(rb);
    for (uint32_t y = 0; y < cl.h; ++y) {
        if (!rle_take(stream, pi->pbytes, &pi->rle, row.data(), rb))
            return kDamaged;
        copy_pixels(row.data(), uint64_t(sx), dbase + (int64_t{cl.y} + y) * d->swidth, uint64_t(cl.x), cl.w, esize);
    }
    // Only the strip that reaches the last row can tell whether the stream ends with the part.
    if (sy + cl.h == s->height && !rle_ended(pi->pbytes, pi->rle))
        return kDamaged;
    return 0;
}

int32_t c_invert(OFPB* pp)
{
    fom_debug("PICi");
    const ORD* o = pp->pbuf[0];
    if (pp->preal[0])
        INVERT(o->swidth * o->height, pp->preal[0]);
    return 0;
}

// Flattens the placement tree into leaves with absolute positions by adding up the offsets on the
// way down. A record with roff of 1 or more is a node: one child follows it directly, the other
// lies roff bytes after the node's start. Otherwise it is a leaf for part -roff, so 0 is the first
// part and -2 the third.
int32_t pic_tree(const uint8_t* p, uint64_t size, uint32_t nparts, std::vector<PICLEAF>* pleaves)
{
    pleaves->clear();
    const uint64_t records = size / sizeof(BMHD);
    if (records == 0)
        return kDamaged;
    struct Visit {
        uint64_t off;
        int64_t x, y;
        uint64_t depth;
    };
    std::vector<Visit> todo{{0, 0, 0, 1}};
    uint64_t visits = 0;
    while (!todo.empty()) {
        const Visit v = todo.back();
        todo.pop_back();
        // A sound tree holds each record once: more visits than records is a loop or a shared child.
        if (++visits > records || v.depth > records || v.off + sizeof(BMHD) > size)
            return kDamaged;
        BMHD n;
        std::memcpy(&n, p + v.off, sizeof n);
        const int64_t x = v.x + n.xoff, y = v.y + n.yoff;
        if (n.roff >= 1) {
            // The far child goes on the stack first, so the near one is taken off first and the
            // leaves come out in the order in which they are drawn.
            todo.push_back({v.off + uint64_t(n.roff), x, y, v.depth + 1});
            todo.push_back({v.off + sizeof(BMHD), x, y, v.depth + 1});
        } else {
            const uint64_t part = uint64_t(-int64_t{n.roff});
            if (part >= nparts)
                return kDamaged;
            pleaves->push_back({static_cast<uint32_t>(part), x, y, n.width, n.height});
        }
    }
    return 0;
}

// Checks one part against the size its placement gives it and runs the output stages on it. The
// block stays open throughout, because src and pi->pbmp point into it; pbmp is cleared before the
// block closes.
int32_t draw_bmp(int32_t hbmp, uint32_t width, uint32_t height, PICDPB* pi)
{
    vxk_store::Block b;
    int32_t r = vxk_store::open_record(b, hbmp, RK_BMP, kPartHead, false);
    if (r < 0)
        return r == DSM_EKIND ? kDamaged : r;
    const BMP* part = b.as<BMP>();
    const auto esize = static_cast<int16_t>(part->esize & 3);
    const uint32_t rb = pic_swidth(esize, width);
    const uint64_t bytes = uint64_t{rb} * height;
    // The part's size comes from the placement record: before any buffer is sized by it, the
    // part's own data must be able to fill it.
    const uint32_t held = b.size() - kPartHead;
    if (rb == 0 || bytes > 0x7FFFFFFF || (part->ctype == 0 && held < bytes) ||
        (part->ctype == 1 && rle_most(held) < bytes))
        return kDamaged;
    if (part->ctype > 1 && !has_decompressor(pi->id_dcmp))
        return kNoDecompressor;
    ORD src = raster_over(b.p() + kPartHead, esize, width, height);
    pi->hup = part->htlt;
    pi->pbmp = b.p();
    pi->pbytes = held;
    pi->pwidth = width;
    pi->pheight = height;
    const PICPART k{esize, part->ctype != 0, static_cast<uint8_t>(part->hd.sstat & 3)};
    r = out_part(pi, &src, &k);
    pi->pbmp = nullptr;
    return r;
}

namespace {

// The share of destination `to` that part `in` of source area `whole` takes. The scalers give each
// destination pixel the source pixel under its centre, so a part takes exactly the pixels whose
// centres fall on it: parts tile the destination and the picture reaches each of its edges.
CLR part_share(const CLR& whole, const CLR& in, const CLR& to, uint16_t mirror)
{
    int64_t sx = int64_t{in.x} - whole.x, sy = int64_t{in.y} - whole.y;
    uint32_t sw = in.w, sh = in.h, bw = whole.w, bh = whole.h;
    if (mirror & 1) {
        std::swap(sx, sy);
        std::swap(sw, sh);
        std::swap(bw, bh);
    }
    if (bw == 0 || bh == 0)
        return {to.x, to.y, 0, 0};
    // Source position v over b pixels drawn across a: the first pixel whose centre is not before it.
    auto first = [](uint32_t a, uint32_t b, int64_t v) {
        // Three source pixels across ten give the borders 0, 3, 7 and 10, so one-pixel parts get
        // 3, 4 and 3 pixels. Neighbouring parts compute their common border from the same v, which
        // leaves neither a gap nor an overlap.
        return static_cast<int64_t>(std::ceil((2.0 * a * static_cast<double>(v) - b) / (2.0 * b)));
    };
    auto span = [&](uint32_t a, uint32_t b, int64_t s, uint32_t n, bool mirrored, int64_t* pd, uint32_t* pn) {
        int64_t d0 = first(a, b, s), d1 = first(a, b, s + n);
        // Mirroring counts the borders from the far edge: 0 to 3 of 10 becomes 7 to 10. When
        // scaling down, both borders can coincide, and the part then gets no pixels at all.
        if (mirrored) {
            const int64_t t = d0;
            d0 = int64_t{a} - d1;
            d1 = int64_t{a} - t;
        }
        *pd = d0;
        *pn = static_cast<uint32_t>(std::max<int64_t>(d1 - d0, 0));
    };
    int64_t x = 0, y = 0;
    uint32_t w = 0, h = 0;
    span(to.w, bw, sx, sw, (mirror & 2) != 0, &x, &w);
    span(to.h, bh, sy, sh, (mirror & 4) != 0, &y, &h);
    CLR r{static_cast<int32_t>(std::clamp<int64_t>(to.x + x, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(to.y + y, INT32_MIN, INT32_MAX)), w, h};
    if (!mca_inter(&to, &r))
        r.w = r.h = 0;
    return r;
}

}  // namespace

// Draws the area of a picture onto a target, or onto a new one when q.make is set. Handles and
// leaves are copied out first, so the picture's block is closed while the parts are drawn. Without
// q.colour the colour tables stay 0, which is how pic_cut draws.
int32_t pic_render(const PICREQ& q)
{
    PICDPB pi{};
    pi.hbmh = q.hbmh;
    pi.pord = q.pord;
    pi.wrmode = q.wrmode;
    pi.flags = q.mirror;
    pi.rxoff = q.rxoff;
    pi.ryoff = q.ryoff;
    pi.id_sep = evn_mfind(vx_fourcc("xCOL"), nullptr);
    if (pi.id_sep < 0)
        pi.id_sep = 0;
    int16_t maxes = 0, kind = 0;
    uint32_t w = 0, h = 0;
    int32_t r = pic_info(q.hbmh, &maxes, &kind, &w, &h);
    if (r < 0)
        return r;
    if (maxes < 0)
        return IMO_EOUTSIDE;
    pi.max_esize = static_cast<int16_t>(maxes & 3);

    std::vector<int32_t> parts;
    std::vector<PICLEAF> leaves;
    int32_t hltlt = 0;
    {
        vxk_store::Block b;
        if ((r = vxk_store::open_record(b, q.hbmh, RK_BMH, sizeof(BMH), false)) < 0)
            return r;
        const BMH* hd = b.as<BMH>();
        const uint64_t at = sizeof(BMH) + 4 * uint64_t{hd->nparts};
        if (at > b.size())
            return kDamaged;
        for (uint32_t i = 0; i < hd->nparts; ++i)
            parts.push_back(b.i32(uint32_t(sizeof(BMH) + 4 * i)));
        if ((r = pic_tree(b.p() + at, b.size() - at, hd->nparts, &leaves)) < 0)
            return r;
        pi.id_dcmp = hd->dmod;
        pi.vnum = hd->vnum;
        if (q.colour) {
            pi.hlut = hd->hlut;
            hltlt = hd->hltlt;
        }
    }
    for (uint32_t i = 0; hltlt && i < 4; ++i)
        if (dsm_lstsub(hltlt, i, &pi.hdtlt[i]) < 0 || !pi.hdtlt[i]) {
            pi.hdtlt[i] = 0;
            break;
        }

    const CLR whole{0, 0, w, h};
    const CLR area = q.area ? *q.area : whole;
    if (area.x < 0 || area.y < 0 || int64_t{area.x} + area.w > w || int64_t{area.y} + area.h > h)
        return IMO_EOUTSIDE;
    pi.tsarea = area;
    pi.darea = q.pro ? *q.pro : CLR{0, 0, area.w, area.h};
    if (pi.darea.w == 0)
        pi.darea.w = area.w;
    if (pi.darea.h == 0)
        pi.darea.h = area.h;

    int32_t hnew = 0;
    if (q.make) {
        CLR vis;
        const bool cmyk = maxes == 3 && kind == '3';
        if ((r = new_target(q.pord, pi.darea, q.clip, static_cast<uint16_t>(maxes), cmyk ? 3 : 4,
                            maxes == 3 ? 0 : ORD_INVERTED, &vis, &hnew)) < 0)
            return r;
        // The new target covers only the visible rectangle, so the destination moves into its
        // coordinates: a picture at 10 with the visible part starting at 30 is drawn at -20.
        pi.darea.x -= vis.x;
        pi.darea.y -= vis.y;
        pi.clip = {0, 0, vis.w, vis.h};
    } else {
        pi.clip = q.clip ? *q.clip : CLR{0, 0, q.pord->width, q.pord->height};
    }

    // A silhouette records where something is drawn; a one-bit picture into a one-bit
    // silhouette draws its bits, in its own write mode, so that a picture used as a mask masks
    // by its ink and not by its box.
    const bool bits = (q.pord->flags & ~(0x7Fu | ORD_OWNSYS)) == ORD_SILHOUETTE && maxes == 0 && q.pord->esize == 0;
    if (!bits && (q.pord->flags & ~(0x7Fu | ORD_OWNSYS))) {
        r = blit_mask(q.pord, &pi.clip, &pi.darea, q.wrmode);
    } else {
        // The loop overwrites pi.darea for each part, while the shares must be worked out from the
        // full destination.
        const CLR darea = pi.darea;
        for (const PICLEAF& l : leaves) {
            // Each part draws the share of the source area it covers, onto its share of the
            // destination.
            CLR in{static_cast<int32_t>(std::clamp<int64_t>(l.x, INT32_MIN, INT32_MAX)),
                   static_cast<int32_t>(std::clamp<int64_t>(l.y, INT32_MIN, INT32_MAX)), l.w, l.h};
            // A leaf whose position does not fit into 32 bits would be drawn in the wrong place
            // after clamping, so it is left out, as is one outside the area.
            if (in.x != l.x || in.y != l.y || !mca_inter(&pi.tsarea, &in))
                continue;
            const CLR to = part_share(pi.tsarea, in, darea, q.mirror);
            CLR vis = pi.clip;
            if (!mca_inter(&to, &vis))
                continue;
            // The source area counts from the part's own corner: a part at 40 and an area starting
            // at 50 give 10.
            pi.sarea = {static_cast<int32_t>(in.x - l.x), static_cast<int32_t>(in.y - l.y), in.w, in.h};
            pi.darea = to;
            mca_prorec(&pi.darea, &vis, &pi.sarea, &pi.c_sarea, q.mirror);
            if (!pi.c_sarea.w || !pi.c_sarea.h)
                continue;
            if ((r = draw_bmp(parts[l.part], l.w, l.h, &pi)) < 0)
                break;
        }
    }
    if (r < 0 && hnew) {
        // The handle is cleared along with the release, so that the caller's ORD does not keep a
        // dead buffer. On success the buffer stays with the caller.
        q.pord->bufh = 0;
        if (emm_rel(hnew) < 0)
            r = EMM_ECLEANUP;
    }
    return r;
}

// Offers the request to out_rctrl first; any answer but OUT_NOTTAKEN is final. Otherwise a frame
// handle is replaced by the handle of its data, which must be a picture, and the matrix is reduced
// to the mirror flags that pic_render works with.
int32_t pic_output(PICOUT* pp)
{
    if (!pp || !pp->pord)
        return DSM_EKIND;
    int32_t r = out_rctrl(2, pp->pord, 5, pp);
    if (r != OUT_NOTTAKEN)
        return r;
    int32_t h = pp->hpic;
    GSH g{};
    if ((r = vxk_store::read_gsh(h, &g)) < 0)
        return r;
    if (g.type == RK_FRH) {
        if (dom_frdata(h, &h) < 0 || vxk_store::read_gsh(h, &g) < 0)
            return DSM_EKIND;
    }
    if (g.type != RK_BMH)
        return DSM_EKIND;
    PICREQ q{};
    q.hbmh = h;
    q.rxoff = pp->rxoff;
    q.ryoff = pp->ryoff;
    q.pord = pp->pord;
    q.clip = pp->pclr;
    q.area = pp->parea;
    q.pro = pp->ppro;
    q.wrmode = pp->wrmode;
    q.mirror = mca_mirflags(pp->tm);
    q.colour = true;
    return pic_render(q);
}

// Draws a picture or a frame holding one. A frame supplies its own write mode, angle and mirror
// bits; anything else is combined with OR and not turned. A handle that cannot be read is not
// reported here but left to pic_output, which reads it again.
int32_t pic_draw(int32_t hpic, int32_t rxoff, int32_t ryoff, ORD* pord, CLR* clip, CLR* area, CLR* pro)
{
    int16_t wrmode = RAS_WM_OR;
    uint16_t angle = 0, mirror = 0;
    GSH g{};
    if (vxk_store::read_gsh(hpic, &g) == 0 && g.type == RK_FRH) {
        FRH f;
        if (emm_get(hpic, 0, sizeof f, &f) == 0) {
            wrmode = static_cast<int16_t>(f.wrmode);
            angle = f.angle;
            mirror = f.hd.sstat & 6;
        }
    }
    PICOUT o{};
    o.hpic = hpic;
    o.rxoff = rxoff;
    o.ryoff = ryoff;
    o.pord = pord;
    o.pclr = clip;
    o.parea = area;
    o.ppro = pro;
    o.wrmode = wrmode;
    pgo_tmatrix(pord, angle, mirror, 0, 0, o.tm);
    return pic_output(&o);
}
