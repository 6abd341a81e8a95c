// Importing an HP-GL plot of a million vectors (the tokenizer, the extent scan and the conversion
// into path objects) against hp2xx turning the same file into a bitmap; the import reports its
// ratio to hp2xx.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hpglconv.h"
#include "kernelkit.h"
#include "ratio.h"

std::vector<vxfuzz::Seed> vxfuzz::seeds() { return {}; }

namespace {

// A million vectors in polylines of 500 pairs, as plotting programs write them.
const std::string& plot_file()
{
    static const std::string path = [] {
        std::string p = "IN;SP1;";
        uint32_t seed = 1;
        for (int line = 0; line < 2000; ++line) {
            p += "PU" + std::to_string(line * 5) + ",0;PD";
            for (int i = 0; i < 500; ++i) {
                seed = seed * 1103515245 + 12345;
                p += (i ? "," : "") + std::to_string((seed >> 8) % 10000) + "," + std::to_string((seed >> 3) % 7500);
            }
            p += ";\n";
        }
        const std::string file = (vxfuzz::scratch() / "million.plt").string();
        std::ofstream(file, std::ios::binary) << p;
        return file;
    }();
    return path;
}

void BM_HpglImport(benchmark::State& state)
{
    vxfuzz::start_kernel();
    std::ifstream in(plot_file(), std::ios::binary);
    const std::string plot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const uint8_t kPens[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (auto _ : state) {
        hpgl::Source s{reinterpret_cast<const uint8_t*>(plot.data()), plot.size()};
        hpgl::Drawing d;
        if (hpgl::convert(s, kPens, {}, d) != 0)
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(d.objects.data());
    }
}
BENCHMARK(BM_HpglImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Hp2xx(benchmark::State& state)
{
    const std::string out = (vxfuzz::scratch() / "million.pbm").string();
    const std::string cmd = "hp2xx -q -m pbm -d 75 -f " + out + " " + plot_file() + " >/dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("hp2xx is not installed");
}
BENCHMARK(BM_Hp2xx)->Unit(benchmark::kMillisecond)->UseRealTime();

VX_BENCH_RATIO("BM_HpglImport/real_time", "BM_Hp2xx/real_time", 0);

}  // namespace
