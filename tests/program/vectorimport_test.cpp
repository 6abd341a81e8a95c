// Drawings brought into vector frames as a user does it: a vector frame drawn with the Frames
// box, File > Import with the HPGL driver and an HP-GL plot (lines in three pens, a filled
// polygon, a circle, a label), the pen colours confirmed; the window compared with a checked-in
// picture. Then File > Export through VVG and the file imported into a second vector frame, which
// gets the same drawing.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "importuser.h"
#include "vectoruser.h"
#include "vvgfix.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/vector.h"

namespace {

using program::Program;

constexpr char kPlot[] =
    "IN;SP1;PU1000,1000;PD9000,1000,9000,7000,1000,7000,1000,1000;"
    "SP2;PU2000,2000;PD8000,6000;PU2000,6000;PD8000,2000;"
    "SP4;PU5000,4000;CI1500;"
    "SP3;PM0;PU3000,5000;PD4000,6500,5000,5000;PM2;FP;"
    "SP1;PU1500,1500;LBlabels are not drawn\x03;PU0,0;";

// A vector frame drawn with the Frames box.
void draw_vector_frame(Program& p, int x, int y)
{
    program::click_slot(p, program::kFrames);
    program::click_box(p, 76 + 16, 25 + 16);  // Vector Graphic Frame
    EXPECT_EQ(set_mmpb()->ftype, 2);
    HWND doc = program::doc_window();
    const POINT a = vxwin_client_point(doc, x, y);
    for (POINT at : {a, POINT{a.x + 180, a.y + 135}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

// File > Import or Export (command) through the VVG driver with the file path, its name typed into
// the selector and OK pressed.
void through_vvg(Program& p, int command, const std::filesystem::path& path)
{
    program::Answers answers;
    answers
        .then([](HWND d) {
            HWND list = GetDlgItem(d, 3);
            const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("VVG 1.x"));
            EXPECT_GE(at, 0);
            SendMessageA(list, LB_SETSEL, FALSE, -1);
            SendMessageA(list, LB_SETSEL, TRUE, at);
            vxwin_dialog_press(d, 27);
        })
        .then([path](HWND d) {
            SetWindowTextA(program::child_of_class(d, "EDIT"), path.string().c_str());
            vxwin_dialog_press(d, IDOK);
        });
    program::command(p, command);
    p.run_for(300);
    EXPECT_TRUE(answers.all_used());
}

// The objects of the vector group of a frame.
std::string objects_of(int32_t f)
{
    uint8_t type = 0, stype = 0;
    int32_t hdat = 0;
    EXPECT_EQ(dom_frtype(f, &type, &stype, &hdat), 0);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(hdat, &size), 0);
    std::string b(size, '\0');
    EXPECT_EQ(emm_get(hdat, 0, size, b.data()), 0);
    return b;
}

class VectorImport : public program::UserTest {};

// The program started on the staged setup with a new document, a vector frame drawn and the
// drawing `bytes` written to `file` imported into it: the frame (0 when none came).
int32_t imported_drawing(Program& p, const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    vxtest::write_file(file, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(p.open(""), 0);
    program::command(p, program::kNewCommand);
    draw_vector_frame(p, 300, 80);
    through_vvg(p, program::kImportCommand, file);
    const std::vector<int32_t> frames = program::page_frames();
    return frames.empty() ? 0 : frames.back();
}

// The vector editor opened from its module box on the selected frame.
HWND open_vector_editor(Program& p)
{
    program::click_slot(p, vectoruser::kVector);
    program::click_box(p, 16, 23 + 16);  // Open Vector Editor
    p.run_for(300);
    return FindWindowA("Vector", nullptr);
}

// The pixels of a that b lacks within one pixel of where they stand (b the same size).
int pixels_away(const kwin::Pixels& a, const kwin::Pixels& b)
{
    EXPECT_EQ(std::make_pair(a.w, a.h), std::make_pair(b.w, b.h));
    int away = 0;
    for (int y = 0; y < std::min(a.h, b.h); ++y)
        for (int x = 0; x < std::min(a.w, b.w); ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = x + dx >= 0 && y + dy >= 0 && x + dx < b.w && y + dy < b.h && b.at(x + dx, y + dy) == a.at(x, y);
            if (!near && away++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " of " << std::hex << a.at(x, y) << " not near";
        }
    return away;
}

TEST_F(VectorImport, APlotImportedAndCarriedThroughVvg)
{
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "plot.plt", kPlot);
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, program::kNewCommand);
        draw_vector_frame(p, 300, 80);
        const auto seen = rasterui::import_file(p, "HPGL Import", (dir / "plot.plt").string(),
                                                {[](HWND d) { vxwin_dialog_press(d, IDOK); }});
        ASSERT_FALSE(seen.seen.empty());
        EXPECT_EQ(seen.seen.back(), "HPGL Import") << "the pen colours are asked";
        p.run_for(300);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        const int32_t plot = frames.back();
        const std::string drawing = objects_of(plot);
        ASSERT_GT(drawing.size(), sizeof(OGR) + 4 * sizeof(VOH)) << "the plot's objects";
        HWND doc = program::doc_window();
        program::shot("vector-import-plot");
        kwin::expect_picture(doc, "vector_import_plot", {RECT{20, 3, 300, 20}});

        through_vvg(p, program::kExportCommand, dir / "plot.vvg");
        ASSERT_TRUE(std::filesystem::exists(dir / "plot.vvg"));
        draw_vector_frame(p, 300, 300);
        through_vvg(p, program::kImportCommand, dir / "plot.vvg");
        const std::vector<int32_t> now = program::page_frames();
        ASSERT_EQ(now.size(), frames.size() + 1);
        const std::string copy = objects_of(now.back());
        EXPECT_EQ(copy.substr(sizeof(OGR)), drawing.substr(sizeof(OGR))) << "the same objects through the file";
        OGR a{}, b{};
        std::memcpy(&a, drawing.data(), sizeof a);
        std::memcpy(&b, copy.data(), sizeof b);
        // The natural size travels in 1/720 inch, 353 base units.
        EXPECT_NEAR(double(a.bestw), double(b.bestw), 353);
        EXPECT_NEAR(double(a.besth), double(b.besth), 353);
        program::shot("vector-import-vvg");
    });
}

// A drawing of the own vector file whose paths run to their records' ends without an end word,
// brought in with File > Import: Open Vector Editor takes it up (no alert, no refusal), the window
// shows its four paths, and closed with the tools box the frame holds them, each ended.
TEST_F(VectorImport, AnImportedDrawingWithoutEndWordsOpensInTheVectorEditor)
{
    vxtest::in_own_process([&] {
        Program p;
        const int32_t f = imported_drawing(p, dir / "open.vvg", vvgfix::open_paths());
        ASSERT_NE(f, 0);
        const std::string imported = objects_of(f);
        ASSERT_GT(imported.size(), sizeof(OGR) + 4 * sizeof(VOH)) << "the drawing's objects";
        program::shot("vector-import-open-paths");
        kwin::expect_picture(program::doc_window(), "vector_import_open_paths", {RECT{20, 3, 300, 20}});

        program::Answers answers;
        HWND editor = open_vector_editor(p);
        ASSERT_NE(editor, nullptr) << "the editor opened";
        EXPECT_TRUE(answers.seen().empty()) << "nothing said";
        program::shot("vector-editor-open-paths");
        kwin::expect_picture(editor, "vector_editor_open_paths", {});

        program::click_box(p, 16, 60 + 16);  // Close Vector Editor
        p.run_for(300);
        EXPECT_EQ(FindWindowA("Vector", nullptr), nullptr);
        // Every path of the frame now ends with its end word inside its record.
        const std::string now = objects_of(f);
        std::vector<int16_t> ends;
        auto walk = [&](auto&& self, size_t off, size_t end) -> void {
            while (off + 2 <= end) {
                VOBJ o;
                if (read_object(reinterpret_cast<const uint8_t*>(now.data()), uint32_t(off), uint32_t(end), 0, &o) < 0 ||
                    o.kind == VO_END)
                    return;
                bool ended = false;
                if (o.kind < VO_SUBOBJECT)
                    ends.push_back(int16_t(vec_pathlen(now.data() + off + sizeof(VOH), o.size - sizeof(VOH), &ended)));
                if (o.kind < VO_SUBOBJECT && !ended)
                    ADD_FAILURE() << "a path without its end word at " << off;
                if (o.vis)
                    self(self, off + o.vis, off + o.size);
                off += o.size;
            }
        };
        walk(walk, sizeof(OGR), now.size());
        EXPECT_EQ(ends, (std::vector<int16_t>{14, 14, 22, 22})) << "the lines and curves with their end words";
    });
}

// A drawing written by another program whose path runs a line and then holds an arc that starts
// elsewhere: the page draws a line from the line's end to the arc's first point. Opened in the
// vector editor, the editor shows that shape (not a curve bulging from the line's end), and
// its close box answered Yes, which writes the drawing back without an edit, leaves the page as
// it was.
TEST_F(VectorImport, AnArcStartingAwayFromItsPathKeepsItsShapeThroughTheEditor)
{
    vxtest::in_own_process([&] {
        constexpr uint32_t kNone = 0x20000000, kBlack = 0, kLine = 2u << 23 | 200;
        const vvgfix::Words words{0, 1000, 14000, 1, 6000, 14000, 3, 11000, 8192, 4000, 6000, 90, 270, 15};
        Program p;
        const int32_t f = imported_drawing(
            p, dir / "arc.vvg",
            vvgfix::file(1100, vvgfix::Be().raw(vvgfix::path(4, words, kNone, kBlack, kLine)).w(48).b, {}, 7200, 7200));
        ASSERT_NE(f, 0);
        HWND doc = program::doc_window();
        p.run_for(300);
        program::shot("vector-arc-page-before");
        kwin::expect_picture(doc, "vector_arc_page", {RECT{20, 3, 300, 20}});
        const kwin::Pixels before = kwin::client_pixels(doc);

        program::Answers answers;
        HWND editor = open_vector_editor(p);
        ASSERT_NE(editor, nullptr) << "the editor opened";
        program::shot("vector-arc-editor");
        kwin::expect_picture(editor, "vector_arc_editor", {});

        // The close box asks even without an edit; Yes writes the drawing back.
        answers.then(program::press(1));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        p.run_for(300);
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Vector Editor"});
        program::shot("vector-arc-page-after");
        // The arc came back as the editor's curves, which the page draws within a pixel of the
        // arc; the shape is the one drawn before, pixel for pixel but for that.
        const kwin::Pixels after = kwin::client_pixels(doc);
        EXPECT_EQ(pixels_away(before, after), 0) << "the page as before the editor";
        EXPECT_EQ(pixels_away(after, before), 0) << "the page as before the editor";
        kwin::expect_picture(doc, "vector_arc_page_written", {RECT{20, 3, 300, 20}});

        // The frame's path: the line, a line to the arc's first point, then the arc's curves.
        const std::string now = objects_of(f);
        OGR g{};
        std::memcpy(&g, now.data(), sizeof g);
        const size_t at = sizeof g + 8 * size_t(g.nsub) + sizeof(VOH);
        ASSERT_GE(now.size(), at + 2 * 10);
        int16_t w[10];
        std::memcpy(w, now.data() + at, sizeof w);
        EXPECT_EQ(std::vector<int16_t>(w, w + 10), (std::vector<int16_t>{0, 1000, 14000, 1, 6000, 14000, 1, 11000, 2192, 2}));
    });
}

// Labels of plotutils (`pic2plot -T hpgl -f 0.06` of the pic lines `"1.5" at 0,0`, `"1.5" at
// 2,1.5` and `"1.5" at 4,3`: each stroke of the glyphs a polygon-mode path) imported into a vector frame at page zoom: its decimal point, a path
// narrower than a pixel, stays on the screen beside the digits.
TEST_F(VectorImport, APlottedLabelKeepsItsDecimalPointAtPageZoom)
{
    vxtest::in_own_process([&] {
        std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/label_plotutils.plt", dir / "label.plt");
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, program::kNewCommand);
        draw_vector_frame(p, 300, 80);
        rasterui::import_file(p, "HPGL Import", (dir / "label.plt").string(),
                              {[](HWND d) { vxwin_dialog_press(d, IDOK); }});
        p.run_for(300);
        HWND doc = program::doc_window();
        program::shot("vector-import-label");
        kwin::expect_picture(doc, "vector_import_label", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace

namespace {

// A Photoshop EPS file (laid out as Photoshop writes it: a 2 x 2 grey picture in binary rows and
// a clipping path) imported into a picture frame drawn with the Frames box, the path imported as
// a mask and the picture kept at its frame's size: a mask group in the frame's place, the picture
// drawn inside the path only.
TEST_F(VectorImport, APhotoshopEpsWithAPathBecomesAMaskGroup)
{
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "photo.eps",
                           "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: Adobe Photoshop Version 5.0\r\n"
                           "%ImageData: 2 2 8 1 0 3 1 \"beginimage\"\r\n"
                           "newpath 0.500000 0.050000 m 0.950000 0.500000 l 0.500000 0.950000 l closepath clip\r\n"
                           "%%BeginBinary: 4\r\nbeginimage\r\n\x10\x80\x80\xF0\r\n%%EndBinary\r\n");
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        const size_t count = program::page_frames().size();
        const auto seen = rasterui::import_file(p, "Adobe Photoshop EPS Import", (dir / "photo.eps").string(),
                                                {[](HWND d) { vxwin_dialog_press(d, 1); },    // Import the mask
                                                 [](HWND d) { vxwin_dialog_press(d, 2); }});  // no optimising
        EXPECT_EQ(seen.seen, (std::vector<std::string>{"Import Raster Graphic", "Import Photoshop EPS Image",
                                                       "Import Mask?", "Optimize Image"}));
        p.run_for(300);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_EQ(frames.size(), count) << "the group took the picture's place";
        FRH g{};
        ASSERT_EQ(emm_get(frames.back(), 0, sizeof g, &g), 0);
        EXPECT_EQ(g.hd.stype, 4) << "a mask group";
        program::shot("eps-mask-group");
        kwin::expect_picture(doc, "eps_mask_group", {RECT{20, 3, 300, 20}});
    });
}


// The same as a larger picture in hexadecimal rows, as Photoshop writes them without
// "%%BeginBinary".
TEST_F(VectorImport, AHexadecimalPhotoshopEpsWithAPathBecomesAMaskGroup)
{
    vxtest::in_own_process([&] {
        std::string rows;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                static const char* hx = "0123456789ABCDEF";
                const int v = x * 4 + y * 2;  // a ramp of 0 to 250
                rows += hx[v >> 4], rows += hx[v & 15];
            }
            rows += "\r\n";
        }
        vxtest::write_file(dir / "hex.eps",
                           "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: Adobe Photoshop Version 5.0\r\n"
                           "%ImageData: 48 32 8 1 0 3 2 \"beginimage\"\r\n"
                           "newpath 0.500000 0.050000 m 0.950000 0.500000 l 0.500000 0.950000 l closepath clip\r\n"
                           "beginimage\r\n" + rows + "%%EOF\r\n");
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::new_picture_frame(p);
        const size_t count = program::page_frames().size();
        const auto seen = rasterui::import_file(p, "Adobe Photoshop EPS Import", (dir / "hex.eps").string(),
                                                {[](HWND d) { vxwin_dialog_press(d, 1); },
                                                 [](HWND d) { vxwin_dialog_press(d, 2); }});
        EXPECT_EQ(seen.seen, (std::vector<std::string>{"Import Raster Graphic", "Import Photoshop EPS Image",
                                                       "Import Mask?", "Optimize Image"}));
        p.run_for(300);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_EQ(frames.size(), count);
        FRH g{};
        ASSERT_EQ(emm_get(frames.back(), 0, sizeof g, &g), 0);
        EXPECT_EQ(g.hd.stype, 4) << "a mask group";
        program::shot("eps-hex-mask-group");
        kwin::expect_picture(doc, "eps_hex_mask_group", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
