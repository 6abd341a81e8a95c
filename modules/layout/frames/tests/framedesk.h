#pragma once
// The frame module as the kernel loads and calls it: a document open in its window, the module
// loaded from the staged module folder beside the kernel's clipboard module and made the active
// module with its box window open, box clicks and tab changes sent as the box window sends them,
// and the alerts recorded and answered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../../page/tests/bardesk.h"
#include "vxk/clipboard.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frames.h"
#include "vxk/kcontrols.h"
#include "vxk/mbox.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxk/records.h"
#include "vxwin/testing.h"

namespace frtest {

constexpr uint32_t kFrames = vx_fourcc("FRAM");

class FrameModule : public layouttest::BarModules {
protected:
    FrameModule() : BarModules({"frames.vxm"}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        activate();
    }

    static int module_number() { return vxt::module_number(kFrames); }
    // The module made active, coming from the clipboard module.
    static void activate() { activate_module(kFrames); }
    // A click on an item of box sub as the box window reports it: the item's kind and what its
    // hit test gives (for icons the item number).
    static void click(int sub, int item, int kind = MIT_ICON) { box_click(kFrames, sub, item, kind); }
    // The tab of box sub pressed; the box shown afterwards.
    static int tab(int sub)
    {
        box_tab(kFrames, sub);
        return shown_box();
    }
    static int shown_box() { return evn_omp()->mb[0].sub; }
    static void notice() { update_notice(kFrames); }

    // The box window, opened as start-up opens it.
    HWND box_window() { return module_box(kFrames); }
    // Whether an item at (x, y) of the shown box looks pressed (its light face).
    bool looks_pressed(int x, int y)
    {
        HWND h = box_window();
        vxwin_run_until_idle();
        HDC dc = GetDC(h);
        const COLORREF c = GetPixel(dc, x + 3, y + 3 + GetSystemMetrics(SM_CYCAPTION));
        ReleaseDC(h, dc);
        return c == RGB(224, 224, 224);
    }

    // The screen as <name>.png in the folder VX_FRAMES_SHOTS names, for looking at.
    static void shoot(const char* name) { shoot_into("VX_FRAMES_SHOTS", name); }
    // A frame on the current page: data kind `data` (0 none), stype the frame's own subtype.
    int32_t frame(int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t data, bool sel = false, uint8_t stype = 1)
    {
        const int32_t f = vxt::make_frame(page_sub(), x, y, w, h, data, stype);
        if (sel)
            select(f);
        return f;
    }
    // A text frame of the document's style on the current page.
    int32_t text_frame(int32_t x, int32_t y, uint32_t w, uint32_t h, bool sel = false)
    {
        const int16_t kind = mm->ftype;
        mm->ftype = 0;
        int32_t f = 0;
        EXPECT_EQ(dom_crframe(&f, x, y, int32_t(w), int32_t(h), nullptr), 0);
        mm->ftype = kind;
        vxt::link(f, page_sub());
        if (sel)
            select(f);
        return f;
    }
    static std::vector<int32_t> frames_of(int32_t list) { return vxt::inline_list(list); }
    static bool selected(int32_t f) { return (vxt::frame(f).hd.gstat & FRH_SELECTED) != 0; }
    // An icon of the clipboard module's box.
    static void clip_icon(uint8_t cmd)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, 0, MN_CLIP, uint32_t(MIT_ICON), cmd};
        evn_disp(-1, &e);
    }

};

}  // namespace frtest
