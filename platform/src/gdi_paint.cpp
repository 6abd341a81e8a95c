// Painting into surfaces: brushes realised for a DC, binary raster operations, clipped spans and
// the polygon scan converter (top-left fill rule, ALTERNATE and WINDING).

#include <algorithm>
#include <climits>
#include <cmath>

#include "gdi_clip.h"

namespace vxwin::gdi {

namespace {

// 8 x 8 hatch patterns: 1 where the hatch line lies.
bool hatch_bit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
    }
}

// Allocates the w * h tile and anchors it at the DC origin plus the brush origin. The pixels start
// at zero and the caller fills them through storage. pattern points into that shared buffer, so it
// stays valid only while some storage pointer keeps the buffer alive.
Paint pattern_paint(const Dc& dc, int w, int h, int rop2) {
    Paint p;
    p.rop2 = rop2;
    p.storage = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(w) * h);
    p.pattern = p.storage->data();
    p.pw = w;
    p.ph = h;
    p.ox = dc.origin.x + dc.st.brush_org.x;
    p.oy = dc.origin.y + dc.st.brush_org.y;
    return p;
}

// Remainder that is never negative for m > 0: -3 % 8 is -3 in C++ and becomes 5 here. Without
// this, pixels left of or above the pattern origin would index before the tile.
inline int mod(int a, int m) {
    const int r = a % m;
    return r < 0 ? r + m : r;
}

// p is the source pixel, d the one already on the surface. The inverting codes also set bits
// outside the colour, so callers mask the result with kPixelMask. An unknown code leaves the
// destination as it was.
inline uint32_t rop2_apply(int rop2, uint32_t p, uint32_t d) {
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_NOTMERGEPEN: return ~(p | d);
    case R2_MASKNOTPEN: return ~p & d;
    case R2_NOTCOPYPEN: return ~p;
    case R2_MASKPENNOT: return p & ~d;
    case R2_NOT: return ~d;
    case R2_XORPEN: return p ^ d;
    case R2_NOTMASKPEN: return ~(p & d);
    case R2_MASKPEN: return p & d;
    case R2_NOTXORPEN: return ~(p ^ d);
    case R2_NOP: return d;
    case R2_MERGENOTPEN: return ~p | d;
    case R2_COPYPEN: return p;
    case R2_MERGEPENNOT: return p | ~d;
    case R2_MERGEPEN: return p | d;
    case R2_WHITE: return ~0u;
    default: return d;
    }
}

// Paints [x0, x1) of row y, already clipped.
void write_span(const Surface& s, int y, int x0, int x1, const Paint& paint) {
    uint32_t* row = s.row(y);
    if (!paint.pattern) {
        if (paint.rop2 == R2_COPYPEN) {
            std::fill(row + x0, row + x1, paint.pixel);
            return;
        }
        for (int x = x0; x < x1; ++x) row[x] = rop2_apply(paint.rop2, paint.pixel, row[x]) & kPixelMask;
        return;
    }
    // The tile repeats from (ox, oy) in both directions. With oy 10 and ph 8, row 7 gives mod(-3,
    // 8) = 5, the sixth row of the tile.
    const int py = mod(y - paint.oy, paint.ph);
    const uint32_t* prow = paint.pattern + static_cast<size_t>(py) * paint.pw;
    const uint8_t* mrow = paint.mask ? paint.mask + static_cast<size_t>(py) * paint.pw : nullptr;
    int px = mod(x0 - paint.ox, paint.pw);
    for (int x = x0; x < x1; ++x) {
        // A zero in the mask leaves the surface pixel untouched, whatever the raster operation;
        // this keeps the gaps of a transparent hatch open.
        if (!mrow || mrow[px]) row[x] = rop2_apply(paint.rop2, prow[px], row[x]) & kPixelMask;
        if (++px == paint.pw) px = 0;
    }
}

}  // namespace

uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dst) { return rop2_apply(rop2, pen, dst) & kPixelMask; }

// Sets no pattern, so write_span works from the one pixel value and the brush origin plays no
// part.
Paint solid_paint(const Dc& dc, COLORREF color, int rop2) {
    Paint p;
    p.pixel = dc.device_pixel(color);
    p.rop2 = rop2;
    return p;
}

// Colours become device pixels at this point, so a Paint must be made again after the DC's colours
// or brush origin change. A null object, or one that is not a brush, yields a none paint, on which
// the painting functions return at once.
Paint brush_paint(const Dc& dc, const GdiObject* obj, int rop2) {
    const auto* b = dynamic_cast<const BrushObj*>(obj);
    if (!b || b->style == BS_NULL) {
        Paint p;
        p.none = true;
        return p;
    }
    if (b->style == BS_SOLID) return solid_paint(dc, b->color, rop2);
    if (b->style == BS_HATCHED) {
        Paint p = pattern_paint(dc, 8, 8, rop2);
        const uint32_t fg = dc.device_pixel(b->color), bg = dc.device_pixel(dc.st.bk_color);
        // Opaque mode paints the gaps in the background colour. Transparent mode needs the mask,
        // as the raster operation would otherwise be applied to the gaps too.
        const bool transparent = dc.st.bk_mode == TRANSPARENT;
        if (transparent) {
            p.mask_storage = std::make_shared<std::vector<uint8_t>>(64);
            p.mask = p.mask_storage->data();
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool on = hatch_bit(b->hatch, x, y);
                (*p.storage)[static_cast<size_t>(y * 8 + x)] = on ? fg : bg;
                if (transparent) (*p.mask_storage)[static_cast<size_t>(y * 8 + x)] = on;
            }
        return p;
    }
    // An empty pattern has to stop here, since write_span would take a remainder by zero.
    if (b->pat_w <= 0 || b->pat_h <= 0) {
        Paint p;
        p.none = true;
        return p;
    }
    Paint p = pattern_paint(dc, b->pat_w, b->pat_h, rop2);
    std::vector<uint32_t>& out = *p.storage;
    // Palette indices are resolved against this DC and take precedence over the other pattern
    // forms. There must be one index for each of the pat_w * pat_h pixels.
    if (!b->pal_indices.empty()) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = dc.device_pixel(PALETTEINDEX(b->pal_indices[i]));
    } else if (b->pat_mono) {
        // Monochrome pattern bitmaps take the DC's text (0) and background (1) colours.
        const uint32_t c0 = dc.device_pixel(dc.st.text_color), c1 = dc.device_pixel(dc.st.bk_color);
        for (size_t i = 0; i < out.size(); ++i) out[i] = b->pattern[i] ? c1 : c0;
    } else if (dc.mono()) {
        for (size_t i = 0; i < out.size(); ++i) out[i] = dc.device_pixel(colorref_from_pixel(b->pattern[i]));
    } else {
        std::copy(b->pattern.begin(), b->pattern.end(), out.begin());
    }
    return p;
}

// write_span checks no bounds, so it may only be given the pieces [a, b) that clip_span hands
// back. Each piece is also reported to touch as a rectangle one row high.
void paint_span(Dc& dc, int y, int x0, int x1, const Paint& paint) {
    if (paint.none || !dc.surface) return;
    const Surface& s = *dc.surface;
    dc.clip().clip_span(y, x0, x1, [&](int a, int b) {
        write_span(s, y, a, b, paint);
        dc.touch(a, y, b, y + 1);
    });
}

// Cutting to the clip box first keeps the loop off rows that cannot show anything; paint_span then
// clips each row against the actual shape of the region.
void paint_rect(Dc& dc, const RECT& r, const Paint& paint) {
    if (paint.none || !dc.surface) return;
    const RECT c = rect_intersect(r, dc.clip().box());
    for (int y = c.top; y < c.bottom; ++y) paint_span(dc, y, c.left, c.right, paint);
}

void blend_span(Dc& dc, int y, int x, int n, const uint8_t* coverage, uint32_t pixel) {
    if (!dc.surface || n <= 0) return;
    const Surface& s = *dc.surface;
    const bool mono = s.bpp == 1;
    dc.clip().clip_span(y, x, x + n, [&](int a, int b) {
        uint32_t* row = s.row(y);
        for (int i = a; i < b; ++i) {
            // coverage starts at the unclipped x, so the index is taken from x and not from the
            // start of the clipped piece.
            const unsigned c = coverage[i - x];
            if (c == 0) continue;
            // A mono surface cannot hold mixtures: coverage of 128 and more sets the pixel,
            // anything less leaves it alone.
            if (c == 255 || (mono && c >= 128)) {
                row[i] = pixel;
                continue;
            }
            if (mono) continue;
            const uint32_t d = row[i];
            uint32_t out = 0;
            for (int sh = 0; sh <= 16; sh += 8) {
                const int dv = static_cast<int>((d >> sh) & 0xff), sv = static_cast<int>((pixel >> sh) & 0xff);
                // Moves the channel towards the source by c / 255. From 100 to 200 at coverage 128
                // this is 100 + 12927 / 255 = 150. The result stays between dv and sv, so it needs
                // no clamping before it is packed.
                const int v = dv + ((sv - dv) * static_cast<int>(c) + 127) / 255;
                out |= static_cast<uint32_t>(v) << sh;
            }
            row[i] = out;
        }
        dc.touch(a, y, b, y + 1);
    });
}

// ---------------------------------------------------------------- scan conversion

namespace {

// Edges in 28.4 fixed point, y0 < y1; dir +1 downwards, -1 upwards.
struct Edge {
    int64_t x0, y0, x1, y1;
    int dir;
};

constexpr double kCoordLimit = 1e9;  // far beyond any surface; keeps the fixed-point products exact

// Rounds to sixteenths of a pixel, so 2.5 becomes 40. The clamp comes before llround so that
// infinities and huge values still fit the integer.
int64_t to_fix(double v) {
    if (!(v == v)) v = 0;  // NaN
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return static_cast<int64_t>(std::llround(v * 16));
}

// Division truncates towards zero, which already rounds negative quotients up, so only positive
// ones are bumped: 17 / 16 gives 2, -17 / 16 gives -1. The operands are 128 bits wide because a
// product of two clamped coordinates can exceed 64 bits.
int64_t ceil_div(__int128 a, __int128 b) {  // b > 0
    __int128 q = a / b;
    if (a % b != 0 && a > 0) ++q;
    return static_cast<int64_t>(q);
}

// Calls span(y, x0, x1) for every row y in [ylo, yhi) with the spans of that row, left to right.
template <class F>
void scan_polygons(const Polygons& polys, int fill_mode, int ylo, int yhi, F&& span) {
    std::vector<Edge> edges;
    int64_t ymin = INT64_MAX, ymax = INT64_MIN;
    for (const auto& poly : polys) {
        const size_t n = poly.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            const PointD& a = poly[i];
            // The wrap to point 0 closes each polygon, so callers need not repeat the first point.
            const PointD& b = poly[(i + 1) % n];
            Edge e{to_fix(a.x), to_fix(a.y), to_fix(b.x), to_fix(b.y), 1};
            // A horizontal edge has no height to interpolate over; dropping it also keeps dy above
            // zero in the division below.
            if (e.y0 == e.y1) continue;
            if (e.y0 > e.y1) std::swap(e.x0, e.x1), std::swap(e.y0, e.y1), e.dir = -1;
            ymin = std::min(ymin, e.y0);
            ymax = std::max(ymax, e.y1);
            edges.push_back(e);
        }
    }
    if (edges.empty()) return;
    // Rows whose sample y*16 lies in [ymin, ymax).
    const int64_t first = std::max<int64_t>(ylo, ceil_div(ymin, 16));
    // An extent of 0.5 to 2.5 is 8 to 40 in fixed point and gives first 1 and last 3, so rows 1
    // and 2 are scanned.
    const int64_t last = std::min<int64_t>(yhi, ceil_div(ymax, 16));  // exclusive
    if (first >= last) return;
    // Sorted by upper end, so next only moves forward as the rows go down.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    std::vector<const Edge*> active;
    std::vector<std::pair<int64_t, int>> xs;
    size_t next = 0;
    for (int64_t y = first; y < last; ++y) {
        const int64_t Y = y * 16;
        while (next < edges.size() && edges[next].y0 <= Y) active.push_back(&edges[next++]);
        // An edge covers y0 but not y1. Where one edge ends and the next begins on a sample row,
        // just one of them counts, and the parity stays right.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->y1 <= Y; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active) {
            if (e->y0 > Y) continue;
            const __int128 dy = e->y1 - e->y0;
            // Crossing of the edge with the row, scaled by dy to stay in integers. For an edge
            // from (0, 0) to (4, 2), row 1 gives 16 * 64 = 1024 over 32 * 16 = 512, so the span
            // boundary is column 2.
            const __int128 num = static_cast<__int128>(e->x0) * dy + static_cast<__int128>(Y - e->y0) * (e->x1 - e->x0);
            xs.emplace_back(ceil_div(num, dy * 16), e->dir);
        }
        std::sort(xs.begin(), xs.end());
        int wind = 0;
        int64_t start = 0;
        for (const auto& [x, dir] : xs) {
            // Crossings at 0, 2, 4 and 6 with directions +1, +1, -1, -1 give one span [0, 6) under
            // WINDING, but [0, 2) and [4, 6) under ALTERNATE.
            const bool was = fill_mode == WINDING ? wind != 0 : (wind & 1) != 0;
            wind += fill_mode == WINDING ? dir : 1;
            const bool now = fill_mode == WINDING ? wind != 0 : (wind & 1) != 0;
            if (!was && now) start = x;
            else if (was && !now && x > start) {
                const int64_t a = std::max<int64_t>(start, INT_MIN / 2), b = std::min<int64_t>(x, INT_MAX / 2);
                if (a < b) span(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b));
            }
        }
    }
}

}  // namespace

void fill_polygons(Dc& dc, const Polygons& polys, int fill_mode, const Paint& paint) {
    if (paint.none || !dc.surface) return;
    const RECT box = dc.clip().box();
    if (rect_empty(box)) return;
    // Limiting the scan to the rows of the clip box bounds the work for polygons reaching far
    // outside the surface.
    scan_polygons(polys, fill_mode, box.top, box.bottom, [&](int y, int x0, int x1) {
        paint_span(dc, y, std::max<int>(x0, box.left), std::min<int>(x1, box.right), paint);
    });
}

Region polygons_to_region(const Polygons& polys, int fill_mode) {
    // The wide row limits stand for no clipping; the scan still covers just the rows the polygons
    // reach.
    return polygons_to_region_rows(polys, fill_mode, INT_MIN / 2, INT_MAX / 2);
}

Region polygons_to_region_rows(const Polygons& polys, int fill_mode, int ylo, int yhi) {
    std::vector<Region::Span> spans;
    scan_polygons(polys, fill_mode, ylo, yhi, [&](int y, int x0, int x1) { spans.push_back({y, x0, x1}); });
    return Region::from_spans(spans);
}

}  // namespace vxwin::gdi
