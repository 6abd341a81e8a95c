#pragma once
// Records of a file written in the other byte order brought to this machine's layout in place:
// one descriptor program per record kind, run by a small interpreter that never leaves its record.

#include <cstdint>

#include "vxk/container.h"

namespace dcnv {

// Module alerts of the adjustment (their dialogs are 32000 + n).
constexpr int kAlertMultipart = 3, kAlertStructure = 4, kAlertCompressed = 5, kAlertFormat = 6;

}  // namespace dcnv

int32_t dcnv_adjust(MXFP_DC_ADJUST* p);
// Runs program pjt over the write-locked record hdl from *off; *p follows the block when it moves.
// 0, a positive result that ended the program, or a negative status (-25 when the program would
// leave the record).
int32_t dcnv_adjseg(const int32_t* pjt, int32_t hdl, char** p, uint32_t* off, char type);
