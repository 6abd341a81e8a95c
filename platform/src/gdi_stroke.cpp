// Pens: cosmetic one-pixel lines drawn by the diamond rule with their styles, and geometric pens
// turned into outlines (caps, joins, mitre limit, dashes) that are filled.

#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

namespace vxwin::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Cosmetic line style: lengths in pixels, on first; empty is solid.
struct Style {
    std::vector<int> dashes;
    int total = 0;
    int pos = 0;

    bool on() const {
        if (dashes.empty()) return true;
        int p = pos % total;
        for (size_t k = 0; k < dashes.size(); ++k) {
            if (p < dashes[k]) return (k & 1) == 0;
            p -= dashes[k];
        }
        return true;
    }
};

Style cosmetic_style(const PenObj& pen) {
    Style s;
    switch (pen.pen_style()) {
    case PS_DASH: s.dashes = {18, 6}; break;
    case PS_DOT: s.dashes = {3, 3}; break;
    case PS_DASHDOT: s.dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: s.dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: s.dashes = {1, 1}; break;
    case PS_USERSTYLE:
        for (DWORD v : pen.user_style) s.dashes.push_back(static_cast<int>(std::min<DWORD>(v, 1u << 20)));
        if (s.dashes.size() & 1) {
            // An odd count repeats with on and off swapped, as a pattern of twice the length.
            const auto copy = s.dashes;
            s.dashes.insert(s.dashes.end(), copy.begin(), copy.end());
        }
        break;
    default: break;
    }
    for (int d : s.dashes) s.total += d;
    if (s.total == 0) s.dashes.clear();
    return s;
}

// One-pixel line from a to b (surface space), b excluded. Ties between two pixels go to the upper
// one for x-major lines and to the left one for y-major lines, whichever way the line runs.
void cosmetic_line(Dc& dc, POINT a, POINT b, const Paint& on, const Paint* off, Style& style) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    // Walk the major axis; the minor coordinate rounds half-way points down (up or left on screen).
    const bool xmajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t dmaj = xmajor ? dx : dy, dmin = xmajor ? dy : dx;
    const int64_t amaj = std::llabs(dmaj), maj0 = xmajor ? a.x : a.y, min0 = xmajor ? a.y : a.x;
    if (amaj == 0) return;
    const int64_t step = dmaj > 0 ? 1 : -1;
    // Steps outside the clip box along the major axis are skipped.
    const RECT box = dc.clip().box();
    const int64_t lo_edge = xmajor ? box.left : box.top, hi_edge = xmajor ? box.right : box.bottom;
    const int64_t lo = step > 0 ? lo_edge - maj0 : maj0 - (hi_edge - 1);
    const int64_t hi = step > 0 ? hi_edge - maj0 : maj0 - lo_edge + 1;
    const int64_t i0 = std::clamp<int64_t>(lo, 0, amaj), i1 = std::clamp<int64_t>(hi, 0, amaj);
    const int period = std::max(1, style.total);
    style.pos += static_cast<int>(i0 % period);
    for (int64_t i = i0; i < i1; ++i, ++style.pos) {
        const int64_t mj = maj0 + step * i, mn = min0 + ceil_div(2 * i * dmin - amaj, 2 * amaj);
        const int x = static_cast<int>(xmajor ? mj : mn), y = static_cast<int>(xmajor ? mn : mj);
        if (style.on()) paint_span(dc, y, x, x + 1, on);
        else if (off) paint_span(dc, y, x, x + 1, *off);
    }
    style.pos += static_cast<int>((amaj - i1) % period);
    if (style.total) style.pos %= style.total;
}

POINT round_pt(PointD p, POINT origin) {
    const POINT q = round_point(p);
    return {q.x + origin.x, q.y + origin.y};
}

// ---- geometric outlines, in pen space ----

struct V {
    double x, y;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
V operator*(V a, double k) { return {a.x * k, a.y * k}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double len(V a) { return std::sqrt(dot(a, a)); }
V unit(V a) {
    const double l = len(a);
    return l > 0 ? a * (1.0 / l) : V{1, 0};
}
V left_normal(V d) { return {-d.y, d.x}; }

struct Outliner {
    double hw;        // half width
    DWORD cap, join;  // PS_ENDCAP_*, PS_JOIN_*
    double miter_limit;
    double tol;  // flatness of round parts

    int arc_steps(double sweep) const {
        const double r = std::max(hw, 1e-9);
        const double step = 2 * std::acos(std::clamp(1 - tol / r, -1.0, 1.0));
        const int n = step > 0 ? static_cast<int>(std::ceil(std::abs(sweep) / step)) : 16;
        return std::clamp(n, 1, 256);
    }

    // Arc around c from direction a (unit) by sweep radians; the start point is not emitted.
    void arc(std::vector<V>& out, V c, V a, double sweep) const {
        const int n = arc_steps(sweep);
        const double a0 = std::atan2(a.y, a.x);
        for (int i = 1; i <= n; ++i) {
            const double t = a0 + sweep * i / n;
            out.push_back({c.x + hw * std::cos(t), c.y + hw * std::sin(t)});
        }
    }

    // Join at p between incoming direction d0 and outgoing d1 on the +normal side.
    void join_at(std::vector<V>& out, V p, V d0, V d1) const {
        const V n0 = left_normal(d0), n1 = left_normal(d1);
        const V a = p + n0 * hw, b = p + n1 * hw;
        const double cr = cross(d0, d1), dt = dot(d0, d1);
        out.push_back(a);
        if (std::abs(cr) < 1e-12 && dt > 0) return;  // straight on
        if (cr > 1e-12) {
            // The +normal side is the inner side: go through the vertex.
            out.push_back(p);
            out.push_back(b);
            return;
        }
        // Outer side.
        if (join == PS_JOIN_ROUND) {
            double sweep = std::atan2(cross(n0, n1), dot(n0, n1));
            if (std::abs(cr) < 1e-12) sweep = -kPi;  // a U-turn goes round the front
            arc(out, p, n0, sweep);
            return;
        }
        if (join == PS_JOIN_MITER) {
            const V m = n0 + n1;
            const double ml = len(m);
            if (ml > 1e-12) {
                const double cos_half = ml / 2;  // cosine of half the turning angle
                if (1.0 / cos_half <= miter_limit) {
                    out.push_back(p + unit(m) * (hw / cos_half));
                    out.push_back(b);
                    return;
                }
            }
        }
        out.push_back(b);  // bevel
    }

    // Cap at p for outward direction u, from p + n(u)*hw to p - n(u)*hw (start excluded).
    void cap_at(std::vector<V>& out, V p, V u) const {
        const V n = left_normal(u);
        if (cap == PS_ENDCAP_SQUARE) {
            out.push_back(p + n * hw + u * hw);
            out.push_back(p - n * hw + u * hw);
        } else if (cap == PS_ENDCAP_ROUND) {
            arc(out, p, n, -kPi);
            return;
        }
        out.push_back(p - n * hw);
    }

    // One side of an open polyline: start offset, joins, end offset.
    void side(std::vector<V>& out, const std::vector<V>& p) const {
        const size_t m = p.size();
        V d = unit(p[1] - p[0]);
        out.push_back(p[0] + left_normal(d) * hw);
        for (size_t i = 1; i + 1 < m; ++i) {
            const V d1 = unit(p[i + 1] - p[i]);
            join_at(out, p[i], d, d1);
            d = d1;
        }
        out.push_back(p[m - 1] + left_normal(d) * hw);
    }

    void open_outline(Polygons& polys, const std::vector<V>& p) const {
        std::vector<V> out;
        if (p.size() == 1) {
            // A dot: only round and square ends show.
            if (cap == PS_ENDCAP_FLAT) return;
            const V c = p[0];
            if (cap == PS_ENDCAP_ROUND) {
                out.push_back(c + V{hw, 0});
                arc(out, c, {1, 0}, 2 * kPi);
                out.pop_back();
            } else {
                out = {c + V{-hw, -hw}, c + V{hw, -hw}, c + V{hw, hw}, c + V{-hw, hw}};
            }
        } else {
            const std::vector<V> r(p.rbegin(), p.rend());
            side(out, p);
            cap_at(out, p.back(), unit(p.back() - p[p.size() - 2]));
            out.pop_back();  // the way back starts there
            side(out, r);
            cap_at(out, r.back(), unit(r.back() - r[r.size() - 2]));
            out.pop_back();  // the outline's first point
        }
        push(polys, out);
    }

    void closed_outline(Polygons& polys, const std::vector<V>& p) const {
        const size_t m = p.size();
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<V> q = p;
            if (pass) std::reverse(q.begin(), q.end());
            std::vector<V> out;
            for (size_t i = 0; i < m; ++i) {
                const V prev = q[(i + m - 1) % m], cur = q[i], nxt = q[(i + 1) % m];
                join_at(out, cur, unit(cur - prev), unit(nxt - cur));
            }
            push(polys, out);
        }
    }

    static void push(Polygons& polys, const std::vector<V>& out) {
        std::vector<PointD> poly;
        poly.reserve(out.size());
        for (const V& v : out) poly.push_back({v.x, v.y});
        if (poly.size() >= 3) polys.push_back(std::move(poly));
    }
};

constexpr size_t kMaxDashes = 1 << 18;

// Splits a polyline into the "on" pieces of a dash pattern (lengths in pen space, not all zero).
// A zero-length "on" entry leaves a one-point piece: a dot where the caps allow one.
void dash_pieces(const std::vector<V>& p, bool closed, const std::vector<double>& dashes,
                 std::vector<std::vector<V>>& pieces) {
    std::vector<V> pts = p;
    if (closed) pts.push_back(p.front());
    size_t k = 0;
    double left = dashes[0];
    std::vector<V> cur{pts[0]};
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const V b = pts[i + 1];
        V pos = pts[i];
        double seg = len(b - pos);
        const V dir = unit(b - pos);
        for (;;) {
            if (left > seg) {
                left -= seg;
                if ((k & 1) == 0) cur.push_back(b);
                break;
            }
            // The current entry ends inside this segment.
            pos = pos + dir * left;
            seg -= left;
            if ((k & 1) == 0) {
                cur.push_back(pos);
                pieces.push_back(cur);
                // Dashes far finer than the figure would only eat memory: the rest stays solid.
                if (pieces.size() >= kMaxDashes) {
                    cur.assign(1, pos);
                    for (size_t rest = i + 1; rest < pts.size(); ++rest) cur.push_back(pts[rest]);
                    pieces.push_back(cur);
                    return;
                }
            }
            cur.assign(1, pos);
            k = (k + 1) % dashes.size();
            left = dashes[k];
        }
    }
    if ((k & 1) == 0 && cur.size() >= 2) pieces.push_back(cur);
}

std::vector<double> geometric_dashes(const PenObj& pen, double width) {
    std::vector<double> d;
    if (!pen.extended) return d;
    switch (pen.pen_style()) {
    case PS_DASH: d = {3, 1}; break;
    case PS_DOT: d = {1, 1}; break;
    case PS_DASHDOT: d = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: d = {3, 1, 1, 1, 1, 1}; break;
    case PS_USERSTYLE:
        for (DWORD v : pen.user_style) d.push_back(double(v));
        if (d.size() & 1) {
            const auto copy = d;
            d.insert(d.end(), copy.begin(), copy.end());
        }
        return d;
    default: return d;
    }
    for (double& v : d) v *= width;
    return d;
}

// Device width of a pen: its logical width through the transform.
double device_width(const Dc& dc, const PenObj& pen) {
    return pen.width * std::sqrt(std::abs(dc.lp2dp.det()));
}

bool draws_geometric(const Dc& dc, const PenObj& pen) {
    if (pen.geometric()) return true;
    return pen.width > 1 && device_width(dc, pen) > 1.0;
}

Paint pen_paint(const Dc& dc, const PenObj& pen) {
    if (pen.brush_obj) return brush_paint(dc, pen.brush_obj.get(), dc.st.rop2);
    if (pen.brush.lbStyle == BS_NULL) {
        Paint p;
        p.none = true;
        return p;
    }
    return solid_paint(dc, pen.color, dc.st.rop2);
}

}  // namespace

Polygons widen_figures(const Dc& dc, const PenObj& pen, const std::vector<Path::Figure>& figs) {
    Polygons polys;
    if (!dc.lp2dp.invertible()) return polys;
    const double width = std::max(1, pen.width);
    Outliner o;
    o.hw = width / 2;
    o.cap = pen.extended ? (pen.style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
    o.join = pen.extended ? (pen.style & PS_JOIN_MASK) : PS_JOIN_ROUND;
    o.miter_limit = std::max(1.0f, dc.st.miter_limit);
    const double scale = std::sqrt(std::abs(dc.lp2dp.det()));
    o.tol = 0.2 / std::max(scale, 1e-9);
    const std::vector<double> dashes = geometric_dashes(pen, width);

    for (const Path::Figure& f : figs) {
        // Into pen space (logical), without repeated points.
        std::vector<V> p;
        for (const PointD& d : f.pts) {
            const PointD l = dc.dp2lp.apply(d);
            const V v{l.x, l.y};
            if (p.empty() || len(v - p.back()) > 1e-9) p.push_back(v);
        }
        bool closed = f.closed;
        if (closed && p.size() > 1 && len(p.front() - p.back()) <= 1e-9) p.pop_back();
        if (p.empty()) continue;
        if (p.size() < 3) closed = false;
        if (dashes.empty()) {
            if (closed) o.closed_outline(polys, p);
            else o.open_outline(polys, p);
            continue;
        }
        std::vector<std::vector<V>> pieces;
        dash_pieces(p, closed, dashes, pieces);
        for (auto& piece : pieces) {
            std::vector<V> q;
            for (const V& v : piece)
                if (q.empty() || len(v - q.back()) > 1e-9) q.push_back(v);
            if (!q.empty()) o.open_outline(polys, q);
        }
    }
    // Back to device space.
    for (auto& poly : polys)
        for (PointD& pt : poly) pt = dc.lp2dp.apply(pt);
    return polys;
}

void stroke_figures(Dc& dc, const std::vector<Path::Figure>& figs) {
    auto pen = std::dynamic_pointer_cast<PenObj>(dc.st.pen);
    if (!pen || pen->is_null() || !dc.surface) return;
    if (draws_geometric(dc, *pen)) {
        Polygons polys = widen_figures(dc, *pen, figs);
        for (auto& poly : polys)
            for (PointD& pt : poly) pt.x += dc.origin.x, pt.y += dc.origin.y;
        fill_polygons(dc, polys, WINDING, pen_paint(dc, *pen));
        return;
    }
    const Paint on = solid_paint(dc, pen->color, dc.st.rop2);
    Style style = cosmetic_style(*pen);
    Paint gap;
    const Paint* off = nullptr;
    if (!style.dashes.empty() && dc.st.bk_mode == OPAQUE) {
        gap = solid_paint(dc, dc.st.bk_color, dc.st.rop2);
        off = &gap;
    }
    for (const Path::Figure& f : figs) {
        std::vector<POINT> pts;
        for (const PointD& p : f.pts) {
            const POINT q = round_pt(p, dc.origin);
            if (pts.empty() || q.x != pts.back().x || q.y != pts.back().y) pts.push_back(q);
        }
        if (pts.empty()) continue;
        if (f.closed && pts.size() > 1) pts.push_back(pts.front());
        for (size_t i = 0; i + 1 < pts.size(); ++i) cosmetic_line(dc, pts[i], pts[i + 1], on, off, style);
    }
}

}  // namespace vxwin::gdi
