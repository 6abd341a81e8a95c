// The document converter: no place in the module bar; the kernel's document loading calls its
// extended functions while a document of another version or byte order loads.

#include "adjust.h"
#include "convres.h"
#include "load110.h"
#include "mstart.h"
#include "vxk/container.h"
#include "vxk/params.h"

int32_t mod_init(XM_EDIS* xm)
{
    const int32_t r = mst_initids(xm, vx_fourcc("DCNV"), vx_fourcc("xDCN"));
    if (r < 0)
        return r;
    // Names and texts of converted documents come in as code page 1252 already.
    pmmpb->rawconv = 0;
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    mst_alert(0);
    return 1;
}

int32_t mod_exit(XM_EDIS*) { return 0; }

int32_t mod_event(XM_EDIS*, EVD*) { return EV_NOTCONSUMED; }

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case XFN_DC_CONV: return par ? dcnv_load110(static_cast<MXFP_DC_CONV*>(par)) : DSM_EFORMAT;
    case XFN_DC_ADJUST: return par ? dcnv_adjust(static_cast<MXFP_DC_ADJUST*>(par)) : DSM_EFORMAT;
    default: return XMD_ENOXFUNC;
    }
}

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf) { return mst_name(IDS_NAME, 260, buf); }
