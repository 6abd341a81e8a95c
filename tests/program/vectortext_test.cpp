// A headline turned into outlines as a user does it: the staged program with its own font, the
// sample's first text frame cut down to its first word, the Vector Editor opened on it and its
// question answered Yes; one letter's corner point dragged in the path box, the outer outline of
// the o cut out into an object of its own; the editor closed with its Close button,
// the page shows the outlines beside the text frame, compared with a checked-in picture.

#include <algorithm>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "textuser.h"
#include "vxk/format.h"

namespace {

using program::Program;
using program::click_box;
using program::click_slot;

constexpr uint32_t kVector = 0x17047000;

class VectorText : public program::UserTest {};

// Ink of the editor's client area: not white, in client pixels.
struct Ink {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    bool at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return false;
        const uint32_t c = px[size_t(y) * w + x];
        return ((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) < 3 * 128;
    }
};

Ink ink_of(HWND editor)
{
    vxtest::TempDir tmp;
    const std::string file = (tmp / "e.png").string();
    EXPECT_TRUE(vxwin_screenshot(editor, file.c_str()));
    int w = 0, h = 0;
    std::vector<uint32_t> all;
    EXPECT_TRUE(kwin::read_png(file, w, h, all));
    const POINT wo = vxwin_window_point(editor, 0, 0), co = vxwin_client_point(editor, 0, 0);
    const int dx = co.x - wo.x, dy = co.y - wo.y;
    RECT c;
    GetClientRect(editor, &c);
    Ink ink;
    ink.w = c.right;
    ink.h = c.bottom;
    ink.px.assign(size_t(ink.w) * ink.h, 0xFFFFFF);
    for (int y = 0; y < ink.h; ++y)
        for (int x = 0; x < ink.w; ++x)
            if (x + dx < w && y + dy < h)
                ink.px[size_t(y) * ink.w + x] = all[size_t(y + dy) * w + x + dx];
    // The frame's outline is no letter: long runs of ink across or down go.
    std::vector<uint32_t> kept = ink.px;
    for (int y = 0; y < ink.h; ++y) {
        int n = 0;
        for (int x = 0; x < ink.w; ++x)
            n += ink.at(x, y);
        if (n > ink.w / 2)
            for (int x = 0; x < ink.w; ++x)
                kept[size_t(y) * ink.w + x] = 0xFFFFFF;
    }
    for (int x = 0; x < ink.w; ++x) {
        int n = 0;
        for (int y = 0; y < ink.h; ++y)
            n += ink.at(x, y);
        if (n > ink.h / 2)
            for (int y = 0; y < ink.h; ++y)
                kept[size_t(y) * ink.w + x] = 0xFFFFFF;
    }
    ink.px = kept;
    return ink;
}

// The columns with ink, in runs: [first, last] of each letter left to right.
std::vector<std::pair<int, int>> letters(const Ink& ink)
{
    std::vector<std::pair<int, int>> v;
    int start = -1;
    for (int x = 0; x <= ink.w; ++x) {
        bool any = false;
        for (int y = 0; x < ink.w && y < ink.h && !any; ++y)
            any = ink.at(x, y);
        if (any && start < 0)
            start = x;
        if (!any && start >= 0) {
            v.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return v;
}

TEST_F(VectorText, AHeadlineTurnedIntoOutlinesEditedAndKept)
{
    if (std::string(VX_SANS_REGULAR).empty())
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    std::filesystem::create_directories(dir.path() / "FONTS");
    std::filesystem::copy_file(VX_SANS_REGULAR, dir.path() / "FONTS" / "ARIAL.TTF");
    program::write_setup(dir.path() / "sample.vsf", {"TEXT.VXM", "VECTOR.VXM"}, {"ARIAL.TTF"});
    std::filesystem::create_directory_symlink(std::string(VX_STAGE_DIR) + "/MODULES", dir.path() / "MODULES");
    std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("sample.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        // The headline: the frame's text cut down to its first word, set again.
        int32_t hftx = 0;
        FTX ftx{};
        ASSERT_EQ(dom_frdata(first, &hftx), 0);
        ASSERT_EQ(emm_get(hftx, 0, sizeof ftx, &ftx), 0);
        const std::string s = program::text_stream(ftx.text);
        const size_t word = s.find("Velmora ");
        ASSERT_NE(word, std::string::npos);
        size_t end = s.size();
        while (end > 0 && uint8_t(s[end - 1]) < 32)
            --end;
        ASSERT_GE(txt_del(ftx.text, int32_t(word + 7), int32_t(end), 0), 0);
        ASSERT_GE(tfm_format(nullptr, first, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        program::select_frame(first);
        HWND doc = program::doc_window();
        InvalidateRect(doc, nullptr, TRUE);
        p.pump();
        const size_t before = program::page_frames().size();

        program::Answers answers;
        click_slot(p, kVector);
        answers.then(program::press(1));  // copy and convert: Yes
        click_box(p, 16, 23 + 16);        // Open Vector Editor
        p.pump();
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Copy/Convert Text Frame"});
        HWND editor = FindWindowA("Vector", nullptr);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(program::page_frames().size(), before + 1);
        program::shot("vector_text_opened");

        auto client = [&](POINT q) { return vxwin_client_point(editor, q.x, q.y); };
        auto click = [&](POINT q) {
            vxwin_input_click(client(q), VK_LBUTTON);
            p.run_for(300);
        };
        auto drag = [&](POINT from, POINT to) {
            POINT s = client(from);
            vxwin_input_mouse_move(s.x, s.y);
            p.run_for(100);
            vxwin_input_mouse_button(VK_LBUTTON, TRUE);
            p.run_for(100);
            s = client(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
            vxwin_input_mouse_move(s.x, s.y);
            p.run_for(100);
            s = client(to);
            vxwin_input_mouse_move(s.x, s.y);
            p.run_for(100);
            vxwin_input_mouse_button(VK_LBUTTON, FALSE);
            p.run_for(100);
        };
        Ink ink = ink_of(editor);
        std::vector<std::pair<int, int>> l = letters(ink);
        // V and e may stand close enough to share a column; o, r and a stand apart.
        ASSERT_GE(l.size(), 6u) << "Velmora";
        // The V's upper left corner is a point of its outline: the topmost ink of its first column.
        POINT v{l[0].first, 0};
        while (v.y < ink.h && !ink.at(v.x, v.y))
            ++v.y;
        click(POINT{v.x + 2, v.y + 2});    // selects the V
        click_box(p, 56 + 12, 12);         // the path box
        drag(v, POINT{v.x + 18, v.y + 30});  // into the frame: a point is held at its edge
        program::shot("vector_text_dragged");

        // The o: its outer outline's leftmost point, in the middle of its first column's ink, cut
        // out with the path box's Cut Path from Object.
        click_box(p, 2 + 12, 12);  // the tools box
        ink = ink_of(editor);
        l = letters(ink);
        ASSERT_GE(l.size(), 6u);
        const int ex = l[l.size() - 3].first;
        int top = 0, bottom = ink.h - 1;
        while (top < ink.h && !ink.at(ex, top))
            ++top;
        while (bottom > top && !ink.at(ex, bottom))
            --bottom;
        const POINT e{ex, (top + bottom) / 2};
        click(POINT{ex + 2, e.y});  // selects the o
        click_box(p, 56 + 12, 12);
        click_box(p, 37 + 18, 208 + 18);  // Cut Path from Object
        click(e);
        program::shot("vector_text_cut");

        click_box(p, 2 + 12, 12);
        click_box(p, 16, 60 + 16);  // Close Vector Editor
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_TRUE(answers.all_used());
        p.pump();
        EXPECT_EQ(program::page_frames().size(), before + 1);
        // The headline's corner of the page at 300 %.
        ShowWindow(doc, SW_MAXIMIZE);
        p.pump();
        program::view_slot_at(4);
        p.pump();
        FRH fh{};
        ASSERT_EQ(emm_get(first, 0, sizeof fh, &fh), 0);
        ORD o{};
        WID w{};
        ASSERT_EQ(pgm_ord(pgm_gchdoc(), &o, &w), 0);
        w.pname = w.pinfo = nullptr;
        w.page.x = 10 - (w.cox + mca_m(fh.xpos - 50000, MEA_BASE, MEA_PIXEL, 0, o.dpix));
        w.page.y = 10 - (w.coy + mca_m(fh.ypos - 50000, MEA_BASE, MEA_PIXEL, 0, o.dpiy));
        ASSERT_EQ(wim_set(doc, &w), 0);
        ASSERT_EQ(pgm_display(pgm_gchdoc(), 1, -1), 0);
        p.pump();
        program::shot("vector_text_page");
        // The title holds the document's temporary path.
        kwin::expect_picture(doc, "vector_text_page", {RECT{0, 0, 2000, GetSystemMetrics(SM_CYCAPTION) + 4}});
    });
}

}  // namespace
