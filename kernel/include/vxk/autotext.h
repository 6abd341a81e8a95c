#pragma once
// Automatic text: fields that show page, chapter and footnote numbers, flow references, the date
// and the time; the footnote and index texts gathered from a text; numbers written as digits,
// letters or Roman numerals; and the search for a string in a text stream.

#include <cstdint>

#include "vxk/format.h"

// Where a text position lies: the page of the frame that shows it, the pages of the chain's
// previous and next frames (0 when there is none), and the frame.
struct GIPP {
    int32_t page;
    int32_t ppage;
    int32_t npage;
    int32_t hfrh;
};

// One index entry: its nested text in the stream.
struct INENTRY {
    uint32_t offset;
    int32_t tsize;
};
static_assert(sizeof(INENTRY) == 8);

// Number types.
constexpr int16_t NUM_DECIMAL = 0;
constexpr int16_t NUM_UPPER = 1;
constexpr int16_t NUM_LOWER = 2;
constexpr int16_t NUM_ROMAN = 3;
constexpr int16_t NUM_LROMAN = 4;

// Recalculates one text by pars->flags; href is not used. 0 or a negative code.
int32_t dom_srecalc(int32_t htxt, TRPB* pars, int32_t href);
// num as text of type ntype in pbuf (at most bufsize bytes with the zero); 0 or less gives "???".
// -4 for a type above 4, a buffer below 5 bytes, num 327671 or more, or a text that does not fit.
int32_t BINSTR(int32_t num, int16_t ntype, char* pbuf, int16_t bufsize);

// txt_search flags.
constexpr uint16_t TSR_FIELDS = 0x1;   // a field's attached characters are passed over with it
constexpr uint16_t TSR_DISPLAY = 0x2;  // codes with a display character match it
// The first match of the zero-terminated ptxt in ptbase[start, tsize): its offset and in *psize
// the stream bytes it spans; -1 none.
int32_t txt_search(const uint8_t* ptbase, int32_t start, int32_t tsize, uint16_t flags, const char* ptxt,
                   int32_t* psize);
