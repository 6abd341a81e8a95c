#pragma once
// The text stream: a text object (TXT) holds a counted link table (the styles and anchored frames
// it uses) and a byte stream of characters (32 and above) and control sequences (0..31). Values
// inside control sequences are big-endian.
//
// Streams come from files and modules: txt_validate checks one where it enters the kernel. The
// functions with a size, index or end bound never step past it; the pointer-only ones (txt_fskip,
// txt_cfskip, txt_asize, txt_ctasc, txt_isize, txt_ichar, txt_getchr, the depend tests) trust a
// validated stream.

#include <cstddef>
#include <cstdint>

#include "vxk/measure.h"
#include "vxk/records.h"
#include "vxk/types.h"

// Control codes.
constexpr uint8_t CC_RESVD0 = 0;    // system sequence
constexpr uint8_t CC_PGNUM = 1;     // "Page Number"
constexpr uint8_t CC_PGNUM1 = 2;    // "Next Page Number"
constexpr uint8_t CC_HYPH = 3;      // "Hyphenation"
constexpr uint8_t CC_HYPHEOL = 4;   // "Hyphenation with End of Line"
constexpr uint8_t CC_HSPACE = 5;    // "Hard Space"
constexpr uint8_t CC_CHPNUM = 6;    // "New Chapter"
constexpr uint8_t CC_MANKERN = 7;   // "Manual Kerning"
constexpr uint8_t CC_STYLE = 8;     // "Text Style"
constexpr uint8_t CC_TAB = 9;       // "Tab"
constexpr uint8_t CC_PARA = 10;     // "End of Paragraph"
constexpr uint8_t CC_PIPE = 11;     // "Pipe to Next Frame"
constexpr uint8_t CC_RULER = 12;    // "Text Ruler"
constexpr uint8_t CC_SEOL = 13;     // "Soft End of Line"
constexpr uint8_t CC_PFRREF = 14;   // "Text Flow from Page"
constexpr uint8_t CC_PTOREF = 15;   // "Text Flow to Page"
constexpr uint8_t CC_RESVD2 = 16;   // system sequence
constexpr uint8_t CC_INDEX = 17;    // "Index Entry", a nested stream
constexpr uint8_t CC_REF = 18;      // "Reference"
constexpr uint8_t CC_REFMRK = 19;   // "Reference Marker"
constexpr uint8_t CC_FNOTE = 20;    // "Footnote", a nested stream
constexpr uint8_t CC_DATE = 21;     // "System Date"
constexpr uint8_t CC_TIME = 22;     // "System Time"
constexpr uint8_t CC_HEOL = 23;     // "Hard End of Line"
constexpr uint8_t CC_XFSPC = 24;    // "Variable Hard Space"
constexpr uint8_t CC_FRAME = 25;    // "Anchor Frame Data"
constexpr uint8_t CC_REMARK = 26;   // "Comment"
constexpr uint8_t CC_IHYPH = 27;    // "Invisible Hyphenation"
constexpr uint8_t CC_LOCK = 28;     // "Protected Block"
constexpr uint8_t CC_VPARA = 29;    // "Variable Paragraph"
constexpr uint8_t CC_RESVD1 = 30;   // system sequence; sub-code 0 "Drop Cap"
constexpr uint8_t CC_TEMP = 31;     // temporary text

// Parameter records of the control sequences, laid out byte for byte; multi-byte fields are split
// values, most significant byte first.
struct CCS_RESVD0 {
    uint8_t code;
    uint8_t scode;
    SPLITUW size;  // data bytes after this header
    uint8_t nchr;     // attached characters
    uint8_t resvd;
};
using CCS_RESVD1 = CCS_RESVD0;
using CCS_RESVD2 = CCS_RESVD0;
static_assert(sizeof(CCS_RESVD0) == 6);

struct CCS_DROPCAP {
    CCS_RESVD1 hd;        // nchr: characters set as the drop capital
    SPLITUL flags;
    SPLITSL horzdist;  // distance to the text beside it
};
static_assert(sizeof(CCS_DROPCAP) == 14);

// Page numbers, flow references, date and time: the code and its attached count.
struct CCS_PGNUM {
    uint8_t code;
    uint8_t nchr;
};
using CCS_PGNUM1 = CCS_PGNUM;
using CCS_PFRREF = CCS_PGNUM;
using CCS_PTOREF = CCS_PGNUM;
using CCS_DATE = CCS_PGNUM;
using CCS_TIME = CCS_PGNUM;
static_assert(sizeof(CCS_PGNUM) == 2);

struct CCS_CHPNUM {
    uint8_t code;
    uint8_t depth;
    uint8_t nchr;
    uint8_t resvd;
};
static_assert(sizeof(CCS_CHPNUM) == 4);

// Flag 1: hkern absolute, else in 1/100000 of the horizontal font size; 2: the same for vkern.
struct CCS_MANKERN {
    uint8_t code;
    uint8_t flag;
    SPLITSL hkern;
    SPLITSL vkern;  // positive raises what follows
};
static_assert(sizeof(CCS_MANKERN) == 10);

struct CCS_STYLE {
    uint8_t code;
    uint8_t resvd;
    SPLITUL snum;  // index in the text's link table
};
static_assert(sizeof(CCS_STYLE) == 6);

// Ruler flags: the fields that are absolute measures, and what follows the tab stops.
constexpr uint16_t RUL_LOFF = 0x0002;
constexpr uint16_t RUL_LMG = 0x0004;
constexpr uint16_t RUL_RMG = 0x0008;
constexpr uint16_t RUL_LIMG = 0x0010;
constexpr uint16_t RUL_PLOFF = 0x0020;
constexpr uint16_t RUL_TABS = 0x0040;
constexpr uint16_t RUL_RIMG = 0x0080;
constexpr uint16_t RUL_HPB = 0x1000;

// Then ntabs tab stops (signed 32-bit each; a negative one is a leader tab at its complement),
// nltchr leader characters and, with RUL_HPB, a CCS_HPB.
struct CCS_RULER {
    uint8_t code;
    uint8_t nltchr;
    SPLITUW size;  // the whole sequence
    SPLITUW flags;
    SPLITUW just;  // 0 left, 1 centred, 2 justified, 3 right
    SPLITSL loff;
    SPLITSL lmg;
    SPLITSL rmg;
    SPLITSL limg;
    SPLITSL rimg;
    SPLITSL ploff;
    SPLITUW ntabs;
    SPLITUL blockmin;
    SPLITUL blockmax;
};
static_assert(sizeof(CCS_RULER) == 42);
static_assert(offsetof(CCS_RULER, loff) == 8 && offsetof(CCS_RULER, ploff) == 28 && offsetof(CCS_RULER, ntabs) == 32);
static_assert(offsetof(CCS_RULER, blockmin) == 34 && offsetof(CCS_RULER, blockmax) == 38);

struct CCS_HPB {
    SPLITSW hminchr_b;
    SPLITSW hminchr_a;
    SPLITSW hmax_line;
    SPLITSW hmin_line;
    SPLITUL flags;
    SPLITSL resvd;
};
static_assert(sizeof(CCS_HPB) == 16);

// Then the nested entry text.
struct CCS_INDEX {
    uint8_t code;
    uint8_t num;
    SPLITUW size;
};
static_assert(sizeof(CCS_INDEX) == 4);

// Then nchr reference data bytes; rsize attached characters follow the sequence.
struct CCS_REF {
    uint8_t code;
    uint8_t type;
    uint8_t nchr;
    uint8_t rsize;
};
static_assert(sizeof(CCS_REF) == 4);

struct CCS_REFMRK {
    uint8_t code;
    uint8_t nchr;
    SPLITUW index;
};
static_assert(sizeof(CCS_REFMRK) == 4);

// Then the nested footnote text and one byte with the attached count.
struct CCS_FNOTE {
    uint8_t code;
    uint8_t resvd;
    SPLITUW size;
};
static_assert(sizeof(CCS_FNOTE) == 4);

struct CCS_XFSPC {
    uint8_t code;
    uint8_t resvd;
    SPLITUL width;  // in 1/100000 of the width of M
};
static_assert(sizeof(CCS_XFSPC) == 6);

// Flag 1: the frame stands on the base line, else its top is at the cap height.
struct CCS_FRAME {
    uint8_t code;
    uint8_t flags;
    SPLITUL idx;     // index in the text's link table
    SPLITUL width;   // 0: the rest of the line
    SPLITUL height;
    SPLITUL resvd;
};
static_assert(sizeof(CCS_FRAME) == 18 && offsetof(CCS_FRAME, width) == 6 && offsetof(CCS_FRAME, height) == 10);

// Then size bytes of comment.
struct CCS_REMARK {
    uint8_t code;
    uint8_t resvd;
    SPLITUW size;
};
static_assert(sizeof(CCS_REMARK) == 4);

struct CCS_LOCK {
    uint8_t code;
    uint8_t flag;  // non-zero opens a protected block, 0 closes it
};
static_assert(sizeof(CCS_LOCK) == 2);

// Then nchr bytes.
struct CCS_TEMP {
    uint8_t code;
    uint8_t resvd;
    SPLITUW nchr;
};
static_assert(sizeof(CCS_TEMP) == 4);

// A sequence read in place.
union PDCCS {
    const uint8_t* p;
    const CCS_RESVD0* resvd;
    const CCS_DROPCAP* dropcap;
    const CCS_PGNUM* pgnum;
    const CCS_CHPNUM* chpnum;
    const CCS_MANKERN* mankern;
    const CCS_STYLE* style;
    const CCS_RULER* ruler;
    const CCS_INDEX* index;
    const CCS_REF* ref;
    const CCS_REFMRK* refmrk;
    const CCS_FNOTE* fnote;
    const CCS_XFSPC* xfspc;
    const CCS_FRAME* frame;
    const CCS_REMARK* remark;
    const CCS_LOCK* lock;
    const CCS_TEMP* temp;
};

// The character that stands for each code in plain-text views, 0 for none. The entry of code 4
// reads 0xFC while MMPB.rawconv is set; the kernel keeps it in step whenever it reads the table.
extern uint8_t ctrl_ascii[32];

// Status of a malformed stream.
constexpr int32_t TXT_EBADSTREAM = -25;

// Checks size bytes of a stream whose link table has nsty entries: every sequence and nested text
// lies inside its stream, attached characters are characters, a ruler holds its 42-byte header and
// what its counts announce, style and frame codes name entries of the table. 0 or -25.
int32_t txt_validate(const uint8_t* pt, uint32_t size, uint32_t nsty);
// The same over a whole text object, its header and link table included.
int32_t txt_tcheck(int32_t htxt);

// Stepping and classification.
int32_t txt_fskip(const uint8_t* ptext);
int32_t txt_cfskip(const uint8_t* ptext);
int32_t txt_asize(const uint8_t* ptext);
int32_t txt_ctasc(const uint8_t* ptext);
int32_t txt_isize(const uint8_t* ptext);
void txt_ichar(const uint8_t* ptext, uint8_t* pbuf);
int32_t txt_bskip(const uint8_t* ptbase, int32_t index, int32_t start);
int32_t txt_cbskip(const uint8_t* ptbase, int32_t index, int32_t start);
// code < 0: any control code.
int32_t txt_ctnext(const uint8_t* ptbase, int32_t index, int32_t size, int8_t code);
int32_t txt_ctprev(const uint8_t* ptbase, int32_t index, int32_t start, int8_t code);
int32_t txt_asnext(const uint8_t* ptbase, int32_t index, int32_t size);
int32_t txt_asprev(const uint8_t* ptbase, int32_t index, int32_t start);
int32_t txt_chnext(const uint8_t* ptbase, int32_t index, int32_t size);
int32_t txt_chprev(const uint8_t* ptbase, int32_t index, int32_t start);
// 0 a character, 1 an attached character (its sequence at *poff), 2 a code with a display
// character, -1 a code with attached characters, -2 another code.
int32_t txt_analyze(const uint8_t* ptbase, int32_t index, int32_t start, int32_t* poff);
int32_t txt_getchr(const uint8_t* pt, uint8_t* pc, int32_t* psoff);
int32_t txt_sty_depend(const uint8_t* ptext, uint32_t flags);
int32_t txt_rul_depend(const uint8_t* ptext, uint32_t flags);

// txt_separate flags: stop codes, conversions, skipping.
constexpr uint32_t SEP_SPACE = 0x1;
constexpr uint32_t SEP_HYPHSPACE = 0x2;  // codes 4 and 5
constexpr uint32_t SEP_TAB = 0x4;
constexpr uint32_t SEP_PARA = 0x8;
constexpr uint32_t SEP_PIPE = 0x10;
constexpr uint32_t SEP_SEOL = 0x20;
constexpr uint32_t SEP_HEOL = 0x40;
constexpr uint32_t SEP_XFSPC = 0x80;
constexpr uint32_t SEP_VPARA = 0x100;
constexpr uint32_t SEP_BYELEMENT = 0x10000;  // skip attached characters with their sequence
constexpr uint32_t SEP_DISPLAY = 0x20000;    // codes with a display character copied as it
constexpr uint32_t SEP_CTAB = 0x400000;      // code 9 as a tab
constexpr uint32_t SEP_CPARA = 0x800000;     // code 10 as CR LF CR LF
constexpr uint32_t SEP_CPIPE = 0x1000000;    // code 11 as a form feed
constexpr uint32_t SEP_CSEOL = 0x2000000;    // code 13 as LF
constexpr uint32_t SEP_CHEOL = 0x4000000;    // code 23 as LF
constexpr uint32_t SEP_CVPARA = 0x10000000;  // code 29 as a form feed

// One run of plain text from toff. pbuf null: *plen = characters of the run + 1. Else the run and
// a zero go to pbuf and *plen = stream bytes consumed. Returns the characters of the run.
int32_t txt_separate(const uint8_t* ptbase, int32_t toff, int32_t size, uint32_t flags, char* pbuf,
                     int32_t* plen);

// Text objects. The stream starts at 28 + 8 * nsty. Either pointer may be null.
int32_t txt_info(int32_t htxt, uint32_t* psize, uint32_t* poff);
// Kernel-internal: as txt_info, leaving the text locked (for writing when wflag) with *pptxt its
// first stream byte; the caller unlocks.
int32_t x_txtinfo(int32_t htxt, uint8_t** pptxt, uint32_t* psize, uint32_t* poff, int16_t wflag);

// Makes style *pstyd available in htxt (found in the document's style list, or made and named
// pname, or automatically with prefix pid) and links it; *pnum its link-table index. htxt is
// locked for writing on entry and again on return, *pptxt and *poff its block and stream offset.
// hdoc 0: the current document.
int32_t txt_style(int32_t htxt, const STYD* pstyd, const char* pname, int32_t hdoc, uint8_t** pptxt,
                  uint32_t* poff, uint32_t* pnum, const char* pid);
// Names style hsty from its font, size, effects and colour, prefixed by pid; with hstylst the name
// is made unique in that list.
int32_t txt_sname(int32_t hsty, int32_t hstylst, const char* pid);

// Editing flags.
constexpr uint16_t TXE_DELETE = 0x1;     // delete the range from the source
constexpr uint16_t TXE_PLAIN = 0x2;      // drop the source's style and ruler codes
constexpr uint16_t TXE_KEEPFMT = 0x4;    // a deletion keeps the formatting of the text behind
constexpr uint16_t TXE_NORULER = 0x8;    // context: the style code only
constexpr uint16_t TXE_RESTORE = 0x10;   // restore the destination's style and ruler behind

// Ranges: start < 0 behind the leading ruler and style, end < 0 or past the end the end. Offsets
// inside an element take in the whole element.
int32_t txt_cut(int32_t htxt, int32_t* phtxt, int32_t start, int32_t end, uint16_t flags);
int32_t txt_copy(int32_t htxt, int32_t* phtxt, int32_t start, int32_t end, uint16_t flags);
int32_t txt_ecopy(int32_t htxt, int32_t* phtxt, int32_t toff, uint16_t flags);
// doff < 0 or past the end: at the end.
int32_t txt_paste(int32_t hdtxt, int32_t hstxt, int32_t doff, int32_t sstart, int32_t send, uint16_t flags);
int32_t txt_del(int32_t htxt, int32_t start, int32_t end, uint16_t flags);
// Removes redundant codes in start..end (end < 0: to the end); with tflag temporary texts too.
int32_t txt_clean(int32_t htxt, int32_t start, int32_t end, int16_t tflag);

// Renumbers the link-table indices of style codes (8) and frame codes (25) in size bytes from
// start, nested index entries and footnotes included. mode 0: oidx becomes nidx; 1, 2, 3, 4: nidx
// is added to indices <, <=, >, >= oidx; 5: each index i becomes ptrans[i] (the table covers every
// index of the stream). A sequence that runs past the range ends the walk.
void txt_sichg(uint8_t* pbase, int32_t start, int32_t size, int16_t mode, int32_t oidx, int32_t nidx,
               const int32_t* ptrans);

// Converts the absolute measures inside the stream's control codes from measure slot 0 to slot 4.
void mca_bmconv(uint8_t* ptxt, int32_t size);
// The same from msrc to mdst (the slots are set for the call and restored).
void mca_bmtxt(uint8_t* ptxt, int32_t size, MEASURE msrc, MEASURE mdst);

// The text-frame editing module's view of a chain.
struct LE_POS {
    int32_t hfrh;  // 0: no such position
    int32_t toff;
    int32_t soff;  // style code in force, -1 none
    int32_t roff;  // ruler code in force
};
struct MXFP_LE_INFO {
    int32_t htxt;  // 0: no text is being edited
    LE_POS cursor;
    LE_POS blstart;
    LE_POS blend;
    LE_POS ruler;
};
struct MXFP_LE_CHANGE {
    int32_t toff;  // negative: no change
    int32_t osize;
    int32_t nsize;
    uint32_t chgflags;
};

// The style module's restyle request ('xSTY' xfunc 1): the style hsty (0: its current one) applied
// to [start, end) of htxt, or a style code inserted at start when end equals start; mod answers
// the change.
struct MXFP_TS_RESTYLE {
    int32_t htxt;
    int32_t start;
    int32_t end;
    int32_t hsty;
    MXFP_LE_CHANGE mod;
};

// For a text frame (else -20): its text, and when the editing module works in the same chain its
// block start and end, cursor and ruler code start and end; -1 for each that does not apply.
int32_t txt_edcheck(int32_t hfrh, int32_t* phtxt, int32_t* pbs, int32_t* pbe, int32_t* pcp, int32_t* prs,
                    int32_t* pre);
int32_t txt_einfo(MXFP_LE_INFO* pp);
int32_t txt_echange(MXFP_LE_CHANGE* pp);
