// The text module's editing state: the module globals, the shared tables' use counts, the
// module's box layout, activation and deactivation, internal notices and the status reporter.

#include <algorithm>
#include <cstring>
#include <vector>

#include "mstart.h"
#include "tables.h"
#include "text.h"
#include "textres.h"
#include "vxk/boxitems.h"
#include "vxk/docman.h"
#include "vxk/alert.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxk/startup.h"
#include "vxk/ted.h"
#include "vxk/window.h"

namespace {

// Moves the module into and out of an edited frame around one shared editing state, which lg_d
// hands out. ev_modchg leads either to lg_activate, which resets that state, refreshes the
// document globals through update_par and enters a frame, or to lg_deactivate, which keeps the
// cursor's place and then takes the frame down. Notices handled by lg_intern redraw the frame or
// refresh the same globals. Results pass through lg_stat, which shows the alert and hands the
// status back.
D_TED e_d{};

// Where the cursor stood in each text when the module last left it for a change of view or page.
struct KeptCursor {
    int32_t htxt = 0;
    uint32_t tsize = 0;
    int32_t toff = -1;
};
std::vector<KeptCursor> kept;  // the latest first
constexpr size_t kKeptTexts = 16;

}  // namespace

MBHAND mod_mbh{};
int32_t h_doc = 0;
HWND wh_doc = nullptr;
ORD o_doc{};
WID w_d{};
int32_t h_mpgh = 0, h_spgh = 0;
int32_t pgrul_xoff = 0, pgrul_yoff = 0;
HCURSOR mf_txtmove = nullptr, mf_txtcopy = nullptr, mf_nodrop = nullptr;
int16_t ed_mode = 0;
int32_t h_cur_rul = 0;
int32_t editor_id = 0;

D_TED* lg_d() { return &e_d; }

// The old entry for this text goes first, so a text has at most one, and a text left without a
// visible cursor (valid 0 or -1) is forgotten. The text size is stored so that llg_takecursor can
// tell whether the place still holds.
void llg_keepcursor(D_TED* pdt)
{
    std::erase_if(kept, [&](const KeptCursor& k) { return same(k.htxt, pdt->f.htxt); });
    E_CELL c{};
    uint32_t size = 0, off = 0;
    if (pdt->c.valid > 0 && llp_cell(pdt->c.pos.l.hcoff, pdt->c.pos.c.num, &c) >= 0 &&
        txt_info(pdt->f.htxt, &size, &off) >= 0)
        kept.insert(kept.begin(), KeptCursor{pdt->f.htxt, size, c.toff});
    // New entries go in at the front, so a 17th text pushes out the one left longest ago.
    if (kept.size() > kKeptTexts)
        kept.resize(kKeptTexts);
}

void llg_takecursor(D_TED* pdt, int16_t dflag)
{
    const auto k = std::find_if(kept.begin(), kept.end(), [&](const KeptCursor& c) { return same(c.htxt, pdt->f.htxt); });
    if (k == kept.end())
        return;
    // Copied because erasing the entry invalidates k. The entry is used up even when the checks
    // below refuse the place.
    const KeptCursor at = *k;
    kept.erase(k);
    uint32_t size = 0, off = 0;
    if (pdt->state != TS_TEXT || pdt->c.valid <= 0 || txt_info(pdt->f.htxt, &size, &off) < 0 || size != at.tsize)
        return;
    if (dflag)
        llc_draw(nullptr, nullptr, &pdt->c);
    // A place that now lies in another frame of the chain leaves the cursor at this frame's start.
    if (llc_txtpos(pdt, at.toff) < 0 || !same(pdt->c.pos.f.hfrh, pdt->f.hfrh))
        llc_txtpos(pdt, -1);
    if (dflag)
        llc_draw(nullptr, nullptr, &pdt->c);
}

// The use count sits behind the entries: 3 entries of 8 bytes give a 28-byte block with the count
// at offset 24. With n 0 the block holds the count alone.
int32_t llg_table(uint32_t n, uint32_t esize, const void* entries, int32_t* ph)
{
    void* p = nullptr;
    const uint32_t size = n * esize;
    const int32_t r = emm_alloc(size + 4, 0, ph, &p);
    if (r < 0)
        return r;
    const uint32_t one = 1;
    if (size)
        std::memcpy(p, entries, size);
    std::memcpy(static_cast<uint8_t*>(p) + size, &one, 4);
    emm_ewrite(*ph);
    return 0;
}

// Adds delta to the use count in the block's last four bytes. A count of 2 with delta -1 is
// written back as 1; a count of 1 reaches 0 and the block is released, so the caller must then
// drop the handle.
int32_t llg_access(int32_t handle, int32_t delta)
{
    uint32_t size = 0;
    int32_t r = emm_size(handle, &size);
    if (r < 0)
        return r;
    // A shorter block has no room for a count, and size - 4 would wrap around.
    if (size <= 3)
        return -22;
    int32_t count = 0;
    if ((r = emm_get(handle, size - 4, 4, &count)) < 0)
        return r;
    count += delta;
    if (count <= 0)
        return emm_rel(handle);
    return emm_put(handle, size - 4, 4, &count);
}

// A null argument means the caller doesn't want that value; a pointer already set is left alone.
void llg_defout(ORD** ppord, CLR** ppclip)
{
    if (ppord && !*ppord)
        *ppord = &o_doc;
    if (ppclip && !*ppclip)
        *ppclip = &w_d.wsize;
}

int32_t lg_stat(int32_t status)
{
    switch (status) {
    case LT_ESCALED: mst_alert(IDD_SCALED - 32000); break;
    case LT_EGROUPED: mst_alert(IDD_GROUPED - 32000); break;
    case LT_ENOTEXT: mst_alert(IDD_NOTEXT - 32000); break;
    case LT_ENOLINE:
    case LT_EOUTSIDE: break;
    default: fom_stat(status);
    }
    return status;
}

// Later steps still run after one fails, and the first error is returned. Without a document only
// h_doc changes; the other globals keep their former values.
int32_t update_par()
{
    h_doc = pgm_gchdoc();
    if (!h_doc)
        return 0;
    uint32_t idx = 0;
    int32_t r = pgm_wi(h_doc, &wh_doc, &idx);
    int32_t first = r < 0 ? r : 0;
    const auto keep = [&first](int32_t s) {
        if (s < 0 && first >= 0)
            first = s;
    };
    keep(pgm_ord(h_doc, &o_doc, &w_d));
    keep(pgm_ghpgh(PGM_OWNMODE, h_doc, -1, &h_mpgh, &h_spgh));
    PINFO pi{};
    if ((r = pgm_pinfo(0, -1, &pi)) < 0) {
        keep(r);
    } else if (pi.hlplo) {
        PLO lo{};
        if ((r = emm_get(pi.hlplo, 0, sizeof lo, &lo)) < 0) {
            keep(r);
        } else {
            pgrul_xoff = lo.rulxoff;
            pgrul_yoff = lo.rulyoff;
        }
    }
    return first;
}

void find_editor()
{
    // Cleared first, so the id stays 0 unless the top window's owner answers with xTED.
    editor_id = 0;
    const HWND top = wim_top();
    int32_t id = 0, xid = 0;
    if (top && wim_own(top, &id, &xid) >= 0 && uint32_t(xid) == vx_fourcc("xTED"))
        editor_id = id;
}

int32_t lg_activate(EVD* evd)
{
    D_TED* pdt = &e_d;
    pdt->state = pdt->sleep = 0;
    pdt->b.valid = pdt->c.valid = pdt->r.valid = 0;
    int32_t r = update_par();
    if (!evd) {
        pdt->dstate = TS_TEXT;
    } else {
        pmmpb->ftype = 0;
        pmmpb->femode = 1;
    }
    evn_update(0);
    if (evd && h_doc && r >= 0) {
        r = llf_fnframe(h_mpgh, 0, pdt, 1);
        // Needs the frame entered first, as it looks up the place by the text in pdt->f and moves
        // a cursor already placed there.
        if (r >= 0)
            llg_takecursor(pdt, 1);
        // Entering ended with -160, which counts as success here and raises no alert.
        if (r == -160)
            r = 0;
    }
    return lg_stat(r);
}

int32_t lg_deactivate(int16_t rflag)
{
    D_TED* pdt = &e_d;
    if (x_iphase() < 0 || pdt->state == TS_IDLE)
        return 0;
    // Must come before llf_delted, because it reads the cursor's cell table and the frame's text
    // handle. The steps after it all run, and the first error is the one reported.
    llg_keepcursor(pdt);
    int32_t r = 0;
    if (rflag && wh_doc)
        r = wim_func(wh_doc, llf_drall_w, nullptr, pdt);
    const int32_t rr = llf_rotation(&pdt->f, 1, rflag);
    if (r >= 0 && rr < 0)
        r = rr;
    const int32_t rd = llf_delted(nullptr, nullptr, pdt, 0);
    if (r >= 0 && rd < 0)
        r = rd;
    return lg_stat(r);
}

int32_t lg_intern(EVD* evd)
{
    D_TED* pdt = &e_d;
    int32_t r = 0;
    if (!evd) {
        r = update_par();
    } else {
        switch (evd->t.spec1) {
        case 0:
            if (llf_fcheck(pdt, 0) == 1 && pdt->state == TS_RULER) {
                // Width and height are taken from the low 16 bits of their parameters: 0x00010020
                // gives 32.
                CLR rc{evd->x.par[0], evd->x.par[1], uint32_t(uint16_t(evd->x.par[2])),
                       uint32_t(uint16_t(evd->x.par[3]))};
                if (mca_inter(&w_d.wsize, &rc))
                    llr_drrul(nullptr, &rc, pdt, -1, 0, 0);
            }
            break;
        case 1:
        case 2:
            if (llf_fcheck(pdt, 0) == 1 && pdt->state != TS_IDLE) {
                CLR rc{evd->x.par[0], evd->x.par[1], uint32_t(uint16_t(evd->x.par[2])),
                       uint32_t(uint16_t(evd->x.par[3]))};
                // A zero width or height means no clip rectangle is passed.
                llf_drall(nullptr, rc.w && rc.h ? &rc : nullptr, pdt);
            }
            break;
        case 5:
        case 9: r = update_par(); break;
        default: break;
        }
    }
    return lg_stat(r);
}

// Answers 0 whatever lg_intern returns, since lg_stat has already dealt with the status there.
int32_t ev_intern(EVD* evd)
{
    if (evd->t.spec1 == 9) {
        mname_update(0);
        mbox_upall(1);
    }
    lg_intern(evd);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mod_mbh.modnum) {
        evd->actsub = mod_mbh.actsub;
        mname_update(0);
        mbox_upall(1);
        // With a non-zero spec0 the names and boxes are brought up to date but no frame is
        // entered.
        if (evd->t.spec0 == 0)
            lg_activate(evd);
    } else {
        lg_deactivate(1);
    }
    return 0;
}
