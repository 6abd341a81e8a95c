// The SDL display on a private X server: a real window shows the desktop, takes the pointer and
// the keyboard, and its close button asks the program to close. Skipped where Xvfb is missing.
#include "win_fixture.h"

#include "vxtest/support.h"
#include "vxtest/xclip.h"
#include "vxtest/xvfb.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>

using namespace wintest;

namespace {

// Runs the loop until `done` holds or the time is up.
template <class F>
bool pump_until(F done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        vxwin_run_until_idle();
        if (done()) return true;
        usleep(10000);
    }
    return false;
}

// The top-level X window of the given size that is on screen.
Window find_window(Display* d, unsigned w, unsigned h) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && unsigned(a.width) == w &&
            unsigned(a.height) == h)
            found = kids[i];
    }
    if (kids) XFree(kids);
    return found;
}

unsigned long shown_pixel(Display* d, Window w, int x, int y) {
    XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xffffff;
    XDestroyImage(img);
    return p;
}

using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);

// One server for the suite: the desktop picks its display once, at the first window call.
class SdlDisplay : public WinTest {
protected:
    static void SetUpTestSuite() {
        if (vxtest::find_program("Xvfb").empty()) return;
        server_ = new vxtest::Xvfb;
        if (server_->display().empty()) return;
        setenv("DISPLAY", server_->display().c_str(), 1);
        setenv("VELMORA_DISPLAY", "sdl", 1);
        setenv("VELMORA_SCREEN", "320x240", 1);
    }
    static void TearDownTestSuite() {
        if (!server_) return;
        // SDL lets go of the server before it ends (nothing uses the display after this).
        if (!server_->display().empty()) SDL_Quit();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_) GTEST_SKIP() << "Xvfb is not installed";
        if (server_->display().empty()) GTEST_SKIP() << "Xvfb did not start";
        WinTest::SetUp();
    }
    void TearDown() override {
        if (server_ && !server_->display().empty()) WinTest::TearDown();
    }
    static inline vxtest::Xvfb* server_ = nullptr;
};

TEST_F(SdlDisplay, RealWindowShowsTheDesktopAndTakesInput) {
    ASSERT_STREQ(vxwin_display_name(), "sdl");
    const vxtest::Xvfb& server = *server_;

    const HWND w = frame(40, 40, 200, 120);
    Display* d = nullptr;
    ASSERT_TRUE(pump_until([&] { return (d = XOpenDisplay(server.display().c_str())) != nullptr; }))
        << "cannot open " << server.display();
    Window xw = 0;
    ASSERT_TRUE(pump_until([&] { return (xw = find_window(d, 320, 240)) != 0; })) << "an SDL window on the server";

    // It shows the desktop: teal around the window, its navy caption.
    const POINT caption = vxwin_window_point(w, 100, 8);
    EXPECT_TRUE(pump_until([&] { return shown_pixel(d, xw, 5, 230) == 0x008080 && shown_pixel(d, xw, caption.x, caption.y) == 0x000080; }))
        << std::hex << shown_pixel(d, xw, 5, 230) << " " << shown_pixel(d, xw, caption.x, caption.y);

    // The real pointer moves over the client area.
    const POINT inside = vxwin_client_point(w, 50, 50);
    XWarpPointer(d, None, xw, 0, 0, 0, 0, inside.x, inside.y);
    XFlush(d);
    // A program polling the pointer in a loop of its own, taking no messages, sees it move.
    POINT p{-1, -1};
    for (int i = 0; i < 500 && !(GetCursorPos(&p) && p.x == inside.x && p.y == inside.y); ++i) usleep(10000);
    EXPECT_EQ(p.x, inside.x);
    EXPECT_EQ(p.y, inside.y);
    pump_until([&] { return count(w, WM_MOUSEMOVE) > 0; });
    bool moved_inside = false;
    for (const Logged& l : log())
        moved_inside |= l.hwnd == w && l.msg == WM_MOUSEMOVE && GET_X_LPARAM(l.lp) == 50 && GET_Y_LPARAM(l.lp) == 50;
    EXPECT_TRUE(moved_inside);

    // A key pressed on the server's keyboard: a key message and its character from text input.
    if (void* xtst = dlopen("libXtst.so.6", RTLD_NOW)) {
        const auto fake = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
        XSetInputFocus(d, xw, RevertToParent, CurrentTime);
        XSync(d, False);
        pump_until([] { return false; }, 200);  // let the focus arrive
        const unsigned code = XKeysymToKeycode(d, XK_a);
        fake(d, code, True, 0);
        fake(d, code, False, 0);
        XFlush(d);
        EXPECT_TRUE(pump_until([&] { return count(w, WM_KEYDOWN) > 0 && count(w, WM_CHAR) > 0; }));
        EXPECT_EQ(count(w, WM_CHAR), 1) << "the character comes once, from text input, not again from the key";
        for (const Logged& l : log()) {
            if (l.msg == WM_KEYDOWN) {
                EXPECT_EQ(l.wp, static_cast<WPARAM>('A'));
            }
            if (l.msg == WM_CHAR) {
                EXPECT_EQ(l.wp, static_cast<WPARAM>('a'));
            }
        }
        // Alt with a letter is a mnemonic: WM_SYSCHAR, never a character typed.
        const unsigned alt = XKeysymToKeycode(d, XK_Alt_L), b = XKeysymToKeycode(d, XK_b);
        fake(d, alt, True, 0);
        fake(d, b, True, 0);
        fake(d, b, False, 0);
        fake(d, alt, False, 0);
        XFlush(d);
        EXPECT_TRUE(pump_until([&] { return count(w, WM_SYSCHAR) > 0; }));
        pump_until([] { return false; }, 200);  // text input that should not come
        EXPECT_EQ(count(w, WM_CHAR), 1);
    }

    // CF_TEXT and the desktop's clipboard meet: code page 1252 with CR LF here, UTF-8 with LF there.
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    const char ours[] = "Gr\xFC\xDF" "e\r\nzwei";
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof ours);
    std::memcpy(GlobalLock(h), ours, sizeof ours);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    char* theirs = SDL_GetClipboardText();
    EXPECT_STREQ(theirs, "Gr\xC3\xBC\xC3\x9F" "e\nzwei");
    SDL_free(theirs);
    SDL_SetClipboardText("caf\xC3\xA9\nau lait");
    ASSERT_TRUE(OpenClipboard(w));
    const char* got = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    EXPECT_STREQ(got, "caf\xE9\r\nau lait");
    CloseClipboard();

    // The close button of the real window asks the program's window to close.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xw;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, xw, False, NoEventMask, &ev);
    XFlush(d);
    EXPECT_TRUE(pump_until([&] { return !IsWindow(w); }));
    EXPECT_EQ(count(w, WM_CLOSE), 1);

    XCloseDisplay(d);
}

// A window drawn in many small steps, each followed by a look at the queue as a long drawing
// makes, is shown only now and then while it goes on, then once when the loop is idle, and only
// what changed; an idle screen is not shown again.
TEST_F(SdlDisplay, DrawingIsShownWhenDoneAndOnlyWhereItChanged) {
    const HWND w = frame(20, 20, 260, 180);
    Display* d = nullptr;
    ASSERT_TRUE(pump_until([&] { return (d = XOpenDisplay(server_->display().c_str())) != nullptr; }));
    Window xw = 0;
    ASSERT_TRUE(pump_until([&] { return (xw = find_window(d, 320, 240)) != 0; }));
    pump_until([] { return false; }, 300);  // settled

    const uint32_t idle = vxwin_presentations();
    pump_until([] { return false; }, 300);
    EXPECT_EQ(vxwin_presentations(), idle) << "nothing changed, nothing shown";

    const uint64_t pixels = vxwin_presented_pixels();
    const uint32_t shown = vxwin_presentations();
    const auto t0 = std::chrono::steady_clock::now();
    const HDC dc = GetDC(w);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    constexpr int kSteps = 400;
    for (int i = 0; i < kSteps; ++i) {
        const RECT r{(i % 20) * 10, (i / 20) * 5, (i % 20) * 10 + 10, (i / 20) * 5 + 5};
        FillRect(dc, &r, red);
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    DeleteObject(red);
    ReleaseDC(w, dc);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Progress is shown at most every 50 ms while the drawing goes on.
    EXPECT_LE(vxwin_presentations() - shown, uint32_t(ms / 50) + 1) << kSteps << " steps in " << ms << " ms";
    // Idle, the loop shows the last step at once, in one presentation.
    const uint32_t before_idle = vxwin_presentations();
    vxwin_run_until_idle();
    EXPECT_EQ(vxwin_presentations(), before_idle + 1);
    const POINT last = vxwin_client_point(w, 195, 97);
    EXPECT_TRUE(pump_until([&] { return shown_pixel(d, xw, last.x, last.y) == 0xFF0000; })) << "the last step is shown";
    EXPECT_EQ(vxwin_presentations(), before_idle + 1) << "by that one presentation";
    EXPECT_LE(vxwin_presented_pixels() - pixels, uint64_t(2 * 200 * 100)) << "about the 200 x 100 pixels drawn";
    XCloseDisplay(d);
}

// The clipboard as another client of the server changes it: its text offered anew wins over what
// the program put on the clipboard since, though it equals the text taken before; the program's
// own text, coming back from the desktop, leaves the format set beside it.
TEST_F(SdlDisplay, TheDesktopsTextWinsWheneverItsOwnerChanges) {
    if (vxtest::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    const HWND w = frame(40, 40, 200, 120);
    vxtest::TempDir dir;
    vxtest::write_file(dir / "word.txt", "Harvest");
    const UINT picture = RegisterClipboardFormatA("Test Picture");
    const auto text = [&] {
        std::string t;
        EXPECT_TRUE(OpenClipboard(w));
        if (const HANDLE h = GetClipboardData(CF_TEXT)) {
            t = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
        }
        CloseClipboard();
        return t;
    };
    const auto offered = [&](UINT format) { return IsClipboardFormatAvailable(format) != FALSE; };
    const auto put = [&](std::vector<std::pair<UINT, std::string>> blocks) {
        ASSERT_TRUE(OpenClipboard(w));
        EmptyClipboard();
        for (const auto& [format, bytes] : blocks) {
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
            std::memcpy(GlobalLock(h), bytes.c_str(), bytes.size() + 1);
            GlobalUnlock(h);
            SetClipboardData(format, h);
        }
        CloseClipboard();
    };

    vxtest::Xclip first(dir / "word.txt");
    ASSERT_TRUE(vxtest::wait_until(true, vxtest::desktop_offers_text));
    EXPECT_EQ(text(), "Harvest");
    put({{picture, "pixels"}});
    EXPECT_TRUE(offered(picture));
    EXPECT_FALSE(offered(CF_TEXT));

    vxtest::Xclip again(dir / "word.txt");
    ASSERT_TRUE(first.gone_within(5000)) << "the second copy took the clipboard";
    EXPECT_EQ(text(), "Harvest");
    EXPECT_FALSE(offered(picture));

    put({{CF_TEXT, "ours"}, {picture, "pixels"}});
    ASSERT_TRUE(again.gone_within(5000)) << "our text took the clipboard";
    EXPECT_EQ(text(), "ours");
    EXPECT_TRUE(offered(picture));
}

// A desktop asked larger than the screen (a laptop's, say) starts within the screen's usable area,
// so that the program's menu bar stays in reach, and the desktop takes the window's size.
TEST(SdlDisplayFit, ADesktopLargerThanTheScreenStartsWithinIt) {
    if (vxtest::find_program("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    vxtest::Xvfb server;  // 640 x 480
    if (server.display().empty()) GTEST_SKIP() << "Xvfb did not start";
    vxtest::in_own_process([&] {
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("VELMORA_DISPLAY", "sdl", 1);
        setenv("VELMORA_SCREEN", "1280x1024", 1);
        ASSERT_STREQ(vxwin_display_name(), "sdl");
        EXPECT_TRUE(pump_until([] { return GetSystemMetrics(SM_CXSCREEN) == 640 && GetSystemMetrics(SM_CYSCREEN) == 480; }))
            << GetSystemMetrics(SM_CXSCREEN) << " x " << GetSystemMetrics(SM_CYSCREEN);
        Display* d = XOpenDisplay(server.display().c_str());
        ASSERT_NE(d, nullptr);
        Window xw = 0;
        EXPECT_TRUE(pump_until([&] { return (xw = find_window(d, 640, 480)) != 0; })) << "the window fills the screen";
        if (xw) {
            int x = -1, y = -1;
            Window child;
            XTranslateCoordinates(d, xw, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
        }
        XCloseDisplay(d);
        SDL_Quit();
    });
}

}  // namespace
