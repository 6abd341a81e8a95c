// Image filters: the generic filter's 5 x 5 convolution and sharpen's 3 x 3 kernel over a
// 4000 x 3000 RGB picture in place, beside pixman's convolution filter over the same pixels into an
// image of the same size.

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "fltcore.h"
#include "ratio.h"
#include "rgbpicture.h"

namespace {

constexpr uint32_t kW = vxbench::kPictureW, kH = vxbench::kPictureH;

const std::vector<uint8_t>& pixels() { return vxbench::rgb_picture(); }

// The work raster, set back to the source pixels outside the timing.
template <class F>
void run_ours(benchmark::State& state, F filter)
{
    std::vector<uint8_t> work(pixels());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), pixels().data(), work.size());
        state.ResumeTiming();
        filter(fltcore::Raster{work.data(), kW * 4, kW, kH, 3});
        benchmark::DoNotOptimize(work.data());
    }
}

void BM_Generic5x5(benchmark::State& state)
{
    int16_t m[25];
    for (int16_t& v : m)
        v = 1;
    run_ours(state, [&](const fltcore::Raster& r) { fltcore::convolve5(r, m, 25, 0); });
}

void BM_Sharpen3x3(benchmark::State& state)
{
    run_ours(state, [](const fltcore::Raster& r) { fltcore::percent3(r, 10000, false); });
}

// pixman's convolution over the same pixels with an n x n kernel of equal weights.
void run_pixman(benchmark::State& state, int n)
{
    std::vector<uint8_t> src(pixels()), dst(src.size());
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, int(kW), int(kH),
                                                 reinterpret_cast<uint32_t*>(src.data()), int(kW * 4));
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, int(kW), int(kH),
                                                 reinterpret_cast<uint32_t*>(dst.data()), int(kW * 4));
    std::vector<pixman_fixed_t> params{pixman_int_to_fixed(n), pixman_int_to_fixed(n)};
    for (int i = 0; i < n * n; ++i)
        params.push_back(pixman_double_to_fixed(1.0 / (n * n)));
    pixman_image_set_filter(s, PIXMAN_FILTER_CONVOLUTION, params.data(), int(params.size()));
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, int(kW), int(kH));
        benchmark::DoNotOptimize(dst.data());
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
}

void BM_Pixman5x5(benchmark::State& state) { run_pixman(state, 5); }
void BM_Pixman3x3(benchmark::State& state) { run_pixman(state, 3); }

BENCHMARK(BM_Generic5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pixman5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pixman3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

VX_BENCH_RATIO("BM_Generic5x5/real_time", "BM_Pixman5x5/real_time", 0);
VX_BENCH_RATIO("BM_Sharpen3x3/real_time", "BM_Pixman3x3/real_time", 0);

}  // namespace
