#pragma once
// The toolbox and the line-frame and raster-area modules as the kernel loads and calls them: a
// document open in its window, the staged modules loaded beside the kernel's clipboard module, one
// of them made the active module (its box window open on demand), box clicks and tab changes sent
// as the box window sends them, and the alerts recorded and answered.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../page/tests/bardesk.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/kcontrols.h"
#include "vxk/mbox.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxwin/testing.h"

namespace tbtest {

constexpr uint32_t kLine = vx_fourcc("LFRM");
constexpr uint32_t kRaster = vx_fourcc("RFRM");
constexpr uint32_t kToolbox = vx_fourcc("UTIL");
constexpr int32_t kMm = 10000;  // base units

class ModuleDesk : public layouttest::BarModules {
protected:
    ModuleDesk() : BarModules({"line.vxm", "raster.vxm", "toolbox.vxm"}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        // A new document's own frames (its master frame) are left out of what the tests look at.
        preset = frames_of(page_sub());
    }

    static int module_number(uint32_t id) { return vxt::module_number(id); }
    // Module `id` made active, coming from the clipboard module.
    static void activate(uint32_t id) { activate_module(id); }
    // A click on an item of box sub of module id as the box window reports it: the item's kind
    // and what its hit test gives (for icons the item number), with a slider position.
    static void click(uint32_t id, int sub, int item, int kind = MIT_ICON, int32_t slpos = 0)
    {
        box_click(id, sub, item, kind, slpos);
    }
    static void tab(uint32_t id, int sub) { box_tab(id, sub); }
    static void notice(uint32_t id) { update_notice(id); }
    // The box window of module id, opened as start-up opens it.
    HWND box_window(uint32_t id) { return module_box(id); }

    // A frame on the current page: data kind `data` (0 none), stype the frame's own subtype.
    int32_t frame(int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t data, bool sel = false, uint8_t stype = 1)
    {
        const int32_t f = vxt::make_frame(page_sub(), x, y, w, h, data, stype);
        if (sel)
            select(f);
        return f;
    }
    static std::vector<int32_t> frames_of(int32_t list) { return vxt::inline_list(list); }
    // The page's frames the test made, bottom first.
    std::vector<int32_t> added() const
    {
        std::vector<int32_t> v;
        for (int32_t f : frames_of(page_sub()))
            if (std::find(preset.begin(), preset.end(), f) == preset.end())
                v.push_back(f);
        return v;
    }
    static bool selected(int32_t f) { return (vxt::frame(f).hd.gstat & FRH_SELECTED) != 0; }
    static void deselect_all()
    {
        for (int32_t f : frames_of(page_sub()))
            vxt::edit<FRH>(f, [](FRH& r) { r.hd.gstat &= uint8_t(~FRH_SELECTED); });
    }

    // The screen as <name>.png in the folder VX_TOOLBOX_SHOTS names, for looking at.
    static void shoot(const char* name) { shoot_into("VX_TOOLBOX_SHOTS", name); }

    std::vector<int32_t> preset;
};

}  // namespace tbtest
