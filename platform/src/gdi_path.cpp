// Paths: the recorded figures of a path bracket and what can be done with them afterwards.

#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "vxwin/errors.h"

namespace vxwin::gdi {

// Appends the points after p0 but not p0 itself, so the caller must already have it in out. The
// points are taken by value, which lets p0 come from out even though push_back may reallocate it.
void flatten_bezier(PointD p0, PointD p1, PointD p2, PointD p3, double tolerance, std::vector<PointD>& out) {
    // The flatness of a cubic is bounded by 3/4 of its largest second difference over n^2.
    const double ddx = std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
    const double ddy = std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
    const double dd = std::sqrt(ddx * ddx + ddy * ddy);
    // With dd 48 and tolerance 0.25 this is sqrt(144), so 12 segments. The floor on tolerance
    // avoids a division by zero.
    int n = static_cast<int>(std::ceil(std::sqrt(dd * 0.75 / std::max(tolerance, 1e-6))));
    // At least one segment is needed for a straight curve to reach p3; the upper limit bounds the
    // output of a huge one.
    n = std::clamp(n, 1, 1024);
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

void Path::move_to(PointD p) {
    if (!types.empty() && types.back() == PT_MOVETO) {
        pts.back() = p;  // a figure of nothing but a move is replaced
    } else {
        pts.push_back(p);
        types.push_back(PT_MOVETO);
    }
    figure_open_ = true;
}

// from matters only when no figure is open, as after close_figure: the new figure then starts
// there.
void Path::line_to(PointD p, PointD from) {
    if (!figure_open_) move_to(from);
    pts.push_back(p);
    types.push_back(PT_LINETO);
}

void Path::bezier_to(PointD c1, PointD c2, PointD p, PointD from) {
    if (!figure_open_) move_to(from);
    // The three points go in together, because figures() reads a curve as three consecutive
    // PT_BEZIERTO entries.
    for (PointD q : {c1, c2, p}) {
        pts.push_back(q);
        types.push_back(PT_BEZIERTO);
    }
}

void Path::close_figure() {
    // The flag sits on the last point of the figure. A lone move gets none, as there is nothing to
    // close.
    if (figure_open_ && !types.empty() && types.back() != PT_MOVETO) types.back() |= PT_CLOSEFIGURE;
    figure_open_ = false;
}

std::vector<Path::Figure> Path::figures(double tolerance) const {
    std::vector<Figure> figs;
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE t = types[i] & ~PT_CLOSEFIGURE;
        // A path that does not begin with a move still gets a figure, so figs.back() below is
        // valid.
        if (t == PT_MOVETO || figs.empty()) {
            figs.push_back({{pts[i]}, false});
        } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
            flatten_bezier(figs.back().pts.back(), pts[i], pts[i + 1], pts[i + 2], tolerance, figs.back().pts);
            // Steps to the end point of the curve, which is the entry that can carry the close
            // flag tested below.
            i += 2;
        } else {
            figs.back().pts.push_back(pts[i]);
        }
        if (types[i] & PT_CLOSEFIGURE) figs.back().closed = true;
    }
    return figs;
}

void Path::flatten(double tolerance) {
    Path out;
    for (const Figure& f : figures(tolerance)) {
        out.pts.push_back(f.pts[0]);
        out.types.push_back(PT_MOVETO);
        for (size_t i = 1; i < f.pts.size(); ++i) {
            out.pts.push_back(f.pts[i]);
            out.types.push_back(PT_LINETO);
        }
        if (f.closed && out.types.back() != PT_MOVETO) out.types.back() |= PT_CLOSEFIGURE;
    }
    // The whole object is replaced, so the open state must be carried over for later line_to and
    // close_figure calls.
    out.figure_open_ = figure_open_;
    *this = std::move(out);
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

namespace {

// The DC of a call that needs a finished path (EndPath done).
std::shared_ptr<Dc> dc_with_path(HDC hdc) {
    // path_state is 0 without a path, 1 between BeginPath and EndPath and 2 once the path is
    // finished.
    auto dc = dc_from_handle(hdc);
    if (dc && dc->st.path_state != 2) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    return dc;
}

void discard_path(Dc& dc) {
    dc.st.path.clear();
    dc.st.path_state = 0;
}

// Open figures are included too, since the scan converter closes each polygon itself. to_surface
// adds the DC origin for painting; regions are built without it. figures() returns fresh copies,
// so moving the points out leaves the path intact.
Polygons closed_polygons(const Dc& dc, bool to_surface) {
    Polygons polys;
    for (Path::Figure& f : dc.st.path.figures()) {
        if (to_surface)
            for (PointD& p : f.pts) p.x += dc.origin.x, p.y += dc.origin.y;
        polys.push_back(std::move(f.pts));
    }
    return polys;
}

BOOL paint_path(HDC hdc, bool fill, bool stroke) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    if (!dc) return FALSE;
    {
        DrawScope scope(*dc);
        // Filling comes first so that the outline lies on top of the interior.
        if (fill) fill_polygons(*dc, closed_polygons(*dc, true), dc->st.poly_fill_mode,
                                brush_paint(*dc, dc->st.brush.get(), dc->st.rop2));
        if (stroke) stroke_figures(*dc, dc->st.path.figures());
    }
    // Painting consumes the path: a second FillPath without a new bracket fails in dc_with_path.
    discard_path(*dc);
    return TRUE;
}

}  // namespace

namespace {

template <class F>
BOOL with_path_dc(HDC hdc, F&& f) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    return dc ? f(*dc) : FALSE;
}

}  // namespace

BOOL BeginPath(HDC hdc) {
    emf_record(hdc, 59, {});
    return with_path_dc(hdc, [](Dc& dc) {
        // Starting again drops an earlier path, whether it was finished or not.
        dc.st.path.clear();
        dc.st.path_state = 1;
        return TRUE;
    });
}

BOOL EndPath(HDC hdc) {
    emf_record(hdc, 60, {});
    return with_path_dc(hdc, [](Dc& dc) -> BOOL {
        // Only a path being recorded can be ended, so a second EndPath fails.
        if (dc.st.path_state != 1) return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
        dc.st.path_state = 2;
        return TRUE;
    });
}

BOOL AbortPath(HDC hdc) {
    emf_record(hdc, 68, {});
    return with_path_dc(hdc, [](Dc& dc) {
        discard_path(dc);
        return TRUE;
    });
}

BOOL CloseFigure(HDC hdc) {
    emf_record(hdc, 61, {});
    return with_path_dc(hdc, [](Dc& dc) -> BOOL {
        if (dc.st.path_state != 1 || !dc.st.path.figure_open()) return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
        dc.st.path.close_figure();
        return TRUE;
    });
}

BOOL FillPath(HDC hdc) {
    // Must come before paint_path, which clears the path.
    emf_record_path(hdc, 62);
    return paint_path(hdc, true, false);
}
BOOL StrokePath(HDC hdc) {
    emf_record_path(hdc, 64);
    return paint_path(hdc, false, true);
}
BOOL StrokeAndFillPath(HDC hdc) {
    emf_record_path(hdc, 63);
    return paint_path(hdc, true, true);
}

BOOL FlattenPath(HDC hdc) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    if (!dc) return FALSE;
    // The path stays finished and selected, so it can still be filled, stroked or read.
    dc->st.path.flatten();
    return TRUE;
}

BOOL WidenPath(HDC hdc) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    if (!dc) return FALSE;
    // The square root of the determinant is the mean scale from logical to device units. A plain
    // pen of width 3 at scale 0.5 counts as 1.5 and widens; one of width 2 counts as 1.0 and is
    // refused.
    auto pen = std::dynamic_pointer_cast<PenObj>(dc->st.pen);
    // Only pens with a width of their own widen: geometric ones and wide CreatePen pens.
    if (!pen || pen->is_null() ||
        !(pen->geometric() || pen->width * std::sqrt(std::abs(dc->lp2dp.det())) > 1.0))
        return SetLastError(ERROR_CAN_NOT_COMPLETE), FALSE;
    const Polygons polys = widen_figures(*dc, *pen, dc->st.path.figures());
    Path out;
    for (const auto& poly : polys) {
        // Each outline needs at least one point. The figure is open from here on, so the from
        // argument of line_to goes unused.
        out.move_to(poly[0]);
        for (size_t i = 1; i < poly.size(); ++i) out.line_to(poly[i], poly[0]);
        out.close_figure();
    }
    dc->st.path = std::move(out);
    return TRUE;
}

int GetPath(HDC hdc, LPPOINT pts, LPBYTE types, int count) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    if (!dc) return -1;
    const Path& path = dc->st.path;
    const int n = static_cast<int>(path.pts.size());
    // A count of zero asks for the size alone and touches neither buffer.
    if (count == 0) return n;
    if (count < n || !pts || !types) return SetLastError(ERROR_BUFFER_OVERFLOW), -1;
    for (int i = 0; i < n; ++i) {
        // The path is kept in device coordinates, while callers expect logical ones, rounded to
        // integers.
        const PointD l = dc->dp2lp.apply(path.pts[static_cast<size_t>(i)]);
        pts[i] = round_point(l);
        types[i] = path.types[static_cast<size_t>(i)];
    }
    return n;
}

HRGN PathToRegion(HDC hdc) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    if (!dc) return nullptr;
    auto r = std::make_shared<RegionObj>();
    r->rgn = polygons_to_region(closed_polygons(*dc, false), dc->st.poly_fill_mode);
    // The region holds its own spans by now, so the path can go.
    discard_path(*dc);
    return static_cast<HRGN>(obj_insert(r));
}

BOOL SelectClipPath(HDC hdc, int mode) {
    GdiLock lock;
    auto dc = dc_with_path(hdc);
    // A bad mode returns before the path is discarded, so the caller can try again with it.
    if (!dc || mode < RGN_AND || mode > RGN_COPY) return FALSE;
    emf_record(hdc, 67, {mode});
    const Region rgn = polygons_to_region(closed_polygons(*dc, false), dc->st.poly_fill_mode);
    // The path is used up even if combining the clip then fails.
    discard_path(*dc);
    return combine_dc_clip(*dc, &rgn, mode) != ERROR;
}
