#pragma once
// Test seam of the memory manager: refusing block allocations on demand. Not part of the kernel's
// public interface.

#include <cstdint>

namespace vxk_seam {

// Asked once before every block allocation; true refuses it as the system would.
using AllocFault = bool (*)();
void set_alloc_fault(AllocFault fault);

}  // namespace vxk_seam
