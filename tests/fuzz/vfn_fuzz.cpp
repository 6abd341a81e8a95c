// Outline-font files through the converter library: any bytes convert or are refused, and a file
// the converter makes always loads in FreeType, every glyph with it.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "vfnconv.h"
#include "vxtest/vfnwriter.h"
#include "vxwin.h"

extern "C" BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Linked, not loaded: the library's set-up runs as loading would run it, with its own names.
    static const bool ready = DllMain(GetModuleHandleA("VFNCONV.DLL"), DLL_PROCESS_ATTACH, nullptr);
    static FT_Library ft = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    if (!ready || !ft)
        std::abort();
    CNV_PARAM p{};
    std::snprintf(p.source, sizeof p.source, "%s", vxfuzz::put_file("FUZZ.VFN", data, size).c_str());
    std::snprintf(p.target, sizeof p.target, "%s", (vxfuzz::scratch() / "FUZZ.TTF").c_str());
    std::remove(p.target);
    if (cnv_convert(&p) != 0) {
        if (std::FILE* f = std::fopen(p.target, "rb")) {  // a refused file leaves no target
            std::fclose(f);
            std::abort();
        }
        return 0;
    }
    FT_Face face;
    if (FT_New_Face(ft, p.target, 0, &face) || face->num_glyphs != 225)
        std::abort();
    for (FT_Long g = 0; g < face->num_glyphs; ++g)
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE))
            std::abort();
    FT_Done_Face(face);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // Shapes of our own, y downward from the top of the em as the file has it: a square, a round
    // contour of four cubics, an S with an inflection, a glyph of two moves, and a long zigzag.
    namespace vf = vxtest::vfn;
    using E = vf::Elem;
    vf::Font small, shapes;
    for (vf::Font* f : {&small, &shapes})
        for (auto& g : f->glyphs)
            g.none = true, g.right.fill(60);
    small.glyphs[33].none = false;
    small.glyphs[33].elems = {{0, {0, 14000}}, {2, {500, 14000, 1000, 13500, 1000, 13000}}, {1, {0, 13000}}, {1, {0, 14000}}};
    const std::vector<std::vector<E>> drawn = {
        {{0, {100, 14000}}, {1, {3000, 14000}}, {1, {3000, 4000}}, {1, {100, 4000}}, {1, {100, 14000}}},
        {{0, {2000, 14000}}, {2, {3100, 14000, 4000, 13100, 4000, 12000}}, {2, {4000, 10900, 3100, 10000, 2000, 10000}},
         {2, {900, 10000, 0, 10900, 0, 12000}}, {2, {0, 13100, 900, 14000, 2000, 14000}}},
        {{0, {0, 14000}}, {2, {3000, 14000, -1000, 6000, 3000, 4000}}, {1, {3200, 4200}}, {2, {-800, 6000, 3200, 13800, 200, 13800}},
         {1, {0, 14000}}},
        {{0, {0, 0}}, {0, {500, 14000}}, {1, {2500, 14000}}, {1, {1500, 9000}}, {1, {500, 14000}}},
    };
    for (size_t i = 0; i < drawn.size(); ++i) {
        shapes.glyphs[33 + i].none = false;
        shapes.glyphs[33 + i].elems = drawn[i];
    }
    std::vector<E> zig = {{0, {0, 14000}}};
    for (int i = 1; i < 600; ++i)
        zig.push_back({1, {i % 2 ? 3000 : 0, 14000 - 15 * i}});
    zig.push_back({1, {0, 14000}});
    shapes.glyphs[70].none = false;
    shapes.glyphs[70].elems = zig;
    return {{"small.vfn", vf::write(small)}, {"shapes.vfn", vf::write(shapes)}};
}
