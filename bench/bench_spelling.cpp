// Spelling and hyphenation with the English dictionaries the build makes: words hyphenated per
// second by the engine beside libhyphen on the same patterns, and spelling lookups beside a hash
// set of the same words.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "vxk/memory.h"
#include "vxk/spelling.h"

namespace {

// The word list's words of lower-case letters, and the staged dictionaries.
struct English {
    std::vector<std::string> words;
    int32_t hpat = 0, hdic = 0, hspell = 0;

    English()
    {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        const std::string dicts = std::string(VX_STAGE_DIR) + "/DICTS/";
        sph_pload((dicts + "english.VHP").c_str(), &hpat);
        sph_dcreate(&hdic, hpat, 0);
        sph_dload((dicts + "english-spelling.vwb").c_str(), &hspell);
        std::ifstream list("/usr/share/dict/american-english");
        for (std::string w; std::getline(list, w);)
            if (w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
                words.push_back(w);
    }
};

English& english()
{
    static English e;
    return e;
}

void HyphenateEngine(benchmark::State& state)
{
    English& e = english();
    int16_t list[SPH_LISTLEN];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sph_hword(e.hdic, e.hpat, e.words[i].c_str(), list));
        i = (i + 1) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HyphenateEngine);

void HyphenateLibhyphen(benchmark::State& state)
{
    English& e = english();
    HyphenDict* dict = hnj_hyphen_load("/usr/share/hyphen/hyph_en_US.dic");
    std::vector<char> marks(80);
    size_t i = 0;
    for (auto _ : state) {
        const std::string& w = e.words[i];
        char** rep = nullptr;
        int *pos = nullptr, *cut = nullptr;
        benchmark::DoNotOptimize(
            hnj_hyphen_hyphenate2(dict, w.c_str(), int(w.size()), marks.data(), nullptr, &rep, &pos, &cut));
        i = (i + 1) % e.words.size();
    }
    hnj_hyphen_free(dict);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HyphenateLibhyphen);

void LookupEngine(benchmark::State& state)
{
    English& e = english();
    int16_t list[SPH_LISTLEN];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sph_wfind(e.hspell, e.words[i].c_str(), list));
        i = (i + 7919) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupEngine);

void LookupHashSet(benchmark::State& state)
{
    English& e = english();
    const std::unordered_set<std::string> set(e.words.begin(), e.words.end());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.count(e.words[i]));
        i = (i + 7919) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupHashSet);

VX_BENCH_RATIO("LookupEngine", "LookupHashSet", 5);
VX_BENCH_RATIO("HyphenateEngine", "HyphenateLibhyphen", 2);

}  // namespace
