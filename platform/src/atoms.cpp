// The local and the global atom table: one implementation, two tables.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vxwin/errors.h"
#include "vxwin/memory.h"
#include "vxwin/strings.h"

namespace {

// String atoms fill the 16-bit range from MAXINTATOM (0xC000) up to 0xFFFF, which leaves 0x4000
// slots; one more would wrap the ATOM to 0.
constexpr unsigned kFirstStringAtom = MAXINTATOM;
constexpr unsigned kMaxStringAtoms = 0x10000 - kFirstStringAtom;
constexpr size_t kMaxNameLength = 255;

// What an atom argument names: an integer atom, a string, or nothing valid (error already set).
struct Name {
    enum Kind { Integer, String, Invalid } kind;
    ATOM value = 0;
    std::string_view text = {};
};

// The Name it returns has value 0, so add and find can pass n.value straight back as their failure
// result.
Name invalid(DWORD error) {
    SetLastError(error);
    return {Name::Invalid};
}

Name classify(LPCSTR s) {
    // This test has to come before the pointer is read as text, because a small integer passed as
    // a pointer has no characters behind it. A null pointer ends here too, as value 0.
    if (IS_INTRESOURCE(s)) {
        const auto v = static_cast<unsigned>(reinterpret_cast<uintptr_t>(s));
        if (v == 0 || v >= MAXINTATOM) return invalid(ERROR_INVALID_PARAMETER);
        return {Name::Integer, static_cast<ATOM>(v)};
    }
    const std::string_view text(s);
    // "#0012" gives integer atom 12, while "#" alone and "#12a" are ordinary strings. "#0" and
    // "#49152" are errors, not strings.
    if (text.size() > 1 && text[0] == '#' &&
        text.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        unsigned long v = 0;
        for (char c : text.substr(1)) {
            v = v * 10 + unsigned(c - '0');
            // Stopping at the limit keeps a long run of digits from wrapping round to a value that
            // looks valid.
            if (v >= MAXINTATOM) break;
        }
        if (v == 0 || v >= MAXINTATOM) return invalid(ERROR_INVALID_PARAMETER);
        return {Name::Integer, static_cast<ATOM>(v)};
    }
    if (text.empty()) return invalid(ERROR_INVALID_NAME);
    if (text.size() > kMaxNameLength) return invalid(ERROR_INVALID_PARAMETER);
    return {Name::String, 0, text};
}

// Names match without regard to case: index_ maps the folded name to a slot, and the slot holds
// the spelling and the reference count. The mutex guards slots_, index_ and free_ together, since
// add and remove change them as one.
class AtomTable {
public:
    ATOM add(LPCSTR s) {
        const Name n = classify(s);
        if (n.kind != Name::String) return n.value;
        std::string key = vxwin::cp1252_upper(n.text);
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) {
            ++slots_[it->second]->refs;
            return atom_of(it->second);
        }
        unsigned slot;
        // Emptied slots are used first, so the number of a deleted atom can come back for a
        // different name.
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else if (slots_.size() < kMaxStringAtoms) {
            slot = static_cast<unsigned>(slots_.size());
            slots_.emplace_back();
        } else {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        slots_[slot] = Entry{std::string(n.text), 1};
        index_.emplace(std::move(key), slot);
        return atom_of(slot);
    }

    ATOM find(LPCSTR s) {
        const Name n = classify(s);
        if (n.kind != Name::String) return n.value;
        const std::string key = vxwin::cp1252_upper(n.text);
        std::lock_guard lock(mutex_);
        if (auto it = index_.find(key); it != index_.end()) return atom_of(it->second);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }

    // 0 on success, else the atom.
    ATOM remove(ATOM atom) {
        if (atom < MAXINTATOM) return 0;  // integer atoms are not stored
        std::lock_guard lock(mutex_);
        auto* e = entry(atom);
        if (!e) {
            SetLastError(ERROR_INVALID_HANDLE);
            return atom;
        }
        if (--e->refs == 0) {
            // The index entry goes first, because its key is folded from the name that the reset
            // destroys.
            index_.erase(vxwin::cp1252_upper(e->name));
            slots_[atom - kFirstStringAtom].reset();
            free_.push_back(atom - kFirstStringAtom);
        }
        return 0;
    }

    // Copies as much of the name as fits, terminated; answers the characters copied.
    UINT name(ATOM atom, LPSTR buffer, int size) {
        if (!buffer || atom == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (size <= 0) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::string text;
        // Integer atom 12 reads as "#12", which classify turns back into 12.
        if (atom < MAXINTATOM) {
            text = "#" + std::to_string(atom);
        } else {
            std::lock_guard lock(mutex_);
            auto* e = entry(atom);
            if (!e) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            // The name is copied under the lock, as another thread may delete the entry once it is
            // released.
            text = e->name;
        }
        // One byte is kept for the terminator: "Hello" with size 4 gives "Hel" and answers 3.
        const size_t n = std::min(text.size(), size_t(size) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<UINT>(n);
    }

private:
    struct Entry {
        std::string name;  // as first added
        uint32_t refs;
    };

    static ATOM atom_of(unsigned slot) { return static_cast<ATOM>(kFirstStringAtom + slot); }

    // The caller must hold the mutex and drop the pointer with it, since a growing slots_ moves
    // its entries. An atom below the first string atom wraps to a huge slot and yields null.
    Entry* entry(ATOM atom) {
        const unsigned slot = atom - kFirstStringAtom;
        return slot < slots_.size() && slots_[slot] ? &*slots_[slot] : nullptr;
    }

    std::mutex mutex_;
    std::vector<std::optional<Entry>> slots_;          // atom - 0xC000 -> entry
    std::unordered_map<std::string, unsigned> index_;  // folded name -> slot
    std::vector<unsigned> free_;
};

// Leaked so that atoms stay usable from static destructors and detached threads.
AtomTable& global_table() {
    static AtomTable* t = new AtomTable;
    return *t;
}
AtomTable& local_table() {
    static AtomTable* t = new AtomTable;
    return *t;
}

}  // namespace

ATOM GlobalAddAtom(LPCSTR lpString) {
    return global_table().add(lpString);
}
ATOM GlobalFindAtom(LPCSTR lpString) {
    return global_table().find(lpString);
}
UINT GlobalGetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return global_table().name(nAtom, lpBuffer, nSize);
}
ATOM GlobalDeleteAtom(ATOM nAtom) {
    return global_table().remove(nAtom);
}

// Both tables number from 0xC000, so one value can name different strings in each; an atom must be
// read and deleted through the table that gave it.
ATOM AddAtom(LPCSTR lpString) {
    return local_table().add(lpString);
}
ATOM FindAtom(LPCSTR lpString) {
    return local_table().find(lpString);
}
UINT GetAtomName(ATOM nAtom, LPSTR lpBuffer, int nSize) {
    return local_table().name(nAtom, lpBuffer, nSize);
}
// Each successful AddAtom of a string takes one DeleteAtom to undo; the name stays findable until
// the count reaches zero.
ATOM DeleteAtom(ATOM nAtom) {
    return local_table().remove(nAtom);
}
