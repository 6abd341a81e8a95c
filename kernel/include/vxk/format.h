#pragma once
// The text formatter: the style and ruler in force with their relative measures, setting one line
// of a text, the analysis of a stored line for output, whether a frame's lines are set, and setting
// the lines of a chain.

#include <cstdint>

#include "vxk/geometry.h"
#include "vxk/records.h"

// What a formatting call changed on the page: the union of the boxes of the lines set, moved or
// removed, in page coordinates.
struct FCD {
    CLR clip;
};

// Results and conditions of line setting beside the memory-manager and font codes.
constexpr int32_t TFM_TEXTEND = 32;      // the text is exhausted, no line was set
constexpr int32_t TFM_ENOROOM = -32;     // the line does not fit the height left; as a condition:
                                         // a word longer than the line
constexpr int32_t TFM_ENOSERVICE = -33;  // a service module is missing
constexpr int32_t TFM_ELEADER = -34;     // condition: a leader pattern too narrow
constexpr int32_t TFM_EBLOCKMAX = -35;   // condition: word spaces wider than the ruler allows
constexpr int32_t TFM_EBADLINE = -22;    // a malformed line record
constexpr int32_t TFM_ENOCODE = -21;     // no style or ruler code in force
// A critical-case handler's answer that counts as 0.
constexpr int32_t TFM_GOON = 35;

// Line flags of a set line (LFPB.lflags, LDSD.flags).
constexpr uint32_t LF_MUSTSET = 0x1;        // line record only: the line must be set again
constexpr uint32_t LF_PARASTART = 0x2;
constexpr uint32_t LF_PARAEND = 0x4;        // codes 10 and 29, the end of the text
constexpr uint32_t LF_VARPARA = 0x8;        // the paragraph ends with code 29
constexpr uint32_t LF_ROWSTART = 0x10;      // on entry: the ruler may change at this line
constexpr uint32_t LF_HYPHEN = 0x20;        // the line ends at a hyphenation point
constexpr uint32_t LF_AUTOTEXT = 0x40;
constexpr uint32_t LF_BASELINE = 0x80;      // base-line spacing
constexpr uint32_t LF_HARDBREAK = 0x100;    // codes 10, 11, 23, 29
constexpr uint32_t LF_PIPE = 0x200;         // code 11
constexpr uint32_t LF_RTL = 0x400;          // line record only: the line starts right-to-left
constexpr uint32_t LF_SHADOW = 0x10000;     // a shadowed style occurs in the line
constexpr uint32_t LF_UNDERLINE = 0x20000;  // an underlined style occurs in the line
constexpr uint32_t LF_LOCKED = 0x40000;     // set and cleared by lock codes
constexpr uint32_t LF_INLINE = 0x80000;     // the line holds an inline frame

// Style flags (STYD.flags) the formatter reads beside the kerning bits of vxk/font.h.
constexpr uint32_t STF_UNDERLINE = 0x1;
constexpr uint32_t STF_OUTLINE = 0x2;
constexpr uint32_t STF_SHADOW = 0x4;
constexpr uint32_t STF_SUPER = 0x8;
constexpr uint32_t STF_SUB = 0x10;
constexpr uint32_t STF_CONDENSED = 0x20;
constexpr uint32_t STF_SKEWED = 0x40;
constexpr uint32_t STF_FRONTLINE = 0x10000;  // the underline is drawn over the text
constexpr uint32_t STF_RTL = 0x20000;
constexpr uint32_t STF_HEIGHTREF = 0xC00000;
constexpr uint32_t STF_CLEAROUTLINE = 0x1000000;

// The ruler in force, its distances in measures.
struct TRI {
    uint16_t flags;  // ruler flags; 0x0001 base-line spacing
    uint16_t just;   // 0 left, 1 centred, 2 justified, 3 right
    int32_t loff;
    int32_t lmg;
    int32_t rmg;
    int32_t limg;
    int32_t rimg;
    int32_t ploff;
    int32_t blockmin;  // word spaces of justified lines
    int32_t blockmax;  // 0: no limit
    int16_t hminchr_b;
    int16_t hminchr_a;
    int16_t hmax_line;
    int16_t hmin_line;
    uint32_t hflags;
};

// The style in force: glyph scale, spacing and the font's design metric lines (font units).
struct TSI {
    int32_t hsty;
    uint32_t flags;  // STYD.flags without the effects the font does not allow
    int32_t hfnt;
    uint32_t width;   // glyph scale, halved for superscript and subscript
    uint32_t height;
    int32_t cspace;
    int32_t wspace;
    uint32_t confac;
    int32_t itoff;
    int16_t dwidth;
    int16_t dheight;
    int16_t topline;
    int16_t ascline;
    int16_t halfline;
    int16_t baseline;
    int16_t descline;
    int16_t botline;
    int16_t leftline;
    int16_t centline;
    int16_t rightline;
    uint32_t sheight;  // the glyph scale unhalved
    int32_t devis;
    int32_t shadx;
    int32_t shady;
    int32_t spacew;    // width of a space
    uint32_t uheight;  // font size
    uint32_t xheight;  // horizontal font size
    int32_t em;        // width of M
};

// The line-formatting block of a frame being set or drawn.
struct LFPB {
    CLR box;  // x, w: the interval of the next line; y its top (base line with LF_BASELINE); h the height left
    int32_t hfrh;
    int32_t hftx;
    int32_t htxt;
    int32_t hlds;
    int32_t fr_xpos;
    int32_t fr_ypos;
    int32_t fr_width;
    int32_t fr_height;
    int32_t hfntlst;
    int32_t foffset;  // the frame's first text offset; line records are relative to it
    int32_t toffset;  // where the next line starts
    int32_t roffset;  // ruler and style codes in force at toffset, -1 not yet known
    int32_t soffset;
    int32_t loffset;  // where the next line record goes in the formatted-lines object
    int32_t lastrul;  // codes loaded into r and s, -1 none
    int32_t laststy;
    int32_t resvd1;
    int32_t resvd2;
    uint32_t lflags;  // of the line set last; 0x4, 0x10, 0x80 and 0x100 are read on entry
    int16_t lncnt;    // hyphenation run counter and mode; lcmode < 0 suspends hyphenation
    int16_t lcmode;
    TRI r;
    TSI s;
};

// What a critical-case handler is told: the condition and the text offset it concerns.
struct CCHPB {
    int16_t cond;
    void* par;  // the caller's pointer
    int32_t hfrh;
    int32_t htxt;
    int32_t toffset;
    int32_t resvd;
};
// 35 or 0: go on; another positive answer makes the condition the result; a negative one is the
// result.
using CCHFUNC = int32_t (*)(CCHPB*);

// One element of an analysed line.
struct CHRD {
    int16_t chr;   // character - 32
    int16_t code;  // the stream byte, 25 for an inline frame
    int32_t xpos;  // origin
    int32_t ypos;  // top of the font box
    int32_t toff;
    uint32_t os;   // byte offset of its CHRS in the same block
};
static_assert(sizeof(CHRD) == 20);

// A run of elements in one style.
struct CHRS {
    int32_t soff;  // the style code
    uint32_t width;
    uint32_t height;
    int32_t itoff;
    int32_t hfnt;
    RDEF trdef;
    RDEF ordef;
    RDEF srdef;
    int16_t base;  // the font's base line, font units
    int32_t shadx;
    int32_t shady;
    int32_t outw;   // 0 without outline
    uint8_t shflg;  // shadowed
    int8_t olflg;   // 1 outlined, -1 outlined with STF_CLEAROUTLINE
    uint8_t resvd[2];
};
static_assert(sizeof(CHRS) == 52);

// One underline segment.
struct UDLD {
    int32_t x1;
    int32_t x2;
    int32_t y;
    int32_t width;
    RDEF rdef;
    RDEF srdef;
    int32_t shadx;
    int32_t shady;
    uint8_t shflg;
    uint8_t resvd[3];
    int32_t offbase;  // the underline's distance below the base line
};
static_assert(sizeof(UDLD) == 40);

// An inline frame of an analysed line.
struct LNSUBF {
    int32_t hfrh;
    CLR box;
};
static_assert(sizeof(LNSUBF) == 20);

// The analysis of one stored line, in the frame's coordinates.
struct LNSEP {
    CLR size;    // the line box
    CLR losize;  // what its glyphs and inline frames cover
    CLR sosize;  // its shadows (width 0: none)
    int32_t lxpos;  // x of the line's end
    int32_t hchrtab;  // nchars CHRD, then the CHRS they point to
    int32_t hbulst;   // UDLD drawn behind the text
    int32_t hfulst;   // UDLD drawn over it
    int32_t hsflst;   // LNSUBF
    int32_t resvd;
};
static_assert(sizeof(LNSEP) == 72);

// tfm_lnsep flags.
constexpr uint32_t LNS_BOXES = 0x1;     // line and overhang boxes
constexpr uint32_t LNS_SHADOW = 0x2;    // shadow box
constexpr uint32_t LNS_CHARS = 0x4;     // character table
constexpr uint32_t LNS_UNDERLINES = 0x8;
constexpr uint32_t LNS_INLINE = 0x10;
constexpr uint32_t LNS_SHADOWED = 0x10000;  // underlines of shadowed styles only

// val itself when flag is non-zero, else val in 1/100000 of fh (rounded, halves away from zero).
int32_t tfm_xcalc(int32_t val, int32_t fh, int32_t flag);
// The glyph scale of the style in force for font size h.
int32_t tfm_fheight(LFPB* pp, uint32_t h);
// Loads the style in force at pp->soffset (found from pp->toffset when negative) into pp->s; -21 no
// style code, -19 its index outside the link table, -20 no style there.
int32_t tfm_style(LFPB* pp);
// Loads the ruler in force at pp->roffset (found when negative) into pp->r, scaled by the style in
// pp->s; -21 no ruler code.
int32_t tfm_ruler(LFPB* pp);
// Sets one line from pp->toffset into pp->box and stores its record at pp->loffset; pp then
// describes the next line. 0, 32 the text is exhausted, -32 the line does not fit the height left,
// a condition the handler (critic, may be null) did not let pass, or an error. pp's offsets, box
// and flags change only with 0.
int32_t tfm_line(LFPB* pp, CCHFUNC critic, void* par);
// Analyses line pldsd of the formatted lines plds over stream pt (flags LNS_*); pp receives the
// boxes and the handles of the tables asked for, which the caller releases; ps (may be null) the
// style run in force at the line's last element. Boxes computed are kept in the record.
int32_t tfm_lnsep(LDS* plds, LDSD* pldsd, uint8_t* pt, uint32_t flags, LFPB* plfpb, CHRS* ps, LNSEP* pp,
                  void* resvd);

// Handles of a text frame.
struct TXTSEG {
    int32_t hfrh;
    int32_t hftx;
    int32_t htxt;
    int32_t hlds;
    int32_t hogr;  // its text-flow polygon
};

// Format states.
constexpr int16_t TFM_CLEAN = 0;
constexpr int16_t TFM_LINESMARKED = 1;
constexpr int16_t TFM_UNSET = -1;

// *dirty: -1 the frame must be set anew (marked, no formatted lines or never set), 1 its lines are
// marked, 0 set. pseg (may be null) receives its handles. -20 when it is no text frame.
int32_t tfm_dirty(int32_t hfrh, int16_t* dirty, TXTSEG* pseg);
// The first frame of hfrh's chain that needs setting (0: none); *pbflag 1 when it is hfrh or
// lies before it.
int32_t tfm_findmod(int32_t hfrh, int32_t* phfirst, int16_t* pbflag);
// Counts the line records of a formatted-lines object; -22 when one is damaged.
int32_t txt_nlines(int32_t hlds, uint32_t* pnlines);
// Sets the chain of hfrom up to hto (0: the end) after a change of osize bytes at idx into nsize
// (idx < 0: the whole frames). pp null: the formatter uses a block of its own.
int32_t tfm_format(LFPB* pp, int32_t hfrom, int32_t hto, int32_t idx, int32_t osize, int32_t nsize, uint32_t flags,
                   FCD* pfcd, CCHFUNC critic, void* par);

// What dom_recalc recomputes: flags 1 footnotes, 2 index, 4 chapter and page references, 8 time
// and date; the footnote character; footnote entries added (0) or deleted (1), frame entries
// unlimited (0) or single (1), index sorted alphabetically (0) or chronologically (1), index
// entries added (0) or deleted (1); the document and its pages nfirst..nlast (0-based).
struct TRPB {
    uint8_t flags;
    uint8_t nchar;
    int16_t fdel;
    int16_t fnum;
    int16_t isort;
    int16_t idel;
    int32_t hdoc;
    uint32_t nfirst;
    uint32_t nlast;
};
// Recomputes the automatic text of the pages and marks the frame chains it changed for setting.
int32_t dom_recalc(TRPB* pp);
// Cleans a document up by the bits of whattodo (DOC.xflags): 1 sets all texts, 2 marks them for
// setting, 0x80 deletes empty pages, 0x40 unused master pages, 0x20 text styles, 0x10 fonts,
// 0x100 colours, 0x200 colour planes.
int32_t docfix(int32_t hdoc, uint32_t whattodo);
