// An outline font made from an installed TrueType font, converted by the converter library into a
// TrueType file, beside FreeType loading that file and outlining every glyph of it.

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ratio.h"
#include "vfnconv.h"
#include "vxtest/vfnwriter.h"

namespace {

// Times turning a generated font file into TrueType against FreeType reading the result. Both
// benchmarks take their paths from one static fixture, whose constructor writes only the source
// font; the target exists once a conversion has succeeded. The process id in the directory name
// keeps concurrent runs apart, and the directory is removed at exit.
struct Files {
    std::string vfn, ttf;
    Files()
    {
        const auto dir = std::filesystem::temp_directory_path() / ("vxbenchvfn" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        vfn = (dir / "fixture.vfn").string();
        ttf = (dir / "fixture.ttf").string();
        // The temporary stream closes at the end of this statement, so the font is fully on disk
        // before a conversion opens it.
        std::ofstream(vfn, std::ios::binary) << vxtest::vfn::write(vxtest::vfn::from_truetype(vxtest::vfn::fixture_truetype()));
    }
    ~Files() { std::filesystem::remove_all(std::filesystem::path(vfn).parent_path()); }
};

const Files& files()
{
    // Built on the first call, inside param(), so the setup stays outside the timed loops.
    static const Files f;
    return f;
}

CNV_PARAM param()
{
    CNV_PARAM p{};
    std::snprintf(p.source, sizeof p.source, "%s", files().vfn.c_str());
    std::snprintf(p.target, sizeof p.target, "%s", files().ttf.c_str());
    return p;
}

void BM_ConvertVfn(benchmark::State& state)
{
    const CNV_PARAM p = param();
    for (auto _ : state)
        if (cnv_convert(&p) != 0)
            state.SkipWithError("not converted");
    state.SetItemsProcessed(int64_t(state.iterations()) * 225);
}
BENCHMARK(BM_ConvertVfn)->Unit(benchmark::kMillisecond);

void BM_FreeTypeOutlines(benchmark::State& state)
{
    const CNV_PARAM p = param();
    // Converts here, untimed, so this benchmark also works when a filter leaves the other one out.
    if (cnv_convert(&p) != 0)
        state.SkipWithError("not converted");
    FT_Library lib;
    FT_Init_FreeType(&lib);
    for (auto _ : state) {
        FT_Face face;
        // Opening the face inside the loop counts the file's loading in every iteration.
        if (FT_New_Face(lib, files().ttf.c_str(), 0, &face)) {
            state.SkipWithError("not loaded");
            break;
        }
        FT_Set_Pixel_Sizes(face, 0, 64);
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_HINTING);
            benchmark::DoNotOptimize(face->glyph->outline.n_points);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    state.SetItemsProcessed(int64_t(state.iterations()) * 225);
}
BENCHMARK(BM_FreeTypeOutlines)->Unit(benchmark::kMillisecond);

VX_BENCH_RATIO("BM_ConvertVfn", "BM_FreeTypeOutlines", 0);

}  // namespace
