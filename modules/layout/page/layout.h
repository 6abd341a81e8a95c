#pragma once
// "Page Layout Settings" and its marks editor: what the dialog and the editor window share while
// the dialog runs (the working list of marks, the page size and margins, the grid).

#include <cstdint>

#include "laymarks.h"
#include "vxwin/types.h"
#include "vxwin/window.h"

// The working list of marks: a block of LAYITEM records, from opening the dialog until it ends.
extern int32_t hlay;
// Page size and margins in base units; the editor's drawing places follow them.
extern LAYGEOM laygeom;
// The grid marks snap to (not stored).
struct LAYGRID {
    int16_t enable;
    int32_t dx, dy;
};
extern LAYGRID laygrid;

// The editor's class, registered at module start and unregistered at its end.
constexpr char LAYOUT_CLASS[] = "layoutwindow";
bool register_layout(HINSTANCE hinst);
void unregister_layout(HINSTANCE hinst);

// The editor tests a point as a drop: snapped, 1 in the band, -1 on the waste bin, else 0.
int32_t check_pos(HWND hwnd, int32_t* x, int32_t* y);
// Drops the records of items that lie outside the band, asking first (alert 32020): -1 when the
// user abandons, else 0 with *n the records kept.
int32_t check_objects(HWND hwnd, LAYITEM* items, int32_t* n);

// A measure in edit control id, signed with sign, ndig decimals: read and converted from measure
// type `from` to `to`, or converted from `from` to `to` and shown.
int32_t get_value(HWND dlg, int id, int16_t sign, int16_t ndig, int16_t from, int16_t to);
void set_value(HWND dlg, int id, int16_t sign, int16_t ndig, int16_t from, int16_t to, int32_t val);

// Runs "Page Layout Settings".
int32_t modp_warea(uint16_t shift);
