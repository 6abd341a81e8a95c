// The measure fields of module boxes, rewritten in the current units after a unit change.

#include "vxk/form.h"
#include "vxk/mbox.h"
#include "vxk/measure.h"
#include "vxk/ted.h"

namespace {

void rewrite(TED* pted)
{
    if (!pted || !pted->pvalid || pted->pvalid[0] < '6' || pted->pvalid[0] > '9')
        return;
    // A plain number keeps its decimal count in the low byte of its type; fom_adjust takes a
    // count negated (0x100 keeps a count of 0 from reading as the base unit).
    fom_adjust(pted, pted->x >= 0 ? pted->x : static_cast<int16_t>(-(0x100 | (pted->x & 0xFF))));
    mca_mtoa(pted->n, MEA_BASE, pted->x >= 0 ? pted->x : MEA_BASE, pted);
}

}  // namespace

void pmo_efset(MBHAND* pmbh, int16_t nsub, int16_t index)
{
    if (!pmbh || nsub < 0 || nsub >= MB_NBOX || !pmbh->pmbed[nsub])
        return;
    ETD** list = pmbh->pmbed[nsub];
    for (int16_t i = 0; list[i]; ++i) {
        if (index < 0 || i == index)
            rewrite(list[i]->pted);
        if (i == index)
            return;
    }
}
