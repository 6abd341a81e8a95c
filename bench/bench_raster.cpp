// The blit dispatcher on 2000 x 2000 destination pixels, each beside memcpy of the bytes it writes,
// and screening and the transparency blend beside memcpy of the bytes they read: the ratio shows how
// far a kernel stays from the memory-bandwidth limit.

#include <benchmark/benchmark.h>

#include "ratio.h"

#include <cstring>
#include <vector>

#include "../kernel/output/outint.h"
#include "../kernel/output/rasterint.h"
#include "vxk/raster.h"

namespace {

// The blit benchmarks go through run(), which builds a source and a destination Raster and calls
// ras_panic over their whole areas; screening and blending set up their own descriptors for
// ras_gen and TR_BLIT. Buffers are allocated and filled before the timed loops. The element size
// codes used here are 0 for 1 bit, 1 for 8 bits and 3 for 32 bits per pixel. The ratio lines at
// the end pair a kernel with the memcpy that moves as many bytes as the kernel is judged by.
constexpr uint32_t kSide = 2000;

// The bytes are the same on every run. As 7 is odd, 256 neighbours within a 4096-byte block take
// 256 different values, and each block starts one higher: byte 0 gives 0, byte 4096 gives 28672 +
// 1, which is 1 modulo 256.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    return v;
}

// The descriptor points into px, so the two belong together: a copied Raster would still have
// pbase aimed at the buffer of the one it was copied from.
struct Raster {
    ORD o{};
    std::vector<uint8_t> px;
    Raster(uint8_t esize, uint32_t side)
    {
        o.esize = esize;
        o.nplanes = 1;
        o.width = side;
        o.height = side;
        ord_swidth(&o);
        px = pattern(ord_memsize(&o));
        o.pbase = px.data();
    }
};

void run(benchmark::State& state, uint8_t se, uint8_t de, uint32_t sside)
{
    Raster s(se, sside), d(de, kSide);
    CLR sa{0, 0, sside, sside}, da{0, 0, kSide, kSide}, clip = da;
    // The source and destination areas may differ in size, and the clip covers the whole
    // destination. With sside at 3000, 3000 x 3000 pixels are brought down to 2000 x 2000.
    PANIC p{&s.o, &d.o, &clip, &sa, &da, 3, 0, nullptr};
    for (auto _ : state) {
        ras_panic(&p, nullptr, nullptr);
        benchmark::DoNotOptimize(d.px.data());
    }
    // Only the destination's bytes count, so the scaled blit reports as much per pass as the 1:1
    // blit of the same depth.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.px.size()));
}

void BM_Blit8To8(benchmark::State& state) { run(state, 1, 1, kSide); }
void BM_Blit8To32(benchmark::State& state) { run(state, 1, 3, kSide); }
void BM_Blit32To32(benchmark::State& state) { run(state, 3, 3, kSide); }
void BM_Blit32To32Scaled3To2(benchmark::State& state) { run(state, 3, 3, kSide * 3 / 2); }
void BM_Blit32To8Dithered(benchmark::State& state) { run(state, 3, 1, kSide); }

// 8-bit tones screened 1:1 onto a 1-bit raster through the printer tile.
void BM_ScreenGrey8To1(benchmark::State& state)
{
    std::vector<uint8_t> src = pattern(size_t{kSide} * kSide);
    // At one bit per pixel a row takes 2000 / 8 = 250 bytes, 500000 in all. kSide has to stay a
    // multiple of 8, or the division would cut the end off each row.
    std::vector<uint8_t> dst(size_t{kSide} / 8 * kSide);
    RBMD s{src.data(), 1, int32_t(kSide), int32_t(kSide), 0, 0, int32_t(kSide), int32_t(kSide), 0, 0, 0, 0};
    RBMD d{dst.data(), 0, int32_t(kSide), int32_t(kSide), 0, 0, int32_t(kSide), int32_t(kSide),
           0, 0, int32_t(kSide), int32_t(kSide)};
    for (auto _ : state) {
        ras_gen(0, 3, 5, 3, RAS_GEN_RASTER, &PRNFIL, &s, &d, nullptr);
        benchmark::DoNotOptimize(dst.data());
    }
    // These are the 4000000 bytes read, eight times what is written, which is why the ratio is
    // taken against BM_Memcpy/1.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

// Half opacity of one 32-bit buffer into another.
void BM_TransparencyBlend(benchmark::State& state)
{
    std::vector<uint8_t> a = pattern(size_t{kSide} * kSide * 4), b = pattern(size_t{kSide} * kSide * 4);
    ORD t{}, v{};
    for (ORD* o : {&t, &v}) {
        o->esize = 3;
        o->nplanes = 1;
        o->width = o->height = kSide;
        // Rows of 8000 bytes without padding, matching the size given to a and b above.
        o->swidth = kSide * 4;
    }
    t.pbase = a.data();
    v.pbase = b.data();
    CLR area{0, 0, kSide, kSide};
    PANIC p{&t, &v, &area, &area, &area, 3, 0, nullptr};
    for (auto _ : state) {
        TR_BLIT(&p, 8192, TR_NOKEY);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}

// memcpy of the bytes written (or, for screening and blending, read): 1 or 4 per pixel.
void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = size_t{kSide} * kSide * size_t(state.range(0));
    // Both buffers are written here, so the page faults of their first use fall outside the timed
    // loop.
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_Blit8To8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit8To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To32Scaled3To2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit32To8Dithered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenGrey8To1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparencyBlend)->Unit(benchmark::kMillisecond);

// The names must match the registered ones: Arg(1) and Arg(4) add /1 and /4 to BM_Memcpy.
VX_BENCH_RATIO("BM_Blit8To8", "BM_Memcpy/1", 0);
VX_BENCH_RATIO("BM_Blit8To32", "BM_Memcpy/4", 0);
VX_BENCH_RATIO("BM_Blit32To32", "BM_Memcpy/4", 0);
VX_BENCH_RATIO("BM_Blit32To8Dithered", "BM_Memcpy/1", 3);
VX_BENCH_RATIO("BM_ScreenGrey8To1", "BM_Memcpy/1", 0);
VX_BENCH_RATIO("BM_TransparencyBlend", "BM_Memcpy/4", 0);
