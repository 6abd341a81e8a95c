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

// The text holds txtlen characters in a buffer of txtlen + 1 bytes; the template tmplen
// characters in one of tmplen + 1. For numbers the text is blanks, an optional '-' and the
// digits of a fixed-point value with as many decimals as the template has places after its '.'.

// Template of tmplen '_' with a '.' before the last ndigits places (none when ndigits is 0 or
// less); text of txtlen blanks.
void build_ted(TED* pted, int16_t ndigits);
// cnt copies of ch and a terminating zero; answers pstr.
char* make_str(char* pstr, char ch, int16_t cnt);
// Template characters before the first '.' (all when there is none), and after it.
void check_tmplt(const TED* pted, int16_t* pre, int16_t* post);
// Shows the field in dialog control id: the text laid into the template's places from the right,
// starting at the first place filled, leading blanks dropped (templates of at most 39 characters).
void fhSetDlgItemTED(HWND hdlg, int id, const TED* pted);
// Reads the control's text (at most 39 characters) into the field as a fixed-point digit string:
// a sign, at most pre - 1 integer digits, exactly post decimals, right-aligned in txtlen.
void fhGetDlgItemTED(HWND hdlg, int id, TED* pted);
// Copies one form overlay of type TEXT, NUMBER or MNUM back from its control (a measure is
// typed in unit mdst, no expressions).
void get_fields(HWND hdlg, void* povr);
