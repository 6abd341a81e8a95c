// The entry of the drivers that only import: each names itself in td_import_only; the reader runs
// with the busy mouse form and a status-bar meter.

#include "importonly.h"

#include "mstart.h"
#include "vxk/events.h"

namespace {

constexpr uint16_t kName = 0;

int32_t import(FRD* frd, char* fspec)
{
    const ImportOnly& d = td_import_only;
    return td_import(frd, fspec, d.head, [&](const FileBytes& in, TextSink& out) {
        Progress progress(d.status, d.status_width);
        return d.read(in, out, &progress);
    });
}

int32_t no_export(FRD*, char*) { return TD_CANCEL; }

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    // The provisional id stands until the version gate has passed.
    xm->mod_id = td_import_only.id;
    xm->mod_xid = 0;
    return td_init(xm, 0);
}

int32_t mod_exec(int16_t sub, XM_EDIS*)
{
    const ImportOnly& d = td_import_only;
    const TextDriver driver{d.title, 0, d.exts, d.next, false, true, nullptr, import, no_export};
    return sub == 0 ? td_exec(driver, sub) : TD_CANCEL;
}

int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(kName, 80, buf); }
