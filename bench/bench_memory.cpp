// The cost of the handle layer: each kernel memory benchmark stands beside the same work done with
// plain malloc/free and pointers, so the two times give the ratio.
//
// Alloc: allocate a small block, lock it, write it, unlock it, free it; the argument is how many
// other blocks are live meanwhile (the free-slot search must not grow with them).
// Lookup: lock, read and unlock one of a million live blocks picked at random.
// Slot walk: the same reads through the slot table with no lock, for the floor of the lookup.
// After the table, each handle benchmark's time as a multiple of its plain twin's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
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

// No lock at all: the handle, its slot, the block, read as the lookup reads them. The floor of any
// handle table here; its ratio shows how much of the lookup's is the one dependent load more.
void BM_SlotWalk(benchmark::State& state)
{
    std::vector<int32_t> live = live_handles(kMillion);
    std::vector<int> order = visit_order(kMillion);
    size_t i = 0;
    for (auto _ : state) {
        int32_t h = live[order[i++ % order.size()]];
        auto* b = reinterpret_cast<mem_head*>(vxk_mem::om_phtab[h >> 2] & ~vxk_mem::kTypeBits);
        benchmark::DoNotOptimize(*reinterpret_cast<volatile uint8_t*>(b + 1));
    }
}
BENCHMARK(BM_SlotWalk);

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

// The console report, followed by each handle benchmark's time as a multiple of its plain twin's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> twins[] = {
            {"BM_HandleAlloc/0", "BM_MallocAlloc/0"},
            {"BM_HandleAlloc/1000000", "BM_MallocAlloc/1000000"},
            {"BM_HandleLookup", "BM_PointerLookup"},
            {"BM_SlotWalk", "BM_PointerLookup"},
        };
        // CPU time beside real time: on a busy machine the real time also counts the waits.
        std::printf("%-24s %6s %6s\n", "ratio", "real", "cpu");
        for (const auto& [handle, plain] : twins) {
            const auto h = times_.find(handle), p = times_.find(plain);
            if (h != times_.end() && p != times_.end() && p->second.first > 0 && p->second.second > 0)
                std::printf("%-24s %5.2fx %5.2fx  of %s\n", handle, h->second.first / p->second.first,
                            h->second.second / p->second.second, plain);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> times_;  // real, CPU
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
