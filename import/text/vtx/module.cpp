// The VTX driver: its entry and the import around the reader. It only imports.

#include "mstart.h"
#include "vtxread.h"
#include "vtxres.h"

namespace {

constexpr int16_t kProgressWidth = 100;

const char* const kExtensions[] = {"VTX"};

int32_t import(FRD* frd, char* fspec)
{
    return td_import(
        frd, fspec, [](const FileBytes& in) { return vtx_head(in, filename); },
        [](const FileBytes& in, TextSink& out) {
            Progress progress(IDS_IMPORTING, kProgressWidth);
            return vtx_import(in, out, &progress);
        },
        PasteWay{true, true, false});
}

int32_t no_export(FRD*, char*) { return TD_CANCEL; }

const TextDriver kDriver{IDS_TIMPORT, 0, kExtensions, 1, false, false, nullptr, import, no_export};

}  // namespace

int32_t mod_init(XM_EDIS* xm) { return td_init(xm, 0); }
// There is no export: every sub-operation imports.
int32_t mod_exec(int16_t, XM_EDIS*) { return td_exec(kDriver, 0); }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 0; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
