// A view's painting: characters in runs, control codes in their short and long forms and
// colours, the block in its colours, compared with a checked-in picture.
#include "viewfix.h"
#include "vxtest/support.h"

namespace {

using namespace zt;

class Painting : public ViewTest {};

COLORREF pixel(HWND w, int x, int y)
{
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
}

TEST_F(Painting, CodesInTheirFormsAndTheBlock)
{
    ZqCodeView[10].mode = 2;  // paragraph end, short
    ZqCodeView[9].mode = 3;   // tab, long
    ZqCodeView[9].front = RGB(0, 0, 160);
    ZqCodeView[9].back = RGB(255, 255, 160);
    ZqCodeView[1].mode = 3;   // page number, long
    ZqCodeView[1].front = RGB(160, 0, 0);
    ZqCodeView[23].mode = 2;  // hard line end, short
    ZqCodeView[3].mode = 1;   // hyphenation, hidden
    open(0, 300, 100);
    set_text(cat({chars("Page "), {1, 0, 1}, chars(" of the book"), {10}, {9}, chars("indented hy"), {3},
                  chars("phen"), {23}, chars("selected words here"), {10}, chars("last")}));
    _EditTextClass* v = ev();
    // The block: "cted wo" on the third line.
    const int32_t third = int32_t(SendMessageA(box, TWM_GETLINEPOS, 0, 2));
    v->ebStart = third + 2 * 3;
    v->ebEnd = third + 2 * 9;
    v->ebBlockFlag = 1;
    DestroyCaret();
    RedrawWindow(view(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Runs end at the block's edges: the cell before it on paper, the first inside it inverted.
    const int y = 2 * lh + lh / 2;
    EXPECT_EQ(pixel(view(), 3 * cw - 1, y) & 0xFFFFFF, RGB(255, 255, 255));
    EXPECT_EQ(pixel(view(), 3 * cw + 1, 2 * lh + 1) & 0xFFFFFF, RGB(0, 0, 0));
    EXPECT_EQ(pixel(view(), 10 * cw + 1, 2 * lh + 1) & 0xFFFFFF, RGB(255, 255, 255));
    const std::string shot = (vxtest::scratch_root() / "editor_view.png").string();
    ASSERT_TRUE(vxwin_screenshot(view(), shot.c_str()));
    const std::string picture = std::string(VX_TEST_DATA_DIR) + "/editor_view.png";
    EXPECT_EQ(picture_differences(shot, picture), 0) << "pixels differing from " << picture;
}

}  // namespace
