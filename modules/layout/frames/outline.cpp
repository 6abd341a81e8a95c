// The text-flow outline's shapes: paths and copied vector objects appended to the flow group,
// fitted to its box, their arcs made into Bezier curves and turned with their frames.
//
// The objects come from documents (vector frames), so every walk checks each object's size, its
// group lists and its path end against the range it lies in and refuses damage with -25. Each step
// works on a copy of its range and writes it back only when it succeeded.

#include "outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/vector.h"

// Boxes of objects are 16-bit fractions of the box around them, 16384 being its full width or
// height, and this code moves shapes between such boxes. app_path and app_vec build their objects
// in a byte vector, turn them there and insert the result at pb->datoff. app_vec and ogrfix share
// fix_list, which expresses boxes of one frame in another. Turning goes through a 32-bit tree that
// make_large reads, object_rotation and group_rotation change and make_small stores. conv_arctobez
// and rotate_path offer the two halves of a turn separately, for objects already stored.
const int16_t rec_path[16] = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 15};
const RDEF rdef_black{0, 0, 0, 0, 0};
const RDEF rdef_trans{0, 2, 0, 0, 0};
const LDEF line_def{0, 0, 0, 0, 0, 1};

namespace {

using namespace vecobj;

constexpr int32_t kFull = 16384;
constexpr uint32_t kRectSize = sizeof(VOH) + sizeof rec_path;

// Values written back into the 16-bit form are held at its limits, never wrapped.
int16_t sat16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
uint16_t satu16(int64_t v) { return uint16_t(std::clamp<int64_t>(v, 0, UINT16_MAX)); }

// Scales v by m / d. Callers pass 64-bit sums, so each operand is held at the 32-bit limits before
// the call instead of losing its upper bits.
int32_t qmul(int64_t v, int64_t m, int64_t d)
{
    return mca_qmul(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(m, INT32_MIN, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX)));
}

// ---- fitting copied objects ----

int32_t fix_list(Bytes& b, uint32_t off, uint32_t& end, const CLR& prec, const CLR* pf, int depth)
{
    // The callback may lengthen or shorten b at the current object, so offsets behind that object
    // are not valid across a step.
    return walk_list(b, off, end, kAnySub, depth, [&](uint32_t at, Obj& o) -> int32_t {
        if (o.kind == VO_SUBOBJECT) {
            // Its content stays with the frame it came from: the copy shows its box filled.
            if (o.size < kRectSize)
                b.insert(b.begin() + at + o.size, kRectSize - o.size, 0);
            else
                b.erase(b.begin() + at + kRectSize, b.begin() + at + o.size);
            // The upper byte of the type word holds flags and is kept; the lower one, the kind,
            // becomes that of a path.
            st(b, at, int16_t((ld<int16_t>(b, at) & 0xFF00) | 2));
            st(b, at + offsetof(VOH, nxtoff), kRectSize);
            st(b, at + offsetof(VOH, ardef), rdef_black);
            st(b, at + offsetof(VOH, lrdef), rdef_trans);
            st(b, at + offsetof(VOH, ldef), line_def);
            // The path fills exactly the bytes behind the header that kRectSize counts: five
            // elements of three words and the end word, 32 bytes.
            std::memcpy(b.data() + at + sizeof(VOH), rec_path, sizeof rec_path);
            // The walk's own record has to match the bytes just written, or it would go on with
            // the old kind and size.
            o = Obj{2, kRectSize};
        }
        if (pf) {
            const int16_t x = ld<int16_t>(b, at + offsetof(VOH, xpos)), y = ld<int16_t>(b, at + offsetof(VOH, ypos));
            const uint16_t w = ld<uint16_t>(b, at + offsetof(VOH, width)), h = ld<uint16_t>(b, at + offsetof(VOH, height));
            // pf is relative to prec's origin, so prec->x plays no part. With pf->x 1000, pf->w
            // 2000 and prec.w 4000, an xpos of 8192 lies at 1000 + 1000 = 2000, which is 8192
            // again in prec; a width of 16384 becomes 8192.
            st(b, at + offsetof(VOH, xpos), sat16(qmul(pf->x + int64_t{qmul(x, pf->w, kFull)}, kFull, prec.w)));
            st(b, at + offsetof(VOH, ypos), sat16(qmul(pf->y + int64_t{qmul(y, pf->h, kFull)}, kFull, prec.h)));
            st(b, at + offsetof(VOH, width), satu16(qmul(w, pf->w, prec.w)));
            st(b, at + offsetof(VOH, height), satu16(qmul(h, pf->h, prec.h)));
        }
        if (o.kind <= VO_SUBOBJECT)
            return 0;
        // Members measured in the frame's box move with it; the others keep their group's.
        const CLR* inner = (ld<int16_t>(b, at) & VO_FRAMEBOX) ? pf : nullptr;
        // Members are walked even when inner is null, because sub-objects among them must still be
        // replaced by rectangles.
        return into_group(b, at, o, [&](uint32_t s, uint32_t& e) { return fix_list(b, s, e, prec, inner, depth + 1); });
    });
}

// ---- turning ----

// The working form: boxes and points in 32 bits, in page coordinates while being turned.
struct LObj {
    // Byte offset of the object's header in the buffer. It and ppos hold only as long as the
    // buffer keeps its size between make_large and make_small.
    uint32_t off = 0;
    uint8_t kind = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    std::vector<uint32_t> ppos;  // where each point lies in the stored path
    // Two entries for each one of ppos: point k has its x at 2 * k and its y at 2 * k + 1.
    std::vector<int64_t> pts;    // x, y of each point
    std::vector<LObj> members;
};

// Reads the objects of a range into out, groups with their members below them, and leaves b
// unchanged. Sub-objects get an entry with their box but no points.
int32_t make_large(Bytes& b, uint32_t off, uint32_t end, std::vector<LObj>& out, int depth)
{
    return walk_list(b, off, end, kAnySub, depth, [&](uint32_t at, Obj& o) -> int32_t {
        LObj l;
        l.off = at;
        l.kind = o.kind;
        l.x = ld<int16_t>(b, at + offsetof(VOH, xpos));
        l.y = ld<int16_t>(b, at + offsetof(VOH, ypos));
        l.w = ld<uint16_t>(b, at + offsetof(VOH, width));
        l.h = ld<uint16_t>(b, at + offsetof(VOH, height));
        if (o.kind < VO_SUBOBJECT) {
            bool ended = false;
            const uint32_t stop = at + uint32_t(sizeof(VOH)) + path_len(b, at, o.size, &ended);
            for (uint32_t p = at + sizeof(VOH); p < stop;) {
                const int16_t code = ld<int16_t>(b, p);
                if (code < 0 || code > 4)
                    break;
                // Arcs are gone by now; one left behind is not turned.
                const int points = code <= 1 ? 1 : code == 2 ? 3 : 0;
                for (int k = 0; k < points; ++k) {
                    // The points follow the two-byte code, four bytes each: a curve at p has them
                    // at p + 2, p + 6 and p + 10.
                    l.ppos.push_back(p + 2 + 4 * uint32_t(k));
                    l.pts.push_back(ld<int16_t>(b, p + 2 + 4 * k));
                    l.pts.push_back(ld<int16_t>(b, p + 4 + 4 * k));
                }
                p += code <= 1 ? 6 : kElement;
            }
        } else if (o.kind > VO_SUBOBJECT) {
            // The offset counts from the group's own header; 0 stands for a group without members,
            // which stays in the list with an empty tree below it.
            const uint32_t vis = ld<uint32_t>(b, at + offsetof(GVOH, visoff));
            const int32_t r = vis ? make_large(b, at + vis, at + o.size, l.members, depth + 1) : 0;
            if (r < 0)
                return r;
        }
        out.push_back(std::move(l));
        return 0;
    });
}

// Stores boxes and points at the offsets make_large noted. No byte is added or removed, so the
// order of writing does not matter; a width turned negative is stored as 0.
void make_small(Bytes& b, const std::vector<LObj>& list)
{
    for (const LObj& l : list) {
        st(b, l.off + offsetof(VOH, xpos), sat16(l.x));
        st(b, l.off + offsetof(VOH, ypos), sat16(l.y));
        st(b, l.off + offsetof(VOH, width), satu16(l.w));
        st(b, l.off + offsetof(VOH, height), satu16(l.h));
        for (size_t k = 0; k < l.ppos.size(); ++k) {
            st(b, l.ppos[k], sat16(l.pts[2 * k]));
            st(b, l.ppos[k] + 2, sat16(l.pts[2 * k + 1]));
        }
        make_small(b, l.members);
    }
}

// The box of o must be in fractions of area, while xb and yb are page coordinates. The angle comes
// in hundredths of a degree, hence the division.
void object_rotation(LObj& o, int32_t angle, int64_t xb, int64_t yb, const CLR& area)
{
    transform_points(o.x, o.y, o.w, o.h, o.pts, rotation_matrix(angle / 100.0, double(xb), double(yb)), area);
}

// A box in fractions of area turned into page coordinates, and back.
CLR to_page(const LObj& o, const CLR& area)
{
    return CLR{int32_t(area.x + int64_t{qmul(o.x, area.w, kFull)}), int32_t(area.y + int64_t{qmul(o.y, area.h, kFull)}),
               uint32_t(qmul(o.w, area.w, kFull)), uint32_t(qmul(o.h, area.h, kFull))};
}
void from_page(LObj& o, const CLR& p, const CLR& area)
{
    // The inverse of to_page but for rounding: page x 3000 in an area that starts at 1000 and is
    // 4000 wide gives 2000 * 16384 / 4000 = 8192.
    o.x = qmul(int64_t{p.x} - area.x, kFull, area.w);
    o.y = qmul(int64_t{p.y} - area.y, kFull, area.h);
    o.w = qmul(int32_t(p.w), kFull, area.w);
    o.h = qmul(int32_t(p.h), kFull, area.h);
}

// Turns the members of g about the page point xb, yb and then fits g's box around them. g is
// measured in marea, its members in g, and rec is the outer area in which the paths are turned.
// Sub-objects are not turned, but their boxes count for the new one.
void group_rotation(LObj& g, int32_t angle, int64_t xb, int64_t yb, const CLR& marea, const CLR& rec)
{
    // The group's box before the turn. Members stay in fractions of it until the last loop, so it
    // must not be recomputed from g in between.
    const CLR G = to_page(g, marea);
    int64_t bx0 = 2000000, by0 = 2000000, bx1 = -2000000, by1 = -2000000;
    for (LObj& m : g.members) {
        if (m.kind > VO_SUBOBJECT) {
            // For a nested group this group's old box is the surrounding one; on return its box is
            // again in fractions of G, like that of a path.
            group_rotation(m, angle, xb, yb, G, rec);
        } else if (m.kind < VO_SUBOBJECT) {
            // The path goes from the group's fractions to those of rec, is turned there, and comes
            // back.
            from_page(m, to_page(m, G), rec);
            object_rotation(m, angle, xb, yb, rec);
            from_page(m, to_page(m, rec), G);
        }
        bx0 = std::min<int64_t>(bx0, m.x);
        by0 = std::min<int64_t>(by0, m.y);
        bx1 = std::max<int64_t>(bx1, int64_t{m.x} + m.w);
        by1 = std::max<int64_t>(by1, int64_t{m.y} + m.h);
    }
    // Without members the bounds still hold their start values, so the box is left as it was.
    if (g.members.empty())
        return;
    // The corners of the united boxes on the page. With G.x 1000, G.w 2000 and members from -4096
    // to 20480 they lie at 1000 - 500 = 500 and 1000 + 2500 = 3500.
    const int64_t c0x = G.x + int64_t{qmul(bx0, G.w, kFull)}, c0y = G.y + int64_t{qmul(by0, G.h, kFull)};
    const int64_t c1x = G.x + int64_t{qmul(bx1, G.w, kFull)}, c1y = G.y + int64_t{qmul(by1, G.h, kFull)};
    g.x = qmul(c0x - marea.x, kFull, marea.w);
    g.y = qmul(c0y - marea.y, kFull, marea.h);
    // Taken as the difference of two converted edges. In a marea from 0 to 4000 the corners 500
    // and 3500 give x 2048 and w 14336 - 2048 = 12288.
    g.w = qmul(c1x - marea.x, kFull, marea.w) - g.x;
    g.h = qmul(c1y - marea.y, kFull, marea.h) - g.y;
    // Recomputed from the rounded g, so that the members are fitted to the box that will really be
    // stored.
    const CLR N = to_page(g, marea);
    // The next loop divides by both extents.
    if (N.w == 0 || N.h == 0)
        return;
    for (LObj& m : g.members) {
        // From fractions of the old box to fractions of the new one. In the example N starts at
        // 500 and is 3000 wide: the member at -4096 lands on 0, and a width of 16384 becomes 16384
        // * 2000 / 3000, about 10923.
        m.x = qmul(G.x + int64_t{qmul(m.x, G.w, kFull)} - N.x, kFull, N.w);
        m.y = qmul(G.y + int64_t{qmul(m.y, G.h, kFull)} - N.y, kFull, N.h);
        m.w = qmul(m.w, G.w, N.w);
        m.h = qmul(m.h, G.h, N.h);
    }
}

// Turns all objects of the range about one centre. b keeps its size and is not written before
// every object has been read and turned.
int32_t rotate_bytes(Bytes& b, uint32_t off, uint32_t end, const CLR& area, int32_t angle)
{
    std::vector<LObj> list;
    const int32_t r = make_large(b, off, end, list, 0);
    if (r < 0 || list.empty())
        return r;
    const LObj& first = list.front();
    // The middle of the first object's box, 8192 being half of 16384. It is worked out before the
    // loop because the loop turns that first object too. An x of 4096 and w of 8192 give 8192, the
    // middle of area.
    const int64_t xb = area.x + int64_t{qmul(first.x + int64_t{qmul(8192, first.w, kFull)}, area.w, kFull)};
    const int64_t yb = area.y + int64_t{qmul(first.y + int64_t{qmul(8192, first.h, kFull)}, area.h, kFull)};
    for (LObj& l : list) {
        if (l.kind > VO_SUBOBJECT)
            group_rotation(l, angle, xb, yb, area, area);
        else if (l.kind < VO_SUBOBJECT)
            object_rotation(l, angle, xb, yb, area);
    }
    make_small(b, list);
    return 0;
}

// Arcs to curves and the turn of the objects in b, as an appended shape gets them.
int32_t turn(Bytes& b, const CLR& area, int32_t angle)
{
    // An upright shape keeps its arcs; they are replaced only where a turn follows, since
    // make_large collects no points for them.
    if (!angle)
        return 0;
    uint32_t end = uint32_t(b.size());
    int32_t r = arcs_list(b, 0, end, kAnySub, NoPiece::refuse);
    // arcs_list has moved end along with the bytes it added, so the turn covers the lengthened
    // objects.
    return r < 0 ? r : rotate_bytes(b, 0, end, area, angle);
}

}  // namespace

int32_t conv_arctobez(int32_t hogr, uint32_t off, uint32_t size, uint32_t* soff)
{
    return guarded([&] {
        *soff = 0;
        Bytes b;
        int32_t r = get_range(hogr, off, size, b);
        uint32_t end = size;
        // put_range gets the old size as the length to replace, while b may have grown. *soff
        // stays 0 unless the new bytes were stored.
        if (r >= 0 && (r = arcs_list(b, 0, end, kAnySub, NoPiece::refuse)) >= 0 && (r = put_range(hogr, off, size, b)) >= 0)
            *soff = end - size;
        return r;
    });
}

// Does not replace arcs itself: points of arcs still in the range stay unturned. Call
// conv_arctobez first and add its *soff to size.
int32_t rotate_path(int32_t hpol, uint32_t off, uint32_t size, const CLR* area, int32_t angle)
{
    return guarded([&] {
        Bytes b;
        int32_t r = get_range(hpol, off, size, b);
        if (r >= 0 && (r = rotate_bytes(b, 0, size, *area, angle)) >= 0)
            r = put_range(hpol, off, size, b);
        return r;
    });
}

int32_t ogrfix(int32_t hpol, uint32_t offset, int32_t* size, const CLR* prec, const CLR* pf)
{
    return guarded([&] {
        Bytes b;
        // Tested before the casts below, which would turn a negative size into a huge one.
        if (*size < 0)
            return OGR_EDAMAGED;
        int32_t r = get_range(hpol, offset, uint32_t(*size), b);
        uint32_t end = uint32_t(*size);
        // *size must still be the old length here, as it says how many stored bytes b replaces;
        // the new length is set afterwards.
        if (r >= 0 && (r = fix_list(b, 0, end, *prec, pf, 0)) >= 0 && (r = put_range(hpol, offset, uint32_t(*size), b)) >= 0)
            *size = int32_t(b.size());
        return r;
    });
}

int32_t app_path(FLOWPB* pb, const int16_t* ppath, RDEF ardef, RDEF lrdef, LDEF ldef, int32_t lwidth, const CLR* pf,
                 int32_t angle)
{
    return guarded([&] {
        const CLR& rec = pb->rec;
        // The line width in the group's units; a box of no area has no width to scale by.
        const double s = std::floor(std::sqrt(double(rec.w) * double(rec.h)));
        // Scaled by the side of a square of the same area: a box of 4000 by 1000 gives s = 2000,
        // and an lwidth of 125 becomes 125 * 16384 / 2000 = 1024. The result is capped at the full
        // 16384.
        ldef.width = s >= 1 ? uint16_t(std::min<int64_t>(qmul(lwidth, kFull, int64_t(std::min(s, 2e9))), kFull)) : 0;
        uint32_t words = 0;
        for (;;) {
            // The path comes without a length, so this bound is what ends the search when no end
            // code turns up.
            if (words > 65536)
                return OGR_EDAMAGED;
            const int16_t code = ppath[words];
            if (code < 0 || code > 4)
                break;
            // In words: a code with one point takes 3, the other elements 7.
            words += code <= 1 ? 3 : 7;
        }
        // The end word is copied too: rec_path has 15 words of elements, so n is 32 bytes.
        const uint32_t n = (words + 1) * 2;
        Bytes b(sizeof(VOH) + n);
        VOH v{};
        v.type = 4;
        v.nxtoff = uint32_t(b.size());
        v.xpos = sat16(qmul(pf->x, kFull, rec.w));
        v.ypos = sat16(qmul(pf->y, kFull, rec.h));
        v.width = satu16(mca_uqmul(pf->w, kFull, int32_t(rec.w)));
        v.height = satu16(mca_uqmul(pf->h, kFull, int32_t(rec.h)));
        v.ardef = ardef;
        v.lrdef = lrdef;
        v.ldef = ldef;
        std::memcpy(b.data(), &v, sizeof v);
        std::memcpy(b.data() + sizeof v, ppath, n);
        int32_t r = turn(b, rec, angle);
        // emm_ins opens the gap and emm_put fills it. datoff moves on only after both, so that the
        // next shape goes behind this one.
        if (r >= 0 && (r = emm_ins(pb->hpol, pb->datoff, uint32_t(b.size()), nullptr)) >= 0 &&
            (r = emm_put(pb->hpol, pb->datoff, uint32_t(b.size()), b.data())) >= 0)
            pb->datoff += uint32_t(b.size());
        return r;
    });
}

int32_t app_vec(FLOWPB* pb, int32_t hogr, const CLR* pf, int32_t angle)
{
    return guarded([&] {
        uint32_t total = 0;
        int32_t r = emm_size(hogr, &total);
        if (r < 0)
            return r;
        if (total < sizeof(OGR) + 2)
            return OGR_EDAMAGED;
        uint32_t nsub = 0;
        if ((r = emm_get(hogr, offsetof(OGR, nsub), 4, &nsub)) < 0)
            return r;
        // Computed in 64 bits: a damaged nsub of 0x20000000 times 8 would wrap to 0 in 32 bits and
        // pass the test below.
        const uint64_t start = sizeof(OGR) + 8 * uint64_t{nsub};
        if (start + 2 > total)
            return OGR_EDAMAGED;
        Bytes b;
        // The last two bytes of the block are left out of the copy; the test above makes sure they
        // exist.
        if ((r = get_range(hogr, uint32_t(start), uint32_t(total - start - 2), b)) < 0)
            return r;
        // Only what lies before the list's end is taken.
        uint32_t n = 0;
        // n ends at the end mark or, if there is none, at the end of b. Each object is checked by
        // read_obj before its size is added.
        for (Obj o; n < b.size(); n += o.size) {
            if ((r = read_obj(b, n, uint32_t(b.size()), kAnySub, &o)) < 0)
                return r;
            if (o.kind == VO_END)
                break;
        }
        b.resize(n);
        uint32_t end = n;
        // Fitting comes first because the turn reads the boxes as fractions of pb->rec. A group
        // without objects leaves here with r at 0 or more, and nothing is inserted.
        if ((r = fix_list(b, 0, end, pb->rec, pf, 0)) < 0 || (r = turn(b, pb->rec, angle)) < 0 || b.empty())
            return r;
        if ((r = emm_ins(pb->hpol, pb->datoff, uint32_t(b.size()), nullptr)) >= 0 &&
            (r = emm_put(pb->hpol, pb->datoff, uint32_t(b.size()), b.data())) >= 0)
            pb->datoff += uint32_t(b.size());
        return r;
    });
}
