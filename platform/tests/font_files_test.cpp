// Font files: kerning pairs from 'kern' and from GPOS, damaged tables, and fonts registered for
// the process with AddFontResource.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "font_testing.h"

using namespace fonttest;

namespace {

std::vector<KERNINGPAIR> pairs_of(HDC dc) {
    DWORD n = GetKerningPairsA(dc, 0, nullptr);
    std::vector<KERNINGPAIR> v(n);
    EXPECT_EQ(GetKerningPairsA(dc, n, v.data()), n);
    return v;
}

int amount(const std::vector<KERNINGPAIR>& v, char a, char b) {
    for (const KERNINGPAIR& p : v)
        if (p.wFirst == static_cast<BYTE>(a) && p.wSecond == static_cast<BYTE>(b)) return p.iKernAmount;
    return 0;
}

// Liberation Sans with its 'kern' table hidden, so that only GPOS pair adjustments remain; the
// copy shadows the installed family while it is registered.
class GposOnlyFont {
public:
    explicit GposOnlyFont(const vxtest::TempDir& dir, const std::string& name = "gpos.ttf") : path_((dir / name).string()) {
        bytes = vxtest::read_file(kLiberation / "LiberationSans-Regular.ttf");
        rename_table(bytes, "kern", "xern");
    }
    void write() const { vxtest::write_file(path_, bytes); }
    const char* path() const { return path_.c_str(); }
    std::string bytes;

private:
    std::string path_;
};

TEST(KerningTest, LiberationPairsFromTheKernTable) {
    Canvas cv(4, 4);
    UseFont f(cv.dc, "Arial", 16384);
    std::vector<KERNINGPAIR> v = pairs_of(cv.dc);
    ASSERT_FALSE(v.empty());
    EXPECT_LT(amount(v, 'A', 'V'), 0);
    EXPECT_LT(amount(v, 'T', 'o'), 0);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const KERNINGPAIR& a, const KERNINGPAIR& b) {
        return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
    }));
    // A short buffer takes what fits.
    KERNINGPAIR two[2];
    EXPECT_EQ(GetKerningPairsA(cv.dc, 2, two), 2u);
    EXPECT_EQ(two[0].wFirst, v[0].wFirst);

    // Amounts are in the units of the font's size.
    UseFont half(cv.dc, "Arial", 8192);
    EXPECT_NEAR(amount(pairs_of(cv.dc), 'A', 'V') * 2, amount(v, 'A', 'V'), 1);
}

TEST(KerningTest, GposPairsStandInForAMissingKernTable) {
    vxtest::TempDir dir;
    GposOnlyFont font(dir);
    font.write();
    Canvas cv(4, 4);
    std::vector<KERNINGPAIR> from_kern;
    {
        UseFont f(cv.dc, "Liberation Sans", 16384);
        from_kern = pairs_of(cv.dc);
    }
    ASSERT_EQ(AddFontResourceA(font.path()), 1);
    {
        UseFont f(cv.dc, "Liberation Sans", 16384);
        std::vector<KERNINGPAIR> v = pairs_of(cv.dc);
        EXPECT_LT(amount(v, 'A', 'V'), 0);
        // Liberation carries the same design in both tables.
        ASSERT_EQ(v.size(), from_kern.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].wFirst, from_kern[i].wFirst);
            EXPECT_EQ(v[i].wSecond, from_kern[i].wSecond);
            EXPECT_EQ(v[i].iKernAmount, from_kern[i].iKernAmount);
        }
    }
    EXPECT_TRUE(RemoveFontResourceA(font.path()));

    // Without either table the registered copy has no pairs: it really is the copy that is read.
    GposOnlyFont bare(dir, "bare.ttf");
    rename_table(bare.bytes, "GPOS", "XPOS");
    bare.write();
    ASSERT_EQ(AddFontResourceA(bare.path()), 1);
    {
        UseFont f(cv.dc, "Liberation Sans", 16384);
        EXPECT_EQ(GetKerningPairsA(cv.dc, 0, nullptr), 0u);
    }
    EXPECT_TRUE(RemoveFontResourceA(bare.path()));
}

// Damaged kerning tables give fewer pairs, never a read outside the table (run under the
// sanitizers) or a hang.
TEST(KerningTest, DamagedTablesAreReadSafely) {
    vxtest::TempDir dir;
    GposOnlyFont clean(dir);
    auto [gpos, gpos_len] = find_table(clean.bytes, "GPOS");
    auto [kern, kern_len] = find_table(clean.bytes, "xern");
    ASSERT_GT(gpos_len, 64u);
    ASSERT_GT(kern_len, 32u);

    struct Damage {
        const char* what;
        size_t at;          // offset in the file
        std::string bytes;  // written there
        bool keep_kern;     // leave the 'kern' table visible
    };
    std::vector<Damage> cases = {
        {"GPOS lookup list offset past the end", gpos + 8, "\xFF\xF0", false},
        {"GPOS feature count huge", be16(clean.bytes, gpos + 6) + gpos, "\xFF\xFF", false},
        {"kern subtable pair count huge", kern + 4 + 6, "\xFF\xFF", true},
        {"kern table count huge", kern + 2, "\xFF\xFF", true},
        {"kern Apple header with huge subtable", kern, std::string("\x00\x01\x00\x00\x7F\xFF\xFF\xFF", 8), true},
    };
    // Every 2-byte word of the lookup list's start, set to all ones.
    size_t lookups = gpos + be16(clean.bytes, gpos + 8);
    for (size_t i = 0; i < 48; i += 2) cases.push_back({"GPOS lookup word", lookups + i, "\xFF\xFF", false});

    Canvas cv(4, 4);
    int n = 0;
    for (const Damage& d : cases) {
        SCOPED_TRACE(std::string(d.what) + " at " + std::to_string(d.at));
        GposOnlyFont font(dir, "damaged" + std::to_string(n++) + ".ttf");
        if (d.keep_kern) rename_table(font.bytes, "xern", "kern");
        font.bytes.replace(d.at, d.bytes.size(), d.bytes);
        font.write();
        ASSERT_EQ(AddFontResourceA(font.path()), 1);
        {
            UseFont f(cv.dc, "Liberation Sans", 2048);
            DWORD count = GetKerningPairsA(cv.dc, 0, nullptr);
            EXPECT_LE(count, 224u * 224u);
        }
        EXPECT_TRUE(RemoveFontResourceA(font.path()));
    }
}

// A DejaVu Sans face renamed to a family that fontconfig does not know.
std::string renamed_dejavu(const std::string& family_from, const std::string& family_to,
                           const char* file = "DejaVuSans.ttf") {
    std::string d = vxtest::read_file(kDejaVu / file);
    auto [name, len] = find_table(d, "name");
    std::string from16, to16;
    for (char c : family_from) from16 += std::string(1, '\0') + c;
    for (char c : family_to) to16 += std::string(1, '\0') + c;
    for (const auto& [from, to] : {std::pair{from16, to16}, std::pair{family_from, family_to}})
        for (size_t at = d.find(from, name); at != std::string::npos && at < name + len; at = d.find(from, at + 1))
            d.replace(at, to.size(), to);
    return d;
}

TEST(FontResourceTest, RegisteredFileIsFoundByItsNamesUntilRemoved) {
    vxtest::TempDir dir;
    std::string file = (dir / "VXTEST.TTF").string();
    vxtest::write_file(file, renamed_dejavu("DejaVu", "Vxtest"));
    Canvas cv(4, 4);
    auto face = [&](const char* name) {
        UseFont f(cv.dc, name, -20);
        return face_of(cv.dc);
    };
    ASSERT_NE(face("Vxtest Sans"), "Vxtest Sans");

    ASSERT_EQ(AddFontResourceA(file.c_str()), 1);
    EXPECT_EQ(face("Vxtest Sans"), "Vxtest Sans");
    EXPECT_EQ(face("VXTEST SANS"), "Vxtest Sans");
    // Registering again counts: one removal leaves it registered.
    EXPECT_EQ(AddFontResourceExA(file.c_str(), FR_PRIVATE, nullptr), 1);
    EXPECT_TRUE(RemoveFontResourceA(file.c_str()));
    EXPECT_EQ(face("Vxtest Sans"), "Vxtest Sans");

    // A font already selected sees the removal too.
    UseFont kept(cv.dc, "Vxtest Sans", -20);
    EXPECT_TRUE(RemoveFontResourceExA(file.c_str(), FR_PRIVATE, nullptr));
    EXPECT_NE(face_of(cv.dc), "Vxtest Sans");
    EXPECT_NE(face("Vxtest Sans"), "Vxtest Sans");
    EXPECT_FALSE(RemoveFontResourceA(file.c_str()));
}

TEST(FontResourceTest, FilesThatAreNoFontsAreRefused) {
    vxtest::TempDir dir;
    std::string junk = (dir / "junk.ttf").string();
    vxtest::write_file(junk, std::string(4096, 'x'));
    EXPECT_EQ(AddFontResourceA(junk.c_str()), 0);
    EXPECT_EQ(AddFontResourceA((dir / "missing.ttf").string().c_str()), 0);
    EXPECT_EQ(AddFontResourceA(dir.str().c_str()), 0);
    // A truncated font file.
    std::string cut = (dir / "cut.ttf").string();
    vxtest::write_file(cut, vxtest::read_file(kDejaVu / "DejaVuSans.ttf").substr(0, 2000));
    EXPECT_EQ(AddFontResourceA(cut.c_str()), 0);
    EXPECT_FALSE(RemoveFontResourceA(junk.c_str()));
}

// The name records of the given ids renumbered to an id no reader looks at.
void hide_names(std::string& font, std::initializer_list<uint16_t> ids) {
    auto [name, len] = find_table(font, "name");
    ASSERT_GE(len, 6u);
    const size_t count = be16(font, name + 2);
    ASSERT_LE(6 + 12 * count, len);
    for (size_t i = 0; i < count; ++i) {
        const size_t id_at = name + 6 + 12 * i + 6;
        for (uint16_t id : ids)
            if (be16(font, id_at) == id) font.replace(id_at, 2, std::string("\x00\xC8", 2));
    }
}

// A face whose name table gives no family is found by its full name, or, without one, by its
// file's name; it is handed out under that name.
TEST(FontResourceTest, FaceWithoutFamilyNameIsFoundByAnotherName) {
    struct Case {
        const char* what;
        std::string bytes;
        std::initializer_list<uint16_t> hidden;  // family, typographic family, full name
        const char* file;
        const char* asked;
    };
    const Case cases[] = {
        {"full name", renamed_dejavu("DejaVu", "Vxnone"), {1, 16}, "NOFAMILY.TTF", "Vxnone Sans"},
        {"file name", vxtest::read_file(kLiberation / "LiberationSans-Regular.ttf"), {1, 4, 16}, "VXNONAME.TTF",
         "VXNONAME"},
    };
    vxtest::TempDir dir;
    Canvas cv(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string font = c.bytes;
        hide_names(font, c.hidden);
        const std::string file = (dir / c.file).string();
        vxtest::write_file(file, font);
        ASSERT_EQ(AddFontResourceA(file.c_str()), 1);
        {
            UseFont f(cv.dc, c.asked, -20);
            EXPECT_EQ(face_of(cv.dc), c.asked);
        }
        EXPECT_TRUE(RemoveFontResourceA(file.c_str()));
    }
}

// Two files give the same family and style, as when two versions of a font package are
// installed side by side; they differ in their revision and, to tell them apart here, in their
// average width. The catalogue must take the face fontconfig itself prefers (the later
// revision), whichever file's path sorts first. Each layout runs in a process of its own, where
// fontconfig reads only a configuration listing the two files.
TEST(FontCatalogTest, AlikeFacesGoToTheOneFontconfigPrefersWhateverTheirPaths) {
    struct Style {
        const char* file;
        int older_width, newer_width;  // xAvgCharWidth of each copy
    };
    const Style styles[] = {{"DejaVuSans.ttf", 1111, 1222}, {"DejaVuSans-Bold.ttf", 1333, 1444}};
    struct Ask {
        const char* face;
        int weight;
        int newer_width;
    };
    const Ask asks[] = {
        {"Vxtest Sans", FW_NORMAL, 1222},      // by family
        {"Vxtest Sans", FW_BOLD, 1444},        // the family's bold
        {"Vxtest Sans Bold", FW_NORMAL, 1444}, // by full name
        {"Arial", FW_NORMAL, 1222},            // a stand-in, through fontconfig's generic family
    };
    for (bool newer_sorts_first : {true, false}) {
        SCOPED_TRACE(newer_sorts_first ? "newer file sorts first" : "newer file sorts last");
        vxtest::in_own_process([&] {
            vxtest::TempDir dir;
            for (const Style& s : styles) {
                for (bool newer : {false, true}) {
                    std::string d = renamed_dejavu("DejaVu", "Vxtest", s.file);
                    auto [head, head_len] = find_table(d, "head");
                    auto [os2, os2_len] = find_table(d, "OS/2");
                    ASSERT_GE(head_len, 8u);
                    ASSERT_GE(os2_len, 4u);
                    d.replace(head + 4, 4, newer ? std::string("\x00\x02\x00\x00", 4) : std::string("\x00\x01\x00\x00", 4));
                    int width = newer ? s.newer_width : s.older_width;
                    d[os2 + 2] = static_cast<char>(width >> 8);
                    d[os2 + 3] = static_cast<char>(width & 0xFF);
                    const char* folder = newer == newer_sorts_first ? "a" : "b";
                    vxtest::write_file(dir / "fonts" / folder / s.file, d);
                }
            }
            vxtest::write_file(dir / "fonts.conf",
                               "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" + (dir / "fonts").string() +
                                   "</dir>\n<cachedir>" + (dir / "cache").string() + "</cachedir>\n</fontconfig>\n");
            vxtest::ScopedEnv conf("FONTCONFIG_FILE", (dir / "fonts.conf").string());

            Canvas cv(4, 4);
            for (const Ask& a : asks) {
                SCOPED_TRACE(std::string(a.face) + (a.weight == FW_BOLD ? " bold" : ""));
                UseFont f(cv.dc, a.face, -2048, a.weight);
                EXPECT_EQ(face_of(cv.dc), a.face == std::string("Vxtest Sans Bold") ? a.face : "Vxtest Sans");
                EXPECT_EQ(metrics_of(cv.dc).tmAveCharWidth, a.newer_width);
            }
        });
    }
}

}  // namespace
