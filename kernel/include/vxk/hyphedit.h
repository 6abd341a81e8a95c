#pragma once
// The hyphenation edit control (window class "CLS_HYPHEDIT"): one word with its hyphenation
// marks, "-" at a hyphenation point and "+" at a compound boundary. In hyphenation mode (on at
// creation) a click cycles the mark before the character clicked: none, "-", "+", none; typing
// edits the word as in a plain edit field.

#include "vxwin/types.h"
#include "vxwin/window.h"

BOOL registerHyphEdit(HINSTANCE hinstCurrent);

// wParam: hyphenation mode on (non-zero) or off, where a click places the cursor.
constexpr UINT HEM_SETMODE = WM_USER;

// The index of the character under x (from the text area's left edge) in the first len
// characters of text as the control draws them; -1 left of them or beyond them.
int calc_idx(HWND hwnd, const char* text, int len, int x);
