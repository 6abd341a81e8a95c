// The kernel's file functions: paths, status codes, reading and writing, directory searches, the
// search by name through a folder tree with its cache file, lines out of blocks, file types.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <fstream>
#include <string>

#include "vxtest/support.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxwin/errors.h"
#include "vxwin/path.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A fresh folder per test, removed afterwards.
class FilesTest : public ::testing::Test {
protected:
    // Each test starts with the cache flag off and no folder tree held, because both outlive a
    // single test; one that wants FILETREE.FNT read or written sets MMPB_X_FONTFILETREE itself.
    void SetUp() override
    {
        dir_ = tmp_.emplace().str();
        set_mmpb()->xflags = 0;
        fim_rmtree();
    }
    void TearDown() override
    {
        fim_rmtree();
        // Files a failed test left open are closed before the folder is removed: Windows can
        // refuse to delete an open file, and this form of remove_all throws on an error.
        fim_fcall(0);
        fs::remove_all(dir_);
    }
    std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
    void put(const std::string& rel, const std::string& content) const
    {
        // An ofstream creates no folders, so the parents come first. The stream is a temporary
        // that closes at the end of its statement, so the content is in the file before the next
        // kernel call looks at it.
        fs::create_directories(fs::path(at(rel)).parent_path());
        std::ofstream(at(rel), std::ios::binary) << content;
    }
    // Reads in binary, so zero bytes and line ends arrive unchanged. A file that is missing gives
    // an empty string, not an error.
    static std::string read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::optional<vxtest::TempDir> tmp_;
    std::string dir_;
};

TEST(FilePaths, SplitAndJoin)
{
    // The cut is at the last separator, of either kind. A file in the root keeps "\" as its
    // folder, which tells it from a bare name with an empty one, and a path ending in a separator
    // has an empty name.
    struct Split {
        const char *path, *dir, *name;
    } splits[] = {
        {"C:\\DOCS\\A.VDK", "C:\\DOCS", "A.VDK"},
        {"\\A.VDK", "\\", "A.VDK"},
        {"A.VDK", "", "A.VDK"},
        {"/home/ann/a.vdk", "/home/ann", "a.vdk"},
        {"C:\\DOCS\\", "C:\\DOCS", ""},
    };
    for (const Split& s : splits) {
        // Filled beforehand, so that an empty folder or name has to be written and cannot be a
        // buffer left alone.
        char dir[FIM_PATHLEN] = "x", name[FIM_PATHLEN] = "x";
        fim_fssplit(s.path, dir, name);
        EXPECT_STREQ(dir, s.dir) << s.path;
        EXPECT_STREQ(name, s.name) << s.path;
    }
    // Exactly one separator ends up between the parts, whether both bring one or neither does, and
    // it follows the style of the folder. With an empty folder the name's own leading separator
    // goes too, so "\A.VDK" becomes "A.VDK".
    struct Join {
        const char *dir, *name, *path;
    } joins[] = {
        {"C:\\DOCS\\", "\\A.VDK", "C:\\DOCS\\A.VDK"},
        {"C:\\DOCS", "A.VDK", "C:\\DOCS\\A.VDK"},
        {"", "A.VDK", "A.VDK"},
        {"", "\\A.VDK", "A.VDK"},
        {"/home/ann", "a.vdk", "/home/ann/a.vdk"},
    };
    for (const Join& j : joins) {
        char dst[FIM_PATHLEN];
        EXPECT_EQ(fim_fsmake(dst, j.dir, j.name), 0);
        EXPECT_STREQ(dst, j.path) << j.dir << " + " << j.name;
    }
}

TEST(FilePaths, InPlaceAndBounded)
{
    char path[FIM_PATHLEN] = "C:\\DOCS\\A.VDK";
    char name[FIM_PATHLEN];
    fim_fssplit(path, path, name);  // the folder cut in place
    EXPECT_STREQ(path, "C:\\DOCS");
    // A null folder buffer is allowed when just the name is wanted; the last part counts as the
    // name even where it is a folder.
    fim_fssplit(path, nullptr, name);
    EXPECT_STREQ(name, "DOCS");

    char dir[FIM_PATHLEN] = "C:\\DOCS";
    // The destination may be the folder buffer itself, so the folder must not be overwritten
    // before it has been used.
    EXPECT_EQ(fim_fsmake(dir, dir, "A.VDK"), 0);
    EXPECT_STREQ(dir, "C:\\DOCS\\A.VDK");

    const std::string long_name(300, 'n');
    char small[16];
    // Sixteen bytes hold 15 characters and the zero: seven of "C:\DOCS", the separator and seven
    // of the name. The result is cut and terminated, and the error code is what tells the caller
    // so.
    EXPECT_EQ(fim_fsmake(small, "C:\\DOCS", long_name.c_str(), sizeof small), FIM_ENOPATH);
    EXPECT_STREQ(small, "C:\\DOCS\\nnnnnnn");
    char shortdir[8], shortname[8];
    // Eight bytes are just enough for "C:\DOCS" with its zero, while the name of 300 characters is
    // cut to seven. Each buffer is bounded by its own size.
    fim_fssplit(("C:\\DOCS\\" + long_name).c_str(), shortdir, shortname, sizeof shortdir, sizeof shortname);
    EXPECT_STREQ(shortdir, "C:\\DOCS");
    EXPECT_STREQ(shortname, "nnnnnnn");
}

TEST(FileStatus, SystemErrorsToKernelCodes)
{
    // Many system errors fold into one kernel code, as 2 and 110 both become -72. A failure with
    // no system error set, the 0 in the last row, still gives a negative code, -77.
    struct Case {
        DWORD error;
        int32_t code;
    } cases[] = {
        {2, -72},   {110, -72},  {3, -73},    {161, -73},  {267, -73},  {4, -71},    {18, -71},
        {5, -67},   {16, -67},   {32, -67},   {33, -67},   {80, -67},   {82, -67},   {108, -67},
        {167, -67}, {183, -67},  {8, -4},     {14, -4},    {15, -68},   {1200, -68}, {19, -75},
        {25, -76},  {107, -76},  {131, -76},  {26, -70},   {27, -70},   {1392, -70}, {1393, -70},
        {29, -65},  {30, -64},   {38, -66},   {39, -74},   {112, -74},  {1006, -80}, {87, -77},
        {0, -77},
    };
    for (const Case& c : cases) {
        // fim_status takes the reason from the thread's last error, so nothing that could change
        // that value may stand between the two calls.
        SetLastError(c.error);
        EXPECT_EQ(fim_status(-1), c.code) << c.error;
    }
    // Error 2 stays set here on purpose: a result of zero or more is a success whatever the last
    // error says, and gives 0, even for 17.
    SetLastError(2);
    EXPECT_EQ(fim_status(0), 0);
    EXPECT_EQ(fim_status(17), 0);
}

TEST_F(FilesTest, WriteReadSeekAndSize)
{
    int fh = 0;
    const std::string path = at("data.bin");
    ASSERT_EQ(fim_fcreate(path.c_str(), 0, &fh), 0);
    ASSERT_EQ(fim_fwrite(fh, 10, "0123456789"), 0);
    int32_t pos = -1, size = -1;
    EXPECT_EQ(fim_ftell(fh, &pos), 0);
    EXPECT_EQ(pos, 10);
    EXPECT_EQ(fim_fclose(fh), 0);

    // fim_fopen takes a writable buffer because a search writes the found path back into it, so
    // the constant path is copied first.
    char p[FIM_PATHLEN];
    std::strcpy(p, path.c_str());
    ASSERT_EQ(fim_fopen(p, FIM_READ, &fh), 0);
    EXPECT_EQ(fim_fsize(fh, &size), 0);
    EXPECT_EQ(size, 10);
    // Four before the end of ten bytes is offset 6, so the next two bytes are "67" and the
    // position is then 8.
    EXPECT_EQ(fim_fseek(fh, -4, FIM_SEEK_END), 0);
    char buf[8] = {};
    EXPECT_EQ(fim_fread(fh, 2, buf), 0);
    EXPECT_STREQ(buf, "67");
    // From 8 back to 5, which leaves five bytes for a read of eight; a short read is reported as
    // an error, not as a smaller count.
    EXPECT_EQ(fim_fseek(fh, -3, FIM_SEEK_CUR), 0);
    EXPECT_EQ(fim_fread(fh, 8, buf), FIM_EEOF);  // five were left
    EXPECT_EQ(fim_fseek(fh, -1, FIM_SEEK_SET), FIM_ESEEK);
    EXPECT_EQ(fim_fwrite(fh, 1, "x"), FIM_EACCESS);  // opened for reading
    EXPECT_EQ(fim_fclose(fh), 0);

    EXPECT_EQ(fim_fexist(path.c_str()), 0);
    EXPECT_EQ(fim_fexist(at("none").c_str()), FIM_ENOFILE);
    EXPECT_EQ(fim_fexist(at("no/such/file").c_str()), FIM_ENOFILE);  // -73 reported as -72
    std::strcpy(p, at("none").c_str());
    EXPECT_EQ(fim_fopen(p, FIM_READ, &fh), FIM_ENOFILE);
    // A failed open overwrites the old handle number with -1, so a caller cannot go on using the
    // file it had before.
    EXPECT_EQ(fh, -1);
    std::strcpy(p, at("no/such/file").c_str());
    // Opening keeps a missing folder apart from a missing file, unlike fim_fexist above.
    EXPECT_EQ(fim_fopen(p, FIM_READ, &fh), FIM_ENOPATH);

    EXPECT_EQ(fim_frename(path.c_str(), at("moved.bin").c_str()), 0);
    EXPECT_EQ(fim_fexist(at("moved.bin").c_str()), 0);
    EXPECT_EQ(fim_fdelete(at("moved.bin").c_str()), 0);
    EXPECT_EQ(fim_fdelete(at("moved.bin").c_str()), FIM_ENOFILE);
}

TEST_F(FilesTest, CloseAllClosesWhatIsStillOpen)
{
    int a = 0, b = 0;
    ASSERT_EQ(fim_fcreate(at("a").c_str(), 0, &a), 0);
    ASSERT_EQ(fim_fcreate(at("b").c_str(), 0, &b), 0);
    EXPECT_EQ(fim_fclose(a), 0);
    // File a is already closed by hand, so this has b left to close. The calls after it check the
    // sign alone, as the exact code for a dead handle is not fixed here.
    fim_fcall(0);
    EXPECT_LT(fim_fwrite(b, 1, "x"), 0);
    EXPECT_LT(fim_fclose(b), 0);
}

TEST_F(FilesTest, DirectorySearch)
{
    put("one.txt", "1");
    put("two.txt", "22");
    ASSERT_EQ(fim_dcreate(at("sub").c_str()), 0);
    // Creating a folder that exists is a failure, so callers that just want it to be there must
    // allow for this code.
    EXPECT_EQ(fim_dcreate(at("sub").c_str()), FIM_EACCESS);

    DIRENT de;
    std::set<std::string> names;
    int dirs = 0;
    int32_t r = fim_dfirst((dir_ + "/*.*").c_str(), FIM_ADIR, &de);
    // First and next share one protocol: 0 means de holds an entry, and the end of the list comes
    // as FIM_ENOFILE, the same code as a search without a match.
    for (; r == 0; r = fim_dnext(&de)) {
        names.insert(de.fname);
        if (de.attrib & FIM_ADIR)
            ++dirs;
        if (de.fname == "two.txt"s) {
            EXPECT_EQ(de.size, 2u);
            EXPECT_GE(de.mdate.year, 2000);
        }
    }
    EXPECT_EQ(r, FIM_ENOFILE);
    // The search is ended through fim_dflush even after it has run out, and below even after a
    // first call that matched nothing; both return 0.
    EXPECT_EQ(fim_dflush(&de), 0);
    // Presence is checked, not the number of entries, since a listing with folders may also hold
    // "." and "..".
    EXPECT_TRUE(names.count("one.txt") && names.count("two.txt") && names.count("sub"));
    EXPECT_GE(dirs, 1);

    EXPECT_EQ(fim_dfirst((dir_ + "/*.none").c_str(), 0, &de), FIM_ENOFILE);
    EXPECT_EQ(fim_dflush(&de), 0);
}

// The file's path as the search writes it back: the found folder joined with the name.
std::string found_path(char* p) { return vxwin::path_to_native(p); }

TEST_F(FilesTest, SearchByNameThroughTheTreeWritesTheCache)
{
    put("fonts/a/b/SERIF.VFN", "font");
    put("fonts/other.txt", "x");
    set_mmpb()->xflags = MMPB_X_FONTFILETREE;
    char p[FIM_PATHLEN];
    std::strcpy(p, at("fonts/serif.vfn").c_str());
    int fh = -1;
    // The path asked for names the start folder and the file, which really lies two folders deeper
    // and in upper case. The search ignores case and puts the path it found, spelled as on disk,
    // into p.
    ASSERT_EQ(fim_fopen(p, FIM_SEARCH | FIM_READ, &fh), 0);
    EXPECT_EQ(found_path(p), at("fonts/a/b/SERIF.VFN"));
    char buf[5] = {};
    EXPECT_EQ(fim_fread(fh, 4, buf), 0);
    EXPECT_STREQ(buf, "font");
    fim_fclose(fh);

    const std::string cache = read(at("fonts/FILETREE.FNT"));
    ASSERT_GE(cache.size(), 12u);
    // Guards the header comparison below: a cache that was never written reads as an empty string.
    EXPECT_EQ(cache.substr(0, 12), "FILETREE0110");
    // Folders are held relative to the start folder, with backslashes, and each text ends in a
    // zero. The s suffix keeps those zeros in the searched text; a plain literal would stop at the
    // first one.
    EXPECT_NE(cache.find("\0a\\b\0SERIF.VFN\0"s), std::string::npos);
    EXPECT_NE(cache.find("\0\0other.txt\0"s), std::string::npos);  // the start folder

    // Without bit 15 the search is not made and the path stays.
    std::strcpy(p, at("fonts/serif.vfn").c_str());
    EXPECT_EQ(fim_fopen(p, FIM_READ, &fh), FIM_ENOFILE);
    EXPECT_EQ(std::string(p), at("fonts/serif.vfn"));
}

TEST_F(FilesTest, SearchMissLeavesThePath)
{
    put("fonts/a/x.vfn", "x");
    char p[FIM_PATHLEN];
    std::strcpy(p, at("fonts/none.vfn").c_str());
    // Starts at 0 so that the -1 checked below must have been written by the failed search.
    int fh = 0;
    EXPECT_EQ(fim_fopen(p, FIM_SEARCH | FIM_READ, &fh), FIM_ENOFILE);
    EXPECT_EQ(std::string(p), at("fonts/none.vfn"));
    EXPECT_EQ(fh, -1);
    EXPECT_FALSE(fs::exists(at("fonts/FILETREE.FNT")));  // the cache is off
}

TEST_F(FilesTest, TheCacheIsUsedWhereItHoldsTheName)
{
    // Both folders hold the font; a tree built from the folders would find "a" first.
    put("fonts/a/SANS.VFN", "a");
    put("fonts/b/SANS.VFN", "b");
    // The cache lists the font under "b" alone, so a result in "b" shows that the cache was read
    // and not the folders.
    put("fonts/FILETREE.FNT", "FILETREE0110\0\0\0b\0SANS.VFN\0"s);
    set_mmpb()->xflags = MMPB_X_FONTFILETREE;
    char p[FIM_PATHLEN];
    std::strcpy(p, at("fonts/sans.vfn").c_str());
    int fh;
    ASSERT_EQ(fim_fopen(p, FIM_SEARCH | FIM_READ, &fh), 0);
    fim_fclose(fh);
    EXPECT_EQ(found_path(p), at("fonts/b/SANS.VFN"));
    set_mmpb()->xflags = 0;
    // Drops the tree that came from the cache. With the flag off as well, the next search has to
    // read the folders, and it finds "a" first.
    fim_rmtree();
    std::strcpy(p, at("fonts/sans.vfn").c_str());
    ASSERT_EQ(fim_fopen(p, FIM_SEARCH | FIM_READ, &fh), 0);
    fim_fclose(fh);
    EXPECT_EQ(found_path(p), at("fonts/a/SANS.VFN"));
}

// A cache file that cannot be trusted is rebuilt from the folders, never followed out of them.
TEST_F(FilesTest, UntrustedCacheFiles)
{
    // The first three caches are of no use but the font lies below the start folder, so the search
    // must succeed and write a new cache. In the last row the font does exist at the cached path,
    // beside "fonts", and must still not be found.
    struct Case {
        const char* what;
        std::string file;   // where the font really is
        std::string cache;  // the cache file found beside the start folder
        std::string found;  // "" when the search must fail
        std::string entry;  // in the cache written afterwards
    } cases[] = {
        {"wrong magic", "deep/SANS.VFN", "FILETREE0100\0\0wrong\0SANS.VFN\0"s, "deep/SANS.VFN", "\0deep\0SANS.VFN\0"s},
        {"stale entry", "now/SANS.VFN", "FILETREE0110\0gone\0SANS.VFN\0"s, "now/SANS.VFN", "\0now\0SANS.VFN\0"s},
        {"cut short", "a/SANS.VFN", "FILETREE0110\0a\0SANS.V"s, "a/SANS.VFN", "\0a\0SANS.VFN\0"s},
        {"outside the folder", "../secret/SANS.VFN", "FILETREE0110\0..\\secret\0SANS.VFN\0"s, "", ""},
    };
    set_mmpb()->xflags = MMPB_X_FONTFILETREE;
    for (const Case& c : cases) {
        // Takes away the font and the cache of the case before, which would otherwise be found in
        // this one.
        fs::remove_all(dir_);
        put("fonts/" + c.file, "s");
        put("fonts/FILETREE.FNT", c.cache);
        // All cases share one start folder, so a tree kept in memory from the last case would
        // answer in place of the new cache file.
        fim_rmtree();
        char p[FIM_PATHLEN];
        std::strcpy(p, at("fonts/SANS.VFN").c_str());
        int fh = -1;
        const int32_t r = fim_fopen(p, FIM_SEARCH | FIM_READ, &fh);
        if (c.found.empty()) {
            EXPECT_EQ(r, FIM_ENOFILE) << c.what;
            // Nothing was opened, so there is no handle to close and no rewritten cache to
            // compare.
            continue;
        }
        ASSERT_EQ(r, 0) << c.what;
        fim_fclose(fh);
        EXPECT_EQ(found_path(p), at("fonts/" + c.found)) << c.what;
        const std::string cache = read(at("fonts/FILETREE.FNT"));
        EXPECT_EQ(cache.substr(0, 12), "FILETREE0110") << c.what;
        EXPECT_NE(cache.find(c.entry), std::string::npos) << c.what;
        // The rewritten cache is built from the folders alone; an entry carried over from the
        // stale file would show up here.
        EXPECT_EQ(cache.find("gone"), std::string::npos) << c.what;
    }
}

class LinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        // Lines are read out of memory blocks, so the memory manager must run first. The scratch
        // memory it hands out belongs to the caller, who frees it.
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
    }
    // Makes a block of exactly the string's size, with no zero at its end, so fim_rline has to
    // find the end from the block's size. The content goes in through the pointer, and emm_ewrite
    // ends that access before the handle is passed on.
    int32_t block(const std::string& s)
    {
        int32_t h = 0;
        void* p = nullptr;
        EXPECT_EQ(emm_alloc(static_cast<uint32_t>(s.size()), 0, &h, &p), 0);
        std::memcpy(p, s.data(), s.size());
        emm_ewrite(h);
        return h;
    }
};

TEST_F(LinesTest, LinesComeOffTheFront)
{
    // Each call removes the line it returns from the block, so the same handle gives the next one.
    // CR and LF are both dropped, and a last line without a line end still counts before FIM_EEOF.
    int32_t h = block("AB\r\nCD");
    char line[FIM_LINELEN];
    EXPECT_EQ(fim_rline(h, line), 0);
    EXPECT_STREQ(line, "AB");
    EXPECT_EQ(fim_rline(h, line), 0);
    EXPECT_STREQ(line, "CD");
    EXPECT_EQ(fim_rline(h, line), FIM_EEOF);

    // A lone LF ends a line too, and an empty line returns 0, so callers must tell the end by the
    // code and not by an empty text.
    h = block("\n\nx");
    EXPECT_EQ(fim_rline(h, line), 0);
    EXPECT_STREQ(line, "");
}

TEST_F(LinesTest, LongLines)
{
    // Both sides of the limit: 255 characters are accepted, 256 are refused with FIM_EDATA.
    const std::string ok(255, 'a'), bad(256, 'b');
    int32_t h = block(ok + "\r\n" + bad + "\n");
    char line[FIM_LINELEN];
    EXPECT_EQ(fim_rline(h, line), 0);
    EXPECT_EQ(std::string(line), ok);
    // Measured after the good line has gone, so that the comparison covers the refused call alone.
    uint32_t size = 0;
    emm_size(h, &size);
    EXPECT_EQ(fim_rline(h, line), FIM_EDATA);
    uint32_t after = 0;
    emm_size(h, &after);
    EXPECT_EQ(after, size);  // nothing taken
}

TEST(FileTypes, IdentificationTexts)
{
    char m[FIM_MAGICLEN];
    fim_magic(1, m);
    EXPECT_EQ(std::string(m), "NRV VELMORA  VDK");
    EXPECT_EQ(std::strlen(m), 16u);
    fim_magic(16, m);
    EXPECT_STREQ(m, "VELMORAVKT");
    fim_magic(5, m);
    EXPECT_STREQ(m, "VELMORAVFN");
    // Type -1 gives the bare product word without a suffix.
    fim_magic(-1, m);
    EXPECT_STREQ(m, "VELMORA");
    fim_magic(4, m);
    EXPECT_STREQ(m, "NRV VELMORA  VTD");
    // The first text fills 0 to 15 and its zero is at 16, so a second text would begin at 17.
    EXPECT_STREQ(m + 17, "");  // the second text is not in the resources
    for (int16_t t : {0, 11, 12, 20, 22, 100}) {
        // Filled first, so that a number without a text has to clear the buffer.
        std::strcpy(m, "x");
        fim_magic(t, m);
        EXPECT_STREQ(m, "") << t;
    }
}

TEST(FileTypes, DisplayNames)
{
    struct Case {
        int t;
        const char *one, *many;
    } cases[] = {
        {0, "System File", "System Files"},
        {1, "Document", "Documents"},
        {4, "Text", "Text"},
        {8, "Printer Driver", "Scanner Drivers"},
        {12, "Virtual Memory", "Virtual Memory"},
        {17, "Color Lookup Table", "Color Lists"},
        {19, "Plane Definition", "Module Specific Files"},
        {20, "Help File", "Help Files"},
        {21, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(fim_pftname(static_cast<int16_t>(c.t)), c.one) << c.t;
        // Bit 15 of the type asks for the plural. In an int16_t it makes the number negative, so
        // type 1 goes in as -32767.
        EXPECT_STREQ(fim_pftname(static_cast<int16_t>(c.t | 0x8000)), c.many) << c.t;
    }
    char name[8];
    // Seven characters and the zero fill the buffer of eight exactly.
    fim_ftname(14, name, sizeof name);
    EXPECT_STREQ(name, "Import/");
}

TEST(FileTypes, KernelFolder)
{
    char path[FIM_PATHLEN];
    const int32_t n = fim_velpath(path, sizeof path);
    // The returned length leaves out the closing zero.
    EXPECT_EQ(n, static_cast<int32_t>(std::strlen(path)));
    // Both sides are made canonical, so differences in separators or links do not count, just
    // whether it is the same folder.
    EXPECT_EQ(fs::canonical(vxwin::path_to_native(path)), fs::canonical(VX_STAGE_DIR));
}

}  // namespace
