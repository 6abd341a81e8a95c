// The font manager: code tables, loading and measuring font files (checked against FreeType's
// own reading of the same file), finding loaded fonts again, registration tied to the font object,
// refusal of damaged files, glyph outlines, and duplicate fonts in a list.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <filesystem>
#include <set>

#include "../../runtime/seam.h"
#include "fontfix.h"
#include "vxk/files.h"
#include "vxwin/strings.h"

namespace {

using fx::FontTest;
using fx::kFixture;
using fx::kFixtureFace;
using vxt::make;
using vxt::read_rec;

// ---- code tables ----

TEST(CodeTables, WindowsCharactersFindTheirAtariIndex)
{
    // With rawconv at 0 characters are converted; at 1, further down, chr_to_atari hands its
    // argument back unchanged.
    set_mmpb()->rawconv = 0;
    ASSERT_EQ(fnt_init(), 0);
    const struct {
        uint8_t windows;
        int atari;  // -1: the Atari set lacks it
    } cases[] = {
        {'A', 'A'},  {0xE4, 0x84}, {0xC7, 0x80}, {0xFF, 0x98}, {0xDF, 0x9E},
        {0x99, 0xBF},  // trade mark
        {0xBA, 0xA7},  // masculine ordinal: the first of its two places
        {0xBE, -1},    // three quarters
        {0x8E, -1},
    };
    for (const auto& c : cases) {
        // Character numbers in the font manager count from the space, so 32 is taken off on both
        // sides: 0xE4 goes in as 196 and comes out as 100, which is 0x84 less 32. A character that
        // the Atari set lacks keeps its own number.
        int16_t chr = int16_t(c.windows - 32);
        EXPECT_EQ(chr_to_atari(chr), c.atari < 0 ? chr : int16_t(c.atari - 32)) << int(c.windows);
    }
    set_mmpb()->rawconv = 1;
    EXPECT_EQ(chr_to_atari(0xE4 - 32), 0xE4 - 32);
    // The setting is global and this test has no fixture to reset it, so it is put back by hand.
    set_mmpb()->rawconv = 0;
}

TEST(CodeTables, ActiveCodePageFromThePlatform)
{
    ASSERT_EQ(fnt_init(), 0);
    for (int c = 32; c < 256; ++c)
        EXPECT_EQ(windows_active[c], uint16_t(vxwin::cp1252_to_unicode(uint8_t(c)))) << c;
    // This table differs from the active code page, where 0x80 is the euro sign: here 0x80 maps to
    // itself, while 0x85 is the ellipsis in both.
    EXPECT_EQ(windows_ansi[0x80], 0x80);
    EXPECT_EQ(windows_ansi[0x85], 0x2026);
    EXPECT_EQ(atari_std[0x80], 0x00C7);
}

// ---- what FreeType reads from a font file, in 16384-unit terms ----

class FreeTypeFace {
public:
    explicit FreeTypeFace(const std::string& path)
    {
        // A constructor can't use the ASSERT macros, because they return from the function they
        // stand in, so these checks are EXPECTs.
        EXPECT_EQ(FT_Init_FreeType(&lib_), 0);
        EXPECT_EQ(FT_New_Face(lib_, path.c_str(), 0, &face_), 0);
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        // The cell is the Windows ascent plus descent, and this height is what becomes 16384
        // units. The scale thus comes from the cell, not from the em square.
        cell_ = os2->usWinAscent + os2->usWinDescent;
        ascent_ = os2->usWinAscent;
        avg_ = os2->xAvgCharWidth;
    }
    ~FreeTypeFace()
    {
        // The face has to go before the library, since closing the library also frees the faces
        // still open in it.
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }

    double k() const { return 16384.0 / cell_; }
    long baseline() const { return std::lround(ascent_ * k()); }
    // Internal leading is the part of the cell height that exceeds the em. With an em of 1000 and
    // a cell of 1200, the em scales to 13653 and 2731 remain.
    long internal_leading() const { return 16384 - std::lround(16384.0 * face_->units_per_EM / cell_); }
    long average() const { return std::lround(avg_ * k()); }
    long max_advance() const { return std::lround(face_->max_advance_width * k()); }
    // FreeType looks characters up by Unicode, so the Windows code is translated first. A
    // character without a glyph gives index 0.
    FT_UInt glyph(uint8_t code) const { return FT_Get_Char_Index(face_, vxwin::cp1252_to_unicode(code)); }

    // Black box and advance of a character as GDI describes them.
    FNT_KRN record(uint8_t code) const
    {
        // Unscaled loading yields font units, so that k() is the one scale applied and no hinting
        // moves the points.
        EXPECT_EQ(FT_Load_Glyph(face_, glyph(code), FT_LOAD_NO_SCALE), 0);
        FT_GlyphSlot g = face_->glyph;
        // This is the record for a glyph without an outline, such as the space: a box of one unit
        // by one on the base line, with the real advance.
        FNT_KRN r{0, int16_t(baseline()), 1, 1, int16_t(std::lround(g->metrics.horiAdvance * k())), 0};
        if (g->outline.n_points > 0) {
            FT_BBox b;
            FT_Outline_Get_BBox(&g->outline, &b);
            // The box is rounded outwards, so that it encloses the glyph. Scaled edges of 10.4 and
            // 20.2 give a left edge of 10 and a width of 21 - 10 = 11.
            long left = std::lround(std::floor(b.xMin * k())), top = std::lround(std::ceil(b.yMax * k()));
            r.x = int16_t(left);
            // FreeType measures upwards from the base line, while the record counts downwards from
            // the top of the cell, hence the subtraction.
            r.y = int16_t(baseline() - top);
            r.w = int16_t(std::lround(std::ceil(b.xMax * k())) - left);
            r.h = int16_t(top - std::lround(std::floor(b.yMin * k())));
        }
        return r;
    }

    long kerning(uint8_t a, uint8_t b) const
    {
        // The value is in font units and needs the same scaling as the outlines. For a pair the
        // font doesn't kern it is 0.
        FT_Vector v{};
        FT_Get_Kerning(face_, glyph(a), glyph(b), FT_KERNING_UNSCALED, &v);
        return std::lround(v.x * k());
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    int cell_ = 1, ascent_ = 0, avg_ = 0;
};

// The tables behind a loaded font's record.
struct Loaded {
    FNT f;
    std::vector<FNT_KRN> recs;
    std::vector<FNT_KPAIR> pairs;
    std::string face, file;
};

Loaded read_font(int32_t h)
{
    Loaded l;
    l.f = read_rec<FNT>(h);
    std::string all = vxt::bytes_of(h);
    // A negative count is taken as 0, because converted to size_t it would ask for an enormous
    // table.
    l.recs.resize(size_t(std::max<int16_t>(l.f.nchr, 0)));
    if (l.f.koff)
        std::memcpy(l.recs.data(), all.data() + l.f.koff, l.recs.size() * sizeof(FNT_KRN));
    // An offset of 0 means that the font has no pairs. Otherwise a 32-bit count comes first and
    // the pairs follow 4 bytes later; memcpy is used because the string's buffer promises no
    // alignment for these types.
    if (l.f.xkoff) {
        uint32_t n;
        std::memcpy(&n, all.data() + l.f.xkoff, 4);
        l.pairs.resize(n);
        std::memcpy(l.pairs.data(), all.data() + l.f.xkoff + 4, n * sizeof(FNT_KPAIR));
    }
    l.face = all.c_str() + l.f.anoff;
    // Face name and file name stand one behind the other, each ended by a zero, so the second
    // starts one byte past the end of the first.
    l.file = all.c_str() + l.f.anoff + l.face.size() + 1;
    return l;
}

// ---- loading and measuring ----

TEST_F(FontTest, FixtureMeasuredAsFreeTypeReadsIt)
{
    int32_t h = 0;
    // The box's record is cleared first, so that the modes checked below come from this load
    // alone.
    vxk_seam::reset_info_box();
    ASSERT_EQ(load(kFixture, &h), 0);
    // The file showed in the information box, which is closed again.
    ASSERT_FALSE(vxk_seam::info_box().modes.empty());
    EXPECT_EQ(vxk_seam::info_box().modes.front(), 1);
    EXPECT_EQ(vxk_seam::info_box().modes.back(), 3);
    EXPECT_FALSE(vxk_seam::info_box().open);
    Loaded l = read_font(h);
    FreeTypeFace ft(kFixture);

    // The mask covers three bits, of which the upper two must be set and 0x02 clear; the other
    // bits are not looked at.
    EXPECT_EQ(l.f.hd.sstat & 0xC2, 0xC0);
    EXPECT_EQ(l.face, kFixtureFace);
    EXPECT_EQ(l.file, kFixture);
    // The block is packed without gaps: the fixed record, the character records, the pair count
    // with its pairs, then the two names. The 2 in the total size stands for the zeros that end
    // the names.
    EXPECT_EQ(l.f.koff, sizeof(FNT));
    EXPECT_EQ(l.f.xkoff, sizeof(FNT) + l.recs.size() * sizeof(FNT_KRN));
    EXPECT_EQ(l.f.anoff, l.f.xkoff + 4 + l.pairs.size() * sizeof(FNT_KPAIR));
    EXPECT_EQ(vxt::bytes_of(h).size(), l.f.anoff + l.face.size() + l.file.size() + 2);

    // The fixture maps 32 .. 0xD6.
    EXPECT_EQ(l.f.firstchr, 32);
    // Both ends are included, so the codes 32 to 214 make 183 records.
    EXPECT_EQ(l.f.nchr, 0xD6 - 32 + 1);
    // A tolerance of 1 is allowed wherever loader and FreeType may round the same measure
    // differently. Values derived from other fields of the record are compared exactly.
    EXPECT_NEAR(l.f.baseline, ft.baseline(), 1);
    EXPECT_EQ(l.f.descline, 16384);
    EXPECT_EQ(l.f.botline, 16384);
    EXPECT_NEAR(l.f.topline, ft.internal_leading(), 1);
    EXPECT_EQ(l.f.dheight, l.f.botline - l.f.topline);
    // The ascender line is the top of the capital M, found by going up from the base line by the
    // height of its box.
    EXPECT_NEAR(l.f.ascline, l.f.baseline - ft.record('M').h, 1);
    EXPECT_EQ(l.f.halfline, (l.f.ascline + l.f.baseline) / 2);
    EXPECT_NEAR(l.f.dwidth, ft.max_advance(), 1);
    EXPECT_EQ(l.f.rightline, l.f.dwidth);
    EXPECT_EQ(l.f.centline, l.f.rightline / 2);
    EXPECT_EQ(l.f.leftline, 0);
    EXPECT_NEAR(l.f.avewidth, ft.average(), 1);
    EXPECT_EQ(l.f.nwidth, 0);
    EXPECT_EQ(l.f.mwidth, 0);

    for (int code = 32; code <= 0xD6; ++code) {
        // The records start at the space, so the record of a code is at the code less 32.
        const FNT_KRN& got = l.recs[size_t(code - 32)];
        FNT_KRN want = ft.record(uint8_t(code));
        EXPECT_NEAR(got.x, want.x, 1) << code;
        EXPECT_NEAR(got.y, want.y, 1) << code;
        EXPECT_NEAR(got.w, want.w, 1) << code;
        EXPECT_NEAR(got.h, want.h, 1) << code;
        EXPECT_NEAR(got.incx, want.incx, 1) << code;
        EXPECT_EQ(got.incy, 0) << code;
    }

    // Every pair FreeType knows, in the order of first, then second code.
    const std::string chars = std::string(" ,-.0123456789ABMTVo") + char(0xD6);
    std::set<std::pair<int, int>> want;
    for (char a : chars)
        for (char b : chars)
            if (ft.kerning(uint8_t(a), uint8_t(b)) != 0)
                want.insert({uint8_t(a), uint8_t(b)});
    // The sizes must agree before the loop, as it advances through both containers together and
    // would otherwise run off the end of the set. Equal sizes also show that the font has no pairs
    // beyond the characters tried.
    ASSERT_EQ(l.pairs.size(), want.size());
    auto it = want.begin();
    for (const FNT_KPAIR& p : l.pairs) {
        EXPECT_EQ(std::make_pair(int(p.wFirst), int(p.wSecond)), *it);
        EXPECT_NEAR(p.iKernAmount, ft.kerning(uint8_t(p.wFirst), uint8_t(p.wSecond)), 1);
        ++it;
    }
}

TEST_F(FontTest, FontWithoutPairsHasNoPairBlock)
{
    std::string font = vxtest::read_file(kFixture);
    size_t e = fx::table_entry(font, "kern");
    ASSERT_NE(e, 0u);
    // Only the tag in the table directory changes, and it keeps its length. The offsets of all
    // tables stay right, and the kerning data is still in the file but can't be found by name.
    font.replace(e, 4, "xern");
    vxtest::TempDir dir;
    vxtest::write_file(dir / "nokern.ttf", font);
    int32_t h = 0;
    ASSERT_EQ(load((dir / "nokern.ttf").string(), &h), 0);
    Loaded l = read_font(h);
    EXPECT_EQ(l.f.xkoff, 0u);
    // Without pairs even the count is left out, so the names follow the character records
    // directly.
    EXPECT_EQ(l.f.anoff, sizeof(FNT) + l.recs.size() * sizeof(FNT_KRN));
    EXPECT_EQ(l.face, kFixtureFace);
}

TEST_F(FontTest, InstalledFontLoads)
{
    if (!std::filesystem::exists(fx::kLiberationSans))
        GTEST_SKIP() << "Liberation Sans is not installed";
    int32_t h = 0;
    ASSERT_EQ(load(fx::kLiberationSans, &h), 0);
    Loaded l = read_font(h);
    EXPECT_EQ(l.face, "Liberation Sans");
    EXPECT_EQ(l.f.firstchr, 32);
    // This font covers the whole range from 32 to 255, which is 224 characters.
    EXPECT_EQ(l.f.nchr, 224);
    EXPECT_EQ(l.f.descline, 16384);
    FreeTypeFace ft(fx::kLiberationSans);
    EXPECT_NEAR(l.f.baseline, ft.baseline(), 1);
    for (uint8_t code : {uint8_t('A'), uint8_t('g'), uint8_t('M'), uint8_t(0xE9)})
        EXPECT_NEAR(l.recs[code - 32].incx, ft.record(code).incx, 1) << int(code);
}

// ---- fonts already loaded, and registration ----

TEST_F(FontTest, SameFileFoundInTheDefaultList)
{
    int32_t h = 0;
    ASSERT_EQ(load(kFixture, &h), 0);
    int32_t fna = make(RK_FNA);
    ASSERT_EQ(dsm_fnains(fna, h, 0, kFixture.c_str()), 0);
    // The lookup goes by this list of file names, so the font is entered under its path before the
    // second load.
    set_mmpb()->hfnalst = fna;

    int32_t again = 0;
    // A hit is reported by a code of its own rather than 0, and the handle is that of the font
    // already there.
    EXPECT_EQ(load(kFixture, &again), FNT_INLIST);
    EXPECT_EQ(again, h);
    // The file name decides, in any folder and any case.
    int32_t other = 0;
    EXPECT_EQ(load("/elsewhere/FIXTURE.TTF", &other), FNT_INLIST);
    EXPECT_EQ(other, h);

    // Without the lookup a second object is made; the file is then registered twice.
    int32_t second = 0;
    ASSERT_EQ(load(kFixture, &second, FNT_LOAD_NOLOOKUP), 0);
    EXPECT_NE(second, h);
    EXPECT_EQ(dsm_odelete(second), 0);
    // Deleting the second object takes back one of the two registrations. The first object still
    // holds the other, so the face must remain available.
    EXPECT_EQ(fx::face_for(kFixtureFace), kFixtureFace);
}

TEST_F(FontTest, DeletingTheFontUnregistersItsFile)
{
    // face_for tells which face the platform picks for a name, and an unknown name gets some other
    // face. This must hold before the load, or the checks below would prove nothing.
    ASSERT_NE(fx::face_for(kFixtureFace), kFixtureFace);
    int32_t h = 0;
    ASSERT_EQ(load(kFixture, &h), 0);
    EXPECT_EQ(fx::face_for(kFixtureFace), kFixtureFace);
    EXPECT_EQ(dsm_odelete(h), 0);
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
}

// The alert hook is a lambda without captures, so what it collects has to go into a global.
std::vector<vxk_seam::AlertView> g_alerts;

TEST_F(FontTest, RefusedFiles)
{
    vxtest::TempDir dir;
    const std::string font = vxtest::read_file(kFixture);
    vxtest::write_file(dir / "outline.vfn", font);
    std::string past_name = font;
    size_t e = fx::table_entry(font, "name");
    // In a table directory entry the offset stands at byte 8. Set to the size of the file, it
    // places the name table just past the last byte, so no face name can be read.
    past_name.replace(e + 8, 4, fx::be32(uint32_t(font.size())));
    vxtest::write_file(dir / "past_name.ttf", past_name);
    // Four bytes in front mean that the file no longer starts like a font, and every table offset
    // is wrong by 4.
    vxtest::write_file(dir / "packed.ttf", "SZDD" + font);

    const struct {
        const char* file;
        int32_t result;
        int16_t alert;  // 0: none
    } cases[] = {
        {"missing.ttf", FIM_ENOFILE, 0},
        {"outline.vfn", FNT_ENOLOADER, 203},  // the font loader is not there
        {"past_name.ttf", FNT_ENOTREG, 0},
        {"packed.ttf", FNT_ENOTREG, 0},
    };
    vxk_seam::set_alert_hook([](const vxk_seam::AlertView& a) -> int16_t {
        g_alerts.push_back(a);
        return 1;
    });
    const uint32_t flags = set_mmpb()->flags;
    // Warnings and messages are both switched on, so that a missing alert means none was raised
    // and not that it was suppressed. The old flags come back after the loop.
    set_mmpb()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
    for (const auto& c : cases) {
        g_alerts.clear();
        const std::string path = (dir / c.file).string();
        // The -1 must survive: a load that fails leaves the caller's handle as it was. The path
        // has to come back unchanged too.
        int32_t h = -1;
        std::string after;
        EXPECT_EQ(load(path, &h, 0, &after), c.result) << c.file;
        EXPECT_EQ(h, -1) << c.file;
        EXPECT_EQ(after, path) << c.file;
        EXPECT_FALSE(vxk_seam::info_box().open) << c.file;
        // This check stops the test on a wrong count, because the next lines read the first alert.
        ASSERT_EQ(g_alerts.size(), c.alert ? 1u : 0u) << c.file;
        if (c.alert) {
            EXPECT_EQ(g_alerts[0].n, c.alert);
            EXPECT_EQ(g_alerts[0].text, "The 'TYPELOADER.VXM' module is not loaded and is needed for this operation.");
        }
    }
    vxk_seam::set_alert_hook(nullptr);
    set_mmpb()->flags = flags;
    // A file that was refused must not stay registered with the platform either.
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
}

// Cut anywhere, or with its tables garbled, a font file is refused or loaded, never read past its
// end; whatever was loaded unregisters with its object.
TEST_F(FontTest, DamagedFilesNeverCrash)
{
    vxtest::TempDir dir;
    const std::string font = vxtest::read_file(kFixture);
    const size_t e = fx::table_entry(font, "name");
    // A cut before the end of the name table loses part of the names, so the load has to fail.
    // Past that point the outcome is open, and only the clean-up of a loaded font is checked.
    const size_t name_end = fx::rd_be32(font, e + 8) + fx::rd_be32(font, e + 12);
    // Steps are short over the first 64 bytes, where the header and the start of the table
    // directory are, and 61 bytes after that, to keep the number of files down.
    for (size_t len = 0; len < font.size(); len += len < 64 ? 5 : 61) {
        const std::string path = (dir / ("cut" + std::to_string(len) + ".ttf")).string();
        vxtest::write_file(path, font.substr(0, len));
        int32_t h = 0;
        int32_t r = load(path, &h);
        if (len < name_end) {
            EXPECT_LT(r, 0) << len;
        }
        if (r == 0) {
            EXPECT_EQ(dsm_odelete(h), 0);
        }
    }
    for (const char* tag : {"glyf", "loca", "cmap", "hmtx", "kern", "OS/2"}) {
        std::string bad = font;
        size_t t = fx::table_entry(font, tag);
        size_t off = fx::rd_be32(font, t + 8), len = fx::rd_be32(font, t + 12);
        // The pattern is fixed, so a failure can be repeated: the first bytes are 0xA5 and 0x80.
        // The name table is not among those garbled, so the face name can still be found.
        for (size_t i = 0; i < len; ++i)
            bad[off + i] = char(0xA5 ^ (i * 37));
        // The slash in "OS/2" would be taken for a folder in the path, so that tag gets another
        // spelling.
        const std::string path = (dir / (std::string("bad_") + (tag[0] == 'O' ? "os2" : tag) + ".ttf")).string();
        vxtest::write_file(path, bad);
        int32_t h = 0;
        if (load(path, &h) == 0) {
            EXPECT_EQ(dsm_odelete(h), 0) << tag;
        }
    }
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
}

// ---- glyph outlines ----

TEST_F(FontTest, GlyphOutlinesAsPathWords)
{
    int32_t h = 0;
    ASSERT_EQ(load(kFixture, &h), 0);
    const FNT f = read_rec<FNT>(h);
    // The 7 must be replaced by 0 when there is no outline, as for the space.
    int32_t path = 7;
    EXPECT_EQ(fnt_glyph(h, ' ', &path), FNT_ENOOUTLINE);
    EXPECT_EQ(path, 0);

    // The same outline the platform gives, converted with the base line of the font.
    HDC dc = CreateCompatibleDC(nullptr);
    // A positive height asks for the cell height, not the em. The platform's outline therefore
    // comes in the same 16384 units as the font record, and its base line can be used as it is.
    HFONT hf = CreateFontA(16384, 0, 0, 0, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFixtureFace);
    HGDIOBJ old = SelectObject(dc, hf);
    int outlines = 0;
    for (int code = 33; code <= 0xD6; ++code) {
        GLYPHMETRICS gm;
        // Called without a buffer, the function returns the number of bytes needed; the second
        // call fills a buffer of that size. The conversion works the same way, with the size asked
        // for first.
        DWORD n = GetGlyphOutlineA(dc, UINT(code), GGO_NATIVE, &gm, 0, nullptr, &fx::kIdentity);
        std::vector<uint8_t> native(n);
        GetGlyphOutlineA(dc, UINT(code), GGO_NATIVE, &gm, n, native.data(), &fx::kIdentity);
        std::vector<uint8_t> want(Get_cvnsize(native.data(), n));
        cnv_ttfvvg(f.baseline, native.data(), n, want.data());

        ASSERT_EQ(fnt_glyph(h, int16_t(code), &path), 0) << code;
        std::string got = vxt::bytes_of(path);
        EXPECT_EQ(got, std::string(want.begin(), want.end())) << code;
        int16_t first, last;
        std::memcpy(&first, got.data(), 2);
        // The last word is read from two bytes before the end, so this also checks that nothing
        // follows the closing 15.
        std::memcpy(&last, got.data() + got.size() - 2, 2);
        EXPECT_EQ(first, 0) << code;
        EXPECT_EQ(last, 15) << code;
        // Each call hands over a new block, which the caller has to release.
        EXPECT_EQ(emm_rel(path), 0);
        ++outlines;
    }
    // The loop runs from 33 to 214, that is 182 characters, and every one of them must have an
    // outline.
    EXPECT_EQ(outlines, 0xD6 - 32);
    // The old font goes back into the device context first, because a font that is still selected
    // must not be deleted.
    SelectObject(dc, old);
    DeleteObject(hf);
    DeleteDC(dc);

    // A move to the top left of the M, whose top is the cap height below the top of the cell.
    ASSERT_EQ(fnt_glyph(h, 'M', &path), 0);
    std::string m = vxt::bytes_of(path);
    int16_t y;
    // Byte 4 is the third word: the command comes first, then x, then y.
    std::memcpy(&y, m.data() + 4, 2);
    EXPECT_TRUE(y == f.ascline || y == f.baseline) << y;
}

// ---- names, offsets, duplicates ----

TEST_F(FontTest, FaceNameCutToTheBuffer)
{
    int32_t h = 0;
    ASSERT_EQ(load(kFixture, &h), 0);
    char name[5];
    // Five bytes hold four letters and the closing zero. Cutting the name short is not an error,
    // so the result is still 0.
    EXPECT_EQ(font_name(h, name, sizeof name), 0);
    EXPECT_STREQ(name, "Velm");
    EXPECT_EQ(font_name(make(RK_TXT), name, sizeof name), DSM_EKIND);
}

TEST_F(FontTest, GlyphDataOffsets)
{
    struct {
        FNT f;
        uint32_t table[3];
    } font{};
    // The offset counts from the start of the font record, so the table may stand right behind it
    // as it does here. Entry 2 is then read from two 32-bit words further on.
    font.f.toff = offsetof(decltype(font), table);
    font.table[0] = 40;
    font.table[2] = 0x12345678;
    uint32_t off = 1;
    EXPECT_EQ(fnt_doff(&font.f, 2, &off), 0);
    EXPECT_EQ(off, 0x12345678u);
    // Without a table the call succeeds and sets the offset to 0, replacing the value left by the
    // call before.
    font.f.toff = 0;
    EXPECT_EQ(fnt_doff(&font.f, 1, &off), 0);
    EXPECT_EQ(off, 0u);
}

TEST_F(FontTest, DuplicateFontsLeaveTheList)
{
    int32_t a = make(RK_FNT), b = make(RK_FNT);
    int32_t list = make(RK_GSL, RK_FNT), fna = make(RK_FNA);
    for (int32_t f : {a, b, a, b, a})
        ASSERT_GE(dsm_link(f, list), 0);
    // The file names go in with the same repeats as the fonts, so both lists have five entries
    // that match one to one.
    ASSERT_EQ(dsm_fnains(fna, a, 0, "A.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, b, 0, "B.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, a, 0, "A.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, b, 0, "B.TTF"), 0);
    ASSERT_EQ(dsm_fnains(fna, a, 0, "A.TTF"), 0);
    set_mmpb()->hfntlst = list;
    set_mmpb()->hfnalst = fna;
    int32_t hul = 0, httab = 0;
    ASSERT_EQ(fnt_rmmul(0, &hul, &httab), 0);
    // The first entry of each font stays and the order is kept. The list of names has to shrink
    // along with it, from five to two.
    EXPECT_EQ(vxt::elements(list), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(read_rec<FNA>(fna).nfiles, 2u);
    // A second run finds nothing more to remove and must leave the list as it is.
    EXPECT_EQ(fnt_rmmul(0, &hul, &httab), 0);
    EXPECT_EQ(vxt::elements(list).size(), 2u);
}

}  // namespace
