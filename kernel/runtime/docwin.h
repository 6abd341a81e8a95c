#pragma once
// Document windows as the frame services reach them: the window of a document and the document of
// a window, a document's screen raster descriptor and window description, drawing calls, and
// repaints. Each moves to its family's public header when the window manager and the
// open-document table are built.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct ORD;

// A document window's description. Rectangles are pixels. Memory only.
struct WID {
    char* pname;     // title, null: unchanged
    char* pinfo;     // info line, null: unchanged
    uint16_t cont;   // window kind
    uint8_t ctrl;
    uint8_t flags;
    CLR wsize;       // work area in the client area
    CLR tsize;       // outer rectangle
    CLR psize;       // previous outer rectangle
    CLR page;        // the page relative to the work area
    int32_t rxoff;   // the page's origin in client coordinates
    int32_t ryoff;
    CLR snap;
    int32_t sxrast;
    int32_t syrast;
    int32_t cox;     // page origin kept by the page manager
    int32_t coy;
    void* resvd;
};

// A drawing call of wim_func.
struct WFPB {
    HWND wh;
    void* par;
    CLR rc;  // the rectangle to draw
};
using WFUNC = int32_t (*)(WFPB*);

// The window of a document (0: the current one); -21 when it is not open.
int32_t pgm_wi(int32_t hdoc, HWND* pwh, uint32_t* pidx);
// The document of a window; -21 when it belongs to none.
int32_t pgm_hi(HWND wh, int32_t* phdoc, uint32_t* pidx);
// The document's screen raster descriptor (the screen's with the window's device context and the
// document's resolution) and its window's description; either pointer may be null.
int32_t pgm_ord(int32_t hdoc, ORD* pord, WID* pwid);
// Runs pf once for the window with the clip (null: the work area), the pointer hidden meanwhile;
// pf's result, -49 for an unknown window.
int32_t wim_func(HWND wh, WFUNC pf, CLR* pclip, void* par);
// Invalidates a rectangle of a document window (null: all of it); -49 for an unknown window.
int32_t wim_redraw(HWND wh, CLR* pclr);
// Redraws a rectangle of a document window at once (null: all of it).
int32_t dem_redraw(HWND wh, CLR* pclr);
