// Arcs as Bezier pieces and the checked walk over copied vector objects.

#include "vecarc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "vxk/measure.h"

namespace {

using namespace vecobj;

constexpr double kPi = 3.14159265;

int32_t floor_div(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A coordinate rounded by adding a half and cutting toward zero, held at the 16-bit limits.
int16_t round16(double v)
{
    // Inside the limits the conversion cuts toward zero itself.
    const double w = v + 0.5;
    if (w >= 32768.0)
        return INT16_MAX;
    if (!(w > -32769.0))
        return INT16_MIN;
    return int16_t(int32_t(w));
}

// What a piece takes of the angles at its ends: the points' cosines and sines, the cosine of the
// mid-angle and the unit tangents.
struct PieceTrig {
    double c1, s1, c2, s2, cmid, t1x, t1y, t2x, t2y;
};

void piece_from(double x, double y, double rx, double ry, const PieceTrig& t, int16_t* pdst)
{
    const double p0x = x + rx * t.c1, p0y = y - ry * t.s1;
    const double p3x = x + rx * t.c2, p3y = y - ry * t.s2;
    const double mx = x + rx * t.cmid;
    const double den = 0.375 * (t.t1x + t.t2x);
    const double d = std::fabs(den) < 1e-12 ? 0 : (mx - 0.5 * p0x - 0.5 * p3x) / den;
    // d is measured on the x radius; the y offsets take the y radius's share, which keeps the
    // control points on the ellipse's tangents.
    const double dy = d * ry / rx;
    const double v[6] = {p0x + d * t.t1x, p0y + dy * t.t1y, p3x + d * t.t2x, p3y + dy * t.t2y, p3x, p3y};
    for (int i = 0; i < 6; ++i)
        pdst[1 + i] = round16(v[i]);
}

// turn +1: the tangents of rising angles, -1 falling.
void make_piece(double x, double y, double rx, double ry, double a1, double a2, int16_t* pdst, int turn)
{
    const double r1 = a1 * kPi / 180, r2 = a2 * kPi / 180, q = turn * kPi / 2;
    const PieceTrig t{std::cos(r1),      std::sin(r1),       std::cos(r2),      std::sin(r2),      std::cos((r1 + r2) / 2),
                      std::cos(r1 + q),  -std::sin(r1 + q),  std::cos(r2 - q),  -std::sin(r2 - q)};
    piece_from(x, y, rx, ry, t, pdst);
}

// The values of one whole angle a (r = a kPi / 180) that pieces take, exactly as make_piece
// computes them: at r and a quarter turn either way (r + q equals r - kPi / 2 when q is
// -kPi / 2). The pieces of arcs meet at multiples of 90 and arcs share their angles, so the
// angles met last are kept.
struct AngleTrig {
    int32_t a = 0;
    bool valid = false;
    double c = 0, s = 0, cp = 0, sp = 0, cm = 0, sm = 0;  // at r, r + kPi / 2, r - kPi / 2
};

const AngleTrig& angle_trig(int32_t a)
{
    static thread_local AngleTrig kept[64];
    AngleTrig& e = kept[(uint32_t(a) * 0x9E3779B1u) >> 26];
    if (!e.valid || e.a != a) {
        const double r = double(a) * kPi / 180, h = kPi / 2;
        e = AngleTrig{a, true, std::cos(r), std::sin(r), std::cos(r + h), std::sin(r + h), std::cos(r - h),
                      std::sin(r - h)};
    }
    return e;
}

// cos((r1 + r2) / 2) for whole angles a1, a2, likewise kept.
double mid_cos(int32_t a1, int32_t a2)
{
    struct Mid {
        int32_t a1 = 0, a2 = 0;
        bool valid = false;
        double c = 0;
    };
    static thread_local Mid kept[64];
    Mid& e = kept[(uint32_t(a1) * 0x9E3779B1u + uint32_t(a2) * 0x85EBCA77u) >> 26];
    if (!e.valid || e.a1 != a1 || e.a2 != a2) {
        const double r1 = double(a1) * kPi / 180, r2 = double(a2) * kPi / 180;
        e = Mid{a1, a2, true, std::cos((r1 + r2) / 2)};
    }
    return e.c;
}

// A piece of whole angles: make_piece's values, each computed once.
void whole_piece(double x, double y, double rx, double ry, int32_t a1, int32_t a2, int16_t* pdst, bool rising)
{
    const AngleTrig u = angle_trig(a1), v = angle_trig(a2);  // copies: both may share a slot
    const PieceTrig t{u.c,
                      u.s,
                      v.c,
                      v.s,
                      mid_cos(a1, a2),
                      rising ? u.cp : u.cm,
                      -(rising ? u.sp : u.sm),
                      rising ? v.cm : v.cp,
                      -(rising ? v.sm : v.sp)};
    piece_from(x, y, rx, ry, t, pdst);
}

// The first point of an arc element, rounded as the pieces' points are.
void arc_start(const int16_t* psrc, int16_t* pt)
{
    const AngleTrig& t = angle_trig(psrc[5]);
    pt[0] = round16(double(psrc[1]) + double(psrc[3]) * t.c);
    pt[1] = round16(double(psrc[2]) - double(psrc[4]) * t.s);
}

int16_t make_pieces(int16_t* pdst, const int16_t* psrc, bool rising)
{
    const int32_t cx = psrc[1], cy = psrc[2], rx = psrc[3], ry = psrc[4], a1 = psrc[5];
    if (rx <= 0 || ry <= 0)
        return 0;
    const int32_t a2 = vec_arcend(rising ? 3 : 4, a1, psrc[6]);
    int16_t n = 0;
    for (int32_t cur = a1;;) {
        // The next multiple of 90 beyond cur in the arc's direction.
        const int32_t next = rising ? (floor_div(cur, 90) + 1) * 90 : -(floor_div(-cur, 90) + 1) * 90;
        const bool last = rising ? a2 <= next : a2 >= next;
        int16_t* e = pdst + kElement / 2 * n++;
        e[0] = 2;
        whole_piece(cx, cy, rx, ry, cur, last ? a2 : next, e, rising);
        if (last)
            return n;
        cur = next;
    }
}

// The pieces of the arcs met last, by their element. Objects keep their paths in fractions of
// their boxes, so every circle of a drawing, and every ellipse, has the same arc element.
class KeptArcs {
public:
    struct Entry {
        bool valid = false, rising = false;
        int16_t el[6] = {}, n = 0;
        int16_t start[2] = {};  // the arc's first point, where the first piece starts
        int16_t pieces[kElement / 2 * kMaxArcPieces] = {};
    };
    // The entry of element psrc (its code and six words), made when it is not kept.
    const Entry& get(const int16_t* psrc, bool rising)
    {
        uint64_t a = 0;
        uint32_t c = 0;
        std::memcpy(&a, psrc + 1, 8);
        std::memcpy(&c, psrc + 5, 4);
        const uint64_t h = (a ^ (uint64_t{c} << 1 | rising)) * 0x9E3779B97F4A7C15u;
        Entry& e = kept_[(h ^ (uint64_t{c} * 0xC2B2AE3Du)) >> 59];
        if (!e.valid || e.rising != rising || std::memcmp(e.el, psrc + 1, sizeof e.el) != 0) {
            e.valid = true;
            e.rising = rising;
            std::memcpy(e.el, psrc + 1, sizeof e.el);
            e.n = make_pieces(e.pieces, psrc, rising);
            arc_start(psrc, e.start);
        }
        return e;
    }

private:
    Entry kept_[32];
};

// The arcs of the thread's walks and editor calls.
KeptArcs& kept_arcs()
{
    static thread_local KeptArcs kept;
    return kept;
}

// The pieces of entry e behind a path standing at `at` (arc_elements).
int elements_of(const KeptArcs::Entry& e, PathPoint& at, int16_t* pdst)
{
    if (e.n == 0)
        return 0;
    int k = 0;
    // The page draws a line from where the path stands to the arc's first point; the pieces start
    // where the path stands, so that line comes first.
    if (at.set && (at.x != e.start[0] || at.y != e.start[1])) {
        pdst[0] = 1;
        pdst[1] = e.start[0];
        pdst[2] = e.start[1];
        k = 3;
    }
    std::memcpy(pdst + k, e.pieces, size_t(e.n) * kElement);
    const int16_t* last = e.pieces + kElement / 2 * (e.n - 1);
    at = PathPoint{true, last[5], last[6]};
    return k + int(kElement / 2) * e.n;
}

int16_t arc_pieces(int16_t* pdst, const int16_t* psrc, bool rising)
{
    const KeptArcs::Entry& e = kept_arcs().get(psrc, rising);
    // All the room is copied, a fixed size the compiler moves in a few stores.
    std::memcpy(pdst, e.pieces, sizeof e.pieces);
    return e.n;
}

}  // namespace

void MakeArc(double x, double y, double rx, double ry, double Ang1, double Ang2, int16_t* pdst)
{
    make_piece(x, y, rx, ry, Ang1, Ang2, pdst, 1);
}

void MakeArcN(double x, double y, double rx, double ry, double Ang1, double Ang2, int16_t* pdst)
{
    make_piece(x, y, rx, ry, Ang1, Ang2, pdst, -1);
}

int16_t arc_countclock(int16_t* pdst, const int16_t* psrc) { return arc_pieces(pdst, psrc, true); }

int16_t arc_clock(int16_t* pdst, const int16_t* psrc) { return arc_pieces(pdst, psrc, false); }

int arc_elements(int16_t* pdst, const int16_t* psrc, PathPoint& at)
{
    return elements_of(kept_arcs().get(psrc, psrc[0] == 3), at, pdst);
}

namespace vecobj {

int32_t read_obj(const Bytes& b, uint32_t off, uint32_t end, uint32_t nsub, Obj* o)
{
    if (end > b.size())
        return OGR_EDAMAGED;
    VOBJ v;
    const int32_t r = read_object(b.data(), off, end, nsub, &v);
    if (r < 0)
        return r;
    o->kind = v.kind;
    o->size = v.size;
    return 0;
}

uint32_t path_len(const Bytes& b, uint32_t at, uint32_t size, bool* ended)
{
    return vec_pathlen(b.data() + at + sizeof(VOH), size - uint32_t(sizeof(VOH)), ended);
}

int32_t group_lists(Bytes& b, uint32_t g, int64_t* grown, int32_t (*fn)(void*, uint32_t, uint32_t&), void* ctx)
{
    int64_t size = ld<uint32_t>(b, g + offsetof(GVOH, nxtoff));
    int64_t vis = ld<uint32_t>(b, g + offsetof(GVOH, visoff));
    const int32_t inv = ld<int32_t>(b, g + offsetof(GVOH, invoff));
    *grown = 0;
    // One list [from, to) of the group; its growth into *d.
    auto run = [&](int64_t from, int64_t to, int64_t* d) {
        uint32_t end = uint32_t(g + to);
        const int32_t r = fn(ctx, uint32_t(g + from), end);
        *d = int64_t{end} - (g + to);
        return r;
    };
    int64_t d = 0;
    int32_t r = 0;
    if (inv) {
        if ((r = run(inv, vis ? vis : size, &d)) < 0)
            return r;
        if (vis)
            vis += d;
        size += d;
        *grown += d;
    }
    if (vis) {
        if ((r = run(vis, size, &d)) < 0)
            return r;
        size += d;
        *grown += d;
    }
    if (size > UINT32_MAX)
        return OGR_EDAMAGED;
    st(b, g + offsetof(GVOH, nxtoff), uint32_t(size));
    st(b, g + offsetof(GVOH, visoff), uint32_t(vis));
    return 0;
}

namespace {

// A copy under construction: bytes [0, len) of buf. buf is kept larger than that, so that the
// small runs a conversion writes go in with plain stores rather than a call each.
class Out {
public:
    explicit Out(size_t capacity) { buf_.resize(capacity); }
    size_t size() const { return len_; }
    // The bytes, for reading records back: the checks see the whole buffer, whose tail is zero.
    Bytes& bytes() { return buf_; }
    void put(const uint8_t* p, size_t n)
    {
        uint8_t* d = room(n);
        if (n < 8) {
            for (size_t k = 0; k < n; ++k)
                d[k] = p[k];
        } else if (n <= 64) {
            // Words, the last overlapping the one before it.
            for (size_t k = 0; k + 8 < n; k += 8)
                std::memcpy(d + k, p + k, 8);
            std::memcpy(d + n - 8, p + n - 8, 8);
        } else {
            std::memcpy(d, p, n);
        }
        len_ += n;
    }
    // n zero bytes at pos, the bytes after it moved up.
    void insert_zeros(size_t pos, size_t n)
    {
        room(n);
        std::memmove(buf_.data() + pos + n, buf_.data() + pos, len_ - pos);
        std::memset(buf_.data() + pos, 0, n);
        len_ += n;
    }
    // The copy, its spare room given back.
    Bytes take()
    {
        buf_.resize(len_);
        return std::move(buf_);
    }

private:
    uint8_t* room(size_t n)
    {
        if (buf_.size() - len_ < n)
            buf_.resize(std::max(buf_.size() * 2, len_ + n));
        return buf_.data() + len_;
    }
    Bytes buf_;
    size_t len_ = 0;
};

// Pads the record at `at` by pad zero bytes at its end. A group's bytes after its last member
// would be read as one more member, so the pad goes to the end of its last member instead (of
// its visible list, else its invisible one), and every size on the way grows.
void pad_record(Out& out, uint32_t at, uint16_t pad, uint8_t kind, uint32_t nsub)
{
    Bytes& b = out.bytes();
    const uint32_t size = ld<uint32_t>(b, at + offsetof(VOH, nxtoff));
    uint32_t inner = 0;
    uint8_t inner_kind = 0;
    if (kind > VO_SUBOBJECT) {
        uint32_t vis = ld<uint32_t>(b, at + offsetof(GVOH, visoff));
        int32_t inv = ld<int32_t>(b, at + offsetof(GVOH, invoff));
        // An empty list at the group's end is no list: the pad must not fall into it.
        if (vis == size)
            st(b, at + offsetof(GVOH, visoff), vis = 0);
        if (!vis && uint32_t(inv) == size)
            st(b, at + offsetof(GVOH, invoff), inv = 0);
        const uint32_t from = vis ? vis : uint32_t(inv), to = size;
        // The last member of the list that ends the group.
        for (uint32_t m = at + from; from && m < at + to;) {
            Obj o;
            if (read_obj(b, m, at + to, nsub, &o) < 0 || o.kind == VO_END)
                break;
            inner = m;
            inner_kind = o.kind;
            m += o.size;
        }
    }
    if (inner)
        pad_record(out, inner, pad, inner_kind, nsub);
    else
        out.insert_zeros(at + size, pad);
    st(out.bytes(), at + offsetof(VOH, nxtoff), uint32_t(size + pad));
}

// A list converted on a copy: each byte is written once, where replacing arcs or padding records
// in place would move the rest of the objects every time. Arcs become Bezier pieces; every record
// that another follows is padded to a multiple of 4 bytes, the members of groups too (a group
// after its members, so that a pad given to its last member lands behind theirs).
struct ArcCopy {
    const Bytes& src;
    Out& out;
    uint32_t nsub;
    Conversion how;
    int top = 0;        // the depth of the list converted
    int64_t mark = -1;  // where its end mark went in out
    KeptArcs arcs{};

    // List [off, end) of src appended to out with its arcs replaced, and whatever follows its end
    // mark up to end as it stands.
    int32_t list(uint32_t off, uint32_t end, int depth)
    {
        if (depth > kMaxDepth)
            return OGR_EDAMAGED;
        while (off < end) {
            Obj o;
            int32_t r = read_obj(src, off, end, nsub, &o);
            if (r < 0)
                return r;
            if (o.kind == VO_END) {
                if (depth == top)
                    mark = int64_t(out.size());
                break;
            }
            const size_t at = out.size();
            if (o.kind > VO_SUBOBJECT)
                r = group(off, o, depth);
            else if (o.kind == VO_SUBOBJECT || (!how.arcs && ended(off, o)))
                r = copy(off, o.size);
            else
                r = path(off, o);
            if (r < 0)
                return r;
            off += o.size;
            // The last record of a list is not padded: the list's end or its end mark follows it.
            if (how.pad && uint64_t{off} + 2 <= end && src[off] != VO_END) {
                const uint32_t size = ld<uint32_t>(out.bytes(), at + offsetof(VOH, nxtoff));
                if (const auto pad = uint16_t(((size + 3) & ~3u) - size))
                    pad_record(out, uint32_t(at), pad, o.kind, nsub);
            }
        }
        return copy(off, end - off);
    }

    // Whether the drawn object's path has its end word.
    bool ended(uint32_t at, const Obj& o) const
    {
        bool e = false;
        path_len(src, at, o.size, &e);
        return e;
    }

    int32_t copy(uint32_t off, uint32_t n)
    {
        out.put(src.data() + off, n);
        return 0;
    }

    // The object started at out[from]: its size is what it holds now.
    int32_t close(size_t from)
    {
        const size_t size = out.size() - from;
        if (size > UINT32_MAX)
            return OGR_EDAMAGED;
        st(out.bytes(), from + offsetof(VOH, nxtoff), uint32_t(size));
        return 0;
    }

    // The invisible list lies before the visible one; the bytes before the first list are kept.
    int32_t group(uint32_t at, const Obj& o, int depth)
    {
        const uint32_t vis = ld<uint32_t>(src, at + offsetof(GVOH, visoff));
        const uint32_t inv = uint32_t(ld<int32_t>(src, at + offsetof(GVOH, invoff)));
        const size_t g = out.size();
        copy(at, inv ? inv : vis ? vis : o.size);
        int32_t r = 0;
        if (inv && (r = list(at + inv, at + (vis ? vis : o.size), depth + 1)) < 0)
            return r;
        const size_t new_vis = vis ? out.size() - g : 0;
        if (vis && (r = list(at + vis, at + o.size, depth + 1)) < 0)
            return r;
        if (new_vis > UINT32_MAX)
            return OGR_EDAMAGED;
        st(out.bytes(), g + offsetof(GVOH, visoff), uint32_t(new_vis));
        return close(g);
    }

    // Runs of elements without arcs are copied whole. A path that its record ends before an end
    // word closes it ends there, as page output draws it: it gets its end word, and the bytes of
    // an element cut short by the record's end are dropped.
    int32_t path(uint32_t at, const Obj& o)
    {
        const size_t from = out.size();
        bool ended = false;
        const uint32_t stop = at + uint32_t(sizeof(VOH)) + path_len(src, at, o.size, &ended);
        uint32_t run = at;  // the start of the bytes not yet copied
        PathPoint cur;
        for (uint32_t p = at + sizeof(VOH);;) {
            if (p == stop && !ended) {
                copy(run, p - run);
                const int16_t end_word = 15;
                out.put(reinterpret_cast<const uint8_t*>(&end_word), 2);
                return close(from);
            }
            const int16_t code = ld<int16_t>(src, p);
            if (code < 0 || code > 4) {
                copy(run, at + o.size - run);
                return close(from);
            }
            if (code < 3 || !how.arcs) {
                const uint32_t n = code < 2 ? 6 : kElement;
                if (code < 3) {
                    int16_t el[7];
                    std::memcpy(el, src.data() + p, n);
                    cur.pass(el);
                }
                p += n;
                continue;
            }
            copy(run, p - run);
            // Read with the word after it in one move where there is one, which later reads of its
            // words can take straight from the store.
            int16_t el[8] = {};
            std::memcpy(el, src.data() + p, src.size() - p >= sizeof el ? sizeof el : kElement);
            const KeptArcs::Entry& e = arcs.get(el, code == 3);
            if (e.n == 0 && how.none == NoPiece::refuse)
                return -1;
            int16_t words[kMaxArcWords];
            const int n = elements_of(e, cur, words);
            out.put(reinterpret_cast<const uint8_t*>(words), 2 * size_t(n));
            p += kElement;
            run = p;
        }
    }
};

}  // namespace

int32_t convert_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, const Conversion& how, int depth)
{
    if (end > b.size() || off > end)
        return OGR_EDAMAGED;
    Out out(b.size() + (how.arcs ? b.size() / 2 : b.size() / 16) + 64);
    out.put(b.data(), off);
    ArcCopy c{b, out, nsub, how, depth};
    const int32_t r = c.list(off, end, depth);
    if (r < 0)
        return r;
    if (out.size() > UINT32_MAX || (how.to_mark && c.mark < 0))
        return OGR_EDAMAGED;
    const uint32_t new_end = how.to_mark ? uint32_t(c.mark) : uint32_t(out.size());
    out.put(b.data() + end, b.size() - end);
    b = out.take();
    end = new_end;
    return 0;
}

int32_t arcs_list(Bytes& b, uint32_t off, uint32_t& end, uint32_t nsub, NoPiece none, int depth)
{
    return convert_list(b, off, end, nsub, Conversion{true, false, none, false}, depth);
}

int32_t get_range(int32_t h, uint32_t off, uint32_t size, Bytes& b)
{
    uint32_t total = 0;
    int32_t r = emm_size(h, &total);
    if (r < 0)
        return r;
    if (uint64_t{off} + size > total)
        return OGR_EDAMAGED;
    b.assign(size, 0);
    return size ? emm_get(h, off, size, b.data()) : 0;
}

int32_t put_range(int32_t h, uint32_t off, uint32_t old_size, const Bytes& b)
{
    const int64_t d = int64_t(b.size()) - old_size;
    int32_t r = 0;
    if (d > INT32_MAX || d < INT32_MIN)
        return OGR_EDAMAGED;
    if (d > 0)
        r = emm_indel(h, off + old_size, int32_t(d), nullptr);
    else if (d < 0)
        r = emm_indel(h, off + uint32_t(b.size()), int32_t(d), nullptr);
    if (r < 0)
        return r;
    return b.empty() ? 0 : emm_put(h, off, uint32_t(b.size()), b.data());
}

RMATRIX rotation_matrix(double degree, double xbase, double ybase)
{
    // The constant, not pi to full precision: a full turn is not quite the identity.
    const double rad = -(degree / 180 * 3.14159265), s = std::sin(rad), c = std::cos(rad);
    return RMATRIX{c, s, -s, c, (1 - c) * xbase + s * ybase, (1 - c) * ybase - s * xbase};
}

namespace {

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t qmul(int64_t v, int64_t m, int64_t d) { return mca_qmul(clamp32(v), clamp32(m), clamp32(d)); }
int64_t round_sat(double v)
{
    // Far outside any page: held at a bound that the 32-bit arithmetic after it still takes.
    constexpr double kLimit = 4.0e18;
    return std::llround(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

namespace {

constexpr int64_t kFullBox = 16384;

// A point given in fractions of the box (x, y, w, h) of area: to page coordinates, through m.
void calc_rotation(int32_t x, int32_t y, int32_t w, int32_t h, int64_t* pt, const RMATRIX& m, const CLR& area)
{
    const double X = area.x + double(qmul(x + int64_t{qmul(pt[0], w, kFullBox)}, area.w, kFullBox));
    const double Y = area.y + double(qmul(y + int64_t{qmul(pt[1], h, kFullBox)}, area.h, kFullBox));
    pt[0] = round_sat(m.eM11 * X + m.eM21 * Y + m.eDx);
    pt[1] = round_sat(m.eM12 * X + m.eM22 * Y + m.eDy);
}

// A page point back into fractions of the box (x, y, w, h) of area.
void base_to_vnr(int32_t x, int32_t y, int32_t w, int32_t h, int64_t* pt, const CLR& area)
{
    pt[0] = qmul(int64_t{qmul(pt[0] - area.x, kFullBox, area.w)} - x, kFullBox, w);
    pt[1] = qmul(int64_t{qmul(pt[1] - area.y, kFullBox, area.h)} - y, kFullBox, h);
}

}  // namespace

void transform_points(int32_t& x, int32_t& y, int32_t& w, int32_t& h, std::vector<int64_t>& pts, const RMATRIX& m,
                      const CLR& area)
{
    if (pts.size() < 2)
        return;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t k = 0; k + 1 < pts.size(); k += 2) {
        calc_rotation(x, y, w, h, &pts[k], m, area);
        // The running box starts from the first point.
        x0 = k ? std::min(x0, pts[k]) : pts[k];
        y0 = k ? std::min(y0, pts[k + 1]) : pts[k + 1];
        x1 = k ? std::max(x1, pts[k]) : pts[k];
        y1 = k ? std::max(y1, pts[k + 1]) : pts[k + 1];
    }
    x = qmul(x0 - area.x, kFullBox, area.w);
    y = qmul(y0 - area.y, kFullBox, area.h);
    w = clamp32(int64_t{qmul(x1 - area.x, kFullBox, area.w)} - x);
    h = clamp32(int64_t{qmul(y1 - area.y, kFullBox, area.h)} - y);
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    for (size_t k = 0; k + 1 < pts.size(); k += 2)
        base_to_vnr(x, y, w, h, &pts[k], area);
}

}  // namespace vecobj
