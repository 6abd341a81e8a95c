// Text coming in as a user brings it: File > Import on a selected text frame, the plain-text
// driver and then the RTF driver chosen in the kernel's list, a file chosen and the settings
// confirmed; the two frames as the document window shows them.

#include <filesystem>
#include <string>
#include <vector>

#include "importuser.h"
#include "interact/tests/appwin.h"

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

}  // namespace
