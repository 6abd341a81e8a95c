// Replace All in the full-window editor on a text of 1 MB: every "fox" becomes "wolf" in one pass
// over the editor's form, beside the same replacement in a std::string. Both walk the text once and
// grow their result in steps, so the editor should stay within a small multiple.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ratio.h"
#include "zqeditor.h"

namespace {

const std::string& story()
{
    static const std::string s = [] {
        std::string t;
        int n = 0;
        while (t.size() < (1u << 20)) {
            t += "The quick brown fox jumps over the lazy dog, and the fox runs away.";
            t += ++n % 5 ? '\t' : '\n';
        }
        return t;
    }();
    return s;
}

void BM_StringReplaceAll(benchmark::State& state)
{
    const std::string& s = story();
    for (auto _ : state) {
        std::string out;
        out.reserve(s.size());
        size_t from = 0;
        for (size_t at; (at = s.find("fox", from)) != std::string::npos; from = at + 3) {
            out.append(s, from, at - from);
            out += "wolf";
        }
        out.append(s, from, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_EditorReplaceAll(benchmark::State& state)
{
    const std::string& s = story();
    std::vector<uint16_t> units(s.begin(), s.end());
    for (uint16_t& u : units)
        u = uint8_t(u);
    _SearchData sd{};
    SearchDataCreate(&sd);
    const std::vector<uint16_t> fox{'f', 'o', 'x'}, wolf{'w', 'o', 'l', 'f'};
    CopyPtrToBlock(&sd.sdText, fox.data(), 6);
    CopyPtrToBlock(&sd.sdReplace, wolf.data(), 8);
    for (auto _ : state) {
        _LockBuffer lb;
        LockCreate(&lb);
        LockSetPtr(&lb, units.data(), int32_t(units.size() * 2));
        _VtxBlock out{};
        sd.sdOffsetType = 0;
        benchmark::DoNotOptimize(ReplaceAllInText(&sd, &lb, -1, -1, &out));
        BlockDelete(&out);
        LockDelete(&lb);
    }
    BlockDelete(&sd.sdText);
    BlockDelete(&sd.sdReplace);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_StringReplaceAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond);
VX_BENCH_RATIO("BM_EditorReplaceAll", "BM_StringReplaceAll", 0);

}  // namespace
