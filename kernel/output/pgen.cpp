// Path streams into polygons: flattened areas, glyph lists with 16.16 coordinates, and the outlines
// of stroked lines with their arrow and bullet ends (widened through a GDI path on a memory DC).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "output/polygon.h"
#include "vxk/measure.h"
#include "vxwin/gdi.h"

namespace {

constexpr int32_t kUnit = 16384;
constexpr int kBezierSteps = 32;
constexpr int32_t kMaxCount = 32767;  // a polygon's count word


// Reads path words at any byte offset, stopping at the end of the data.
class PathReader {
public:
    PathReader(const void* p, uint32_t size, uint32_t index)
        : p_(static_cast<const uint8_t*>(p)), size_(size), at_(index) {}
    bool get(int16_t* v, int n)
    {
        if (at_ > size_ || size_ - at_ < uint32_t(2 * n))
            return false;
        std::memcpy(v, p_ + at_, size_t(2 * n));
        at_ += uint32_t(2 * n);
        return true;
    }

private:
    const uint8_t* p_;
    uint32_t size_;
    uint32_t at_;
};

// Writes 16-bit words into a caller's buffer, never past its end.
class WordWriter {
public:
    WordWriter(void* p, uint32_t bytes) : p_(static_cast<int16_t*>(p)), cap_(bytes / 2) {}
    bool put(int32_t v)
    {
        if (n_ >= cap_)
            return false;
        p_[n_++] = static_cast<int16_t>(v);
        return true;
    }
    bool room(size_t words) const { return cap_ - n_ >= words; }
    size_t size() const { return n_; }
    int16_t* at(size_t i) { return p_ + i; }
    void truncate(size_t n) { n_ = n; }

private:
    int16_t* p_;
    size_t cap_;
    size_t n_ = 0;
};

struct Pt {
    int32_t x;
    int32_t y;
    bool operator==(const Pt&) const = default;
};

// A polygon list in the making: the open polygon's count word and last point.
class PolyWriter {
public:
    explicit PolyWriter(WordWriter& w) : w_(w) {}
    bool open() const { return count_at_ != kNone; }
    bool has_last() const { return open() && count_ > 0; }
    Pt last() const { return last_; }
    bool begin()
    {
        // Room for the end mark stays free whatever comes.
        if (!w_.room(2))
            return false;
        count_at_ = w_.size();
        count_ = 0;
        return w_.put(0);
    }
    bool add(Pt p)
    {
        if (!open() && !begin())
            return false;
        if (count_ >= kMaxCount || !w_.room(3))
            return false;
        w_.put(p.x);
        w_.put(p.y);
        *w_.at(count_at_) = static_cast<int16_t>(++count_);
        last_ = p;
        return true;
    }
    // Adds p unless it repeats the polygon's last point.
    bool add_new(Pt p) { return (has_last() && p == last_) || add(p); }
    bool finish() { return w_.put(0); }

private:
    static constexpr size_t kNone = ~size_t{0};
    WordWriter& w_;
    size_t count_at_ = kNone;
    int32_t count_ = 0;
    Pt last_{};
};

// mca_qmul(v, mul, kUnit) with the division seen as a shift: arcs take six a point.
inline int32_t qmul_unit(int32_t v, int32_t mul)
{
    static_assert(kUnit == 1 << 14);
    const uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    const uint64_t p = uint64_t{mag} * static_cast<uint32_t>(mul) + kUnit / 2;
    const uint32_t q = (p >> 32) >= uint32_t{kUnit} ? static_cast<uint32_t>(p) : static_cast<uint32_t>(p >> 14);
    return static_cast<int32_t>(v < 0 ? 0u - q : q);
}

int32_t scale(int32_t v, int32_t extent) { return sat16(qmul_unit(v, extent)); }

// One coordinate of an arc: the scaled centre c plus r x f / 16384 scaled, the factor's sign
// taken apart so that rounding is the same on both sides of the centre.
inline int32_t arc_coord(int32_t c, int32_t r, int32_t f, int32_t extent, int sign)
{
    const int32_t m = qmul_unit(qmul_unit(r, f < 0 ? -f : f), extent);
    return sat16(int64_t{c} + ((f < 0) != (sign < 0) ? -int64_t{m} : int64_t{m}));
}

// sin_val and cos_val, here where arcs can have them inline.
inline int16_t sine(const int16_t* sintab, int32_t a)
{
    if (a < 0 || a >= 360) {
        a %= 360;
        if (a < 0)
            a += 360;
    }
    if (a <= 90)
        return sintab[a];
    if (a <= 180)
        return sintab[180 - a];
    if (a <= 270)
        return static_cast<int16_t>(-sintab[a - 180]);
    return static_cast<int16_t>(-sintab[360 - a]);
}
inline int16_t cosine(const int16_t* sintab, int32_t a) { return sine(sintab, a % 360 + 90); }

// The ellipse of an arc's operands (centre, radii) in an area of width x height: its points at
// whole degrees.
class ArcPoints {
public:
    ArcPoints(const int16_t* sintab, const int16_t* op, int32_t width, int32_t height)
        : sintab_(sintab), cx_(scale(op[0], width)), cy_(scale(op[1], height)), rx_(op[2]), ry_(op[3]),
          width_(width), height_(height)
    {
    }
    Pt at(int32_t a) const
    {
        return {arc_coord(cx_, rx_, cosine(sintab_, a), width_, 1), arc_coord(cy_, ry_, sine(sintab_, a), height_, -1)};
    }

private:
    const int16_t* sintab_;
    int32_t cx_, cy_, rx_, ry_, width_, height_;
};

// The flattened Bezier P0..P3 as points, the first being P0; repeats are dropped.
int convert_bezier(const Pt* pts, Pt* out)
{
    int n = 0;
    for (int i = 0; i <= kBezierSteps; ++i) {
        auto axis = [i](int64_t p0, int64_t p1, int64_t p2, int64_t p3) {
            const int64_t v = (1024 * i * (3 * p1 - 3 * p0) + 32 * i * i * (3 * p2 - 6 * p1 + 3 * p0) +
                               int64_t{i} * i * i * (p3 - 3 * p2 + 3 * p1 - p0) + 16384) >>
                              15;
            return sat16(p0 + v);
        };
        const Pt q{axis(pts[0].x, pts[1].x, pts[2].x, pts[3].x), axis(pts[0].y, pts[1].y, pts[2].y, pts[3].y)};
        if (n == 0 || !(q == out[n - 1]))
            out[n++] = q;
    }
    return n;
}

void list_bounds(const int16_t* p, int16_t* minmax)
{
    int16_t x0 = 32767, x1 = -32768, y0 = 32767, y1 = -32768;
    for (int16_t n; (n = *p++) > 0;) {
        for (int16_t i = 0; i < n; ++i, p += 2) {
            x0 = std::min(x0, p[0]);
            x1 = std::max(x1, p[0]);
            y0 = std::min(y0, p[1]);
            y1 = std::max(y1, p[1]);
        }
    }
    minmax[0] = x0;
    minmax[1] = x1;
    minmax[2] = y0;
    minmax[3] = y1;
}

// ---- line ends ----

// A closed triangle whose base lies half a width inside the end E = (x1, y1), two widths across,
// and whose tip lies one and a half widths beyond it, away from (x2, y2). Nothing for width 0 or
// for two coinciding points, which give no direction.
int32_t arrow_head(WordWriter& out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double len = std::hypot(dx, dy);
    if (w == 0 || len == 0)
        return 0;
    const double f = w / len;
    auto off = [](double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v); };
    const Pt a{x1 + off(0.5 * f * dx - f * dy), y1 + off(0.5 * f * dy + f * dx)};
    const Pt c{x1 + off(0.5 * f * dx + f * dy), y1 + off(0.5 * f * dy - f * dx)};
    const Pt b{x1 + off(-1.5 * f * dx), y1 + off(-1.5 * f * dy)};
    if (!out.room(9))
        return POL_EOVERFLOW;
    out.put(4);
    for (const Pt& p : {a, c, b, a}) {
        out.put(sat16(p.x));
        out.put(sat16(p.y));
    }
    return 9;
}

// A circle of diameter w about (cx, cy): a quadrant of whole degrees mirrored three times.
int32_t bullet_head(const int16_t* sintab, WordWriter& out, int32_t cx, int32_t cy, int32_t w)
{
    const int32_t r = w / 2;
    Pt q[91];
    int n = 0;
    q[n++] = {r, 0};
    for (int a = 1; a <= 90; ++a) {
        const Pt p{r * cos_val(sintab, a) / kUnit, r * sin_val(sintab, a) / kUnit};
        if (!(p == q[n - 1]))
            q[n++] = p;
    }
    const int32_t count = 4 * n - 3;
    if (!out.room(size_t(2 * count + 1)))
        return POL_EOVERFLOW;
    out.put(count);
    auto put = [&](int32_t x, int32_t y) {
        out.put(sat16(int64_t{cx} + x));
        out.put(sat16(int64_t{cy} + y));
    };
    for (int i = 0; i < n; ++i)
        put(q[i].x, -q[i].y);
    for (int i = n - 2; i >= 0; --i)
        put(-q[i].x, -q[i].y);
    for (int i = 1; i < n; ++i)
        put(-q[i].x, q[i].y);
    for (int i = n - 2; i >= 0; --i)
        put(q[i].x, q[i].y);
    return 2 * count + 1;
}

// A square of side w about the point, as far out as the outline of a line of width w lies.
int32_t dot_head(WordWriter& out, Pt at, int32_t w)
{
    if (w <= 0)
        return 0;
    if (!out.room(11))
        return POL_EOVERFLOW;
    const int32_t x0 = at.x - w / 2, y0 = at.y - w / 2, x1 = x0 + w, y1 = y0 + w;
    out.put(5);
    for (const Pt& p : {Pt{x0, y0}, Pt{x1, y0}, Pt{x1, y1}, Pt{x0, y1}, Pt{x0, y0}}) {
        out.put(sat16(p.x));
        out.put(sat16(p.y));
    }
    return 11;
}

int32_t make_head(const int16_t* sintab, WordWriter& out, int16_t kind, Pt at, Pt toward, int32_t w)
{
    if (kind == 1)
        return bullet_head(sintab, out, at.x, at.y, w);
    if (kind == 2)
        return arrow_head(out, at.x, at.y, toward.x, toward.y, w);
    return 0;
}

// The point of the ellipse at angle a and a second point on its tangent: ahead of the point for
// clk set, behind it otherwise, going round the way code 3 runs.
void arc_tangent(const int16_t* sintab, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t a, bool clk,
                 Pt* pts)
{
    const int32_t dx = rx * cos_val(sintab, a) / kUnit, dy = -(ry * sin_val(sintab, a) / kUnit);
    pts[0] = {cx + dx, cy + dy};
    pts[1] = clk ? Pt{pts[0].x + dy, pts[0].y - dx} : Pt{pts[0].x - dy, pts[0].y + dx};
}

// Replays a path stream into the DC's open path and writes the heads of the open sub-paths into
// out. The number of words written, or POL_EOVERFLOW.
int32_t play_path(HDC hdc, const int16_t* sintab, const PGBUF& b, uint32_t index, int32_t height, int32_t width,
                  WordWriter& out, int16_t end, int16_t start, int32_t lwidth)
{
    height = std::max(height, 1);
    width = std::max(width, 1);
    SetArcDirection(hdc, AD_CLOCKWISE);
    PathReader in(b.pdat, b.datsize, index);
    const size_t first = out.size();
    Pt cur{}, before{}, sub_start{}, dir0{}, dir1{};
    bool fresh = false, drawn = false, any = false, still = true;
    auto finish = [&]() -> int32_t {
        if (!drawn)
            return 0;
        drawn = false;
        if (cur == sub_start) {
            CloseFigure(hdc);
            // The pen's flat ends widen a sub-path that never leaves its point to nothing: a dot
            // of a plot at a small scale. It keeps a square of the pen's width.
            return still ? dot_head(out, cur, lwidth) : 0;
        }
        const Pt toward{sub_start.x + dir1.x - dir0.x, sub_start.y + dir1.y - dir0.y};
        const int32_t r = make_head(sintab, out, start, sub_start, toward, lwidth);
        return r < 0 ? r : make_head(sintab, out, end, cur, before, lwidth);
    };
    auto pt = [&](const int16_t* op) { return Pt{scale(op[0], width), scale(op[1], height)}; };
    int16_t code;
    while (in.get(&code, 1)) {
        int16_t op[6];
        int32_t r = 0;
        if (code == 0 || code == 1) {
            if (!in.get(op, 2))
                break;
            const Pt p = pt(op);
            if (code == 0) {
                if (any && (r = finish()) < 0)
                    return r;
                MoveToEx(hdc, p.x, p.y, nullptr);
                sub_start = p;
                fresh = still = true;
            } else {
                LineTo(hdc, p.x, p.y);
                still = still && p == sub_start;
                if (fresh) {
                    dir0 = cur;
                    dir1 = p;
                    fresh = false;
                }
                before = cur;
                drawn = true;
            }
            cur = p;
            any = true;
        } else if (code == 2) {
            if (!in.get(op, 6))
                break;
            const POINT bz[3] = {{scale(op[0], width), scale(op[1], height)},
                                 {scale(op[2], width), scale(op[3], height)},
                                 {scale(op[4], width), scale(op[5], height)}};
            PolyBezierTo(hdc, bz, 3);
            for (const POINT& q : bz)
                still = still && Pt{q.x, q.y} == sub_start;
            if (fresh) {
                dir0 = cur;
                dir1 = {bz[0].x, bz[0].y};
                fresh = false;
            }
            before = {bz[1].x, bz[1].y};
            cur = {bz[2].x, bz[2].y};
            drawn = any = true;
        } else if (code == 3 || code == 4) {
            if (!in.get(op, 6))
                break;
            const int32_t a0 = op[4], a1 = vec_arcend(code, op[4], op[5]);
            const int32_t cx = scale(op[0], width), cy = scale(op[1], height);
            const int32_t rx = scale(op[2], width), ry = scale(op[3], height);
            const ArcPoints e(sintab, op, width, height);
            const Pt p0 = e.at(a0), p1 = e.at(a1);
            SetArcDirection(hdc, code == 3 ? AD_COUNTERCLOCKWISE : AD_CLOCKWISE);
            const int32_t ax = std::abs(rx), ay = std::abs(ry);
            ArcTo(hdc, cx - ax, cy - ay, cx + ax + 1, cy + ay + 1, p0.x, p0.y, p1.x, p1.y);
            if (fresh) {
                Pt t[2];
                arc_tangent(sintab, cx, cy, rx, ry, a0, code == 3, t);
                dir0 = t[0];
                dir1 = t[1];
                arc_tangent(sintab, cx, cy, rx, ry, a1, code != 3, t);
                before = t[1];
                fresh = false;
            } else {
                before = p0;
            }
            cur = p1;
            drawn = any = true;
            still = false;
        } else {
            break;
        }
    }
    const int32_t r = finish();
    return r < 0 ? r : static_cast<int32_t>(out.size() - first);
}

// A GDI path (type bytes, then the points) into a polygon list behind what out holds.
int32_t flatten_path(int npts, const BYTE* types, const POINT* pts, WordWriter& out)
{
    PolyWriter poly(out);
    Pt first{};
    for (int i = 0; i < npts; ++i) {
        const BYTE t = types[i] & ~PT_CLOSEFIGURE;
        const Pt p{pts[i].x, pts[i].y};
        bool ok = true;
        if (t == PT_MOVETO || !poly.open()) {
            ok = poly.begin() && poly.add(p);
            first = p;
        } else if (t == PT_BEZIERTO && i + 2 < npts) {
            const Pt bz[4] = {poly.last(), p, {pts[i + 1].x, pts[i + 1].y}, {pts[i + 2].x, pts[i + 2].y}};
            Pt flat[kBezierSteps + 1];
            const int n = convert_bezier(bz, flat);
            for (int k = 1; ok && k < n; ++k)
                ok = poly.add(flat[k]);
            i += 2;
        } else {
            ok = poly.add(p);
        }
        if (ok && (types[i] & PT_CLOSEFIGURE) && !(poly.last() == first))
            ok = poly.add(first);
        if (!ok)
            return POL_EOVERFLOW;
    }
    return poly.finish() ? 0 : POL_EOVERFLOW;
}

}  // namespace

int16_t sin_val(const int16_t* sintab, int32_t a) { return sine(sintab, a); }

int16_t cos_val(const int16_t* sintab, int32_t a) { return cosine(sintab, a); }

int32_t create_poly(const int16_t* sintab, int16_t* minmax, uint32_t index, int32_t height, int32_t width,
                    const PGBUF& b)
{
    WordWriter w(b.pdst, b.dstsize);
    PolyWriter poly(w);
    PathReader in(b.pdat, b.datsize, index);
    auto pt = [&](const int16_t* op) { return Pt{scale(op[0], width), scale(op[1], height)}; };
    bool ok = w.room(1);
    int16_t code;
    while (ok && in.get(&code, 1)) {
        int16_t op[6];
        if (code == 0 || code == 1) {
            if (!in.get(op, 2))
                break;
            ok = (code == 1 || poly.begin()) && poly.add(pt(op));
        } else if (code == 2) {
            if (!in.get(op, 6))
                break;
            // A curve with no point before it starts at its first control point.
            if (!poly.has_last())
                ok = poly.add(pt(op));
            Pt bz[4] = {poly.last(), pt(op), pt(op + 2), pt(op + 4)};
            Pt flat[kBezierSteps + 1];
            const int n = convert_bezier(bz, flat);
            for (int k = 1; ok && k < n; ++k)
                ok = poly.add(flat[k]);
        } else if (code == 3 || code == 4) {
            if (!in.get(op, 6))
                break;
            const int32_t a0 = op[4], a1 = vec_arcend(code, op[4], op[5]);
            const int32_t step = code == 3 ? 1 : -1;
            const ArcPoints e(sintab, op, width, height);
            for (int32_t a = a0; ok; a += step) {
                ok = poly.add_new(e.at(a));
                if (a == a1)
                    break;
            }
        } else {
            break;
        }
    }
    if (!ok || !poly.finish()) {
        // What did fit is of no use, but it stays a well-formed list.
        static const int16_t empty = 0;
        if (b.dstsize >= 2)
            *static_cast<int16_t*>(b.pdst) = 0;
        list_bounds(b.dstsize >= 2 ? static_cast<int16_t*>(b.pdst) : &empty, minmax);
        return POL_EOVERFLOW;
    }
    list_bounds(static_cast<int16_t*>(b.pdst), minmax);
    return 0;
}

int32_t pgen_voa(const int16_t* sintab, int16_t* minmax, uint32_t index, int32_t h, int32_t w, const PGBUF& b)
{
    return create_poly(sintab, minmax, index, std::max(h, 0), std::max(w, 0), b);
}

int32_t pgen_c(const int16_t* sintab, int32_t* minmax, uint32_t index, int32_t h, int32_t w, const PGBUF& b)
{
    int16_t mm[4];
    const PGBUF narrow{b.pdat, b.datsize, b.pdst, b.dstsize, b.ptmp, b.tmpsize};
    int32_t r = pgen_voa(sintab, mm, index, h, w, narrow);
    if (b.dstsize < 2)
        return POL_EOVERFLOW;
    auto* d = static_cast<uint8_t*>(b.pdst);
    const auto* s = static_cast<const int16_t*>(b.ptmp);
    uint32_t at = 0;
    auto put16 = [&](int16_t v) {
        std::memcpy(d + at, &v, 2);
        at += 2;
    };
    if (r == 0) {
        for (int16_t n; (n = *s++) > 0;) {
            // The count, its points and the end mark must fit.
            if (b.dstsize - at < 4 + 8u * uint32_t(n)) {
                r = POL_EOVERFLOW;
                break;
            }
            put16(n);
            for (int i = 0; i < 2 * n; ++i) {
                const int32_t v = int32_t{*s++} * 65536;
                std::memcpy(d + at, &v, 4);
                at += 4;
            }
        }
    }
    if (r < 0)
        at = 0;
    put16(0);
    for (int i = 0; i < 4; ++i)
        minmax[i] = int32_t{mm[i]} * 65536;
    return r;
}

HPEN create_pen(int32_t lwidth, int16_t join, const int16_t* style)
{
    DWORD dashes[6];
    DWORD n = 0;
    for (; style && n < 6 && style[n] >= 0; ++n)
        dashes[n] = DWORD(style[n]) * DWORD(std::max(lwidth, 0));
    const DWORD j = join == 0 ? PS_JOIN_BEVEL : join == 1 ? PS_JOIN_MITER : PS_JOIN_ROUND;
    const LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | j | (n ? PS_USERSTYLE : PS_SOLID), DWORD(lwidth), &lb, n,
                        n ? dashes : nullptr);
}

int32_t pgen_vol(const int16_t* sintab, uint32_t index, int16_t join, int32_t h, int32_t w, const PGBUF& b,
                 int16_t end, int16_t start, int32_t width, const int16_t* plstydes)
{
    WordWriter out(b.pdst, b.dstsize);
    if (!out.room(1))
        return POL_EOVERFLOW;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        out.put(0);
        return 0;
    }
    HPEN pen = create_pen(width, join, plstydes);
    HGDIOBJ old = SelectObject(dc, pen);
    int32_t r = 0;
    if (BeginPath(dc)) {
        r = play_path(dc, sintab, b, index, h, w, out, end, start, width);
        EndPath(dc);
        if (r >= 0 && WidenPath(dc)) {
            const int n = GetPath(dc, nullptr, nullptr, 0);
            try {
                if (n > 0) {
                    std::vector<POINT> pts(static_cast<size_t>(n));
                    std::vector<BYTE> types(static_cast<size_t>(n));
                    if (GetPath(dc, pts.data(), types.data(), n) == n)
                        r = flatten_path(n, types.data(), pts.data(), out);
                    else
                        r = out.put(0) ? 0 : POL_EOVERFLOW;
                } else {
                    r = out.put(0) ? 0 : POL_EOVERFLOW;
                }
            } catch (const std::bad_alloc&) {
                r = out.put(0) ? 0 : POL_EOVERFLOW;
            }
        } else if (r >= 0) {
            r = out.put(0) ? 0 : POL_EOVERFLOW;
        }
    } else {
        out.put(0);
    }
    if (r < 0) {
        // The end mark in front: nothing of a refused outline is drawn.
        out.truncate(0);
        out.put(0);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    DeleteDC(dc);
    return r < 0 ? r : 0;
}

void map_coord(int32_t* px, int32_t* py, uint16_t mirror, int32_t xwidth, int32_t xheight)
{
    if (mirror & 1)
        std::swap(*px, *py);
    if (mirror & 2)
        *px = xwidth - *px;
    if (mirror & 4)
        *py = xheight - *py;
}

int32_t poly_size(const void* ppol, uint32_t size, bool wide)
{
    const auto* p = static_cast<const uint8_t*>(ppol);
    const uint32_t point = wide ? 8 : 4;
    uint32_t at = 0;
    while (size - at >= 2) {
        int16_t n;
        std::memcpy(&n, p + at, 2);
        at += 2;
        if (n == 0)
            return static_cast<int32_t>(at);
        if (n < 0 || (size - at) / point < uint32_t(n))
            return -1;
        at += point * uint32_t(n);
    }
    return -1;
}

namespace {

// The colour the selected pen draws with; false for a pen that draws nothing.
bool pen_colour(HDC hdc, COLORREF* c)
{
    HGDIOBJ pen = GetCurrentObject(hdc, OBJ_PEN);
    if (GetObjectType(pen) == OBJ_EXTPEN) {
        const int n = GetObjectA(pen, 0, nullptr);
        if (n < int(sizeof(EXTLOGPEN) - sizeof(DWORD)))
            return false;
        std::vector<uint8_t> b(size_t(n) + sizeof(EXTLOGPEN));
        EXTLOGPEN e;
        if (GetObjectA(pen, n, b.data()) != n)
            return false;
        std::memcpy(&e, b.data(), sizeof e);
        *c = e.elpColor;
        return (e.elpPenStyle & PS_STYLE_MASK) != PS_NULL && e.elpBrushStyle == BS_SOLID;
    }
    LOGPEN l{};
    if (GetObjectA(pen, sizeof l, &l) != int(sizeof l))
        return false;
    *c = l.lopnColor;
    return l.lopnStyle != PS_NULL;
}

// Paints the pixels at dots with the selected brush, or in the pen's colour.
void paint_pixels(HDC hdc, const std::vector<POINT>& dots, bool in_pen)
{
    HBRUSH own = nullptr;
    HGDIOBJ old = nullptr;
    if (in_pen) {
        COLORREF c = 0;
        if (!pen_colour(hdc, &c))
            return;
        own = CreateSolidBrush(c);
        old = SelectObject(hdc, own);
    }
    if (BeginPath(hdc)) {
        for (const POINT& p : dots) {
            MoveToEx(hdc, p.x, p.y, nullptr);
            LineTo(hdc, p.x + 1, p.y);
            LineTo(hdc, p.x + 1, p.y + 1);
            LineTo(hdc, p.x, p.y + 1);
            CloseFigure(hdc);
        }
        EndPath(hdc);
        // Winding: two dots on one pixel must not cancel.
        const int mode = SetPolyFillMode(hdc, WINDING);
        FillPath(hdc);
        if (mode)
            SetPolyFillMode(hdc, mode);
    }
    if (own) {
        SelectObject(hdc, old);
        DeleteObject(own);
    }
}

}  // namespace

int32_t pout_wvo(HDC hdc, int32_t xoff, int32_t yoff, const int16_t* ppol, uint32_t polsize, uint16_t mirror,
                 int32_t xwidth, int32_t xheight, int16_t eor, int16_t type)
{
    if (poly_size(ppol, polsize, false) < 0 || !BeginPath(hdc))
        return 0;
    // Sub-paths within one pixel, which would leave no trace: the flat ends of the pen draw
    // nothing of a point, and the filler, which takes the pixels whose centres lie inside, may
    // take none of an area no wider than a pixel. Each paints its pixel.
    std::vector<POINT> dots;
    const int32_t reach = type == 2 ? 0 : 1;
    for (int16_t n; (n = *ppol++) > 0; ppol += 2 * n) {
        auto at = [&](int i) {
            int32_t x = ppol[2 * i], y = ppol[2 * i + 1];
            map_coord(&x, &y, mirror, xwidth, xheight);
            return POINT{x + xoff, y + yoff};
        };
        const POINT p0 = at(0);
        MoveToEx(hdc, p0.x, p0.y, nullptr);
        RECT box{p0.x, p0.y, p0.x, p0.y};
        for (int i = 1; i < n; ++i) {
            const POINT p = at(i);
            LineTo(hdc, p.x, p.y);
            box = RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                       std::max(box.bottom, p.y)};
        }
        if (type != 2 || (ppol[0] == ppol[2 * n - 2] && ppol[1] == ppol[2 * n - 1]))
            CloseFigure(hdc);
        if (box.right - box.left <= reach && box.bottom - box.top <= reach)
            dots.push_back(POINT{box.left, box.top});
    }
    EndPath(hdc);
    if (type == 2) {
        StrokePath(hdc);
    } else {
        SetPolyFillMode(hdc, eor ? ALTERNATE : WINDING);
        FillPath(hdc);
    }
    if (!dots.empty())
        paint_pixels(hdc, dots, type == 2);
    return 0;
}
