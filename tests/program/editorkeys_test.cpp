// The full-window text editor's keys as a user meets them on the sample document (the program
// started with its staged setup): Enter held down on the Load Text file dialog confirms the dialog
// alone; its repeats and its release do not reach the editor below.

#include <string>

#include "../../modules/text/tests/picture.h"
#include "editorsteps.h"
#include "textuser.h"

namespace {

using program::Program;
using Steps = program::EditorSteps;

constexpr int kReplace = 6;  // "Replace" of the kernel's question where the text goes
constexpr int kWorkArea = 338;
constexpr int kContainer = 337;
constexpr int kLoadText = 319;

class EditorKeys : public program::SampleTextTest {};

TEST_F(EditorKeys, EnterHeldOnTheFileDialogConfirmsItAlone)
{
    vxtest::write_file(dir.path() / "LOADED.TXT", "Loaded line\r\n");
    vxtest::in_own_process([&] {
        Program p;
        const int32_t id = program::editor_on_sample(p);
        ASSERT_GT(id, 0);
        program::Answers answers;
        Steps steps;
        size_t open_after = 0;
        steps.then([&] {
            const std::string file = (dir.path() / "LOADED.TXT").string();
            answers.then([file](HWND d) {
                SetWindowTextA(program::child_of_class(d, "EDIT"), file.c_str());
                // Pressed, repeated by the keyboard while held, released.
                vxwin_input_key(VK_RETURN, TRUE);
                vxwin_input_key(VK_RETURN, TRUE);
                vxwin_input_key(VK_RETURN, TRUE);
                vxwin_input_key(VK_RETURN, FALSE);
            });
            SendMessageA(program::editors().at(0), WM_COMMAND, kLoadText, 0);
            steps.then([&] {
                open_after = program::editors().size();
                if (open_after == 0)
                    return;
                const HWND view = GetDlgItem(GetDlgItem(program::editors().at(0), kContainer), kWorkArea);
                RedrawWindow(program::editors().at(0), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                RECT r{};
                GetClientRect(view, &r);
                vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/editor_enter_held.png", int(r.right), int(r.bottom),
                                  program::picture(view, r));
                answers.then(program::press(kReplace));
                program::tap(VK_ESCAPE);
                steps.then([] { program::close_leftovers(program::editors); });
            });
        });
        EXPECT_EQ(xmd_mexec(id, 0), 0);
        p.pump();
        EXPECT_EQ(open_after, 1u) << "the editor stays open";
        EXPECT_TRUE(Steps::all_run());
        EXPECT_TRUE(answers.all_used()) << ::testing::PrintToString(answers.seen());
    });
}

}  // namespace
