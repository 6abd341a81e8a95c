/*
 * Runs the Windows file API of vxwin against a real scratch folder and compares the results with
 * what the disk holds. The Files fixture maps that folder to drive Q:, so a test hands Q: paths to
 * the API and looks at the same files through native paths, which keeps the check independent of
 * the code under test. Failures are judged by GetLastError, read right after the failing call
 * before another API call can replace it. The FileTimes tests need no folder and cover calendar
 * and time zone arithmetic. Tests that change the environment or the current directory put it
 * back, because both belong to the whole process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/files.h"
#include "vxwin/kernelobj.h"
#include "vxwin/path.h"

namespace {

namespace fs = std::filesystem;

// A scratch folder that is also drive Q:, so that tests can use program paths.
class Files : public ::testing::Test {
protected:
    // dir_ is built before SetUp and destroyed after TearDown, so the folder behind Q: exists for
    // the whole test body.
    void SetUp() override { vxwin::drive_set('Q', dir_.str()); }
    void TearDown() override { vxwin::drive_set('Q', ""); }

    // Gives the native path, spelled exactly as on disk. The API may match names without regard to
    // case, but checks through this path do not on a case-sensitive file system.
    fs::path at(const std::string& rel) const { return dir_ / rel; }
    void make(const std::string& rel, const std::string& content) const {
        vxtest::write_file(at(rel), content);
    }

    static HANDLE open(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
        return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
    }

    vxtest::TempDir dir_;
};

constexpr DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// FILE_SHARE_DELETE matters here: it is what lets DeleteFileA succeed while such a handle is still
// open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Each disposition runs once with the file absent and once with it present. A row's error is also
// checked when the open succeeds, since CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS
// along with a valid handle.
TEST_F(Files, CreationDispositions) {
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* content_after;  // null: no file
    };
    const Case cases[] = {
        {CREATE_NEW, false, true, 0, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, 0, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, 0, "old"},
        {OPEN_ALWAYS, false, true, 0, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << (c.exists ? " on a file" : " on nothing"));
        // Rows leave their file behind, so each one starts by removing it; removing a missing file
        // is no error.
        fs::remove(at("f.txt"));
        if (c.exists) make("f.txt", "old");
        // The odd seed shows that a successful open writes the last error too: a row expecting 0
        // would otherwise still see 1234.
        SetLastError(1234);
        const HANDLE h = open("Q:\\f.txt", kRW, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(fs::exists(at("f.txt")), c.content_after != nullptr);
        if (c.content_after) {
            EXPECT_EQ(vxtest::read_file(at("f.txt")), c.content_after);
        }
    }
    // The last row leaves an empty f.txt, so the file exists here. The refusal comes from asking
    // to truncate without GENERIC_WRITE.
    EXPECT_EQ(open("Q:\\f.txt", GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A missing folder and a missing drive both give ERROR_PATH_NOT_FOUND, while a wildcard makes
    // the name itself invalid.
    EXPECT_EQ(open("Q:\\no folder\\f.txt", kRW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(open("Q:\\*.txt", kRW, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(open("R:\\f.txt", kRW, 0, CREATE_NEW), INVALID_HANDLE_VALUE) << "no drive R:";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // A folder cannot be opened like a file with these flags, and the code is access denied, not
    // file not found.
    fs::create_directory(at("dir"));
    EXPECT_EQ(open("Q:\\dir", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));

    // The file stays visible under its name while the handle is open and disappears when that
    // handle is closed.
    const HANDLE temp = open("Q:\\temp.tmp", kRW, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(temp, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(at("temp.tmp")));
    CloseHandle(temp);
    EXPECT_FALSE(fs::exists(at("temp.tmp")));
}

// Two opens fit together when each one's access is covered by the other's share mode, so the check
// runs in both directions. In the fourth row the first handle writes and the second shares only
// reading, so the second open fails although the first allows readers.
TEST_F(Files, ShareModesBetweenHandles) {
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second_opens;
    };
    const Case cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},                 // first shares nothing
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},  // first refuses writers
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // second refuses the writer
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {kRW, 0, 0, 0, true},  // a handle without data access never collides
    };
    make("s.txt", "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2);
        const HANDLE a = open("Q:\\s.txt", c.access1, c.share1, OPEN_EXISTING);
        // The first open must succeed in each row, which also proves that the handles of the row
        // before were closed and released their shares.
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        const HANDLE b = open("Q:\\s.txt", c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_opens);
        if (b == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(b);
        }
        CloseHandle(a);
    }

    // Replacing, deleting or truncating an open file is refused before anything is lost.
    const HANDLE a = open("Q:\\s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // CREATE_ALWAYS would empty the file, so it counts as writing even though just GENERIC_READ is
    // requested. The new handle shares everything; the refusal comes from the first handle, which
    // shares reading alone.
    EXPECT_EQ(open("Q:\\s.txt", GENERIC_READ, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileA("Q:\\s.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    make("other.txt", "x");
    EXPECT_FALSE(MoveFileExA("Q:\\other.txt", "Q:\\s.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    // Reading the content back shows that none of the three refused calls had already truncated,
    // removed or replaced the file.
    EXPECT_EQ(vxtest::read_file(at("s.txt")), "data");
    CloseHandle(a);

    const HANDLE d = open("Q:\\s.txt", GENERIC_READ, kShareAll, OPEN_EXISTING);
    EXPECT_TRUE(DeleteFileA("Q:\\s.txt")) << "the handle allows deleting";
    CloseHandle(d);
}

TEST_F(Files, ReadWriteSeekAndSize) {
    const HANDLE h = open("Q:\\rw.bin", kRW, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);

    struct Seek {
        LONG distance;
        DWORD method;
        DWORD result;
        DWORD error;  // checked on failure only
    };
    // The rows build on each other, starting from the 10 bytes just written: 3, then 3 + 2 = 5,
    // then 10 - 1 = 9. From 9, a move by -10 would land at -1 and is refused. Do not reorder them.
    const Seek seeks[] = {
        {3, FILE_BEGIN, 3, 0},
        {2, FILE_CURRENT, 5, 0},
        {-1, FILE_END, 9, 0},
        {-10, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {20, FILE_BEGIN, 20, 0},  // beyond the end is allowed
        {0, 7, INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER},
    };
    for (const Seek& s : seeks) {
        EXPECT_EQ(SetFilePointer(h, s.distance, nullptr, s.method), s.result)
            << s.distance << "/" << s.method;
        if (s.result == INVALID_SET_FILE_POINTER) {
            EXPECT_EQ(GetLastError(), s.error);
        }
    }
    // The position 20 from the fifth row must survive the invalid method in the sixth.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 20u) << "a failed seek does not move";

    LONG high = 1;  // 4 GiB + 2: the high part is used and reported
    EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
    EXPECT_EQ(high, 1);
    // Zeroed so that the 1 expected afterwards can only come from the call: moving by 0 from the
    // current position is the way to query it.
    high = 0;
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 2u);
    EXPECT_EQ(high, 1);

    char buf[16] = {};
    // Six bytes remain after offset 4, so a request for 16 returns 6 and still succeeds. The next
    // read starts at 10 and returns 0 bytes, which also shows that seeking past 4 GiB did not make
    // the file longer.
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456789");
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)) << "end of file is not an error";
    EXPECT_EQ(n, 0u);

    // SetEndOfFile cuts at the current position, so the seek to 4 decides the new size and leaves
    // "0123".
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(SetEndOfFile(h));
    // Seeded with a value the call must overwrite; a small file has to report 0 in the high part.
    DWORD size_high = 99;
    EXPECT_EQ(GetFileSize(h, &size_high), 4u);
    EXPECT_EQ(size_high, 0u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);

    // The access asked for at opening binds the handle: the file itself is writable, yet writing
    // through a read handle is refused.
    const HANDLE r = open("Q:\\rw.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(r);
    // Uses the closed handle on purpose. No other handle is opened in between, so its value cannot
    // have been given out again.
    EXPECT_FALSE(ReadFile(r, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(vxtest::read_file(at("rw.bin")), "0123");
}

TEST_F(Files, ReadOnlyAttributeIsHonoured) {
    // Read-only takes effect for later opens and not for the handle that creates the file, which
    // lets a program create and fill such a file in one go.
    const HANDLE h = open("Q:\\ro.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr)) << "the creating handle may still write";
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("Q:\\RO.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    EXPECT_EQ(open("Q:\\ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Replacing the content is refused even though only reading is requested. The "abc" read back
    // below shows that nothing was truncated first.
    EXPECT_EQ(open("Q:\\ro.txt", GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileA("Q:\\ro.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(vxtest::read_file(at("ro.txt")), "abc");

    // FILE_ATTRIBUTE_NORMAL clears read-only, which makes the deletion below possible. It reads
    // back as ARCHIVE, the attribute an ordinary file reports here.
    EXPECT_TRUE(SetFileAttributesA("Q:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("Q:\\ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(DeleteFileA("Q:\\ro.txt"));

    // Attributes other than read-only change nothing on disk.
    const HANDLE s = open("Q:\\sys.txt", kRW, 0, CREATE_NEW, FILE_ATTRIBUTE_SYSTEM);
    CloseHandle(s);
    EXPECT_EQ(GetFileAttributesA("Q:\\sys.txt"), FILE_ATTRIBUTE_ARCHIVE);
    // Hidden is derived from the leading dot of the name, not from a stored attribute.
    make(".hidden", "");
    fs::create_directory(at("folder"));
    EXPECT_EQ(GetFileAttributesA("Q:\\.hidden"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesA("Q:\\Folder"), FILE_ATTRIBUTE_DIRECTORY);
    // With the parent present the missing name gives ERROR_FILE_NOT_FOUND; with the parent missing
    // too it becomes ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesA("Q:\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA("Q:\\missing\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// Opening finds a file whose name differs in case when it is the only one; making, replacing and
// copying onto a file never do, so two names that differ in case stay two files.
TEST_F(Files, WritesNameTheirFileExactly) {
    make("doc.vdk", "old");
    for (const DWORD disp : {DWORD(CREATE_ALWAYS), DWORD(CREATE_NEW), DWORD(OPEN_ALWAYS)}) {
        SCOPED_TRACE(disp);
        // Leaves doc.vdk as the only candidate for each disposition. If DOC.VDK were matched to
        // it, CREATE_NEW would fail, CREATE_ALWAYS would empty it and OPEN_ALWAYS would open it
        // without making a second file.
        fs::remove(at("DOC.VDK"));
        const HANDLE h = open("Q:\\DOC.VDK", kRW, 0, disp);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        EXPECT_TRUE(fs::exists(at("DOC.VDK")));
        EXPECT_EQ(vxtest::read_file(at("doc.vdk")), "old");
    }
    fs::remove(at("DOC.VDK"));
    const HANDLE h = open("Q:\\DOC.VDK", GENERIC_READ, kShareAll, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "the only file of that name is found";
    CloseHandle(h);

    make("new.txt", "new");
    // TRUE forbids overwriting, yet the copy succeeds: doc.vdk differs in case and does not count
    // as an existing target.
    EXPECT_TRUE(CopyFileA("Q:\\new.txt", "Q:\\Doc.vdk", TRUE));
    EXPECT_EQ(vxtest::read_file(at("Doc.vdk")), "new");
    EXPECT_EQ(vxtest::read_file(at("doc.vdk")), "old");
    // Neither Doc.vdk nor doc.vdk is an exact match, and with two candidates the lookup gives up
    // instead of picking one.
    EXPECT_EQ(GetFileAttributesA("Q:\\DOC.VDK"), INVALID_FILE_ATTRIBUTES) << "two files differ in case only";
}

TEST_F(Files, MoveCopyAndDelete) {
    make("a.txt", "A");
    make("b.txt", "B");
    // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move, and both files stay as
    // they are for the steps below.
    EXPECT_FALSE(MoveFileA("Q:\\a.txt", "Q:\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The target is named exactly: a file whose name differs in case is another file.
    EXPECT_TRUE(MoveFileExA("Q:\\A.TXT", "Q:\\B.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(vxtest::read_file(at("B.TXT")), "A");
    EXPECT_EQ(vxtest::read_file(at("b.txt")), "B");
    EXPECT_FALSE(fs::exists(at("a.txt")));
    EXPECT_TRUE(MoveFileExA("Q:\\B.TXT", "Q:\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(vxtest::read_file(at("b.txt")), "A");
    EXPECT_FALSE(fs::exists(at("B.TXT")));

    EXPECT_TRUE(MoveFileA("Q:\\b.txt", "Q:\\B.txt")) << "a change of case only";
    EXPECT_TRUE(fs::exists(at("B.txt")));
    EXPECT_FALSE(fs::exists(at("b.txt")));
    // Moving a file onto its own name succeeds, although the target exists and no replacing was
    // asked for.
    EXPECT_TRUE(MoveFileA("Q:\\B.txt", "Q:\\B.txt"));

    fs::create_directories(at("d1/sub"));
    // A folder moves with its contents, so the subfolder must turn up under the new name.
    EXPECT_TRUE(MoveFileA("Q:\\d1", "Q:\\d2"));
    EXPECT_TRUE(fs::is_directory(at("d2/sub")));
    EXPECT_FALSE(MoveFileA("Q:\\nothing", "Q:\\x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    make("src.txt", "source");
    chmod(at("src.txt").c_str(), 0444);
    // A fixed time far in the past, so that equal times below mean the copy took over the source's
    // time and was not merely written at the same moment.
    const timespec when[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, at("src.txt").c_str(), when, 0);
    EXPECT_TRUE(CopyFileA("Q:\\src.txt", "Q:\\copy.txt", TRUE));
    EXPECT_EQ(vxtest::read_file(at("copy.txt")), "source");
    EXPECT_EQ(GetFileAttributesA("Q:\\copy.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fs::last_write_time(at("copy.txt")), fs::last_write_time(at("src.txt")));
    // The target is both present and read-only. With TRUE its existence is reported; with FALSE
    // overwriting is allowed and the read-only attribute becomes the obstacle.
    EXPECT_FALSE(CopyFileA("Q:\\src.txt", "Q:\\copy.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileA("Q:\\src.txt", "Q:\\copy.txt", FALSE)) << "the target is read-only";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    make("plain.txt", "old");
    EXPECT_TRUE(CopyFileA("Q:\\SRC.TXT", "Q:\\plain.txt", FALSE));
    EXPECT_EQ(vxtest::read_file(at("plain.txt")), "source");
    // The five entries are B.txt, d2, src.txt, copy.txt and plain.txt. The count also covers the
    // refused copies, so a step added above that leaves an entry must change it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 5)
        << "no temporary copy left behind";

    EXPECT_FALSE(DeleteFileA("Q:\\d2"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA("Q:\\gone.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, Folders) {
    EXPECT_TRUE(CreateDirectoryA("Q:\\New", nullptr));
    // Unlike files, a new folder collides with one whose name differs only in case.
    EXPECT_FALSE(CreateDirectoryA("Q:\\NEW", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA("Q:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    make("New/f.txt", "");
    // The three refusals are told apart: a folder with contents, a file where a folder is needed,
    // and, once the folder is gone, a missing name.
    EXPECT_FALSE(RemoveDirectoryA("Q:\\new"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA("Q:\\new\\f.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileA("Q:\\new\\F.TXT"));
    // Forward slashes, a trailing slash and a different case must all still lead to the folder
    // New.
    EXPECT_TRUE(RemoveDirectoryA("Q:/new/"));
    EXPECT_FALSE(RemoveDirectoryA("Q:\\new"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

// Lists the names matching a pattern in the order the API returns them. A failed search comes back
// as the single entry "error N", so a table can expect names and errors in the same column.
std::vector<std::string> find_all(const std::string& spec) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    const HANDLE h = FindFirstFileA(spec.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
    // FindFirstFileA has already delivered the first entry, hence the loop that tests at its end.
    // Each name is copied into a string before the next call overwrites fd.
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    // Checked before FindClose so that the code is still the one that ended the loop: the list ran
    // out and no other failure cut it short.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Files, FindFirstFileOverATree) {
    make("docs/Page.VXM", "12345");
    make("docs/b.txt", "");
    make("docs/README", "");
    make("docs/.profile", "");
    // Stored as UTF-8 on disk; the patterns and the expected names below use the single byte \xFC
    // of code page 1252 for the same letter.
    make("docs/M\xC3\xBCller.txt", "");
    fs::create_directory(at("docs/Sub"));
    using V = std::vector<std::string>;
    struct Case {
        const char* spec;
        V names;
    };
    // Order counts, as whole vectors are compared: "." and ".." first, then names sorted without
    // regard to case. "*.*" and "readme.*" also match names without a dot, and "*." matches just
    // those without an extension. "error 2" means the folder exists but nothing matched, "error 3"
    // that the folder is missing.
    const Case cases[] = {
        {"Q:\\docs\\*", V{".", "..", ".profile", "b.txt", "M\xFCller.txt", "Page.VXM", "README", "Sub"}},
        {"Q:/DOCS/*.*", V{".", "..", ".profile", "b.txt", "M\xFCller.txt", "Page.VXM", "README", "Sub"}},
        {"Q:\\docs\\*.TXT", V{"b.txt", "M\xFCller.txt"}},
        {"Q:\\docs\\?.txt", V{"b.txt"}},
        {"Q:\\docs\\readme.*", V{"README"}},
        {"Q:\\docs\\*.", V{".", "..", "README", "Sub"}},
        {"Q:\\docs\\m\xDCLLER.TXT", V{"M\xFCller.txt"}},
        {"Q:\\docs\\*.doc", V{"error 2"}},
        {"Q:\\nowhere\\*", V{"error 3"}},
        {"Q:\\docs\\", V{"error 2"}},
        {"Q:\\*", V{"docs"}},  // a drive's root lists no "." and ".."
    };
    for (const Case& c : cases) EXPECT_EQ(find_all(c.spec), c.names) << c.spec;
}

TEST_F(Files, FindDataCarriesAttributesSizesAndTimes) {
    make("t/file.bin", std::string(70000, 'x'));
    make("t/ro.txt", "");
    chmod(at("t/ro.txt").c_str(), 0444);
    fs::create_directory(at("t/dir"));
    // 2001-09-09 01:46:40 UTC.
    const timespec when[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, at("t/file.bin").c_str(), when, 0);

    WIN32_FIND_DATAA fd;
    // A name without wildcards is a valid search too and reports the spelling found on disk, not
    // the one asked for.
    HANDLE h = FindFirstFileA("Q:\\t\\FILE.BIN", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The search can be closed at once because the results were written to the caller's own fd.
    FindClose(h);
    EXPECT_STREQ(fd.cFileName, "file.bin");
    EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(fd.nFileSizeLow, 70000u);
    EXPECT_EQ(fd.nFileSizeHigh, 0u);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&fd.ftLastWriteTime, &st));
    EXPECT_EQ(
        std::vector<int>({st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek}),
        std::vector<int>({2001, 9, 9, 1, 46, 40, 0}));

    h = FindFirstFileA("Q:\\t\\*", &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::string, DWORD>> seen;
    do seen.emplace_back(fd.cFileName, fd.dwFileAttributes);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    const std::vector<std::pair<std::string, DWORD>> expected = {
        {".", FILE_ATTRIBUTE_DIRECTORY},
        {"..", FILE_ATTRIBUTE_DIRECTORY},
        {"dir", FILE_ATTRIBUTE_DIRECTORY},
        {"file.bin", FILE_ATTRIBUTE_ARCHIVE},
        {"ro.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
    };
    // Chmod 0444 shows up as READONLY next to ARCHIVE, while folders carry DIRECTORY alone.
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(FileTimes, CalendarConversions) {
    struct Case {
        SYSTEMTIME st;  // year, month, weekday, day, hour, minute, second, ms
        uint64_t ticks;
    };
    // Ticks are units of 100 ns since the start of 1601, so that date gives 0. The start of 1970
    // lies 11644473600 seconds later, times 10000000 ticks. One millisecond is 10000 ticks, so the
    // 5 ms in the last row add 50000.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ull},
        {{2024, 12, 2, 31, 12, 0, 0, 5}, 133801200000050000ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // SYSTEMTIME consists of eight WORDs without padding, so comparing bytes is exact. It
        // includes the weekday, which the conversion back has to work out from the date.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << "weekday " << back.wDayOfWeek;
    }
    // One broken field per row: 29 February in a common year, a year before 1601, month 13 and
    // hour 24.
    const SYSTEMTIME bad[] = {{2001, 2, 0, 29, 0, 0, 0, 0},
                              {1600, 12, 0, 31, 0, 0, 0, 0},
                              {2000, 13, 0, 1, 0, 0, 0, 0},
                              {2000, 1, 0, 1, 24, 0, 0, 0}};
    for (const SYSTEMTIME& s : bad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&s, &ft));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
    // FILETIME lists its low half first, so a is 1 tick and b is 2^32 ticks. A comparison that
    // looked at the low halves first would get the order wrong.
    const FILETIME a{1, 0}, b{0, 1};
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(FileTimes, LocalTimeUsesTheOffsetOfThatDate) {
    // A POSIX zone rule, in which the sign is reversed: CET-1 lies one hour ahead of UTC. Summer
    // time runs from the last Sunday in March to the last Sunday in October.
    vxtest::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        SYSTEMTIME utc;
        WORD local_hour;
    };
    const Case cases[] = {
        {{2020, 1, 0, 15, 10, 0, 0, 0}, 11},  // winter: +1
        {{2020, 7, 0, 15, 10, 0, 0, 0}, 12},  // summer: +2
    };
    // The offset belongs to the date being converted, not to the day the test runs: 10:00 UTC
    // becomes 11:00 in January and 12:00 in July. Converting back must return the exact start
    // value.
    for (const Case& c : cases) {
        FILETIME utc, local, back;
        SystemTimeToFileTime(&c.utc, &utc);
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        SYSTEMTIME st;
        FileTimeToSystemTime(&local, &st);
        EXPECT_EQ(st.wHour, c.local_hour) << "month " << c.utc.wMonth;
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(CompareFileTime(&back, &utc), 0);
    }
    tzset();
}

TEST_F(Files, CurrentDirectoryAndFullPaths) {
    // The current directory belongs to the process and will point into a scratch folder that is
    // deleted afterwards, so the old one is kept for the chdir at the end.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    fs::create_directories(at("work/sub"));
    ASSERT_TRUE(SetCurrentDirectoryA("Q:\\WORK"));
    // Symbolic links are resolved first so that the path can equal the one the system reports. It
    // is expected under Z:, even though the folder was entered through Q:.
    const std::string cwd = vxwin::path_from_native(fs::canonical(at("work")).string());

    char buf[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), cwd.size());
    EXPECT_EQ(buf, cwd);
    EXPECT_EQ(cwd.substr(0, 3), "Z:\\");
    // On success the length leaves out the terminator; when the buffer is too small, the size
    // returned includes it.
    EXPECT_EQ(GetCurrentDirectoryA(3, buf), cwd.size() + 1) << "too small: the size needed";

    struct Case {
        const char* name;
        std::string full;
        const char* file_part;  // null: none
    };
    // Relative names are joined to the current directory, and a leading slash without a drive
    // takes the current drive, Z:. A ".." at the root is dropped, so "c:\\a\\..\\..\\b" becomes
    // "C:\\b". A result ending in a backslash has no file part.
    const Case cases[] = {
        {"doc.vdc", cwd + "\\doc.vdc", "doc.vdc"},   {"sub\\..\\.\\doc.vdc", cwd + "\\doc.vdc", "doc.vdc"},
        {"\\tmp\\x.txt", "Z:\\tmp\\x.txt", "x.txt"}, {"/tmp/x.txt", "Z:\\tmp\\x.txt", "x.txt"},
        {"c:\\a\\..\\..\\b", "C:\\b", "b"},          {"C:", "C:\\", nullptr},
        {"D:\\dir\\", "D:\\dir\\", nullptr},  // lexical: drive D: need not exist
    };
    for (const Case& c : cases) {
        char* part = nullptr;
        EXPECT_EQ(GetFullPathNameA(c.name, sizeof buf, buf, &part), c.full.size()) << c.name;
        EXPECT_EQ(buf, c.full);
        if (c.file_part) {
            EXPECT_STREQ(part, c.file_part) << c.name;
        } else {
            EXPECT_EQ(part, nullptr) << c.name;
        }
    }
    // The nine extra characters are the backslash, the seven of "doc.vdc" and the terminator.
    EXPECT_EQ(GetFullPathNameA("doc.vdc", 4, buf, nullptr), cwd.size() + 9);

    make("work/file", "");
    // The name is looked up in the current folder "work", where it exists but is a file. That
    // gives ERROR_DIRECTORY, unlike a name that is missing.
    EXPECT_FALSE(SetCurrentDirectoryA("file"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(Files, SpecialFoldersAndTemporaryNames) {
    // Points the configuration folder at the scratch folder, so the Windows and system folders
    // made by the calls below do not land in the user's own settings.
    vxtest::ScopedEnv xdg("XDG_CONFIG_HOME", dir_.str());
    char buf[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(buf, sizeof buf), 0u);
    EXPECT_EQ(buf, vxwin::path_from_native(dir_.str() + "/velmora/windows"));
    EXPECT_TRUE(fs::is_directory(at("velmora/windows")));
    ASSERT_GT(GetSystemDirectoryA(buf, sizeof buf), 0u);
    EXPECT_TRUE(fs::is_directory(at("velmora/windows/system")));

    {
        vxtest::ScopedEnv tmp("TMPDIR", "/var/tmp");
        // The missing trailing backslash is added and counted: "Z:\\var\\tmp\\" has 11 characters.
        EXPECT_EQ(GetTempPathA(sizeof buf, buf), 11u);
        EXPECT_STREQ(buf, "Z:\\var\\tmp\\");
    }

    // The prefix is cut to three letters and the number is written in hexadecimal, giving "vel"
    // and "1A2B".
    EXPECT_EQ(GetTempFileNameA("Q:\\", "velmora", 0x1A2B, buf), 0x1A2Bu);
    EXPECT_STREQ(buf, "Q:\\vel1A2B.TMP");
    EXPECT_FALSE(fs::exists(at("vel1A2B.TMP"))) << "a given number creates nothing";

    // With 0 the call picks a free number and creates the file, which reserves the name; that is
    // why the second call must come up with another one.
    const UINT u1 = GetTempFileNameA("Q:\\", "vx", 0, buf);
    ASSERT_NE(u1, 0u);
    EXPECT_TRUE(fs::exists(vxwin::path_to_native(buf)));
    const UINT u2 = GetTempFileNameA("Q:\\", "vx", 0, buf);
    EXPECT_NE(u2, u1) << "the first name is taken now";
    EXPECT_EQ(GetTempFileNameA("Q:\\missing", "vx", 0, buf), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST_F(Files, DrivesAndVolumes) {
    const DWORD mask = GetLogicalDrives();
    // Bit 0 stands for A:, so C:, Q: and Z: are bits 2, 16 and 25. The exact comparison requires
    // that no other test leaves a drive defined.
    EXPECT_EQ(mask, (1u << 2) | (1u << 16) | (1u << 25)) << "C:, Q: and Z:";
    char buf[64];
    // Three roots of four bytes each, terminator included, make 12. The list ends with one more
    // null, which is left out of the count on success but included in the 13 returned for a short
    // buffer.
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof buf, buf), 12u);
    // The length is given on both sides because the list contains nulls, at which a plain string
    // comparison would stop.
    EXPECT_EQ(std::string(buf, 13), std::string("C:\\\0Q:\\\0Z:\\\0", 13));
    EXPECT_EQ(GetLogicalDriveStringsA(5, buf), 13u);

    EXPECT_EQ(GetDriveTypeA("Z:\\"), UINT(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("R:\\"), UINT(DRIVE_NO_ROOT_DIR));

    DWORD serial = 0, max_len = 0, flags = 0;
    char fs_name[32];
    EXPECT_TRUE(
        GetVolumeInformationA("Q:\\", nullptr, 0, &serial, &max_len, &flags, fs_name, sizeof fs_name));
    EXPECT_EQ(max_len, 255u);
    EXPECT_FALSE(flags & FILE_CASE_SENSITIVE_SEARCH);
    // One byte has no room for the file system's name, so the call must fail instead of cutting
    // it.
    EXPECT_FALSE(GetVolumeInformationA("Q:\\", nullptr, 0, nullptr, nullptr, nullptr, fs_name, 1));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_LENGTH));

    DWORD spc = 0, bps = 0, free_clusters = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &free_clusters, &total));
    EXPECT_EQ(bps, 512u);
    // Cluster and disk sizes depend on the machine running the test, so they are only required to
    // be above zero.
    EXPECT_GT(spc, 0u);
    EXPECT_GT(total, 0u);
    ULARGE_INTEGER avail, total_bytes, free_bytes;
    EXPECT_TRUE(GetDiskFreeSpaceExA("Q:\\", &avail, &total_bytes, &free_bytes));
    // Space available to the caller can be less than the free space, as with quotas or reserved
    // blocks, so the order is fixed but equality is allowed.
    EXPECT_GE(total_bytes.QuadPart, free_bytes.QuadPart);
    EXPECT_GE(free_bytes.QuadPart, avail.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA("R:\\", &avail, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, ProgramNamesAreCodePage1252) {
    // The literal is split because "e" is a hexadecimal digit and would otherwise be read as part
    // of the \xDF escape.
    const HANDLE h = open(
        "Q:\\Gr\xFC\xDF"
        "e.txt",
        kRW, 0, CREATE_NEW);  // "Grüße"
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(
        fs::exists(at("Gr\xC3\xBC\xC3\x9F"
                      "e.txt")))
        << "UTF-8 on disk";
    // \xDC is the capital of \xFC, so ignoring case has to work for letters outside ASCII as well.
    // The name comes back in code page 1252.
    EXPECT_EQ(find_all("Q:\\GR\xDC*"), std::vector<std::string>{"Gr\xFC\xDF"
                                                                "e.txt"});
}

// The read-only view shows the file's bytes and outlives both handles; an empty file, a view past
// the end, an unaligned offset and write access are refused with the codes the callers test.
TEST_F(Files, ReadOnlyMappingsAndTheirViews) {
    // At 70000 bytes the file reaches past 65536, the first offset above zero at which a view may
    // start.
    std::string bytes(70000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    make("m.bin", bytes);
    make("empty.bin", "");
    HANDLE f = open("Q:\\M.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    HANDLE m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    const auto* whole = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    const auto* tail = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 100));
    ASSERT_NE(tail, nullptr);
    // Both handles are closed before the bytes are compared, so the comparison reads through views
    // that stand on their own.
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_TRUE(CloseHandle(f));
    EXPECT_EQ(std::string(whole, bytes.size()), bytes);
    EXPECT_EQ(std::string(tail, 100), bytes.substr(65536, 100));
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_TRUE(UnmapViewOfFile(tail));
    // Passes just the old address, without reading through it; an address that is no longer a view
    // is refused.
    EXPECT_FALSE(UnmapViewOfFile(tail));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));

    f = open("Q:\\m.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    m = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    // Sizes are tested one byte beyond the limit: 70001 for the whole file, and 4465 from offset
    // 65536, where 70000 - 65536 = 4464 bytes remain. Offset 4096 lies inside the file but is no
    // multiple of 65536.
    const struct {
        DWORD access, offset;
        SIZE_T n;
        DWORD error;
    } refused[] = {
        {FILE_MAP_READ, 0, 70001, ERROR_ACCESS_DENIED},   // past the end
        {FILE_MAP_READ, 65536, 4465, ERROR_ACCESS_DENIED},
        {FILE_MAP_READ, 131072, 0, ERROR_ACCESS_DENIED},  // starts past the end
        {FILE_MAP_READ, 4096, 10, ERROR_MAPPED_ALIGNMENT},
        {0x0002, 0, 10, ERROR_ACCESS_DENIED},             // write access
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(MapViewOfFile(m, c.access, 0, c.offset, c.n), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A read-only mapping cannot enlarge its file, so asking for one byte more than the file holds
    // is refused when the mapping is made.
    EXPECT_EQ(CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 70001, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(m);
    // Has to be closed before m.bin is opened for writing below, because this handle shares
    // reading only and would cause a sharing violation.
    CloseHandle(f);

    HANDLE e = open("Q:\\empty.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(CreateFileMappingA(e, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
    CloseHandle(e);
    // Even a read-only mapping needs a handle that may read, and this one was opened for writing
    // alone.
    HANDLE w = open("Q:\\m.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    EXPECT_EQ(CreateFileMappingA(w, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(w);
}

}  // namespace
