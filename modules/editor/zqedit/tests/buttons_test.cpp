// The editor's picture buttons: the tool buttons of the editor window and the code buttons of the
// code chooser show the module's pictures, greyed while disabled, and a button without a picture
// its caption, compared with a checked-in picture.
#include "editfix.h"
#include "zqtext.h"
#include "vxtest/support.h"

namespace {

using namespace zt;

class PictureButtons : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(RegisterVtxEditorClass(ZqInstance)) << "loads ZQCC.DLL";
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = ZqInstance;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = "ZqTestPanel";
        RegisterClassA(&wc);
    }
    void TearDown() override
    {
        if (panel)
            DestroyWindow(panel);
        DestroyVtxEditorClass(ZqInstance);
        EditorTest::TearDown();
    }
    HWND button(int id, const char* caption, int x, int y, int w, bool enabled)
    {
        const HWND b = CreateWindowExA(0, "ZqButton", caption, WS_CHILD | WS_VISIBLE | (enabled ? 0 : WS_DISABLED), x,
                                       y, w, 22, panel, reinterpret_cast<HMENU>(intptr_t(id)), ZqInstance, nullptr);
        EXPECT_TRUE(b) << id;
        return b;
    }
    HWND panel = nullptr;
};

TEST_F(PictureButtons, ShowTheirPicturesEnabledAndDisabled)
{
    panel = CreateWindowExA(0, "ZqTestPanel", "", WS_POPUP | WS_VISIBLE, 10, 10, 330, 160, nullptr, nullptr,
                            ZqInstance, nullptr);
    ASSERT_TRUE(panel);
    // The tool row, then the code grid, each enabled above and disabled below.
    std::vector<std::pair<HWND, HWND>> pairs;  // the same id enabled and disabled
    for (int k = 0; k < 6; ++k)
        pairs.emplace_back(button(300 + k, "", 8 + 26 * k, 8, 24, true), button(300 + k, "", 8 + 26 * k, 32, 24, false));
    const HWND text_on = button(999, "Text", 170, 8, 40, true), text_off = button(999, "Text", 170, 32, 40, false);
    for (int k = 0; k < 24; ++k) {
        const int x = 8 + 26 * (k % 12), y = 64 + 24 * (k / 12);
        pairs.emplace_back(button(500 + k, "", x, y, 24, true), button(500 + k, "", x, y + 48, 24, false));
    }
    vxwin_run_until_idle();
    for (auto [on, off] : pairs) {
        const auto picture = [](HWND b) { return SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0); };
        EXPECT_TRUE(picture(on)) << GetDlgCtrlID(on);
        EXPECT_TRUE(picture(off)) << GetDlgCtrlID(off);
        EXPECT_NE(picture(on), picture(off)) << "a disabled button shows bitmap id + 3000";
    }
    EXPECT_FALSE(SendMessageA(text_on, BM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_FALSE(SendMessageA(text_off, BM_GETIMAGE, IMAGE_BITMAP, 0));

    // A button disabled and enabled again after it was drawn swaps its picture both ways.
    const HWND first = pairs[0].first;
    const LRESULT own = SendMessageA(first, BM_GETIMAGE, IMAGE_BITMAP, 0);
    EnableWindow(first, FALSE);
    UpdateWindow(first);
    EXPECT_NE(SendMessageA(first, BM_GETIMAGE, IMAGE_BITMAP, 0), own);
    EnableWindow(first, TRUE);
    UpdateWindow(first);
    EXPECT_EQ(SendMessageA(first, BM_GETIMAGE, IMAGE_BITMAP, 0), own);
    const std::string shot = (vxtest::scratch_root() / "editor_buttons.png").string();
    ASSERT_TRUE(vxwin_screenshot(panel, shot.c_str()));
    const std::string picture = std::string(VX_TEST_DATA_DIR) + "/editor_buttons.png";
    EXPECT_EQ(picture_differences(shot, picture), 0) << "pixels differing from " << picture;
}

}  // namespace
