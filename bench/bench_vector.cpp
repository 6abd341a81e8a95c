// A page of 1,000 vector objects (rectangles, rounded rectangles, ellipses and self-intersecting
// stars) filled into a 300-dpi page as a 1-bit band and as a 32-bit raster, each beside cairo
// filling the same shapes without antialiasing into surfaces of the same size.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include "rasterkernel.h"
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../kernel/output/outint.h"
#include "../kernel/output/polygon.h"
#include "../kernel/output/rasterint.h"
#include "vxk/memory.h"
#include "vxk/params.h"

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi
constexpr int kObjects = 1000;

enum Kind { kRect, kRounded, kEllipse, kStar };

struct Shape {
    Kind kind;
    CLR box;
    RDEF colour;
};

// Each path is a run of codes with their numbers, in 16384ths of the object's box, ended by 99: 0
// moves and 1 draws a line to a point, 3 is an arc given by centre, radii and two angles in
// degrees. The vectors are static, so the pointers run_kernel takes from them stay valid.
const std::vector<int16_t>& path_of(Kind k)
{
    static const std::vector<int16_t> rect = {0, 0, 0, 1, 16384, 0, 1, 16384, 16384, 1, 0, 16384, 1, 0, 0, 99};
    // One arc for each corner: 3277 is a fifth of 16384 and 13107 four fifths. The first, about
    // (13107, 3277) from 0 to 90, rounds the top right corner, so angles grow anticlockwise on the
    // page.
    static const std::vector<int16_t> rounded = {3, 13107, 3277,  3277, 3277, 0,     90,   3,    3277,  3277,
                                                 3277, 3277, 90,  180,  3,    3277,  13107, 3277, 3277,  180,
                                                 270,  3,    13107, 13107, 3277, 3277, 270,   360,  99};
    static const std::vector<int16_t> ellipse = {3, 8192, 8192, 8192, 8192, 0, 360, 99};
    static const std::vector<int16_t> star = {0, 8192, 0, 1, 13000, 16384, 1, 0, 6000, 1, 16384, 6000, 1, 3400, 16384,
                                              1, 8192, 0, 99};
    switch (k) {
    case kRect: return rect;
    case kRounded: return rounded;
    case kEllipse: return ellipse;
    default: return star;
    }
}

// The same page every run: a fixed generator.
std::vector<Shape> page()
{
    std::vector<Shape> v;
    uint32_t s = 12345;
    // Returns a number from 0 to n - 1; n must not be 0. The low eight bits are dropped because in
    // a generator of this kind they repeat after short periods.
    auto next = [&](uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    };
    for (int i = 0; i < kObjects; ++i) {
        // Sides run from 40 to 299 pixels, and x stays below kWidth - w, so each box lies wholly
        // on the page and clipping takes no part in the comparison.
        const uint32_t w = 40 + next(260), h = 40 + next(260);
        const int32_t x = int32_t(next(kWidth - w)), y = int32_t(next(kHeight - h));
        const auto c = uint8_t(next(200));
        v.push_back(Shape{Kind(i % 4), CLR{x, y, w, h}, RDEF{0, 0, c, uint8_t(255 - c), uint8_t(c / 2)}});
    }
    return v;
}

using Kernel = RasterKernel;

void run_kernel(benchmark::State& state, uint8_t esize)
{
    // Lives until the function ends, since its destructor takes away the scratch memory set up for
    // the raster kernels.
    Kernel k;
    ORD o{};
    o.esize = esize;
    o.nplanes = 1;
    o.width = kWidth;
    o.height = kHeight;
    o.dpix = o.dpiy = 300000;
    o.flags = esize == 0 ? ORD_INVERTED : 0;
    o.mode = 4;
    o.docplane = -1;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    // The vector fills itself with zeros, which touches its memory before the timed loop. It must
    // not be resized afterwards, as o.pbase points into it.
    std::vector<uint8_t> px(ord_memsize(&o));
    o.pbase = px.data();
    const std::vector<Shape> shapes = page();
    CLR clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        for (const Shape& sh : shapes) {
            // Cleared for each object, so nothing pol_draw may leave in it reaches the next one.
            GOP g{};
            g.pord = &o;
            g.pclr = &clip;
            // The cast only fits the field's type: the path is shared by all objects of its kind
            // and has to stay unchanged.
            g.pdat = const_cast<int16_t*>(path_of(sh.kind).data());
            g.ardef = esize == 0 ? RDEF{0, 0, 0, 0, 0} : sh.colour;
            g.lrdef = RDEF{0, 2, 0, 0, 0};
            g.ldef.ftype = 4;
            g.wrmode = RAS_WM_REPLACE;
            g.fr = sh.box;
            g.mtypxy = g.mtypwh = -1;
            g.xoff = g.yoff = 8192;
            g.tm[0] = g.tm[3] = 0x10000;
            if (pol_draw(&g) != 0) {
                state.SkipWithError("pol_draw failed");
                return;
            }
        }
        benchmark::DoNotOptimize(px.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// Only adds the outline to the current path; the caller sets the source and fills.
void cairo_shape(cairo_t* cr, const Shape& sh)
{
    const double x = sh.box.x, y = sh.box.y, w = sh.box.w, h = sh.box.h;
    switch (sh.kind) {
    case kRect:
        cairo_rectangle(cr, x, y, w, h);
        break;
    case kRounded: {
        // Quarter arcs of a fifth of the box at the corners, clockwise from the top left.
        const double rx = w / 5, ry = h / 5;
        const double cx[4] = {x + rx, x + w - rx, x + w - rx, x + rx}, cy[4] = {y + ry, y + ry, y + h - ry, y + h - ry};
        // Without a current point the first arc starts on its own. Each later arc is joined to the
        // one before by a line, which makes the straight sides.
        cairo_new_sub_path(cr);
        for (int i = 0; i < 4; ++i) {
            cairo_save(cr);
            cairo_translate(cr, cx[i], cy[i]);
            cairo_scale(cr, rx, ry);
            // A unit circle stretched by the scale above. Cairo's angles grow clockwise on the
            // page, so i = 0 runs from the left of the top left corner to its top.
            cairo_arc(cr, 0, 0, 1, M_PI + i * M_PI / 2, M_PI + (i + 1) * M_PI / 2);
            cairo_restore(cr);
        }
        cairo_close_path(cr);
        break;
    }
    case kEllipse:
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y + h / 2);
        cairo_scale(cr, w / 2, h / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        break;
    case kStar: {
        const std::vector<int16_t>& p = path_of(kStar);
        // Steps of three suit the star because it has only moves and lines. With x = 10 and w =
        // 100, 8192 gives 10 + 50 = 60.
        for (size_t i = 0; p[i] != 99; i += 3) {
            const double px = x + w * p[i + 1] / 16384.0, py = y + h * p[i + 2] / 16384.0;
            if (p[i] == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        break;
    }
    }
}

void run_cairo(benchmark::State& state, cairo_format_t format)
{
    cairo_surface_t* s = cairo_image_surface_create(format, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The star's middle is wound twice, so this rule fills it, where even-odd would leave a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // The surface's memory touched before the runs, as our raster's is when it is made: neither
    // side's time holds the first faults of a new page.
    cairo_paint(cr);
    cairo_surface_flush(s);
    const std::vector<Shape> shapes = page();
    for (auto _ : state) {
        for (const Shape& sh : shapes) {
            // An A1 surface holds alpha only, so an opaque source sets the bits and the shape's
            // colour has no effect.
            if (format == CAIRO_FORMAT_A1)
                cairo_set_source_rgba(cr, 0, 0, 0, 1);
            else
                cairo_set_source_rgb(cr, sh.colour.red / 255.0, sh.colour.green / 255.0, sh.colour.blue / 255.0);
            cairo_shape(cr, sh);
            // Filling also clears the path, so the next shape starts from an empty one.
            cairo_fill(cr);
        }
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void BM_PageOfVectors1Bit(benchmark::State& state) { run_kernel(state, 0); }
void BM_PageOfVectors32Bit(benchmark::State& state) { run_kernel(state, 3); }
void BM_CairoPage1Bit(benchmark::State& state) { run_cairo(state, CAIRO_FORMAT_A1); }
void BM_CairoPage32Bit(benchmark::State& state) { run_cairo(state, CAIRO_FORMAT_RGB24); }

}  // namespace

BENCHMARK(BM_PageOfVectors1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPage1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOfVectors32Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPage32Bit)->Unit(benchmark::kMillisecond);

// A goal of 0 prints the ratio without judging it; the 32-bit pair meets its goal when the kernel
// takes no longer than cairo.
VX_BENCH_RATIO("BM_PageOfVectors1Bit", "BM_CairoPage1Bit", 0);
VX_BENCH_RATIO("BM_PageOfVectors32Bit", "BM_CairoPage32Bit", 1.0);
