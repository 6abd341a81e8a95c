#pragma once
// The full-window editor driven from a test: it runs its own message loop inside the call that
// opens it, so what the test does while one is open is queued beforehand as steps that run in the
// editor's loop when their turn comes (an F12 key of the test's own).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inputsteps.h"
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
