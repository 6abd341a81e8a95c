// Text frames in the program as a new user works with them: a frame on each of two pages, the first
// joined to the second with Text Piping by two clicks, its text continuing in the second; and a
// text frame whose text flows around a turned raster area, the lines kept clear of it.

#include <cmath>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "modbar.h"
#include "textuser.h"
#include "user.h"
#include "vxk/chain.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/frames.h"
#include "vxk/marks.h"
#include "vxk/mbox.h"
#include "vxk/output.h"
#include "vxk/measure.h"
#include "vxk/memory.h"
#include "vxk/pages.h"
#include "vxk/records.h"
#include "vxk/window.h"
#include "vxk/status.h"
#include "vxk/store.h"
#include "vxk/text.h"

namespace {

using program::Answers;
using program::Program;

// A click at a point of the box, below its caption.
void in_box(Program& p, int x, int y)
{
    p.run_for(300);
    program::click_box(p, x, y);
}

void tool(Program& p, int id)
{
    vxwin_input_click(program::centre(GetDlgItem(GetDlgItem(p.frame(), APP_TOOLBAR), id)), VK_LBUTTON);
    p.pump();
}

// The window point of a point of the page, in millimetres from its corner.
POINT mm(int x, int y)
{
    ORD o{};
    WID w{};
    EXPECT_EQ(pgm_ord(0, &o, &w), 0);
    return POINT{w.cox + w.rxoff + mca_m(x * 10000, MEA_BASE, MEA_PIXEL, 0, o.dpix),
                 w.coy + w.ryoff + mca_m(y * 10000, MEA_BASE, MEA_PIXEL, 0, o.dpiy)};
}
RECT mm(int x0, int y0, int x1, int y1)
{
    const POINT a = mm(x0, y0), b = mm(x1, y1);
    return RECT{a.x, a.y, b.x, b.y};
}

// A click in the document window at a point of the page; the mouse rests there a while.
void at(Program& p, int x, int y)
{
    const POINT w = mm(x, y);
    vxwin_input_click(vxwin_client_point(program::doc_window(), w.x, w.y), VK_LBUTTON);
    p.run_for(300);
}

// Empty pages after the current one, as many as count says, from the page module's box; the
// number of pages then.
uint32_t add_pages(Program& p, Answers& answers, const char* count)
{
    program::click_slot(p, vx_fourcc("LAYO"));
    answers.then(program::all({[count](HWND) { vxwin_input_text(count); }, program::click(5), program::click(8)}));
    in_box(p, 55, 226);  // "Insert empty pages"
    uint32_t n = 0;
    EXPECT_EQ(pgm_npgh(0, 0, &n), 0);
    return n;
}

// The frame module with its Text Frame tool.
void text_frame_tool(Program& p)
{
    program::click_slot(p, vx_fourcc("FRAM"));
    in_box(p, 18, 41);
}

// A frame drawn with two clicks (millimetres on the page); the topmost frame of the current page
// afterwards.
int32_t draw(Program& p, int x, int y, int w, int h)
{
    at(p, x, y);
    at(p, x + w, y + h);
    int32_t sub = 0, f = 0;
    uint32_t n = 0;
    EXPECT_EQ(pgm_ghpgh(PGM_OWNMODE, 0, -1, nullptr, &sub), 0);
    EXPECT_EQ(dsm_lstnum(sub, &n), 0);
    EXPECT_EQ(dsm_lstsub(sub, n - 1, &f), 0);
    return f;
}

// Paragraphs put into the frame's text, as typing them would: the formatter is told what came in.
void put_text(int32_t f, const std::string& words)
{
    const auto [text, off, size] = program::frame_text(f);
    ASSERT_GE(emm_ins(text, off + size, uint32_t(words.size()), nullptr), 0);
    ASSERT_EQ(emm_put(text, off + size, uint32_t(words.size()), words.data()), 0);
    ASSERT_GE(tfm_format(nullptr, f, 0, int32_t(size), 0, int32_t(words.size()), 0, nullptr, nullptr, nullptr), 0);
    ASSERT_GE(dom_touch(f), 0);
}

std::string many_words(int n)
{
    static const char* const w[] = {"text ", "flows ", "from ", "frame ", "to ", "frame ", "along ", "its ", "chain "};
    std::string s;
    for (int i = 0; i < n; ++i)
        s += w[i % 9];
    return s;
}

// The document window's pixels inside rectangle r (window coordinates), drawn anew.
std::vector<COLORREF> pixels(Program& p, RECT r)
{
    HWND doc = program::doc_window();
    RedrawWindow(doc, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    p.run_for(300);
    HDC dc = GetDC(doc);
    std::vector<COLORREF> v;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            v.push_back(GetPixel(dc, x, y));
    ReleaseDC(doc, dc);
    return v;
}

// Pixels of the document window darker than mid grey inside rectangle r (window coordinates).
int dark_pixels(Program& p, RECT r)
{
    int n = 0;
    for (COLORREF c : pixels(p, r))
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
    return n;
}

// The lines of the text frame that run over the turned raster area: each line's band from its top
// to its base line (the part the formatter keeps clear) against the area turned about its middle,
// counter-clockwise on the page; points within 0.3 mm of its edge count as clear.
int lines_over_area(int32_t text, int32_t area)
{
    FRH t{}, a{};
    EXPECT_EQ(emm_get(text, 0, sizeof t, &t), 0);
    EXPECT_EQ(emm_get(area, 0, sizeof a, &a), 0);
    const double cx = a.xpos + a.width / 2.0 - t.xpos, cy = a.ypos + a.height / 2.0 - t.ypos;
    const double th = a.angle / 100.0 * 3.14159265 / 180, c = std::cos(th), s = std::sin(th);
    auto inside = [&](double px, double py) {
        // Turned back into the area's own axes (y grows downwards on the page).
        const double u = (px - cx) * c - (py - cy) * s, v = (px - cx) * s + (py - cy) * c;
        return std::abs(u) < a.width / 2.0 - 3000 && std::abs(v) < a.height / 2.0 - 3000;
    };
    int over = 0;
    for (const LDSD& d : program::line_records(text)) {
        bool hit = false;
        for (double px = d.lsize.x; d.nchars && px <= d.lsize.x + double(d.lsize.w); px += 2000)
            for (double py = d.lsize.y; py <= d.lsize.y + double(d.baseline); py += 2000)
                hit |= inside(px, py);
        over += hit;
    }
    return over;
}

class FrameChain : public program::UserTest {};

// A new document of two pages, a text frame on each, the first full of text and joined to the
// second with Text Piping by two clicks; the second page is shown. first and second: the frames.
void piped_pair(Program& p, Answers& answers, int32_t* first, int32_t* second)
{
    program::command(p, 18);  // New Document
    // One empty page after the first, from the page module's box.
    ASSERT_EQ(add_pages(p, answers, "1"), 2u);
    text_frame_tool(p);
    *first = draw(p, 20, 30, 120, 50);
    put_text(*first, many_words(200));
    tool(p, 9);  // the next page
    *second = draw(p, 20, 30, 120, 90);
    tool(p, 8);  // back to the first page
    in_box(p, 55, 226);  // Modify Frame
    at(p, 80, 55);       // the first frame selected
    in_box(p, 29 + 12, 2 + 10);  // Special Functions: the text frames' box
    EXPECT_EQ(evn_omp()->mb[0].sub, 8);

    // Text Piping, then a click on the frame on the next page.
    in_box(p, 74 + 18, 134 + 18);
    tool(p, 9);
    at(p, 80, 75);
    int32_t next = 0;
    ASSERT_EQ(pip_next(*first, &next, nullptr), 0);
    EXPECT_EQ(next | 2, *second | 2);
    in_box(p, 74 + 18, 134 + 18);  // the mode off again
}

// A frame's box in the document window.
RECT window_box(int32_t hfrh)
{
    ORD o{};
    WID w{};
    CLR c{};
    EXPECT_EQ(pgm_ord(0, &o, &w), 0);
    EXPECT_EQ(mca_frsize(&o, hfrh, &c.x, &c.y, &c.w, &c.h, 0), 0);
    const int x = c.x + w.cox + w.rxoff, y = c.y + w.coy + w.ryoff;
    return RECT{x, y, x + int(c.w), y + int(c.h)};
}

TEST_F(FrameChain, TextPipedToTheNextPage)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        Answers answers;
        int32_t first = 0, second = 0;
        ASSERT_NO_FATAL_FAILURE(piped_pair(p, answers, &first, &second));
        program::shot("framechain-piped");
        kwin::expect_picture(program::doc_window(), "frames_chain_page2", {RECT{22, 2, 200, 18}});
        EXPECT_GT(dark_pixels(p, mm(21, 31, 139, 119)), 50) << "the text goes on in the second frame";
        EXPECT_TRUE(answers.all_used());
    });
}

// The marks of a selected frame of a chain stand outside it: with its outline, handles and chain
// arrow shown, the pixels inside its box are those of the frame drawn bare, the first letters
// at its edge included.
TEST_F(FrameChain, ASelectedChainedFramesMarksLeaveItsTextFree)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        Answers answers;
        int32_t first = 0, second = 0;
        ASSERT_NO_FATAL_FAILURE(piped_pair(p, answers, &first, &second));
        at(p, 80, 75);  // the second frame selected
        GSH g{};
        ASSERT_EQ(emm_get(second, 0, sizeof g, &g), 0);
        ASSERT_NE(g.gstat & 0x20, 0);
        ASSERT_NE(set_mmpb()->visible & MMPB_VIS_FRAMEOUTLINE, 0u) << "frame borders shown";
        const RECT box = window_box(second);
        const std::vector<COLORREF> marked = pixels(p, box);
        program::shot("framechain-marks");
        kwin::expect_picture(program::doc_window(), "frames_chain_marks", {RECT{22, 2, 200, 18}});
        EXPECT_GT(dark_pixels(p, RECT{box.left, box.top, box.left + 8, box.top + 20}), 5)
            << "the first letter stands at the frame's edge";
        const int sym = box.top - FRM_SYMBOL_OUT;
        EXPECT_GT(dark_pixels(p, RECT{box.left, sym, box.left + FRM_SYMBOL, sym + FRM_SYMBOL}), 20)
            << "the chain arrow above the frame";
        const int out = FRM_MARK_OUT, half = FRM_HANDLE / 2;
        // Inverted over the outlines, which cross it.
        EXPECT_GE(dark_pixels(p, RECT{box.left - out - half, box.top - out - half, box.left - out + half + 1,
                                      box.top - out + half + 1}),
                  FRM_HANDLE * FRM_HANDLE / 2)
            << "the top-left handle outside the box";

        ASSERT_EQ(fre_frsel(program::doc_window(), 0, second, 0x7F7F, 1, nullptr), 0);  // deselected
        ASSERT_EQ(emm_get(second, 0, sizeof g, &g), 0);
        ASSERT_EQ(g.gstat & 0x20, 0) << "deselected";
        set_mmpb()->visible &= ~MMPB_VIS_FRAMEOUTLINE;
        const std::vector<COLORREF> bare = pixels(p, box);
        ASSERT_EQ(bare.size(), marked.size());
        int differ = 0;
        for (size_t i = 0; i < bare.size(); ++i)
            differ += bare[i] != marked[i];
        EXPECT_EQ(differ, 0) << "pixels inside the box that the marks changed";
        EXPECT_TRUE(answers.all_used());
    });
}

TEST_F(FrameChain, TextFlowsAroundATurnedRasterArea)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::command(p, 18);
        program::click_slot(p, vx_fourcc("FRAM"));

        // A raster area turned by 30 degrees, reaching out of the text frame drawn over it.
        in_box(p, 39 + 16, 62 + 16);  // Raster Area Frame
        const int32_t area = draw(p, 110, 60, 40, 20);
        set_mmpb()->angle = 3000;
        evn_update(0);
        in_box(p, 56 + 12, 2 + 10);    // Miscellaneous Functions
        in_box(p, 37 + 18, 245 + 18);  // Rotate Frame
        FRH a{};
        ASSERT_EQ(emm_get(area, 0, sizeof a, &a), 0);
        ASSERT_EQ(a.angle, 3000);

        in_box(p, 2 + 12, 2 + 10);  // Tools
        in_box(p, 18, 41);          // Text Frame
        const int32_t text = draw(p, 20, 30, 120, 80);
        put_text(text, many_words(300));
        ASSERT_GE(tfm_format(nullptr, text, 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_GT(lines_over_area(text, area), 0) << "the text runs over the area";

        // Text Flow Left/Right with the text frame, the area chosen where it stands out, Text Flow
        // Left/Right again.
        in_box(p, 29 + 12, 2 + 10);
        in_box(p, 37 + 18, 134 + 18);
        at(p, 146, 70);
        ASSERT_EQ(emm_get(area, 0, sizeof a, &a), 0);
        ASSERT_NE(a.hd.gstat & 0x20, 0) << "the area chosen with a click";
        in_box(p, 37 + 18, 134 + 18);
        int32_t hftx = 0;
        ASSERT_EQ(dom_frdata(text, &hftx), 0);
        FTX x{};
        ASSERT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
        EXPECT_NE(x.flowpoly, 0);
        program::shot("framechain-flow");
        kwin::expect_picture(program::doc_window(), "frames_flow_turned", {RECT{22, 2, 200, 18}});
        p.run_for(300);
        EXPECT_EQ(lines_over_area(text, area), 0) << "no line runs over the area now";
        EXPECT_GT(dark_pixels(p, mm(22, 32, 138, 50)), 50) << "the lines above it stay";
    });
}

// Typing in the first frame of a chain whose frames go on over three more pages, which are not
// in view while the letters go in: the frames behind move with the text without being drawn, and
// once shown they hold the text as setting the chain whole does.
TEST_F(FrameChain, TypingBeforeFramesOnLaterPages)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("SAMPLE.VDK"), 0);
        ASSERT_GT(program::modnum(program::kTextModule), 0) << "text.vxm loaded";
        program::command(p, 18);  // New Document
        Answers answers;
        ASSERT_EQ(add_pages(p, answers, "3"), 4u);
        text_frame_tool(p);
        std::vector<int32_t> frames{draw(p, 20, 30, 120, 60)};
        std::string text = "Typed here.";
        for (int i = 0; i < 46; ++i)
            text += char(CC_PARA) + many_words(9 + i % 5);
        put_text(frames[0], text);
        for (int i = 1; i < 4; ++i) {
            tool(p, 9);  // the next page
            frames.push_back(draw(p, 20, 30, 120, 60));
        }
        for (int i = 1; i < 4; ++i)
            tool(p, 8);
        // Each frame piped to the next page's: chosen, Text Piping, a click on that frame.
        for (int i = 0; i < 3; ++i) {
            in_box(p, 2 + 12, 2 + 10);  // Tools
            in_box(p, 55, 226);         // Modify Frame
            at(p, 80, 55);
            in_box(p, 29 + 12, 2 + 10);  // Special Functions
            in_box(p, 74 + 18, 134 + 18);
            tool(p, 9);
            at(p, 80, 55);
            in_box(p, 74 + 18, 134 + 18);
            int32_t next = 0;
            ASSERT_EQ(pip_next(frames[size_t(i)], &next, nullptr), 0);
            ASSERT_EQ(next | 2, frames[size_t(i) + 1] | 2) << "link " << i;
        }
        const RECT page_text = mm(22, 40, 138, 88);
        ASSERT_GT(dark_pixels(p, page_text), 50) << "the text reaches the last frame";

        // On the first page, the text module on the first frame, letters typed in front of its
        // first line and taken back one by one.
        for (int i = 1; i < 4; ++i)
            tool(p, 8);
        program::select_frame(frames[0]);
        program::click_slot(p, program::kTextModule);
        const POINT first_line = mm(21, 32);
        vxwin_input_click(vxwin_client_point(program::doc_window(), first_line.x, first_line.y), VK_LBUTTON);
        program::settle(p);
        const std::string typed = "Quickly ";
        for (char c : typed) {
            const char one[2] = {c, 0};
            vxwin_input_text(one);
            p.run_for(50);
        }
        program::settle(p);
        auto starts = [&] {
            std::vector<int32_t> v;
            for (int32_t f : frames) {
                int32_t hftx = 0;
                FTX x{};
                LDS l{};
                EXPECT_EQ(dom_frdata(f, &hftx), 0);
                EXPECT_EQ(emm_get(hftx, 0, sizeof x, &x), 0);
                EXPECT_EQ(emm_get(x.lds, 0, sizeof l, &l), 0);
                v.push_back(l.txtstart);
            }
            return v;
        };
        const auto typed_starts = starts();
        for (size_t i = 0; i < typed.size(); ++i) {
            vxwin_input_key(VK_BACK, TRUE);
            vxwin_input_key(VK_BACK, FALSE);
            p.run_for(50);
        }
        program::settle(p);
        const auto back_starts = starts();
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_EQ(typed_starts[i], back_starts[i] + int32_t(typed.size())) << "frame " << i;

        // The pages shown one after the other, then the chain set whole.
        for (int i = 1; i < 4; ++i) {
            tool(p, 9);
            p.run_for(300);
        }
        program::shot("framechain-typed");
        const auto shown = pixels(p, page_text);
        const auto shown_starts = starts();
        kwin::expect_picture(program::doc_window(), "frames_chain_typed_page4", {RECT{22, 2, 200, 18}});
        ASSERT_GE(tfm_format(nullptr, frames[0], 0, -1, -1, -1, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(shown_starts, starts());
        EXPECT_TRUE(pixels(p, page_text) == shown) << "the last frame shows the text as set whole";
    });
}

}  // namespace
