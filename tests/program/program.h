#pragma once
// The main program run in the test process on the headless desktop: started as WinMain starts it,
// its message loop run until nothing is left to do, ended by its own frame window. The kernel
// starts once in a process, so each test runs the program in a process of its own
// (vxtest::in_own_process); the kernel library is attached when that process starts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "vxk/events.h"
#include "vxk/modules.h"
#include "vxk/startup.h"
#include "vxwin.h"
#include "vxwin/testing.h"
#include "vxtest/support.h"

namespace program {

constexpr uint32_t kTestModule = vx_fourcc("xTST");  // the test module's extended id

// The kernel library as the system attaches it before the program runs.
inline bool attached = [] {
    return DllMain(GetModuleHandleA("VXKERNEL.DLL"), DLL_PROCESS_ATTACH, nullptr) != FALSE;
}();

// A setup file in the folder that names the modules to load and, when given, the fonts (files of
// the folder's FONTS).
inline void write_setup(const std::filesystem::path& file, const std::vector<std::string>& modules,
                        const std::vector<std::string>& fonts = {})
{
    auto list = [](const std::vector<std::string>& names) {
        std::string l = "[";
        for (size_t i = 0; i < names.size(); ++i)
            l += (i ? " \"" : "\"") + names[i] + "\"";
        return l + "]\r\n";
    };
    std::string text = "NRV Velmora Setup File\r\n\r\n#ExternModules\r\n Filenames        = " + list(modules);
    if (!fonts.empty())
        text += "\r\n#Fonts\r\n Filenames        = " + list(fonts);
    vxtest::write_file(file, text);
}

class Program {
public:
    ~Program()
    {
        if (running_ && frame())
            DestroyWindow(frame());
        pump();
        if (opened_)
            app_close();
    }

    // Starts the program with a command line; the result of its start (0 when it runs).
    int open(const std::string& cmdline)
    {
        cmdline_ = cmdline;
        const int r = app_open(GetModuleHandleA(nullptr), nullptr, cmdline_.data(), SW_SHOWDEFAULT);
        opened_ = r == 0;
        running_ = opened_;
        pump();
        return r;
    }

    // Takes every message that is ready through the program's loop; false once it has quit.
    bool pump()
    {
        MSG msg;
        while (running_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                running_ = false;
                exit_code_ = int(msg.wParam);
                break;
            }
            app_dispatch(&msg);
        }
        return running_;
    }

    // Lets the clock run on, the timers that fall due firing on the way.
    void run_for(DWORD ms)
    {
        vxwin_run_for(ms);
        pump();
    }

    // A key pressed or released, as the display reports it.
    void key(UINT vk, bool down)
    {
        vxwin_input_key(vk, down);
        pump();
    }
    void press(UINT vk)
    {
        key(vk, true);
        key(vk, false);
    }

    HWND frame() const { return FindWindowA("VXMAINWINDOW", nullptr); }
    bool running() const { return running_; }
    int exit_code() const { return exit_code_; }

    // A child of the frame window in its client coordinates.
    RECT child(int id) const
    {
        RECT r{};
        GetWindowRect(GetDlgItem(frame(), id), &r);
        MapWindowPoints(nullptr, frame(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

private:
    std::string cmdline_;
    bool opened_ = false;
    bool running_ = false;
    int exit_code_ = -1;
};

}  // namespace program
