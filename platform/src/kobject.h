#pragma once
// Kernel objects (files, threads, find searches ...) behind HANDLE values. One table serves every
// kind so that CloseHandle works on all of them, as the program expects.

#include <memory>

#include "vxwin/types.h"

namespace vxwin {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object; the handle stays valid until close_handle.
HANDLE kobject_add(std::shared_ptr<KernelObject> obj);

// The object behind a handle if it is of type T, else null (and no error is set).
std::shared_ptr<KernelObject> kobject_get(HANDLE h);

template <class T>
std::shared_ptr<T> kobject_as(HANDLE h) {
    return std::dynamic_pointer_cast<T>(kobject_get(h));
}

// Drops the table's reference; false when the handle is not open.
bool kobject_remove(HANDLE h);

}  // namespace vxwin
