#pragma once
// The page module as the kernel loads it: a desk with a document window, the screen, the kernel's
// controls, the module bar's clipboard slot taken, the staged page.vxm loaded and its box open in a
// box window; documents with many master pages built in memory; alerts recorded with their texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "vxk/events.h"  // before the colour tests' desk, which needs it
#include "moduledesk.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/kcontrols.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"

namespace pagetest {

constexpr uint32_t kPage = vx_fourcc("LAYO");

struct Alert {
    int n;
    std::string caption, text;
};

class PageModule : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        screen_.start();
        ASSERT_EQ(xmd_init(), 0);
        clip_.take();
        ASSERT_EQ(load_mod((std::string(VX_MODULE_DIR) + "/page.vxm").c_str(), 0, 0, 1, 0), 1);
        ASSERT_EQ(evn_mfind(vx_fourcc("xPGE"), nullptr), int32_t(kPage));
        alerted.clear();
        answers.clear();
        vxk_seam::set_alert_hook(record);
    }
    void TearDown() override
    {
        ie_mnb(0);
        clip_.release();
        xmd_exit();
        screen_.stop();
        DocWindowTest::TearDown();
    }

    // Each alert as it shows; answered by the next of `answers`, else by its first button.
    static int16_t record(const vxk_seam::AlertView& v)
    {
        alerted.push_back({v.n, v.caption, v.text});
        alerts.push_back(v.n);
        if (answers.empty())
            return 1;
        const int16_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static std::vector<std::string> captions()
    {
        std::vector<std::string> c;
        for (const Alert& a : alerted)
            c.push_back(a.caption);
        return c;
    }

    // The dialogs that open from now on get the steps in turn (each records its caption in
    // `opened`), any further one a press of `other`.
    using Step = std::function<void(HWND)>;
    void answer(std::vector<Step> steps, int other = IDCANCEL)
    {
        script_ = std::move(steps);
        next_ = 0;
        opened.clear();
        on_dialog = [this, other](HWND d) {
            opened.push_back(caption(d));
            if (next_ < script_.size())
                script_[next_++](d);
            else
                vxwin_dialog_press(d, other);
        };
    }
    // Ends a script: every step must have been used.
    void answered()
    {
        on_dialog = nullptr;
        EXPECT_EQ(next_, script_.size()) << "steps left";
    }
    size_t steps_used() const { return next_; }

    static std::string caption(HWND d)
    {
        char s[100] = "";
        GetWindowTextA(d, s, sizeof s);
        return s;
    }

    static int modnum()
    {
        int16_t n = 0;
        const MODSTR* mods = evn_mods(&n);
        for (int i = 0; mods && i < n; ++i)
            if (mods[i].pmod && mods[i].id == kPage)
                return i;
        return -1;
    }

    // The module's box in a box window at (x, y) of the frame, showing box `sub` (0 or 2) as a click
    // on its tab shows it.
    HWND open_box(int sub, int x = 620, int y = 10)
    {
        OMP* omp = evn_omp();
        for (OMPE& e : omp->mb)
            e = OMPE{};
        omp->mb[0] = OMPE{kPage, 0, int16_t(x), int16_t(y), 0, nullptr};
        EXPECT_EQ(ie_mnb(1), 0);
        vxwin_run_until_idle();
        box_ = omp->mb[0].hwnd;
        EXPECT_NE(box_, nullptr);
        SetWindowPos(box_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        click_box(sub == 0 ? 10 : 40, 10);
        return box_;
    }
    // A click at a point of the box (box coordinates, below its caption), with keys held.
    void click_box(int x, int y, std::initializer_list<UINT> held = {})
    {
        vxwin_run_for(1000);  // apart from the click before: no double click
        for (UINT k : held)
            vxwin_input_key(k, TRUE);
        vxwin_input_click(vxwin_client_point(box_, x, y + GetSystemMetrics(SM_CYCAPTION)), VK_LBUTTON);
        // The keys are let go once the click is through: a key's state changes as it is posted.
        vxwin_run_until_idle();
        for (UINT k : held)
            vxwin_input_key(k, FALSE);
        vxwin_run_until_idle();
    }
    // A click on list row r (0 the first drawn) of the master-page group.
    void click_row(int r, std::initializer_list<UINT> held = {}) { click_box(60, 25 + 2 + 9 * r + 4, held); }

    // A box event as the kernel sends one for an element of box sub.
    void box_event(int sub, int kind, int item, int32_t slpos = 0)
    {
        EVD e{};
        e.t = EVT{EV_MBOX, uint32_t(sub), uint32_t(modnum()), uint32_t(kind), uint32_t(item)};
        e.slpos = slpos;
        evn_disp(-1, &e);
        vxwin_run_until_idle();
    }

    // The list's drawn scroll state and the drawn row shown highlighted (-1 none).
    static SLD drawn_list()
    {
        SLD s{};
        RECT bar{};
        EXPECT_TRUE(mbw_lastscroll(&s, &bar));
        return s;
    }
    int highlighted_row() const
    {
        HDC dc = GetDC(box_);
        int row = -1;
        const int cap = GetSystemMetrics(SM_CYCAPTION);
        for (int r = 0; r < 19; ++r)
            if (GetPixel(dc, 2 + 18 + 86, cap + 25 + 2 + 9 * r + 4) == RGB(0, 0, 0))
                row = row < 0 ? r : 99;
        ReleaseDC(box_, dc);
        return row;
    }

    // Master pages added to the current document until it has n, named "Master 1" ... from the
    // second on (a pair each in a facing document), made with the layouts of the first.
    static void add_masters(int n)
    {
        DOC d{};
        ASSERT_EQ(emm_get(pgm_gchdoc(), 0, sizeof d, &d), 0);
        const bool facing = d.hd.sstat & 0x80;
        int32_t first = 0;
        ASSERT_EQ(dsm_lstsub(d.mpglst, 0, &first), 0);
        PGH fp{};
        ASSERT_EQ(emm_get(first, 0, sizeof fp, &fp), 0);
        uint32_t have = 0;
        ASSERT_EQ(dsm_lstnum(d.mpglst, &have), 0);
        for (int k = int(have >> (facing ? 1 : 0)); k < n; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "Master %d", k + 1);
            int32_t sub = 0;
            for (int side : facing ? std::vector<int>{0, 1} : std::vector<int>{-1}) {
                int32_t m = 0;
                ASSERT_EQ(dom_crpgh(1, side, &m, &sub, fp.loc, fp.hmpg, name, nullptr), 0);
                ASSERT_GE(dsm_link(m, d.mpglst), 0);
            }
        }
    }
    // The current document's master page entry idx and layout page i.
    static int32_t master_at(int idx)
    {
        int32_t h = 0;
        EXPECT_EQ(pgm_ghpgh(1, 0, idx, &h, nullptr), 0);
        return h;
    }
    static int32_t page_at(int i)
    {
        int32_t p = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, i, &p, nullptr), 0);
        return p;
    }
    static uint32_t current_master()
    {
        uint32_t i = 0;
        EXPECT_EQ(pgm_gipgh(1, 0, 0, &i), 0);
        return i;
    }

    // A document of the facing-pages default, open and current.
    int32_t open_facing()
    {
        mm()->flags |= MMPB_DOUBLEPAGES;
        const int32_t h = open_doc("facing.vdk");
        mm()->flags &= ~MMPB_DOUBLEPAGES;
        return h;
    }

    std::vector<std::string> opened;
    std::vector<Step> script_;
    size_t next_ = 0;
    ScreenScratch screen_;
    ClipSlot clip_;
    HWND box_ = nullptr;
    static inline std::vector<Alert> alerted;
    static inline std::vector<int16_t> answers;
};

}  // namespace pagetest
