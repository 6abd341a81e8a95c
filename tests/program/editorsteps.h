#pragma once
// The full-window editor driven from a test: it runs its own message loop inside the call that
// opens it, so what the test does while one is open is queued beforehand as steps that run in the
// editor's loop when their turn comes (an F12 key of the test's own).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../modules/editor/zqedit/zqedit.h"
#include "../../modules/text/tests/picture.h"
#include "inputsteps.h"
#include "modbar.h"
#include "textuser.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace program {

constexpr const char* kCaption = "Velmora\xAE Text Editor";

using EditorSteps = InputSteps;

// Editors that a failing step left open are closed, so that the test ends.
inline void close_leftovers(std::vector<HWND> (*open)())
{
    for (HWND e : open()) {
        ADD_FAILURE() << "an editor was left open";
        DestroyWindow(e);
    }
}

// The open editor windows, last opened first.
inline std::vector<HWND> editors()
{
    std::vector<HWND> v;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char s[64] = "";
        GetWindowTextA(w, s, sizeof s);
        if (IsWindowVisible(w) && std::string(s) == kCaption)
            v.push_back(w);
    }
    return v;
}

// The editor's text as characters, its codes as '#'.
inline std::string editor_text(HWND editor)
{
    _VtxBlock b{};
    std::string s;
    const HWND box = GetDlgItem(editor, 337);
    if (SendMessageA(box, 1045 /* TWM_GETTEXT */, 0, reinterpret_cast<LPARAM>(&b)) && b.VtxSize > 0) {
        const auto* u = static_cast<const uint16_t*>(GlobalLock(b.VtxSelector));
        for (int32_t i = 0; u && i < b.VtxSize / 2; ++i)
            s.push_back(u[i] >= 32 ? char(u[i]) : u[i] == 13 ? '\r' : '#');
        GlobalUnlock(b.VtxSelector);
    }
    if (b.VtxSelector)
        GlobalFree(b.VtxSelector);
    return s;
}

// Compares the editor window below its button row (the text and the status line) with a picture.
inline void expect_editor_picture(HWND editor, const std::string& name)
{
    RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    shot(name);
    RECT c{};
    GetClientRect(editor, &c);
    c.top = 40;
    vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/" + name + ".png", int(c.right), int(c.bottom - c.top),
                      picture(editor, c));
}

// Whether the main program's menu is greyed at position 0 and its module bar disabled.
inline bool program_locked(Program& p)
{
    HMENU m = GetMenu(p.frame());
    return m && (GetMenuState(m, 0, MF_BYPOSITION) & MF_GRAYED) && !IsWindowEnabled(GetDlgItem(p.frame(), 100));
}

// The program on the sample document with the text module loaded: the editor module's id, or 0.
inline int32_t editor_on_sample(Program& p)
{
    return text_module_on_sample(p, "SAMPLE.VDK") != 0 ? evn_mfind(vx_fourcc("xTED"), nullptr) : 0;
}

// The click on "Text Editor" in the text module's Tools box, queued (the Tools tab open).
inline void queue_editor_command()
{
    vxwin_input_click(vxwin_client_point(top_box(), 18, 152 + GetSystemMetrics(SM_CYCAPTION)), VK_LBUTTON);
}

// A file chosen in the kernel's file selector: its name typed into the field, then OK.
inline Answers::Answer choose_file(std::string name)
{
    return [name](HWND dlg) {
        SetWindowTextA(child_of_class(dlg, "EDIT"), name.c_str());
        vxwin_dialog_press(dlg, IDOK);
    };
}

// A key pressed `times` with a modifier held.
inline void chord(UINT mod, UINT vk, int times = 1)
{
    vxwin_input_key(mod, TRUE);
    for (int i = 0; i < times; ++i)
        tap(vk);
    vxwin_input_key(mod, FALSE);
}

// The text module's Text Editor command, then `inside` run in the editor's loop, given the editor
// and the steps, which queue what must come after the input it gives.
inline void in_editor(Program& p, const std::function<void(HWND, EditorSteps&)>& inside)
{
    EditorSteps steps;
    click_box(p, 21, 12);  // the Tools tab
    queue_editor_command();
    steps.then([&] {
        const auto e = editors();
        ASSERT_EQ(e.size(), 1u);
        inside(e[0], steps);
    });
    p.pump();
    settle(p);
    EXPECT_TRUE(EditorSteps::all_run());
    close_leftovers(editors);
}

// Each test on the sample document with its text, in the program's own font.
class SampleTextTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        if (!HasFatalFailure() && !sample_with_text(dir.path()))
            GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    }
};

}  // namespace program
