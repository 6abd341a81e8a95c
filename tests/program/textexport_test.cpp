// Text going out and coming back as a user moves it: the first frame of the sample document
// exported through File > Export with the RTF driver and with the Write driver, each file imported
// into an empty frame of a new document; the page as the document window shows it.

#include <filesystem>
#include <string>
#include <vector>

#include "interact/tests/appwin.h"
#include "importuser.h"
#include "textuser.h"
#include "vxk/pages.h"
#include "vxk/window.h"

namespace {

using program::Program;

class TextExport : public program::UserTest {};

TEST_F(TextExport, SampleTextThroughRtfAndWriteComesBack)
{
    if (!program::sample_with_text(dir.path()))
        GTEST_SKIP() << "the program's font is not installed (scripts/setup installs it)";
    std::filesystem::create_directories(dir.path() / "DRIVERS");
    for (const char* d : {"rtf.vxt", "write.vxt"})
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/DRIVERS/" + d, dir.path() / "DRIVERS" / d);
    program::write_setup(dir.path() / "export.vsf", {"RTF.VXT", "WRITE.VXT"}, {"ARIAL.TTF"});
    std::filesystem::current_path(dir.path());
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open("export.vsf SAMPLE.VDK"), 0);
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        program::select_frame(first);

        EXPECT_EQ(program::run_driver(p, program::kExportCommand, "RTF (Rich Text Format)", "SAMPLE.RTF"),
                  (std::vector<std::string>{"Export Text", "Export RTF File"}));
        ASSERT_TRUE(std::filesystem::exists("SAMPLE.RTF"));
        EXPECT_EQ(program::run_driver(p, program::kExportCommand, "Write for Windows", "SAMPLE.WRI"),
                  (std::vector<std::string>{"Export Text", "Export Write for Windows File"}));
        ASSERT_TRUE(std::filesystem::exists("SAMPLE.WRI"));

        // Into a new document's empty frames, one above the other.
        program::command(p, program::kNewCommand);
        program::selected_text_frame(20, 20);
        EXPECT_EQ(program::import_file(p, "RTF (Rich Text Format)", "SAMPLE.RTF", {program::press(IDOK)}),
                  (std::vector<std::string>{"Import Text", "Import RTF File", "Rich Text Format Settings"}));
        program::selected_text_frame(20, 70);
        EXPECT_EQ(program::import_file(p, "Write for Windows", "SAMPLE.WRI"),
                  (std::vector<std::string>{"Import Text", "Import Write For Windows File"}));

        const int32_t hdoc = pgm_gchdoc();
        ASSERT_EQ(pgm_sview(hdoc, PGM_VACTUAL), 0);
        ASSERT_EQ(pgm_display(hdoc, 1, -2), 0);
        p.pump();
        program::shot("text-export");
        kwin::expect_picture(program::doc_window(), "text_export", {});
    });
}

}  // namespace
