// What the module tells the kernel and other modules through 'xLTE': the edited text with its
// cursor, block and selected ruler as text offsets, and the changes others made to that text.

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/memory.h"

// Turns a position into offsets that hold without this module's tables. An invalid position only
// gets hfrh 0. The ruler index counts from the frame's text start, so index 12 with start 300
// gives 312.
int32_t llp_extern(int16_t valid, const D_POS* pos, LE_POS* pe)
{
    if (!valid) {
        pe->hfrh = 0;
        return 0;
    }
    E_CELL c{};
    int32_t r = llp_cell(pos->l.hcoff, pos->c.num, &c);
    if (r < 0)
        return r;
    LDS lds{};
    LDSD d{};
    if ((r = emm_get(pos->f.hlds, 0, sizeof lds, &lds)) < 0 || (r = llp_ldsd(pos->f.hlds, pos->l.off, &d)) < 0)
        return r;
    *pe = LE_POS{pos->f.hfrh, c.toff, c.soff, d.rindex + lds.txtstart};
    return 0;
}

// Function 0 describes the edited text, with htxt 0 when there is none. Function 1 passes a change
// made by others to lf_update, and other numbers return -21.
int32_t lg_xfunc(int16_t sfnc, void* pp)
{
    D_TED* pdt = lg_d();
    if (sfnc == 0) {
        auto* pi = static_cast<MXFP_LE_INFO*>(pp);
        if (pdt->state == TS_IDLE) {
            pi->htxt = 0;
            return 0;
        }
        pi->htxt = pdt->f.htxt;
        int32_t r = llp_extern(pdt->state == TS_TEXT && pdt->c.valid > 0, &pdt->c.pos, &pi->cursor);
        if (r >= 0 && pdt->b.valid) {
            int16_t order = 0;
            // A block marked backwards is put in order within the editor itself, so blstart does
            // not come after blend.
            if ((r = llp_cmppos(&pdt->b.start, &pdt->b.end, pdt->hpiplst, &order)) >= 0 && order > 0)
                llp_swappos(&pdt->b.start, &pdt->b.end);
        }
        if (r >= 0)
            r = llp_extern(pdt->b.valid, &pdt->b.start, &pi->blstart);
        if (r >= 0)
            r = llp_extern(pdt->b.valid, &pdt->b.end, &pi->blend);
        if (r >= 0)
            r = llp_extern(pdt->r.valid, &pdt->r.pos, &pi->ruler);
        return r;
    }
    if (sfnc == 1) {
        TMD m{};
        const auto* pc = static_cast<const MXFP_LE_CHANGE*>(pp);
        m = TMD{pc->toff, uint32_t(pc->osize), uint32_t(pc->nsize), pc->chgflags};
        return lf_update(pdt, &m, 0);
    }
    return -21;
}

// Gives the marked range, or after a confirmed alert the whole text from 0 to its size. It returns
// 1 with a range, and 0 if the user declined or an error was reported.
int32_t lb_getmark(int32_t* phtxt, int32_t* pstart, int32_t* pend)
{
    D_TED* pdt = lg_d();
    *phtxt = pdt->f.htxt;
    MXFP_LE_INFO info{};
    int32_t r = lg_xfunc(0, &info);
    if (r < 0) {
        lg_stat(r);
        return 0;
    }
    // lg_xfunc has put the block's ends in order by now.
    if (pdt->b.valid) {
        *pstart = info.blstart.toff;
        *pend = info.blend.toff;
        return 1;
    }
    if (mst_alert(IDD_NOMARK - 32000) != 1)
        return 0;
    uint32_t size = 0;
    if ((r = txt_info(pdt->f.htxt, &size, nullptr)) < 0) {
        lg_stat(r);
        return 0;
    }
    *pstart = 0;
    *pend = int32_t(size);
    return 1;
}
