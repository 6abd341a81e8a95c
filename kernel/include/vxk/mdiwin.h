#pragma once
// Window calls over the application window's MDI client.

#include <cstdint>

#include "vxwin/types.h"

// Registers the application frame window; 0 when the handle is neither null nor a window, else
// 1. Null clears the registration.
int16_t wind_setapp(HWND wh);
// The registered application window: parent of module boxes, owner of dialogs, and the window
// whose children (module bar 100, toolbar 101, status bar 104, module execution window 106) the
// kernel addresses by id. Null while none is registered.
HWND wind_getapp();

// Children of the application window that the kernel addresses by id.
constexpr int APP_MODULEBAR = 100;
constexpr int APP_TOOLBAR = 101;
// The toolbar's width beyond half a caption button: its coordinate fields end at 365, inside its
// border.
constexpr int APP_TOOLBAR_WIDTH = 367;
constexpr int APP_STATUSBAR = 104;
constexpr int APP_MODEXEC = 106;
