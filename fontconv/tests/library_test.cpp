// The staged converter library as callers load it, converting a font made from an installed
// TrueType font; FreeType and fontconfig read the result back.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ttfread.h"
#include "vfnconv.h"
#include "vxtest/support.h"
#include "vxtest/vfnwriter.h"
#include "vxwin.h"

namespace {

namespace vf = vxtest::vfn;

// Collects what the command writes to standard output, in chunks, until fread returns 0. If popen
// fails, p is null, the loop is skipped and the result is empty, so expectations on the text fail.
std::string run(const std::string& cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p.get())) > 0)
        out.append(buf, n);
    return out;
}

class LibraryTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the library and the source font are shared, while each test gets
    // its own dir. A failed ASSERT returns at once, so no lookup is made in a library that did not
    // load.
    static void SetUpTestSuite()
    {
        lib_ = LoadLibraryA("VFNCONV.DLL");
        ASSERT_NE(lib_, nullptr);
        convert_ = reinterpret_cast<CNV_CONVERTPROC>(GetProcAddress(lib_, "cnv_convert"));
        ASSERT_NE(convert_, nullptr);
        source_ = new vf::Font(vf::from_truetype(vf::fixture_truetype()));
    }
    static void TearDownTestSuite()
    {
        delete source_;
        // convert_ points into the library, so nothing may call it after this.
        FreeLibrary(lib_);
    }

    static HMODULE lib_;
    static CNV_CONVERTPROC convert_;
    static vf::Font* source_;
    vxtest::TempDir dir;
};
HMODULE LibraryTest::lib_ = nullptr;
CNV_CONVERTPROC LibraryTest::convert_ = nullptr;
vf::Font* LibraryTest::source_ = nullptr;

TEST_F(LibraryTest, ExportsOnlyItsInterface)
{
    auto version = reinterpret_cast<CNV_VERSIONPROC>(GetProcAddress(lib_, "cnv_version"));
    auto init = reinterpret_cast<CNV_INITPROC>(GetProcAddress(lib_, "cnv_init"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(version(), 0x18000);
    // A null result means the name is missing from the export table, so exporting one of these
    // inner functions fails the test.
    for (const char* inner : {"cnv_readfont", "cnv_writettf", "cnv_writeglyf", "cnv_nameadd"})
        EXPECT_EQ(GetProcAddress(lib_, inner), nullptr) << inner;
}

TEST_F(LibraryTest, FixtureConvertsAndFreeTypeReadsIt)
{
    vxtest::write_file(dir / "fixture.vfn", vf::write(*source_));
    CNV_PARAM p{};
    std::strcpy(p.source, (dir / "fixture.vfn").string().c_str());
    std::strcpy(p.target, (dir / "fixture.ttf").string().c_str());
    ASSERT_EQ(convert_(&p), 0);
    const std::string bytes = vxtest::read_file(dir / "fixture.ttf");
    const std::vector<uint8_t> f(bytes.begin(), bytes.end());

    // Every table's checksum and the whole file's.
    for (uint32_t i = 0, n = ttfread::u16(f, 4); i < n; ++i) {
        // The directory starts after a 12-byte header and has 16 bytes per entry: entry 2 is at
        // 44. Within an entry the sum is at 4, the offset at 8 and the length at 12.
        const size_t e = 12 + 16 * size_t(i);
        const std::string tag(f.begin() + long(e), f.begin() + long(e) + 4);
        uint32_t sum = ttfread::checksum(f, ttfread::u32(f, e + 8), ttfread::u32(f, e + 12));
        // The recorded sum of head was taken while its adjustment field, at offset 8, was still
        // zero. The finished file has a value there, which must come off again.
        if (tag == "head")
            sum -= ttfread::u32(f, ttfread::u32(f, e + 8) + 8);
        EXPECT_EQ(ttfread::u32(f, e + 4), sum) << tag;
    }
    EXPECT_EQ(ttfread::checksum(f, 0, f.size()), 0xB1B0AFBAu);

    FT_Library lib;
    FT_Face conv, orig;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, (dir / "fixture.ttf").string().c_str(), 0, &conv), 0);
    ASSERT_EQ(FT_New_Face(lib, vf::fixture_truetype().c_str(), 0, &orig), 0);
    EXPECT_EQ(conv->num_glyphs, 225);
    EXPECT_EQ(conv->units_per_EM, 16384);
    EXPECT_STREQ(conv->family_name, "Vfn Sans");
    // Glyph 0 stands before the 224 characters, which start at code 32, so 'A' is 65 - 32 + 1 = 34
    // and the count above is 225.
    EXPECT_EQ(FT_Get_Char_Index(conv, 'A'), 34u);

    // Advances from the zones; each glyph's box close to the original's, the font's box around all.
    const uint32_t glyf = ttfread::table(f, "glyf").offset, loca = ttfread::table(f, "loca").offset;
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
    int compared = 0;
    for (int j = 0; j < 224; ++j) {
        const vf::Glyph& src = source_->glyphs[size_t(j)];
        ASSERT_EQ(FT_Load_Glyph(conv, FT_UInt(j + 1), FT_LOAD_NO_SCALE), 0) << j;
        EXPECT_EQ(conv->glyph->metrics.horiAdvance, vf::zone_units(src.right[0]) - vf::zone_units(src.left[0])) << j;
        // Character j is glyph j + 1, and loca holds four bytes per glyph. A glyph ends where the
        // next begins, so equal offsets mean it has no outline to compare.
        const uint32_t at = ttfread::u32(f, loca + 4 * size_t(j + 1)), end = ttfread::u32(f, loca + 4 * size_t(j + 2));
        if (at == end)
            continue;
        const ttfread::Glyph g = ttfread::glyph(f, glyf + at);
        xmin = std::min(xmin, g.xmin), ymin = std::min(ymin, g.ymin);
        xmax = std::max(xmax, g.xmax), ymax = std::max(ymax, g.ymax);
        const uint16_t u = vf::atari_map()[32 + j];
        ASSERT_EQ(FT_Load_Glyph(orig, FT_Get_Char_Index(orig, u), FT_LOAD_NO_SCALE), 0);
        FT_BBox box;
        // Measures the curves themselves, not their control points. It must come before the
        // rendering below, which loads another image into the same glyph slot.
        FT_Outline_Get_BBox(&orig->glyph->outline, &box);
        // Brings the original to the converted em: 2048 units per em give a factor of 8. The
        // division is exact only if the original em divides 16384.
        const int32_t s = 16384 / orig->units_per_EM;
        EXPECT_NEAR(g.xmin, box.xMin * s, 24) << j;
        EXPECT_NEAR(g.ymin, box.yMin * s, 24) << j;
        EXPECT_NEAR(g.xmax, box.xMax * s, 24) << j;
        EXPECT_NEAR(g.ymax, box.yMax * s, 24) << j;

        // Rendered at one size, the two glyphs differ in few pixels.
        FT_Set_Pixel_Sizes(conv, 0, 64);
        FT_Set_Pixel_Sizes(orig, 0, 64);
        ASSERT_EQ(FT_Load_Char(conv, u, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
        ASSERT_EQ(FT_Load_Char(orig, u, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
        auto pixels = [](FT_GlyphSlot gs, int size) {
            std::vector<uint8_t> img(size_t(size * size), 0);
            const FT_Bitmap& b = gs->bitmap;
            for (unsigned r = 0; r < b.rows; ++r)
                for (unsigned c = 0; c < b.width; ++c) {
                    // Puts both glyph origins at column 40, row 80 of a 160-pixel square, so a
                    // shifted glyph counts as different too. A bitmap whose top is 45 above the
                    // baseline starts at row 35; pixels outside the square are dropped.
                    const int x = gs->bitmap_left + int(c) + size / 4, y = size / 2 + int(r) - gs->bitmap_top;
                    if (x >= 0 && x < size && y >= 0 && y < size)
                        img[size_t(y * size + x)] = b.buffer[r * unsigned(b.pitch) + c];
                }
            return img;
        };
        const auto a = pixels(conv->glyph, 160), b = pixels(orig->glyph, 160);
        int ink = 0, differ = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ink += a[i] > 127 || b[i] > 127;
            differ += std::abs(int(a[i]) - int(b[i])) > 127;
        }
        // One differing pixel is allowed per 50 inked in either image, plus two for tiny glyphs:
        // 1000 inked pixels allow 22.
        EXPECT_LE(differ, ink / 50 + 2) << "glyph " << j << ": " << differ << " of " << ink;
        ++compared;
    }
    // Keeps the test from passing when most glyphs came out empty and were skipped.
    EXPECT_GT(compared, 150);
    // The loop leaves out glyph 0, so the expected box also takes in -10 to 4990 by 0 to 5000. The
    // writer then adds 100 on each side: a smallest xmin of 40 gives -10 - 100 = -110.
    EXPECT_EQ(conv->bbox.xMin, std::min(xmin, -10) - 100);
    EXPECT_EQ(conv->bbox.yMin, std::min(ymin, 0) - 100);
    EXPECT_EQ(conv->bbox.xMax, std::max(xmax, 4990) + 100);
    EXPECT_EQ(conv->bbox.yMax, std::max(ymax, 5000) + 100);
    FT_Done_Face(orig);
    FT_Done_Face(conv);
    FT_Done_FreeType(lib);

    // fontconfig reads the family, the style and the character set.
    const std::string scan =
        run("fc-scan --format '%{family}\\n%{style}\\n%{charset}\\n' '" + (dir / "fixture.ttf").string() + "'");
    EXPECT_EQ(scan.substr(0, scan.find('\n')), "Vfn Sans");
    EXPECT_NE(scan.find("\nRegular\n"), std::string::npos) << scan;
    EXPECT_NE(scan.find("\n20-7f "), std::string::npos) << scan;
    EXPECT_NE(scan.find("c7"), std::string::npos) << scan;
}

}  // namespace
