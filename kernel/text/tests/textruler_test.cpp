// The text ruler: its icons on a memory surface, and margins, indents and tab stops dragged,
// added and removed with scripted mouse input, written into the ruler code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../interact/tests/canvas.h"
#include "../../output/tests/bitpicture.h"
#include "../../runtime/tests/deskdoc.h"
#include "textfix.h"
#include "vxk/textruler.h"
#include "vxwin/testing.h"

namespace {

// A length whose flag is set is stored in base units; with the flag clear it is stored relative to
// the font size, as EachValueKeepsItsOwnUnit shows.
constexpr uint16_t kAbsolute = RUL_LMG | RUL_RMG | RUL_LIMG | RUL_RIMG | RUL_TABS;
constexpr int kPx = 10000;  // base units a pixel at 25.4 dots per inch
constexpr int W = 272, H = 24;
constexpr int kX = 10, kY = 5, kW = 250, kH = 12;
constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);
// Being non-empty, it makes the ruler's offset in the block differ from zero, so code that ignored
// the offset would read or write these bytes instead.
const std::string kLead = "xxxxxx";  // bytes before the ruler code in its block

// The guide messages the document window hears (wParam of each).
std::vector<WPARAM> guides;
WNDPROC doc_proc = nullptr;
// Records the message and still passes it on, so the document window goes on working as before.
LRESULT CALLBACK listen(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER)
        guides.push_back(wp);
    return CallWindowProcA(doc_proc, h, msg, wp, lp);
}

// Each test puts a ruler code into a block with use(), draws it with draw() or edits it through
// drag() or press(), then reads pixels with at() and stored values with value(), word() and
// tabs(). The parameter block pb ties these together: it holds the block handle, the code's offset
// and the ruler's rectangle, and both txr_draw and txr_edit take it.
class TextRuler : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        open_doc();
        ASSERT_NE(canvas.dib, nullptr);
        ord._sys.hdc = canvas.dc;
        // The resolution is in thousandths of a dot per inch: 25400 means 25.4 dots per inch, so a
        // pixel is one millimetre and kPx holds.
        ord.dpix = ord.dpiy = 25400;
        wh = wim_top();
        // The vector is global and would otherwise still hold the messages of the preceding test.
        guides.clear();
        doc_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(wh, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&listen)));
    }
    void TearDown() override
    {
        // Tests that release the block themselves set hrul to 0, which keeps it from being
        // released twice.
        if (hrul)
            emm_rel(hrul);
        DocWindowTest::TearDown();
    }

    // Overwrites hrul without releasing the old block, so a test that calls it again must release
    // the block first.
    void use(const tx::Ruler& r)
    {
        const std::string b = kLead + r.bytes();
        hrul = vxt::block_of(b);
        pb = TRULPB{&ord, &clip, hrul, int32_t(kLead.size()), 100 * kPx, kX, kY, kW, kH, 0, TXR_MOVE};
    }
    void draw()
    {
        PatBlt(canvas.dc, 0, 0, W, H, WHITENESS);
        ASSERT_EQ(txr_draw(&pb), 0);
    }
    COLORREF at(int x, int y)
    {
        // GDI may batch its drawing; without the flush the bitmap's memory could still show the
        // old pixels.
        GdiFlush();
        const uint32_t v = canvas.bits[y * W + x];
        // The bitmap keeps red in bits 16 to 23 while a COLORREF keeps it in the lowest byte, so
        // the channels are taken apart and put together again.
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }

    // The code as it stands now.
    std::string code() { return vxt::bytes_of(hrul).substr(kLead.size()); }
    // Fetches the bytes anew on each call, so it sees the latest edit. Values in the code are
    // big-endian at any alignment, hence the assembly byte by byte.
    int32_t value(uint32_t off)
    {
        const std::string c = code();
        return int32_t(uint32_t(uint8_t(c[off])) << 24 | uint32_t(uint8_t(c[off + 1])) << 16 |
                       uint32_t(uint8_t(c[off + 2])) << 8 | uint8_t(c[off + 3]));
    }
    uint16_t word(uint32_t off)
    {
        const std::string c = code();
        return uint16_t(uint8_t(c[off]) << 8 | uint8_t(c[off + 1]));
    }
    // Leader tab stops come back as stored, complemented and therefore negative.
    std::vector<int32_t> tabs()
    {
        std::vector<int32_t> t;
        for (uint16_t i = 0; i < word(offsetof(CCS_RULER, ntabs)); ++i)
            t.push_back(value(uint32_t(sizeof(CCS_RULER) + 4 * i)));
        return t;
    }
    // The code's size and tab count agree with its bytes.
    void expect_whole()
    {
        const std::string c = code();
        EXPECT_EQ(word(offsetof(CCS_RULER, size)), c.size());
        // Byte 1 counts the leader characters. With one tab stop and no leaders the sum is 42 + 4
        // + 0 = 46. The 16 bytes that hpb appends are not counted, so this check suits only rulers
        // without them.
        EXPECT_EQ(sizeof(CCS_RULER) + 4 * size_t{word(offsetof(CCS_RULER, ntabs))} + uint8_t(c[1]), c.size());
    }

    // Presses at surface x, follows the scripted moves and releases.
    int16_t drag(int from, std::vector<int> to)
    {
        // The press goes in as live input before the call, so the button is already down when
        // txr_edit starts to poll. Height 8 lies inside the ruler, which covers 5 to 16.
        vxwin_input_mouse_move(vxwin_client_point(wh, from, 8).x, vxwin_client_point(wh, from, 8).y);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        std::vector<VxPolledInput> script;
        for (int x : to) {
            const POINT p = vxwin_client_point(wh, x, 8);
            script.push_back({p.x, p.y, 0, FALSE});
        }
        // The release ends the script; with an empty list of moves it is the only entry, which
        // makes a press without movement.
        script.push_back({0, 0, VK_LBUTTON, FALSE});
        vxwin_script_polled_input(script.data(), int(script.size()));
        pb.mx = int16_t(from);
        pb.tabmode = TXR_MOVE;
        int16_t chg = 0;
        EXPECT_EQ(txr_edit(&pb, &chg), 0);
        // Leftover entries would mean that tracking stopped before the release, and they would
        // spill into the next drag.
        EXPECT_EQ(vxwin_polled_input_left(), 0);
        return chg;
    }
    // Needs no scripted input: adding and removing work from the position and the mode alone.
    int16_t press(int x, int16_t mode)
    {
        pb.mx = int16_t(x);
        pb.tabmode = mode;
        int16_t chg = 0;
        EXPECT_EQ(txr_edit(&pb, &chg), 0);
        return chg;
    }

    vxt::Dib32 canvas{W, H};
    ORD ord{};
    CLR clip{0, 0, W, H};
    TRULPB pb{};
    int32_t hrul = 0;
    HWND wh = nullptr;
};

// Puts the left margin at 20 pixels and the left indent at 30, and the right margin 40 and the
// right indent 30 pixels in from the right edge, so that no two icons share a place.
tx::Ruler sample(uint16_t just, std::vector<int32_t> tabs)
{
    tx::Ruler r;
    r.flags = kAbsolute;
    r.just = just;
    // loff, lmg, rmg, limg, rimg, ploff
    r.len[1] = 20 * kPx, r.len[2] = 40 * kPx, r.len[3] = 30 * kPx, r.len[4] = 30 * kPx;
    r.tabs = std::move(tabs);
    return r;
}

TEST_F(TextRuler, IconsStandWhereTheirValuesPutThem)
{
    use(sample(0, {60 * kPx, ~(80 * kPx)}));
    draw();
    struct Pixel {
        int x, y;
        COLORREF c;
        const char* what;
    } const cases[] = {
        {kX, kY, kBlack, "frame"},
        {kX + kW - 1, kY + kH - 1, kBlack, "frame"},
        {kX + 1, kY + kH - 2, kWhite, "inside"},
        {kX + 2, kY + 4, kBlack, "justification mark's stem, left"},
        {kX + 20, kY + 4, kBlack, "left margin's stem"},
        {kX + 24, kY + 8, kBlack, "left margin's foot"},
        {kX + 24, kY + 1, kWhite, "left margin has no head"},
        {kX + 30, kY + 4, kBlack, "left indent's stem"},
        {kX + 34, kY + 1, kBlack, "left indent's head"},
        {kX + 34, kY + 8, kWhite, "left indent has no foot"},
        {kX + kW - 1 - 40, kY + 4, kBlack, "right margin's stem, width - 5 - rmg + 4"},
        {kX + kW - 5 - 40, kY + 8, kBlack, "right margin's foot"},
        {kX + kW - 1 - 30, kY + 4, kBlack, "right indent's stem"},
        {kX + kW - 5 - 30, kY + 1, kBlack, "right indent's head"},
        {kX + 60, kY + 3, kBlack, "tab's stem at its position"},
        {kX + 57, kY + 7, kBlack, "tab's foot"},
        {kX + 76, kY + 4, kBlack, "leader tab's dot"},
        {kX + 77, kY + 4, kWhite, "between the leader's dots"},
    };
    for (const Pixel& p : cases)
        EXPECT_EQ(at(p.x, p.y), p.c) << p.what;
    // The cases above name single pixels to make a failure readable; this covers the whole
    // surface, with anything not white counted as set.
    expect_bits_picture("textruler", W, H, [&](int x, int y) { return at(x, y) != kWhite; });
}

TEST_F(TextRuler, JustificationMarkAndTheLastTabStop)
{
    // The mark's stem by justification: left, centred, right; justified text has none.
    const int stems[] = {kX + 2, kX + kW / 2 + 1, kX + kW - 3};
    // Value 2 is justified text, which has no mark; other tests use it to keep the mark out of the
    // way.
    for (uint16_t just : {0, 1, 2, 3}) {
        use(sample(just, {}));
        draw();
        for (int i = 0; i < 3; ++i) {
            const bool shown = (just == 0 && i == 0) || (just == 1 && i == 1) || (just == 3 && i == 2);
            EXPECT_EQ(at(stems[i], kY + 4), shown ? kBlack : kWhite) << "justification " << just << ", place " << i;
        }
        emm_rel(hrul);
        hrul = 0;
    }
    // A tab stop at width - 9 or beyond is left out.
    for (int pos : {kW - 10, kW - 9, kW - 8}) {
        // The limit is 250 - 9 = 241: a stop at 240 is drawn, those at 241 and 242 are not.
        use(sample(2, {pos * kPx}));
        draw();
        EXPECT_EQ(at(kX + pos, kY + 3), pos < kW - 9 ? kBlack : kWhite) << "tab at " << pos;
        emm_rel(hrul);
        hrul = 0;
    }
}

TEST_F(TextRuler, RightMarginDraggedToTheEndStandsOnePixelFromTheEdge)
{
    use(sample(2, {}));
    // The press at 220 is one pixel right of the margin's stem at 219. The last move, to 360, is
    // held at 259, so the margin shrinks from 40 by 39 pixels to 1.
    EXPECT_EQ(drag(kX + kW - 40, {kX + kW - 20, kX + kW + 100}), 1);
    EXPECT_EQ(value(offsetof(CCS_RULER, rmg)), 1 * kPx) << "the pointer stops at xpos + width - 1";
    draw();
    EXPECT_EQ(at(kX + kW - 2, kY + 4), kBlack);
    EXPECT_EQ(at(kX + kW - 3, kY + 4), kWhite);
    // The guide came and went in the document window.
    ASSERT_GE(guides.size(), 2u);
    EXPECT_EQ(guides.front(), 1u);
    EXPECT_EQ(guides.back(), 0u);
    expect_whole();
}

TEST_F(TextRuler, EachValueKeepsItsOwnUnit)
{
    // Margins relative to a font size of 100 pixels, tab stops absolute.
    tx::Ruler r;
    r.flags = RUL_TABS;
    // 100000 stands for one font size, so 20000 is a fifth of 100 pixels. Dragging to 40 pixels
    // must store 40000, not 400000 base units.
    r.len[1] = 20000;  // 20 pixels
    r.tabs = {60 * kPx, ~(90 * kPx)};
    use(r);
    struct Case {
        int from, to;
        uint32_t off;
        int32_t want;
    } const cases[] = {
        {kX + 20, kX + 40, offsetof(CCS_RULER, lmg), 40000},
        {kX + 60, kX + 70, sizeof(CCS_RULER), 70 * kPx},
        {kX + 90, kX + 100, sizeof(CCS_RULER) + 4, ~(100 * kPx)},
    };
    // The cases share one ruler, and the press without movement further down relies on the first
    // one having left the margin at 40.
    for (const Case& c : cases) {
        EXPECT_EQ(drag(c.from, {c.to}), 1);
        EXPECT_EQ(value(c.off), c.want) << "dragged from " << c.from;
    }
    // An edit must convert to the unit in use and not switch the ruler to absolute lengths.
    EXPECT_EQ(word(offsetof(CCS_RULER, flags)), RUL_TABS);
    // A press that does not move changes nothing.
    EXPECT_EQ(drag(kX + 40, {}), 0);
    EXPECT_EQ(value(offsetof(CCS_RULER, lmg)), 40000);
    expect_whole();
}

TEST_F(TextRuler, TabStopsAddedAndRemoved)
{
    use(sample(2, {60 * kPx}));
    draw();
    EXPECT_EQ(press(kX + 110, TXR_ADDTAB), 1);
    expect_whole();
    // A second stop at an occupied place is accepted and stored after the first.
    EXPECT_EQ(press(kX + 110, TXR_ADDLTAB), 1);
    expect_whole();
    EXPECT_EQ(tabs(), (std::vector<int32_t>{60 * kPx, 110 * kPx, ~(110 * kPx)})) << "leader stored complemented";
    // No draw() has run since the press; the dot lies 4 pixels left of the stop, at 110 - 4 = 106.
    EXPECT_EQ(at(kX + 106, kY + 4), kBlack) << "the leader tab's icon is drawn at once";
    // Adding on a margin does nothing; removing takes the first stop at the place.
    EXPECT_EQ(press(kX + 20, TXR_ADDTAB), 0);
    EXPECT_EQ(press(kX + 110, TXR_DELTAB), 1);
    // The plain stop at 110 came first in the list, so it went and the leader stop stayed.
    EXPECT_EQ(tabs(), (std::vector<int32_t>{60 * kPx, ~(110 * kPx)}));
    expect_whole();
    EXPECT_EQ(press(kX + 150, TXR_DELTAB), 0) << "nothing there";
    EXPECT_EQ(press(kX + 20, TXR_DELTAB), 0) << "margins are not removed";
    EXPECT_EQ(tabs().size(), 2u);
}

}  // namespace
