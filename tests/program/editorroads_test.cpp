// A text on its roads through the full-window editor, the program started as a user starts it (its
// staged folder and setup, fresh settings): imported and hyphenated, then written back from the
// editor into its frame, where every hyphenation point stays and the lines that break at one show
// their hyphen, also in the saved document opened by a second start; written back with styles
// that join and leave the text's table; saved as a text file whose paragraphs are the text's and
// loaded again as such; and the editor's help file as Help > Module Help names it.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "../../kernel/text/tests/textfix.h"
#include "../../modules/text/tests/picture.h"
#include "editorsteps.h"
#include "importuser.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/document.h"
#include "vxk/format.h"
#include "vxk/macro.h"
#include "vxk/text.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;
using program::chord;
using program::in_editor;
using Steps = program::EditorSteps;

constexpr int kReplace = 6;          // "Replace" of the kernel's question where the editor's text goes
constexpr int kSaveText = 321;       // the editor's File > Save Text
constexpr int kLoadText = 320;       // and Load Text
constexpr int kInsertStyle = 303;    // Insert > Text Style
constexpr int kSaveDocuments = 1;    // "Save" of the program's question at exit
constexpr int kStyleList = 2104;     // the editor's style list

const char* const kArticle =
    "Hyphenation of Publication: the international organisation publishes extraordinary documentation about "
    "hyphenation, responsibilities and communication between representatives of independent publications.";

// A new document holding a text frame of w x h mm with the file imported through File > Import by
// the driver, its dialogs answered with OK, the text module editing it (its cursor in the frame):
// the frame, 0 when it did not come so far.
int32_t imported_frame(Program& p, const std::filesystem::path& file, int32_t w, int32_t h,
                       const std::string& driver = "ASCII", int dialogs = 2)
{
    program::new_document(p);
    const int32_t f = program::selected_text_frame(20, 20, w, h);
    // The import's settings, then the question which installed font stands for each of the text's
    // fonts (one for ASCII, one a face for RTF).
    program::import_file(p, driver, file.string(), std::vector<Answers::Answer>(size_t(dialogs), program::press(IDOK)));
    program::show_page(p);
    program::cursor_into(p, f);
    return ::testing::Test::HasFailure() ? 0 : f;
}

// Hyphenate Text over the whole text, marked, as the text module's dictionary box gives it.
void hyphenate_all(Program& p)
{
    program::command(p, CM_SELECTALL);
    EVD e{};
    e.t = EVT{EV_MBOX, 2, uint8_t(program::modnum(program::kTextModule)), uint8_t(MIT_ICON), 15};
    evm_dispatch(-1, &e);
    program::settle(p);
}

// The size of a stream's element at `at`.
size_t element(const std::string& s, size_t at)
{
    return size_t(std::max(txt_fskip(reinterpret_cast<const uint8_t*>(s.data()) + at), 1));
}

// A stream behind its leading style and ruler codes.
std::string body(const std::string& s)
{
    size_t at = 0;
    while (at < s.size() && (uint8_t(s[at]) == CC_STYLE || uint8_t(s[at]) == CC_RULER))
        at += element(s, at);
    return s.substr(at);
}

// The words of a stream with their hyphenation points ('|' for codes 3 and 4, '~' for 27), its
// line ends as blanks: what stays, wherever the lines break.
std::string points(const std::string& s)
{
    std::string w;
    for (size_t at = 0; at < s.size(); at += element(s, at)) {
        const uint8_t c = uint8_t(s[at]);
        w += c >= 32 ? std::string(1, char(c))
             : c == CC_HYPH || c == CC_HYPHEOL ? "|"
             : c == CC_IHYPH                   ? "~"
             : c == CC_SEOL                    ? " "
                                               : "";
    }
    return w;
}

// How the lines of text frame f end at hyphenation points: how many do, and a note for each that
// does not end with the line-end hyphen (4) the page shows as "-", and for each such hyphen that
// stands inside a line.
struct HyphenLines {
    int count = 0;
    std::vector<std::string> wrong;
};
HyphenLines hyphen_lines(int32_t f)
{
    HyphenLines h;
    const std::string s = program::frame_stream(f);
    LDS l{};
    std::vector<size_t> ends;
    for (const LDSD& d : program::line_records(f, &l)) {
        const size_t end = size_t(l.txtstart + d.tindex + d.txtsize);
        if (!(d.flags & LF_HYPHEN))
            continue;
        ++h.count;
        ends.push_back(end - 1);
        if (end == 0 || end > s.size() || uint8_t(s[end - 1]) != CC_HYPHEOL)
            h.wrong.push_back("line ending at " + std::to_string(end) + " has no hyphen: " +
                              points(s.substr(end > 12 ? end - 12 : 0, 24)));
    }
    for (size_t at = 0; at < s.size(); at += element(s, at))
        if (uint8_t(s[at]) == CC_HYPHEOL && std::find(ends.begin(), ends.end(), at) == ends.end())
            h.wrong.push_back("a hyphen inside a line at " + std::to_string(at));
    return h;
}

class EditorRoads : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        vxtest::write_file(dir / "ARTICLE.TXT", std::string(kArticle) + "\r\n");
    }
};

// The hyphenated text written back from the editor without an edit is the text it was, every
// point and line end in place; with a word typed at its start and the program closed (Yes, Replace,
// the document saved), its points all stay and every line that breaks at one ends in the hyphen the
// page shows, in the running program and in the saved document opened by a second start.
TEST_F(EditorRoads, HyphenationPointsSurviveTheWriteBack)
{
    // Each start runs in a process and folder of its own: what the first leaves for the second
    // is kept where both see it.
    const std::filesystem::path doc = vxtest::shared_dir() / "editorroads-ARTICLE.VDK",
                                written = vxtest::shared_dir() / "editorroads-written.bin";
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        const int32_t f = imported_frame(p, dir / "ARTICLE.TXT", 45, 80);
        ASSERT_NE(f, 0);
        hyphenate_all(p);
        const std::string hyphenated = program::frame_stream(f);
        ASSERT_NE(hyphenated.find(char(CC_HYPH)), std::string::npos) << "Hyphenate Text puts its points";
        HyphenLines lines = hyphen_lines(f);
        ASSERT_GT(lines.count, 2) << "lines break at points";
        EXPECT_EQ(lines.wrong, std::vector<std::string>{});

        // Written back as it came.
        Answers answers;
        in_editor(p, [&](HWND, Steps&) {
            answers.then(program::press(kReplace));
            program::tap(VK_ESCAPE);
        });
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Send Editor Text into Text Frame"});
        EXPECT_EQ(body(program::frame_stream(f)), body(hyphenated)) << "the codes of the text as they were";
        lines = hyphen_lines(f);
        EXPECT_GT(lines.count, 2);
        EXPECT_EQ(lines.wrong, std::vector<std::string>{});

        // A word typed at the start, the program closed.
        in_editor(p, [&](HWND, Steps& steps) {
            chord(VK_CONTROL, VK_HOME);
            vxwin_input_text("Word ");
            answers.then(program::press(IDYES)).then(program::press(kReplace));
            answers.then([&](HWND d) {
                // Asked about the documents, the text is back in its frame.
                const std::string now = program::frame_stream(f);
                vxtest::write_file(written, now);
                EXPECT_EQ(points(now).rfind("Word ", 0), 0u) << points(now);
                EXPECT_EQ(points(body(now)).substr(5), points(body(hyphenated))) << "every point stays";
                const HyphenLines l = hyphen_lines(f);
                EXPECT_GT(l.count, 2);
                EXPECT_EQ(l.wrong, std::vector<std::string>{});
                vxwin_dialog_press(d, kSaveDocuments);
            });
            answers.then(program::type_name(doc.string()));
            steps.then([&] { PostMessageA(p.frame(), WM_CLOSE, 0, 0); });
        });
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Abort Text", "Send Editor Text into Text Frame",
                                                             "Exit Velmora\xAE", "Save Document As..."}));
        EXPECT_FALSE(p.pump()) << "the program ended";
    });
    ASSERT_TRUE(std::filesystem::exists(doc));
    const std::string was = vxtest::read_file(written);
    ASSERT_FALSE(was.empty());

    // A second start opens the saved document.
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(doc.string()), 0);
        ShowWindow(program::doc_window(), SW_MAXIMIZE);
        program::show_page(p);
        const std::vector<int32_t> texts = program::text_frames();
        ASSERT_EQ(texts.size(), 1u);
        const int32_t f = texts[0];
        EXPECT_EQ(program::frame_stream(f), was);
        const HyphenLines lines = hyphen_lines(f);
        EXPECT_GT(lines.count, 2);
        EXPECT_EQ(lines.wrong, std::vector<std::string>{});
        // The column as the page shows it: a hyphen at each broken line's end.
        program::shot("editorroads_hyphens");
        const RECT b = program::box(f);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/editorroads_hyphens.png", int(b.right - b.left),
                          int(b.bottom - b.top), program::picture(program::doc_window(), b));
    });
}

// A stream's style codes renumbered from one link table to another, each naming the same style.
std::string renumbered(std::string s, const std::vector<int32_t>& from, const std::vector<int32_t>& to)
{
    for (size_t at = 0; at < s.size(); at += element(s, at)) {
        if (uint8_t(s[at]) != CC_STYLE)
            continue;
        const uint32_t old = uint32_t(uint8_t(s[at + 2])) << 24 | uint32_t(uint8_t(s[at + 3])) << 16 |
                             uint32_t(uint8_t(s[at + 4])) << 8 | uint8_t(s[at + 5]);
        const auto k = old < from.size() ? std::find(to.begin(), to.end(), from[old]) : to.end();
        s.replace(at, 6, tx::style(k == to.end() ? 0xFFFFFFFF : uint32_t(k - to.begin())));
    }
    return s;
}

// The whole text replaced in the editor by words and a style the text did not use, then written
// back over it: that style joins the text's table, the styles only the old text used leave it with
// the codes behind renumbered, and the stream is the chain's leading codes and the editor's text,
// byte for byte, every use counted.
TEST_F(EditorRoads, StylesJoinAndLeaveTheTextsTableOnTheWriteBack)
{
    vxtest::write_file(dir / "NEWS.RTF", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                                        "\\pard\\b\\fs36 Club News\\par\r\n"
                                        "\\pard\\b0\\i\\fs24 The autumn fair opens on Saturday.\\par}\r\n");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        // Its settings, then Arial, Arial bold and Arial italic asked for.
        const int32_t f = imported_frame(p, dir / "NEWS.RTF", 120, 60, "RTF (Rich Text Format)", 4);
        ASSERT_NE(f, 0);
        const int32_t text = program::frame_text(f).text;
        const std::string old = program::text_stream(text);
        const std::vector<int32_t> before = tx::links_of(text).h;
        ASSERT_GE(before.size(), 2u) << "the heading's style and the paragraph's";
        // A style of the document's list that the text does not use, as the style box makes one:
        // the text's first style at another size.
        int32_t list = 0, chosen = 0;
        uint32_t at = 0;
        ASSERT_EQ(dom_stylh(&list), 0);
        ASSERT_EQ(dom_nstyles(list, &at), 0);
        STY sty{};
        ASSERT_EQ(emm_get(before[0], 0, sizeof sty, &sty), 0);
        sty.sd.fheight += sty.sd.fheight / 2;
        ASSERT_EQ(dsm_ocreate(RK_STY, sty.hd.stype, &chosen), 0);
        ASSERT_EQ(emm_put(chosen, sizeof(GSH), sizeof sty.sd, &sty.sd), 0);
        ASSERT_GE(dsm_link(chosen, list), 0);
        Answers answers;
        in_editor(p, [&](HWND editor, Steps& steps) {
            SendMessageA(editor, WM_COMMAND, 356, 0);  // Select All
            vxwin_input_text("New ");
            steps.then([&, editor] {
                answers.then([at](HWND d) {
                    SendDlgItemMessageA(d, kStyleList, LB_SETCURSEL, WPARAM(at), 0);
                    vxwin_dialog_press(d, IDOK);
                });
                SendMessageA(editor, WM_COMMAND, kInsertStyle, 0);
                vxwin_input_text("Tail");
                steps.then([&] {
                    answers.then(program::press(kReplace));
                    program::tap(VK_ESCAPE);
                });
            });
        });
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Text Style", "Send Editor Text into Text Frame"}));

        const std::string now = program::text_stream(text);
        const std::vector<int32_t> after = tx::links_of(text).h;
        const std::string lead = old.substr(0, old.size() - body(old).size());
        EXPECT_EQ(now, renumbered(lead, before, after) + "New " + renumbered(tx::style(0), {chosen}, after) + "Tail");
        EXPECT_EQ(std::count(after.begin(), after.end(), chosen), 1) << "the chosen style joined the table";
        EXPECT_LT(after.size(), before.size() + 1) << "styles only the old text used left it";
        tx::expect_balanced(text);
        EXPECT_GE(txt_tcheck(text), 0);
    });
}

// Save Text writes each paragraph of a text wrapped into lines as one line of the file, its soft
// line ends as the blanks they were; Load Text reads the file back as those paragraphs.
TEST_F(EditorRoads, SaveTextKeepsParagraphsWhoseLinesAreWrapped)
{
    vxtest::write_file(dir / "TWO.TXT",
                       std::string(kArticle) + "\r\n\r\nA second paragraph of the article follows here.\r\n");
    const std::string file = (dir / "SAVED.TXT").string();
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        const int32_t f = imported_frame(p, dir / "TWO.TXT", 45, 120);
        ASSERT_NE(f, 0);
        ASSERT_NE(program::frame_stream(f).find(char(CC_SEOL)), std::string::npos) << "the frame wraps its lines";
        std::string shown, loaded;
        Answers answers;
        in_editor(p, [&](HWND editor, Steps&) {
            shown = program::editor_text(editor);
            answers.then(program::choose_file(file));
            SendMessageA(editor, WM_COMMAND, kSaveText, 0);
            answers.then(program::choose_file(file)).then(program::press(IDOK));  // Undo cannot bring it back
            SendMessageA(editor, WM_COMMAND, kLoadText, 0);
            loaded = program::editor_text(editor);
            DestroyWindow(editor);
        });
        EXPECT_EQ(answers.seen(), (std::vector<std::string>{"Save Text File", "Load Text File", " Editor Message "}));
        EXPECT_NE(shown.find('\r'), std::string::npos) << "the editor's text has soft line ends";
        // The file: the text's paragraphs, a line each (the ASCII import left a blank where each of
        // the file's lines ended).
        const std::string second = "A second paragraph of the article follows here. ";
        EXPECT_EQ(vxtest::read_file(file), std::string(kArticle) + " \r\n" + second);
        // Loaded again: the two paragraphs, one end of paragraph apart.
        std::replace(loaded.begin(), loaded.end(), '\r', ' ');  // the editor wraps them anew
        EXPECT_EQ(loaded, std::string(kArticle) + " #" + second);
    });
}

// Help > Module Help > Text Editor opens the editor's help file, ZQE.HLP in the help folder: the
// message names it while it is missing, and only says that no viewer shows it once it is there.
// (The staged page module names one too: the pop-up is offered when a module of the module bar
// has a help file.)
TEST_F(EditorRoads, ModuleHelpOpensTheEditorsHelpFile)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        SendMessageA(p.frame(), WM_INITMENU, WPARAM(GetMenu(p.frame())), 0);
        HMENU mods = GetSubMenu(GetSubMenu(GetMenu(p.frame()), 4), 4);
        ASSERT_NE(mods, nullptr);
        UINT editor = 0;
        for (int i = 0; i < GetMenuItemCount(mods); ++i) {
            char text[128] = "";
            GetMenuStringA(mods, UINT(i), text, sizeof text, MF_BYPOSITION);
            if (std::string(text) == "Text Editor")
                editor = GetMenuItemID(mods, i);
        }
        ASSERT_NE(editor, 0u) << "the editor names a help file";
        std::snprintf(set_spb()->paths[20], sizeof set_spb()->paths[20], "%s",
                      vxwin::path_from_native(dir.path().string()).c_str());
        const std::vector<std::string> said = program::messages_while([&] {
            program::command(p, int(editor));
            vxtest::write_file(dir / "ZQE.HLP", "help");
            program::command(p, int(editor));
        });
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[0].find("Help: Cannot find the help file"), 0u) << said[0];
        EXPECT_NE(said[0].find("ZQE.HLP."), std::string::npos) << said[0];
        EXPECT_EQ(said[1], "Help: Help cannot be shown: there is no help viewer on this system.");
    });
}

}  // namespace
