// The window manager: the stacking order and the owners' notices, descriptions held to cover the
// work area, scrolling clamped and repainted, sliders and arrows, sizing and the full-size cycle
// by the shift state, redraws in two passes, and the limit of twelve document windows.

#include "desk.h"

#include <ostream>
#include <string>
#include <vector>

#include "vxk/types.h"

bool operator==(const CLR& a, const CLR& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
std::ostream& operator<<(std::ostream& os, const CLR& c)
{
    return os << "{" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << "}";
}

namespace {

using Strings = std::vector<std::string>;

const HWND kNone = reinterpret_cast<HWND>(intptr_t(-1));
const int32_t kDEM = int32_t(vx_fourcc("_DEM"));

// The notices the owner of the test's windows (the document manager) received: "<notice>@<slot>",
// and for redraws the rectangle.
Strings notices;

}  // namespace

int32_t dem_message(EVD* e)
{
    if (e->t.type == EV_INTERN) {
        std::string n = std::to_string(e->t.spec1) + "@" + std::to_string(wim_getidx(e->hwnd));
        if (e->t.spec1 <= 1 && e->x.par[2])
            n += " " + std::to_string(e->x.par[0]) + "," + std::to_string(e->x.par[1]) + "," +
                 std::to_string(e->x.par[2]) + "," + std::to_string(e->x.par[3]);
        notices.push_back(n);
    }
    return EV_NOTCONSUMED;
}

namespace {

class Wim : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk::start_kernel();
        desk::open_frame();
        ASSERT_NE(wim_init(), nullptr);
        notices.clear();
    }
    void TearDown() override
    {
        wim_exit();
        desk::close_frame();
    }

    HWND make()
    {
        HWND wh = nullptr;
        EXPECT_EQ(wim_alloc(kDEM, 0, WIM_DOCKIND, &wh), 0);
        return wh;
    }

    // A window opened with a client area of w x h at x, y of the desk.
    HWND opened(int w = 400, int h = 300, int x = 0, int y = 0)
    {
        HWND wh = make();
        SIZE s = outer(wh, w, h);
        EXPECT_EQ(wim_open(wh, x, y, s.cx, s.cy), 0);
        vxwin_run_until_idle();
        return wh;
    }

    static SIZE outer(HWND wh, int w, int h)
    {
        SIZE s = desk::outer_for(wh, w, h);
        return SIZE{s.cx + GetSystemMetrics(SM_CXVSCROLL), s.cy + GetSystemMetrics(SM_CYHSCROLL)};
    }

    static WID wid(HWND wh)
    {
        WID d{};
        EXPECT_EQ(wim_get(wh, &d), 0);
        return d;
    }

    // Shows a page of w x h at offset 0, 0 with control bits ctrl.
    static void show_page(HWND wh, uint32_t w, uint32_t h, uint8_t ctrl = 0)
    {
        WID d = wid(wh);
        d.ctrl = ctrl;
        d.page = CLR{0, 0, w, h};
        ASSERT_EQ(wim_set(wh, &d), 0);
    }

    static Strings only(std::initializer_list<const char*> kinds)
    {
        Strings out;
        for (const std::string& n : notices)
            for (const char* k : kinds)
                if (n.rfind(k, 0) == 0)
                    out.push_back(n);
        return out;
    }

    static HWND order(int i)
    {
        HWND wh = kNone;
        for (int k = 0; k <= i; ++k)
            EXPECT_EQ(wim_next(wh, &wh), 0);
        return wh;
    }
};

TEST_F(Wim, StackingOrderAndItsNotices)
{
    HWND a = make(), b = make(), c = make();
    EXPECT_EQ(wim_getidx(a), 1);
    EXPECT_EQ(wim_getidx(c), 3);
    HWND next = nullptr;
    EXPECT_EQ(wim_next(kNone, &next), 0);
    EXPECT_EQ(next, kNone);
    EXPECT_EQ(wim_next(a, &next), WIM_ECLOSED);

    // Each window opened covers the one before; the first one covers the desk.
    for (HWND wh : {a, b, c}) {
        SIZE s = outer(wh, 300, 200);
        ASSERT_EQ(wim_open(wh, 20 * wim_getidx(wh), 10, s.cx, s.cy), 0);
    }
    EXPECT_EQ(only({"3@", "4@"}), (Strings{"3@1", "4@0", "3@2", "4@1", "3@3", "4@2"}));
    EXPECT_EQ(order(0), c);
    EXPECT_EQ(order(1), b);
    EXPECT_EQ(order(2), a);
    EXPECT_EQ(order(3), kNone);
    EXPECT_EQ(wim_top(), c);

    // Opening an open window tops it without moving it.
    RECT before, after;
    GetWindowRect(a, &before);
    notices.clear();
    ASSERT_EQ(wim_open(a, 200, 200, 50, 50), 0);
    GetWindowRect(a, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(only({"3@", "4@"}), Strings{"3@1"});
    EXPECT_EQ(order(0), a);
    EXPECT_EQ(order(1), c);

    // Closing the top window tops the next; the last one closed tops nothing.
    notices.clear();
    ASSERT_EQ(wim_close(a), 0);
    EXPECT_FALSE(IsWindowVisible(a));
    EXPECT_EQ(order(0), c);
    EXPECT_EQ(only({"3@", "4@"}).front(), "3@3");
    EXPECT_EQ(wim_close(a), 0);  // closed already
    ASSERT_EQ(wim_close(c), 0);
    notices.clear();
    ASSERT_EQ(wim_close(b), 0);
    EXPECT_EQ(only({"3@", "4@"}), Strings{});
    EXPECT_EQ(order(0), kNone);
}

TEST_F(Wim, DescriptionsCoverTheWorkArea)
{
    HWND wh = opened(400, 300);
    const WID d0 = wid(wh);
    EXPECT_EQ(d0.wsize, (CLR{0, 0, 400, 300}));
    EXPECT_TRUE(d0.flags & WID_OPEN);

    const struct {
        uint8_t ctrl;
        CLR page, want;
    } cases[] = {
        {0, {50, 60, 200, 100}, {0, 0, 200, 100}},            // positive offsets drop to 0
        {0, {-500, -20, 1000, 800}, {-500, -20, 1000, 800}},  // scrolled and covering
        {0, {-900, -700, 1000, 800}, {-600, -500, 1000, 800}},  // pulled back to the right edge
        {WID_CFREE, {50, 60, 200, 100}, {50, 60, 200, 100}},  // free scrolling: anywhere
        {WID_CFREE, {-900, 0, 1000, 800}, {-900, 0, 1000, 800}},
    };
    for (const auto& c : cases) {
        WID d = wid(wh);
        d.ctrl = c.ctrl;
        d.page = c.page;
        d.snap = CLR{};
        d.sxrast = d.syrast = 0;
        ASSERT_EQ(wim_set(wh, &d), 0);
        EXPECT_EQ(d.page, c.want) << c.page;
        const WID s = wid(wh);
        EXPECT_EQ(s.page, c.want) << c.page;
        EXPECT_EQ(s.snap, (CLR{1, 1, 1, 1}));
        EXPECT_EQ(s.sxrast, 1);
        EXPECT_EQ(s.syrast, 1);
        EXPECT_EQ(s.rxoff, c.want.x);
        EXPECT_EQ(s.ctrl, c.ctrl);
    }
    // The caller's work area is kept once; the client area comes back with a zero size.
    WID d = wid(wh);
    d.ctrl = WID_CWORK;
    d.wsize = CLR{20, 20, 380, 280};
    ASSERT_EQ(wim_set(wh, &d), 0);
    EXPECT_EQ(wid(wh).wsize, (CLR{20, 20, 380, 280}));
    EXPECT_EQ(wid(wh).ctrl, 0);
    d = wid(wh);
    d.wsize.w = 0;
    ASSERT_EQ(wim_set(wh, &d), 0);
    EXPECT_EQ(wid(wh).wsize, (CLR{0, 0, 400, 300}));

    WID any{};
    EXPECT_EQ(wim_set(nullptr, &any), WIM_EHANDLE);  // the desk
    EXPECT_EQ(wim_set(reinterpret_cast<HWND>(intptr_t(0x7777)), &any), WIM_EHANDLE);
    EXPECT_EQ(wim_get(nullptr, &any), 0);
    const RECT desk = desk::client_rect(desk::client);
    EXPECT_EQ(any.wsize, (CLR{0, 0, uint32_t(desk.right), uint32_t(desk.bottom)}));
}

TEST_F(Wim, ScrollingIsClampedToThePage)
{
    HWND wh = opened(400, 300);
    show_page(wh, 1000, 800);
    const struct {
        int32_t dx, dy;
        int16_t outside;
        int32_t x, y;  // the page offset afterwards
        bool notices;
    } cases[] = {
        {-10, -10, 0, 0, 0, false},  // at the top left already: cut to nothing, no notice
        {100, 50, 0, -100, -50, true},
        {10000, 10000, 0, -600, -500, true},
        {10, 10, 0, -600, -500, false},
        {-10000, 0, 0, 0, -500, true},
    };
    for (const auto& c : cases) {
        notices.clear();
        ASSERT_EQ(wim_scroll(wh, c.dx, c.dy, c.outside), 0);
        const WID s = wid(wh);
        EXPECT_EQ(s.page.x, c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(s.page.y, c.y) << c.dx << "," << c.dy;
        EXPECT_EQ(only({"2@", "5@"}), c.notices ? (Strings{"2@1", "5@1"}) : Strings{}) << c.dx << "," << c.dy;
    }
    // With free scrolling the page may leave the window on request.
    show_page(wh, 1000, 800, WID_CFREE);
    ASSERT_EQ(wim_scroll(wh, -10, 0, 0), 0);
    EXPECT_EQ(wid(wh).page.x, 0);
    ASSERT_EQ(wim_scroll(wh, -10, 0, 1), 0);
    EXPECT_EQ(wid(wh).page.x, 10);

    wim_close(wh);
    EXPECT_EQ(wim_scroll(wh, 10, 10, 0), WIM_ECLOSED);
    EXPECT_EQ(wim_scroll(nullptr, 10, 10, 0), WIM_EHANDLE);
}

TEST_F(Wim, SlidersAndArrows)
{
    HWND wh = opened(400, 300);
    show_page(wh, 1000, 800);
    const struct {
        int16_t msgtyp, code;
        int32_t x, y;
        int barx, bary;  // the scroll bars on their range 0..100
    } cases[] = {
        {25, 1000, -600, 0, 100, 0},  {26, 1000, -600, -500, 100, 100}, {25, 1, 0, -500, 0, 100},
        {25, 500, -300, -500, 49, 100}, {26, 1, -300, 0, 49, 0},
        {24, 1, -300, -16, 49, 3},   // down 16
        {24, 0, -300, 0, 49, 0},     // up 16
        {24, 3, -316, 0, 52, 0},     // right 16
        {24, 2, -300, 0, 49, 0},
        {24, 5, -300, -300, 49, 59},  // a page down
        {24, 7, -600, -300, 100, 59}, // a page right, cut at the edge
        {24, 6, -200, -300, 33, 59},
        {24, 4, -200, 0, 33, 0},
    };
    for (const auto& c : cases) {
        desk::send(wh, c.msgtyp, c.code);
        const WID s = wid(wh);
        EXPECT_EQ(s.page.x, c.x) << c.msgtyp << " " << c.code;
        EXPECT_EQ(s.page.y, c.y) << c.msgtyp << " " << c.code;
        EXPECT_EQ(GetScrollPos(wh, SB_HORZ), c.barx) << c.msgtyp << " " << c.code;
        EXPECT_EQ(GetScrollPos(wh, SB_VERT), c.bary) << c.msgtyp << " " << c.code;
    }
    // The scroll bar's own messages come the same way.
    SendMessageA(wh, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(wid(wh).page.y, -16);
}

TEST_F(Wim, ScrollingRepaintsWhatMoved)
{
    HWND wh = opened(400, 300);
    show_page(wh, 2000, 2000);
    HWND other = opened(100, 100, 500, 400);  // tops it
    const struct {
        HWND top;
        int32_t dx, dy;
        RECT dirty;  // the update area afterwards
    } cases[] = {
        {wh, 100, 0, {300, 0, 400, 300}},     // the strip it uncovered
        {wh, -100, 0, {0, 0, 100, 300}},
        {wh, 0, 40, {0, 260, 400, 300}},
        {wh, 0, 300, {0, 0, 400, 300}},       // as far as the window is high: nothing to shift
        {wh, 50, 300, {0, 0, 400, 300}},      // shifted one way only: everything moved
        {other, 50, 50, {0, 0, 400, 300}},    // under another window: nothing is shifted
    };
    for (const auto& c : cases) {
        SendMessageA(desk::client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(c.top), 0);
        WID d = wid(wh);
        d.page.x = d.page.y = -800;
        ASSERT_EQ(wim_set(wh, &d), 0);
        vxwin_run_until_idle();
        RECT r{};
        ASSERT_FALSE(GetUpdateRect(wh, &r, FALSE));
        ASSERT_EQ(wim_scroll(wh, c.dx, c.dy, 0), 0);
        GetUpdateRect(wh, &r, FALSE);
        EXPECT_TRUE(EqualRect(&r, &c.dirty))
            << c.dx << "," << c.dy << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST_F(Wim, SizeAndTheFullSizeCycle)
{
    HWND wh = opened(300, 200, 10, 20);
    // The desk keeps the work area it had at the start; the client is smaller now.
    const RECT was = desk::client_rect(desk::client);
    MoveWindow(desk::client, 0, 0, 900, 700, TRUE);
    const RECT now = desk::client_rect(desk::client);
    const CLR a{0, 0, uint32_t(now.right), uint32_t(now.bottom)};
    const CLR b{0, 0, uint32_t(was.right), uint32_t(was.bottom)};
    const CLR mix{0, 0, b.w, a.h};

    auto size = [&](int16_t x, int16_t y, int16_t w, int16_t h, uint16_t shift) {
        EVD e = desk::window_event(wh, WIM_MSIZED, x, y, w, h);
        e.shift = shift;
        notices.clear();
        EXPECT_EQ(wim_message(&e), 0);
    };
    size(15, 25, 320, 240, 0);
    EXPECT_EQ(wid(wh).tsize, (CLR{15, 25, 320, 240}));
    EXPECT_EQ(wid(wh).psize, (CLR{15, 25, 320, 240}));
    EXPECT_EQ(only({"1@", "2@", "5@"}), (Strings{"2@1", "5@1", "1@1"}));

    const struct {
        uint16_t shift;
        CLR want;
    } cases[] = {
        {0x0400, a},   {0x0200, mix}, {0x0100, mix}, {0x0800, {15, 25, 320, 240}},
        {0x0A00, b},   {0x1000, a},                                       // other bits only
        {0, mix},      {0, b},        {0, {15, 25, 320, 240}}, {0, a},   // the cycle
        {0x0C00, a},                                                      // Ctrl first
    };
    for (const auto& c : cases) {
        size(-1, -1, -1, -1, c.shift);
        EXPECT_EQ(wid(wh).tsize, c.want) << std::hex << c.shift;
        EXPECT_EQ(wid(wh).psize, (CLR{15, 25, 320, 240})) << std::hex << c.shift;
    }
    // A move keeps the size; the window itself stays where the system put it.
    RECT before, after;
    GetWindowRect(wh, &before);
    EVD m = desk::window_event(wh, WIM_MMOVED, 40, 50);
    wim_message(&m);
    EXPECT_EQ(wid(wh).tsize, (CLR{40, 50, a.w, a.h}));
    GetWindowRect(wh, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

int32_t nested_calls = 0;

int32_t count_and_nest(WFPB* p)
{
    ++nested_calls;
    if (nested_calls == 1) {
        CLR inner{1, 2, 3, 4};
        EXPECT_EQ(wim_func(p->wh, count_and_nest, &inner, p->par), 7);
    } else {
        EXPECT_EQ(p->rc, (CLR{1, 2, 3, 4}));
    }
    return 7;
}

TEST_F(Wim, RedrawsInTwoPassesAndDrawingCalls)
{
    HWND wh = opened(400, 300);
    notices.clear();
    EVD e = desk::window_event(wh, WIM_MREDRAW);
    e.x.r[0] = 10;
    e.x.r[1] = 20;
    e.x.r[2] = 110;
    e.x.r[3] = 70;
    EXPECT_EQ(wim_message(&e), 0);
    EXPECT_EQ(notices, (Strings{"0@1 10,20,100,50", "1@1 10,20,100,50"}));

    // A paint of the window asks for the same.
    notices.clear();
    RECT r{5, 5, 25, 15};
    InvalidateRect(wh, &r, FALSE);
    vxwin_run_until_idle();
    EXPECT_EQ(notices, (Strings{"0@1 5,5,20,10", "1@1 5,5,20,10"}));

    // Other event types are not the manager's; odd messages and windows are swallowed.
    e.t.type = EV_CLICK;
    EXPECT_EQ(wim_message(&e), EV_NOTCONSUMED);
    e.t.type = EV_WINDOW;
    e.msgtyp = 29;
    EXPECT_EQ(wim_message(&e), 0);
    e.msgtyp = WIM_MREDRAW;
    e.hwnd = reinterpret_cast<HWND>(intptr_t(0x7777));
    notices.clear();
    EXPECT_EQ(wim_message(&e), 0);
    EXPECT_TRUE(notices.empty());

    // A drawing call inside a drawing call for the same window runs at once with its clip.
    nested_calls = 0;
    EXPECT_EQ(wim_func(wh, count_and_nest, nullptr, nullptr), 7);
    EXPECT_EQ(nested_calls, 2);
    CLR empty{5, 5, 0, 10};
    EXPECT_EQ(wim_func(wh, count_and_nest, &empty, nullptr), 0);
    EXPECT_EQ(nested_calls, 2);
    EXPECT_EQ(wim_func(reinterpret_cast<HWND>(intptr_t(0x7777)), count_and_nest, nullptr, nullptr), WIM_EHANDLE);
}

TEST_F(Wim, TwelveDocumentWindowsAtMost)
{
    std::vector<HWND> w;
    for (int i = 1; i <= 12; ++i) {
        HWND wh = nullptr;
        ASSERT_EQ(wim_alloc(int32_t(vx_fourcc("OWNR")) + (i == 5), 7, WIM_DOCKIND, &wh), 0) << i;
        EXPECT_EQ(wim_getidx(wh), i);
        EXPECT_EQ(wim_gethnd(i), wh);
        w.push_back(wh);
    }
    HWND more = nullptr;
    EXPECT_EQ(wim_alloc(kDEM, 0, WIM_DOCKIND, &more), WIM_ENOWINDOW);
    EXPECT_EQ(more, nullptr);

    int32_t id = 0, xid = 0;
    EXPECT_EQ(wim_own(w[4], &id, &xid), 0);
    EXPECT_EQ(id, int32_t(vx_fourcc("OWNR")) + 1);
    EXPECT_EQ(xid, 7);
    EXPECT_EQ(wim_handle(int32_t(vx_fourcc("OWNR")) + 1), w[4]);
    EXPECT_EQ(wim_handle(int32_t(vx_fourcc("NONE"))), kNone);
    EXPECT_EQ(wim_own(nullptr, &id, &xid), 0);  // the desk
    EXPECT_EQ(id, kDEM);
    EXPECT_EQ(wim_own(kNone, &id, &xid), WIM_EHANDLE);
    EXPECT_EQ(id, 0);

    // A released slot is taken again.
    ASSERT_EQ(wim_rel(w[4]), 0);
    EXPECT_FALSE(IsWindow(w[4]));
    EXPECT_EQ(wim_getidx(w[4]), 0);
    EXPECT_EQ(wim_rel(w[4]), WIM_EHANDLE);
    ASSERT_EQ(wim_alloc(kDEM, 0, WIM_DOCKIND, &more), 0);
    EXPECT_EQ(wim_getidx(more), 5);
    EXPECT_EQ(wim_gethnd(100), nullptr);

    wim_exit();
    for (HWND wh : w)
        EXPECT_FALSE(IsWindow(wh));
}

}  // namespace
