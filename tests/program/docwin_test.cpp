// Document windows: presses counted into click events on the program clock, with their buttons
// and shift bits; scroll bars, sizes and closing as events; the cross-hair that follows the
// pointer; the caption's double click; the program palette.

#include "program.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vxk/alert.h"
#include "vxk/document.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/params.h"
#include "vxk/screen.h"
#include "vxk/window.h"

namespace {

// The tests read this record of id and event pairs, in the order of dispatch. They clear it just
// before the step they check, so a count such as sent.size() == 1 speaks of that step alone.
std::vector<std::pair<int32_t, EVD>> sent;

}  // namespace

// The program's events are recorded here in place of the kernel's dispatch.
int32_t evm_dispatch(int32_t id, EVD* evd)
{
    // Pointer moves and key events are left out; otherwise a test that expects an exact number of
    // events would also count the ones its simulated input brings along. The event is stored as a
    // copy, so it can be inspected after the dispatch has returned.
    if (evd->t.type != EV_MPOS && evd->t.type != EV_KEY)
        sent.emplace_back(id, *evd);
    return 0;
}

namespace {

using program::Program;

// Document windows are allocated under this id, and their click events must be dispatched to it.
// Scroll and size events go to kWim instead, whoever owns the window.
constexpr int32_t kOwner = int32_t(vx_fourcc("xOWN"));
constexpr int32_t kWim = int32_t(vx_fourcc("_WIM"));

// SetUp writes the setup file whose path open() hands to the program, so it has to come first. A
// test creates its own Program and passes it to open(), which returns a window that is ready for
// input, with the record of events empty.
class DocWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so nothing runs
        // against a program that is not attached.
        ASSERT_TRUE(program::attached);
        program::write_setup(dir / "doc.vsf", {});
    }

    // The program running with one open document window of kOwner, the clock under the test's
    // control and a double-click time of 500 ms.
    HWND open(Program& p)
    {
        // EXPECT is used in this helper because the ASSERT macros return without a value, which a
        // function returning HWND does not allow. A failed step is reported and the helper goes
        // on.
        EXPECT_EQ(p.open((dir / "doc.vsf").string()), 0);
        HWND wh = nullptr;
        EXPECT_GE(wim_alloc(kOwner, 0, WIM_DOCKIND, &wh), 0);
        EXPECT_GE(wim_open(wh, 0, 0, 600, 500), 0);
        SetDoubleClickTime(500);
        // Twice the double-click time passes before the record is cleared, so what opening the
        // window sent is not taken for a result of the test.
        p.run_for(1000);
        sent.clear();
        return wh;
    }

    vxtest::TempDir dir;
};

// The click events sent, as (button, count, type, shift).
struct Click {
    int mbut;
    int nclicks;
    int type;
    int shift;
    bool operator==(const Click&) const = default;
};
// The test framework prints a Click through this operator when a comparison fails. The stream is
// set back to decimal because std::hex stays in force, and the counts of the next Click would
// otherwise come out in hexadecimal.
std::ostream& operator<<(std::ostream& os, const Click& c)
{
    return os << "{but " << c.mbut << ", n " << c.nclicks << ", type " << c.type << ", shift " << std::hex
              << c.shift << std::dec << "}";
}

// Picks the two click types out of the record and keeps their order; window, menu and display
// events are passed over. The record itself is not cleared, so a test can still look at the full
// event afterwards.
std::vector<Click> clicks()
{
    std::vector<Click> out;
    for (const auto& [id, e] : sent)
        if (e.t.type == EV_CLICK || e.t.type == EV_MCLICK)
            out.push_back({e.mbut, e.nclicks, int(e.t.type), e.shift});
    return out;
}

TEST_F(DocWin, PressesBecomeOneClickEventPerSequence)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND wh = open(p);
        const POINT at = vxwin_client_point(wh, 120, 90);
        auto left = [&] { vxwin_input_click(at, VK_LBUTTON); p.pump(); };
        auto right = [&] { vxwin_input_click(at, VK_RBUTTON); p.pump(); };
        // The returned step runs long after this call has ended, so it holds ms by value; a
        // reference to the parameter would dangle. The same goes for vk and f in the next helper.
        auto wait = [&](DWORD ms) { return [&p, ms] { p.run_for(ms); }; };
        auto with = [&](UINT vk, std::function<void()> f) {
            return [&p, vk, f] {
                p.key(vk, true);
                f();
                // The key stays down for the whole 200 ms delay, so the modifier is held both at
                // the press and when the event goes out.
                p.run_for(200);
                p.key(vk, false);
            };
        };
        struct Case {
            const char* name;
            std::vector<std::function<void()>> steps;
            std::vector<Click> events;
        };
        // The 200 ms delay restarts with each press: the triple's third press comes 200 ms after
        // the first but 100 ms after the second, and one event with count 3 results. At 300 ms the
        // first event has already gone out, yet the second press is within 500 ms and is sent with
        // count 2; at 600 ms the count is 1 again. A press of the other button drops the waiting
        // sequence. Type is 1 without a modifier and 2 with one.
        const Case cases[] = {
            {"single", {left}, {{1, 1, 1, 0}}},
            {"double within 200 ms", {left, wait(150), left}, {{1, 2, 1, 0}}},
            {"triple", {left, wait(100), left, wait(100), left}, {{1, 3, 1, 0}}},
            {"two 300 ms apart", {left, wait(300), left}, {{1, 1, 1, 0}, {1, 2, 1, 0}}},
            {"two beyond the double-click time", {left, wait(600), left}, {{1, 1, 1, 0}, {1, 1, 1, 0}}},
            {"right", {right, wait(100), right}, {{2, 2, 1, 0}}},
            {"left, then right at once: the right one's sequence", {left, wait(100), right}, {{2, 1, 1, 0}}},
            {"Ctrl", {with(VK_CONTROL, left)}, {{1, 1, 2, 0x0400}}},
            {"left Shift", {with(VK_LSHIFT, left)}, {{1, 1, 2, 0x0200}}},
            {"right Shift", {with(VK_RSHIFT, right)}, {{2, 1, 2, 0x0100}}},
            {"Alt", {with(VK_MENU, left), [&] { p.press(VK_ESCAPE); }}, {{1, 1, 2, 0x0800}}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            sent.clear();
            for (const auto& step : c.steps)
                step();
            // Well beyond the 200 ms delay, so the event of the last press has been sent before
            // the lists are compared.
            p.run_for(1000);
            EXPECT_EQ(clicks(), c.events);
            p.run_for(1000);  // the next sequence starts afresh
        }

        // The event itself: the owner's, at the press, sent 200 ms after it.
        sent.clear();
        left();
        // 199 ms and then 1 ms pin the delay exactly: nothing at 199, the event at 200.
        p.run_for(199);
        EXPECT_TRUE(clicks().empty());
        p.run_for(1);
        ASSERT_EQ(sent.size(), 1u);
        const auto& [id, e] = sent[0];
        EXPECT_EQ(id, kOwner);
        EXPECT_EQ(e.hwnd, wh);
        EXPECT_EQ(e.source, 0);
        // The press was made at a point converted from client position (120, 90), and the event
        // must give that client position back.
        EXPECT_EQ(e.mousex, 120);
        EXPECT_EQ(e.mousey, 90);
        EXPECT_EQ(e.curbut, 0);
        p.run_for(1000);

        // Pressed in one window and then in another, the click is the second window's.
        HWND other = nullptr;
        ASSERT_GE(wim_alloc(kOwner, 0, WIM_DOCKIND, &other), 0);
        // The window starts at 620, to the right of the first one's 600, so neither covers the
        // point pressed in the other.
        ASSERT_GE(wim_open(other, 620, 20, 200, 150), 0);
        p.run_for(100);
        sent.clear();
        left();
        // Shorter than the 200 ms delay, so the first window's click is still waiting when the
        // second press arrives. It is then dropped: one event is expected, and its count is 1
        // although both presses fall within the double-click time.
        p.run_for(50);
        vxwin_input_click(vxwin_client_point(other, 30, 40), VK_LBUTTON);
        p.run_for(1000);
        ASSERT_EQ(clicks(), (std::vector<Click>{{1, 1, 1, 0}}));
        EXPECT_EQ(sent.back().second.hwnd, other);
        EXPECT_EQ(sent.back().second.mousex, 30);
    });
}

TEST_F(DocWin, ClicksWaitWhileAnAlertIsOpen)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND wh = open(p);
        // The flag alone stands in for an open alert; no dialog is shown. The press must be kept,
        // not lost: nothing is sent for 1000 ms, and within 200 ms of clearing the flag the single
        // click arrives.
        set_mmpb()->rsvdfld[11] = MMPB_ALERT_OPEN;
        vxwin_input_click(vxwin_client_point(wh, 50, 60), VK_LBUTTON);
        p.run_for(1000);
        EXPECT_TRUE(clicks().empty());
        set_mmpb()->rsvdfld[11] = 0;
        p.run_for(200);
        EXPECT_EQ(clicks(), (std::vector<Click>{{1, 1, 1, 0}}));
    });
}

TEST_F(DocWin, ScrollBarsBecomeWindowEvents)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND wh = open(p);
        // The two ranges differ so that the scaling shows. Thumb positions are reported on a scale
        // from 1 to 1000: in 0 to 100, position 0 gives 1, 50 gives 500 and 100 gives 1000; in -50
        // to 50, the ends give 1 and 1000 as well.
        SetScrollRange(wh, SB_VERT, 0, 100, FALSE);
        SetScrollRange(wh, SB_HORZ, -50, 50, FALSE);
        struct Case {
            UINT msg;
            int code;
            int pos;
            int msgtyp;  // 0: nothing sent
            int par;
        };
        // Line and page steps share msgtyp 24 and differ in par: 0 to 3 for up, down, left, right
        // by line, 4 to 7 for the same by page. A released thumb is 26 on the vertical bar and 25
        // on the horizontal one. WORD(-50) travels as 65486 in the upper half of wParam and has to
        // be read back as a signed number.
        const Case cases[] = {
            {WM_VSCROLL, SB_LINEUP, 0, 24, 0},         {WM_VSCROLL, SB_LINEDOWN, 0, 24, 1},
            {WM_VSCROLL, SB_PAGEUP, 0, 24, 4},         {WM_VSCROLL, SB_PAGEDOWN, 0, 24, 5},
            {WM_HSCROLL, SB_LINELEFT, 0, 24, 2},       {WM_HSCROLL, SB_LINERIGHT, 0, 24, 3},
            {WM_HSCROLL, SB_PAGELEFT, 0, 24, 6},       {WM_HSCROLL, SB_PAGERIGHT, 0, 24, 7},
            {WM_VSCROLL, SB_THUMBPOSITION, 0, 26, 1},  {WM_VSCROLL, SB_THUMBPOSITION, 100, 26, 1000},
            {WM_VSCROLL, SB_THUMBPOSITION, 50, 26, 500}, {WM_HSCROLL, SB_THUMBPOSITION, WORD(-50), 25, 1},
            {WM_HSCROLL, SB_THUMBPOSITION, 50, 25, 1000}, {WM_VSCROLL, SB_THUMBTRACK, 30, 0, 0},
            {WM_VSCROLL, SB_ENDSCROLL, 0, 0, 0},       {WM_HSCROLL, SB_TOP, 0, 0, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "msg " << c.msg << " code " << c.code << " pos " << c.pos);
            sent.clear();
            SendMessageA(wh, c.msg, MAKEWPARAM(c.code, c.pos), 0);
            if (c.msgtyp == 0) {
                EXPECT_TRUE(sent.empty());
                // With nothing sent there is no sent[0] to look at.
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            const auto& [id, e] = sent[0];
            EXPECT_EQ(id, kWim);
            EXPECT_EQ(e.t.type, EV_WINDOW);
            EXPECT_EQ(e.source, 3);
            EXPECT_EQ(e.hwnd, wh);
            EXPECT_EQ(e.msgtyp, c.msgtyp);
            EXPECT_EQ(e.x.par[0], c.par);
        }

        // Dragged on the bar itself, the thumb reports where it was let go.
        SetScrollPos(wh, SB_VERT, 0, TRUE);
        RECT cr;
        GetClientRect(wh, &cr);
        const POINT client = vxwin_client_point(wh, 0, 0);
        // The bar lies just outside the client area, so its middle is half a bar's width past the
        // client's right edge. The grip point below skips the arrow button at the top and goes 4
        // pixels into the thumb, which stands at position 0.
        const int bar_x = client.x + cr.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
        const int thumb_y = client.y + GetSystemMetrics(SM_CYVSCROLL) + 4;
        sent.clear();
        vxwin_input_drag(POINT{bar_x, thumb_y}, POINT{bar_x, client.y + cr.bottom - 1}, VK_LBUTTON);
        p.pump();
        std::vector<int16_t> slid;
        // A drag may bring other window events, so only the thumb reports are collected. Exactly
        // one value is expected: the tracking on the way sends nothing, and the release at the
        // bottom gives 1000.
        for (const auto& [id, e] : sent)
            if (e.t.type == EV_WINDOW && e.msgtyp == 26)
                slid.push_back(e.x.par[0]);
        EXPECT_EQ(slid, std::vector<int16_t>{1000});
    });
}

TEST_F(DocWin, SizesCloseAndCaptionDoubleClick)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND bare = open(p);
        SendMessageA(bare, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
        ASSERT_EQ(sent.size(), 1u) << "no document, no display event";
        EXPECT_EQ(sent[0].first, kWim);
        EXPECT_EQ(sent[0].second.msgtyp, 27);
        EXPECT_EQ(sent[0].second.source, 3);
        const int16_t size[4] = {0, 0, 300, 200};
        EXPECT_EQ(std::memcmp(sent[0].second.x.par, size, sizeof size), 0);

        sent.clear();
        SendMessageA(bare, WM_SIZE, SIZE_MINIMIZED, 0);
        EXPECT_TRUE(sent.empty());

        // A window that shows a document also tells the active module its view mode.
        int32_t hdoc = 0;
        ASSERT_EQ(dom_crdoc(&hdoc, nullptr), 0);
        const char name[] = "report.vdk";
        // The document's block is grown to hold its name directly behind the DOC record; sizeof
        // name counts the closing zero, 11 bytes for "report.vdk".
        ASSERT_GE(emm_resz(hdoc, uint32_t(sizeof(DOC) + sizeof name), nullptr), 0);
        ASSERT_EQ(emm_put(hdoc, sizeof(DOC), sizeof name, name), 0);
        HWND wh = nullptr;
        uint32_t idx = 0;
        ASSERT_EQ(pgm_alloc(kOwner, 0, hdoc, 0, &wh, &idx), 0);
        ASSERT_EQ(wim_open(wh, 20, 20, 500, 400), 0);
        ASSERT_EQ(pgm_schdoc(hdoc), 0);
        p.run_for(100);
        // Views 1 and 2 are passed on in spec2 as they are; 7 stands for a mode beyond these and
        // must arrive as 0. The display event is the second of the two sent, hence sent[1].
        for (int16_t view : {1, 2, 7}) {
            ASSERT_GE(pgm_sview(hdoc, view), 0);
            sent.clear();
            SendMessageA(wh, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240));
            ASSERT_EQ(sent.size(), 2u);
            const auto& [id, e] = sent[1];
            EXPECT_EQ(id, -1);
            EXPECT_EQ(e.t.type, EV_DISPLAY);
            EXPECT_EQ(e.t.modnum, MN_NONE);
            EXPECT_EQ(e.defmod, MN_NONE);
            EXPECT_EQ(e.t.spec2, view <= 2 ? view : 0);
            EXPECT_EQ(e.hwnd, wh);
        }

        // The close box is the Close command; the window stays.
        sent.clear();
        SendMessageA(wh, WM_CLOSE, 0, 0);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, -1);
        EXPECT_EQ(sent[0].second.t.type, EV_MENU);
        EXPECT_EQ(sent[0].second.t.spec2, 22);
        // The default handling of WM_CLOSE would destroy the window, so this shows that the
        // message was turned into a command instead.
        EXPECT_TRUE(IsWindow(wh));

        // A double click on the caption opens the document's information.
        std::vector<std::string> opened;
        // The hook captures nothing and gets the list through ctx, so it can be passed as a plain
        // function pointer. A null caption is recorded as an empty string, since a std::string
        // must not be built from a null pointer.
        auto hook = [](void* ctx, const VxDialogInfo* info) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(info->caption ? info->caption : "");
            vxwin_dialog_press(info->hwnd, 9);  // the form's Cancel
        };
        vxwin_set_dialog_hook(hook, &opened);
        const POINT caption = vxwin_window_point(wh, 120, GetSystemMetrics(SM_CYFRAME) + 6);
        vxwin_input_click(caption, VK_LBUTTON);
        vxwin_input_click(caption, VK_LBUTTON);
        p.pump();
        EXPECT_EQ(opened, std::vector<std::string>{"Document Information"});
        // The hook holds a pointer to the local list, so it is taken out before the list goes
        // away.
        vxwin_set_dialog_hook(nullptr, nullptr);
    });
}

// Pixel colours of the window's client area.
COLORREF pixel(HWND wh, int x, int y)
{
    HDC dc = GetDC(wh);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(wh, dc);
    return c;
}

TEST_F(DocWin, TheCrossHairFollowsThePointerWhileTheKernelAsksForIt)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND wh = open(p);
        const COLORREF plain = pixel(wh, 10, 10);
        // The mask clears the top byte, which is 0 in an RGB COLORREF; white, 0xFFFFFF, inverts to
        // 0.
        const COLORREF inverted = ~plain & 0xFFFFFF;
        // Where the lines of a cross-hair at (x, y) cross the probes at (10, y) and (x, 10).
        auto shown_at = [&](int x, int y) { return pixel(wh, 10, y) == inverted && pixel(wh, x, 10) == inverted; };
        auto move = [&](int x, int y) {
            const POINT pt = vxwin_client_point(wh, x, y);
            vxwin_input_mouse_move(pt.x, pt.y);
            p.pump();
        };

        move(100, 80);
        EXPECT_EQ(pixel(wh, 10, 80), plain) << "no cross-hair while the counter is 0";
        POINT pt{200, 150};
        EXPECT_EQ(SendMessageA(wh, WM_USER, 1, reinterpret_cast<LPARAM>(&pt)), 1);
        EXPECT_EQ(pixel(wh, 10, 150), plain) << "nothing to move";

        // Message 32 raises the counter and 33, at the end of the test, lowers it again. The
        // pointer then goes to the same place as before, so the counter is the only difference.
        usi_mset(32);
        move(100, 80);
        EXPECT_TRUE(shown_at(100, 80));
        move(150, 120);
        EXPECT_TRUE(shown_at(150, 120));
        EXPECT_EQ(pixel(wh, 10, 80), plain) << "the old lines are erased";

        // Repainted, the window draws it again.
        InvalidateRect(wh, nullptr, TRUE);
        p.pump();
        EXPECT_TRUE(shown_at(150, 120));

        // Moved by the kernel, the old lines stay; drawn once more, the new ones go.
        EXPECT_EQ(SendMessageA(wh, WM_USER, 1, reinterpret_cast<LPARAM>(&pt)), 1);
        EXPECT_TRUE(shown_at(200, 150));
        EXPECT_TRUE(shown_at(150, 120));
        // Drawing inverts the pixels, so drawing the lines a second time at the same place
        // restores what was below them.
        EXPECT_EQ(SendMessageA(wh, WM_USER, 0, 0), 1);
        EXPECT_EQ(pixel(wh, 10, 150), plain);
        EXPECT_EQ(SendMessageA(wh, WM_USER, 1, reinterpret_cast<LPARAM>(&pt)), 1);  // shown again

        // Scrolling erases and forgets it.
        SendMessageA(wh, WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(pixel(wh, 10, 150), plain);
        // The message still returns 1 but must draw nothing. Had the position been remembered
        // after scrolling, this second inversion would bring the lines back.
        EXPECT_EQ(SendMessageA(wh, WM_USER, 0, 0), 1);
        EXPECT_EQ(pixel(wh, 10, 150), plain);

        usi_mset(33);
        move(60, 60);
        EXPECT_EQ(pixel(wh, 10, 60), plain) << "the counter back at 0";
    });
}

// What is drawn straight onto a document window (the frame editor's XOR outlines and handles,
// which no repaint draws again) is there once more after a kernel alert over it has closed.
TEST_F(DocWin, MarksDrawnOnTheWindowOutliveAnAlertOverIt)
{
    vxtest::in_own_process([&] {
        Program p;
        HWND wh = open(p);
        RECT client;
        GetClientRect(wh, &client);
        HDC dc = GetDC(wh);
        // R2_NOT inverts whatever is on the window, so the marks show on any background and no
        // repaint could produce them by itself.
        SetROP2(dc, R2_NOT);
        for (int y = 5; y < client.bottom; y += 10) {
            MoveToEx(dc, 0, y, nullptr);
            LineTo(dc, client.right, y);
        }
        ReleaseDC(wh, dc);
        // Lines stand at rows 5, 15, 25 and so on, while the samples take every fifth row; they
        // fall in turn between the lines and on them, so both lost marks and stray ones are
        // noticed.
        const auto marks = [&] {
            std::vector<COLORREF> v;
            for (int y = 0; y < client.bottom; y += 5)
                for (int x = 0; x < client.right; x += 37)
                    v.push_back(pixel(wh, x, y));
            return v;
        };
        const std::vector<COLORREF> before = marks();

        set_mmpb()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        // Static, so the hook can reach it without a capture. The hook reads the alert's rectangle
        // before it presses the button that closes it.
        static RECT shown;
        shown = {};
        vxwin_set_dialog_hook(
            [](void*, const VxDialogInfo* info) {
                GetWindowRect(info->hwnd, &shown);
                vxwin_dialog_press(info->hwnd, 1);
            },
            nullptr);
        fom_alert(43);
        vxwin_set_dialog_hook(nullptr, nullptr);
        p.pump();
        RECT on_screen;
        GetWindowRect(wh, &on_screen);
        RECT both;
        // If the alert had opened beside the window, the comparison of the marks would prove
        // nothing.
        ASSERT_TRUE(IntersectRect(&both, &shown, &on_screen)) << "the alert covers the window";
        EXPECT_EQ(marks(), before);
    });
}

TEST_F(DocWin, TheProgramPaletteIsACubeOfSixLevels)
{
    vxtest::in_own_process([&] {
        Program p;
        open(p);
        ASSERT_NE(app::velPalette, nullptr);
        PALETTEENTRY pe[256] = {};
        ASSERT_EQ(GetPaletteEntries(app::velPalette, 0, 256, pe), 256u);
        // The index is 36 * red + 6 * green + blue, each level from 0 to 5 in steps of 51: 43 is
        // 36 + 6 + 1, hence (51, 51, 51), and 215 is 180 + 30 + 5, hence white. The cube ends
        // there; 216 and 254 are black, and 255 is white again.
        const struct {
            int index;
            BYTE r, g, b;
        } cases[] = {{0, 0, 0, 0},       {1, 0, 0, 51},      {6, 0, 51, 0},   {36, 51, 0, 0},
                     {43, 51, 51, 51},   {215, 255, 255, 255}, {216, 0, 0, 0}, {254, 0, 0, 0},
                     {255, 255, 255, 255}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.index);
            EXPECT_EQ(pe[c.index].peRed, c.r);
            EXPECT_EQ(pe[c.index].peGreen, c.g);
            EXPECT_EQ(pe[c.index].peBlue, c.b);
            EXPECT_EQ(pe[c.index].peFlags, 0);
        }
    });
}

}  // namespace
