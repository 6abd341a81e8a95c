// The module table: numbers, the bar order and its visible slots, help texts, painting the bar.

#include "fixture.h"

#include <deque>
#include <fstream>

#include "vxk/output.h"
#include "vxwin/gdi.h"
#include "vxwin/window.h"

namespace {

using rt::RuntimeTest;
using Slots = std::vector<int16_t>;

// Registration records that no loaded module stands behind.
class ModtableTest : public RuntimeTest {
protected:
    // pmbdata points back at the record itself. modnum is preset to 0xFF, a number the table does
    // not reach because it is full at 240 modules, so a number read later must come from
    // pmo_alloc.
    MBHAND* make(uint32_t id)
    {
        MBHAND& m = records.emplace_back();
        m.id = id;
        m.modnum = 0xFF;
        m.pmbdata = &m;
        return &m;
    }
    int add(uint32_t id)
    {
        MBHAND* m = make(id);
        EXPECT_EQ(pmo_alloc(m, 0), 0);
        return m->modnum;
    }
    // Puts the tens in the third character and the units in the last: nth(47) adds 4 * 256 + 7 and
    // gives "M047". The hundreds are dropped, so ids repeat from 100 on and callers must stay
    // below that.
    static uint32_t nth(int i) { return vx_fourcc("M000") + uint32_t(i / 10 % 10) * 256 + uint32_t(i % 10); }
    static Slots slots(int n) { return Slots(evn_utmod(), evn_utmod() + n); }
    // The count includes record 0, which belongs to no test record; with every registration
    // released it is still 1.
    static int16_t count()
    {
        int16_t n = 0;
        evn_mods(&n);
        return n;
    }
    // A spec1 of 1 or 2 goes to "_SEP" and scrolls the bar left or right by one module. Zero goes
    // to target -1 and activates modnum instead.
    static void send(uint8_t spec1, uint8_t modnum = 0)
    {
        EVD e{};
        e.t = EVT{EV_MODCHG, 0, modnum, spec1, modnum};
        evn_disp(spec1 ? int32_t(vx_fourcc("_SEP")) : -1, &e);
    }
    // Binary mode keeps the line ends as the test wrote them, CR LF or LF. The temporary stream
    // closes at the end of its statement, so the text is on disk before the path is returned.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::deque<MBHAND> records;  // stable addresses
};

TEST_F(ModtableTest, NumbersAreReusedAndTheTableShrinks)
{
    const uint32_t a = vx_fourcc("AAAA"), b = vx_fourcc("BBBB"), c = vx_fourcc("CCCC");
    EXPECT_EQ(add(a), 1);
    EXPECT_EQ(add(b), 2);
    MBHAND* cm = make(c);
    // The box starts with zero owners, so the 3 found in ownmod and ownsub was stamped by
    // pmo_alloc from the number it had just given.
    MB_HD box3{};
    cm->pmbox[3] = &box3;
    ASSERT_EQ(pmo_alloc(cm, 0), 0);
    EXPECT_EQ(cm->modnum, 3);
    EXPECT_EQ(box3.ownmod, 3);
    EXPECT_EQ(box3.ownsub, 3);

    EXPECT_EQ(pmo_rel(int32_t(b)), 0);
    // Number 2 is free but C still holds 3, so the table cannot shrink. The next module takes
    // number 2, yet stands last in the bar order: 0, 1, 3, 2.
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(add(vx_fourcc("DDDD")), 2);
    EXPECT_EQ(slots(5), (Slots{0, 1, 3, 2, -1}));

    // A second registration of an id is refused, also behind a free record; so is id 0.
    EXPECT_EQ(pmo_rel(int32_t(a)), 0);
    EXPECT_EQ(pmo_alloc(make(c), 0), EVN_ENOTFOUND);
    EXPECT_EQ(pmo_alloc(make(0), 0), EVN_ENOTFOUND);
    EXPECT_EQ(pmo_rel(int32_t(vx_fourcc("NONE"))), EVN_ENOTFOUND);
    EXPECT_EQ(count(), 4);

    // The last record goes with the free ones directly below it.
    EXPECT_EQ(pmo_rel(int32_t(vx_fourcc("DDDD"))), 0);
    // Numbers 1 and 2 are free by now, so releasing C at 3 takes the count from 4 straight to 1.
    EXPECT_EQ(pmo_rel(int32_t(c)), 0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(slots(3), (Slots{0, -1, -1}));
}

TEST_F(ModtableTest, TheTableHolds240Modules)
{
    // Record 0 counts too, so 239 registrations fill the 240 places. Plain addition keeps the ids
    // distinct here, where nth would repeat.
    for (int i = 1; i < 240; ++i)
        ASSERT_EQ(add(vx_fourcc("M000") + uint32_t(i)), i);
    EXPECT_EQ(pmo_alloc(make(vx_fourcc("LAST")), 0), EVN_EFULL);
    EXPECT_EQ(count(), 240);
}

TEST_F(ModtableTest, TheBarWindowScrollsWithinTheOrder)
{
    for (int i = 1; i < 12; ++i)
        add(nth(i));
    EXPECT_EQ(slots(10), (Slots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first five of the ten slots stay fixed and the other five scroll. With modules 0 to 11
    // the window can move only 11 - 9 = 2 places, so three of the five events change nothing.
    for (int i = 0; i < 5; ++i)
        send(2);
    EXPECT_EQ(slots(10), (Slots{0, 1, 2, 3, 4, 7, 8, 9, 10, 11}));
    for (int i = 0; i < 5; ++i)
        send(1);
    EXPECT_EQ(slots(10), (Slots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Activating a module right of the window moves the window to the end of the order.
    send(0, 11);
    EXPECT_EQ(slots(10), (Slots{0, 1, 2, 3, 4, 7, 8, 9, 10, 11}));
    // Module 6 is hidden left of the window, which shows 7 to 11. The window moves back just far
    // enough to make 6 its first scrolling slot, not to the start of the order.
    send(0, 6);
    EXPECT_EQ(slots(10), (Slots{0, 1, 2, 3, 4, 6, 7, 8, 9, 10}));

    evn_snmvis(50);
    for (int i = 12; i < 60; ++i)
        add(nth(i));
    // The window stood one place to the right before the bar grew to 50 slots. Slot 41 would hold
    // 42 had that offset stayed, so 41 shows it went back to the start.
    EXPECT_EQ(evn_utmod()[41], 41);
    evn_snmvis(7);
    EXPECT_EQ(slots(8), (Slots{0, 1, 2, 3, 4, 5, 6, -1}));
}

TEST_F(ModtableTest, HelpTextFiles)
{
    MBHAND* m = make(vx_fourcc("HELP"));
    ASSERT_EQ(pmo_alloc(m, 0), 0);
    const std::string good = write("good.hlp", "Help 1\r\n1A Save\r\n* note\r\n\r\n1c   Print\r\n20 \r\n");
    ASSERT_EQ(pmo_rhelp(good.c_str(), "Help 1", m, 0), 0);
    EXPECT_GT(m->hht, 0);
    char* texts = nullptr;
    HTTAB* t = evn_htext(int16_t(m->modnum), &texts);
    // Entry 0 is no help text: its offset holds the number of entries, which start at 1. The
    // numbers in the file are hexadecimal; the header, the note line and the blank line make no
    // entry.
    ASSERT_EQ(t[0].offset, 3);
    EXPECT_EQ(t[1].num, 0x1A);
    EXPECT_STREQ(texts + t[1].offset, "Save");
    EXPECT_EQ(t[2].num, 0x1C);
    EXPECT_STREQ(texts + t[2].offset, "Print");
    EXPECT_EQ(t[3].num, 0x20);
    EXPECT_EQ(t[3].offset, t[2].offset);  // an empty text takes the one before
    evn_release();

    const std::pair<std::string, const char*> bad[] = {
        {"Help 1\n1A Save\n1B\n", "Help 1"},  // a line without a blank spoils the file
        {"Help 2\n1A Save\n", "Help 1"},
        {"", "Help 1"},
        {"Help 1\n1A " + std::string(300, 'x') + "\n", "Help 1"},
    };
    for (const auto& [text, header] : bad) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string f = write("bad.hlp", text);
        EXPECT_EQ(pmo_rhelp(f.c_str(), header, m, 0), -78);
        // A refused file also drops the table loaded before it. The lookup then still answers a
        // readable table whose entry 0 says zero entries, so callers need no null check.
        EXPECT_EQ(m->hht, 0);
        EXPECT_EQ(evn_htext(int16_t(m->modnum), &texts)[0].offset, 0);
        evn_release();
    }
    EXPECT_EQ(pmo_rhelp((dir / "none.hlp").string().c_str(), "Help 1", m, 0), -72);
    EXPECT_EQ(pmo_rhelp(good.c_str(), "Help 1", nullptr, 0), -20);

    // A ready table in the caller's memory, for a module and for the pull-down menus.
    static const struct {
        // A null header tells pmo_rhelp that the first argument is a table and not a path. The
        // texts lie directly behind the entries. No copy is made, as the pointer comparison below
        // shows, so the table must outlive its use and is static.
        HTTAB t[2];
        char text[6];
    } ready = {{{0, 1}, {7, 0}}, "Ready"};
    ASSERT_EQ(pmo_rhelp(reinterpret_cast<const char*>(&ready), nullptr, m, 0), 0);
    EXPECT_EQ(m->hht, -1);
    t = evn_htext(int16_t(m->modnum), &texts);
    EXPECT_EQ(t, ready.t);
    EXPECT_STREQ(texts, "Ready");
    ASSERT_EQ(pmo_rhelp(reinterpret_cast<const char*>(&ready), nullptr, nullptr, 0), 0);
    EXPECT_EQ(evn_htext(-1, &texts), ready.t);
    EXPECT_EQ(evn_htext(200, &texts)[0].offset, 0);  // no such module
}

// More blocks than the release list was once made for stay locked until the next dispatch.
TEST_F(ModtableTest, PointersStayValidUntilTheNextDispatch)
{
    const std::string f = write("h.hlp", "H\n1 One\n");
    std::vector<MBHAND*> mods;
    for (int i = 1; i <= 40; ++i) {
        MBHAND* m = make(nth(i));
        ASSERT_EQ(pmo_alloc(m, 0), 0);
        ASSERT_EQ(pmo_rhelp(f.c_str(), "H", m, 0), 0);
        mods.push_back(m);
    }
    for (MBHAND* m : mods) {
        char* texts = nullptr;
        const HTTAB* t = evn_htext(int16_t(m->modnum), &texts);
        EXPECT_STREQ(texts + t[1].offset, "One");
    }
    void* p = nullptr;
    // The table of the last module was handed out by evn_htext, so a write lock on it is refused.
    // The dispatch below ends these read locks, after which each block can be locked for writing
    // again.
    EXPECT_EQ(emm_write(mods.back()->hht | 2, &p, nullptr), EMM_ELOCK);
    EVD e{};
    e.t = EVT{EV_INTERN, 0, 0, 0, 0};
    evn_disp(-1, &e);
    for (MBHAND* m : mods) {
        ASSERT_EQ(emm_write(m->hht | 2, &p, nullptr), 0);
        emm_ewrite(m->hht | 2);
    }
}

TEST_F(ModtableTest, PaintingTheBar)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 300;
    // The negative height makes the bitmap top-down, so row 5 starts at index 5 * 300 in bits.
    bi.bmiHeader.biHeight = -32;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // The DIB must be selected before icon runs: a bitmap compatible with a fresh memory DC would
    // be monochrome, and the icons would lose their colours.
    HGDIOBJ old = SelectObject(dc, dib);
    auto icon = [&](COLORREF colour) {
        HBITMAP b = CreateCompatibleBitmap(dc, 26, 32);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ o = SelectObject(mem, b);
        RECT rc{0, 0, 26, 32};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(mem, &rc, brush);
        DeleteObject(brush);
        SelectObject(mem, o);
        DeleteDC(mem);
        return b;
    };
    MBHAND* m = make(vx_fourcc("ICON"));
    m->nrmbmp = icon(RGB(255, 0, 0));
    m->selbmp = icon(RGB(0, 255, 0));
    ASSERT_EQ(pmo_alloc(m, 0), 0);
    // A 32-bit DIB pixel reads as 0xRRGGBB, while a COLORREF has red in the low byte. RGB(255, 0,
    // 0) is therefore expected as 0xFF0000. The mask drops the unused top byte.
    auto pixel = [&](int x) { return static_cast<const uint32_t*>(bits)[5 * 300 + x] & 0xFFFFFF; };
    const int x0 = GetSystemMetrics(SM_CXSIZE) / 2 + 1;
    ORD ord{};
    ord._sys.hdc = dc;
    // The right edge, x0 + 55, falls inside slot 2, which covers x0 + 52 to x0 + 77. The pixel at
    // that edge is expected painted; slot 3 keeps the zeros of the new DIB.
    RECT clip{-40, 0, x0 + 2 * 26 + 3, 32};  // starts left of the first slot
    ASSERT_EQ(pmo_draw(&ord, &clip), 0);
    EXPECT_EQ(pixel(x0 + 26 + 3), 0xFF0000u);      // module 1, not active
    EXPECT_EQ(pixel(x0 + 2 * 26 + 3), 0xC0C0C0u);  // an empty slot
    EXPECT_EQ(pixel(x0 + 3 * 26 + 3), 0u);         // outside the clip
    EVD e{};
    e.t = EVT{EV_MODCHG, 0, 1, 0, 1};
    evn_disp(-1, &e);
    ASSERT_EQ(pmo_draw(&ord, &clip), 0);
    EXPECT_EQ(pixel(x0 + 26 + 3), 0x00FF00u);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    // The record refers to the two bitmaps, so it leaves the table before they are deleted.
    EXPECT_EQ(pmo_rel(int32_t(m->id)), 0);
    DeleteObject(m->nrmbmp);
    DeleteObject(m->selbmp);
}

}  // namespace
