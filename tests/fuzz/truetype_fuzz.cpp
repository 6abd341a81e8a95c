// TrueType files: the full font name the kernel reads from the 'name' table, and the kerning pairs
// the layer reads from the 'kern' table and from GPOS pair adjustments. The tables are found
// through the file's own directory.
#include <algorithm>
#include <filesystem>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "../../platform/src/font_sfnt.h"
#include "fuzzkit.h"
#include "vxk/ttf.h"

namespace {

uint32_t be(const uint8_t* p, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// The bytes of table `tag`, empty when the directory has none that fits in the file.
std::span<const uint8_t> table(std::span<const uint8_t> font, const char* tag)
{
    if (font.size() < 12)
        return {};
    const uint32_t n = be(font.data() + 4, 2);
    for (uint32_t i = 0; i < n && 12 + 16 * size_t(i) + 16 <= font.size(); ++i) {
        const uint8_t* e = font.data() + 12 + 16 * size_t(i);
        const uint64_t off = be(e + 8, 4), len = be(e + 12, 4);
        if (std::equal(tag, tag + 4, e) && off + len <= font.size())
            return font.subspan(size_t(off), size_t(len));
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint16_t> glyphs = [] {
        std::vector<uint16_t> g(300);
        std::iota(g.begin(), g.end(), 0);
        return g;
    }();
    const std::span<const uint8_t> font(data, size);
    vxwin::font::kern_table_pairs(table(font, "kern"), glyphs);
    vxwin::font::gpos_kern_pairs(table(font, "GPOS"), glyphs);
    const std::string path = vxfuzz::put_file("FUZZ.TTF", data, size);
    char name[TTF_NAMELEN];
    ttf_getname(path.c_str(), name);
    return 0;
}

std::vector<vxfuzz::Seed> vxfuzz::seeds()
{
    // The test font (made by our own script) as it stands, and with a GPOS table of two pair
    // adjustment subtables (glyph pairs, class pairs) under the 'kern' feature in place of its
    // 'kern' table.
    const std::string fixture = vxfuzz::read_file(std::filesystem::path(VX_SOURCE_DIR) / "kernel/text/tests/data/fixture.ttf");
    std::string w;
    auto u16 = [&](uint32_t v) { w += char(v >> 8), w += char(v); };
    auto patch = [&](size_t pos, size_t v) { w[pos] = char(v >> 8), w[pos + 1] = char(v); };
    u16(1), u16(0), u16(0), u16(0), u16(0);  // header; its three offsets patched below
    patch(4, w.size());                      // scripts: DFLT with one feature
    u16(1), w += "DFLT", u16(8), u16(4), u16(0), u16(0), u16(0xFFFF), u16(1), u16(0);
    patch(6, w.size());                      // features: 'kern' with one lookup
    u16(1), w += "kern", u16(8), u16(0), u16(1), u16(0);
    patch(8, w.size());                      // lookups: one of type 2 with two subtables
    u16(1), u16(4);
    const size_t lookup = w.size();
    u16(2), u16(0), u16(2), u16(0), u16(0);
    // Format 1: glyph 3 before glyphs 4 and 5.
    const size_t f1 = w.size();
    patch(lookup + 6, f1 - lookup);
    u16(1), u16(0), u16(4), u16(0), u16(1), u16(0);
    patch(f1 + 2, w.size() - f1);
    u16(1), u16(1), u16(3);
    patch(f1 + 10, w.size() - f1);
    u16(2), u16(4), u16(uint16_t(-80)), u16(5), u16(40);
    // Format 2: class 1 (glyphs 6..9) before class 1 (glyphs 10..12).
    const size_t f2 = w.size();
    patch(lookup + 8, f2 - lookup);
    u16(2), u16(0), u16(4), u16(0), u16(0), u16(0), u16(2), u16(2);
    u16(0), u16(0), u16(0), u16(uint16_t(-120));
    patch(f2 + 2, w.size() - f2);
    u16(1), u16(4), u16(6), u16(7), u16(8), u16(9);
    patch(f2 + 8, w.size() - f2);
    u16(2), u16(1), u16(6), u16(9), u16(1);
    patch(f2 + 10, w.size() - f2);
    u16(2), u16(1), u16(10), u16(12), u16(1);
    std::string font = fixture;
    const size_t n = be(reinterpret_cast<const uint8_t*>(font.data()) + 4, 2);
    for (size_t i = 0; i < n; ++i) {
        char* e = font.data() + 12 + 16 * i;
        if (std::string(e, 4) == "kern") {
            std::copy_n("GPOS", 4, e);
            const uint32_t off = uint32_t(font.size()), len = uint32_t(w.size());
            for (int k = 0; k < 4; ++k) {
                e[8 + k] = char(off >> (24 - 8 * k));
                e[12 + k] = char(len >> (24 - 8 * k));
            }
            font += w;
        }
    }
    return {{"fixture", fixture}, {"fixture_gpos", font}};
}
