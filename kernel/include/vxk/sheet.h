#pragma once
// Window classes the kernel offers to the dialogs of modules: the tab sheet ("sheetwindow"), whose
// pages are dialog templates; the grey dialog ("gray_dlg"); the bitmap control ("pscbitmap").

#include <cstdint>

#include "vxwin/dialogs.h"
#include "vxwin/types.h"

// A sheet to add. Memory only.
struct SHT_INFO {
    int32_t place;        // the index to insert at; beyond the last sheet it is appended
    HBITMAP hbm;          // shown on the tab, may be null; the caller's
    char title[50];       // shown on the tab, may be empty
    HGLOBAL hres;         // the page's controls: a loaded dialog template (DLGTEMPLATE)
    DLGPROC fn_callback;  // the page's procedure, kept for the caller
};

// A sheet as the tab sheet keeps it. Memory only.
struct SHEET {
    SHT_INFO si;
    HLOCAL hid;     // the 16-bit ids of the controls made for the page
    int32_t nid;
    RECT harea;     // the tab's clickable rectangle, as last painted
};

// Tab sheet messages; each answers 1. A change of the current sheet (by a click on a tab,
// SHT_SELECT, the first sheet added or the current one deleted) is told to the parent as
// WM_COMMAND with the sheet window's id and notification 0; SHT_GETCUR tells which.
constexpr UINT SHT_ADD = 0x600;      // lParam SHT_INFO*
constexpr UINT SHT_SETSIZE = 0x700;  // lParam SIZE*: the tab width and height
constexpr UINT SHT_SELECT = 0x800;   // lParam int32_t*: the sheet to make current
constexpr UINT SHT_GETPROC = 0x900;  // lParam DLGPROC*: receives the current sheet's fn_callback
constexpr UINT SHT_GETCUR = 0xA00;   // lParam int32_t*: receives the current index
constexpr UINT SHT_DELETE = 0xB00;   // lParam int32_t*: the sheet to delete

// Bitmap control styles: created disabled; drawn stretched over the control; with PSB_STRETCH,
// fitted keeping its proportions. Without either it is drawn at its size, centred. The bitmap is
// the creating module's resource named by the window text (a number is a resource id), or with no
// text the resource id control id + 10000.
constexpr DWORD PSB_DISABLED = 0x8000;
constexpr DWORD PSB_STRETCH = 0x4000;
constexpr DWORD PSB_KEEPRATIO = 0x2000;
// wParam a new bitmap, which the control owns from then on.
constexpr UINT PSB_SETBITMAP = 0x400;
// Notification codes (the high word of wParam of WM_COMMAND), or-ed with the modifier keys held.
constexpr WORD PSBN_CLICK = 1;
constexpr WORD PSBN_DBLCLK = 2;
constexpr WORD PSBN_ALT = 0x2000;
constexpr WORD PSBN_CTRL = 0x4000;
constexpr WORD PSBN_SHIFT = 0x8000;

BOOL register_sheet(HINSTANCE hinstCurrent);
BOOL register_graydlg(HINSTANCE hinstCurrent);
BOOL registerBitmap(HINSTANCE hinstCurrent);
