// The checks every command of the module runs first (a frame entered, a cursor placed, a block
// marked, a ruler selected, or one of them), and deleting the marked block or the selected ruler.

#include <algorithm>

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/pages.h"
#include "vxk/text.h"

namespace {

// Returns 0 so that a check can end in one expression. With msg 0 it is silent, which lets one
// check call another as a plain test.
int16_t fail(int16_t msg, int alert)
{
    if (msg)
        mst_alert(alert - 32000);
    return 0;
}

}  // namespace

// The frame data pointer is handed out even when the check fails, so a caller must go by the
// result and not by the pointer.
int16_t fnc_fcheck(int16_t msg, D_TED** ppdt)
{
    D_TED* pdt = lg_d();
    if (ppdt)
        *ppdt = pdt;
    if (!pgm_gchdoc()) {
        if (msg)
            fom_alert(43);
        return 0;
    }
    return pdt->state != TS_IDLE ? 1 : fail(msg, IDD_NOFRAME);
}

// When fnc_fcheck fails it has already shown its own alert, so nothing is added here and the user
// sees one message.
int16_t fnc_ccheck(int16_t msg)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(msg, &pdt))
        return 0;
    return pdt->c.valid > 0 && pdt->state == TS_TEXT ? 1 : fail(msg, IDD_NOCURSOR);
}

int16_t fnc_bcheck(int16_t msg)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(msg, &pdt))
        return 0;
    return pdt->b.valid > 0 && pdt->state == TS_TEXT ? 1 : fail(msg, IDD_NOBLOCK);
}

int16_t fnc_rcheck(int16_t msg)
{
    D_TED* pdt = nullptr;
    if (!fnc_fcheck(msg, &pdt))
        return 0;
    // A ruler needs the state TS_RULER, a cursor or a block TS_TEXT, so a ruler never passes
    // together with either of them.
    return pdt->r.valid > 0 && pdt->state == TS_RULER ? 1 : fail(msg, IDD_NORULER);
}

int16_t fnc_bccheck(int16_t msg, int16_t* pwhich)
{
    if (!fnc_fcheck(msg, nullptr))
        return 0;
    // Called silently, because the absence of one of the two is no error here.
    const bool cursor = fnc_ccheck(0), block = fnc_bcheck(0);
    if (cursor && block) {
        // With both present only the user can decide. A silent call can't ask, so it fails and
        // leaves *pwhich unset.
        if (!msg)
            return 0;
        switch (mst_alert(IDD_CURORBLK - 32000)) {
        case 1: *pwhich = 1; return 1;
        case 2: *pwhich = 0; return 1;
        default: return 0;
        }
    }
    if (!cursor && !block)
        return fail(msg, IDD_NOBLKCUR);
    *pwhich = cursor ? 1 : 0;
    return 1;
}

// Sets 1 for a ruler and 0 for a block, with no question needed, since the two checks ask for
// different states.
int16_t fnc_brcheck(int16_t msg, int16_t* pwhich)
{
    if (!fnc_fcheck(msg, nullptr))
        return 0;
    const bool ruler = fnc_rcheck(0), block = fnc_bcheck(0);
    if (!ruler && !block)
        return fail(msg, IDD_NOBLKRUL);
    *pwhich = ruler ? 1 : 0;
    return 1;
}

int32_t fnc_delete()
{
    int16_t which = 0;
    // The check comes first, so the user isn't asked to confirm a deletion that has no target.
    if (!fnc_brcheck(1, &which) || mst_alert(IDD_DELETE - 32000) != 1)
        return LT_ECANCEL;
    D_TED* pdt = lg_d();
    TMD m{-1, 0, 0, 0};
    int32_t r = 0;
    if (which == 1) {
        int32_t toff = 0;
        uint32_t size = 0;
        if ((r = lp_cinfo(pdt->r.pos.l.hcoff, int32_t(pdt->r.pos.c.num), &toff, &size)) >= 0) {
            // The ruler at offset 0 is the text's first and can't be deleted.
            if (toff == 0) {
                mst_alert(IDD_FIRSTRULER - 32000);
                return LT_ECANCEL;
            }
            r = lt_del(pdt->f.htxt, toff, toff + int32_t(size), &m, 0);
        }
    } else {
        int32_t s = 0, e = 0;
        // The marked ends can be in either order: a start at 80 and an end at 30 delete the range
        // 30 to 80.
        if ((r = llp_toff(&pdt->b.start, &s)) >= 0 && (r = llp_toff(&pdt->b.end, &e)) >= 0)
            r = lt_del(pdt->f.htxt, std::min(s, e), std::max(s, e), &m, TXE_KEEPFMT);
    }
    if (r >= 0)
        r = lf_update(pdt, &m, 0);
    return lg_stat(r);
}
