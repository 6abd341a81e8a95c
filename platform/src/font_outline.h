#pragma once
// Glyph outlines as closed contours of line, quadratic and cubic segments in double precision, so
// that every transform (size, MAT2, escapement, world transform) is applied once, exactly, before
// the outline is handed out as GGO_NATIVE records, as path figures or to the scan converter.

#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "gdi_internal.h"

namespace vxwin::font {

using Pt = gdi::PointD;
using gdi::Affine;

enum class SegKind : uint8_t { Line, Quad, Cubic };

struct Segment {
    SegKind kind = SegKind::Line;
    // A quadratic whose start was an implied on-curve point (the midpoint of two off-curve points),
    // so that it continues the previous quadratic in one TrueType spline.
    bool implied_start = false;
    Pt c1, c2;  // control points (c1 for quadratics)
    Pt end;
};

// A closed figure: the last segment ends at `start`.
struct Contour {
    Pt start;
    std::vector<Segment> segs;
};

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty = true;
    void add(Pt p);
};

struct Outline {
    std::vector<Contour> contours;

    // From a FreeType outline (in its own units, y up), scaled by `scale` (1 keeps the units).
    static Outline from_ft(const FT_Outline& ft, double scale = 1.0);

    void transform(const Affine& m);
    void append(const Outline& other);
    // A closed rectangle figure, (x0,y0)-(x1,y1) in outline coordinates.
    void add_rect(Pt a, Pt b, Pt c, Pt d);
    // Exact bounds of the curves (not just of their control points).
    Box bounds() const;
    bool empty() const { return contours.empty(); }

    // GGO_NATIVE records: TTPOLYGONHEADER + TTPOLYCURVE, coordinates in 16.16 fixed point; cubic
    // segments become quadratic splines. Returns the byte count; writes at most `cap` bytes into
    // `out` (none when out is null).
    size_t to_native(uint8_t* out, size_t cap) const;

    // Scan-converts into a 1-bit, top-down, MSB-first buffer of `w` x `h` pixels with row stride
    // `pitch`: pixel (col, row) covers outline x in [ox + col, ox + col + 1) and y (pointing down)
    // in [oy + row, oy + row + 1). Non-zero winding. Needs the outline in y-down coordinates.
    bool rasterize(FT_Library lib, int ox, int oy, int w, int h, int pitch, uint8_t* bits) const;
};

}  // namespace vxwin::font
