// The halftone module's entry and its 'xFGE' services: which screen settings apply to a page or a
// frame, and the threshold tile of a plate.

#include <cstddef>
#include <cstring>

#include "../common/colourlib.h"
#include "halftone.h"
#include "htres.h"
#include "mstart.h"
#include "vxk/alert.h"
#include "vxk/debug.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/records.h"
#include "vxwin/resources.h"

namespace {

// Gives 0 for a null handle or a failed read, so callers cannot tell those from a stored 0. The
// field must be four bytes wide.
int32_t field_of(int32_t h, uint32_t offset)
{
    int32_t v = 0;
    return h && emm_get(h, offset, sizeof v, &v) >= 0 ? v : 0;
}

// The document's file list doubles as the tile cache; it takes 68-byte keys while it holds no
// slots of another size.
int32_t tile_cache(int32_t hdoc)
{
    const int32_t list = field_of(hdoc, offsetof(DOC, fillst));
    OCL o{};
    if (!list || emm_get(list, 0, sizeof o, &o) < 0)
        return 0;
    // The key size may change only while the list is empty, because stored entries were laid out
    // for the old one.
    if (o.size != FGE_KEYSIZE && o.nentry == 0) {
        const uint32_t size = FGE_KEYSIZE;
        if (emm_put(list, offsetof(OCL, size), sizeof size, &size) < 0)
            return 0;
    }
    return list;
}

constexpr uint32_t kLpiBit = 0x2;

// The alerts' button texts.
char confirm_text[80];
char abort_text[80];

void mod_reloc()
{
    LoadStringA(_hModule, IDS_CONFIRM, confirm_text, sizeof confirm_text);
    LoadStringA(_hModule, IDS_ABORT, abort_text, sizeof abort_text);
}

// The handle found goes back through pb->hfxmd when a frame is given, else through pb->hdxmd.
int32_t find_info(MXFP_FGEN* pb)
{
    // A frame lookup leaves fillst as an earlier call set it.
    if (!pb->hfrh)
        fillst = tile_cache(pb->hdoc);
    int32_t r = xl_settings(pb->hdoc, pb->hmpgh, pb->hfrh, &pb->hdxmd, &pb->hfxmd, FGE_CONFIG, nullptr);
    if (r >= 0) {
        const int32_t found = pb->hfrh ? pb->hfxmd : pb->hdxmd;
        // Converting here means the caller gets the configuration in the current layout, or a
        // negative status.
        if (found)
            r = platform_adjust(found);
    }
    // Finding no settings is a normal answer, not an error.
    return r == XL_NOTHING ? 0 : r;
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    xl_init(FGE_ID, FGE_XID, FGE_VERSION, xm->pfnc);
    xm->mod_id = uint32_t(FGE_ID);
    xm->mod_xid = uint32_t(FGE_XID);
    if (mst_version(xm) < 0)
        return XMD_EVERSION;
    pfnc = xm->pfnc;
    pmmpb = set_mmpb();
    vripath[0] = 0;
    if (xm->ppath) {
        char dir[260] = {};
        // The copy stops one byte short of the zeroed buffer, so dir stays terminated even when
        // ppath is longer.
        std::strncpy(dir, xm->ppath, sizeof dir - 1);
        // An empty vripath makes createDefault skip the file and build the defaults itself.
        if (fim_fsmake(vripath, dir, "VELMORA.VRI", sizeof vripath) < 0)
            vripath[0] = 0;
    }
    const int32_t r = createDefault(&defconfig);
    // Only negative statuses stop loading; createDefault's 1 passes with defconfig 0, which the
    // later steps and mod_exit test for.
    if (r < 0)
        return r;
    // A configuration that cannot be linked is deleted, and the module still loads.
    if (defconfig && xl_linkseg(pmmpb->dxmdlst, defconfig) < 0)
        xl_delseg(&defconfig);
    mod_reloc();
    dialogs_reset();
    mlpi = (pmmpb->rge_flg & kLpiBit) ? 1 : 0;
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    // The about box comes in addition to the main dialog, not in its place.
    if (pgo_abort() == 1)
        about_box();
    return MainUserDialog();
}

int32_t mod_exit(XM_EDIS*)
{
    if (defconfig) {
        if (const int32_t r = xl_unlkdel(pmmpb->dxmdlst, &defconfig); r < 0)
            fom_stat(r);
        // A failed unlink is reported but does not stop the exit, and the handle is dropped either
        // way.
        defconfig = 0;
    }
    xl_exit();
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD*) { return 0; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    auto* pb = static_cast<MXFP_FGEN*>(par);
    switch (fnc) {
    case 0: return pb ? find_info(pb) : 0;
    case 1: return pb ? plate_tile(pb) : 0;
    // An unknown number leaves a debug line and returns 0, as a null block does. The \x81 escape
    // is u-umlaut in the DOS code pages and ends before the l, which is no hex digit.
    default: db_outstr("Ung\x81ltige Funktionsnummer in RGE: %d", fnc); return 0;
    }
}
