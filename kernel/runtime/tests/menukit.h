#pragma once
// Shared by the tests of the menu commands and their dialogs: the program defaults, the event
// system, a frame window with its MDI client registered with the kernel, the window manager and
// the open-document list; documents of some pages entered with a window; a dialog hook that runs a
// test's steps as each dialog opens.

#include "desk.h"

#include <functional>

#include "../../store/tests/defaults.h"
#include "vxk/pages.h"

namespace menukit {

// Each dialog that opens runs on_open.
struct Hook {
    int opened = 0;
    std::function<void(HWND)> on_open;
    static void run(void* ctx, const VxDialogInfo* info)
    {
        auto* h = static_cast<Hook*>(ctx);
        ++h->opened;
        if (h->on_open)
            h->on_open(info->hwnd);
    }
};

class DeskTest : public vxt::DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ASSERT_EQ(evn_init(), 0);
        frame = desk::open_frame();
        ASSERT_NE(wim_init(), nullptr);
        ASSERT_EQ(pgm_init(), 0);
        vxwin_set_dialog_hook(Hook::run, &hook);
        set_mmpb()->formpos = 0;
    }
    void TearDown() override
    {
        wim_exit();
        desk::close_frame();
        DefaultsTest::TearDown();
    }

    // A document of n layout pages, entered with a window and made current.
    static int32_t open_document(uint32_t n = 1)
    {
        int32_t doc = 0;
        EXPECT_EQ(dom_crdoc(&doc, nullptr), 0);
        HWND wh = nullptr;
        EXPECT_EQ(pgm_alloc(int32_t(vx_fourcc("_DEM")), 0, doc, 0, &wh, nullptr), 0);
        EXPECT_EQ(wim_open(wh, 0, 0, 400, 300), 0);
        EXPECT_EQ(pgm_schdoc(doc), 0);
        int32_t lpg = 0;
        EXPECT_EQ(emm_get(doc, offsetof(DOC, lpglst), 4, &lpg), 0);
        for (uint32_t i = 1; i < n; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
            vxt::link(p, lpg);
        }
        vxwin_run_until_idle();
        return doc;
    }

    HWND frame = nullptr;
    Hook hook;
};

}  // namespace menukit
