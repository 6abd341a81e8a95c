// Regions as y-x banded rectangle lists, the region functions and the DC clip functions.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "gdi_clip.h"
#include "vxwin/errors.h"

namespace vxwin::gdi {

namespace {

// One band: rows [top, bottom) covered by the sorted disjoint x intervals xs (pairs).
struct Band {
    // Rows are half-open, so a band ending at 5 and one starting at 5 share no row. Bands taken
    // from a region keep its top-to-bottom order.
    int top, bottom;
    std::vector<int> xs;
};

// Relies on the y-x order of a region's list: rectangles of one band sit next to each other and
// share top and bottom, so a change of top is enough to start a new band. Rectangles (0,0,2,4) and
// (6,0,9,4) become one band with xs {0,2,6,9}.
std::vector<Band> bands_of(const std::vector<RECT>& rects) {
    std::vector<Band> out;
    for (const RECT& r : rects) {
        if (out.empty() || out.back().top != r.top) out.push_back({r.top, r.bottom, {}});
        out.back().xs.push_back(r.left);
        out.back().xs.push_back(r.right);
    }
    return out;
}

// Decides whether a point belongs to the result, given whether it lies in a and in b. Modes not
// listed, RGN_COPY among them, keep a alone.
bool op_keeps(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

// Boolean combination of two interval lists.
void combine_intervals(const std::vector<int>& a, const std::vector<int>& b, int mode, std::vector<int>& out) {
    // Sweeps both edge lists from left to right. Each edge toggles membership of its list, and an
    // output edge is written only where the combined answer changes. With a = {0,10}, b = {4,6}
    // and RGN_DIFF the answer turns on at 0, off at 4, on at 6 and off at 10, giving {0,4,6,10}.
    out.clear();
    size_t i = 0, j = 0;
    bool ina = false, inb = false, inside = false;
    while (i < a.size() || j < b.size()) {
        // A used-up list reads as INT_MAX, so the remaining edges of the other list are taken
        // first.
        const int xa = i < a.size() ? a[i] : INT_MAX;
        const int xb = j < b.size() ? b[j] : INT_MAX;
        const int x = std::min(xa, xb);
        // Edges at the same x in both lists are toggled before the answer is worked out. Taken one
        // at a time, they could open and close an interval of zero width.
        if (xa == x) ina = !ina, ++i;
        if (xb == x) inb = !inb, ++j;
        const bool now = op_keeps(mode, ina, inb);
        if (now != inside) {
            // Happens when one list holds the same x twice: {0,5,5,10} closes at 5 and reopens at
            // 5, so the 5 is taken back and the output is {0,10}.
            if (!out.empty() && now && out.back() == x) out.pop_back();  // touching: merge
            else out.push_back(x);
            inside = now;
        }
    }
}

}  // namespace

// Builds banded rectangle lists band by band, merging equal neighbouring bands.
struct RegionBuilder {
    // Filled directly through rects_, so its box is stale until finish() runs.
    Region rgn;
    size_t last_band = 0;  // index of the previous band's first rectangle
    bool have_band = false;

    // Bands have to arrive from top to bottom without overlap, each with sorted disjoint
    // intervals. Merging equal neighbours makes the list the only one possible for its area, which
    // Region::operator== depends on. Rows 0 to 1 and 1 to 2, both with {2,5}, end up as the single
    // rectangle (2,0,5,2).
    void add_band(int top, int bottom, const std::vector<int>& xs) {
        // An empty band leaves last_band alone. The next band then starts below the stored bottom,
        // so the gap keeps the two from merging.
        if (xs.empty() || top >= bottom) return;
        auto& rects = rgn.rects_;
        if (have_band && rects[last_band].bottom == top) {
            const size_t n = rects.size() - last_band;
            // Two edges per rectangle: the interval counts must agree before the edges are
            // compared, which also keeps the index into xs in range.
            bool same = n * 2 == xs.size();
            for (size_t k = 0; same && k < n; ++k)
                same = rects[last_band + k].left == xs[2 * k] && rects[last_band + k].right == xs[2 * k + 1];
            if (same) {
                // Every rectangle of the band grows together, because a band's rectangles must
                // share one bottom.
                for (size_t k = last_band; k < rects.size(); ++k) rects[k].bottom = bottom;
                return;
            }
        }
        last_band = rects.size();
        have_band = true;
        for (size_t k = 0; k + 1 < xs.size(); k += 2) rects.push_back({xs[k], top, xs[k + 1], bottom});
    }
    // Moves the region out, so the builder is spent after this call.
    Region finish() {
        rgn.recompute_box();
        return std::move(rgn);
    }
};

RECT rect_intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that don't meet give crossed edges, such as left 8 and right 5. They are turned
    // into the one zero rectangle.
    if (rect_empty(r)) r = {0, 0, 0, 0};
    return r;
}

RECT rect_union(const RECT& a, const RECT& b) {
    // Empty rectangles are ignored rather than spanned. Otherwise a {0,0,0,0} would stretch the
    // result to the origin.
    if (rect_empty(a)) return b;
    if (rect_empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT rect_normalized(int l, int t, int r, int b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

void Region::set_rect(const RECT& r) {
    rects_.clear();
    // An empty rectangle is stored as no rectangle at all, so that an empty region is recognised
    // by its empty list.
    if (!rect_empty(r)) rects_.push_back(r);
    recompute_box();
}

// Has to run after any change to rects_, since combine, intersects and GetRgnBox work from the box
// without looking at the list again. Left and right need the full pass, as each band may have its
// own extremes.
void Region::recompute_box() {
    if (rects_.empty()) {
        box_ = {0, 0, 0, 0};
        return;
    }
    box_ = rects_.front();
    for (const RECT& r : rects_) box_ = rect_union(box_, r);
}

bool Region::operator==(const Region& o) const {
    if (rects_.size() != o.rects_.size()) return false;
    // A byte comparison is enough because RECT is four integers without padding and equal areas
    // have equal lists, thanks to the merging in RegionBuilder.
    return std::memcmp(rects_.data(), o.rects_.data(), rects_.size() * sizeof(RECT)) == 0;
}

int Region::complexity() const {
    if (rects_.empty()) return NULLREGION;
    return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::offset(int dx, int dy) {
    // All rectangles move by the same amount, so their order and banding stay valid and nothing
    // has to be rebuilt.
    for (RECT& r : rects_) r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    recompute_box();
}

size_t Region::band_index(int y) const {
    // Bottoms never decrease along the list, which allows a binary search. The result is the first
    // rectangle ending below row y. If y falls in a gap between bands, that rectangle starts
    // further down, and if y is past the last band, the index equals the list's size.
    auto it = std::upper_bound(rects_.begin(), rects_.end(), y, [](int v, const RECT& r) { return v < r.bottom; });
    return static_cast<size_t>(it - rects_.begin());
}

bool Region::contains(int x, int y) const {
    bool hit = false;
    // Clips the one-pixel span [x, x + 1) on row y; a callback means that the pixel is covered.
    clip_span(y, x, x + 1, [&](int, int) { hit = true; });
    return hit;
}

bool Region::intersects(const RECT& r) const {
    // The box test turns away far-off rectangles before the walk through the list.
    if (rect_empty(rect_intersect(box_, r))) return false;
    for (const RECT& q : rects_)
        if (!rect_empty(rect_intersect(q, r))) return true;
    return false;
}

// Cuts the rows at every band edge of either region, combines the x intervals within each strip
// and lets RegionBuilder join strips that come out equal. The inputs are only read, so the result
// may be assigned over one of them.
Region Region::combine(const Region& a, const Region& b, int mode) {
    if (mode == RGN_COPY) return a;
    // Quick answers keep the common clip cases cheap.
    if (mode == RGN_AND && (a.empty() || b.empty())) return {};
    if ((mode == RGN_OR || mode == RGN_XOR) && b.empty()) return a;
    if ((mode == RGN_OR || mode == RGN_XOR) && a.empty()) return b;
    if (mode == RGN_DIFF && (a.empty() || b.empty())) return a;
    // A one-rectangle region is the same as its box, so intersecting the boxes is exact here.
    if (mode == RGN_AND && a.rects_.size() == 1 && b.rects_.size() == 1) return Region(rect_intersect(a.box_, b.box_));

    const std::vector<Band> ba = bands_of(a.rects_), bb = bands_of(b.rects_);
    // Between two neighbouring values of ys neither region has a band edge, so one interval list
    // describes each region for the whole strip. Bands 0 to 10 and 5 to 15 give the strips 0 to 5,
    // 5 to 10 and 10 to 15.
    std::vector<int> ys;
    for (const Band& x : ba) ys.push_back(x.top), ys.push_back(x.bottom);
    for (const Band& x : bb) ys.push_back(x.top), ys.push_back(x.bottom);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    RegionBuilder rb;
    // A lasting empty list lets xa and xb be references whether or not a band covers the strip.
    static const std::vector<int> none;
    std::vector<int> xs;
    // Both indices only move forward, since strips and bands run downwards together.
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k], y1 = ys[k + 1];
        while (ia < ba.size() && ba[ia].bottom <= y0) ++ia;
        while (ib < bb.size() && bb[ib].bottom <= y0) ++ib;
        // The band found ends below y0 but may also start below it. Such a strip lies in a gap of
        // the region and counts as empty.
        const std::vector<int>& xa = (ia < ba.size() && ba[ia].top <= y0) ? ba[ia].xs : none;
        const std::vector<int>& xb = (ib < bb.size() && bb[ib].top <= y0) ? bb[ib].xs : none;
        combine_intervals(xa, xb, mode, xs);
        rb.add_band(y0, y1, xs);
    }
    return rb.finish();
}

Region Region::from_rows(int top, const std::vector<std::vector<int>>& spans) {
    RegionBuilder rb;
    // Each row goes in as a band one pixel high. Empty rows are dropped, and runs of equal rows
    // collapse into one band.
    for (size_t i = 0; i < spans.size(); ++i) rb.add_band(top + static_cast<int>(i), top + static_cast<int>(i) + 1, spans[i]);
    return rb.finish();
}

// Expects the spans grouped by row from top to bottom, and by rising x0 within a row. Neither
// order is established here.
Region Region::from_spans(const std::vector<Span>& spans) {
    RegionBuilder rb;
    std::vector<int> xs;
    size_t i = 0;
    while (i < spans.size()) {
        const int y = spans[i].y;
        xs.clear();
        for (; i < spans.size() && spans[i].y == y; ++i) {
            if (spans[i].x0 >= spans[i].x1) continue;
            // Overlapping or touching spans are joined: 0 to 5 followed by 3 to 8 becomes 0 to 8.
            // Taking the larger end matters when the later span lies wholly inside the earlier
            // one.
            if (!xs.empty() && xs.back() >= spans[i].x0) xs.back() = std::max(xs.back(), spans[i].x1);
            else xs.push_back(spans[i].x0), xs.push_back(spans[i].x1);
        }
        rb.add_band(y, y + 1, xs);
    }
    return rb.finish();
}

Region Region::from_rects(const std::vector<RECT>& rects) {
    // A sweep down the rows with the rectangles that cover the current band, so that lists
    // already in bands (as regions from files are) take a time near their length.
    std::vector<RECT> sorted;
    // Accepts rectangles in any order, overlapping or not. For (0,0,10,10) and (5,5,15,15) the
    // bands are rows 0 to 5 with {0,10}, rows 5 to 10 with {0,15} and rows 10 to 15 with {5,15}.
    for (const RECT& r : rects)
        if (!rect_empty(r)) sorted.push_back(r);
    // Ordering by top lets next admit rectangles in a single forward pass.
    std::sort(sorted.begin(), sorted.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<int> ys;
    for (const RECT& r : sorted) ys.push_back(r.top), ys.push_back(r.bottom);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RegionBuilder rb;
    std::vector<int> row, merged;
    // Points into sorted, which must not change size from here on.
    std::vector<const RECT*> active;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        while (next < sorted.size() && sorted[next].top <= ys[k]) active.push_back(&sorted[next++]);
        // Bottoms are exclusive, so a rectangle ending at this very row no longer covers it.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const RECT* r) { return r->bottom <= ys[k]; }),
                     active.end());
        row.clear();
        for (const RECT* r : active) row.push_back(r->left), row.push_back(r->right);
        // Union of the intervals: sort by start and merge overlapping or touching ones.
        std::vector<std::pair<int, int>> iv;
        for (size_t i = 0; i < row.size(); i += 2) iv.emplace_back(row[i], row[i + 1]);
        std::sort(iv.begin(), iv.end());
        merged.clear();
        for (auto [x0, x1] : iv) {
            if (!merged.empty() && x0 <= merged.back()) merged.back() = std::max(merged.back(), x1);
            else merged.push_back(x0), merged.push_back(x1);
        }
        rb.add_band(ys[k], ys[k + 1], merged);
    }
    return rb.finish();
}

namespace {

Region rows_to_region(const RowSpans& s) {
    // Each row holds at most one interval. Rows whose start is not below their end keep an empty
    // list, which from_rows skips while still counting the row.
    std::vector<std::vector<int>> spans(s.rows.size());
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (s.rows[i].first < s.rows[i].second) spans[i] = {s.rows[i].first, s.rows[i].second};
    return Region::from_rows(s.top, spans);
}

// Rows beyond this distance from the origin are left out of regions made from shapes.
constexpr int kRegionRows = 1 << 20;

std::shared_ptr<RegionObj> region_of(HRGN h) {
    auto r = obj_as<RegionObj>(h);
    // Sets the error for all callers, which then need only return their own failure value.
    if (!r) SetLastError(ERROR_INVALID_HANDLE);
    return r;
}

HRGN insert_region(Region&& rgn) {
    auto obj = std::make_shared<RegionObj>();
    obj->rgn = std::move(rgn);
    return static_cast<HRGN>(obj_insert(obj));
}

// Points of logical polygons in device space (regions made from points take them as given).
Polygons polys_from_points(const POINT* pts, const INT* counts, int npolys) {
    Polygons polys;
    // k runs on across polygons because their points are stored end to end: with counts {3,4} the
    // second polygon takes points 3 to 6.
    size_t k = 0;
    for (int i = 0; i < npolys; ++i) {
        std::vector<PointD> poly;
        for (int j = 0; j < counts[i]; ++j, ++k) poly.push_back({double(pts[k].x), double(pts[k].y)});
        polys.push_back(std::move(poly));
    }
    return polys;
}

int clip_result(const Dc& dc) { return dc.clip().complexity(); }

// A logical rectangle in device space (normalised).
RECT lp_rect_to_dp(const Dc& dc, int l, int t, int r, int b) {
    // Mapping opposite corners can swap left with right or top with bottom, as with a y axis that
    // points up, hence the normalising.
    const POINT a = dc.lp_to_dp_int(l, t), c = dc.lp_to_dp_int(r, b);
    return rect_normalized(a.x, a.y, c.x, c.y);
}

}  // namespace

Region lp_rect_region(const Dc& dc, int l, int t, int r, int b) {
    // Without rotation or shear the image is still a rectangle. Otherwise the four mapped corners
    // are filled as a polygon, limited to the row range.
    if (dc.lp2dp.axis_aligned()) return Region(lp_rect_to_dp(dc, l, t, r, b));
    const Affine& m = dc.lp2dp;
    return polygons_to_region_rows({{m.apply(l, t), m.apply(r, t), m.apply(r, b), m.apply(l, b)}}, WINDING, -kRegionRows,
                                   kRegionRows);
}

Region dc_everything(const Dc& dc) {
    // A DC without a surface falls back on the size from its capabilities.
    RECT r = dc.surface ? dc.surface->bounds() : RECT{0, 0, dc.caps.horzres, dc.caps.vertres};
    Region g(r);
    // Surface coordinates are device coordinates plus the origin. Taking the origin away puts the
    // result in the same space as st.clip.
    g.offset(-dc.origin.x, -dc.origin.y);
    return g;
}

int combine_dc_clip(Dc& dc, const Region* rgn, int mode) {
    if (mode == RGN_COPY) {
        // Copying a null region removes the clip altogether, which differs from selecting an empty
        // region: that one hides everything.
        dc.st.has_clip = rgn != nullptr;
        dc.st.clip = rgn ? *rgn : Region();
    } else {
        if (!rgn) return ERROR;
        // With no clip set, combining starts from the whole drawing area. That way RGN_DIFF on a
        // fresh DC cuts a hole out of it.
        const Region cur = dc.st.has_clip ? dc.st.clip : dc_everything(dc);
        dc.st.clip = Region::combine(cur, *rgn, mode);
        dc.st.has_clip = true;
    }
    // Comes after st is updated and before clip_result, which reports dc.clip() and not st.clip.
    dc.clip_changed();
    return clip_result(dc);
}

}  // namespace vxwin::gdi

using namespace vxwin::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    GdiLock lock;
    return insert_region(Region(rect_normalized(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
    if (!rc) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int wellipse, int hellipse) {
    GdiLock lock;
    const RECT r = rect_normalized(left, top, right, bottom);
    return insert_region(rows_to_region(
        round_rect_rows(r.left, r.top, r.right, r.bottom, wellipse, hellipse, -kRegionRows, kRegionRows)));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    // An ellipse is a rounded rectangle whose corner ellipses are as large as the rectangle
    // itself. Normalising first keeps both diameters from being negative.
    const RECT r = rect_normalized(left, top, right, bottom);
    return CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, r.right - r.left, r.bottom - r.top);
}

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
    if (!rc) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int npolys, int mode) {
    if (!pts || !counts || npolys <= 0 || (mode != ALTERNATE && mode != WINDING))
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    // Counts are checked before any point is read, since polys_from_points uses them to walk pts.
    // A count of zero is accepted and yields a polygon without points.
    for (int i = 0; i < npolys; ++i)
        if (counts[i] < 0) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    GdiLock lock;
    return insert_region(polygons_to_region(polys_from_points(pts, counts, npolys), mode));
}

HRGN CreatePolygonRgn(const POINT* pts, int count, int mode) {
    // The address of the local count serves as an array of one entry.
    return CreatePolyPolygonRgn(pts, &count, 1, mode);
}

HRGN ExtCreateRegion(const XFORM* xf, DWORD size, const RGNDATA* data) {
    // The size test comes first, so the header's fields are read only when the buffer is large
    // enough to hold them.
    if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
        data->rdh.iType != RDH_RECTANGLES)
        return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    const DWORD count = data->rdh.nCount;
    // The unsigned subtraction wraps if dwSize exceeds size, so room means something only after
    // the next line has rejected that case. A size of 96 with a 32-byte header leaves room for 4
    // rectangles.
    const size_t room = (size - data->rdh.dwSize) / sizeof(RECT);
    if (data->rdh.dwSize > size || count > room) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
    std::vector<RECT> rects(count);
    // Starts dwSize bytes in, so a header longer than RGNDATAHEADER is skipped correctly.
    std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, count * sizeof(RECT));
    GdiLock lock;
    // Only a transform that does more than move takes the polygon route. A pure translation stays
    // with whole rectangles and is applied as an offset below.
    if (xf && !(xf->eM11 == 1 && xf->eM12 == 0 && xf->eM21 == 0 && xf->eM22 == 1)) {
        // A general transform turns each rectangle into a parallelogram.
        Polygons polys;
        for (const RECT& r : rects) {
            auto tp = [&](double x, double y) {
                return PointD{x * xf->eM11 + y * xf->eM21 + xf->eDx, x * xf->eM12 + y * xf->eM22 + xf->eDy};
            };
            polys.push_back({tp(r.left, r.top), tp(r.right, r.top), tp(r.right, r.bottom), tp(r.left, r.bottom)});
        }
        // Rectangles with ordered corners all run the same way round after one transform, so under
        // WINDING overlaps stay filled. ALTERNATE would punch holes there.
        return insert_region(polygons_to_region(polys, WINDING));
    }
    Region rgn = Region::from_rects(rects);
    if (xf) rgn.offset(round_coord(xf->eDx), round_coord(xf->eDy));
    return insert_region(std::move(rgn));
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    GdiLock lock;
    auto d = region_of(dst), a = region_of(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    if (mode == RGN_COPY) {
        // src2 is not looked up for RGN_COPY, so it may be null or stale in that mode.
        d->rgn = a->rgn;
    } else {
        auto b = region_of(src2);
        if (!b) return ERROR;
        // The result is complete before it is assigned, so dst may be the same region as either
        // source.
        d->rgn = Region::combine(a->rgn, b->rgn, mode);
    }
    return d->rgn.complexity();
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    GdiLock lock;
    auto r = region_of(rgn);
    if (!r) return FALSE;
    // Changes the region in place, so the handle stays valid and keeps naming the same object.
    r->rgn.set_rect(rect_normalized(left, top, right, bottom));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    GdiLock lock;
    auto r = region_of(rgn);
    if (!r) return ERROR;
    r->rgn.offset(dx, dy);
    return r->rgn.complexity();
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
    GdiLock lock;
    auto r = region_of(rgn);
    if (!r || !rc) return ERROR;
    *rc = r->rgn.box();
    return r->rgn.complexity();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    GdiLock lock;
    auto r = region_of(rgn);
    return r && r->rgn.contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc) {
    GdiLock lock;
    auto r = region_of(rgn);
    if (!r || !rc) return FALSE;
    // Swapped corners are put in order first; otherwise the rectangle would count as empty and
    // never hit.
    return r->rgn.intersects(rect_normalized(rc->left, rc->top, rc->right, rc->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b) {
    GdiLock lock;
    auto ra = region_of(a), rb = region_of(b);
    // ERROR is zero, so an invalid handle reads as "not equal".
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn;
}

DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data) {
    GdiLock lock;
    auto r = region_of(rgn);
    if (!r) return 0;
    const auto& rects = r->rgn.rects();
    // Two rectangles need 32 bytes of header and 2 * 16 of data, 64 in all. With no buffer the
    // caller gets this size back and can allocate from it.
    const DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (!data) return need;
    if (size < need) return SetLastError(ERROR_MORE_DATA), 0;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    data->rdh.rcBound = r->rgn.box();
    // An empty region writes the header alone, as rects.data() may be null then.
    if (!rects.empty()) std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
    return need;
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    std::shared_ptr<RegionObj> r;
    if (rgn) {
        r = region_of(rgn);
        if (!r) return ERROR;
    }
    // A null region has a meaning only for RGN_COPY, where it removes the clip. The other modes
    // need an operand.
    if (!r && mode != RGN_COPY) return ERROR;
    if (dc->kind == DcKind::metafile) {
        // The region travels as its rectangles in device units; none at all resets the clip.
        std::vector<uint8_t> data;
        if (r) {
            // The first call asks for the size and the second fills the buffer. Both take the GDI
            // lock while this function holds it, so the lock must be re-entrant.
            data.resize(GetRegionData(rgn, 0, nullptr));
            GetRegionData(rgn, DWORD(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
        }
        emf_record(hdc, 75, {int32_t(data.size()), mode}, data.data(), data.size());
    }
    // Runs for metafile DCs as well, so their own clip state keeps in step with what was recorded.
    return combine_dc_clip(*dc, r ? &r->rgn : nullptr, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    // The record carries the logical coordinates as passed in, not the device rectangle worked out
    // below.
    emf_record(hdc, 30, {left, top, right, bottom});
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return ERROR;
    const Region r = lp_rect_region(*dc, left, top, right, bottom);
    return combine_dc_clip(*dc, &r, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    emf_record(hdc, 29, {left, top, right, bottom});
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return ERROR;
    const Region r = lp_rect_region(*dc, left, top, right, bottom);
    return combine_dc_clip(*dc, &r, RGN_DIFF);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    emf_record(hdc, 26, {dx, dy});
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return ERROR;
    // Without a clip there is nothing to move, and the whole drawing area must not be shifted in
    // its place.
    if (dc->st.has_clip) {
        // The offset is a distance rather than a point, so it goes through apply_vec instead of
        // apply.
        const PointD d = dc->lp2dp.apply_vec(dx, dy);
        dc->st.clip.offset(round_coord(d.x), round_coord(d.y));
        dc->clip_changed();
    }
    return clip_result(*dc);
}

int GetClipBox(HDC hdc, LPRECT rc) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc || !rc) return ERROR;
    RECT b = dc->clip().box();
    if (dc->clip().empty()) {
        *rc = {0, 0, 0, 0};
        return NULLREGION;
    }
    // Back to logical space: the box of the transformed corners.
    const double xs[2] = {double(b.left - dc->origin.x), double(b.right - dc->origin.x)};
    const double ys[2] = {double(b.top - dc->origin.y), double(b.bottom - dc->origin.y)};
    // Starting beyond any real coordinate lets the first corner set all four limits. All four
    // corners are needed, since under rotation any of them may be the extreme one.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double x : xs)
        for (double y : ys) {
            const PointD p = dc->dp2lp.apply(x, y);
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    *rc = {round_coord(x0), round_coord(y0), round_coord(x1), round_coord(y1)};
    return dc->clip().complexity();
}

int GetClipRgn(HDC hdc, HRGN rgn) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    auto r = region_of(rgn);
    if (!dc || !r) return -1;
    // Zero says that no clip was set and leaves the caller's region untouched; -1 is kept for bad
    // handles.
    if (!dc->st.has_clip) return 0;
    // Hands out the clip as selected, in device units relative to the DC's origin, not the
    // surface-space clip used for drawing.
    r->rgn = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc) return -1;
    const POINT p = dc->lp_to_dp_int(x, y);
    // The effective clip is in surface space, so the origin is added to the device point.
    return dc->clip().contains(p.x + dc->origin.x, p.y + dc->origin.y);
}

BOOL RectVisible(HDC hdc, const RECT* rc) {
    GdiLock lock;
    auto dc = dc_from_handle(hdc);
    if (!dc || !rc) return FALSE;
    RECT r = lp_rect_to_dp(*dc, rc->left, rc->top, rc->right, rc->bottom);
    // Moves the device rectangle into surface space, where dc->clip() lives.
    r.left += dc->origin.x, r.right += dc->origin.x, r.top += dc->origin.y, r.bottom += dc->origin.y;
    return dc->clip().intersects(r);
}
