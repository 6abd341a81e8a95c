// TrueType registration: the full name from the 'name' table (language choice, damaged tables),
// registering and unregistering files, converted files deleted with their registration and at
// shut-down.

#include <filesystem>

#include "fontfix.h"
#include "vxwin/system.h"

namespace {

using fx::be16;
using fx::be32;
using fx::kFixture;
using fx::kFixtureFace;
namespace fs = std::filesystem;

// The encoding is not a field: name_table derives it from the platform, 1 for platform 3 and 0
// otherwise.
struct NameRec {
    uint16_t platform, language, id;
    std::string text;  // code page 1252 characters, written as UTF-16 or as bytes
};

// A 'name' table of the records, strings UTF-16 big-endian for platform 3.
std::string name_table(const std::vector<NameRec>& recs)
{
    // The header is 6 bytes and each record 12, so with two records the strings start at 6 + 24 =
    // 30.
    std::string head = be16(0) + be16(uint32_t(recs.size())) + be16(uint32_t(6 + 12 * recs.size()));
    std::string strings;
    for (const NameRec& r : recs) {
        std::string s;
        // The cast to uint8_t keeps characters from 0x80 up from being sign-extended into a wrong
        // UTF-16 unit.
        for (char c : r.text)
            s += r.platform == 3 ? be16(uint8_t(c)) : std::string(1, c);
        // The length is in bytes, so "Plain" counts 10 for platform 3. The offset is measured from
        // the start of the strings, which is why it is taken before this string is appended.
        head += be16(r.platform) + be16(r.platform == 3 ? 1 : 0) + be16(r.language) + be16(r.id) +
                be16(uint32_t(s.size())) + be16(uint32_t(strings.size()));
        strings += s;
    }
    return head + strings;
}

// The fixture with its 'name' table replaced by one appended at the end.
std::string with_names(const std::string& table)
{
    std::string font = vxtest::read_file(kFixture);
    size_t e = fx::table_entry(font, "name");
    // A directory entry is tag, checksum, offset and length, 4 bytes each, so the 8 bytes at e + 8
    // are offset and length. The new table starts at the old end of the file, which leaves the
    // offsets of the other tables valid.
    font.replace(e + 8, 8, be32(uint32_t(font.size())) + be32(uint32_t(table.size())));
    return font + table;
}

// Tests build font files in a temporary directory with write() and pass their paths to the ttf
// functions. Working on copies matters because unregistering a converted file deletes it.
class TtfTest : public fx::FontTest {
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        vxtest::write_file(dir / name, bytes);
        return (dir / name).string();
    }
    std::string name_of(const std::string& path)
    {
        char name[TTF_NAMELEN] = "unchanged";
        return ttf_getname(path.c_str(), name) ? std::string(name) : std::string("<none: ") + name + ">";
    }

    vxtest::TempDir dir;
};

TEST_F(TtfTest, FullNameByLanguage)
{
    const uint16_t sys = GetSystemDefaultLangID();
    // Has to differ from the system's language, or the record would win as the system's own.
    const uint16_t other = sys == 0x0436 ? 0x0438 : 0x0436;
    // The expected order is the system's language, then US English (1033), then any other. The
    // preferred record stands last in its table, so taking the first one found would fail. On a US
    // English system the two 1033 records tie and the earlier one, "Plain", wins.
    const struct {
        const char* what;
        std::vector<NameRec> recs;
        const char* want;
    } cases[] = {
        {"fixture", {}, kFixtureFace},
        {"only another language", {{3, other, 4, "Elders"}}, "Elders"},
        {"US English before another", {{3, other, 4, "Elders"}, {3, 1033, 4, "Plain"}}, sys == other ? "Elders" : "Plain"},
        {"the system's language first", {{3, 1033, 4, "Plain"}, {3, sys, 4, "Own"}}, sys == 1033 ? "Plain" : "Own"},
        {"family and Macintosh names skipped", {{1, 0, 4, "Mac"}, {3, 1033, 1, "Family"}, {3, other, 4, "Full"}}, "Full"},
        {"a long name cut to 259", {{3, 1033, 4, std::string(300, 'n')}}, nullptr},
    };
    for (const auto& c : cases) {
        // An empty record list stands for the fixture as it is, with its own name table.
        const std::string path = c.recs.empty() ? kFixture : write("names.ttf", with_names(name_table(c.recs)));
        if (c.want)
            EXPECT_EQ(name_of(path), c.want) << c.what;
        else
            EXPECT_EQ(name_of(path), std::string(259, 'n')) << c.what;
    }
}

TEST_F(TtfTest, DamagedFilesHaveNoName)
{
    const std::string font = vxtest::read_file(kFixture);
    const size_t e = fx::table_entry(font, "name");
    const uint32_t off = fx::rd_be32(font, e + 8), len = fx::rd_be32(font, e + 12);
    // Works on a copy and replaces as many bytes as it inserts, so offsets taken from the intact
    // font stay right for every case.
    auto patched = [&](size_t at, const std::string& bytes) { return std::string(font).replace(at, bytes.size(), bytes); };
    // Each case breaks one step on the way to the name: the offset table, the directory, the
    // table's place and length, then its records and strings. In the case with the table count of
    // 0xFFFF the tag is renamed too, so that the search runs on past the real entries instead of
    // stopping at the name table.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the offset table", font.substr(0, 8)},
        {"cut in the directory", font.substr(0, 12 + 16 * 3)},
        {"cut in the name table", font.substr(0, off + len - 1)},
        {"packed", "SZDD" + font},
        {"no name table", patched(e, "xame")},
        {"table count beyond the file", std::string(patched(e, "xame")).replace(4, 2, be16(0xFFFF))},
        {"table beyond the file", patched(e + 8, be32(uint32_t(font.size())))},
        {"table longer than the file", patched(e + 12, be32(0x7FFFFFFF))},
        {"record count beyond the table", patched(off + 2, be16(0x4000))},
        {"string beyond the table", patched(off + 6 + 12 * 2 + 10, be16(0xFFF0))},
        {"strings start beyond the table", patched(off + 4, be16(0xFFFF))},
        {"no platform 3 full name", with_names(name_table({{1, 0, 4, "Mac"}, {3, 1033, 1, "Family"}}))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name_of(write("bad.ttf", c.bytes)), "<none: unchanged>") << c.what;
    EXPECT_EQ(name_of((dir / "missing.ttf").string()), "<none: unchanged>");
}

TEST_F(TtfTest, RegistrationFollowsTheList)
{
    char name[TTF_NAMELEN];
    // The last argument tells whether the file is a converted one, which is to be deleted when it
    // is unregistered.
    ASSERT_NE(ttf_afont(kFixture.c_str(), name, 0), 0);
    EXPECT_STREQ(name, kFixtureFace);
    EXPECT_EQ(fx::face_for(kFixtureFace), kFixtureFace);

    EXPECT_EQ(ttf_rfont("/no/such/font.ttf"), 0);
    // Names are compared exactly.
    std::string upper = kFixture;
    for (char& c : upper)
        c = char(toupper(c));
    // Returns 0 just as a successful removal of an unconverted file does, so only the face lookup
    // that follows shows that the font is still registered.
    EXPECT_EQ(ttf_rfont(upper.c_str()), 0);
    EXPECT_EQ(fx::face_for(kFixtureFace), kFixtureFace);

    EXPECT_EQ(ttf_rfont(kFixture.c_str()), 0);  // registered, not converted
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
    EXPECT_TRUE(fs::exists(kFixture));
    EXPECT_EQ(ttf_rfont(kFixture.c_str()), 0);

    // A file without a full name is not registered.
    const std::string nameless = write("nameless.ttf", with_names(name_table({{3, 1033, 1, "Family"}})));
    EXPECT_EQ(ttf_afont(nameless.c_str(), name, 0), 0);
    EXPECT_EQ(ttf_rfont(nameless.c_str()), 0);
}

TEST_F(TtfTest, ConvertedFileDeletedWithItsRegistration)
{
    const std::string conv = write("CONVERTED.TTF", vxtest::read_file(kFixture));
    char name[TTF_NAMELEN];
    ASSERT_NE(ttf_afont(conv.c_str(), name, 1), 0);
    EXPECT_EQ(fx::face_for(kFixtureFace), kFixtureFace);
    // The result 1 reports a converted file; unconverted ones give 0 even when they were
    // registered.
    EXPECT_EQ(ttf_rfont(conv.c_str()), 1);
    EXPECT_FALSE(fs::exists(conv));
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
}

TEST_F(TtfTest, ShutDownRemovesEverything)
{
    const std::string conv = write("CONV.TTF", vxtest::read_file(kFixture));
    const std::string plain = write("plain.ttf", vxtest::read_file(kFixture));
    char name[TTF_NAMELEN];
    ASSERT_NE(ttf_afont(plain.c_str(), name, 0), 0);
    ASSERT_NE(ttf_afont(conv.c_str(), name, 1), 0);
    // Registers the plain file a second time, so shutting down has to clear a repeated
    // registration as well.
    ASSERT_NE(ttf_afont(plain.c_str(), name, 0), 0);
    // The system no longer knows the converted file: it is deleted all the same.
    ASSERT_TRUE(RemoveFontResourceA(conv.c_str()));

    EXPECT_EQ(ttf_close(), 1);
    EXPECT_FALSE(fs::exists(conv));
    EXPECT_TRUE(fs::exists(plain));
    // Both files carry the same face, so it disappears only when neither is registered any longer.
    EXPECT_NE(fx::face_for(kFixtureFace), kFixtureFace);
    EXPECT_EQ(ttf_rfont(plain.c_str()), 0);
}

}  // namespace
