// The blend module's fills on an A4 page at 300 dpi (2480 x 3507 pixels of 32 bits), a linear
// blend at 30 degrees and a circular blend to the corners, beside cairo painting linear and radial
// gradients of the same size into an image surface.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include <cairo.h>

#include <cmath>
#include <vector>

#include "../modules/colour/tests/module_stubs.h"
#include "grad.h"

namespace {

// Times four fills of a page-sized picture: the blend module's linear and circular fills, and
// cairo's gradients of the same two kinds. page describes the blend, while blend and
// cairo_gradient hold the timing loops and both count pixels as items, so their throughput can be
// compared directly. The ratio lines at the end pair the benchmarks by name and must follow any
// renaming.
constexpr uint32_t kW = 2480, kH = 3507;

GRADUATE page(uint8_t type)
{
    GRADUATE g{};
    g.dx = kW;
    g.dy = kH;
    g.Type = type;
    g.Deg = 30;
    g.CirclDirection = 2;
    // The first two colours are also cairo's two stops below; change them together.
    g.rgb_color[0] = RDEF{0, 0, 250, 160, 20};
    g.rgb_color[1] = RDEF{0, 0, 10, 40, 120};
    g.rgb_color[2] = RDEF{0, 0, 255, 255, 255};
    return g;
}

void blend(benchmark::State& state, uint8_t type)
{
    const GRADUATE g = page(type);
    // Allocated once, outside the timing: 2480 * 3507 * 4 = 34,789,440 bytes.
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    for (auto _ : state) {
        (type ? MakeCFill(&g, px.data(), 0) : GradFill(&g, px.data(), 0));
        benchmark::DoNotOptimize(px.data());
    }
    // Widened to 64 bits first, as the pixel count passes 32 bits from 494 iterations on.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_BlendLinearA4At300(benchmark::State& state) { blend(state, 0); }
void BM_BlendCircularA4At300(benchmark::State& state) { blend(state, 1); }

void cairo_gradient(benchmark::State& state, bool radial)
{
    cairo_surface_t* d = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kW), int(kH));
    for (auto _ : state) {
        // The radius is half the diagonal, about 2148, so the last stop falls on the corners. The
        // linear axis climbs by tan 30 degrees = 0.57735, from (0, 3507) to about (2480, 2075).
        cairo_pattern_t* p = radial ? cairo_pattern_create_radial(kW / 2.0, kH / 2.0, 0, kW / 2.0, kH / 2.0,
                                                                  std::sqrt(double(kW) * kW + double(kH) * kH) / 2)
                                    : cairo_pattern_create_linear(0, kH, kW, kH - kW * 0.57735);
        cairo_pattern_add_color_stop_rgb(p, 0, 250 / 255.0, 160 / 255.0, 20 / 255.0);
        cairo_pattern_add_color_stop_rgb(p, 1, 10 / 255.0, 40 / 255.0, 120 / 255.0);
        cairo_t* cr = cairo_create(d);
        cairo_set_source(cr, p);
        // Overwrites the pixels instead of compositing over the previous round's.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The context held its own reference to the pattern; this drops the last one.
        cairo_pattern_destroy(p);
        cairo_surface_flush(d);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(d));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
    cairo_surface_destroy(d);
}

void BM_CairoLinearA4At300(benchmark::State& state) { cairo_gradient(state, false); }
void BM_CairoRadialA4At300(benchmark::State& state) { cairo_gradient(state, true); }

}  // namespace

BENCHMARK(BM_BlendLinearA4At300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendCircularA4At300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLinearA4At300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRadialA4At300)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_BlendLinearA4At300", "BM_CairoLinearA4At300", 0);
VX_BENCH_RATIO("BM_BlendCircularA4At300", "BM_CairoRadialA4At300", 0);
