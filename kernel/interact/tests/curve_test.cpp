// The curve control: the curve mathematics of every mode, editing with the mouse, notifications.

#include "appwin.h"

#include <cmath>
#include <cstring>

#include "vxk/curve.h"

namespace {

using kwin::AppTest;
using kwin::commands;

// Each test drives one curve control through its window messages and through dragged mouse input,
// then reads the block back with get() and compares the table or the Bezier points. SetUp makes
// the control afresh with 256 entries; a test that needs another count sends CEM_ENTRIES itself.
class CurveTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        curve = child("NRV/CURVE", "", 0, 200, 80, 300, 280, 77);
        SendMessageA(curve, CEM_ENTRIES, 256, 0);
    }
    // A block in mode `mode` holding the identity table.
    static CEPB identity(uint32_t mode)
    {
        CEPB c{};
        c.lStructSize = sizeof c;
        c.ulMode = mode;
        for (int i = 0; i < 256; ++i)
            c.Absolute[i] = uint8_t(i);
        c.Gamma = 1.0f;
        c.cref = RGB(0, 0, 255);
        return c;
    }
    // Takes the block by value, so the message gets the address of a copy and the caller's block
    // can be changed and set again. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void set(CEPB c) { ASSERT_EQ(SendMessageA(curve, CEM_SET, 0, reinterpret_cast<LPARAM>(&c)), 0); }
    // Uses EXPECT because an ASSERT returns without a value and would not compile here. The block
    // starts zeroed, so a table that was never copied reads as 0.
    CEPB get()
    {
        CEPB c{};
        EXPECT_EQ(SendMessageA(curve, CEM_GET, 0, reinterpret_cast<LPARAM>(&c)), 0);
        return c;
    }
    LRESULT send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(curve, msg, wp, lp); }
    // The screen point of (input, output) in the plot.
    POINT at(int in, int out)
    {
        RECT r;
        GetClientRect(curve, &r);
        // The plot is 256 x 256 pixels, centred in the client area. Outputs grow upwards and
        // pixels downwards, hence 255 - out: output 0 is the bottom row, 255 the top one.
        return vxwin_client_point(curve, (r.right - 256) / 2 + in, (r.bottom - 256) / 2 + 255 - out);
    }
    void drag(POINT from, POINT to)
    {
        vxwin_input_drag(from, to, VK_LBUTTON);
        vxwin_run_until_idle();
    }

    HWND curve = nullptr;
};

// Makes a 16.16 number: 10 becomes 655360, and a remainder beyond the 16 fraction bits is cut. The
// step through int32_t keeps the sign when LPARAM is wider; v must stay below 32768 in size.
constexpr LPARAM fixed(double v) { return LPARAM(int32_t(v * 65536)); }

TEST_F(CurveTest, FreeHandAndGammaOperations)
{
    // Brightness and contrast travel in lParam, gamma in wParam. Contrast 64 moves an output by
    // (input - 128) x 64 / 128, so 64 falls to 32 and 192 rises to 224. Gamma 2.0 gives 255 x (128
    // / 255)^2 = 64. Brightness -20.5 takes 100 to 79.5, which reads as 80.
    const struct {
        const char* what;
        uint32_t mode;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        std::vector<std::pair<int, int>> expect;  // (input, output) after the operation
    } cases[] = {
        {"brightness raises, the table clamps", CE_FREEHAND, CEM_BRIGHTNESS, 0, fixed(10), {{0, 10}, {100, 110}, {245, 255}, {250, 255}}},
        {"brightness lowers", CE_FREEHAND, CEM_BRIGHTNESS, 0, fixed(-20.5), {{0, 0}, {20, 0}, {100, 80}}},
        {"contrast about the middle", CE_FREEHAND, CEM_CONTRAST, 0, fixed(64), {{0, 0}, {64, 32}, {128, 128}, {192, 224}, {255, 255}}},
        {"invert", CE_FREEHAND, CEM_INVERT, 0, 0, {{0, 255}, {55, 200}, {255, 0}}},
        {"gamma 2.0", CE_FREEHAND, CEM_GAMMA, 131072, 0, {{0, 0}, {128, 64}, {255, 255}}},
        {"gamma 0.5 in gamma mode", CE_GAMMA, CEM_GAMMA, 32768, 0, {{0, 0}, {64, 128}, {255, 255}}},
        {"neutral", CE_FREEHAND, CEM_NEUTRAL, 0, 0, {{0, 0}, {77, 77}, {255, 255}}},
    };
    for (const auto& k : cases) {
        CEPB c = identity(k.mode);
        // Neutral starts from a reversed table, since on the identity it would pass without doing
        // anything.
        for (int i = 0; i < 256; ++i)
            c.Absolute[i] = k.msg == CEM_NEUTRAL ? uint8_t(255 - i) : uint8_t(i);
        set(c);
        EXPECT_EQ(send(k.msg, k.wp, k.lp), 0) << k.what;
        const CEPB out = get();
        for (auto [in, v] : k.expect)
            EXPECT_EQ(out.Absolute[in], v) << k.what << " at " << in;
    }
}

TEST_F(CurveTest, BrightnessStaysInTheFloatsUntilRead)
{
    set(identity(CE_FREEHAND));
    // 200 + 100 - 100 is 200 again; a clamp at 255 after the first step would leave 155.
    send(CEM_BRIGHTNESS, 0, fixed(100));
    send(CEM_BRIGHTNESS, 0, fixed(-100));
    EXPECT_EQ(get().Absolute[200], 200) << "not clamped in between";
}

TEST_F(CurveTest, GammaModeHasNoInvertBrightnessOrContrast)
{
    CEPB c = identity(CE_GAMMA);
    // An entry off the identity shows any change: invert would make it 156, brightness 109.
    c.Absolute[10] = 99;
    set(c);
    for (UINT msg : {CEM_INVERT, CEM_BRIGHTNESS, CEM_CONTRAST})
        EXPECT_EQ(send(msg, 0, fixed(10)), -2) << msg;
    EXPECT_EQ(get().Absolute[10], 99);
    // Neutral makes the identity and a gamma of 1.
    c.Gamma = 3.0f;
    set(c);
    send(CEM_NEUTRAL);
    EXPECT_EQ(get().Absolute[10], 10);
    EXPECT_FLOAT_EQ(get().Gamma, 1.0f);
}

TEST_F(CurveTest, BezierPoints)
{
    CEPB c = identity(CE_BEZIER);
    set(c);
    // The points of this block are all zero, so the values read below come from the neutral
    // message alone.
    send(CEM_NEUTRAL);
    CEPB out = get();
    EXPECT_EQ(out.Curve[1][0], 64);
    EXPECT_EQ(out.Curve[2][0], 195);
    int worst = 0;
    for (int i = 0; i < 256; ++i)
        worst = std::max(worst, std::abs(out.Absolute[i] - i));
    EXPECT_LE(worst, 2) << "close to the identity; the points are not symmetric";
    EXPECT_EQ(out.Absolute[0], 0);
    EXPECT_EQ(out.Absolute[255], 255);

    // Pairs of input and output. Contrast weighs each point by its input's distance from 128, not
    // by its output, so the second point keeps its 100.
    const uint8_t pts[4][2] = {{0, 0}, {128, 100}, {200, 150}, {255, 250}};
    std::memcpy(c.Curve, pts, sizeof pts);
    set(c);
    send(CEM_CONTRAST, 0, fixed(50));
    out = get();
    EXPECT_EQ(out.Curve[0][1], 0) << "-50, clamped";
    EXPECT_EQ(out.Curve[1][1], 100) << "the point at input 128 stays";
    EXPECT_EQ(out.Curve[2][1], 178) << "150 + 72 x 50 / 128";
    EXPECT_EQ(out.Curve[3][1], 255);
    send(CEM_BRIGHTNESS, 0, fixed(-10.7));
    send(CEM_INVERT);
    out = get();
    // Brightness -10.7 counts as 10 whole steps here: 100 - 10 = 90, and inverting gives 165.
    EXPECT_EQ(out.Curve[1][1], 255 - 90);
    EXPECT_EQ(out.Curve[1][0], 128) << "inputs stay";

    // Switching to free-hand turns the Bezier into the table.
    std::memcpy(c.Curve, pts, sizeof pts);
    set(c);
    send(CEM_MODE, CE_FREEHAND);
    out = get();
    EXPECT_EQ(out.ulMode, CE_FREEHAND);
    EXPECT_EQ(out.Absolute[255], 250);
    // The inner points pull the curve without lying on it. At t = 0.4 the cubic has input 129 and
    // output 102, so input 128 gives about 101 and not the point's own 100.
    EXPECT_NEAR(out.Absolute[128], 101, 1);
    // Switching to gamma takes the block's gamma.
    c = identity(CE_FREEHAND);
    c.Gamma = 2.0f;
    set(c);
    send(CEM_MODE, CE_GAMMA);
    EXPECT_EQ(get().Absolute[128], 64);
}

TEST_F(CurveTest, ThresholdCurveOfTwoEntries)
{
    CEPB c = identity(CE_FREEHAND);
    c.Absolute[0] = 30;
    c.Absolute[1] = 40;
    send(CEM_ENTRIES, 2);
    set(c);
    send(CEM_NEUTRAL);
    CEPB out = get();
    EXPECT_EQ(out.Absolute[0], 0);
    EXPECT_EQ(out.Absolute[1], 255);
    EXPECT_EQ(out.Absolute[2], 2) << "entries beyond the two are left";

    set(c);
    // Two entries share the width of the plot: inputs 200 to 210 fall in the right half and set
    // entry 1, inputs 20 to 30 below fall in the left half and set entry 0.
    drag(at(200, 180), at(210, 180));
    out = get();
    EXPECT_EQ(out.Absolute[0], 30);
    EXPECT_EQ(out.Absolute[1], 180);
    drag(at(20, 90), at(30, 90));
    EXPECT_EQ(get().Absolute[0], 90);
}

TEST_F(CurveTest, FreeHandDragAndNotifications)
{
    set(identity(CE_FREEHAND));
    // Drops earlier notifications, so that the end of the list belongs to this drag.
    commands().clear();
    drag(at(10, 100), at(20, 100));
    CEPB out = get();
    EXPECT_EQ(out.Absolute[9], 9);
    // Every entry between the two ends is filled, both ends included; 9 and 21 keep the identity.
    for (int i = 10; i <= 20; ++i)
        EXPECT_EQ(out.Absolute[i], 100) << i;
    EXPECT_EQ(out.Absolute[21], 21);
    ASSERT_FALSE(commands().empty());
    const kwin::Command last = commands().back();
    EXPECT_EQ(last.wp, MAKEWPARAM(77, CEN_DRAGEND));
    EXPECT_EQ(last.lp, 0);
    const kwin::Command& move = commands()[commands().size() - 2];
    EXPECT_EQ(move.wp, MAKEWPARAM(77, CEN_POSITION));
    // The position packs the input in the low word and the output in the high word, and comes
    // before the notice that the drag ended.
    EXPECT_EQ(move.lp, MAKELPARAM(20, 100));

    // With Shift held the line stays at the first output.
    vxwin_input_key(VK_SHIFT, TRUE);
    drag(at(30, 50), at(40, 200));
    vxwin_input_key(VK_SHIFT, FALSE);
    // The release of Shift has to be handled before the next drag, which must follow the pointer
    // again.
    vxwin_run_until_idle();
    out = get();
    for (int i = 30; i <= 40; ++i)
        EXPECT_EQ(out.Absolute[i], 50) << i;

    // Outside the plot the pointer counts at its edge.
    drag(at(250, 10), at(300, -40));
    out = get();
    // Input 300 counts as 255 and output -40 as 0, so the last entry drops to the bottom.
    EXPECT_EQ(out.Absolute[255], 0);
}

TEST_F(CurveTest, BezierPointsDragWithinTheirFreedom)
{
    CEPB c = identity(CE_BEZIER);
    const uint8_t pts[4][2] = {{0, 0}, {64, 64}, {195, 195}, {255, 255}};
    std::memcpy(c.Curve, pts, sizeof pts);
    set(c);
    // The first point takes the output 40 but not the input 50; the second drag moves an inner
    // point both ways.
    drag(at(0, 0), at(50, 40));
    drag(at(64, 64), at(100, 30));
    drag(at(150, 150), at(10, 10));  // no point there: nothing moves
    const CEPB out = get();
    EXPECT_EQ(out.Curve[0][0], 0) << "the end points move only vertically";
    EXPECT_EQ(out.Curve[0][1], 40);
    EXPECT_EQ(out.Curve[1][0], 100);
    EXPECT_EQ(out.Curve[1][1], 30);
    EXPECT_EQ(out.Curve[2][0], 195);
}

TEST_F(CurveTest, WithoutBlockOrTable)
{
    CEPB mine = identity(CE_FREEHAND);
    mine.Absolute[5] = 123;
    EXPECT_EQ(send(CEM_GET, 0, reinterpret_cast<LPARAM>(&mine)), 0);
    EXPECT_EQ(mine.Absolute[5], 123) << "nothing copied before a block was set";
    EXPECT_EQ(send(CEM_INVERT), 0);
    EXPECT_EQ(send(CEM_SET, 0, 0), -1);

    // More entries than the table has are not used; no entries leave contrast without a middle.
    send(CEM_ENTRIES, 100000);
    set(identity(CE_FREEHAND));
    send(CEM_NEUTRAL);
    // With 255 spread over 100000 entries, entry 255 would still be near 0. Reading 255 shows that
    // the table's own size was used.
    EXPECT_EQ(get().Absolute[255], 255);
    send(CEM_ENTRIES, 0);
    EXPECT_EQ(send(CEM_CONTRAST, 0, fixed(3)), 0);
    send(CEM_MODE, CE_BEZIER);
    EXPECT_EQ(send(CEM_CONTRAST, 0, fixed(3)), 0);
}

}  // namespace
