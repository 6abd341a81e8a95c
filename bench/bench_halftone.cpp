// Halftone screens: threshold tiles of the five default screens at 600 and 2400 dpi, and one A4
// plate and a whole four-plate page of a CMYK gradient screened at 600 dpi with the module's tiles,
// beside the reference rasteriser (gs -sDEVICE=tiffsep1 -r600) separating and screening the same
// gradient as a PostScript page in the same run; its time over ours is the counter gs_over_ours.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "colourlib.h"
#include "halftone.h"
#include "module_stubs.h"
#include "output/fills.h"
#include "vxk/memory.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr double kAngles[5] = {45, 15, 0, 75, 45};
constexpr int kA4W = 4961, kA4H = 7016;  // 210 x 297 mm at 600 dpi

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

// The tile output uses for plate `plate` of the default screens at 600 dpi, kept in its block.
struct Tile {
    int32_t block = 0;
    std::vector<uint8_t> bytes;
    RFID rfid{};
};

Tile tile_for(int plate)
{
    Tile t;
    int32_t cache = 0;
    dsm_ocreate(RK_OCL, 0, &cache);
    const uint32_t size = FGE_KEYSIZE;
    emm_put(cache, offsetof(OCL, size), sizeof size, &size);
    const FilterDescr d = default_screen(kAngles[(plate + 1) % 4]);
    int32_t screen = 0;
    xl_newseg(&screen, FGE_SCREEN, 1);
    xl_insbytes(screen, sizeof d, 0, &d);
    createFi(screen, &t.block, cache, 600000, 600000);
    uint32_t n = 0;
    emm_size(t.block, &n);
    t.bytes.resize(n);
    emm_get(t.block, 0, n, t.bytes.data());
    tile_from_block(t.bytes.data(), n, &t.rfid);
    return t;
}

// One plate of the gradient: ink rising left to right, each plate shifted so that they differ.
std::vector<uint8_t> gradient(int plate)
{
    std::vector<uint8_t> px(size_t{kA4W} * kA4H);
    for (int y = 0; y < kA4H; ++y)
        for (int x = 0; x < kA4W; ++x)
            px[size_t(y) * kA4W + x] = uint8_t(255 - (x * 255 / kA4W + plate * 40) % 256);
    return px;
}

void screen_plates(benchmark::State& state, int plates)
{
    memory();
    std::vector<Tile> tiles;
    std::vector<std::vector<uint8_t>> src;
    for (int p = 0; p < plates; ++p) {
        tiles.push_back(tile_for(p));
        src.push_back(gradient(p));
    }
    const int stride = (kA4W + 15) / 16 * 2;
    std::vector<uint8_t> out(size_t(stride) * kA4H);
    for (auto _ : state) {
        for (int p = 0; p < plates; ++p) {
            RBMD s{src[size_t(p)].data(), 0, kA4W, kA4H, 0, 0, kA4W, kA4H, 0, 0, 0, 0};
            RBMD d{out.data(), 0, stride * 8, kA4H, 0, 0, kA4W, kA4H, 0, 0, kA4W, kA4H};
            if (ras_gen(0, 0, 0, 3, RAS_GEN_RASTER, &tiles[size_t(p)].rfid, &s, &d, nullptr) != 0) {
                state.SkipWithError("ras_gen failed");
                return;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * plates);
    // The last plate's share of set bits, to see that it was screened at all.
    size_t set = 0;
    for (uint8_t b : out)
        set += size_t(__builtin_popcount(b));
    state.counters["set_share"] = double(set) / (double(out.size()) * 8);
}

// The reference's time for the same page (one run), in seconds; < 0 when it cannot run.
double reference_seconds(int plates)
{
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        return -1;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vxbench_halftone";
    std::filesystem::create_directories(dir);
    // The gradient as a CMYK image whose one row the page computes once.
    std::string ps = "%!PS\n<< /PageSize [595.2756 841.8898] >> setpagedevice\n/row 4096 string def\n";
    ps += "0 1 1023 { /i exch def\n";
    for (int p = 0; p < 4; ++p)
        ps += "  row i 4 mul " + std::to_string(p) + " add " +
              (p < plates ? "i 255 mul 1024 idiv " + std::to_string(p * 40) + " add 256 mod" : std::string("0")) +
              " put\n";
    ps += "} for\n595.2756 841.8898 scale\n/DeviceCMYK setcolorspace\n";
    ps += "<< /ImageType 1 /Width 1024 /Height 1024 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]\n";
    ps += "   /ImageMatrix [1024 0 0 -1024 0 1024] /DataSource { row } >> image\nshowpage\n";
    FILE* f = std::fopen((dir / "page.ps").c_str(), "w");
    if (!f)
        return -1;
    std::fputs(ps.c_str(), f);
    std::fclose(f);
    const std::string cmd = "cd '" + dir.string() +
                            "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffsep1 -r600 -sOutputFile=p.tif page.ps "
                            ">/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int r = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::filesystem::remove_all(dir);
    return r == 0 ? s : -1;
}

void with_reference(benchmark::State& state, int plates)
{
    const double ref = reference_seconds(plates);
    const auto t0 = std::chrono::steady_clock::now();
    screen_plates(state, plates);
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    if (ref > 0 && ours > 0)
        state.counters["gs_over_ours"] = ref / ours;
}

void BM_A4PlateScreened(benchmark::State& state) { with_reference(state, 1); }
void BM_A4FourPlatesScreened(benchmark::State& state) { with_reference(state, 4); }
BENCHMARK(BM_A4PlateScreened)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_A4FourPlatesScreened)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
