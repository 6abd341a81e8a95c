#pragma once
// The kernel's own dialogs, and two calls modules use for theirs: dialog templates and strings out
// of a module's resources, and one radio button of a range.

#include <cstdint>

#include "vxwin/types.h"

// "Set Copy Options": 1 on OK, 0 on Cancel (also Escape and the close box). With pcpspec (asked
// while copying) the prompt is a check box of its own and the chosen copy type is also written
// there; it becomes the program's copy type only when the prompt is cleared.
int16_t fom_coptyp(int16_t* pcpspec);

// The "Modules" dialog over module list hmod in the order of use list huse (kernel strings
// dlg_head and dlg_exec for its caption and execute button): loads, replaces, deletes and runs
// modules with exec source `source`, loading those of kind bits tflags. *first_entry is its top
// row in and out; *PUSE_CNT and *PNMOD, the use-list and module counts, follow its changes.
// Answers the button that ended it: 2 Exit, 27 after a run module answered 0.
int winExtMod(int32_t hmod, int32_t huse, int32_t* first_entry, uint16_t dlg_head, uint16_t dlg_exec,
              int32_t* PUSE_CNT, int32_t* PNMOD, int16_t source, int32_t tflags);

// Dialog procedure of "Font Loading Error" (dialog 13); its parameter is an FHPB whose first
// overlay is the font name's text and whose defok the default button. It ends with the id of
// "Change Path" (3), "Try Again" (4), "Alternate Font" (5) or "Abort Load" (6).
INT_PTR CALLBACK dlg_fnterr(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp);
// Dialog procedure of "Drag & Drop Settings" (dialog 52): bit 0 of MMPB.txtdrag, stored on OK; OK
// and Cancel end it with 1.
INT_PTR CALLBACK dlg_dragdrop(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp);

// Resources of a module. Type 0: its dialog template `index`, stored in *(void**)presult (then 1)
// or answered itself without presult; null when there is none. Type 5: string `index` (at most
// 255 characters) copied into a ring of 2048 bytes, a pointer to the copy stored in
// *(char**)presult (null when there is no such string), 1. Other types store null and answer 0.
// A string's copy is overwritten once the ring wraps over it: take a copy to keep it.
intptr_t WIN32_getrsc(int16_t type, int32_t index, void* presult, HINSTANCE hModule);
// Checks `check` and clears every other button from first to last that the dialog has; 1.
int VelCheckRadioButton(HWND hDlg, int first, int last, int check);
