// A known arrangement of windows on a small desktop, compared with a checked-in picture.
#include "../src/png_io.h"
#include "picture.h"
#include "vxtest/support.h"
#include "win_fixture.h"

using namespace wintest;

namespace {

// The desktop is made once per process, at its first use: its size is set before any test runs.
const bool kScreen = (setenv("VELMORA_SCREEN", "480x360", 1), true);

// Handles of the top-level windows, filled in by arrange(). Both tests read them to choose what to
// capture or which pixels to treat leniently.
struct Arrangement {
    HWND back, front, tool, dialog, icon;
    std::vector<RECT> text_areas;  // caption text: its pixels depend on the font renderer
};

// Works in screen coordinates, from the window's outer rectangle inwards. The frame width follows
// the style, as a sizing frame and a dialog frame have different metrics, and the same width is
// used for the sides and the top.
RECT caption_text_area(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    const LONG style = static_cast<LONG>(GetWindowLongA(h, GWL_STYLE));
    const int frame = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    const bool tool = GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW;
    const int cap = GetSystemMetrics(tool ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
    // From after the icon to before the buttons (three at most).
    return {r.left + frame + 18, r.top + frame, r.right - frame - 3 * GetSystemMetrics(SM_CXSIZE) - 2, r.top + frame + cap};
}

// Positions overlap on purpose: the back window spans x 16 to 276 and y 16 to 206, and the front
// one starts at 150, 86, so clipping and stacking show in the picture. Changing any number here
// calls for a new reference picture.
Arrangement arrange() {
    Arrangement a{};
    a.back = CreateWindowExA(0, "LogWin", "Document", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 16,
                             16, 260, 190, nullptr, nullptr, nullptr, nullptr);
    SetScrollRange(a.back, SB_VERT, 0, 100, TRUE);
    SetScrollPos(a.back, SB_VERT, 30, TRUE);
    // A page of 50 in the range 0 to 99 gives a thumb of half the track, unlike the vertical bar,
    // which has no page set.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 50, 0, 0};
    SetScrollInfo(a.back, SB_HORZ, &si, TRUE);

    a.icon = CreateWindowExA(0, "LogWin", "Minimised", WS_OVERLAPPEDWINDOW | WS_MINIMIZE | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);

    a.front = CreateWindowExA(WS_EX_OVERLAPPEDWINDOW, "LogWin", "Velmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 150, 86,
                              300, 200, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(WS_EX_CLIENTEDGE, "LogWin", "", WS_CHILD | WS_VISIBLE, 8, 8, 120, 80, a.front, nullptr, nullptr,
                    nullptr);
    CreateWindowExA(0, "LogWin", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 140, 8, 130, 80, a.front, nullptr,
                    nullptr, nullptr);

    a.tool = CreateWindowExA(WS_EX_TOOLWINDOW, "LogWin", "Tools", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 330,
                             20, 110, 70, a.front, nullptr, nullptr, nullptr);
    a.dialog = CreateWindowExA(WS_EX_DLGMODALFRAME, "LogGrey", "Settings", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                               40, 200, 180, 90, a.front, nullptr, nullptr, nullptr);
    // The windows created after the front one may have taken the activation. It goes back before
    // the loop runs, so that the captions are painted in their final state.
    SetActiveWindow(a.front);
    vxwin_run_until_idle();
    // The minimised window is left out, so its caption is compared like any other pixel.
    for (HWND h : {a.back, a.front, a.tool, a.dialog}) a.text_areas.push_back(caption_text_area(h));
    return a;
}

// PtInRect leaves out the right and bottom edges, so areas that touch do not share pixels.
bool in_any(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (PtInRect(&r, {x, y})) return true;
    return false;
}

class Screenshot : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        register_class("LogGrey", 0, COLOR_3DFACE + 1);
    }
    // A class cannot be unregistered while a window of it exists, so this comes after the base
    // class's teardown.
    void TearDown() override {
        WinTest::TearDown();
        UnregisterClassA("LogGrey", nullptr);
    }
};

TEST_F(Screenshot, KnownArrangementMatchesTheCheckedInPicture) {
    ASSERT_TRUE(kScreen);
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    const Arrangement a = arrange();
    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/windows95_arrangement.png";
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "desktop.png").string();
    ASSERT_TRUE(vxwin_screenshot(nullptr, shot.c_str()));
    int text_pixels = 0;
    // Within a caption area the callback returns true whatever the colour, and counts the pixels
    // that could be lettering. Without that count, captions drawn with no text would go unnoticed.
    expect_same_picture(shot, reference, [&](int x, int y, uint32_t g) {
        if (!in_any(a.text_areas, x, y)) return false;
        text_pixels += g == 0xffffff || g == 0xc0c0c0;  // caption text, active or not
        return true;
    });
    EXPECT_GT(text_pixels, 40) << "the captions show their text";
}

TEST_F(Screenshot, OneWindowAlone) {
    const Arrangement a = arrange();
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "front.png").string();
    ASSERT_TRUE(vxwin_screenshot(a.front, shot.c_str()));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(vxwin::png::read_pixels(shot, w, h, px));
    RECT r;
    GetWindowRect(a.front, &r);
    EXPECT_EQ(w, r.right - r.left);
    EXPECT_EQ(h, std::min<LONG>(r.bottom, 360) - r.top) << "cut at the screen's edge";
    // Pixels are stored row by row, so the index is row * w + column. With a width of 300 the
    // column is 150, screen x 300, left of the tool window that starts at 330.
    EXPECT_EQ(px[size_t(GetSystemMetrics(SM_CYFRAME) + 3) * w + w / 2], 0x000080u) << "the active caption";
    EXPECT_FALSE(vxwin_screenshot(a.front, (tmp.str() + "/no/such/folder/x.png").c_str()));
}

}  // namespace
