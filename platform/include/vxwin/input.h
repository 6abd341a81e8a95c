#pragma once
// Keyboard and mouse state, key translation, icons, cursors and the caret.
//
// Virtual keys and scan codes follow the US keyboard layout; characters typed on other layouts
// arrive from the display as WM_CHAR in code page 1252.

#include "vxwin/rcdefs.h"
#include "vxwin/types.h"

// Key message lParam bits
#define KF_EXTENDED 0x0100
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// MapVirtualKey
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// ---- Keyboard ----
// Bit 0x8000: down when the current message was posted (GetKeyState) or now (GetAsyncKeyState);
// bit 0x0001: toggled (Caps Lock, Num Lock ...) for GetKeyState, pressed since the last call for
// GetAsyncKeyState. The mouse buttons are VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);
BOOL GetKeyboardState(PBYTE lpKeyState);
BOOL SetKeyboardState(LPBYTE lpKeyState);
// Characters for a key with the given key state: 1 with the character in the low byte of *lpChar,
// 0 for keys that give none.
int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags);
UINT MapVirtualKeyA(UINT uCode, UINT uMapType);
// Virtual key in the low byte, shift state in the high byte (1 Shift, 2 Ctrl, 4 Alt); -1 when
// no key types the character.
SHORT VkKeyScanA(CHAR ch);
int GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize);

// ---- Mouse position and cursors ----
BOOL GetCursorPos(LPPOINT lpPoint);
// Moves the pointer; windows under it see a WM_MOUSEMOVE.
BOOL SetCursorPos(int X, int Y);
// Keeps the pointer inside a screen rectangle; null frees it.
BOOL ClipCursor(const RECT* lpRect);
BOOL GetClipCursor(LPRECT lpRect);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Shows the pointer while the display counter is 0 or more; answers the new counter.
int ShowCursor(BOOL bShow);

// ---- Icons and cursors ----
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

// A null instance loads the standard IDI_ and IDC_ images. From a module: the RT_GROUP_ICON or
// RT_GROUP_CURSOR directory picks the image nearest to the standard size with the most colours,
// and the RT_ICON or RT_CURSOR holds it (BITMAPINFOHEADER with doubled height, colours, XOR and
// AND bits; cursors start with the hot spot). Loaded images are shared and stay for the process.
HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
// 1 or 32 bits per pixel in one plane; rows padded to 16 bits as CreateBitmap takes them.
HICON CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes, BYTE cBitsPixel,
                 const BYTE* lpbANDbits, const BYTE* lpbXORbits);
HCURSOR CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth, int nHeight, const void* pvANDPlane,
                     const void* pvXORPlane);
HICON CreateIconIndirect(PICONINFO piconinfo);
// One RT_ICON or RT_CURSOR resource's data; dwVersion must be 0x00030000. Sizes of 0 keep the
// image's own.
HICON CreateIconFromResource(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer);
HICON CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon, DWORD dwVer, int cxDesired,
                               int cyDesired, UINT Flags);
// The resource id in a RT_GROUP_ICON or RT_GROUP_CURSOR directory that fits best; 0 if none.
int LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired, int cyDesired, UINT Flags);
HICON CopyIcon(HICON hIcon);
// The caller owns the bitmaps it gets.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// ---- Caret (one per thread, blinking off the layer clock) ----
// hBitmap null: a solid caret; (HBITMAP)1: a grey one. Width or height 0: the system border width.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(LPPOINT lpPoint);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT uMSeconds);

#define MapVirtualKey MapVirtualKeyA
#define VkKeyScan VkKeyScanA
#define GetKeyNameText GetKeyNameTextA
#define LoadIcon LoadIconA
#define LoadCursor LoadCursorA
