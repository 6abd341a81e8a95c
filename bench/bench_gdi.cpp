// Blits of a 2000 x 2000 picture beside plain memcpy/memset of the same bytes: the ratio shows
// how far each blit stays from the memory-bandwidth limit.

#include <benchmark/benchmark.h>

#include "ratio.h"

#include <cstring>
#include <vector>

#include "vxwin.h"

namespace {

// Times three GDI calls into 32-bit memory bitmaps and pairs two of them with the C library call
// that moves or fills as many bytes. Each benchmark builds its bitmaps, brush or source pixels
// ahead of the loop, so setup stays out of the timing. All report throughput over the same kBytes,
// 2000 * 2000 * 4 = 16,000,000, and the ratio lines at the end find their pairs by registered
// name.
constexpr int kSide = 2000;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

// Members initialise in declaration order, so dc and bm exist before SelectObject uses them. The
// destructor puts the old bitmap back first, because a bitmap must not be deleted while a DC holds
// it.
struct MemDc {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(kSide, kSide, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    ~MemDc() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

void BM_BitBltSrcCopy(benchmark::State& state) {
    MemDc src, dst;
    PatBlt(src.dc, 0, 0, kSide, kSide, WHITENESS);
    for (auto _ : state) BitBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, SRCCOPY);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state) {
    std::vector<char> a(kBytes, 1), b(kBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_PatBltPatCopy(benchmark::State& state) {
    MemDc dst;
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    SelectObject(dst.dc, brush);
    for (auto _ : state) PatBlt(dst.dc, 0, 0, kSide, kSide, PATCOPY);
    // Takes the brush out of the DC so that DeleteObject gets one no longer selected.
    SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_PatBltPatCopy)->Unit(benchmark::kMillisecond);

void BM_Memset(benchmark::State& state) {
    std::vector<char> b(kBytes);
    for (auto _ : state) {
        std::memset(b.data(), 7, kBytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond);

// An 8-bit bottom-up DIB with a 256-entry colour table drawn 1:1 onto a 32-bit bitmap.
void BM_StretchDIBits8To32(benchmark::State& state) {
    MemDc dst;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h = {sizeof(BITMAPINFOHEADER), kSide, kSide, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info.colors[i] = {BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    // One byte per pixel; 2000 is a multiple of 4, so the DIB rows need no padding.
    std::vector<BYTE> bits(size_t(kSide) * kSide);
    // 7 is odd, so each run of 256 pixels uses every colour table entry once.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = BYTE(i * 7);
    for (auto _ : state)
        StretchDIBits(dst.dc, 0, 0, kSide, kSide, 0, 0, kSide, kSide, bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    // Counts the 32-bit bytes written, four times the 8-bit bytes read.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_StretchDIBits8To32)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_BitBltSrcCopy", "BM_Memcpy", 0);
VX_BENCH_RATIO("BM_PatBltPatCopy", "BM_Memset", 0);

}  // namespace
