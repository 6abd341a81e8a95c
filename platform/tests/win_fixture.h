#pragma once
// Shared by the window manager's tests: a fresh desktop per test on a manual clock, and window
// classes whose procedures log the messages they get.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vxwin.h"
#include "vxwin/testing.h"

namespace wintest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

inline std::vector<Logged>& log() {
    static std::vector<Logged> l;
    return l;
}

// What a test lets a logging window do with a message before DefWindowProc: answer it (true
// with *result) or pass it on.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline Handler& handler() {
    static Handler h;
    return h;
}

inline LRESULT CALLBACK logging_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    log().push_back({h, m, wp, lp});
    LRESULT r = 0;
    if (handler() && handler()(h, m, wp, lp, &r)) return r;
    return DefWindowProcA(h, m, wp, lp);
}

// The messages of the log that are in `which`, in order, as (window, message) pairs.
inline std::vector<std::pair<HWND, UINT>> picked(std::initializer_list<UINT> which) {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Logged& l : log())
        for (UINT m : which)
            if (l.msg == m) out.emplace_back(l.hwnd, l.msg);
    return out;
}

inline int count(HWND h, UINT m) {
    int n = 0;
    for (const Logged& l : log()) n += l.hwnd == h && l.msg == m;
    return n;
}

class WinTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxwin_reset();
        vxwin_clock_set_manual(true);
        log().clear();
        handler() = nullptr;
        register_class("LogWin", 0, COLOR_WINDOW + 1);
        register_class("LogDbl", CS_DBLCLKS, COLOR_WINDOW + 1);
    }
    void TearDown() override {
        handler() = nullptr;
        vxwin_reset();
        UnregisterClassA("LogWin", nullptr);
        UnregisterClassA("LogDbl", nullptr);
        vxwin_clock_reset();
    }

    static void register_class(const char* name, UINT style, int brush) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = logging_proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(brush));
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }

    // A visible overlapped window with its client area at (x, y) of the given size.
    static HWND frame(int x, int y, int cx, int cy, DWORD style = WS_OVERLAPPEDWINDOW, const char* cls = "LogWin") {
        RECT r{x, y, x + cx, y + cy};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        return CreateWindowExA(0, cls, "Test", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    }

    static HWND child(HWND parent, int x, int y, int cx, int cy, DWORD style = 0, int id = 1,
                      const char* cls = "LogWin") {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // The colour the desktop shows at a screen point.
    static COLORREF screen_pixel(int x, int y) {
        const HDC dc = GetDC(nullptr);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(nullptr, dc);
        return c;
    }
};

}  // namespace wintest
