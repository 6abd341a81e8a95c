// Opening a document of 100 pages written on a platform of the other byte order, its records
// brought over by the converter module while it loads, against opening the same document saved
// in this machine's order; the converted load reports its ratio to the plain one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bigendian.h"
#include "kernelkit.h"
#include "ratio.h"
#include "runtime/modload.h"
#include "vxk/docfile.h"
#include "vxk/files.h"
#include "vxk/modules.h"
#include "vxk/tree.h"
#include "vxkernel.h"

std::vector<vxfuzz::Seed> vxfuzz::seeds() { return {}; }

namespace {

struct Files {
    std::string own, other;
};

const Files& files()
{
    static const Files f = [] {
        vxfuzz::start_kernel();
        if (evn_init() < 0 || xmd_init() < 0)
            std::abort();
        const std::string mod = std::string(VX_MODULE_DIR) + "/converter.vxm";
        if (load_mod(mod.c_str(), 0, 0, 1, 0) != 1)
            std::abort();
        const int32_t hdoc = vxfuzz::sample_document(100);
        const std::string bytes = vxfuzz::saved_document(hdoc);
        dsm_odelete(hdoc);
        Files out{vxfuzz::scratch_path("own.vdk"), vxfuzz::scratch_path("other.vdk")};
        std::ofstream(out.own, std::ios::binary) << bytes;
        std::ofstream(out.other, std::ios::binary) << bigendian::to_big_endian(bytes);
        // The first load adds the fonts the document names to the program's lists.
        vxfuzz::load_and_delete(out.own);
        return out;
    }();
    return f;
}

void load(benchmark::State& state, const std::string& path)
{
    char buf[FIM_PATHLEN];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    for (auto _ : state) {
        int32_t hdoc = 0;
        if (dem_load(buf, FT_DOCUMENT, 0, &hdoc, nullptr) != 0) {
            state.SkipWithError("the document did not load");
            break;
        }
        state.PauseTiming();
        dsm_odelete(hdoc);
        state.ResumeTiming();
    }
}

void BM_LoadOtherOrder(benchmark::State& state) { load(state, files().other); }
BENCHMARK(BM_LoadOtherOrder)->Unit(benchmark::kMillisecond);

void BM_LoadThisOrder(benchmark::State& state) { load(state, files().own); }
BENCHMARK(BM_LoadThisOrder)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_LoadOtherOrder", "BM_LoadThisOrder", 0);

}  // namespace
