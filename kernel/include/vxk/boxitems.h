#pragma once
// The item types of module boxes: for each of the 18 types the size of its definition in a box
// definition and of its data record in a box data block, its drawing and the sub-field a point
// hits, which reaches the module as t.spec2 of the item's click event.
//
// A box data block is an MB_HD followed by the items' data records in item order, laid out as a
// structure of them would be (each record at its own alignment); icons have none.

#include <cstdint>

#include "vxk/mbox.h"
#include "vxk/ted.h"
#include "vxk/types.h"
#include "vxwin/types.h"

// Item types.
constexpr int16_t MIT_ICON = 0;
constexpr int16_t MIT_BMPNAME = 1;
constexpr int16_t MIT_BEDIT = 2;
constexpr int16_t MIT_CLIP = 3;    // frame list
constexpr int16_t MIT_CHRTAB = 4;  // character table
constexpr int16_t MIT_TEDITH = 5;
constexpr int16_t MIT_TEDIT = 6;
constexpr int16_t MIT_MEDIT = 7;
constexpr int16_t MIT_FONT = 8;    // font list
constexpr int16_t MIT_FNTSIZE = 9;
constexpr int16_t MIT_TEFF = 10;
constexpr int16_t MIT_MACRO = 11;  // macro list
constexpr int16_t MIT_COLOR = 12;  // colour list
constexpr int16_t MIT_SEDIT = 13;
constexpr int16_t MIT_LEDIT = 14;
constexpr int16_t MIT_LINE = MITEM_LINE;
constexpr int16_t MIT_LENDS = 16;
constexpr int16_t MIT_SHADOW = 17;
constexpr int16_t MB_NTYPES = 18;

// Sub-fields of a list's scroll bar.
constexpr int16_t MBS_UP = 0;
constexpr int16_t MBS_DOWN = 1;
constexpr int16_t MBS_SLIDER = 2;
constexpr int16_t MBS_PAGEUP = 254;    // above the slider
constexpr int16_t MBS_PAGEDOWN = 255;  // below it

// Data records of the item types; t the edit text, m the unit or label beside it, sel a row
// relative to the first visible row (-1 none). Memory only.
struct MB_BMPNAME {
    ETD t;
};
struct MB_BEDIT {
    ETD t, m;
};
struct MB_CLIP {
    SLD sld;
    int16_t sel;
};
struct MB_CHRTAB {
    SLD sld;
};
struct MB_TEDITH {
    ETD t, m;
};
struct MB_TEDIT {
    ETD t, m;
};
struct MB_MEDIT {
    ETD t, m;
};
struct MB_FONT {
    SLD sld;
    int16_t sel;
};
struct MB_FNTSIZE {
    int32_t mask;
    ETD t[14];
};
struct MB_TEFF {
    uint32_t mask;
};
struct MB_MACRO {
    SLD sld;
    int16_t sel;
    ETD t[24];
};
struct MB_COLOR {
    SLD sld;
    RDEF col[18];
    int16_t sel;
    ETD t[18];
};
// The texts of a colour element's 18 rows, attached to it as its edit fields (row 1 a colour's
// name field).
struct MB_COLORTEXTS {
    char text[18][15]{};
    TED ted[18]{};
    void attach(MB_COLOR& m)
    {
        m = MB_COLOR{};
        for (int i = 0; i < 18; ++i) {
            ted[i] = TED{};
            ted[i].ptext = text[i];
            ted[i].txtlen = 14;
            m.t[i].pted = &ted[i];
        }
        ted[1].n = -2;
    }
};
struct MB_SEDIT {
    ETD t0, m0, t1, m1, t2, m2;
};
struct MB_LEDIT {
    ETD t, m;
};
struct MB_LINE {
    int16_t wsel, ssel;
};
struct MB_LENDS {
    int16_t ssel, esel;
};
struct MB_SHADOW {
    int16_t sel;
    ETD tx, mx, ty, my;
};

// What an item's drawing gets. Memory only.
struct MB_DRAWREC {
    HDC hdc;            // the box's back buffer
    RECT clip;          // the box area
    const _MITEM* pdef;
    void* pdata;        // the item's data record, null for icons
    HINSTANCE hinst;    // resources of the box's module
    HBITMAP hnrm;       // the box's background and its selected look
    HBITMAP hsel;
    uint32_t icmask;    // MB_HD.icmask
    int16_t modnum;
    int16_t sub;
};

// Draws an item; 0 stops the drawing of the box's items.
using MBT_DRAW = int16_t (*)(MB_DRAWREC* pd);
// The sub-field at box point (x, y): 1 with *psub set, or 0 when the point hits none.
using MBT_SUBF = int16_t (*)(const _MITEM* pdef, int16_t x, int16_t y, int16_t* psub);

struct VMTT {
    uint16_t defsize;    // of the item's definition
    uint16_t datasize;   // of its data record, 0 for none
    uint16_t dataalign;  // of its data record
    MBT_DRAW draw;
    MBT_SUBF subf;
};
// The type's entry; null for a type outside 0..17.
const VMTT* mbi_type(int16_t type);

// A list's scroll bar as drawn, in box coordinates: the box windows page and drag the slider of
// the list drawn last.
void mbw_scroll(SLD* psld, const RECT* pbar);
// The scroll state recorded last; false when none was.
bool mbw_lastscroll(SLD* psld, RECT* pbar);
// The slider square of a scroll bar for a scroll state.
RECT mbw_slider(const SLD* psld, const RECT* pbar);
// The fonts of box items: "Small Fonts" for lists, "MS Sans Serif" for texts.
HFONT mbw_listfont();
HFONT mbw_textfont();
