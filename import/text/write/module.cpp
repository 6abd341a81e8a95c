// The Write driver: its entry and the paths around the reader and the writer.

#include "mstart.h"
#include "writefile.h"
#include "writeres.h"

namespace {

constexpr uint32_t kProvisionalId = 0x13076803;
constexpr int16_t kProgressWidth = 140;

const char* const kExtensions[] = {"WRI"};

int32_t import(FRD* frd, char* fspec)
{
    // wri_head is passed apart from the conversion, so its alerts come up outside the lambda; the
    // Progress object is local to the lambda and lives only while wri_import runs.
    return td_import(frd, fspec, wri_head, [](const FileBytes& in, TextSink& out) {
        Progress progress(IDS_IMPORTING, kProgressWidth);
        return wri_import(in, out, &progress);
    });
}

// export is a reserved word in C++, so this function cannot bear the plain name that import has.
int32_t eksport(FRD* frd, char* fspec)
{
    return td_export_styled(frd, fspec, IDS_EXPORTING, kProgressWidth, wri_write, WRI_ACREATE);
}

const TextDriver kDriver{IDS_TIMPORT, IDS_TEXPORT, kExtensions, 1, false, false, nullptr, import, eksport};

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    xm->mod_id = kProvisionalId;
    xm->mod_xid = 0;
    return td_init(xm, 0);
}
// sub picks the direction in kDriver: 0 runs the import and 1 the export.
int32_t mod_exec(int16_t sub, XM_EDIS*) { return td_exec(kDriver, sub); }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }
int32_t mod_xfunc(int16_t, XM_EDIS*, void*) { return 0; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }
int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 80, buf); }
