#pragma once
// Pictures from scanners: the TWAIN source manager ("TWAIN_32.DLL", loaded when needed) chooses a
// source and acquires an image, which arrives through the message loop and is posted to the frame
// window as a packed device-independent bitmap in global memory; the bitmap then becomes the
// picture of the selected picture frame.
//
// Wiring in the main program: "Select Source..." calls tw_select(frame), "Acquire..." calls
// tw_acquire(frame, 1), the message loop offers every message to tw_processmsg(frame, &msg)
// before translating it, and the frame window's WM_PASTEDIB locks the memory and calls dib_paste
// with its size, then frees it on every path.

#include <cstdint>

#include "vxwin/types.h"

struct BITMAPINFO;
struct FRD;
struct MSG;

// The frame window's message with an acquired image: lParam its global memory handle.
constexpr UINT WM_PASTEDIB = 0x805;

// Status of a bitmap that cannot be converted (depth, compression or a damaged header or run).
constexpr int32_t DIB_EFORMAT = -768;

// The user chooses a source; 0, else the source manager's return code (1 when it is missing).
uint16_t tw_select(HWND owner);
// Opens the chosen source with its window (show 1) and waits for the image; 0 when the source is
// enabled and waiting, else the failing return code.
uint16_t tw_acquire(HWND owner, int16_t show);
// Every message of the loop: 1 when it belonged to the open source. Transfers the image when the
// source has one and closes everything when the source is done.
int16_t tw_processmsg(HWND owner, MSG* msg);

// Converts the packed DIB bi of size bytes into the whole picture of the frame *pfrd (a picture
// frame): a raster part, and for palette images a tone table. 0, or a negative status with the
// frame's picture unchanged.
int32_t dib_paste(FRD* pfrd, const BITMAPINFO* bi, uint32_t size);
// Bytes per row of the stored picture for the DIB's depth (0 for depths that are not taken), and
// the bytes of all its rows (DIB_EFORMAT for those and for pictures too large for a block).
uint32_t dib_swidth(const BITMAPINFO* bi);
int32_t dib_memsize(const BITMAPINFO* bi);
