// The separation ('xCOL') and print-job ('xJOB') stand-ins of the print job tests, one file loaded
// under two names: "xcol..." separates a colour into its red, green and blue values on planes 0-2
// and their mean on the others; "xjob..." keeps the progress reports it is sent.

#include <cctype>
#include <cstring>
#include <string>

#include "mstart.h"
#include "testprn.h"
#include "vxk/colour.h"
#include "vxk/output.h"
#include "vxk/types.h"
#include "vxwin/path.h"

namespace {

bool job = false;
TJOBLOG log_{};

uint8_t value_on(const COLDEF& c, int32_t plane)
{
    switch (plane) {
    case 0: return c.rgb.r;
    case 1: return c.rgb.g;
    case 2: return c.rgb.b;
    default: return uint8_t((c.rgb.r + c.rgb.g + c.rgb.b) / 3);
    }
}

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    std::string who(vxwin::path_filename(xm->pfspec ? xm->pfspec : ""));
    for (char& c : who)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    job = who.rfind("xjob", 0) == 0;
    return mst_initids(xm, vx_fourcc(job ? "TJOB" : "TCOL"), vx_fourcc(job ? "xJOB" : "xCOL"));
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return XMD_ENOXFUNC; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::strcpy(buf, job ? "Test Print Job" : "Test Separation");
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (fnc == TJOB_LOG) {
        *static_cast<TJOBLOG*>(par) = log_;
        log_ = TJOBLOG{};
        return 0;
    }
    if (job) {
        if (fnc != 3)
            return XMD_ENOXFUNC;
        if (log_.n < 256)
            std::memcpy(&log_.reports[log_.n++], par, sizeof(TJOBREPORT));
        return 0;
    }
    switch (fnc) {
    case 0: {
        auto* b = static_cast<MXFP_CS_SEP*>(par);
        b->hdxmd = b->hfxmd = 0;
        return 0;
    }
    case 1: {
        auto* b = static_cast<MXFP_CS_SEP*>(par);
        const int32_t plane = b->pord ? b->pord->docplane : -1;
        b->intens = b->src ? value_on(b->src[0], plane) : 255;
        return 0;
    }
    default: return 0;
    }
}
