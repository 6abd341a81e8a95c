#pragma once
// The colour table of a palette bitmap selected into a memory DC.

#include "vxwin/types.h"

struct RGBQUAD;

// The entries start..start + count - 1 of the table into colors: the number copied, 0 without a
// palette bitmap in hdc.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);
