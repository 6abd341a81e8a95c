#pragma once
// The kernel's drawing services for windows and controls.

#include "vxwin/types.h"

// Draws the whole bitmap at (x, y) with the raster operation rop; a null bitmap draws nothing.
void DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, DWORD rop);
