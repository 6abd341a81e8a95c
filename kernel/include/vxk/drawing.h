#pragma once
// The kernel's drawing services for windows and controls.

#include "vxwin/types.h"

// Draws the whole bitmap at (x, y) with the raster operation rop; a null bitmap draws nothing.
void DrawBitmap(HDC hdc, HBITMAP hbm, int x, int y, DWORD rop);
// Draws the w x h part of the bitmap that starts at (sx, sy) at (x, y) with SRCCOPY.
void DrawBitmapExt(HDC hdc, HBITMAP hbm, int x, int y, int sx, int sy, int w, int h);
// A grid of 37-pixel cells three cells wide: rows + 1 lines across, cols lines down.
void DrawMatrix(HDC hdc, int x, int y, int rows, int cols);
