// Pictures: a 4000 x 3000 RGB picture drawn into a 1000 x 750 32-bit raster and screened into a
// 1000 x 750 1-bit band, beside cairo scaling the same pixels to the same size.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include "rgbpicture.h"
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vxk/memory.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

// Draws one shared picture through pic_output into a raster of either depth and has cairo paint
// the same pixels into a surface of equal size. picture() stores the pixels in kernel records,
// target() lays out the raster, and draw() joins the two in a PICOUT and times the calls. Both
// sides count source pixels as items, so their rates compare directly.
constexpr uint32_t kW = vxbench::kPictureW, kH = vxbench::kPictureH, kOutW = 1000, kOutH = 750;

// The source pixels {0, red, green, blue}.
const std::vector<uint8_t>& pixels() { return vxbench::rgb_picture(); }

// The picture, made once.
int32_t picture()
{
    // The static initialiser runs on the first call only, and emm_init comes before any record is
    // created; later benchmarks reuse the handle.
    static const int32_t hp = [] {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        const std::vector<uint8_t>& px = pixels();
        int32_t hpart = 0, h = 0;
        void* a = nullptr;
        dsm_ocreate(RK_BMP, 0, &hpart);
        // Makes room for the header and the pixels, which follow it directly at offset
        // sizeof(BMP).
        emm_resz(hpart, uint32_t(sizeof(BMP) + px.size()), &a);
        BMP b{};
        // Reads the header back and changes esize alone, so the other fields keep what the record
        // already holds.
        emm_get(hpart, 0, sizeof b, &b);
        b.esize = 3;
        emm_put(hpart, 0, sizeof b, &b);
        emm_put(hpart, sizeof(BMP), uint32_t(px.size()), px.data());
        dsm_ocreate(RK_BMH, 0, &h);
        pic_set(h, hpart, kW, kH);
        return h;
    }();
    return hp;
}

// The returned ORD points into *px, so the vector must outlive it and must not be resized while it
// is in use.
ORD target(uint8_t esize, std::vector<uint8_t>* px)
{
    ORD o{};
    o.esize = esize;
    o.nplanes = 1;
    o.width = kOutW;
    o.height = kOutH;
    o.dpix = o.dpiy = 300000;
    o.docplane = -1;
    o.mode = esize == 3 ? 0 : 4;
    o.ioff = 0x7FFFFFFE;
    // swidth, the bytes in a row, has to be known before ioff and the buffer size can be worked
    // out from it.
    ord_swidth(&o);
    o.width = kOutW;
    o.ioff = int32_t(o.swidth * kOutH);
    px->assign(size_t{o.swidth} * kOutH, 0);
    o.pbase = px->data();
    return o;
}

void draw(benchmark::State& state, uint8_t esize)
{
    const int32_t hp = picture();
    std::vector<uint8_t> px;
    ORD o = target(esize, &px);
    CLR pro{0, 0, kOutW, kOutH};
    PICOUT out{};
    out.hpic = hp;
    out.pord = &o;
    out.ppro = &pro;
    out.wrmode = 3;
    // 0x10000 is 1.0 in 16.16 and the other two entries stay 0, which makes the identity matrix.
    out.tm[0] = out.tm[3] = 0x10000;
    for (auto _ : state) {
        if (pic_output(&out) < 0)
            state.SkipWithError("pic_output failed");
        benchmark::DoNotOptimize(px.data());
    }
    // Counts the 12,000,000 pixels of the source, not the 750,000 of the output.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_PictureRgbInto32Bit(benchmark::State& state) { draw(state, 3); }
void BM_PictureRgbScreenedInto1Bit(benchmark::State& state) { draw(state, 0); }

void cairo_scale_to(benchmark::State& state, cairo_filter_t filter)
{
    std::vector<uint8_t> src = pixels();
    // The surface uses src in place without copying, so src has to live until s is destroyed.
    cairo_surface_t* s = cairo_image_surface_create_for_data(src.data(), CAIRO_FORMAT_RGB24, int(kW), int(kH),
                                                             int(kW * 4));
    cairo_surface_t* d = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kOutW), int(kOutH));
    for (auto _ : state) {
        cairo_t* cr = cairo_create(d);
        // 1000 / 4000 and 750 / 3000 both give 0.25. The scale must come before the source is set,
        // since cairo fixes the pattern to the matrix in force at that moment.
        cairo_scale(cr, double(kOutW) / kW, double(kOutH) / kH);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        // Replaces the destination pixels instead of blending over the previous pass.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(d);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(d));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
    cairo_surface_destroy(d);
    cairo_surface_destroy(s);
}

void BM_CairoScaleFast(benchmark::State& state) { cairo_scale_to(state, CAIRO_FILTER_FAST); }
void BM_CairoScaleGood(benchmark::State& state) { cairo_scale_to(state, CAIRO_FILTER_GOOD); }

}  // namespace

BENCHMARK(BM_PictureRgbInto32Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureRgbScreenedInto1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoScaleFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoScaleGood)->Unit(benchmark::kMillisecond);

// Both draws are measured against the fast filter; the good one is timed but enters no ratio.
VX_BENCH_RATIO("BM_PictureRgbInto32Bit", "BM_CairoScaleFast", 3.0);
VX_BENCH_RATIO("BM_PictureRgbScreenedInto1Bit", "BM_CairoScaleFast", 0);
