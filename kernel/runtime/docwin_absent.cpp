// Document windows before the window manager and the open-document table exist: no document has
// a window, and no window is known. The window manager and the page manager replace this file.

#include "runtime/docwin.h"

namespace {
constexpr int32_t kNotOpen = -21;
constexpr int32_t kNoWindow = -49;
}  // namespace

int32_t pgm_wi(int32_t, HWND* pwh, uint32_t*)
{
    if (pwh)
        *pwh = nullptr;
    return kNotOpen;
}

int32_t pgm_hi(HWND, int32_t* phdoc, uint32_t*)
{
    if (phdoc)
        *phdoc = 0;
    return kNotOpen;
}

int32_t pgm_ord(int32_t, ORD*, WID*) { return kNotOpen; }
int32_t wim_func(HWND, WFUNC, CLR*, void*) { return kNoWindow; }
int32_t wim_redraw(HWND, CLR*) { return kNoWindow; }
int32_t dem_redraw(HWND, CLR*) { return kNoWindow; }
