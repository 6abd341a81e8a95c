// The recent-file list: adding files, its registry key between runs, copies of entries, and its
// entries in the File menu.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../store/seam.h"
#include "vxk/memory.h"
#include "vxk/recent.h"
#include "vxwin/menu.h"
#include "vxwin/errors.h"
#include "vxwin/registry.h"

namespace {

constexpr char kKey[] = "Software\\NRV\\Velmora\\Recent File List";

// The registry key outlives a test, so it is deleted both before and after each one. Every test
// therefore begins without stored entries, whatever an earlier run left behind.
class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        // The block handed back by emm_init belongs to the caller and is released with free.
        std::free(scratch);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    }
    void TearDown() override
    {
        // The fault hook goes first, so that a test which left it set cannot make the closing
        // calls run short of memory.
        vxk_seam::set_alloc_fault(nullptr);
        // Closing the list writes it to the registry, so the key must be deleted after this call;
        // the other way round the entries would come back for the next test.
        rfl_ie(0);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    }

    static std::vector<std::string> entries()
    {
        std::vector<std::string> v;
        char buf[260];
        // rfl_next steps to the index after the one it is given, so starting at -1 yields entry 0
        // first. The first nonzero result ends the loop.
        for (int32_t idx = -1; rfl_next(&idx, buf, sizeof buf) == 0;)
            v.push_back(buf);
        return v;
    }

    // The registry's values RecentFile0, 1, ... as a new run of the program finds them.
    static void set_registry(const std::vector<std::pair<int, const char*>>& values)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
        for (const auto& [i, name] : values) {
            const std::string v = "RecentFile" + std::to_string(i);
            // The size counts the terminating null, which belongs to the data of a REG_SZ value.
            RegSetValueExA(key, v.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(name), DWORD(strlen(name) + 1));
        }
        RegCloseKey(key);
        vxwin_registry_reload();
    }

    // The names of the values the key holds.
    static std::vector<std::string> registry()
    {
        vxwin_registry_reload();
        std::vector<std::string> v;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return v;
        char name[64], data[260];
        for (DWORD i = 0;; ++i) {
            // RegEnumValueA overwrites both sizes with the lengths it found, so they are set to
            // the full buffer sizes again before each call.
            DWORD n = sizeof name, size = sizeof data;
            if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size) !=
                ERROR_SUCCESS)
                break;
            v.push_back(std::string(name) + "=" + data);
        }
        RegCloseKey(key);
        return v;
    }
};

TEST_F(RecentFiles, AddingPutsTheFileFirstOnceAndKeepsFour)
{
    ASSERT_EQ(rfl_ie(1), 0);
    EXPECT_EQ(entries(), std::vector<std::string>{});
    // Adding a.vdk a second time moves it to the front instead of listing it twice: a, then b a,
    // then a b.
    for (const char* f : {"C:\\a.vdk", "C:\\b.vdk", "C:\\a.vdk"})
        ASSERT_EQ(rfl_addfile(f), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"C:\\a.vdk", "C:\\b.vdk"}));
    ASSERT_EQ(rfl_addfile("C:\\A.VDK"), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"C:\\A.VDK", "C:\\a.vdk", "C:\\b.vdk"}))
        << "names that differ in case are different files";
    // From A a b, adding c gives c A a b, which is full; d then pushes out b, and e pushes out a.
    for (const char* f : {"C:\\c.vdk", "C:\\d.vdk", "C:\\e.vdk"})
        ASSERT_EQ(rfl_addfile(f), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"C:\\e.vdk", "C:\\d.vdk", "C:\\c.vdk", "C:\\A.VDK"}));
    ASSERT_EQ(rfl_addfile("C:\\e.vdk"), 0);
    int32_t n = 0;
    ASSERT_EQ(rfl_nfiles(&n), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(rfl_addfile(""), -20);
}

TEST_F(RecentFiles, TheRegistryKeepsTheListBetweenRuns)
{
    ASSERT_EQ(rfl_ie(1), 0);
    ASSERT_EQ(rfl_addfile("C:\\first.vdk"), 0);
    ASSERT_EQ(rfl_addfile("C:\\second.vdk"), 0);
    // Closing saves the entries with the newest as RecentFile0, so opening again restores the same
    // order.
    ASSERT_EQ(rfl_ie(0), 0);
    EXPECT_EQ(registry(), (std::vector<std::string>{"RecentFile0=C:\\second.vdk", "RecentFile1=C:\\first.vdk"}));
    ASSERT_EQ(rfl_ie(1), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"C:\\second.vdk", "C:\\first.vdk"}));
}

TEST_F(RecentFiles, LoadingStopsAtAGapAndSavingDropsWhatLiesBeyond)
{
    // With 2 missing, loading ends after "one" and never reaches "three". Saving then removes
    // RecentFile3 as well, so a stale value cannot join the list later.
    set_registry({{0, "zero"}, {1, "one"}, {3, "three"}});
    ASSERT_EQ(rfl_ie(1), 0);
    EXPECT_EQ(entries(), (std::vector<std::string>{"zero", "one"}));
    ASSERT_EQ(rfl_ie(0), 0);
    EXPECT_EQ(registry(), (std::vector<std::string>{"RecentFile0=zero", "RecentFile1=one"}));

    // A longer list of an earlier run is read whole; once a file is added it keeps four.
    set_registry({{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}});
    ASSERT_EQ(rfl_ie(1), 0);
    EXPECT_EQ(entries().size(), 6u);
    // Six loaded entries and the new one make seven; the cut to four keeps new, a, b, c, and
    // saving also clears RecentFile4 and RecentFile5.
    ASSERT_EQ(rfl_addfile("new"), 0);
    ASSERT_EQ(rfl_ie(0), 0);
    EXPECT_EQ(registry(), (std::vector<std::string>{"RecentFile0=new", "RecentFile1=a", "RecentFile2=b",
                                                    "RecentFile3=c"}));
}

TEST_F(RecentFiles, CopiesOfEntries)
{
    ASSERT_EQ(rfl_ie(1), 0);
    ASSERT_EQ(rfl_addfile("C:\\letter.vdk"), 0);
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(rfl_get(1, buf, sizeof buf), RFL_ENOENTRY);
    EXPECT_EQ(rfl_get(-1, buf, sizeof buf), RFL_ENOENTRY);
    // One byte has room for the terminator only, so the copy is an empty string and still counts
    // as success.
    EXPECT_EQ(rfl_get(0, buf, 1), 0);
    EXPECT_STREQ(buf, "");
    // Eight bytes hold seven characters and the terminator. A longer name is cut without an error.
    EXPECT_EQ(rfl_get(0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "C:\\lett");
    // Index 0 is the only entry, so there is no next one, and a failed step must leave the index
    // unchanged.
    int32_t idx = 0;
    EXPECT_EQ(rfl_next(&idx, buf, sizeof buf), RFL_ENOENTRY);
    EXPECT_EQ(idx, 0);
}

TEST_F(RecentFiles, MemoryFailures)
{
    vxk_seam::set_alloc_fault([] { return true; });
    EXPECT_EQ(rfl_ie(1), EMM_ENOMEM);
    vxk_seam::set_alloc_fault(nullptr);
    // Starting at -1 shows that the count is set to 0 even though the call reports an error.
    int32_t n = -1;
    EXPECT_LT(rfl_nfiles(&n), 0) << "no list";
    EXPECT_EQ(n, 0);
}

// The File menu: the list's entries above its last four items, under one separator.
TEST_F(RecentFiles, FileMenuEntries)
{
    HMENU file = CreatePopupMenu();
    // All the commands share id 10, so the list's own ids, from 150 up, stand out in the result.
    for (const char* item : {"&New", "&Open...", "&Close", "", "&Print...", "E&xit"})
        AppendMenuA(file, item[0] ? MF_STRING : MF_SEPARATOR, item[0] ? 10 : 0, item);
    const auto items = [&] {
        std::vector<std::string> v;
        for (int i = 0; i < GetMenuItemCount(file); ++i) {
            char text[64] = "";
            GetMenuStringA(file, UINT(i), text, sizeof text, MF_BYPOSITION);
            v.push_back(std::to_string(GetMenuItemID(file, i)) + " " + text);
        }
        return v;
    };
    int32_t has_separator = 0;
    ASSERT_EQ(rfl_ie(1), 0);
    ASSERT_EQ(rfl_menu(file, &has_separator), 0);
    EXPECT_EQ(GetMenuItemCount(file), 6) << "an empty list adds nothing";
    EXPECT_EQ(has_separator, 0);

    ASSERT_EQ(rfl_addfile("C:\\Docs\\Letter.VDK"), 0);
    ASSERT_EQ(rfl_menu(file, &has_separator), 0);
    // The second call to rfl_menu must replace the entry made by the first: the result has nine
    // items, the six original ones, one separator and two files. Both kinds of slash end the
    // folder part, and the letter case of the name is kept.
    ASSERT_EQ(rfl_addfile("/home/ann/report.vdk"), 0);
    ASSERT_EQ(rfl_menu(file, &has_separator), 0);
    EXPECT_EQ(has_separator, 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"10 &New", "10 &Open...", "0 ", "150 &1 report.vdk",
                                                 "151 &2 Letter.VDK", "10 &Close", "0 ", "10 &Print...",
                                                 "10 E&xit"}));
    DestroyMenu(file);
}

}  // namespace
