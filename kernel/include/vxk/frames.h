#pragma once
// Frames of a page walked by kind and selection state: the frame descriptor, the frame-type mask,
// the iterators, the bulk walker with its per-frame call block and repaint area, the search for a
// frame's module data, and the frames that show one data object; selection of frames and their
// marks, the preparation of shared frame data for a change, and the repaint of one frame.
//
// A page's frames are the frame headers in its frame-holding sub-page's list, index 0 the
// bottom-most. Other lists can be walked the same way: a group frame's members, the frames
// anchored in a text, the frames of a vector group. Several frames may share a data record
// (virtual copies of each other); a frame may lie on a page, in a group, or inside content
// (anchored in a text or placed in a vector group).

#include <cstdint>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct ORD;

// Frame-type mask bits. A frame matches when its kind bit is in the mask; text frames and page
// parts need their subtype bit too (subtype 0 never matches), and group kinds match by subtype.
constexpr uint16_t FRM_TEXT = 0x0001;
constexpr uint16_t FRM_PICTURE = 0x0002;
constexpr uint16_t FRM_VECTOR = 0x0004;
constexpr uint16_t FRM_LINE = 0x0008;
constexpr uint16_t FRM_AREA = 0x0010;
constexpr uint16_t FRM_PAGEPART = 0x0020;
constexpr uint16_t FRM_GROUP = 0x0040;
constexpr uint16_t FRM_MASTER = 0x0080;
constexpr uint16_t FRM_SUB1 = 0x0100;  // text frames and page parts of subtype 1, 2, 3 (128 and
constexpr uint16_t FRM_SUB2 = 0x0200;  // more count as 3)
constexpr uint16_t FRM_SUB3 = 0x0400;
constexpr uint16_t FRM_NOKIND = 0x0800;
constexpr uint16_t FRM_MASKGROUP = 0x1000;
constexpr uint16_t FRM_MODULE = 0x2000;
constexpr uint16_t FRM_TRANSGROUP = 0x4000;
constexpr uint16_t FRM_UNPROTECTED = 0x8000;  // not a kind: protected frames are skipped
constexpr uint16_t FRM_ALL = 0x7F7F;          // every kind but master frames

// Selection states.
constexpr int16_t FRS_SELECTED = 0;
constexpr int16_t FRS_UNSELECTED = 1;
constexpr int16_t FRS_ALL = 2;

// Frame status bits in the frame header's GSH.
constexpr uint8_t FRH_HIDDEN = 0x08;     // gstat
constexpr uint8_t FRH_SELECTED = 0x20;   // gstat
constexpr uint8_t FRH_PROTECTED = 0x40;  // gstat
constexpr uint8_t FRH_KEEPPROP = 0x08;   // sstat: resized by the corners only

// Status codes.
constexpr int32_t FRE_NOFRAME = -160;
constexpr int32_t FRE_MANY = -161;
constexpr int32_t FRE_CANCEL = 160;  // cancelled, or refused with an alert

// A frame as the iterators describe it. Memory only.
struct FRD {
    int32_t hfrh;
    uint8_t type;    // record kind of its data object; 9 without one (group kinds)
    uint8_t stype;   // the data object's subtype, for kind 9 the frame header's
    int32_t hdat;    // the data object, 0 for kind 9
    int16_t sel;     // 1 selected
    uint16_t mask;   // the type-mask bits that describe it, and bit 15 of the search mask
};

// Handed to fre_func callbacks. Memory only.
struct FFPB {
    FRD d;          // the callback may change d.hfrh: see fre_func
    int32_t hpgh;   // the list being walked
    int32_t index;  // the frame's position in it; the walk goes on from the value left here
    void* par;
    uint8_t gstat;  // the frame header's status bytes at the call
    uint8_t sstat;
    int16_t dirty;  // text frames: their format state (0 set, 1 lines marked, -1 to be set anew)
    int32_t resvd;
};
using FFUNC = int32_t (*)(FFPB*);

// fre_func control bits.
constexpr uint16_t FFC_DOC = 0x01;      // a document must be open (alert 43, result 160)
constexpr uint16_t FFC_REPORT = 0x02;   // alerts 19, 20 or 25 when nothing was processed (160)
constexpr uint16_t FFC_REDRAW = 0x04;   // invalidate the touched area afterwards
constexpr uint16_t FFC_CHANGE = 0x08;   // prepare each frame's data for a change first
constexpr uint16_t FFC_OWNAREA = 0x10;  // a frame's area is its own box, not its virtual copies'
constexpr uint16_t FFC_GROUPS = 0x40;   // descend into groups of every kind
constexpr uint16_t FFC_BACK = 0x80;     // bottom-up
constexpr uint16_t FFC_CONTENT = 0x100; // descend into text frames' anchored frames and vector groups

// A module data object found by fre_xmd.
struct XSD {
    int32_t hxmd;
    uint8_t resvd;
    uint8_t stype;
    int32_t id;
    uint16_t vnum;
};

// Marks of fre_sframe.
constexpr uint16_t FRM_MARK_HOLLOW = 0x4000;   // protected frame
constexpr uint16_t FRM_MARK_CORNERS = 0x8000;  // keeps its proportions

// The next matching frame below *pidx (< 0: from the top); *pidx its position. -160 at the end.
int32_t fre_next(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd);
// The same bottom-up: the next matching frame above *pidx (-1: from the bottom).
int32_t fre_forward(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd);
// The only matching frame: 0, -161 for several (*pfrd the topmost), -160 for none.
int32_t fre_one(int32_t hpgh, uint16_t mask, int16_t sstate, FRD* pfrd);
// As fre_next, to the next matching frame whose gstat has any of the bits of gstat.
int32_t fre_fndstat(int32_t hpgh, uint16_t mask, int16_t sstate, uint8_t gstat, int32_t* pidx, FRD* pfrd);
// Searches the list of hfrh backwards from *pidx (< 0: the last entry) for a module data object of
// subtype stype and module id (0 any for both). -160 when there is none.
int32_t fre_xmd(int32_t hfrh, uint8_t stype, int32_t id, int32_t* pidx, XSD* pxsd);

// The frame-deletion callback of fre_func for the selected frames of a page, par the page
// (int32_t*): a master frame shown on the page is only deselected and the page shows its master
// elements no more; any other frame leaves its page and goes when nothing else owns it.
int32_t fre_delframe(FFPB* p);

// Calls pf (may be null) for every frame of list hpgh (0: the current page) matching mask and
// sstate, and gathers the screen area of the frames touched into *parea (may be null) in window
// coordinates. wh null or -1: the current document window. A callback leaving d.hfrh below 0 keeps its
// frame out of the area, 0 keeps the frame's old place, another frame gives that frame's place
// only, the same frame its old and present places. 0; a positive callback result, which ends the
// walk; 160 cancelled or refused with an alert; -160 when nothing matched without FFC_REPORT; or
// an error.
int32_t fre_func(int32_t hpgh, uint16_t ctrl, uint16_t mask, int16_t sstate, HWND wh, FFUNC pf, void* par,
                 CLR* parea);

// Handed to a fre_vcfunc callback. Memory only.
struct VCFPB {
    int32_t hdat;    // the object the walk started from (the frame itself with flag 4)
    int32_t hfrh;    // the frame reached
    uint32_t flags;  // where it lies: 1 on a page, 2 inside content
    int32_t hspgh;   // the sub-page that holds it directly, else 0
    void* par;
};
using VCFUNC = int32_t (*)(VCFPB*);

// fre_vcfunc flags.
constexpr uint32_t VCF_PAGES = 0x1;      // report frames that lie on pages
constexpr uint32_t VCF_CONTENT = 0x2;    // report frames that lie inside content
constexpr uint32_t VCF_FRAME = 0x4;      // start from the frame, not its data
constexpr uint32_t VCF_NOCLIMB = 0x8;    // do not climb out of texts and vector groups

// Calls pf for the frames that show hframe's data (or hframe itself when it is no frame). 0, the
// first non-zero callback result, or an error.
int32_t fre_vcfunc(int32_t hframe, VCFUNC pf, uint32_t flags, void* par);
// *anchored 1 when the frame is held inside a text or a vector group.
int32_t fre_anchored(int32_t hfrh, int16_t* anchored);

// sel 0 selects, 1 deselects, 2 only draws the marks of frame hfrh, or of every frame matching
// mask (hfrh 0), of list hpgh (0: the current page) in window wh (null: the current document
// window; -1 too), clipped to pclr (null: the work area). 0 when a frame was handled, else 160.
int32_t fre_frsel(HWND wh, int32_t hpgh, int32_t hfrh, uint16_t mask, int16_t sel, CLR* pclr);
// Draws, or drawn again erases, the XOR marks of one box on the raster's device context.
void fre_sframe(ORD* pord, CLR* pclr, int32_t x, int32_t y, uint32_t w, uint32_t h, uint16_t flags);
// Before a frame's data changes: 0 when it may (not shared, the user chose "All", or the frame now
// has its own copy, whose handle is then in pd->hdat); 160 when the user cancelled.
int32_t fre_change(FRD* pd);
// Repaints the screen area of a frame and of the frames sharing its data in window wh (null or
// -1: the current document window); with area, only the part of the frame inside it (raster pixels).
int32_t pgo_vredraw(HWND wh, int32_t hfrh, CLR* area);
