#pragma once
// Test seam of the kernel's start-up: every call of a start-up phase as it happens, and a start
// that fails on demand. Not part of the kernel's public interface.

#include <cstdint>

namespace vxk_seam {

// Asked before each phase call with the phase's number (1..21 in table order), its name and the
// flag it gets (1 start, 0 stop); false makes a start call fail without running the phase.
using PhaseHook = bool (*)(int phase, const char* name, int16_t flag);
void set_phase_hook(PhaseHook hook);

}  // namespace vxk_seam
