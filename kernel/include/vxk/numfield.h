#pragma once
// A whole or fixed-point number field of a dialog that reads its own fields.

#include <cstdint>

#include "vxwin/types.h"

// The value of edit control id shown with ndig decimals (in units of 10^-ndig, no sign) into
// *out when it lies in lo..hi; otherwise false, after the value alert naming the range, with the
// focus and the text back in the field (fom_chkvalue), and *out untouched.
bool fom_getnum(HWND dlg, int id, int ndig, int32_t lo, int32_t hi, int32_t* out);
