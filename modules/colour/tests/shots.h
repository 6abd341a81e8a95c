#pragma once
// Pictures of the colour modules' dialogs as a user sees them, for looking at by eye.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "vxwin/testing.h"
#include "vxwin/window.h"

// The whole screen with the dialog drawn afresh, as <name>.png in the folder VX_COLOUR_SHOTS names
// (none: no pictures).
inline void shoot(HWND dlg, const char* name)
{
    const char* dir = std::getenv("VX_COLOUR_SHOTS");
    if (!dir)
        return;
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vxwin_run_until_idle();
    EXPECT_TRUE(vxwin_screenshot(nullptr, (std::string(dir) + "/" + name + ".png").c_str()));
}
