// The blit dispatcher on 2000 x 2000 destination pixels, each beside memcpy of the bytes it writes:
// the ratio shows how far a kernel stays from the memory-bandwidth limit.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "vxk/raster.h"

namespace {

constexpr uint32_t kSide = 2000;

struct Raster {
    ORD o{};
    std::vector<uint8_t> px;
    Raster(uint8_t esize, uint32_t side)
    {
        o.esize = esize;
        o.nplanes = 1;
        o.width = side;
        o.height = side;
        ord_swidth(&o);
        px.resize(ord_memsize(&o));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint8_t>(i * 7 + i / 4096);
        o.pbase = px.data();
    }
};

void run(benchmark::State& state, uint8_t se, uint8_t de, uint32_t sside)
{
    Raster s(se, sside), d(de, kSide);
    CLR sa{0, 0, sside, sside}, da{0, 0, kSide, kSide}, clip = da;
    PANIC p{&s.o, &d.o, &clip, &sa, &da, 3, 0, nullptr};
    for (auto _ : state) {
        ras_panic(&p, nullptr, nullptr);
        benchmark::DoNotOptimize(d.px.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.px.size()));
}

void BM_Blit8To8(benchmark::State& state) { run(state, 1, 1, kSide); }
void BM_Blit8To32(benchmark::State& state) { run(state, 1, 3, kSide); }
void BM_Blit32To32(benchmark::State& state) { run(state, 3, 3, kSide); }
void BM_Blit32To32Scaled3To2(benchmark::State& state) { run(state, 3, 3, kSide * 3 / 2); }
void BM_Blit32To8Dithered(benchmark::State& state) { run(state, 3, 1, kSide); }

// memcpy of the destination's bytes: 1 or 4 per pixel.
void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t{kSide} * kSide * size_t(state.range(0));
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_Blit8To8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit8To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To32Scaled3To2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To8Dithered)->Unit(benchmark::kMillisecond);
