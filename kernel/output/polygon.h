#pragma once
// Polygons inside the kernel: path streams flattened into polygon lists, stroked outlines, the
// scan-line filler that paints polygon lists into 1-bit rasters, and the runaround scanner that
// tells which stretches of a band a polygon list covers. Kernel-internal.
//
// Path stream: 16-bit words, each command a code and its operands, coordinates 0..16384 of the
// object's box: 0 move (x, y), 1 line to (x, y), 2 cubic Bezier (x1, y1, x2, y2, x3, y3), 3 arc
// with the angle increasing, 4 with the angle decreasing (cx, cy, rx, ry, start, end in whole
// degrees); any other code, or the end of the data, ends the stream.
//
// Polygon list: per polygon a 16-bit point count and its (x, y) pairs of 16-bit pixels; a count of
// 0 ends the list. The wide list of glyphs holds 32-bit 16.16 coordinates behind the same counts.
//
// Path streams come from documents: every writer here is bounded by the size of its buffer and
// answers POL_EOVERFLOW when the polygons do not fit.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "vxk/vector.h"
#include "vxwin/types.h"

// A work buffer of the filler too small, or a row's crossings that cannot be had.
constexpr int32_t POL_ENOMEM = -4;

// A coordinate saturated to 16 bits: far outside every raster, it keeps its side.
inline int16_t sat16(int64_t v)
{
    return static_cast<int16_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// ---- the tables of vector output ----

// sin(d) x 16384 for d = 0..90 degrees, then 129 pairs of the first two cubic Bezier weights.
extern const int16_t sine_tab[349];
// Dash lengths in line widths of the eight line styles, each ended by -1 (style 0 solid).
extern const int16_t line_style[8][7];
// Span masks of the fillers: row 0 column j the bits j..7 of a byte (bit 0 the most significant),
// row r >= 1 column j the bits r - 1..j.
extern const uint8_t (&or_tab)[9][8];

// sin(a) x 16384 from the table's first 91 entries; a is taken modulo 360.
int16_t sin_val(const int16_t* sintab, int32_t a);
int16_t cos_val(const int16_t* sintab, int32_t a);

// ---- generators ----

// The buffers of one generation: the path words at pdat + index bytes (datsize bytes in all), a
// scratch area and the destination, each with its size in bytes.
struct PGBUF {
    const void* pdat;
    uint32_t datsize;
    void* ptmp;
    uint32_t tmpsize;
    void* pdst;
    uint32_t dstsize;
};

// Flattens the path stream at byte offset index into a polygon list in pdst, with x scaled by
// width / 16384 and y by height / 16384 (the object's extent in pixels minus one), Beziers in 32
// steps and arcs one point a degree; minmax gets {min x, max x, min y, max y} (32767 and -32768
// for an empty list). 0 or POL_EOVERFLOW.
int32_t create_poly(const int16_t* sintab, int16_t* minmax, uint32_t index, int32_t height, int32_t width,
                    const PGBUF& b);
// create_poly with negative sizes taken as 0.
int32_t pgen_voa(const int16_t* sintab, int16_t* minmax, uint32_t index, int32_t h, int32_t w, const PGBUF& b);
// The same as a wide list with 16.16 bounds; ptmp receives the narrow list on the way.
int32_t pgen_c(const int16_t* sintab, int32_t* minmax, uint32_t index, int32_t h, int32_t w, const PGBUF& b);
// The outline of the stroked path: first the polygons of its line ends (start and end kinds 0
// none, 1 bullet, 2 arrow), then the widened path as a polygon list. join 0 bevel, 1 mitre, else
// round; plstydes the dash lengths in line widths, ended by -1. 0 or POL_EOVERFLOW.
int32_t pgen_vol(const int16_t* sintab, uint32_t index, int16_t join, int32_t h, int32_t w, const PGBUF& b,
                 int16_t end, int16_t start, int32_t width, const int16_t* plstydes);

// Draws a polygon list on a device context as one path, each point mirrored (map_coord) and moved
// by (xoff, yoff): type 0 and 1 filled with the selected brush (eor: alternate, else winding), 2
// stroked with the selected pen. polsize bounds the list's bytes. 0.
int32_t pout_wvo(HDC hdc, int32_t xoff, int32_t yoff, const int16_t* ppol, uint32_t polsize, uint16_t mirror,
                 int32_t xwidth, int32_t xheight, int16_t eor, int16_t type);
// Mirror flags 1 exchange x and y, then 2 x := xwidth - x, 4 y := xheight - y.
void map_coord(int32_t* px, int32_t* py, uint16_t mirror, int32_t xwidth, int32_t xheight);

// The geometric pen of the stroked outlines: flat ends, the join, a dash list of the style's
// lengths times lwidth.
HPEN create_pen(int32_t lwidth, int16_t join, const int16_t* style);

// Bytes of a polygon list (its end mark included) that lies within size bytes, or -1 when it does
// not end there or a count is negative. wide: 32-bit coordinates.
int32_t poly_size(const void* ppol, uint32_t size, bool wide);

// ---- the scan-line filler ----

// The work buffer and the chain buffer of every fill, set by vector output.
extern uint32_t tbuf_size;
extern uint32_t lbuf_size;

// A fill pattern: bpr bytes a row, rows rows. Byte column b of raster row y takes byte b mod bpr
// of row (ryoff + y) mod rows, so that patterns stay aligned to the page across strips.
struct FPAT {
    int16_t bpr;
    int16_t rows;
    const uint8_t* bits;
};

// Fills the polygon list ppol (overwritten with its edge chains; lbuf_size bytes) into the 1-bit
// raster pscrbase of swidth bytes a row, with ptmp (tbuf_size bytes) as work buffer: points are
// mirrored as by map_coord and moved by (x, y); rows cly1..cly2 and columns clx1..clx2
// (inclusive) are written; pixels inside take the pattern's. eor: even-odd, else non-zero
// winding. portab: span masks laid out as or_tab (null: or_tab). 0 or POL_ENOMEM.
int32_t pout_vo(int32_t y, int32_t x, int32_t swidth, const uint8_t (*portab)[8], uint8_t* pscrbase, void* ptmp,
                void* ppol, int32_t ryoff, uint16_t mirror, int32_t xwidth, int32_t xheight, const FPAT* pfpat,
                int16_t eor, int32_t cly2, int32_t clx2, int32_t cly1, int32_t clx1);
// As pout_vo into a raster of 32-bit pixels: pixels inside take the value pixel.
int32_t pout_vl(int32_t y, int32_t x, int32_t swidth, uint8_t* pscrbase, void* ptmp, void* ppol, uint16_t mirror,
                int32_t xwidth, int32_t xheight, uint32_t pixel, int16_t eor, int32_t cly2, int32_t clx2,
                int32_t cly1, int32_t clx1);
// Fills a wide polygon list (in a buffer of lbuf_size bytes, rewritten) into the glyph raster chd
// of swidth bytes a row and `height` rows, offset by the integer parts of the 16.16 values minx
// and miny, with the winding rule and all bits set. 0 or POL_ENOMEM.
int32_t pout_c(int32_t miny, int32_t minx, int32_t swidth, const uint8_t (*portab)[8], uint8_t* chd, int32_t height,
               void* ptmp, void* ppol);
// Draws each polygon of ppol (lbuf_size bytes at most) as an open one-pixel polyline with the
// pattern (ryoff 0), mirrored and moved as by pout_vo, within the clip.
void pout_fl(const void* ppol, uint8_t* pscrbase, int32_t swidth, int32_t cly2, int32_t clx2, int32_t cly1,
             int32_t clx1, int32_t y, int32_t x, uint16_t mirror, int32_t xwidth, int32_t xheight, const FPAT* pfpat);

// ---- the runaround scanner ----

// Merges the x intervals that the polygons of ppol cover in the rows yfrom..yto (both widened by
// ywidth; the intervals by xwidth) into the result list ppbuf of psize bytes: a 16-bit count and
// sorted, separate (start, end) pairs. eor 0 fills by the winding rule, 1 by the even-odd rule, 2
// takes the outline only. ptmp (tsize bytes) holds the crossings. 0, or a negative status when a
// list is full (the result then holds what fitted).
int32_t TRANCE(uint32_t tsize, uint32_t psize, int16_t eor, int16_t ywidth, int16_t xwidth, int16_t yto, int16_t yfrom,
               void* ptmp, void* ppbuf, const void* ppol);
