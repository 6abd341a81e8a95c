#pragma once
// The status bar (window class "VEL_STATUS") with its text and meter fields, and the glue that
// shows help texts, the view and page state, the key just pressed and the module bar in the
// application window's children.

#include <cstdint>

#include "vxwin/types.h"

struct TED;

// Status codes of the status bar.
constexpr int32_t STA_ENOBAR = -768;    // no status bar
constexpr int32_t STA_ENOFIELD = -769;  // no such field
constexpr int32_t STA_ETYPE = -770;     // the field is of the other type

// Field types.
constexpr int16_t STA_TEXT = 0;
constexpr int16_t STA_METER = 1;

// Message to the status bar: wParam 1 shows the help text (the window text), 0 hides it.
constexpr UINT STA_HELPTEXT = 0x0400;

// The status bar created last is the one every call works on. sta_alloc adds a field of width
// pixels: the rightmost when left is 0, else the leftmost of the fields; its id (the highest in
// use + 1) goes to *pid. 0, STA_ENOBAR, -4 when the field list cannot grow (*pid unchanged), -20
// for a type other than STA_TEXT and STA_METER.
int32_t sta_alloc(int16_t type, int16_t width, int16_t left, int16_t* pid);
// Removes a field and its text.
int32_t sta_rel(int16_t id);
// A meter's percentage: above 99 shows 100 %, below 0 shows 0 %.
int32_t sta_meter(int16_t id, int16_t pct);
// A text field's text, at most 255 characters.
int32_t sta_text(int16_t id, const char* text);
BOOL registerStatus(HINSTANCE hinstCurrent);

// Help texts: the status-bar text, then after the first '|' the bubble-help text, which is kept up
// to HT_TEXTLEN - 1 characters.
constexpr int HT_TEXTLEN = 260;
void HT_show(const char* ptxt);
// Copies the bubble-help text of the last help text into phlp (HT_TEXTLEN bytes); returns phlp.
char* BHT_getstring(char* phlp);
// While locked, HT_show changes only the bubble-help text. The first lock clears the status text.
void HT_lock();
void HT_unlock(int16_t cnt);
// Switches the status bar's help-text display on (1) or off (0).
void HT_SET(uint16_t flag);

// Toolbar controls (children of the toolbar, child APP_TOOLBAR of the application window).
constexpr int TB_FULLPAGE = 1;  // view modes: radio buttons 1..3
constexpr int TB_DEFVIEW = 4;   // define view, page preview, zoom: radio buttons 4..6
constexpr int TB_MASTER = 7;    // master or document page
constexpr int TB_PAGENUM = 10;  // page number text
constexpr int TB_LEFTPAGE = 15;
constexpr int TB_RIGHTPAGE = 16;
constexpr int TB_KEYALT = 17;  // key display: Alt, Ctrl, left Shift, right Shift, the key
constexpr int TB_KEYCTRL = 18;
constexpr int TB_KEYLSHIFT = 19;
constexpr int TB_KEYRSHIFT = 20;
constexpr int TB_KEYTEXT = 21;

// *pselmask 0, 1, 2 checks view button 1, 2, 3; 0xFFFF unchecks all three; others change nothing.
void DRAW_DM(const int16_t* pselmask);
// *pselmask 1, 2, 3 checks button 4, 5, 6; 0xFFFF unchecks all three; others change nothing.
void DRAW_DM2(const int16_t* pselmask);

// The page controls of the toolbar. Memory only.
struct DPGPB {
    uint32_t flags;  // 0x2 left page, 0x4 right page, 0x8 master pages
    TED* ptednum;    // the page number
    int16_t cursor;
};
void DRAW_PG(const DPGPB* ppgbox);

// Invalidate the icon strip of the module bar (id and state are not used).
void MOD_RDRW();
void MOD_CHG(int32_t id, int16_t state);

// Shows a normalised key code in the toolbar's key display; 0 clears it.
void SC_set(int16_t kcode);
