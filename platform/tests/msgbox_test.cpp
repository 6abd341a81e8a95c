// Message boxes through the dialog hook: what the hook sees, buttons, keys, mouse, modality, and
// the unattended answer.
#include "win_fixture.h"

using namespace wintest;

namespace {

class MessageBoxes : public WinTest {
protected:
    // The hook's context points at a Seen on the test's stack, which is gone once the body ends.
    // Clearing the hook before the base teardown keeps a box raised there from writing to it.
    void TearDown() override {
        vxwin_set_dialog_hook(nullptr, nullptr);
        WinTest::TearDown();
    }
};

// What the hook saw, kept for checks after the box has closed. The strings hold their own copies,
// so the tests read those and not the pointers inside info.
struct Seen {
    int calls = 0;
    VxDialogInfo info{};
    std::string caption, text;
    BOOL owner_enabled = TRUE;
    HWND focus = nullptr;
    std::function<void(const VxDialogInfo&)> act;
};

// Runs while the MessageBoxA or WinHelpA call is still in progress, so it samples state that is
// gone once that call returns, such as the disabled owner. A null text becomes an empty string,
// but the caption must not be null.
void hook(void* ctx, const VxDialogInfo* info) {
    auto* s = static_cast<Seen*>(ctx);
    s->calls++;
    s->info = *info;
    s->caption = info->caption;
    s->text = info->text ? info->text : "";
    s->owner_enabled = info->owner ? IsWindowEnabled(info->owner) : TRUE;
    s->focus = GetFocus();
    // Comes last because act may press a button; the fields above then describe the box as it
    // stood before any answer.
    if (s->act) s->act(*info);
}

TEST_F(MessageBoxes, HookSeesTheBoxAndPressesAButton) {
    const HWND owner = frame(100, 100, 300, 200);
    Seen seen;
    // MB_DEFBUTTON2 makes No the default here, so getting IDCANCEL shows that the press decided
    // the answer.
    seen.act = [](const VxDialogInfo& i) { vxwin_dialog_press(i.hwnd, IDCANCEL); };
    vxwin_set_dialog_hook(hook, &seen);
    const UINT type = MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
    EXPECT_EQ(MessageBoxA(owner, "Save the changes?", "Velmora", type), IDCANCEL);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.info.kind, VX_MESSAGE_BOX);
    EXPECT_EQ(seen.info.owner, owner);
    EXPECT_EQ(seen.info.type, type);
    EXPECT_EQ(seen.caption, "Velmora");
    EXPECT_EQ(seen.text, "Save the changes?");
    EXPECT_FALSE(seen.owner_enabled) << "the owner waits";
    EXPECT_EQ(seen.focus, seen.info.hwnd);
    EXPECT_FALSE(IsWindow(seen.info.hwnd));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxes, KeysAnswerAsOnWindows) {
    struct Case {
        UINT type;
        std::vector<UINT> keys;
        int expected;
    };
    const Case cases[] = {
        {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},            // Enter: the default button
        {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},                     // Escape: Cancel
        {MB_OK, {VK_ESCAPE}, IDOK},                               // a lone OK answers Escape
        {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},                       // no Cancel: Escape does nothing; mnemonic
        {MB_ABORTRETRYIGNORE, {VK_TAB, VK_TAB, VK_SPACE}, IDIGNORE},  // Tab moves along, Space presses
    };
    for (const Case& c : cases) {
        Seen seen;
        // Each key goes down and up before the next. In the last case focus starts on Abort, two
        // Tabs carry it past Retry to Ignore, and Space gives IDIGNORE.
        seen.act = [&c](const VxDialogInfo&) {
            for (UINT k : c.keys) {
                vxwin_input_key(k, TRUE);
                vxwin_input_key(k, FALSE);
            }
        };
        vxwin_set_dialog_hook(hook, &seen);
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Keys", c.type), c.expected) << std::hex << c.type;
    }
}

TEST_F(MessageBoxes, ClickingAButton) {
    Seen seen;
    seen.act = [](const VxDialogInfo& i) {
        RECT cr;
        // A client rectangle starts at 0,0, so right and bottom are its width and height. A 200 by
        // 100 client would be clicked at 100, 77.
        GetClientRect(i.hwnd, &cr);
        // One OK button, centred at the bottom.
        vxwin_input_click(vxwin_client_point(i.hwnd, cr.right / 2, cr.bottom - 11 - 12), VK_LBUTTON);
    };
    vxwin_set_dialog_hook(hook, &seen);
    EXPECT_EQ(MessageBoxA(nullptr, "A longer message\nover two lines.", nullptr, MB_OK | MB_ICONHAND), IDOK);
    EXPECT_EQ(seen.caption, "Error") << "the caption Windows gives a box without one";
}

TEST_F(MessageBoxes, HelpSaysWhyItShowsNothing) {
    const HWND owner = frame(100, 100, 300, 200);
    Seen seen;
    seen.act = [](const VxDialogInfo& i) { vxwin_dialog_press(i.hwnd, IDOK); };
    vxwin_set_dialog_hook(hook, &seen);
    // The call returns FALSE although a box was shown and answered. The count in seen runs on
    // through the test: 1 here, 2 after the next request, and still 2 after HELP_QUIT.
    EXPECT_FALSE(WinHelpA(owner, "C:\\NOWHERE\\VELMORA.HLP", HELP_CONTENTS, 0));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.caption, "Help");
    EXPECT_NE(seen.text.find("VELMORA.HLP"), std::string::npos) << seen.text;
    EXPECT_FALSE(WinHelpA(owner, nullptr, HELP_HELPONHELP, 0));
    EXPECT_EQ(seen.calls, 2);
    EXPECT_NE(seen.text.find("no help viewer"), std::string::npos) << seen.text;
    EXPECT_TRUE(WinHelpA(owner, nullptr, HELP_QUIT, 0));
    EXPECT_EQ(seen.calls, 2) << "quitting help shows nothing";
}

TEST_F(MessageBoxes, NobodyThereTakesTheDefault) {
    // This test sets no hook, so nothing answers the box. Capture has to start before the call,
    // since the box's text is expected on stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Unattended", "Run", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unattended"), std::string::npos);
    // Without a MB_DEFBUTTON flag the first button is the default, hence OK here where the box
    // above gave its second, No.
    EXPECT_EQ(MessageBoxA(nullptr, "Unattended", "Run", MB_OKCANCEL), IDOK);
}

}  // namespace

// A message box puts back the screen it covered: what was drawn straight onto a window (an XOR
// mark, no part of its painting) survives it; where the window painted meanwhile, the box's old
// picture is not put back over the new one.
TEST_F(MessageBoxes, TheScreenUnderTheBoxComesBack) {
    const HWND owner = frame(20, 20, 400, 300);
    // Lets the window's pending painting finish first; done later, it could wipe out the mark.
    vxwin_run_until_idle();
    const auto mark = [&] {
        const HDC dc = GetDC(owner);
        PatBlt(dc, 0, 0, 400, 300, DSTINVERT);
        ReleaseDC(owner, dc);
    };
    const auto pixel_at_centre = [&] {
        const POINT p = vxwin_client_point(owner, 200, 150);
        return screen_pixel(p.x, p.y);
    };
    const COLORREF plain = pixel_at_centre();
    // Drawn once for both cases: the first must leave it in place, as the second starts from it
    // and expects its own repaint to remove it. A second inversion would restore the plain pixels.
    mark();
    const COLORREF marked = pixel_at_centre();
    ASSERT_NE(marked, plain);
    struct Case {
        const char* what;
        bool repaint_meanwhile;
        COLORREF after;
    };
    for (const Case c : {Case{"untouched", false, marked}, Case{"repainted meanwhile", true, plain}}) {
        Seen seen;
        seen.act = [&](const VxDialogInfo& i) {
            EXPECT_NE(pixel_at_centre(), marked) << "the box covers the middle";
            if (c.repaint_meanwhile) {
                // Invalidating with erase and then updating repaints the owner at once, while the
                // box is still up, so the picture saved under the box is out of date by the time
                // it closes.
                InvalidateRect(owner, nullptr, TRUE);
                UpdateWindow(owner);
            }
            vxwin_dialog_press(i.hwnd, IDOK);
        };
        vxwin_set_dialog_hook(hook, &seen);
        MessageBoxA(owner, "Covering the middle of the window", "Box", MB_OK);
        // Any repainting left over from closing the box must be done before the pixel is read.
        vxwin_run_until_idle();
        EXPECT_EQ(pixel_at_centre(), c.after) << c.what;
    }
}
