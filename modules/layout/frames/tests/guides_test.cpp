// Guide lines placed, deleted and moved with the mouse in the Guidelines box's modes, typed in the
// placement dialog, deleted all at once, kept in the document file and drawn where they were
// placed; the zero point; the layout's columns and rows.

#include <ostream>
#include <string>
#include <vector>

#include "framedesk.h"
#include "vxk/docfile.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/pages.h"
#include "vxtest/support.h"

namespace {

using frtest::FrameModule;

// Drives the Guidelines box through simulated clicks and dialogs and then reads the page's layout
// record straight from its block to see what was stored. Every test starts from the fixture's
// setup, which turns guide lines on and fetches the document window with its resolution and
// offsets; those turn page positions into the window pixels that mouse events carry. Line
// positions lie behind the record's header, rows first and columns after them, and two counts in
// the header say where one group ends. Tests write a known set of lines, choose a mode with a box
// item, send mouse events and compare the lines read back.
constexpr int32_t kMm = 10000;
const std::string kOutside = "The guideline will be placed outside the physical page. Do you want to continue?";
const std::string kNoLines = "There are no guidelines to delete!";
const std::string kDeleteAll = "Do you really want to delete all guidelines?";

// The defaulted comparison covers both lists, order included, so a test also fixes where in a list
// a line is stored.
struct Guides {
    std::vector<int32_t> h, v;
    bool operator==(const Guides&) const = default;
};

// The test library finds this function by argument lookup, so it has to stay in the namespace of
// Guides. A failed comparison then prints positions instead of raw bytes.
void PrintTo(const Guides& g, std::ostream* os)
{
    *os << "rows {";
    for (int32_t y : g.h)
        *os << " " << y;
    *os << " } columns {";
    for (int32_t x : g.v)
        *os << " " << x;
    *os << " }";
}

class GuideLines : public FrameModule {
protected:
    void SetUp() override
    {
        FrameModule::SetUp();
        mm->visible |= MMPB_VIS_HELPLINES;
        notice();
        EXPECT_EQ(tab(6), 6);
        ASSERT_EQ(pgm_wi(0, &wh, nullptr), 0);
        ASSERT_EQ(pgm_ord(0, &ord, &wid), 0);
    }
    // The current page's layout of guide lines.
    static int32_t layout()
    {
        PINFO pi{};
        EXPECT_EQ(pgm_pinfo(0, -1, &pi), 0);
        return pi.hlplo;
    }
    // The default argument is evaluated at each call, so guides() reads the current page even
    // after a document was loaded again. It uses EXPECT because ASSERT needs a function that
    // returns void.
    static Guides guides(int32_t hplo = layout())
    {
        PLO lo{};
        EXPECT_EQ(emm_get(hplo, 0, sizeof lo, &lo), 0);
        std::vector<int32_t> all(lo.nxlines + lo.nylines);
        // An empty vector may have a null data pointer, and there is nothing behind the header to
        // read.
        if (!all.empty()) {
            EXPECT_EQ(emm_get(hplo, sizeof lo, uint32_t(all.size() * 4), all.data()), 0);
        }
        // The first nxlines values are the rows' y positions and the rest are the columns' x
        // positions. With counts 1 and 2 and the values 10, 20, 30 this gives h = {10} and v =
        // {20, 30}.
        return {std::vector<int32_t>(all.begin(), all.begin() + lo.nxlines),
                std::vector<int32_t>(all.begin() + lo.nxlines, all.end())};
    }
    // Replaces all lines of the current page without going through the box. extra_count raises the
    // stored row count above the number of values written, which makes a record whose counts
    // disagree with its block.
    static void set_guides(const Guides& g, int32_t extra_count = 0)
    {
        const int32_t hplo = layout();
        vxt::edit<PLO>(hplo, [&](PLO& lo) {
            lo.nxlines = uint32_t(g.h.size() + extra_count);
            lo.nylines = uint32_t(g.v.size());
        });
        std::vector<int32_t> all(g.h);
        all.insert(all.end(), g.v.begin(), g.v.end());
        // The block is cut or grown to exactly the header and the values, so lines left from an
        // earlier set cannot stay behind it.
        ASSERT_GE(emm_resz(hplo, uint32_t(sizeof(PLO) + all.size() * 4), nullptr), 0);
        if (!all.empty()) {
            ASSERT_EQ(emm_put(hplo, sizeof(PLO), uint32_t(all.size() * 4), all.data()), 0);
        }
    }
    // A length typed in the page's unit.
    static int32_t page_units(int32_t n) { return mca_m(n, MEA_PAGE, MEA_BASE, 0, 0); }
    // Page positions of window pixels, and back.
    int32_t px_x(int32_t pixel) const { return mca_m(pixel, MEA_PIXEL, MEA_BASE, ord.dpix, 0); }
    // Tests build positions from whole pixels because a click can name nothing finer. The stored
    // position can then be compared exactly with the one asked for.
    int32_t px_y(int32_t pixel) const { return mca_m(pixel, MEA_PIXEL, MEA_BASE, ord.dpiy, 0); }
    // Adds the window's offsets to the scaled page position. A negative x gives a pixel left of
    // the page, which one test uses to click beside it.
    int16_t wx(int32_t x) const { return int16_t(wid.cox + wid.rxoff + mca_m(x, MEA_BASE, MEA_PIXEL, 0, ord.dpix)); }
    int16_t wy(int32_t y) const { return int16_t(wid.coy + wid.ryoff + mca_m(y, MEA_BASE, MEA_PIXEL, 0, ord.dpiy)); }

    // A mouse event in the document window at window pixel (x, y), with the buttons and shift keys
    // held that it names, sent to the window's owner as the window sends it.
    void mouse(uint8_t type, int16_t x, int16_t y, int16_t but = 1, int16_t held = 0, uint16_t shift = 0)
    {
        EVD e{};
        e.t.type = type;
        e.hwnd = wh;
        e.mousex = x;
        e.mousey = y;
        // mbut is the button the event is about and curbut the buttons still down. A drag has 0 in
        // the first and 1 in the second until the release makes both 0.
        e.mbut = but;
        e.curbut = held;
        e.shift = shift;
        e.nclicks = 1;
        e.source = 3;
        evn_event(int32_t(vx_fourcc("_DEM")), &e);
    }
    void click_at(int16_t x, int16_t y, uint16_t shift = 0) { mouse(EV_CLICK, x, y, 1, 0, shift); }

    HWND wh = nullptr;
    ORD ord{};
    WID wid{};
};

// The mode stays on after a line is placed, so the second row needs no new choice in the box. The
// expected list has pixel 160 before 150, the line placed second ahead of the first.
TEST_F(GuideLines, PlacedWithTheMouse)
{
    set_guides({});
    click(6, 0);  // place vertical
    ASSERT_EQ(mm->hemode, 1);
    const int16_t y = wy(100 * kMm);
    click_at(wx(px_x(200)), y);
    click(6, 1);  // place horizontal
    click_at(wx(px_x(50)), wy(px_y(150)));
    click_at(wx(px_x(50)), wy(px_y(160)));
    EXPECT_EQ(guides(), (Guides{{px_y(160), px_y(150)}, {px_x(200)}}));
    // Beside the page nothing happens; the right button ends the mode.
    click_at(wx(-px_x(20)), y);
    EXPECT_EQ(guides().h.size(), 2u);
    mouse(EV_CLICK, wx(px_x(50)), y, 2);
    EXPECT_EQ(mm->hemode, 0);
    EXPECT_EQ(guides().h.size(), 2u);
}

// Fixes the catch distance at 7 pixels, on the far side of a column and on the near side of a row.
// The lines stand far enough apart for a click to reach one at most: pixel 208 is 32 away from the
// column at 240.
TEST_F(GuideLines, AClickSevenPixelsAwayDeletesEightDoesNot)
{
    set_guides({{px_y(150)}, {px_x(200), px_x(240)}});
    click(6, 2);  // delete
    const int16_t y = wy(px_y(100));
    click_at(int16_t(wx(px_x(200)) + 8), y);
    EXPECT_EQ(guides(), (Guides{{px_y(150)}, {px_x(200), px_x(240)}}));
    click_at(int16_t(wx(px_x(200)) + 7), y);
    EXPECT_EQ(guides(), (Guides{{px_y(150)}, {px_x(240)}}));
    click_at(wx(px_x(150)), int16_t(wy(px_y(150)) - 7));
    EXPECT_EQ(guides(), (Guides{{}, {px_x(240)}}));
}

TEST_F(GuideLines, PlacingWhileHiddenShowsThem)
{
    set_guides({});
    mm->visible &= ~0x80200u;
    notice();
    click(6, 0);
    click_at(wx(px_x(100)), wy(px_y(100)));
    EXPECT_EQ(guides().v.size(), 1u);
    EXPECT_NE(mm->visible & MMPB_VIS_HELPLINES, 0u);
    // SetUp left tab 6 in front, so the other tab is brought up before its button is looked at.
    EXPECT_EQ(tab(7), 7);
    EXPECT_TRUE(looks_pressed(0, 208)) << "Show Guidelines";
}

TEST_F(GuideLines, TypedPositionsOutsideThePageAsk)
{
    set_guides({});
    click(6, 1);  // horizontal
    std::string offered, label;
    const auto type = [&](const char* text) {
        // text is captured by copy because the handler runs after type() has returned, when a
        // reference to its parameter would dangle.
        on_dialog = [&, text](HWND d) {
            offered = text_of(d, 4);
            label = text_of(d, 3);
            SetDlgItemTextA(d, 4, text);
            vxwin_dialog_press(d, IDOK);
        };
    };
    type("99");
    // Answer 2 declines the question and answer 1 accepts it. A position outside the page is
    // therefore stored once the user agrees, as the -5 below shows.
    answers = {2};
    click_at(wx(px_x(100)), wy(px_y(100)), 0x0100);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kOutside});
    EXPECT_EQ(label, "Y-Position:");
    EXPECT_TRUE(guides().h.empty()) << "No inserts nothing";
    type("-5");
    answers = {1};
    click_at(wx(px_x(100)), wy(px_y(100)), 0x0100);
    // One alert is expected here, not two, because alerts_shown() hands over what came up since it
    // was last called.
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kOutside});
    ASSERT_EQ(guides().h.size(), 1u);
    type("2");
    click(6, 0);
    click_at(wx(px_x(100)), wy(px_y(100)), 0x0200);
    EXPECT_TRUE(alerts_shown().empty());
    EXPECT_EQ(label, "X-Position");
    EXPECT_EQ(guides().v.at(0), page_units(2));
}

TEST_F(GuideLines, MovedByDraggingAndByTyping)
{
    set_guides({{}, {px_x(100), px_x(300)}});
    click(6, 3);  // move vertical
    const int16_t y = wy(px_y(200));
    // The press is 3 pixels beside the line and still takes hold of it. From here to the release
    // the block lacks that line.
    mouse(EV_CLICK, int16_t(wx(px_x(300)) + 3), y, 1, 1);
    EXPECT_EQ(guides(), (Guides{{}, {px_x(100)}})) << "taken out while it moves";
    mouse(EV_MPOS, wx(px_x(250)), y, 0, 1);
    mouse(EV_MPOS, wx(px_x(220)), y, 0, 1);
    // The release arrives as a move event with no button held, and that is what puts the line
    // back.
    mouse(EV_MPOS, wx(px_x(220)), y, 0, 0);  // released
    EXPECT_EQ(guides(), (Guides{{}, {px_x(100), px_x(220)}}));

    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, 4, "4");
        vxwin_dialog_press(d, IDOK);
    };
    // With the shift value the press opens the dialog instead of starting a drag. The typed
    // position replaces the line in its old place, index 0.
    mouse(EV_CLICK, wx(px_x(100)), y, 1, 1, 0x0100);
    ASSERT_EQ(guides().v.size(), 2u);
    EXPECT_EQ(guides().v[0], page_units(4));
}

TEST_F(GuideLines, ZeroPoint)
{
    mm->visible &= ~0x8000u;
    notice();
    click(6, 6);
    EXPECT_EQ(mm->hemode, 4);
    click_at(wx(px_x(120)), wy(px_y(80)));
    const PLO lo = vxt::read_rec<PLO>(layout());
    // The ruler offsets count only while bit 0x40 of sstat is set. Comparing the sum leaves open
    // how the zero point is split between base and offset.
    const int32_t ox = (lo.hd.sstat & 0x40) ? lo.rulxoff : 0, oy = (lo.hd.sstat & 0x40) ? lo.rulyoff : 0;
    EXPECT_EQ(std::make_pair(lo.pinx + ox, lo.piny + oy), std::make_pair(px_x(120), px_y(80)));
    EXPECT_NE(mm->visible & 0x8000, 0u);
}

TEST_F(GuideLines, DeletedAllAtOnce)
{
    set_guides({});
    click(6, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoLines});
    set_guides({{10}, {20, 30}});
    answers = {2};
    click(6, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kDeleteAll});
    EXPECT_EQ(guides().v.size(), 2u);
    // No answer is queued this time and the lines go, so an unanswered question counts as
    // accepted.
    click(6, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kDeleteAll});
    EXPECT_EQ(guides(), Guides{});
    uint32_t size = 0;
    emm_size(layout(), &size);
    // Deleting also gives back the space: the block ends where its header ends.
    EXPECT_EQ(size, sizeof(PLO));
}

// A count beyond the lines the block holds: none are read, and the next line placed makes the
// counts whole again.
TEST_F(GuideLines, ACountLargerThanTheDataHoldsNoLines)
{
    // The header now claims five rows while the block holds one.
    set_guides({{px_y(100)}, {}}, 4);
    vxtest::TempDir tmp;
    const std::string file = (tmp / "counts.vdk").string();
    ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), FT_DOCUMENT, doc, nullptr), 0);
    ASSERT_NE(load_doc(tmp / "counts.vdk"), 0);
    click(6, 20);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoLines});
    click(6, 0);
    click_at(wx(px_x(100)), wy(px_y(100)));
    // The row that was in the block before saving must not come back when the counts are put
    // right.
    EXPECT_EQ(guides(), (Guides{{}, {px_x(100)}}));
}

// The lines survive saving and loading; page output draws them in the columns and rows where they
// were placed and nowhere else.
TEST_F(GuideLines, KeptInTheFileAndDrawnWherePlaced)
{
    set_guides({});
    // Redraws, lets the pending messages run out and copies the top left 400 x 400 pixels row by
    // row, so pixel (x, y) is at y * 400 + x. The window is asked for again on each call because
    // the document is reloaded between the two pictures.
    const auto picture = [&] {
        pgo_redraw(nullptr);
        vxwin_run_until_idle();
        HWND w = nullptr;
        pgm_wi(0, &w, nullptr);
        HDC dc = GetDC(w);
        std::vector<COLORREF> px;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                px.push_back(GetPixel(dc, x, y));
        ReleaseDC(w, dc);
        return px;
    };
    const std::vector<COLORREF> plain = picture();
    click(6, 0);
    click_at(wx(px_x(120)), wy(px_y(100)));
    click(6, 1);
    click_at(wx(px_x(100)), wy(px_y(150)));
    const Guides placed = guides();
    ASSERT_EQ(placed.v.size(), 1u);
    vxtest::TempDir tmp;
    const std::string file = (tmp / "guides.vdk").string();
    ASSERT_EQ(dem_save(const_cast<char*>(file.c_str()), FT_DOCUMENT, doc, nullptr), 0);
    ASSERT_NE(load_doc(tmp / "guides.vdk"), 0);
    EXPECT_EQ(guides(), placed);
    const std::vector<COLORREF> lined = picture();
    shoot("guides");
    // The offsets are fetched again for the reloaded document before the expected column and row
    // are worked out from them.
    ASSERT_EQ(pgm_ord(0, &ord, &wid), 0);
    const int colx = wx(px_x(120)), rowy = wy(px_y(150));
    int on_lines = 0, elsewhere = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (plain[size_t(y) * 400 + size_t(x)] != lined[size_t(y) * 400 + size_t(x)])
                ++(x == colx || y == rowy ? on_lines : elsewhere);
    // The two lines cover at most 799 pixels of the square, 400 + 400 less the crossing. The bound
    // of 100 leaves room for parts that are not drawn, while a single changed pixel elsewhere
    // fails the test.
    EXPECT_GT(on_lines, 100);
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(GuideLines, ColumnsAndRows)
{
    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, 4, "3");
        SetDlgItemTextA(d, 5, "2");
        SetDlgItemTextA(d, 9, "5");
        // Button 16 applies the fields; the second handler leaves by IDCANCEL, after which the 3
        // rows must still stand.
        vxwin_dialog_press(d, 16);
    };
    click(6, 18);
    const PLO lo = vxt::read_rec<PLO>(layout());
    EXPECT_EQ(lo.mnrow, 3);
    EXPECT_EQ(lo.mncol, 2);
    EXPECT_EQ(lo.xspace, page_units(5));
    // Cancel changes nothing.
    on_dialog = [&](HWND d) {
        SetDlgItemTextA(d, 4, "7");
        vxwin_dialog_press(d, IDCANCEL);
    };
    click(6, 18);
    EXPECT_EQ(vxt::read_rec<PLO>(layout()).mnrow, 3);
}

}  // namespace
