#pragma once
// Where a frame's screen marks stand: outside its box, so that its contents stay free. The dotted
// outline a pixel out, the selection outline and the centre lines of its handles FRM_MARK_OUT
// pixels out, the chain symbols above and below the handles. mca_frsize's mode 1 takes them in.

#include <cstdint>

constexpr int32_t FRM_MARK_OUT = 4;
constexpr int32_t FRM_HANDLE = 7;                                      // side of a selection handle
constexpr int32_t FRM_SYMBOL = 21;                                     // side of a chain symbol
constexpr int32_t FRM_MARKS_SIDE = FRM_MARK_OUT + FRM_HANDLE / 2 + 1;  // reach left and right
constexpr int32_t FRM_SYMBOL_OUT = FRM_MARKS_SIDE + 1 + FRM_SYMBOL;    // a symbol's far side
