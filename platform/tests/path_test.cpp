/*
 * Checks how paths in a program's form, with drive letters and backslashes, are split, joined and
 * turned into Linux paths and back. Most tests are a table of cases and one loop over it, so a new
 * row is a new case. The drive table is shared by the whole process: a test that points a drive at
 * a folder takes the drive away again at its end. The lookup tests share a fixture that puts drive
 * Q: on a temporary tree, whose names differ in case or encoding from many of those asked for.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "vxtest/support.h"
#include "vxwin/path.h"

namespace {

using vxwin::path_to_native;

// The last separator of either kind ends the dirname, and a doubled one is dropped whole, so a\\b
// gives "a" and "b". A root keeps its separator. A dot in a folder name is no extension: a.b/c has
// none. A bare drive letter already makes a path absolute, even in C:b.txt.
TEST(PathSplit, BothSeparatorsAlike) {
    struct Case {
        const char* path;
        const char* dirname;
        const char* filename;
        const char* extension;
        bool absolute;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt", "txt", true},
        {"C:/a/b.txt", "C:/a", "b.txt", "txt", true},
        {"C:\\a/b.tar.gz", "C:\\a", "b.tar.gz", "gz", true},
        {"C:\\b.txt", "C:\\", "b.txt", "txt", true},
        {"C:b.txt", "C:", "b.txt", "txt", true},
        {"C:", "C:", "", "", true},
        {"/b.txt", "/", "b.txt", "txt", true},
        {"\\b.txt", "\\", "b.txt", "txt", true},
        {"a.b/c", "a.b", "c", "", false},
        {"a\\\\b", "a", "b", "", false},
        {"dir\\", "dir", "", "", false},
        {"b.txt", "", "b.txt", "txt", false},
        {"", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(vxwin::path_dirname(c.path), c.dirname);
        EXPECT_EQ(vxwin::path_filename(c.path), c.filename);
        EXPECT_EQ(vxwin::path_extension(c.path), c.extension);
        EXPECT_EQ(vxwin::path_is_absolute(c.path), c.absolute);
    }
}

// The separator added follows the one in dir: a backslash after C:\docs or C:, a slash after
// /home/ann and also after docs, which has none. An empty dir adds nothing, so that the name does
// not turn into a path from the root.
TEST(PathSplit, JoinKeepsTheSeparatorKindAndNeverDoublesIt) {
    struct Case {
        const char* dir;
        const char* name;
        const char* joined;
    };
    const Case cases[] = {
        {"C:\\docs", "a.vdc", "C:\\docs\\a.vdc"},
        {"C:\\docs\\", "a.vdc", "C:\\docs\\a.vdc"},
        {"C:\\docs\\", "\\a.vdc", "C:\\docs\\a.vdc"},
        {"/home/ann", "a.vdc", "/home/ann/a.vdc"},
        {"/", "a.vdc", "/a.vdc"},
        {"C:", "a.vdc", "C:\\a.vdc"},
        {"docs", "a.vdc", "docs/a.vdc"},
        {"", "a.vdc", "a.vdc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vxwin::path_join(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(DriveTable, DefaultsAndChanges) {
    EXPECT_EQ(vxwin::drive_root('Z'), "/");
    EXPECT_EQ(vxwin::drive_root('z'), "/");
    EXPECT_EQ(vxwin::drive_root('C'), std::getenv("HOME"));
    EXPECT_EQ(vxwin::drive_root('D'), "");
    EXPECT_EQ(vxwin::drive_root('1'), "");

    // The letter's case does not matter and the trailing slash is dropped. Otherwise D:\x\y.txt
    // would come out as /srv/data//x/y.txt.
    vxwin::drive_set('d', "/srv/data/");
    EXPECT_EQ(vxwin::drive_root('D'), "/srv/data");
    EXPECT_EQ(path_to_native("D:\\x\\y.txt"), "/srv/data/x/y.txt");
    // An empty root removes the drive. The display test further down needs D: to be missing.
    vxwin::drive_set('D', "");
    EXPECT_EQ(vxwin::drive_root('D'), "");
    EXPECT_EQ(path_to_native("D:\\x"), "") << "a drive that does not exist";
    EXPECT_EQ(path_to_native("Z:\\usr\\.\\lib\\..\\bin"), "/usr/bin");
}

// A tree under drive Q: for the lookups.
class PathLookup : public ::testing::Test {
protected:
    void SetUp() override {
        vxtest::write_file(dir_ / "docs" / "page.vxm", "p");
        vxtest::write_file(dir_ / "docs" / "M\xC3\xBCller.txt", "m");  // "Müller" in UTF-8
        vxtest::write_file(dir_ / "docs" / "\xE6\x97\xA5.txt", "j");   // a character code page 1252 lacks
        vxtest::write_file(dir_ / "twins" / "Case.txt", "1");
        vxtest::write_file(dir_ / "twins" / "case.txt", "2");
        vxwin::drive_set('Q', dir_.str());
    }
    // Runs before dir_ is destroyed, so Q: does not outlive the folder it points to.
    void TearDown() override { vxwin::drive_set('Q', ""); }

    std::string root() const { return dir_.str(); }
    // Runs f with the drive's root as the current directory.
    template <class F>
    void in_root(F f) {
        // The current directory belongs to the whole process, so it is put back for the tests that
        // follow. A failed check inside f returns from f at most, and the way back is still taken.
        char old[4096];
        ASSERT_NE(getcwd(old, sizeof old), nullptr);
        ASSERT_EQ(chdir(root().c_str()), 0);
        f();
        ASSERT_EQ(chdir(old), 0);
    }
    vxtest::TempDir dir_;
};

TEST_F(PathLookup, FindsNamesWithoutRegardToCase) {
    struct Case {
        const char* path;
        const char* native;  // under the drive's root
    };
    const Case cases[] = {
        {"Q:\\docs\\page.vxm", "/docs/page.vxm"},
        {"Q:\\DOCS\\PAGE.VXM", "/docs/page.vxm"},
        {"q:/Docs/Page.Vxm", "/docs/page.vxm"},
        {"Q:\\docs/PAGE.vxm", "/docs/page.vxm"},
        {"Q:DOCS\\PAGE.VXM", "/docs/page.vxm"},
        {"Q:\\DOCS\\New File.txt", "/docs/New File.txt"},  // a missing name stays as written
        {"Q:\\Missing\\DOCS\\x", "/Missing/DOCS/x"},       // and so does everything after it
        {"Q:\\docs\\..\\DOCS\\.\\page.vxm", "/docs/page.vxm"},
        {"Q:\\..\\..\\DOCS", "/docs"},  // never above the drive's root
        {"Q:\\DOCS\\", "/docs"},
        {"Q:\\docs\\M\xDCLLER.TXT", "/docs/M\xC3\xBCller.txt"},  // code page 1252 upper case
        {"Q:\\docs\\_.txt", "/docs/\xE6\x97\xA5.txt"},           // as listed to the program
        {"Q:\\twins\\case.txt", "/twins/case.txt"},              // as written wins
        {"Q:\\twins\\CASE.TXT", "/twins/CASE.TXT"},              // never one of several
    };
    for (const Case& c : cases) EXPECT_EQ(path_to_native(c.path), root() + c.native) << c.path;
    EXPECT_EQ(path_to_native("Q:"), root());
    EXPECT_EQ(path_to_native("Q:\\"), root());
    EXPECT_EQ(path_to_native(""), "");
}

// The last part alone is held to its case, and it may be a folder. path_to_native would find
// page.vxm for PAGE.VXM, so it cannot answer this question.
TEST_F(PathLookup, ExistsAsWrittenTakesTheNameExactly) {
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"Q:\\DOCS\\page.vxm", true},   // folders still found without regard to case
        {"Q:\\docs\\PAGE.VXM", false},  // the one file differing in case is another file
        {"Q:\\twins\\Case.txt", true},
        {"Q:\\twins\\CASE.txt", false},
        {"Q:\\docs", true},
        {"Q:\\missing\\page.vxm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vxwin::path_exists_as_written(c.path), c.exists) << c.path;
}

TEST_F(PathLookup, RelativePathsStayRelative) {
    // Names are still looked up on disk, hence the change of directory, but the result does not
    // become absolute. A leading .. is kept because there is no part before it to remove, unlike
    // at a drive's root, where it is dropped.
    in_root([] {
        EXPECT_EQ(path_to_native("DOCS\\PAGE.VXM"), "docs/page.vxm");
        EXPECT_EQ(path_to_native(".\\DOCS/..\\twins"), "twins");
        EXPECT_EQ(path_to_native("..\\x"), "../x");
        EXPECT_EQ(path_to_native("."), ".");
    });
}

// What a user reads is the Linux path; typed back, a path from the root comes back on its own
// drive and names the same file.
TEST_F(PathLookup, DisplayShowsTheLinuxPath) {
    const std::string home = vxwin::drive_root('C');
    struct Case {
        std::string path, shown;
    };
    const Case cases[] = {
        {"Z:\\srv\\docs\\SAMPLE.VDK", "/srv/docs/SAMPLE.VDK"},
        {"z:/usr/./lib/../bin/", "/usr/bin"},
        {"Z:\\", "/"},
        {"C:\\letters\\a.vdk", home + "/letters/a.vdk"},
        {"Q:\\DOCS\\PAGE.VXM", root() + "/docs/page.vxm"},  // the names on disk
        {"q:DOCS\\M\xDCLLER.TXT", root() + "/docs/M\xFCller.txt"},
        {"Q:\\docs\\_.txt", root() + "/docs/_.txt"},  // a name the code page lacks
        {"Q:\\Docs\\*.vdk", root() + "/docs/*.vdk"},
        {"Q:", root()},
        {"/srv/docs/SAMPLE.VDK", "/srv/docs/SAMPLE.VDK"},  // already Linux
        {"/srv\\docs//SAMPLE.VDK", "/srv/docs/SAMPLE.VDK"},
        {"\\srv\\docs", "/srv/docs"},
        {"D:\\x\\y.vdk", "D:\\x\\y.vdk"},  // no such drive
        {"\\\\server\\share\\a.vdk", "\\\\server\\share\\a.vdk"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string shown = vxwin::path_for_display(c.path);
        EXPECT_EQ(shown, c.shown);
        // Paths without a Linux form, such as D:\x\y.vdk, are shown unchanged and have no way back
        // to check. The two forms are compared as native paths because the text may differ: q:DOCS
        // comes back with the case on disk and a backslash.
        if (!c.shown.empty() && c.shown[0] == '/') {
            EXPECT_EQ(path_to_native(vxwin::path_from_display(shown)), path_to_native(c.path)) << "typed back";
        }
    }

    in_root([] {
        EXPECT_EQ(vxwin::path_for_display("DOCS\\PAGE.VXM"), "docs/page.vxm");  // relative stays relative
        EXPECT_EQ(vxwin::path_for_display("..\\x\\y"), "../x/y");
    });
}

TEST_F(PathLookup, TypedDisplayPathsGetTheirDrive) {
    const std::string home = vxwin::drive_root('C');
    struct Case {
        std::string typed, program;
    };
    const Case cases[] = {
        {"/srv/docs/*.vdk", "Z:\\srv\\docs\\*.vdk"},
        {"/", "Z:\\"},
        {root() + "/docs/\"a b.vdk\" c.vdk", "Q:\\docs\\\"a b.vdk\" c.vdk"},  // the closest drive
        {root(), "Q:\\"},
        {root() + "x/y", vxwin::path_from_native(root() + "x/y")},  // beside Q:, not inside it
        {home + "/letters", "C:\\letters"},
        {"\\letters", "\\letters"},  // the current drive's root, as ever
        {"C:\\letters", "C:\\letters"},
        {"docs/a.vdk", "docs/a.vdk"},
        {"//server/share", "//server/share"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(vxwin::path_from_display(c.typed), c.program) << c.typed;
}

TEST(PathFromNative, ProgramFormWithDriveAndBackslashes) {
    struct Case {
        const char* native;
        const char* program;
    };
    // One character gives one underscore, however many bytes it has: the three bytes E6 97 A5
    // become one and the stray FF another, hence two in the last row.
    const Case cases[] = {
        {"/", "Z:\\"},
        {"/home/ann/letter.vdc", "Z:\\home\\ann\\letter.vdc"},
        {"rel/a.txt", "rel\\a.txt"},
        {"/tmp/M\xC3\xBCller", "Z:\\tmp\\M\xFCller"},
        {"/tmp/a:b|c", "Z:\\tmp\\a_b_c"},
        {"/tmp/\xE6\x97\xA5\xFF.txt", "Z:\\tmp\\__.txt"},  // missing from the code page; not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(vxwin::path_from_native(c.native), c.program) << c.native;
}

TEST(ConfigDir, FollowsXdgConfigHomeElseHome) {
    {
        vxtest::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(vxwin::config_dir(), "/cfg/velmora");
    }
    // Without the XDG variable the folder is .config under HOME, which is fixed here so that the
    // result does not depend on who runs the test.
    vxtest::ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    vxtest::ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(vxwin::config_dir(), "/home/ann/.config/velmora");
}

}  // namespace
