// What the views ask of the code dialogs, search and replace, and the clipboard before those are
// built: every dialog answers cancelled, searches find nothing and the clipboard is empty.
#include "zqdlg.h"
#include "zqtext.h"

int RunSelectCodeDialog(HWND) { return -1; }

// The embedded editor comes with its own window; until then a footnote's or index entry's text is
// left as it was.
int RunLocalEdit(HWND, HWND, const char*, _VtxBlock*) { return 0; }

int CopyToClip(HWND, _VtxBlock*, UINT, HWND) { return 0; }

int FillFromClip(HWND, _VtxBlock*, HWND) { return 0; }

int RunSearch(HWND, HWND, int) { return 0; }

int RunReplace(HWND, HWND, int) { return 0; }
