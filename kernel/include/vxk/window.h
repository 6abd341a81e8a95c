#pragma once
// Document windows: the window calls over the application window's MDI client (wind_) and the
// window manager (wim_, built-in module 253 '_WIM') that keeps a record for every document
// window: its owner, work area, the page shown in it, scroll position and sliders, snapping
// raster and the stacking order of the open windows.
//
// Window handles are the MDI children's own handles; 0 stands for the MDI client (the desk).
// Owners learn of changes by internal events (type 10) whose spec1 is one of the WIM_N notices.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/mdiwin.h"
#include "vxwin/types.h"

struct EVD;

// A document window's description. Rectangles are pixels. Memory only.
struct WID {
    char* pname;     // title, null: unchanged
    char* pinfo;     // info line, null: unchanged
    uint16_t cont;   // window kind: the low 16 bits of the window's style
    uint8_t ctrl;    // WID_C bits below
    uint8_t flags;   // WID_OPEN, kept by the manager
    CLR wsize;       // work area in the client area
    CLR tsize;       // outer rectangle
    CLR psize;       // previous outer rectangle (the last one given by a size or move)
    CLR page;        // the page relative to the work area: x, y <= 0 when scrolled
    int32_t rxoff;   // the page's origin in client coordinates
    int32_t ryoff;
    CLR snap;        // work area x, y rounded up to multiples of x, y; w, h down to w, h
    int32_t sxrast;  // scroll amounts are rounded to multiples of these
    int32_t syrast;
    int32_t cox;     // page origin kept by the page manager
    int32_t coy;
    void* resvd;     // the caller's
};

constexpr uint8_t WID_CFREE = 0x1;   // free scrolling: the page may lie anywhere in the window
constexpr uint8_t WID_CWORK = 0x2;   // the caller sets the work area (once, not kept)
constexpr uint8_t WID_CPASS = 0x4;   // passed through
constexpr uint8_t WID_OPEN = 0x1;

// A drawing call of wim_func.
struct WFPB {
    HWND wh;
    void* par;
    CLR rc;  // the rectangle to draw
};
using WFUNC = int32_t (*)(WFPB*);

// Notices to a window's owner (internal event, spec1).
constexpr uint8_t WIM_NDRAW = 0;     // redraw the content of the rectangle in x
constexpr uint8_t WIM_NOVERLAY = 1;  // redraw the overlay of the rectangle in x; also after a
                                     // size or move, with x zero
constexpr uint8_t WIM_NBEFORE = 2;   // the content is about to be scrolled, sized or moved
constexpr uint8_t WIM_NTOPPED = 3;   // the window became the top window
constexpr uint8_t WIM_NCOVERED = 4;  // another window was opened on top of it
constexpr uint8_t WIM_NAFTER = 5;    // the content was scrolled, sized or moved

// Window messages of window events (EVD.msgtyp of type 3).
constexpr int16_t WIM_MREDRAW = 20;  // x.r: the rectangle left, top, right, bottom
constexpr int16_t WIM_MTOPPED = 21;
constexpr int16_t WIM_MCLOSED = 22;
constexpr int16_t WIM_MFULLED = 23;
constexpr int16_t WIM_MARROWED = 24;  // x.par[0]: 0..7 up, down, left, right by 16 pixels or a page
constexpr int16_t WIM_MHSLID = 25;   // x.par[0]: slider position 1..1000
constexpr int16_t WIM_MVSLID = 26;
constexpr int16_t WIM_MSIZED = 27;   // x.par: x, y, w, h
constexpr int16_t WIM_MMOVED = 28;   // x.par: x, y

// The window kind of document windows: caption, border, system menu, sizing frame, minimise and
// maximise boxes.
constexpr uint32_t WIM_DOCKIND = 0xFF0000;

// Status codes.
constexpr int32_t WIM_ENOWINDOW = -48;  // no window could be made
constexpr int32_t WIM_EHANDLE = -49;    // the handle names no window of the table
constexpr int32_t WIM_ECLOSED = -50;    // the window is not open, or not in the stacking order

// ---- Window calls over the MDI client ----

// A hidden MDI child of class "VXDOCUMENT" with an empty title and the style kind | clip
// siblings | both scroll bars; null when none was made.
HWND wind_create(uint32_t kind, int32_t x, int32_t y, int32_t w, int32_t h);
// Drops the info line and destroys the MDI child. 0.
int16_t wind_delete(HWND wh);
// A hidden window is shown in its normal state at the rectangle; a visible one stays where it
// is. 0 when its placement cannot be read, else 1.
int16_t wind_open(HWND wh, int32_t x, int32_t y, int32_t w, int32_t h);
// Hides the window. 1.
int16_t wind_close(HWND wh);
// Mode 2 the title, 3 the info line (value a char*; empty: none), 8 and 9 the horizontal and
// vertical slider at position value 1..1000 of the bar's range. 1.
int16_t wind_set(HWND wh, int16_t mode, intptr_t value);
// Mode 10: the active MDI child (null: none) into *pwh. 0 when there is no MDI client, else 1.
int16_t wind_get(HWND wh, int16_t mode, HWND* pwh);
// The "VXDOCUMENT" window under a screen point, else null.
HWND wind_find(int32_t x, int32_t y);
// Mode 0: the outer rectangle of a window of that kind whose work area is x, y, w, h; any other
// mode the work area of that outer rectangle. 1, or 0 when it cannot be computed.
int16_t wind_calc(int16_t mode, uint32_t kind, int32_t x, int32_t y, uint32_t w, uint32_t h, int32_t* px,
                  int32_t* py, uint32_t* pw, uint32_t* ph);
// 1, nothing else.
int16_t wind_update(int16_t flag);

// ---- The window manager ----

// Builds the table with the desk (the MDI client) in slot 0; the table's address, null when
// memory is short.
void* wim_init();
// Destroys every document window.
void wim_exit();
// A hidden document window owned by module id (extended id xid) of kind cflags into *pwh. -48
// when no window can be made; there are at most 12 document windows.
int32_t wim_alloc(int32_t id, int32_t xid, uint32_t cflags, HWND* pwh);
// As wim_alloc, giving the window twice.
int32_t wim_xalloc(int32_t id, int32_t xid, uint32_t cflags, HWND* pwh, HWND* pwh2);
// Closes the window if it is open, destroys it and frees its slot.
int32_t wim_rel(HWND wh);
// Shows a hidden window at x, y, w, h (w or h 0: the MDI client's client area) on top of the
// others; an open one is brought to the front of the stacking order instead.
int32_t wim_open(HWND wh, int32_t x, int32_t y, int32_t w, int32_t h);
// Hides an open window and takes it out of the stacking order; the next one is topped.
int32_t wim_close(HWND wh);
// A copy of the description, pname and pinfo null.
int32_t wim_get(HWND wh, WID* pwid);
// Applies a description; *pwid becomes the description as applied (pname and pinfo stay as
// given). Fails for the desk.
int32_t wim_set(HWND wh, WID* pwid);
int32_t wim_own(HWND wh, int32_t* pid, int32_t* pxid);
// The active MDI child, 0 when there is none.
HWND wim_top();
// The first document window of module id, (HWND)-1 when it has none.
HWND wim_handle(int32_t id);
// The window after wh in the stacking order ((HWND)-1 after the last); wh (HWND)-1 gives the
// topmost. -50 when wh is not in the order.
int32_t wim_next(HWND wh, HWND* pnext);
// Scrolls an open window's content by dx, dy pixels; unless outside, the page keeps covering the
// work area.
int32_t wim_scroll(HWND wh, int32_t dx, int32_t dy, int16_t outside);
// The device context used while the window is painted (0 for an unknown window).
void wim_sethdc(HWND wh, HDC hdc);
HDC wim_gethdc(HWND wh);
// Runs pf once for the rectangle pclip (null: the work area), the pointer hidden meanwhile, and
// answers its result (0 when the rectangle is empty). Inside a running call for the same window,
// pf runs at once with pclip, which must be given.
int32_t wim_func(HWND wh, WFUNC pf, CLR* pclip, void* par);
// The default handling of window events (type 3, msgtyp 20..28); 2 for other types.
int32_t wim_message(EVD* evd);
// Invalidates a rectangle of the window with erasing; null or (CLR*)-1 the whole window.
int32_t wim_redraw(HWND wh, CLR* pclr);
// 0, nothing else.
int32_t wim_autoscroll(HWND wh, int16_t mode, int16_t x, int16_t y, int16_t flag, EVD* evd);
// The window's slot index (document windows 1..12), 0 for a handle that names none.
int32_t wim_getidx(HWND wh);
// The window of a slot ((HWND)-1 for a free one), 0 past the table.
HWND wim_gethnd(int32_t idx);
// 0, nothing else.
int32_t wim_xctrl(int16_t ctrl);
