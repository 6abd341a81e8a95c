#pragma once
// The text ruler: one ruler code of a text shown as a strip of icons (justification, margins,
// indents, tab stops) and edited with the mouse, the change written straight into the code.

#include <cstdint>

#include "vxk/output.h"
#include "vxk/types.h"

// The ruler block, filled by the caller. Memory only.
struct TRULPB {
    ORD* pord;     // a window surface with a device context
    CLR* pclr;     // its visible part, in pixels
    int32_t hrul;  // the text holding the ruler code
    int32_t doff;  // byte offset of the code in that block
    int32_t fsize;  // horizontal font size that relative values refer to
    int32_t xpos;
    int32_t ypos;
    int32_t width;
    int32_t height;
    int16_t mx;       // the mouse x in pixels
    int16_t tabmode;  // TXR_MOVE ...
};

constexpr int16_t TXR_MOVE = 0;     // drag a margin, indent or tab stop
constexpr int16_t TXR_ADDTAB = 1;   // add a plain tab stop
constexpr int16_t TXR_DELTAB = 2;   // remove a tab stop
constexpr int16_t TXR_ADDLTAB = 3;  // add a leader tab stop

// The element a press hit.
struct TEDT {
    int32_t ix;
    int32_t iy;
    uint32_t dpix;
    uint16_t hflags;    // the ruler's flags
    int32_t i_posadr;   // offset of the element's value in the ruler code
    int16_t i_width;    // hit zone: 5 margins and indents, 9 tabs
    int16_t i_offset;   // hot spot from the icon's left edge
    int16_t i_num;      // icon
    int32_t leftbrd;
    int32_t rightbrd;
    uint16_t i_flags;   // the flag bit that makes its value absolute
    int16_t i_rbrdoff;  // 5 for the elements measured from the right edge
};

// Icons (kernel bitmaps 8 pixels high).
constexpr int16_t TXR_ICON_TAB = 33;
constexpr int16_t TXR_ICON_LEADTAB = 34;
constexpr int16_t TXR_ICON_LINDENT = 35;
constexpr int16_t TXR_ICON_RMARGIN = 36;
constexpr int16_t TXR_ICON_JUST = 37;
constexpr int16_t TXR_ICON_LMARGIN = 38;
constexpr int16_t TXR_ICON_RINDENT = 39;

// Paints the ruler; 0.
int32_t txr_draw(TRULPB* pp);
// Handles a press at pp->mx by pp->tabmode; *pchg becomes 1 when the code changed. 0 or a memory
// error.
int32_t txr_edit(TRULPB* pp, int16_t* pchg);
