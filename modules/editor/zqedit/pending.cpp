// What the views and the editor window ask of search and replace, the clipboard and text files
// before those are built: searches find nothing, the clipboard is empty and no file is chosen.
#include "zqeditor.h"

int CopyToClip(HWND, _VtxBlock*, UINT, HWND) { return 0; }

int FillFromClip(HWND, _VtxBlock*, HWND) { return 0; }

int RunSearch(HWND, HWND, int) { return 0; }

int RunReplace(HWND, HWND, int) { return 0; }

int ClipInit() { return 1; }

int ClipExit() { return 1; }

int Import(_VtxBlock*, const char*) { return 0; }

int Export(_VtxBlock*, const char*) { return 0; }
