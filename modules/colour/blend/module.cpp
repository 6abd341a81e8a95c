// The blend module: its place in the module bar with one box of three buttons (linear blend,
// circular blend, module information) and the events that reach it.

#include <cstring>

#include "blend.h"
#include "blendres.h"
#include "mstart.h"
#include "vxk/boxitems.h"
#include "vxk/elements.h"
#include "vxk/frames.h"
#include "vxk/pages.h"
#include "vxwin/gdi.h"
#include "vxwin/resources.h"

namespace {

// Connects the module entry points to the blend dialogs. mod_init sets up the shared handle mbh,
// its box and the preview, mod_exec activates the module, and mod_exit takes the set-up down
// again. In between, mod_event passes module, sub-module and box events to their handlers, and a
// press on a blend button goes through blend_button, which insists on a single suitable frame
// before it opens the dialog. mod_init must have succeeded before the other steps, since they work
// on the same mbh and box.
constexpr uint8_t kLinear = 15;
constexpr uint8_t kCircular = 16;
constexpr uint8_t kInfo = 20;
constexpr uint16_t kPictureFrames = 0x0F02;

// mst_mbhand gets the whole definition through one pointer, so the records must follow each other
// without padding and in this order. The item codes are the ones ev_mbox switches on.
VX_MBOX_PACKED_BEGIN
struct BoxDef {
    _MBOX box;
    _SMHD head;
    _SMDEF list;
    _MITEM items[3];
};
VX_MBOX_PACKED_END

const BoxDef boxdef = {
    {MBOX_VERSION, 1, IDS_BOX, 110, 281, IDS_BOXHELP},
    {0, 3, 2, 2, 25, 21, IDB_BOX, IDB_BOXSEL, IDS_GROUPHELP},
    {48},
    {{MIT_ICON, kLinear, 0, 208, 36, 36, IDS_LINEARHELP},
     {MIT_ICON, kCircular, 37, 208, 36, 36, IDS_CIRCULARHELP},
     {MIT_ICON, kInfo, 74, 245, 36, 36, IDS_INFOHELP}},
};

MBHAND mbh{};
MB_HD box{};

// A blend button: exactly one selected picture frame on the current page, made ready for change.
int32_t blend_button(uint8_t code)
{
    const bool circular = code == kCircular;
    const char* word = circular ? "raster" : "Raster";
    int32_t hspgh = 0;
    int32_t r = pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &hspgh);
    FRD frd{};
    // Each step runs only while r is not negative, so an early error falls through to the tests
    // below with its code intact.
    if (r >= 0)
        r = fre_one(hspgh, kPictureFrames, FRS_SELECTED, &frd);
    if (r == -21) {
        fom_alert(43);
        return -21;
    }
    // Tested before fre_change, so that no frame is opened for change unless exactly one was
    // found.
    if (r == FRE_NOFRAME || r == FRE_MANY) {
        fom_alert(r == FRE_NOFRAME ? 20 : 22, word);
        return 0;
    }
    if (r >= 0)
        r = fre_change(&frd);
    // A cancel ends quietly; it has to be caught before the general error test, which would report
    // it.
    if (r == FRE_CANCEL)
        return 0;
    if (r < 0) {
        fom_stat(r);
        return 0;
    }
    // The button shows pressed while its dialog runs. Whatever the dialog answers, the handler
    // answers 0: the dispatcher reads 1 as "end the program".
    pmo_sel(&box, code, 1);
    blend_dialog(circular);
    pmo_desel(&box, code, 1);
    return 0;
}

int32_t ev_modchg(EVD* evd)
{
    if (evd->t.spec2 == mbh.modnum) {
        // Hands back the sub-module that ev_subchg last stored, so the module returns in the state
        // it was left in. Events naming another module change nothing here.
        evd->actsub = mbh.actsub;
        DRAW_SM(&box);
        pmmpb->ftype = 1;
        evn_update(0);
    }
    return 0;
}

int32_t ev_subchg(EVD* evd)
{
    mbh.actsub = uint8_t(evd->t.spec2);
    DRAW_SM(&box);
    return 0;
}

int32_t ev_mbox(EVD* evd)
{
    if (evd->t.spec0 != 0)
        return 0;
    const uint8_t code = uint8_t(evd->t.spec2);
    switch (code) {
    case kLinear:
    case kCircular: return blend_button(code);
    case kInfo:
        pmo_sel(&box, kInfo, 1);
        blend_about();
        pmo_desel(&box, kInfo, 1);
        return 0;
    default: return 0;
    }
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    // Checked before anything is started, so this return needs no clean-up.
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    blend_reset();
    blend_startpreview(reinterpret_cast<HINSTANCE>(_hModule));
    mst_mbhand(&mbh, BLEND_ID, 0, &boxdef);
    box = MB_HD{};
    // mbh keeps a pointer to box, which therefore has static lifetime, and the slot is filled
    // before mst_init receives the handle.
    mbh.pmbox[0] = &box;
    // The preview is already running here, so a failed registration has to end it before
    // returning.
    if (mst_init(xm, &mbh, IDB_BAR, IDB_BARSEL) < 0) {
        blend_endpreview();
        return -1;
    }
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*) { return mst_activate(&mbh); }

int32_t mod_exit(XM_EDIS*)
{
    // Undoes mod_init in reverse: the module is signed off first, then the preview ends.
    mst_exit(&mbh);
    blend_endpreview();
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD* evd)
{
    switch (evd->t.type) {
    case EV_CLIP: return evn_cldefault(evd);
    case EV_MODCHG: return ev_modchg(evd);
    case EV_SUBCHG: return ev_subchg(evd);
    case EV_MBOX: return ev_mbox(evd);
    // Tells the caller that the event was not handled, unlike the 0 the handlers give for events
    // they ignore.
    default: return EV_NOTCONSUMED;
    }
}

int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
