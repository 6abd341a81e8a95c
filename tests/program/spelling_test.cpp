// Spell checking as a user does it on the program as shipped (its staged setup and dictionaries,
// fresh settings, the sample document): words with letters beyond z typed into the first text
// frame, marked, and "Spellcheck Text" chosen from the text module's Dictionary tab. Each unknown
// word is shown whole and known ones are not shown; "&Add" puts the whole word into the spelling
// dictionary, so that the next check passes it.

#include <string>
#include <vector>

#include "textuser.h"
#include "vxk/spelling.h"

namespace {

using program::Answers;
using program::Program;

constexpr int kWord = 2, kContinue = 3, kAdd = 4;  // of "Spellchecker - Word Not Found in Dictionary"

class Spelling : public program::UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        std::filesystem::copy_file(std::string(VX_STAGE_DIR) + "/SAMPLE.VDK", dir / "SAMPLE.VDK");
    }
};

// The Dictionary tab of the text module's box, then "Spellcheck Text", each word shown answered
// with the next button; the words shown.
std::vector<std::string> spellcheck(Program& p, const std::vector<int>& buttons)
{
    Answers answers;
    std::vector<std::string> shown;
    for (int button : buttons)
        answers.then([&shown, button](HWND d) {
            char word[64] = "";
            GetDlgItemTextA(d, kWord, word, sizeof word);
            shown.push_back(word);
            vxwin_dialog_press(d, button);
        });
    program::click_box(p, 35, 12);       // Dictionary
    program::click_box(p, 2 + 16, 136 + 16);  // Spellcheck Text
    program::settle(p);
    EXPECT_TRUE(answers.all_used());
    for (const std::string& c : answers.seen())
        EXPECT_EQ(c, "Spellchecker - Word Not Found in Dictionary");
    return shown;
}

TEST_F(Spelling, WordsBeyondZAreCheckedAndAddedWhole)
{
    const std::string typed = "Stra\xDF" "e na\xEFve Zo\xEB caf\xE9 and \xC5ngstr\xF6m ";
    vxtest::in_own_process([&] {
        Program p;
        const int32_t first = program::text_module_on_sample(p, "SAMPLE.VDK");
        ASSERT_NE(first, 0);
        ASSERT_NE(set_mmpb()->hsdic, 0) << "the shipped spelling dictionary loaded";
        MXFP_LE_INFO info{};
        ASSERT_EQ(txt_einfo(&info), 0);
        const int32_t at = info.cursor.toff;
        vxwin_input_text(typed.c_str());
        program::settle(p);
        // (A space where the formatter ends a line becomes its line end.)
        auto now = [&] { return program::words(program::text_stream(info.htxt).substr(size_t(at), typed.size())); };
        ASSERT_EQ(now(), typed);
        // The typed words marked, from their end back to their start.
        p.key(VK_LSHIFT, true);
        for (size_t i = 0; i < typed.size(); ++i)
            p.press(VK_LEFT);
        p.key(VK_LSHIFT, false);
        program::settle(p);
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.blstart.toff, at);
        ASSERT_EQ(info.blend.toff, at + int32_t(typed.size()));

        // Known words, accented ones too, are not shown; the sharp s is added.
        EXPECT_EQ(spellcheck(p, {kAdd, kContinue, kContinue}),
                  (std::vector<std::string>{"Stra\xDF" "e", "na\xEFve", "Zo\xEB"}));
        int16_t list[SPH_LISTLEN] = {};
        EXPECT_EQ(sph_wfind(set_mmpb()->hsdic, "Stra\xDF" "e", list), 0) << "the whole word added";
        EXPECT_EQ(sph_wfind(set_mmpb()->hsdic, "Stra", list), SPH_ENOTFOUND);
        EXPECT_EQ(now(), typed) << "nothing corrected";

        // Checked again, the added word passes.
        ASSERT_EQ(txt_einfo(&info), 0);
        ASSERT_EQ(info.blend.toff - info.blstart.toff, int32_t(typed.size())) << "still marked";
        EXPECT_EQ(spellcheck(p, {kContinue, kContinue}), (std::vector<std::string>{"na\xEFve", "Zo\xEB"}));
    });
}

}  // namespace
