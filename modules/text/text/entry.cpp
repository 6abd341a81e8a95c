// The text module's entry functions and its event table.

#include "mstart.h"
#include "text.h"
#include "textres.h"
#include "vxk/alert.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxwin/input.h"
#include "vxwin/resources.h"

namespace {

// Routes one event to the handler its type selects. The table has 16 entries, so the type must lie
// between 0 and 15; a null entry means the module leaves that event to others.
int32_t dispatch(EVD* evd)
{
    static const EVHANDLER table[16] = {lf_mouse, lf_mouse, lf_mouse, nullptr,   nullptr, ev_pgnum,  nullptr, nullptr,
                                        ev_clip,  ev_key,   ev_intern, nullptr, ev_pdmenu, ev_modchg, ev_subchg, ev_mbox};
    const uint8_t type = uint8_t(evd->t.type);
    // Types 0 to 3 skip find_editor; from 4 on it runs before the handler is looked up.
    if (type > 3)
        find_editor();
    // A click elsewhere while "Insert Frame" or "Copy Frame" waits, with nothing to anchor into.
    MB_HD* tools = mod_mbh.pmbox[1];
    constexpr uint32_t kAnchorTools = 1u << 15 | 1u << 16;
    if (type == EV_MPOS && tools && (tools->icmask & kAnchorTools) && (lg_d()->state == TS_IDLE || !lg_d()->sleep)) {
        tools->icmask &= ~kAnchorTools;
        DRAW_SM(tools);
    }
    const EVHANDLER h = table[type];
    if (!h)
        return EV_NOTCONSUMED;
    char tag[7] = "TEXT A";
    // The type becomes a letter in the debug tag, so type 9 gives "TEXT J".
    tag[5] = char('A' + type);
    fom_debug(tag);
    return h(evd);
}

}  // namespace

// The version check comes before any state is touched. If mst_init fails, the function returns
// before the cursors are loaded.
int32_t mod_init(XM_EDIS* xm)
{
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    lg_boxes();
    *lg_d() = D_TED{};
    if (mst_init(xm, &mod_mbh, IDB_BAR, IDB_BARSEL) < 0)
        return -1;
    mf_txtmove = LoadCursorA(_hModule, "TXTMOVE");
    mf_txtcopy = LoadCursorA(_hModule, "TXTCOPY");
    mf_nodrop = LoadCursorA(_hModule, "NODROP");
    lg_activate(nullptr);
    return 0;
}

// Raises a module change event carrying this module's own number.
int32_t mod_exec(int16_t, XM_EDIS*)
{
    EVD evd{};
    evd.t = EVT{EV_MODCHG, 0, mod_mbh.modnum, 0, mod_mbh.modnum};
    evn_event(-1, &evd);
    return 0;
}

int32_t mod_exit(XM_EDIS*)
{
    lg_deactivate(1);
    mst_exit(&mod_mbh);
    // Zeroing the handle keeps a second call from releasing the ruler block again.
    if (h_cur_rul) {
        fom_stat(emm_rel(h_cur_rul));
        h_cur_rul = 0;
    }
    return 0;
}

int32_t mod_reloc(XM_EDIS*)
{
    fom_stat(update_par());
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd) { return dispatch(evd); }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 40, buf); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par) { return lg_xfunc(fnc, par); }
