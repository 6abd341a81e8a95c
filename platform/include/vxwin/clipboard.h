#pragma once
// The clipboard, kept in the process; with the SDL display, CF_TEXT is also exchanged with the
// desktop's clipboard (as UTF-8 with line feeds there, code page 1252 with CR LF here). And files
// dropped on a window (WM_DROPFILES).

#include "vxwin/types.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_DSPENHMETAFILE 0x008E
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// Data handles are global memory (GlobalAlloc), except CF_BITMAP (HBITMAP), CF_PALETTE (HPALETTE),
// CF_ENHMETAFILE (HENHMETAFILE) and CF_GDIOBJFIRST..LAST (GDI objects); the clipboard owns them
// after SetClipboardData and frees them when emptied. A null handle asks the owner for the data
// later (WM_RENDERFORMAT).
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();

// ---- Dropped files ----
// Global memory beginning with this header; the file names (code page 1252) follow at pFiles,
// each terminated, the list ended by an empty name.
struct DROPFILES {
    DWORD pFiles;
    POINT pt;  // client coordinates of the window dropped on (screen when fNC)
    BOOL fNC;
    BOOL fWide;
};
using LPDROPFILES = DROPFILES*;

void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files. Else copies name iFile (at most cch - 1 characters and
// a zero) and answers its length; with a null buffer the length needed without the zero.
UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt);
void DragFinish(HDROP hDrop);

#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA
#define DragQueryFile DragQueryFileA
