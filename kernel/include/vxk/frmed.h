#pragma once
// The frame editor: the mouse state machine with which frames (or a module's own items) are
// created, selected, moved and resized in a document window; the hit tests of frames and of their
// selection handles; snapping a box onto the page's grid, guide lines, columns and other frames;
// and the XOR rubber band that follows the mouse while a box or shape is dragged.
//
// The owner of the edited page keeps a GFEPB with its callbacks and feeds it every mouse event
// and a few internal events of its window. At most one rubber band is active in the program;
// while it is, the events of types 5, 9, 12, 13, 14 and 15 are swallowed and auto-save waits.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxwin/types.h"

struct EVD;
struct FRD;
struct GFEPB;
struct ORD;

// Edge bits of FDED.dir and SFPB.dir.
constexpr uint16_t FED_LEFT = 0x1;
constexpr uint16_t FED_RIGHT = 0x2;
constexpr uint16_t FED_TOP = 0x4;
constexpr uint16_t FED_BOTTOM = 0x8;
constexpr uint16_t FED_EDGES = 0xF;       // none: the whole box moves
constexpr uint16_t FED_MIRRORED = 0x2000;  // SFPB: the x values are mirrored (fre_snap's own)
constexpr uint16_t FED_PROTECTED = 0x4000; // no handles
constexpr uint16_t FED_KEEPPROP = 0x8000;  // keep the proportions: corner handles only

// FDED.flags: snap the band.
constexpr uint16_t FED_SNAP = 0x2;

// Band shapes (FDED.type).
constexpr int16_t FED_LINE = 1;
constexpr int16_t FED_RECT = 2;
constexpr int16_t FED_RRECT = 3;
constexpr int16_t FED_POLYGON = 4;     // closed, a point per click
constexpr int16_t FED_ELLIPSE = 5;
constexpr int16_t FED_ARC = 6;         // 6 and 7: radii, start angle, end angle
constexpr int16_t FED_ARC2 = 7;
constexpr int16_t FED_TRACE = 14;      // open, a point on every movement
constexpr int16_t FED_POLYLINE = 24;   // open, a point per click
constexpr int16_t FED_TRACEPOLY = 34;  // closed, a point on every movement

// FDED.mirror: the band was finished drawn right to left, bottom to top.
constexpr int16_t FED_MIRRORX = 0x2;
constexpr int16_t FED_MIRRORY = 0x4;

// fre_draw modes.
constexpr int16_t FED_START = 0;
constexpr int16_t FED_MOVE = 1;
constexpr int16_t FED_REDRAW = 2;
constexpr int16_t FED_FINISH = 3;
constexpr int16_t FED_ABORT = 4;
constexpr int16_t FED_POINT = 5;  // m_x: the click count

// States of the editor (GFEPB.action).
constexpr int16_t FED_IDLE = 0;
constexpr int16_t FED_DRAWING = 1;
constexpr int16_t FED_MOVING = 2;
constexpr int16_t FED_RESIZING = 3;
constexpr int16_t FED_BANDSEL = 4;

// Status codes.
constexpr int32_t FRE_UNCHANGED = 160;  // fre_draw: the band did not move
constexpr int32_t FRE_COMPLETE = 161;   // fre_draw: the shape is complete
constexpr int32_t FRE_NOSNAP = -162;    // fre_snap: a proportional resize of a box below 0.1 mm

// The rubber band. Memory only. fr is in unit smidx while the band is tracked (the anchor corner
// and a signed size), in unit dmidx once it is finished.
struct FDED {
    ORD* pord;        // raster to draw on; null: the window raster of the document shown in hwind
    CLR* pclr;        // clip in window pixels; null: the window's work area
    uint16_t flags;   // FED_SNAP; the other bits are the caller's
    uint16_t dir;     // edges the drag moves, FED_PROTECTED, FED_KEEPPROP
    int16_t smidx;    // measure unit of fr while the band is tracked
    int16_t dmidx;    // measure unit of fr once it is finished
    HWND hwind;       // the document window
    int16_t type;     // shape
    CLR fr;
    CLR max;          // limits of the mouse in unit smidx; a size of 0 leaves that axis free
    int32_t hxylst;   // point list of polygon shapes: x, y pairs in unit smidx; the caller's once
                      // the band is finished
    int16_t mirror;   // FED_MIRRORX, FED_MIRRORY
    void* resvd;      // the enclosing GFEPB, set by fre_edit
    uint16_t sang;    // arcs: start and end angle, 1/100 degree anticlockwise from the right
    uint16_t eang;
};

using GFEFUNC = int32_t (*)(GFEPB* pp);

// The generic frame-editing block, kept by its owner between events. Memory only.
struct GFEPB {
    FDED f;
    int16_t edmode;  // 0 create mode (a left press draws a new item), else select mode
    int16_t flags;   // before pfmouse and pfnext: 2 all items, 0 selected items only; after: 1
                     // when the item found is selected, else 0
    int32_t resvd;   // the callbacks'
    int16_t action;  // FED_IDLE ...
    int32_t parent;  // the list being edited
    int32_t edidx;   // the item found or created, -1 none
    // Hit test at a point relative to the raster origin: edidx (-1 none), flags, f.dir and f.fr in
    // unit f.dmidx; with edidx not negative on entry the search goes on below that item.
    int32_t (*pfmouse)(GFEPB* pp, int32_t x, int32_t y);
    GFEFUNC pfnext;   // next item with the selection state in flags (edidx < 0: from the top)
    GFEFUNC pclick;   // an unselected item has just been selected by a click
    GFEFUNC pstart;   // a new item is about to be drawn: set f.type and f.dir
    GFEFUNC pcreate;  // create an item with box f.fr into edidx (-1: nothing was made)
    GFEFUNC presize;  // apply the moved or resized box f.fr
    GFEFUNC psel;     // select item edidx
    GFEFUNC pdes;     // deselect item edidx
    GFEFUNC pselall;
    GFEFUNC pdesall;  // 160 when nothing was selected
    // Let the user type f.fr; mask 0xF: x, y, w, h; field the one to start in; 160 cancelled.
    int32_t (*pedit)(GFEPB* pp, uint16_t mask, int16_t field);
    // Show f.fr in the coordinate display: bits 0x1..0x8 x, y, w, h have a value; bits
    // 0x10..0x80 update that field (a field without a value is cleared).
    int32_t (*pedraw)(GFEPB* pp, uint16_t mask);
    GFEFUNC resvd1;
    GFEFUNC resvd2;
    GFEFUNC resvd3;
};

// Snapping a box. Coordinates are base units from the page's origin; on a spread x counts from
// the spine. Memory only.
struct SFPB {
    int32_t frx;
    int32_t fry;
    uint32_t frw;      // both sizes 0: a single point
    uint32_t frh;
    int32_t frsxoff;   // distance kept from other frames' edges
    int32_t frsyoff;
    int32_t hfrh;      // a frame that is no target, 0 none
    uint32_t flags;    // target kinds: the snap bits of MMPB.flags
    uint16_t dir;      // dragged edges, FED_KEEPPROP; none: the box moves
    uint16_t fmask;    // frame-type mask of the frames whose edges are targets
    int16_t sstate;    // their selection state
    int32_t hspgh;     // the sub-page that holds the frames
};

// The targets found for one point: per axis the nearest one, the nearest with a positive
// distance (right of or below the point) and the nearest with a negative distance; a distance
// (target - coordinate) of 0x7FFFFFFF means none.
struct SDS {
    int32_t px, dx, rx, rw, lx, lw;
    int32_t py, dy, ry, rh, ly, lh;
};

// One step of the editor for an event of its window. A null event forgets the window it knew.
// 0, a callback's status or an error.
int32_t fre_edit(EVD* pevd, GFEPB* pp);
// The next frame of sub-page hpgh below *pidx (as fre_next) under point mx, my of window wh's
// raster; *pdir gets the handle's edge bits, FED_PROTECTED and FED_KEEPPROP. 0 or -160.
int32_t fre_mouse(int32_t hpgh, uint16_t mask, int16_t sstate, int32_t* pidx, FRD* pfrd, int32_t mx, int32_t my,
                  HWND wh, uint16_t* pdir);
// 1 when pixel mx, my hits the box or one of its handles (within 3 pixels); ORs the edges that
// the handle drags into *pdir. FED_PROTECTED: no handles; FED_KEEPPROP: corner handles only.
int16_t fre_frhit(int32_t mx, int32_t my, int32_t x, int32_t y, uint32_t w, uint32_t h, uint16_t* pdir);
// Snaps the box in place: 0; 1 or 2 when its left or right edge snapped; -162 (box unchanged);
// or an error.
int32_t fre_snap(SFPB* pp);
// One step of the rubber band; m_x, m_y window coordinates (FED_POINT: m_x the click count).
// 0, 160 (FED_MOVE: unchanged), 161 (FED_POINT: complete) or an error.
int32_t fre_draw(int16_t mode, int16_t m_x, int16_t m_y, FDED* pp);
// 1 while a rubber band is active.
int16_t fre_stat();

// A band's box as it stands: a tracked band holds its fixed corner and a signed size (w and h
// read as int32_t), which this turns into the top-left corner and the positive size.
inline CLR fre_upright(CLR b)
{
    const int32_t w = int32_t(b.w), h = int32_t(b.h);
    if (w < 0)
        b = CLR{b.x + w + 1, b.y, uint32_t(-int64_t(w)), b.h};
    if (h < 0)
        b = CLR{b.x, b.y + h + 1, b.w, uint32_t(-int64_t(h))};
    return b;
}
