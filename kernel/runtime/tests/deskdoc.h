#pragma once
// Shared by the tests of the document services and driver dialogs: the program defaults, a frame
// window with its MDI client, and a new document open in a document window as the current one,
// with the alerts and dialogs that open recorded and answered by the test.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../store/tests/defaults.h"
#include "../seam.h"
#include "desk.h"
#include "vxk/alert.h"
#include "vxk/curve.h"
#include "vxk/kcontrols.h"
#include "vxk/mbox.h"
#include "vxk/docfile.h"
#include "vxk/frames.h"
#include "vxk/pages.h"
#include "vxk/window.h"
#include "vxwin/path.h"

namespace deskdoc {

// The kernel's own controls that dialogs and module boxes use, registered once as start-up does.
inline bool kernel_controls()
{
    static const bool registered = [] {
        const HINSTANCE kernel = GetModuleHandleA("VXKERNEL.DLL");
        register_curved(kernel);
        RegisterButton(kernel);
        RegisterVXText(kernel);
        return registerMenuBox(kernel) != FALSE;
    }();
    return registered;
}

class DocWindowTest : public vxt::DefaultsTest {
protected:
    void SetUp() override
    {
        DefaultsTest::SetUp();
        ASSERT_EQ(evn_init(), 0);
        desk::open_frame();
        ASSERT_NE(wim_init(), nullptr);
        ASSERT_EQ(pgm_init(), 0);
        alerts.clear();
        answer = 1;
        on_dialog = nullptr;
        vxk_seam::set_alert_hook(record_alert);
        vxwin_set_dialog_hook(dialog_hook, this);
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        wim_exit();
        desk::close_frame();
        DefaultsTest::TearDown();
    }

    // A new document with file name `name`, open in a window and current.
    int32_t open_doc(const char* name = "report.vdk")
    {
        int32_t h = 0;
        EXPECT_EQ(dom_crdoc(&h, nullptr), 0);
        EXPECT_GE(emm_resz(h, uint32_t(sizeof(DOC) + std::strlen(name) + 1), nullptr), 0);
        EXPECT_EQ(emm_put(h, sizeof(DOC), uint32_t(std::strlen(name) + 1), name), 0);
        show(h);
        return h;
    }

    // The document file `file` loaded, open in a window and current; 0 when it cannot be loaded.
    int32_t load_doc(const std::filesystem::path& file)
    {
        std::string path = vxwin::path_from_native(file.string());
        path.resize(260);
        int32_t h = 0;
        if (dem_load(path.data(), FT_DOCUMENT, 0, &h, nullptr) < 0 || !h)
            return 0;
        show(h);
        return h;
    }

    static void show(int32_t h)
    {
        HWND wh = nullptr;
        uint32_t idx = 0;
        EXPECT_EQ(pgm_alloc(int32_t(vx_fourcc("_DEM")), 0, h, 0, &wh, &idx), 0);
        EXPECT_EQ(wim_open(wh, 0, 0, 600, 500), 0);
        EXPECT_EQ(pgm_schdoc(h), 0);
        vxwin_run_until_idle();
    }

    // The current page's sub-page, where frames go.
    static int32_t page_sub()
    {
        int32_t sub = 0;
        EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
        return sub;
    }

    static void select(int32_t hfrh)
    {
        vxt::edit<FRH>(hfrh, [](FRH& f) { f.hd.gstat |= FRH_SELECTED; });
    }

    static int16_t record_alert(const vxk_seam::AlertView& v)
    {
        alerts.push_back(v.n);
        return answer;
    }
    static void dialog_hook(void* ctx, const VxDialogInfo* info)
    {
        auto* t = static_cast<DocWindowTest*>(ctx);
        if (t->on_dialog)
            t->on_dialog(info->hwnd);
        else
            vxwin_dialog_press(info->hwnd, IDCANCEL);  // never left waiting
    }

    static std::string text_of(HWND dlg, int id)
    {
        char s[300] = "";
        GetDlgItemTextA(dlg, id, s, sizeof s);
        return s;
    }
    static bool shown(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE; }

    static inline std::vector<int> alerts;  // the alerts shown, by number (-1 a caller's)
    static inline int16_t answer = 1;       // the button every alert answers
    std::function<void(HWND)> on_dialog;    // runs in each dialog as it opens; else Cancel
};

}  // namespace deskdoc
