#pragma once
// Test seam of the memory manager: refusing block allocations on demand, and counting the blocks
// alive. Not part of the kernel's public interface.

#include <cstdint>
#include <vector>

namespace vxk_seam {

// Asked once before every block allocation; true refuses it as the system would.
using AllocFault = bool (*)();
void set_alloc_fault(AllocFault fault);

// The number of blocks alive, for tests that look for blocks left behind.
int32_t live_blocks();
// The handles of the blocks alive, lowest slot first.
std::vector<int32_t> live_handles();

}  // namespace vxk_seam
