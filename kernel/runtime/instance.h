#pragma once
// The kernel library's own instance handle, for its resources and its file name.

#include "vxwin/library.h"

namespace vxk_rt {

inline HINSTANCE kernel_instance()
{
    static const HINSTANCE h = GetModuleHandleA("VXKERNEL.DLL");
    return h;
}

}  // namespace vxk_rt
