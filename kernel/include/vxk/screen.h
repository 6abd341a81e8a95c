#pragma once
// Screen primitives and mouse forms: boxes, lines, frames, rounded shapes, ellipses, arcs,
// polylines, polygons and text drawn on the device context of a raster descriptor in one of 16
// write modes and 16 standard colours; raster copies; the mouse-form table, the pointer and the
// cross-hair counter; the screen's raster descriptor and palette; the owner window of the
// kernel's dialogs.
//
// Coordinates are device pixels. pclip (may be null) clips one call: the rectangle x, y, x + w,
// y + h. A primitive draws nothing without a descriptor or device context.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/types.h"
#include "vxwin/types.h"

// Write modes: bit 3 - (2 S + D) of the mode is the result for source S and destination D.
constexpr int16_t USI_WM_ZERO = 0;
constexpr int16_t USI_WM_AND = 1;
constexpr int16_t USI_WM_REPLACE = 3;
constexpr int16_t USI_WM_KEEP = 5;
constexpr int16_t USI_WM_XOR = 6;
constexpr int16_t USI_WM_OR = 7;
constexpr int16_t USI_WM_XNOR = 9;
constexpr int16_t USI_WM_ONE = 15;

// Standard colours.
constexpr int32_t USI_WHITE = 0;
constexpr int32_t USI_BLACK = 1;
constexpr int32_t USI_RED = 2;
constexpr int32_t USI_GREEN = 3;
constexpr int32_t USI_BLUE = 4;
constexpr int32_t USI_CYAN = 5;
constexpr int32_t USI_YELLOW = 6;
constexpr int32_t USI_MAGENTA = 7;
constexpr int32_t USI_LGREY = 8;
constexpr int32_t USI_DGREY = 9;

// Line styles; any other pattern draws solid.
constexpr uint16_t USI_SOLID = 0xFFFF;
constexpr uint16_t USI_DOTTED = 0x5555;  // usi_frame draws it as the focus rectangle
constexpr uint16_t USI_DASHED = 0xEEEE;
constexpr uint16_t USI_DASHDOT = 0xCCCC;
constexpr uint16_t USI_DASHDOTDOT = 0xDEDE;

// Fill intensity of the colour: 0 white .. 10000 the full colour.
constexpr uint16_t USI_FULL = 10000;

// Mouse forms by index into the kernel's table; -1 re-applies the current one.
constexpr int16_t USI_ARROW = 0;
constexpr int16_t USI_CREATE = 1;
constexpr int16_t USI_SELECT = 2;
constexpr int16_t USI_DRAW = 3;
constexpr int16_t USI_RESIZE = 4;
constexpr int16_t USI_MOVE = 5;
constexpr int16_t USI_TEXT = 6;
constexpr int16_t USI_BUSY = 7;       // files read, handles translated, the setup written
constexpr int16_t USI_BUSYFILE = 8;   // documents loaded and saved
constexpr int16_t USI_BUSYPRINT = 9;
constexpr int16_t USI_BUSYFORMAT = 10;
constexpr int16_t USI_SPECIAL = 11;
constexpr int16_t USI_RULER = 12;
constexpr int16_t USI_MAGNIFIER = 14;
constexpr int16_t USI_SIZEWE = 16;
constexpr int16_t USI_SIZENS = 17;
constexpr int16_t USI_BUSYLIST = 23;
constexpr int16_t USI_BUSYRASTER = 24;
constexpr int16_t USI_HAIRUP = 32;    // raises the cross-hair counter
constexpr int16_t USI_HAIRDOWN = 33;  // lowers it

// ---- drawing ----
void usi_box(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y, int32_t w,
             int32_t h);
// From (x1, y1) towards (x2, y2), the end point not set.
void usi_line(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x1, int32_t y1,
              int32_t x2, int32_t y2);
// In a colour of its own (red, green, blue of the RDEF); mode 6 is drawn as mode 9.
void usi_lineex(ORD* pord, CLR* pclip, int16_t wrmode, RDEF color, uint16_t lstyle, int32_t x1, int32_t y1,
                int32_t x2, int32_t y2);
// The outline of (x, y, w, h), every pixel once.
void usi_frame(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x, int32_t y,
               int32_t w, int32_t h);
void usi_frameex(ORD* pord, CLR* pclip, int16_t wrmode, RDEF color, uint16_t lstyle, int32_t x, int32_t y,
                 int32_t w, int32_t h);
// Rounded rectangles with corners of w/8 by h/8.
void usi_rframe(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x, int32_t y,
                int32_t w, int32_t h);
void usi_rbox(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y, int32_t w,
              int32_t h);
// Ellipses about the centre (x, y); the outline is always solid.
void usi_ellipse(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t x, int32_t y,
                 int32_t xrad, int32_t yrad);
void usi_disc(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y,
              int32_t xrad, int32_t yrad);
// An elliptical arc from angle sang to eang, in 1/100 degree counted anticlockwise from the right.
void usi_arc(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t x, int32_t y, int32_t xrad,
             int32_t yrad, int32_t sang, int32_t eang);
// Through nc points, ca holding x, y pairs; nothing for fewer than one point.
void usi_polyline(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t lstyle, int32_t nc,
                  const int32_t* ca);
void usi_polygon(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, uint16_t grey, int32_t nc, const int32_t* ca);
// Text in "Arial" of cell height 10, 14 or 16 pixels (font 0, 1, 2) on a transparent background,
// in the device context's text colour.
void usi_text(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, int16_t font, const char* ptxt, int32_t x,
              int32_t y);
// The same in the standard colour; effects bit 0 bold, bit 2 italic, bit 3 underline.
void usi_teffects(ORD* pord, CLR* pclip, int16_t wrmode, int32_t color, int16_t font, uint16_t effects,
                  const char* ptxt, int32_t x, int32_t y);
// Copies (srcx, srcy, srcw, srch) of psrc to (dstx, dsty) of pdst through the blit dispatcher.
void usi_bitblit(ORD* psrc, ORD* pdst, CLR* pclip, int16_t wrmode, int32_t srcx, int32_t srcy, int32_t srcw,
                 int32_t srch, int32_t dstx, int32_t dsty);

// ---- mouse forms and the pointer ----
// Sets the mouse form by index (an index without a cursor falls back to the arrow; indexes outside
// -1..33 are refused); 32 raises and 33 lowers the cross-hair counter.
void usi_mset(int16_t form);
// A module's own cursor as the mouse form; the next usi_mset applies its form again.
void usi_mform(HCURSOR hcur);
// One show step; count 0 then steps the system's counter until the pointer is just visible.
void usi_mshow(int16_t count);
void usi_mhide();
// The mouse form set last by index, -1 after a module's own cursor.
int16_t usi_mcur();
// The cross-hair counter: document windows draw a cross-hair while it is above 0.
int16_t usi_qhc();

// ---- screen ----
// The screen's raster descriptor, built on the first call; callers copy it to change it.
ORD* usi_pstdord();
// The screen layer's start-up: mouse forms, palette, form handler, screen driver. Always 0.
int32_t usi_sginit();
void usi_sgexit();
// The screen palette: a 6 x 6 x 6 colour cube in entries 0..215.
HPALETTE usi_ghpal();
// The negated screen colour index of a colour; 0 after a reported failure.
int32_t usi_cindex(RDEF stdcol);
// A standard colour as a screen colour index; a negative argument is returned negated.
int32_t usi_adjcol(int32_t cidx);

// ---- the owner window of the kernel's dialogs and alerts ----
// Makes hwnd the owner and answers the one it replaces.
HWND usi_sthwnd(HWND hwnd);
HWND usi_gthwnd();

// Entry points kept for modules; they do nothing (usi_setclip answers 1).
void usi_mon(int16_t count);
void usi_moff();
void usi_mget(void* pp);
void usi_xmset(void* pp);
void usi_manimate();
void usi_mrlock(int16_t flag);
int16_t usi_setclip(CLR* pclr);
