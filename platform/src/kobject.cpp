/*
 * Maps HANDLE values to shared KernelObject references under one mutex, so a caller that got an
 * object through kobject_get can keep using it after CloseHandle has dropped the table's entry.
 */
#include "kobject.h"

#include <mutex>
#include <unordered_map>

#include "vxwin/errors.h"
#include "vxwin/kernelobj.h"

namespace vxwin {

namespace {
struct Table {
    std::mutex mutex;
    std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x100;  // small values stay clear of null and of INVALID_HANDLE_VALUE
};

Table& table() {
    static Table* t = new Table;  // outlives static destructors of other objects
    return *t;
}
}  // namespace

HANDLE kobject_add(std::shared_ptr<KernelObject> obj) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    HANDLE h = reinterpret_cast<HANDLE>(t.next);
    // The counter only moves forward, 0x100 and then 0x104, so a closed handle does not come to
    // name a newer object.
    t.next += 4;
    t.objects.emplace(h, std::move(obj));
    return h;
}

std::shared_ptr<KernelObject> kobject_get(HANDLE h) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(h);
    return it == t.objects.end() ? nullptr : it->second;
}

bool kobject_remove(HANDLE h) {
    std::shared_ptr<KernelObject> dying;  // destroyed outside the lock
    Table& t = table();
    // Taken after dying is declared, so it is released first and the object's destructor may
    // itself use the table.
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(h);
    if (it == t.objects.end()) return false;
    dying = std::move(it->second);
    t.objects.erase(it);
    return true;
}

}  // namespace vxwin

BOOL CloseHandle(HANDLE h) {
    if (!vxwin::kobject_remove(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
