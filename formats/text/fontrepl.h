#pragma once
// "Choose Font" for a font name the current document lacks, shared by the text drivers and the
// metafile library. Apart from the drivers' skeleton so that a library without a module entry
// links it: the caller names the instance whose dialog template it shows.

#include <cstddef>
#include <cstdint>

#include "vxwin/types.h"

// What "Choose Font" answers besides a font index.
constexpr int32_t CF_NONE = -1;     // OK without a choice
constexpr int32_t CF_ITALIC = -2;   // "Internal Italic": the normal face slanted
constexpr int32_t CF_CANCEL = -5;

// Index of a font of the current document named name (the first len characters), or -1.
int32_t IsFontAvailable(const char* name, size_t len);
// The dialog templ of instance inst for the missing font name, showing unnamed in place of an
// empty name: a font index, CF_NONE, CF_ITALIC or CF_CANCEL.
int32_t ReplaceFont(HINSTANCE inst, const char* templ, const char* name, const char* unnamed = "");
// The dialog's procedure.
INT_PTR CALLBACK ChooseFontDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Hides "Internal Italic" while set.
extern uint8_t Disable_Italic_Button;
// Test and fuzz seam: answers "Choose Font" in place of the dialog when set (the name asked for).
extern int32_t (*td_choose_hook)(const char* name);
