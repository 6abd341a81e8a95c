// Print jobs: pages placed, rendered in bands and sent to test printers (which keep what they
// receive) and to the file printers; copies, page parts, interruption and failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../runtime/tests/deskdoc.h"
#include "../../runtime/seam.h"
#include "../prnint.h"
#include "../rasterint.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/geometry.h"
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
};

class PrintJob : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        // Page output works in the program's scratch memory and keeps its raster lists.
        ofx::start_scratch(scratch, 65536);
        vxk_prn::forget();
        use({printer("Colour Card", TRUE)});
        *set_pmpb() = PMPB{};
        set_pmpb()->ncopies = 1;
        set_pmpb()->size = 100000;
        set_pmpb()->rot = 1;
        set_pmpb()->sort = 1;
        set_mmpb()->visible = 0xFFFFFFFF;
        vxk_prn::set_free_memory(0);
    }
    void TearDown() override
    {
        vxk_prn::set_free_memory(0);
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, FALSE);
        vxk_prn::forget();
        vxwin_use_system_printers();
        ofx::end_scratch();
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

    // Page i drawn by page output into a device raster.
    Pixels drawn(int i, View v = {})
    {
        const int w = v.w ? v.w : v.pw, h = v.h ? v.h : v.ph;
        ORD o{};
        o.esize = v.colour ? 3 : 0;
        o.nplanes = 1;
        o.width = uint32_t(w);
        o.height = uint32_t(h);
        o.dpix = o.dpiy = uint32_t(v.dpi) * 1000;
        o.docplane = -1;
        o.flags = ORD_DEVICE | (v.colour ? 0 : ORD_INVERTED);
        o.mode = v.colour ? 0 : 4;
        o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        std::vector<uint8_t> buf(size_t(o.swidth) * o.height, 0);
        if (v.colour)
            for (size_t k = 0; k + 4 <= buf.size(); k += 4)
                buf[k + 1] = buf[k + 2] = buf[k + 3] = 0xFF;
        o.pbase = buf.data();
        CLR clip{0, 0, uint32_t(w), uint32_t(h)};
        int32_t hpgh = 0;
        EXPECT_EQ(pgm_ghpgh(0, hdoc, i, &hpgh, nullptr), 0);
        const int32_t rx = -mca_m(v.x * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpix);
        const int32_t ry = -mca_m(v.y * kMm, MEA_BASE, MEA_PIXEL, 0, o.dpiy);
        POPB pp{&o, &clip, hdoc, hpgh, rx, ry, 0, 0xFFFFFFFF, 0, nullptr, 0};
        EXPECT_EQ(pgo_draw(&pp), 0);
        Pixels px(size_t(v.pw) * size_t(v.ph), 0xFFFFFF);
        for (int yy = 0; yy < h && yy < v.ph; ++yy)
            for (int xx = 0; xx < w && xx < v.pw; ++xx) {
                const uint8_t* row = buf.data() + size_t(yy) * o.swidth;
                uint32_t c;
                if (v.colour)
                    c = (uint32_t(row[4 * xx + 1]) << 16) | (uint32_t(row[4 * xx + 2]) << 8) | row[4 * xx + 3];
                else
                    c = (row[xx / 8] & (0x80 >> (xx % 8))) ? 0 : 0xFFFFFF;
                px[size_t(yy) * size_t(v.pw) + size_t(xx)] = c;
            }
        return px;
    }

    // Prints pages from..to of the current document as File, Print Document would after the
    // dialog: the result of print_pages.
    int32_t print(uint32_t from, uint32_t to, uint32_t copies = 1, int16_t plane = -1)
    {
        set_pmpb()->ncopies = int16_t(copies);
        OUT_PRNINFO b{};
        EXPECT_EQ(get_printerblock(&b), 0);
        DEVMODEA dm{};
        std::memcpy(&dm, b.dev, sizeof dm);
        if (dm.dmFields & DM_COPIES)
            dm.dmCopies = int16_t(copies);
        PDP pdp{};
        pdp.ncopy = int32_t(copies);
        pdp.scale = 100000;
        pdp.plane = plane;
        pdp.frompg = from;
        pdp.topg = to;
        pdp.hdc = CreateDCA(nullptr, b.prnName, nullptr, &dm);
        EXPECT_NE(pdp.hdc, nullptr);
        pdp.color = int16_t(GetDeviceCaps(pdp.hdc, NUMCOLORS) != 2 && GetDeviceCaps(pdp.hdc, BITSPIXEL) > 1);
        PDPB pdpb{};
        pdpb.hdoc = hdoc;
        pdpb.visible = 0xFFFFFFFF;
        pdpb.psize = CLR{int32_t(b.form.xoffset), int32_t(b.form.yoffset), b.form.prnwidth * kMm,
                         b.form.prnheight * kMm};
        const int32_t r = print_pages(&pdp, &pdpb, 0);
        DeleteDC(pdp.hdc);
        return r;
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

// A binary PPM as pdftoppm writes it.
Pixels read_ppm(const std::filesystem::path& file, int* w, int* h)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *w >> *h >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || *w <= 0 || *h <= 0)
        return {};
    std::vector<unsigned char> raw(size_t(*w) * size_t(*h) * 3);
    in.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
    Pixels px(size_t(*w) * size_t(*h));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (uint32_t(raw[3 * i]) << 16) | (uint32_t(raw[3 * i + 1]) << 8) | raw[3 * i + 2];
    return px;
}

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
    // the spine, and the same red and blue areas on each page.
    set_mmpb()->flags |= MMPB_DOUBLEPAGES;
    hdoc = open_doc();
    const DOC d = read_rec<DOC>(hdoc);
    const int32_t right = Doc::list(d.lpglst)[0];
    int32_t left = 0, spread = first_sub(right);
    ASSERT_EQ(dom_crpgh(0, 0, &left, &spread, Doc::list(d.mpglst)[0], 0, nullptr, nullptr), 0);
    ASSERT_EQ(dsm_glink(0, left, d.lpglst), 0);
    // Pages 120 pixels wide, so that the left one starts on a whole pixel as the right one does.
    constexpr int32_t kPageW = 120 * 5080;
    for (int32_t side : {0, 1}) {
        PINFO pi{};
        ASSERT_EQ(pgm_pinfo(Doc::list(d.mpglst)[0], side, &pi), 0);
        edit<PLO>(pi.hfplo, [](PLO& l) {
            l.format = -1;
            l.uwidth = kPageW;
            l.uheight = 80 * kMm;
            l.hd.sstat &= ~0x80;
        });
    }
    CLR pg{}, ts{};
    ASSERT_EQ(mca_pgsize(nullptr, left, &pg, &ts, nullptr, 1), 0);
    ASSERT_EQ(pg.x + ts.x, -kPageW);
    // The same frame (mm of its page) on each page.
    auto both = [&](int x, int y, int w, int h, uint8_t kind) {
        std::vector<int32_t> f;
        for (int32_t x0 : {-kPageW, 0})
            f.push_back(make_frame(spread, x0 + x * kMm, y * kMm, uint32_t(w * kMm), uint32_t(h * kMm), kind));
        return f;
    };
    for (int32_t f : both(5, 5, 30, 20, RK_RAF))
        ofx::paint_area(data_of(f), rgb(255, 0, 0), kMm / 2, 0);
    for (int32_t f : both(20, 30, 35, 45, RK_RAF))
        ofx::paint_area(data_of(f), rgb(0, 0, 255), kMm / 2, 2);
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
    both(4, 4, 20, 10, RK_PPA);
    const int px20 = 39, px10 = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use({printer("Colour Card", TRUE)});
        set_pmpb()->rot = c.rot;
        set_pmpb()->parts = c.parts;
        set_pmpb()->flags = c.flags;
        ASSERT_EQ(print(1, 2), 0);
        ASSERT_EQ(vxwin_printed_page_count(), 2);
        const Pixels l = printed(0), r = printed(1);
        EXPECT_EQ(differences(l, r), 0) << "the left page as the right one";
        if (c.rot == 1 && !c.flags) {
            EXPECT_EQ(differences(r, c.parts ? drawn(1, {.x = 4, .y = 4, .w = px20, .h = px10}) : drawn(1)), 0);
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

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(PrintFile, APdfOfThePages)
{
    if (!have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    two_pages();
    // "Print to PDF" prints colour at 300 dpi on A4; the card's pixels are compared at 50 dpi.
    target = tmp / "pages.pdf";
    ASSERT_EQ(print(1, 2), 0);
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_TRUE(alerts.empty());
    if (const char* dir = std::getenv("VX_SHOTS"))
        std::filesystem::copy_file(target, std::filesystem::path(dir) / "printed.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string cmd = "pdftoppm -r 300 '" + target.string() + "' '" + (tmp / "p").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_FALSE(std::filesystem::exists(tmp / "p-3.ppm"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        int w = 0, h = 0;
        const Pixels got = read_ppm(tmp / ("p-" + std::to_string(i + 1) + ".ppm"), &w, &h);
        ASSERT_EQ(w, 2480);
        ASSERT_EQ(h, 3508);
        EXPECT_EQ(differences(got, drawn(i, {.h = 3507, .dpi = 300, .pw = w, .ph = h}), w), 0);
    }
}

TEST_F(PrintFile, FailuresOfTheDocumentAreReported)
{
    two_pages();
    struct Case {
        const char* what;
        std::filesystem::path to;
        std::vector<int> alerts;
    } const cases[] = {
        {"a folder where no file can be made", "/proc/velmora.pdf", {81}},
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
