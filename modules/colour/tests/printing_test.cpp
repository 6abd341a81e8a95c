// Printing with the colour modules loaded: a separated job to the PDF file printer, screened plate
// by plate, and PostScript files carrying the screen of the page's plane.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "colourlib.h"
#include "halftone.h"
#include "loaded.h"
#include "output/prnint.h"
#include "output/tests/memraster.h"
#include "output/tests/bitpicture.h"
#include "output/tests/printjob.h"
#include "tintpage.h"
#include "vxk/output.h"
#include "vxk/pageout.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxk/store.h"
#include "vxtest/support.h"
#include "vxwin/commdlg.h"
#include "vxwin/path.h"

namespace {

using namespace tintpage;

using printjob::drawn_rgb;
using printjob::have;
using printjob::header_number;
using printjob::read_ppm;

// A binary PBM (P4) header: w x h, and the stream at the pixels.
bool read_header(std::istream& in, const char* magic, int* w, int* h)
{
    std::string m;
    in >> m;
    *w = header_number(in);
    *h = header_number(in);
    in.get();
    return m == magic && *w > 0 && *h > 0 && in;
}

// A 1-bit PBM as pdftoppm -mono writes it: set bits are ink.
bool read_pbm(const std::filesystem::path& file, Plate* p, int* w, int* h)
{
    std::ifstream in(file, std::ios::binary);
    if (!read_header(in, "P4", w, h))
        return false;
    p->stride = (*w + 7) / 8;
    p->paper = false;
    p->bits.assign(size_t(p->stride) * size_t(*h), 0);
    in.read(reinterpret_cast<char*>(p->bits.data()), std::streamsize(p->bits.size()));
    return bool(in);
}

class Printing : public LoadedModules {
protected:
    void SetUp() override
    {
        LoadedModules::SetUp();
        ofx::start_scratch(scratch, 1 << 20);
        vxk_prn::forget();
        vxwin_set_printers(nullptr, 0, TRUE);
        printjob::default_settings();
        // The file prompt is answered with the test's file.
        on_dialog = [this](HWND dlg) {
            if (!GetDlgItem(dlg, VX_OFN_NAME) || target.empty()) {
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, VX_OFN_NAME, vxwin::path_from_native(target.string()).c_str());
            vxwin_dialog_press(dlg, IDOK);
        };
    }
    void TearDown() override
    {
        vxk_prn::forget();
        vxwin_use_system_printers();
        ofx::end_scratch();
        LoadedModules::TearDown();
    }

    // Selects the file printer `name`, in colour or black and white, at dpi.
    static void use(const char* name, bool colour, int dpi)
    {
        OUT_PRNINFO b{};
        ASSERT_EQ(get_printerblock(&b), 0);
        for (int32_t i = 0; i < vxk_prn::list_count(); ++i) {
            PRN p{};
            ASSERT_TRUE(vxk_prn::list_get(i, &p));
            if (std::strcmp(p.prnName, name) != 0)
                continue;
            // Chosen in the print dialog, which then no longer reads the stored choice.
            vxk_prn::select_index(i);
            vxk_prn::dialog_closed();
            DEVMODEA dm{};
            ASSERT_TRUE(vxk_prn::devmode_of(p, &dm));
            dm.dmFields |= DM_COLOR | DM_PRINTQUALITY | DM_YRESOLUTION;
            dm.dmColor = colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
            dm.dmPrintQuality = dm.dmYResolution = int16_t(dpi);
            ASSERT_EQ(emm_put(p.hdevmode, 0, sizeof dm, &dm), 0);
            return;
        }
        FAIL() << name << " is not listed";
    }

    // Plate `plane` of the page drawn by page output into a 1-bit band of w x h pixels, set bits ink
    // as a printer's.
    static Plate drawn(int32_t doc, int32_t page, int plane, int w, int h)
    {
        ORD o{};
        o.esize = 0;
        o.nplanes = 1;
        o.width = uint32_t(w);
        o.height = uint32_t(h);
        o.dpix = o.dpiy = kDpi * 1000;
        o.mode = 3;
        o.docplane = plane;
        o.flags = ORD_DEVICE | ORD_INVERTED;
        o.ioff = 0x7FFFFFFE;
        ord_swidth(&o);
        o.ioff = int32_t(o.swidth * uint32_t(h));
        Plate p;
        p.paper = false;
        p.stride = int(o.swidth);
        p.bits.assign(size_t(o.swidth) * size_t(h), 0);  // paper
        o.pbase = p.bits.data();
        CLR clip{0, 0, uint32_t(w), uint32_t(h)};
        POPB pp{&o, &clip, doc, page, 0, 0, 0, 0xFFFFFFFF, 0, nullptr, 0};
        EXPECT_EQ(pgo_draw(&pp), 0);
        return p;
    }

    // The page drawn by page output in colour at dpi, w x h pixels from the page's corner, as
    // 0x00RRGGBB pixels.
    // A new document whose page holds the tint patches and the gradient; its page into *page.
    int32_t tint_document(int32_t* page)
    {
        const int32_t doc = open_doc();
        EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, page, nullptr), 0);
        EXPECT_EQ(ras_update(), 0);
        tintpage::make(page_sub());
        return doc;
    }

    static std::string shots()
    {
        const char* dir = std::getenv("VX_SHOTS");
        return dir ? dir : "";
    }

    std::vector<uint8_t> scratch;
    vxtest::TempDir tmp;
    std::filesystem::path target;
};

TEST_F(Printing, SeparatedToThePdfPrinterEachPlateOnItsPageScreenedAtItsAngle)
{
    if (!have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_GT(load("halftone.vxm", "xFGE"), 0);
    ASSERT_GT(load("separation.vxm", "xCOL"), 0);
    int32_t page = 0;
    const int32_t doc = tint_document(&page);
    // Screens apply only to 1-bit output.
    use("Print to PDF", false, kDpi);
    target = tmp / "plates.pdf";
    ASSERT_EQ(printjob::print(doc, 1, 1, 1, 0), 0);
    EXPECT_TRUE(alerts.empty());
    ASSERT_TRUE(std::filesystem::exists(target));
    if (!shots().empty())
        std::filesystem::copy_file(target, shots() + "/plates.pdf", std::filesystem::copy_options::overwrite_existing);
    const std::string cmd = "pdftoppm -mono -r " + std::to_string(kDpi) + " -x 0 -y 0 -W " + std::to_string(kPlateW) +
                            " -H " + std::to_string(kPlateH) + " '" + target.string() + "' '" + (tmp / "p").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_FALSE(std::filesystem::exists(tmp / "p-5.pbm")) << "one page a plate";
    Plate got[4];
    for (int plate = 0; plate < 4; ++plate) {
        SCOPED_TRACE(kInks[plate]);
        int w = 0, h = 0;
        ASSERT_TRUE(read_pbm(tmp / ("p-" + std::to_string(plate + 1) + ".pbm"), &got[plate], &w, &h));
        ASSERT_EQ(w, kPlateW);
        ASSERT_EQ(h, kPlateH);
        const Plate want = drawn(doc, page, plate, kPlateW, kPlateH);
        long differ = 0;
        for (int y = 0; y < kPlateH; ++y)
            for (int x = 0; x < kPlateW; ++x)
                differ += got[plate].at(x, y) != want.at(x, y);
        EXPECT_EQ(differ, 0) << "pixels unlike page output's";
        // For looking at: the plate's own row from 30 % and the middle of the gradient, enlarged.
        if (!shots().empty()) {
            write_zoomed(shots() + "/printed_plate_" + kInks[plate] + ".png", got[plate], px(kLeft + 3 * kPitchX),
                         px(kTop + plate * kPitchY), 200, 100, 4);
            write_zoomed(shots() + "/printed_gradient_" + kInks[plate] + ".png", got[plate], px(kLeft + 4 * kPitchX),
                         px(kGradTop + 5), 200, 100, 4);
        }
    }
    // The pages side by side where all four inks are half-tones: each its own screen angle.
    const int cw = 96, ch = 64, cx = px(kLeft + kGradW * 0.4), cy = px(kGradTop + kGradH * 0.4);
    expect_bits_picture("printed_plates", 4 * cw, ch, [&](int x, int y) { return got[x / cw].at(cx + x % cw, cy + y); });
}

// On a colour printer a separated job still gives one page a plate: each plate in grey, as a
// film of it would look, holding only its own ink.
TEST_F(Printing, SeparatedToAColourPrinterEachPageHoldsOnlyItsPlatesInk)
{
    if (!have("pdftoppm"))
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_GT(load("separation.vxm", "xCOL"), 0);
    int32_t page = 0;
    const int32_t doc = tint_document(&page);
    constexpr int kColourDpi = 150;
    use("Print to PDF", true, kColourDpi);
    target = tmp / "plates.pdf";
    ASSERT_EQ(printjob::print(doc, 1, 1, 1, 0), 0);
    EXPECT_TRUE(alerts.empty());
    const std::string cmd = "pdftoppm -r " + std::to_string(kColourDpi) + " '" + target.string() + "' '" +
                            (tmp / "c").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_FALSE(std::filesystem::exists(tmp / "c-5.ppm")) << "one page a plate";
    const auto at_mm = [](double mm) { return int(mm * kColourDpi / 25.4 + 0.5); };
    for (int plate = 0; plate < 4; ++plate) {
        SCOPED_TRACE(kInks[plate]);
        int w = 0, h = 0;
        const std::filesystem::path file = tmp / ("c-" + std::to_string(plate + 1) + ".ppm");
        if (!shots().empty())
            std::filesystem::copy_file(file, shots() + "/colour_plate_" + kInks[plate] + ".ppm",
                                       std::filesystem::copy_options::overwrite_existing);
        const std::vector<uint32_t> got = read_ppm(file, &w, &h);
        ASSERT_FALSE(got.empty());
        // The grey a spot shows, or -1 where it is coloured.
        const auto grey = [&](double xmm, double ymm) {
            const uint32_t p = got[size_t(at_mm(ymm)) * size_t(w) + size_t(at_mm(xmm))];
            const int r = int(p >> 16), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
            return std::abs(r - g) <= 2 && std::abs(g - b) <= 2 ? g : -1;
        };
        // Each row's patches: 0, 50 and 100 % of its ink.
        for (int row = 0; row < 4; ++row)
            for (int col : {0, 5, 10}) {
                const int ink = row == plate ? int(col * 255 / 10.0 + 0.5) : 0;
                EXPECT_NEAR(grey(kLeft + col * kPitchX + kPatch / 2, kTop + row * kPitchY + kPatch / 2), 255 - ink, 3)
                    << kInks[row] << " patch at " << col * 10 << " %";
            }
        // The gradient's cells: the plate's ink there, as the picture holds it.
        for (double u : {0.1, 0.5, 0.9})
            for (double v : {0.2, 0.8}) {
                const uint32_t x = uint32_t(u * (kGradW * kGradPx - 1)), y = uint32_t(v * (kGradH * kGradPx - 1));
                const double ink = tintpage::gradient(x, y)[size_t(plate)];
                EXPECT_NEAR(grey(kLeft + (x + 0.5) / kGradPx, kGradTop + (y + 0.5) / kGradPx), 255 - ink * 255, 6)
                    << "gradient at " << u << ", " << v;
            }
    }
}

// A page of coloured areas: a red box with a black rim, a blue ellipse, a green disc, a black bar.
void coloured_page(int32_t sub)
{
    struct Area {
        int x, y, w, h;
        RDEF fill;
        uint16_t shape;
    } const areas[] = {
        {20, 20, 80, 50, {0, 0, 255, 0, 0}, 0},
        {60, 90, 90, 60, {0, 0, 0, 0, 255}, 2},
        {30, 170, 70, 70, {0, 0, 0, 160, 0}, 8},
        {10, 260, 190, 12, {0, 0, 0, 0, 0}, 0},
    };
    for (const Area& a : areas)
        ofx::paint_area(vxt::data_of(vxt::make_frame(sub, a.x * 10000, a.y * 10000, uint32_t(a.w * 10000),
                                                     uint32_t(a.h * 10000), RK_RAF)),
                        a.fill, 10000, a.shape);
}

TEST_F(Printing, PostScriptFilesCarryTheDefaultScreenAndRenderAsPageOutputDraws)
{
    if (!have("gs"))
        GTEST_SKIP() << "Ghostscript is not installed";
    const int32_t doc = open_doc();
    int32_t page = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    coloured_page(page_sub());
    constexpr int kPsDpi = 150;
    use("Print to PostScript", true, kPsDpi);
    set_pmpb()->xflags = 2;  // "Send page in PostScript format"
    target = tmp / "page.ps";
    ASSERT_EQ(printjob::print(doc, 1, 1), 0);
    EXPECT_TRUE(alerts.empty());
    const std::string text = vxtest::read_file(target);
    EXPECT_NE(text.find("\n 71.12 -45.00 {dup mul exch dup mul add 1 exch sub} setscreen\n"), std::string::npos)
        << "without the screening module: the default screen";
    if (!shots().empty())
        std::filesystem::copy_file(target, shots() + "/printed.ps", std::filesystem::copy_options::overwrite_existing);

    const std::string cmd = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r" + std::to_string(kPsDpi) +
                            " -sOutputFile='" + (tmp / "page.ppm").string() + "' '" + target.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    int w = 0, h = 0;
    const std::vector<uint32_t> got = read_ppm(tmp / "page.ppm", &w, &h);
    ASSERT_FALSE(got.empty());
    const std::vector<uint32_t> want = drawn_rgb(doc, page, kPsDpi, w, h);
    // A PostScript printer gets the page through its device context's drawing calls, whose shapes
    // leave out their right and bottom edge pixels and round curves their own way; page output
    // fills a band. So pixels may differ only on an edge of page output's drawing (another colour
    // beside them), and those are few: here 0.23 % of the page, all but a tenth of them on right
    // and bottom edges.
    const auto at = [&](int x, int y) { return want[size_t(std::clamp(y, 0, h - 1)) * size_t(w) + size_t(std::clamp(x, 0, w - 1))]; };
    long differ = 0, inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t g = got[size_t(y) * size_t(w) + size_t(x)], c = at(x, y);
            if (g == c)
                continue;
            ++differ;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    edge = edge || at(x + dx, y + dy) != c;
            if (!edge && inside++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << g << " not " << c;
        }
    EXPECT_EQ(inside, 0) << "differences away from the edges";
    EXPECT_LT(differ, long(got.size()) / 200) << "more than half a percent of the page";
}

// The screening module's screen for the page: its settings for the document, edited.
TEST_F(Printing, PostScriptFilesCarryTheScreeningModulesScreen)
{
    ASSERT_GT(load("halftone.vxm", "xFGE"), 0);
    const int32_t doc = open_doc();
    coloured_page(page_sub());
    int32_t list = 0;
    ASSERT_EQ(emm_get(doc, offsetof(DOC, dxmdlst), 4, &list), 0);
    XSD x{};
    int32_t idx = -1;
    ASSERT_GE(fre_xmd(list, FGE_CONFIG, FGE_ID, &idx, &x), 0) << "new documents carry the default settings";
    // A job that is not separated takes the first screen (black), as the module's own tiles do.
    int32_t screen = 0;
    ASSERT_EQ(dsm_lstsub(x.hxmd, 0, &screen), 0);
    const double angle = 30, ruling = 40;  // lines per cm
    ASSERT_EQ(emm_put(screen, XL_HEAD + offsetof(FilterDescr, winkel), sizeof angle, &angle), 0);
    ASSERT_EQ(emm_put(screen, XL_HEAD + offsetof(FilterDescr, dichte), sizeof ruling, &ruling), 0);
    use("Print to PostScript", true, 150);
    set_pmpb()->xflags = 2;
    target = tmp / "page.ps";
    ASSERT_EQ(printjob::print(doc, 1, 1), 0);
    const std::string text = vxtest::read_file(target);
    EXPECT_NE(text.find("\n101.60 -30.00 {dup mul exch dup mul add 1 exch sub} setscreen\n"), std::string::npos);
    EXPECT_EQ(text.find(" 71.12 "), std::string::npos);
}

// Each plate of a separated PostScript job carries its own screen, whether the job names the
// process plates or the document's planes, with the module's settings or without the module.
TEST_F(Printing, SeparatedPostScriptJobsGiveEachPlateItsScreen)
{
    ASSERT_GT(load("separation.vxm", "xCOL"), 0);
    struct Case {
        bool module;
        int16_t plane;
    } const cases[] = {{false, 0}, {false, 2}, {true, 0}, {true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.module << ", plane " << c.plane);
        if (c.module && evn_mfind(vx_fourcc("xFGE"), nullptr) <= 0) {
            ASSERT_GT(load("halftone.vxm", "xFGE"), 0);
        }
        const int32_t doc = open_doc();
        coloured_page(page_sub());
        use("Print to PostScript", true, 150);
        set_pmpb()->xflags = 2;
        target = tmp / ("plates" + std::to_string(c.module) + std::to_string(c.plane) + ".ps");
        ASSERT_EQ(printjob::print(doc, 1, 1, 1, c.plane), 0);
        EXPECT_TRUE(alerts.empty());
        // The screens in the order the pages come, each page's written once.
        const std::string text = vxtest::read_file(target);
        const std::string tail = " {dup mul exch dup mul add 1 exch sub} setscreen\n";
        std::vector<std::string> screens;
        for (size_t at = text.find(tail); at != std::string::npos; at = text.find(tail, at + 1)) {
            const std::string s = text.substr(at - 13, 13);
            if (screens.empty() || screens.back() != s)
                screens.push_back(s);
        }
        // Cyan 15, yellow 0, magenta 75, black 45 degrees.
        EXPECT_EQ(screens, (std::vector<std::string>{" 71.12 -15.00", " 71.12  -0.00", " 71.12 -75.00", " 71.12 -45.00"}));
    }
}

// Frames that need the raster engine cannot go to a PostScript printer as they are: the user
// chooses first, and Cancel leaves no file.
TEST_F(Printing, AMaskGroupOnAPostScriptJobAsksFirst)
{
    const int32_t doc = open_doc();
    coloured_page(page_sub());
    const int32_t group = vxt::make_frame(page_sub(), 120 * 10000, 20 * 10000, 300000, 300000, 0, 4);
    coloured_page(group);
    use("Print to PostScript", true, 150);
    set_pmpb()->xflags = 2;
    struct Case {
        int16_t answer;
        int32_t result;
        bool file;
    } const cases[] = {{1, 0, true}, {2, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        alerts.clear();
        answer = c.answer;
        target = tmp / ("answer" + std::to_string(c.answer) + ".ps");
        EXPECT_EQ(printjob::print(doc, 1, 1), c.result);
        EXPECT_EQ(alerts, std::vector<int>{213});
        EXPECT_EQ(std::filesystem::exists(target), c.file);
    }
}

}  // namespace
