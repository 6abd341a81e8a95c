// Text coming in as a user brings it: File > Import on a selected text frame, the plain-text
// driver and then the RTF driver chosen in the kernel's list, a file chosen and the settings
// confirmed; the two frames as the document window shows them. Files of other programs on the
// program as a user starts it: old Macintosh text and the headings of a word processor's RTF; and
// Enter on the kernel's question after a Replace, which replaces again.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../kernel/resource.h"
#include "importuser.h"
#include "interact/tests/appwin.h"
#include "textuser.h"
#include "vxk/docfile.h"
#include "vxwin/path.h"

namespace {

using program::Program;

// The program folder: the program's font, both text drivers and a setup naming them.
class TextImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        if (!program::import_folder(dir.path(), {"ascii.vxt", "rtf.vxt"}, {"ASCII.VXT", "RTF.VXT"}))
            GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
        vxtest::write_file(dir / "NOTE.TXT", "Plain text comes in\r\nline by line.\r\n\r\nA new paragraph.\r\n");
        vxtest::write_file(dir / "LETTER.RTF",
                           "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
                           "\\pard\\qc\\fs36\\b Dear reader\\par\r\n"
                           "\\pard\\fs24\\b0 RTF brings {\\i styles} and rulers.\\par}\r\n");
        std::filesystem::current_path(dir.path());
    }

    vxtest::TempDir dir;
};

TEST_F(TextImport, PlainTextAndRtfArriveInTheirFrames)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        program::new_document(p);

        const int32_t plain = program::selected_text_frame(20, 20);
        EXPECT_EQ(program::import_file(p, "ASCII", "NOTE.TXT", {program::press(IDOK)}),
                  (std::vector<std::string>{"Import Text", "Import ASCII File", "ASCII Import Settings"}));
        const int32_t rich = program::selected_text_frame(20, 70);
        EXPECT_EQ(program::import_file(p, "RTF (Rich Text Format)", "LETTER.RTF", {program::press(IDOK)}),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings"}));

        program::expect_frame_name(plain, "NOTE.TXT");
        program::expect_frame_name(rich, "LETTER.RTF");

        program::show_page(p);
        HWND wh = program::doc_window();
        if (const char* shots = std::getenv("VX_SHOTS"))
            vxwin_screenshot(nullptr, (std::string(shots) + "/text-import.png").c_str());
        kwin::expect_picture(wh, "text_import", {});
    });
}

// "Choose Font" answered with the document's face of the same weight as the one missing: a bold
// face for a name ending in " Bold", else the first that is not bold.
void same_weight(HWND d)
{
    auto bold = [](const std::string& n) { return n.size() > 5 && n.compare(n.size() - 5, 5, " Bold") == 0; };
    char missing[100] = "";
    GetDlgItemTextA(d, 102, missing, sizeof missing);
    for (LRESULT i = 0, n = SendDlgItemMessageA(d, 100, LB_GETCOUNT, 0, 0); i < n; ++i) {
        char name[100] = "";
        if (SendDlgItemMessageA(d, 100, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof name))
            SendDlgItemMessageA(d, 100, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(name));
        if (bold(name) == bold(missing)) {
            SendDlgItemMessageA(d, 100, LB_SETCURSEL, WPARAM(i), 0);
            break;
        }
    }
    vxwin_dialog_press(d, IDOK);
}

// The program as a user starts it (its staged folder and setup, fresh settings, a new document):
// a text printf wrote with lines ended by CR alone, as old Macintosh text is, comes in line by
// line; the headings of an RTF file LibreOffice wrote, their runs in groups of their own, keep
// their size, font and bold face.
class StagedTextImport : public program::UserTest {};

TEST_F(StagedTextImport, OldMacintoshTextAndWordProcessorHeadingsComeInAsWritten)
{
    const std::string printf_cmd = "printf 'Autumn fair\\r\\rThe fair opens on Saturday.\\rPrices:\\tAdults\\t5\\r' > '" +
                                   (dir / "MAC.TXT").string() + "'";
    ASSERT_EQ(std::system(printf_cmd.c_str()), 0);
    std::filesystem::copy_file(std::string(VX_TEST_DATA_DIR) + "/../../../import/text/rtf/tests/data/fair_libreoffice.rtf",
                               dir / "FAIR.RTF");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::new_document(p);

        const int32_t plain = program::selected_text_frame(20, 20);
        EXPECT_EQ(program::import_file(p, "ASCII", (dir / "MAC.TXT").string(), {program::press(IDOK), program::press(IDOK)}),
                  (std::vector<std::string>{"Import Text", "Import ASCII File", "ASCII Import Settings", "Choose Font"}));
        // The default settings: a line end is a blank, an empty line ends a paragraph.
        EXPECT_EQ(program::words(program::frame_stream(plain)), "Autumn fair The fair opens on Saturday. Prices: Adults 5 ");
        EXPECT_NE(program::frame_stream(plain).find("Autumn fair " + std::string(1, char(CC_PARA)) + "The fair"),
                  std::string::npos);

        const int32_t rich = program::selected_text_frame(20, 70);
        EXPECT_EQ(program::import_file(p, "RTF (Rich Text Format)", (dir / "FAIR.RTF").string(),
                                       {program::press(IDOK), same_weight, same_weight}),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings", "Choose Font",
                                            "Choose Font"}));
        // Each run's face and size in points.
        std::vector<std::string> runs;
        for (const program::StyleRun& r : program::style_runs(rich))
            if (!r.text.empty())
                runs.push_back(r.font + " " + std::to_string(std::lround(r.height / 3760.0)) + ": " + r.text);
        EXPECT_EQ(runs, (std::vector<std::string>{"Liberation Sans Bold 24: Autumn fair",
                                                  "Liberation Sans 12: The fair opens on ",
                                                  "Liberation Sans Bold 12: Saturday",
                                                  "Liberation Sans 12:  in the caf\xE9.",
                                                  "Liberation Sans Bold 18: Prices",
                                                  "Liberation Sans 12: Adults pay five euros."}));
    });
}

// A frame's text replaced by an import, then a second import answered with Enter: the question
// offers Replace as its default and gives it the focus, so the frame holds the last text once
// rather than the text before it followed by the new one (there is no undo of text in frames).
// The saved document, opened by the program started again, holds it so.
TEST_F(StagedTextImport, EnterAfterReplaceReplacesAgain)
{
    vxtest::write_file(dir / "FIRST.TXT", "First text\r\n");
    vxtest::write_file(dir / "SECOND.TXT", "Second text\r\n");
    vxtest::write_file(dir / "THIRD.TXT", "Third text\r\n");
    const std::filesystem::path kept = vxtest::shared_dir();
    const std::string saved = vxwin::path_from_native((kept / "replaced.vdk").string());
    // The kernel's question answered by `how`, every other dialog of the driver with OK.
    const auto asked = [](program::Answers::Answer how) -> program::Answers::Answer {
        return [how](HWND dlg) {
            char c[128] = "";
            GetWindowTextA(dlg, c, sizeof c);
            if (std::string(c) == "Send Editor Text into Text Frame")
                how(dlg);
            else
                vxwin_dialog_press(dlg, IDOK);
        };
    };
    int focused = 0;
    const program::Answers::Answer enter = [&](HWND) {
        focused = GetDlgCtrlID(GetFocus());
        program::tap(VK_RETURN);
    };
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(""), 0);
        program::new_document(p);
        const int32_t f = program::selected_text_frame(20, 20);
        // Without a question into the empty frame; then the driver's settings, the question and
        // "Choose Font" (the file's font for the document's).
        const auto replace = asked(program::press(IDC_TIMPORT_REPLACE));
        EXPECT_EQ(program::import_file(p, "ASCII", (dir / "FIRST.TXT").string(), {replace, replace}),
                  (std::vector<std::string>{"Import Text", "Import ASCII File", "ASCII Import Settings", "Choose Font"}));
        EXPECT_EQ(program::words(program::frame_stream(f)), "First text ");
        EXPECT_EQ(program::import_file(p, "ASCII", (dir / "SECOND.TXT").string(), {replace, replace, replace}),
                  (std::vector<std::string>{"Import Text", "Import ASCII File", "ASCII Import Settings",
                                            "Send Editor Text into Text Frame", "Choose Font"}));
        EXPECT_EQ(program::words(program::frame_stream(f)), "Second text ");
        program::import_file(p, "ASCII", (dir / "THIRD.TXT").string(), {asked(enter), asked(enter), asked(enter)});
        EXPECT_EQ(focused, IDC_TIMPORT_REPLACE);
        EXPECT_EQ(program::words(program::frame_stream(f)), "Third text ") << "not added to the text before";
        std::string path = saved;
        ASSERT_EQ(dem_save(path.data(), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
    });
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(saved), 0);
        std::vector<std::string> texts;
        for (int32_t f : program::page_frames()) {
            uint8_t type = 0;
            ASSERT_EQ(dom_frtype(f, &type, nullptr, nullptr), 0);
            if (type == RK_FTX)
                texts.push_back(program::words(program::frame_stream(f)));
        }
        EXPECT_EQ(texts, std::vector<std::string>{"Third text "});
    });
}

}  // namespace
