#pragma once
// Frame iteration: the frames that show one data object. Several frames may share a data record
// (virtual copies of each other); a frame may lie on a page, in a group, or inside content (anchored
// in a text or placed in a vector group).

#include <cstdint>

// Handed to a fre_vcfunc callback. Memory only.
struct VCFPB {
    int32_t hdat;    // the object the walk started from (the frame itself with flag 4)
    int32_t hfrh;    // the frame reached
    uint32_t flags;  // where it lies: 1 on a page, 2 inside content
    int32_t hspgh;   // the sub-page that holds it directly, else 0
    void* par;
};
using VCFUNC = int32_t (*)(VCFPB*);

// fre_vcfunc flags.
constexpr uint32_t VCF_PAGES = 0x1;      // report frames that lie on pages
constexpr uint32_t VCF_CONTENT = 0x2;    // report frames that lie inside content
constexpr uint32_t VCF_FRAME = 0x4;      // start from the frame, not its data
constexpr uint32_t VCF_NOCLIMB = 0x8;    // do not climb out of texts and vector groups

// Calls pf for the frames that show hframe's data (or hframe itself when it is no frame). 0, the
// first non-zero callback result, or an error.
int32_t fre_vcfunc(int32_t hframe, VCFUNC pf, uint32_t flags, void* par);
// *anchored 1 when the frame is held inside a text or a vector group.
int32_t fre_anchored(int32_t hfrh, int16_t* anchored);
