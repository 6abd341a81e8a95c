// Painting into a picture as a user does it: a TIFF picture (made by ImageMagick) imported into a
// picture frame, Brush chosen on the module bar, a block brush and the user colour picked in its
// box, a click on the picture, a stroke dragged over it and a right click; the window is compared
// with a checked-in picture, and the stroke is still in the picture after saving and opening the
// document again. A picture the brush cannot write back into is refused with its reason.

#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "vxk/docfile.h"
#include "vxk/docman.h"
#include "vxk/frames.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/picture.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/testing.h"

namespace {

using program::Program;

constexpr uint32_t kBrush = vx_fourcc("BRUS");

class Brush : public program::UserTest {};

// The first raster part of the picture of the page's topmost frame, header and pixels.
std::string picture_bytes()
{
    const std::vector<int32_t> frames = program::page_frames();
    if (frames.empty())
        return {};
    int32_t pic = 0, part = 0;
    EXPECT_EQ(emm_get(frames.back(), sizeof(FRH), 4, &pic), 0);
    EXPECT_EQ(emm_get(pic, sizeof(BMH), 4, &part), 0);
    uint32_t size = 0;
    EXPECT_EQ(emm_size(part, &size), 0);
    std::string s(size, '\0');
    EXPECT_EQ(emm_get(part, 0, size, s.data()), 0);
    return s.substr(sizeof(BMP));
}

TEST_F(Brush, AStrokeDraggedOverAnImportedPictureIsWrittenBackAndSaved)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        const std::string imported = picture_bytes();
        ASSERT_FALSE(imported.empty());

        program::click_slot(p, kBrush);
        program::click_box(p, 18, 134 + 18);    // Block brush 10, 6 x 6
        program::click_box(p, 29 + 12, 2 + 10);  // the colour box
        program::click_box(p, 2 + 60, 25 + 3);   // the user colour
        program::shot("brush-colours");
        program::click_box(p, 2 + 12, 2 + 10);   // back to the brushes

        // The picture frame stands at a third of the window, 120 x 80 pixels.
        RECT r;
        GetClientRect(doc, &r);
        const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
        vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);  // painting mode
        p.run_for(300);
        dem_markchanged(0, false);

        // The stroke: pressed at its start, then followed by the painting loop's polling. Whatever
        // asks for the buttons before the loop runs takes the first steps, which stay put.
        const POINT from{a.x + 20, a.y + 20};
        std::vector<VxPolledInput> script(300, VxPolledInput{from.x, from.y, 0, FALSE});
        for (int k = 1; k <= 16; ++k)
            script.push_back({from.x + 5 * k, from.y + 2 * k, 0, FALSE});
        script.push_back({0, 0, VK_LBUTTON, FALSE});
        vxwin_input_mouse_move(from.x, from.y);
        vxwin_script_polled_input(script.data(), int(script.size()));
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        p.run_for(300);
        EXPECT_EQ(vxwin_polled_input_left(), 0) << "the stroke was followed to its end";
        vxwin_input_click(POINT{a.x + 110, a.y + 70}, VK_RBUTTON);  // written back
        p.run_for(300);
        EXPECT_TRUE(dem_ischanged(0)) << "closing would lose the stroke without asking";
        const std::string painted = picture_bytes();
        EXPECT_NE(painted, imported);
        program::shot("brush-stroke");
        kwin::expect_picture(doc, "brush_stroke", {RECT{20, 3, 300, 20}});

        program::Answers answers;
        const std::string file = (dir / "painted.vdk").string();
        answers.then(program::type_name(file));
        program::command(p, 23);  // Save
        ASSERT_TRUE(std::filesystem::exists(file));
        program::command(p, 22);  // Close
        ASSERT_EQ(dem_loaddoc(file.c_str()), 0);
        p.pump();
        EXPECT_EQ(picture_bytes(), painted) << "the stroke was saved with the picture";
    });
}

// A picture made of two parts, as older documents hold them, could be painted but never take the
// painting back: the click that would start painting tells the user so, and nothing is painted.
TEST_F(Brush, APictureOfSeveralPartsIsRefusedWithAReason)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        int32_t pic = 0, first = 0;
        ASSERT_EQ(emm_get(frames.back(), sizeof(FRH), 4, &pic), 0);
        ASSERT_EQ(emm_get(pic, sizeof(BMH), 4, &first), 0);
        BMHD whole{};
        ASSERT_EQ(emm_get(pic, sizeof(BMH) + 4, sizeof whole, &whole), 0);
        // The lower half of the picture made a second part: the placement tree names both.
        int32_t second = 0;
        ASSERT_GE(emm_dup(first, &second), 0);
        ASSERT_GE(dsm_link(second, pic), 0);
        const uint32_t top = whole.height / 2;
        const BMHD tree[3] = {{0, 0, whole.width, whole.height, 2 * int32_t(sizeof(BMHD))},
                              {0, 0, whole.width, top, 0},
                              {0, int32_t(top), whole.width, whole.height - top, -1}};
        const uint32_t at = sizeof(BMH) + 8;
        ASSERT_GE(emm_resz(pic, at + sizeof tree, nullptr), 0);
        ASSERT_EQ(emm_put(pic, at, sizeof tree, tree), 0);
        const std::string before = picture_bytes();

        program::click_slot(p, kBrush);
        RECT r;
        GetClientRect(doc, &r);
        const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
        program::Answers answers;
        std::vector<std::string> texts;
        answers.then([&](HWND d) {
            char s[256] = "";
            GetDlgItemTextA(d, 100, s, sizeof s);
            texts.push_back(s);
            program::shot("brush-several-parts");
            kwin::expect_picture(d, "brush_several_parts", {});
            vxwin_dialog_press(d, IDOK);
        });
        vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);
        p.run_for(300);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Unknown Image Type"});
        EXPECT_EQ(texts, std::vector<std::string>{"This type of image cannot be edited by the Brush module."});
        EXPECT_TRUE(answers.all_used());

        // Not in painting mode: the right click writes nothing back and the picture is as it was.
        vxwin_input_click(POINT{a.x + 110, a.y + 70}, VK_RBUTTON);
        p.run_for(300);
        EXPECT_EQ(picture_bytes(), before);
        EXPECT_TRUE(answers.seen().empty());
    });
}

// Shift+click in painting mode picks the colour under the pointer and paints nothing, also when
// Shift is let go before the click is told; the next plain click paints a dab of the picked
// colour.
TEST_F(Brush, AShiftClickOnlyPicksTheColour)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        HWND doc = rasterui::quarters_picture(p, dir.path());
        const std::string imported = picture_bytes();
        ASSERT_FALSE(imported.empty());
        program::click_slot(p, kBrush);
        program::click_box(p, 18, 134 + 18);  // Block brush 10, 6 x 6
        // The picture frame stands at a third of the window, 120 x 80 pixels: red, green above,
        // blue, yellow below.
        RECT r;
        GetClientRect(doc, &r);
        const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
        vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);  // painting mode
        p.run_for(300);

        const POINT blue{a.x + 15, a.y + 65}, red{a.x + 30, a.y + 12};
        vxwin_input_mouse_move(blue.x, blue.y);
        p.run_for(100);
        vxwin_input_key(VK_SHIFT, TRUE);
        vxwin_input_mouse_button(VK_LBUTTON, TRUE);
        vxwin_input_mouse_button(VK_LBUTTON, FALSE);
        vxwin_input_key(VK_SHIFT, FALSE);
        p.run_for(300);
        vxwin_input_click(POINT{a.x + 110, a.y + 70}, VK_RBUTTON);  // written back
        p.run_for(300);
        EXPECT_EQ(picture_bytes(), imported) << "the Shift click painted nothing";

        vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);  // painting mode again
        p.run_for(300);
        vxwin_input_click(red, VK_LBUTTON);
        p.run_for(300);
        vxwin_input_click(POINT{a.x + 110, a.y + 70}, VK_RBUTTON);
        p.run_for(300);
        EXPECT_NE(picture_bytes(), imported) << "the plain click painted";
        POINT at = red;
        ScreenToClient(doc, &at);
        HDC dc = GetDC(doc);
        const COLORREF dab = GetPixel(dc, at.x, at.y);
        ReleaseDC(doc, dc);
        EXPECT_LT(GetRValue(dab), 100) << std::hex << dab << ": the blue picked, not the red under it";
        EXPECT_GT(GetBValue(dab), 150) << std::hex << dab;
        program::shot("brush-picked");
        kwin::expect_picture(doc, "brush_picked", {RECT{20, 3, 300, 20}});
    });
}

}  // namespace
