#pragma once
// The text-edit field of dialogs: a value's characters, the template that lays them out and a
// validation string. Numbers travel through it as fixed-point digit strings whose decimals the
// template's '.' fixes. Memory only: the field holds pointers to its buffers.

#include <cstdint>

#include "vxwin/types.h"

struct TED {
    char* ptext;   // the characters typed into the input places
    char* ptmplt;  // '_' an input place, '.' the decimal point, anything else shown as it stands
    char* pvalid;  // first character: '9' unsigned, '8' signed, '7' unsigned and '6' signed percent
    int16_t font;
    int16_t cursor;
    int16_t just;
    int16_t color;
    int16_t x;
    int16_t thickness;
    int16_t txtlen;
    int16_t tmplen;
    int32_t n;
};

// Shows the field in dialog control id: the text laid into the template's places from the right,
// starting at the first place filled, leading blanks dropped (templates of at most 39 characters).
void fhSetDlgItemTED(HWND hdlg, int id, const TED* pted);
