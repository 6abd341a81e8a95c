#pragma once
// The page manager: the open documents with their windows, current pages, page and view modes,
// scales and selected style and font; the current document and the environment that follows it;
// the scale and position of a page in its window; page queries (which page is current, which
// pages share a sub-page, the page layouts that govern a page, where a frame lies).
//
// A document handle of 0 means the current document, a page mode of 0xFFFF the document's own
// mode, a negative page index the current page of that mode. -21: the document is not open (or a
// window belongs to no open document).

#include <cstdint>

#include "vxk/window.h"
#include "vxwin/types.h"

struct ORD;

// An open document. Memory only.
struct DD {
    int32_t hdoc;    // the document, with bit 1 set
    HWND wh;         // its window, null for a document without one
    uint32_t mpidx;  // current master page
    uint32_t lpidx;  // current layout page
    int32_t resvd1;
    int16_t pmode;   // 0 layout pages, else master pages
    int16_t view;    // PGM_V view mode
    uint32_t xres;   // the resolution it is shown at, dots per 1000 inches
    uint32_t yres;
    int32_t selsty;  // the text style selected in it, -1 none
    int32_t selfnt;  // the font selected in it, -1 none
    int32_t resvd2;
};

// View modes.
constexpr int16_t PGM_VFIT = 0;     // the whole page in the window
constexpr int16_t PGM_VACTUAL = 1;  // 100 %
constexpr int16_t PGM_VSLOT = 2;    // the magnification of the document's view slot

constexpr uint16_t PGM_OWNMODE = 0xFFFF;

// What pgm_pinfo tells about a page.
struct PINFO {
    int32_t hpgh;   // the page
    uint8_t stype;  // store subtype of the object that was given
    uint8_t mflag;  // 1: a master page
    uint8_t dflag;  // 1: its governing master page is no single page (double-sided document)
    uint8_t sflag;  // 1: a sub-page was given and no side was asked for
    int32_t mpidx;  // the page's side, -1 with sflag
    uint32_t nmp;   // pages sharing the sub-page, 1 when it is not shared
    int32_t hspgh;  // the sub-page
    int32_t hmpgr;  // governing master page; 0 for a master page and with sflag
    int32_t hfplo;  // page format layout, 0 with sflag
    int32_t hlplo;  // second layout (rulers, grid, guide lines), 0 with sflag
};
static_assert(sizeof(PINFO) == 32);

// Describes page or sub-page hpgh (0: the current page); index >= 0 selects, among the pages
// sharing the sub-page, the one with that side (-19 when there is none).
int32_t pgm_pinfo(int32_t hpgh, int32_t index, PINFO* pp);
// The page format layout and the second layout of page hmpgh (0: the current page); either
// pointer may be null.
int32_t pgm_hplo(int32_t hmpgh, int32_t* phfplo, int32_t* phlplo);
// The page and the sub-page that hold a frame; on a spread the side under the frame's centre.
// Either pointer may be null; -21 when the frame lies on no page.
int32_t pgm_frloc(int32_t hfrh, int32_t* phmpgh, int32_t* phspgh);
// As pgm_frloc; in layout mode a frame of a master page lies on the current layout page.
int32_t pgm_xfrloc(int32_t hfrh, int32_t* phmpgh, int32_t* phspgh, int32_t resvd);

// Per-document call block of pgm_func. Memory only.
struct DOFPB {
    int32_t hdoc;
    HWND wh;
    uint32_t idoc;   // list index
    int32_t hmpgh;   // the current page of the document's page mode
    int32_t hpgh;    // its first sub-page
    uint32_t ipgh;   // the current page's index
    int16_t pmode;
    ORD* pord;       // the document's screen raster descriptor
    WID wid;         // its window's description
    int16_t top;     // 1 for the document that was current at the call
    void* par;
};
using DOFUNC = int32_t (*)(DOFPB*);

// ---- Open documents ----

// An empty list; -4 when it cannot be made.
int32_t pgm_init();
// Enters a document with a new window of module id (extended id xid) into the list; it does not
// become current. The window and the list index; -48 when no window can be made.
int32_t pgm_alloc(int32_t id, int32_t xid, int32_t hdoc, int32_t resvd, HWND* pwh, uint32_t* pidx);
// Enters a document without a window (built and drawn off screen).
int32_t pgm_nwalloc(int32_t id, int32_t xid, int32_t hdoc, int32_t resvd, uint32_t* pidx);
// Removes a document and releases its window; the current document stays as it was.
int32_t pgm_rel(int32_t hdoc);
int32_t pgm_ndoc(uint32_t* pn);
int32_t pgm_nvisdoc(uint32_t* pn);
// Handle of the current document, 0 when no document has a window.
int32_t pgm_gchdoc();
// Makes the document at list index idx, of handle hdoc or of window wh current (wh null or
// (HWND)-1: no change, the status of the current one).
int32_t pgm_scidoc(uint32_t idx);
int32_t pgm_schdoc(int32_t hdoc);
int32_t pgm_scwdoc(HWND wh);
// Window and list index of a document.
int32_t pgm_wi(int32_t hdoc, HWND* pwh, uint32_t* pidx);
// Document and list index of a window (null or (HWND)-1: the current document).
int32_t pgm_hi(HWND wh, int32_t* phdoc, uint32_t* pidx);
// Document and window at list index idx (< 0: the current one).
int32_t pgm_hw(int32_t idx, int32_t* phdoc, HWND* pwh);
int32_t pgm_gview(int32_t hdoc, int16_t* pview);
// Setting the current document's view mode tells the active module (display notice).
int32_t pgm_sview(int32_t hdoc, int16_t view);
int32_t pgm_gpmode(int32_t hdoc, int16_t* ppmode);
// Leaves the current page indices as they are.
int32_t pgm_spmode(int32_t hdoc, int16_t pmode);
// The document's screen raster descriptor (the screen's with the window's device context and the
// document's resolution) and its window's description; either pointer may be null.
int32_t pgm_ord(int32_t hdoc, ORD* pord, WID* pwid);
// Refreshes the page controls (dflag non-zero: redrawn), the window title and the scale and
// position of the page: wflag > 0 centred, 0 kept, < 0 kept about the middle of the window when
// the page's size changed (-2 also holds it in view). hdoc -1: no document.
int32_t pgm_display(int32_t hdoc, int16_t dflag, int16_t wflag);
// Marks a page turn backward (index 0) or forward as running or not in the page controls.
int32_t pgm_scroll(int16_t index, int16_t on);
// Installs a document's environment: measures, selected style and font, colour checks, raster
// modules, menu enabling. hdoc -1: none, the program defaults'.
int32_t pgm_env(int32_t hdoc, int32_t resvd);
// Calls pf for every open document (visonly: those with a window), each made current with its
// environment for the call; the first non-zero result or error ends the walk. The current
// document is restored afterwards.
int32_t pgm_func(DOFUNC pf, void* par, int16_t visonly);

// ---- Pages of open documents ----

// Number of layout (pmode 0) or master pages; a non-zero hdoc need not be open.
int32_t pgm_npgh(uint16_t pmode, int32_t hdoc, uint32_t* pn);
// Index of page hmpgh in its list (0: the current index of that mode).
int32_t pgm_gipgh(uint16_t pmode, int32_t hdoc, int32_t hmpgh, uint32_t* pidx);
// The page at index of the layout or master list and its first sub-page; either pointer may be
// null.
int32_t pgm_ghpgh(uint16_t pmode, int32_t hdoc, int32_t index, int32_t* phmpgh, int32_t* phspgh);
// Makes index the current page of the mode (not checked against the list) and, with either
// pointer, answers as pgm_ghpgh.
int32_t pgm_sipgh(uint16_t pmode, int32_t hdoc, int32_t index, int32_t* phmpgh, int32_t* phspgh);
// Makes page hmpgh current in its list and gives its index.
int32_t pgm_shpgh(uint16_t pmode, int32_t hdoc, int32_t hmpgh, uint32_t* pidx);
