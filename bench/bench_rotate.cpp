// Picture rotation: a 4000 x 3000 RGB picture turned by 30 degrees into a new picture, nearest
// pixel and blended, beside cairo turning the same pixels into an image surface of the same size
// with its nearest and bilinear filters.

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
constexpr int32_t kAngle = 3000;

// The source pixels {0, red, green, blue}.
const std::vector<uint8_t>& pixels() { return vxbench::rgb_picture(); }

const CLR kBox{0, 0, kW * 10, kH * 10};

// A picture frame holding the picture, made once.
int32_t source()
{
    static const int32_t f = [] {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        pmmpb = set_mmpb();
        const std::vector<uint8_t>& px = pixels();
        int32_t hfrh = 0, hbmh = 0, hpart = 0;
        if (frame_create(&hfrh, &kBox, 1, -1, nullptr) < 0 || dom_frdata(hfrh, &hbmh) < 0)
            std::abort();
        dsm_ocreate(RK_BMP, 0, &hpart);
        emm_resz(hpart, uint32_t(sizeof(BMP) + px.size()), nullptr);
        BMP b{};
        emm_get(hpart, 0, sizeof b, &b);
        b.esize = 3;
        emm_put(hpart, 0, sizeof b, &b);
        emm_put(hpart, sizeof(BMP), uint32_t(px.size()), px.data());
        pic_set(hbmh, hpart, kW, kH);
        return hfrh;
    }();
    return f;
}

void turn(benchmark::State& state, uint8_t anti)
{
    const int32_t f = source();
    for (auto _ : state) {
        int32_t t = 0;
        CLR box{};
        if (turn_picture(f, kBox, kAngle, 3, anti, &t, &box) < 0)
            state.SkipWithError("turn failed");
        state.PauseTiming();
        dsm_odelete(t);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_TurnNearest30(benchmark::State& state) { turn(state, 0); }
void BM_TurnBlended30(benchmark::State& state) { turn(state, 1); }

void cairo_turn(benchmark::State& state, cairo_filter_t filter)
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

void BM_CairoNearest30(benchmark::State& state) { cairo_turn(state, CAIRO_FILTER_NEAREST); }
void BM_CairoBilinear30(benchmark::State& state) { cairo_turn(state, CAIRO_FILTER_BILINEAR); }

}  // namespace

BENCHMARK(BM_TurnNearest30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnBlended30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoNearest30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoBilinear30)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_TurnNearest30", "BM_CairoNearest30", 0);
VX_BENCH_RATIO("BM_TurnBlended30", "BM_CairoBilinear30", 0);
