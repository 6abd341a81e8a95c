#pragma once
// The kernel library's own instance handle, for its resources and its file name.

#include <string>

#include "vxwin/library.h"
#include "vxwin/resources.h"

namespace vxk_rt {

inline HINSTANCE kernel_instance()
{
    static const HINSTANCE h = GetModuleHandleA("VXKERNEL.DLL");
    return h;
}

// A string of the kernel's string table; empty when the table does not hold it.
inline std::string kernel_string(UINT id)
{
    char s[256] = {};
    LoadStringA(kernel_instance(), id, s, sizeof s);
    return s;
}

}  // namespace vxk_rt
