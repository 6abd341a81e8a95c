#pragma once
// What the editor window and the embedded editor do alike: the commands on their text container,
// the help line and the menus' states.
#include "vxwin.h"

// A command of the editor's menus, tool buttons and keys on the text container; 1 when handled.
// Leaving, abandoning, taking the text from or to the frame chain, and inserting a code are each
// window's own.
int EditorCommand(HWND window, HWND container, int id, int code, LPARAM lp);
// The help line (333) for the control under the pointer, once per control (*last remembers it).
void EditorHelpCursor(HWND window, HWND over, HWND* last);
// The help line for a menu item (WM_MENUSELECT's wParam); cleared for greyed items and popups.
void EditorMenuSelect(HWND window, WPARAM wp);
// Paste, block and bookmark items enabled as the clipboard and the text allow.
void EditorInitMenu(HWND container, HMENU menu);
