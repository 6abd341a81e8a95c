// Frame editing in a document window driven by scripted mouse events: frames of every kind drawn
// with the mouse, groups gathered by a band, text frames refused without a style or a font with
// the alert shown once per repetition, frames moved and resized with undo and redo, a fixed-size
// picture's image held in place on the page, the view click's modifier keys and the magnifier.

#include "deskdoc.h"

#include "../../../kernel/resource.h"

#include <cstring>
#include <vector>

#include "vxk/docfile.h"
#include "vxk/docframe.h"
#include "vxk/document.h"
#include "vxk/events.h"
#include "vxk/frmed.h"
#include "vxk/marks.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/params.h"
#include "vxk/undo.h"

namespace {

using namespace vxt;

constexpr int16_t kLeft = 1;
constexpr int16_t kRight = 2;
constexpr uint16_t kCtrl = 0x0400;
constexpr uint16_t kAlt = 0x0800;
constexpr uint16_t kLShift = 0x0200;
constexpr uint16_t kRShift = 0x0100;

// Two handles of one block; stored handles carry bit 1.
bool same(int32_t a, int32_t b) { return (a >> 2) == (b >> 2); }

class DocFrame : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // New frames are drawn at once, and vector output works in the program's scratch memory.
        scratch.assign(65536, 0);
        G_pscrmem = scratch.data();
        G_sscrmem = static_cast<uint32_t>(scratch.size());
        ASSERT_EQ(undo_ie(1), 0);
        open_doc();
        // At 100 % the top left of the A4 page fills the window.
        ASSERT_EQ(pgm_sview(0, PGM_VACTUAL), 0);
        ASSERT_EQ(pgm_display(0, 0, 1), 0);
        refresh();
        sub = page_sub();
        MMPB* m = set_mmpb();
        m->femode = 1;
        m->flags &= ~MMPB_SNAPBITS;
    }
    void TearDown() override
    {
        // Right clicks end a band left on the screen by a failing test.
        for (int i = 0; i < 2; ++i)
            send(EV_CLICK, 10, 10, kRight);
        EXPECT_EQ(undo_ie(0), 0);
        DocWindowTest::TearDown();
        G_pscrmem = nullptr;
        G_sscrmem = 0;
    }
    std::vector<uint8_t> scratch;

    void refresh()
    {
        HWND w = nullptr;
        ASSERT_EQ(pgm_wi(0, &w, nullptr), 0);
        wh = w;
        ASSERT_EQ(pgm_ord(0, &ord, &wid), 0);
    }

    // Base units on the page to window pixels and back.
    int32_t wx(int32_t x) const { return wid.rxoff + wid.cox + mca_m(x, MEA_BASE, MEA_PIXEL, 0, ord.dpix); }
    int32_t wy(int32_t y) const { return wid.ryoff + wid.coy + mca_m(y, MEA_BASE, MEA_PIXEL, 0, ord.dpiy); }
    // A pixel in base units, and the slack of a box drawn with the mouse: its corners are
    // pixels, the far one included.
    int32_t pixel() const { return mca_m(1, MEA_PIXEL, MEA_BASE, ord.dpix, 0) + 1; }
    int32_t slack() const { return 2 * pixel(); }
    // From a box's edge to its handles' centre line, outside it.
    int32_t out() const { return FRM_MARK_OUT * pixel(); }

    int32_t send(uint8_t type, int32_t mx, int32_t my, int16_t mbut, uint16_t shift = 0, int16_t held = 0)
    {
        EVD e{};
        e.t.type = type;
        e.mousex = int16_t(mx);
        e.mousey = int16_t(my);
        e.mbut = mbut;
        e.shift = shift;
        e.curbut = held;
        e.nclicks = 1;
        e.hwnd = wh;
        return ev_frame(&e);
    }
    // Presses and clicks at a page point; moves the mouse there.
    int32_t click(int32_t x, int32_t y, uint16_t shift = 0) { return send(EV_CLICK, wx(x), wy(y), kLeft, shift); }
    int32_t press(int32_t x, int32_t y) { return send(EV_CLICK, wx(x), wy(y), kLeft, 0, kLeft); }
    int32_t to(int32_t x, int32_t y, int16_t held = 0) { return send(EV_MPOS, wx(x), wy(y), held, 0, held); }

    // Draws a band from one page point to another in create mode.
    int32_t draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        set_mmpb()->femode = 0;
        int32_t r = click(x0, y0);
        if (r >= 0)
            r = to(x1, y1);
        if (r >= 0)
            r = click(x1, y1);
        set_mmpb()->femode = 1;
        return r;
    }

    // A frame of the current kind made directly on the page.
    int32_t frame_at(CLR box)
    {
        int32_t h = 0;
        EXPECT_EQ(dom_crframe(&h, box.x, box.y, int32_t(box.w), int32_t(box.h), nullptr), 0);
        link(h, sub);
        return h;
    }
    // A selected picture frame whose covered area, a little larger than its box, is known.
    int32_t selected_picture(CLR box)
    {
        set_mmpb()->ftype = 1;
        const int32_t h = frame_at(box);
        select(h);
        edit<FRH>(h, [&](FRH& f) {
            f.oxpos = box.x - 10000;
            f.oypos = box.y - 5000;
            f.owidth = box.w + 20000;
            f.oheight = box.h + 10000;
        });
        return h;
    }
    static CLR box_of(int32_t hfrh)
    {
        const FRH f = read_rec<FRH>(hfrh);
        return CLR{f.xpos, f.ypos, f.width, f.height};
    }
    void expect_near(const CLR& got, const CLR& want) const
    {
        EXPECT_NEAR(got.x, want.x, slack()) << got;
        EXPECT_NEAR(got.y, want.y, slack()) << got;
        EXPECT_NEAR(double(got.w), double(want.w), slack()) << got;
        EXPECT_NEAR(double(got.h), double(want.h), slack()) << got;
    }
    static std::string undo_text()
    {
        uint32_t flags = 0;
        char s[40] = "";
        undo_ginfo(&flags, s, sizeof s);
        return std::to_string(flags) + " " + s;
    }

    HWND wh = nullptr;
    ORD ord{};
    WID wid{};
    int32_t sub = 0;
};

TEST_F(DocFrame, FramesOfEveryKindAreDrawnWithTheMouse)
{
    const struct {
        int16_t kind;
        uint8_t data;
    } cases[] = {{0, RK_FTX}, {1, RK_BMH}, {2, RK_OGR}, {3, RK_LIF}, {4, RK_RAF}, {5, RK_PPA}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        set_mmpb()->ftype = c.kind;
        const size_t before = elements(sub).size();
        ASSERT_EQ(draw(200000, 300000, 700000, 500000), 0);
        const std::vector<int32_t> frames = elements(sub);
        ASSERT_EQ(frames.size(), before + 1);
        const int32_t h = frames.back();
        uint8_t type = 0;
        EXPECT_EQ(dom_frtype(h, &type, nullptr, nullptr), 0);
        EXPECT_EQ(type, c.data);
        expect_near(box_of(h), CLR{200000, 300000, 500000, 200000});
        // The new frame alone is selected.
        for (int32_t f : frames)
            EXPECT_EQ((read_rec<FRH>(f).hd.gstat & FRH_SELECTED) != 0, f == h);
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(DocFrame, AFrameDrawnRightToLeftCoversItsBand)
{
    set_mmpb()->ftype = 1;
    ASSERT_EQ(draw(700000, 500000, 200000, 300000), 0);
    const int32_t h = elements(sub).back();
    expect_near(box_of(h), CLR{200000, 300000, 500000, 200000});
}

TEST_F(DocFrame, AGroupTakesTheFramesInsideItsBand)
{
    set_mmpb()->ftype = 1;
    const int32_t low = frame_at({200000, 200000, 100000, 100000});
    const int32_t high = frame_at({400000, 300000, 100000, 100000});
    const int32_t outside = frame_at({900000, 900000, 100000, 100000});
    set_mmpb()->ftype = 6;
    ASSERT_EQ(draw(150000, 150000, 600000, 500000), 0);
    const std::vector<int32_t> page = elements(sub);
    ASSERT_EQ(page.size(), 3u);
    EXPECT_TRUE(same(page[1], outside));
    const int32_t group = page[2];
    EXPECT_EQ(read_rec<FRH>(group).hd.stype, 3);
    const std::vector<int32_t> members = elements(group);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(same(members[0], low));  // lowest first, as on the page
    EXPECT_TRUE(same(members[1], high));
    EXPECT_EQ(box_of(group), (CLR{200000, 200000, 300000, 200000}));
    EXPECT_TRUE(alerts.empty());

    // A band around nothing: alert 78, and no empty group stays behind.
    ASSERT_LT(draw(1200000, 1200000, 1300000, 1300000), 0);
    EXPECT_EQ(alerts, (std::vector<int>{78}));
    EXPECT_EQ(elements(sub).size(), 3u);
}

TEST_F(DocFrame, TextFramesNeedAStyleAndAFont)
{
    MMPB* m = set_mmpb();
    m->ftype = 0;
    const struct {
        int32_t style;
        uint32_t sflags;
        int32_t font;
        int alert;  // 0: the frame is made
    } cases[] = {
        {-1, 0, 0, 91},                     // no style, none made automatically
        {-1, MMPB_STY_AUTOCREATE, -1, 98},  // styles made automatically, but no font
        {0, 0, -1, 98},                     // a style, no font
        {-1, MMPB_STY_AUTOCREATE, 0, 0},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        m->selsty = c.style;
        m->sflags = c.sflags;
        m->selfnt = c.font;
        const size_t before = elements(sub).size();
        alerts.clear();
        const int32_t r = draw(100000, 100000, 300000, 300000);
        EXPECT_EQ(elements(sub).size(), before + (c.alert ? 0 : 1));
        EXPECT_EQ(r, c.alert == 91 ? DEM_ENOSTYLE : c.alert == 98 ? DEM_ENOFONT : 0);
        EXPECT_EQ(alerts, c.alert ? std::vector<int>{c.alert} : std::vector<int>{});
    }
}

TEST_F(DocFrame, AnErrorRepeatedByConsecutiveEventsShowsOnce)
{
    MMPB* m = set_mmpb();
    m->ftype = 0;
    m->selsty = -1;
    m->sflags = 0;
    // Typed coordinates with nothing selected make a frame (of a size: none is refused in the
    // dialog): refused each time.
    on_dialog = [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_COEDIT_X + 2, "1");
        SetDlgItemTextA(dlg, IDC_COEDIT_X + 3, "1");
        vxwin_dialog_press(dlg, IDOK);
    };
    auto typed = [&] {
        EVD e{};
        e.t.type = EV_FRAME;
        e.hwnd = wh;
        return ev_frame(&e);
    };
    EXPECT_EQ(typed(), DEM_ENOSTYLE);
    EXPECT_EQ(typed(), DEM_ENOSTYLE);
    EXPECT_EQ(alerts, (std::vector<int>{91}));
    // Another error is shown, and after a success the first one again.
    m->selsty = 0;
    m->selfnt = -1;
    EXPECT_EQ(typed(), DEM_ENOFONT);
    EXPECT_EQ(typed(), DEM_ENOFONT);
    EXPECT_EQ(to(100000, 100000), 0);
    EXPECT_EQ(typed(), DEM_ENOFONT);
    EXPECT_EQ(alerts, (std::vector<int>{91, 98, 98}));
}

TEST_F(DocFrame, MovingRegistersMoveFrameAndUndoRedoAlternate)
{
    const CLR start{300000, 300000, 400000, 200000};
    const int32_t h = selected_picture(start);
    ASSERT_EQ(press(500000, 400000), 0);
    ASSERT_EQ(to(600000, 350000, kLeft), 0);
    ASSERT_EQ(to(600000, 350000), 0);  // released
    const CLR moved = box_of(h);
    expect_near(moved, CLR{400000, 250000, 400000, 200000});
    EXPECT_EQ(moved.w, start.w);
    EXPECT_EQ(moved.h, start.h);
    // The covered area moved along and was kept.
    const FRH f = read_rec<FRH>(h);
    EXPECT_EQ(f.oxpos - moved.x, -10000);
    EXPECT_EQ(f.oypos - moved.y, -5000);
    EXPECT_EQ(f.owidth, start.w + 20000);
    EXPECT_EQ(undo_text(), "1 Move Frame");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(undo_action(UNDO_UNDO), 0);
        EXPECT_EQ(box_of(h), start);
        EXPECT_EQ(undo_text(), "2 Move Frame");
        EXPECT_EQ(undo_action(UNDO_REDO), 0);
        EXPECT_EQ(box_of(h), moved);
        EXPECT_EQ(undo_text(), "1 Move Frame");
    }
}

TEST_F(DocFrame, ResizingRegistersResizeFrame)
{
    const CLR start{300000, 300000, 400000, 200000};
    const int32_t h = selected_picture(start);
    // The handle in the middle of the right side.
    const int32_t right = start.x + int32_t(start.w) - pixel() + out();
    ASSERT_EQ(click(right, 400000), 0);
    ASSERT_EQ(to(right + 200000, 400000), 0);
    ASSERT_EQ(click(right + 200000, 400000), 0);
    const CLR sized = box_of(h);
    expect_near(sized, CLR{300000, 300000, 600000, 200000});
    EXPECT_EQ(read_rec<FRH>(h).owidth, sized.w);  // its covered area was computed anew
    EXPECT_EQ(undo_text(), "1 Resize Frame");
    EXPECT_EQ(undo_action(UNDO_UNDO), 0);
    EXPECT_EQ(box_of(h), start);
    EXPECT_EQ(undo_action(UNDO_REDO), 0);
    EXPECT_EQ(box_of(h), sized);
}

TEST_F(DocFrame, ResizingAGroupScalesItsMembers)
{
    set_mmpb()->ftype = 1;
    const int32_t a = frame_at({200000, 200000, 100000, 100000});
    const int32_t b = frame_at({400000, 300000, 100000, 100000});
    int32_t g = 0;
    set_mmpb()->ftype = 6;
    ASSERT_EQ(dom_crframe(&g, 0, 0, 1, 1, nullptr), 0);
    link(g, sub);
    ASSERT_EQ(dem_group(sub, g, 0, 0, 0, 0), -302);  // nothing selected
    select(a);
    select(b);
    ASSERT_EQ(dem_group(sub, g, 0, 0, 0, 0), 0);
    EXPECT_EQ(box_of(g), (CLR{200000, 200000, 300000, 200000}));

    CLR old{};
    const CLR twice{100000, 200000, 600000, 400000};
    ASSERT_EQ(resize_frame(wh, g, &twice, &old), 0);
    EXPECT_EQ(old, (CLR{200000, 200000, 300000, 200000}));
    EXPECT_EQ(box_of(a), (CLR{100000, 200000, 200000, 200000}));
    EXPECT_EQ(box_of(b), (CLR{500000, 400000, 200000, 200000}));
    // Moved only: the members go along unscaled.
    const CLR shifted{150000, 250000, 600000, 400000};
    ASSERT_EQ(resize_frame(wh, g, &shifted, &old), 0);
    EXPECT_EQ(box_of(a), (CLR{150000, 250000, 200000, 200000}));
    EXPECT_EQ(box_of(b), (CLR{550000, 450000, 200000, 200000}));
}

TEST_F(DocFrame, AFixedPictureResizedFromTheLeftKeepsItsImageOnThePage)
{
    set_mmpb()->ftype = 1;
    enum Grip { kLeftSide, kRightSide, kTopRight };
    const struct {
        uint8_t sstat;  // picture header
        Grip grip;
        bool xfollows;  // the image offset takes up the size change
        bool yfollows;
    } cases[] = {
        {0x80, kLeftSide, true, false},   // fixed size
        {0xC0, kLeftSide, false, false},  // fixed and centred
        {0x00, kLeftSide, false, false},  // scaled with the frame
        {0x80, kRightSide, false, false}, // the left edge stays: so does the image
        {0x80, kTopRight, false, true},   // the top edge moves, the left one does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.sstat) * 10 + c.grip);
        const CLR start{300000, 300000, 400000, 200000};
        const int32_t h = frame_at(start);
        int32_t bmh = 0;
        ASSERT_EQ(dom_frdata(h, &bmh), 0);
        edit<BMH>(bmh, [&](BMH& b) {
            b.hd.sstat = c.sstat;
            b.nparts = 1;
            b.xpos = 5000;
            b.ypos = 7000;
        });
        fre_frsel(wh, sub, 0, FRM_ALL, 1, nullptr);
        select(h);
        const int32_t right = start.x + int32_t(start.w) - pixel() + out();
        const int32_t gx = c.grip == kLeftSide ? start.x - out() : right;
        const int32_t gy = c.grip == kTopRight ? start.y - out() : 400000;
        const int32_t dx = c.grip == kLeftSide ? 150000 : -150000;
        const int32_t dy = c.grip == kTopRight ? 50000 : 0;
        ASSERT_EQ(click(gx, gy), 0);
        ASSERT_EQ(to(gx + dx, gy + dy), 0);
        ASSERT_EQ(click(gx + dx, gy + dy), 0);
        const CLR sized = box_of(h);
        EXPECT_NEAR(double(sized.w), 250000.0, slack());
        const BMH b = read_rec<BMH>(bmh);
        EXPECT_EQ(b.xpos, 5000 + (c.xfollows ? int64_t(sized.w) - int64_t(start.w) : 0));
        EXPECT_EQ(b.ypos, 7000 + (c.yfollows ? int64_t(sized.h) - int64_t(start.h) : 0));
        if (c.xfollows) {  // where the image starts on the page
            EXPECT_NEAR(sized.x + b.xpos, start.x + 5000, 2);
        }
        dsm_unlink(h, sub);
        dsm_odelete(h);
    }
}

TEST_F(DocFrame, AClickedFrameLendsItsSettingsToNewFrames)
{
    MMPB* m = set_mmpb();
    m->ftype = 1;
    const int32_t pic = frame_at({200000, 200000, 200000, 200000});
    int32_t bmh = 0;
    ASSERT_EQ(dom_frdata(pic, &bmh), 0);
    edit<BMH>(bmh, [](BMH& b) { b.hd.sstat = 0xC0; });
    edit<FRH>(pic, [](FRH& f) {
        f.hd.sstat |= 0x08 | 0x02;  // keeps its proportions, mirrored left-right
        f.angle = 4500;
    });
    m->ftype = 3;
    const int32_t line = frame_at({600000, 200000, 200000, 200000});
    int32_t lif = 0;
    ASSERT_EQ(dom_frdata(line, &lif), 0);
    edit<LIF>(lif, [](LIF& l) { l.lwidth = 12345; });

    m->ftype = 4;
    m->flags &= ~(MMPB_PICSIZEFIXED | MMPB_PICCENTERED | MMPB_PROPORTIONAL);
    ASSERT_EQ(click(300000, 300000), 0);
    EXPECT_EQ(m->ftype, 1);
    EXPECT_EQ(m->angle, 4500);
    EXPECT_EQ(m->flags & (MMPB_PICSIZEFIXED | MMPB_PICCENTERED | MMPB_PROPORTIONAL | 0x08000000u),
              MMPB_PICSIZEFIXED | MMPB_PICCENTERED | MMPB_PROPORTIONAL | 0x08000000u);

    // A line's data becomes the default line, a copy of its own.
    const int32_t old_default = m->hlif;
    ASSERT_EQ(click(700000, 300000), 0);
    EXPECT_EQ(m->ftype, 3);
    EXPECT_EQ(m->flags & MMPB_PROPORTIONAL, 0u);
    EXPECT_TRUE(same(m->hlif, old_default));
    EXPECT_EQ(read_rec<LIF>(m->hlif).lwidth, 12345u);
    EXPECT_FALSE(same(m->hlif, lif));
    EXPECT_EQ(read_rec<LIF>(lif).lwidth, 12345u);
}

TEST_F(DocFrame, AViewClickPicksTheViewByItsKeysAndCentresThePoint)
{
    const struct {
        uint16_t keys;
        int16_t view;
    } cases[] = {
        {kCtrl, PGM_VACTUAL}, {kAlt, PGM_VSLOT},        {kCtrl | kAlt, PGM_VFIT},
        {kCtrl | kLShift, PGM_VFIT}, {kAlt | kRShift, PGM_VFIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(pgm_sview(0, PGM_VFIT), 0);
        ASSERT_EQ(pgm_display(0, 0, 1), 0);
        refresh();
        const CLR w = wid.wsize;
        const int32_t mx = w.x + int32_t(w.w) / 3;
        const int32_t my = w.y + int32_t(w.h) / 4;
        int32_t px = 0, py = 0;
        int16_t on = 0;
        ASSERT_EQ(dem_mpos(wh, nullptr, int16_t(mx), int16_t(my), &px, &py, &on), 0);
        ASSERT_EQ(on, 1);
        ASSERT_EQ(send(EV_MCLICK, mx, my, kLeft, c.keys), 0);
        int16_t view = -1;
        EXPECT_EQ(pgm_gview(0, &view), 0);
        EXPECT_EQ(view, c.view);
        if (c.view == PGM_VACTUAL) {
            refresh();
            int32_t cx = 0, cy = 0;
            ASSERT_EQ(dem_mpos(wh, nullptr, int16_t(w.x + w.w / 2), int16_t(w.y + w.h / 2), &cx, &cy, &on), 0);
            EXPECT_NEAR(cx, px, pixel());
            EXPECT_NEAR(cy, py, pixel());
        }
        // A view click is no frame edit: nothing was selected or made.
        EXPECT_EQ(elements(sub).size(), 1u);
    }
}

TEST_F(DocFrame, TheMagnifierZoomsToItsBandAndEnds)
{
    MMPB* m = set_mmpb();
    m->flags |= MMPB_SNAP_GRIDX | MMPB_SNAP_FRAMEY;
    dem_magnifier(1);
    EXPECT_EQ(m->flags & MMPB_SNAPBITS, 0u);
    const size_t before = elements(sub).size();
    const CLR rect{100000, 300000, 1000000, 400000};
    m->femode = 1;  // the magnifier draws its band in any mode
    ASSERT_EQ(click(rect.x, rect.y), 0);
    ASSERT_EQ(to(rect.x + int32_t(rect.w), rect.y + int32_t(rect.h)), 0);
    ASSERT_EQ(click(rect.x + int32_t(rect.w), rect.y + int32_t(rect.h)), 0);

    EXPECT_EQ(elements(sub).size(), before);
    EXPECT_EQ(m->xflags & MMPB_X_MAGNIFIER, 0u);
    EXPECT_EQ(m->flags & MMPB_SNAPBITS, MMPB_SNAP_GRIDX | MMPB_SNAP_FRAMEY);
    int16_t view = -1;
    EXPECT_EQ(pgm_gview(0, &view), 0);
    EXPECT_EQ(view, PGM_VSLOT);
    EXPECT_EQ(m->sz_idx[0], -4);
    const int32_t band_slack = slack();
    refresh();
    // The band's wider side fills the work area, centred on it.
    const double fw = mca_m(int32_t(rect.w), MEA_BASE, MEA_PIXEL, 0, ord.dpix) / double(wid.wsize.w);
    const double fh = mca_m(int32_t(rect.h), MEA_BASE, MEA_PIXEL, 0, ord.dpiy) / double(wid.wsize.h);
    EXPECT_NEAR(std::max(fw, fh), 1.0, 0.01);
    int32_t cx = 0, cy = 0;
    int16_t on = 0;
    const CLR w = wid.wsize;
    ASSERT_EQ(dem_mpos(wh, nullptr, int16_t(w.x + w.w / 2), int16_t(w.y + w.h / 2), &cx, &cy, &on), 0);
    EXPECT_NEAR(cx, rect.x + int32_t(rect.w) / 2, band_slack);
    EXPECT_NEAR(cy, rect.y + int32_t(rect.h) / 2, band_slack);
}

}  // namespace
