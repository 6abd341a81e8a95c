// The clipboard's pictures: a 4000 x 3000 true-colour picture copied as a DIB and the DIB pasted
// back as a picture, each beside memcpy of the picture's pixel bytes.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "clipboard.h"
#include "ratio.h"
#include "rgbpicture.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin.h"

namespace {

// Measures copying a picture frame to the clipboard as a DIB and pasting it back, with memcpy of
// the same pixels as the yardstick. frame builds the picture frame on first use and both clipboard
// benchmarks share it, so either can run alone or first. The ratio lines then set each of them
// against the memcpy benchmark.
constexpr uint32_t kW = vxbench::kPictureW, kH = vxbench::kPictureH;

const std::vector<uint8_t>& pixels() { return vxbench::rgb_picture(); }

// A picture frame holding the picture, made once.
FRD& frame()
{
    // The initializer runs once, on the first call; a failed frame or picture call aborts, as
    // nothing could be measured without them.
    static FRD frd = [] {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        MMPB* mm = set_mmpb();
        mm->ftype = 1;
        FRD d{};
        if (dom_crframe(&d.hfrh, 0, 0, 2000000, 1500000, mm) < 0 || dom_frdata(d.hfrh, &d.hdat) < 0)
            std::abort();
        d.type = RK_BMH;
        const std::vector<uint8_t>& px = pixels();
        int32_t part = 0;
        dsm_ocreate(RK_BMP, 0, &part);
        // The part must have room for the header and all pixels before either is written.
        emm_resz(part, uint32_t(sizeof(BMP) + px.size()), nullptr);
        BMP b{};
        // Read, changed and written back, so the header's other fields keep their values.
        emm_get(part, 0, sizeof b, &b);
        b.esize = 3;
        emm_put(part, 0, sizeof b, &b);
        emm_put(part, sizeof(BMP), uint32_t(px.size()), px.data());
        if (pic_set(d.hdat, part, kW, kH) < 0)
            std::abort();
        return d;
    }();
    return frd;
}

void BM_CopyPicture(benchmark::State& state)
{
    FRD& frd = frame();
    for (auto _ : state) {
        // Opening and emptying the clipboard are timed along with the copy.
        OpenClipboard(nullptr);
        EmptyClipboard();
        if (clip::copyBMP(&frd) != 0)
            state.SkipWithError("copy failed");
    }
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMillisecond);

void BM_PastePicture(benchmark::State& state)
{
    FRD& frd = frame();
    // The clipboard is filled once before the loop, so only pasting is timed.
    OpenClipboard(nullptr);
    EmptyClipboard();
    clip::copyBMP(&frd);
    OpenClipboard(nullptr);
    const HANDLE h = GetClipboardData(CF_DIB);
    const auto* bi = static_cast<const BITMAPINFO*>(GlobalLock(h));
    const size_t size = GlobalSize(h);
    for (auto _ : state) {
        if (clip::pasteBMP(&frd, bi, size) != 0)
            state.SkipWithError("paste failed");
    }
    // The memory belongs to the clipboard, so it is unlocked but not freed, and this comes before
    // closing.
    GlobalUnlock(h);
    CloseClipboard();
}
BENCHMARK(BM_PastePicture)->Unit(benchmark::kMillisecond);

void BM_MemcpyPicture(benchmark::State& state)
{
    const std::vector<uint8_t>& src = pixels();
    // Allocated before the loop to keep the allocation out of the yardstick.
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
}
BENCHMARK(BM_MemcpyPicture)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_CopyPicture", "BM_MemcpyPicture", 0);
VX_BENCH_RATIO("BM_PastePicture", "BM_MemcpyPicture", 0);

}  // namespace
