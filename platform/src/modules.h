#pragma once
// Module handles shared between the library and resource parts of the layer.

#include "vxwin/types.h"

namespace vxwin {

// The module handle (load base) of the object an address lies in, or null.
HMODULE module_of_address(const void* address);

// The main program's module handle.
HMODULE main_module();

}  // namespace vxwin
