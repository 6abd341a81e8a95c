#pragma once
// The module execution window (window class "CLS_MODEXEC"): a captioned palette of 20 x 20-pixel
// bitmap buttons that reports a released button to its parent as WM_COMMAND, the control id in
// the low word of wParam and the button's index in the high word. The main program shows one as
// child APP_MODEXEC of its frame window; modules add buttons there with mdx_alloc.

#include <cstdint>

#include "vxwin/types.h"

// The window's block: this header, then dwButtons MEBUTTON entries. Memory only.
struct tagMEPB {
    uint32_t dwFlags;    // MEF_ bits
    uint32_t nColumns;   // the grid, at least 1 x 1
    uint32_t nRows;
    uint32_t nSelect;    // the button being pressed, MEB_NONE for none
    uint32_t dwButtons;  // buttons that follow
};
struct MEBUTTON {
    HBITMAP hbm;  // owned by the window
    uint32_t id;
};

constexpr uint32_t MEF_LEFTSTRIP = 0x1;  // caption strip on the left, else on top
constexpr uint32_t MEF_PRESSED = 0x2;    // the pressed button shows pressed (the pointer is on it)
constexpr uint32_t MEB_NONE = 0xFFFFFFFF;

constexpr int ME_BUTTON = 20;  // button size in pixels

// Messages.
constexpr UINT ME_ADD = 0x400;     // wParam bitmap, lParam id: the new index, -1 when not added
constexpr UINT ME_REMOVE = 0x401;  // lParam id: the first button with it goes; 1, or 0 for none
constexpr UINT ME_CLEAR = 0x402;   // every button goes
constexpr UINT ME_GETID = 0x403;   // wParam index: the button's id, -1 for none

// Adds a button to the application window's module execution window. The window owns hbm from
// this call on, also when the call fails: 0, or -4 when there is no such window or it took no
// button (the bitmap is then deleted).
int32_t mdx_alloc(int32_t id, HBITMAP hbm);
// Removes the button with that id: 1, -21 when none has it, -4 without the window.
int32_t mdx_rel(int32_t id);
BOOL me_register(HINSTANCE hinstCurrent);
