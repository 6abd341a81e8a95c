// The rubber band: anchored edges, flips and their mirror flags, proportions, clamping, shapes
// completed by clicks, arcs, and the input it locks while it is on the screen.

#include "bandkit.h"

#include <vector>

#include "../../store/tests/doc_fixture.h"

namespace {

int menus = 0;  // menu commands that reached the menu manager

}  // namespace

int32_t pdm_message(EVD*)
{
    ++menus;
    return 0;
}

namespace {

class Band : public bandkit::Window {
protected:
    // Starts at (x0, y0) and moves to (x1, y1), raster pixels.
    void drag(FDED& f, int x0, int y0, int x1, int y1)
    {
        ASSERT_EQ(fre_draw(FED_START, int16_t(bx + x0), int16_t(by + y0), &f), 0);
        EXPECT_EQ(fre_stat(), 1);
        ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + x1), int16_t(by + y1), &f), 0);
        EXPECT_GT(inked(), 0);
        EXPECT_EQ(fre_draw(FED_MOVE, int16_t(bx + x1), int16_t(by + y1), &f), FRE_UNCHANGED);
    }
    // Finishes the band: it is gone from the canvas.
    void finish(FDED& f)
    {
        ASSERT_EQ(fre_draw(FED_FINISH, 0, 0, &f), 0);
        EXPECT_EQ(fre_stat(), 0);
        EXPECT_EQ(inked(), 0);
    }
    std::vector<int32_t> points(int32_t h)
    {
        uint32_t size = 0;
        EXPECT_EQ(emm_size(h, &size), 0);
        std::vector<int32_t> v(size / 4);
        EXPECT_EQ(emm_get(h, 0, size, v.data()), 0);
        return v;
    }
};

TEST_F(Band, EdgesStayOnTheirSideAndNewFramesFlip)
{
    const uint16_t P = FED_KEEPPROP;
    const struct {
        const char* name;
        uint16_t dir;
        CLR fr;
        int x0, y0, x1, y1;  // the grabbed point and where it is dragged
        CLR out;
        int16_t mirror;
    } cases[] = {
        {"right edge past the left", FED_RIGHT, {50, 50, 100, 60}, 149, 109, 10, 200, {50, 50, 1, 60}, 0},
        {"bottom edge above the top", FED_BOTTOM, {50, 50, 100, 60}, 149, 109, 300, 5, {50, 50, 100, 1}, 0},
        // The left edge is dragged from the right one, which stays.
        {"left edge past the right", FED_LEFT, {50, 50, 100, 60}, 50, 50, 300, 60, {149, 50, 1, 60}, FED_MIRRORX},
        {"new frame up and left", FED_EDGES, {100, 100, 0, 0}, 100, 100, 40, 70, {40, 70, 61, 31},
         FED_MIRRORX | FED_MIRRORY},
        {"moved", 0, {50, 50, 100, 60}, 60, 70, 110, 20, {100, 0, 100, 60}, 0},
        {"proportional corner", FED_RIGHT | FED_BOTTOM | P, {10, 10, 200, 100}, 209, 109, 309, 309, {10, 10, 300, 150},
         0},
        {"proportional new frame is square", FED_EDGES | P, {10, 10, 0, 0}, 10, 10, 60, 40, {10, 10, 31, 31}, 0},
        // A side kept in proportion that would round to nothing keeps one pixel.
        {"proportional thin box keeps a pixel", FED_RIGHT | FED_BOTTOM | P, {10, 10, 400, 1}, 409, 10, 109, 10,
         {10, 10, 100, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FDED f = band(FED_RECT, c.dir, c.fr);
        drag(f, c.x0, c.y0, c.x1, c.y1);
        finish(f);
        EXPECT_EQ(f.fr, c.out);
        EXPECT_EQ(f.mirror, c.mirror);
    }
}

TEST_F(Band, MouseIsHeldInTheWorkAreaAndTheLimits)
{
    FDED f = band(FED_RECT, FED_EDGES, {100, 100, 0, 0});
    drag(f, 100, 100, -300, -300);
    finish(f);
    EXPECT_EQ(f.fr.x, work.x - bx);
    EXPECT_EQ(f.fr.y, work.y - by);

    f = band(FED_RECT, FED_EDGES, {100, 100, 0, 0});
    f.max = CLR{50, 50, 100, 80};
    drag(f, 100, 100, 400, 400);
    finish(f);
    EXPECT_EQ(f.fr, (CLR{100, 100, 50, 30}));
}

TEST_F(Band, ClicksCompleteShapes)
{
    // A rectangle is complete at the first click.
    FDED f = band(FED_RECT, FED_EDGES, {10, 10, 0, 0});
    drag(f, 10, 10, 50, 50);
    EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), FRE_COMPLETE);
    finish(f);

    // An open polyline ends with a double click.
    f = band(FED_POLYLINE, FED_EDGES, {10, 10, 0, 0});
    drag(f, 10, 10, 60, 10);
    EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), 0);
    ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + 60), int16_t(by + 40), &f), 0);
    EXPECT_EQ(fre_draw(FED_POINT, 2, 0, &f), FRE_COMPLETE);
    finish(f);
    EXPECT_EQ(points(f.hxylst), (std::vector<int32_t>{10, 10, 60, 10, 60, 40}));
    EXPECT_EQ(f.fr, (CLR{10, 10, 51, 31}));
    emm_rel(f.hxylst);
}

TEST_F(Band, ClosedPolygonClosesNearItsFirstPointFromTheThirdOn)
{
    // In base units, 1 pixel = 0.1 mm: 1.2 mm is 12 pixels.
    FDED f = band(FED_POLYGON, FED_EDGES, {20000, 20000, 0, 0});
    f.smidx = f.dmidx = 0;
    drag(f, 20, 20, 25, 25);
    EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), 0);  // near the first point, but only the second
    ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + 120), int16_t(by + 120), &f), 0);
    EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), 0);
    ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + 30), int16_t(by + 28), &f), 0);
    EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), FRE_COMPLETE);
    finish(f);
    // Closed exactly on the first point; finishing adds no further copy of it.
    const std::vector<int32_t> p = points(f.hxylst);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], 20000);
    EXPECT_EQ(p[1], 20000);
    EXPECT_NEAR(p[4], 120000, 1000);
    EXPECT_EQ(p[6], 20000);
    EXPECT_EQ(p[7], 20000);
    EXPECT_EQ(f.fr.x, 20000);
    EXPECT_EQ(f.fr.w, uint32_t(p[4] - 20000 + 1));
    emm_rel(f.hxylst);
}

TEST_F(Band, ArcsTakeRadiiThenStartThenEnd)
{
    const struct {
        int ex, ey;  // the end ray's point
        uint16_t sang, eang;
    } cases[] = {
        {100, 50, 36000, 9000},   // anticlockwise from the right to the top
        {100, 150, 27000, 36000}, // clockwise to the bottom: the angles are exchanged
    };
    for (const auto& c : cases) {
        FDED f = band(FED_ARC, FED_EDGES, {100, 100, 0, 0});
        drag(f, 100, 100, 150, 130);
        EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), 0);
        ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + 200), int16_t(by + 100), &f), 0);
        EXPECT_EQ(f.sang, 36000);  // a ray to the right
        EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), 0);
        ASSERT_EQ(fre_draw(FED_MOVE, int16_t(bx + c.ex), int16_t(by + c.ey), &f), 0);
        EXPECT_EQ(fre_draw(FED_POINT, 1, 0, &f), FRE_COMPLETE);
        finish(f);
        EXPECT_EQ(f.fr, (CLR{100, 100, 51, 31}));
        EXPECT_EQ(f.sang, c.sang);
        EXPECT_EQ(f.eang, c.eang);
    }
}

TEST_F(Band, LocksTheInputWhileItIsActive)
{
    EVD menu{};
    menu.t.type = EV_MENU;
    menu.t.spec2 = 18;
    auto send = [&] {
        EVD e = menu;
        evn_disp(int32_t(vx_fourcc("_PDM")), &e);
    };
    menus = 0;
    send();
    EXPECT_EQ(menus, 1);

    FDED f = band(FED_RECT, FED_EDGES, {10, 10, 0, 0});
    drag(f, 10, 10, 50, 50);
    send();
    EXPECT_EQ(menus, 1);
    // One band at a time.
    FDED g = band(FED_RECT, FED_EDGES, {10, 10, 0, 0});
    EXPECT_EQ(fre_draw(FED_START, int16_t(bx + 10), int16_t(by + 10), &g), -20);
    // A redraw after the window was painted over draws it again.
    paint(RGB(255, 255, 255));
    EXPECT_EQ(fre_draw(FED_REDRAW, 0, 0, &f), 0);
    EXPECT_GT(inked(), 0);

    EXPECT_EQ(fre_draw(FED_ABORT, 0, 0, &f), 0);
    EXPECT_EQ(fre_stat(), 0);
    EXPECT_EQ(inked(), 0);
    send();
    EXPECT_EQ(menus, 2);
}

}  // namespace
