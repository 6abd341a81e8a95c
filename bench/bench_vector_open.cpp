// The vector editor taking up a frame's objects: 1,000, 10,000 and 100,000 path objects of arcs
// checked, their arcs made into Bezier curves and their records padded, beside a memcpy of the same
// bytes, with the time per object at each size (the same at every size when the cost is linear);
// and a full repaint of the 1,000 objects so taken up into a 32-bit window raster, beside cairo
// filling and stroking the same curves without antialiasing.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ratio.h"
#include "rasterkernel.h"
#include "vector.h"
#include "vxk/memory.h"
#include "vxk/raster.h"

namespace {

// The program runs with its memory manager started; the copy beside it allocates nothing.
[[maybe_unused]] const bool started = (start_memory(), true);

// n path objects, each a circle and a half ellipse the other way round, then the end mark.
std::vector<uint8_t> arc_objects(int n)
{
    const int16_t path[] = {0, 16384, 8192, 3, 8192, 8192, 8192, 8192, 0, 360, 4, 8192, 8192, 6000, 3000, 180, 0, 15};
    std::vector<uint8_t> b;
    for (int i = 0; i < n; ++i) {
        VOH v{};
        v.type = 4;
        v.nxtoff = uint32_t(sizeof v + sizeof path);
        v.xpos = int16_t(i % 100 * 150);
        v.ypos = int16_t(i / 100 * 150);
        v.width = v.height = 400;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(path), reinterpret_cast<const uint8_t*>(path) + sizeof path);
    }
    b.push_back(255);
    b.push_back(0);
    return b;
}

// The time per object, printed beside the time per run.
void per_object(benchmark::State& state)
{
    state.counters["per_object"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OpenArcs(benchmark::State& state)
{
    const std::vector<uint8_t> src = arc_objects(int(state.range(0)));
    for (auto _ : state) {
        std::vector<uint8_t> b = src;
        if (vec::prepare_objects(b, 0) != 0)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(b.data());
    }
    per_object(state);
}
BENCHMARK(BM_OpenArcs)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_CopyArcBytes(benchmark::State& state)
{
    const std::vector<uint8_t> src = arc_objects(int(state.range(0)));
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    per_object(state);
}
BENCHMARK(BM_CopyArcBytes)->Arg(1000)->Arg(10000)->Arg(100000);

// ---- a full repaint ----

constexpr int kW = 1024, kH = 768;

struct Kernel : RasterKernel {
    std::vector<uint8_t> objects = arc_objects(1000);
    Kernel()
    {
        vec::prepare_objects(objects, 0);
        vec::pVvg = reinterpret_cast<int16_t*>(objects.data());
        // The objects clip 10 pixels around the frame (room for lines on its edge): the frame
        // stands inside the raster by that much.
        vec::frRect = RECT{10, 10, kW - 10, kH - 10};
        vec::zoom = CLR{0, 0, 16384, 16384};
        vec::tmpfrh.width = 1000000;
        vec::tmpfrh.height = 750000;
        vec::ob.man = vec::MAN_SELECT;
    }
    ~Kernel() { vec::pVvg = nullptr; }
};

void BM_Repaint(benchmark::State& state)
{
    Kernel k;
    ORD o{};
    o.esize = 3;
    o.nplanes = 1;
    o.width = kW;
    o.height = kH;
    o.dpix = o.dpiy = 96000;
    o.mode = 4;
    o.docplane = -1;
    o.ioff = 0x7FFFFFFE;
    ord_swidth(&o);
    std::vector<uint8_t> px(ord_memsize(&o));
    o.pbase = px.data();
    CLR clip{0, 0, kW, kH};
    POPB pb{};
    pb.pord = &o;
    pb.pclr = &clip;
    for (auto _ : state) {
        vec::paint_objects(&o, &pb, 0, UINT32_MAX);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_Repaint);

// The same curves: each object's path in its box, filled and stroked one pixel wide.
void BM_CairoRepaint(benchmark::State& state)
{
    Kernel k;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    for (auto _ : state) {
        const uint8_t* b = k.objects.data();
        for (uint32_t off = 0; b[off] != 255;) {
            VOH v;
            std::memcpy(&v, b + off, sizeof v);
            const RECT r = vec::obj_box(vec::frRect, b + off);
            const double x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
            auto X = [&](int16_t f) { return x + w * f / 16384.0; };
            auto Y = [&](int16_t f) { return y + h * f / 16384.0; };
            const int16_t* p = reinterpret_cast<const int16_t*>(b + off + sizeof v);
            for (size_t i = 0; p[i] >= 0 && p[i] <= 2;) {
                if (p[i] == 0)
                    cairo_move_to(cr, X(p[i + 1]), Y(p[i + 2]));
                else if (p[i] == 1)
                    cairo_line_to(cr, X(p[i + 1]), Y(p[i + 2]));
                else
                    cairo_curve_to(cr, X(p[i + 1]), Y(p[i + 2]), X(p[i + 3]), Y(p[i + 4]), X(p[i + 5]), Y(p[i + 6]));
                i += p[i] == 2 ? 7 : 3;
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_fill_preserve(cr);
            cairo_stroke(cr);
            off += v.nxtoff;
        }
        cairo_surface_flush(s);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoRepaint);

VX_BENCH_RATIO("BM_Repaint", "BM_CairoRepaint", 0);
VX_BENCH_RATIO("BM_OpenArcs/1000", "BM_CopyArcBytes/1000", 10);
VX_BENCH_RATIO("BM_OpenArcs/10000", "BM_CopyArcBytes/10000", 10);
VX_BENCH_RATIO("BM_OpenArcs/100000", "BM_CopyArcBytes/100000", 10);
// Linear cost: the time per object at 10 and 100 times the objects within 1.5 of that at 1,000.
VX_BENCH_SCALED_RATIO("BM_OpenArcs/10000", "BM_OpenArcs/1000", 1.5, 10);
VX_BENCH_SCALED_RATIO("BM_OpenArcs/100000", "BM_OpenArcs/1000", 1.5, 100);

}  // namespace
