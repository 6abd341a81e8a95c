#pragma once
// Fixed-point values in dialog fields through a working text-edit field.

#include <cstdint>

#include "vxwin/types.h"

// The value, of ndig decimals, shown in the dialog's field id (sign 0: unsigned).
void set_float(HWND hDlg, int id, int16_t sign, int16_t ndig, int32_t val);
// The field's text read back as such a value.
int32_t get_float(HWND hDlg, int id, int16_t sign, int16_t ndig);
