// Picture rotation: a 4000 x 3000 RGB picture turned by 30 degrees into a new picture, nearest
// pixel and blended, beside cairo turning the same pixels into an image surface of the same size
// with its nearest and bilinear filters; turned by 90, 180 and 270 degrees beside cairo's turns
// and a copy of the raster; and turned by 90 degrees at 1, 4 and 16 megapixels, with the time per
// pixel at each size.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include "rgbpicture.h"
#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../modules/colour/tests/module_stubs.h"
#include "turn.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr uint32_t kW = vxbench::kPictureW, kH = vxbench::kPictureH;

// The memory manager started before any run, ours or cairo's: its policy for freed memory (kept
// in the process, so that a new picture does not pay the system's page faults each time) holds for
// both sides.
[[maybe_unused]] const bool started = [] {
    void* scratch = nullptr;
    emm_init(0, 0, 0, &scratch);
    std::free(scratch);
    pmmpb = set_mmpb();
    return true;
}();
constexpr int32_t kAngle = 3000;

// The source pixels {0, red, green, blue}.
const std::vector<uint8_t>& pixels() { return vxbench::rgb_picture(); }

const CLR kBox{0, 0, kW * 10, kH * 10};

// A picture frame holding w x h pixels px.
int32_t make_source(const std::vector<uint8_t>& px, uint32_t w, uint32_t h)
{
    const CLR box{0, 0, w * 10, h * 10};
    int32_t hfrh = 0, hbmh = 0, hpart = 0;
    if (frame_create(&hfrh, &box, 1, -1, nullptr) < 0 || dom_frdata(hfrh, &hbmh) < 0)
        std::abort();
    dsm_ocreate(RK_BMP, 0, &hpart);
    emm_resz(hpart, uint32_t(sizeof(BMP) + px.size()), nullptr);
    BMP b{};
    emm_get(hpart, 0, sizeof b, &b);
    b.esize = 3;
    emm_put(hpart, 0, sizeof b, &b);
    emm_put(hpart, sizeof(BMP), uint32_t(px.size()), px.data());
    pic_set(hbmh, hpart, w, h);
    return hfrh;
}

// A picture frame holding the picture, made once.
int32_t source()
{
    static const int32_t f = make_source(pixels(), kW, kH);
    return f;
}

// The time per pixel, printed beside the time per run.
void per_pixel(benchmark::State& state, uint64_t pixels)
{
    state.counters["per_pixel"] =
        benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void turn_frame(benchmark::State& state, int32_t f, const CLR& box, int32_t angle, uint8_t anti)
{
    for (auto _ : state) {
        int32_t t = 0;
        CLR nbox{};
        if (turn_picture(f, box, angle, 3, anti, &t, &nbox) < 0)
            state.SkipWithError("turn failed");
        state.PauseTiming();
        dsm_odelete(t);
        state.ResumeTiming();
    }
}

void turn(benchmark::State& state, uint8_t anti, int32_t angle = kAngle)
{
    turn_frame(state, source(), kBox, angle, anti);
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_TurnNearest30(benchmark::State& state) { turn(state, 0); }
void BM_TurnBlended30(benchmark::State& state) { turn(state, 1); }

// Right angles: exact copies.
void BM_TurnRight(benchmark::State& state)
{
    turn(state, 0, int32_t(state.range(0)));
    per_pixel(state, uint64_t{kW} * kH);
}

// The picture's raster copied as it is: what a right-angle turn can at best come near.
void BM_CopyRaster(benchmark::State& state)
{
    const std::vector<uint8_t>& px = pixels();
    std::vector<uint8_t> out(px.size());
    for (auto _ : state) {
        std::memcpy(out.data(), px.data(), px.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    per_pixel(state, uint64_t{kW} * kH);
}

// A square picture of about n megapixels (1024 x 1024 a megapixel) turned by 90 degrees.
void BM_TurnRight90Size(benchmark::State& state)
{
    const uint32_t side = 1024 * uint32_t(std::lround(std::sqrt(double(state.range(0)))));
    std::vector<uint8_t> px(size_t{side} * side * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 2654435761u >> 24);
    const int32_t f = make_source(px, side, side);
    turn_frame(state, f, CLR{0, 0, side * 10, side * 10}, 9000, 0);
    dsm_odelete(f);
    per_pixel(state, uint64_t{side} * side);
}

// The picture as a cairo surface of the same pixels.
cairo_surface_t* cairo_source()
{
    const std::vector<uint8_t>& px = pixels();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kW), int(kH));
    uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const uint8_t* e = &px[(size_t{y} * kW + x) * 4];
            uint8_t* o = d + size_t(y) * size_t(stride) + size_t{x} * 4;
            o[0] = e[3];
            o[1] = e[2];
            o[2] = e[1];
            o[3] = 0;
        }
    cairo_surface_mark_dirty(s);
    return s;
}

void cairo_turn(benchmark::State& state, cairo_filter_t filter)
{
    const std::vector<uint8_t>& px = pixels();
    cairo_surface_t* s = cairo_source();
    const double a = kAngle / 100.0 * M_PI / 180.0;
    const int w = int(std::ceil(kW * std::cos(a) + kH * std::sin(a)));
    const int h = int(std::ceil(kW * std::sin(a) + kH * std::cos(a)));
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(out);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_rotate(cr, -a);
        cairo_translate(cr, -(kW / 2.0), -(kH / 2.0));
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
    }
    // The reference must really have turned the picture: the centre pixel is the source's centre
    // and a corner is the white fill.
    {
        const uint8_t* o = cairo_image_surface_get_data(out);
        const uint8_t* c = o + size_t(h / 2) * size_t(cairo_image_surface_get_stride(out)) + size_t(w / 2) * 4;
        const uint8_t* e = &px[(size_t{kH / 2} * kW + kW / 2) * 4];
        const bool centre = std::abs(c[2] - e[1]) <= 2 && std::abs(c[1] - e[2]) <= 2;
        const bool corner = o[0] == 0xFF && o[1] == 0xFF && o[2] == 0xFF;
        if (!centre || !corner)
            state.SkipWithError("the reference did not draw the turned picture");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
    cairo_surface_destroy(out);
    cairo_surface_destroy(s);
}

// cairo turning the picture by a right angle into a surface of the turned size, its nearest
// filter and the source operator (no fill around: the turned picture covers it all).
void BM_CairoRight(benchmark::State& state)
{
    const int32_t angle = int32_t(state.range(0));
    cairo_surface_t* s = cairo_source();
    const bool swaps = angle != 18000;
    const int w = int(swaps ? kH : kW), h = int(swaps ? kW : kH);
    for (auto _ : state) {
        // A new surface each time, as a turn makes a new picture.
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(out);
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_rotate(cr, -(angle / 100) * M_PI / 180.0);
        cairo_translate(cr, -(kW / 2.0), -(kH / 2.0));
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
        cairo_surface_destroy(out);
    }
    per_pixel(state, uint64_t{kW} * kH);
    cairo_surface_destroy(s);
}

void BM_CairoNearest30(benchmark::State& state) { cairo_turn(state, CAIRO_FILTER_NEAREST); }
void BM_CairoBilinear30(benchmark::State& state) { cairo_turn(state, CAIRO_FILTER_BILINEAR); }

}  // namespace

BENCHMARK(BM_TurnNearest30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnBlended30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoNearest30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoBilinear30)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TurnRight)->Arg(9000)->Arg(18000)->Arg(27000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRight)->Arg(9000)->Arg(18000)->Arg(27000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnRight90Size)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_TurnNearest30", "BM_CairoNearest30", 0);
VX_BENCH_RATIO("BM_TurnBlended30", "BM_CairoBilinear30", 0);
VX_BENCH_RATIO("BM_TurnRight/9000", "BM_CairoRight/9000", 1.0);
VX_BENCH_RATIO("BM_TurnRight/18000", "BM_CairoRight/18000", 1.0);
VX_BENCH_RATIO("BM_TurnRight/27000", "BM_CairoRight/27000", 1.0);
VX_BENCH_RATIO("BM_TurnRight/9000", "BM_CopyRaster", 3.0);
VX_BENCH_RATIO("BM_TurnRight/18000", "BM_CopyRaster", 3.0);
VX_BENCH_RATIO("BM_TurnRight/27000", "BM_CopyRaster", 3.0);
// The time per pixel at 4 and 16 times the pixels beside that at one megapixel.
VX_BENCH_SCALED_RATIO("BM_TurnRight90Size/4", "BM_TurnRight90Size/1", 0, 4);
VX_BENCH_SCALED_RATIO("BM_TurnRight90Size/16", "BM_TurnRight90Size/1", 0, 16);
