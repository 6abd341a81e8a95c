// Window calls over the application window's MDI client: the application window itself.

#include "vxk/mdiwin.h"

#include "vxwin/window.h"

namespace {

HWND app_window = nullptr;

}  // namespace

int16_t wind_setapp(HWND wh)
{
    if (wh && !IsWindow(wh))
        return 0;
    app_window = wh;
    return 1;
}

HWND wind_getapp() { return app_window; }
