#pragma once
// Inside the line setter: the placed elements of a line and the state of its setting, leader
// areas, the writing of line records, and the bounded reading of text streams that setting, the
// formatter's utilities and the line analysis share.

#include <cstdint>
#include <vector>

#include "../store/saturate.h"
#include "vxk/font.h"
#include "vxk/format.h"

namespace vxk_line {

// v * mul / div with a 64-bit product, rounded to nearest with halves away from zero, saturated
// to 32 bits; div 0 gives v.
int32_t scale(int64_t v, int64_t mul, int64_t div);

// Coordinates from documents may be anything: sums are made in 64 bits and saturated.
using vxk_store::rect;
using vxk_store::sat;

// A stream locked by the caller, with its length.
struct Stream {
    const uint8_t* p = nullptr;
    uint32_t n = 0;
};

// Size of the control sequence (or character) at off, 0 when it does not fit in the stream.
uint32_t seq_at(Stream s, uint32_t off);
// Size of the element at off (sequence and attached characters), 0 when it does not fit.
uint32_t elem_at(Stream s, uint32_t off);
// The last element with this control code (below 32) that begins in [from, to), walking by
// element from `from`; -1 when there is none.
int64_t last_code(Stream s, uint8_t code, uint32_t from, uint32_t to);
// The character an element shows (its byte, or the display character of its code; 0 none).
uint8_t shown_char(uint8_t c);

// The parts of a ruler code behind its header, checked against the sequence.
struct RulerCode {
    const uint8_t* hd = nullptr;  // the 42-byte header
    uint16_t ntabs = 0;
    const uint8_t* tabs = nullptr;  // ntabs big-endian stops
    uint8_t nltchr = 0;
    const uint8_t* leaders = nullptr;
    const uint8_t* hpb = nullptr;  // the CCS_HPB, or null
};
// False when no well-formed ruler code begins at off.
bool ruler_code(Stream s, int64_t off, RulerCode* prc);
// Tab stop i in measures: a leader tab's position is the complement of its value.
int32_t tab_stop(const RulerCode& rc, uint16_t i, const TRI& r, int32_t xheight, bool* pleader);

// One placed element of a line.
struct FSD {
    int32_t toffset;  // the element and the codes in force there
    int32_t soffset;
    int32_t roffset;
    uint8_t element;  // the stream byte
    uint8_t ascii;    // the character shown for it
    uint16_t flags;   // FSD_*
    uint32_t lflags;  // line flags collected so far
    int32_t vkern;    // manual vertical kerning so far, downwards
    int32_t xpos;
    int32_t ybase;  // font-box top to base line
    CLR bbox;       // glyph box from the origin
    int32_t hdist;  // after a drop capital
    int32_t max_base_top;
    int32_t max_bot_base;
    int32_t lmg;  // extent from the origin
    int32_t rmg;
    int32_t addkern;  // space after the element
    int32_t spacew;
    FKD fkd;
    int32_t prvkern;  // element to kern against, -1 none
    int32_t prvchr;   // the element before, -1 none
    int32_t kernx;    // manual kerning waiting for the next element
    int32_t dropleft; // drop-capital characters still to come
    int32_t size;     // stream bytes of the element
};

constexpr uint16_t FSD_RTL = 0x1;
constexpr uint16_t FSD_TABBED = 0x2;   // placed by a tab
constexpr uint16_t FSD_LEADER = 0x4;   // a leader area ends here
constexpr uint16_t FSD_MADE = 0x8;     // generated, not from the text
constexpr uint16_t FSD_INSTEAD = 0x10; // shown instead of a text character
constexpr uint16_t FSD_FILL = 0x20;    // zero-width inline frame reaching the margin
constexpr uint16_t FSD_DROPCAP = 0x40;

// The line being set.
struct FFP {
    FSD first;  // the state at the line start
    int32_t ln_lmarg;
    int32_t ln_rmarg;
    int16_t style;   // style and ruler applied for this line
    int16_t ruler;
    int16_t dirchg;  // 1 a direction change is pending, -1 the final call at the line end
    int16_t revdir;  // the current run runs against the line's direction
    uint32_t newdiridx;  // first element of that run
    int16_t leader;      // the line has leader areas
};

// A pending tab.
struct TABPD {
    int16_t active;
    uint32_t tab_start;  // first element of its field
    uint32_t tab_pos;    // the tab
    int32_t xheight;     // for relative stops
};

// A stream byte to replace once the line is stored.
struct CRL {
    int32_t toffset;
    uint8_t new_;
};

// The critical-case handler of one call.
struct CCHDES {
    CCHFUNC handler;
    CCHPB pb;
};
// Asks the handler about condition cond at toffset: 0 go on, else the result to give.
int32_t critical(CCHDES* cc, int16_t cond, int32_t toffset);

// Leader areas.
struct LTABAREA {
    int32_t leftx;
    int32_t rightx;
    uint32_t style_idx;  // link-table index of the style in force at the element ending the gap
    uint32_t fsd_idx;    // that element
};
struct LTABLST {
    uint32_t style_idx;
    uint32_t narea;
    LTABAREA* first;
};
struct LeaderAreas {
    std::vector<LTABLST> lists;  // one per style, pointing into areas
    std::vector<LTABAREA> areas;
};
// The gaps that leader tabs leave, merged per style; lmarg/rmarg are the line's margins.
void create_lt_area(const std::vector<FSD>& el, int32_t lmarg, int32_t rmarg, Stream s, LeaderAreas* pla);
// Fills the gaps with the ruler's leader characters (new elements in front of each gap's end);
// the style in force before is loaded again. 0 or a result to give (condition -34, an error).
int32_t leader_chars(LFPB* pp, CCHDES* cc, std::vector<FSD>& el, int32_t lmarg, int32_t rmarg, Stream s);

// Insertion of a record into the formatted-lines object.
struct DINSPB {
    int32_t hlds;
    uint32_t off;    // where the record starts
    uint32_t total;  // bytes inserted so far
    uint32_t used;
    uint8_t* base;   // the record in the locked block
    uint8_t* cur;
};
// Makes room for need more bytes behind the used ones, in steps of need + 512.
int32_t reserve_space(DINSPB* pd, uint32_t need);

// What the record header says of a line beside its elements; text offsets are absolute.
struct LineHead {
    uint32_t flags;
    int32_t start;  // the line's text
    int32_t end;
    int32_t roff;   // ruler and style codes in force at the start
    int32_t soff;
    CLR lsize;
    int32_t ascent;
    int32_t endx;
};
// Inserts the line's record at pp->loffset of pp->hlds; its size, or an error (nothing inserted).
int32_t fsd_to_lds(const LFPB* pp, const FSD* el, uint32_t n, const LineHead& h);

}  // namespace vxk_line
