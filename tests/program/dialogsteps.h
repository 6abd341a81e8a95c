#pragma once
// Steps taken in a modal dialog one after the other, as a user takes them: each when the dialog
// takes input again (an alert or dialog over it is answered first) and what the last step posted
// has run. A timer of the dialog's takes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "user.h"
#include "vxwin/system.h"

namespace program {

using Step = std::function<void(HWND dlg)>;

struct StepRun {
    HWND dlg;
    std::deque<Step> steps;
};

inline std::vector<StepRun>& step_runs()
{
    static std::vector<StepRun> runs;
    return runs;
}

inline void CALLBACK take_step(HWND h, UINT, UINT_PTR id, DWORD)
{
    auto& runs = step_runs();
    const auto it = std::find_if(runs.begin(), runs.end(), [h](const StepRun& r) { return r.dlg == h; });
    if (it == runs.end()) {
        KillTimer(h, id);
        return;
    }
    if (!IsWindowEnabled(h))
        return;
    if (it->steps.empty()) {
        KillTimer(h, id);
        runs.erase(it);
        return;
    }
    const Step s = std::move(it->steps.front());
    it->steps.pop_front();
    s(h);
}

// The steps for dialog dlg, one every `ms` of the program's clock at the earliest. The clock runs
// on its own again: a test that moved it by hand (Program::run_for) may have stopped it.
inline void steps_in(HWND dlg, std::deque<Step> steps, UINT ms = 200)
{
    vxwin_clock_set_manual(false);
    step_runs().push_back({dlg, std::move(steps)});
    SetTimer(dlg, 0x5E95, ms, take_step);
}
inline Answers::Answer steps(std::deque<Step> s)
{
    return [s](HWND dlg) { steps_in(dlg, s); };
}

// Text typed over the whole text of a dialog's field, which is clicked first.
inline void retype(HWND dlg, int id, const std::string& text)
{
    vxwin_input_click(centre(GetDlgItem(dlg, id)), VK_LBUTTON);
    tap(VK_HOME);
    vxwin_input_key(VK_SHIFT, TRUE);
    tap(VK_END);
    vxwin_input_key(VK_SHIFT, FALSE);
    vxwin_input_text(text.c_str());
}

inline std::string text_of(HWND dlg, int id)
{
    char s[256] = "";
    GetDlgItemTextA(dlg, id, s, sizeof s);
    return s;
}

// Whether a control of a dialog is shown and takes input.
inline bool usable(HWND dlg, int id)
{
    const HWND c = GetDlgItem(dlg, id);
    return c && IsWindowVisible(c) && IsWindowEnabled(c);
}

// The "Modules" dialog of the File menu: the module named `name` clicked in its list, and then
// "Execute".
inline Answers::Answer choose_module(std::string name)
{
    return [name](HWND dlg) {
        const HWND list = GetDlgItem(dlg, 3);
        const LRESULT row = SendMessageA(list, LB_FINDSTRING, WPARAM(-1), LPARAM(name.c_str()));
        if (row < 0) {
            std::string all;
            const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                char t[128] = "";
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(t));
                all += std::string(" [") + t + "]";
            }
            ADD_FAILURE() << name << " is not among" << all;
            vxwin_dialog_press(dlg, 2);
            return;
        }
        // Scrolled into view first, as a user would when the list is longer than its box.
        SendMessageA(list, LB_SETTOPINDEX, WPARAM(row), 0);
        RECT r{};
        SendMessageA(list, LB_GETITEMRECT, WPARAM(row), LPARAM(&r));
        vxwin_input_click(vxwin_client_point(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2), VK_LBUTTON);
        click(27)(dlg);  // "Execute"
    };
}

// The module named `name` executed from the "Modules" dialog; the dialog ends once what it started
// has ended.
inline Answers::Answer execute_module(std::string name)
{
    return [name](HWND dlg) {
        choose_module(name)(dlg);
        steps_in(dlg, {[](HWND) {}, [](HWND d) { vxwin_dialog_press(d, 2); }});  // "Exit"
    };
}

}  // namespace program
