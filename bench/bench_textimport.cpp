// Importing a megabyte of RTF (fonts, a stylesheet, character and paragraph formatting) against
// importing the same characters as plain text; the RTF benchmark reports its ratio to plain text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "asciitext.h"
#include "rtfread.h"
#include "textkit.h"

// The texts are built below, so the seed list declared by the test kit is left empty.
std::vector<vxfuzz::Seed> vxfuzz::seeds() { return {}; }

namespace {

struct Texts {
    std::string rtf, plain;
};

// About a megabyte of RTF and its characters as plain text, one paragraph per line.
const Texts& texts()
{
    static const Texts t = [] {
        Texts t;
        t.rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}"
                "{\\stylesheet{\\s0\\f0\\fs20 Normal;}{\\s1\\sbasedon0\\f1\\fs32\\b Heading;}}\n";
        // The two arrays must agree entry by entry: the RTF escape \'e9 stands for the single byte
        // E9 in the plain text.
        const char* words[] = {"layout ", "frame ", "caf\\'e9 ", "story ", "page ", "column ", "ruler ", "style "};
        const char* plain[] = {"layout ", "frame ", "caf\xE9 ", "story ", "page ", "column ", "ruler ", "style "};
        // The size of the RTF alone ends the loop, so the plain text comes out shorter, without
        // the control words.
        for (int para = 0; t.rtf.size() < 1000000; ++para) {
            t.rtf += para % 10 == 0 ? "\\pard\\s1 Heading\\par\\pard\\s0\\fi360\\tx720 " : "";
            t.plain += para % 10 == 0 ? "Heading\n" : "";
            for (int w = 0; w < 60; ++w) {
                // Words 5, 18, 31, 44 and 57 of each 60 are bold. The group's closing brace ends
                // the bold, and the space after \b belongs to the control word, so the characters
                // stay the same as in the plain text.
                const bool bold = w % 13 == 5;
                t.rtf += bold ? std::string("{\\b ") + words[w % 8] + "}" : words[w % 8];
                t.plain += plain[w % 8];
            }
            // The line break after \par is ignored by RTF readers; \par alone matches the plain
            // text's newline.
            t.rtf += "\\par\n";
            t.plain += "\n";
        }
        t.rtf += "}";
        return t;
    }();
    return t;
}

// One import into a new document's temporary text.
template <class Read>
void import_once(Read read)
{
    vxfuzz::in_new_document(read, [](TextSink& out) { benchmark::DoNotOptimize(out.stream().size()); });
}

void plain_once()
{
    const std::string& p = texts().plain;
    import_once([&](TextSink& out) {
        insert_top(out);
        ascii_walk(FileBytes{reinterpret_cast<const uint8_t*>(p.data()), p.size()}, AS_DEFAULT, 0, out, nullptr);
    });
}

void rtf_once()
{
    static const uint32_t flags = RTF_DEFAULT;
    const std::string& r = texts().rtf;
    import_once([&](TextSink& out) {
        // Aborting keeps a failed import from being timed as a fast one.
        if (rtf_import(FileBytes{reinterpret_cast<const uint8_t*>(r.data()), r.size()}, &flags, out, nullptr, nullptr) != 0)
            std::abort();
    });
}

// The mean time of one call over the given number of runs, which must be above zero.
template <class F>
double seconds(F f, int runs)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / runs;
}

void BM_PlainTextImport(benchmark::State& state)
{
    for (auto _ : state)
        plain_once();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texts().plain.size()));
}
BENCHMARK(BM_PlainTextImport)->Unit(benchmark::kMillisecond);

void BM_RtfImport(benchmark::State& state)
{
    for (auto _ : state)
        rtf_once();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(texts().rtf.size()));
    // Measured afresh after the timed loop, three runs a side. It compares times, as the byte
    // rates are each based on their own text's size: 30 ms against 10 ms gives 3.
    state.counters["ratio_to_plain"] = seconds(rtf_once, 3) / seconds(plain_once, 3);
}
BENCHMARK(BM_RtfImport)->Unit(benchmark::kMillisecond);

}  // namespace
