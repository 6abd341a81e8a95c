// The editor module: no place in the module bar; the text module starts it through its extended id
// (function 1), the Modules dialog through exec.
#include <cstring>

#include "mstart.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "zqeditor.h"

int32_t mod_init(XM_EDIS* xm)
{
    const int32_t r = mst_initids(xm, vx_fourcc("_ZQE"), vx_fourcc("xTED"));
    if (r < 0)
        return r;
    ZqInstance = reinterpret_cast<HINSTANCE>(xm->hmod);
    InitZqEditModule();
    return 0;
}

int32_t mod_exec(int16_t, XM_EDIS*)
{
    ExecuteZqEditor(0);
    return 0;
}

int32_t mod_exit(XM_EDIS*)
{
    ExitZqEditModule();
    return 0;
}

int32_t mod_xfunc(int16_t fnc, XM_EDIS*, void* par)
{
    if (pgm_gchdoc())
        pgo_rdmark(reinterpret_cast<HWND>(intptr_t(-1)));
    if (fnc == 1)
        ExecuteZqEditor(par ? *static_cast<const int32_t*>(par) : 0);
    return 0;
}

int32_t mod_event(XM_EDIS*, EVD*) { return 2; }

int32_t mod_xmd(int16_t, XM_EDIS*, XMDPB*) { return 0; }

int32_t mod_name(int16_t, XM_EDIS*, char* name)
{
    if (mst_name(952, 40, name) < 0)
        std::strcpy(name, "Text Editor (Not Resource String)");
    return 0;
}
