#pragma once
// Small services that the kernel's windows, the main program and modules share: numbers as text
// with the user's decimal separator, the coordinate fields of the application's toolbar, and the
// mouse. The bitmap drawing services are in vxk/drawing.h.

#include <cstdint>

#include "vxk/drawing.h"
#include "vxwin/types.h"

// value with places decimals, the user's decimal separator between integer and decimals, always
// written (12.5 with 0 places is "13" and the separator); halves round away from zero. buf must
// hold the integer digits, the sign, the separator and places decimals. Answers buf.
char* FloatToStr(char* buf, double value, int places);
// Decimal text of value; buf holds 12 characters. Answers buf.
char* LongToStr(char* buf, int32_t value);
// The number at the start of s (at most 39 characters are read), whose last comma counts as the
// decimal point; 0.0 when there is none.
double StrToFloat(const char* s);
void SetDlgItemFloat(HWND hdlg, int id, double value, int places);
// The control's text (up to 40 characters) as StrToFloat reads it; 0.0 when it is empty.
double GetDlgItemFloat(HWND hdlg, int id);

// Coordinate fields 11..14 (x, y, w, h) of the application window's toolbar. For field k, bit
// 0x10 << k rewrites it: emptied without bit 1 << k, else the value converted from measure smtype
// to dmtype with three decimals. pfr points to four int32_t values; when any of the bits
// 0x100 << k is set it points to four intptr_t instead, and each field k with that bit shows the
// display string of the TED* it holds.
void usi_codraw(uint16_t mask, int16_t smtype, int16_t dmtype, void* pfr);
// Non-zero stops the coordinate fields redrawing; zero lets them redraw again.
void usi_colock(int16_t lock);

// The pointer in screen coordinates; answers the buttons held: bit 0 left, bit 1 right.
uint16_t evn_mouse(int16_t* mx, int16_t* my);
