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
    namespace vf = vxtest::vfn;
    vf::Font small;
    for (auto& g : small.glyphs)
        g.none = true;
    small.glyphs[33].none = false;
    small.glyphs[33].elems = {{0, {0, 14000}}, {2, {500, 14000, 1000, 13500, 1000, 13000}}, {1, {0, 13000}}, {1, {0, 14000}}};
    small.glyphs[33].right.fill(60);
    return {
        {"fixture.vfn", vf::write(vf::from_truetype(vf::fixture_truetype()))},
        {"small.vfn", vf::write(small)},
    };
}
