// The full-window text editor's window as a user meets it on the sample document (the program
// started with its staged setup): the keys go back to the text after the Load Text file dialog,
// the Search and Replace dialogs show their "Origin" options whole, the scroll thumb stands at the
// bar's end at the text's end, an editor closed while maximised opens again on the screen, and a
// minimised editor comes back with its restore button while the program stays locked.

#include <string>
#include <vector>

#include "../../modules/text/tests/picture.h"
#include "editorsteps.h"
#include "textuser.h"

namespace {

using program::Program;
using Steps = program::EditorSteps;

constexpr int kReplace = 6;       // "Replace" of the kernel's question where the text goes
constexpr int kWorkArea = 338;    // the text view inside the editor's container
constexpr int kContainer = 337;

HWND view_of(HWND editor) { return GetDlgItem(GetDlgItem(editor, kContainer), kWorkArea); }

class EditorWindow : public program::SampleTextTest {};

// A dialog's picture compared with a checked-in one.
program::Answers::Answer expect_dialog(const char* name)
{
    return [name](HWND d) {
        RECT r{};
        GetClientRect(d, &r);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/" + name + ".png", int(r.right), int(r.bottom),
                          program::picture(d, r));
        vxwin_dialog_press(d, IDCANCEL);
    };
}

TEST_F(EditorWindow, FocusDialogsScrollBarAndPlace)
{
    vxtest::write_file(dir.path() / "LOADED.TXT", "Loaded line\r\n");
    vxtest::in_own_process([&] {
        Program p;
        const int32_t id = program::editor_on_sample(p);
        ASSERT_GT(id, 0);
        program::Answers answers;
        Steps steps;
        HWND focus_after_load = nullptr, view = nullptr;
        SCROLLINFO at_end{sizeof at_end, SIF_ALL, 0, 0, 0, 0, 0};
        RECT maximised{}, desk{};
        GetWindowRect(GetDesktopWindow(), &desk);

        // Load Text (insert a file) through the file selector, then a key: it reaches the text.
        steps.then([&] {
            const HWND e = program::editors().at(0);
            view = view_of(e);
            const std::string file = (dir.path() / "LOADED.TXT").string();
            answers.then([file](HWND d) {
                SetWindowTextA(program::child_of_class(d, "EDIT"), file.c_str());
                vxwin_dialog_press(d, IDOK);
            });
            SendMessageA(e, WM_COMMAND, 319, 0);
            focus_after_load = GetFocus();

        });
        // The Search and Replace dialogs, each as it shows.
        steps.then([&] {
            answers.then(expect_dialog("editor_search"));
            SendMessageA(program::editors().at(0), WM_COMMAND, 324, 0);
            answers.then(expect_dialog("editor_replace"));
            SendMessageA(program::editors().at(0), WM_COMMAND, 325, 0);
        });
        // The text's end: the thumb at the bar's end.
        // Steps queued from inside a step come after the keys it gives.
        HWND focus_after_search = nullptr;
        steps.then([&] {
            focus_after_search = GetFocus();
            vxwin_input_key(VK_CONTROL, TRUE);
            program::tap(VK_END);
            vxwin_input_key(VK_CONTROL, FALSE);
            steps.then([&] {
                GetScrollInfo(view, SB_VERT, &at_end);
                ShowWindow(program::editors().at(0), SW_MAXIMIZE);
                answers.then(program::press(kReplace));
                program::tap(VK_ESCAPE);
                steps.then([] { program::close_leftovers(program::editors); });
            });
        });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();

        EXPECT_EQ(focus_after_load, view) << "the keys go to the text after the file dialog";
        EXPECT_EQ(focus_after_search, view) << "the keys go to the text after Search and Replace";
        EXPECT_GT(at_end.nMax, int(at_end.nPage)) << "a text longer than the window";
        EXPECT_EQ(at_end.nPos + int(at_end.nPage) - 1, at_end.nMax) << "the thumb at the bar's end";

        // Opened again after closing maximised: a window of its normal size on the screen.
        steps.then([&] {
            GetWindowRect(program::editors().at(0), &maximised);
            SendMessageA(program::editors().at(0), WM_COMMAND, 2, 0);  // Abort: nothing changed
        });
        steps.then([] { program::close_leftovers(program::editors); });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();
        EXPECT_GE(maximised.left, desk.left);
        EXPECT_LT(maximised.right - maximised.left, desk.right - desk.left);
        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(answers.all_used()) << ::testing::PrintToString(answers.seen());
    });
}

// The screen point of a caption button (HTMINBUTTON ...) of a window, found along its caption.
POINT caption_button(HWND w, LRESULT hit)
{
    RECT r{};
    GetWindowRect(w, &r);
    const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.right - 1; x > r.left; --x)
        if (SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit)
            return POINT{x - 3, y};
    ADD_FAILURE() << "no caption button " << hit;
    return POINT{r.left, r.top};
}

TEST_F(EditorWindow, MinimisedEditorComesBackWithItsRestoreButton)
{
    vxtest::in_own_process([&] {
        Program p;
        const int32_t id = program::editor_on_sample(p);
        ASSERT_GT(id, 0);
        program::Answers answers;
        Steps steps;
        bool minimised = false, restored = false, locked = false;
        std::string text;
        steps.then([&] {
            const HWND e = program::editors().at(0);
            vxwin_input_click(caption_button(e, HTMINBUTTON), VK_LBUTTON);
            steps.then([&, e] {
                minimised = IsIconic(e) != FALSE;
                locked = program::program_locked(p);
                // A minimised window's restore button stands where its minimise button was.
                vxwin_input_click(caption_button(e, HTMINBUTTON), VK_LBUTTON);
                vxwin_input_text("Back ");
                steps.then([&, e] {
                    restored = !IsIconic(e);
                    text = program::editor_text(e);
                    program::expect_editor_picture(e, "editor_restored");
                    answers.then(program::press(kReplace));
                    program::tap(VK_ESCAPE);
                    steps.then([] { program::close_leftovers(program::editors); });
                });
            });
        });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();
        EXPECT_TRUE(minimised) << "the minimise button minimises the editor";
        EXPECT_TRUE(locked) << "the program stays locked while the editor is minimised";
        EXPECT_TRUE(restored) << "the restore button brings the editor back";
        EXPECT_NE(text.find("Back Velmora sets text"), std::string::npos) << "the keys reach the text at its caret";
        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(answers.all_used()) << ::testing::PrintToString(answers.seen());
    });
}

}  // namespace
