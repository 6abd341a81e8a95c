// Printing as a user meets it, the program started as scripts/run starts it: while a job of
// twenty pages runs, the progress form is painted (compared with a checked-in picture) and the
// document window is drawn where the print settings stood, as it looks once the job is done.

#include <filesystem>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "printui.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Program;

class Printing : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    }
};

// What the test sees of the job while it runs, from the messages the program takes meanwhile.
struct During {
    std::string form;  // the progress form's picture, once it shows page 10
    std::string window;
    std::filesystem::path dir;
    HWND doc = nullptr;
    RECT form_over{};  // where the form stood over the window
    int looks = 0;
};
During during;

LRESULT CALLBACK watch(int code, WPARAM wp, LPARAM lp)
{
    HWND form = FindWindowA(nullptr, "Printing Document");
    char page[16] = "";
    if (form)
        GetDlgItemTextA(form, 1, page, sizeof page);
    ++during.looks;
    if (form && during.form.empty() && std::atoi(page) >= 10) {
        during.form = (during.dir / "form.png").string();
        during.window = (during.dir / "window.png").string();
        vxwin_screenshot(form, during.form.c_str());
        vxwin_screenshot(during.doc, during.window.c_str());
        RECT f{}, d{};
        GetWindowRect(form, &f);
        GetWindowRect(during.doc, &d);
        OffsetRect(&f, -d.left, -d.top);
        during.form_over = f;
        program::shot("printing-page10");
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

// The pixels of a PNG.
std::vector<uint32_t> picture(const std::string& path, int* w, int* h)
{
    std::vector<uint32_t> px;
    EXPECT_TRUE(kwin::read_png(path, *w, *h, px)) << path;
    return px;
}

TEST_F(Printing, TheProgressFormAndTheWindowPaintWhileTwentyPagesPrint)
{
    vxtest::in_own_process([&] {
        static const VxPrinterForm a6{"A6", DMPAPER_USER, 10500, 14800, 0, 0, 0, 0};
        static const int dpi[] = {72};
        static const VxFakePrinter fake{"Proof Printer", nullptr, nullptr, nullptr, &a6, 1, dpi, 1, FALSE, 1, FALSE, 0};
        vxwin_set_printers(&fake, 1, FALSE);
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        const int32_t hdoc = pgm_gchdoc();
        DOC d{};
        ASSERT_EQ(emm_get(hdoc, 0, sizeof d, &d), 0);
        for (int i = 1; i < 20; ++i) {
            int32_t page = 0;
            ASSERT_EQ(dom_crpgh(0, -1, &page, nullptr, 0, 0, nullptr, nullptr), 0);
            ASSERT_GE(dsm_link(page, d.lpglst), 0);
        }
        during = During{};
        during.dir = dir.path();
        during.doc = program::doc_window();
        HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, watch, nullptr, GetCurrentThreadId());
        program::command_with_steps(p, CM_PRINT, {
            program::choose_printer("Proof Printer"),
            [](HWND dlg) { program::choose_tab(dlg, 0); },
            [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), 22)), VK_LBUTTON); },
            [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, 5)), VK_LBUTTON); },
        });
        UnhookWindowsHookEx(hook);
        EXPECT_EQ(vxwin_printed_page_count(), 20);
        ASSERT_FALSE(during.form.empty()) << "the job let the program paint (" << during.looks << " looks)";
        // The form as it stood at page 10: its labels and the values it keeps counting.
        const std::string reference = std::string(VX_TEST_DATA_DIR) + "/printing_progress.png";
        if (std::getenv("VX_UPDATE_PICTURES"))
            std::filesystem::copy_file(during.form, reference, std::filesystem::copy_options::overwrite_existing);
        int w = 0, h = 0, rw = 0, rh = 0;
        const std::vector<uint32_t> got = picture(during.form, &w, &h), want = picture(reference, &rw, &rh);
        ASSERT_EQ(w, rw);
        ASSERT_EQ(h, rh);
        EXPECT_EQ(got, want) << "the progress form at page 10";
        // The window during the job is the window after it.
        p.run_for(300);
        const std::string after = (dir.path() / "after.png").string();
        ASSERT_TRUE(vxwin_screenshot(during.doc, after.c_str()));
        const std::vector<uint32_t> then = picture(during.window, &w, &h), now = picture(after, &rw, &rh);
        ASSERT_EQ(then.size(), now.size());
        int differ = 0, compared = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!PtInRect(&during.form_over, POINT{x, y})) {
                    ++compared;
                    differ += then[size_t(y) * w + x] != now[size_t(y) * w + x];
                }
        EXPECT_EQ(differ, 0) << "the document window during the job";
        EXPECT_GT(compared, w * h / 2);
        vxwin_use_system_printers();
    });
}

}  // namespace
