// A Photo CD Base image (768 x 512) decoded by our decoder into a true-colour DIB, beside libpng
// decoding the same picture from a PNG in memory.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "photocd.h"
#include "ratio.h"
#include "vxwin/gdi.h"

namespace {

// An Image Pac up to the end of Base: a ramp in luma, chroma in soft bands.
const std::vector<uint8_t>& pac()
{
    static const std::vector<uint8_t> f = [] {
        std::vector<uint8_t> p(96 * 2048 + 768 * 512 * 3 / 2);
        std::memcpy(&p[2048], "PCD_IPI", 7);
        for (size_t i = 4 * 2048; i < p.size(); ++i)
            p[i] = uint8_t(100 + (i / 7) % 90);
        return p;
    }();
    return f;
}

// Our decode of it as a PNG of its own made by libpng.
const std::vector<uint8_t>& png()
{
    static const std::vector<uint8_t> f = [] {
        std::vector<uint8_t> dib;
        photocd::decode_dib(pac(), 3, photocd::kTrueColour, &dib);
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = 768;
        img.height = 512;
        img.format = PNG_FORMAT_BGR;
        const uint8_t* rows = dib.data() + sizeof(BITMAPINFOHEADER);
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&img, nullptr, &size, 0, rows, -768 * 3, nullptr);
        std::vector<uint8_t> out(size);
        png_image_write_to_memory(&img, out.data(), &size, 0, rows, -768 * 3, nullptr);
        out.resize(size);
        return out;
    }();
    return f;
}

void BM_PhotoCdBase(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<uint8_t> dib;
        if (photocd::decode_dib(pac(), 3, photocd::kTrueColour, &dib) != 0)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(dib.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 768 * 512);
}
BENCHMARK(BM_PhotoCdBase)->Unit(benchmark::kMillisecond);

void BM_LibpngBase(benchmark::State& state)
{
    const auto& file = png();
    for (auto _ : state) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&img, file.data(), file.size());
        img.format = PNG_FORMAT_BGR;
        std::vector<uint8_t> out(PNG_IMAGE_SIZE(img));
        png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 768 * 512);
}
BENCHMARK(BM_LibpngBase)->Unit(benchmark::kMillisecond);

}  // namespace

VX_BENCH_RATIO("BM_PhotoCdBase", "BM_LibpngBase", 0);
