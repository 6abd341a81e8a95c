#pragma once
// What the module bar and the toolbar share: their window class, the grip they are moved by, and
// the kernel controls they hold.

#include "vxwin.h"

// Double clicks, redrawn whole when sized, arrow cursor, light grey. Non-zero on success.
int register_bar(HINSTANCE hInstance, const char* name, WNDPROC proc);
// Half a caption button: the width of the grip.
int bar_grip();
// Fills the grip with the active caption's colour.
void paint_grip(HDC dc, int height);
// With the window rectangle shrunk by inset: HTNOWHERE outside, HTCAPTION on the grip, HTRIGHT
// within sizing pixels of the right edge, else HTCLIENT.
LRESULT bar_hit_test(HWND h, LPARAM lp, int inset, int sizing);
// Shows the key bound to the macro that begins with the code's bytes in the key display, or
// clears it.
void show_bound_key(const void* code, int length);
// A kernel bitmap button with a bitmap of the program, and a kernel text field (right-aligned,
// telling of the pointer over it), each with its help string unless that is negative. Null when
// the control cannot be made.
HWND create_button(HWND parent, DWORD style, int x, int y, int w, int h, int id, int bitmap, int help);
HWND create_text(HWND parent, int x, int y, int w, int h, int id, int help);
