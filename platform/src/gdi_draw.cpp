// Lines, curves, shapes, rectangle painting and single pixels, with Windows' pixel rules:
// lines leave out their end point; rectangles and ellipses leave out their right and bottom
// edges (in GM_COMPATIBLE); fills follow the top-left rule.

#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "vxwin/errors.h"

namespace vxwin::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Runs f on the DC behind hdc while the GDI lock is held, and gives FALSE without calling f when
// the handle names no DC. Locals end in reverse order, so the DrawScope closes while the DC
// reference and the lock are still held. Pointers into the surface must therefore not outlive f.
template <class F>
BOOL with_draw_dc(HDC hdc, F&& f) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return FALSE;
    DrawScope scope(*dc);
    return f(*dc);
}

PointD to_dp(const Dc& dc, double x, double y) { return dc.lp2dp.apply(x, y); }
PointD cur_dp(const Dc& dc) { return to_dp(dc, dc.st.cur_pos.x, dc.st.cur_pos.y); }

// Device points become surface points by adding the DC's origin. Device coordinates are used for
// paths and stroking, surface coordinates for clip tests and painting.
PointD shift(PointD p, POINT o) { return {p.x + o.x, p.y + o.y}; }

// The cast gives null when the selected object is not a PenObj, so callers have to test the
// result; pen_is_null counts that case as no pen.
std::shared_ptr<PenObj> cur_pen(const Dc& dc) { return std::dynamic_pointer_cast<PenObj>(dc.st.pen); }

bool pen_is_null(const Dc& dc) {
    auto p = cur_pen(dc);
    return !p || p->is_null();
}

// A pen drawn as plain one-pixel solid lines (the pixel-exact shapes need that).
bool pen_is_thin_solid(const Dc& dc) {
    auto p = cur_pen(dc);
    if (!p || p->is_null() || p->geometric()) return false;
    // The square root of the determinant is the transform's mean scale. A width of 3 at scale 0.25
    // comes to 0.75 device pixels and is still thin, while 2 at scale 1 is not. Widths of 0 and 1
    // skip the test, so they stay thin under an enlarging transform too.
    if (p->width > 1 && p->width * std::sqrt(std::abs(dc.lp2dp.det())) > 1.0) return false;
    return p->pen_style() == PS_SOLID || p->pen_style() == PS_INSIDEFRAME;
}

Paint cur_brush(const Dc& dc) { return brush_paint(dc, dc.st.brush.get(), dc.st.rop2); }

Paint cur_pen_solid(const Dc& dc) {
    auto p = cur_pen(dc);
    return solid_paint(dc, p ? p->color : 0, dc.st.rop2);
}

// Collects the figures into a single polygon set before filling, so that the fill mode acts across
// them and an inner figure can cut a hole. The points are moved to surface space here, whereas
// stroke_figures is handed the same figures unshifted.
void fill_figures(Dc& dc, const std::vector<Path::Figure>& figs, int mode) {
    Polygons polys;
    for (const auto& f : figs) {
        std::vector<PointD> poly;
        for (const PointD& p : f.pts) poly.push_back(shift(p, dc.origin));
        polys.push_back(std::move(poly));
    }
    fill_polygons(dc, polys, mode, cur_brush(dc));
}

// Either records the path into the DC's path or fills and strokes it.
void emit_shape(Dc& dc, const Path& shape, bool fill, int fill_mode = WINDING) {
    if (dc.in_path()) {
        Path& p = dc.st.path;
        // In a path bracket nothing is painted. Points and types are copied in step, since the two
        // arrays are read by the same index and Bezier control points have to keep their type.
        for (size_t i = 0; i < shape.pts.size(); ++i) {
            p.pts.push_back(shape.pts[i]);
            p.types.push_back(shape.types[i]);
        }
        // A shape leaves the path with no open figure unless it ended open (ArcTo, PolylineTo).
        if (!shape.figure_open()) p.close_figure();
        else if (!shape.empty()) p.move_to(shape.pts.back()), p.pts.pop_back(), p.types.pop_back();
        return;
    }
    const auto figs = shape.figures();
    // The fill goes first so that the pen's line lies on top of it.
    if (fill) fill_figures(dc, figs, fill_mode);
    stroke_figures(dc, figs);
}

// ---- boxes of rectangles, ellipses and arcs ----

struct Box {
    Affine unit2dev;  // maps [-1, 1]^2 onto the box (device space)
    Affine unit2space;  // maps it into the space arcs are measured in (device or logical)
    bool pixel = false;  // an axis-aligned device box: l, t, r, b valid
    bool device_space = false;  // unit2space is unit2dev (arcs measured in device space)
    int l = 0, t = 0, r = 0, b = 0;  // pixels [l, r) x [t, b); the outline runs through l and r - 1
};

// The box of Rectangle/Ellipse/Arc arguments. GM_COMPATIBLE excludes the right and bottom edge in
// device space; GM_ADVANCED includes them in logical space. inset shrinks it (PS_INSIDEFRAME).
Box shape_box(const Dc& dc, int l, int t, int r, int b, double inset) {
    Box bx;
    if (dc.st.graphics_mode == GM_COMPATIBLE || dc.lp2dp.axis_aligned()) {
        POINT a = dc.lp_to_dp_int(l, t), c = dc.lp_to_dp_int(r, b);
        RECT d = rect_normalized(a.x, a.y, c.x, c.y);
        // The edges are half-open, so including the last column and row means moving right and
        // bottom out by one: a logical 0..10 at scale 1 becomes [0, 11).
        if (dc.st.graphics_mode == GM_ADVANCED) d.right += 1, d.bottom += 1;
        // Rounding down keeps the box on whole pixels, so an inset of 2.5 moves the edges by 2.
        // When the inset eats up the whole box, one pixel is kept in that direction.
        const int in = static_cast<int>(std::floor(inset));
        if (in > 0) {
            d.left += in, d.top += in, d.right -= in, d.bottom -= in;
            if (d.right <= d.left) d.right = d.left + 1;
            if (d.bottom <= d.top) d.bottom = d.top + 1;
        }
        bx.pixel = true;
        bx.device_space = true;
        bx.l = d.left, bx.t = d.top, bx.r = d.right, bx.b = d.bottom;
        // The outline runs through pixels l and r - 1, hence the - 1 in centre and radius. For [0,
        // 10) both are 4.5, so unit -1 lands on 0 and unit 1 on 9.
        const double cx = (d.left + d.right - 1) / 2.0, cy = (d.top + d.bottom - 1) / 2.0;
        bx.unit2dev = {(d.right - 1 - d.left) / 2.0, 0, 0, (d.bottom - 1 - d.top) / 2.0, cx, cy};
        bx.unit2space = bx.unit2dev;
        return bx;
    }
    // Reached only in GM_ADVANCED with a transform that is not axis-aligned. The box stays
    // logical, so the device inset is divided by the mean scale first; the 1e-9 floor avoids a
    // division by zero for a collapsed transform, and the radii stop at 0 rather than turning
    // inside out.
    const RECT n = rect_normalized(l, t, r, b);
    const double ins = inset / std::max(1e-9, std::sqrt(std::abs(dc.lp2dp.det())));
    const double rx = std::max(0.0, (n.right - n.left) / 2.0 - ins), ry = std::max(0.0, (n.bottom - n.top) / 2.0 - ins);
    bx.unit2space = {rx, 0, 0, ry, (n.left + n.right) / 2.0, (n.top + n.bottom) / 2.0};
    // The order matters: unit square to logical box first, then logical to device. Rotation and
    // shear thereby reach the finished ellipse and not just its centre.
    bx.unit2dev = bx.unit2space.then(dc.lp2dp);
    return bx;
}

// Half the device width of an inside-frame pen, for shrinking the box.
double inside_frame_inset(const Dc& dc) {
    auto p = cur_pen(dc);
    if (!p || p->pen_style() != PS_INSIDEFRAME || p->width <= 1) return 0;
    return p->width * std::sqrt(std::abs(dc.lp2dp.det())) / 2.0;
}

// Angle in the box's unit circle of a radial point given in arc space.
double unit_angle(const Box& bx, double x, double y) {
    const Affine inv = bx.unit2space.inverse();
    const PointD u = inv.apply(x, y);
    if (u.x == 0 && u.y == 0) return 0;
    return std::atan2(u.y, u.x);
}

// Radial point in arc space: logical in GM_ADVANCED, device in GM_COMPATIBLE.
PointD radial(const Dc& dc, const Box& bx, int x, int y) {
    return bx.device_space ? to_dp(dc, x, y) : PointD{double(x), double(y)};
}

// Sweep from a0 to a1 in the unit circle (y down): counter-clockwise on screen is a falling angle.
double arc_sweep(double a0, double a1, int direction) {
    double s = direction == AD_COUNTERCLOCKWISE ? a0 - a1 : a1 - a0;
    // fmod keeps the sign of its input, so a negative remainder needs one turn added. From 0 to
    // pi/2 clockwise stays pi/2; counter-clockwise starts as -pi/2, becomes 3pi/2 and is returned
    // as -3pi/2. A zero difference turns into a full turn, not an empty arc.
    s = std::fmod(s, 2 * kPi);
    if (s <= 1e-12) s += 2 * kPi;
    return direction == AD_COUNTERCLOCKWISE ? -s : s;
}

PointD unit_pt(const Affine& m, double a) { return m.apply(std::cos(a), std::sin(a)); }

// Appends an arc of the mapped unit circle as Bezier segments (at most a quarter turn each).
void add_arc(Path& p, const Affine& m, double a0, double sweep, PointD from) {
    // A full turn divides into exactly 4 quarters; the small subtraction stops rounding noise from
    // making a fifth segment. At least one segment is made, even for a zero sweep.
    const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    // k is the usual control-point distance for approximating a circular arc, about 0.5523 for a
    // quarter turn. It takes the sign of d, so a falling sweep points the tangents the other way
    // without extra code.
    const double d = sweep / n, k = 4.0 / 3.0 * std::tan(d / 4);
    for (int i = 0; i < n; ++i) {
        const double a = a0 + d * i, e = a + d;
        const double c0 = std::cos(a), s0 = std::sin(a), c1 = std::cos(e), s1 = std::sin(e);
        p.bezier_to(m.apply(c0 - k * s0, s0 + k * c0), m.apply(c1 + k * s1, s1 - k * c1), m.apply(c1, s1), from);
    }
}

// Starts at the unit circle's angle 0. The direction leaves the area unchanged but sets the order
// of the points, which matters once the figure is recorded in a path.
Path ellipse_path(const Box& bx, int direction) {
    Path p;
    p.move_to(unit_pt(bx.unit2dev, 0));
    add_arc(p, bx.unit2dev, 0, direction == AD_COUNTERCLOCKWISE ? -2 * kPi : 2 * kPi, {});
    p.close_figure();
    return p;
}

// ---- pixel-exact axis-aligned shapes with a one-pixel pen ----

// Rows of the rounded shape: outline pixels painted with the pen, the rest with the brush.
void paint_round_shape(Dc& dc, const Box& bx, int ew, int eh, bool with_pen) {
    const POINT o = dc.origin;
    const Paint brush = cur_brush(dc);
    // Only the rows the clip lets through (and their neighbours, for the outline) are made.
    const int ylo = dc.clip().box().top - o.y - 1, yhi = dc.clip().box().bottom - o.y + 1;
    if (!with_pen) {
        // Without a pen only the brush paints, one pixel short on the right and bottom.
        const RowSpans s = round_rect_rows(bx.l, bx.t, bx.r - 1, bx.b - 1, ew, eh, ylo, yhi);
        for (size_t i = 0; i < s.rows.size(); ++i)
            paint_span(dc, s.top + static_cast<int>(i) + o.y, s.rows[i].first + o.x, s.rows[i].second + o.x, brush);
        return;
    }
    // A plain solid paint is enough because callers ask for the pen only after pen_is_thin_solid
    // has accepted it.
    const Paint pen = cur_pen_solid(dc);
    const RowSpans s = round_rect_rows(bx.l, bx.t, bx.r, bx.b, ew, eh, ylo, yhi);
    const auto& rows = s.rows;
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [x0, x1] = rows[i];
        if (x0 >= x1) continue;
        // An empty span stands for the row beyond the shape's real top or bottom, which forces
        // that edge row to be drawn as outline.
        const std::pair<int, int> none{0, 0};
        // Rows cut off by the range stand in for the real ones beyond it: those are not drawn.
        const auto& up = i > 0 ? rows[i - 1] : (s.top > bx.t ? rows[i] : none);
        const auto& dn = i + 1 < n ? rows[i + 1] : (s.top + int(n) < bx.b ? rows[i] : none);
        // Interior: pixels whose four neighbours are all inside.
        int ia = std::max({x0 + 1, up.first, dn.first}), ib = std::min({x1 - 1, up.second, dn.second});
        // With an empty neighbour there is no interior, and ia = ib sends the row to the branch
        // that paints it wholly with the pen.
        if (up.first >= up.second || dn.first >= dn.second) ia = ib = x1;
        const int y = s.top + static_cast<int>(i) + o.y;
        // For a row [2, 8) between [4, 6) above and [0, 10) below, ia is 4 and ib is 6: the pen
        // takes 2..3, the brush 4..5 and the pen 6..7. On flat slopes the pen runs are thus
        // several pixels long, which leaves no gaps in the outline.
        if (ia >= ib) {
            paint_span(dc, y, x0 + o.x, x1 + o.x, pen);
        } else {
            paint_span(dc, y, x0 + o.x, ia + o.x, pen);
            paint_span(dc, y, ia + o.x, ib + o.x, brush);
            paint_span(dc, y, ib + o.x, x1 + o.x, pen);
        }
    }
}

// The outline pixels of the ellipse of the box whose angle lies on the arc.
void paint_arc_pixels(Dc& dc, const Box& bx, double a0, double sweep) {
    const Paint pen = cur_pen_solid(dc);
    const int ylo = dc.clip().box().top - dc.origin.y - 1, yhi = dc.clip().box().bottom - dc.origin.y + 1;
    const RowSpans s = round_rect_rows(bx.l, bx.t, bx.r, bx.b, bx.r - bx.l, bx.b - bx.t, ylo, yhi);
    const auto& rows = s.rows;
    const double cx = (bx.l + bx.r - 1) / 2.0, cy = (bx.t + bx.b - 1) / 2.0;
    const double rx = std::max((bx.r - bx.l) / 2.0, 1e-9), ry = std::max((bx.b - bx.t) / 2.0, 1e-9);
    // A full turn skips the angle test, so rounding at the seam cannot drop a pixel.
    const bool full = std::abs(sweep) >= 2 * kPi - 1e-9;
    auto on_arc = [&](int x, int y) {
        if (full) return true;
        // Dividing by the radii brings the pixel into the unit circle, where a0 and sweep were
        // measked by unit_angle.
        double a = std::atan2((y - cy) / ry, (x - cx) / rx);
        // Distance from the start, counted in the drawing direction. With a0 = 0 and a sweep of
        // -pi/2, a pixel at -pi/4 gives pi/4 and is kept, while one at pi/4 gives -pi/4, wraps to
        // 7pi/4 and is dropped. The tolerance keeps a pixel lying right on the end angle.
        double d = sweep > 0 ? a - a0 : a0 - a;
        d = std::fmod(d, 2 * kPi);
        if (d < 0) d += 2 * kPi;
        return d <= std::abs(sweep) + 1e-9;
    };
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        const auto [x0, x1] = rows[i];
        const std::pair<int, int> none{0, 0};
        const auto& up = i > 0 ? rows[i - 1] : (s.top > bx.t ? rows[i] : none);
        const auto& dn = i + 1 < n ? rows[i + 1] : (s.top + int(n) < bx.b ? rows[i] : none);
        const int y = s.top + static_cast<int>(i);
        for (int x = x0; x < x1; ++x) {
            // The row's two end pixels are outline by definition; the others are interior when the
            // rows above and below both cover x. An empty neighbour covers nothing, so the whole
            // edge row counts as outline.
            const bool inner = x > x0 && x < x1 - 1 && x >= up.first && x < up.second && x >= dn.first && x < dn.second;
            if (!inner && on_arc(x, y)) paint_span(dc, y + dc.origin.y, x + dc.origin.x, x + dc.origin.x + 1, pen);
        }
    }
}

// Arc endpoints and sweep of Arc/ArcTo/Chord/Pie arguments.
struct ArcSpec {
    Box box;
    double a0 = 0, sweep = 0;
};

// Reduces the two radial points to a start angle and a signed sweep. The radials serve as
// directions from the centre and need not lie on the ellipse.
ArcSpec arc_spec(const Dc& dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    ArcSpec s;
    s.box = shape_box(dc, l, t, r, b, inside_frame_inset(dc));
    const PointD ps = radial(dc, s.box, xs, ys), pe = radial(dc, s.box, xe, ye);
    s.a0 = unit_angle(s.box, ps.x, ps.y);
    const double a1 = unit_angle(s.box, pe.x, pe.y);
    int dir = dc.st.arc_direction;
    // GM_ADVANCED keeps the direction in logical space: a mirroring transform turns it round when
    // the arc is measured in device space.
    if (dc.st.graphics_mode == GM_ADVANCED && s.box.device_space && dc.lp2dp.det() < 0) dir = dir == AD_COUNTERCLOCKWISE ? AD_CLOCKWISE : AD_COUNTERCLOCKWISE;
    s.sweep = arc_sweep(s.a0, a1, dir);
    // Coinciding radials mean the whole ellipse. Setting the turn outright drops the tiny
    // remainder arc_sweep could leave in it.
    if (std::abs(a1 - s.a0) < 1e-12) s.sweep = dir == AD_COUNTERCLOCKWISE ? -2 * kPi : 2 * kPi;
    return s;
}

// Maps two opposite corners and sorts them, so a mirroring transform still gives left <= right and
// top <= bottom. The result is upright under any transform; rotated regions are handled separately
// in region_to_surface.
RECT lp_rect_to_surface(const Dc& dc, const RECT& rc) {
    const POINT a = dc.lp_to_dp_int(rc.left, rc.top), c = dc.lp_to_dp_int(rc.right, rc.bottom);
    RECT r = rect_normalized(a.x, a.y, c.x, c.y);
    r.left += dc.origin.x, r.right += dc.origin.x, r.top += dc.origin.y, r.bottom += dc.origin.y;
    return r;
}

// A brush argument: a handle, or a system colour index + 1.
Paint brush_arg(const Dc& dc, HBRUSH brush, int rop2) {
    const auto v = reinterpret_cast<uintptr_t>(brush);
    if (v >= 1 && v <= 31) return solid_paint(dc, sys_color(static_cast<int>(v - 1)), rop2);
    auto b = obj_get(brush);
    return brush_paint(dc, b.get(), rop2);
}

bool valid_brush_arg(HBRUSH brush) {
    const auto v = reinterpret_cast<uintptr_t>(brush);
    return (v >= 1 && v <= 31) || obj_as<BrushObj>(brush);
}

// A region given in logical space, in surface space.
Region region_to_surface(const Dc& dc, const Region& rgn) {
    if (dc.lp2dp.axis_aligned()) {
        std::vector<RECT> rects;
        for (const RECT& r : rgn.rects()) rects.push_back(lp_rect_to_surface(dc, r));
        return Region::from_rects(rects);
    }
    // Under rotation each rectangle becomes a four-cornered polygon. Their corners are listed in
    // the same order, so with WINDING overlaps add up and the result is their union; an
    // alternating fill would cancel them.
    Polygons polys;
    for (const RECT& r : rgn.rects()) {
        std::vector<PointD> q;
        for (auto [x, y] : {std::pair{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}})
            q.push_back(dc.lp_to_surface(x, y));
        polys.push_back(std::move(q));
    }
    return polygons_to_region(polys, WINDING);
}

// Paints rectangle by rectangle, so with R2_NOT the region's rectangles must not overlap: a pixel
// covered twice would be flipped back.
void paint_region(Dc& dc, const Region& rgn, const Paint& paint) {
    for (const RECT& r : rgn.rects()) paint_rect(dc, r, paint);
}

}  // namespace

// Gives one half-open span [first, second) per row, with rows[0] at out.top. Limiting the rows to
// [ylo, yhi) keeps a huge shape under a small clip cheap, but means that top may lie below t,
// which callers have to consider when they look at neighbouring rows. An empty box or range gives
// no rows.
RowSpans round_rect_rows(int l, int t, int r, int b, int ew, int eh, int ylo, int yhi) {
    RowSpans out;
    if (r <= l || b <= t) return out;
    out.top = std::max(t, ylo);
    const int bottom = std::min(b, yhi);
    if (out.top >= bottom) return out;
    out.rows.resize(static_cast<size_t>(bottom - out.top), {0, 0});
    // ew and eh are whole corner diameters, halved here to radii. Capping them at the box size
    // makes opposite corners meet at most, so ew = r - l and eh = b - t give an ellipse.
    const double a = std::min(std::abs(ew), r - l) / 2.0, bb = std::min(std::abs(eh), b - t) / 2.0;
    const double eps = 1e-9;
    for (int y = out.top; y < bottom; ++y) {
        // Distance of the row's centre into a corner zone.
        const double yc = y + 0.5;
        double dy = 0;
        // With bb = 0 neither test succeeds, as row centres lie strictly between t and b. dy then
        // stays 0 and the division by bb below is not reached.
        if (yc < t + bb) dy = t + bb - yc;
        else if (yc > b - bb) dy = yc - (b - bb);
        double xl = l, xr = r;
        if (dy > 0) {
            const double q = 1.0 - (dy / bb) * (dy / bb);
            if (q < 0) continue;
            // Ellipse equation solved for the half-width at this height. In a 4 x 4 circle, row 0
            // has dy = 1.5, q = 0.4375 and dx = 1.32, so the edges 0.68 and 3.32 give the span [1,
            // 3). Row 1 has dy = 0.5 and gives [0, 4).
            const double dx = a * std::sqrt(q);
            xl = l + a - dx;
            xr = r - a + dx;
        }
        // Pixels whose centres lie inside or on the outline.
        const int x0 = static_cast<int>(std::ceil(xl - 0.5 - eps));
        // The + 1 turns the last covered pixel into an exclusive end. eps widens the span slightly
        // on both sides, so a centre lying exactly on the outline is not lost to rounding.
        const int x1 = static_cast<int>(std::floor(xr - 0.5 + eps)) + 1;
        out.rows[static_cast<size_t>(y - out.top)] = {x0, x1};
    }
    return out;
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

// Paints nothing, so it takes the lock itself instead of using with_draw_dc. The position is kept
// in logical units and mapped by cur_dp at each use; changing the transform between two calls
// therefore moves the point on the device.
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    emf_record(hdc, 27, {x, y});
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.cur_pos;
    dc->st.cur_pos = {x, y};
    // Inside a path bracket a move also begins a new figure.
    if (dc->in_path()) dc->st.path.move_to(to_dp(*dc, x, y));
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc || !pt) return FALSE;
    *pt = dc->st.cur_pos;
    return TRUE;
}

namespace {

// Polyline-like calls: the points (device space) as one open figure.
BOOL draw_polyline(Dc& dc, const std::vector<PointD>& pts, bool from_current) {
    if (dc.in_path()) {
        Path& p = dc.st.path;
        if (!from_current) p.move_to(pts[0]);
        for (size_t i = from_current ? 0 : 1; i < pts.size(); ++i) p.line_to(pts[i], cur_dp(dc));
        return TRUE;
    }
    std::vector<Path::Figure> figs(1);
    if (from_current) figs[0].pts.push_back(cur_dp(dc));
    figs[0].pts.insert(figs[0].pts.end(), pts.begin(), pts.end());
    stroke_figures(dc, figs);
    return TRUE;
}

// Mapping keeps fractions rather than rounding to pixels, so scaled shapes do not lose precision
// before they are stroked.
std::vector<PointD> dev_points(const Dc& dc, const POINT* pts, size_t n) {
    std::vector<PointD> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = to_dp(dc, pts[i].x, pts[i].y);
    return out;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
    emf_record(hdc, 54, {x, y});
    return with_draw_dc(hdc, [&](Dc& dc) {
        draw_polyline(dc, {to_dp(dc, x, y)}, true);
        // Set after drawing, because draw_polyline takes the line's start from the old value. The
        // logical arguments are stored, so no rounding builds up over a chain of LineTo calls.
        dc.st.cur_pos = {x, y};
        return TRUE;
    });
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
    // Needs two points since the current position takes no part; this call neither reads nor moves
    // it.
    if (!pts || count < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    emf_record_points(hdc, 4, pts, size_t(count));
    return with_draw_dc(hdc, [&](Dc& dc) { return draw_polyline(dc, dev_points(dc, pts, size_t(count)), false); });
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
    // One point is enough here, as the current position supplies the start.
    if (!pts || count < 1) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    emf_record_points(hdc, 6, pts, count);
    return with_draw_dc(hdc, [&](Dc& dc) {
        draw_polyline(dc, dev_points(dc, pts, count), true);
        dc.st.cur_pos = pts[count - 1];
        return TRUE;
    });
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD npolys) {
    if (!pts || !counts || npolys == 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // All counts are checked before drawing begins, so a bad one rejects the call without leaving
    // some of the lines painted.
    for (DWORD i = 0; i < npolys; ++i)
        if (counts[i] < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        // k is the running offset into the shared point array: counts of 2 and 3 use points 0..1
        // and then 2..4.
        size_t k = 0;
        for (DWORD i = 0; i < npolys; ++i) {
            draw_polyline(dc, dev_points(dc, pts + k, counts[i]), false);
            k += counts[i];
        }
        return TRUE;
    });
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int npolys) {
    if (!pts || !counts || npolys <= 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Also turns away negative counts, which would become huge once cast to size_t below.
    for (int i = 0; i < npolys; ++i)
        if (counts[i] < 2) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    if (emf_recording(hdc)) {
        size_t total = 0;
        for (int i = 0; i < npolys; ++i) total += size_t(counts[i]);
        emf_record_points(hdc, 8, pts, total, counts, size_t(npolys));
    }
    return with_draw_dc(hdc, [&](Dc& dc) {
        // The polygons go into one shape and are filled together. That lets the DC's fill mode
        // work between them: with ALTERNATE, a square inside another leaves a hole, which filling
        // them one at a time would paint over.
        Path shape;
        size_t k = 0;
        for (int i = 0; i < npolys; ++i) {
            const auto dp = dev_points(dc, pts + k, size_t(counts[i]));
            k += size_t(counts[i]);
            shape.move_to(dp[0]);
            for (size_t j = 1; j < dp.size(); ++j) shape.line_to(dp[j], dp[0]);
            shape.close_figure();
        }
        emit_shape(dc, shape, true, dc.st.poly_fill_mode);
        return TRUE;
    });
}

// The parameter's address serves as a count array of length one; the checks on pts and count are
// left to PolyPolygon.
BOOL Polygon(HDC hdc, const POINT* pts, int count) { return PolyPolygon(hdc, pts, &count, 1); }

BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
    // One start point plus three per curve, so 4, 7 and 10 points pass while 5 and 6 fail.
    if (!pts || count < 4 || (count - 1) % 3) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    emf_record_points(hdc, 2, pts, count);
    return with_draw_dc(hdc, [&](Dc& dc) {
        const auto dp = dev_points(dc, pts, count);
        Path shape;
        shape.move_to(dp[0]);
        // Writing the bound as i + 2 < size avoids an unsigned subtraction. For 7 points i takes
        // the values 1 and 4.
        for (size_t i = 1; i + 2 < dp.size(); i += 3) shape.bezier_to(dp[i], dp[i + 1], dp[i + 2], dp[0]);
        if (dc.in_path()) {
            Path& p = dc.st.path;
            p.move_to(dp[0]);
            for (size_t i = 1; i + 2 < dp.size(); i += 3) p.bezier_to(dp[i], dp[i + 1], dp[i + 2], dp[0]);
        } else {
            stroke_figures(dc, shape.figures());
        }
        return TRUE;
    });
}

BOOL PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
    // The start comes from the current position, so the count is a plain multiple of three.
    if (!pts || count < 3 || count % 3) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    emf_record_points(hdc, 5, pts, count);
    return with_draw_dc(hdc, [&](Dc& dc) {
        const auto dp = dev_points(dc, pts, count);
        // Taken before cur_pos changes at the end. In a path it is passed along with the curves
        // instead of being added by a move_to, which would start a new figure.
        const PointD from = cur_dp(dc);
        if (dc.in_path()) {
            for (size_t i = 0; i + 2 < dp.size(); i += 3) dc.st.path.bezier_to(dp[i], dp[i + 1], dp[i + 2], from);
        } else {
            Path shape;
            shape.move_to(from);
            for (size_t i = 0; i + 2 < dp.size(); i += 3) shape.bezier_to(dp[i], dp[i + 1], dp[i + 2], from);
            stroke_figures(dc, shape.figures());
        }
        dc.st.cur_pos = pts[count - 1];
        return TRUE;
    });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    emf_record_box(hdc, 43, {left, top, right, bottom});
    return with_draw_dc(hdc, [&](Dc& dc) {
        const Box bx = shape_box(dc, left, top, right, bottom, inside_frame_inset(dc));
        // The pixel-exact route needs an upright box and either no pen or a thin solid one. Wide,
        // styled or geometric pens, rotated boxes and path recording go through the general
        // outline below.
        if (!dc.in_path() && bx.pixel && (pen_is_null(dc) || pen_is_thin_solid(dc))) {
            const POINT o = dc.origin;
            const bool pen = !pen_is_null(dc);
            // The brush fills inside the frame, or one pixel short on the right and bottom without a pen.
            const RECT in = pen ? RECT{bx.l + 1, bx.t + 1, bx.r - 1, bx.b - 1} : RECT{bx.l, bx.t, bx.r - 1, bx.b - 1};
            // paint_rect works in surface space, so the origin is added here; the frame below is
            // given to stroke_figures in device space. For [0, 10) with a pen the brush covers
            // 1..8 and the frame runs through 0 and 9; without a pen the brush covers 0..8.
            paint_rect(dc, {in.left + o.x, in.top + o.y, in.right + o.x, in.bottom + o.y}, cur_brush(dc));
            if (pen) {
                std::vector<Path::Figure> f(1);
                f[0].closed = true;
                f[0].pts = {{double(bx.l), double(bx.t)}, {double(bx.r - 1), double(bx.t)},
                            {double(bx.r - 1), double(bx.b - 1)}, {double(bx.l), double(bx.b - 1)}};
                stroke_figures(dc, f);
            }
            return TRUE;
        }
        Path shape;
        const Affine& m = bx.unit2dev;
        // The figure starts at the unit square's (-1, -1) corner and runs in the DC's arc
        // direction. With y down, counter-clockwise visits (-1, 1) next.
        const bool ccw = dc.st.arc_direction == AD_COUNTERCLOCKWISE;
        shape.move_to(m.apply(-1, -1));
        for (auto [u, v] : ccw ? std::vector<std::pair<int, int>>{{-1, 1}, {1, 1}, {1, -1}}
                               : std::vector<std::pair<int, int>>{{1, -1}, {1, 1}, {-1, 1}})
            shape.line_to(m.apply(u, v), {});
        shape.close_figure();
        emit_shape(dc, shape, true);
        return TRUE;
    });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    emf_record_box(hdc, 42, {left, top, right, bottom});
    return with_draw_dc(hdc, [&](Dc& dc) {
        const Box bx = shape_box(dc, left, top, right, bottom, inside_frame_inset(dc));
        if (!dc.in_path() && bx.pixel && (pen_is_null(dc) || pen_is_thin_solid(dc))) {
            // Corners as large as the box leave no straight edges, so the rounded-shape rows
            // become an ellipse.
            paint_round_shape(dc, bx, bx.r - bx.l, bx.b - bx.t, !pen_is_null(dc));
            return TRUE;
        }
        emit_shape(dc, ellipse_path(bx, dc.st.arc_direction), true);
        return TRUE;
    });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    emf_record_box(hdc, 44, {left, top, right, bottom, width, height});
    return with_draw_dc(hdc, [&](Dc& dc) {
        const Box bx = shape_box(dc, left, top, right, bottom, inside_frame_inset(dc));
        if (!dc.in_path() && bx.pixel && (pen_is_null(dc) || pen_is_thin_solid(dc))) {
            // Corner sizes are lengths and not positions, so only the scale factors apply, without
            // the translation; abs covers mirrored axes and negative arguments. round_rect_rows
            // caps sizes larger than the box.
            const int ew = round_coord(std::abs(width * dc.lp2dp.m11));
            const int eh = round_coord(std::abs(height * dc.lp2dp.m22));
            paint_round_shape(dc, bx, ew, eh, !pen_is_null(dc));
            return TRUE;
        }
        // Corners are quarter ellipses of width x height (unit-box fractions).
        const RECT n = rect_normalized(left, top, right, bottom);
        // A corner radius as a share of the half box: width 4 on a rectangle 20 wide gives 0.2,
        // and 0.2 of the half-width 10 is the wanted radius 2. The cap at 1 makes oversized
        // corners meet in the middle, and max(1, ...) avoids dividing by zero for an empty
        // rectangle.
        const double fx = std::min(1.0, std::abs(double(width)) / std::max(1, int(n.right - n.left)));
        const double fy = std::min(1.0, std::abs(double(height)) / std::max(1, int(n.bottom - n.top)));
        const Affine& m = bx.unit2dev;
        // Shrinks the unit circle to the corner's size, moves it to the corner's centre in the
        // unit box and then maps it to the device.
        auto corner = [&](double cx, double cy) { return Affine{fx, 0, 0, fy, cx, cy}.then(m); };
        Path shape;
        const bool ccw = dc.st.arc_direction == AD_COUNTERCLOCKWISE;
        const double q = kPi / 2, s = ccw ? -q : q;
        // Corners in drawing order: clockwise from the bottom right, counter-clockwise from the top right.
        const double cx[4] = {1 - fx, -1 + fx, -1 + fx, 1 - fx};
        const double cy[4] = {ccw ? -1 + fy : 1 - fy, ccw ? -1 + fy : 1 - fy, ccw ? 1 - fy : -1 + fy,
                              ccw ? 1 - fy : -1 + fy};
        for (int i = 0; i < 4; ++i) {
            const Affine cm = corner(cx[i], cy[i]);
            // Each corner starts where the previous quarter ended, so the angle advances by s.
            // Clockwise, corner 0 goes from (1, 1 - fy) to (1 - fx, 1). The line_to before the
            // later corners draws the straight edges, and close_figure supplies the last one.
            const double a = s * i;
            if (i == 0) shape.move_to(unit_pt(cm, a));
            else shape.line_to(unit_pt(cm, a), {});
            add_arc(shape, cm, a, s, {});
        }
        shape.close_figure();
        emit_shape(dc, shape, true);
        return TRUE;
    });
}

namespace {

enum class ArcKind { arc, arc_to, chord, pie };

// Shared body of the four arc calls. They differ in what comes before the curve (nothing, a line
// from the current position, or one from the centre), in whether the figure is closed and filled,
// and in whether the current position moves.
BOOL arc_call(HDC hdc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return with_draw_dc(hdc, [&](Dc& dc) {
        const ArcSpec s = arc_spec(dc, l, t, r, b, xs, ys, xe, ye);
        const Affine& m = s.box.unit2dev;
        // The end comes from the sweep on the ellipse, not from the caller's end radial, which may
        // lie elsewhere.
        const PointD start = unit_pt(m, s.a0), end = unit_pt(m, s.a0 + s.sweep);
        if (kind == ArcKind::arc && !dc.in_path() && s.box.pixel && pen_is_thin_solid(dc)) {
            paint_arc_pixels(dc, s.box, s.a0, s.sweep);
            return TRUE;
        }
        Path shape;
        if (kind == ArcKind::arc_to) {
            shape.move_to(cur_dp(dc));
            shape.line_to(start, {});
        } else if (kind == ArcKind::pie) {
            shape.move_to(m.apply(0, 0));
            shape.line_to(start, {});
        } else {
            shape.move_to(start);
        }
        add_arc(shape, m, s.a0, s.sweep, start);
        if (kind == ArcKind::chord || kind == ArcKind::pie) shape.close_figure();
        // In a path the line and the curve are appended directly, so that they continue the open
        // figure; the local shape begins with a move_to and would break it in two.
        if (kind == ArcKind::arc_to) {
            if (dc.in_path()) {
                dc.st.path.line_to(start, cur_dp(dc));
                add_arc(dc.st.path, m, s.a0, s.sweep, start);
            } else {
                stroke_figures(dc, shape.figures());
            }
            const PointD l2 = dc.dp2lp.apply(end);
            // The new position is the arc's end point, mapped back to logical units and rounded to
            // integers, so a following LineTo may start a fraction of a unit off the curve.
            dc.st.cur_pos = round_point(l2);
            return TRUE;
        }
        // An arc in a path begins a figure of its own and leaves it open, so later line calls can
        // extend it.
        if (kind == ArcKind::arc && dc.in_path()) {
            dc.st.path.move_to(start);
            add_arc(dc.st.path, m, s.a0, s.sweep, start);
            return TRUE;
        }
        // ArcTo has returned by now, so chord and pie are filled and a plain arc is just stroked.
        emit_shape(dc, shape, kind != ArcKind::arc);
        return TRUE;
    });
}

}  // namespace

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xstart, int ystart, int xend, int yend) {
    emf_record_box(hdc, 45, {left, top, right, bottom, xstart, ystart, xend, yend});
    return arc_call(hdc, ArcKind::arc, left, top, right, bottom, xstart, ystart, xend, yend);
}
BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    emf_record_box(hdc, 55, {left, top, right, bottom, x1, y1, x2, y2});
    return arc_call(hdc, ArcKind::arc_to, left, top, right, bottom, x1, y1, x2, y2);
}
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    emf_record_box(hdc, 46, {left, top, right, bottom, x1, y1, x2, y2});
    return arc_call(hdc, ArcKind::chord, left, top, right, bottom, x1, y1, x2, y2);
}
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
    emf_record_box(hdc, 47, {left, top, right, bottom, x1, y1, x2, y2});
    return arc_call(hdc, ArcKind::pie, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL AngleArc(HDC hdc, int x, int y, DWORD radius, FLOAT start, FLOAT sweep) {
    if (radius > 0x7fffffff) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        // Angles run counter-clockwise on screen: y grows downwards, so the unit circle is mirrored.
        const double r = radius;
        // Negating the vertical radius makes angles rise upwards: a start of 90 degrees maps to
        // (x, y - r), above the centre. The centre and radius are logical, so the DC's transform
        // is applied afterwards.
        const Affine m = Affine{r, 0, 0, -r, double(x), double(y)}.then(dc.lp2dp);
        // The clamp allows ten turns either way, which limits add_arc to 40 segments however large
        // the argument is.
        const double a0 = start * kPi / 180, sw = std::clamp(double(sweep), -3600.0, 3600.0) * kPi / 180;
        const PointD from = cur_dp(dc), first = unit_pt(m, a0), last = unit_pt(m, a0 + sw);
        Path* target = nullptr;
        Path shape;
        if (dc.in_path()) {
            target = &dc.st.path;
        } else {
            shape.move_to(from);
            target = &shape;
        }
        // A straight line joins the current position to the arc's start, as with ArcTo.
        target->line_to(first, from);
        // add_arc makes at least one segment, so a zero sweep is skipped to leave just the line.
        if (sw != 0) add_arc(*target, m, a0, sw, first);
        if (!dc.in_path()) stroke_figures(dc, shape.figures());
        const PointD l2 = dc.dp2lp.apply(last);
        dc.st.cur_pos = round_point(l2);
        return TRUE;
    });
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    if (!rc || !valid_brush_arg(brush)) return 0;
    if (emf_recording(hdc)) {
        // A system colour stands for its brush.
        const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
        HBRUSH b = v > 0 && v <= 64 ? CreateSolidBrush(sys_color(int(v - 1))) : brush;
        emf_record_fill(hdc, *rc, b);
        // Only the brush made for the recording is deleted; one passed in by the caller stays the
        // caller's.
        if (b != brush) DeleteObject(b);
    }
    return with_draw_dc(hdc, [&](Dc& dc) {
        // R2_COPYPEN makes the fill ignore the DC's raster operation, unlike shapes painted
        // through cur_brush.
        paint_rect(dc, lp_rect_to_surface(dc, *rc), brush_arg(dc, brush, R2_COPYPEN));
        return TRUE;
    });
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    if (!rc || !valid_brush_arg(brush)) return 0;
    return with_draw_dc(hdc, [&](Dc& dc) {
        const RECT r = lp_rect_to_surface(dc, *rc);
        if (rect_empty(r)) return TRUE;
        const Paint p = brush_arg(dc, brush, R2_COPYPEN);
        // The frame is one device pixel thick under any scale. The sides start below the top row
        // and stop above the bottom one, so corners are not painted twice: a 4 x 3 rectangle gets
        // rows 0 and 2 in full and just row 1 at the sides.
        paint_rect(dc, {r.left, r.top, r.right, r.top + 1}, p);
        if (r.bottom - 1 > r.top) paint_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, p);
        paint_rect(dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, p);
        if (r.right - 1 > r.left) paint_rect(dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, p);
        return TRUE;
    });
}

BOOL InvertRect(HDC hdc, const RECT* rc) {
    if (!rc) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        Paint p;
        // R2_NOT flips what is on the surface, so no colour is set, and a second call with the
        // same rectangle restores the picture.
        p.rop2 = R2_NOT;
        paint_rect(dc, lp_rect_to_surface(dc, *rc), p);
        return TRUE;
    });
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc) {
    if (!rc) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        const RECT r = lp_rect_to_surface(dc, *rc);
        if (rect_empty(r)) return TRUE;
        Paint inv;
        inv.rop2 = R2_NOT;
        // Every other pixel of the frame is inverted, so drawing it twice removes it.
        auto dot = [&](int x, int y) {
            // The parity uses surface coordinates and not the distance from the corner, so a
            // rectangle drawn again in the same place hits the same pixels.
            if (((x + y) & 1) == 0) paint_span(dc, y, x, x + 1, inv);
        };
        for (int x = r.left; x < r.right; ++x) {
            dot(x, r.top);
            if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
        }
        // The columns leave out the top and bottom rows, already done above. A corner visited
        // twice would be inverted back and vanish; the checks for one-pixel heights and widths
        // prevent the same thing.
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            dot(r.left, y);
            if (r.right - 1 > r.left) dot(r.right - 1, y);
        }
        return TRUE;
    });
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags) {
    if (!rc) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        enum { C_WINDOWFRAME = 6, C_WINDOW = 5, C_3DFACE = 15, C_3DSHADOW = 16, C_3DHILIGHT = 20, C_3DDKSHADOW = 21,
               C_3DLIGHT = 22 };
        RECT r = lp_rect_to_surface(dc, *rc);
        const POINT o = dc.origin;
        // Top-left and bottom-right colours of the outer and the inner line (Windows 95 scheme).
        int tl[2] = {-1, -1}, br[2] = {-1, -1};
        if (edge & BDR_RAISEDOUTER) tl[0] = C_3DLIGHT, br[0] = C_3DDKSHADOW;
        if (edge & BDR_SUNKENOUTER) tl[0] = C_3DSHADOW, br[0] = C_3DHILIGHT;
        if (edge & BDR_RAISEDINNER) tl[1] = C_3DHILIGHT, br[1] = C_3DSHADOW;
        if (edge & BDR_SUNKENINNER) tl[1] = C_3DDKSHADOW, br[1] = C_3DLIGHT;
        if (flags & BF_SOFT) {
            if (edge & BDR_RAISEDOUTER) tl[0] = C_3DHILIGHT;
            if (edge & BDR_RAISEDINNER) tl[1] = C_3DLIGHT;
        }
        if (flags & (BF_FLAT | BF_MONO)) {
            // BF_MONO wins over BF_FLAT when both are set. Only the colours of lines that exist
            // are replaced, so the edge keeps its thickness.
            const int outer = flags & BF_MONO ? C_WINDOWFRAME : C_3DSHADOW;
            const int inner = flags & BF_MONO ? C_WINDOW : C_3DFACE;
            for (int k = 0; k < 2; ++k)
                if (tl[k] >= 0) tl[k] = br[k] = k == 0 ? outer : inner;
        }
        for (int k = 0; k < 2; ++k) {
            // A missing line is skipped without shrinking r, so an inner line on its own lies
            // directly on the rectangle's border.
            if (tl[k] < 0) continue;
            const Paint a = solid_paint(dc, sys_color(tl[k])), b = solid_paint(dc, sys_color(br[k]));
            if (rect_empty(r)) break;
            // Bottom-right lines own the two far corners.
            if (flags & BF_TOP) paint_rect(dc, {r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1}, a);
            if (flags & BF_LEFT) paint_rect(dc, {r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)}, a);
            if (flags & BF_RIGHT) paint_rect(dc, {r.right - 1, r.top, r.right, r.bottom}, b);
            if (flags & BF_BOTTOM) paint_rect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, b);
            // Moves in only the sides that were drawn, so the second line and the middle fill
            // reach the border wherever a side was left out. With all four sides and both lines, a
            // 100 x 20 rectangle at the origin leaves 2, 2, 98, 18.
            if (flags & BF_TOP) ++r.top;
            if (flags & BF_LEFT) ++r.left;
            if (flags & BF_RIGHT) --r.right;
            if (flags & BF_BOTTOM) --r.bottom;
        }
        if ((flags & BF_MIDDLE) && !rect_empty(r))
            paint_rect(dc, r, solid_paint(dc, sys_color(flags & BF_MONO ? C_WINDOW : C_3DFACE)));
        if (flags & BF_ADJUST) {
            // Undoes lp_rect_to_surface step by step: origin off first, then device to logical.
            // The caller's rectangle receives what is left inside the edge and is written only
            // when BF_ADJUST is set.
            r.left -= o.x, r.right -= o.x, r.top -= o.y, r.bottom -= o.y;
            POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
            for (POINT& q : p) {
                const PointD l2 = dc.dp2lp.apply(q.x, q.y);
                q = round_point(l2);
            }
            *rc = rect_normalized(p[0].x, p[0].y, p[1].x, p[1].y);
        }
        return TRUE;
    });
}

namespace {

// The surface pixel at a logical point, or null when it is clipped away.
uint32_t* pixel_at(Dc& dc, int x, int y) {
    if (!dc.surface) return nullptr;
    const POINT p = dc.lp_to_dp_int(x, y);
    const int sx = p.x + dc.origin.x, sy = p.y + dc.origin.y;
    if (!dc.clip().contains(sx, sy)) return nullptr;
    dc.touch(sx, sy, sx + 1, sy + 1);
    return dc.surface->row(sy) + sx;
}

}  // namespace

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    COLORREF out = CLR_INVALID;
    with_draw_dc(hdc, [&](Dc& dc) {
        // The result is read back from the stored pixel, so it is the colour the surface really
        // holds and can differ from the one asked for. A clipped point leaves CLR_INVALID.
        if (uint32_t* px = pixel_at(dc, x, y)) *px = dc.device_pixel(color), out = colorref_from_pixel(*px);
        return TRUE;
    });
    return out;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    COLORREF out = CLR_INVALID;
    with_draw_dc(hdc, [&](Dc& dc) {
        // pixel_at has marked the pixel as changed, so dirty is emptied below, while the DrawScope
        // is still open.
        if (const uint32_t* px = pixel_at(dc, x, y)) out = colorref_from_pixel(*px & kPixelMask);
        dc.dirty = {0, 0, 0, 0};  // reading changes nothing
        return TRUE;
    });
    return out;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
    auto r = obj_as<RegionObj>(rgn);
    if (!r || !valid_brush_arg(brush)) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        paint_region(dc, region_to_surface(dc, r->rgn), brush_arg(dc, brush, R2_COPYPEN));
        return TRUE;
    });
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
    auto r = obj_as<RegionObj>(rgn);
    if (!r) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        // Uses the selected brush with the DC's raster operation, whereas FillRgn takes a brush
        // argument and copies it.
        paint_region(dc, region_to_surface(dc, r->rgn), cur_brush(dc));
        return TRUE;
    });
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
    auto r = obj_as<RegionObj>(rgn);
    if (!r) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        Paint p;
        p.rop2 = R2_NOT;
        paint_region(dc, region_to_surface(dc, r->rgn), p);
        return TRUE;
    });
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
    auto r = obj_as<RegionObj>(rgn);
    if (!r || !valid_brush_arg(brush) || width < 0 || height < 0) return FALSE;
    return with_draw_dc(hdc, [&](Dc& dc) {
        // The frame is what erosion by width x height takes away.
        Region inner = r->rgn;
        // Intersecting the region with copies moved left, right, up and down keeps the points that
        // lie far enough from the border. For a 10 x 10 square with width 2 and height 1, x 2..7
        // and y 1..8 remain. A region too thin for the frame leaves nothing inside and is painted
        // whole; zero for both sizes paints nothing.
        for (auto [dx, dy] : {std::pair{width, 0}, {-width, 0}, {0, height}, {0, -height}}) {
            Region moved = r->rgn;
            moved.offset(dx, dy);
            inner = Region::combine(inner, moved, RGN_AND);
        }
        const Region frame = Region::combine(r->rgn, inner, RGN_DIFF);
        // Width and height were applied in logical units, so the frame's thickness scales with the
        // transform, unlike FrameRect's single device pixel.
        paint_region(dc, region_to_surface(dc, frame), brush_arg(dc, brush, R2_COPYPEN));
        return TRUE;
    });
}
