#pragma once
// What the blend module's entry and its dialogs share.

#include <cstdint>

#include "vxwin/types.h"

constexpr uint32_t BLEND_ID = 0x13076801;

// The dialog state, kept from one opening to the next and shared by both dialogs.
struct PLAINDLG {
    char Color[4][50];
    char Width[20];
    char Height[20];
    char dpi[20];
    char Deg[5];
    uint32_t PlainDirection;
    uint32_t CirclDirection;
};
extern PLAINDLG stPlainDlg;

// Start values of the dialog state.
void blend_reset();
// The preview buffers and the "Preview" class; false when a buffer could not be had (reported).
bool blend_startpreview(HINSTANCE inst);
int32_t blend_endpreview();
// Runs the linear (circular false) or circular blend dialog on the selected picture frame.
int32_t blend_dialog(bool circular);
// The about box.
void blend_about();
