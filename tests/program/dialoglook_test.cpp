// Dialogs as a user meets them in the program started with its staged setup: what they show after
// a value was refused, and how their controls draw.

#include <deque>
#include <string>

#include "dialogsteps.h"
#include "interact/tests/appwin.h"
#include "user.h"
#include "vxwin/printing.h"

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

// The visible drop-down list of a combo box, null when none is dropped.
HWND dropped_list()
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char cls[32] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (IsWindowVisible(w) && std::string(cls) == "ComboLBox")
            return w;
    }
    return nullptr;
}

constexpr int kPrinterProperties = 11;

// The PDF printer's paper list drops open from its first size, A3, down to its last, with A4 (the
// size chosen) highlighted: it was filled while small and kept the top it scrolled to then.
TEST_F(DialogLook, PrinterPaperListDropsFromItsFirstSize)
{
    vxtest::in_own_process([&] {
        vxwin_set_printers(nullptr, 0, TRUE);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        Answers answers;
        LRESULT top = -1;
        answers.then(program::steps({
            [](HWND d) {
                RECT r{};
                const HWND combo = GetDlgItem(d, VX_PRN_PAPER);
                GetClientRect(combo, &r);
                vxwin_input_click(vxwin_client_point(combo, r.right - 4, r.bottom / 2), VK_LBUTTON);
            },
            [&top](HWND) {
                const HWND list = dropped_list();
                ASSERT_NE(list, nullptr) << "the list dropped";
                top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
                kwin::expect_picture(list, "print_paper_dropped", {});
                program::tap(VK_ESCAPE);
            },
            [](HWND d) { vxwin_dialog_press(d, IDCANCEL); },
        }));
        program::command_with_steps(
            p, 28,
            {program::choose_printer("Print to PDF"),
             [](HWND d) { vxwin_input_click(program::centre(GetDlgItem(d, kPrinterProperties)), VK_LBUTTON); },
             [](HWND d) { vxwin_dialog_press(d, IDCANCEL); }});
        EXPECT_EQ(top, 0);
        EXPECT_TRUE(answers.all_used()) << testing::PrintToString(answers.seen());
    });
}

}  // namespace
