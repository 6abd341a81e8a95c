// The frame window: its command line split into arguments, the separator that moves the MDI
// client, the menus made up as they open with their status texts, and the About box.

#include "program.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resource.h"
#include "vxk/frmed.h"
#include "vxk/macro.h"
#include "vxk/mdiwin.h"
#include "vxk/status.h"
#include "vxk/params.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/recent.h"
#include "vxk/undo.h"
#include "vxtest/xvfb.h"
#include "xshow.h"

namespace {

using program::Program;


std::vector<std::string> split(const char* cmdline)
{
    std::string copy = cmdline;
    EXPECT_EQ(simArgv(copy.data()), 1);
    return std::vector<std::string>(app::argv, app::argv + app::argc);
}

TEST(CommandLine, IsSplitIntoArguments)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    const std::string me = self;
    const struct {
        const char* cmdline;
        std::vector<std::string> args;
    } cases[] = {
        {"", {me}},
        {"   ", {me}},
        {"a.vdk b.vdk", {me, "a.vdk", "b.vdk"}},
        {"\"two words.vdk\" x", {me, "two words.vdk", "x"}},
        {"  a\t \"b c\"d  ", {me, "a", "b cd"}},
        {"\"\" last", {me, "", "last"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(split(c.cmdline), c.args) << '"' << c.cmdline << '"';
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        program::write_setup(dir / "frame.vsf", {});
    }
    bool open(Program& p) { return p.open((dir / "frame.vsf").string()) == 0; }
    vxtest::TempDir dir;
};

std::string status_text()
{
    char text[300] = {};
    GetWindowTextA(GetDlgItem(wind_getapp(), APP_STATUSBAR), text, sizeof text);
    return text;
}

TEST_F(Frame, TheSeparatorMovesTheMdiClientAndTheBarsStayInside)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        // The fixed horizontal bar ignores presses.
        const POINT top = vxwin_client_point(GetDlgItem(p.frame(), 103), 300, 1);
        vxwin_input_drag(top, POINT{top.x - 40, top.y}, VK_LBUTTON);
        p.pump();
        EXPECT_EQ(GetWindowWord(p.frame(), 0), 116);

        HWND sep = GetDlgItem(p.frame(), 102);
        const int left = p.child(1).left;
        // Pressed and released at the same place 2 pixels inside the bar: the bar moves 2 right.
        const POINT inside = vxwin_client_point(sep, 2, 100);
        vxwin_input_drag(inside, inside, VK_LBUTTON);
        p.pump();
        EXPECT_EQ(p.child(1).left, left + 2);
        EXPECT_EQ(p.child(102).left, 118);
        // Dragged 40 pixels left from its left edge: the MDI client begins 40 pixels further left.
        const POINT edge = vxwin_client_point(sep, 0, 100);
        vxwin_input_drag(edge, POINT{edge.x - 40, edge.y}, VK_LBUTTON);
        p.pump();
        EXPECT_EQ(p.child(1).left, left + 2 - 40);
        EXPECT_EQ(GetWindowWord(p.frame(), 0), 116 + 2 - 40);

        // A bar beyond the right or above the top edge is moved back inside as the window is sized.
        RECT client;
        GetClientRect(p.frame(), &client);
        MoveWindow(GetDlgItem(p.frame(), APP_TOOLBAR), client.right - 50, -10, 300, 34, TRUE);
        SendMessageA(p.frame(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
        const RECT tool = p.child(APP_TOOLBAR);
        EXPECT_EQ(tool.right, client.right);
        EXPECT_EQ(tool.top, 0);
    });
}

TEST_F(Frame, OneStartUpWindowAtATime)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        EXPECT_EQ(FindWindowA("VELMORA_STARTUP", nullptr), nullptr) << "closed once the kernel started";
        EXPECT_EQ(startup_dialog(p.frame(), 0), 1);
        EXPECT_EQ(startup_dialog(p.frame(), 0), 0);
        EXPECT_NE(FindWindowA("VELMORA_STARTUP", nullptr), nullptr);
        EXPECT_EQ(startup_dialog(p.frame(), 1), 1);
        EXPECT_EQ(startup_dialog(p.frame(), 1), 0);
    });
}

TEST(ScrollingText, ComesBackToItsStartAfterOneBlock)
{
    // The clock goes manual before the text sets its timer: on a slow machine real time would
    // otherwise pass between the two and fire the timer once more.
    vxwin_run_for(0);
    ASSERT_TRUE(sct_register(GetModuleHandleA(nullptr)));
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND text = CreateWindowExA(0, "CLS_SCRLTEXT", "first line\nsecond line", WS_CHILD | WS_VISIBLE, 0, 0, 150, 60,
                                parent, nullptr, nullptr, nullptr);
    ASSERT_NE(text, nullptr);
    HDC dc = GetDC(text);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(text, dc);
    const int block = (tm.tmHeight + 4) * 2 + 12;
    vxwin_run_for(100);
    EXPECT_EQ(GetWindowLongA(text, 0), -1);
    vxwin_run_for(100 * DWORD(block - 2));
    EXPECT_EQ(GetWindowLongA(text, 0), -(block - 1));
    vxwin_run_for(100);
    EXPECT_EQ(GetWindowLongA(text, 0), 0);
    DestroyWindow(parent);
}

TEST_F(Frame, MenusAreMadeUpAsTheyOpenAndShowTheirStatusTexts)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        ASSERT_GE(rfl_addfile("Z:\\tmp\\Report.VDK"), 0);
        for (int round = 0; round < 2; ++round) {
            p.key(VK_MENU, true);
            p.press('F');
            p.key(VK_MENU, false);
            EXPECT_EQ(status_text(), "Create a new document");
            p.press(VK_DOWN);
            EXPECT_EQ(status_text(), "Open an existing document");
            p.press(VK_ESCAPE);
            p.press(VK_ESCAPE);
        }
        // Pop-ups of the menu bar by their position, any other pop-up with the module help text; a
        // menu that closes leaves the text.
        const auto select = [&](UINT item, UINT flags, HMENU menu) {
            SendMessageA(p.frame(), WM_MENUSELECT, MAKEWPARAM(item, flags), reinterpret_cast<LPARAM>(menu));
            return status_text();
        };
        EXPECT_EQ(select(1, MF_POPUP | MF_HILITE, app::hmMain), "Edit Menu");
        EXPECT_EQ(select(4, MF_POPUP | MF_HILITE, app::hmHelp), "Help on using a specific module");
        EXPECT_EQ(select(0xFFFF, 0xFFFF, nullptr), "Help on using a specific module");
        EXPECT_EQ(select(CM_RECENT, MF_HILITE, app::hmFile), "Open the document /tmp/Report.VDK");
        EXPECT_EQ(select(CM_EXIT, MF_HILITE, app::hmFile), "Exit Velmora\xAE");
        // The recent file under one separator, ahead of the last four items.
        const int n = GetMenuItemCount(app::hmFile);
        char text[64] = {};
        GetMenuStringA(app::hmFile, UINT(n - 5), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "&1 Report.VDK");  // names keep their case
        EXPECT_EQ(GetMenuItemID(app::hmFile, n - 6), 0u) << "separator";
        EXPECT_NE(GetMenuItemID(app::hmFile, n - 7), 0u) << "only one separator";
        // Nothing answers for the clipboard, no module names a help file, no picture is selected.
        for (UINT id : {CM_CUT, CM_COPY, CM_PASTE})
            EXPECT_TRUE(GetMenuState(app::hmEdit, id, MF_BYCOMMAND) & MF_GRAYED) << id;
        EXPECT_TRUE(GetMenuState(app::hmHelp, 4, MF_BYPOSITION) & MF_GRAYED);
        EXPECT_TRUE(GetMenuState(app::hmFile, CM_TWACQUIRE, MF_BYCOMMAND) & MF_GRAYED);
        GetMenuStringA(app::hmEdit, 0, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, "Cannot Undo");
    });
}

// The Edit menu's first item follows the undo store: the record to undo, to redo, or none.
TEST_F(Frame, TheUndoItemNamesTheRecordHeld)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        _UHD hd{};
        hd.flags = UHD_TOUNDO | UHD_TOREDO;
        hd.pfn = [](uint32_t, int32_t) -> int32_t { return 0; };
        std::strcpy(hd.desc, "Move Frame");
        int32_t h = 0;
        void* at = nullptr;
        ASSERT_EQ(emm_alloc(sizeof hd, 0, &h, &at), 0);
        std::memcpy(at, &hd, sizeof hd);
        emm_ewrite(h);
        ASSERT_EQ(undo_register(h), 0);

        const auto first = [&](UINT* id) {
            SendMessageA(p.frame(), WM_INITMENU, reinterpret_cast<WPARAM>(app::hmMain), 0);
            char text[64] = {};
            GetMenuStringA(app::hmEdit, 0, text, sizeof text, MF_BYPOSITION);
            *id = GetMenuItemID(app::hmEdit, 0);
            return std::string(text);
        };
        UINT id = 0;
        EXPECT_EQ(first(&id), "Undo Move Frame");
        EXPECT_EQ(id, UINT(CM_UNDO));
        EXPECT_FALSE(GetMenuState(app::hmEdit, 0, MF_BYPOSITION) & MF_GRAYED);
        ASSERT_EQ(undo_action(UNDO_UNDO), 0);
        EXPECT_EQ(first(&id), "Redo Move Frame");
        EXPECT_EQ(id, UINT(CM_REDO));
        EXPECT_FALSE(GetMenuState(app::hmEdit, 0, MF_BYPOSITION) & MF_GRAYED);
        ASSERT_EQ(undo_register(0), 0);
        EXPECT_EQ(first(&id), "Cannot Undo");
        EXPECT_EQ(id, UINT(CM_CANNOTUNDO));
        EXPECT_TRUE(GetMenuState(app::hmEdit, 0, MF_BYPOSITION) & MF_GRAYED);
    });
}

// The program on a real SDL display: resizing its window resizes the desktop, which the frame
// window, maximised, fills at once, drawn pixel for pixel (no scaling).
TEST_F(Frame, TheSdlWindowsSizeIsTheScreens)
{
    if (vxtest::find_program("Xvfb").empty())
        GTEST_SKIP() << "Xvfb is not installed";
    vxtest::Xvfb server("1024x768x24");
    ASSERT_FALSE(server.display().empty());
    vxtest::ScopedEnv display("DISPLAY", server.display());
    vxtest::ScopedEnv sdl("VELMORA_DISPLAY", "sdl");
    vxtest::ScopedEnv screen("VELMORA_SCREEN", "640x480");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        ASSERT_STREQ(vxwin_display_name(), "sdl");
        xshow::Conn* x = xshow::open(server.display().c_str());
        ASSERT_NE(x, nullptr);
        const auto until = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 500 && !done(); ++i) {
                p.pump();
                usleep(10000);
            }
            return done();
        };
        unsigned long xw = 0;
        ASSERT_TRUE(until([&] { return (xw = xshow::find_window(x, 640, 480)) != 0; }));
        xshow::resize(x, xw, 800, 600);
        ASSERT_TRUE(until([] { return GetSystemMetrics(SM_CXSCREEN) == 800 && GetSystemMetrics(SM_CYSCREEN) == 600; }));
        p.pump();
        RECT frame{}, client{};
        GetWindowRect(p.frame(), &frame);
        GetClientRect(p.frame(), &client);
        EXPECT_TRUE(IsZoomed(p.frame()));
        EXPECT_EQ(frame.right - frame.left, 808) << "maximised over the new screen";
        EXPECT_EQ(client.right, 800);
        EXPECT_EQ(p.child(APP_STATUSBAR).bottom, client.bottom + 1) << "the status bar along the new bottom";
        // The window shows the desktop 1:1: its pixels are the framebuffer's.
        int w = 0, h = 0;
        ASSERT_TRUE(until([&] { return xshow::size_of(x, xw, &w, &h) && w == 800 && h == 600; }));
        // The server shows the presented frame a little later than the program hands it over.
        const auto differing = [&] {
            const std::vector<uint32_t> shown = xshow::pixels(x, xw, 800, 600);
            if (shown.size() != 800u * 600u)
                return -1;
            HDC screen_dc = GetDC(nullptr);
            int differ = 0;
            for (int y = 5; y < 600; y += 37)
                for (int xx = 3; xx < 800; xx += 41) {
                    const COLORREF c = GetPixel(screen_dc, xx, y);
                    differ += shown[size_t(y) * 800 + xx] !=
                              uint32_t((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
                }
            ReleaseDC(nullptr, screen_dc);
            return differ;
        };
        int differ = -1;
        until([&] { return (differ = differing()) == 0; });
        EXPECT_EQ(differ, 0);
        xshow::close(x);
    });
}

// The access key of a menu item's text, 0 without one ("&&" is an ampersand).
char access_key(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (*p == '&' && *++p != '&')
            return char(toupper(static_cast<unsigned char>(*p)));
    return 0;
}

// Every pop-up of the menu gives each item a key of its own, so that the key chooses it at once;
// the toggles of the Options and Window menus are ticked as they stand from the start.
TEST_F(Frame, MenuItemsHaveTheirOwnKeysAndTicks)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        SendMessageA(p.frame(), WM_INITMENU, reinterpret_cast<WPARAM>(app::hmMain), 0);
        std::vector<HMENU> menus{app::hmMain};
        for (size_t m = 0; m < menus.size(); ++m) {
            std::string seen;
            for (int i = 0; i < GetMenuItemCount(menus[m]); ++i) {
                if (HMENU sub = GetSubMenu(menus[m], i))
                    menus.push_back(sub);
                char text[128] = {};
                GetMenuStringA(menus[m], UINT(i), text, sizeof text, MF_BYPOSITION);
                const char key = access_key(text);
                if (!key)
                    continue;
                EXPECT_EQ(seen.find(key), std::string::npos) << "'" << key << "' twice, the second in " << text;
                seen += key;
            }
        }
        const auto ticked = [](HMENU menu, int id) {
            return (GetMenuState(menu, UINT(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
        };
        EXPECT_EQ(ticked(app::hmOptions, CM_HELPMSG), (set_mmpb()->flags & MMPB_HELPMESSAGES) != 0);
        for (int id : {CM_MODULEROW, CM_TOOLBAR, CM_BOXES, CM_ICONBAR})
            EXPECT_TRUE(ticked(app::hmWindows, id)) << id;
        SendMessageA(p.frame(), WM_COMMAND, CM_TOOLBAR, 0);
        p.pump();
        EXPECT_FALSE(ticked(app::hmWindows, CM_TOOLBAR));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(p.frame(), APP_TOOLBAR)));
        const bool help = ticked(app::hmOptions, CM_HELPMSG);
        SendMessageA(p.frame(), WM_COMMAND, CM_HELPMSG, 0);
        p.pump();
        EXPECT_NE(ticked(app::hmOptions, CM_HELPMSG), help);
    });
}

// A macro recorded from a menu command chosen by its key is named after that command's help, not
// after whatever the status bar showed before.
TEST_F(Frame, ARecordedMenuCommandIsNamedAfterItsHelp)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        HT_show("Toggle the display of Help Messages");
        ASSERT_EQ(evm_recon(), 0);
        EVD e{};
        e.t.type = EV_MENU;
        e.t.spec2 = CM_TILE;
        ASSERT_EQ(evm_end(&e), 0);
        int32_t h = 0;
        uint32_t size = 0;
        char* name = nullptr;
        ASSERT_EQ(evm_recoff(&h, &size, &name), 0);
        EXPECT_STREQ(name, "Display document windows in Tile format");
        emm_rel(h);
    });
}

// After each window command what the screen shows is what a fresh repaint of every window draws.
TEST_F(Frame, WindowCommandsLeaveNothingUnpainted)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        const auto command = [&](int id) {
            SendMessageA(p.frame(), WM_COMMAND, WPARAM(id), 0);
            p.pump();
        };
        for (int i = 0; i < 3; ++i)
            command(CM_NEW);
        // VX_REPAINT_PICTURES=folder/name keeps the pictures of a failed step.
        const char* pictures = std::getenv("VX_REPAINT_PICTURES");
        const auto unpainted = [&](int step) {
            const std::string name = pictures ? std::string(pictures) + "-" + std::to_string(step) : "";
            return vxwin_repaint_differences(nullptr, pictures ? name.c_str() : nullptr);
        };
        int step = 0;
        for (int id : {CM_CASCADE, CM_TILE, CM_TOOLBAR, CM_TOOLBAR, CM_MODULEROW, CM_CASCADE, CM_MODULEROW, CM_TILE}) {
            command(id);
            EXPECT_EQ(unpainted(++step), 0) << "after command " << id;
        }
        ShowWindow(p.frame(), SW_RESTORE);
        p.pump();
        EXPECT_EQ(unpainted(++step), 0) << "after the frame was restored";
    });
}

// A magnification that is no number is refused with an alert over the dialog that names the
// range; the dialog stays. VX_SHOTS=folder keeps a screenshot of the alert.
TEST_F(Frame, AMagnificationThatIsNoNumberIsRefused)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        SendMessageA(p.frame(), WM_COMMAND, CM_NEW, 0);
        p.pump();
        set_mmpb()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        struct Seen {
            HWND form = nullptr;
            std::vector<std::string> texts;  // the alert's
        };
        static Seen seen;
        seen = {};
        vxwin_set_dialog_hook(
            [](void*, const VxDialogInfo* info) {
                if (!seen.form) {
                    seen.form = info->hwnd;
                    CheckRadioButton(info->hwnd, 3, 20, 12);
                    SetDlgItemTextA(info->hwnd, 13, "abc");
                    vxwin_dialog_press(info->hwnd, 22);
                    return;
                }
                EnumChildWindows(
                    info->hwnd,
                    [](HWND c, LPARAM) {
                        char t[300] = "";
                        GetWindowTextA(c, t, sizeof t);
                        seen.texts.push_back(t);
                        return TRUE;
                    },
                    0);
                if (const char* dir = std::getenv("VX_SHOTS"))
                    vxwin_screenshot(nullptr, (std::string(dir) + "/refused-magnification.png").c_str());
                vxwin_dialog_press(info->hwnd, 1);
                vxwin_dialog_press(seen.form, 23);  // then Cancel on the form that stayed
            },
            nullptr);
        EVD e{};
        e.t.type = EV_DISPLAY;
        e.t.spec2 = 4;
        evn_disp(-1, &e);
        p.pump();
        vxwin_set_dialog_hook(nullptr, nullptr);
        ASSERT_NE(seen.form, nullptr);
        bool named = false;
        for (const std::string& t : seen.texts)
            named = named || t.find("'abc' cannot be taken here. Enter a number from 0.001 to 999999.999") != std::string::npos;
        EXPECT_TRUE(named) << "the alert names the range";
    });
}

// Frames drawn and handled with the mouse: while a band is up the status bar says how it ends, and
// the help goes once the band is done.
TEST_F(Frame, TheStatusBarSaysHowEachBandEnds)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        SendMessageA(p.frame(), WM_COMMAND, CM_NEW, 0);
        SetDoubleClickTime(200);
        p.run_for(500);
        HWND doc = nullptr;
        ASSERT_EQ(pgm_wi(0, &doc, nullptr), 0);
        const auto at = [&](int x, int y) { return vxwin_client_point(doc, x, y); };
        // Each click stands alone: the next comes after the double-click time.
        const auto click = [&](int x, int y, UINT button = VK_LBUTTON) {
            vxwin_input_click(at(x, y), button);
            p.run_for(400);
        };
        const auto move = [&](int x, int y) {
            const POINT pt = at(x, y);
            vxwin_input_mouse_move(pt.x, pt.y);
            p.run_for(50);
        };
        const std::string none;
        const std::string draw = "Click where the frame's opposite corner goes; the right button cancels";

        set_mmpb()->femode = 0;  // create mode
        click(40, 40);
        EXPECT_EQ(status_text(), draw) << "a new frame's band";
        move(160, 120);
        EXPECT_EQ(status_text(), draw) << "the pointer's moves keep the help";
        click(160, 120);
        EXPECT_EQ(status_text(), none) << "the frame drawn";
        EXPECT_EQ(fre_stat(), 0);

        // The right button ends a band without a frame.
        click(200, 200);
        EXPECT_EQ(status_text(), draw);
        click(220, 230, VK_RBUTTON);
        EXPECT_EQ(status_text(), none) << "cancelled";
        EXPECT_EQ(fre_stat(), 0);

        set_mmpb()->femode = 1;  // select mode
        // A press on the selected frame held: it moves until the button is released.
        move(100, 80);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        p.run_for(400);
        EXPECT_EQ(status_text(), "Release the button where the frame goes; the right button cancels");
        move(110, 90);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        p.run_for(400);
        EXPECT_EQ(status_text(), none) << "moved";

        // A click on empty ground starts a selecting band.
        click(300, 250);
        EXPECT_EQ(status_text(),
                  "Click to end the rectangle: the frames wholly inside are selected; the right button cancels");
        click(20, 20);
        EXPECT_EQ(status_text(), none) << "selected";
        EXPECT_EQ(fre_stat(), 0);
    });
}

// Frames drawn with the mouse keep their outlines and handles whole through an alert over them:
// the screen under the alert must come back as it was, marks included.
// VX_SHOTS=folder keeps screenshots with the alert up and after.
TEST_F(Frame, SelectedFramesStayWholeThroughAnAlertOverThem)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        SendMessageA(p.frame(), WM_COMMAND, CM_NEW, 0);
        SetDoubleClickTime(200);
        p.run_for(500);
        HWND doc = nullptr;
        ASSERT_EQ(pgm_wi(0, &doc, nullptr), 0);
        const auto click = [&](int x, int y) {
            vxwin_input_click(vxwin_client_point(doc, x, y), VK_LBUTTON);
            p.run_for(400);
        };
        set_mmpb()->femode = 0;
        // Two frames side by side, each selected as it is drawn; then both selected by a band.
        click(30, 30);
        click(250, 200);
        click(270, 40);
        click(480, 260);
        set_mmpb()->femode = 1;
        click(10, 10);
        click(500, 300);
        RECT client;
        GetClientRect(doc, &client);
        const auto pixels = [&] {
            std::vector<COLORREF> v;
            HDC dc = GetDC(doc);
            for (int y = 0; y < 320; ++y)
                for (int x = 0; x < 520; ++x)
                    v.push_back(GetPixel(dc, x, y));
            ReleaseDC(doc, dc);
            return v;
        };
        const std::vector<COLORREF> before = pixels();
        ASSERT_GT(std::count(before.begin(), before.end(), before.front()), 0);
        ASSERT_LT(size_t(std::count(before.begin(), before.end(), before.front())), before.size())
            << "marks on the window";
        const char* shots = std::getenv("VX_SHOTS");
        const auto shot = [&](const char* name) {
            if (shots)
                vxwin_screenshot(nullptr, (std::string(shots) + "/" + name + ".png").c_str());
        };
        shot("frames-before-alert");

        set_mmpb()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        static RECT shown;
        shown = {};
        static const char* folder;
        folder = shots;
        vxwin_set_dialog_hook(
            [](void*, const VxDialogInfo* info) {
                GetWindowRect(info->hwnd, &shown);
                // The alert stays up a while, as a person reads it.
                vxwin_run_for(300);
                if (folder)
                    vxwin_screenshot(nullptr, (std::string(folder) + "/frames-under-alert.png").c_str());
                vxwin_dialog_press(info->hwnd, 1);
            },
            nullptr);
        SendMessageA(p.frame(), WM_COMMAND, CM_CLIPVIEW, 0);  // "No Clipboard Viewer"
        p.run_for(300);
        vxwin_set_dialog_hook(nullptr, nullptr);
        RECT marked = {0, 0, 520, 320}, both;
        MapWindowPoints(doc, nullptr, reinterpret_cast<POINT*>(&marked), 2);
        ASSERT_TRUE(IntersectRect(&both, &shown, &marked)) << "the alert covers the frames";
        shot("frames-after-alert");
        EXPECT_TRUE(pixels() == before) << "the marks as they were";
    });
}

TEST_F(Frame, TheAboutBoxOpensAndCloses)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_TRUE(open(p));
        std::string caption;
        vxwin_set_dialog_hook(
            [](void* ctx, const VxDialogInfo* info) {
                *static_cast<std::string*>(ctx) = info->caption ? info->caption : "";
                EXPECT_NE(GetDlgItem(info->hwnd, IDC_ABOUT_PICTURE), nullptr);
                vxwin_dialog_press(info->hwnd, IDOK);
            },
            &caption);
        SendMessageA(p.frame(), WM_COMMAND, CM_ABOUT, 0);
        vxwin_set_dialog_hook(nullptr, nullptr);
        EXPECT_EQ(caption, "About Velmora\xAE");
        EXPECT_TRUE(p.running());
    });
}

}  // namespace
