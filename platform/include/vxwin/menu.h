#pragma once
// Menus, the menu bar, pop-up menus, the system menu and accelerator tables.
//
// Menus live on the thread that uses them (the GUI thread). Handles are never reused. The MF_
// flags and the accelerator flags are in vxwin/rcdefs.h, which resource scripts share.
//
// A window's menu bar is drawn in its non-client area in the style of Windows 95 and worked by
// mouse and keyboard (Alt or F10, mnemonics, arrows, Enter, Escape) without a modal loop of its
// own: the program's message loop goes on while a menu is open and the menu takes the input.
// TrackPopupMenu runs a modal loop until its menu closes. On the headless display a menu that is
// open when no input is left closes by itself, so that an unattended run never waits for a person.

#include "vxwin/rcdefs.h"
#include "vxwin/types.h"
#include "vxwin/window.h"

// TrackPopupMenu
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100

// WM_MENUCHAR answers (high word)
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // the menu avoids this screen rectangle
};
using LPTPMPARAMS = TPMPARAMS*;

// Menu templates (RT_MENU): the normal form (version 0) and the extended one (version 1).
using MENUTEMPLATEA = void;
using LPCMENUTEMPLATEA = const void*;

struct ACCEL {
    BYTE fVirt;  // FVIRTKEY, FSHIFT, FCONTROL, FALT, FNOINVERT
    WORD key;    // a virtual key with FVIRTKEY, else a character
    WORD cmd;
};
using LPACCEL = ACCEL*;

// ---- Menus ----
HMENU CreateMenu();
HMENU CreatePopupMenu();
// From an RT_MENU resource of the module (null: the program); null when it is missing or damaged.
HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName);
// From a template in memory. The template carries no size, so the reader trusts the caller for it
// as Windows does; it stops at the template's end marks and at 16 levels of nesting.
HMENU LoadMenuIndirectA(const MENUTEMPLATEA* lpMenuTemplate);
// Destroys the menu and its pop-ups.
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);

// The window's menu bar (top-level windows). SetMenu does not destroy the menu it replaces.
BOOL SetMenu(HWND hWnd, HMENU hMenu);
HMENU GetMenu(HWND hWnd);
// The system menu: bRevert FALSE gives the window's own copy, to change; TRUE drops the copy and
// answers null.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
BOOL DrawMenuBar(HWND hWnd);

HMENU GetSubMenu(HMENU hMenu, int nPos);
// uIDNewItem is the pop-up's handle with MF_POPUP; lpNewItem is the bitmap's handle with MF_BITMAP.
BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem);
// DeleteMenu destroys an item's pop-up; RemoveMenu keeps it for the caller.
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags);
// Both answer the item's previous state (MF_GRAYED | MF_DISABLED, or MF_CHECKED), -1 when there
// is no such item.
DWORD EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
// Checks one item of a range with a radio bullet and clears the others.
BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuItemCount(HMENU hMenu);
// -1 for a pop-up or a missing item.
UINT GetMenuItemID(HMENU hMenu, int nPos);
// The item's MF_ flags; for a pop-up the item count in the high byte; -1 when missing.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Copies at most cchMax-1 characters and a terminating zero; answers the characters copied, or
// the text's length when lpString is null.
int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags);
// The screen rectangle of an item of the window's menu bar (hWnd given) or of an open pop-up.
BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem);

// Shows a pop-up menu at a screen point and follows it until it closes. Answers the command with
// TPM_RETURNCMD (0 when none was chosen), else TRUE and the command goes to hWnd as WM_COMMAND.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hWnd, LPTPMPARAMS lptpm);
// Closes the open menu, if any.
BOOL EndMenu();

// ---- Accelerators ----
// From an RT_ACCELERATOR resource; null when it is missing or damaged.
HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName);
HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies up to cAccelEntries entries; with a null buffer answers the table's size.
int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);
// Turns a key message that matches an entry into WM_COMMAND (WM_SYSCOMMAND for an item of the
// system menu) sent to hWnd, after WM_INITMENU and WM_INITMENUPOPUP when the command is a menu
// item; a grayed or disabled item sends nothing. Answers non-zero when the message matched.
int TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg);

#define LoadMenu LoadMenuA
#define LoadMenuIndirect LoadMenuIndirectA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define GetMenuString GetMenuStringA
#define LoadAccelerators LoadAcceleratorsA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define CopyAcceleratorTable CopyAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
