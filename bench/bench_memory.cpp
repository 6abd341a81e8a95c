// The cost of the handle layer: each kernel memory benchmark stands beside the same work done with
// plain malloc/free and pointers, so the two times give the ratio.
//
// Alloc: allocate a small block, lock it, write it, unlock it, free it; the argument is how many
// other blocks are live meanwhile (the free-slot search must not grow with them).
// Lookup: lock, read and unlock one of a million live blocks picked at random.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "vxk/memory.h"

namespace {

constexpr uint32_t kSmall = 32;
constexpr int kMillion = 1000000;

void fresh_manager()
{
    void* scratch = nullptr;
    emm_init(0, 0, 0, &scratch);
    std::free(scratch);
}

// Live blocks, with the lowest slot left empty so that every allocation reuses it.
std::vector<int32_t> live_handles(int n)
{
    fresh_manager();
    std::vector<int32_t> hs(n + 1);
    for (auto& h : hs)
        emm_alloc(kSmall, 3, &h, nullptr);
    emm_rel(hs.front());
    hs.erase(hs.begin());
    return hs;
}

void BM_HandleAlloc(benchmark::State& state)
{
    std::vector<int32_t> live = live_handles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int32_t h;
        void* p;
        uint32_t size;
        emm_alloc(kSmall, 3, &h, nullptr);
        emm_write(h, &p, &size);
        std::memset(p, 0x5A, kSmall);
        benchmark::ClobberMemory();
        emm_ewrite(h);
        emm_rel(h);
    }
}
BENCHMARK(BM_HandleAlloc)->Arg(0)->Arg(kMillion);

void BM_MallocAlloc(benchmark::State& state)
{
    std::vector<void*> live(state.range(0));
    for (auto& p : live)
        p = std::malloc(kSmall);
    for (auto _ : state) {
        void* p = std::malloc(kSmall);
        std::memset(p, 0x5A, kSmall);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
        std::free(p);
    }
    for (void* p : live)
        std::free(p);
}
BENCHMARK(BM_MallocAlloc)->Arg(0)->Arg(kMillion);

// A random visiting order, fixed so that both lookups walk the same pattern.
std::vector<int> visit_order(int n)
{
    std::vector<int> order(n);
    std::mt19937 rng(7);
    for (auto& i : order)
        i = static_cast<int>(rng() % n);
    return order;
}

void BM_HandleLookup(benchmark::State& state)
{
    std::vector<int32_t> live = live_handles(kMillion);
    std::vector<int> order = visit_order(kMillion);
    size_t i = 0;
    for (auto _ : state) {
        int32_t h = live[order[i++ % order.size()]];
        void* p;
        uint32_t size;
        emm_read(h, &p, &size);
        benchmark::DoNotOptimize(*static_cast<volatile uint8_t*>(p));
        emm_eread(h);
    }
}
BENCHMARK(BM_HandleLookup);

void BM_PointerLookup(benchmark::State& state)
{
    std::vector<void*> live(kMillion);
    for (auto& p : live)
        p = std::calloc(1, kSmall);
    std::vector<int> order = visit_order(kMillion);
    size_t i = 0;
    for (auto _ : state) {
        void* p = live[order[i++ % order.size()]];
        benchmark::DoNotOptimize(*static_cast<volatile uint8_t*>(p));
    }
    for (void* p : live)
        std::free(p);
}
BENCHMARK(BM_PointerLookup);

}  // namespace
