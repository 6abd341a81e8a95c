#pragma once
// The conversion of a frame's contents into a raster graphic frame, shared by the modules that
// offer it (the toolbox, the filter host); each links its own copy, with its own last choice, and
// names its own dialog and alert.

#include <cstdint>

#include "mstart.h"

// The caller's resources: the dialog with the resolution field and four image-type radio buttons
// (monochrome, grey, true colour, CMYK, consecutive ids), the id the dialog ends with on OK and
// the one of Cancel, and its alert (32000 + prismdot) for a screening frame.
struct CONVDLG {
    int dialog;
    int res;
    int mono;
    int ok;
    int cancel;
    int prismdot;
    // The toolbox checks the field while it is typed and names the range at OK; otherwise an
    // invalid resolution at OK only beeps.
    bool range_alert;
};

struct CLR;
struct ORD;

// The area frame hfrh covers, in base units (ord: the resolution asked).
int32_t frame_position(ORD* ord, int32_t hfrh, CLR* c);
// Draws frame hfrh alone through page output into ord, the pixels of area at ord's origin.
int32_t draw_frame(int32_t hfrh, const CLR* area, ORD* ord);
// The paper value of the raster ord into every pixel of px (size bytes).
void fill_paper(const ORD* ord, uint8_t* px, uint32_t size);

// Renders the one selected frame of the current page into a new raster graphic frame over it, at
// the resolution and image type the user chooses; reports its own failures.
void fimg_convert(const CONVDLG& dlg);
