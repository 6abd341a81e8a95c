// Resources: the tables our resource compiler links into each deliverable, by instance handle.

#include "vxwin/resources.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "modules.h"
#include "vxwin/errors.h"
#include "vxwin/strings.h"

namespace vxwin {

namespace {

// Answers Win32 resource calls from tables held in memory, grouped by the module that contains
// them. Registration fills a shared map guarded by one mutex, and lookups walk it to produce
// handles that are really pointers to table entries. LoadResource and SizeofResource check such a
// handle against the registered tables before reading through it. Entry and name pointers are used
// after the lock is released, so a table must stay registered while a lookup or enumeration on it
// is in progress.
struct Registry {
    std::mutex lock;
    // One module may register several tables, searched in registration order. A module whose last
    // table goes is removed, so a missing key means no resources.
    std::map<HMODULE, std::vector<const ResTable*>> tables;
};

// Never destroyed: objects unregister from their static destructors, which may run after ours.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// "#123" names the number 123.
std::optional<WORD> number_name(LPCSTR s) {
    // A lone "#" is not a number; it is compared as an ordinary name.
    if (s[0] != '#' || !s[1]) return std::nullopt;
    unsigned value = 0;
    for (const char* p = s + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit, so value cannot overflow however long the string is: "#65535"
        // passes, "#65536" does not.
        if (value > 0xffff) return std::nullopt;
    }
    return static_cast<WORD>(value);
}

bool matches(const ResId& id, LPCSTR want) {
    // This test must come first: a small integer passed as a pointer cannot be read as a string,
    // which the next line does.
    if (IS_INTRESOURCE(want)) return !id.name && id.id == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(want));
    if (auto n = number_name(want)) return !id.name && id.id == *n;
    return id.name && cp1252_iequal(id.name, want);
}

// Calls fn for each entry of that type, under the registry's lock; false, with the Windows error
// set, when the module has no resources at all.
template <class F>
bool for_each_of_type(HMODULE module, LPCSTR type, F fn) {
    if (!module) module = main_module();  // before the lock: it asks the dynamic loader
    auto& reg = registry();
    std::lock_guard lock(reg.lock);
    const auto it = reg.tables.find(module);
    if (it == reg.tables.end()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return false;
    }
    for (const ResTable* t : it->second) {
        for (uint32_t i = 0; i < t->count; ++i) {
            if (matches(t->entries[i].type, type)) fn(t->entries[i]);
        }
    }
    return true;
}

// The entries of a module with that type and name, in table order; sets the Windows error when
// there are none.
std::vector<const ResEntry*> entries_named(HMODULE module, LPCSTR type, LPCSTR name) {
    std::vector<const ResEntry*> found;
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return found;
    }
    bool type_seen = false;
    const bool any = for_each_of_type(module, type, [&](const ResEntry& e) {
        type_seen = true;
        if (matches(e.name, name)) found.push_back(&e);
    });
    // When any is false the error is already set, and must not be replaced here.
    if (any && found.empty()) SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return found;
}

// A handle FindResource gave out, or null.
const ResEntry* valid_entry(HRSRC res) {
    const auto* e = reinterpret_cast<const ResEntry*>(res);
    auto& reg = registry();
    std::lock_guard lock(reg.lock);
    for (const auto& [module, tables] : reg.tables) {
        for (const ResTable* t : tables) {
            if (e >= t->entries && e < t->entries + t->count) return e;
        }
    }
    return nullptr;
}

// String id of a block of 16, stored as counted UTF-16 strings.
std::optional<std::u16string> string_from_block(const ResEntry& block, UINT id) {
    const auto* p = static_cast<const uint8_t*>(block.data);
    size_t pos = 0;
    for (UINT i = 0;; ++i) {
        if (pos + 2 > block.size) return std::nullopt;
        // The length is little-endian and counts UTF-16 units, not bytes, hence the doubling
        // below.
        const size_t len = p[pos] | (p[pos + 1] << 8);
        pos += 2;
        if (pos + 2 * len > block.size) return std::nullopt;
        if (i == (id & 15)) {
            std::u16string s(len, u'\0');
            for (size_t k = 0; k < len; ++k) s[k] = static_cast<char16_t>(p[pos + 2 * k] | (p[pos + 2 * k + 1] << 8));
            return s;
        }
        pos += 2 * len;
    }
}

}  // namespace

void register_resources(const ResTable* table) {
    // The table's own address tells which module it belongs to; a table in no known module is
    // ignored.
    const HMODULE module = module_of_address(table);
    if (!module) return;
    auto& reg = registry();
    std::lock_guard lock(reg.lock);
    reg.tables[module].push_back(table);
}

void unregister_resources(const ResTable* table) {
    auto& reg = registry();
    std::lock_guard lock(reg.lock);
    for (auto it = reg.tables.begin(); it != reg.tables.end(); ++it) {
        auto& v = it->second;
        std::erase(v, table);
        if (v.empty()) {
            // Erasing invalidates the iterator, so the loop must end here.
            reg.tables.erase(it);
            return;
        }
    }
}

}  // namespace vxwin

using namespace vxwin;

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    const auto found = entries_named(module, type, name);
    // With several languages, the first in table order wins.
    return found.empty() ? nullptr : reinterpret_cast<HRSRC>(const_cast<ResEntry*>(found.front()));
}

// Tries the closest language first. For 0x0409 that is an exact match, then any entry with primary
// language 0x09, such as 0x0809, then one whose primary language is 0.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    const auto found = entries_named(module, type, name);
    if (found.empty()) return nullptr;
    const ResEntry* pick = nullptr;
    auto first = [&](auto pred) {
        for (const ResEntry* e : found) {
            if (pred(e->language)) return e;
        }
        return static_cast<const ResEntry*>(nullptr);
    };
    if (language == 0) {
        pick = first([](WORD l) { return l == 0; });
        if (!pick) pick = found.front();
    } else {
        // The low ten bits are the primary language, the upper six the sublanguage.
        const WORD primary = language & 0x3ff;
        pick = first([&](WORD l) { return l == language; });
        if (!pick) pick = first([&](WORD l) { return (l & 0x3ff) == primary; });
        if (!pick) pick = first([](WORD l) { return (l & 0x3ff) == 0; });
    }
    if (!pick) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResEntry*>(pick));
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
    const ResEntry* e = valid_entry(res);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The handle is the data pointer itself, not a copy, which is why LockResource can return its
    // argument unchanged.
    return const_cast<void*>(e->data);
}

LPVOID LockResource(HGLOBAL data) {
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC res) {
    const ResEntry* e = valid_entry(res);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return e->size;
}

BOOL FreeResource(HGLOBAL) {
    // LoadResource allocates nothing, so there is nothing to release; zero is this call's success
    // value.
    return FALSE;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // From here on, every failure leaves the caller an empty string.
    buffer[0] = '\0';
    // Blocks are numbered from 1: ids 0 to 15 are in block 1, 16 to 31 in block 2.
    const auto found = entries_named(instance, RT_STRING, MAKEINTRESOURCE((id >> 4) + 1));
    if (found.empty()) return 0;
    const auto text = string_from_block(*found.front(), id);
    // An unused slot in a block is stored with length zero, so an empty string counts as missing.
    if (!text || text->empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // Keeps room for the terminator: a ten-character string with size 5 gives four characters and
    // returns 4.
    const size_t n = std::min(text->size(), static_cast<size_t>(size) - 1);
    for (size_t i = 0; i < n; ++i) {
        const int c = unicode_to_cp1252((*text)[i]);
        buffer[i] = c < 0 ? '?' : static_cast<char>(c);
    }
    buffer[n] = '\0';
    return static_cast<int>(n);
}

BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
    // Resolved here too, so that the callback receives the real handle instead of null.
    if (!module) module = main_module();
    if (!type || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Collected first: the callback may look resources up itself.
    std::vector<const ResId*> names;
    const bool any = for_each_of_type(module, type, [&](const ResEntry& e) {
        // A name present in several languages has several entries but is reported once, at its
        // first position. Named and numbered ids never equal each other.
        const bool seen = std::any_of(names.begin(), names.end(), [&](const ResId* n) {
            return n->name ? e.name.name && cp1252_iequal(n->name, e.name.name) : !e.name.name && n->id == e.name.id;
        });
        if (!seen) names.push_back(&e.name);
    });
    if (!any) return FALSE;
    if (names.empty()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    for (const ResId* n : names) {
        LPSTR name = n->name ? const_cast<LPSTR>(n->name) : MAKEINTRESOURCE(n->id);
        if (!proc(module, type, name, param)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    return TRUE;
}
