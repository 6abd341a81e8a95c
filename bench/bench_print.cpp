// Printing: page 1 of the sample document (A4) at 600 dpi to a monochrome test printer that
// renders its bands and discards them, beside the reference rasteriser (gs -sDEVICE=pbmraw -r600)
// rendering our PDF of the same page to a 1-bit raster in the same run; its time over ours is the
// counter gs_over_ours. first_ms is the first print of the page, which fills the caches that the
// timed ones draw from; ink_share the share of black on the page as printed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/prnint.h"
#include "output/rasterint.h"
#include "output/tests/printjob.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/params.h"
#include "vxk/printer.h"
#include "vxk/raster.h"
#include "vxwin/commdlg.h"
#include "vxwin/path.h"

namespace {

const VxPrinterForm kA4[] = {{"A4", DMPAPER_A4, 21000, 29700, 0, 0, 0, 0}};
const int k600[] = {600};

// The sample document open in a window on the test desk, set up once for the whole run.
class Desk : public deskdoc::DocWindowTest {
public:
    void TestBody() override {}
    bool start()
    {
        SetUp();
        dir = std::filesystem::temp_directory_path() / "vxbench_print";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The document's text is set in the program's own font.
        if (std::string(VX_SANS_REGULAR).empty())
            return false;
        std::filesystem::copy_file(VX_SANS_REGULAR, dir / "ARIAL.TTF");
        if (!printjob::program_font(dir / "ARIAL.TTF"))
            return false;
        std::filesystem::copy_file(VX_SAMPLE_DOC, dir / "SAMPLE.VDK");
        hdoc = load_doc(dir / "SAMPLE.VDK");
        if (!hdoc)
            return false;
        scratch.assign(1 << 20, 0);
        G_pscrmem = scratch.data();
        G_sscrmem = uint32_t(scratch.size());
        *set_pmpb() = PMPB{};
        set_pmpb()->ncopies = 1;
        set_pmpb()->size = 100000;
        set_pmpb()->rot = 1;
        set_pmpb()->sort = 1;
        set_mmpb()->visible = 0x20FF;  // every kind of frame shown, as the program shows the page
        // The file prompt of "Print to PDF" names the reference's page.
        on_dialog = [this](HWND dlg) {
            if (!GetDlgItem(dlg, VX_OFN_NAME)) {
                vxwin_dialog_press(dlg, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dlg, VX_OFN_NAME, vxwin::path_from_native((dir / "page.pdf").string()).c_str());
            vxwin_dialog_press(dlg, IDOK);
        };
        return true;
    }

    // Page 1 printed as File, Print Document prints it after the dialog; discard: the bands are
    // rendered and not sent.
    bool print(bool discard)
    {
        set_pmpb()->flags = discard ? 0x10 : 0;
        alerts.clear();
        return printjob::print(hdoc, 1, 1) == 0 && alerts.empty();
    }

    void use_mono()
    {
        static const VxFakePrinter mono{"Mono A4", nullptr, nullptr, nullptr, kA4, 1, k600, 1, FALSE, 1, FALSE, 0};
        vxwin_set_printers(&mono, 1, FALSE);
        vxk_prn::forget();
    }
    void use_files()
    {
        vxwin_set_printers(nullptr, 0, TRUE);
        vxk_prn::forget();
    }

    std::filesystem::path dir;
    int32_t hdoc = 0;
    std::vector<uint8_t> scratch;
};

Desk* desk()
{
    static Desk* d = [] {
        auto* t = new Desk;
        return t->start() ? t : nullptr;
    }();
    return d;
}

// The reference's time for our PDF of the page (one run), in seconds; < 0 when it cannot run.
double reference_seconds(Desk& d)
{
    if (std::system("gs --version >/dev/null 2>&1") != 0)
        return -1;
    d.use_files();
    const bool made = d.print(false);
    if (!made || !std::filesystem::exists(d.dir / "page.pdf"))
        return -1;
    const std::string cmd = "cd '" + d.dir.string() +
                            "' && gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -sOutputFile=page.pbm page.pdf "
                            ">/dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int r = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r == 0 ? s : -1;
}

void BM_A4PageAt600DpiToAMonochromePrinter(benchmark::State& state)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("the sample document did not open");
        return;
    }
    const double ref = reference_seconds(*d);
    // The first print of the page fills the frame and glyph caches that later ones draw from.
    d->use_mono();
    const auto c0 = std::chrono::steady_clock::now();
    if (!d->print(true)) {
        state.SkipWithError("printing failed");
        return;
    }
    state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count();
    // Once sent to the printer, to see that the page was drawn: its share of black.
    VxPrintedPage pg{};
    if (!d->print(false) || !vxwin_printed_page(0, &pg)) {
        state.SkipWithError("printing failed");
        return;
    }
    size_t black = 0;
    for (size_t i = 0; i < size_t(pg.width) * size_t(pg.height); ++i)
        black += pg.pixels[i] == 0;
    state.counters["ink_share"] = double(black) / (double(pg.width) * pg.height);
    d->use_mono();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!d->print(true)) {
            state.SkipWithError("printing failed");
            break;
        }
    }
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (ref > 0 && ours > 0)
        state.counters["gs_over_ours"] = ref / ours;
    std::filesystem::remove(d->dir / "page.pdf");
    std::filesystem::remove(d->dir / "page.pbm");
}
BENCHMARK(BM_A4PageAt600DpiToAMonochromePrinter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
