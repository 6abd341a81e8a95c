// Print jobs: pages placed, rendered in bands and sent to test printers (which keep what they
// receive) and to the file printers; copies, page parts, interruption and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../../runtime/modload.h"
#include "../../runtime/tests/deskdoc.h"
#include "../../runtime/seam.h"
#include "../prnint.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "memraster.h"
#include "printjob.h"
#include "testfrm.h"
#include "testprn.h"
#include "vxk/geometry.h"
#include "vxk/modules.h"
#include "vxk/pageout.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/store.h"
#include "vxtest/support.h"
#include "vxwin/commdlg.h"
#include "vxwin/path.h"

namespace {

using namespace vxt;

constexpr int kDpi = 50;
constexpr int32_t kMm = 10000;  // base units a millimetre
// A card of 60 x 80 mm printable to its edges: 118 x 157 pixels at 50 dpi.
const VxPrinterForm kCard[] = {{"Card", DMPAPER_USER, 6000, 8000, 0, 0, 0, 0}};
// The card with 10 mm around it, for printer's marks.
const VxPrinterForm kBigCard[] = {{"Big Card", DMPAPER_USER, 8000, 10000, 0, 0, 0, 0}};
const int kRes[] = {kDpi};
constexpr int kW = 118, kH = 157;

VxFakePrinter printer(const char* name, BOOL color, int max_copies = 1)
{
    return VxFakePrinter{name, nullptr, nullptr, nullptr, kCard, 1, kRes, 1, color, max_copies, FALSE, 0};
}

RDEF rgb(uint8_t r, uint8_t g, uint8_t b) { return RDEF{0, 0, r, g, b}; }

// A page as 0x00RRGGBB pixels, top row first.
using Pixels = std::vector<uint32_t>;

std::vector<uint8_t> rgb_rows(const Pixels& p)
{
    std::vector<uint8_t> v;
    for (uint32_t c : p) {
        v.push_back(uint8_t(c >> 16));
        v.push_back(uint8_t(c >> 8));
        v.push_back(uint8_t(c));
    }
    return v;
}

Pixels printed(int i)
{
    VxPrintedPage pg{};
    EXPECT_TRUE(vxwin_printed_page(i, &pg));
    EXPECT_EQ(pg.width, kW);
    EXPECT_EQ(pg.height, kH);
    if (pg.width != kW || pg.height != kH)
        return {};
    return Pixels(pg.pixels, pg.pixels + size_t(kW) * kH);
}

// What of a page to draw: from (x, y) mm of the page, w x h pixels at dpi, placed at the corner of
// a white page of pw x ph pixels (w, h 0: all of it).
struct View {
    int x = 0, y = 0, w = 0, h = 0;
    bool colour = true;
    int dpi = kDpi, pw = kW, ph = kH;
    // A raster of another kind: element size, raster mode and document plane; not inverted.
    int esize = -1, mode = 0, plane = -1;
};

// Rows of a raster as pixels: 32-bit as they are, 8-bit as grey, 1-bit set black; w x h of it at
// the corner of a white pw x ph.
Pixels pixels_of(const uint8_t* buf, uint32_t swidth, int esize, int w, int h, int pw, int ph)
{
    Pixels px(size_t(pw) * size_t(ph), 0xFFFFFF);
    for (int yy = 0; yy < h && yy < ph; ++yy)
        for (int xx = 0; xx < w && xx < pw; ++xx) {
            const uint8_t* row = buf + size_t(yy) * swidth;
            uint32_t c;
            if (esize == 3)
                c = (uint32_t(row[4 * xx + 1]) << 16) | (uint32_t(row[4 * xx + 2]) << 8) | row[4 * xx + 3];
            else if (esize == 1)
                c = row[xx] * 0x010101u;
            else
                c = (row[xx / 8] & (0x80 >> (xx % 8))) ? 0 : 0xFFFFFF;
            px[size_t(yy) * size_t(pw) + size_t(xx)] = c;
        }
    return px;
}

class PrintJob : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // Page output works in the program's scratch memory and keeps its raster lists.
        ofx::start_scratch(scratch, 65536);
        vxk_prn::forget();
        use({printer("Colour Card", TRUE)});
        printjob::default_settings();
    }
    void TearDown() override
    {
        vxk_prn::set_print_hook(nullptr);
        if (modules)
            xmd_exit();
        vxk_prn::set_free_memory(0);
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, FALSE);
        vxk_prn::forget();
        vxwin_use_system_printers();
        ofx::end_scratch();
        if (fonts)
            ttf_close();
        DocWindowTest::TearDown();
    }

    void use(std::vector<VxFakePrinter> p, BOOL files = FALSE)
    {
        fakes = std::move(p);
        vxk_prn::forget();
        vxwin_set_printers(fakes.data(), int(fakes.size()), files);
    }

    // A document of two pages: red and blue areas on the first, a green disc and a black bar on the
    // second.
    void two_pages()
    {
        hdoc = open_doc();
        DOC d{};
        emm_get(hdoc, 0, sizeof d, &d);
        int32_t p = 0;
        ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
        ASSERT_GE(dsm_link(p, d.lpglst), 0);
        area(sub(0), 5, 5, 30, 20, rgb(255, 0, 0));
        area(sub(0), 20, 30, 35, 45, rgb(0, 0, 255), 2);
        area(sub(1), 10, 10, 40, 40, rgb(0, 160, 0), 8);
        area(sub(1), 2, 60, 56, 6, rgb(0, 0, 0));
    }
    int32_t sub(int i)
    {
        int32_t s = 0;
        EXPECT_EQ(pgm_ghpgh(0, hdoc, i, nullptr, &s), 0);
        return s;
    }
    static int32_t area(int32_t list, int x, int y, int w, int h, RDEF fill, uint16_t shape = 0)
    {
        const int32_t f = make_frame(list, x * kMm, y * kMm, uint32_t(w * kMm), uint32_t(h * kMm), RK_RAF);
        ofx::paint_area(data_of(f), fill, kMm / 2, shape);
        return f;
    }

    // Loads a module built for the tests under a file name of its own; its id.
    int32_t load(const char* built, const char* name, uint32_t xid)
    {
        return printjob::load_module(modules, moddir.path(), built, name, xid);
    }

    // Page i drawn by page output into a device raster.
    Pixels drawn(int i, View v = {})
    {
        const int w = v.w ? v.w : v.pw, h = v.h ? v.h : v.ph;
        const bool other = v.esize >= 0;
        ORD o = ofx::mem_ord(w, h, uint32_t(v.dpi) * 1000, uint8_t(other ? v.esize : v.colour ? 3 : 0),
                             ORD_DEVICE | (v.colour || other ? 0 : ORD_INVERTED));
        o.docplane = int16_t(v.plane);
        o.mode = uint16_t(other ? v.mode : v.colour ? 0 : 4);
        std::vector<uint8_t> buf(size_t(o.swidth) * o.height, other ? 0xFF : 0);
        if (o.esize == 3)
            for (size_t k = 0; k + 4 <= buf.size(); k += 4)
                buf[k + 1] = buf[k + 2] = buf[k + 3] = 0xFF;
        o.pbase = buf.data();
        CLR clip{0, 0, uint32_t(w), uint32_t(h)};
        int32_t hpgh = 0;
        EXPECT_EQ(pgm_ghpgh(0, hdoc, i, &hpgh, nullptr), 0);
        // A page of a spread stands at its own place in the spread's sub-page.
        CLR pg{}, ts{};
        EXPECT_EQ(mca_pgsize(nullptr, hpgh, &pg, &ts, nullptr, 1), 0);
        const int32_t rx = -mca_m(v.x * kMm + pg.x + ts.x, MEA_BASE, MEA_PIXEL, 0, o.dpix);
        const int32_t ry = -mca_m(v.y * kMm + pg.y + ts.y, MEA_BASE, MEA_PIXEL, 0, o.dpiy);
        POPB pp{&o, &clip, hdoc, hpgh, rx, ry, 0, set_mmpb()->visible, 0, nullptr, 0};
        EXPECT_EQ(pgo_draw(&pp), 0);
        return pixels_of(buf.data(), o.swidth, o.esize, w, h, v.pw, v.ph);
    }

    // Prints pages from..to of the current document as File, Print Document would after the
    // dialog: the result of print_pages.
    int32_t print(uint32_t from, uint32_t to, uint32_t copies = 1, int16_t plane = -1)
    {
        return printjob::print(hdoc, from, to, copies, plane, drvid);
    }

    // What the progress form showed when the question came; VX_SHOTS=folder keeps its picture.
    static inline std::vector<std::string> g_progress;
    static int16_t interrupted(const vxk_seam::AlertView& v)
    {
        alerts.push_back(v.n);
        const HWND form = FindWindowA(nullptr, "Printing Document");
        g_progress.clear();
        for (int id : {1, 2, 5, 7, 8, 9})
            g_progress.push_back(form ? text_of(form, id) : "");
        if (const char* dir = std::getenv("VX_SHOTS"))
            vxwin_screenshot(nullptr, (std::string(dir) + "/printing-document.png").c_str());
        return 2;  // Abandon
    }

    std::vector<VxFakePrinter> fakes;
    std::vector<uint8_t> scratch;
    int32_t hdoc = 0;
    int32_t drvid = 0;  // print through this printer-driver module instead
    bool modules = false;
    bool fonts = false;  // the program's font started
    vxtest::TempDir moddir;
};

int differences(const Pixels& got, const Pixels& want, int w = kW)
{
    if (got.size() != want.size())
        return -1;
    int n = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && n++ < 5)
            ADD_FAILURE() << "pixel (" << i % size_t(w) << ", " << i / size_t(w) << ") " << std::hex << got[i]
                          << " not " << want[i];
    return n;
}

// A page drawn upright (up, uw x uh pixels) as a sheet shows it when it is placed at the sheet's
// corner, turned and mirrored by the placement flags.
Pixels placed_sheet(const Pixels& up, int uw, int uh, uint16_t flags)
{
    const bool turn = flags & PPD_TURNED;
    const int tw = turn ? uh : uw, th = turn ? uw : uh;
    Pixels sheet(size_t(kW) * kH, 0xFFFFFF);
    for (int y = 0; y < th && y < kH; ++y)
        for (int x = 0; x < tw && x < kW; ++x) {
            const int mx = (flags & PPD_XMIRROR) ? tw - 1 - x : x;
            const int my = (flags & PPD_YMIRROR) ? th - 1 - y : y;
            sheet[size_t(y) * kW + size_t(x)] = up[size_t(turn ? mx : my) * size_t(uw) + size_t(turn ? my : mx)];
        }
    return sheet;
}

// Pixels of a sheet that match neither the wanted pixel nor one of its four neighbours: edges
// may round to the neighbouring pixel, corners of rounded areas a little further; a misplaced
// or unturned page differs in hundreds.
int near_differences(const Pixels& got, const Pixels& want, std::string* first)
{
    if (got.size() != want.size())
        return -1;
    auto near = [&](int x, int y, uint32_t v) {
        const int d[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& e : d) {
            const int ax = x + e[0], ay = y + e[1];
            if (ax >= 0 && ay >= 0 && ax < kW && ay < kH && want[size_t(ay) * kW + size_t(ax)] == v)
                return true;
        }
        return false;
    };
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!near(x, y, got[size_t(y) * kW + size_t(x)]) && n++ == 0)
                *first = std::to_string(x) + "," + std::to_string(y);
    return n;
}

using printjob::read_ppm;

TEST_F(PrintJob, PagesPrintAsPageOutputDrawsThem)
{
    two_pages();
    EXPECT_EQ(print(1, 2), 0) << "the progress form was shown";
    EXPECT_EQ(alerts, std::vector<int>{});
    ASSERT_EQ(vxwin_printed_page_count(), 2);
    VxPrintedPage pg{};
    ASSERT_TRUE(vxwin_printed_page(0, &pg));
    EXPECT_STREQ(pg.document, "Velmora VDK - report.vdk");
    EXPECT_EQ(pg.xdpi, kDpi);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Pixels got = printed(i);
        EXPECT_EQ(differences(got, drawn(i)), 0);
        expect_png("printed_page" + std::to_string(i + 1), kW, kH, PNG_FORMAT_RGB, rgb_rows(got));
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PrintJob, BandsOfAnyHeightMakeTheSamePage)
{
    two_pages();
    struct Case {
        const char* what;
        BOOL colour;
        uint32_t rows;  // free memory for this many rows of the card, 0 plenty
    } const cases[] = {
        {"colour, one band", TRUE, 0},
        {"colour, seven bands", TRUE, 40},
        {"colour, forty bands", TRUE, 20},
        {"one bit, one band", FALSE, 0},
        {"one bit, seven bands", FALSE, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use({printer("Card", c.colour)});
        const uint32_t bpl = c.colour ? kW * 4 : 16;
        vxk_prn::set_free_memory(c.rows * bpl);
        ASSERT_EQ(print(1, 2), 0);
        ASSERT_EQ(vxwin_printed_page_count(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(differences(printed(i), drawn(i, {.colour = c.colour != FALSE})), 0) << "page " << i + 1;
    }
}

TEST(BandPlan, BandsShareThePageEvenly)
{
    struct Case {
        uint32_t theight, free_rows, pct, vmod;
        bool bands;
        uint32_t band, count;
    } const cases[] = {
        {1000, 316, 100, 0, true, 250, 4},     // memory for 300 rows and the spares
        {1000, 316, 100, 0, false, 1000, 1},   // bands not allowed
        {1000, 2000, 75, 0, true, 1000, 1},    // free exceeds the need at 75 %: all of it
        {1000, 1100, 75, 0, true, 500, 2},     // short of it: 75 % of the free memory
        {1000, 316, 100, 200, true, 200, 5},   // rows rounded down to whole granules
        {1000, 10, 100, 0, true, 10, 100},     // few rows: the spares are not taken off
    };
    for (const Case& c : cases) {
        const vxk_prn::BandPlan p =
            vxk_prn::plan_bands(c.theight, 100, c.free_rows * 100, c.pct, c.vmod, c.bands, false, 1);
        EXPECT_EQ(p.band, c.band) << c.theight << " rows, memory for " << c.free_rows;
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.theight, p.band * p.count);
        EXPECT_GE(p.theight, c.theight);
    }
}

TEST_F(PrintJob, MemoryUsageIsAShareOfOneToAHundred)
{
    struct Case {
        bool set;
        DWORD value;
        uint32_t pct;
    } const cases[] = {{true, 0, 1}, {true, 40, 40}, {true, 150, 100}, {false, 0, 75}};
    for (const Case& c : cases) {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\NRV\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        if (c.set)
            RegSetValueExA(k, "MemoryUsage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), sizeof c.value);
        else
            RegDeleteValueA(k, "MemoryUsage");
        RegCloseKey(k);
        EXPECT_EQ(vxk_prn::memory_usage(), c.pct) << c.value;
    }
}

TEST_F(PrintJob, CopiesComePageByPageOrFromThePrinter)
{
    two_pages();
    const Pixels one = drawn(0), two = drawn(1);
    ASSERT_EQ(print(1, 2, 2), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 4);
    const Pixels* order[] = {&one, &one, &two, &two};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(differences(printed(i), *order[i]), 0) << "sheet " << i + 1;

    use({printer("Copier", TRUE, 9)});
    ASSERT_EQ(print(1, 2, 2), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 2) << "the printer makes the copies";
    for (int i = 0; i < 2; ++i) {
        VxPrintedPage pg{};
        ASSERT_TRUE(vxwin_printed_page(i, &pg));
        EXPECT_EQ(pg.copies, 2);
        EXPECT_EQ(differences(printed(i), i ? two : one), 0);
    }
}

TEST_F(PrintJob, PagePartsPrintOneSheetEach)
{
    two_pages();
    // Two page parts of the first page, each printed at the card's corner and nothing beside it.
    make_frame(sub(0), 0, 0, 25 * kMm, 20 * kMm, RK_PPA);
    make_frame(sub(0), 15 * kMm, 35 * kMm, 30 * kMm, 30 * kMm, RK_PPA);
    set_pmpb()->parts = 1;
    ASSERT_EQ(print(1, 1), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 2);
    // Frames are found from the top of the list down: the second part first.
    const int px25 = 49, px20 = 39, px30 = 59;
    EXPECT_EQ(differences(printed(0), drawn(0, {.x = 15, .y = 35, .w = px30, .h = px30})), 0);
    EXPECT_EQ(differences(printed(1), drawn(0, {.w = px25, .h = px20})), 0);
}

TEST_F(PrintJob, EachPageOfASpreadPrintsItself)
{
    // Facing pages: a left page in front of the right one, both in one sub-page whose origin is
    // the spine, the same red and blue areas on each page and a green mark on the left one only.
    set_mmpb()->flags |= MMPB_DOUBLEPAGES;
    hdoc = open_doc();
    const DOC d = read_rec<DOC>(hdoc);
    const int32_t right = Doc::list(d.lpglst)[0];
    int32_t left = 0, spread = first_sub(right);
    ASSERT_EQ(dom_crpgh(0, 0, &left, &spread, Doc::list(d.mpglst)[0], 0, nullptr, nullptr), 0);
    ASSERT_EQ(dsm_glink(0, left, d.lpglst), 0);
    // Pages of whole pixels (120 x 157), so that the left one starts on a whole pixel as the right
    // one does, and a turned or mirrored page lands on whole pixels too.
    constexpr int32_t kPx = 5080;
    constexpr int kPageW = 120, kPageH = 157;
    for (int32_t side : {0, 1}) {
        PINFO pi{};
        ASSERT_EQ(pgm_pinfo(Doc::list(d.mpglst)[0], side, &pi), 0);
        edit<PLO>(pi.hfplo, [](PLO& l) {
            l.format = -1;
            l.uwidth = kPageW * kPx;
            l.uheight = kPageH * kPx;
            l.hd.sstat &= ~0x80;
        });
    }
    CLR pg{}, ts{};
    ASSERT_EQ(mca_pgsize(nullptr, left, &pg, &ts, nullptr, 1), 0);
    ASSERT_EQ(pg.x + ts.x, -kPageW * kPx);
    // The same frame (mm of its page) on each page.
    auto both = [&](int x, int y, int w, int h, uint8_t kind) {
        std::vector<int32_t> f;
        for (int32_t x0 : {-kPageW * kPx, 0})
            f.push_back(make_frame(spread, x0 + x * kMm, y * kMm, uint32_t(w * kMm), uint32_t(h * kMm), kind));
        return f;
    };
    for (int32_t f : both(5, 5, 30, 20, RK_RAF))
        ofx::paint_area(data_of(f), rgb(255, 0, 0), kMm / 2, 0);
    for (int32_t f : both(20, 30, 35, 45, RK_RAF))
        ofx::paint_area(data_of(f), rgb(0, 0, 255), kMm / 2, 2);
    // Green marks on the left page only: one that every placement shows, one inside the part.
    area(spread, -kPageW * kPx / kMm + 5, 40, 10, 15, rgb(0, 160, 0));
    area(spread, -kPageW * kPx / kMm + 8, 7, 8, 5, rgb(0, 160, 0));
    // A page part of 40 x 20 pixels at (8, 8) on each page.
    for (int32_t x0 : {-kPageW * kPx, 0})
        make_frame(spread, x0 + 8 * kPx, 8 * kPx, 40 * kPx, 20 * kPx, RK_PPA);
    struct Case {
        const char* what;
        int16_t rot, parts;
        uint16_t flags;
    } const cases[] = {
        {"upright", 1, 0, 0},
        {"turned", 2, 0, 0},
        {"mirrored", 1, 0, 1},
        {"turned and mirrored", 2, 0, 1},
        {"page parts", 1, 1, 0},
        {"page parts turned", 2, 1, 0},
    };
    // Each page and its part drawn upright, as the sheets must show them placed.
    Pixels pages[2], parts[2];
    for (int i = 0; i < 2; ++i) {
        pages[i] = drawn(i, {.pw = kPageW, .ph = kPageH});
        for (int y = 8; y < 28; ++y)
            parts[i].insert(parts[i].end(), pages[i].begin() + y * kPageW + 8, pages[i].begin() + y * kPageW + 48);
    }
    ASSERT_NE(pages[0], pages[1]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use({printer("Colour Card", TRUE)});
        set_pmpb()->rot = c.rot;
        set_pmpb()->parts = c.parts;
        set_pmpb()->flags = c.flags;
        ASSERT_EQ(print(1, 2), 0);
        ASSERT_EQ(vxwin_printed_page_count(), 2);
        // A turned page is turned clockwise; mirroring a turned page leaves it transposed.
        const uint16_t flags = uint16_t((c.rot == 2 ? PPD_TURNED | PPD_XMIRROR : 0) ^ (c.flags ? PPD_XMIRROR : 0));
        const int w = c.parts ? 40 : kPageW, h = c.parts ? 20 : kPageH;
        const bool turn = flags & PPD_TURNED;
        const int seen = std::min(turn ? h : w, kW) * std::min(turn ? w : h, kH);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i ? "right page" : "left page");
            const Pixels want = placed_sheet(c.parts ? parts[i] : pages[i], w, h, flags);
            if (!flags) {
                EXPECT_EQ(differences(printed(i), want), 0);
            } else {
                std::string first;
                EXPECT_LE(near_differences(printed(i), want, &first), seen / 100) << "first at " << first;
            }
        }
    }
}

TEST_F(PrintJob, ASeparatedJobWithoutTheSeparationModuleStopsAtOnce)
{
    two_pages();
    EXPECT_EQ(print(1, 2, 1, 1), -1);
    EXPECT_EQ(alerts, std::vector<int>{23});
    EXPECT_EQ(vxwin_printed_page_count(), 0) << "the document was aborted";
}

TEST_F(PrintJob, AbandoningAnInterruptedJobPrintsNoFurtherPage)
{
    two_pages();
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    vxk_seam::set_alert_hook(interrupted);
    EXPECT_EQ(print(1, 2, 3), 0) << "the progress form was shown";
    EXPECT_EQ(alerts, std::vector<int>{62});
    EXPECT_EQ(vxwin_printed_page_count(), 0);
    // Page 1, drawing the first of its three frames (the master frames' one too), three copies to
    // go, one page part, one band.
    EXPECT_EQ(g_progress, (std::vector<std::string>{"1", "drawing!", "3", "3", "1", "1"}));
    EXPECT_FALSE(FindWindowA(nullptr, "Printing Document")) << "closed with the job";
}

// A printer whose block cannot be read has no resolution to ask: the job renders at 300 dpi.
TEST_F(PrintJob, WithoutAPrinterBlockTheJobRendersAt300Dpi)
{
    two_pages();
    drvid = load(VX_TESTPRN, "testprn.vxm", vx_fourcc("xPRN"));
    ASSERT_NE(drvid, 0);
    TPRNFORMAT unreadable{};
    unreadable.unreadable = 1;
    ASSERT_EQ(xmd_xfunc(drvid, TPRN_FORMAT, &unreadable), 0);
    // The module's printer is the only one.
    use({});
    OUT_PRNINFO none{};
    ASSERT_NE(get_printerblock(&none), 0);
    std::string dpi;
    on_dialog = [&](HWND dlg) {
        dpi = text_of(dlg, 4);
        vxwin_dialog_press(dlg, 1);
    };
    set_mmpb()->xflags |= MMPB_X_PRINTSTAT;
    ASSERT_EQ(print(1, 1), 0);
    TPRNJOB job{};
    ASSERT_EQ(xmd_xfunc(drvid, TPRN_JOB, &job), 0);
    EXPECT_EQ(std::vector<int32_t>(job.calls, job.calls + job.ncalls), (std::vector<int32_t>{1, 7, 2, 3, 4, 5}));
    EXPECT_EQ(job.page.xres, 300u);
    EXPECT_EQ(job.page.yres, 300u);
    EXPECT_EQ(dpi, "300");
}

TEST_F(PrintJob, StatisticsAfterTheJob)
{
    two_pages();
    std::vector<std::string> seen;
    on_dialog = [&](HWND dlg) {
        for (int id : {7, 8, 3, 4})
            seen.push_back(text_of(dlg, id));
        const std::string t = text_of(dlg, 5);
        EXPECT_EQ(t.size(), 10u) << t;  // h:mm:ss.hh
        vxwin_dialog_press(dlg, 1);
    };
    ASSERT_EQ(print(1, 2), 0);
    EXPECT_TRUE(seen.empty()) << "statistics only on request";
    set_mmpb()->xflags |= MMPB_X_PRINTSTAT;
    ASSERT_EQ(print(1, 2, 2), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "4", "50"}));
}

TEST_F(PrintJob, PostScriptPrintersGetTheScreenAndThePageDrawnDirectly)
{
    two_pages();
    VxFakePrinter ps = printer("PostScript Card", TRUE);
    ps.postscript = TRUE;
    use({ps});
    set_pmpb()->xflags = 2;
    ASSERT_EQ(print(1, 1), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 1);
    VxPrintedPage pg{};
    ASSERT_TRUE(vxwin_printed_page(0, &pg));
    ASSERT_GE(pg.insert_count, 1);
    VxPrintedInsert in{};
    ASSERT_TRUE(vxwin_printed_insert(0, 0, &in));
    EXPECT_EQ(in.escape, PASSTHROUGH);
    EXPECT_EQ(std::string(in.data, size_t(in.size)), " 71.12 -45.00 {dup mul exch dup mul add 1 exch sub} setscreen\n");
    const Pixels got = printed(0), want = drawn(0);
    size_t differ = 0;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        differ += got[i] != want[i];
    EXPECT_LT(differ, want.size() / 50) << "close to page output";

    // Frames that need the raster engine make the user choose first.
    const int32_t g = make_frame(sub(0), 40 * kMm, 5 * kMm, 10 * kMm, 10 * kMm, 0, 4);
    area(g, 40, 5, 10, 10, rgb(255, 0, 0));
    use({ps});
    answer = 2;
    EXPECT_EQ(print(1, 1), -1) << "the job ended before the progress form";
    EXPECT_EQ(alerts, std::vector<int>{213});
    EXPECT_EQ(vxwin_printed_page_count(), 0);
}

// Printer-driver modules get the document, page and band calls, in the raster they describe.
TEST_F(PrintJob, PrinterModulesGetTheirBands)
{
    two_pages();
    drvid = load(VX_TESTPRN, "testprn.vxm", vx_fourcc("xPRN"));
    ASSERT_NE(drvid, 0);
    struct Case {
        const char* what;
        TPRNFORMAT format;
        uint32_t free;  // bytes of memory free for bands, 0 plenty
        uint32_t bands;
    } const cases[] = {
        {"a module without a raster of its own gets 1 bit", {0, 0, 0, 0, 0, {}, 0}, 0, 1},
        // 120 bytes a row, three planes: 205 rows of 75 % of the memory less the spares, 68 a plane.
        {"three 8-bit planes in one buffer in the module's order", {1, 3, 1, 0, 1 | 2 | 4, {2, 0, 1, 3}, 0}, 35400, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(xmd_xfunc(drvid, TPRN_FORMAT, const_cast<TPRNFORMAT*>(&c.format)), 0);
        vxk_prn::set_free_memory(c.free);
        ASSERT_EQ(print(1, 1), 0);
        TPRNJOB job{};
        ASSERT_EQ(xmd_xfunc(drvid, TPRN_JOB, &job), 0);
        std::vector<int32_t> calls{1, 7, 2};
        calls.insert(calls.end(), c.bands, 3);
        calls.insert(calls.end(), {4, 5});
        EXPECT_EQ(std::vector<int32_t>(job.calls, job.calls + job.ncalls), calls);
        const TPRNPAGE& pg = job.page;
        EXPECT_EQ(pg.size, 40u);
        // Without a device context the printable area is the form's whole millimetres; 1-bit rows
        // are whole 32 pixels.
        EXPECT_GE(pg.width, 116u);
        EXPECT_GE(pg.height, 155u);
        EXPECT_EQ(pg.xres, uint32_t(kDpi));
        EXPECT_EQ(pg.copies, 1);
        const int esize = c.format.describe ? c.format.esize : 0;
        EXPECT_EQ(pg.esize, esize);
        const int planes = c.format.describe ? c.format.planes : 1;
        ASSERT_EQ(pg.planes, planes);
        for (int p = 0; p < planes; ++p) {
            SCOPED_TRACE(p);
            const int rows = 155, cols = 116;
            const View v = c.format.describe
                               ? View{.w = cols, .h = rows, .esize = esize, .mode = c.format.mode, .plane = c.format.order[p]}
                               : View{.w = cols, .h = rows, .colour = false};
            const Pixels got = pixels_of(job.rows + size_t(p) * pg.height * pg.swidth, pg.swidth, esize, cols, rows, kW, kH);
            EXPECT_EQ(differences(got, drawn(0, v)), 0);
        }
    }
}

// A page that runs out of memory in a band is drawn again in bands of three quarters the height,
// until it fits or the band cannot shrink.
TEST_F(PrintJob, ABandShortOfMemoryShrinks)
{
    two_pages();
    const Pixels want = drawn(0);
    load(VX_TESTFRM, "unit.vxm", 0);
    const int32_t f = make_frame(sub(0), 40 * kMm, 60 * kMm, 10 * kMm, 10 * kMm, RK_UIF);
    edit<UIF>(data_of(f), [](UIF& u) { u.handler = vx_fourcc("UNIT"); });
    struct Case {
        uint32_t limit;   // rows the module can draw into
        bool printed;
        int refused;
        uint32_t height;  // the rows it drew into at last
        std::vector<int> alerts;
    } const cases[] = {
        // 157 rows and the spares (173) do not fit: two bands of 79 rows (95).
        {120, true, 1, 95, {}},
        // Bands shrink to a row and still do not fit: out of memory (alert 1), the job halted (81),
        // nothing printed.
        {10, false, 0, 0, {1, 81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        alerts.clear();
        uint32_t limit = c.limit;
        ASSERT_EQ(xmd_xfunc(int32_t(vx_fourcc("UNIT")), TFRM_LIMIT, &limit), 0);
        use(fakes);
        EXPECT_EQ(print(1, 1), 0) << "the progress form was shown";
        TFRMLOG log{};
        ASSERT_EQ(xmd_xfunc(int32_t(vx_fourcc("UNIT")), TFRM_LOG, &log), 0);
        if (c.printed) {
            EXPECT_EQ(log.refused, c.refused);
            EXPECT_EQ(log.height, c.height);
            ASSERT_EQ(vxwin_printed_page_count(), 1);
            EXPECT_EQ(differences(printed(0), want), 0);
        } else {
            EXPECT_GT(log.refused, 5);
            EXPECT_EQ(vxwin_printed_page_count(), 0);
        }
        EXPECT_EQ(alerts, c.alerts);
    }
}

// Blank colour bands are not sent; 1-bit bands always are.
TEST_F(PrintJob, WhiteColourBandsStayHome)
{
    two_pages();
    for (const BOOL colour : {TRUE, FALSE}) {
        SCOPED_TRACE(colour);
        use({printer("Card", colour)});
        const uint32_t bpl = colour ? kW * 4 : 16;
        vxk_prn::set_free_memory(40 * bpl);
        const vxk_prn::BandPlan plan = vxk_prn::plan_bands(kH, bpl, 40 * bpl, 75, 0, true, false, 1);
        ASSERT_GT(plan.count, 3u);
        const uint32_t before = vxk_prn::bands_sent();
        ASSERT_EQ(print(2, 2), 0);
        const uint32_t sent = vxk_prn::bands_sent() - before;
        if (!colour) {
            EXPECT_EQ(sent, plan.count);
            continue;
        }
        const Pixels page = drawn(1);
        uint32_t inked = 0;
        for (uint32_t b = 0; b < plan.count; ++b) {
            bool any = false;
            for (size_t i = size_t(b) * plan.band * kW; i < std::min<size_t>(size_t(b + 1) * plan.band, kH) * kW; ++i)
                any = any || page[i] != 0xFFFFFF;
            inked += any;
        }
        EXPECT_LT(inked, plan.count) << "some bands are blank";
        EXPECT_EQ(sent, inked);
        EXPECT_EQ(differences(printed(0), page), 0);
    }
}

// Separations print plane by plane; the print-job module hears which plane is going out.
TEST_F(PrintJob, SeparationsPrintPlaneByPlane)
{
    two_pages();
    ASSERT_NE(load(VX_TESTJOB, "xcol.vxm", vx_fourcc("xCOL")), 0);
    const int32_t job = load(VX_TESTJOB, "xjob.vxm", vx_fourcc("xJOB"));
    ASSERT_NE(job, 0);
    DOC d{};
    emm_get(hdoc, 0, sizeof d, &d);
    uint32_t nplanes = 0;
    ASSERT_EQ(dsm_lstnum(d.plnlst, &nplanes), 0);
    ASSERT_GE(nplanes, 2u) << "a new document has its process planes";
    // The second entry of the plane list is a spot colour's that does not print.
    int32_t spot = 0;
    ASSERT_EQ(dsm_lstsub(d.plnlst, 1, &spot), 0);
    edit<GSH>(spot, [](GSH& g) { g.sstat = 64; });
    static int16_t plane;
    vxk_prn::set_print_hook([](PDP* pdp, PPPB* px) {
        px->plane = plane;
        px->sflags |= POPB_PRNJOB;
        return prn_print(pdp, px);
    });
    struct Case {
        int16_t plane;
        std::vector<int> planes;    // document planes printed, in order
        std::vector<uint32_t> counters;
    };
    std::vector<int> listed;
    std::vector<uint32_t> left;
    for (uint32_t p = 0; p < nplanes; ++p)
        if (p != 1) {
            listed.push_back(int(p));
            left.push_back(nplanes - p);
        }
    const Case cases[] = {{0, {0, 1, 2, 3}, {4, 3, 2, 1}}, {2, listed, left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        use(fakes);
        plane = c.plane;
        ASSERT_EQ(print(1, 1), -1) << "the print-job module had the progress";
        ASSERT_EQ(vxwin_printed_page_count(), int(c.planes.size()));
        for (size_t i = 0; i < c.planes.size(); ++i)
            EXPECT_EQ(differences(printed(int(i)), drawn(0, {.esize = 3, .mode = c.plane == 2 ? 5 : 3, .plane = c.planes[i]})), 0)
                << "plane " << c.planes[i];
        static TJOBLOG log;
        ASSERT_EQ(xmd_xfunc(job, TJOB_LOG, &log), 0);
        std::vector<uint32_t> counters;
        for (int i = 0; i < log.n; ++i)
            if (log.reports[i].printing)
                counters.push_back(log.reports[i].planes);
        EXPECT_EQ(counters, c.counters);
    }
}

// A sheet with printer's marks: the page bleeds into them where it meets the sheet's edge.
TEST_F(PrintJob, ASheetWithPrintersMarks)
{
    two_pages();
    int32_t hfplo = 0;
    ASSERT_EQ(pgm_hplo(0, &hfplo, nullptr), 0);
    edit<PLO>(hfplo, [](PLO& p) {
        p.lmarg = p.rmarg = p.tmarg = p.bmarg = 10 * kMm;
        p.xspace = 0;
        p.hd.sstat = uint8_t((p.hd.sstat & 0x80) | 0x07);
    });
    // A frame reaching past the page's left edge shows there in the margin.
    area(sub(0), -20, 40, 30, 20, rgb(255, 0, 0));
    // At a quarter of its size the A4 page and 10 mm around it fit the card.
    set_pmpb()->flags = 0x100;
    set_pmpb()->size = 25000;
    use({VxFakePrinter{"Big Card", nullptr, nullptr, nullptr, kBigCard, 1, kRes, 1, TRUE, 1, FALSE, 0}});
    ASSERT_EQ(print(1, 1), 0);
    ASSERT_EQ(vxwin_printed_page_count(), 1);
    VxPrintedPage pg{};
    ASSERT_TRUE(vxwin_printed_page(0, &pg));
    const Pixels got(pg.pixels, pg.pixels + size_t(pg.width) * size_t(pg.height));
    expect_png("printed_marks", pg.width, pg.height, PNG_FORMAT_RGB, rgb_rows(got));
    // The page 10 mm (20 pixels) in from the corner; the frame left of it reaches 5 mm into the
    // margin.
    auto at = [&](int x, int y) { return got[size_t(y) * size_t(pg.width) + size_t(x)]; };
    EXPECT_EQ(at(28, 26), 0xFF0000u) << "the page's red area";
    EXPECT_EQ(at(15, 44), 0xFF0000u) << "bled into the margin";
    EXPECT_EQ(at(5, 44), 0xFFFFFFu) << "but not further";
}

// The file printers write where the file prompt points.
class PrintFile : public PrintJob {
protected:
    void SetUp() override
    {
        PrintJob::SetUp();
        use({}, TRUE);
        on_dialog = [this](HWND dlg) {
            if (!GetDlgItem(dlg, VX_OFN_NAME)) {
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            if (target.empty()) {
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, VX_OFN_NAME, vxwin::path_from_native(target.string()).c_str());
            vxwin_dialog_press(dlg, IDOK);
        };
    }
    vxtest::TempDir tmp;
    std::filesystem::path target;
};

using printjob::have;

TEST_F(PrintFile, APdfOfThePages)
{
    if (!have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    // The sample document's text is set in the program's own font.
    const bool sample = !std::string(VX_SANS_REGULAR).empty();
    if (sample) {
        std::filesystem::copy_file(VX_SANS_REGULAR, tmp / "ARIAL.TTF");
        ASSERT_TRUE(fonts = printjob::program_font(tmp / "ARIAL.TTF"));
        std::filesystem::copy_file(VX_SAMPLE_DOC, tmp / "SAMPLE.VDK");
    } else {
        std::cout << "the sample document is left out: the program's font is not installed\n";
    }
    // "Print to PDF" prints colour at 300 dpi on A4, where the pages are compared.
    struct Case {
        const char* what;
        uint32_t pages;
    } const cases[] = {{"two pages of areas", 2}, {"the sample document", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pages == 2) {
            two_pages();
        } else if (!sample) {
            continue;
        } else {
            // Shown as the program shows it: no kind of frame hidden.
            set_mmpb()->visible = 0x20FF;
            hdoc = load_doc(tmp / "SAMPLE.VDK");
            ASSERT_NE(hdoc, 0);
        }
        const std::string name = c.pages == 2 ? "pages" : "sample";
        target = tmp / (name + ".pdf");
        ASSERT_EQ(print(1, c.pages), 0);
        ASSERT_TRUE(std::filesystem::exists(target));
        EXPECT_TRUE(alerts.empty());
        if (const char* dir = std::getenv("VX_SHOTS"))
            std::filesystem::copy_file(target, std::filesystem::path(dir) / ("printed-" + name + ".pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
        const std::filesystem::path rendered = tmp / name;
        const std::string cmd = "pdftoppm -r 300 '" + target.string() + "' '" + rendered.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_FALSE(std::filesystem::exists(rendered.string() + "-" + std::to_string(c.pages + 1) + ".ppm"));
        for (uint32_t i = 0; i < c.pages; ++i) {
            SCOPED_TRACE(i);
            int w = 0, h = 0;
            const Pixels got = read_ppm(rendered.string() + "-" + std::to_string(i + 1) + ".ppm", &w, &h);
            ASSERT_EQ(w, 2480);
            ASSERT_EQ(h, 3508);
            EXPECT_EQ(differences(got, drawn(int(i), {.h = 3507, .dpi = 300, .pw = w, .ph = h}), w), 0);
            if (c.pages == 1) {
                for (int left : {20, 110})
                    EXPECT_GT(printjob::dark_in(got, w, 300, left, 160, 80, 70), 5000) << "text at " << left << " mm";
            }
        }
    }
}

TEST_F(PrintFile, AbandoningLeavesNoFile)
{
    two_pages();
    target = tmp / "abandoned.pdf";
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, TRUE);
    vxk_seam::set_alert_hook(interrupted);
    EXPECT_EQ(print(1, 2), 0) << "the progress form was shown";
    EXPECT_EQ(alerts, std::vector<int>{62});
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(PrintFile, FailuresOfTheDocumentAreReported)
{
    two_pages();
    struct Case {
        const char* what;
        std::filesystem::path to;
        std::vector<int> alerts;
    } const cases[] = {
        // The cause (no such folder, 15), then the job halted (81).
        {"a folder where no file can be made", "/proc/velmora.pdf", {15, 81}},
        {"the prompt cancelled", {}, {}},
    };
    for (const Case& c : cases) {
        alerts.clear();
        target = c.to;
        EXPECT_EQ(print(1, 2), -1) << c.what;
        EXPECT_EQ(alerts, c.alerts) << c.what;
    }
}

}  // namespace

namespace {

// "Print to PDF" draws at 150, 300 or 600 dpi; a resolution asked for that it does not offer
// becomes the nearest it has, and the page keeps the paper's size and its content.
TEST_F(PrintFile, APdfPageKeepsThePaperSizeAtAnyResolutionAsked)
{
    if (!have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    two_pages();
    struct Case {
        int asked, device;
    } const cases[] = {{100, 150}, {150, 150}, {400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Asked for in the selected printer's device mode, as a stored setting may ask.
        PRN p{};
        ASSERT_TRUE(vxk_prn::list_get(0, &p));
        ASSERT_STREQ(p.prnName, "Print to PDF");
        DEVMODEA dm{};
        ASSERT_TRUE(vxk_prn::devmode_of(p, &dm));
        dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        dm.dmPrintQuality = dm.dmYResolution = int16_t(c.asked);
        ASSERT_EQ(emm_put(p.hdevmode, 0, sizeof dm, &dm), 0);
        OUT_PRNINFO b{};
        ASSERT_EQ(get_printerblock(&b), 0);
        EXPECT_EQ(b.res.hres, c.device);
        EXPECT_EQ(b.res.vres, c.device);
        EXPECT_NEAR(b.form.prnwidth, 210, 1) << "A4 printable to its edges, in whole millimetres";

        target = tmp / ("at" + std::to_string(c.asked) + ".pdf");
        ASSERT_EQ(print(1, 1), 0);
        const std::filesystem::path rendered = tmp / ("at" + std::to_string(c.asked));
        const std::string cmd = "pdftoppm -r " + std::to_string(c.device) + " '" + target.string() + "' '" +
                                rendered.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        int w = 0, h = 0;
        const Pixels got = read_ppm(rendered.string() + "-1.ppm", &w, &h);
        ASSERT_EQ(w, (2100 * c.device + 127) / 254);
        ASSERT_EQ(h, (2970 * c.device + 127) / 254);
        EXPECT_EQ(differences(got, drawn(0, {.h = h - 1, .dpi = c.device, .pw = w, .ph = h}), w), 0);
    }
}

}  // namespace
