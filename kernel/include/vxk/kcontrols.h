#pragma once
// The kernel's own small controls, for the main program's windows, the kernel's dialogs and
// modules: "VXBTN2", a bitmap button with four looks; "VXCOLOR", a field of one solid colour;
// "VXTEXT", a clickable label. The buttons and labels show a help text while the pointer is over
// them and tell their parent of clicks with WM_COMMAND.

#include "vxwin/types.h"
#include "vxwin/window.h"

// Each registers its class for the kernel's instance and answers RegisterClass's result.
ATOM RegisterButton(HINSTANCE hinst);
ATOM RegisterVxColor(HINSTANCE hinst);
ATOM RegisterVXText(HINSTANCE hinst);

// "VXBTN2": the bitmap is a strip of four equal images, normal, pressed, checked and disabled.
// Its window name is a bitmap resource of the creating instance (a number or a name); with an
// empty name the create parameter is the bitmap itself.
constexpr DWORD BTN2_SHAREDBMP = 0x1;  // the bitmap is not deleted with the control
constexpr DWORD BTN2_INERT = 0x2;      // the mouse does not press it
constexpr DWORD BTN2_HOVER = 0x4;      // tells the parent when the pointer moves over it
// wParam: a new bitmap (the old one is deleted unless shared).
constexpr UINT BTN2_SETBITMAP = WM_USER + 5;
// WM_COMMAND notification codes of "VXBTN2".
constexpr WORD BTN2_CLICKED = 0;
constexpr WORD BTN2_MOUSEOVER = 6;

// "VXCOLOR": lParam the colour (COLORREF); light grey until set.
constexpr UINT VXCOLOR_SET = WM_USER;

// "VXTEXT" styles: the text centred or right-aligned (else left), and the pointer notice.
constexpr DWORD VXT_CENTER = 0x8000;
constexpr DWORD VXT_RIGHT = 0x4000;
constexpr DWORD VXT_HOVER = 0x4;
// WM_COMMAND notification codes of "VXTEXT".
constexpr WORD VXT_CLICKED = 0;
constexpr WORD VXT_DBLCLK = 1;
constexpr WORD VXT_MOUSEOVER = 2;

// "VXBTN2" and "VXTEXT": wParam the string id of the help text (negative: none).
constexpr UINT VXC_SETHELP = WM_USER + 6;
