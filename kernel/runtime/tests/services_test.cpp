// Numbers as text with both decimal separators, the toolbar's coordinate fields, bitmaps drawn
// whole and in part, the grid, and the mouse.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bitmaps.h"
#include "vxk/mdiwin.h"
#include "vxk/measure.h"
#include "vxk/services.h"
#include "vxk/ted.h"
#include "vxwin.h"
#include "vxwin/testing.h"
#include "separator.h"

namespace {

using vxt::Separator;

// These tests call the service functions directly and check what comes out: returned text and
// numbers, the text of child windows, pixels of a canvas, and mouse coordinates after injected
// input. The number tests need no windows. The others run in the Desktop fixture, whose SetUp
// builds a small window tree and fixes two measures that TearDown puts back. The decimal separator
// is a stored user setting, so a test that depends on it holds a Separator for as long as it
// converts.
std::string float_text(double v, int places)
{
    char b[64];
    return FloatToStr(b, v, places);
}

TEST(Numbers, FloatToStrWithEitherSeparator)
{
    struct Case {
        double value;
        int places;
        const char* text;  // '#' stands for the separator
    };
    // Halves go away from zero (12.5 gives 13, -2.5 gives -3), a carry may lengthen the number
    // (9.999 gives 10.00), and the separator stays even with 0 places.
    const Case cases[] = {
        {-0.5, 1, "-0#5"}, {3.0, 2, "3#00"},       {0.05, 3, "0#050"},   {12.5, 0, "13#"},  {-2.5, 0, "-3#"},
        {0.0, 2, "0#00"},  {1234.5678, 2, "1234#57"}, {9.999, 2, "10#00"}, {0.004, 2, "0#00"}, {100.0, 1, "100#0"},
    };
    for (const char* sep : {".", ","}) {
        // Lives for one pass only, so the full stop is removed before the comma is set.
        Separator s(sep);
        for (const Case& c : cases) {
            std::string want = c.text;
            // Each text needs its '#': without one, find gives npos and replace throws.
            want.replace(want.find('#'), 1, sep);
            EXPECT_EQ(float_text(c.value, c.places), want) << c.value << " with " << c.places << " places";
        }
    }
}

TEST(Numbers, StrToFloatTakesTheLastCommaAsThePoint)
{
    struct Case {
        const char* text;
        double value;
    };
    // "1,000,5" gives 1: only the last comma becomes a point, and reading stops at the first one.
    const Case cases[] = {
        {"1,5", 1.5}, {"1,000,5", 1.0}, {"2.25", 2.25}, {"  -3,5", -3.5}, {"+7", 7.0}, {"", 0.0}, {"abc", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value) << c.text;
    // Only 39 characters are read.
    const std::string long_text = std::string(38, '0') + "12";
    // The text has 40 characters. The 39th is the 1, so reading the 2 as well would give 12.
    EXPECT_DOUBLE_EQ(StrToFloat(long_text.c_str()), 1.0);
}

TEST(Numbers, LongToStr)
{
    // Exactly enough for the longest result: 11 characters of "-2147483648" and the terminator.
    char b[12];
    // Written as a subtraction because 2147483648 does not fit an int. This value has no positive
    // counterpart, so a conversion that negates first would overflow.
    EXPECT_STREQ(LongToStr(b, -2147483647 - 1), "-2147483648");
    EXPECT_STREQ(LongToStr(b, 0), "0");
}

// A frame window registered with the kernel, with a toolbar (101) holding the coordinate
// fields 11..14 and an edit control.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
        toolbar = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 30, frame,
                                  reinterpret_cast<HMENU>(INT_PTR(APP_TOOLBAR)), nullptr, nullptr);
        // The text "old" lets a test tell a field that was left alone from one that was emptied.
        for (int id = 11; id <= 14; ++id)
            CreateWindowExA(0, "STATIC", "old", WS_CHILD | WS_VISIBLE, 80 * (id - 11), 4, 76, 20, toolbar,
                            reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
        edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 100, 100, 20, frame,
                               reinterpret_cast<HMENU>(INT_PTR(5)), nullptr, nullptr);
        wind_setapp(frame);
        // Read before the lines below overwrite them, since TearDown restores from these copies.
        mca_mget(MEA_BASE, &base_mul, &base_div);
        mca_mget(MEA_PAGE, &page_mul, &page_div);
        // With this pair of ratios 10000 shows as 1.000 and -50 as -0.005; the texts expected in
        // the coordinate tests rest on it.
        mca_mset(MEA_BASE, 1, 10000);
        mca_mset(MEA_PAGE, 10000, 1);  // millimetres
    }
    void TearDown() override
    {
        mca_mset(MEA_BASE, base_mul, base_div);
        mca_mset(MEA_PAGE, page_mul, page_div);
        // Withdrawn before the reset, so that the kernel is not left with the handle of a frame
        // that is gone.
        wind_setapp(nullptr);
        vxwin_reset();
    }

    std::string field(int id)
    {
        char s[64] = "";
        GetDlgItemTextA(toolbar, id, s, sizeof s);
        return s;
    }

    HWND frame = nullptr, toolbar = nullptr, edit = nullptr;
    int32_t base_mul = 0, base_div = 0, page_mul = 0, page_div = 0;
};

TEST_F(Desktop, DialogItemFloats)
{
    Separator s(",");
    SetDlgItemFloat(frame, 5, 2.345, 2);
    char b[32];
    GetDlgItemTextA(frame, 5, b, sizeof b);
    EXPECT_STREQ(b, "2,35");
    // Reads back the rounded text, so the result is 2.35 and not the 2.345 that was set.
    EXPECT_DOUBLE_EQ(GetDlgItemFloat(frame, 5), 2.35);
    SetDlgItemTextA(frame, 5, "");
    EXPECT_DOUBLE_EQ(GetDlgItemFloat(frame, 5), 0.0);
}

TEST_F(Desktop, CoordinateFields)
{
    // x 1 mm shown, y and the rest untouched.
    int32_t v[4] = {10000, 20000, 30000, 40000};
    // As the results show, the high four bits choose the fields to draw and the low four say which
    // have a value: 0x11 draws field 11 with its value and leaves the others.
    usi_codraw(0x11, MEA_BASE, MEA_PAGE, v);
    EXPECT_EQ(field(11), "1.000");
    for (int id : {12, 13, 14})
        EXPECT_EQ(field(id), "old");
    // Emptied without the value bit; small and negative values get "0." and zeros.
    int32_t w[4] = {0, -50, 12340000, 0};
    // 0xF6 draws all four fields, but only the second and third have their value bit, so 11 and 14
    // become empty.
    usi_codraw(0xF6, MEA_BASE, MEA_PAGE, w);
    EXPECT_EQ(field(11), "");
    EXPECT_EQ(field(12), "-0.005");
    EXPECT_EQ(field(13), "1234.000");
    EXPECT_EQ(field(14), "");
    // The measure is the same after the call.
    int32_t mul = 0, div = 0;
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(mul, 10000);
    EXPECT_EQ(div, 1);
    // The pointer's position comes every 50 ms: a field that shows it already is not drawn again.
    static WNDPROC next = nullptr;
    static int paints = 0;
    const HWND f = GetDlgItem(toolbar, 13);
    // The window procedure is a plain function pointer, so the lambda cannot capture; next and
    // paints are static for that reason.
    next = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        f, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            paints += m == WM_PAINT;
            return CallWindowProcA(next, h, m, wp, lp);
        })));
    usi_codraw(0xF6, MEA_BASE, MEA_PAGE, w);
    EXPECT_EQ(paints, 0);
    w[2] = 12350000;
    usi_codraw(0xF6, MEA_BASE, MEA_PAGE, w);
    // Only the third value changed. No message loop runs between the call and this check, so the
    // repaint has to happen inside usi_codraw.
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(field(13), "1235.000");
}

TEST_F(Desktop, CoordinateFieldFromATextField)
{
    char text[] = "12345678901234567890123";
    char tmplt[] = "_______________________";
    TED ted{};
    ted.ptext = text;
    ted.ptmplt = tmplt;
    // Pointer-sized elements, because the second one carries the address of the TED. The added
    // 0x200 in the flags marks that field as text.
    intptr_t v[4] = {5000, reinterpret_cast<intptr_t>(&ted), 0, 0};
    usi_codraw(0x233, MEA_BASE, MEA_PAGE, v);
    EXPECT_EQ(field(11), "0.500");
    // At most 19 characters.
    EXPECT_EQ(field(12), "1234567890123456789");
}

TEST_F(Desktop, BitmapsWholeAndInPart)
{
    // Four blocks of 3 by 4 pixels make a 12 by 4 bitmap. Drawn at (1, 1) it covers x 1 to 12 and
    // y 1 to 4, so (12, 4) is its last pixel.
    HBITMAP hbm = tbm::blocks(3, 4, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)});
    tbm::Canvas c(30, 10);
    DrawBitmap(c.dc(), nullptr, 0, 0, SRCCOPY);  // nothing
    EXPECT_EQ(c.at(0, 0), RGB(255, 255, 255));
    DrawBitmap(c.dc(), hbm, 1, 1, SRCCOPY);
    EXPECT_EQ(c.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.at(12, 4), RGB(255, 255, 0));
    EXPECT_EQ(c.at(13, 4), RGB(255, 255, 255));
    // The third block alone.
    DrawBitmapExt(c.dc(), hbm, 20, 5, 6, 0, 3, 4);
    // Source columns 6 to 8 land on x 20 to 22 and y 5 to 8; x 23 and y 9 lie just outside.
    EXPECT_EQ(c.at(20, 5), RGB(0, 0, 255));
    EXPECT_EQ(c.at(22, 8), RGB(0, 0, 255));
    EXPECT_EQ(c.at(23, 5), RGB(255, 255, 255));
    EXPECT_EQ(c.at(20, 9), RGB(255, 255, 255));
    DeleteObject(hbm);
}

TEST_F(Desktop, Grid)
{
    tbm::Canvas c(130, 90);
    DrawMatrix(c.dc(), 10, 5, 2, 4);
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    // Three lines across, 37 apart, 110 long; four lines down at x - 1 + 37 j.
    for (int y : {5, 42, 79}) {
        // A line across covers x 10 to 119, which is 110 pixels; x 120 belongs to the last line
        // down, so white is expected from 121.
        EXPECT_EQ(c.at(10, y), black) << y;
        EXPECT_EQ(c.at(119, y), black) << y;
        EXPECT_EQ(c.at(121, y), white) << y;
    }
    // Row 60 lies between the lines at 42 and 79, so black here can only come from a line down.
    for (int x : {9, 46, 83, 120})
        EXPECT_EQ(c.at(x, 60), black) << x;
    EXPECT_EQ(c.at(9, 80), white);
}

TEST_F(Desktop, Mouse)
{
    vxwin_input_mouse_move(123, 45);
    vxwin_input_mouse_button(VK_LBUTTON, TRUE);
    // The injected input has to be processed before evn_mouse is asked.
    vxwin_run_until_idle();
    int16_t x = 0, y = 0;
    EXPECT_EQ(evn_mouse(&x, &y), 1);
    EXPECT_EQ(x, 123);
    EXPECT_EQ(y, 45);
    // Released before the right button goes down, so that the answer 2 stands for the right button
    // alone.
    vxwin_input_mouse_button(VK_LBUTTON, FALSE);
    vxwin_input_mouse_button(VK_RBUTTON, TRUE);
    vxwin_run_until_idle();
    EXPECT_EQ(evn_mouse(&x, &y), 2);
    vxwin_input_mouse_button(VK_RBUTTON, FALSE);
    vxwin_run_until_idle();
}

}  // namespace
