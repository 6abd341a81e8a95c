#pragma once
// The gradation-curve editor: a modal dialog (template 15 of the linking module, from
// curvedit.rc) that edits one tone table per channel through the kernel's curve control, with a
// curve clipboard, Apply to All, and Load and Save of curve files. Every module that links it
// carries its own copy of the dialog state and of the template.

#include <cstdint>

#include "vxk/curve.h"
#include "vxwin/types.h"

// A channel: its tone table (a TLT store object), its name (null: the editor's own text for the
// channel set) and the colour code of its curve (1 black, 2 red ... 7 magenta).
struct TTD {
    int32_t htlt;
    const char* pname;
    int32_t color;
};

// The editor's request. Memory only.
struct TTFPB {
    const char* phd;  // the title
    uint32_t flags;   // TTF_PICTURE: a picture's channel set (own texts, CMYK shown rotated)
    uint32_t ntt;     // channels
    TTD* pttd;
    int32_t (*pcnt)(uint32_t*, void*);  // not called
    uint32_t gridw, gridh;              // not read
    void* par;
    const char* pext;  // extension of curve files: required
    uint32_t type;     // store-file type tag of curve files
    void* resvd;
};
constexpr uint32_t TTF_PICTURE = 0x3;

// The controls of template 15 a linking module may extend.
constexpr int IDC_CE_CURVE = 30;
constexpr int IDC_CE_FREEHAND = 64;
constexpr int IDC_CE_GAMMAVAL = 67;

// The dialog procedure, run with a TTFPB as its parameter: 1 OK (the tables written back), 2
// Cancel or a failed start.
INT_PTR CALLBACK dlg_editcurve(HWND hdlg, UINT message, WPARAM wparam, LPARAM lparam);
// Runs template 15 of the module modally: 1 OK, 2 Cancel, -1 when it could not be shown.
int32_t pic_ttformWin(TTFPB* pp);

// A linking module's own buttons in the template: called with every command the editor does not
// know; true when handled.
using CE_COMMAND = bool (*)(HWND hdlg, int id);
void curvedit_command(CE_COMMAND fn);
// The displayed channel's working record, and the editor's method after a module replaced the
// record: shows the method's button, gamma and gamma controls and tells the control.
CEPB* curvedit_current();
void curvedit_setmode(HWND hdlg, uint32_t mode);
