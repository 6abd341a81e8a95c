// Document windows as a user meets them, the program started as scripts/run starts it: a window
// opened over the whole desk and a maximised one keep fitting it as the program's window shrinks,
// four tiled windows each show their page, and the mouse wheel scrolls the page under the pointer.
// Documents named on the command line open from the folder the program was started in, and the
// Window menu lists them from the start.

#include <filesystem>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "textuser.h"
#include "user.h"
#include "vxk/docinfo.h"
#include "vxk/files.h"
#include "vxk/pages.h"
#include "vxk/params.h"
#include "vxk/window.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;
using program::shot;

class Windows : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        for (const char* name : {"SAMPLE.VDK", "B.VDK", "C.VDK", "D.VDK"})
            std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / name);
    }
};

HWND mdi_client(Program& p) { return GetDlgItem(p.frame(), 1); }

// A window's rectangle in the MDI client's coordinates.
RECT in_client(Program& p, HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, mdi_client(p), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The window's client area lies inside the MDI client: its scroll bars and buttons are in view.
void expect_fits(Program& p, HWND h, const char* when)
{
    RECT c{}, client{};
    GetClientRect(mdi_client(p), &client);
    GetClientRect(h, &c);
    MapWindowPoints(h, mdi_client(p), reinterpret_cast<POINT*>(&c), 2);
    RECT both{};
    IntersectRect(&both, &c, &client);
    EXPECT_TRUE(EqualRect(&both, &c)) << when << ": client " << c.left << "," << c.top << "-" << c.right << ","
                                      << c.bottom << " beyond " << client.right << "x" << client.bottom;
    EXPECT_GT(c.right - c.left, client.right / 2) << when << ": it fills the desk";
}

// The captions of the MDI client's children, where the titles (which name the test's folder) stand.
std::vector<RECT> captions(Program& p)
{
    std::vector<RECT> v;
    for (HWND c = GetWindow(mdi_client(p), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c))
            continue;
        const RECT r = in_client(p, c);
        v.push_back(RECT{r.left + 22, r.top + 4, r.right - 60, r.top + GetSystemMetrics(SM_CYCAPTION) + 2});
    }
    return v;
}

TEST_F(Windows, ADeskWideAndAMaximisedWindowFollowTheProgramWindow)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        program::command(p, CM_NEW);  // a new document's window covers the desk
        const HWND wide = program::doc_window();
        program::command(p, CM_NEW);
        const HWND maximised = program::doc_window();
        ASSERT_NE(wide, maximised);
        ShowWindow(maximised, SW_MAXIMIZE);
        p.run_for(300);
        for (const SIZE s : {SIZE{1000, 700}, SIZE{640, 480}, SIZE{1280, 1024}}) {
            vxwin_set_display_size(s.cx, s.cy);
            p.run_for(300);
            const std::string when = std::to_string(s.cx) + "x" + std::to_string(s.cy);
            expect_fits(p, maximised, (when + " maximised").c_str());
            ShowWindow(maximised, SW_RESTORE);
            SendMessageA(mdi_client(p), WM_MDIACTIVATE, WPARAM(wide), 0);
            p.run_for(300);
            expect_fits(p, wide, (when + " desk-wide").c_str());
            ShowWindow(maximised, SW_MAXIMIZE);
            p.run_for(300);
        }
        ShowWindow(maximised, SW_RESTORE);
        SendMessageA(mdi_client(p), WM_MDIACTIVATE, WPARAM(wide), 0);
        vxwin_set_display_size(640, 480);
        p.run_for(300);
        shot("windows-640");
        kwin::expect_picture(mdi_client(p), "windows_desk_wide_640", {});
        vxwin_set_display_size(1280, 1024);
        p.run_for(300);
    });
}

// Whether a row of the window's client area shows the page whole across: paper with desk on both
// sides of it.
bool page_across(HWND h)
{
    RECT c{};
    GetClientRect(h, &c);
    HDC dc = GetDC(h);
    int first = -1, last = -1;
    const int y = c.bottom / 2;
    for (int x = 0; x < c.right; ++x)
        if (GetPixel(dc, x, y) == RGB(255, 255, 255)) {
            if (first < 0)
                first = x;
            last = x;
        }
    ReleaseDC(h, dc);
    return first > 0 && last < c.right - 1;
}

TEST_F(Windows, FourTiledWindowsEachShowTheirPage)
{
    vxtest::in_own_process([&] {
        Program p;
        std::string docs_named;
        for (const char* name : {"SAMPLE.VDK", "B.VDK", "C.VDK", "D.VDK"})
            docs_named += vxwin::path_from_native((dir.path() / name).string()) + " ";
        ASSERT_EQ(p.open(docs_named), 0);
        std::vector<HWND> docs;
        for (HWND c = GetWindow(mdi_client(p), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (IsWindowVisible(c))
                docs.push_back(c);
        ASSERT_EQ(docs.size(), 4u);
        for (HWND h : docs)
            ShowWindow(h, SW_MAXIMIZE);  // each shown large first: the tiles are much smaller
        program::command(p, CM_TILE);
        p.run_for(300);
        shot("windows-tiled");
        for (HWND h : docs)
            EXPECT_TRUE(page_across(h)) << "every tile shows its page";
        kwin::expect_picture(mdi_client(p), "windows_tiled", captions(p));
        // Taking another window up keeps its page in view.
        for (HWND h : docs) {
            SendMessageA(mdi_client(p), WM_MDIACTIVATE, WPARAM(h), 0);
            p.run_for(300);
            EXPECT_TRUE(page_across(h)) << "the window taken up";
        }
    });
}

// The page's top in the window's client area.
int32_t page_top(HWND h)
{
    WID w{};
    EXPECT_EQ(wim_get(h, &w), 0);
    return w.page.y;
}
int32_t page_left(HWND h)
{
    WID w{};
    EXPECT_EQ(wim_get(h, &w), 0);
    return w.page.x;
}

TEST_F(Windows, TheWheelScrollsTheWindowUnderThePointer)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        const HWND wh = program::doc_window();
        ShowWindow(wh, SW_MAXIMIZE);
        p.run_for(300);
        // Magnified so that the page reaches beyond the window both ways.
        program::view_slot_at(3);
        p.run_for(300);
        RECT c{};
        GetClientRect(wh, &c);
        const POINT over = vxwin_client_point(wh, c.right / 2, c.bottom / 2);
        vxwin_input_mouse_move(over.x, over.y);
        p.pump();
        const int32_t top = page_top(wh), left = page_left(wh);
        vxwin_input_mouse_wheel(-WHEEL_DELTA);  // one notch towards the user: three lines down
        p.run_for(100);
        EXPECT_EQ(page_top(wh), top - 3 * 16);
        shot("windows-wheel");
        vxwin_input_mouse_wheel(WHEEL_DELTA);
        p.run_for(100);
        EXPECT_EQ(page_top(wh), top);
        // Shift turns the wheel sideways.
        vxwin_input_key(VK_SHIFT, TRUE);
        vxwin_input_mouse_wheel(-2 * WHEEL_DELTA);
        vxwin_input_key(VK_SHIFT, FALSE);
        p.run_for(100);
        EXPECT_EQ(page_left(wh), left - 6 * 16);
        EXPECT_EQ(page_top(wh), top);
        // Over the module box the page stays.
        const POINT box = vxwin_client_point(program::top_box(), 50, 60);
        vxwin_input_mouse_move(box.x, box.y);
        vxwin_input_mouse_wheel(-WHEEL_DELTA);
        p.run_for(100);
        EXPECT_EQ(page_top(wh), top);
    });
}

// A name or path on the command line that does not start from a root is the file in the folder
// the program was started in; where that folder holds none, the program folder's, as scripts/run
// opens the sample from the repository. A setup file named so is read from there too.
TEST_F(Windows, DocumentsNamedOnTheCommandLineOpenFromTheFolderStartedIn)
{
    const std::filesystem::path stage = VX_STAGE_DIR;
    std::filesystem::create_directories(dir / "docs");
    std::filesystem::copy_file(stage / "SAMPLE.VDK", dir / "docs" / "flyer.vdk");
    // A setup below the folder, with the program's folders beside it, that loads the text module
    // alone: the built-in list would load the page module too.
    std::filesystem::create_directories(dir / "conf");
    for (const char* d : {"MODULES", "FONTS", "DICTS"})
        std::filesystem::create_directory_symlink(stage / d, dir / "conf" / d);
    program::write_setup(dir / "conf" / "own.vsf", {"TEXT.VXM"});
    const struct {
        const char* what;
        const char* from;  // below the test's folder
        const char* cmdline;
        std::filesystem::path opens;
        bool own_setup;
    } cases[] = {
        {"a name in the folder", "docs", "flyer.vdk", dir / "docs" / "flyer.vdk", false},
        {"a path from the folder, in another case", "", "docs\\FLYER.VDK", dir / "docs" / "flyer.vdk", false},
        {"the program's sample, which the folder lacks", "docs", "SAMPLE.VDK", stage / "SAMPLE.VDK", false},
        {"a name both folders hold", "", "SAMPLE.VDK", dir / "SAMPLE.VDK", false},
        {"after a setup file in a folder below", "", "conf/own.vsf docs/flyer.vdk", dir / "docs" / "flyer.vdk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxtest::in_own_process([&] {
            std::filesystem::current_path(dir / c.from);
            Answers answers;
            Program p;
            ASSERT_EQ(p.open(c.cmdline), 0);
            EXPECT_TRUE(answers.seen().empty()) << "nothing to say";
            uint32_t n = 0;
            ASSERT_EQ(pgm_ndoc(&n), 0);
            ASSERT_EQ(n, 1u);
            char name[FIM_PATHLEN] = "";
            ASSERT_EQ(dom_docname(pgm_gchdoc(), name), 0);
            EXPECT_TRUE(vxwin::same_file(name, c.opens.string())) << name;
            if (c.own_setup) {
                EXPECT_TRUE(vxwin::same_file(set_spb()->paths[0], (dir / "conf").string())) << set_spb()->paths[0];
                EXPECT_GE(program::modnum(program::kTextModule), 0);
                EXPECT_EQ(program::modnum(vx_fourcc("LAYO")), -1) << "the setup's list, not the built-in one";
            }
        });
    }
}

// The documents' entries of the Window menu without their folders, " *" after the checked one.
std::vector<std::string> window_entries(Program& p)
{
    const HMENU bar = GetMenu(p.frame());
    HMENU windows = nullptr;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[32] = "";
        GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "&Window")
            windows = GetSubMenu(bar, i);
    }
    std::vector<std::string> v;
    for (int i = 0; windows && i < GetMenuItemCount(windows); ++i) {
        if (GetMenuItemID(windows, i) < CM_WINDOWS || GetMenuItemID(windows, i) == UINT(-1))
            continue;
        char text[MAX_PATH] = "";
        GetMenuStringA(windows, UINT(i), text, sizeof text, MF_BYPOSITION);
        std::string t = text;
        const bool checked = GetMenuState(windows, UINT(i), MF_BYPOSITION) & MF_CHECKED;
        v.push_back(t.substr(0, t.find(' ')) + " " + t.substr(t.find_last_of("\\/") + 1) + (checked ? " *" : ""));
    }
    return v;
}

// The documents opened as the program starts are in the Window menu before any other is made,
// the last one opened checked as the window in front.
TEST_F(Windows, TheWindowMenuListsTheDocumentsOpenedAtStart)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(vxwin::path_from_native((dir / "B.VDK").string()) + " " +
                         vxwin::path_from_native((dir / "C.VDK").string())),
                  0);
        EXPECT_EQ(window_entries(p), (std::vector<std::string>{"&1 B.VDK, Page 1", "&2 C.VDK, Page 1 *"}));
        program::command(p, CM_NEW);
        EXPECT_EQ(window_entries(p).size(), 3u);
    });
}

}  // namespace
