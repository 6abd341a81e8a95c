// Halftone screens: threshold tiles of the five default screens at 600 and 2400 dpi, and an A4
// page holding a CMYK picture separated and screened through page output at 600 dpi (one plate of a
// page of one ink, and the four plates of a page of four), with the separation and halftone
// modules loaded, beside the reference rasteriser (gs -sDEVICE=tiffsep1 -r600) separating and
// screening the same page in the same run; its time over ours is the counter gs_over_ours.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cmykpicture.h"
#include "colourlib.h"
#include "halftone.h"
#include "loaded.h"
#include "module_stubs.h"
#include "output/fills.h"
#include "vxk/memory.h"
#include "vxk/pageout.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr double kAngles[5] = {45, 15, 0, 75, 45};
constexpr uint32_t kA4W = 4961, kA4H = 7016;  // 210 x 297 mm at 600 dpi

void memory()
{
    static const bool done = [] {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        xl_init(FGE_ID, FGE_XID, FGE_VERSION, nullptr);
        return true;
    }();
    (void)done;
}

void BM_DefaultScreenTiles(benchmark::State& state)
{
    memory();
    const double dpcm = double(state.range(0)) / 2.54;
    for (auto _ : state) {
        for (double a : kAngles) {
            Filter f{};
            int32_t h = 0;
            if (make(28, dpcm, dpcm, a, 2, 1, 1.0, &f, 1, 0, 0, FGE_ROUNDED, &h) < 0) {
                state.SkipWithError("make failed");
                return;
            }
            benchmark::DoNotOptimize(f.data);
            Dfree(&h);
        }
    }
}
BENCHMARK(BM_DefaultScreenTiles)->Arg(600)->Arg(2400)->Unit(benchmark::kMillisecond);

// A document page covered by a picture of CMYK gradients, the modules loaded: the colour tests'
// desk, set up once for the whole run.
class Desk : public LoadedModules {
public:
    void TestBody() override {}
    bool start()
    {
        SetUp();
        return load("separation.vxm", "xCOL") > 0 && load("halftone.vxm", "xFGE") > 0;
    }
    struct Page {
        int32_t doc = 0, page = 0;
        std::string ps;  // the same page for the reference
    };
    // A page whose picture carries the first `inks` of cyan, yellow, magenta and black.
    Page page(int inks)
    {
        Page p;
        p.doc = open_doc();
        pgm_ghpgh(PGM_OWNMODE, 0, -1, &p.page, nullptr);
        const cmykpic::Picture pic = cmykpic::pixels(kPicW, kPicH, [inks](uint32_t x, uint32_t y) {
            const double u = double(x) / kPicW, v = double(y) / kPicH;
            cmykpic::Inks i{u, v, 1 - u, 0.5 * (1 - v)};
            for (int k = inks; k < 4; ++k)
                i[size_t(k)] = 0;
            return i;
        });
        const int32_t f = vxt::make_frame(page_sub(), 0, 0, vxt::kA4W, vxt::kA4H, RK_BMH);
        if (cmykpic::make_part(vxt::data_of(f), kPicW, kPicH, pic) < 0 || ras_update() < 0)
            return {};
        p.ps = cmykpic::page_start() + cmykpic::postscript(0, 0, 210, 297, kPicW, kPicH, pic) + "showpage\n";
        return p;
    }
    static constexpr uint32_t kPicW = 1240, kPicH = 1754;  // 150 dpi
};

Desk* desk()
{
    static Desk* d = [] {
        auto* t = new Desk;
        return t->start() ? t : nullptr;
    }();
    return d;
}

// The reference's time for the page (one run), in seconds; < 0 when it cannot run.
double reference_seconds(const std::string& ps)
{
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        return -1;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vxbench_halftone";
    std::filesystem::create_directories(dir);
    if (!cmykpic::write((dir / "page.ps").string(), ps))
        return -1;
    const std::string cmd = "cd '" + dir.string() +
                            "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffsep1 -r600 -sOutputFile=p.tif page.ps "
                            ">/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int r = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::filesystem::remove_all(dir);
    return r == 0 ? s : -1;
}

void plates_through_page_output(benchmark::State& state, int plates)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("the modules did not load");
        return;
    }
    static Desk::Page pages[5];
    Desk::Page& pg = pages[plates];
    if (!pg.doc)
        pg = d->page(plates);
    if (!pg.doc) {
        state.SkipWithError("no page");
        return;
    }
    const double ref = reference_seconds(pg.ps);
    ORD o{};
    o.esize = 0;
    o.nplanes = 1;
    o.width = kA4W;
    o.height = kA4H;
    o.dpix = o.dpiy = 600000;
    o.mode = 3;
    o.flags = ORD_DEVICE;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    o.ioff = int32_t(o.swidth * uint32_t(kA4H));
    std::vector<uint8_t> band(ord_memsize(&o));
    o.pbase = band.data();
    std::vector<uint8_t> scratch(1 << 20);
    G_pscrmem = scratch.data();
    G_sscrmem = uint32_t(scratch.size());
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int p = 0; p < plates; ++p) {
            o.docplane = int16_t(p);
            CLR clip{0, 0, kA4W, kA4H};
            POPB pp{&o, &clip, pg.doc, pg.page, 0, 0, 0, 0x20FF, 0, nullptr, 0};
            if (pgo_draw(&pp) != 0) {
                state.SkipWithError("pgo_draw failed");
                break;
            }
            benchmark::DoNotOptimize(band.data());
        }
    }
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    G_pscrmem = nullptr;
    G_sscrmem = 0;
    state.SetItemsProcessed(int64_t(state.iterations()) * plates);
    // The last plate's share of ink (clear bits on a printer band), to see that it was screened.
    size_t set = 0;
    for (size_t y = 0; y < kA4H; ++y)
        for (size_t x = 0; x < kA4W; ++x)
            set += (band[y * o.swidth + x / 8] >> (7 - x % 8)) & 1;
    state.counters["ink_share"] = 1 - double(set) / (double(kA4W) * kA4H);
    if (ref > 0 && ours > 0)
        state.counters["gs_over_ours"] = ref / ours;
}

void BM_A4PlateThroughPageOutput(benchmark::State& state) { plates_through_page_output(state, 1); }
void BM_A4FourPlatesThroughPageOutput(benchmark::State& state) { plates_through_page_output(state, 4); }
BENCHMARK(BM_A4PlateThroughPageOutput)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_A4FourPlatesThroughPageOutput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
