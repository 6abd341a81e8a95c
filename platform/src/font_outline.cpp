/*
 * Converts FreeType outlines into closed contours and hands them out in two forms, GGO_NATIVE byte
 * records and a 1-bit bitmap. from_ft builds contours whose last segment returns to the start, and
 * both outputs rely on that: to_native writes the return point out, while rasterize drops it. In
 * between, transform, append and add_rect change the outline in place and bounds measures it. The
 * direction of y is not recorded: from_ft keeps FreeType's y up, but rasterize expects y down, so
 * a flipping transform has to come between them.
 */
#include "font_outline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vxwin::font {

static_assert(std::endian::native == std::endian::little, "FIXED is written as a little-endian 16.16 value");

namespace {

Pt mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
Pt lerp(Pt a, Pt b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Cubic to quadratics: one quadratic where it strays less than an eighth of a unit (of the
// size asked for), else the halves.
void cubic_to_quads(Pt p0, Pt c1, Pt c2, Pt p3, int depth, std::vector<Segment>& out) {
    // Distance between the cubic and its best single quadratic grows with the third difference.
    double ex = p3.x - 3 * c2.x + 3 * c1.x - p0.x, ey = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
    // Halving a cubic divides its third difference by eight, so the error falls quickly. A
    // difference of length 10 gives 0.48 and splits once; each half then has 0.06 and is accepted.
    double err = std::sqrt(ex * ex + ey * ey) * std::sqrt(3.0) / 36;
    // The depth cap bounds the output at 256 quadratics per cubic, even for huge coordinates.
    if (err <= 1.0 / 8 || depth >= 8) {
        Segment s;
        s.kind = SegKind::Quad;
        s.c1 = {(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4};
        s.end = p3;
        out.push_back(s);
        return;
    }
    Pt a = mid(p0, c1), b = mid(c1, c2), c = mid(c2, p3);
    Pt ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    cubic_to_quads(p0, a, ab, m, depth + 1, out);
    cubic_to_quads(m, bc, c, p3, depth + 1, out);
}

// Grows the box by the points where the curve turns back in x or y, found where the derivative is
// zero. For y values 0, 10, 0 the divisor is -20, t is 0.5 and the box reaches y = 5, not the
// control point's 10. End points are left to the caller, so only t strictly between 0 and 1
// counts.
void add_quad_extremes(Box& b, Pt p0, Pt c, Pt p1) {
    for (int axis = 0; axis < 2; ++axis) {
        double a0 = axis ? p0.y : p0.x, ac = axis ? c.y : c.x, a1 = axis ? p1.y : p1.x;
        double den = a0 - 2 * ac + a1;
        if (den == 0) continue;
        double t = (a0 - ac) / den;
        if (t > 0 && t < 1) b.add(lerp(lerp(p0, c, t), lerp(c, p1, t), t));
    }
}

Pt cubic_at(Pt p0, Pt c1, Pt c2, Pt p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y};
}

// Cubic counterpart of add_quad_extremes: the derivative is a quadratic in t, so there can be two
// turning points per axis. A negative discriminant means the curve does not turn on that axis.
void add_cubic_extremes(Box& b, Pt p0, Pt c1, Pt c2, Pt p3) {
    for (int axis = 0; axis < 2; ++axis) {
        double a0 = axis ? p0.y : p0.x, a1 = axis ? c1.y : c1.x, a2 = axis ? c2.y : c2.x, a3 = axis ? p3.y : p3.x;
        // Derivative / 3: qa t^2 + qb t + qc.
        double qa = -a0 + 3 * a1 - 3 * a2 + a3, qb = 2 * (a0 - 2 * a1 + a2), qc = a1 - a0;
        double roots[2];
        int n = 0;
        // With qa near zero the quadratic formula would divide by almost nothing, so the linear
        // equation is solved instead. Values 0, 10, 10, 0 give qa = 0, qb = -20, qc = 10, hence t
        // = 0.5 and an extreme of 7.5.
        if (std::fabs(qa) < 1e-12) {
            if (qb != 0) roots[n++] = -qc / qb;
        } else {
            double disc = qb * qb - 4 * qa * qc;
            if (disc >= 0) {
                double s = std::sqrt(disc);
                roots[n++] = (-qb + s) / (2 * qa);
                roots[n++] = (-qb - s) / (2 * qa);
            }
        }
        for (int i = 0; i < n; ++i)
            if (roots[i] > 0 && roots[i] < 1) b.add(cubic_at(p0, c1, c2, p3, roots[i]));
    }
}

int32_t to_fixed(double v) {
    double f = std::round(v * 65536.0);
    // Saturates before the cast, because converting an out-of-range double to an integer is
    // undefined. 1.5 becomes 98304, while 40000 is held at 2147483647.
    return static_cast<int32_t>(std::clamp(f, -2147483648.0, 2147483647.0));
}

// Collects native records, counting bytes even where the buffer is too small.
class NativeWriter {
public:
    NativeWriter(uint8_t* out, size_t cap) : out_(out), cap_(cap) {}
    size_t pos() const { return pos_; }
    void u16_at(size_t at, uint16_t v) { put(at, &v, 2); }
    void u32_at(size_t at, uint32_t v) { put(at, &v, 4); }
    void point_at(size_t at, Pt p) {
        int32_t xy[2] = {to_fixed(p.x), to_fixed(p.y)};
        put(at, xy, 8);
    }
    // Advances the position whether or not the bytes fit, which is how a null or short buffer
    // still yields the full size. Fields are filled in afterwards through the offset returned.
    size_t reserve(size_t n) {
        size_t at = pos_;
        pos_ += n;
        return at;
    }

private:
    void put(size_t at, const void* v, size_t n) {
        // A field that would cross the end of the buffer is dropped whole, not cut.
        if (out_ && at + n <= cap_) std::memcpy(out_ + at, v, n);
    }
    uint8_t* out_;
    size_t cap_;
    size_t pos_ = 0;
};

}  // namespace

void Box::add(Pt p) {
    // The first point replaces the zero defaults; otherwise the origin would be part of the bounds
    // of shapes far from it.
    if (empty) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        empty = false;
        return;
    }
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
}

// Walks each contour's tagged points and makes the implied on-curve points explicit. A contour
// with fewer than two points or a malformed run of control points is left out and the rest are
// kept, but a bad contour table ends the loop with what was read so far.
Outline Outline::from_ft(const FT_Outline& ft, double scale) {
    Outline o;
    int first = 0;
    for (int c = 0; c < ft.n_contours; ++c) {
        int last = ft.contours[c];
        if (last < first || last >= ft.n_points) break;  // damaged contour table
        int n = last - first + 1;
        auto pt = [&](int i) { return Pt{ft.points[i].x * scale, ft.points[i].y * scale}; };
        auto tag = [&](int i) { return FT_CURVE_TAG(ft.tags[i]); };
        if (n >= 2) {
            Contour k;
            bool implied = false;
            int begin, end;  // points walked after the start, inclusive
            if (tag(first) == FT_CURVE_TAG_ON) {
                k.start = pt(first), begin = first + 1, end = last;
            } else if (tag(last) == FT_CURVE_TAG_ON) {
                k.start = pt(last), begin = first, end = last - 1;
            } else if (tag(first) == FT_CURVE_TAG_CONIC && tag(last) == FT_CURVE_TAG_CONIC) {
                // With both ends off the curve, the contour starts at the midpoint of its last and
                // first points, and the first quadratic is marked as starting on an implied point.
                k.start = mid(pt(last), pt(first)), begin = first, end = last, implied = true;
            } else {
                first = last + 1;
                continue;
            }
            // The walk ends on the start point as an on-curve point.
            std::vector<std::pair<Pt, int>> seq;
            for (int i = begin; i <= end; ++i) seq.emplace_back(pt(i), tag(i));
            // This on-curve entry also acts as a sentinel: the conic loop below reads seq[i]
            // without a bounds check and stops here at the latest.
            seq.emplace_back(k.start, FT_CURVE_TAG_ON);
            bool bad = false;
            size_t i = 0;
            while (i < seq.size() && !bad) {
                auto [p, t] = seq[i];
                if (t == FT_CURVE_TAG_ON) {
                    Segment s;
                    s.end = p;
                    k.segs.push_back(s);
                    implied = false;
                    ++i;
                } else if (t == FT_CURVE_TAG_CONIC) {
                    Pt ctl = p;
                    ++i;
                    for (;;) {
                        auto [q, tq] = seq[i];
                        Segment s;
                        s.kind = SegKind::Quad;
                        s.c1 = ctl;
                        s.implied_start = implied;
                        if (tq == FT_CURVE_TAG_ON) {
                            s.end = q;
                            k.segs.push_back(s);
                            implied = false;
                            ++i;
                            break;
                        }
                        if (tq != FT_CURVE_TAG_CONIC) {
                            bad = true;
                            break;
                        }
                        // Two conic control points in a row imply an on-curve point halfway
                        // between them: controls (0,10) and (10,10) end this quadratic at (5,10),
                        // where the next one starts.
                        s.end = mid(ctl, q);
                        k.segs.push_back(s);
                        implied = true;
                        ctl = q;
                        ++i;
                    }
                } else {
                    // A cubic needs exactly two control points followed by an on-curve point;
                    // anything else discards the contour.
                    if (i + 2 >= seq.size() || seq[i + 1].second != FT_CURVE_TAG_CUBIC ||
                        seq[i + 2].second != FT_CURVE_TAG_ON) {
                        bad = true;
                        break;
                    }
                    Segment s;
                    s.kind = SegKind::Cubic;
                    s.c1 = p;
                    s.c2 = seq[i + 1].first;
                    s.end = seq[i + 2].first;
                    k.segs.push_back(s);
                    implied = false;
                    i += 3;
                }
            }
            // A closing line of no length adds nothing.
            if (!k.segs.empty() && k.segs.back().kind == SegKind::Line) {
                Pt before = k.segs.size() > 1 ? k.segs[k.segs.size() - 2].end : k.start;
                // This happens when the contour already ended on its start point. A contour
                // consisting of that one line becomes empty and is dropped below.
                if (before.x == k.start.x && before.y == k.start.y) k.segs.pop_back();
            }
            if (!bad && !k.segs.empty()) o.contours.push_back(std::move(k));
        }
        first = last + 1;
    }
    return o;
}

// Affine maps keep midpoints as midpoints, so the implied_start marks stay valid.
void Outline::transform(const Affine& m) {
    for (Contour& k : contours) {
        k.start = m.apply(k.start);
        for (Segment& s : k.segs) {
            s.c1 = m.apply(s.c1);
            s.c2 = m.apply(s.c2);
            s.end = m.apply(s.end);
        }
    }
}

// `other` must be a different outline, since a vector cannot insert a range of its own elements.
void Outline::append(const Outline& other) {
    contours.insert(contours.end(), other.contours.begin(), other.contours.end());
}

// The order of the corners sets the winding direction, which matters where the figure overlaps
// others under the non-zero rule. The line back to `a` is stored explicitly to keep the contour
// closed.
void Outline::add_rect(Pt a, Pt b, Pt c, Pt d) {
    Contour k;
    k.start = a;
    for (Pt p : {b, c, d, a}) {
        Segment s;
        s.end = p;
        k.segs.push_back(s);
    }
    contours.push_back(std::move(k));
}

// An outline without contours gives a box with `empty` still set.
Box Outline::bounds() const {
    Box b;
    for (const Contour& k : contours) {
        Pt cur = k.start;
        b.add(cur);
        for (const Segment& s : k.segs) {
            b.add(s.end);
            if (s.kind == SegKind::Quad) add_quad_extremes(b, cur, s.c1, s.end);
            if (s.kind == SegKind::Cubic) add_cubic_extremes(b, cur, s.c1, s.c2, s.end);
            cur = s.end;
        }
    }
    return b;
}

// Sizes and counts are known only after the points are written, so their slots are reserved first
// and patched later. A rectangle from add_rect takes 16 bytes of header, 4 of record header and
// four 8-byte points, 52 in all.
size_t Outline::to_native(uint8_t* out, size_t cap) const {
    constexpr uint16_t kLine = 1, kQSpline = 2;  // TT_PRIM_LINE, TT_PRIM_QSPLINE
    NativeWriter w(out, cap);
    for (const Contour& k : contours) {
        size_t header = w.reserve(16);
        w.u32_at(header + 4, 24);  // TT_POLYGON_TYPE
        w.point_at(header + 8, k.start);

        size_t rec = 0;       // offset of the open record
        uint16_t rec_type = 0;  // 0: none open
        uint16_t count = 0;
        // Closes the open record by storing its point count, then starts a new one. The last
        // record has no successor, so its count is stored after the segment loop.
        auto open = [&](uint16_t type) {
            if (rec_type) w.u16_at(rec + 2, count);
            rec = w.reserve(4);
            rec_type = type;
            count = 0;
            w.u16_at(rec, type);
        };
        auto add = [&](Pt p) {
            w.point_at(w.reserve(8), p);
            ++count;
        };

        Pt cur = k.start;
        std::vector<Segment> quads;
        for (const Segment& s : k.segs) {
            if (s.kind == SegKind::Line) {
                if (rec_type != kLine) open(kLine);
                add(s.end);
            } else if (s.kind == SegKind::Quad) {
                // Joins quadratics into one spline, as TrueType leaves implied points out.
                // Controls (0,10) then (10,10) first write (0,10), (5,10); the second quadratic
                // overwrites (5,10) with (10,10) and adds its end, leaving three points.
                if (rec_type == kQSpline && s.implied_start && count >= 2) {
                    // The last point written was the implied on-curve point: replace it.
                    w.point_at(w.pos() - 8, s.c1);
                    add(s.end);
                } else {
                    open(kQSpline);
                    add(s.c1);
                    add(s.end);
                }
            } else {
                quads.clear();
                cubic_to_quads(cur, s.c1, s.c2, s.end, 0, quads);
                for (const Segment& q : quads) {
                    // Each quadratic from a split cubic gets its own record, so its end point is
                    // written out explicitly.
                    open(kQSpline);
                    add(q.c1);
                    add(q.end);
                }
            }
            cur = s.end;
        }
        if (rec_type) w.u16_at(rec + 2, count);
        w.u32_at(header, static_cast<uint32_t>(w.pos() - header));
    }
    return w.pos();
}

bool Outline::rasterize(FT_Library lib, int ox, int oy, int w, int h, int pitch, uint8_t* bits) const {
    if (w <= 0 || h <= 0) return true;
    std::vector<FT_Vector> pts;
    std::vector<char> tags;
    std::vector<short> ends;
    auto put = [&](Pt p, char tag) {
        // Converts to FreeType's 26.6 units relative to the bitmap's bottom-left corner, turning y
        // upwards. With oy = 0 and h = 10, y = 0 becomes 640, the top edge.
        pts.push_back({static_cast<FT_Pos>(std::lround((p.x - ox) * 64)),
                       static_cast<FT_Pos>(std::lround((oy + h - p.y) * 64))});
        tags.push_back(tag);
    };
    for (const Contour& k : contours) {
        put(k.start, FT_CURVE_TAG_ON);
        for (size_t i = 0; i < k.segs.size(); ++i) {
            const Segment& s = k.segs[i];
            if (s.kind == SegKind::Quad) put(s.c1, FT_CURVE_TAG_CONIC);
            if (s.kind == SegKind::Cubic) {
                put(s.c1, FT_CURVE_TAG_CUBIC);
                put(s.c2, FT_CURVE_TAG_CUBIC);
            }
            // FreeType closes each contour itself; the final return to the start is implied.
            if (i + 1 < k.segs.size()) put(s.end, FT_CURVE_TAG_ON);
        }
        // FreeType's point counts and contour ends are held in shorts here, so the total must stay
        // below 32768 before the cast.
        if (pts.size() > 32000) return false;
        ends.push_back(static_cast<short>(pts.size() - 1));
    }
    if (pts.empty()) return true;
    // The scan converter's arithmetic holds coordinates well inside +-2^24 pixels only.
    for (const FT_Vector& v : pts)
        if (v.x < -(FT_Pos{1} << 30) || v.x > (FT_Pos{1} << 30) || v.y < -(FT_Pos{1} << 30) || v.y > (FT_Pos{1} << 30))
            return false;

    FT_Outline o{};
    o.n_points = static_cast<short>(pts.size());
    o.n_contours = static_cast<short>(ends.size());
    o.points = pts.data();
    o.tags = tags.data();
    o.contours = ends.data();
    // Without the even-odd flag FreeType fills by non-zero winding.
    o.flags = FT_OUTLINE_HIGH_PRECISION;

    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(h);
    bm.width = static_cast<unsigned>(w);
    bm.pitch = pitch;
    // Drawing goes straight into the caller's buffer, and FreeType ORs the image in, so bits
    // already set remain set.
    bm.buffer = bits;
    bm.pixel_mode = FT_PIXEL_MODE_MONO;
    bm.num_grays = 2;
    return FT_Outline_Get_Bitmap(lib, &o, &bm) == 0;
}

}  // namespace vxwin::font
