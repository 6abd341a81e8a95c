// What the views ask of the code dialogs, search and replace, and the clipboard before those are
// built: every dialog answers cancelled, searches find nothing and the clipboard is empty.
#include "zqtext.h"

int CopyToClip(HWND, _VtxBlock*, UINT, HWND) { return 0; }

int FillFromClip(HWND, _VtxBlock*, HWND) { return 0; }

int RunSearch(HWND, HWND, int) { return 0; }

int RunReplace(HWND, HWND, int) { return 0; }
