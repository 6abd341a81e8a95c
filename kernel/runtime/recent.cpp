// The recent-file list: a memory block of names, each ended by a zero byte, the whole list by one
// more; index 0 is the most recent. The registry keeps it between runs, one string value per
// entry.

#include "vxk/recent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "store/access.h"
#include "vxk/memory.h"
#include "vxwin/menu.h"
#include "vxwin/path.h"
#include "vxwin/registry.h"
#include "vxwin/errors.h"
#include "vxwin/strings.h"

namespace {

using vxk_store::Block;
using vxk_store::guarded;

constexpr char kKey[] = "Software\\NRV\\Velmora\\Recent File List";
// Includes the closing zero byte, so a name of up to 259 characters fits.
constexpr DWORD kNameRoom = 260;
constexpr uint16_t kGroup = 0;

// Zero means there is no list. rfl_ie creates the block and releases it; write_list resizes it in
// place under the same handle.
int32_t g_hrfl = 0;
// The limit used when a name is added. rfl_menu clears RFL_MAXFILES menu ids, so a larger limit
// would leave old entries behind in the menu.
int32_t g_maxrfl = RFL_MAXFILES;

// Index 3 gives "RecentFile3". save_files parses this pattern to find old entries, so change both
// together.
std::string value_name(size_t idx)
{
    char name[32];
    std::snprintf(name, sizeof name, "RecentFile%zu", idx);
    return name;
}

// The names of the list; an error when there is no list.
int32_t read_list(std::vector<std::string>* names)
{
    names->clear();
    Block b;
    const int32_t r = b.open(g_hrfl, false);
    if (r < 0)
        return r;
    const char* p = reinterpret_cast<const char*>(b.p());
    size_t at = 0;
    // For "a.doc", "b.doc" and the final zero, the names start at 0 and 6, and the zero at 12 ends
    // the loop. The size test also stops a block that lacks its end mark.
    while (at < b.size() && p[at]) {
        const size_t n = strnlen(p + at, b.size() - at);
        names->emplace_back(p + at, n);
        at += n + 1;
    }
    return 0;
}

// Builds the whole image first, then sizes the block to it: "ab" and "c" take 3 + 2 + 1 = 6 bytes,
// an empty list takes one zero byte. The pointer is fetched after the resize, which may move the
// data.
int32_t write_list(const std::vector<std::string>& names)
{
    std::string bytes;
    for (const std::string& n : names)
        bytes.append(n).push_back('\0');
    bytes.push_back('\0');
    Block b;
    int32_t r = b.open(g_hrfl, true);
    if (r >= 0 && (r = b.resize(static_cast<uint32_t>(bytes.size()))) >= 0)
        std::memcpy(b.p(), bytes.data(), bytes.size());
    return r < 0 ? r : 0;
}

// The entries for the indices 0, 1, 2 ... up to the first one missing (or empty, or too long).
void load_files(std::vector<std::string>* names)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (size_t i = 0;; ++i) {
        char buf[kNameRoom];
        DWORD size = sizeof buf;
        DWORD type = 0;
        if (RegQueryValueExA(key, value_name(i).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            break;
        // Registry strings need not be stored with their zero byte, so the length is bounded by
        // the size that was returned.
        const size_t n = strnlen(buf, std::min<size_t>(size, sizeof buf));
        // A name that fills the whole buffer has no room for its zero byte and ends the list like
        // an empty one.
        if (n == 0 || n == sizeof buf)
            break;
        names->emplace_back(buf, n);
    }
    RegCloseKey(key);
}

// Every entry under its index; entries of a longer list saved before are taken away, so that
// they cannot come back. Registry errors leave the registry as it is.
void save_files(const std::vector<std::string>& names)
{
    HKEY key = nullptr;
    // An empty list only opens an existing key, to clear its old entries; a list with names
    // creates the key if needed.
    if (names.empty() ? RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS
                      : RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    for (size_t i = 0; i < names.size(); ++i)
        RegSetValueExA(key, value_name(i).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(names[i].c_str()),
                       static_cast<DWORD>(names[i].size() + 1));
    // Collected first and deleted after the loop, because deleting during RegEnumValueA shifts the
    // indices and would skip values.
    std::vector<std::string> stale;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        const LONG r = RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        unsigned long idx = 0;
        char tail = 0;
        // A result of 1 means a number with nothing behind it; "RecentFile5x" gives 2 and is left
        // alone. With four names, "RecentFile7" is removed since 7 >= 4.
        if (r == ERROR_SUCCESS && std::sscanf(name, "RecentFile%lu%c", &idx, &tail) == 1 && idx >= names.size())
            stale.emplace_back(name);
    }
    for (const std::string& s : stale)
        RegDeleteValueA(key, s.c_str());
    RegCloseKey(key);
}

// The entry at idx into pbuf, cut to fit.
int32_t copy_entry(int32_t idx, char* pbuf, int32_t size)
{
    std::vector<std::string> names;
    const int32_t r = read_list(&names);
    if (r < 0)
        return r;
    if (idx < 0 || static_cast<size_t>(idx) >= names.size())
        return RFL_ENOENTRY;
    // Without a buffer the call only tells whether the entry exists. With size 8, a name of 12
    // characters is cut to 7 and a zero byte.
    if (pbuf && size > 0) {
        const size_t n = std::min(names[idx].size(), static_cast<size_t>(size - 1));
        std::memcpy(pbuf, names[idx].data(), n);
        pbuf[n] = 0;
    }
    return 0;
}

}  // namespace

// A nonzero mode creates the list and fills it from the registry; zero saves and releases it.
// Ending without a list does nothing and returns 0.
int32_t rfl_ie(int16_t mode)
{
    return guarded([&]() -> int32_t {
        std::vector<std::string> names;
        if (mode) {
            if (g_hrfl)
                emm_rel(g_hrfl);
            g_hrfl = 0;
            void* a = nullptr;
            int32_t r = emm_alloc(1, kGroup, &g_hrfl, &a);
            if (r < 0)
                return r;
            // One zero byte is a valid empty list, so the block is usable even if the registry
            // yields no names.
            static_cast<char*>(a)[0] = 0;
            if ((r = emm_ewrite(g_hrfl)) < 0)
                return r;
            load_files(&names);
            return names.empty() ? 0 : write_list(names);
        }
        if (!g_hrfl)
            return 0;
        // A list that cannot be read is not saved, which keeps the registry entries from being
        // wiped by an empty one.
        if (read_list(&names) >= 0)
            save_files(names);
        const int32_t r = emm_rel(g_hrfl);
        g_hrfl = 0;
        return r < 0 ? r : 0;
    });
}

int32_t rfl_addfile(const char* pfname)
{
    if (!pfname || !pfname[0])
        return -20;
    return guarded([&]() -> int32_t {
        std::vector<std::string> names;
        const int32_t r = read_list(&names);
        if (r < 0)
            return r;
        size_t i = 0;
        // Names that differ in case name different files.
        while (i < names.size() && names[i] != pfname)
            ++i;
        // The name is already the most recent, so the block needs no rewriting.
        if (i == 0 && !names.empty())
            return 0;
        if (i < names.size()) {
            // A known name moves to the front: adding C to A, B, C gives C, A, B. The string is
            // taken out before erase destroys its place.
            std::string moved = std::move(names[i]);
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
            names.insert(names.begin(), std::move(moved));
        } else {
            names.insert(names.begin(), pfname);
            // Only a new name can make the list too long; the oldest one at the end is dropped.
            if (names.size() > static_cast<size_t>(g_maxrfl))
                names.resize(static_cast<size_t>(g_maxrfl));
        }
        return write_list(names);
    });
}

int32_t rfl_nfiles(int32_t* pn)
{
    return guarded([&]() -> int32_t {
        std::vector<std::string> names;
        const int32_t r = read_list(&names);
        if (pn)
            *pn = r < 0 ? 0 : static_cast<int32_t>(names.size());
        return r < 0 ? r : 0;
    });
}

// Start with *pidx at -1 to get entry 0. The index advances only on success, so after the last
// entry it still points to that entry.
int32_t rfl_next(int32_t* pidx, char* pbuf, int32_t size)
{
    return guarded([&]() -> int32_t {
        const int32_t r = copy_entry(*pidx + 1, pbuf, size);
        if (r >= 0)
            ++*pidx;
        return r;
    });
}

int32_t rfl_get(int32_t idx, char* pbuf, int32_t size)
{
    return guarded([&] { return copy_entry(idx, pbuf, size); });
}

int32_t rfl_menu(HMENU hfile, int32_t* phassep)
{
    return guarded([&]() -> int32_t {
        int32_t n = 0;
        int32_t r = rfl_nfiles(&n);
        // With an empty list the menu is left as it is.
        if (r < 0 || n == 0)
            return r;
        // Removes the entries of an earlier call by id, so that the list can be rebuilt without
        // duplicates; ids not in the menu are simply not found.
        for (int32_t i = 0; i < RFL_MAXFILES; ++i)
            DeleteMenu(hfile, RFL_FIRSTID + static_cast<UINT>(i), MF_BYCOMMAND);
        // Keeps the last four items of the menu below the inserted ones. It is computed anew for
        // each insertion: 12 items give position 8, then 13 give 9, which keeps the files in list
        // order.
        const auto tail = [&] { return static_cast<UINT>(std::max(GetMenuItemCount(hfile) - 4, 0)); };
        // The caller keeps this flag between calls, so the separator is inserted once and not
        // again on a rebuild.
        if (!*phassep) {
            InsertMenuA(hfile, tail(), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            *phassep = 1;
        }
        char name[kNameRoom];
        for (int32_t idx = -1; rfl_next(&idx, name, sizeof name) >= 0;) {
            const std::string file(vxwin::path_filename(name));
            char text[kNameRoom + 16];
            // Numbering starts at 1 with the digit as access key: index 0 shows as "&1 " and the
            // bare file name, while its id stays RFL_FIRSTID + 0.
            std::snprintf(text, sizeof text, "&%ld %s", static_cast<long>(idx + 1), file.c_str());
            InsertMenuA(hfile, tail(), MF_BYPOSITION | MF_STRING, RFL_FIRSTID + static_cast<UINT>(idx), text);
        }
        return 0;
    });
}
