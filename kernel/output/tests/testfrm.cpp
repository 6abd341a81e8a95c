// A module that owns module frames, for the page output tests. Its id is the first four letters
// of its file name; a name beginning with X gives it an extended id as well, as other modules have.

#include <cctype>
#include <cstring>
#include <string>

#include "mstart.h"
#include "testfrm.h"
#include "vxk/container.h"
#include "vxk/geometry.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/types.h"
#include "vxwin/path.h"

namespace {

TFRMLOG log_{};
uint32_t limit = 0;

}  // namespace

int32_t mod_init(XM_EDIS* xm)
{
    std::string who(vxwin::path_filename(xm->pfspec ? xm->pfspec : ""));
    char id[5] = "____";
    for (size_t i = 0; i < 4 && i < who.size() && who[i] != '.'; ++i)
        id[i] = char(std::toupper(static_cast<unsigned char>(who[i])));
    return mst_initids(xm, vx_fourcc(id), id[0] == 'X' ? vx_fourcc("xFRM") : 0);
}

int32_t mod_exec(int16_t, XM_EDIS*) { return 0; }
int32_t mod_exit(XM_EDIS*) { return 0; }
int32_t mod_event(XM_EDIS*, EVD*) { return 2; }
int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return XMD_ENOXFUNC; }

int32_t mod_name(int16_t, XM_EDIS*, char* buf)
{
    std::strcpy(buf, "Test Module Frames");
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    switch (fnc) {
    case XFN_UN_REDRAW: {
        const auto* b = static_cast<const MXFP_UN_REDRAW*>(par);
        ++log_.calls;
        if (limit && b->popb->pord->height > limit) {
            ++log_.refused;
            return -4;
        }
        log_.height = b->popb->pord->height;
        log_.hfrh = b->hfrh;
        log_.huif = b->huif;
        log_.cx = b->cx;
        log_.cy = b->cy;
        return 0;
    }
    case 2: {
        // Its drawing covers its box.
        auto* q = static_cast<MXFP_UN_OSIZE*>(par);
        q->over = q->frame;
        q->restrict = 0;
        return 0;
    }
    case TFRM_LOG:
        *static_cast<TFRMLOG*>(par) = log_;
        return 0;
    case TFRM_LIMIT:
        limit = *static_cast<const uint32_t*>(par);
        log_ = TFRMLOG{};
        return 0;
    default:
        return 0;
    }
}
