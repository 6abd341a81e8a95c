// Printing: page 1 of the sample document (A4) at 600 dpi to a monochrome test printer that
// renders its bands and discards them, beside the reference rasteriser (gs -sDEVICE=pbmraw -r600)
// rendering our PDF of the same page to a 1-bit raster in the same run; its time over ours is the
// counter gs_over_ours. first_ms is the first print of the page, which fills the caches that the
// timed ones draw from; ink_share the share of black on the page as printed.
//
// The same page printed to "Print to PDF" at 150, 300 and 600 dpi beside page output drawing it
// into a 32-bit raster of the same size: print_over_draw is the print's time over the drawing's.
// At 600 dpi the job's peak memory (peak_mib: the highest resident size during the job less the
// size before it; peak_again_mib for a second job, the caches filled and the band's memory kept)
// is shown beside the page's raster at the print's depth (raster_mib).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "output/prnint.h"
#include "output/rasterint.h"
#include "output/tests/memraster.h"
#include "output/tests/printjob.h"
#include "runtime/tests/deskdoc.h"
#include "vxk/geometry.h"
#include "vxk/pages.h"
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
        std::filesystem::remove(dir / "page.pdf");  // no question whether to replace it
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
    // "Print to PDF" at dpi; false, with the reason in `why`, when it cannot be had.
    bool use_pdf(int dpi)
    {
        use_files();
        PRN p{};
        DEVMODEA dm{};
        OUT_PRNINFO first{};
        get_printerblock(&first);  // makes the list
        vxk_prn::wait_list();
        if (!vxk_prn::list_get(0, &p) || std::strcmp(p.prnName, "Print to PDF") != 0 || !vxk_prn::devmode_of(p, &dm)) {
            why = std::string("the first printer is \"") + p.prnName + "\"";
            return false;
        }
        dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        dm.dmPrintQuality = dm.dmYResolution = int16_t(dpi);
        OUT_PRNINFO b{};
        const bool ok = emm_put(p.hdevmode, 0, sizeof dm, &dm) == 0 && get_printerblock(&b) == 0 && b.res.hres == dpi;
        if (!ok)
            why = "it prints at " + std::to_string(b.res.hres) + " dpi";
        return ok;
    }

    std::filesystem::path dir;
    std::string why;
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

// The process's resident size now (VmRSS) or at its highest (VmHWM), in bytes; reset_peak starts
// the highest anew.
size_t status_kib(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    size_t v = 0;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0)
            v = std::strtoul(line + n, nullptr, 10);
    std::fclose(f);
    return v * 1024;
}
bool reset_peak()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

void BM_A4PageToPdfBesideDrawing(benchmark::State& state)
{
    Desk* d = desk();
    if (!d) {
        state.SkipWithError("the sample document did not open");
        return;
    }
    const int dpi = int(state.range(0));
    if (!d->use_pdf(dpi)) {
        state.SkipWithError(("Print to PDF is not there: " + d->why).c_str());
        return;
    }
    const int w = (2100 * dpi + 127) / 254, h = (2970 * dpi + 127) / 254;
    // The first print fills the caches; at 600 dpi it is the one whose memory is measured: the
    // process's first job at that resolution, which finds no band memory kept from another, so
    // repetitions report it again.
    static double first_peak = -1, first_again = -1;
    const size_t before = status_kib("VmRSS:");
    const bool peak = dpi == 600 && first_peak < 0 && reset_peak();
    if (!d->print(false)) {
        state.SkipWithError("printing failed");
        return;
    }
    if (peak) {
        first_peak = double(status_kib("VmHWM:") - std::min(before, status_kib("VmHWM:"))) / (1 << 20);
        // Once more with the caches the first print filled.
        const size_t again = status_kib("VmRSS:");
        reset_peak();
        if (!d->print(false)) {
            state.SkipWithError("printing failed");
            return;
        }
        first_again = double(status_kib("VmHWM:") - std::min(again, status_kib("VmHWM:"))) / (1 << 20);
    }
    if (dpi == 600 && first_peak >= 0) {
        state.counters["peak_mib"] = first_peak;
        state.counters["peak_again_mib"] = first_again;
        state.counters["raster_mib"] = double(w) * h * 4 / (1 << 20);
    }
    double print_s = 0, draw_s = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!d->print(false)) {
            state.SkipWithError("printing failed");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        {
            ofx::Raster r(w, h, uint32_t(dpi) * 1000, 3, ORD_DEVICE);
            r.o.mode = 0;
            CLR clip{0, 0, uint32_t(w), uint32_t(h)};
            int32_t hpgh = 0;
            CLR pg{}, ts{};
            if (pgm_ghpgh(0, d->hdoc, 0, &hpgh, nullptr) != 0 || mca_pgsize(nullptr, hpgh, &pg, &ts, nullptr, 1) != 0) {
                state.SkipWithError("no first page");
                break;
            }
            const int32_t rx = -mca_m(pg.x + ts.x, MEA_BASE, MEA_PIXEL, 0, r.o.dpix);
            const int32_t ry = -mca_m(pg.y + ts.y, MEA_BASE, MEA_PIXEL, 0, r.o.dpiy);
            POPB pp{&r.o, &clip, d->hdoc, hpgh, rx, ry, 0, set_mmpb()->visible, 0, nullptr, 0};
            const auto t2 = std::chrono::steady_clock::now();
            if (pgo_draw(&pp) != 0) {
                state.SkipWithError("drawing failed");
                break;
            }
            draw_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t2).count();
        }
        print_s += std::chrono::duration<double>(t1 - t0).count();
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["print_ms"] = print_s / n * 1000;
    state.counters["draw_ms"] = draw_s / n * 1000;
    if (draw_s > 0)
        state.counters["print_over_draw"] = print_s / draw_s;
    std::filesystem::remove(d->dir / "page.pdf");
}
BENCHMARK(BM_A4PageToPdfBesideDrawing)->Arg(600)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
