#pragma once
// Steps of a test queued as input: each runs in whichever message loop takes its turn in the
// input queue (an F12 key of the test's own), so that a test can act inside a loop that a module
// runs itself (an editor's window) while the call that opened it has not returned.

#include <deque>
#include <functional>

#include "vxwin.h"
#include "vxwin/testing.h"

namespace program {

// Test steps run in whichever loop takes their turn in the input queue.
class InputSteps {
public:
    InputSteps() { hook_ = SetWindowsHookExA(WH_GETMESSAGE, proc, nullptr, GetCurrentThreadId()); }
    ~InputSteps()
    {
        UnhookWindowsHookEx(hook_);
        queue().clear();
    }
    void then(std::function<void()> f)
    {
        queue().push_back(std::move(f));
        vxwin_input_key(VK_F12, TRUE);
        vxwin_input_key(VK_F12, FALSE);
    }
    static bool all_run() { return queue().empty(); }

private:
    static std::deque<std::function<void()>>& queue()
    {
        static std::deque<std::function<void()>> q;
        return q;
    }
    static LRESULT CALLBACK proc(int code, WPARAM wp, LPARAM lp)
    {
        auto* m = reinterpret_cast<MSG*>(lp);
        // An active window without the focus (one just back from its icon) gets its keys as
        // system keys: a step's key counts either way, so that a test fails there, not waits.
        const bool down = m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN;
        if (code == HC_ACTION && wp == PM_REMOVE && down && m->wParam == VK_F12) {
            m->message = WM_NULL;
            if (!queue().empty()) {
                auto f = std::move(queue().front());
                queue().pop_front();
                f();
            }
        }
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    HHOOK hook_ = nullptr;
};

}  // namespace program
