// BMP, Targa and ESM readers on a 4000 x 3000 24-bit picture (an uncompressed bitmap, a
// run-length Targa file, an ESM file), each beside libpng decoding the same picture as PNG and
// memcpy of its pixel bytes.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "bmpcore.h"
#include "esmcore.h"
#include "ratio.h"
#include "tgacore.h"

namespace {

// One generated picture is encoded in memory into each format, and the timed loops then decode
// those bytes. The three readers share the template read_bench, while libpng and memcpy have loops
// of their own. Each file is a static inside its benchmark, made on the first call and kept,
// because the library may call a benchmark function several times while it settles the iteration
// count. Pixels take four bytes in the part, the first left at zero and the colours in the other
// three.
constexpr uint32_t kW = 4000, kH = 3000;

// The picture as a part: flat areas (which run-length coding shortens) and gradients.
const ras::Image& picture()
{
    static const ras::Image img = [] {
        ras::Image p;
        p.width = kW, p.height = kH, p.esize = 3, p.alignWidth = 4 * kW;
        p.rows.resize(size_t(p.alignWidth) * kH);
        for (uint32_t y = 0; y < kH; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                uint8_t* e = &p.rows[(size_t(y) * kW + x) * 4];
                // Tiles of 200 x 150 alternate like a chessboard. Gradient tiles also repeat
                // colours along a row, since their values change only about every 16 pixels, so
                // they give short runs rather than long literals.
                const bool flat = ((x / 200) + (y / 150)) % 2 == 0;
                e[1] = flat ? 200 : uint8_t(x * 255 / kW);
                e[2] = flat ? 40 : uint8_t(y * 255 / kH);
                e[3] = flat ? 90 : uint8_t((x ^ y) & 0xF0);
            }
        return p;
    }();
    return img;
}

std::vector<uint8_t> bmp_file()
{
    std::vector<uint8_t> f;
    vxbmp::bmp_export(ras::view_of(picture()), f);
    return f;
}

std::vector<uint8_t> esm_file()
{
    std::vector<uint8_t> f;
    vxesm::esm_exp(ras::view_of(picture()), 72, 72, f);
    return f;
}

// Our Targa writer writes raw rows: the run-length file is coded here, packets across rows.
std::vector<uint8_t> tga_rle_file()
{
    std::vector<uint8_t> raw;
    vxtga::export_tga(ras::view_of(picture()), raw);
    // The pixels start after the fixed 18-byte header and the identification field, whose length
    // is in byte 0. This holds only while the writer puts no colour map between them.
    const size_t head = 18 + raw[0];
    std::vector<uint8_t> f(raw.begin(), raw.begin() + ptrdiff_t(head));
    // Type 10 is run-length coded true colour. The rest of the copied header, with the size and
    // row order, still applies because the pixels keep their order.
    f[2] = 10;
    const uint8_t* px = raw.data() + head;
    const size_t n = size_t(kW) * kH;
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        // A packet holds at most 128 pixels, as its count is stored less one in seven bits. A flat
        // stretch of 200 becomes packets of 128 and 72, with the leading bytes 0xFF and 0xC7.
        while (i + run < n && run < 128 && std::memcmp(px + 3 * i, px + 3 * (i + run), 3) == 0)
            ++run;
        if (run > 1) {
            f.push_back(uint8_t(0x80 | (run - 1)));
            f.insert(f.end(), px + 3 * i, px + 3 * i + 3);
            i += run;
            continue;
        }
        size_t lit = 1;
        // A pixel joins the literal only if it differs from the one after it, so a coming run is
        // left for the next packet: for A B B the literal is A alone. The last pixel has no
        // successor, and the test on n comes first so that memcmp does not read past the end.
        while (i + lit < n && lit < 128 && (i + lit + 1 >= n || std::memcmp(px + 3 * (i + lit), px + 3 * (i + lit + 1), 3) != 0))
            ++lit;
        f.push_back(uint8_t(lit - 1));
        f.insert(f.end(), px + 3 * i, px + 3 * (i + lit));
        i += lit;
    }
    return f;
}

std::vector<uint8_t> png_file()
{
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(kW) * kH * 3);
    for (size_t i = 0; i < picture().rows.size(); i += 4)
        rgb.insert(rgb.end(), {picture().rows[i + 1], picture().rows[i + 2], picture().rows[i + 3]});
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = kW;
    img.height = kH;
    img.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only reports the size needed; the second call writes the
    // file and sets size to the bytes used.
    png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, rgb.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// The reader is a template argument, so each instance calls a fixed function instead of going
// through a pointer set at run time.
template <int32_t (*Read)(std::span<const uint8_t>, ras::Image*, uint64_t)>
void read_bench(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        ras::Image img;
        if (Read(file, &img, uint64_t(1) << 31) != 0)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(img.rows.data());
    }
    // The bytes counted are those of the encoded file, so the throughput of the run-length file is
    // not comparable with that of the uncompressed bitmap.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_Bmp24(benchmark::State& state)
{
    static const auto f = bmp_file();
    read_bench<vxbmp::read_image>(state, f);
}
BENCHMARK(BM_Bmp24)->Unit(benchmark::kMillisecond);

void BM_TargaRle(benchmark::State& state)
{
    static const auto f = tga_rle_file();
    read_bench<vxtga::read_image>(state, f);
}
BENCHMARK(BM_TargaRle)->Unit(benchmark::kMillisecond);

void BM_Esm24(benchmark::State& state)
{
    static const auto f = esm_file();
    read_bench<vxesm::read_image>(state, f);
}
BENCHMARK(BM_Esm24)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode(benchmark::State& state)
{
    static const auto f = png_file();
    std::vector<uint8_t> out(size_t(kW) * kH * 3);
    for (auto _ : state) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&img, f.data(), f.size());
        // The format is set after the header is read, because that call fills in the file's own
        // format; set earlier, it would be overwritten.
        img.format = PNG_FORMAT_RGB;
        png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);

void BM_MemcpyPixels(benchmark::State& state)
{
    const auto& src = picture().rows;
    // The copy covers all four bytes of each pixel, 48000000 in all, where libpng's output above
    // has 36000000.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPixels)->Unit(benchmark::kMillisecond);

}  // namespace

VX_BENCH_RATIO("BM_Bmp24", "BM_LibpngDecode", 0);
VX_BENCH_RATIO("BM_TargaRle", "BM_LibpngDecode", 0);
VX_BENCH_RATIO("BM_Esm24", "BM_LibpngDecode", 0);
VX_BENCH_RATIO("BM_Bmp24", "BM_MemcpyPixels", 0);
VX_BENCH_RATIO("BM_TargaRle", "BM_MemcpyPixels", 0);
VX_BENCH_RATIO("BM_Esm24", "BM_MemcpyPixels", 0);
