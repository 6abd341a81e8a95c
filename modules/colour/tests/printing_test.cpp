// Printing with the colour modules loaded: a separated job to the PDF file printer, screened plate
// by plate, and PostScript files carrying the screen of the page's plane.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loaded.h"
#include "output/prnint.h"
#include "output/rasterint.h"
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

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A 1-bit PBM as pdftoppm -mono writes it: set bits are ink.
bool read_pbm(const std::filesystem::path& file, Plate* p, int* w, int* h)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic >> *w >> *h;
    in.get();
    if (magic != "P4" || *w <= 0 || *h <= 0)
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
        // Page output works in the program's scratch memory and keeps its raster lists.
        riblk = nullptr;
        h_rcl = 0;
        h_fstlst = 0;
        scratch.assign(1 << 20, 0);
        G_pscrmem = scratch.data();
        G_sscrmem = uint32_t(scratch.size());
        vxk_prn::forget();
        vxwin_set_printers(nullptr, 0, TRUE);
        *set_pmpb() = PMPB{};
        set_pmpb()->ncopies = 1;
        set_pmpb()->size = 100000;
        set_pmpb()->rot = 1;
        set_pmpb()->sort = 1;
        set_mmpb()->visible = 0xFFFFFFFF;
        vxk_prn::set_free_memory(0);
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
        G_pscrmem = nullptr;
        G_sscrmem = 0;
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
            vxk_prn::select_index(i);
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
    const int32_t doc = open_doc();
    int32_t page = 0;
    ASSERT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, &page, nullptr), 0);
    ASSERT_EQ(ras_update(), 0);
    tintpage::make(page_sub());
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

}  // namespace
