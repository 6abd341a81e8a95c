// The frame editor driven by scripted events over items of a fake owner that records every
// callback: the mode toggle, Shift-clicks, stepping through stacked items, dragging, band
// selection, drawing new items and typed coordinates; and the handle hit test.

#include "bandkit.h"

#include <cstdio>
#include <string>
#include <vector>

#include "../../store/tests/doc_fixture.h"

namespace {

using Trace = std::vector<std::string>;

struct Item {
    CLR box;
    bool sel;
};

// The owner's items, index 0 the topmost, and what its callbacks were asked.
struct Owner {
    std::vector<Item> items;
    Trace trace;
    int32_t edit_answer = 0;
    CLR typed{};
};
Owner own;

std::string box_text(const CLR& b)
{
    char s[64];
    std::snprintf(s, sizeof s, "%d,%d,%u,%u", b.x, b.y, b.w, b.h);
    return s;
}

void log(const std::string& s) { own.trace.push_back(s); }
std::string item(const GFEPB* pp) { return std::to_string(pp->edidx); }

// Fills the block for item i, -1 none.
void found(GFEPB* pp, int i, uint16_t dir = 0)
{
    pp->edidx = i;
    if (i < 0)
        return;
    pp->resvd = i;
    pp->flags = own.items[size_t(i)].sel ? 1 : 0;
    pp->f.fr = own.items[size_t(i)].box;
    pp->f.dir = dir;
}

int first(const GFEPB* pp) { return pp->edidx >= 0 ? pp->resvd + 1 : 0; }

int32_t f_mouse(GFEPB* pp, int32_t x, int32_t y)
{
    log("mouse");
    for (int i = first(pp); i < int(own.items.size()); ++i) {
        const Item& it = own.items[size_t(i)];
        if (pp->flags == 0 && !it.sel)
            continue;
        uint16_t dir = 0;
        const bool hit = it.sel ? fre_frhit(x, y, it.box.x, it.box.y, it.box.w, it.box.h, &dir)
                                : x >= it.box.x && x < it.box.x + int32_t(it.box.w) && y >= it.box.y &&
                                      y < it.box.y + int32_t(it.box.h);
        if (hit) {
            found(pp, i, dir);
            return 0;
        }
    }
    found(pp, -1);
    return 0;
}

int32_t f_next(GFEPB* pp)
{
    log("next");
    for (int i = first(pp); i < int(own.items.size()); ++i) {
        if (pp->flags == 0 && !own.items[size_t(i)].sel)
            continue;
        found(pp, i);
        return 0;
    }
    found(pp, -1);
    return 0;
}

int32_t f_click(GFEPB* pp)
{
    log("click " + item(pp));
    return 0;
}
int32_t f_start(GFEPB* pp)
{
    log("start");
    pp->f.type = FED_RECT;
    pp->f.dir = FED_EDGES;
    return 0;
}
int32_t f_create(GFEPB* pp)
{
    log("create " + box_text(pp->f.fr));
    own.items.push_back(Item{pp->f.fr, false});
    pp->edidx = int32_t(own.items.size()) - 1;
    return 0;
}
int32_t f_resize(GFEPB* pp)
{
    log("resize " + item(pp) + " " + box_text(pp->f.fr));
    own.items[size_t(pp->edidx)].box = pp->f.fr;
    return 0;
}
int32_t f_sel(GFEPB* pp)
{
    log("sel " + item(pp));
    own.items[size_t(pp->edidx)].sel = true;
    return 0;
}
int32_t f_des(GFEPB* pp)
{
    log("des " + item(pp));
    own.items[size_t(pp->edidx)].sel = false;
    return 0;
}
int32_t f_selall(GFEPB*) { return 0; }
int32_t f_desall(GFEPB*)
{
    log("desall");
    bool any = false;
    for (Item& it : own.items) {
        any = any || it.sel;
        it.sel = false;
    }
    return any ? 0 : FRE_CANCEL;
}
int32_t f_edit(GFEPB* pp, uint16_t mask, int16_t field)
{
    char s[32];
    std::snprintf(s, sizeof s, "edit %x %d", mask, field);
    log(s);
    if (own.edit_answer == 0)
        pp->f.fr = own.typed;
    return own.edit_answer;
}
int32_t f_edraw(GFEPB*, uint16_t mask)
{
    char s[16];
    std::snprintf(s, sizeof s, "edraw %x", mask);
    log(s);
    return 0;
}

class Editor : public bandkit::Window {
protected:
    void SetUp() override
    {
        bandkit::Window::SetUp();
        own = Owner{};
        pb = GFEPB{};
        pb.f.pord = &ord;
        pb.f.flags = 3;
        pb.f.smidx = pb.f.dmidx = -1;  // pixels
        pb.f.hwind = wh;
        pb.edmode = 1;
        pb.edidx = -1;
        pb.pfmouse = f_mouse;
        pb.pfnext = f_next;
        pb.pclick = f_click;
        pb.pstart = f_start;
        pb.pcreate = f_create;
        pb.presize = f_resize;
        pb.psel = f_sel;
        pb.pdes = f_des;
        pb.pselall = f_selall;
        pb.pdesall = f_desall;
        pb.pedit = f_edit;
        pb.pedraw = f_edraw;
    }

    // An event at raster point x, y; returns the trace it left.
    Trace send(uint8_t type, int x, int y, int16_t mbut, uint16_t shift = 0, int16_t curbut = 0, int16_t clicks = 1)
    {
        own.trace.clear();
        EVD e{};
        e.t.type = type & 0xF;
        e.mousex = int16_t(bx + x);
        e.mousey = int16_t(by + y);
        e.mbut = mbut;
        e.shift = shift;
        e.curbut = curbut;
        e.nclicks = clicks;
        e.hwnd = wh;
        EXPECT_EQ(fre_edit(&e, &pb), 0);
        return own.trace;
    }
    Trace click(int x, int y, uint16_t shift = 0, int16_t held = 0) { return send(EV_CLICK, x, y, 1, shift, held); }
    Trace right(int x, int y) { return send(EV_CLICK, x, y, 2); }
    Trace to(int x, int y, int16_t held = 0) { return send(EV_MPOS, x, y, held, 0, held); }
    Trace typed(int16_t field)
    {
        own.trace.clear();
        EVD e{};
        e.t.type = EV_FRAME;
        e.t.spec2 = uint8_t(field);
        e.hwnd = wh;
        EXPECT_EQ(fre_edit(&e, &pb), 0);
        return own.trace;
    }
    std::vector<bool> selection()
    {
        std::vector<bool> v;
        for (const Item& it : own.items)
            v.push_back(it.sel);
        return v;
    }

    GFEPB pb{};
};

const uint16_t kShift = 0x0200;

TEST_F(Editor, RightClickTogglesTheModeWhenNothingIsSelected)
{
    own.items = {{{10, 10, 50, 50}, false}};
    EXPECT_EQ(right(200, 200), (Trace{"desall", "edraw f0"}));
    EXPECT_EQ(pb.edmode, 0);
    EXPECT_EQ(right(200, 200), (Trace{"desall", "edraw f0"}));
    EXPECT_EQ(pb.edmode, 1);
    // With a selection it only deselects.
    own.items[0].sel = true;
    right(200, 200);
    EXPECT_EQ(pb.edmode, 1);
    EXPECT_EQ(selection(), (std::vector<bool>{false}));
}

TEST_F(Editor, ClicksAndShiftClicksSelect)
{
    own.items = {{{10, 10, 50, 50}, false}, {{100, 10, 50, 50}, true}};
    // A plain click: first a search for a selected item below, then the selection moves.
    EXPECT_EQ(click(30, 30), (Trace{"mouse", "mouse", "desall", "sel 0", "edraw ff", "click 0"}));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false}));
    // Shift adds an unselected item and takes a selected one away.
    EXPECT_EQ(click(120, 30, kShift), (Trace{"mouse", "sel 1", "edraw ff", "click 1"}));
    EXPECT_EQ(click(30, 30, kShift), (Trace{"mouse", "des 0"}));
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    EXPECT_EQ(pb.action, FED_IDLE);
}

TEST_F(Editor, QuickClicksStepThroughStackedItems)
{
    own.items = {{{10, 10, 50, 50}, true}, {{20, 20, 50, 50}, false}};
    EXPECT_EQ(click(30, 30), (Trace{"mouse", "des 0", "mouse", "sel 1", "edraw ff", "click 1"}));
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    // Below the last one the search starts again from the top.
    EXPECT_EQ(click(30, 30), (Trace{"mouse", "mouse", "des 1", "mouse", "mouse", "sel 0", "edraw ff", "click 0"}));
    // A single item is deselected and selected again.
    own.items = {{{10, 10, 50, 50}, true}};
    EXPECT_EQ(click(30, 30), (Trace{"mouse", "des 0", "mouse", "mouse", "sel 0", "edraw ff", "click 0"}));
    EXPECT_EQ(selection(), (std::vector<bool>{true}));
}

TEST_F(Editor, APressDragsTheSelectedItemUnderAnUnselectedOne)
{
    own.items = {{{10, 10, 50, 50}, false}, {{20, 20, 50, 50}, true}};
    EXPECT_EQ(click(30, 30, 0, 1), (Trace{"mouse", "mouse", "edraw ff"}));
    EXPECT_EQ(pb.action, FED_MOVING);
    EXPECT_EQ(fre_stat(), 1);
    EXPECT_EQ(to(80, 40, 1), (Trace{"edraw 33"}));
    // Released: the box goes to the owner; the coordinates stay shown.
    EXPECT_EQ(to(80, 40), (Trace{"resize 1 70,30,50,50"}));
    EXPECT_EQ(pb.action, FED_IDLE);
    EXPECT_EQ(fre_stat(), 0);
    EXPECT_EQ(inked(), 0);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
}

TEST_F(Editor, AHandleResizesAndARightClickAborts)
{
    own.items = {{{20, 20, 50, 50}, true}};
    // The middle of the right side: its handle, 4 pixels outside the box.
    EXPECT_EQ(click(73, 45), (Trace{"mouse", "edraw ff"}));
    EXPECT_EQ(pb.action, FED_RESIZING);
    EXPECT_EQ(to(103, 60), (Trace{"edraw ff"}));
    EXPECT_EQ(click(103, 60), (Trace{"resize 0 20,20,80,50", "edraw f0"}));
    // Moving, aborted.
    EXPECT_EQ(click(40, 40, 0, 1), (Trace{"mouse", "edraw ff"}));
    EXPECT_EQ(right(90, 90), (Trace{"edraw f0"}));
    EXPECT_EQ(pb.action, FED_IDLE);
    EXPECT_EQ(fre_stat(), 0);
    EXPECT_EQ((own.items[0].box), (CLR{20, 20, 80, 50}));
}

TEST_F(Editor, BandSelectsWhatLiesWhollyInside)
{
    for (uint16_t shift : {uint16_t(0), kShift}) {
        SCOPED_TRACE(shift);
        // Inside, crossing the band (selected), outside.
        own.items = {{{20, 20, 20, 20}, false}, {{50, 20, 100, 20}, true}, {{300, 300, 10, 10}, false}};
        EXPECT_EQ(click(10, 10), (Trace{"mouse", "edraw ff"}));
        EXPECT_EQ(pb.action, FED_BANDSEL);
        EXPECT_EQ(to(100, 100), (Trace{"edraw ff"}));
        const Trace expected =
            shift ? Trace{"next", "sel 0", "next", "next", "next"} : Trace{"next", "sel 0", "next", "des 1", "next", "next"};
        EXPECT_EQ(send(EV_MCLICK, 100, 100, 1, shift), expected);
        EXPECT_EQ(selection(), (std::vector<bool>{true, shift != 0, false}));
        EXPECT_EQ(inked(), 0);
    }
}

TEST_F(Editor, CreateModeDrawsANewItem)
{
    own.items = {{{300, 300, 10, 10}, true}};
    pb.edmode = 0;
    EXPECT_EQ(click(10, 20), (Trace{"start", "edraw ff"}));
    EXPECT_EQ(pb.action, FED_DRAWING);
    EXPECT_EQ(to(59, 49), (Trace{"edraw ff"}));
    EXPECT_EQ(click(59, 49), (Trace{"desall", "create 10,20,50,30", "sel 1"}));
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    EXPECT_EQ(pb.action, FED_IDLE);
}

TEST_F(Editor, TypedCoordinates)
{
    own.typed = CLR{5, 6, 70, 80};
    // Nothing selected: a new item.
    own.items = {{{10, 10, 20, 20}, false}};
    EXPECT_EQ(typed(2), (Trace{"next", "edit f 2", "start", "create 5,6,70,80", "sel 1"}));
    // One selected: it takes the box.
    own.items = {{{10, 10, 20, 20}, true}, {{40, 40, 20, 20}, false}};
    EXPECT_EQ(typed(0), (Trace{"next", "next", "edit f 0", "resize 0 5,6,70,80"}));
    // Two selected: nothing; cancelled: nothing either.
    own.items = {{{10, 10, 20, 20}, true}, {{40, 40, 20, 20}, true}};
    EXPECT_EQ(typed(0), (Trace{"next", "next"}));
    own.items = {{{10, 10, 20, 20}, true}};
    own.edit_answer = FRE_CANCEL;
    EXPECT_EQ(typed(1), (Trace{"next", "next", "edit f 1"}));
    EXPECT_EQ((own.items[0].box), (CLR{10, 10, 20, 20}));
}

TEST(FrameHit, HandlesAndEdges)
{
    const uint16_t L = FED_LEFT, R = FED_RIGHT, T = FED_TOP, B = FED_BOTTOM, P = FED_KEEPPROP, X = FED_PROTECTED;
    const struct {
        int32_t mx, my;
        uint16_t in;
        int16_t hit;
        uint16_t out;
    } cases[] = {
        // A box 5 pixels wide at (0, 0), 30 high: its handles centre on the selection outline,
        // 4 pixels outside (left -4, right 8, top -4, bottom 33), and cover 7 x 7 pixels.
        {-4, -4, 0, 1, L | T},
        {-7, 15, 0, 1, L},       // middle of the left side
        {-2, 35, 0, 1, L | B},
        {-1, 10, 0, 0, L},       // on the left outline between handles: that side, no handle
        {0, 10, 0, 1, 0},        // inside at the left edge: the frame, no side
        {2, -4, 0, 1, T},        // the top centre handle
        {2, 33, 0, 1, B},
        {2, 15, 0, 1, 0},        // no middle handle in the centre column
        {3, -7, 0, 1, T},
        {-2, -8, 0, 0, L},       // above the box, beyond the handle
        // Keeping proportions: only the corners.
        {-7, 15, P, 0, P | L},
        {6, -4, P, 1, P | R | T},  // without a centre column the right corner answers
        {-4, -4, P, 1, P | L | T},
        // Protected: only the inside.
        {0, 0, X, 1, X},
        {-1, 0, X, 0, X},
    };
    for (const auto& c : cases) {
        uint16_t dir = c.in;
        EXPECT_EQ(fre_frhit(c.mx, c.my, 0, 0, 5, 30, &dir), c.hit) << c.mx << "," << c.my;
        EXPECT_EQ(dir, c.out) << c.mx << "," << c.my;
    }
    // A wider box: the right handles.
    uint16_t dir = 0;
    EXPECT_EQ(fre_frhit(43, -4, 0, 0, 40, 30, &dir), 1);
    EXPECT_EQ(dir, R | T);
}

}  // namespace
