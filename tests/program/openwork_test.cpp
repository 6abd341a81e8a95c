// Work held open in a module's window or mode when the program is told to end (its close box) or
// the document to close (the document window's close box): the vector editor, the full-window
// text editor, brush painting, the curve editor and the text editor's footnote editor each ask
// their own question or write their work back before the documents are asked about (a modal
// window says to be closed first), and what was drawn, typed, painted or set is kept.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogsteps.h"
#include "editorsteps.h"
#include "inputsteps.h"
#include "interact/tests/appwin.h"
#include "rasterui.h"
#include "textuser.h"
#include "user.h"
#include "vectoruser.h"
#include "vxk/modules.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxk/text.h"

namespace {

using program::Answers;
using program::Program;

constexpr int kExitCancel = 3, kCloseCancel = 3;
constexpr int kReplace = 6;  // "Replace" of the kernel's question where the editor's text goes  // "Exit Velmora®" and "Close Document": Cancel
constexpr const char* kExitQuestion = "Exit Velmora\xAE";

class OpenWork : public program::UserTest {};

// The program's close box or the document window's, as the display reports a click on it.
void close_box(Program& p, bool program_exit)
{
    PostMessageA(program_exit ? p.frame() : program::doc_window(), WM_CLOSE, 0, 0);
}

// The first raster part's pixels of the picture of the page's topmost frame.
std::string picture_pixels()
{
    const std::vector<int32_t> frames = program::page_frames();
    int32_t pic = 0, part = 0;
    uint32_t size = 0;
    if (frames.empty() || emm_get(frames.back(), sizeof(FRH), 4, &pic) < 0 ||
        emm_get(pic, sizeof(BMH), 4, &part) < 0 || emm_size(part, &size) < 0)
        return {};
    std::string s(size, '\0');
    emm_get(part, 0, size, s.data());
    return s.substr(sizeof(BMP));
}

struct Case {
    const char* name;
    // Opens the window or mode with work in it, the answers to its questions made once the steps
    // that bring their own are done. A modal window is closed from inside: `closing` then clicks
    // the close box while it is open.
    std::function<void(Program&, std::optional<Answers>&, std::function<void()> closing)> open;
    // The question the work asks before the documents' question ("" when it writes back), and
    // the answer given.
    std::string asks;
    Answers::Answer answer;
    // Whether the work came through: kept in the document, or still open in its window.
    std::function<bool()> kept;
    // For a modal window, the captions of every dialog the steps meet: the window, its message
    // when the close box is clicked, and what closing it asks.
    std::vector<std::string> modal = {};
    // Started on the sample document with the text module on its text chain.
    bool on_text = false;
};

// The first tone table of the picture of a frame: its 256 entries, none when it has no tables.
std::vector<uint8_t> tone_table(int32_t frame)
{
    int32_t bmh = 0, t = 0;
    BMH h{};
    std::vector<uint8_t> v(256);
    if (emm_get(frame, sizeof(FRH), 4, &bmh) < 0 || emm_get(bmh, 0, sizeof h, &h) < 0 || !h.hltlt ||
        dsm_lstsub(h.hltlt, 0, &t) < 0 || !t || emm_get(t, sizeof(TLT), 256, v.data()) < 0)
        return {};
    return v;
}

TEST_F(OpenWork, ExitAndCloseDocumentEndTheWorkFirst)
{
    int32_t frame = 0;
    std::string before;
    HWND modal = nullptr;
    bool open_when_asked = false;
    int32_t htxt = 0;
    const std::vector<Case> cases = {
        {"vector editor",
         [&](Program& p, std::optional<Answers>& answers, std::function<void()>) {
             program::command(p, 18);  // New Document
             vectoruser::draw_area(p);
             frame = program::page_frames().back();
             answers.emplace();
             const HWND editor = vectoruser::open_editor(p, *answers);
             ASSERT_NE(editor, nullptr);
             RECT c;
             GetClientRect(editor, &c);
             program::click_box(p, 29 + 12, 12);  // the shapes
             program::click_box(p, 18, 23 + 18);  // the rectangle
             for (const double f : {0.3, 0.6}) {
                 vxwin_input_click(vxwin_client_point(editor, int(c.right * f), int(c.bottom * f)), VK_LBUTTON);
                 p.run_for(150);
             }
             answers->seen();
         },
         "Close Vector Editor", program::press(1),
         [&] { return !FindWindowA("Vector", nullptr) && vectoruser::frame_objects(frame).size() == 2; }},
        {"brush painting",
         [&](Program& p, std::optional<Answers>&, std::function<void()>) {
             const HWND doc = rasterui::quarters_picture(p, dir.path());
             before = picture_pixels();
             program::click_slot(p, vx_fourcc("BRUS"));
             program::click_box(p, 18, 134 + 18);  // a block brush
             RECT r;
             GetClientRect(doc, &r);
             const POINT a = vxwin_client_point(doc, r.right / 3, r.bottom / 3);
             vxwin_input_click(POINT{a.x + 60, a.y + 40}, VK_LBUTTON);  // painting mode
             p.run_for(300);
             rasterui::dab(p, POINT{a.x + 30, a.y + 30});
         },
         "", nullptr, [&] { return picture_pixels() != before; }},
        {"curve editor",
         [&](Program& p, std::optional<Answers>& answers, std::function<void()> closing) {
             rasterui::quarters_picture(p, dir.path());
             frame = program::page_frames().back();
             program::click_box(p, 29 + 12, 2 + 10);  // Special Functions
             answers.emplace();
             answers
                 ->then([&, closing](HWND d) {
                     modal = d;
                     vxwin_dialog_press(d, 52);  // Invert, then the close box while the curve is open
                     closing();
                 })
                 .then([&](HWND box) {
                     open_when_asked = IsWindowVisible(modal);
                     kwin::expect_picture(box, "openwork_curve", {});
                     vxwin_dialog_press(box, IDOK);
                     vxwin_dialog_press(modal, IDOK);  // the inverted curve applied
                 });
             program::click_box(p, 0 + 18, 171 + 18);  // Color Control Lines
             p.run_for(300);
         },
         "Set Control Line", nullptr,
         [&] {
             const std::vector<uint8_t> t = tone_table(frame);
             return open_when_asked && t.size() == 256 && t[0] == 255 && t[255] == 0;
         },
         {"Set Control Line", "Set Control Line"}},
        {"footnote editor of the text editor",
         [&](Program& p, std::optional<Answers>& answers, std::function<void()> closing) {
             MXFP_LE_INFO info{};
             ASSERT_EQ(txt_einfo(&info), 0);
             htxt = info.htxt;
             answers.emplace();
             answers->then(program::press(517))  // Footnote
                 .then([&, closing](HWND d) {
                     modal = d;
                     closing();
                 })
                 .then([&](HWND box) {
                     open_when_asked = IsWindowVisible(modal);
                     kwin::expect_picture(box, "openwork_footnote", {});
                     vxwin_dialog_press(box, IDOK);
                     vxwin_dialog_press(modal, 300);  // the footnote taken over
                 })
                 .then(program::press(kReplace));
             program::InputSteps steps;
             steps.then([] {
                 const std::vector<HWND> e = program::editors();
                 ASSERT_EQ(e.size(), 1u);
                 SendMessageA(e[0], WM_COMMAND, 304, 0);  // the Text Code button
             });
             program::tap(VK_ESCAPE);  // the editor's text written back
             EXPECT_EQ(xmd_mexec(evn_mfind(vx_fourcc("xTED"), nullptr), 0), 0);
             p.run_for(300);
             EXPECT_TRUE(program::InputSteps::all_run());
         },
         "", nullptr,
         [&] {
             return open_when_asked && program::editors().empty() &&
                    program::text_stream(htxt).find(char(CC_FNOTE)) != std::string::npos;
         },
         {"Insert Control Code", "Edit Footnote", "Editor Open", "Send Editor Text into Text Frame"}, true},
    };
    for (const Case& c : cases)
        for (const bool program_exit : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (program_exit ? ", exit" : ", Close Document"));
            if (c.on_text && std::string(VX_SANS_REGULAR).empty()) {
                GTEST_LOG_(WARNING) << c.name << ": the program's font is not installed (scripts/setup installs it)";
                continue;
            }
            vxtest::in_own_process([&] {
                Program p;
                if (c.on_text)
                    ASSERT_TRUE(program::sample_with_text(dir.path()) && program::text_module_on_sample(p, "SAMPLE.VDK"));
                else
                    ASSERT_EQ(p.open(""), 0);
                std::optional<Answers> held;
                c.open(p, held, [&p, program_exit] { close_box(p, program_exit); });
                ASSERT_FALSE(HasFatalFailure());
                if (!held)
                    held.emplace();
                Answers& answers = *held;
                std::vector<std::string> expected;
                if (!c.modal.empty()) {
                    expected = c.modal;
                } else {
                    if (!c.asks.empty()) {
                        expected.push_back(c.asks);
                        answers.then(c.answer);
                    }
                    expected.push_back(program_exit ? kExitQuestion : "Close Document");
                    answers.then(program::press(program_exit ? kExitCancel : kCloseCancel));
                    close_box(p, program_exit);
                }
                p.run_for(500);
                EXPECT_EQ(answers.seen(), expected);
                EXPECT_TRUE(p.running()) << "Cancel keeps the program";
                EXPECT_NE(pgm_gchdoc(), 0) << "Cancel keeps the document";
                EXPECT_TRUE(c.kept());
            });
        }
}

// The full-window text editor with a letter typed, closed by the program's close box or the
// document's: its own question comes first, Yes and Replace send the text into the chain, and the
// documents' question follows.
TEST_F(OpenWork, TheTextEditorAsksBeforeTheProgramOrDocumentCloses)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    for (const bool program_exit : {true, false}) {
        SCOPED_TRACE(program_exit ? "exit" : "Close Document");
        vxtest::in_own_process([&] {
            Program p;
            ASSERT_NE(program::text_module_on_sample(p, "SAMPLE.VDK"), 0);
            MXFP_LE_INFO info{};
            ASSERT_EQ(txt_einfo(&info), 0);
            const std::string was = program::text_stream(info.htxt);
            const int32_t id = evn_mfind(vx_fourcc("xTED"), nullptr);
            ASSERT_GT(id, 0);
            Answers answers;
            program::InputSteps steps;
            vxwin_input_text("Q");
            steps.then([&] { close_box(p, program_exit); });
            answers.then(program::press(IDYES)).then(program::press(6));  // Yes; Replace
            answers.then(program::press(program_exit ? kExitCancel : kCloseCancel));
            EXPECT_EQ(xmd_mexec(id, 0), 0);
            p.run_for(300);
            EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Abort Text", "Send Editor Text into Text Frame",
                                                                 program_exit ? kExitQuestion : "Close Document"}));
            EXPECT_TRUE(program::InputSteps::all_run());
            EXPECT_TRUE(p.running());
            const std::string now = program::text_stream(info.htxt);
            EXPECT_NE(now, was);
            EXPECT_NE(now.find('Q'), std::string::npos) << "the typed letter reached the chain";
        });
    }
}

}  // namespace
