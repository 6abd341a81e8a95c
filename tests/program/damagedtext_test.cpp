// A document holding a damaged text, as the program met one after a faulty restyling: Save As over
// its file says which frame's text is damaged and writes nothing, so that the old file stays and
// the program opens it again at its next start; printing it halts and leaves nothing beside the
// file asked for.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../../kernel/resource.h"
#include "textuser.h"
#include "vxk/docman.h"
#include "vxk/files.h"
#include "vxk/memory.h"
#include "vxk/text.h"
#include "vxwin/path.h"

namespace {

using program::Answers;
using program::Program;

constexpr int kSaveAs = 25, kPrint = 28;

class DamagedText : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    }
};

int32_t text_of(int32_t hfrh)
{
    int32_t hftx = 0;
    FTX f{};
    EXPECT_EQ(dom_frdata(hfrh, &hftx), 0);
    EXPECT_EQ(emm_get(hftx, 0, sizeof f, &f), 0);
    return f.text;
}

// Damages the text of the chain that starts at hfrh as a restyling that lost track of the style
// table would: a style code naming an entry past the table, before the story's last word, whose
// lines are to be set again.
void damage(int32_t hfrh)
{
    const int32_t htxt = text_of(hfrh);
    uint32_t soff = 0;
    TXT t{};
    ASSERT_EQ(txt_info(htxt, nullptr, &soff), 0);
    ASSERT_EQ(emm_get(htxt, 0, sizeof t, &t), 0);
    const std::string s = program::text_stream(htxt);
    const size_t blank = s.rfind(' ');
    ASSERT_NE(blank, std::string::npos);
    const uint8_t code[6] = {CC_STYLE, 0, 0, 0, 0, uint8_t(t.nsty + 1)};
    ASSERT_EQ(emm_ins(htxt, soff + uint32_t(blank), sizeof code, nullptr), 0);
    ASSERT_EQ(emm_put(htxt, soff + uint32_t(blank), sizeof code, code), 0);
    ASSERT_LT(txt_tcheck(htxt), 0);
    ASSERT_EQ(dom_touch(hfrh), 0);
}

// An answer that keeps the alert's message, then presses OK.
Answers::Answer reading(std::string& text)
{
    return [&text](HWND d) {
        char s[400] = "";
        GetDlgItemTextA(d, IDC_ALERT_TEXT, s, sizeof s);
        text = s;
        vxwin_dialog_press(d, IDOK);
    };
}

std::vector<std::string> files_in(const std::filesystem::path& d)
{
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(d))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Save As over the document's own file: "Text Damaged" names the first frame of the chain, the file
// stays byte for byte with nothing beside it, and the document stays open, damaged as it was and
// changed; printing it halts with the damage said and leaves no file, finished or not. The program
// started again opens the old file.
TEST_F(DamagedText, SaveAsKeepsTheOldFileAndAHaltedPrintLeavesNothing)
{
    // The program runs in processes of its own, each in a folder of its own: the file the first
    // leaves is kept for the second where both see it.
    const std::filesystem::path kept = vxtest::shared_dir() / "damagedtext-kept.vdk";
    const std::string old = vxtest::read_file(dir / "SAMPLE.VDK");
    vxtest::in_own_process([&] {
        Program p;
        ASSERT_EQ(p.open((dir / "SAMPLE.VDK").string()), 0);
        const int32_t doc = pgm_gchdoc();
        const int32_t first = program::chain_start();
        ASSERT_NE(first, 0);
        damage(first);
        dem_markchanged(doc, true);
        const std::string damaged = program::text_stream(text_of(first));

        Answers a;
        std::string said;
        a.then(program::type_name((dir / "SAMPLE.VDK").string())).then(program::press(IDOK)).then(reading(said));
        program::command(p, kSaveAs);
        EXPECT_EQ(a.seen(), (std::vector<std::string>{"Save Document As...", "File Already Exists", "Text Damaged"}));
        EXPECT_EQ(said, "The text of text frame 1 on Page 1 is damaged. The document was not saved; its file is unchanged.");
        EXPECT_TRUE(vxtest::read_file(dir / "SAMPLE.VDK") == old) << "byte for byte";
        EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"SAMPLE.VDK", "user.vsf"})) << "nothing beside it";
        EXPECT_EQ(pgm_gchdoc(), doc) << "still open";
        EXPECT_TRUE(dem_ischanged(doc));
        EXPECT_EQ(program::text_stream(text_of(first)), damaged);
        char name[FIM_PATHLEN] = "";
        ASSERT_EQ(dom_docname(doc, name), 0);
        EXPECT_EQ(vxwin::path_to_native(name), (dir / "SAMPLE.VDK").string());

        const std::filesystem::path printed = dir / "printed";
        std::filesystem::create_directory(printed);
        a.then(program::type_name(vxwin::path_from_native((printed / "SAMPLE.pdf").string())))
            .then(program::press(IDOK))
            .then(program::press(IDOK));
        program::command_with_steps(p, kPrint, {program::choose_printer("Print to PDF"), [](HWND dlg) {
                                                    vxwin_input_click(program::centre(GetDlgItem(dlg, 5)), VK_LBUTTON);
                                                }});
        const std::vector<std::string> seen = a.seen();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen.front(), "Print to PDF");
        EXPECT_EQ(seen.back(), "Printing Halted");
        EXPECT_TRUE(a.all_used());
        EXPECT_TRUE(std::filesystem::is_empty(printed)) << "no file, finished or not";
        std::filesystem::copy_file(dir / "SAMPLE.VDK", kept, std::filesystem::copy_options::overwrite_existing);
    });
    ASSERT_TRUE(vxtest::read_file(kept) == old) << "the old file, byte for byte";
    vxtest::in_own_process([&] {
        Answers a;
        Program p;
        ASSERT_EQ(p.open(kept.string()), 0);
        EXPECT_TRUE(a.seen().empty());
        ASSERT_NE(pgm_gchdoc(), 0) << "the old file opens";
        EXPECT_EQ(txt_tcheck(text_of(program::chain_start())), 0);
    });
}

}  // namespace
