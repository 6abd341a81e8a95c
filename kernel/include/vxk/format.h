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
