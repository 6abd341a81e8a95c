// A picture frame in the program as a new user works with it: drawn with the Frames box, its
// Special Functions tab shows the picture functions, and a gamma of 2.0 set for it in "Set Control
// Line" darkens the picture on the screen as the curve says.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/curve.h"
#include "vxk/memory.h"
#include "vxk/mbox.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Answers;
using program::Program;

constexpr uint8_t kGrey = 128;

// The topmost frame of the current page.
int32_t last_frame()
{
    int32_t sub = 0, f = 0;
    uint32_t n = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    EXPECT_EQ(dsm_lstsub(sub, n - 1, &f), 0);
    return f;
}

// The picture the user would have imported: 64 x 32 pixels of one grey. No import driver is part
// of the program yet, so it goes in through the kernel's picture calls.
void put_picture(int32_t hfrh)
{
    int32_t hbmh = 0;
    ASSERT_EQ(emm_get(hfrh, sizeof(FRH), 4, &hbmh), 0);
    std::vector<uint8_t> rows(64 * 32, kGrey);
    int32_t part = 0;
    ASSERT_EQ(dsm_ocreate(RK_BMP, 0, &part), 0);
    ASSERT_GE(emm_resz(part, uint32_t(sizeof(BMP) + rows.size()), nullptr), 0);
    BMP b{};
    ASSERT_EQ(emm_get(part, 0, sizeof b, &b), 0);
    b.esize = 1;
    ASSERT_EQ(emm_put(part, 0, sizeof b, &b), 0);
    ASSERT_EQ(emm_put(part, sizeof b, uint32_t(rows.size()), rows.data()), 0);
    ASSERT_EQ(pic_set(hbmh, part, 64, 32), 0);
}

// The grey of the document window's pixel at a screen point.
int grey_at(Program& p, POINT at)
{
    HWND doc = program::doc_window();
    RedrawWindow(doc, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    p.run_for(200);
    ScreenToClient(doc, &at);
    HDC dc = GetDC(doc);
    const COLORREF c = GetPixel(dc, at.x, at.y);
    ReleaseDC(doc, dc);
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

class FramePicture : public program::UserTest {};

TEST_F(FramePicture, SpecialFunctionsAndAGammaCurve)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        program::click_slot(p, vx_fourcc("FRAM"));
        program::click_box(p, 39 + 16, 25 + 16);  // Raster Graphic Frame
        ASSERT_EQ(set_mmpb()->ftype, 1);

        // A frame of 128 x 64 pixels drawn with two clicks, selected as it is made.
        const POINT a = vxwin_client_point(program::doc_window(), 200, 250);
        vxwin_input_click(a, VK_LBUTTON);
        p.run_for(300);
        vxwin_input_click(POINT{a.x + 128, a.y + 64}, VK_LBUTTON);
        p.run_for(300);
        const int32_t f = last_frame();
        put_picture(f);
        const POINT middle{a.x + 64, a.y + 32};
        const int before = grey_at(p, middle);
        EXPECT_NEAR(before, kGrey, 4);

        program::click_box(p, 29 + 12, 2 + 10);  // Special Functions
        EXPECT_EQ(evn_omp()->mb[0].sub, 9);
        vxwin_run_until_idle();
        kwin::expect_picture(program::top_box(), "frames_picture_box", {RECT{4, 3, 80, GetSystemMetrics(SM_CYCAPTION)}});

        // Color Control Lines: Gamma, "2.0", OK.
        Answers answers;
        HWND editor = nullptr;
        answers
            .then([&](HWND d) {
                editor = d;
                program::click(66)(d);  // Gamma: a question follows
            })
            .then([&](HWND alert) {
                vxwin_dialog_press(alert, 1);  // Continue
                SendDlgItemMessageA(editor, 67, CB_SETCURSEL, 7, 0);
                PostMessageA(editor, WM_COMMAND, MAKEWPARAM(67, CBN_SELENDOK), LPARAM(GetDlgItem(editor, 67)));
                vxwin_dialog_press(editor, IDOK);
            });
        program::click_box(p, 0 + 18, 171 + 18);
        p.run_for(300);
        EXPECT_TRUE(answers.all_used());
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Set Control Line", "Possible Loss of Data"}));

        int32_t hbmh = 0, t = 0;
        ASSERT_EQ(emm_get(f, sizeof(FRH), 4, &hbmh), 0);
        BMH h{};
        ASSERT_EQ(emm_get(hbmh, 0, sizeof h, &h), 0);
        ASSERT_NE(h.hltlt, 0);
        ASSERT_EQ(dsm_lstsub(h.hltlt, 0, &t), 0);
        uint8_t curve = 0;
        ASSERT_EQ(emm_get(t, sizeof(TLT) + kGrey, 1, &curve), 0);
        EXPECT_NEAR(curve, 255 * std::pow(kGrey / 255.0, 2.0), 1);
        const int after = grey_at(p, middle);
        EXPECT_NEAR(after, curve, 4);
        EXPECT_LT(after, before - 40);
        program::shot("frames-gamma");
    });
}

}  // namespace
