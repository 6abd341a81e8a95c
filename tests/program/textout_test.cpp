// Text leaving the program as a user typed it, the program started with its staged setup on an SDL
// display of a private X server: a line with a hyphen, an en and an em dash, a soft hyphen, a tab
// and accents typed into a frame, then taken out by every road there is (each text export driver
// the program offers, Edit > Copy, the full-window editor's Save Text and its plain copy) and read
// by other programs (xclip, pandoc, unrtf, iconv): each shows the characters the page shows.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "../../modules/text/tests/picture.h"
#include "desktop.h"
#include "editorsteps.h"
#include "importuser.h"
#include "textuser.h"
#include "vxk/boxitems.h"
#include "vxk/macro.h"
#include "vxtest/xvfb.h"

namespace {

using program::Answers;
using program::Program;
using program::run;
using program::settle;

// The typed line as UTF-8, as another program shows it: the soft hyphen shows only where a line
// breaks.
const std::string kShown = "e-mail, pages 2\xE2\x80\x93" "3 \xE2\x80\x94 softhyphen\tcaf\xC3\xA9 K\xC3\xB6ln";

// A key pressed with modifiers held, each key taken by the program before the next (the key
// settings bind the dashes and the soft hyphen to such chords).
void chord(Program& p, std::initializer_list<UINT> held, UINT vk)
{
    for (UINT m : held)
        p.key(m, true);
    p.press(vk);
    for (UINT m : held)
        p.key(m, false);
}

void type(Program& p, const char* text)
{
    vxwin_input_text(text);
    p.pump();
}

void type_line(Program& p)
{
    const UINT minus = UINT(VkKeyScanA('-') & 0xFF);
    type(p, "e-mail, pages 2");
    chord(p, {VK_MENU}, minus);  // en dash
    type(p, "3 ");
    chord(p, {VK_CONTROL, VK_MENU}, minus);  // em dash
    type(p, " soft");
    chord(p, {VK_CONTROL, VK_MENU}, 'H');  // soft hyphen
    type(p, "hyphen");
    p.press(VK_TAB);
    type(p, "caf\xE9 K\xF6ln");
    settle(p);
}

// Text as the shell prints it, without the line ends and blanks a reader adds at its end; soft
// hyphens (U+00AD) that a reader keeps are left out as the page leaves them out.
std::string shown(std::string s)
{
    for (size_t at = 0; (at = s.find("\xC2\xAD", at)) != std::string::npos;)
        s.erase(at, 2);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string quoted(const std::filesystem::path& f) { return "'" + f.string() + "'"; }

// The text of a Write file: the bytes from behind its 128-byte header up to the end its header
// gives, as Windows ANSI.
std::string write_text(Program& p, const std::filesystem::path& f)
{
    const std::string bytes = vxtest::read_file(f);
    if (bytes.size() < 128)
        return "<no Write file>";
    uint32_t end = 0;
    std::memcpy(&end, bytes.data() + 14, 4);
    const auto text = f.parent_path() / "write.txt";
    vxtest::write_file(text, bytes.substr(128, std::min<size_t>(end, bytes.size()) - 128));
    return run(p, "iconv -f CP1252 -t UTF-8 " + quoted(text));
}

class TextOut : public program::UserTest {};

TEST_F(TextOut, TypedTextLeavesByEveryRoadAsTheUserTypedIt)
{
    for (const char* tool : {"Xvfb", "xclip", "pandoc", "unrtf", "iconv"})
        if (vxtest::find_program(tool).empty())
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
    vxtest::Xvfb server("1024x768x24");
    ASSERT_FALSE(server.display().empty());
    vxtest::ScopedEnv display("DISPLAY", server.display());
    vxtest::ScopedEnv sdl("VELMORA_DISPLAY", "sdl");
    vxtest::ScopedEnv screen("VELMORA_SCREEN", "1024x768");
    const std::filesystem::path folder = dir.path();
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0) << "the staged program and setup";
        const int32_t f = program::typing_frame(p, 170, 40);  // the line on one line
        ASSERT_NE(f, 0);
        type_line(p);
        EXPECT_EQ(program::words(program::frame_stream(f)),
                  "e\xADmail, pages 2\x96" "3 \x97 softhyphencaf\xE9 K\xF6ln")
            << "typed as the staged keys bind them";
        EXPECT_NE(program::frame_stream(f).find("hyphen\tcaf"), std::string::npos) << "and the tab";

        // The full-window editor: Select All and its plain copy, then Save Text.
        struct {
            std::string copied, saved;
        } editor;
        const auto saved = folder / "SAVED.TXT";
        {
            Answers answers;
            program::EditorSteps steps;
            program::click_box(p, 21, 12);
            program::queue_editor_command();
            steps.then([&] {
                const auto e = program::editors();
                ASSERT_EQ(e.size(), 1u);
                SendMessageA(e[0], WM_COMMAND, 356, 0);  // Select All
                vxwin_input_key(VK_CONTROL, TRUE);
                program::tap(VK_INSERT);  // copy
                vxwin_input_key(VK_CONTROL, FALSE);
                answers.then(program::choose_file(saved.string()));
                steps.then([&, ed = e[0]] {
                    SendMessageA(ed, WM_COMMAND, 321, 0);  // Save Text
                    DestroyWindow(ed);
                });
            });
            p.pump();
            settle(p);
            EXPECT_TRUE(program::EditorSteps::all_run());
            program::close_leftovers(program::editors);
            EXPECT_EQ(answers.seen(), std::vector<std::string>{"Save Text File"});
        }
        editor.copied = run(p, "xclip -selection clipboard -o");
        editor.saved = run(p, "iconv -f CP1252 -t UTF-8 " + quoted(saved));

        // Edit > Copy with the frame selected.
        program::click_slot(p, program::kFrames);
        program::select_frame(f);
        program::command(p, CM_COPY);
        const std::string copied = run(p, "xclip -selection clipboard -o");

        // Every text export driver the program offers for the frame, each file read by another
        // program.
        struct Driver {
            const char* name;
            const char* file;
            std::vector<Answers::Answer> after;
            std::function<std::string(const std::filesystem::path&)> read;
        };
        const std::vector<Driver> drivers = {
            {"ASCII", "ASCII.TXT", {program::press(IDOK)},  // its settings as they stand
             [&](const std::filesystem::path& out) { return run(p, "iconv -f CP1252 -t UTF-8 " + quoted(out)); }},
            // pandoc's text has no tabs: it reads one as a blank, and so is given one.
            {"RTF (Rich Text Format)", "RTF.RTF", {},
             [&](const std::filesystem::path& out) {
                 std::string s = run(p, "LC_ALL=C.UTF-8 pandoc -f rtf -t plain --wrap=none " + quoted(out));
                 const size_t blank = s.find(" caf");
                 return blank == std::string::npos ? s : s.replace(blank, 1, "\t");
             }},
            {"Write for Windows", "WRITE.WRI", {}, [&](const std::filesystem::path& out) { return write_text(p, out); }},
        };
        std::vector<std::string> offered;
        for (const Driver& d : drivers) {
            SCOPED_TRACE(d.name);
            const std::vector<std::string> seen =
                program::run_driver(p, program::kExportCommand, d.name, (folder / d.file).string(), d.after, &offered);
            ASSERT_GE(seen.size(), 2u);
            EXPECT_EQ(seen[0], "Export Text");
            ASSERT_TRUE(std::filesystem::exists(folder / d.file));
            EXPECT_EQ(shown(d.read(folder / d.file)), kShown);
        }
        std::vector<std::string> tabled;
        for (const Driver& d : drivers)
            tabled.push_back(d.name);
        std::sort(offered.begin(), offered.end());
        std::sort(tabled.begin(), tabled.end());
        EXPECT_EQ(offered, tabled) << "every driver the program offers is read back";

        EXPECT_EQ(shown(copied), kShown) << "Edit > Copy";
        EXPECT_EQ(shown(editor.copied), kShown) << "the editor's plain copy";
        EXPECT_EQ(shown(editor.saved), kShown) << "the editor's Save Text";
    });
}

// The words broken in the trial, where hyphenation split off single letters ("friend-s",
// "boat-s", "K\xF6l-n"), in a paragraph of a narrow frame on the shipped setup: Hyphenate Text puts
// its points; the column as the window shows it is compared with a checked-in picture, and the
// plain-text export's short lines never break a word before fewer than three of its letters or
// behind fewer than two.
TEST_F(TextOut, HyphenatedWordsNeverBreakBeforeASingleLetter)
{
    static const char* const kParagraph = "Our friends sailed their boats from K\xF6ln, and the friends watched the "
                                          "boats together, the friends of the boats, and their friends from K\xF6ln "
                                          "remembered the wonderful evening.";
    const std::filesystem::path folder = dir.path();
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0) << "the staged program and setup";
        const int32_t f = program::typing_frame(p, 32, 120);  // a narrow column
        ASSERT_NE(f, 0);
        type(p, kParagraph);
        settle(p);
        // Hyphenate Text over the whole text, marked.
        program::command(p, CM_SELECTALL);
        EVD e{};
        e.t = EVT{EV_MBOX, 2, uint8_t(program::modnum(program::kTextModule)), uint8_t(MIT_ICON), 15};
        evm_dispatch(-1, &e);
        settle(p);
        EXPECT_NE(program::frame_stream(f).find("friend\x03s"), std::string::npos) << "Hyphenate Text puts its points";

        // The column as the window shows it at the actual size.
        program::click_slot(p, program::kFrames);
        program::show_page(p);
        program::shot("textout-column");
        const RECT column = program::box(f);
        vxpic::expect_png(std::string(VX_TEST_DATA_DIR) + "/textout_column.png", column.right - column.left,
                          column.bottom - column.top, program::picture(program::doc_window(), column));

        // Exported as plain text in lines of 9 to 16 characters, hyphenation allowed.
        program::select_frame(f);
        int breaks = 0;
        for (int cpl = 9; cpl <= 16; ++cpl) {
            SCOPED_TRACE("characters per line " + std::to_string(cpl));
            const auto out = folder / ("LINES" + std::to_string(cpl) + ".TXT");
            program::run_driver(p, program::kExportCommand, "ASCII", out.string(), {[cpl](HWND d) {
                                    SetDlgItemInt(d, 10, UINT(cpl), FALSE);
                                    vxwin_dialog_press(d, IDOK);
                                }});
            std::vector<std::string> lines;
            const std::string text = vxtest::read_file(out);
            for (size_t at = 0, end; at < text.size(); at = end + 2) {
                end = std::min(text.find("\r\n", at), text.size());
                lines.push_back(text.substr(at, end - at));
            }
            ASSERT_GT(lines.size(), 5u);
            std::string joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string& l = lines[i];
                EXPECT_LE(l.size(), size_t(cpl)) << l;
                const bool broken = !l.empty() && l.back() == '-' && i + 1 < lines.size();
                if (!broken) {
                    joined += l + (i + 1 < lines.size() ? " " : "");
                    continue;
                }
                // The word's letters on either side of the break.
                const size_t blank = l.find_last_of(' ');
                const size_t before = l.size() - 1 - (blank == std::string::npos ? 0 : blank + 1);
                const std::string& next = lines[i + 1];
                const size_t behind = std::min(next.find_first_of(" ,."), next.size());
                EXPECT_GE(before, 2u) << l << " / " << next;
                EXPECT_GE(behind, 3u) << l << " / " << next;
                joined += l.substr(0, l.size() - 1);
                ++breaks;
            }
            while (!joined.empty() && joined.back() == ' ')
                joined.pop_back();
            EXPECT_EQ(joined, kParagraph) << "every word whole again";
        }
        EXPECT_GT(breaks, 3) << "words were broken at their points";
    });
}

}  // namespace
