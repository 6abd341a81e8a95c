// The converter's parts: the VFN reader and its refusals, the glyph-name table, cubic outlines as
// TrueType glyphs, and the choices of the TrueType writer.

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>

#include "cnvint.h"
#include "ttfread.h"
#include "vxtest/support.h"
#include "vxtest/vfnwriter.h"

namespace {

namespace vf = vxtest::vfn;
using namespace cnv;

// A font of 224 glyphs: 'A' (glyph 33) a square, the rest without outlines.
vf::Font small_font()
{
    // Glyphs without outlines still have zones: edges 0 and 51 scale to 0 and 3277 units, which
    // gives them a width.
    vf::Font f;
    for (auto& g : f.glyphs) {
        g.none = true;
        g.left.fill(0), g.right.fill(51);
    }
    vf::Glyph& a = f.glyphs['A' - 32];
    a.none = false;
    // With the baseline at 14000 the square lies on it, from y = 0 to y = 1000 after the reader's
    // flip.
    a.elems = {{0, {0, 14000}}, {1, {1000, 14000}}, {1, {1000, 13000}}, {1, {0, 13000}}, {1, {0, 14000}}};
    // The outermost edges, 8 and 120, stand in the second place, so a reader that looked only at
    // the first edge would get a wrong width.
    a.left = {10, 8, 9, 9, 9, 9, 9, 9};
    a.right = {100, 120, 100, 100, 100, 100, 100, 100};
    return f;
}

// Gives each test its own directory and a fresh name table. convert() goes through the exported
// cnv_convert with real files, so a test sees the status and the target file as a caller of the
// library would.
class ConvertTest : public ::testing::Test {
protected:
    // Without this step the reader would give glyph ids that lead to no name.
    void SetUp() override { ASSERT_EQ(cnv_init(1), 1); }  // names and weights of this program
    void TearDown() override { cnv_init(0); }

    int32_t convert(const std::string& bytes, const uint16_t* map = nullptr)
    {
        vxtest::write_file(dir / "font.vfn", bytes);
        return convert_file((dir / "font.vfn").string(), map);
    }
    int32_t convert_file(const std::string& src, const uint16_t* map = nullptr)
    {
        // Starting from zeros leaves the map null unless a test passes one; the built-in map is
        // then used. The paths must fit their 260-byte fields, terminator included.
        CNV_PARAM p{};
        std::strcpy(p.source, src.c_str());
        std::strcpy(p.target, target().c_str());
        p.map = map;
        return cnv_convert(&p);
    }
    std::string target() const { return (dir / "font.ttf").string(); }
    bool made() const { return std::filesystem::exists(target()); }

    vxtest::TempDir dir;
};

// Builds the records one by one so that each case can leave out, reorder or damage just one thing,
// and checks both the status and what is left on disk.
TEST_F(ConvertTest, ReaderRefusesWhatTheFileDoesNotHold)
{
    const vf::Font f = small_font();
    const std::string head = vf::head_record(f), names = vf::names_record(f), metrics = vf::metrics_record(f),
                      zones = vf::zones_record(f), glyphs = vf::glyph_records(f);
    const std::string good = head + names + metrics + zones + glyphs;
    vf::Font wide = f;
    // One more than the reader's limit; the head record alone must be enough for the refusal.
    wide.count = 225;
    vf::Font keyed = f;
    // Any non-zero key will do, as the reader only tests it against 0.
    keyed.key = 0x1234;
    vf::Font fewer = f;
    // 223 glyphs: used for both records it differs from the head's count, used for the zones alone
    // it leaves one glyph without an entry.
    fewer.glyphs.pop_back();
    vf::Font first33 = f;
    first33.first = 33;
    vf::Font no_em = f;
    // Metric 0 is the units per em.
    no_em.metrics[0] = 0;
    // Offsets record of one glyph pointing past the outline data, and a glyph running off its end.
    auto one_glyph = [&](uint32_t off, const std::string& data) {
        // Key 0 and 224 offsets keep the record itself valid. Only the first glyph has outlines;
        // 0xFFFFFFFF reads as -1, a glyph without any.
        std::string r = vf::tag(5) + vf::be32(0) + vf::be16(224) + vf::be32(off);
        for (int j = 1; j < 224; ++j)
            r += vf::be32(0xFFFFFFFF);
        return r + vf::tag(6) + vf::be16(0) + vf::be32(uint32_t(data.size())) + data;
    };
    // One move of six bytes. Offset 6 equals the data's length and is refused at once; from offset
    // 0 the move is read, but no room is left for the word that should follow it.
    const std::string move = vf::be16(0) + vf::be16(10) + vf::be16(10);
    // The order of records matters as much as their contents: "outlines before the metrics" has
    // every record the reader needs, yet it is refused because the outlines are read when they are
    // met. The bitmap case claims 8191 x 65535 bytes, far more than the file holds.
    const struct {
        const char* what;
        std::string bytes;
        int32_t want;
    } cases[] = {
        {"whole", vf::file(good), 0},
        {"filler inside and at the end", vf::file(head + vf::tag(-1) + names + metrics + zones + glyphs + vf::tag(-1)), 0},
        {"end record, then anything", vf::file(good + vf::tag(-2) + "rest"), 0},
        {"wrong magic", "VELMORAVFM" + vf::file(good).substr(10), CNV_EMAGIC},
        {"shorter than the magic", "VELMO", CNV_EMAGIC},
        {"first code 33", vf::file(vf::head_record(first33) + names + metrics + zones + glyphs), CNV_EFIRST},
        {"more than 224 glyphs", vf::file(vf::head_record(wide) + names), CNV_EFORMAT},
        {"counts of records 0 and 5 differ", vf::file(head + metrics + vf::zones_record(fewer) + vf::glyph_records(fewer)), CNV_EFORMAT},
        {"fewer zones than glyphs", vf::file(head + metrics + vf::zones_record(fewer) + glyphs), CNV_EFORMAT},
        {"enciphered offsets", vf::file(head + metrics + zones + vf::glyph_records(keyed)), CNV_EKEY},
        {"offset beyond the outline data", vf::file(head + metrics + zones + one_glyph(6, move)), CNV_EFORMAT},
        {"glyph running off the outline data", vf::file(head + metrics + zones + one_glyph(0, move)), CNV_EFORMAT},
        {"tag 10", vf::file(head + vf::tag(10) + good), CNV_EFORMAT},
        {"tag -3", vf::file(head + vf::tag(-3) + good), CNV_EFORMAT},
        {"odd byte where a tag should be", vf::file(good + "x"), CNV_EFORMAT},
        {"record cut short", vf::file(head + metrics.substr(0, 20)), CNV_EFORMAT},
        {"outlines before the metrics", vf::file(head + zones + glyphs + metrics), CNV_EFORMAT},
        {"no outlines", vf::file(head + names + metrics + zones), CNV_EFORMAT},
        {"units per em 0", vf::file(head + vf::metrics_record(no_em) + zones + glyphs), CNV_EFORMAT},
        {"bitmap beyond the file", vf::file(head + vf::tag(2) + vf::be16(0) + vf::be16(0xFFFF) + vf::be16(0xFFFF)), CNV_EFORMAT},
    };
    for (const auto& c : cases) {
        // A target left by an earlier case would hide a missing one and make a refusal look like a
        // conversion.
        std::filesystem::remove(target());
        EXPECT_EQ(convert(c.bytes), c.want) << c.what;
        EXPECT_EQ(made(), c.want == 0) << c.what;
        // The temporary name must be gone after success and refusal alike.
        EXPECT_FALSE(std::filesystem::exists(target() + ".part")) << c.what;
    }
    // The last case above was a refusal, so no older target can be there to upset the next check.
    EXPECT_EQ(convert_file((dir / "missing.vfn").string()), CNV_EOPEN);
    EXPECT_FALSE(made());
    // A target that cannot be created.
    CNV_PARAM p{};
    vxtest::write_file(dir / "font.vfn", vf::file(good));
    // The source converts, so the status can come only from the target, whose directories do not
    // exist.
    std::strcpy(p.source, (dir / "font.vfn").string().c_str());
    std::strcpy(p.target, (dir / "no" / "such" / "font.ttf").string().c_str());
    EXPECT_EQ(cnv_convert(&p), CNV_EWRITE);
}

// Calls the reader alone and looks at g_font and g_glyphs before anything is written, which is why
// the test frees the glyphs itself at the end.
TEST_F(ConvertTest, ReaderKeepsGlyphsAndFontValues)
{
    vf::Font f = small_font();
    f.name = std::string("Caf\x82 (Bold)/x", 13);  // Atari 0x82 is e acute
    f.spacing = 3;
    // These elements must not show up: the glyph is still marked as having none.
    f.glyphs['B' - 32].elems = {{0, {0, 0}}};
    f.glyphs['B' - 32].left.fill(20), f.glyphs['B' - 32].right.fill(30);  // a negative offset
    uint16_t map[256];
    std::copy(vf::atari_map(), vf::atari_map() + 256, map);
    // The mark for "no Unicode value" has to reach the glyph unchanged.
    map['C'] = 0xFFFE;
    vxtest::write_file(dir / "font.vfn", vf::write(f));
    ASSERT_EQ(cnv_readfont((dir / "font.vfn").string().c_str(), map), 0);

    EXPECT_EQ(g_font.spacing, 193);  // 3 x 16384 / 255, rounded
    EXPECT_EQ(g_font.upem, 16384);
    // The test font has its baseline at 14000, the ascender line at 3000 and the descender line at
    // 18000, all measured downwards.
    EXPECT_EQ(g_font.ascender, 14000 - 3000);
    EXPECT_EQ(g_font.descender, 14000 - 18000);
    EXPECT_EQ(g_font.fullname, "Caf\xE9 (Bold)/x");
    EXPECT_EQ(g_font.psname, "Caf___Bold__x");
    EXPECT_EQ(g_font.style, "Regular");
    EXPECT_EQ(g_font.embedding, 2);

    // 'A' is the file's glyph 33, and the .notdef box in slot 0 moves it to slot 34, hence the 31.
    const CNV_GLYPH& a = g_glyphs['A' - 31];
    ASSERT_EQ(a.elems.size(), 5u);
    EXPECT_EQ(a.elems[1].x, 1000);
    EXPECT_EQ(a.elems[1].y, 0);  // baseline - y
    EXPECT_EQ(a.elems[2].y, 1000);
    EXPECT_EQ(a.shift, -514);                     // smallest left edge 8
    EXPECT_EQ(a.advance, 7710 - 514 + 193);        // largest right edge 120
    EXPECT_STREQ(cnv_nametext(a.nameid), "A");
    EXPECT_EQ(a.unicode, 'A');
    const CNV_GLYPH& b = g_glyphs['B' - 31];
    EXPECT_TRUE(b.elems.empty());
    // Edges 20 and 30 scale to 1285 and 1928, so a glyph without outlines is placed and measured
    // like any other.
    EXPECT_EQ(b.shift, -1285);
    EXPECT_EQ(b.advance, 1928 - 1285 + 193);
    EXPECT_EQ(g_glyphs['C' - 31].unicode, 0xFFFE);
    EXPECT_EQ(g_glyphs[0].advance, 5020);
    cnv_freeglyphs();
}

TEST_F(ConvertTest, GlyphNames)
{
    // 195 is below 211, so this bucket is 196.
    EXPECT_EQ(cnv_namehash("ab"), ('a' + 'b') % 211 + 1);
    EXPECT_EQ(cnv_namehash("\xE9\xE9\xE9\xE9z"), (4 * 0xE9) % 211 + 1);  // unsigned, first four only
    // An id equal to its bucket number means position 0. The set-up adds this name before those of
    // the resource.
    EXPECT_EQ(cnv_namefind(".notdef"), uint32_t(cnv_namehash(".notdef")));  // first of its chain
    EXPECT_STREQ(cnv_nametext(g_nameids[0x80 - 32]), "Ccedilla");
    EXPECT_STREQ(cnv_nametext(g_nameids[194 - 32]), "c194");
    const uint32_t id = cnv_nameadd("zz");
    // A repeated add must return the first id, not make a second entry.
    EXPECT_EQ(cnv_nameadd("zz"), id);
    EXPECT_EQ(cnv_namefind("zz"), id);
    EXPECT_EQ(cnv_namefind("zy"), 0u);
    // Bucket 0 does not exist, so id 0 has no text.
    EXPECT_EQ(cnv_nametext(0), nullptr);
    // A name of the same bucket takes the next place of its chain.
    const uint32_t twin = cnv_nameadd("{y");     // '{' + 'y' = 'z' + 'z'
    EXPECT_EQ(twin & 0xFF, id & 0xFF);
    // Both names sum to 244 and share bucket 34, since the hash ignores the order of the letters.
    // Only the text comparison tells them apart.
    EXPECT_EQ(twin >> 8, (id >> 8) + 1);
}

// ---- glyph outlines ----

struct Converted {
    int32_t status;
    ttfread::Glyph g;
    GlyphOut out;
};

// Runs one glyph through cnv_writeglyf with fresh totals and parses the bytes it made. On a
// failure or an empty glyph g stays empty, so check the status before looking at points.
Converted convert_glyph(std::vector<CNV_ELEM> elems, int32_t shift = 0)
{
    CNV_GLYPH g;
    g.elems = std::move(elems);
    g.shift = shift;
    g.advance = 2000;
    Accum a;
    cnv_resetaccum(a);
    Converted c{};
    c.status = cnv_writeglyf(g, a, c.out);
    if (c.status == 0 && !c.out.bytes.empty())
        c.g = ttfread::glyph(c.out.bytes, 0);
    return c;
}

CNV_ELEM mv(int32_t x, int32_t y) { return {0, x, y, 0, 0, 0, 0}; }
CNV_ELEM ln(int32_t x, int32_t y) { return {1, x, y, 0, 0, 0, 0}; }
// Takes the points in drawing order, while CNV_ELEM holds the end point before the two control
// points.
CNV_ELEM cv(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y) { return {2, x, y, x1, y1, x2, y2}; }

size_t off_curve(const ttfread::Glyph& g)
{
    size_t n = 0;
    for (const auto& p : g.points)
        n += !p.on;
    return n;
}

// Checks how many points a contour keeps, then where a curve is split. The small triangles have
// three corners, so a repeated closing point or a leftover first move would show as a fourth.
TEST(GlyphTest, CubicOutlinesBecomeTrueTypeContours)
{
    struct Case {
        const char* what;
        std::vector<CNV_ELEM> elems;
        size_t points, offcurve;
    };
    // In the first two cases all four points of the curve lie on one line, so the curve adds
    // nothing but its end point.
    const Case cases[] = {
        {"control points on the end points: a line", {mv(0, 0), cv(0, 0, 1000, 1000, 1000, 1000), ln(0, 1000), ln(0, 0)}, 3, 0},
        {"parallel tangents: no off-curve point", {mv(0, 0), cv(100, 100, 900, 900, 1000, 1000), ln(0, 1000), ln(0, 0)}, 3, 0},
        {"two moves keep the second", {mv(0, 0), mv(100, 100), ln(1000, 100), ln(100, 1000), ln(100, 100)}, 3, 0},
        {"closing point not repeated", {mv(0, 0), ln(1000, 0), ln(0, 1000), ln(0, 0)}, 3, 0},
    };
    for (const Case& c : cases) {
        const Converted r = convert_glyph(c.elems);
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.g.points.size(), c.points) << c.what;
        EXPECT_EQ(off_curve(r.g), c.offcurve) << c.what;
    }
    // The point count alone would not show which of the two moves was kept; the first x does.
    EXPECT_EQ(convert_glyph({mv(0, 0), mv(100, 100), ln(1000, 100), ln(100, 100)}).g.points.at(0).x, 100);

    // A curve bulging right splits at its x extremum, which lies on the box.
    const Converted bulge = convert_glyph({mv(0, 0), cv(1000, 0, 1000, 1000, 0, 1000), ln(0, 0)}, 50);
    ASSERT_EQ(bulge.status, 0);
    // The curve's x is 3000t(1 - t), largest at t = 0.5 with 750, where y is 500; the shift adds
    // 50.
    EXPECT_EQ(bulge.g.xmax, 750 + 50);
    bool on_box = false;
    // The extremum must be an on-curve point, otherwise the box would not be touched by a point of
    // the outline.
    for (const auto& p : bulge.g.points)
        on_box |= p.on && p.x == bulge.g.xmax && p.y == 500;
    EXPECT_TRUE(on_box);
    EXPECT_GT(off_curve(bulge.g), 0u);
    EXPECT_EQ(bulge.g.xmin, 50);  // the shift moves the whole glyph
    // The left side bearing follows the shifted box, so it equals xmin.
    EXPECT_EQ(bulge.out.lsb, 50);
}

TEST(GlyphTest, FlagRunsAndLargeGlyphs)
{
    // 300 points with equal flags after the first: two repeat entries.
    std::vector<CNV_ELEM> row = {mv(0, 0)};
    for (int i = 1; i <= 300; ++i)
        row.push_back(ln(10 * i, 0));
    row.push_back(ln(0, 0));
    const Converted r = convert_glyph(row);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.g.points.size(), 301u);
    // The first point has a flag of its own. 0x3B is a one-byte positive x step with y unchanged
    // and the repeat bit set; a repeat count fits one byte, so 1 + 255 points and then 1 + 43 make
    // up the 300.
    EXPECT_EQ(r.g.flagbytes, (std::vector<uint8_t>{0x37, 0x3B, 255, 0x3B, 43}));
    EXPECT_EQ(r.g.points.back().x, 3000);

    // 600 elements with deltas beyond a byte: the streams grow past 1024 bytes.
    std::vector<CNV_ELEM> zig = {mv(0, 0)};
    // x swings between 0 and 30000, so each step takes two bytes and the x stream alone has about
    // 1200; y rises by 40 and fits one byte.
    for (int i = 1; i < 600; ++i)
        zig.push_back(ln(i % 2 ? 30000 : 0, 40 * i));
    zig.push_back(ln(0, 0));
    const Converted z = convert_glyph(zig);
    ASSERT_EQ(z.status, 0);
    ASSERT_EQ(z.g.points.size(), 600u);
    // Point 599 is the last and lies at an odd step, so a single lost or misread delta before it
    // would shift these values.
    EXPECT_EQ(z.g.points[599].x, 30000);
    EXPECT_EQ(z.g.points[599].y, 40 * 599);

    std::vector<CNV_ELEM> huge = {mv(0, 0)};
    // More points than a 16-bit point index can count; the tiny steps keep the coordinates
    // themselves in range, so only the count can cause the refusal.
    for (int i = 1; i <= 70000; ++i)
        huge.push_back(ln(i % 2, 0));
    huge.push_back(ln(0, 0));
    EXPECT_EQ(convert_glyph(huge).status, CNV_EFORMAT);
    EXPECT_EQ(convert_glyph({mv(0, 0), ln(40000, 0), ln(0, 0)}).status, CNV_EFORMAT);  // beyond 16 bits
}

// ---- the TrueType writer ----

class WriterTest : public ConvertTest {
protected:
    // Builds the font in memory without a target file. The reader sets the style to "Regular" in
    // every font that has names, so another style has to be put in between reading and building.
    std::vector<uint8_t> build(const std::string& style = "")
    {
        vxtest::write_file(dir / "font.vfn", vf::write(small_font()));
        EXPECT_EQ(cnv_readfont((dir / "font.vfn").string().c_str(), nullptr), 0);
        if (!style.empty())
            g_font.style = style;
        std::vector<uint8_t> f;
        EXPECT_EQ(cnv_buildttf(g_font.map, f), 0);
        // The built bytes no longer need the glyphs, so they go before the next build.
        cnv_freeglyphs();
        return f;
    }
};

// One style name drives four fields in two tables, and they have to agree. A name that is not
// known must give the same values as "Regular".
TEST_F(WriterTest, WeightFromTheStyleName)
{
    const struct {
        const char* style;
        uint32_t weight, macstyle, selection, panose;
    } cases[] = {
        {"Regular", 400, 0, 0x40, 5},
        {"medium", 500, 1, 0x40, 6},
        {"Bold", 700, 1, 0x20, 8},
        {"Nonesuch", 400, 0, 0x40, 5},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> f = build(c.style);
        const auto os2 = ttfread::table(f, "OS/2"), head = ttfread::table(f, "head");
        // In OS/2, offset 4 is the weight class, 62 the selection bits (0x40 regular, 0x20 bold),
        // and 32 starts the ten PANOSE bytes, whose third is the weight. Offset 44 of head is the
        // Macintosh style.
        EXPECT_EQ(ttfread::u16(f, os2.offset + 4), c.weight) << c.style;
        EXPECT_EQ(ttfread::u16(f, os2.offset + 62), c.selection) << c.style;
        EXPECT_EQ(f[os2.offset + 32 + 2], c.panose) << c.style;
        EXPECT_EQ(ttfread::u16(f, head.offset + 44), c.macstyle) << c.style;
    }
}

TEST_F(WriterTest, TablesAndChecksums)
{
    const std::vector<uint8_t> f = build();
    for (const char* t : {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx", "kern", "loca", "maxp",
                          "name", "post", "prep"}) {
        const auto e = ttfread::table(f, t);
        ASSERT_TRUE(e.found) << t;
        // Tables must start on a multiple of four bytes.
        EXPECT_EQ(e.offset % 4, 0u) << t;
        uint32_t sum = ttfread::checksum(f, e.offset, e.length);
        // The table's sum is defined with the adjustment at offset 8 taken as zero, so the stored
        // value is subtracted again.
        if (std::string(t) == "head")
            sum -= ttfread::u32(f, e.offset + 8);
        EXPECT_EQ(e.sum, sum) << t;
    }
    // The adjustment in head is chosen so that the whole file sums to this constant. A byte
    // changed after it was computed would break this.
    EXPECT_EQ(ttfread::checksum(f, 0, f.size()), 0xB1B0AFBAu);
    // 18 bytes hold the headers of one kerning subtable and no pairs.
    EXPECT_EQ(ttfread::table(f, "kern").length, 18u);
    EXPECT_EQ(ttfread::table(f, "OS/2").length, 78u);
    EXPECT_EQ(ttfread::table(f, "head").length, 54u);
    EXPECT_EQ(ttfread::table(f, "fpgm").length, 104u);
    EXPECT_EQ(ttfread::u16(f, ttfread::table(f, "maxp").offset + 14), 2u);  // maxZones
}

// Looks characters up through FreeType first, then reads the subtables directly for what a lookup
// would not show.
TEST_F(WriterTest, RepeatedUnicodeValueFindsTheLowerGlyph)
{
    const std::vector<uint8_t> f = build();
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    // FreeType reads from f without copying it, so f must stay alive and unchanged until
    // FT_Done_Face.
    ASSERT_EQ(FT_New_Memory_Face(lib, f.data(), FT_Long(f.size()), 0, &face), 0);
    // 224 glyphs of the file and .notdef.
    EXPECT_EQ(face->num_glyphs, 225);
    // U+00BA is both 0xA7 and 0xEC of the document set.
    EXPECT_EQ(FT_Get_Char_Index(face, 0xBA), FT_UInt(0xA7 - 31));
    EXPECT_EQ(FT_Get_Char_Index(face, 'A'), 34u);
    // A character the map does not have must lead to glyph 0, the .notdef box.
    EXPECT_EQ(FT_Get_Char_Index(face, 0x20AC), 0u);
    for (FT_ULong u = 0x20; u < 0x7F; ++u)
        EXPECT_EQ(FT_Get_Char_Index(face, u), FT_UInt(u - 31)) << u;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // The Macintosh subtable takes the first glyph too; 0x80 is a code of its own there.
    const size_t mac = ttfread::table(f, "cmap").offset + 20 + 6;
    EXPECT_EQ(f[mac + 0xBA], 0xA7 - 31);
    EXPECT_EQ(f[mac + 0xC7], 0x80 - 31);

    // The subtable itself: ascending segments, each value once.
    uint16_t values[224];
    for (int j = 0; j < 224; ++j)
        values[j] = vf::atari_map()[32 + j];
    // The values are passed in code order, neither sorted nor unique, so the sorting and the
    // choice between duplicates happen inside cnv_cmap4.
    const std::vector<uint8_t> c4 = cnv_cmap4(values, 224);
    const uint32_t segs = ttfread::u16(c4, 6) / 2;
    // Readers search the segments by their end codes, which start at offset 14; ends out of order
    // would make characters impossible to find.
    for (uint32_t s = 1; s < segs; ++s)
        EXPECT_GT(ttfread::u16(c4, 14 + 2 * s), ttfread::u16(c4, 14 + 2 * (s - 1)));
    // Format 4 must close with a segment that ends at 0xFFFF, so that a search for any value
    // stops.
    EXPECT_EQ(ttfread::u16(c4, 14 + 2 * (segs - 1)), 0xFFFFu);
}

}  // namespace
