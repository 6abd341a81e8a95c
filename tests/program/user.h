#pragma once
// Using the running program as a person does: menu commands, and the modal dialogs and alerts
// answered in turn, each one that opens handed to the next answer waiting, which may type, press
// keys or click (what it posts runs in the dialog's own loop).

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "program.h"
#include "vxk/document.h"
#include "vxk/pages.h"
#include "vxk/store.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace program {

// The program in a folder of its own, made current, with a setup file "user.vsf" of no modules.
class UserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        write_setup(dir / "user.vsf", {});
        std::filesystem::current_path(dir.path());
    }
    vxtest::TempDir dir;
};

// The frames of the current page, bottom first.
inline std::vector<int32_t> page_frames()
{
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < n; ++i) {
        int32_t f = 0;
        dsm_lstsub(sub, i, &f);
        v.push_back(f);
    }
    return v;
}

// The kinds of data of the frames of the current page, bottom first.
inline std::vector<uint8_t> page_kinds()
{
    std::vector<uint8_t> kinds;
    for (int32_t f : page_frames()) {
        uint8_t type = 0;
        dom_frtype(f, &type, nullptr, nullptr);
        kinds.push_back(type);
    }
    return kinds;
}

// A command of the frame window's menu.
inline void command(Program& p, int id)
{
    PostMessageA(p.frame(), WM_COMMAND, WPARAM(id), 0);
    p.pump();
}

// The current document's window.
inline HWND doc_window()
{
    HWND wh = nullptr;
    EXPECT_EQ(pgm_wi(0, &wh, nullptr), 0);
    return wh;
}

class Answers {
public:
    using Answer = std::function<void(HWND dlg)>;

    Answers() { vxwin_set_dialog_hook(hook, this); }
    ~Answers() { vxwin_set_dialog_hook(nullptr, nullptr); }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    // The next dialog to open gets this answer.
    Answers& then(Answer a)
    {
        waiting_.push_back(std::move(a));
        return *this;
    }
    // The captions of the dialogs opened since the last call.
    std::vector<std::string> seen()
    {
        std::vector<std::string> s;
        s.swap(seen_);
        return s;
    }
    bool all_used() const { return waiting_.empty(); }

private:
    static void hook(void* ctx, const VxDialogInfo* info)
    {
        auto* self = static_cast<Answers*>(ctx);
        self->seen_.push_back(info->caption ? info->caption : "");
        if (self->waiting_.empty()) {
            ADD_FAILURE() << "no answer for \"" << self->seen_.back() << "\"";
            vxwin_dialog_press(info->hwnd, IDCANCEL);
            return;
        }
        Answer a = std::move(self->waiting_.front());
        self->waiting_.pop_front();
        a(info->hwnd);
    }

    std::deque<Answer> waiting_;
    std::vector<std::string> seen_;
};

// The first child of a dialog of a window class.
inline HWND child_of_class(HWND dlg, const char* cls)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(c, name, sizeof name);
        if (lstrcmpiA(name, cls) == 0)
            return c;
    }
    return nullptr;
}

// ---- answers ----

inline void tap(UINT vk)
{
    vxwin_input_key(vk, TRUE);
    vxwin_input_key(vk, FALSE);
}

inline Answers::Answer press(int id)
{
    return [id](HWND dlg) { vxwin_dialog_press(dlg, id); };
}
inline Answers::Answer key(UINT vk)
{
    return [vk](HWND) { tap(vk); };
}
inline Answers::Answer alt_f4()
{
    return [](HWND) {
        vxwin_input_key(VK_MENU, TRUE);
        tap(VK_F4);
        vxwin_input_key(VK_MENU, FALSE);
    };
}

// A file selector answered with a name typed whole into its edit field, and Enter.
inline Answers::Answer type_name(std::string name)
{
    return [name](HWND dlg) {
        SetWindowTextA(child_of_class(dlg, "EDIT"), name.c_str());
        tap(VK_RETURN);
    };
}

// The centre of a window in screen coordinates.
inline POINT centre(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A click on the dialog's control id, with the mouse.
inline Answers::Answer click(int id)
{
    return [id](HWND dlg) {
        HWND c = GetDlgItem(dlg, id);
        EXPECT_NE(c, nullptr) << "control " << id;
        vxwin_input_click(centre(c), VK_LBUTTON);
    };
}

// The screen point of a window's close box, found as the window's own hit test finds it.
inline POINT close_box(HWND h)
{
    RECT r{};
    GetWindowRect(h, &r);
    RECT box{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.top + 40; ++y)
        for (int x = r.right - 60; x < r.right; ++x)
            if (SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                box.left = std::min<LONG>(box.left, x);
                box.right = std::max<LONG>(box.right, x);
                box.top = std::min<LONG>(box.top, y);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    EXPECT_LE(box.left, box.right) << "no close box";
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}
inline Answers::Answer close_box()
{
    return [](HWND dlg) { vxwin_input_click(close_box(dlg), VK_LBUTTON); };
}

// A click on the button of a dialog that shows the text (its mnemonic left out).
inline Answers::Answer click_button(const char* text)
{
    return [text](HWND dlg) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char t[64] = "";
            GetWindowTextA(c, t, sizeof t);
            std::string s = t;
            s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
            if (s == text) {
                vxwin_input_click(centre(c), VK_LBUTTON);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    };
}

// A change as a user makes one without any module: a title typed into the current document's
// information, which a double click on its window's caption opens.
inline void change_title(Program& p, Answers& answers, const char* title)
{
    answers.then([title](HWND) {
        vxwin_input_text(title);
        tap(VK_RETURN);
    });
    const POINT caption = vxwin_window_point(doc_window(), 120, GetSystemMetrics(SM_CYFRAME) + 6);
    vxwin_input_click(caption, VK_LBUTTON);
    vxwin_input_click(caption, VK_LBUTTON);
    p.pump();
    EXPECT_EQ(answers.seen(), std::vector<std::string>{"Document Information"});
}

// What the message boxes that fn brings up say, "caption: text" each, every one answered with OK.
inline std::vector<std::string> messages_while(const std::function<void()>& fn)
{
    static std::vector<std::string> said;
    said.clear();
    vxwin_set_dialog_hook(
        [](void*, const VxDialogInfo* info) {
            said.push_back(std::string(info->caption ? info->caption : "") + ": " + (info->text ? info->text : ""));
            vxwin_dialog_press(info->hwnd, IDOK);
        },
        nullptr);
    fn();
    vxwin_set_dialog_hook(nullptr, nullptr);
    return said;
}

// Should an answer fail to end its dialog, the dialog would wait for ever: a second later this
// presses button id in its place and counts the miss.
inline int& fallbacks()
{
    static int n = 0;
    return n;
}
inline Answers::Answer or_else(int id)
{
    return [id](HWND dlg) {
        SetTimer(dlg, UINT_PTR(id), 1000, [](HWND h, UINT, UINT_PTR button, DWORD) {
            KillTimer(h, button);
            ++fallbacks();
            vxwin_dialog_press(h, int(button));
        });
    };
}

// Several answers given to one dialog in turn.
inline Answers::Answer all(std::vector<Answers::Answer> steps)
{
    return [steps](HWND dlg) {
        for (const auto& s : steps)
            s(dlg);
    };
}

// The steps taken in a dialog that runs a loop of its own (the print settings): it tells its
// owner, the frame window, each time it waits, and each wait takes the next step.
using Steps = std::deque<std::function<void(HWND)>>;

inline Steps& idle_steps()
{
    static Steps steps;
    return steps;
}

inline WNDPROC& frame_proc()
{
    static WNDPROC proc = nullptr;
    return proc;
}

inline LRESULT CALLBACK step_when_idle(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    Steps& steps = idle_steps();
    if (m == WM_ENTERIDLE && wp == MSGF_DIALOGBOX && !steps.empty()) {
        const HWND dlg = reinterpret_cast<HWND>(lp);
        auto step = std::move(steps.front());
        steps.pop_front();
        step(dlg);
        PostMessageA(dlg, WM_NULL, 0, 0);
        return 0;
    }
    return CallWindowProcA(frame_proc(), h, m, wp, lp);
}

// Menu command id, its dialog taking `steps` while it waits; afterwards every step has run.
inline void command_with_steps(Program& p, int id, Steps steps)
{
    idle_steps() = std::move(steps);
    frame_proc() = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(p.frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(step_when_idle)));
    command(p, id);
    SetWindowLongPtr(p.frame(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frame_proc()));
    p.pump();
    EXPECT_TRUE(idle_steps().empty()) << idle_steps().size() << " steps did not run";
}

// The step that chooses printer `name` in the print settings' list of printers.
inline std::function<void(HWND)> choose_printer(std::string name)
{
    return [name](HWND dlg) {
        const HWND list = GetDlgItem(dlg, 10);
        const LRESULT i = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
        ASSERT_GE(i, 0) << name << " is offered";
        SendMessageA(list, CB_SETCURSEL, WPARAM(i), 0);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(10, CBN_SELENDOK), LPARAM(list));
    };
}

}  // namespace program
