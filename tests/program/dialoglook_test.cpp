// Dialogs as a user meets them in the program started with its staged setup: what they show after
// a value was refused, and how their controls draw.

#include <deque>
#include <string>

#include "dialogsteps.h"
#include "interact/tests/appwin.h"
#include "user.h"

namespace {

using program::Answers;
using program::Program;

class DialogLook : public program::UserTest {};

constexpr int kPreview = 95;   // "Color Settings"' swatch of the colour being edited
constexpr int kRed = 120;      // its first value field (red, in RGB)

// A value the field refuses leaves the colour as it was: the preview keeps showing it (red at 50
// per cent, typed before) rather than the refused text read as 0.
TEST_F(DialogLook, ColorSettingsPreviewKeepsTheColourOverARefusedValue)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        Answers answers;
        std::string after;
        answers.then(program::execute_module("Color Settings"))
            .then(program::steps({program::click(160),  // RGB
                                  [](HWND d) {
                                      program::retype(d, kRed, "50");
                                      program::tap(VK_TAB);
                                  },
                                  [](HWND d) {
                                      program::retype(d, kRed, "abc");
                                      program::tap(VK_TAB);
                                  },
                                  [&after](HWND d) {
                                      after = program::text_of(d, kRed);
                                      kwin::expect_picture(GetDlgItem(d, kPreview), "colour_settings_refused", {});
                                      vxwin_dialog_press(d, IDCANCEL);
                                  }}))
            .then(program::steps({[](HWND) { program::tap(VK_RETURN); }}));  // the value alert
        program::command(p, 30);
        p.run_for(500);
        EXPECT_EQ(after, "abc") << "the refused text stays for the user to mend";
        EXPECT_TRUE(answers.all_used()) << testing::PrintToString(answers.seen());
    });
}

}  // namespace
