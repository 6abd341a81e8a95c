// The Line, Raster Area and Toolbox modules as a new user meets them: their icons on the module
// bar open their boxes; a thicker weight chosen in the Line box thickens the selected line in the
// window; a text frame converted into a bitmap frame gets a picture frame on top of it.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/frames.h"
#include "vxk/mbox.h"
#include "vxk/memory.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;
using program::shot;
using program::slot_of;
using program::top_box;
using program::slot_x;

using program::kFrames;
using program::kLine;
using program::kRaster;
using program::kToolbox;

HWND bar(Program& p) { return GetDlgItem(p.frame(), APP_MODULEBAR); }

// The current page's frames, bottom first.
std::vector<int32_t> page_frames()
{
    int32_t sub = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    uint32_t n = 0;
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    std::vector<int32_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        dsm_lstsub(sub, i, &v[i]);
    return v;
}

uint8_t kind_of(int32_t f)
{
    uint8_t type = 0;
    dom_frtype(f, &type, nullptr, nullptr);
    return type;
}

// A frame drawn with the mouse in the document window after choosing its kind in the Frames
// box: two clicks a corner each, 120 x 60 pixels apart; the first corner in screen coordinates.
POINT draw_frame(Program& p, int item_x, int item_y)
{
    click_slot(p, kFrames);
    click_box(p, item_x, item_y);
    HWND doc = program::doc_window();
    RECT r;
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 120, a.y + 60}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
    return a;
}

// Pixels of the screen in a rectangle, as 0xRRGGBB.
std::vector<uint32_t> screen_pixels(RECT r)
{
    vxtest::TempDir tmp;
    const std::string file = (tmp / "screen.png").string();
    EXPECT_TRUE(vxwin_screenshot(nullptr, file.c_str()));
    int w = 0, h = 0;
    std::vector<uint32_t> all;
    EXPECT_TRUE(kwin::read_png(file, w, h, all));
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(x >= 0 && y >= 0 && x < w && y < h ? all[size_t(y) * w + x] : 0);
    return out;
}

void write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& px)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = px[size_t(y) * w + x];
            row[size_t(x) * 3] = uint8_t(c >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

class Attributes : public program::UserTest {};

TEST_F(Attributes, IconsOpenTheirBoxes)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);  // the staged setup, as a fresh installation starts
        program::command(p, 18);   // New Document

        // The three icons side by side, as the module bar shows them (scrolled to each in turn).
        constexpr int kW = 25, kH = 32;
        std::vector<uint32_t> icons(size_t(3 * kW) * kH);
        const uint32_t ids[3] = {kLine, kRaster, kToolbox};
        for (int i = 0; i < 3; ++i) {
            program::reveal(p, ids[i]);
            const int k = slot_of(ids[i]);
            ASSERT_GE(k, 0) << i;
            const POINT at = vxwin_client_point(bar(p), slot_x(k), 0);
            const std::vector<uint32_t> px = screen_pixels(RECT{at.x, at.y, at.x + kW, at.y + kH});
            for (int y = 0; y < kH; ++y)
                std::copy_n(px.begin() + y * kW, kW, icons.begin() + size_t(y) * 3 * kW + size_t(i) * kW);
        }
        const std::string reference = std::string(VX_TEST_DATA_DIR) + "/attribute_icons.png";
        if (std::getenv("VX_UPDATE_PICTURES"))
            write_png(reference, 3 * kW, kH, icons);
        int w = 0, h = 0;
        std::vector<uint32_t> want;
        ASSERT_TRUE(kwin::read_png(reference, w, h, want));
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(3 * kW, kH));
        EXPECT_TRUE(icons == want) << "the module-bar icons";

        struct Box {
            uint32_t id;
            const char* caption;
            const char* picture;
        };
        for (const Box& b : {Box{kLine, "Line", "attributes_line_box"}, {kRaster, "Raster Area", "attributes_area_box"},
                             {kToolbox, "Toolbox", "attributes_toolbox_box"}}) {
            click_slot(p, b.id);
            uint32_t shown = 0;
            HWND box = top_box(&shown);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(shown, b.id) << b.caption;
            char caption[32] = "";
            GetWindowTextA(box, caption, sizeof caption);
            EXPECT_STREQ(caption, b.caption);
            shot(b.picture);
            kwin::expect_picture(box, b.picture, {RECT{0, 0, 200, GetSystemMetrics(SM_CYCAPTION) + 3}});
        }
        EXPECT_EQ(set_mmpb()->ftype, 4) << "the Raster Area module was the last of the two";
    });
}

// The dark pixels of a column of the screen from y0 to y1.
int dark_run(int x, int y0, int y1)
{
    int n = 0;
    for (uint32_t c : screen_pixels(RECT{x, y0, x + 1, y1}))
        n += ((c >> 16) & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && (c & 0xFF) < 96;
    return n;
}

TEST_F(Attributes, AThickerWeightThickensTheSelectedLine)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        const size_t before = page_frames().size();
        const POINT corner = draw_frame(p, 2 + 16, 62 + 16);  // Line Frame
        const std::vector<int32_t> frames = page_frames();
        ASSERT_EQ(frames.size(), before + 1);
        const int32_t line = frames.back();
        ASSERT_EQ(kind_of(line), RK_LIF);
        GSH g{};
        ASSERT_EQ(emm_get(line, 0, sizeof g, &g), 0);
        ASSERT_NE(g.gstat & FRH_SELECTED, 0) << "a new frame is selected";
        p.run_for(300);
        // Across the line in the middle of the frame, clear of its marks.
        const int x = corner.x + 60, y0 = corner.y + 8, y1 = corner.y + 52;
        const int thin = dark_run(x, y0, y1);
        shot("line-thin");
        EXPECT_GE(thin, 1);
        EXPECT_LE(thin, 3);

        click_slot(p, kLine);
        click_box(p, 74 + 17, 2 + 10);  // the Line Style tab
        program::Answers answers;
        answers.then([](HWND d) {
            SetDlgItemTextA(d, 8, "3");
            vxwin_dialog_press(d, IDOK);
        });
        click_box(p, 2 + 10, 140 + 10);  // the weight field: 3 mm typed
        p.run_for(300);
        shot("line-thick");
        EXPECT_EQ(answers.seen().size(), 1u);
        int32_t data = 0;
        ASSERT_EQ(dom_frdata(line, &data), 0);
        LIF l{};
        ASSERT_EQ(emm_get(data, 0, sizeof l, &l), 0);
        EXPECT_EQ(l.lwidth, 30000u) << "3 mm";
        const int thick = dark_run(x, y0, y1);
        EXPECT_GT(thick, 5 * thin) << "the line is drawn thicker";
    });
}

TEST_F(Attributes, ATextFrameConvertedToABitmapFrame)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        const size_t before = page_frames().size();
        draw_frame(p, 2 + 16, 25 + 16);  // Text Frame
        std::vector<int32_t> frames = page_frames();
        ASSERT_EQ(frames.size(), before + 1);
        const int32_t text = frames.back();
        ASSERT_EQ(kind_of(text), RK_FTX);

        click_slot(p, kToolbox);
        click_box(p, 56 + 26, 2 + 10);  // the Convert Frame tab
        program::Answers answers;
        answers.then(program::all({[](HWND d) { SetDlgItemTextA(d, 100, "150"); }, program::click(103),
                                   program::click(IDOK)}));
        click_box(p, 2 + 16, 136 + 16);  // Convert Contents to Bitmap
        p.run_for(300);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Convert to Bitmap Frame"});
        shot("converted");
        frames = page_frames();
        ASSERT_EQ(frames.size(), before + 2);
        EXPECT_EQ(frames[frames.size() - 2], text) << "the text frame stays, below";
        EXPECT_EQ(kind_of(frames.back()), RK_BMH) << "a picture frame on top";
        GSH g{};
        ASSERT_EQ(emm_get(frames.back(), 0, sizeof g, &g), 0);
        EXPECT_NE(g.gstat & FRH_SELECTED, 0);
        ASSERT_EQ(emm_get(text, 0, sizeof g, &g), 0);
        EXPECT_EQ(g.gstat & FRH_SELECTED, 0);
        EXPECT_EQ(set_mmpb()->ftype, 1);
    });
}

}  // namespace
