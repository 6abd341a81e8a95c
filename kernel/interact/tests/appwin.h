/*
 * Builds a fresh set of windows before each test and compares what windows draw with stored
 * pictures. SetUp resets the window system, registers the classes on its first run, then creates
 * the frame and its children; TearDown undoes this. WM_COMMAND messages reach a test through
 * frame_proc and the shared list behind commands(), which SetUp empties. The picture helpers bring
 * screen and PNG pixels to the same 0xRRGGBB form, so that plain integers can be compared.
 */
#pragma once
// Shared by the tests of the kernel's window classes: the classes registered; a frame window as
// the main program makes it, registered with the kernel, with a module bar (100), a toolbar (101)
// holding the view, page and key controls, a status bar (104) and a module execution window
// (106); a fresh desktop on the manual clock for every test; pixels of windows, and pictures
// compared with checked-in PNGs.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vxk/bubble.h"
#include "vxk/curve.h"
#include "vxk/mdiwin.h"
#include "vxk/modexec.h"
#include "vxk/sheet.h"
#include "vxk/status.h"
#include "vxtest/support.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace kwin {

inline HINSTANCE kernel() { return GetModuleHandleA("VXKERNEL.DLL"); }

// WM_COMMAND messages the frame received, in order.
struct Command {
    WPARAM wp;
    LPARAM lp;
};
inline std::vector<Command>& commands()
{
    // One list for the whole program, even when several test files include this header: frame_proc
    // is a plain callback and has no fixture to store into.
    static std::vector<Command> c;
    return c;
}

inline LRESULT CALLBACK frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        commands().push_back({wp, lp});
    return DefWindowProcA(h, m, wp, lp);
}

inline void register_test_class(const char* name, WNDPROC proc, int brush)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one instead of a brush handle; callers
    // pass it with the one already added.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(brush));
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        vxwin_clock_set_manual(true);
        commands().clear();
        // The initialiser runs in the first SetUp of the process only. Later tests reset the
        // window system but use the same registrations, so a class that every test needs belongs
        // in this list.
        static const bool registered = [] {
            registerStatus(kernel());
            me_register(kernel());
            register_bobblehlp(kernel());
            register_curved(kernel());
            register_sheet(kernel());
            register_graydlg(kernel());
            registerBitmap(kernel());
            register_test_class("KwinFrame", frame_proc, COLOR_APPWORKSPACE + 1);
            register_test_class("KwinPlain", DefWindowProcA, COLOR_BTNFACE + 1);
            return true;
        }();
        (void)registered;
        frame = CreateWindowExA(0, "KwinFrame", "Velmora", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
        modbar = child("KwinPlain", "", 0, 0, 0, 300, 40, APP_MODULEBAR);
        toolbar = child("KwinPlain", "", 0, 0, 40, 400, 30, APP_TOOLBAR);
        for (int id : {1, 2, 3, 4, 5, 6})
            child("BUTTON", "", BS_RADIOBUTTON, 4 + 20 * (id - 1), 4, 16, 16, id, toolbar);
        // The remainder sets the order: 15 to 20 give 1 to 6 and stand at x = 150 to 250, and 7
        // stays 7 and ends the row at 270, left of the page number at 300.
        for (int id : {7, 15, 16, 17, 18, 19, 20})
            child("BUTTON", "", BS_CHECKBOX, 130 + 20 * (id % 14), 4, 16, 16, id, toolbar);
        child("STATIC", "", 0, 300, 4, 40, 16, TB_PAGENUM, toolbar);
        child("STATIC", "", 0, 340, 4, 50, 16, TB_KEYTEXT, toolbar);
        RECT cr;
        GetClientRect(frame, &cr);
        // Placed from the client height, as caption and borders take part of the frame's 480
        // pixels.
        status = child("VEL_STATUS", "Velmora Status Bar", 0, 0, cr.bottom - 24, cr.right, 24, APP_STATUSBAR);
        modexec = child("CLS_MODEXEC", "", WS_BORDER, 10, 100, 100, 30, APP_MODEXEC);
        // What earlier tests left in the glue's state.
        HT_unlock(0x7FFF);
        HT_show("");
        wind_setapp(frame);
        SC_set(0);
        vxwin_run_until_idle();
    }
    void TearDown() override
    {
        // The kernel is given no frame before the reset, so that it is not left with the handle of
        // a window that is gone.
        wind_setapp(nullptr);
        vxwin_reset();
        vxwin_clock_reset();
    }

    HWND child(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id, HWND parent = nullptr)
    {
        // For a child window the menu argument carries the control id. Without a parent the frame
        // is used, so the frame has to exist first.
        return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent ? parent : frame,
                               reinterpret_cast<HMENU>(INT_PTR(id)), kernel(), nullptr);
    }

    HWND frame = nullptr, modbar = nullptr, toolbar = nullptr, status = nullptr, modexec = nullptr;
};

// ---- pixels ----

// A window's client pixels as 0x00RRGGBB, row by row.
struct Pixels {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Not range-checked: with w = 10, at(10, 2) reads index 30, which is pixel (0, 3).
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline Pixels client_pixels(HWND hwnd)
{
    Pixels p;
    RECT r;
    GetClientRect(hwnd, &r);
    p.w = r.right;
    p.h = r.bottom;
    HDC hdc = GetDC(hwnd);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const COLORREF c = GetPixel(hdc, x, y);
            // COLORREF keeps red in the low byte, so the channels are swapped round: pure red
            // 0x0000FF becomes 0xFF0000.
            p.px.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    ReleaseDC(hwnd, hdc);
    return p;
}

constexpr uint32_t kWhite = 0xFFFFFF, kLight = 0xC0C0C0, kGrey = 0x808080, kBlack = 0;

// ---- pictures ----

inline bool read_png(const std::string& path, int& w, int& h, std::vector<uint32_t>& px)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return false;
    // Set after the header is read, because that step fills in the format of the file. BGRA bytes
    // read as a little-endian word give 0xAARRGGBB.
    img.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> buf(size_t(img.width) * img.height);
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr))
        return false;
    // The outputs are written only once the whole picture is decoded; after a failure they keep
    // their old values.
    w = int(img.width);
    h = int(img.height);
    px.resize(buf.size());
    for (size_t i = 0; i < buf.size(); ++i)
        px[i] = buf[i] & 0xFFFFFF;
    return true;
}

// Compares w x h pixels (0xRRGGBB) with data/<name>.png; VX_UPDATE_PICTURES=1 writes it anew.
inline void expect_pixels(const std::string& name, const std::vector<uint32_t>& px, uint32_t w, uint32_t h)
{
    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/" + name + ".png";
    if (std::getenv("VX_UPDATE_PICTURES")) {
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = w;
        img.height = h;
        img.format = PNG_FORMAT_BGRA;
        std::vector<uint32_t> out(px);
        // Callers leave the top byte zero, which would be stored as fully transparent.
        for (uint32_t& p : out)
            p |= 0xFF000000;
        ASSERT_TRUE(png_image_write_to_file(&img, reference.c_str(), 0, out.data(), 0, nullptr));
    }
    int rw = 0, rh = 0;
    std::vector<uint32_t> want;
    // Runs after an update too, and then reads back the file just written. A failed ASSERT leaves
    // this function but not the test that called it.
    ASSERT_TRUE(read_png(reference, rw, rh, want)) << reference;
    ASSERT_EQ(std::make_pair(uint32_t(rw), uint32_t(rh)), std::make_pair(w, h)) << name;
    int differ = 0;
    // Every difference is counted but only the first five are printed. px must hold w * h values;
    // with w = 64, index 130 is reported as pixel 2, 2.
    for (size_t i = 0; i < px.size(); ++i)
        if ((px[i] & 0xFFFFFF) != want[i] && differ++ < 5)
            ADD_FAILURE() << name << ": pixel " << i % w << ", " << i / w << std::hex << " " << px[i] << " not " << want[i];
    EXPECT_EQ(differ, 0) << name;
}

// Compares the window (frame included) with data/<name>.png. Inside the text areas (window
// coordinates) the pixels are the font renderer's: there the picture only has to show some ink.
// VX_UPDATE_PICTURES=1 writes the reference anew; look at it before checking it in.
inline void expect_picture(HWND hwnd, const std::string& name, const std::vector<RECT>& text_areas)
{
    const std::string reference = std::string(VX_TEST_DATA_DIR) + "/" + name + ".png";
    vxtest::TempDir tmp;
    const std::string shot = (tmp / "shot.png").string();
    ASSERT_TRUE(vxwin_screenshot(hwnd, shot.c_str()));
    // After an update the pixels match by themselves, but the ink check below can still fail.
    if (std::getenv("VX_UPDATE_PICTURES"))
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    int w = 0, h = 0, rw = 0, rh = 0;
    std::vector<uint32_t> got, want;
    ASSERT_TRUE(read_png(shot, w, h, got));
    ASSERT_TRUE(read_png(reference, rw, rh, want)) << reference;
    // Both sizes must agree before the loop, which indexes the two pictures with the width and
    // height of the first.
    ASSERT_EQ(w, rw);
    ASSERT_EQ(h, rh);
    int differ = 0;
    std::vector<int> ink(text_areas.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t g = got[size_t(y) * w + x], e = want[size_t(y) * w + x];
            bool text = false;
            // The right and bottom edges of an area lie outside it. A pixel in two overlapping
            // areas counts for both.
            for (size_t i = 0; i < text_areas.size(); ++i)
                if (PtInRect(&text_areas[i], POINT{x, y})) {
                    text = true;
                    // Light grey, white and 0xFFFFD2 count as background, any other colour as ink;
                    // an area passes with at least 11 such pixels.
                    ink[i] += g != kLight && g != kWhite && g != 0xFFFFD2;
                }
            if (!text && g != e && differ++ < 10)
                ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") " << std::hex << g << " not " << e;
        }
    EXPECT_EQ(differ, 0) << name;
    for (size_t i = 0; i < ink.size(); ++i)
        EXPECT_GT(ink[i], 10) << name << ": text area " << i << " shows text";
}

}  // namespace kwin
