// The vector editor taking up a frame's objects: 1,000 and 5,000 path objects of arcs checked,
// their arcs made into Bezier curves and their records padded, beside a memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ratio.h"
#include "vector.h"

namespace {

// n path objects, each a circle and a half ellipse the other way round, then the end mark.
std::vector<uint8_t> arc_objects(int n)
{
    const int16_t path[] = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 4, 8192, 8192, 6000, 3000, 180, 0, 15};
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i) {
        VOH v{};
        v.type = 4;
        v.nxtoff = uint32_t(sizeof v + sizeof path);
        v.xpos = int16_t(i % 100 * 150);
        v.ypos = int16_t(i / 100 * 150);
        v.width = v.height = 400;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(path), reinterpret_cast<const uint8_t*>(path) + sizeof path);
    }
    b.push_back(255);
    b.push_back(0);
    return b;
}

void BM_OpenArcs(benchmark::State& state)
{
    const std::vector<uint8_t> src = arc_objects(int(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> b = src;
        if (vec::prepare_objects(b, 0) != 0)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_OpenArcs)->Arg(1000)->Arg(5000);

void BM_CopyArcBytes(benchmark::State& state)
{
    const std::vector<uint8_t> src = arc_objects(int(state.range(0)));
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyArcBytes)->Arg(1000)->Arg(5000);

VX_BENCH_RATIO("BM_OpenArcs/1000", "BM_CopyArcBytes/1000", 0);
VX_BENCH_RATIO("BM_OpenArcs/5000", "BM_CopyArcBytes/5000", 0);

}  // namespace
