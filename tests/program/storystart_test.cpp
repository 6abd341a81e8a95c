// The start of a story as a user works on it, the program started with its staged folder and setup
// and fresh settings: a price list typed with the text module gets a text ruler at its very start
// in the full-window editor and is written back; the frame shows its words (compared with a
// checked-in picture), prints to PDF and is saved, and a second start shows it again. A document
// saved when that road put the ruler in front of the text's leading ruler and style opens and
// draws. And every road that puts something in at the story's start leaves the text beginning
// with its ruler and style, set by the formatter.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../kernel/output/tests/printjob.h"
#include "editorsteps.h"
#include "importuser.h"
#include "printui.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/events.h"
#include "vxk/macro.h"
#include "vxk/mbox.h"
#include "vxk/text.h"

namespace {

using program::Answers;
using program::chord;
using program::in_editor;
using program::Program;
using Steps = program::EditorSteps;

constexpr int kSaveAs = 25;
constexpr int kReplace = 6, kMerge = 8;  // the kernel's question where a text goes
constexpr int kAddTab = 2101;            // "Add" of the editor's ruler dialog
constexpr int kTabField = 2100;          // the position in its tab dialog
constexpr int kInsertStyle = 303;        // the editor's Insert > Text Style

// The codes in front of a stream's first character: R a ruler, S a style, D a drop capital, ? any
// other.
std::string leading(const std::string& s)
{
    std::string w;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size() && p[at] < 32; at += size_t(std::max(txt_fskip(p + at), 1)))
        w += p[at] == CC_RULER ? 'R' : p[at] == CC_STYLE ? 'S' : p[at] == CC_RESVD1 ? 'D' : '?';
    return w;
}

// The characters of a stream, those a code carries (a drop capital's) included, a soft line end
// as a blank, other codes left out.
std::string characters(const std::string& s)
{
    std::string w;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size();) {
        // A line record that no longer fits its text may end inside an element.
        const size_t n = std::min(size_t(std::max(txt_fskip(p + at), 1)), s.size() - at);
        const size_t code = p[at] < 32 ? std::min(size_t(std::max(txt_cfskip(p + at), 1)), n) : 0;
        w += p[at] == CC_SEOL ? std::string(" ") : s.substr(at + code, n - code);
        at += n;
    }
    return w;
}

// What each line the formatter set in text frame f shows.
std::vector<std::string> shown_lines(int32_t f)
{
    LDS head{};
    const std::vector<LDSD> recs = program::line_records(f, &head);
    const std::string s = program::frame_stream(f);
    std::vector<std::string> v;
    for (const LDSD& d : recs) {
        const size_t at = size_t(int64_t(head.txtstart) + d.tindex);
        v.push_back(at <= s.size() ? characters(s.substr(at, size_t(std::max(d.txtsize, 0)))) : "?");
    }
    return v;
}

// The current page's only text frame.
int32_t the_text_frame()
{
    const std::vector<int32_t> texts = program::text_frames();
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? 0 : texts[0];
}

// The document window maximised, its page at the actual size, redrawn; frame f compared with the
// checked-in picture `name`.
void expect_frame_picture(Program& p, int32_t f, const std::string& name)
{
    HWND wh = program::doc_window();
    InvalidateRect(wh, nullptr, TRUE);
    p.pump();
    program::shot(name);
    const RECT b = program::box(f);
    vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/" + name + ".png", int(b.right - b.left),
                      int(b.bottom - b.top), program::picture(wh, b));
}

void show_maximised(Program& p)
{
    ShowWindow(program::doc_window(), SW_MAXIMIZE);
    program::show_page(p);
}

// The program started with its staged setup, a new document with a text frame of 100 x 40 mm in
// which "Price list", a paragraph end and "Pen", a tab, "1.50" are typed with the text module: the
// frame, 0 when it did not come so far.
int32_t price_list(Program& p)
{
    if (p.open("") != 0)
        return 0;
    program::new_document(p);
    show_maximised(p);
    const int32_t f = program::selected_text_frame(20, 20, 100, 40);
    program::click_slot(p, program::kTextModule);
    program::settle(p);
    vxwin_input_text("Price list");
    program::tap(VK_RETURN);
    vxwin_input_text("Pen");
    program::tap(VK_TAB);
    vxwin_input_text("1.50");
    program::settle(p);
    EXPECT_EQ(shown_lines(f), (std::vector<std::string>{"Price list", "Pen1.50"}));
    return ::testing::Test::HasFailure() ? 0 : f;
}

// A key pressed with another held, each taken in turn as the text module reads the keys.
void held(Program& p, UINT mod, UINT vk)
{
    p.key(mod, true);
    p.press(vk);
    p.key(mod, false);
    program::settle(p);
}

// An item of one of the text module's boxes, as a click on it sends it.
void text_box_item(Program& p, uint8_t box, uint8_t item)
{
    EVD e{};
    e.t = EVT{EV_MBOX, box, uint8_t(program::modnum(program::kTextModule)), uint8_t(MIT_ICON), item};
    evm_dispatch(-1, &e);
    program::settle(p);
}

class StoryStart : public program::UserTest {};

// The steps: Ctrl+Home and Ctrl+R in the editor, a tab stop added, OK, Esc, Replace.
TEST_F(StoryStart, ATextRulerFromTheEditorAtTheStartKeepsTheStoryShown)
{
    const std::filesystem::path saved = vxtest::shared_dir() / "storystart-pricelist.vdk";
    const std::vector<std::string> lines{"Price list", "Pen1.50"};
    vxtest::in_own_process([&] {
        Program p;
        const int32_t f = price_list(p);
        ASSERT_NE(f, 0);
        Answers answers;
        HWND ruler = nullptr;
        in_editor(p, [&](HWND, Steps& steps) {
            // A tab stop at 4 cm (the staged setup measures pages in centimetres) added, then OK once
            // the tab dialog has closed.
            answers
                .then([&](HWND d) {
                    ruler = d;
                    vxwin_dialog_press(d, kAddTab);
                })
                .then([&](HWND d) {
                    SetDlgItemTextA(d, kTabField, "4");
                    vxwin_dialog_press(d, IDOK);
                    vxwin_dialog_press(ruler, IDOK);
                });
            chord(VK_CONTROL, VK_HOME);
            chord(VK_CONTROL, 'R');
            steps.then([&] {
                answers.then(program::press(kReplace));
                program::tap(VK_ESCAPE);
            });
        });
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Text Ruler", "Tab", "Send Editor Text into Text Frame"}));
        const std::string s = program::frame_stream(f);
        EXPECT_EQ(leading(s), "RSR") << "the new ruler behind the text's ruler and style";
        EXPECT_GE(txt_tcheck(program::frame_text(f).text), 0);
        EXPECT_EQ(shown_lines(f), lines);
        expect_frame_picture(p, f, "storystart_ruler");

        // Printed to PDF without a word: the page holds the text's ink.
        if (printjob::have("pdftoppm")) {
            const auto pdf = program::print_pdf(p, dir / "pricelist.pdf", false, false);
            int w = 0, h = 0;
            int dark = 0;
            for (uint32_t c : printjob::rendered(pdf, 100, &w, &h))
                dark += (c & 0xFF) < 96;
            EXPECT_GT(dark, 100) << "the price list's letters";
        }

        Answers save;  // printing answered its own dialogs
        save.then(program::type_name(saved.string()));
        program::command(p, kSaveAs);
        EXPECT_EQ(save.seen(), std::vector<std::string>{"Save Document As..."});
    });
    ASSERT_TRUE(std::filesystem::exists(saved));
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(saved.string()), 0);
        show_maximised(p);
        const int32_t f = the_text_frame();
        ASSERT_NE(f, 0);
        EXPECT_EQ(shown_lines(f), lines);
        expect_frame_picture(p, f, "storystart_ruler");
    });
}

// A document the editor's ruler at the start was saved with, a text ruler in front of the text's
// ruler and style (as the program wrote it before): its text shows, set with the text's own ruler.
TEST_F(StoryStart, ADocumentSavedWithTwoLeadingRulersOpensAndDraws)
{
    std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/two_leading_rulers.vdk", dir / "TWO.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "TWO.VDK").string()), 0);
        show_maximised(p);
        const int32_t f = the_text_frame();
        ASSERT_NE(f, 0);
        EXPECT_EQ(leading(program::frame_stream(f)), "RRS");
        EXPECT_EQ(shown_lines(f), (std::vector<std::string>{"Price list", "Pen1.50"}));
        expect_frame_picture(p, f, "storystart_two_rulers");
    });
}

// Each road that puts a code or text in at the story's start, on a fresh price list: the text
// still begins with a ruler and a style, is sound, and the formatter sets it.
TEST_F(StoryStart, EveryRoadAtTheStartLeavesTheRulerAndStyleInFront)
{
    vxtest::write_file(dir / "NOTE.TXT", "Merged note\r\n");
    const auto editor_code = [](std::function<void(HWND, Answers&)> insert) {
        return [insert](Program& p, Answers& answers) {
            in_editor(p, [&](HWND editor, Steps& steps) {
                chord(VK_CONTROL, VK_HOME);
                steps.then([&, editor] {
                    insert(editor, answers);
                    steps.then([&] {
                        answers.then(program::press(kReplace));
                        program::tap(VK_ESCAPE);
                    });
                });
            });
        };
    };
    struct Road {
        const char* what;
        std::function<void(Program&, Answers&)> go;
        std::vector<std::string> seen;
        std::string shown;  // what the frame's lines show, one after the other
    };
    const Road roads[] = {
        {"the editor's Text Ruler",
         editor_code([](HWND, Answers& a) {
             a.then(program::press(IDOK));
             chord(VK_CONTROL, 'R');
         }),
         {"Text Ruler", "Send Editor Text into Text Frame"}, "Price list|Pen1.50|"},
        {"the editor's Text Style",
         editor_code([](HWND editor, Answers& a) {
             a.then(program::press(IDOK));
             SendMessageA(editor, WM_COMMAND, kInsertStyle, 0);
         }),
         {"Text Style", "Send Editor Text into Text Frame"}, "Price list|Pen1.50|"},
        {"the editor's paste of the text's ruler",
         editor_code([](HWND, Answers&) {
             chord(VK_SHIFT, VK_RIGHT);
             chord(VK_CONTROL, VK_INSERT);
             chord(VK_CONTROL, VK_HOME);
             chord(VK_SHIFT, VK_INSERT);
         }),
         {"Send Editor Text into Text Frame"}, "Price list|Pen1.50|"},
        {"the text module's Insert Text Ruler",
         [](Program& p, Answers&) {
             held(p, VK_CONTROL, VK_HOME);
             text_box_item(p, 4, 19);
         },
         {}, "Price list|Pen1.50|"},
        {"the text module's Drop Cap Settings",
         [](Program& p, Answers& a) {
             held(p, VK_CONTROL, VK_HOME);
             held(p, VK_LSHIFT, VK_RIGHT);
             a.then(program::press(IDOK));
             text_box_item(p, 1, 11);
         },
         {"Drop Cap Parameters"}, "Price list|Pen1.50|"},
        {"the text module's paste",
         [](Program& p, Answers& a) {
             held(p, VK_CONTROL, VK_END);
             held(p, VK_LSHIFT, VK_HOME);
             held(p, VK_CONTROL, 'C');
             held(p, VK_CONTROL, VK_HOME);
             a.then(program::press(kMerge));
             held(p, VK_CONTROL, 'V');
         },
         {"Send Editor Text into Text Frame"}, "Pen 1.50Price list|Pen1.50|"},
        {"File > Import merged at the cursor",
         [note = (dir / "NOTE.TXT").string()](Program& p, Answers&) {
             held(p, VK_CONTROL, VK_HOME);
             // The import's settings, where the text goes, the font standing for the text's.
             program::import_file(p, "ASCII", note,
                                  {program::press(IDOK), program::press(kMerge), program::press(IDOK)});
         },
         {}, "Merged note Price list|Pen1.50|"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        vxtest::in_own_process([&] {
            Program p;
            const int32_t f = price_list(p);
            ASSERT_NE(f, 0);
            Answers answers;
            road.go(p, answers);
            EXPECT_EQ(answers.seen(), road.seen);
            EXPECT_TRUE(answers.all_used());
            const std::string s = program::frame_stream(f);
            EXPECT_EQ(leading(s).substr(0, 2), "RS") << leading(s);
            EXPECT_GE(txt_tcheck(program::frame_text(f).text), 0);
            std::string all;
            for (const std::string& l : shown_lines(f))
                all += l + "|";
            EXPECT_EQ(all, road.shown);
        });
    }
}

}  // namespace
