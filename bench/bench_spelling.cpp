// Spelling and hyphenation with the English dictionaries the build makes: words hyphenated per
// second by the engine beside libhyphen on the same patterns, spelling lookups beside a hash set
// of the same words, and the text module's spell check of a 200-page chain beside looking up its
// words alone.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include <hyphen.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "mstart.h"
#include "text.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/spelling.h"

namespace {

// The word list's words of lower-case letters, and the staged dictionaries.
struct English {
    std::vector<std::string> words;
    int32_t hpat = 0, hdic = 0, hspell = 0;

    // The memory manager starts first because the dictionary loads below use it. The patterns must
    // be loaded before sph_dcreate, which takes their handle, while the spelling dictionary is
    // loaded on its own.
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
        // A line is kept only if it holds nothing but a to z, so "Paris" and "don't" are dropped.
        // The benchmarks take their index modulo the size of words, so they rely on at least one
        // word being kept.
        for (std::string w; std::getline(list, w);)
            if (w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
                words.push_back(w);
    }
};

English& english()
{
    // Built at the first call and shared by all the benchmarks here, which fetch it before their
    // timed loops, so loading is not measured.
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
        // One word per iteration in list order, starting again after the last, so items per second
        // means words per second. The libhyphen side walks the same way.
        i = (i + 1) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HyphenateEngine);

void HyphenateLibhyphen(benchmark::State& state)
{
    English& e = english();
    HyphenDict* dict = hnj_hyphen_load("/usr/share/hyphen/hyph_en_US.dic");
    // libhyphen wants a buffer of the word's length plus five, so 80 bytes serve words of up to 75
    // letters.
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
        // A stride through the list keeps successive lookups away from neighbouring words. As 7919
        // is prime, every word is reached unless the list's size is a multiple of it: with 10000
        // words the indices run 0, 7919, 5838, 3757.
        i = (i + 7919) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupEngine);

void LookupHashSet(benchmark::State& state)
{
    English& e = english();
    // Filled before the timed loop, so only the lookups are measured. The index below moves by the
    // same stride as in LookupEngine, which gives both sides the same words in the same order.
    const std::unordered_set<std::string> set(e.words.begin(), e.words.end());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.count(e.words[i]));
        i = (i + 7919) % e.words.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LookupHashSet);

// A chain of 200 pages of about 3000 characters of known words.
struct Chain {
    std::string text;
    std::vector<std::string> words;
    int32_t htxt = 0;

    Chain()
    {
        // This must come first: it starts the memory manager and loads the spelling dictionary
        // that is handed to the parameters below.
        English& e = english();
        // The module's view of the program's parameters, as its entry sets it.
        pmmpb = set_mmpb();
        pmmpb->hsdic = e.hspell;
        int16_t list[SPH_LISTLEN];
        // Stops once the text reaches 600,000 characters. The index wraps round the list, so a
        // word may come up more than once.
        for (size_t i = 0; text.size() < 200 * 3000; i = (i + 7919) % e.words.size()) {
            // A nonzero result means the engine does not find the word. Leaving such words out
            // keeps the chain to known ones, and the step in the loop header still moves on.
            if (sph_wfind(e.hspell, e.words[i].c_str(), list) != 0)
                continue;
            words.push_back(e.words[i]);
            // The word is already counted here, so the 12th, 24th and so on end their line and the
            // others get a space.
            text += e.words[i] + (words.size() % 12 ? " " : "\n");
        }
        lt_mktext(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), &htxt);
    }
};

Chain& chain()
{
    static Chain c;
    return c;
}

void SpellcheckChain(benchmark::State& state)
{
    Chain& c = chain();
    for (auto _ : state) {
        int32_t change = 0;
        benchmark::DoNotOptimize(modt_spellchk(0, c.htxt, 0, -1, &change));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.text.size()));
}
BENCHMARK(SpellcheckChain)->Unit(benchmark::kMillisecond);

void LookupChainWords(benchmark::State& state)
{
    Chain& c = chain();
    int16_t list[SPH_LISTLEN];
    // One iteration looks up every word of the chain, the counterpart of one whole spell check.
    // Both report the bytes of the full text, separators included, so their rates compare
    // directly.
    for (auto _ : state)
        for (const std::string& w : c.words)
            benchmark::DoNotOptimize(sph_wfind(english().hspell, w.c_str(), list));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.text.size()));
}
BENCHMARK(LookupChainWords)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("LookupEngine", "LookupHashSet", 5);
VX_BENCH_RATIO("SpellcheckChain", "LookupChainWords", 3);
VX_BENCH_RATIO("HyphenateEngine", "HyphenateLibhyphen", 2);

}  // namespace
