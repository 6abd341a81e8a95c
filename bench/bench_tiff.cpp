// TIFF strips of a 4000 x 3000 picture decoded by our reader (LZW with the predictor, Modified
// Huffman, PackBits) beside libtiff decoding the same strips from memory; after the report each
// of ours as a multiple of libtiff's time. Each side keeps its picture's memory from one reading
// to the next, as a program reading picture after picture does: what is timed is the reading, not
// the system making fresh pages (which on a virtual machine can cost more than the decoding).

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ratio.h"
#include "tiffcore.h"
#include "tiffmem.h"

namespace {

constexpr uint32_t kW = 4000, kH = 3000;

struct Case {
    const char* name;
    uint16_t bits, spp, photometric, compression, predictor;
};
constexpr Case kCases[] = {
    {"Lzw", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
    {"Ccitt", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE, 0},
    {"PackBits", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, 0},
};

// A picture of soft gradients with some noise and sharp shapes, as libtiff writes it.
std::vector<uint8_t> make_file(const Case& c)
{
    TIFFSetWarningHandler(nullptr);
    const auto path = std::filesystem::temp_directory_path() / ("vxbench_tiff" + std::to_string(::getpid()) + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, c.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    if (c.predictor)
        TIFFSetField(t, TIFFTAG_PREDICTOR, c.predictor);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<uint8_t> row(TIFFScanlineSize(t));
    uint32_t noise = 1;
    for (uint32_t y = 0; y < kH; ++y) {
        for (size_t x = 0; x < row.size(); ++x) {
            noise = noise * 1103515245u + 12345u;
            const bool shape = ((x / 97) + (y / 61)) % 5 == 0;
            row[x] = c.bits == 1 ? (shape ? 0xFF : ((y / 3) % 7 == 0 ? 0x0F : 0))
                                 : uint8_t(shape ? 255 : (x / 16 + y / 12) + (noise >> 30));
        }
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}

const std::vector<uint8_t>& file_of(const Case& c)
{
    static std::map<std::string, std::vector<uint8_t>> files;
    auto& f = files[c.name];
    if (f.empty())
        f = make_file(c);
    return f;
}


void BM_Ours(benchmark::State& state, const Case& c)
{
    const auto& file = file_of(c);
    vxtiff::Image img;
    // An untimed first reading maps the picture's memory, else a run of one iteration times the
    // system's page faults rather than the decoding.
    if (vxtiff::read_image(file, &img, [] { return true; }) != 0)
        state.SkipWithError("not read");
    for (auto _ : state) {
        if (vxtiff::read_image(file, &img, [] { return true; }) != 0)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(img.rows.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_Libtiff(benchmark::State& state, const Case& c)
{
    const auto& file = file_of(c);
    std::vector<uint8_t> out;
    tiffmem::read_strips(file, out);  // the same untimed first reading as ours
    for (auto _ : state) {
        tiffmem::read_strips(file, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

}  // namespace

VX_BENCH_RATIO("BM_Ours/Lzw", "BM_Libtiff/Lzw", 1.2);
VX_BENCH_RATIO("BM_Ours/Ccitt", "BM_Libtiff/Ccitt", 1.2);
VX_BENCH_RATIO("BM_Ours/PackBits", "BM_Libtiff/PackBits", 1.1);

// Registered before the run; the shared main runs them and prints the ratios.
[[maybe_unused]] static const bool registered = [] {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("BM_Ours/") + c.name).c_str(), BM_Ours, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Libtiff/") + c.name).c_str(), BM_Libtiff, c)->Unit(benchmark::kMillisecond);
    }
    return true;
}();
