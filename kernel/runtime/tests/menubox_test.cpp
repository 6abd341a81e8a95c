// Module menu boxes: the table of box windows, boxes opened at their recorded places, cloned up
// to the limit and closed, clicks on tabs and items turned into box events, held scroll clicks
// on the test clock, paging and slider drags, help texts and bound keys, and redraws of the
// active box only.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "vxk/alert.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/keybind.h"
#include "vxk/mbox.h"
#include "vxk/mdiwin.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/status.h"
#include "vxk/types.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

// The box definition: box 0 with a tab, two icons and a frame list; box 1 with a tab and an icon.
VX_MBOX_PACKED_BEGIN
struct Layout {
    _MBOX box;
    _SMHD heads[2];
    _SMDEF list0;
    _MITEM items0[3];
    _SMDEF list1;
    _MITEM items1[1];
};
VX_MBOX_PACKED_END

const Layout layout = {
    {MBOX_VERSION, 2, 1, 108, 160, 0},
    {{0, 3, 2, 2, 52, 14, 100, 101, 10}, {1, 1, 54, 2, 52, 14, 102, 103, 11}},
    {sizeof(_SMDEF) + 3 * sizeof(_MITEM)},
    {{MIT_ICON, 0, 4, 20, 24, 24, 20}, {MIT_ICON, 1, 30, 20, 24, 24, 21}, {MIT_CLIP, 0, 4, 50, 100, 104, 22}},
    {sizeof(_SMDEF) + sizeof(_MITEM)},
    {{MIT_ICON, 2, 4, 20, 24, 24, 23}},
};

struct Box0 {
    MB_HD hd;
    MB_CLIP clip;
};

// A module with the box: its registration and the data of its boxes.
struct Mod {
    MBHAND mbh;
    Box0 b0;
    MB_HD b1;
};

Mod clip;  // the clipboard module 0
Mod test;  // module 1, "TEST"
std::vector<std::string> lines;
std::vector<int> alerts;
std::string help = "-";
int16_t shown_key = -1;
std::set<uint32_t> loaded;  // what xmd_name finds

// A module's side of the events: it logs them, and draws its active box when activated or
// switched to another box.
int32_t receive(Mod& m, const char* who, EVD* e)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s ev%u m%u s%u,%u,%u p%d", who, unsigned(e->t.type), unsigned(e->t.modnum),
                  unsigned(e->t.spec0), unsigned(e->t.spec1), unsigned(e->t.spec2), int(e->slpos));
    lines.push_back(line);
    MB_HD* boxes[] = {&m.b0.hd, &m.b1};
    if (e->t.type == EV_MODCHG && e->t.spec2 == m.mbh.modnum) {
        e->actsub = m.mbh.actsub;
        DRAW_SM(boxes[m.mbh.actsub]);
    } else if (e->t.type == EV_SUBCHG && e->t.modnum == m.mbh.modnum) {
        m.mbh.actsub = uint8_t(e->t.spec2 & 1);
        e->actsub = m.mbh.actsub;
        DRAW_SM(boxes[m.mbh.actsub]);
    }
    return 0;
}

}  // namespace

int32_t mod_c_evh(EVD* e) { return receive(clip, "CLP", e); }
int32_t xmd_event(int32_t, EVD* e) { return receive(test, "TEST", e); }
int32_t xmd_name(int32_t id, int16_t, char* pname, char*)
{
    pname[0] = '\0';
    return loaded.count(uint32_t(id)) ? 0 : -112;
}
int16_t fom_alert(int16_t n, ...)
{
    alerts.push_back(n);
    return 1;
}
void HT_show(const char* text) { help = text; }
void SC_set(int16_t kcode) { shown_key = kcode; }

namespace {

const uint32_t kClp = vx_fourcc("_CLP");
const uint32_t kTest = vx_fourcc("TEST");

LRESULT CALLBACK frame_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(h, m, wp, lp); }

void reset_module(Mod& m, uint32_t id)
{
    m = Mod{};
    m.mbh.id = id;
    m.mbh.pmbdata = &layout;
    m.mbh.pmbox[0] = &m.b0.hd;
    m.mbh.pmbox[1] = &m.b1;
    m.b0.clip.sld = SLD{5, 20, 0};
    m.b0.clip.sel = -1;
}

std::vector<uint32_t> ids()
{
    std::vector<uint32_t> out;
    for (const OMPE& e : evn_omp()->mb)
        out.push_back(e.id);
    return out;
}

// The clipboard module's box at (10, 10) on top of the TEST module's box at (140, 10), both
// opened as at start-up; the clipboard module is active.
class BoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxwin_reset();
        vxwin_clock_set_manual(true);
        void* scratch = nullptr;
        ASSERT_EQ(emm_init(0, 0, 0, &scratch), 0);
        std::free(scratch);
        ASSERT_EQ(evn_init(), 0);
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = frame_proc;
            wc.hbrBackground = reinterpret_cast<HBRUSH>(INT_PTR(COLOR_APPWORKSPACE + 1));
            wc.lpszClassName = "MbFrame";
            return RegisterClassA(&wc) && registerMenuBox(GetModuleHandleA("VXKERNEL.DLL"));
        }();
        ASSERT_TRUE(registered);
        reset_module(clip, kClp);
        reset_module(test, kTest);
        const auto inst = reinterpret_cast<intptr_t>(GetModuleHandleA(nullptr));
        ASSERT_EQ(pmo_alloc(&clip.mbh, inst), 0);
        ASSERT_EQ(pmo_alloc(&test.mbh, inst), 0);
        frame = CreateWindowExA(0, "MbFrame", "Velmora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                nullptr, nullptr, nullptr);
        wind_setapp(frame);
        OMP* omp = evn_omp();
        for (OMPE& e : omp->mb)
            e = OMPE{};
        omp->mb[0] = OMPE{kClp, 0, 10, 10, 0, nullptr};
        omp->mb[1] = OMPE{kTest, 0, 140, 10, 0, nullptr};
        alerts.clear();
        loaded.clear();
        ASSERT_EQ(ie_mnb(1), 0);
        vxwin_run_until_idle();
        lines.clear();
        help = "-";
        shown_key = -1;
        cap = GetSystemMetrics(SM_CYCAPTION);
    }
    void TearDown() override
    {
        ie_mnb(0);
        wind_setapp(nullptr);
        vxwin_reset();
        vxwin_clock_reset();
    }

    static HWND box(int entry) { return evn_omp()->mb[entry].hwnd; }
    // A point of a box in screen coordinates, from box coordinates.
    POINT at(HWND h, int x, int y) const { return vxwin_client_point(h, x, y + cap); }
    // A box window's top-left corner in the frame's client area.
    POINT place(HWND h) const
    {
        RECT r;
        GetWindowRect(h, &r);
        POINT p{r.left, r.top};
        ScreenToClient(frame, &p);
        return p;
    }
    static void press(POINT p)
    {
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        vxwin_run_until_idle();
    }
    static void release(POINT p)
    {
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        vxwin_run_until_idle();
    }
    // A click on a box's caption strip with a key held; apart from the click before, so that the
    // two make no double click.
    static void caption_click(HWND h, UINT vk)
    {
        vxwin_run_for(1000);
        vxwin_input_key(vk, TRUE);
        vxwin_input_click(vxwin_window_point(h, 40, 4), VK_LBUTTON);
        vxwin_input_key(vk, FALSE);
        vxwin_run_until_idle();
    }
    // The box's client pixels.
    static std::vector<COLORREF> pixels(HWND h)
    {
        RECT r;
        GetClientRect(h, &r);
        std::vector<COLORREF> out;
        HDC dc = GetDC(h);
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                out.push_back(GetPixel(dc, x, y));
        ReleaseDC(h, dc);
        return out;
    }

    HWND frame = nullptr;
    int cap = 0;
};

TEST_F(BoxTest, BoxesOpenAtTheirPlacesAndActivateTheirModules)
{
    ASSERT_TRUE(box(0) && box(1));
    EXPECT_EQ(place(box(0)).x, 10);
    EXPECT_EQ(place(box(1)).x, 140);
    EXPECT_EQ(place(box(1)).y, 10);
    // Each box is as large as its definition and shows its caption.
    RECT r;
    GetClientRect(box(0), &r);
    EXPECT_EQ(r.right, 108);
    EXPECT_EQ(r.bottom, 160 + cap);
    char text[64];
    GetWindowTextA(box(1), text, sizeof text);
    EXPECT_STREQ(text, "Clip Test");
    // The last entry's module first; the first entry's module is active afterwards.
    EXPECT_EQ(evn_active(), int32_t(kClp));
    EXPECT_EQ(evn_omp()->mb[0].modnum, 0);
    EXPECT_EQ(evn_omp()->mb[1].modnum, 1);

    // A module that is not registered gets no box; closing destroys the windows.
    ASSERT_EQ(ie_mnb(0), 0);
    EXPECT_EQ(box(0), nullptr);
    evn_omp()->mb[2] = OMPE{vx_fourcc("NONE"), 0, 300, 10, 0, nullptr};
    lines.clear();
    ASSERT_EQ(ie_mnb(1), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"TEST ev13 m1 s0,0,1 p0", "CLP ev13 m0 s0,0,0 p0"}));
    EXPECT_EQ(evn_omp()->mb[2].hwnd, nullptr);
    EXPECT_EQ(mnb_iphase(), 0);

    // Moving a box by its caption keeps its new place in the table.
    const POINT from = vxwin_window_point(box(0), 40, 4);
    vxwin_input_drag(from, POINT{from.x + 30, from.y + 40}, VK_LBUTTON);
    vxwin_run_until_idle();
    EXPECT_EQ(evn_omp()->mb[0].xpos, 40);
    EXPECT_EQ(evn_omp()->mb[0].ypos, 50);
}

TEST_F(BoxTest, TableOrderAndCleaning)
{
    OMP* omp = evn_omp();
    auto fill = [&] {
        for (int i = 0; i < OMP_NENTRY; ++i)
            omp->mb[i] = OMPE{uint32_t(i + 1), 0, 0, 0, 0, reinterpret_cast<HWND>(intptr_t(0x100 + i))};
    };
    fill();
    ASSERT_EQ(mnb_activate(reinterpret_cast<HWND>(intptr_t(0x103))), 0);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 1, 2, 3, 5, 6, 7, 8, 9}));
    ASSERT_EQ(mnb_activate(reinterpret_cast<HWND>(intptr_t(0x103))), 0);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{4, 1, 2, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(mnb_activate(reinterpret_cast<HWND>(intptr_t(0x999))), -21);
    EXPECT_EQ(mnb_activate(nullptr), -21);

    // Entries of modules that did not load are freed; a free first entry shows the clipboard box.
    fill();
    loaded = {2, 5};
    mnb_clean();
    EXPECT_EQ(ids(), (std::vector<uint32_t>{kClp, 2, 0, 0, 5, 0, 0, 0, 0}));
    loaded.clear();
    omp->mb[0].sub = 3;
    mnb_clean();
    EXPECT_EQ(ids(), (std::vector<uint32_t>{kClp, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(omp->mb[0].sub, 0);
    for (OMPE& e : omp->mb)
        e = OMPE{};
}

TEST_F(BoxTest, CloneUpToNineThenCloseDownToOne)
{
    const std::vector<COLORREF> image = pixels(box(0));
    caption_click(box(0), VK_SHIFT);
    ASSERT_EQ(ids(), (std::vector<uint32_t>{kClp, kClp, kTest, 0, 0, 0, 0, 0, 0}));
    // The clone stands 10 pixels right of and below its source, on top, with a copy of its image.
    EXPECT_EQ(place(box(0)).x, 20);
    EXPECT_EQ(place(box(0)).y, 20);
    EXPECT_EQ(evn_omp()->mb[0].xpos, 20);
    EXPECT_EQ(pixels(box(0)), image);
    EXPECT_EQ(WindowFromPoint(at(box(0), 50, 100)), box(0));
    for (int i = 0; i < 6; ++i)
        caption_click(box(0), VK_SHIFT);
    EXPECT_EQ(ids().back(), kTest);
    EXPECT_TRUE(alerts.empty());
    caption_click(box(0), VK_SHIFT);
    EXPECT_EQ(alerts, std::vector<int>{207});

    for (int open = 9; open > 1; --open) {
        HWND top = box(0);
        caption_click(top, VK_CONTROL);
        EXPECT_FALSE(IsWindow(top));
        EXPECT_EQ(ids()[size_t(open - 1)], 0u);
    }
    EXPECT_EQ(alerts, std::vector<int>{207});
    caption_click(box(0), VK_CONTROL);
    EXPECT_EQ(alerts, (std::vector<int>{207, 206}));
    EXPECT_TRUE(IsWindow(box(0)));
}

TEST_F(BoxTest, HeldScrollArrowRepeatsAfter500ThenEvery200Ms)
{
    const POINT up = at(box(0), 10, 55);
    // A quick click: one event, at the release.
    press(up);
    EXPECT_TRUE(lines.empty());
    release(up);
    EXPECT_EQ(lines, std::vector<std::string>{"CLP ev15 m0 s0,3,0 p0"});

    lines.clear();
    press(up);
    const std::pair<DWORD, size_t> steps[] = {{499, 0}, {1, 1}, {199, 1}, {1, 2}, {200, 3}, {200, 4}};
    for (auto [ms, events] : steps) {
        vxwin_run_for(ms);
        EXPECT_EQ(lines.size(), events) << "after " << ms << " ms more";
    }
    release(up);
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(GetCapture(), nullptr);
    vxwin_run_for(1000);
    EXPECT_EQ(lines.size(), 4u);
}

TEST_F(BoxTest, PagingStaysWithinTheList)
{
    SLD& sld = clip.b0.clip.sld;
    // Below the slider: a quick click pages once at the release.
    const POINT below = at(box(0), 10, 134);
    press(below);
    release(below);
    EXPECT_EQ(lines, std::vector<std::string>{"CLP ev15 m0 s0,3,2 p4"});
    EXPECT_EQ(sld.slindex, 4);

    // Held: a page every 200 ms after 500 ms, until the slider reaches the pointer; never past the
    // last page.
    sld.slindex = 0;
    lines.clear();
    press(below);
    vxwin_run_for(1500);
    release(below);
    EXPECT_EQ(lines, (std::vector<std::string>{"CLP ev15 m0 s0,3,2 p4", "CLP ev15 m0 s0,3,2 p8",
                                               "CLP ev15 m0 s0,3,2 p12", "CLP ev15 m0 s0,3,2 p15"}));
    EXPECT_EQ(sld.slindex, 15);

    // Above the slider: never before the first entry.
    sld.slindex = 2;
    lines.clear();
    const POINT above = at(box(0), 10, 70);
    press(above);
    release(above);
    EXPECT_EQ(lines, std::vector<std::string>{"CLP ev15 m0 s0,3,2 p0"});
    EXPECT_EQ(sld.slindex, 0);

    // All entries visible: nothing to page.
    sld.nentry = 5;
    lines.clear();
    press(below);
    release(below);
    EXPECT_TRUE(lines.empty());
}

TEST_F(BoxTest, SliderDragGivesTheFirstEntry)
{
    press(at(box(0), 10, 72));
    vxwin_input_mouse_move(at(box(0), 10, 100).x, at(box(0), 10, 100).y);
    vxwin_run_until_idle();
    EXPECT_TRUE(lines.empty());
    // Released far below: the slider stops at the bottom of its track.
    release(at(box(0), 10, 100));
    press(at(box(0), 10, 72));
    release(at(box(0), 10, 400));
    EXPECT_EQ(lines, (std::vector<std::string>{"CLP ev15 m0 s0,3,2 p7", "CLP ev15 m0 s0,3,2 p15"}));
}

TEST_F(BoxTest, TabsIconsAndBoxesOfOtherModules)
{
    // An icon sends its event when the button comes up, wherever the pointer is then.
    press(at(box(0), 40, 30));
    EXPECT_TRUE(lines.empty());
    release(at(box(0), 400, 400));
    EXPECT_EQ(lines, std::vector<std::string>{"CLP ev15 m0 s0,0,1 p0"});

    // A tab switches the module's box at once.
    lines.clear();
    press(at(box(0), 80, 8));
    EXPECT_EQ(lines, std::vector<std::string>{"CLP ev14 m0 s0,0,1 p0"});
    release(at(box(0), 80, 8));
    EXPECT_EQ(evn_omp()->mb[0].sub, 1);

    // A click into the other module's box brings it up and activates its module first.
    lines.clear();
    HWND other = box(1);
    press(at(other, 10, 30));
    release(at(other, 10, 30));
    EXPECT_EQ(box(0), other);
    EXPECT_EQ(evn_active(), int32_t(kTest));
    EXPECT_EQ(lines, (std::vector<std::string>{"CLP ev13 m0 s0,0,1 p0", "TEST ev13 m1 s0,0,1 p0",
                                               "TEST ev15 m1 s0,0,0 p0"}));
}

TEST_F(BoxTest, HelpTextsAndBoundKeysUnderThePointer)
{
    // A binding whose macro begins with a click on icon 1 of the clipboard's box 0.
    const uint8_t macro[] = {0x00, 0xF0, 'P', 'L', 'C', '_', 0x01, 0x00, 0x12, 0xC0};
    ASSERT_EQ(put_macro(0, int16_t(0x8014), sizeof macro, macro, "Rotate and open"), 0);
    struct Case {
        int x, y;
        const char* help;
        int16_t key;
    };
    const Case cases[] = {
        {40, 30, "Rotate the frame|Rotate", int16_t(0x8014)},
        {10, 30, "Cut the frame|Cut", 0},
        {20, 8, "First box|First", 0},
        {60, 100, "Frames on the clipboard|Frames", 0},
        {10, 55, "Frames on the clipboard|Frames", 0},
        {106, 158, "", 0},
    };
    for (const Case& c : cases) {
        const POINT p = at(box(0), c.x, c.y);
        vxwin_input_mouse_move(p.x, p.y);
        vxwin_run_until_idle();
        EXPECT_EQ(help, c.help) << c.x << "," << c.y;
        EXPECT_EQ(shown_key, c.key) << c.x << "," << c.y;
    }
    const POINT caption = vxwin_window_point(box(0), 40, 4);
    vxwin_input_mouse_move(caption.x, caption.y);
    vxwin_run_until_idle();
    EXPECT_EQ(help, "");
    EXPECT_EQ(shown_key, 0);
}

TEST_F(BoxTest, OnlyTheActiveBoxIsRedrawn)
{
    const std::vector<COLORREF> before = pixels(box(0));
    // Not the active module's box: nothing changes.
    test.b0.hd.icmask = 1;
    DRAW_SM(&test.b0.hd);
    DRAW_SM(&clip.b1);
    vxwin_run_until_idle();
    EXPECT_EQ(pixels(box(0)), before);
    EXPECT_EQ(evn_omp()->mb[0].id, kClp);
    // The active box shows icon 0 selected.
    clip.b0.hd.icmask = 1;
    DRAW_SM(&clip.b0.hd);
    vxwin_run_until_idle();
    EXPECT_NE(pixels(box(0)), before);
}

TEST_F(BoxTest, ClosingAModulesBoxesKeepsTheTopOne)
{
    OMP* omp = evn_omp();
    HWND clp = box(0);
    struct Case {
        std::vector<uint32_t> before, after;
    };
    const uint32_t C = kClp, T = kTest;
    const Case cases[] = {
        {{T, C, T, T, C, 0, 0, 0, 0}, {T, C, C, 0, 0, 0, 0, 0, 0}},
        // The ninth entry: its window goes and the loop ends.
        {{C, C, C, C, C, C, C, C, T}, {C, C, C, C, C, C, C, C, 0}},
    };
    for (const Case& c : cases) {
        HWND doomed = nullptr;
        for (int i = 0; i < OMP_NENTRY; ++i) {
            omp->mb[i] = OMPE{c.before[size_t(i)], 0, 0, 0, 0, nullptr};
            if (c.before[size_t(i)] == T && i > 0 && !doomed)
                doomed = omp->mb[i].hwnd =
                    CreateWindowExA(0, "MENUBOX", "", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
        }
        omp->mb[0].hwnd = clp;
        mbw_delmod(int32_t(T));
        EXPECT_EQ(ids(), c.after);
        EXPECT_FALSE(IsWindow(doomed));
        EXPECT_TRUE(IsWindow(clp));
    }
    mbw_delmod(0);
    for (OMPE& e : omp->mb)
        e = OMPE{};
}

TEST_F(BoxTest, LogoBoxKeepsItsPlace)
{
    HWND logo = CreateWindowExA(0, "NRVLOGO", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 300, 320, 110, 50, frame,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(logo);
    EXPECT_EQ(evn_omp()->nrv_x, 299);
    EXPECT_EQ(evn_omp()->nrv_y, 319);
    EXPECT_EQ(SendMessageA(logo, WM_NCHITTEST, 0, 0), HTCAPTION);
}

}  // namespace
