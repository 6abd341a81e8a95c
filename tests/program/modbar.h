#pragma once
// The module bar and the box window on top as a user meets them: which module a slot shows, clicks
// on a module's slot and into the box, and pictures for looking at.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

#include "program.h"
#include "../../kernel/runtime/tests/modnum.h"
#include "vxk/events.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/modules.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace program {

// A picture of the screen for looking at, when VX_PROGRAM_SHOTS (or VX_SHOTS) names a folder.
inline void shot(const std::string& name)
{
    const char* dir = std::getenv("VX_PROGRAM_SHOTS");
    if (!dir)
        dir = std::getenv("VX_SHOTS");
    if (dir)
        vxwin_screenshot(nullptr, (std::string(dir) + "/" + name + ".png").c_str());
}

// The ids of the modules the tests click in.
constexpr uint32_t kFrames = vx_fourcc("FRAM");
constexpr uint32_t kRaster = vx_fourcc("RFRM");
constexpr uint32_t kLine = vx_fourcc("LFRM");
constexpr uint32_t kPage = vx_fourcc("LAYO");
constexpr uint32_t kToolbox = vx_fourcc("UTIL");

// The number of the loaded module with this id, -1 when none is.
inline int modnum(uint32_t id) { return vxt::module_number(id); }

// The box window on top and the module it shows.
inline HWND top_box(uint32_t* pid = nullptr)
{
    const OMPE& e = evn_omp()->mb[0];
    if (pid)
        *pid = e.id;
    return e.hwnd;
}

// The module-bar slot showing module id, -1 when it has none.
inline int slot_of(uint32_t id)
{
    const int num = modnum(id);
    const int16_t* slots = evn_utmod();
    for (int k = 0; num >= 0 && k < VIS_MAX; ++k)
        if (slots[k] == num)
            return k;
    return -1;
}

// The left edge of slot k in the bar's client area.
inline int slot_x(int k) { return GetSystemMetrics(SM_CXSIZE) / 2 + 26 * k + 1; }

// The module bar scrolled with its buttons until a slot shows module id, as a user reaches a
// module beyond the bar's width: left first, then right.
inline void reveal(Program& p, uint32_t id)
{
    HWND bar = GetDlgItem(p.frame(), APP_MODULEBAR);
    for (int button : {1, 2}) {
        HWND b = GetDlgItem(bar, button);
        for (int i = 0; i < VIS_MAX && b && modnum(id) >= 0 && slot_of(id) < 0; ++i) {
            const std::vector<int16_t> before(evn_utmod(), evn_utmod() + VIS_MAX);
            RECT r{};
            GetWindowRect(b, &r);
            vxwin_input_click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, VK_LBUTTON);
            p.pump();
            if (std::equal(before.begin(), before.end(), evn_utmod()))
                break;  // at that end of the bar
        }
    }
}

// A click on the middle of the slot showing module id.
inline void click_slot(Program& p, uint32_t id)
{
    reveal(p, id);
    const int k = slot_of(id);
    ASSERT_GE(k, 0) << "the module has a slot";
    vxwin_input_click(vxwin_client_point(GetDlgItem(p.frame(), APP_MODULEBAR), slot_x(k) + 12, 10), VK_LBUTTON);
    p.pump();
}

// A click on a point of the box window on top, in box coordinates below its caption.
inline void click_box(Program& p, int x, int y)
{
    vxwin_input_click(vxwin_client_point(top_box(), x, y + GetSystemMetrics(SM_CYCAPTION)), VK_LBUTTON);
    p.pump();
}

}  // namespace program
