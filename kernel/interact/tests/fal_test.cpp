// The lowest file level on a temporary folder: open modes and sharing, attributes and truncation
// on create, reading, writing and seeking, failures with the system's last error, directory
// searches, directories and the current drive and path.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "vxk/fal.h"
#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"

namespace {

// Each test works in a temporary folder of its own, because the framework builds a new fixture for
// every test. Paths go to the calls as strings made by at(), and the results are checked through
// return values, the last error and the files themselves.
class FileLevel : public ::testing::Test {
protected:
    // Returns a temporary: at(x).c_str() is valid only until the end of the full expression, so a
    // path needed later must be kept in a string.
    std::string at(const std::string& name) const { return (dir / name).string(); }

    void make_file(const std::string& name, const std::string& bytes) { vxtest::write_file(dir / name, bytes); }

    vxtest::TempDir dir;
};

TEST_F(FileLevel, OpenModes)
{
    // The rows share this file. Each writes one "h", either after the five bytes it has read or,
    // when reading is refused, over the first "h", so the next row still finds five bytes to read.
    make_file("a", "hello");
    const struct {
        int16_t mode;
        bool reads, writes, shares_read;
    } cases[] = {
        {0, true, false, true},
        {1, false, true, false},
        {2, true, true, false},
        {static_cast<int16_t>(0x8002), true, true, false},  // bit 15 is the caller's
        {7, true, true, false},                             // 3 and more count as 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const int fh = Fopen(at("a").c_str(), c.mode);
        ASSERT_NE(fh, -1);
        char buf[5];
        EXPECT_EQ(Fread(fh, 5, buf) == 5, c.reads);
        EXPECT_EQ(Fwrite(fh, 1, "h") == 1, c.writes);
        // A second opening for reading, while the first handle is still open, succeeds only beside
        // mode 0.
        const int other = Fopen(at("a").c_str(), 0);
        EXPECT_EQ(other != -1, c.shares_read);
        if (other != -1) {
            Fclose(other);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
        EXPECT_EQ(Fclose(fh), 0);
    }
}

TEST_F(FileLevel, CreateTruncatesAndTakesThreeAttributes)
{
    make_file("old", "0123456789");
    int fh = Fcreate(at("old").c_str(), 0);
    ASSERT_NE(fh, -1);
    // Seeking 0 bytes from the end returns the length, so 0 shows that the old ten bytes are gone.
    EXPECT_EQ(Fseek(0, fh, 2), 0);  // empty now
    EXPECT_EQ(Fwrite(fh, 3, "abc"), 3);
    EXPECT_EQ(Fseek(0, fh, 0), 0);
    // The zeros end the string after the three bytes read, which the string comparison needs.
    char buf[8] = {};
    EXPECT_EQ(Fread(fh, 8, buf), 3);  // and readable through the same handle
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(Fclose(fh), 0);

    // 0x21 joins read-only (0x01) and archive (0x20). The system bit 0x04 is accepted but does not
    // reach the file.
    const struct {
        const char* name;
        int16_t attrib;
        bool read_only;
    } cases[] = {{"system", 0x04, false}, {"ro", 0x21, true}, {"plain", 0, false}};
    for (const auto& c : cases) {
        fh = Fcreate(at(c.name).c_str(), c.attrib);
        ASSERT_NE(fh, -1) << c.name;
        Fclose(fh);
        const DWORD a = GetFileAttributesA(at(c.name).c_str());
        EXPECT_EQ((a & FILE_ATTRIBUTE_READONLY) != 0, c.read_only) << c.name;
        EXPECT_FALSE(a & FILE_ATTRIBUTE_SYSTEM) << c.name;
    }
}

TEST_F(FileLevel, ReadWriteSeek)
{
    make_file("f", "0123456789");
    const int fh = Fopen(at("f").c_str(), 2);
    ASSERT_NE(fh, -1);
    char buf[16] = {};
    // The arguments are offset, handle and origin: 0 the start, 1 the current position, 2 the end.
    // From 4, reading two bytes leads to 6, and one further is 7; three back from the end at 10 is
    // 7 again.
    EXPECT_EQ(Fseek(4, fh, 0), 4);
    EXPECT_EQ(Fread(fh, 2, buf), 2);
    EXPECT_EQ(std::string(buf, 2), "45");
    EXPECT_EQ(Fseek(1, fh, 1), 7);
    EXPECT_EQ(Fseek(-3, fh, 2), 7);
    EXPECT_EQ(Fread(fh, 16, buf), 3);  // fewer at the end
    EXPECT_EQ(Fread(fh, 16, buf), 0);  // none at the end, not -1
    EXPECT_EQ(Fwrite(fh, 2, "ab"), 2);
    EXPECT_EQ(Fseek(0, fh, 2), 12);
    // A target before the start of the file fails.
    EXPECT_EQ(Fseek(-1, fh, 0), -1);
    EXPECT_EQ(Fclose(fh), 0);
    EXPECT_EQ(vxtest::read_file(dir / "f"), "0123456789ab");
}

TEST_F(FileLevel, FailuresKeepTheSystemsLastError)
{
    // Named strings, because the lambdas below hold references to them and run only later, in the
    // loop.
    const std::string missing = at("missing"), nodir = at("nodir/x"), deep = at("no/sub"), fresh = at("new");
    const struct {
        const char* what;
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"open a missing file", [&] { return Fopen(missing.c_str(), 0); }, ERROR_FILE_NOT_FOUND},
        {"open in a missing folder", [&] { return Fopen(nodir.c_str(), 2); }, ERROR_PATH_NOT_FOUND},
        {"delete a missing file", [&] { return Fdelete(missing.c_str()); }, ERROR_FILE_NOT_FOUND},
        {"folder without its parent", [&] { return Dcreate(deep.c_str()); }, ERROR_PATH_NOT_FOUND},
        {"rename a missing file", [&] { return Frename(0, missing.c_str(), fresh.c_str()); }, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // Clears what an earlier row left, so the code checked below must come from this call.
        SetLastError(0);
        EXPECT_EQ(c.call(), -1) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(FileLevel, FoldersRenameAndDelete)
{
    ASSERT_EQ(Dcreate(at("sub").c_str()), 0);
    EXPECT_EQ(Dcreate(at("sub").c_str()), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    make_file("a", "x");
    EXPECT_EQ(Frename(0, at("a").c_str(), at("sub/b").c_str()), 0);
    EXPECT_EQ(vxtest::read_file(dir / "sub" / "b"), "x");
    // Renaming a folder takes its contents along, so b is found under the new name afterwards.
    EXPECT_EQ(Frename(0, at("sub").c_str(), at("moved").c_str()), 0);
    EXPECT_EQ(Fdelete(at("moved/b").c_str()), 0);
    EXPECT_EQ(GetFileAttributesA(at("moved/b").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileLevel, SearchListsEverythingAndFlushesOnce)
{
    ASSERT_EQ(Dcreate(at("sub").c_str()), 0);
    make_file("sub/one.txt", "12345");
    ASSERT_EQ(Dcreate(at("sub/inner").c_str()), 0);
    make_file("sub/.hidden", "");

    DIRENT de;
    // The pattern makes fields the search does not fill recognisable, such as the reserved part of
    // the time.
    std::memset(&de, 0x55, sizeof de);
    // "*.*" also matches names without a dot, such as inner; 0x10 is the directory attribute.
    ASSERT_EQ(find_first(at("sub/*.*").c_str(), 0x10, &de), 0);
    std::set<std::string> names;
    int16_t inner_attrib = 0;
    uint32_t one_size = 0;
    // find_first has already delivered an entry, so the body runs before find_next is asked.
    do {
        names.insert(de.fname);
        if (std::string(de.fname) == "inner")
            inner_attrib = de.attrib;
        if (std::string(de.fname) == "one.txt") {
            one_size = de.size;
            EXPECT_GE(de.mdate.year, 2000);
            EXPECT_EQ(de.mtime.resvd, 0x55);  // not written
        }
    } while (find_next(&de) == 0);
    // Tells the normal end of the listing from a search that broke off; it is read before another
    // call can replace the code.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(names, (std::set<std::string>{".", "..", ".hidden", "inner", "one.txt"}));
    EXPECT_TRUE(inner_attrib & 0x10);
    EXPECT_EQ(one_size, 5u);
    // Running to the end does not close the search: this flush still finds it open, and the second
    // one fails.
    EXPECT_EQ(find_flush(&de), 0);
    EXPECT_EQ(find_flush(&de), -1);  // nothing left to close

    // A search that finds nothing leaves nothing open.
    EXPECT_EQ(find_first(at("sub/*.none").c_str(), 0, &de), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(find_flush(&de), -1);
}

TEST_F(FileLevel, CurrentDriveAndPath)
{
    // The current directory belongs to the whole process, so the old one is kept and put back at
    // the end for the tests that follow.
    char old[1024];
    ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
    char s[257];

    ASSERT_TRUE(SetCurrentDirectoryA("Z:\\"));
    // Drives count from A as 0, which makes Z 25.
    EXPECT_EQ(Dgetdrv(), 25);
    EXPECT_STREQ(Dgetpath(s, 0), "\\");

    ASSERT_TRUE(SetCurrentDirectoryA(dir.str().c_str()));
    char full[1024];
    ASSERT_GT(GetCurrentDirectoryA(sizeof full, full), 0u);
    ASSERT_EQ(full[1], ':');
    // s holds 256 characters and the closing zero, so a longer path is not compared. full + 2
    // skips the drive letter and colon, as Dgetpath returns the path without them.
    if (std::strlen(full) <= 256) {
        EXPECT_STREQ(Dgetpath(s, 0), full + 2);
    }

    SetCurrentDirectoryA(old);
}

}  // namespace
