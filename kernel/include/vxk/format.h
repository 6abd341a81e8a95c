#pragma once
// The text formatter's view of a text frame: whether its lines are set, and setting the lines of a
// chain.

#include <cstdint>

struct LFPB;
struct FCD;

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
// Sets the chain of hfrom up to hto (0: the end) after a change of osize bytes at idx into nsize
// (idx < 0: the whole frames). pp null: the formatter uses a block of its own.
int32_t tfm_format(LFPB* pp, int32_t hfrom, int32_t hto, int32_t idx, int32_t osize, int32_t nsize, uint32_t flags,
                   FCD* pfcd, void* critic, void* par);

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
