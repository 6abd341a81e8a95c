#pragma once
// Colour modules as the kernel loads and calls them: a document desk, the kernel's controls, the
// system paths pointing at a folder of the test's own, and the module table set up afresh.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vxtest/support.h"
#include "runtime/modload.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/curve.h"
#include "vxk/kcontrols.h"
#include "vxk/modules.h"
#include "vxk/records.h"

class LoadedModules : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ASSERT_TRUE(deskdoc::kernel_controls());
        SPB* spb = set_spb();
        saved_ = *spb;
        folder_ = vxtest::scratch_root() / ("vxcolour" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        for (int p : {9, 15, 17, 18})
            std::snprintf(spb->paths[p], sizeof spb->paths[p], "%s", folder_.c_str());
        ASSERT_EQ(xmd_init(), 0);
    }
    void TearDown() override
    {
        xmd_exit();
        *set_spb() = saved_;
        std::filesystem::remove_all(folder_);
        DocWindowTest::TearDown();
    }
    // A module file of dir (its own folder by default) loaded; its handle by extended id.
    static int32_t load(const char* file, const char (&xid)[5], const std::string& dir = VX_MODULE_DIR)
    {
        EXPECT_EQ(load_mod((dir + "/" + file).c_str(), 0, 0, 1, 0), 1) << file;
        return evn_mfind(vx_fourcc(xid), nullptr);
    }
    // The module-data list of a page, made when it has none.
    static int32_t page_list(int32_t page)
    {
        int32_t list = 0;
        EXPECT_EQ(emm_get(page, offsetof(PGH, pxmdlst), 4, &list), 0);
        if (!list) {
            vxt::link(vxt::make(RK_GSL, RK_XMD), page);
            EXPECT_EQ(emm_get(page, offsetof(PGH, pxmdlst), 4, &list), 0);
        }
        return list;
    }
    // The caption of a dialog as it opens.
    static std::string caption(HWND dlg)
    {
        char s[100] = "";
        GetWindowTextA(dlg, s, sizeof s);
        return s;
    }

    // Executes module mod: each dialog that opens gets the next step of the script (all of which
    // must be used), the others a press of the button `other` names for their caption. Answers
    // what the module answered; the captions are in `opened`.
    int32_t run_dialogs(int32_t mod, const std::vector<std::function<void(HWND)>>& script,
                        const std::function<int(const std::string&)>& other)
    {
        size_t next = 0;
        opened.clear();
        on_dialog = [&](HWND dlg) {
            opened.push_back(caption(dlg));
            if (next < script.size())
                script[next++](dlg);
            else
                vxwin_dialog_press(dlg, other(opened.back()));
        };
        const int32_t r = xmd_mexec(mod, 0);
        EXPECT_EQ(next, script.size());
        return r;
    }

    SPB saved_{};
    std::filesystem::path folder_;
    std::vector<std::string> opened;
};
