#pragma once
// What the dispatcher, the module table and the loader call in the kernel's managers and window
// services: the window manager and open documents, the document manager, the pull-down menu
// manager, the built-in clipboard module, the key bindings and the recorder, the module-box
// windows, the standard screen descriptor. Each moves to its family's public header when its
// manager is built.

#include <cstdint>

#include "vxwin/types.h"

struct EVD;
struct ORD;

// Window manager and open documents.
HWND wim_top();                                           // the active document window, 0: none
int32_t wim_own(HWND wh, int32_t* pid, int32_t* pxid);    // owner id and extended id
HWND wim_handle(int32_t id);                              // first window of that owner; (HWND)-1 none
int32_t wim_getidx(HWND wh);                              // slot index, 0 for no window
HWND wim_gethnd(int32_t idx);                             // window of a slot, 0 past the table
int32_t wim_message(EVD* evd);                            // default handling of window events
int32_t wim_autoscroll(HWND wh, int16_t mode, int16_t x, int16_t y, int16_t flag, EVD* evd);
int32_t pgm_nvisdoc(uint32_t* pn);                        // open documents with a window

// Document manager.
int32_t dem_message(EVD* evd);
int32_t dem_chgdoc(int16_t mode);  // 0 begin a change of documents, 1 end it, -1 reset
int32_t dem_svall();               // saves every document with a window; 1 when all were saved

// Pull-down menu manager.
int32_t pdm_message(EVD* evd);

// The built-in clipboard module's event handler (module 0).
int32_t mod_c_evh(EVD* evd);

// Key bindings: the recorder command, and the refresh of the cached binding handles.
int16_t evn_recorder();
void update_macro();

// Module-box windows: closes every box window of a module but the top one.
void mbw_delmod(int32_t id);

// The screen's standard raster descriptor; null while there is no screen to describe.
ORD* ord_std();
