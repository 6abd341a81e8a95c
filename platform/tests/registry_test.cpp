/*
 * Drives the registry calls and compares their answers with what lands in a text file under the
 * settings folder. Tests write through the API, throw away the state in memory with
 * vxwin_registry_reload() and ask again, so a match after a reload shows that the file carried the
 * data. The fixture's create and set return raw results of the API, while get opens the key by its
 * path each time and so sees what can be reached by name. Other tests plant file contents by hand,
 * count name comparisons, or make a write fail part-way. Reload after changing the file or the
 * environment, or the answers may still come from the old state.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/resource.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "vxtest/support.h"
#include "vxwin/errors.h"
#include "vxwin/registry.h"

namespace {

namespace fs = std::filesystem;

// The bytes of a literal, embedded zeros included, without the terminating zero.
template <size_t N>
std::string lit(const char (&s)[N]) {
    // N counts the zero the compiler appends, so N - 1 drops that one and keeps those written out:
    // lit("a.vdc\0") has 6 bytes, five characters and one zero.
    return std::string(s, N - 1);
}

// Each test gets its own settings folder and a registry read afresh from it.
class Registry : public ::testing::Test {
protected:
    // The fixture's members are constructed before SetUp runs, so this reload already sees the new
    // XDG_CONFIG_HOME. Without it, keys of the previous test would still be in memory.
    void SetUp() override { vxwin_registry_reload(); }

    // Where the registry is expected to keep its file. Tests also plant their own contents here.
    fs::path file() const { return dir_ / "velmora" / "registry.txt"; }

    // Files the registry moved out of the way because it could not read them. The folder may not
    // exist yet, and iterating a missing folder throws, so that case answers an empty list.
    std::vector<fs::path> set_aside_files() const {
        std::vector<fs::path> out;
        if (!fs::exists(dir_ / "velmora")) return out;
        // rfind with position 0 can match at the start alone, which makes it a prefix test.
        for (const auto& e : fs::directory_iterator(dir_ / "velmora"))
            if (e.path().filename().string().rfind("registry.damaged-", 0) == 0) out.push_back(e.path());
        return out;
    }

    // Opens the key when it exists already, so tests also use it to get a handle on an old key. A
    // failure is recorded without stopping the test and gives a null handle. The caller closes the
    // handle.
    static HKEY create(HKEY root, const char* sub, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, sub, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS) << sub;
        return k;
    }

    // Passes the exact bytes with no terminator added, so a string can be stored with or without
    // its zero. The result is returned unchecked because several tests expect an error.
    static LONG set(HKEY k, const char* name, DWORD type, const std::string& data) {
        return RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                              DWORD(data.size()));
    }

    // Type and bytes of a value, through the size query first, as callers do.
    static std::pair<DWORD, std::string> get(HKEY root, const char* sub, const char* name) {
        // A missing key and a missing value both answer type ~0u, which no test stores, so
        // checking .first is enough to see that nothing is there; the text tells the two apart.
        HKEY k;
        if (RegOpenKeyExA(root, sub, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return {~0u, "<no key>"};
        DWORD type = 0, size = 0;
        std::string data;
        if (RegQueryValueExA(k, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            // For an empty value data() is still not null, so the second call is a read of 0 bytes
            // and not another size query.
            data.resize(size);
            if (RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
                ERROR_SUCCESS)
                data = "<read failed>";
        } else {
            type = ~0u;
            data = "<no value>";
        }
        RegCloseKey(k);
        return {type, data};
    }

    // Must stay above xdg_, whose initializer uses dir_. Destruction runs in reverse, so xdg_ goes
    // while the folder is still there.
    vxtest::TempDir dir_;
    vxtest::ScopedEnv xdg_{"XDG_CONFIG_HOME", dir_.str()};
};

// One value to write and to expect back byte for byte; key is a path relative to root, and an
// empty name means the key's default value.
struct Stored {
    HKEY root;
    const char* key;
    const char* name;
    DWORD type;
    std::string data;
};

const std::vector<Stored>& every_kind() {
    std::string all_bytes;
    // Each byte from 0 to 255 once, so a binary value has to bring zeros, line ends and quotes
    // through a text file.
    for (int i = 0; i < 256; ++i) all_bytes += char(i);
    // Picked to strain the file format: a REG_DWORD of 3 bytes that cannot be written as a number,
    // strings with and without a final zero, an empty value, and a key name with brackets, quotes,
    // a percent sign and a byte above 127. Built on the first call and shared afterwards, so the
    // returned reference stays valid.
    static const std::vector<Stored> values = {
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel", "setupName", REG_SZ,
         lit("Z:\\home\\ann\\VELMORA.VSF\0")},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\VELMORA.VSF", "xModPos", REG_DWORD,
         lit("\x02\0\0\0")},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\VELMORA.VSF", "Userinterface Colors",
         REG_BINARY, all_bytes},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\VELMORA.VSF", "empty", REG_BINARY, ""},
        {HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel\\VELMORA.VSF", "CacheLimit", REG_DWORD,
         "abc"},  // odd size
        {HKEY_CURRENT_USER, "Odd [keys] \"quoted\" %20 M\xFCller", "", REG_SZ,
         lit("100% \"sure\"\t\xE9\n\0")},
        {HKEY_CURRENT_USER, "Odd [keys] \"quoted\" %20 M\xFCller", "path", REG_EXPAND_SZ, lit("%TEMP%\\x\0")},
        {HKEY_CURRENT_USER, "Odd [keys] \"quoted\" %20 M\xFCller", "list", REG_MULTI_SZ, lit("a\0bc\0\0")},
        {HKEY_CURRENT_USER, "Odd [keys] \"quoted\" %20 M\xFCller", "no zero", REG_SZ, "abc"},
        {HKEY_CURRENT_USER, "Odd [keys] \"quoted\" %20 M\xFCller", "big", REG_DWORD_BIG_ENDIAN,
         lit("\0\0\0\x07")},
    };
    return values;
}

// A registry file of one chain of keys `levels` deep under HKEY_CURRENT_USER.
std::string deep_file(int levels) {
    // Writes each parent before its child, since a key before its parent counts as damage. With
    // levels = 2 the lines are the root, root\k and root\k\k. Each line repeats the whole path, so
    // the size grows with the square of the depth.
    std::string text = "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER]\n";
    std::string path = "HKEY_CURRENT_USER";
    for (int i = 0; i < levels; ++i) {
        path += "\\k";
        text += '[' + path + "]\n";
    }
    return text + "END\n";
}

TEST_F(Registry, EveryKindOfValueSurvivesARestart) {
    for (const Stored& v : every_kind()) {
        HKEY k = create(v.root, v.key);
        EXPECT_EQ(set(k, v.name, v.type, v.data), ERROR_SUCCESS) << v.name;
        RegCloseKey(k);
    }
    // The file is read with no flush in between: the changes must be on disk by now. The searches
    // below also pin the format: backslashes stay single, the final zero of a string is not
    // spelled out, and the bytes 02 00 00 00 appear as the decimal number 2.
    const std::string text = vxtest::read_file(file());
    EXPECT_EQ(text.rfind("VELMORA-REGISTRY 1\n", 0), 0u);
    EXPECT_NE(text.find("\"setupName\" = sz \"Z:\\home\\ann\\VELMORA.VSF\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"xModPos\" = dword 2\n"), std::string::npos) << text;

    // Without this the comparison below could be answered from memory and would say nothing about
    // the file.
    vxwin_registry_reload();
    for (const Stored& v : every_kind()) {
        const auto [type, data] = get(v.root, v.key, v.name);
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    // Nothing was left beside the file.
    for (const auto& e : fs::directory_iterator(dir_ / "velmora"))
        EXPECT_EQ(e.path().filename(), "registry.txt");
}

// A name is matched without regard to case but keeps the spelling it was first stored with;
// setting it again in another case replaces the data and adds no second value.
TEST_F(Registry, NamesIgnoreCaseAndPathsTolerateALeadingBackslash) {
    HKEY k = create(HKEY_CURRENT_USER, "Software\\NRV\\Editor");
    ASSERT_EQ(set(k, "Tabs", REG_DWORD, lit("\x04\0\0\0")), ERROR_SUCCESS);
    ASSERT_EQ(set(k, "TABS", REG_DWORD, lit("\x08\0\0\0")), ERROR_SUCCESS);  // the same value
    RegCloseKey(k);
    EXPECT_EQ(get(HKEY_CURRENT_USER, "\\SOFTWARE\\nrv\\EDITOR", "tabs").second, lit("\x08\0\0\0"));

    // Creating a key that exists opens it, here through another case and a trailing backslash, and
    // the disposition reports which of the two happened.
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\NRV\\editor\\", 0, nullptr, 0, KEY_READ, nullptr,
                              &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    char name[32];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Tabs") << "the first spelling is kept";
    RegCloseKey(k);

    // HKEY_CLASSES_ROOT is a view of the machine's classes.
    k = create(HKEY_CLASSES_ROOT, ".vdc");
    set(k, "", REG_SZ, lit("Velmora.Document\0"));
    RegCloseKey(k);
    EXPECT_EQ(get(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.VDC", "").second, lit("Velmora.Document\0"));

    // One backslash at either end of a path is accepted, but an empty name in the middle is an
    // error of its own, distinct from a key that is not found.
    HKEY bad;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\\\b", 0, KEY_READ, &bad), ERROR_BAD_PATHNAME);
}

TEST_F(Registry, QueryAnswersAsWindowsDoes) {
    HKEY k = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\Recent File List");
    ASSERT_EQ(set(k, "RecentFile0", REG_SZ, lit("a.vdc\0")), ERROR_SUCCESS);
    ASSERT_EQ(set(k, "bare", REG_SZ, "xyz"), ERROR_SUCCESS);

    // A null data pointer asks for the size alone: five characters and the stored zero make 6.
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(k, "RecentFile0", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, DWORD(REG_SZ));

    // The dashes show whether a zero was really written: if "xyz" were copied without one, the
    // buffer would read "xyz----".
    char buf[8] = "-------";
    size = 3;
    EXPECT_EQ(RegQueryValueExA(k, "RecentFile0", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u) << "the size needed";

    size = sizeof buf;  // a string stored without its zero is terminated when there is room
    EXPECT_EQ(RegQueryValueExA(k, "bare", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_SUCCESS);
    // The zero added for the caller's comfort is not counted; the size stays that of the stored
    // data.
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(buf, "xyz");

    EXPECT_EQ(RegQueryValueExA(k, "RecentFile3", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, since its room is unknown.
    EXPECT_EQ(RegQueryValueExA(k, "RecentFile0", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    HKEY none;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &none),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(k);
    // A closed handle has to be recognised as such by later calls, a second close included.
    EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(k, "RecentFile0", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumeratesValuesInOrderAndKeysByName) {
    HKEY k = create(HKEY_CURRENT_USER, "Enum");
    // Created out of order on purpose: keys come back sorted by name, whereas the values set next
    // come back in the order they were set.
    for (const char* sub : {"zeta", "Alpha", "beta"}) RegCloseKey(create(k, sub));
    for (const char* name : {"second", "first", "a-rather-long-name"})
        set(k, name, REG_DWORD, lit("\1\0\0\0"));

    std::vector<std::string> keys, values;
    char name[64];
    DWORD cch;
    for (DWORD i = 0;; ++i) {
        // The count goes in as the room in the buffer and comes out as the length without the
        // zero, so it must be set again before each call. Left alone, "beta" would leave 4, too
        // little for "zeta" and its zero.
        cch = sizeof name;
        const LONG r = RegEnumKeyExA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        // Ending on this code alone means that another error fails the test and does not pass for
        // a short list.
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(cch, std::strlen(name));
        keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        cch = sizeof name;
        DWORD type, size = 4;
        BYTE data[4];
        const LONG r = RegEnumValueA(k, i, name, &cch, nullptr, &type, data, &size);
        if (r == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        values.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
    EXPECT_EQ(values, (std::vector<std::string>{"second", "first", "a-rather-long-name"}));

    // Value 2 is "a-rather-long-name", 18 characters and a zero, so room for 5 is too little.
    cch = 5;
    EXPECT_EQ(RegEnumValueA(k, 2, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    // Here the name fits but the data does not: 2 bytes of room for a dword, and size comes back
    // as the 4 needed.
    DWORD size = 2;
    BYTE small[2];
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(k, 0, name, &cch, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegEnumKeyA(k, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Alpha");
    RegCloseKey(k);
}

TEST_F(Registry, DeletingValuesAndKeys) {
    // Creates the missing parent Del along with Child. This handle stays open through the
    // deletions below.
    HKEY k = create(HKEY_CURRENT_USER, "Del\\Child");
    set(k, "v", REG_DWORD, lit("\1\0\0\0"));
    EXPECT_EQ(RegDeleteValueA(k, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(k, "V"), ERROR_FILE_NOT_FOUND);

    // A key with subkeys cannot be deleted, so a tree has to be taken down from its leaves.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del"), ERROR_ACCESS_DENIED) << "it has a subkey";
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "del\\CHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Del\\Child"), ERROR_FILE_NOT_FOUND);
    // Deleting succeeds while a handle is open. The handle belongs to the key that was deleted and
    // not to its path, so a new key of the same name does not revive it; it still has to be
    // closed.
    EXPECT_EQ(set(k, "v", REG_DWORD, lit("\1\0\0\0")), ERROR_KEY_DELETED) << "the open handle is stale";
    RegCloseKey(create(HKEY_CURRENT_USER, "Del\\Child"));
    EXPECT_EQ(set(k, "v", REG_DWORD, lit("\1\0\0\0")), ERROR_KEY_DELETED) << "even when recreated";
    RegCloseKey(k);

    vxwin_registry_reload();
    HKEY again;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Del\\Child", 0, KEY_READ, &again), ERROR_SUCCESS);
    RegCloseKey(again);
}

TEST_F(Registry, AccessGivenAtOpeningIsEnforced) {
    // Made with full access and closed, so that the handle below carries nothing but
    // KEY_QUERY_VALUE. Setting a value, creating a subkey and listing subkeys each need a right it
    // lacks.
    RegCloseKey(create(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel"));
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora\\kernel", 0, KEY_QUERY_VALUE, &k),
              ERROR_SUCCESS);
    EXPECT_EQ(set(k, "x", REG_DWORD, lit("\1\0\0\0")), ERROR_ACCESS_DENIED);
    HKEY sub;
    EXPECT_EQ(RegCreateKeyExA(k, "new", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);
    char name[8];
    EXPECT_EQ(RegEnumKeyA(k, 0, name, sizeof name), ERROR_ACCESS_DENIED);
    RegCloseKey(k);
}

TEST_F(Registry, ShortForms) {
    // The key does not exist yet and is created by the call. The size argument of 0 does not
    // shorten the string: it is read back below as 5 bytes, "open" and its zero.
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Velmora.Document\\shell", REG_SZ, "open", 0), ERROR_SUCCESS);
    char buf[16];
    LONG size = sizeof buf;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Velmora.Document\\shell", buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "open");
    EXPECT_EQ(size, 5);
    size = sizeof buf;  // a key without a default value answers an empty string
    // This key came into being as the parent of shell, so nobody gave it a default value.
    // RegQueryValueA reports success here, where RegQueryValueExA answers ERROR_FILE_NOT_FOUND for
    // a missing value.
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Velmora.Document", buf, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "");
    HKEY k;
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Velmora.Document", &k), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
    RegCloseKey(k);
}

TEST_F(Registry, DamagedFileIsSetAsideAndReplaced) {
    // Lacks the END line, so on its own it is the "cut short" case. Cases built on it hold a
    // readable App\v before the damage, which would show up if part of a damaged file were kept.
    const std::string good =
        "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\App]\n\"v\" = dword 7\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Several sit just past a limit: 4294967296 is one more than 32 bits hold, "abc" is three hex
    // digits and so no whole number of bytes, "V" repeats "v" in another case, and 513 levels is
    // one more than allowed.
    const Case cases[] = {
        {"empty file", ""},
        {"bad header", "VELMORA-REGISTRY 9\n[HKEY_CURRENT_USER]\nEND\n"},
        {"cut short", good},
        {"last line cut", good + "EN"},
        {"bad line", good + "garbage\nEND\n"},
        {"bad escape", good + "\"a%4\" = dword 1\nEND\n"},
        {"raw control byte", good + "\"a\tb\" = dword 1\nEND\n"},
        {"unterminated text", good + "\"a\" = sz \"abc\nEND\n"},
        {"dword too big", good + "\"a\" = dword 4294967296\nEND\n"},
        {"odd hex", good + "\"a\" = binary abc\nEND\n"},
        {"unknown kind", good + "\"a\" = float 1.5\nEND\n"},
        {"value twice", good + "\"V\" = dword 8\nEND\n"},
        {"key before parent", "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER\\A\\B]\nEND\n"},
        {"unknown root", "VELMORA-REGISTRY 1\n[HKEY_NOWHERE]\nEND\n"},
        {"value before key", "VELMORA-REGISTRY 1\n\"v\" = dword 1\nEND\n"},
        {"text after END", good + "END\n[HKEY_CURRENT_USER\\B]\n"},
        // Names no caller can give: a key named so would enumerate as a name that opens another key.
        {"zero in a key name", "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER\\%00a]\nEND\n"},
        {"backslash in a key name", "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER\\a%5Cb]\nEND\n"},
        {"zero in a value name", good + "\"a%00\" = dword 1\nEND\n"},
        {"key nested too deep", deep_file(513)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files set aside by the previous case must go first, or the count of exactly one below
        // would not hold.
        for (const fs::path& p : set_aside_files()) fs::remove(p);
        vxtest::write_file(file(), c.text);
        ::testing::internal::CaptureStderr();
        vxwin_registry_reload();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("damaged"), std::string::npos) << warning;

        EXPECT_EQ(get(HKEY_CURRENT_USER, "App", "v").first, ~0u) << "nothing of it was read";
        // The damaged file is moved and not copied, so its old name is free for the next write.
        EXPECT_FALSE(fs::exists(file()));
        const auto aside = set_aside_files();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(vxtest::read_file(aside[0]), c.text) << "kept as it was";
    }
    // The registry goes on with a fresh file.
    HKEY k = create(HKEY_CURRENT_USER, "App");
    EXPECT_EQ(set(k, "v", REG_DWORD, lit("\x09\0\0\0")), ERROR_SUCCESS);
    RegCloseKey(k);
    vxwin_registry_reload();
    EXPECT_EQ(get(HKEY_CURRENT_USER, "App", "v").second, lit("\x09\0\0\0"));

    // A file that is fine reads without a warning.
    vxtest::write_file(file(), good + "END\n");
    ::testing::internal::CaptureStderr();
    // The same text that failed above, now with its END line: this shows that the cases were
    // refused for their own damage and not for the part they share.
    vxwin_registry_reload();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(get(HKEY_CURRENT_USER, "app", "V").second, lit("\x07\0\0\0"));
}

// Work is counted in name comparisons: a file must cost about its size to read, and walking every
// key about the number of keys times their depth, whatever the shape of the tree.
TEST_F(Registry, LargeTreesLoadAndWalkInWorkNearTheirSize) {
    // Builds n sibling keys under W. Reversed, with n = 20000, the first is k19999 and the last
    // k0, so that a cost hidden by one order of arrival shows in the other.
    const auto wide = [](int n, bool reversed) {
        std::string text = "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER]\n[HKEY_CURRENT_USER\\W]\n";
        for (int i = 0; i < n; ++i)
            text += "[HKEY_CURRENT_USER\\W\\k" + std::to_string(reversed ? n - 1 - i : i) + "]\n";
        return text + "END\n";
    };
    std::string values = "VELMORA-REGISTRY 1\n[HKEY_CURRENT_USER]\n";
    for (int i = 0; i < 20000; ++i) values += "\"v" + std::to_string(i) + "\" = dword 1\n";
    values += "END\n";
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        size_t keys, values;  // under HKEY_CURRENT_USER, the system's own keys left out
    };
    // The key counts include W itself, hence 20001 for 20000 siblings. A refused file leaves
    // nothing to walk but must still be refused within the work limit.
    const Case cases[] = {
        {"512 levels, the deepest there may be", deep_file(512), true, 512, 0},
        {"2000 levels", deep_file(2000), false, 0, 0},
        {"20000 keys side by side", wide(20000, false), true, 20001, 0},
        {"20000 keys side by side in reverse order", wide(20000, true), true, 20001, 0},
        {"20000 values", values, true, 0, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::write_file(file(), c.text);
        // The counter runs on across reloads, so the work of a case is a difference, covering both
        // the reading and the walk.
        const unsigned long long before = vxwin_registry_name_compares();
        ::testing::internal::CaptureStderr();
        vxwin_registry_reload();
        const std::string warning = ::testing::internal::GetCapturedStderr();
        if (c.loads)
            EXPECT_EQ(warning, "");
        else
            EXPECT_NE(warning.find("key nested too deep"), std::string::npos) << warning;

        // Every key opened by the name it enumerates as, every value listed.
        size_t keys = 0, values_seen = 0;
        // Open handles still to be visited. A list takes the place of recursion, and each handle
        // is closed once its values and subkeys are listed; in the wide cases some 20000 are open
        // at once.
        std::vector<HKEY> todo;
        HKEY user;
        // A null subkey opens the root itself, which gives the walk a handle it can close like the
        // others.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &user), ERROR_SUCCESS);
        todo.push_back(user);
        while (!todo.empty()) {
            const HKEY k = todo.back();
            todo.pop_back();
            char name[64];
            DWORD cch = sizeof name;
            for (DWORD i = 0; RegEnumValueA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
                 ++i, cch = sizeof name)
                ++values_seen;
            cch = sizeof name;
            for (DWORD i = 0; RegEnumKeyExA(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
                 ++i, cch = sizeof name) {
                // Present without being in the file, so it is left out of the count, but only
                // directly under the root.
                if (k == user && std::strcmp(name, "Control Panel") == 0) continue;
                HKEY sub;
                ASSERT_EQ(RegOpenKeyExA(k, name, 0, KEY_READ, &sub), ERROR_SUCCESS) << name;
                todo.push_back(sub);
                ++keys;
            }
            RegCloseKey(k);
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(values_seen, c.values);
        const unsigned long long work = vxwin_registry_name_compares() - before;
        // The file of 20000 values has about 369000 bytes, which allows some 3 million
        // comparisons. Comparing each new name with all earlier ones would take about 200 million.
        EXPECT_LE(work, 8 * c.text.size()) << "name comparisons for " << c.text.size() << " bytes";
    }
}

// Depth is measured from the root and not from the handle given, so one more level is refused both
// through the deepest key and by full path. Through HKEY_CLASSES_ROOT the same 512 names make 514
// levels, as SOFTWARE and Classes come before them.
TEST_F(Registry, KeysNestAtMost512Levels) {
    // Starts with one level and adds 511.
    std::string path = "k";
    for (int i = 1; i < 512; ++i) path += "\\k";
    HKEY k = create(HKEY_CURRENT_USER, path.c_str());
    HKEY deeper;
    EXPECT_EQ(RegCreateKeyExA(k, "k", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (path + "\\k").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &deeper, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(set(k, "v", REG_DWORD, lit("\x05\0\0\0")), ERROR_SUCCESS);
    RegCloseKey(k);
    // Classes keys count from the root of HKEY_LOCAL_MACHINE.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper,
                              nullptr),
              ERROR_BAD_PATHNAME);

    ::testing::internal::CaptureStderr();
    // Creating and reading must agree on the limit; otherwise the registry could write a file that
    // it would set aside as damaged at the next start.
    vxwin_registry_reload();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the deepest key is read back";
    EXPECT_EQ(get(HKEY_CURRENT_USER, path.c_str(), "v").second, lit("\x05\0\0\0"));
}

// The file size limit stops the write of the new file part-way, as a crash or a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error the
        // registry can report.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lim = old_;
        // Lowers the soft limit alone: an unprivileged process may raise that again up to the hard
        // limit, which the destructor relies on. The limit applies to each file the process
        // writes, so keep the scope short.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        // The limit goes first, so the signal is still ignored for as long as the limit is in
        // force.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_;
    void (*old_handler_)(int);
};

TEST_F(Registry, AFailedWriteLeavesTheOldFileWholeAndChangesNothing) {
    HKEY k = create(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora");
    ASSERT_EQ(set(k, "MemoryUsage", REG_DWORD, lit("\x32\0\0\0")), ERROR_SUCCESS);
    // Read straight after the set with the key still open: a change is on disk when the call
    // returns.
    const std::string before = vxtest::read_file(file());

    {
        // Leaves room for the old contents and 16 bytes more, too little for the 520 bytes of data
        // or the key name of 100 characters added below.
        FileSizeLimit limit(before.size() + 16);
        EXPECT_EQ(set(k, "infPrinter", REG_BINARY, std::string(520, '\x5A')), ERROR_DISK_FULL);
        HKEY sub;
        EXPECT_EQ(RegCreateKeyExA(k, std::string(100, 'k').c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &sub, nullptr),
                  ERROR_DISK_FULL);
    }
    EXPECT_EQ(vxtest::read_file(file()), before);
    for (const auto& e : fs::directory_iterator(dir_ / "velmora"))
        EXPECT_EQ(e.path().filename(), "registry.txt") << "no partial file left behind";
    EXPECT_EQ(get(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora", "infPrinter").first, ~0u)
        << "the change was undone";
    // The failed creation must be undone in memory too, or the key would be visible now and gone
    // after a restart.
    HKEY none;
    EXPECT_EQ(RegOpenKeyExA(k, std::string(100, 'k').c_str(), 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);

    RegCloseKey(k);
    // What a process that died while writing left behind goes at the next start.
    vxtest::write_file(file().string() + ".new-99999999", before.substr(0, 20));
    vxwin_registry_reload();
    // The value comes from registry.txt; the cut-off leftover beside it is removed and not read.
    EXPECT_EQ(get(HKEY_LOCAL_MACHINE, "SOFTWARE\\NRV\\Velmora", "MemoryUsage").second, lit("\x32\0\0\0"));
    EXPECT_FALSE(fs::exists(file().string() + ".new-99999999"));
}

// A locale whose decimal separator is a comma: an installed one, else one compiled for the test.
std::string comma_locale(const fs::path& scratch, std::optional<vxtest::ScopedEnv>& locpath) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        // newlocale gives null for a locale that is not installed, so this merely probes the name;
        // the object is freed at once.
        if (locale_t l = newlocale(LC_NUMERIC_MASK, name, locale_t(0))) {
            freelocale(l);
            return name;
        }
    }
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + (scratch / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // An empty name tells the caller to skip the rest of the test, as when localedef is missing.
    if (std::system(cmd.c_str()) != 0) return {};
    // LOCPATH names the folder that holds the compiled locale's folder. It is set through the
    // caller's optional so that it outlives this function, and an optional left empty tells the
    // caller that an installed locale was used.
    locpath.emplace("LOCPATH", scratch.string());
    return "de_DE.UTF-8";
}

TEST_F(Registry, DecimalSeparatorFollowsTheLocaleUntilStored) {
    const char* intl = "\\Control Panel\\International";
    {
        vxtest::ScopedEnv all("LC_ALL", "C");
        vxwin_registry_reload();
        EXPECT_EQ(get(HKEY_CURRENT_USER, intl, "sDecimal"), std::make_pair(DWORD(REG_SZ), lit(".\0")));
    }
    {
        // LC_ALL outranks LC_NUMERIC, so it has to be out of the way for the next line to count.
        vxtest::ScopedEnv all("LC_ALL", std::nullopt);
        vxtest::ScopedEnv numeric("LC_NUMERIC", "xx_NOWHERE.UTF-8");
        vxwin_registry_reload();
        EXPECT_EQ(get(HKEY_CURRENT_USER, intl, "sDecimal").second, lit(".\0")) << "unknown locale";
    }

    // Declared at test level because the later reloads must still find the compiled locale.
    std::optional<vxtest::ScopedEnv> locpath;
    const std::string comma = comma_locale(dir_.path(), locpath);
    if (comma.empty()) GTEST_SKIP() << "no locale with a decimal comma here";
#if defined(__SANITIZE_ADDRESS__)
    // The C library's newlocale keeps a copy of LOCPATH that it never frees.
    if (locpath) __lsan_disable();
#endif
    vxtest::ScopedEnv all("LC_ALL", std::nullopt);
    vxtest::ScopedEnv numeric("LC_NUMERIC", comma);
    vxwin_registry_reload();
    EXPECT_EQ(get(HKEY_CURRENT_USER, intl, "sDecimal").second, lit(",\0"));

    // Another value in the key is saved; the answer from the locale is not.
    HKEY k = create(HKEY_CURRENT_USER, intl);
    set(k, "sList", REG_SZ, lit(";\0"));
    // The separator taken from the locale is an answer and not a stored value. Were it saved along
    // with sList, a later change of locale would no longer show.
    EXPECT_EQ(vxtest::read_file(file()).find("sDecimal"), std::string::npos);
    // A stored separator wins over the locale.
    set(k, "sDecimal", REG_SZ, lit("'\0"));
    RegCloseKey(k);
    // The comma locale is still in force here, so getting the apostrophe back shows that the
    // stored value was preferred.
    vxwin_registry_reload();
    EXPECT_EQ(get(HKEY_CURRENT_USER, intl, "sDecimal").second, lit("'\0"));
#if defined(__SANITIZE_ADDRESS__)
    // Pairs with the disable above under the same condition, as the two calls must balance.
    if (locpath) __lsan_enable();
#endif
}

}  // namespace
