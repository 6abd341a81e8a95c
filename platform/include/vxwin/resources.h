#pragma once
// Resources compiled into each deliverable by our resource compiler, found by instance handle.
// A null instance means the main program. Names are matched without regard to case; "#123" is the
// number 123. Bitmaps, icons, cursors, menus and accelerator tables are built on FindResource by
// the GDI and window parts of the layer.

#include "vxwin/resdata.h"
#include "vxwin/types.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

using ENUMRESNAMEPROCA = BOOL(CALLBACK*)(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param);
using ENUMRESNAMEPROC = ENUMRESNAMEPROCA;

// Any language; the first one compiled.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// That language, else one of its primary language, else a neutral one; language 0 takes any.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC res);
// The data is read-only, as Windows maps it.
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC res);
// Resources are never unloaded while their module is; answers FALSE as Windows does.
BOOL FreeResource(HGLOBAL data);
// Copies at most size-1 characters and a terminating zero; answers the characters copied, 0 when
// the string is missing or empty (ERROR_RESOURCE_NAME_NOT_FOUND when missing).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param);

#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#define LoadString LoadStringA
#define EnumResourceNames EnumResourceNamesA
