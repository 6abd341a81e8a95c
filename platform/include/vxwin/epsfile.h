#pragma once
// EPS files as the layer's PostScript printers place them, for the program's own use (an
// extension of ours).

#include <cstddef>

#include "vxwin/types.h"

// Where an EPS file's PostScript lies (behind a DOS EPS binary header, or from its start) and its
// "%%BoundingBox:" in points; a box deferred with "(atend)" is taken from the trailer.
struct VXWIN_EPSBOX {
    size_t offset;  // of the PostScript within the data
    size_t size;
    double llx, lly, urx, ury;
};
#define VXWIN_EPS_BOX 1      // the box was found
#define VXWIN_EPS_NOBOX 0    // the PostScript was found, no usable box in it
#define VXWIN_EPS_DAMAGED -1 // a binary header whose PostScript lies outside the data
int vxwin_eps_bounding_box(const char* data, size_t size, VXWIN_EPSBOX* box);

// The Ghostscript program the layer and the program run for PostScript: VELMORA_GHOSTSCRIPT when
// set, else "gs" from the PATH. Printers that take no PostScript offer the EPS escape when it is
// there, and print the file as it renders it.
const char* vxwin_ghostscript(void);
// Runs that program with the arguments (a command line's words, double quotes grouping them),
// without a shell and with its output dropped; TRUE when it ended with 0 within timeout_ms (it is
// stopped after that).
BOOL vxwin_run_ghostscript(const char* arguments, DWORD timeout_ms);
