// An EPS file as a user places it: a Rirorozo drawn with the frame module, the EPS box's Insert
// answered with a file whose PostScript Ghostscript's EPS writer made and whose preview Ghostscript
// rendered; the page shows the preview. With "PostScript" marked in the print settings the file
// itself goes to a PostScript printer through the escape and into the PostScript file printer's
// output, which Ghostscript renders; unmarked, the PDF printer gets the cross, and after the
// information dialog's Use Preview the preview. A metafile preview on screen turns with its frame.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "epscore.h"
#include "epskit.h"
#include "interact/tests/appwin.h"
#include "modbar.h"
#include "output/tests/printjob.h"
#include "printui.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/path.h"
#include "vxwin/testing.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;

constexpr uint32_t kEps = uint32_t(eps::kHandler);
constexpr int kGenericBox = 64, kPostScriptBox = 71;
constexpr int kInfoPreview = 109;  // the information dialog's "Use Preview"

class EpsFrames : public program::UserTest {};

std::string file_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// A picture of two halves, red and blue, 100 x 50 points, as Ghostscript's EPS writer makes it.
bool halves(const std::filesystem::path& dir, const std::filesystem::path& eps)
{
    const std::filesystem::path drawing = dir / "drawing.ps";
    std::ofstream(drawing) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n%%EndComments\n"
                              "1 0 0 setrgbcolor 0 0 50 50 rectfill 0 0 1 setrgbcolor 50 0 50 50 rectfill\n"
                              "showpage\n";
    return run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile='" + eps.string() + "' '" +
               drawing.string() + "'");
}

// Red, green, blue of the pixel at (fx, fy) of the frame's box (fractions), in a page rendered
// at dpi.
uint32_t at(const std::vector<uint32_t>& px, int w, int dpi, const FRH& f, double fx, double fy)
{
    const double mm = 1.0 / 10000;
    const int x = int((f.xpos + fx * f.width) * mm * dpi / 25.4);
    const int y = int((f.ypos + fy * f.height) * mm * dpi / 25.4);
    return px.at(size_t(y) * size_t(w) + size_t(x));
}
bool reddish(uint32_t c) { return (c >> 16 & 255) > 180 && (c >> 8 & 255) < 80 && (c & 255) < 80; }
bool bluish(uint32_t c) { return (c >> 16 & 255) < 80 && (c >> 8 & 255) < 80 && (c & 255) > 180; }
bool paper(uint32_t c) { return (c >> 16 & 255) > 240 && (c >> 8 & 255) > 240 && (c & 255) > 240; }
// A line within a pixel of the point.
bool ink_near(const std::vector<uint32_t>& px, int w, int dpi, const FRH& f, double fx, double fy)
{
    const double px_frac_x = 25.4 / dpi / (f.width / 10000.0), px_frac_y = 25.4 / dpi / (f.height / 10000.0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (!paper(at(px, w, dpi, f, fx + dx * px_frac_x, fy + dy * px_frac_y)))
                return true;
    return false;
}

// A Rirorozo drawn as a user does: the frame module's Tools, its kind, a band from one click to
// the next.
int32_t draw_rirorozo(Program& p)
{
    click_slot(p, program::kFrames);
    click_box(p, 39 + 16, 99 + 16);
    const size_t before = program::page_frames().size();
    HWND doc = program::doc_window();
    RECT r;
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 4, r.bottom / 4);
    vxwin_input_click(a, VK_LBUTTON);
    p.run_for(300);
    vxwin_input_mouse_move(a.x + 160, a.y + 80);
    p.run_for(100);
    vxwin_input_click(POINT{a.x + 160, a.y + 80}, VK_LBUTTON);
    p.run_for(300);
    const std::vector<int32_t> frames = program::page_frames();
    EXPECT_EQ(frames.size(), before + 1);
    uint8_t type = 0;
    EXPECT_EQ(dom_frtype(frames.back(), &type, nullptr, nullptr), 0);
    EXPECT_EQ(type, RK_UIF);
    return frames.back();
}

// The EPS box's Insert with the file named in the selector; the frame's data object.
int32_t insert(Program& p, int32_t f, const std::filesystem::path& file)
{
    program::Answers answers;
    answers.then(program::type_name(vxwin::path_from_native(file.string())));
    click_slot(p, kEps);
    click_box(p, 18, 208 + 18);
    EXPECT_EQ(answers.seen(), std::vector<std::string>{"Import EPS Object"});
    int32_t huif = 0;
    EXPECT_EQ(dom_frdata(f, &huif), 0);
    return huif;
}

// Print Document to a printer, with the Advanced page's "Generic" or "PostScript" box (or
// neither) marked; the dialogs after it answered in turn.
void print_document(Program& p, const char* printer, int box, program::Answers::Answer then)
{
    program::Answers after;
    if (then)
        after.then(then);
    program::command_with_steps(p, 28, {
        program::choose_printer(printer),
        [](HWND dlg) { program::choose_tab(dlg, 0); },
        [](HWND dlg) {
            vxwin_input_click(program::centre(GetDlgItem(program::tab_page(dlg), program::kAllPages)), VK_LBUTTON);
        },
        [](HWND dlg) { program::choose_tab(dlg, program::kAdvanced); },
        [box](HWND dlg) {
            const HWND page = program::tab_page(dlg);
            for (int id : {kGenericBox, kPostScriptBox})
                if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != (id == box))
                    vxwin_input_click(program::centre(GetDlgItem(page, id)), VK_LBUTTON);
        },
        [](HWND dlg) { vxwin_input_click(program::centre(GetDlgItem(dlg, program::kPrintButton)), VK_LBUTTON); },
    });
    EXPECT_TRUE(after.all_used());
}

TEST_F(EpsFrames, AFilePlacedInARirorozoShowsItsPreviewAndPrints)
{
    if (!printjob::have("gs") || !printjob::have("pdftoppm"))
        GTEST_SKIP() << "Ghostscript or pdftoppm is not installed";
    // A picture of two halves, red and blue, 100 x 50 points: its EPS from Ghostscript's EPS writer,
    // its preview a TIFF Ghostscript rendered of it, behind the header of a DOS EPS file.
    const std::filesystem::path eps = dir / "made.eps", tif = dir / "preview.tif";
    ASSERT_TRUE(halves(dir.path(), eps));
    ASSERT_TRUE(run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=tiff24nc -sOutputFile='" + tif.string() +
                    "' '" + eps.string() + "'"));
    const std::string ps = file_text(eps), tiff = file_text(tif);
    ASSERT_NE(ps.find("%%BoundingBox: 0 0 100 50"), std::string::npos) << ps.substr(0, 400);
    const std::vector<uint8_t> file = epskit::dos_eps(ps, {}, std::vector<uint8_t>(tiff.begin(), tiff.end()));
    const std::filesystem::path placed = dir / "halves.eps";
    vxtest::write_file(placed, std::string(file.begin(), file.end()));

    vxtest::in_own_process([&] {
        VxFakePrinter laser{};
        laser.name = "PS Laser";
        laser.postscript = TRUE;
        laser.color = TRUE;
        vxwin_set_printers(&laser, 1, TRUE);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document

        const int32_t f = draw_rirorozo(p);
        HWND doc = program::doc_window();
        const int32_t huif = insert(p, f, placed);
        eps::EPSFRAME ef{};
        ASSERT_EQ(emm_get(huif, 0, sizeof ef, &ef), 0);
        EXPECT_EQ(ef.uif.handler, eps::kHandler);
        EXPECT_EQ(std::string(ef.name), "halves.eps");
        EXPECT_EQ(ef.EPSSize, ps.size());
        EXPECT_EQ(ef.flags, eps::EF_CROSS | eps::EF_SHOW);
        InvalidateRect(doc, nullptr, TRUE);
        p.pump();
        program::shot("eps_placed");
        // The title holds the document's temporary name.
        kwin::expect_picture(doc, "eps_frame_page", {RECT{0, 0, 2000, GetSystemMetrics(SM_CYCAPTION) + 4}});
        FRH fh{};
        ASSERT_EQ(emm_get(f, 0, sizeof fh, &fh), 0);

        auto print = [&](const char* printer, bool postscript, program::Answers::Answer then) {
            print_document(p, printer, postscript ? kPostScriptBox : 0, then);
        };

        // The PostScript printer takes the file through the escape at the frame's corners.
        print("PS Laser", true, nullptr);
        ASSERT_EQ(vxwin_printed_page_count(), 1);
        VxPrintedPage page{};
        ASSERT_TRUE(vxwin_printed_page(0, &page));
        // Besides the screens' PostScript, the one EPS file.
        std::vector<VxPrintedInsert> files;
        for (int i = 0; i < page.insert_count; ++i) {
            VxPrintedInsert one{};
            ASSERT_TRUE(vxwin_printed_insert(0, i, &one));
            if (one.escape == ENCAPSULATED_POSTSCRIPT)
                files.push_back(one);
        }
        ASSERT_EQ(files.size(), 1u);
        const VxPrintedInsert& in = files[0];
        EXPECT_EQ(std::string(in.data, size_t(in.size)), ps);
        // The corners in sixteenths of the printer's pixels, 300 dpi: the frame's size.
        ASSERT_EQ(page.xdpi, 300);
        EXPECT_NEAR((in.points[1].x - in.points[0].x) / 16.0, fh.width / 10000.0 * 300 / 25.4, 2);
        EXPECT_NEAR((in.points[2].y - in.points[0].y) / 16.0, fh.height / 10000.0 * 300 / 25.4, 2);

        // The PostScript file printer: Ghostscript renders the file placed in the page.
        const std::filesystem::path psout = dir / "page.ps";
        print("Print to PostScript", true, program::type_name(vxwin::path_from_native(psout.string())));
        ASSERT_TRUE(std::filesystem::exists(psout));
        EXPECT_NE(file_text(psout).find("%%BoundingBox: 0 0 100 50"), std::string::npos) << "the file is embedded";
        constexpr int kDpi = 50;
        int w = 0, h = 0;
        std::vector<uint32_t> px = printjob::rendered(psout, kDpi, &w, &h);
        ASSERT_FALSE(px.empty());
        EXPECT_TRUE(reddish(at(px, w, kDpi, fh, 0.25, 0.5))) << std::hex << at(px, w, kDpi, fh, 0.25, 0.5);
        EXPECT_TRUE(bluish(at(px, w, kDpi, fh, 0.75, 0.5))) << std::hex << at(px, w, kDpi, fh, 0.75, 0.5);

        // Unmarked, the PDF printer gets the frame's cross: its diagonals, no picture.
        const std::filesystem::path crossed = dir / "crossed.pdf";
        print("Print to PDF", false, program::type_name(vxwin::path_from_native(crossed.string())));
        px = printjob::rendered(crossed, kDpi, &w, &h);
        ASSERT_FALSE(px.empty());
        EXPECT_TRUE(paper(at(px, w, kDpi, fh, 0.25, 0.5))) << "no picture";
        EXPECT_TRUE(paper(at(px, w, kDpi, fh, 0.75, 0.5)));
        EXPECT_TRUE(ink_near(px, w, kDpi, fh, 0.5, 0.5)) << "the diagonals cross in the middle";
        EXPECT_TRUE(ink_near(px, w, kDpi, fh, 0.25, 0.25));

        // The information dialog's Use Preview: the PDF printer gets the preview.
        program::Answers info;
        info.then([](HWND dlg) {
            vxwin_input_click(program::centre(GetDlgItem(dlg, kInfoPreview)), VK_LBUTTON);
            program::tap(VK_RETURN);
        });
        click_slot(p, kEps);
        click_box(p, 74 + 18, 208 + 18);
        EXPECT_EQ(info.seen(), std::vector<std::string>{"EPS Object Information"});
        ASSERT_EQ(emm_get(huif, 0, sizeof ef, &ef), 0);
        EXPECT_EQ(ef.flags, eps::EF_PREVIEW | eps::EF_SHOW);
        const std::filesystem::path previewed = dir / "previewed.pdf";
        print("Print to PDF", false, program::type_name(vxwin::path_from_native(previewed.string())));
        px = printjob::rendered(previewed, kDpi, &w, &h);
        ASSERT_FALSE(px.empty());
        EXPECT_TRUE(reddish(at(px, w, kDpi, fh, 0.25, 0.5))) << std::hex << at(px, w, kDpi, fh, 0.25, 0.5);
        EXPECT_TRUE(bluish(at(px, w, kDpi, fh, 0.75, 0.5))) << std::hex << at(px, w, kDpi, fh, 0.75, 0.5);
        vxwin_use_system_printers();
    });
}

// An EPS file Ghostscript's EPS writer made, with no preview, printed to the PDF printer with the
// device context drawn on ("Generic" or "PostScript" marked): Ghostscript renders the artwork into
// the page at the printer's resolution. Without Ghostscript the printer offers no EPS escape and
// the frame prints as its cross.
TEST_F(EpsFrames, ThePdfPrinterPrintsTheArtworkThroughGhostscript)
{
    if (!printjob::have("gs") || !printjob::have("pdftoppm"))
        GTEST_SKIP() << "Ghostscript or pdftoppm is not installed";
    const std::filesystem::path placed = dir / "halves.eps";
    ASSERT_TRUE(halves(dir.path(), placed));
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        const int32_t f = draw_rirorozo(p);
        const int32_t huif = insert(p, f, placed);
        eps::EPSFRAME ef{};
        ASSERT_EQ(emm_get(huif, 0, sizeof ef, &ef), 0);
        ASSERT_EQ(ef.uif.handler, eps::kHandler);
        EXPECT_EQ(ef.flags, eps::EF_CROSS | eps::EF_SHOW) << "the cross where the printer takes no EPS";
        FRH fh{};
        ASSERT_EQ(emm_get(f, 0, sizeof fh, &fh), 0);
        constexpr int kDpi = 50;
        const struct {
            const char* name;
            int box;
            bool ghostscript;
        } cases[] = {
            {"postscript", kPostScriptBox, true},
            {"generic", kGenericBox, true},
            {"nogs", kPostScriptBox, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            vxtest::ScopedEnv gs("VELMORA_GHOSTSCRIPT", c.ghostscript ? std::optional<std::string>() : "/nowhere/gs");
            const std::filesystem::path pdf = dir / (std::string(c.name) + ".pdf");
            print_document(p, "Print to PDF", c.box, program::type_name(vxwin::path_from_native(pdf.string())));
            int w = 0, h = 0;
            const std::vector<uint32_t> px = printjob::rendered(pdf, kDpi, &w, &h);
            ASSERT_FALSE(px.empty());
            const uint32_t left = at(px, w, kDpi, fh, 0.25, 0.3), right = at(px, w, kDpi, fh, 0.75, 0.3);
            if (c.ghostscript) {
                EXPECT_TRUE(reddish(left)) << std::hex << left;
                EXPECT_TRUE(bluish(right)) << std::hex << right;
            } else {
                EXPECT_TRUE(paper(left)) << std::hex << left;
                EXPECT_TRUE(paper(right)) << std::hex << right;
                EXPECT_TRUE(ink_near(px, w, kDpi, fh, 0.5, 0.5)) << "the diagonals cross in the middle";
            }
        }
    });
}

// A metafile preview (our writer's) on screen, its frame turned by 30 degrees.
TEST_F(EpsFrames, AMetafilePreviewTurnsWithItsFrame)
{
    const std::filesystem::path placed = dir / "disc.eps";
    const std::vector<uint8_t> file = epskit::dos_eps(epskit::postscript(200, 100), epskit::wmf_picture());
    vxtest::write_file(placed, std::string(file.begin(), file.end()));
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        const int32_t f = draw_rirorozo(p);
        const int32_t huif = insert(p, f, placed);
        eps::EPSFRAME ef{};
        ASSERT_EQ(emm_get(huif, 0, sizeof ef, &ef), 0);
        EXPECT_NE(ef.PrevOff, 0u);
        EXPECT_EQ(ef.flags, eps::EF_CROSS | eps::EF_SHOW);
        InvalidateRect(program::doc_window(), nullptr, TRUE);
        p.pump();
        program::shot("eps_upright");
        FRH h{};
        ASSERT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        h.angle = 3000;
        ASSERT_EQ(emm_put(f, 0, sizeof h, &h), 0);
        dom_mark(f);
        HWND doc = program::doc_window();
        InvalidateRect(doc, nullptr, TRUE);
        p.pump();
        program::shot("eps_turned");
        kwin::expect_picture(doc, "eps_frame_turned", {RECT{0, 0, 2000, GetSystemMetrics(SM_CYCAPTION) + 4}});
    });
}

}  // namespace
