// The program-wide parameter blocks, static in the kernel and handed out by pointer.

#include "vxk/params.h"

namespace {

MMPB mmpb{};
PMPB pmpb{};
SPB spb{};

int32_t* as_long(uint32_t* p) { return reinterpret_cast<int32_t*>(p); }

}  // namespace

MMPB* set_mmpb() { return &mmpb; }
PMPB* set_pmpb() { return &pmpb; }
SPB* set_spb() { return &spb; }

void set_measure(int16_t, int32_t*** plen, int32_t*** phnd, int32_t*** pruler)
{
    static int32_t* lengths[] = {
        &mmpb.cpxoff, &mmpb.cpyoff, as_long(&mmpb.minlwidth), &mmpb.flowoff,
        &mmpb.predsz[0], &mmpb.predsz[1], &mmpb.predsz[2], &mmpb.predsz[3], &mmpb.predsz[4],
        &mmpb.predsz[5], &mmpb.predsz[6], &mmpb.predsz[7], &mmpb.predsz[8], &mmpb.predsz[9],
        &mmpb.predsz[10], &mmpb.predsz[11], &mmpb.predsz[12], &mmpb.predsz[13],
        &mmpb.pw_lmarg, &mmpb.pw_rmarg, &mmpb.pw_tmarg, &mmpb.pw_bmarg, &mmpb.pw_overlap,
        &mmpb.pp_hover, &mmpb.pp_vover, &mmpb.pw_lwidth, &mmpb.pw_max, nullptr};
    static int32_t* handles[] = {&mmpb.hfstlst, &mmpb.hplnlst, &mmpb.hplo, &mmpb.hstylst, &mmpb.hmaclst,
                                 &mmpb.hsty, &mmpb.hlif, &mmpb.hraf, &mmpb.dxmdlst, &mmpb.pxmdlst, nullptr};
    static int32_t* ruler[] = {&mmpb.htr, nullptr};
    if (plen)
        *plen = lengths;
    if (phnd)
        *phnd = handles;
    if (pruler)
        *pruler = ruler;
}
