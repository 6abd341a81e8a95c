// The page preview module as the toolbar starts it: the staged preview.vxm loaded through the
// kernel, its window opened for documents built in memory, the image found by its outline.

#include <gtest/gtest.h>

#include <string>

#include "previewres.h"
#include "staged.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/gdi.h"
#include "vxwin/registry.h"
#include "vxwin/testing.h"

namespace {

constexpr uint32_t kPreview = vx_fourcc("_PRE");
constexpr char kKey[] = "SOFTWARE\\NRV\\Velmora\\pre";

class Preview : public layouttest::StagedModule {
protected:
    Preview() : StagedModule("preview.vxm", vx_fourcc("xMP2")) {}
    void SetUp() override
    {
        StagedModule::SetUp();
        ASSERT_EQ(id(), int32_t(kPreview));
        // create_window reads the key, not mod_init, so deleting it after loading is early enough.
        // Each test then opens its first window at the default place, whatever an earlier test
        // saved.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    }

    // Running until idle lets the WM_PAINT finish, so the image is rendered and on screen before a
    // test counts renderings or reads pixels.
    static void show()
    {
        EXPECT_EQ(xmd_xfunc(int32_t(kPreview), PRE_XF_SHOW, nullptr), 0);
        vxwin_run_until_idle();
    }
    static int32_t renders()
    {
        // Starts at -1, a count the module does not give, so a call that fills in nothing shows up
        // in the comparison.
        int32_t n = -1;
        xmd_xfunc(int32_t(kPreview), PRE_XF_RENDERS, &n);
        return n;
    }
    static int windows()
    {
        int n = 0;
        EnumWindows(
            [](HWND h, LPARAM lp) -> BOOL {
                char cls[32] = "";
                GetClassNameA(h, cls, sizeof cls);
                if (std::string(cls) == "preview")
                    ++*reinterpret_cast<int*>(lp);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&n));
        return n;
    }
    static HWND window() { return FindWindowA("preview", nullptr); }

    // The image's outline in the client area: the black rectangle around the page.
    static RECT outline(HWND w)
    {
        // Scans the middle row and the middle column and keeps the first and last black pixel of
        // each, so black between them, such as a spread's dividing line, does no harm. Right and
        // bottom are exclusive: black at columns 94 and 305 gives 94 and 306, a width of 212. A
        // side that is not found stays -1.
        RECT cr{};
        GetClientRect(w, &cr);
        HDC dc = GetDC(w);
        RECT r{-1, -1, -1, -1};
        const int midy = cr.bottom / 2, midx = cr.right / 2;
        for (int x = 0; x < cr.right; ++x)
            if (GetPixel(dc, x, midy) == RGB(0, 0, 0)) {
                if (r.left < 0)
                    r.left = x;
                r.right = x + 1;
            }
        for (int y = 0; y < cr.bottom; ++y)
            if (GetPixel(dc, midx, y) == RGB(0, 0, 0)) {
                if (r.top < 0)
                    r.top = y;
                r.bottom = y + 1;
            }
        ReleaseDC(w, dc);
        return r;
    }
};

TEST_F(Preview, OneWindowShowsThePageAndKeepsItsImageWhileTheSizeStays)
{
    open_doc();
    show();
    HWND w = window();
    ASSERT_NE(w, nullptr);
    char title[40] = "";
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, "Page Preview");
    EXPECT_EQ(renders(), 1);
    // The page fits the client area: as high as it, centred, white inside the outline.
    RECT cr{};
    GetClientRect(w, &cr);
    const RECT img = outline(w);
    EXPECT_EQ(img.top, 0);
    EXPECT_EQ(img.bottom, cr.bottom);
    // Halving an odd remainder leaves one pixel over: an image 212 wide in a client area of 401
    // has 94 columns on the left and 95 on the right.
    EXPECT_NEAR(img.left, cr.right - img.right, 1);
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, (img.left + img.right) / 2, (img.top + img.bottom) / 2), RGB(255, 255, 255));
    // The corner shows the window class's light grey brush, so the image does not reach it.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(192, 192, 192));
    ReleaseDC(w, dc);

    // Asked again: still one window, the page rendered as it stands.
    show();
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(window(), w);
    // The size is the same as before, so the second rendering comes from the request itself.
    EXPECT_EQ(renders(), 2);

    // Moved: the same image; another size: a new one.
    RECT wr{};
    GetWindowRect(w, &wr);
    SetWindowPos(w, nullptr, wr.left + 30, wr.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    vxwin_run_until_idle();
    // The move alone need not cause a paint. The forced one proves that the kept picture is drawn
    // again.
    InvalidateRect(w, nullptr, TRUE);
    vxwin_run_until_idle();
    EXPECT_EQ(renders(), 2);
    // The height changes as well as the width, because in the fitted view a wider window alone
    // could leave the image's size as it was.
    SetWindowPos(w, nullptr, 0, 0, wr.right - wr.left + 60, wr.bottom - wr.top - 40, SWP_NOMOVE | SWP_NOZORDER);
    vxwin_run_until_idle();
    EXPECT_EQ(renders(), 3);
}

TEST_F(Preview, ClosingKeepsTheRectangleForTheNextOpening)
{
    open_doc();
    show();
    HWND w = window();
    ASSERT_NE(w, nullptr);
    MoveWindow(w, 40, 50, 300, 380, TRUE);
    vxwin_run_until_idle();
    // SendMessageA returns after wm_close has run, so the values are already in the registry when
    // they are read below.
    SendMessageA(w, WM_CLOSE, 0, 0);
    vxwin_run_until_idle();
    EXPECT_EQ(window(), nullptr);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_SUCCESS);
    const char* names[4] = {"xPosition", "yPosition", "width", "height"};
    const DWORD want[4] = {40, 50, 300, 380};
    for (int i = 0; i < 4; ++i) {
        DWORD v = 0, size = sizeof v, type = 0;
        EXPECT_EQ(RegQueryValueExA(k, names[i], nullptr, &type, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, DWORD(REG_DWORD));
        EXPECT_EQ(v, want[i]) << names[i];
    }
    RegCloseKey(k);
    // This opens a second window, whose rectangle can only come from the stored values.
    show();
    RECT r{};
    GetWindowRect(window(), &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 380);
}

TEST_F(Preview, ASpreadShowsBothHalves)
{
    // The flag is needed only while the document is created, and is cleared so that it does not
    // reach later documents.
    mm()->flags |= MMPB_DOUBLEPAGES;
    const int32_t h = open_doc("facing.vdk");
    mm()->flags &= ~MMPB_DOUBLEPAGES;
    // Pages 2 and 3 make a spread; the third page is the current one.
    DOC d{};
    ASSERT_EQ(emm_get(h, 0, sizeof d, &d), 0);
    int32_t sub = 0;
    for (int side : {0, 1}) {
        int32_t p = 0;
        ASSERT_EQ(dom_crpgh(0, side, &p, &sub, 0, 0, nullptr, nullptr), 0);
        ASSERT_GE(dsm_link(p, d.lpglst), 0);
    }
    // Index 2 is the third page, counted from 0: the document's first page and the two added
    // above.
    ASSERT_EQ(pgm_sipgh(0, 0, 2, nullptr, nullptr), 0);
    PINFO pi{};
    ASSERT_EQ(pgm_pinfo(0, -1, &pi), 0);
    // Checks the setup: without two pages in the spread the measurements below would mean nothing.
    ASSERT_EQ(pi.nmp, 2u);
    show();
    HWND w = window();
    ASSERT_NE(w, nullptr);
    MoveWindow(w, 0, 0, 600, 300, TRUE);
    vxwin_run_until_idle();
    const RECT img = outline(w);
    CLR page{}, total{};
    ASSERT_EQ(mca_pgsize(nullptr, 0, &page, &total, nullptr, 1), 0);
    ASSERT_EQ(total.w, 2 * page.w);
    // As wide as two pages of that height.
    const double ratio = double(img.right - img.left) / (img.bottom - img.top);
    // The image has whole pixels, so the ratio is only near. At 400 by 283 it is 1.413, and one
    // more column makes it 1.417, well within 0.02.
    EXPECT_NEAR(ratio, double(total.w) / total.h, 0.02);
    // Paper on both halves.
    HDC dc = GetDC(w);
    // A quarter of the width in from either side is the middle of each half, clear of the line at
    // the spine: columns 100 and 300 of an image 400 wide, with the line at 200.
    const int midy = (img.top + img.bottom) / 2, q = (img.right - img.left) / 4;
    EXPECT_EQ(GetPixel(dc, img.left + q, midy), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, img.right - q, midy), RGB(255, 255, 255));
    ReleaseDC(w, dc);
}

TEST_F(Preview, WithoutADocumentOrStartedOtherwiseItOnlyTellsTheUser)
{
    show();
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(alerts, std::vector<int>{43});
    // Static, because the hook is a lambda without captures and can reach no ordinary local
    // variable.
    static vxk_seam::AlertView seen;
    vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
        seen = v;
        return 1;
    });
    // Starting the module directly ends in mod_exec, which shows its alert, returns 1 and opens no
    // window.
    EXPECT_EQ(xmd_mexec(int32_t(kPreview), 3), 1);
    EXPECT_EQ(seen.caption, "Cannot Execute Module");
    EXPECT_EQ(seen.text, "The Page Preview module can only be executed from the \"two-monitor\" icon in the Toolbar.");
    EXPECT_EQ(window(), nullptr);
}

}  // namespace

namespace {

// At actual size the image is the document window's page area, as far as the window holds it,
// centred.
TEST_F(Preview, AtActualSizeTheImageIsThePageAreaCut)
{
    open_doc();
    ASSERT_EQ(pgm_sview(0, PGM_VACTUAL), 0);
    vxwin_run_until_idle();
    WID wid{};
    // The page area is read from the document window, since create_image and wm_size take it from
    // there at actual size.
    ASSERT_EQ(pgm_ord(0, nullptr, &wid), 0);
    show();
    HWND w = window();
    ASSERT_NE(w, nullptr);
    MoveWindow(w, 0, 0, 300, 260, TRUE);
    vxwin_run_until_idle();
    RECT cr{};
    GetClientRect(w, &cr);
    const RECT img = outline(w);
    EXPECT_EQ(img.right - img.left, std::min<LONG>(LONG(wid.page.w), cr.right));
    EXPECT_EQ(img.bottom - img.top, std::min<LONG>(LONG(wid.page.h), cr.bottom));
    // One rendering for the opening and one for the new size after MoveWindow.
    EXPECT_EQ(renders(), 2);
}

}  // namespace
