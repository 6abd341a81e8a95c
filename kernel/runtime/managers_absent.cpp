// The managers and window services that the dispatcher and the loader reach, as the kernel has
// them before they are built: no document window and no open document, every manager leaves an
// event unconsumed, nothing is recorded or redrawn. Each manager replaces its part of this file.

#include "runtime/managers.h"

// Window manager and open documents: there is no document window.
HWND wim_top() { return nullptr; }
int32_t wim_own(HWND, int32_t* pid, int32_t* pxid)
{
    if (pid)
        *pid = 0;
    if (pxid)
        *pxid = 0;
    return -21;
}
HWND wim_handle(int32_t) { return reinterpret_cast<HWND>(intptr_t(-1)); }
int32_t wim_getidx(HWND) { return 0; }
HWND wim_gethnd(int32_t) { return nullptr; }
int32_t wim_message(EVD*) { return 2; }
int32_t wim_autoscroll(HWND, int16_t, int16_t, int16_t, int16_t, EVD*) { return 0; }
int32_t pgm_nvisdoc(uint32_t* pn)
{
    *pn = 0;
    return 0;
}

// Document manager: no document to change or save.
int32_t dem_message(EVD*) { return 2; }
int32_t dem_chgdoc(int16_t) { return 0; }
int32_t dem_svall() { return 1; }

// Pull-down menu manager and the built-in clipboard module.
int32_t pdm_message(EVD*) { return 2; }
int32_t mod_c_evh(EVD*) { return 2; }

// Key bindings: nothing is recorded, no bindings are cached.
int16_t evn_recorder() { return 0; }
void update_macro() {}

// Module-box windows: none is open.
void mbw_delmod(int32_t) {}

ORD* ord_std() { return nullptr; }
