// A stand-in for the style module in the text module's tests: extended id 'xSTY', whose restyle
// request with an empty range puts a style code for the text's first style at the start.

#include <cstring>

#include "mstart.h"
#include "vxk/memory.h"
#include "vxk/text.h"

int32_t mod_init(XM_EDIS* xm) { return mst_initids(xm, vx_fourcc("FSTY"), vx_fourcc("xSTY")); }
int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::strcpy(buf, "Fake Styles");
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    auto* rs = static_cast<MXFP_TS_RESTYLE*>(par);
    if (fnc != 1 || !rs || rs->start != rs->end)
        return -21;
    uint32_t off = 0;
    int32_t r = txt_info(rs->htxt, nullptr, &off);
    const uint8_t code[6] = {CC_STYLE, 0, 0, 0, 0, 0};
    if (r < 0 || (r = emm_ins(rs->htxt, off + uint32_t(rs->start), sizeof code, nullptr)) < 0 ||
        (r = emm_put(rs->htxt, off + uint32_t(rs->start), sizeof code, code)) < 0)
        return r;
    rs->mod = MXFP_LE_CHANGE{rs->start, 0, int32_t(sizeof code), 0x03};
    return 0;
}
