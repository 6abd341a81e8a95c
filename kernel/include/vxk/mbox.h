#pragma once
// Module boxes as modules describe them: the registration record MBHAND, the data blocks of the
// boxes, the static box definition, and the table of open box windows.

#include <cstddef>
#include <cstdint>

#include "vxk/params.h"
#include "vxwin/types.h"

struct ORD;
struct TED;

// A text field of a box: the form handler's field and its cursor.
struct ETD {
    TED* pted;
    int16_t cursor;
};

// Scroll state of a list item.
struct SLD {
    int32_t nobj;     // visible rows
    int32_t nentry;   // entries
    int32_t slindex;  // first visible entry
};

// Head of every box data block; the data records of the box's items follow it in item order.
struct MB_HD {
    uint8_t ownmod;   // module number, stamped at registration
    uint8_t ownsub;   // box index, stamped at registration
    uint32_t icmask;  // bit n: item n shows selected
};

constexpr int MB_NBOX = 16;  // boxes per module

// Draws module-specific content into a box after its items.
using MB_DRAW = void (*)(ORD* ord, int16_t box);

// Registration record of a module with a place in the module bar. The module keeps it static and
// hands it to pmo_alloc; the kernel keeps the pointer until pmo_rel. Memory only.
struct MBHAND {
    uint32_t id;
    uint32_t xid;
    uint8_t modnum;   // written at registration; 0xFF before
    uint8_t actsub;   // the module's active box index
    uint16_t flags;   // MBF_TEMPORARY
    HBITMAP selbmp;   // module-bar icon when active
    HBITMAP nrmbmp;   // and when not
    const void* pmbdata;  // the box definition (_MBOX ...)
    MB_DRAW pd;       // or null
    int32_t hht;      // help-text table, written by pmo_rhelp
    MB_HD* pmbox[MB_NBOX];  // data block of each box, or null
    ETD** pmbed[MB_NBOX];   // null-terminated text fields of each box, or null
};
static_assert(vx_ascending({offsetof(MBHAND, id), offsetof(MBHAND, xid), offsetof(MBHAND, modnum),
                            offsetof(MBHAND, actsub), offsetof(MBHAND, flags),
                            offsetof(MBHAND, selbmp), offsetof(MBHAND, nrmbmp),
                            offsetof(MBHAND, pmbdata), offsetof(MBHAND, pd), offsetof(MBHAND, hht),
                            offsetof(MBHAND, pmbox), offsetof(MBHAND, pmbed)}));

// A temporary module works on top of the module the user was in.
constexpr uint16_t MBF_TEMPORARY = 0x1;

// The static box definition: an _MBOX, nsub _SMHD box headers, then per header (in header order)
// an _SMDEF followed by nitems _MITEM records, packed one after the other; an item of type 15
// carries one more short (_MITEM15). Modules declare the definition as one structure of these
// records inside VX_MBOX_PACKED; the kernel walks it by the sizes asserted here.
#define VX_MBOX_PACKED_BEGIN _Pragma("pack(push, 2)")
#define VX_MBOX_PACKED_END _Pragma("pack(pop)")

VX_MBOX_PACKED_BEGIN
struct _MBOX {
    int16_t version;  // MBOX_VERSION
    int16_t nsub;     // number of boxes
    int32_t name;     // string id of the caption
    int16_t w;        // size of the drawn area below the caption
    int16_t h;
    int16_t hidx;     // help string id
};

struct _SMHD {
    int16_t nmenu;   // box index 0..15
    int16_t nitems;
    int16_t x, y, w, h;  // the box's tab; all 0: no tab
    int32_t nrmbmp;  // bitmap ids of the background and the selected look
    int32_t selbmp;
    int16_t hidx;    // help string id of the tab
};

struct _SMDEF {
    uint32_t nxtoff;  // from this list's start to the next list's start
};

struct _MITEM {
    int16_t type;  // element kind 0..17
    int16_t misc;  // item number (icons), field width (edit items)
    int16_t x, y, w, h;
    int16_t hidx;
};

// An item of type 15 (line width) with the help id of its line-style row.
struct _MITEM15 {
    _MITEM item;
    int16_t hidx2;
};
VX_MBOX_PACKED_END

static_assert(sizeof(_MBOX) == 14 && offsetof(_MBOX, name) == 4 && offsetof(_MBOX, hidx) == 12);
static_assert(sizeof(_SMHD) == 22 && offsetof(_SMHD, nrmbmp) == 12 && offsetof(_SMHD, hidx) == 20);
static_assert(sizeof(_SMDEF) == 4);
static_assert(sizeof(_MITEM) == 14 && sizeof(_MITEM15) == 16);

constexpr int16_t MBOX_VERSION = 0x100;
constexpr int16_t MITEM_LINE = 15;  // the item type that carries _MITEM15

// Table of the open module-box windows; entry 0 is the top box window. The setup file keeps the
// id, box index and position of each entry.
struct OMPE {
    uint32_t id;     // module id; 0 a free entry
    int16_t sub;     // box index
    int16_t xpos;    // position in the application window's client area
    int16_t ypos;
    int16_t modnum;  // module number of the box shown
    HWND hwnd;       // the open box window (memory only)
};

constexpr int OMP_NENTRY = 9;

struct OMP {
    int16_t nrv_x;  // position of the logo box
    int16_t nrv_y;
    int16_t nentry;  // OMP_NENTRY
    OMPE mb[OMP_NENTRY];
};

// The table of box windows (export 111).
OMP* evn_omp();
// Opens (mode 1) a box window for every entry whose module is registered, making each entry's
// module active in turn, the last entry's first; closes them (mode 0). Answers 0 (export 112).
int32_t ie_mnb(int16_t mode);
// Moves the entry of a box window to the front of the table; -21 when no entry has it (export
// 113).
int32_t mnb_activate(HWND hwnd);
// MNB_OPENING while ie_mnb opens the boxes, MNB_CLOSING while it closes them, else 0.
int16_t mnb_iphase();
constexpr int16_t MNB_OPENING = 1;
constexpr int16_t MNB_CLOSING = int16_t(0xFFFF);
// The table after the modules were loaded: entries of modules that are not loaded are freed, and
// a free first entry shows the clipboard module's box 0.
void mnb_clean();

// Registers the box window classes "MENUBOX" and "NRVLOGO" and makes their fonts; FALSE at the
// first failure.
BOOL registerMenuBox(HINSTANCE hinst);
// Closes every box window of a module but the top one.
void mbw_delmod(int32_t id);

// Redraws a box from its data block when it is the active box of the active module.
void DRAW_SM(MB_HD* pdata);
// Rewrites the measure fields (validation '6'..'9') of box nsub from their values in the current
// units: field index, or all up to the list's null when index < 0.
void pmo_efset(MBHAND* pmbh, int16_t nsub, int16_t index);
