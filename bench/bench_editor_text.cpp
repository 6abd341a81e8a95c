// The full-window editor's text conversions on a text of 1 MB: the kernel's stream into the
// editor's form of 16-bit units and back, each beside a memcpy of the same stream bytes. Both
// conversions batch characters and grow their destination in steps, so they should stay within a
// small multiple of the copy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "ratio.h"
#include "vxk/text.h"
#include "zqedit.h"

namespace {

// Sentences in paragraphs, with the codes a story holds between them: kerning, hard spaces, tabs,
// hyphenation points and a comment now and then.
const std::string& story()
{
    static const std::string s = [] {
        std::string t;
        const std::string kern = {char(CC_MANKERN), 1, 0, 0, 0, 5, 0, 0, 0, 0};
        const std::string remark = {char(CC_REMARK), 0, 0, 4, 'n', 'o', 't', 'e'};
        int n = 0;
        while (t.size() < (1u << 20)) {
            t += "The quick brown fox jumps over the lazy dog";
            t += char(CC_HSPACE);
            t += "and runs";
            t += char(CC_HYPH);
            t += "away.";
            if (++n % 4 == 0)
                t += kern;
            if (n % 9 == 0)
                t += remark;
            t += n % 5 ? char(CC_TAB) : char(CC_PARA);
        }
        return t;
    }();
    return s;
}

void BM_Memcpy(benchmark::State& state)
{
    const std::string& s = story();
    std::vector<char> dst(s.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), s.data(), s.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_StreamToEditor(benchmark::State& state)
{
    const std::string& s = story();
    for (auto _ : state) {
        _VtxBlock b{};
        Vtx11To20Convert(&b, s.data(), int32_t(s.size()), 1, nullptr, nullptr);
        benchmark::DoNotOptimize(b.VtxSize);
        BlockDelete(&b);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_EditorToStream(benchmark::State& state)
{
    const std::string& s = story();
    _VtxBlock e{};
    Vtx11To20Convert(&e, s.data(), int32_t(s.size()), 1, nullptr, nullptr);
    for (auto _ : state) {
        _VtxBlock b{};
        Vtx20To11Convert(0, &b, &e, nullptr);
        benchmark::DoNotOptimize(b.VtxSize);
        BlockDelete(&b);
    }
    BlockDelete(&e);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamToEditor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorToStream)->Unit(benchmark::kMicrosecond);

VX_BENCH_RATIO("BM_StreamToEditor", "BM_Memcpy", 0);
VX_BENCH_RATIO("BM_EditorToStream", "BM_Memcpy", 0);

}  // namespace
