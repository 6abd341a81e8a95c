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

#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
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
// After the kernel headers it relies on.
#include "moduledesk.h"

namespace tbtest {

constexpr uint32_t kLine = vx_fourcc("LFRM");
constexpr uint32_t kRaster = vx_fourcc("RFRM");
constexpr uint32_t kToolbox = vx_fourcc("UTIL");
constexpr int32_t kMm = 10000;  // base units

class ModuleDesk : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(mod_c_init(), 0);  // the kernel's clipboard module, number 0
        for (const char* m : {"line.vxm", "raster.vxm", "toolbox.vxm"})
            ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + m).c_str(), 0, 0, 1, 0), 1) << m;
        vxk_seam::set_alert_hook(record);
        shown.clear();
        answers.clear();
        mm = set_mmpb();
        kept_ = *mm;
        mm->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        mm->visible |= 0x20FF;  // every kind of frame shown
        doc = open_doc();
        // A new document's own frames (its master frame) are left out of what the tests look at.
        preset = frames_of(page_sub());
    }
    void TearDown() override
    {
        if (box_open_)
            ie_mnb(0);
        *mm = kept_;
        xmd_exit();
        screen_.stop();
        DocWindowTest::TearDown();
    }

    // Alerts as they were shown: kernel alerts as "#n", the modules' own by their text. Each is
    // answered with the next of `answers`, else its first button.
    static int16_t record(const vxk_seam::AlertView& v)
    {
        shown.push_back(v.n >= 0 ? "#" + std::to_string(v.n) : v.text);
        if (answers.empty())
            return 1;
        const int16_t a = answers.front();
        answers.pop_front();
        return a;
    }
    static std::vector<std::string> alerts_shown()
    {
        std::vector<std::string> s;
        s.swap(shown);
        return s;
    }

    static int module_number(uint32_t id)
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        int num = -1;
        for (int i = 0; mods && i < n; ++i)
            if (mods[i].pmod && mods[i].id == id)
                num = i;
        evn_release();
        return num;
    }
    // Module `id` made active, coming from the clipboard module.
    static void activate(uint32_t id)
    {
        for (int num : {int(MN_CLIP), module_number(id)}) {
            EVD e{};
            e.t = EVT{EV_MODCHG, 0, uint32_t(num), 0, uint32_t(num)};
            evn_disp(-1, &e);
        }
    }
    // A click on an item of box sub of module id as the box window reports it: the item's kind
    // and what its hit test gives (for icons the item number), with a slider position.
    static void click(uint32_t id, int sub, int item, int kind = MIT_ICON, int32_t slpos = 0)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, uint32_t(sub), uint32_t(module_number(id)), uint32_t(kind), uint32_t(item)};
        e.slpos = slpos;
        evn_disp(-1, &e);
    }
    static void tab(uint32_t id, int sub)
    {
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, uint32_t(module_number(id)), 0, uint32_t(sub)};
        evn_disp(-1, &e);
    }
    // The update notice other parts of the program send after changing MMPB.
    static void notice(uint32_t id)
    {
        EVD e{};
        e.t = EVT{EV_INTERN, 0, uint32_t(module_number(id)), 9, 0};
        evn_disp(-1, &e);
    }

    // The box window of module id, opened as start-up opens it.
    HWND box_window(uint32_t id)
    {
        if (!box_open_) {
            MoveWindow(desk::client, 0, 0, 690, 800, TRUE);
            OMP* omp = evn_omp();
            for (OMPE& e : omp->mb)
                e = OMPE{};
            omp->mb[0] = OMPE{id, 0, 700, 10, 0, nullptr};
            EXPECT_EQ(ie_mnb(1), 0);
            box_open_ = true;
            activate(id);
            vxwin_run_until_idle();
        }
        return evn_omp()->mb[0].hwnd;
    }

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

    // The screen as <name>.png in the folder VX_TOOLBOX_SHOTS names, for looking at (none: no
    // pictures).
    static void shoot(const char* name)
    {
        if (const char* dir = std::getenv("VX_TOOLBOX_SHOTS")) {
            vxwin_run_until_idle();
            EXPECT_TRUE(vxwin_screenshot(nullptr, (std::string(dir) + "/" + name + ".png").c_str()));
        }
    }

    static inline std::vector<std::string> shown;
    static inline std::deque<int16_t> answers;
    MMPB* mm = nullptr;
    int32_t doc = 0;
    std::vector<int32_t> preset;

private:
    ScreenScratch screen_;
    MMPB kept_{};
    bool box_open_ = false;
};

}  // namespace tbtest
