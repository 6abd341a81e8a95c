// A 4000 x 3000 RGB Photoshop picture with PackBits read by our reader into its part, beside
// libtiff decoding the same PackBits rows (three planes, a strip per plane) from memory.

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "psdcore.h"
#include "rascodec.h"
#include "ratio.h"
#include "tiffmem.h"

namespace {

// One generated picture feeds both sides: part() makes the pixels, psd_file() passes them through
// the Photoshop writer and tiff_file() through libtiff and a temporary file. Each of the three
// keeps its result in a local static built on first use, and the benchmarks fetch their file
// before the loop starts, so only reading is timed. The divisors in part() are fitted to kW and
// kH; a larger picture would make its gradients wrap around.
constexpr uint32_t kW = 4000, kH = 3000;

// The part: soft gradients with some noise and sharp shapes.
const std::vector<uint8_t>& part()
{
    static const std::vector<uint8_t> p = [] {
        std::vector<uint8_t> px(size_t{kW} * kH * 4);
        uint32_t noise = 1;
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                // Unsigned arithmetic wraps, so the sequence is the same on every run. Only its
                // top two bits are used below, adding 0 to 3 to the first gradient.
                noise = noise * 1103515245u + 12345u;
                const bool shape = ((x / 97) + (y / 61)) % 5 == 0;
                uint8_t* e = &px[(size_t{y} * kW + x) * 4];
                // At the right edge this is 3999 / 16 = 249 plus at most 3, which still fits a
                // byte; the other two gradients end at 249 as well. Byte 0 of the pixel stays
                // zero.
                e[1] = shape ? 255 : uint8_t(x / 16 + (noise >> 30));
                e[2] = shape ? 0 : uint8_t(y / 12);
                e[3] = uint8_t((x + y) / 28);
            }
        return px;
    }();
    return p;
}

const std::vector<uint8_t>& psd_file()
{
    static const std::vector<uint8_t> f = [] {
        std::vector<uint8_t> out;
        const ras::PictureIn in{part().data(), 4 * kW, kW, kH, 3, false, {}, ras::identity_tones()};
        vxpsd::write_picture(in, out);
        return out;
    }();
    return f;
}

// The same planes as PackBits strips of a planar TIFF, in memory.
const std::vector<uint8_t>& tiff_file()
{
    static const std::vector<uint8_t> f = [] {
        TIFFSetWarningHandler(nullptr);
        const auto path = std::filesystem::temp_directory_path() / ("vxbench_psd" + std::to_string(::getpid()) + ".tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
        std::vector<uint8_t> row(kW);
        // The plane is the outer loop because a compressed strip has to be written row after row;
        // going through the planes within each row would leave one strip for another before it is
        // complete.
        for (uint16_t s = 0; s < 3; ++s)
            for (uint32_t y = 0; y < kH; ++y) {
                for (uint32_t x = 0; x < kW; ++x)
                    row[x] = part()[(size_t{y} * kW + x) * 4 + 1 + s];
                TIFFWriteScanline(t, row.data(), y, s);
            }
        // Closing writes out what is still buffered and the directory, so the file can be read
        // back only after this.
        TIFFClose(t);
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove(path);
        return bytes;
    }();
    return f;
}

void BM_PsdPackBits(benchmark::State& state)
{
    const auto& file = psd_file();
    for (auto _ : state) {
        ras::Image img;
        if (vxpsd::read_image(file, &img) != 0)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(img.rows.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_PsdPackBits)->Unit(benchmark::kMillisecond);

void BM_LibtiffPackBits(benchmark::State& state)
{
    const auto& file = tiff_file();
    for (auto _ : state) {
        const auto out = tiffmem::read_strips(file);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_LibtiffPackBits)->Unit(benchmark::kMillisecond);

}  // namespace

VX_BENCH_RATIO("BM_PsdPackBits", "BM_LibtiffPackBits", 0);
