// Documents of older word processors coming in as a user brings them: File > Import on a selected
// text frame with the WordPerfect, Ami Pro and Word for Windows drivers in turn; the three frames
// as the document window shows them.

#include <filesystem>
#include <string>
#include <vector>

#include "../../import/text/amipro/tests/amifix.h"
#include "../../import/text/word/tests/wordfix.h"
#include "../../import/text/wordperfect/tests/wpfix.h"
#include "importuser.h"
#include "interact/tests/appwin.h"
#include "modbar.h"

namespace {

using program::Program;

// Each test starts in a temporary folder that holds one document per driver. The texts carry
// formatting, such as underline, italics and a centred line, so that the final picture covers more
// than plain characters.
class LegacyImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program::attached);
        // A skip here ends SetUp before the documents are written, and the test body does not run.
        if (!program::import_folder(dir.path(), {"wordperfect.vit", "amipro.vit", "word.vit"},
                                    {"WORDPERFECT.VIT", "AMIPRO.VIT", "WORD.VIT"}))
            GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
        using namespace wpfix;
        // The literal is split after \x0A because a hex escape takes every hex digit that follows:
        // joined, the A of "A centred line" would become part of the code.
        vxtest::write_file(dir / "LETTER.WP",
                           file("WordPerfect brings " + on(11) + "underlined" + off(11) + " and " + on(8) + "italic" +
                                    off(8) + " text, caf" + ext(1, 41) + "." + justify(2) +
                                    "\x0A"
                                    "A centred line",
                                {"Arial 12pt"}));
        vxtest::write_file(dir / "NOTE.SAM",
                           amifix::file({{"Body", "Arial"}, {"Title", "Arial", 360, 0xC00000, 0, 4}},
                                        "@Title@Ami Pro title\r\n@Body@Body text with <+\">italic<-\"> words.\r\n"));
        wordfix::Doc w;
        w.text =
            "Word for Windows 2.0\x0A"
            "Body text in runs.\x0A";
        // 21 is the first line with its end, 20 characters and the \x0A; changing that text means
        // changing the 21 here and in the paragraphs.
        w.chars = {{21, wordfix::chpx(0, 0, 32)}, {0, wordfix::chpx(2, 0, 24, true)}};
        w.paras = {{21, wordfix::papx(1)}, {0, wordfix::papx(0)}};
        vxtest::write_file(dir / "REPORT.DOC", wordfix::build(w));
        // The test names the setup file and the documents without a folder, so they are found only
        // from here.
        std::filesystem::current_path(dir.path());
    }

    vxtest::TempDir dir;
};

TEST_F(LegacyImport, ThreeFormatsArriveInTheirFrames)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("user.vsf"), 0);
        program::new_document(p);

        const struct {
            const char* driver;
            const char* file;
            const char* title;
            int32_t y;
        } imports[] = {
            {"WordPerfect 5.0, 5.1", "LETTER.WP", "Import WordPerfect 5.0/5.1 File", 20},
            {"Lotus AmiPro 3.0", "NOTE.SAM", "Import AmiPro 3.0 File", 65},
            {"Word for Windows 2.0", "REPORT.DOC", "Import Word 2.0 File", 110},
        };
        for (const auto& i : imports) {
            SCOPED_TRACE(i.driver);
            // The import goes into the selected frame, so each round makes its own first; being
            // empty, it raises no question about adding to or replacing text.
            const int32_t f = program::selected_text_frame(20, i.y);
            // The documents name Arial, which the program's font is not called: each asks once.
            EXPECT_EQ(program::import_file(p, i.driver, i.file, {program::press(IDOK)}),
                      (std::vector<std::string>{"Import Text", i.title, "Choose Font"}));
            program::expect_frame_name(f, i.file);
        }

        program::show_page(p);
        program::shot("legacy-import");
        // One picture holds all three frames, so a change to any document's text or any y changes
        // it.
        kwin::expect_picture(program::doc_window(), "legacy_import", {});
    });
}

}  // namespace
