#pragma once
// What the kernel's status report makes of a code, for callers that must tell the user something
// in any case.

#include <cstdint>

namespace vxk_rt {

// Whether fom_stat shows anything for code: its alert, the printer's report or the font alert.
bool status_shown(int32_t code);

}  // namespace vxk_rt
