#pragma once
// Layout modules with a place in the module bar as the kernel loads and calls them: a document open
// in its window, the staged modules loaded beside the kernel's clipboard module, every kind of frame
// shown, box clicks, tab changes and module changes sent as the box window and the bar send them,
// the box window opened on demand, and the alerts recorded and answered.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "runtime/tests/modnum.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/kcontrols.h"
#include "vxk/mbox.h"
#include "vxk/modules.h"
#include "vxk/params.h"
#include "vxwin/testing.h"
// After the kernel headers it relies on.
#include "moduledesk.h"

namespace layouttest {

class BarModules : public deskdoc::DocWindowTest {
protected:
    // files: the staged modules to load, by file name.
    explicit BarModules(std::vector<std::string> files) : files_(std::move(files)) {}

    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        ASSERT_EQ(mod_c_init(), 0);  // the kernel's clipboard module, number 0
        for (const std::string& m : files_)
            ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/" + m).c_str(), 0, 0, 1, 0), 1) << m;
        vxk_seam::set_alert_hook(record);
        shown.clear();
        answers.clear();
        mm = set_mmpb();
        kept_ = *mm;
        mm->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        mm->visible |= 0x20FF;  // every kind of frame shown
        doc = open_doc();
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

    // Module `id` made active, coming from the clipboard module.
    static void activate_module(uint32_t id)
    {
        for (int num : {int(MN_CLIP), vxt::module_number(id)}) {
            EVD e{};
            e.t = EVT{EV_MODCHG, 0, uint32_t(num), 0, uint32_t(num)};
            evn_disp(-1, &e);
        }
    }
    // A click on an item of box sub of module id as the box window reports it: the item's kind
    // and what its hit test gives (for icons the item number), with a slider position.
    static void box_click(uint32_t id, int sub, int item, int kind = MIT_ICON, int32_t slpos = 0)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, uint32_t(sub), uint32_t(vxt::module_number(id)), uint32_t(kind), uint32_t(item)};
        e.slpos = slpos;
        evn_disp(-1, &e);
    }
    // The tab of box sub of module id pressed.
    static void box_tab(uint32_t id, int sub)
    {
        EVD e{};
        e.t = EVT{EV_SUBCHG, 0, uint32_t(vxt::module_number(id)), 0, uint32_t(sub)};
        evn_disp(-1, &e);
    }
    // The update notice other parts of the program send after changing MMPB.
    static void update_notice(uint32_t id)
    {
        EVD e{};
        e.t = EVT{EV_INTERN, 0, uint32_t(vxt::module_number(id)), 9, 0};
        evn_disp(-1, &e);
    }
    // The box window of module id, opened as start-up opens it (beside the MDI client, as the
    // program's box windows are).
    HWND module_box(uint32_t id)
    {
        if (!box_open_) {
            MoveWindow(desk::client, 0, 0, 690, 800, TRUE);
            OMP* omp = evn_omp();
            for (OMPE& e : omp->mb)
                e = OMPE{};
            omp->mb[0] = OMPE{id, 0, 700, 10, 0, nullptr};
            EXPECT_EQ(ie_mnb(1), 0);
            box_open_ = true;
            activate_module(id);
            vxwin_run_until_idle();
        }
        return evn_omp()->mb[0].hwnd;
    }
    // The screen as <name>.png in the folder the environment variable `var` names, for looking
    // at (none: no pictures).
    static void shoot_into(const char* var, const char* name)
    {
        if (const char* dir = std::getenv(var)) {
            vxwin_run_until_idle();
            EXPECT_TRUE(vxwin_screenshot(nullptr, (std::string(dir) + "/" + name + ".png").c_str()));
        }
    }

    static inline std::vector<std::string> shown;
    static inline std::deque<int16_t> answers;
    MMPB* mm = nullptr;
    int32_t doc = 0;

private:
    std::vector<std::string> files_;
    ScreenScratch screen_;
    MMPB kept_{};
    bool box_open_ = false;
};

}  // namespace layouttest
