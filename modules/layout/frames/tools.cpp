// The Tools box's commands on frames as objects, and the selection checks the module's other
// commands share.

#include "frames.h"
#include "vxk/docman.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

int16_t modf_selchk(FRD* frd, uint16_t mask)
{
    if (!frd) {
        const int32_t r = fre_func(0, FFC_DOC | FFC_REPORT, mask, FRS_SELECTED, nullptr, nullptr, nullptr, nullptr);
        modf_report(r);
        return r == 0 ? 1 : 0;
    }
    if (!modf_docchk())
        return 0;
    int32_t hspgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    if (r >= 0)
        r = fre_one(hspgh, mask, FRS_SELECTED, frd);
    if (r == FRE_NOFRAME)
        fom_alert(76);
    else if (r == FRE_MANY)
        fom_alert(21);
    else if (r < 0)
        fom_stat(r);
    return r == 0 ? 1 : 0;
}

int16_t modf_fdel(int16_t query, int16_t master)
{
    FRD one{};
    if (master ? !modf_selchk(&one, FRM_MASTER) : !modf_selchk(nullptr, 0x7FFF))
        return 0;
    if (query && fom_alert(214) != 1)
        return 0;
    HWND wh = nullptr;
    int32_t hmpgh = 0;
    int32_t r = pgm_wi(0, &wh, nullptr);
    if (r >= 0)
        r = pgm_ghpgh(PGM_OWNMODE, 0, -1, &hmpgh, nullptr);
    CLR area{};
    if (r >= 0)
        r = fre_func(0, FFC_OWNAREA, master ? FRM_MASTER : 0xFF7F, FRS_SELECTED, wh, fre_delframe, &hmpgh, &area);
    if (r >= 0) {
        dem_redraw(wh, &area);
        pgo_rdmark(wh);
        dem_markchanged(0, true);
    }
    modf_report(r);
    return r >= 0 ? 1 : 0;
}
