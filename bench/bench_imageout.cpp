// Raw images and characters: a 2000 x 2000 8-bit image screened onto a 300-dpi 1-bit band beside
// memcpy of the image bytes, and glyph cache entries of the 95 printable characters at 48 pixels,
// from glyph bitmaps (upright) and from outlines (turned by 30 degrees), beside FreeType rendering
// the same glyphs.

#include <benchmark/benchmark.h>

#include "ratio.h"
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../kernel/output/charout.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/picture.h"
#include "vxk/raster.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

constexpr uint32_t kSide = 2000;
const char* const kFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

void memory()
{
    static const bool done = [] {
        void* scratch = nullptr;
        emm_init(0, 0, 0, &scratch);
        std::free(scratch);
        return true;
    }();
    (void)done;
}

void BM_ImageGrey8OntoBand(benchmark::State& state)
{
    memory();
    std::vector<uint8_t> px(size_t{kSide} * kSide);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    IMD im{px.data(), 1, kSide, kSide, kSide, 0, 0};
    ORD band{};
    band.esize = 0;
    band.nplanes = 1;
    band.width = kSide;
    band.height = kSide;
    band.dpix = band.dpiy = 300000;
    band.docplane = -1;
    band.mode = 4;
    band.ioff = 0x7FFFFFFE;
    ord_swidth(&band);
    band.ioff = static_cast<int32_t>(band.swidth * kSide);
    std::vector<uint8_t> bits(ord_memsize(&band));
    band.pbase = bits.data();
    for (auto _ : state) {
        imo_draw(&im, 0, 0, &band, nullptr, nullptr, nullptr, 3, 0, 0, 0);
        benchmark::DoNotOptimize(bits.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(px.size()));
}

void BM_MemcpyImageBytes(benchmark::State& state)
{
    std::vector<uint8_t> src(size_t{kSide} * kSide, 7), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

// 30 degrees in 16.16, x' = c x + s y, y' = -s x + c y.
const int32_t kCos30 = static_cast<int32_t>(std::lround(std::cos(M_PI / 6) * 65536));
const int32_t kSin30 = static_cast<int32_t>(std::lround(std::sin(M_PI / 6) * 65536));

// The cache entries of the 95 printable characters at 48 pixels turned by tm, from a font record
// of the face, with vector output's scratch area in place for the outline route.
void cache_entries(benchmark::State& state, const int32_t (&tm)[4])
{
    memory();
    static std::vector<uint8_t> scratch(65536);
    G_pscrmem = scratch.data();
    G_sscrmem = static_cast<uint32_t>(scratch.size());
    set_pmpb()->pscale = 0;
    ras_update();
    const char face[] = "Liberation Sans\0LiberationSans-Regular.ttf";
    int32_t hfnt = 0, hclst = 0;
    void* a = nullptr;
    emm_alloc(sizeof(FNT) + sizeof face, 0, &hfnt, &a);
    FNT f{};
    f.hd.type = RK_FNT;
    f.anoff = sizeof(FNT);
    f.baseline = 12288;
    std::memcpy(a, &f, sizeof f);
    std::memcpy(static_cast<uint8_t*>(a) + sizeof f, face, sizeof face);
    emm_ewrite(hfnt);
    ORD o{};
    o.dpix = o.dpiy = 96000;
    o.docplane = -1;
    CHOPB p{};
    p.gop.pord = &o;
    p.gop.hdat = hfnt;
    p.gop.fr = {0, 0, 48, 48};
    p.gop.mtypxy = p.gop.mtypwh = -1;
    p.gop.xoff = p.gop.yoff = 8192;
    p.gop.ldef.ftype = 3;
    std::memcpy(p.gop.tm, tm, sizeof tm);
    for (auto _ : state) {
        dsm_ocreate(RK_OCL, 4, &hclst);
        for (int c = 32; c < 127; ++c) {
            p.chr = static_cast<int16_t>(c - 32);
            int32_t hc = 0;
            if (const int32_t r = win_cache(&p, hclst, &hc); r < 0) {
                state.SkipWithError(("win_cache: " + std::to_string(r) + " at " + std::to_string(c)).c_str());
                break;
            }
        }
        dsm_odelete(hclst);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 95);
    emm_rel(hfnt);
    G_pscrmem = nullptr;
    G_sscrmem = 0;
}

// Square upright characters take the glyph-bitmap route.
void BM_GlyphCache48(benchmark::State& state) { cache_entries(state, {0x10000, 0, 0, 0x10000}); }

// Turned characters are filled from their outlines.
void BM_OutlineCache48Turned30(benchmark::State& state) { cache_entries(state, {kCos30, kSin30, -kSin30, kCos30}); }

// FreeType's 1-bit rendering of the same glyphs, upright or turned.
void freetype_render(benchmark::State& state, bool turned)
{
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, kFont, 0, &face)) {
        state.SkipWithError("no font");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 48);
    FT_Matrix m{kCos30, -kSin30, kSin30, kCos30};  // y up
    if (turned)
        FT_Set_Transform(face, &m, nullptr);
    for (auto _ : state) {
        for (int c = 32; c < 127; ++c) {
            FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 95);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

void BM_FreeTypeRender48(benchmark::State& state) { freetype_render(state, false); }
void BM_FreeTypeRender48Turned30(benchmark::State& state) { freetype_render(state, true); }

}  // namespace

BENCHMARK(BM_ImageGrey8OntoBand);
BENCHMARK(BM_MemcpyImageBytes);
BENCHMARK(BM_GlyphCache48);
BENCHMARK(BM_FreeTypeRender48);
BENCHMARK(BM_OutlineCache48Turned30);
BENCHMARK(BM_FreeTypeRender48Turned30);

VX_BENCH_RATIO("BM_ImageGrey8OntoBand", "BM_MemcpyImageBytes", 0);
VX_BENCH_RATIO("BM_GlyphCache48", "BM_FreeTypeRender48", 0);
VX_BENCH_RATIO("BM_OutlineCache48Turned30", "BM_FreeTypeRender48Turned30", 0);
