// The brush module as the kernel loads and calls it: its inverse colour table and brush scaling,
// painting mode entered and refused on picture frames, strokes handed out to its polling loop and
// written back at the right click, undo, colours picked with Shift, the variable brush, scrolling
// while painting, a failing write-back, and new pictures for empty frames.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bardesk.h"
#include "brushcore.h"
#include "imagedesk.h"
#include "vxk/docman.h"
#include "vxk/frames.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/window.h"
#include "vxtest/support.h"
#include "vxwin/input.h"
#include "vxwin/testing.h"

namespace {

constexpr uint32_t kBrush = vx_fourcc("BRUS");
// Item numbers of the module's box, as choose() passes them to box_click.
constexpr int kUndo = 20, kVariable = 19;

// These texts are compared whole with alerts_shown(), so a change of wording in the module has to
// be made here as well.
const std::string kNoUndo = "To use the Undo function, you can only work with part of the image.";
const std::string kStyle = "Please clear the mirror and rotation settings of the image.";
const std::string kView = "Please change to normal view mode.";
const std::string kType = "This type of image cannot be edited by the Brush module.";
const std::string kSize = "The size of an image must be a minimum of 1*1 points.";
const std::string kConvert = "Convert image to 24-bit True Color?";
const std::string kEmpty = "The selected frame is empty. Do you want to create a new image?";

TEST(BrushTables, TheInverseColourTableNamesEachEntryAtItsPlaceAndTheNearestElsewhere)
{
    // Entries 1 and 3 share the 3-3-2 colour of pure red: the later one wins there.
    const std::vector<std::array<uint8_t, 3>> pal = {{0, 0, 0}, {255, 0, 0}, {255, 255, 255}, {250, 10, 5}, {0, 0, 200}};
    std::vector<uint8_t> lut;
    // Each palette entry takes four bytes, a zero and then red, green and blue; b_ctlt is given
    // the number of entries, not of bytes.
    for (const auto& c : pal)
        lut.insert(lut.end(), {0, c[0], c[1], c[2]});
    uint8_t t[256];
    brush::b_ctlt(lut.data(), uint32_t(pal.size()), t);
    // An index packs red into the top three bits, green into the next three and blue into the low
    // two, and it stands for the colour with the lower bits zero: 0x6D is 011 011 01, so 3 * 32, 3
    // * 32 and 1 * 64. For (192, 192, 0) the squared distance to (250, 10, 5) is 36513 and to
    // white 72963, hence entry 3.
    const struct {
        uint8_t index, entry;
    } cases[] = {
        {0x00, 0},                // black's own place
        {0xE0, 3},                // red's place, the later entry
        {0xFF, 2},                // white
        {0x03, 4},                // (0, 0, 192): the blue entry's own place
        {0x1C, 0},                // (0, 224, 0): black 224^2 + 0, blue 224^2 + 200^2, white further
        {0x6D, 0},                // (96, 96, 64): nearest black
        {uint8_t(0xC0 | 0x18), 3},  // (192, 192, 0): the dark red is nearer than white
    };
    for (const auto& c : cases)
        EXPECT_EQ(t[c.index], c.entry) << int(c.index);

    // Two entries at the same distance from a colour no entry hits: the first wins.
    const std::vector<uint8_t> tie = {0, 0, 0, 64, 0, 0, 0, 192};
    // The blues 64 and 192 own the places 0x01 and 0x03, which leaves 0x02 to the search for the
    // nearest entry. There the earlier entry keeps a tie, the opposite of two entries sharing one
    // place, where the later one wins.
    brush::b_ctlt(tie.data(), 2, t);
    EXPECT_EQ(t[0x02], 0) << "(0, 0, 128) lies 64 from both";
}

TEST(BrushTables, BrushesNeverCoverFewerPixelsThanNominal)
{
    // The first pair of a scale over the second gives screen pixels per picture pixel; sw and sh
    // are the size on the screen, pw and ph the size in the picture. A fixed brush keeps at least
    // its nominal size in both: 2 x 2 at 400 % grows to 8 x 8 on the screen, and at 25 % it takes
    // in 8 x 8 picture pixels. A variable brush is measured in picture pixels, so 8 x 4 at 25 %
    // shrinks to 2 x 1 on the screen.
    const struct {
        const char* what;
        uint32_t w, h;
        bool variable;
        brush::Scale s;
        uint32_t sw, sh, pw, ph;
    } cases[] = {
        {"400 %", 2, 2, false, {400, 400, 100, 100}, 8, 8, 2, 2},
        {"25 %", 2, 2, false, {100, 100, 400, 400}, 2, 2, 8, 8},
        {"1:1", 6, 3, false, {100, 100, 100, 100}, 6, 3, 6, 3},
        {"wide only", 4, 1, false, {200, 50, 100, 100}, 8, 1, 4, 2},
        {"variable at 400 %", 3, 5, true, {400, 400, 100, 100}, 12, 20, 3, 5},
        {"variable at 25 %", 8, 4, true, {100, 100, 400, 400}, 2, 1, 8, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLR s{}, p{};
        brush::m_zoom(c.w, c.h, c.variable, c.s, &s, &p);
        EXPECT_EQ(std::make_pair(s.w, s.h), std::make_pair(c.sw, c.sh));
        EXPECT_EQ(std::make_pair(p.w, p.h), std::make_pair(c.pw, c.ph));
    }
}

using imgdesk::Raster;

// Drives the module through evn_event, as the document window would. A test makes a frame with
// picture(), which also sets the origin for at(); a first left click enters painting mode,
// stroke() paints on the working copy, and a right click writes the strokes back into the picture,
// where raster_of() can see them. Until then the stored picture stays as it was.
class Brush : public layouttest::BarModules {
protected:
    Brush() : BarModules({"brush.vxm"}) {}
    void SetUp() override
    {
        BarModules::SetUp();
        mm->osvi.dwPlatformId = VER_PLATFORM_WIN32_NT;  // as start-up finds the layer
        activate_module(kBrush);
        // event() and the pointer scripts need this window, so a failure here has to stop the test
        // before its body runs.
        ASSERT_EQ(pgm_wi(0, &wh, nullptr), 0);
    }
    void TearDown() override
    {
        // Shift is let go whatever state the test left it in, before the base class takes the desk
        // down.
        vxwin_input_key(VK_SHIFT, FALSE);
        BarModules::TearDown();
    }

    // A picture frame on the current page whose picture is shown `zoom` times its size (1, 4, or
    // 0.25); the picture's pixels at w x h.
    int32_t picture(int32_t x, int32_t y, uint32_t w, uint32_t h, uint8_t esize, const imgdesk::Pixel& px,
                    double zoom = 1.0, uint8_t sstat = 0)
    {
        ORD o{};
        WID wid{};
        EXPECT_EQ(pgm_ord(0, &o, &wid), 0);
        // Frame boxes are in base units while the tests think in window pixels, so the sizes are
        // converted with the page's own resolution, separately for x and y.
        const auto base = [&](double pixels, uint32_t dpi) { return mca_m(int32_t(pixels), MEA_PIXEL, MEA_BASE, dpi, 0); };
        const CLR box{base(x, o.dpix), base(y, o.dpiy), uint32_t(base(w * zoom, o.dpix)), uint32_t(base(h * zoom, o.dpiy))};
        const int32_t f = imgdesk::picture_frame(page_sub(), box, w, h, esize, px, sstat);
        const CLR shown = locate(f);
        // The box has gone from pixels to base units and comes back through locate(), so a pixel
        // lost in rounding shows here and not as a stroke that lands beside its place. Fractions
        // are cut off: a zoom of 0.25 needs sides divisible by 4 for an exact scale, as 32 gives
        // 8.
        EXPECT_EQ(std::make_pair(shown.w, shown.h), std::make_pair(uint32_t(w * zoom), uint32_t(h * zoom)))
            << "the frame shows the picture at the scale asked for";
        vxwin_run_until_idle();
        return f;
    }
    // A second part of w x h below the first, as older documents hold pictures: the placement
    // tree describes w x 2h in two leaves.
    static void add_second_part(int32_t hbmh, uint32_t w, uint32_t h, uint8_t esize)
    {
        const int32_t second = vxt::make(RK_BMP, 0);
        // Rows are padded to four bytes: 33 one-bit pixels take 8 bytes, 5 grey pixels also 8, and
        // the remaining kinds use four bytes a pixel and need no padding.
        const uint32_t row = esize == 0 ? (w + 31) / 32 * 4 : esize == 1 ? (w + 3) / 4 * 4 : w * 4;
        ASSERT_GE(emm_resz(second, uint32_t(sizeof(BMP) + row * h), nullptr), 0);
        vxt::edit<BMP>(second, [&](BMP& b) { b.esize = esize; });
        ASSERT_GE(dsm_link(second, hbmh), 0);
        // The root covers both parts, and the second leaf starts at y = h. For a part of 16 x 16
        // the tree describes 16 x 32.
        const BMHD tree[3] = {{0, 0, w, 2 * h, 2 * int32_t(sizeof(BMHD))}, {0, 0, w, h, 0}, {0, int32_t(h), w, h, -1}};
        // Two part handles of four bytes each follow the picture's header, and the tree lies
        // behind them. The second part is therefore linked before the block is resized and the
        // tree written.
        const uint32_t at = sizeof(BMH) + 8;
        ASSERT_GE(emm_resz(hbmh, at + sizeof tree, nullptr), 0);
        ASSERT_EQ(emm_put(hbmh, at, sizeof tree, tree), 0);
    }
    // The frame's place in the window, its origin kept for at().
    CLR locate(int32_t f)
    {
        ORD o{};
        WID wid{};
        EXPECT_EQ(pgm_ord(0, &o, &wid), 0);
        int32_t fx = 0, fy = 0;
        uint32_t fw = 0, fh = 0;
        EXPECT_EQ(mca_frsize(&o, f, &fx, &fy, &fw, &fh, 0), 0);
        // at() works from the origin of the latest locate() call. After a scroll, or for a frame
        // that picture() did not make, locate() has to be called before points are computed.
        origin = POINT{fx + wid.cox + wid.rxoff, fy + wid.coy + wid.ryoff};
        return CLR{origin.x, origin.y, fw, fh};
    }
    // Window point of a frame pixel.
    POINT at(int32_t x, int32_t y) const { return POINT{origin.x + x, origin.y + y}; }

    EVD event(uint8_t type, POINT p, int16_t but, uint16_t shift = 0) const
    {
        EVD e{};
        e.t.type = type;
        e.mousex = int16_t(p.x);
        e.mousey = int16_t(p.y);
        e.mbut = but;
        e.curbut = but;
        e.nclicks = 1;
        e.shift = shift;
        e.hwnd = wh;
        return e;
    }
    // A click as the document window reports it; the module's answer.
    int32_t click(POINT p, int16_t but = 1, uint16_t shift = 0)
    {
        // A click with a modifier goes out as an event type of its own. The tests use 0x200 and
        // 0x100 for left and right Shift and 0x400 for Ctrl.
        EVD e = event(shift ? EV_MCLICK : EV_CLICK, p, but, shift);
        return evn_event(int32_t(kBrush), &e);
    }
    // A stroke: pressed at the first point, the pointer then handed out at the others one by one,
    // released at the last.
    void stroke(const std::vector<POINT>& pts)
    {
        // The module follows a stroke in a polling loop inside evn_event, so the whole course has
        // to be scripted before click() is called. The press is real input state and the later
        // points are script entries: four points make three moves and one release. At least one
        // point is needed.
        const POINT s = vxwin_client_point(wh, pts[0].x, pts[0].y);
        vxwin_input_mouse_move(s.x, s.y);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        std::vector<VxPolledInput> script;
        for (size_t i = 1; i < pts.size(); ++i) {
            const POINT q = vxwin_client_point(wh, pts[i].x, pts[i].y);
            script.push_back({q.x, q.y, 0, FALSE});
        }
        // This release ends the polling loop; a stroke of a single point consists of the press and
        // this entry.
        script.push_back({0, 0, VK_LBUTTON, FALSE});
        vxwin_script_polled_input(script.data(), int(script.size()));
        click(pts[0]);
        // Entries left over would mean that the loop ended before it had seen the whole stroke.
        EXPECT_EQ(vxwin_polled_input_left(), 0);
    }
    // The pointer at p with Shift held: a left click there takes the colour.
    void pick(POINT p)
    {
        vxwin_input_key(VK_SHIFT, TRUE);
        const POINT s = vxwin_client_point(wh, p.x, p.y);
        vxwin_input_mouse_move(s.x, s.y);
        // The press is scripted, not sent as a click, because the module polls for the button
        // itself while it handles the pointer event with Shift held.
        const VxPolledInput press[] = {{0, 0, VK_LBUTTON, TRUE}};
        vxwin_script_polled_input(press, 1);
        EVD e = event(EV_MPOS, p, 0, 0x200);
        evn_event(int32_t(kBrush), &e);
        EXPECT_EQ(vxwin_polled_input_left(), 0);
        // The script presses the button without releasing it, so the button and Shift are let go
        // here, or the next stroke would begin with both held.
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        vxwin_input_key(VK_SHIFT, FALSE);
        vxwin_run_until_idle();
    }
    static void choose(int brush) { box_click(kBrush, 0, brush); }

    // The pixels of two rasters that differ.
    static std::vector<std::pair<uint32_t, uint32_t>> changed(const Raster& a, const Raster& b)
    {
        // Walks a's size and reads b at the same places, so both rasters must have the same
        // dimensions. The result is in row order, and it is empty when the pictures agree.
        std::vector<std::pair<uint32_t, uint32_t>> d;
        for (uint32_t y = 0; y < a.h; ++y)
            for (uint32_t x = 0; x < a.w; ++x)
                if (a.at(x, y) != b.at(x, y))
                    d.emplace_back(x, y);
        return d;
    }

    HWND wh = nullptr;
    POINT origin{};
};

// One flat value makes a painted pixel stand out in changed(); a brush that painted 200 itself
// would go unnoticed.
uint32_t grey200(uint32_t, uint32_t) { return 200; }

TEST_F(Brush, IdleRightClicksDoNothingAndShiftClicksAreSwallowed)
{
    const int32_t f = picture(40, 40, 32, 24, 1, grey200);
    const Raster before = imgdesk::raster_of(f);
    EXPECT_EQ(click(at(5, 5), 2), 0);
    EXPECT_EQ(click(at(5, 5), 1, 0x200), 0) << "left Shift";
    EXPECT_EQ(click(at(5, 5), 1, 0x100), 0) << "right Shift";
    EXPECT_EQ(click(at(5, 5), 1, 0x400), 2) << "Ctrl goes on to others";
    EXPECT_TRUE(changed(before, imgdesk::raster_of(f)).empty());
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Brush, FramesThatCannotBePaintedAreRefusedWithTheirAlert)
{
    const struct {
        const char* what;
        uint8_t esize;
        uint8_t partbits;
        uint16_t angle;
        uint8_t frame_sstat, pic_sstat;
        std::string alert;
        bool two_parts = false;
    } cases[] = {
        {"rotated", 1, 0, 9000, 0, 0, kStyle},
        {"mirrored", 1, 0, 0, 0x02, 0, kStyle},
        {"CMYK", 3, 0x03, 0, 0, 0, kType},
        {"centred", 1, 0, 0, 0, 0x40, kView},
        {"independent view", 0, 0, 0, 0, 0x80, kView},
        // its painting could never be written back into one part
        {"made of two parts", 1, 0, 0, 0, 0, kType, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t f = picture(40, 40, 16, 16, c.esize, grey200, 1.0, c.partbits);
        // The bits are added to those picture_frame has set, so the frame stays a valid picture
        // frame apart from the one property under test.
        vxt::edit<FRH>(f, [&](FRH& h) {
            h.angle = c.angle;
            h.hd.sstat = uint8_t(h.hd.sstat | c.frame_sstat);
        });
        vxt::edit<BMH>(vxt::data_of(f), [&](BMH& b) { b.hd.sstat = uint8_t(b.hd.sstat | c.pic_sstat); });
        if (c.two_parts)
            add_second_part(vxt::data_of(f), 16, 16, c.esize);
        // The first part as stored: a picture of several parts is more than its raster.
        const auto stored = [&] {
            // The handle of the first part is the first entry behind the picture's header.
            int32_t part = 0;
            uint32_t size = 0;
            EXPECT_EQ(emm_get(vxt::data_of(f), sizeof(BMH), 4, &part), 0);
            EXPECT_EQ(emm_size(part, &size), 0);
            std::vector<uint8_t> b(size);
            EXPECT_EQ(emm_get(part, 0, size, b.data()), 0);
            return b;
        };
        const std::vector<uint8_t> before = stored();
        click(at(4, 4));
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{c.alert});
        // Painting mode was not entered: the next click asks again and paints nothing.
        click(at(4, 4));
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{c.alert});
        EXPECT_EQ(stored(), before);
        // Each case puts its frame at the same place, so the old one must leave the page, or the
        // next case's click could reach it. It is unlinked first and deleted once it has no owner.
        ASSERT_EQ(dsm_unlink(f, page_sub()), DSM_NOOWNER);
        dsm_odelete(f);
    }
}

TEST_F(Brush, APalettePictureBecomesTrueColourWhenTheUserAgrees)
{
    const int32_t f = picture(40, 40, 8, 4, 1, [](uint32_t x, uint32_t) { return x % 2; });
    picdesk::set_lut(vxt::data_of(f), {picdesk::rgb(200, 20, 20), picdesk::rgb(10, 120, 240)});
    // Answer 1 agrees to the conversion, which happens at the click that enters painting mode,
    // before a stroke is made.
    answers = {1};
    click(at(2, 2));
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kConvert});
    const int32_t pic = vxt::data_of(f);
    const picdesk::Info i = picdesk::info(pic);
    EXPECT_EQ(i.esize, 3);
    EXPECT_EQ(i.kind, '0');
    EXPECT_EQ(std::make_pair(i.w, i.h), std::make_pair(8u, 4u));
    const Raster r = imgdesk::raster_of(f);
    // Pixel (0, 0) held entry 0, and 200, 20, 20 is 0xC81414; pixel (1, 3) held entry 1, and 10,
    // 120, 240 is 0x0A78F0.
    EXPECT_EQ(r.rgb(0, 0), 0xC81414u);
    EXPECT_EQ(r.rgb(1, 3), 0x0A78F0u);
    click(at(2, 2), 2);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Brush, ThePixelBrushChangesExactlyThePolledPixelsAndTheRightClickWritesThemBack)
{
    const int32_t f = picture(40, 40, 32, 24, 1, grey200);
    const Raster before = imgdesk::raster_of(f);
    click(at(20, 20));  // enters painting mode
    // The mark is cleared after painting mode is entered, so that finding it set below is the work
    // of the stroke and its write-back.
    dem_markchanged(0, false);
    const std::vector<POINT> pts = {at(3, 4), at(7, 4), at(7, 9), at(30, 23)};
    stroke(pts);
    EXPECT_TRUE(changed(before, imgdesk::raster_of(f)).empty()) << "only the working copy until written back";
    click(at(20, 20), 2);
    const Raster after = imgdesk::raster_of(f);
    // Polled points are not joined by lines: between (3, 4) and (7, 4) the pixels 4 to 6 of that
    // row stay as they were.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{3, 4}, {7, 4}, {7, 9}, {30, 23}};
    std::vector<std::pair<uint32_t, uint32_t>> got = changed(before, after);
    std::sort(got.begin(), got.end(), [](auto a, auto b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
    EXPECT_EQ(got, want);
    EXPECT_TRUE(dem_ischanged(0)) << "the frame is marked changed";
    EXPECT_TRUE(alerts_shown().empty());

    // Undo puts the picture back as it was when painting began.
    choose(kUndo);
    // Painting mode has already ended at the right click, so undo has to work on the stored
    // picture and not on a working copy.
    EXPECT_TRUE(changed(before, imgdesk::raster_of(f)).empty());
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Brush, UndoBeforeAnyPaintingShowsItsAlert)
{
    // No frame exists and nothing has been painted, so there is no earlier picture to go back to.
    choose(kUndo);
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoUndo});
}

TEST_F(Brush, ShiftOverAGreyPixelTakesItsValueAsTheColour)
{
    const int32_t f = picture(40, 40, 16, 16, 1, [](uint32_t x, uint32_t y) { return x == 3 && y == 3 ? 77u : 200u; });
    click(at(10, 10));
    // The colour is taken while painting mode is on; the stroke that follows then uses 77, and the
    // neighbour at (11, 12) shows that nothing beside the point is touched.
    pick(at(3, 3));
    stroke({at(12, 12)});
    click(at(10, 10), 2);
    const Raster r = imgdesk::raster_of(f);
    EXPECT_EQ(r.at(12, 12), 77u);
    EXPECT_EQ(r.at(11, 12), 200u);
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Brush, TheVariableBrushTakesTheRectangleChosen)
{
    const int32_t f = picture(40, 40, 32, 24, 1, grey200);
    const Raster before = imgdesk::raster_of(f);
    choose(kVariable);
    click(at(1, 1));                 // arms the choice
    click(at(2, 2));                 // a corner
    EVD e = event(EV_MPOS, at(5, 4), 0);
    evn_event(int32_t(kBrush), &e);  // the band follows
    // The second corner is not part of the rectangle: from (2, 2) to (7, 5) is 7 - 2 = 5 wide and
    // 5 - 2 = 3 high, 15 pixels.
    click(at(7, 5));                 // 5 x 3
    stroke({at(10, 10)});
    click(at(1, 1), 2);
    std::vector<std::pair<uint32_t, uint32_t>> got = changed(before, imgdesk::raster_of(f));
    ASSERT_FALSE(got.empty());
    // The bounds start outside in, 99 being beyond a picture of 32 x 24. Together with the count
    // of 15 they prove a filled rectangle whose top left corner is the stroke's point: 10 to 14
    // across and 10 to 12 down.
    uint32_t x0 = 99, y0 = 99, x1 = 0, y1 = 0;
    for (auto [x, y] : got) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    EXPECT_EQ(got.size(), 15u);
    EXPECT_EQ(std::make_pair(x0, y0), std::make_pair(10u, 10u));
    EXPECT_EQ(std::make_pair(x1, y1), std::make_pair(14u, 12u));
}

TEST_F(Brush, AFailingWriteBackIsReportedAndPaintingGoesOnWithTheStrokes)
{
    // What the picture suffers while it is painted, and what the user is told at the right click.
    const struct {
        const char* what;
        bool split;  // else cut short
        std::string alert;
    } cases[] = {
        {"the part cut short: pasting refuses it as damaged", false, "#2"},
        {"a second part added: the painting cannot go back into one part", true, kType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t f = picture(40, 40, 32, 24, 1, grey200);
        const int32_t pic = vxt::data_of(f);
        const Raster before = imgdesk::raster_of(f);
        click(at(20, 20));
        stroke({at(3, 3), at(4, 3)});
        int32_t part = 0;
        ASSERT_EQ(emm_get(pic, sizeof(BMH), 4, &part), 0);
        std::vector<uint8_t> bytes;
        uint32_t size = 0, header = 0;
        // What the case is about to spoil is kept first: the picture's own block when a part is
        // added, because its handles and tree change, and otherwise the part with its pixels.
        if (c.split) {
            ASSERT_EQ(emm_size(pic, &header), 0);
            bytes.resize(header);
            ASSERT_EQ(emm_get(pic, 0, header, bytes.data()), 0);
            add_second_part(pic, 32, 24, 1);
        } else {
            ASSERT_EQ(emm_size(part, &size), 0);
            bytes.resize(size);
            ASSERT_EQ(emm_get(part, 0, size, bytes.data()), 0);
            // Ten bytes of pixels stay behind the part's header, where 32 x 24 grey pixels need
            // 768.
            ASSERT_GE(emm_resz(part, sizeof(BMP) + 10, nullptr), 0);
        }
        click(at(20, 20), 2);
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{c.alert}) << "reported";
        // Put right again, the strokes kept in painting mode go back at the next right click.
        if (c.split) {
            // The second part is unlinked while the picture still lists it; after that the block
            // can be cut to its old size and its old bytes put back.
            int32_t second = 0;
            ASSERT_EQ(emm_get(pic, sizeof(BMH) + 4, 4, &second), 0);
            ASSERT_GE(dsm_unlink(second, pic), 0);
            dsm_odelete(second);
            ASSERT_GE(emm_resz(pic, header, nullptr), 0);
            ASSERT_EQ(emm_put(pic, 0, header, bytes.data()), 0);
        } else {
            ASSERT_GE(emm_resz(part, size, nullptr), 0);
            ASSERT_EQ(emm_put(part, 0, size, bytes.data()), 0);
        }
        click(at(20, 20), 2);
        EXPECT_TRUE(alerts_shown().empty());
        // This right click succeeds with no new stroke in between, so both pixels must come from
        // the working copy that outlived the failed write-back.
        EXPECT_EQ(changed(before, imgdesk::raster_of(f)).size(), 2u) << "the strokes were kept";
        ASSERT_EQ(dsm_unlink(f, page_sub()), DSM_NOOWNER);
        dsm_odelete(f);
        vxwin_run_until_idle();
    }
}

TEST_F(Brush, ScrollingWhilePaintingWritesBackAndSetsUpAgain)
{
    const int32_t f = picture(40, 40, 32, 24, 1, grey200);
    const Raster before = imgdesk::raster_of(f);
    click(at(20, 20));
    stroke({at(3, 3)});
    ASSERT_EQ(wim_scroll(wh, 8, 4, 0), 0);
    vxwin_run_until_idle();
    // The scroll has moved the frame in the window, and points from the old origin would miss it
    // by the distance scrolled.
    locate(f);
    // The module is told of the scroll by hand, through an internal event that carries its own
    // module number. The count after it shows that the first stroke is in the picture without a
    // right click.
    EVD e = event(EV_INTERN, at(0, 0), 0);
    e.t.spec1 = 5;
    e.t.modnum = uint8_t(vxt::module_number(kBrush));
    evn_event(int32_t(kBrush), &e);
    EXPECT_EQ(changed(before, imgdesk::raster_of(f)).size(), 1u) << "written back";
    stroke({at(5, 5)});
    click(at(20, 20), 2);
    EXPECT_EQ(changed(before, imgdesk::raster_of(f)).size(), 2u) << "painting went on where the frame now shows";
    EXPECT_TRUE(alerts_shown().empty());
}

TEST_F(Brush, AnEmptyFrameGetsANewPictureOfTheKindChosen)
{
    // A picture of one-bit pixels is stored with its width rounded up to 32: 100 becomes (100 +
    // 31) / 32 * 32 = 128. The other two kinds keep the width typed. The last column is the number
    // of tables hung on the picture.
    const struct {
        int button;
        uint32_t w, h;
        int16_t esize;
        uint32_t stored_w;
        uint32_t tables;
    } cases[] = {{107, 100, 20, 0, 128, 0}, {108, 30, 10, 1, 30, 1}, {109, 5, 7, 3, 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const int32_t f = vxt::make_frame(page_sub(), 0, 0, 400000, 300000, RK_BMH);
        vxwin_run_until_idle();
        locate(f);
        answers = {1};
        std::string caption;
        on_dialog = [&](HWND d) {
            char s[64] = "";
            GetWindowTextA(d, s, sizeof s);
            caption = s;
            SetDlgItemTextA(d, 104, "Sketch");
            SetDlgItemInt(d, 105, c.w, FALSE);
            SetDlgItemInt(d, 106, c.h, FALSE);
            // Checks one button of the group 107 to 109 and clears the others, whatever the dialog
            // had preset.
            CheckRadioButton(d, 107, 109, c.button);
            vxwin_dialog_press(d, 110);
        };
        click(at(3, 3));
        // The handler holds references to this round's caption and case, so it must not outlive
        // them.
        on_dialog = nullptr;
        EXPECT_EQ(caption, "Image Creation");
        EXPECT_EQ(alerts_shown(), std::vector<std::string>{kEmpty});
        const int32_t pic = vxt::data_of(f);
        const picdesk::Info i = picdesk::info(pic);
        EXPECT_EQ(i.esize, c.esize);
        EXPECT_EQ(std::make_pair(i.w, i.h), std::make_pair(c.stored_w, c.h));
        const std::vector<uint8_t> px = picdesk::part_pixels(pic);
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint8_t b) { return b == 0xFF; })) << "white";
        const BMH b = picdesk::header(pic);
        // Stays 0 when the picture has no table list, so that one comparison after the branch
        // serves the three kinds.
        uint32_t n = 0;
        if (c.tables) {
            ASSERT_NE(b.hltlt, 0);
            ASSERT_EQ(dsm_lstnum(b.hltlt, &n), 0);
            for (uint32_t k = 0; k < n; ++k) {
                int32_t t = 0;
                ASSERT_EQ(dsm_lstsub(b.hltlt, k, &t), 0);
                uint8_t table[256];
                ASSERT_EQ(emm_get(t, sizeof(TLT), 256, table), 0);
                // A new picture's tables must leave values unchanged, each value standing at its
                // own index.
                for (int v = 0; v < 256; ++v)
                    ASSERT_EQ(table[v], v);
            }
        } else {
            EXPECT_EQ(b.hltlt, 0);
        }
        EXPECT_EQ(n, c.tables);
        FRH h = vxt::frame(f);
        EXPECT_NE(h.hd.sstat & 0x80, 0) << "named";
        click(at(3, 3), 2);
        EXPECT_TRUE(alerts_shown().empty());
        ASSERT_EQ(dsm_unlink(f, page_sub()), DSM_NOOWNER);
        dsm_odelete(f);
    }
}

TEST_F(Brush, ANewPictureOfNoSizeIsRefused)
{
    const int32_t f = vxt::make_frame(page_sub(), 0, 0, 400000, 300000, RK_BMH);
    vxwin_run_until_idle();
    locate(f);
    answers = {1};
    on_dialog = [&](HWND d) {
        // The width alone is set to 0 and the rest is left as the dialog offers it. The size is
        // checked after the dialog is accepted, which is why its alert follows the question about
        // the empty frame.
        SetDlgItemInt(d, 105, 0, FALSE);
        vxwin_dialog_press(d, 110);
    };
    click(at(3, 3));
    on_dialog = nullptr;
    EXPECT_EQ(alerts_shown(), (std::vector<std::string>{kEmpty, kSize}));
    EXPECT_EQ(dom_echeck(f), 1) << "nothing made";
}

}  // namespace
