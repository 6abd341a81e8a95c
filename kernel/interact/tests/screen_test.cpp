// Screen primitives in a memory device context: the 16 write modes of lines, boxes and path fills,
// fill intensities, XOR outlines, arcs, focus rectangles, clipping, raster copies and text; the
// mouse forms and the cross-hair counter; the screen descriptor, palette, colour indexes and dialog
// owner.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "canvas.h"
#include "vxk/params.h"
#include "vxk/raster.h"
#include "vxk/screen.h"
#include "vxwin/gdi.h"
#include "vxwin/input.h"
#include "vxwin/library.h"
#include "vxwin/window.h"

namespace {

using Canvas = vxt::MemoryCanvas;

// What write mode m makes of source s and destination d, bit by bit: bit 3 - (2S + D) of m.
COLORREF mode_result(int m, COLORREF s, COLORREF d)
{
    // Each bit of m switches on one of the four pairings of a source and a destination bit. Mode 3
    // sets the two with s = 1 and gives s itself; mode 6 sets the two where the bits differ, which
    // is XOR.
    uint32_t r = 0;
    if (m & 8)
        r |= ~s & ~d;
    if (m & 4)
        r |= ~s & d;
    if (m & 2)
        r |= s & ~d;
    if (m & 1)
        r |= s & d;
    // The complements also set the top byte, which a colour read back from the canvas leaves at 0.
    return r & 0xFFFFFF;
}

TEST_F(Canvas, EveryWriteModeOfOutlinesBoxesAndFills)
{
    // Magenta's channels are all ones or all zeros, and every channel of the background mixes both
    // bits, so all four pairings occur and no two modes give the same colour. XOR, for one, gives
    // (F0, F0, CC).
    const COLORREF back = RGB(0x0F, 0xF0, 0x33), magenta = RGB(255, 0, 255);
    const struct {
        const char* what;
        std::function<void(ORD*, int16_t)> draw;  // magenta over (10, 10)
        // Set for the line drawn with a direct colour, where asking for XOR gives XNOR: (0F, 0F,
        // 33) on this background instead of (F0, F0, CC).
        bool xor_as_xnor = false;
    } prims[] = {
        {"box", [](ORD* o, int16_t m) { usi_box(o, nullptr, m, USI_MAGENTA, USI_FULL, 10, 10, 4, 4); }},
        {"line", [](ORD* o, int16_t m) { usi_line(o, nullptr, m, USI_MAGENTA, USI_SOLID, 8, 10, 14, 10); }},
        {"line of its own colour",
         [](ORD* o, int16_t m) { usi_lineex(o, nullptr, m, RDEF{0, 0, 255, 0, 255}, USI_SOLID, 8, 10, 14, 10); }, true},
        {"polygon",
         [](ORD* o, int16_t m) {
             const int32_t pts[] = {6, 6, 16, 6, 16, 16, 6, 16};
             usi_polygon(o, nullptr, m, USI_MAGENTA, USI_FULL, 4, pts);
         }},
        {"disc", [](ORD* o, int16_t m) { usi_disc(o, nullptr, m, USI_MAGENTA, USI_FULL, 10, 10, 5, 5); }},
        {"rounded box", [](ORD* o, int16_t m) { usi_rbox(o, nullptr, m, USI_MAGENTA, USI_FULL, 5, 5, 12, 12); }},
    };
    for (const auto& p : prims) {
        for (int16_t m = 0; m < 16; ++m) {
            // The result depends on what was there before, so every mode starts from a fresh
            // background.
            paint(back);
            p.draw(&ord, m);
            const int drawn = p.xor_as_xnor && m == USI_WM_XOR ? USI_WM_XNOR : m;
            EXPECT_EQ(at(10, 10), mode_result(drawn, magenta, back)) << p.what << " mode " << m;
            // (40, 40) is outside all the shapes; a mode that ignores the source must still stay
            // within the shape.
            EXPECT_EQ(at(40, 40), back) << p.what << " mode " << m;
        }
    }
}

TEST_F(Canvas, FillIntensity)
{
    // Intensity runs from 0 to 10000 and mixes the colour with white. The part taken from white is
    // rounded down: blue at 3333 loses 255 * 0.3333 = 84 in red and green, which leaves 171.
    const struct {
        int32_t colour;
        uint16_t grey;
        COLORREF fill;
    } cases[] = {
        {USI_RED, 0, RGB(255, 255, 255)},     {USI_BLUE, 0, RGB(255, 255, 255)},
        {USI_RED, 10000, RGB(255, 0, 0)},     {USI_RED, 5000, RGB(255, 128, 128)},
        {USI_BLUE, 3333, RGB(171, 171, 255)}, {USI_DGREY, 5000, RGB(192, 192, 192)},
        {USI_RED, 60000, RGB(255, 0, 0)},  // beyond full counts as full
    };
    for (const auto& c : cases) {
        // Starting from black shows that intensity 0 really paints white and does not leave the
        // box undrawn.
        paint(RGB(0, 0, 0));
        usi_box(&ord, nullptr, USI_WM_REPLACE, c.colour, c.grey, 0, 0, 8, 8);
        EXPECT_EQ(at(3, 3), c.fill) << c.colour << " at " << c.grey;
    }
}

TEST_F(Canvas, XorOutlinesShowOnBlackAndUndoThemselves)
{
    // Black in XOR is drawn as white, so that it shows; each pixel of a frame is set once.
    usi_frame(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_SOLID, 10, 10, 20, 8);
    // The corners belong to two sides each, so 4 comes off: 40 + 16 - 4 = 52. A corner drawn twice
    // in XOR would be white again and lower the count.
    EXPECT_EQ(count(RGB(0, 0, 0)), 2 * 20 + 2 * 8 - 4);
    EXPECT_EQ(at(10, 10), RGB(0, 0, 0));
    // The far corner is at 10 + 20 - 1 and 10 + 8 - 1: width and height count pixels, so column 30
    // is outside.
    EXPECT_EQ(at(29, 17), RGB(0, 0, 0));
    EXPECT_EQ(at(30, 17), RGB(255, 255, 255));
    usi_frame(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_SOLID, 10, 10, 20, 8);
    EXPECT_EQ(count(RGB(255, 255, 255)), W * H);

    usi_rframe(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_SOLID, 10, 10, 40, 40);
    usi_ellipse(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_DOTTED, 30, 30, 10, 6);
    // Without this check, outlines that drew nothing at all would pass the test below. The dots
    // also have to fall on the same pixels both times for the white to come back.
    EXPECT_LT(count(RGB(255, 255, 255)), W * H);
    usi_ellipse(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_DOTTED, 30, 30, 10, 6);
    usi_rframe(&ord, nullptr, USI_WM_XOR, USI_BLACK, USI_SOLID, 10, 10, 40, 40);
    EXPECT_EQ(count(RGB(255, 255, 255)), W * H);

    // A line leaves its end point.
    usi_line(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, USI_SOLID, 5, 50, 15, 50);
    EXPECT_EQ(at(5, 50), RGB(0, 0, 0));
    EXPECT_EQ(at(14, 50), RGB(0, 0, 0));
    EXPECT_EQ(at(15, 50), RGB(255, 255, 255));
}

TEST_F(Canvas, ArcsRunAnticlockwiseFromTheRight)
{
    const int cx = 32, cy = 32, r = 20;
    // The point halfway round a quarter lies 20 / 1.414 = 14 pixels from the centre along both
    // axes.
    const int d = 14;  // r / sqrt 2
    const struct {
        // Angles are in hundredths of a degree, so 9000 is a quarter turn. A start above the end,
        // as in the last case, runs on through 0.
        int32_t sang, eang;
        bool ur, ul, ll, lr;  // quarters reached: upper right, upper left, lower left, lower right
    } cases[] = {
        {0, 9000, true, false, false, false},
        {9000, 18000, false, true, false, false},
        {18000, 27000, false, false, true, false},
        {0, 18000, true, true, false, false},
        {27000, 9000, true, false, false, true},  // through 0
    };
    for (const auto& c : cases) {
        paint(RGB(255, 255, 255));
        usi_arc(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, 0, cx, cy, r, r, c.sang, c.eang);
        // Looks at the 3 x 3 pixels around the point, since rounding may put the curve one pixel
        // beside it. Upper quarters have the smaller y, as y grows downwards.
        auto near_black = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (at(x + dx, y + dy) == RGB(0, 0, 0))
                        return true;
            return false;
        };
        SCOPED_TRACE(std::to_string(c.sang) + ".." + std::to_string(c.eang));
        EXPECT_EQ(near_black(cx + d, cy - d), c.ur);
        EXPECT_EQ(near_black(cx - d, cy - d), c.ul);
        EXPECT_EQ(near_black(cx - d, cy + d), c.ll);
        EXPECT_EQ(near_black(cx + d, cy + d), c.lr);
    }
}

TEST_F(Canvas, DottedFramesAreFocusRectangles)
{
    // A dotted frame leaves gaps, so a whole column is searched and no single pixel is relied on.
    auto column_touched = [&](int x) {
        for (int y = 0; y < H; ++y)
            if (at(x, y) != RGB(255, 255, 255))
                return true;
        return false;
    };
    // A negative width spans back from x: x - 9 .. x - 1 here.
    usi_frame(&ord, nullptr, USI_WM_REPLACE, USI_RED, USI_DOTTED, 30, 10, -10, 20);
    EXPECT_FALSE(column_touched(20));
    EXPECT_TRUE(column_touched(21));
    EXPECT_TRUE(column_touched(29));
    EXPECT_FALSE(column_touched(30));
    EXPECT_EQ(count(RGB(255, 0, 0)), 0);  // neither colour nor mode apply
    // Drawn again, it is gone.
    usi_frame(&ord, nullptr, USI_WM_REPLACE, USI_RED, USI_DOTTED, 30, 10, -10, 20);
    EXPECT_EQ(count(RGB(255, 255, 255)), W * H);

    // The frame before has been taken away again, so the canvas is white here. A positive width of
    // 10 covers columns 5 to 14.
    usi_frameex(&ord, nullptr, USI_WM_REPLACE, RDEF{}, USI_DOTTED, 5, 5, 10, 10);
    EXPECT_TRUE(column_touched(5));
    EXPECT_TRUE(column_touched(14));
    EXPECT_FALSE(column_touched(15));
}

TEST_F(Canvas, ClipLastsOneCall)
{
    CLR clip{0, 0, 8, 8};
    usi_box(&ord, &clip, USI_WM_REPLACE, USI_BLACK, USI_FULL, 4, 4, 20, 20);
    // The clip ends before column and row 8, which leaves 4 to 7 both ways, 4 x 4 pixels. The next
    // call passes no clip and fills all 20 x 20, so the clip was not kept in the context.
    EXPECT_EQ(count(RGB(0, 0, 0)), 16);
    usi_box(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, USI_FULL, 4, 4, 20, 20);
    EXPECT_EQ(count(RGB(0, 0, 0)), 400);
}

TEST_F(Canvas, NothingWithoutDeviceContextPointsOrAValidColour)
{
    // A zeroed descriptor has no device context, and a null descriptor has to be accepted too. The
    // calls after them use a good one with no points, with colour 16 or with mode 16, both one
    // past the last.
    ORD none{};
    usi_box(&none, nullptr, USI_WM_REPLACE, USI_BLACK, USI_FULL, 0, 0, 8, 8);
    usi_box(nullptr, nullptr, USI_WM_REPLACE, USI_BLACK, USI_FULL, 0, 0, 8, 8);
    const int32_t pts[] = {0, 0, 30, 30};
    usi_polyline(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, USI_SOLID, 0, pts);
    usi_polygon(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, USI_FULL, 0, pts);
    usi_box(&ord, nullptr, USI_WM_REPLACE, 16, USI_FULL, 0, 0, 8, 8);
    usi_box(&ord, nullptr, 16, USI_BLACK, USI_FULL, 0, 0, 8, 8);
    EXPECT_EQ(count(RGB(255, 255, 255)), W * H);
    // The same points with a count of 2 do draw, so it was the count of 0 that stopped the calls
    // above.
    usi_polyline(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, USI_SOLID, 2, pts);
    EXPECT_EQ(at(10, 10), RGB(0, 0, 0));
}

TEST_F(Canvas, RasterCopiesReachTheDevice)
{
    ras_scrdrv();
    // Red is in bits 8 to 15, green and blue above it, and the lowest byte is unused. A COLORREF
    // has red in its lowest byte, so the copy has to reorder the channels.
    uint32_t px[4] = {0, 0x0000FF00, 0x00FF0000, 0xFF000000};  // black, red, green, blue
    ORD src{};
    src.esize = 3;
    src.nplanes = 1;
    src.width = 4;
    src.height = 1;
    ord_swidth(&src);
    src.pbase = px;
    // Copying the canvas's descriptor keeps its device context; the fields set after it describe
    // the pixel format and size the copy works with.
    ORD dst = ord;
    dst.esize = 3;
    dst.nplanes = 1;
    dst.width = W;
    dst.height = H;
    usi_bitblit(&src, &dst, nullptr, USI_WM_REPLACE, 0, 0, 4, 1, 10, 20);
    EXPECT_EQ(at(10, 20), RGB(0, 0, 0));
    EXPECT_EQ(at(11, 20), RGB(255, 0, 0));
    EXPECT_EQ(at(12, 20), RGB(0, 255, 0));
    EXPECT_EQ(at(13, 20), RGB(0, 0, 255));
    EXPECT_EQ(at(14, 20), RGB(255, 255, 255));
    // Of the columns 10 to 13 the clip lets 10 and 11 through, so red lands and green is cut off.
    CLR clip{0, 0, 12, H};
    usi_bitblit(&src, &dst, &clip, USI_WM_REPLACE, 0, 0, 4, 1, 10, 30);
    EXPECT_EQ(at(11, 30), RGB(255, 0, 0));
    EXPECT_EQ(at(12, 30), RGB(255, 255, 255));
}

TEST_F(Canvas, TextInArial)
{
    usi_text(&ord, nullptr, USI_WM_REPLACE, USI_RED, 2, "Wy", 4, 4);
    EXPECT_EQ(count(RGB(255, 0, 0)), 0);  // in the context's text colour, black
    // A lower bound, because the exact number of pixels in the letters depends on how the font is
    // rendered.
    EXPECT_GT(count(RGB(0, 0, 0)), 10);
    paint(RGB(255, 255, 255));
    usi_teffects(&ord, nullptr, USI_WM_REPLACE, USI_BLUE, 1, 1, "Wy", 4, 4);
    EXPECT_GT(count(RGB(0, 0, 255)), 10);
    paint(RGB(255, 255, 255));
    usi_text(&ord, nullptr, USI_WM_REPLACE, USI_BLACK, 3, "Wy", 4, 4);  // no such size
    EXPECT_EQ(count(RGB(255, 255, 255)), W * H);
}

// ---- mouse forms ----

HCURSOR kernel_cursor(int id) { return LoadCursorA(GetModuleHandleA("VXKERNEL.DLL"), MAKEINTRESOURCE(id)); }

TEST(MouseForms, StateMachine)
{
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), other = LoadCursorA(nullptr, IDC_CROSS);
    // If the module or its cursors could not be found, both sides of the comparisons below could
    // be null and agree by accident.
    ASSERT_NE(kernel_cursor(1005), nullptr);
    // The form in force is shared by the whole process, so the test starts from a known one and
    // puts the arrow back at the end.
    usi_mset(USI_ARROW);

    usi_mset(USI_MOVE);
    EXPECT_EQ(GetCursor(), kernel_cursor(1005));
    // Changing the cursor behind the kernel's back makes it visible whether the next call really
    // sets it or finds the form already in force.
    SetCursor(other);
    usi_mset(USI_MOVE);  // the form in force: not set again
    EXPECT_EQ(GetCursor(), other);
    usi_mset(-1);  // applied again
    EXPECT_EQ(GetCursor(), kernel_cursor(1005));

    // A module's cursor: -1 does nothing until another form is set.
    usi_mform(other);
    EXPECT_EQ(GetCursor(), other);
    usi_mset(-1);
    EXPECT_EQ(GetCursor(), other);
    // USI_MOVE was the last form set by number, yet it is set again: usi_mform must leave no
    // numbered form in force, or this call would be skipped.
    usi_mset(USI_MOVE);
    EXPECT_EQ(GetCursor(), kernel_cursor(1005));

    // The cross-hair counter leaves the form alone.
    const int16_t hcon = usi_qhc();
    usi_mset(USI_HAIRUP);
    usi_mset(USI_HAIRUP);
    usi_mset(USI_HAIRDOWN);
    EXPECT_EQ(usi_qhc(), hcon + 1);
    EXPECT_EQ(GetCursor(), kernel_cursor(1005));
    usi_mset(USI_HAIRDOWN);

    // Empty entries show the arrow; indexes outside the table are refused.
    usi_mset(18);
    EXPECT_EQ(GetCursor(), arrow);
    usi_mset(USI_MAGNIFIER);
    EXPECT_EQ(GetCursor(), kernel_cursor(1014));
    usi_mset(34);
    usi_mset(-2);
    EXPECT_EQ(GetCursor(), kernel_cursor(1014));
    // Applying the form again still gives the magnifier, so the refused indexes did not become the
    // form in force either.
    usi_mset(-1);
    EXPECT_EQ(GetCursor(), kernel_cursor(1014));

    const struct {
        int16_t form;
        HCURSOR cursor;
    } table[] = {{USI_SELECT, kernel_cursor(1002)}, {USI_DRAW, kernel_cursor(1013)}, {USI_TEXT, LoadCursorA(nullptr, IDC_IBEAM)},
                 {USI_BUSY, LoadCursorA(nullptr, IDC_WAIT)}, {USI_SIZENS, LoadCursorA(nullptr, IDC_SIZENS)},
                 {USI_BUSYRASTER, kernel_cursor(1024)}};
    for (const auto& t : table) {
        ASSERT_NE(t.cursor, nullptr) << t.form;
        usi_mset(t.form);
        EXPECT_EQ(GetCursor(), t.cursor) << t.form;
    }
    usi_mset(USI_ARROW);
}

TEST(MouseForms, ShowAndHide)
{
    // ShowCursor returns the new value of its counter, which starts at 0 here. Two hides make it
    // -2, and the probe itself adds 1. Every probe moves the counter, so the calls after it count
    // from there.
    usi_mhide();
    usi_mhide();
    EXPECT_EQ(ShowCursor(TRUE), -1);  // two steps down, one up
    usi_mshow(1);
    EXPECT_EQ(ShowCursor(FALSE), -1);  // one step up
    usi_mshow(0);                      // back to exactly visible
    EXPECT_EQ(ShowCursor(TRUE), 1);
    // usi_mshow(0) also comes down from above: the counter is 1 here and goes back to 0, which the
    // next probe shows as -1.
    usi_mshow(0);
    EXPECT_EQ(ShowCursor(FALSE), -1);
    usi_mshow(0);
}

// ---- the screen ----

TEST(Screen, DescriptorBuiltOnce)
{
    ORD* o = usi_pstdord();
    EXPECT_EQ(o->width, static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(o->height, static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_EQ(o->esize, 3);  // the display has 32 bits a pixel
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(o->nplanes, 1);
    EXPECT_EQ(o->docplane, -1);
    // Four bytes a pixel, with no padding at the end of a row.
    EXPECT_EQ(o->swidth, o->width * 4);
    // Resolutions are in thousandths of a dot per inch, so 96000 is 96 dpi.
    EXPECT_EQ(o->dpix, 96000u);
    EXPECT_EQ(o->dpiy, 96000u);
    MMPB* mp = set_mmpb();
    EXPECT_EQ(mp->sys_xres, 96000);
    EXPECT_EQ(mp->scryres, 96000u);
    // A mark: building the descriptor again would write 96000 over it.
    mp->sys_xres = 1;
    EXPECT_EQ(usi_pstdord(), o);
    EXPECT_EQ(mp->sys_xres, 1);  // not built again
    EXPECT_EQ(o->dpix, 96000u);
}

TEST(Screen, ColourIndexes)
{
    // A negative value already names an index and comes back without its sign.
    EXPECT_EQ(usi_adjcol(-7), 7);
    EXPECT_EQ(usi_adjcol(0), 0);
    EXPECT_EQ(usi_adjcol(1), 1);
    // A true-colour screen: the 3-3-2 index of the second colour table.
    EXPECT_EQ(usi_adjcol(2), 0x80);  // (128, 0, 0)
    EXPECT_EQ(usi_adjcol(10), 0xE0);  // (255, 0, 0)
    // Blue takes the two lowest bits, 255 >> 6 = 3. The minus sign lets usi_adjcol pass the index
    // through unchanged. White gives 0 and not -255.
    EXPECT_EQ(usi_cindex(RDEF{0, 0, 0, 0, 255}), -3);
    EXPECT_EQ(usi_cindex(RDEF{0, 0, 255, 255, 255}), 0);
    EXPECT_EQ(usi_cindex(RDEF{0, 1, 255, 0, 0}), 0);  // not a direct colour

    ORD* o = usi_pstdord();
    const uint8_t planes = o->nplanes;
    // The descriptor is the one all callers share. Four planes make it look like a 16-colour
    // screen, where another table applies, and the old value has to go back for the tests that
    // follow.
    o->nplanes = 4;
    EXPECT_EQ(usi_adjcol(2), 13);
    EXPECT_EQ(usi_adjcol(15), 3);
    o->nplanes = planes;
}

TEST(Screen, PaletteAndDialogOwner)
{
    ASSERT_EQ(usi_sginit(), 0);
    HPALETTE pal = usi_ghpal();
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
    auto rgb = [](const PALETTEENTRY& p) { return RGB(p.peRed, p.peGreen, p.peBlue); };
    EXPECT_EQ(rgb(e[0]), RGB(0, 0, 0));
    // The first 216 entries are a 6 x 6 x 6 cube in steps of 51, at 36 * red + 6 * green + blue.
    // Steps 1, 2 and 3 give index 51 and the colour (51, 102, 153).
    EXPECT_EQ(rgb(e[36 + 12 + 3]), RGB(51, 102, 153));
    EXPECT_EQ(rgb(e[215]), RGB(255, 255, 255));
    // The entries looked at after the cube are black, except the last, which is white.
    EXPECT_EQ(rgb(e[216]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(e[254]), RGB(0, 0, 0));
    EXPECT_EQ(rgb(e[255]), RGB(255, 255, 255));
    usi_sgexit();
    EXPECT_EQ(usi_ghpal(), nullptr);

    // Made-up handles will do, as the owner is just stored and handed back here. Setting one
    // returns the one before, which is how the first owner is restored at the end.
    HWND a = reinterpret_cast<HWND>(0x100), b = reinterpret_cast<HWND>(0x200);
    const HWND first = usi_sthwnd(a);
    EXPECT_EQ(usi_sthwnd(b), a);
    EXPECT_EQ(usi_gthwnd(), b);
    EXPECT_EQ(usi_sthwnd(first), b);
}

}  // namespace
