// Files going out and coming in as a user meets them, the program started as scripts/run starts
// it: a document saved and opened again under a name with a blank, typed as it is; Export offering
// the document's name with the driver's extension in the document's folder (not the file imported
// last); a UTF-16 text file written by iconv coming in as its characters.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../app/resource.h"
#include "importuser.h"
#include "interact/tests/appwin.h"
#include "textuser.h"
#include "vxk/text.h"
#include "vxtest/xvfb.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

class Exchange : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir.path() / "SAMPLE.VDK");
        vxtest::write_file(dir / "NOTE.TXT", "Imported last.\r\n");
    }
    std::string sample() const { return vxwin::path_from_native((dir.path() / "SAMPLE.VDK").string()); }
};

TEST_F(Exchange, ANameWithABlankIsOneName)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        const std::string typed = vxwin::path_from_native((dir.path() / "Chain story.vdk").string());
        Answers answers;
        answers.then(program::type_name(typed));
        program::command(p, CM_SAVEAS);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Save Document As..."});
        EXPECT_TRUE(std::filesystem::exists(dir / "Chain story.vdk"));
        program::command(p, CM_CLOSE);
        ASSERT_EQ(pgm_gchdoc(), 0);
        answers.then(program::type_name(typed));
        program::command(p, CM_OPEN);
        EXPECT_EQ(answers.seen(), std::vector<std::string>{"Open Document"});
        ASSERT_NE(pgm_gchdoc(), 0) << "opened";
        char name[300] = "";
        ASSERT_EQ(dom_docname(0, name), 0);
        EXPECT_NE(std::string(name).find("Chain story.vdk"), std::string::npos) << name;
        EXPECT_TRUE(answers.all_used());
    });
}

// The first frame of the current page whose kind is `type`, selected alone.
int32_t select_first(uint8_t type)
{
    int32_t found = 0;
    for (int32_t f : program::page_frames()) {
        uint8_t t = 0;
        dom_frtype(f, &t, nullptr, nullptr);
        FRH h{};
        EXPECT_EQ(emm_get(f, 0, sizeof h, &h), 0);
        h.hd.gstat = uint8_t((t == type && !found) ? h.hd.gstat | FRH_SELECTED : h.hd.gstat & ~FRH_SELECTED);
        EXPECT_EQ(emm_put(f, 0, sizeof h, &h), 0);
        if (t == type && !found)
            found = f;
    }
    return found;
}

// File > Export with driver `driver`: the name and folder its file selector offers (then cancelled).
std::string offered(Program& p, const std::string& driver)
{
    std::string shown;
    HWND drivers = nullptr;
    Answers answers;
    answers
        .then([driver, &drivers](HWND d) {
            drivers = d;
            HWND list = GetDlgItem(d, 3);
            const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(driver.c_str()));
            EXPECT_GE(at, 0) << driver;
            SendMessageA(list, LB_SETSEL, FALSE, -1);
            SendMessageA(list, LB_SETSEL, TRUE, at);
            vxwin_dialog_press(d, 27);
        })
        .then([&shown, &drivers](HWND d) {
            char text[600] = "";
            GetWindowTextA(program::child_of_class(d, "EDIT"), text, sizeof text);
            shown = text;
            program::shot("export-offered");
            vxwin_dialog_press(d, IDCANCEL);
            vxwin_dialog_press(drivers, IDCANCEL);  // the list of drivers stays after a cancel
        });
    program::command(p, program::kExportCommand);
    EXPECT_TRUE(answers.all_used()) << driver;
    return shown;
}

TEST_F(Exchange, ExportOffersTheDocumentsNameAndFolder)
{
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        ASSERT_NE(select_first(RK_FTX), 0);
        // A file imported first, whose name the selector would otherwise offer again.
        const int32_t note = program::selected_text_frame(20, 250);
        ASSERT_NE(note, 0);
        program::import_file(p, "ASCII", (dir / "NOTE.TXT").string(), {program::press(IDOK)});
        std::string folder = dir.path().filename().string();
        for (char& ch : folder)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        struct Case {
            uint8_t frame;
            const char* driver;
            const char* name;
        };
        const Case cases[] = {{RK_FTX, "ASCII", "sample.txt"}, {RK_BMH, "TIFF 6.0", "sample.tif"}};
        for (const Case& c : cases) {
            ASSERT_NE(select_first(c.frame), 0) << c.driver;
            const std::string shown = offered(p, c.driver);
            std::string lower = shown;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_NE(lower.find(c.name), std::string::npos) << c.driver << ": " << shown;
            EXPECT_EQ(lower.find("note"), std::string::npos) << c.driver << ": " << shown;
            const size_t at = lower.rfind(c.name);
            EXPECT_TRUE(at != std::string::npos && at + std::strlen(c.name) == lower.size()) << c.driver << ": " << shown;
            EXPECT_TRUE(at != std::string::npos && at > folder.size() && lower.compare(at - folder.size() - 1, folder.size(), folder) == 0)
                << c.driver << ": " << shown << " is not in the document's folder";
        }
    });
}

// The characters of a frame's text, control codes left out.
std::string characters(int32_t hfrh)
{
    const auto [text, off, size] = program::frame_text(hfrh);
    std::string t(size, '\0');
    EXPECT_EQ(emm_get(text, off, size, t.data()), 0);
    std::string out;
    for (uint32_t at = 0; at < size;) {
        const uint8_t c = uint8_t(t[at]);
        if (c >= 32) {
            out += char(c);
            ++at;
        } else {
            const int32_t k = txt_fskip(reinterpret_cast<const uint8_t*>(t.data()) + at);
            at += uint32_t(k > 0 ? k : 1);
        }
    }
    return out;
}

TEST_F(Exchange, AUtf16FileFromIconvComesInAsItsCharacters)
{
    if (vxtest::find_program("iconv").empty())
        GTEST_SKIP() << "iconv is not installed";
    vxtest::in_own_process([&] {
        vxtest::write_file(dir / "utf8.txt", "Caf\xC3\xA9 au lait \xE2\x80\x94 5 \xE2\x82\xAC.\n");
        const std::string cmd = "iconv -f UTF-8 -t UTF-16 '" + (dir / "utf8.txt").string() + "' > '" +
                                (dir / "WIDE.TXT").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        Program p;
        ASSERT_EQ(p.open(sample()), 0);
        program::command(p, program::kNewCommand);
        const int32_t f = program::selected_text_frame(20, 20);
        // The program works in a folder of its own: the file is named with its folder.
        program::import_file(p, "ASCII", (dir / "WIDE.TXT").string(), {program::press(IDOK), program::press(IDOK)});
        EXPECT_EQ(characters(f), "Caf\xE9 au lait \x97 5 \x80. ");
        program::show_page(p);
        program::shot("utf16-import");
        kwin::expect_picture(program::doc_window(), "text_import_utf16", {});
    });
}

}  // namespace
