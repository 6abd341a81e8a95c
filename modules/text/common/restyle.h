#pragma once
// Applying a text style to a range of a text's stream: shared by the style module ('xSTY',
// "Change text style") and the text module's macros.

#include <cstdint>

#include "vxk/text.h"

// 1 when from..to holds anything a style shows on: every element but hyphenation points (3),
// style codes (8), reference marks (19), remarks (26), invisible hyphenation (27) and locks (28).
int16_t sty_affect(const uint8_t* ptext, int32_t from, int32_t to);

// Applies style hsty to [start, end) of the stream of htxt. soff is the offset of the style code
// in force at start (negative: looked up). *pchg answers the changed range. On failure the text is
// left as it was.
int32_t restyle(int32_t htxt, int32_t start, int32_t end, int32_t soff, int32_t hsty, MXFP_LE_CHANGE* pchg);
