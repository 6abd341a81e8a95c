// Glyph outlines of lines and cubic Bezier segments as TrueType glyph entries of lines and
// quadratic segments, and the font-wide values they add up to.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "cnvint.h"

namespace cnv {

namespace {

// Turns one glyph's moves, lines and cubic curves into the bytes of a TrueType glyf entry.
// Elements are grouped into contours, and curves are split at extrema and inflections. Each
// remaining cubic is replaced by up to a few quadratic control points, and the points are packed
// as flags and coordinate deltas. cnv_writeglyf drives these steps in that order and folds the
// glyph's bounds and counts into a caller-owned Accum. That Accum must have gone through
// cnv_resetaccum before the first glyph, because its minima and maxima start from sentinels.
struct Pt {
    int32_t x, y;
    bool operator==(const Pt&) const = default;
};

// A segment stores only its end; its start is the end of the segment before it in the Contour. The
// front entry is therefore always a kind 0 start point, and code that reads c[i - 1] must begin at
// index 1.
struct Seg {
    int kind;  // 0 line (also a contour's start point), 1 cubic curve
    Pt end;
    Pt c1{}, c2{};
};
using Contour = std::vector<Seg>;

int32_t cnv_round(double v) { return static_cast<int32_t>(std::round(v)); }

// A 64-bit product divided with rounding to nearest, halves away from zero.
int32_t muldiv(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    // Half the divisor is added with the sign of the product because integer division truncates
    // toward zero: -2 * 3 / 4 becomes (-6 - 2) / 4 = -2. The divisor must be positive.
    return static_cast<int32_t>((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

// ---- 1. contours ----

std::vector<Contour> cnv_buildcontours(const CNV_GLYPH& g, Accum& a)
{
    // Done before the early return so that a glyph without an outline, such as a blank, still
    // counts toward the widest advance.
    a.maxadvance = std::max(a.maxadvance, g.advance);
    std::vector<Contour> cs;
    if (g.elems.size() < 2)
        return cs;
    int last = -1;
    for (const CNV_ELEM& e : g.elems) {
        const Pt p{e.x, e.y};
        if (e.kind == 0) {
            // Of several moves in a row only the last counts: it overwrites the start point
            // instead of leaving a contour with nothing in it.
            if (last == 0 && !cs.empty())
                cs.back().front().end = p;
            else
                cs.push_back(Contour{Seg{0, p}});
        } else if (!cs.empty()) {  // a segment before any move has no start and is left out
            if (e.kind == 1)
                cs.back().push_back(Seg{0, p});
            else
                cs.back().push_back(Seg{1, p, {e.x1, e.y1}, {e.x2, e.y2}});
        }
        last = e.kind;
    }
    return cs;
}

// ---- 2.-5. splitting curves at extrema and inflections ----

double cnv_extremum(double p0, double p1, double p2, double p3)
{
    const double A = 3 * p1 - p0 - 3 * p2 + p3, B = p0 - 2 * p1 + p2, C = p1 - p0;
    if (A == 0)
        return B == 0 ? 0 : -C / (2 * B);
    const double D = B * B - A * C;
    if (D < 0)
        return 0;
    const double t1 = (-B + std::sqrt(D)) / A;
    if (t1 >= 0.0001 && t1 <= 0.9999)
        return t1;
    return (-B - std::sqrt(D)) / A;
}

// Same contract as cnv_extremum: 0 stands for no usable root, and the second root may lie outside
// 0..1, so callers check the result.
double cnv_quadroot(double a, double b, double c)
{
    if (a == 0)
        return b == 0 ? 0 : -c / b;
    const double d = b * b - 4 * a * c;
    if (d < 0)
        return 0;
    const double t1 = (-b + std::sqrt(d)) / (2 * a);
    if (t1 > 0.001 && t1 < 0.999)
        return t1;
    return (-b - std::sqrt(d)) / (2 * a);
}

// Splits segment i of c at t; false when the split point is an end point (the segment then keeps
// the control point moved onto that end).
bool cnv_splitcubic(Contour& c, size_t i, double t)
{
    const Pt P0 = c[i - 1].end;
    Seg& s = c[i];
    const Pt P1 = s.c1, P2 = s.c2, P3 = s.end;
    auto poly = [&](auto get) {
        const double p0 = get(P0), p1 = get(P1), p2 = get(P2), p3 = get(P3);
        const double a = 3 * p1 + p3 - p0 - 3 * p2, b = p0 + p2 - 2 * p1, cc = p1 - p0;
        const double B = t * t * t * a + 3 * t * t * b + 3 * t * cc + p0;
        // A third of the derivative at t. Scaled by t and by 1 - t it gives the handles on both
        // sides of the split point, so the two halves share a tangent there.
        const double E = t * t * a + 2 * t * b + cc;
        return std::pair{B, E};
    };
    const auto [bx, ex] = poly([](const Pt& p) { return double(p.x); });
    const auto [by, ey] = poly([](const Pt& p) { return double(p.y); });
    const Pt B{cnv_round(bx), cnv_round(by)};
    // After rounding to whole units the split point can coincide with an end; splitting there
    // would create an empty half and the caller would make no progress.
    if (B == P0) {
        s.c1 = P0;
        return false;
    }
    if (B == P3) {
        s.c2 = P3;
        return false;
    }
    Seg first{1, B};
    first.c1 = {P0.x + cnv_round(t * (P1.x - P0.x)), P0.y + cnv_round(t * (P1.y - P0.y))};
    first.c2 = {B.x - cnv_round(t * ex), B.y - cnv_round(t * ey)};
    s.c1 = {B.x + cnv_round((1 - t) * ex), B.y + cnv_round((1 - t) * ey)};
    s.c2 = {P3.x + cnv_round((1 - t) * (P2.x - P3.x)), P3.y + cnv_round((1 - t) * (P2.y - P3.y))};
    // The first half goes in at i, which moves the shortened original to i + 1. The insertion may
    // reallocate the vector, so s must not be used after it.
    c.insert(c.begin() + std::ptrdiff_t(i), first);
    return true;
}

int32_t& on_axis(Pt& p, int axis) { return axis == 0 ? p.x : p.y; }

// After a split at an extremum of one axis: pulls nearly equal values of that axis together, then
// drops a half that stays flat on it. Answers whether the first half remains.
bool cnv_snapsplit(Contour& c, size_t i, int axis)
{
    const int32_t v0 = on_axis(c[i - 1].end, axis);
    Seg& H = c[i];
    Seg& N = c[i + 1];
    // Only the split point and the control points are moved. The values v0 and ne belong to points
    // shared with neighbouring segments and stay as they are.
    int32_t &he = on_axis(H.end, axis), &h1 = on_axis(H.c1, axis), &h2 = on_axis(H.c2, axis);
    int32_t &ne = on_axis(N.end, axis), &n1 = on_axis(N.c1, axis), &n2 = on_axis(N.c2, axis);
    // The far end is tested last and wins: with v0 = 100, he = 102 and ne = 104, he becomes 100
    // and then 104. Control points are snapped afterwards, so they follow the settled ends.
    if (std::abs(v0 - he) < 5)
        he = v0;
    if (std::abs(he - ne) < 5)
        he = ne;
    if (std::abs(v0 - h1) <= 10)
        h1 = v0;
    if (std::abs(he - h2) <= 10)
        h2 = he;
    if (std::abs(he - n1) <= 10)
        n1 = he;
    if (std::abs(ne - n2) <= 10)
        n2 = ne;
    if (v0 == h1 && h1 == h2 && h2 == he) {
        c.erase(c.begin() + std::ptrdiff_t(i));
        return false;
    }
    if (he == n1 && n1 == n2 && n2 == ne) {
        // The first half takes over the far end before the flat half is erased, so the contour
        // stays connected to the next segment.
        H.end = N.end;
        c.erase(c.begin() + std::ptrdiff_t(i + 1));
    }
    return true;
}

// Works through the contour in place. After a successful split at an extremum the index stays put,
// so the new first half is examined again; it advances once a segment has no extremum inside or
// cannot be split.
void cnv_splitcurves(Contour& c)
{
    size_t i = 1;
    // Each split at an extremum leaves a half whose own extremum sits at an end; the bound only
    // guards against values that never settle.
    int budget = 64;
    while (i < c.size()) {
        if (c[i].kind != 1) {
            ++i, budget = 64;
            continue;
        }
        const Pt P0 = c[i - 1].end;
        // A copy, since splitting changes the vector the segment lives in.
        const Seg s = c[i];
        bool handled = false;
        for (int axis = 0; axis < 2 && !handled; ++axis) {
            const auto get = [axis](const Pt& p) { return double(axis == 0 ? p.x : p.y); };
            const double t = cnv_extremum(get(P0), get(s.c1), get(s.c2), get(s.end));
            // Written as a negated condition so that a NaN is rejected along with roots at or
            // beyond the ends.
            if (!(t > 0.00001 && t < 1))
                continue;
            handled = true;
            if (budget-- > 0 && cnv_splitcubic(c, i, t)) {
                cnv_snapsplit(c, i, axis);
                // Examine the first half (or what took its place) again.
            } else {
                ++i, budget = 64;
            }
        }
        if (handled)
            continue;
        // No extremum inside: split once at an inflection point.
        const double ax = 3.0 * s.c1.x + s.end.x - P0.x - 3.0 * s.c2.x, bx = P0.x + s.c2.x - 2.0 * s.c1.x,
                     cx = double(s.c1.x) - P0.x;
        const double ay = 3.0 * s.c1.y + s.end.y - P0.y - 3.0 * s.c2.y, by = P0.y + s.c2.y - 2.0 * s.c1.y,
                     cy = double(s.c1.y) - P0.y;
        // Coefficients of the cross product of first and second derivative, up to a common factor;
        // it is zero where the curve changes its bending direction.
        const double A = ax * by - ay * bx, B = ax * cy - ay * cx, C = bx * cy - cx * by;
        double t = cnv_quadroot(A, B, C);
        if (!(t > 0 && t < 1))
            t = cnv_quadroot(-A, -B, -C);
        // On success both halves are stepped over, one here and one below, so a curve gets at most
        // one inflection split.
        if (t > 0.01 && t < 0.99 && cnv_splitcubic(c, i, t))
            ++i;
        ++i, budget = 64;
    }
}

// ---- 7.-8. cubic to quadratic ----

struct GenPt {
    int32_t x, y;
    bool on;
};

// Finds where the line through P0 and P1 meets the line through P2 and P3. A vertical second line
// is swapped to the front so that one branch handles verticals. Returns false, leaving q unset,
// when both are vertical or the slopes agree to about a thousandth.
bool cnv_intersect(Pt P0, Pt P1, Pt P2, Pt P3, Pt& q)
{
    if (P3.x == P2.x) {
        std::swap(P0, P2);
        std::swap(P1, P3);
    }
    const double dxA = double(P1.x) - P0.x, dxB = double(P3.x) - P2.x;
    if (std::fabs(dxA) < 0.000001) {
        if (std::fabs(dxB) <= 0.000001)
            return false;
        q = {P0.x, cnv_round((double(P0.x) - P2.x) * (double(P3.y) - P2.y) / dxB + P2.y)};
        return true;
    }
    const double sA = (double(P1.y) - P0.y) / dxA, sB = (double(P3.y) - P2.y) / dxB;
    if (cnv_round(1000 * sA) == cnv_round(1000 * sB))
        return false;
    const double x = (P0.x * sA + (double(P2.y) - P0.y) - P2.x * sB) / (sA - sB);
    q = {cnv_round(x), cnv_round((x - P0.x) * sA + P0.y)};
    return true;
}

bool between(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

Pt mid(Pt a, Pt b) { return {a.x + (b.x - a.x + 1) / 2, a.y + (b.y - a.y + 1) / 2}; }

// Appends the points strictly between P0 and P3; the caller writes the ends. Appending nothing
// turns the curve into a straight line, which happens when both handles are empty or the end
// tangents do not meet within the box of P0 and P3. On return, depth tells the caller how far this
// part was subdivided.
void cnv_cubic2quad(std::vector<GenPt>& gen, Pt P0, Pt P1, Pt P2, Pt P3, int& depth)
{
    if (gen.size() >= 16)
        return;
    if (P1 == P0 && P2 == P3)
        return;
    Pt q;
    if (P1 == P0)
        q = P2;
    else if (P2 == P3)
        q = P1;
    else if (!cnv_intersect(P0, P1, P2, P3, q) || !between(q.x, P0.x, P3.x) || !between(q.y, P0.y, P3.y))
        return;
    if (depth >= 2) {
        gen.push_back({q.x, q.y, false});
        return;
    }
    // Compares the cubic's derivative at its middle with the chord, which a quadratic's derivative
    // there equals exactly. For x values 0, 40, 160, 200 this is 240 - 200 = 40, enough on its own
    // to exceed the limit of 32 below.
    const int32_t ex = muldiv(int64_t{P3.x} + P2.x - P0.x - P1.x, 3, 4) - (P3.x - P0.x);
    const int32_t ey = muldiv(int64_t{P3.y} + P2.y - P0.y - P1.y, 3, 4) - (P3.y - P0.y);
    if (std::abs(ex) + std::abs(ey) < 32 || std::abs(P0.x - P3.x) < 20 || std::abs(P0.y - P3.y) < 20) {
        gen.push_back({q.x, q.y, false});
        return;
    }
    // The curve's point at t = 0.5; dx and dy are the handle lengths there for the two halves.
    const Pt M{(P0.x + 3 * P1.x + 3 * P2.x + P3.x + 4) / 8, (P0.y + 3 * P1.y + 3 * P2.y + P3.y + 4) / 8};
    const double dx = (double(P3.x) + P2.x - P0.x - P1.x) / 8, dy = (double(P3.y) + P2.y - P0.y - P1.y) / 8;
    ++depth;
    int depth2 = depth;
    cnv_cubic2quad(gen, P0, mid(P0, P1), {cnv_round(M.x - dx), cnv_round(M.y - dy)}, M, depth);
    const size_t at = gen.size();
    cnv_cubic2quad(gen, M, {cnv_round(M.x + dx), cnv_round(M.y + dy)}, mid(P2, P3), P3, depth2);
    // TrueType implies an on-curve point midway between two consecutive off-curve points, so M is
    // left out when both halves reached the same depth. It is written explicitly when only one
    // half was divided again. The second half has its own depth counter to make this comparison
    // possible.
    if (depth != depth2)
        gen.insert(gen.begin() + std::ptrdiff_t(at), GenPt{M.x, M.y, true});
}

// ---- 9. point streams ----

class Points {
public:
    explicit Points(int32_t shift) : shift_(shift) {}

    // False when the point leaves what a TrueType glyph (and the widened font box) can hold.
    bool add(int32_t x, int32_t y, bool on)
    {
        x += shift_;
        // The limits lie 100 units inside the 16-bit range at both ends.
        if (x < -32668 || x > 32667 || y < -32668 || y > 32667)
            return false;
        // Coordinates are stored as differences from the previous point, the first one from the
        // origin. The count must rise only after this call, because axis treats the first point
        // differently.
        cnv_addpoint(x - px_, y - py_, on);
        px_ = x, py_ = y;
        // Off-curve points are ignored for the bounds; the splitting at extrema beforehand is what
        // brings a curve's extremes onto on-curve points.
        if (on) {
            xmin = std::min(xmin, x), xmax = std::max(xmax, x);
            ymin = std::min(ymin, y), ymax = std::max(ymax, y);
        }
        ++count;
        return true;
    }

    void cnv_addpoint(int32_t dx, int32_t dy, bool on)
    {
        uint8_t f = on ? 0x01 : 0;
        f |= axis(dx, xs_, 0x02, 0x10);
        f |= axis(dy, ys_, 0x04, 0x20);
        if (!flags.empty() && f == lastflag_) {
            if (!run_) {
                // A run is the flag with its repeat bit set, followed by a count of further
                // copies: three points with flag 0x37 become 0x3F, 2. The comparison uses
                // lastflag_, which never holds the repeat bit. After 255 copies a fresh flag
                // starts a new run.
                flags[lastat_] |= 0x08;
                flags.push_back(1);
                run_ = true;
            } else if (flags.back() < 255) {
                ++flags.back();
            } else {
                flags.push_back(f);
                lastat_ = flags.size() - 1;
                run_ = false;
            }
        } else {
            flags.push_back(f);
            lastat_ = flags.size() - 1;
            lastflag_ = f;
            run_ = false;
        }
    }

    std::vector<uint8_t> flags, xs_, ys_;
    int32_t count = 0;
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;

private:
    // Writes one delta in its shortest form and returns its flag bits. A zero after the first
    // point takes no byte, -5 is the byte 5 without the sign bit, and -300 takes two bytes, 0xFE
    // 0xD4, with no bits set.
    uint8_t axis(int32_t d, std::vector<uint8_t>& out, uint8_t shortbit, uint8_t samebit)
    {
        if (d == 0 && count > 0)
            return samebit;
        if (d < -255 || d > 255) {
            out.push_back(uint8_t(d >> 8));
            out.push_back(uint8_t(d));
            return 0;
        }
        out.push_back(uint8_t(std::abs(d)));
        return d >= 0 ? shortbit | samebit : shortbit;
    }

    int32_t shift_;
    int32_t px_ = 0, py_ = 0;
    uint8_t lastflag_ = 0;
    size_t lastat_ = 0;
    bool run_ = false;
};

void put16(std::vector<uint8_t>& b, int32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

}  // namespace

void cnv_resetaccum(Accum& a)
{
    // The ids of the two measured glyphs are kept across the reset; everything else starts over.
    const uint32_t x = a.xname, p = a.pname;
    a = Accum{};
    a.xname = x, a.pname = p;
    a.xmin = a.ymin = a.minlsb = a.minrsb = INT32_MAX;
    a.xmax = a.ymax = a.maxextent = INT32_MIN;
}

int32_t cnv_writeglyf(const CNV_GLYPH& g, Accum& a, GlyphOut& out)
{
    out = GlyphOut{};
    std::vector<Contour> cs = cnv_buildcontours(g, a);
    for (Contour& c : cs)
        cnv_splitcurves(c);

    Points pts(g.shift);
    std::vector<int32_t> ends;
    std::vector<GenPt> gen;
    for (const Contour& c : cs) {
        const int32_t before = pts.count;
        for (size_t k = 0; k < c.size(); ++k) {
            const Seg& s = c[k];
            const bool last = k + 1 == c.size();
            if (s.kind == 1) {
                gen.clear();
                int depth = 0;
                cnv_cubic2quad(gen, c[k - 1].end, s.c1, s.c2, s.end, depth);
                for (const GenPt& p : gen)
                    if (!pts.add(p.x, p.y, p.on))
                        return CNV_EFORMAT;
            }
            // The last segment's end is not written, because TrueType closes a contour back to its
            // first point. A move to (0,0) with lines to (100,0), (100,100) and (0,0) gives three
            // points.
            if (!last && !pts.add(s.end.x, s.end.y, true))
                return CNV_EFORMAT;
        }
        // A contour that adds no point (a lone start point) has no place in the glyph.
        if (pts.count > before)
            ends.push_back(pts.count - 1);
        // Indexes of contour end points are stored in 16 bits and run across the whole glyph, so
        // the total is checked, not each contour.
        if (pts.count > 65535)
            return CNV_EFORMAT;
    }
    // Set before the empty check, so a glyph without contours still gets its width, with no bytes
    // and status 0.
    out.advance = static_cast<int16_t>(g.advance);
    if (ends.empty())
        return 0;

    std::vector<uint8_t>& b = out.bytes;
    put16(b, int32_t(ends.size()));
    put16(b, pts.xmin), put16(b, pts.ymin), put16(b, pts.xmax), put16(b, pts.ymax);
    for (int32_t e : ends)
        put16(b, e);
    // Instruction length: the glyph carries no instructions. The flags, all x deltas and all y
    // deltas must follow in this order.
    put16(b, 0);
    b.insert(b.end(), pts.flags.begin(), pts.flags.end());
    b.insert(b.end(), pts.xs_.begin(), pts.xs_.end());
    b.insert(b.end(), pts.ys_.begin(), pts.ys_.end());
    // Pads with zeros to a multiple of four, for example 29 bytes to 32.
    b.resize((b.size() + 3) & ~size_t{3}, 0);
    out.lsb = static_cast<int16_t>(pts.xmin);

    a.any = true;
    a.xmin = std::min(a.xmin, pts.xmin), a.ymin = std::min(a.ymin, pts.ymin);
    a.xmax = std::max(a.xmax, pts.xmax), a.ymax = std::max(a.ymax, pts.ymax);
    a.maxpoints = std::max(a.maxpoints, pts.count);
    a.maxcontours = std::max(a.maxcontours, int32_t(ends.size()));
    a.minlsb = std::min(a.minlsb, pts.xmin);
    // With xmax 450 and advance 500 the right bearing is 50. The extent is xmax itself, since the
    // left bearing equals xmin.
    a.minrsb = std::min(a.minrsb, g.advance - pts.xmax);
    a.maxextent = std::max(a.maxextent, pts.xmax);
    // The test for a nonzero id keeps a glyph without a name from matching while xname is still 0.
    if (g.nameid && g.nameid == a.xname)
        a.xymax = pts.ymax;
    if (g.nameid && g.nameid == a.pname)
        a.pymin = pts.ymin;
    return 0;
}

}  // namespace cnv
