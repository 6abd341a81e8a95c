// The Vector Editor as a user meets it: a raster area drawn on the page, the editor opened on it
// with the conversion accepted, the window shown over the page with the main program's File and
// Window menus grey; its close box and No give the raster area back; opened again and closed with
// the tools box, the page shows the area as a vector frame.

#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "user.h"
#include "vxk/document.h"
#include "vxk/records.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;
using program::shot;

constexpr uint32_t kVector = 0x17047000;

// A raster area drawn with the mouse in the document window: two clicks a corner each.
void draw_area(Program& p)
{
    click_slot(p, program::kFrames);
    click_box(p, 39 + 16, 62 + 16);
    HWND doc = program::doc_window();
    RECT r;
    GetClientRect(doc, &r);
    const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
    for (POINT at : {a, POINT{a.x + 160, a.y + 90}}) {
        vxwin_input_click(at, VK_LBUTTON);
        p.run_for(300);
    }
}

uint8_t kind_of(int32_t f)
{
    uint8_t type = 0;
    dom_frtype(f, &type, nullptr, nullptr);
    return type;
}

bool grey(HMENU m, int pos) { return (GetMenuState(m, UINT(pos), MF_BYPOSITION) & MF_GRAYED) != 0; }

class VectorEditor : public program::UserTest {};

TEST_F(VectorEditor, ARasterAreaOpenedGivenBackAndConverted)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);  // New Document
        draw_area(p);
        const std::vector<int32_t> frames = program::page_frames();
        ASSERT_FALSE(frames.empty());
        const int32_t f = frames.back();
        ASSERT_EQ(kind_of(f), RK_RAF);

        click_slot(p, kVector);
        program::Answers answers;
        answers.then(program::press(1));  // convert: Yes
        click_box(p, 16, 23 + 16);        // Open Vector Editor
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Convert Raster Area Frame"});
        HWND editor = FindWindowA("Vector", nullptr);
        ASSERT_NE(editor, nullptr);
        p.pump();
        EXPECT_EQ(kind_of(f), RK_OGR);
        HMENU menu = GetMenu(p.frame());
        EXPECT_TRUE(grey(menu, 0) && grey(menu, 3)) << "File and Window";
        EXPECT_FALSE(grey(menu, 1));
        shot("vector_editor_area");
        kwin::expect_picture(editor, "vector_editor_area", {RECT{0, 0, 300, GetSystemMetrics(SM_CYCAPTION) + 4}});

        // The close box, No: the raster area again.
        answers.then(program::press(2));
        vxwin_input_click(program::close_box(editor), VK_LBUTTON);
        p.pump();
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Close Vector Editor"});
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(kind_of(f), RK_RAF);
        EXPECT_FALSE(grey(menu, 0) || grey(menu, 3));

        // Opened again and closed with the tools box: a vector frame on the page.
        answers.then(program::press(1));
        click_box(p, 16, 23 + 16);
        editor = FindWindowA("Vector", nullptr);
        ASSERT_NE(editor, nullptr);
        click_box(p, 16, 60 + 16);  // Close Vector Editor
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(kind_of(f), RK_OGR);
        p.pump();
        shot("vector_page_closed");
        kwin::expect_picture(program::doc_window(), "vector_page_closed", {});
        EXPECT_TRUE(answers.all_used());
    });
}

}  // namespace
