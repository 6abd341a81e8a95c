#pragma once
// Test seams of the kernel runtime: failing writes on demand. Not part of the kernel's public
// interface.

#include <cstdint>

namespace vxk_seam {

// Asked once before every fim_fwrite; true fails the write as a full disk would.
using WriteFault = bool (*)();
void set_write_fault(WriteFault fault);

}  // namespace vxk_seam
