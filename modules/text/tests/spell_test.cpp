// Spell check with the staged English dictionary and answers from the dialog hook: corrections
// and their growth, hyphenation marks inside a word, the longest word, cancelling, and a long
// text written back in several batches.

#include <filesystem>

#include "editing.h"
#include "formatspy.h"
#include "vxk/spelling.h"

namespace {

using namespace tt;

// The dictionary is loaded for each test, and check runs the spell check over a text of its own.
// Each time the check asks about a word, the hook records it in asked and answers with the next
// reply: a text for the word field and the button to press. Once the replies are used up it
// presses 5, which cancels, so an unexpected question ends the check instead of blocking it.
class Spelling : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        const auto path = std::filesystem::path(VX_MODULE_DIR).parent_path() / "DICTS" / "english-spelling.vwb";
        ASSERT_EQ(sph_dload(path.c_str(), &pmmpb->hsdic), 0);
        alerts_text.clear();
        on_dialog = [this](HWND d) {
            char b[256] = {};
            GetDlgItemTextA(d, 2, b, sizeof b);
            asked.push_back(b);
            if (replies.empty()) {
                vxwin_dialog_press(d, 5);
                return;
            }
            // The pair is copied, not bound by reference, because the next line erases it from the
            // vector.
            const auto [text, button] = replies.front();
            replies.erase(replies.begin());
            // An empty reply leaves the word in the field as it was, so button 3 then keeps it
            // unchanged.
            if (!text.empty())
                SetDlgItemTextA(d, 2, text.c_str());
            vxwin_dialog_press(d, button);
        };
    }
    void TearDown() override
    {
        // The handle is set to 0 as it is given up, so the base class's teardown finds no stale
        // one.
        sph_ddel(std::exchange(pmmpb->hsdic, 0));
        Editing::TearDown();
    }
    // Checks the whole of a text; answers the check's answer, the text and the growth.
    std::tuple<int32_t, string, int32_t> check(const string& s)
    {
        const int32_t h = tx::make_text(s, {});
        int32_t change = 0;
        const int32_t r = modt_spellchk(0, h, 0, -1, &change);
        string after;
        {
            // The inner scope ends the lock before the text is deleted; the bytes are copied out
            // while it holds.
            const ltx::TextLock t(h);
            after.assign(reinterpret_cast<const char*>(t.data()), t.size());
        }
        dsm_odelete(h);
        return {r, after, change};
    }
    std::vector<std::pair<string, int>> replies;
    std::vector<string> asked;
};

TEST_F(Spelling, CorrectionsReplaceTheWordAndReportTheGrowth)
{
    struct Case {
        string text, reply, after;
        int32_t growth;
    };
    // Growth counts bytes: the third word takes four with its mark \x03, so "the" makes it one
    // shorter. The literal is split there because the e would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        {"and teh is", "the", "and the is", 0},
        {"and teh is", "then", "and then is", 1},
        {"and t\x03"
         "eh is",
         "the", "and the is", -1},
    };
    for (const Case& c : cases) {
        asked.clear();
        replies = {{c.reply, 3}};
        const auto [r, after, growth] = check(c.text);
        EXPECT_EQ(r, 1) << c.after;
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(growth, c.growth);
        EXPECT_EQ(asked, std::vector<string>{"teh"});  // looked up without its mark
    }
}

TEST_F(Spelling, CancelOnTheFirstWordChangesNothing)
{
    const auto [r, after, growth] = check("and teh is");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(after, "and teh is");
    EXPECT_EQ(growth, 0);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(Spelling, AddedWordsAreKnownFromThenOn)
{
    replies = {{"", 4}};
    auto [r, after, growth] = check("and zorblax is zorblax");
    // Adding a word leaves the text alone, so the answer is 0 as after a cancel. The second
    // zorblax raises no question.
    EXPECT_EQ(r, 0);
    EXPECT_EQ(asked.size(), 1u);
    int16_t list[SPH_LISTLEN] = {};
    EXPECT_EQ(sph_wfind(pmmpb->hsdic, "zorblax", list), 0);
}

// Words with letters beyond z are checked whole: those of the dictionary in either case pass, the
// others are shown whole (y diaeresis too, in either case), and the euro sign is no letter.
TEST_F(Spelling, LettersBeyondZAreCheckedWithTheirWord)
{
    struct Case {
        string text;
        std::vector<string> asked;
    };
    const Case cases[] = {
        {"Stra\xDF" "e na\xEFve Zo\xEB", {"Stra\xDF" "e", "na\xEFve", "Zo\xEB"}},
        {"caf\xE9 \xC5ngstr\xF6m SM\xD6RG\xC5SBORD", {}},
        {"\xFFvette and \x9FVETTE", {"\xFFvette", "\x9FVETTE"}},
        {"100\x80 and \x80" "5", {}},
    };
    for (const Case& c : cases) {
        asked.clear();
        // There is one reply for each expected question; a further one would be cancelled and show
        // up in asked.
        replies.assign(c.asked.size(), {"", 3});
        const auto [r, after, growth] = check(c.text);
        EXPECT_EQ(asked, c.asked) << c.text;
        EXPECT_EQ(after, c.text);
    }
    EXPECT_TRUE(alerts_text.empty());
}

// Add puts the whole word into the dictionary, from then on known in either case.
TEST_F(Spelling, AddAddsTheWholeWord)
{
    replies = {{"", 4}};
    check("die Stra\xDF" "e");
    EXPECT_EQ(asked, std::vector<string>{"Stra\xDF" "e"});
    int16_t list[SPH_LISTLEN] = {};
    EXPECT_EQ(sph_wfind(pmmpb->hsdic, "Stra\xDF" "e", list), 0);
    EXPECT_EQ(sph_wfind(pmmpb->hsdic, "STRA\xDF" "E", list), 0);
    // The part before the sharp s must not have been added as a word of its own.
    EXPECT_EQ(sph_wfind(pmmpb->hsdic, "Stra", list), SPH_ENOTFOUND);
    asked.clear();
    check("stra\xDF" "e");
    EXPECT_TRUE(asked.empty());
}

TEST_F(Spelling, SixtyTwoLettersAreCheckedSixtyThreeAreTooLong)
{
    check("and " + string(62, 'q'));
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(alerts_text.empty());
    asked.clear();
    check("and " + string(63, 'q'));
    EXPECT_TRUE(asked.empty());
    // The word that is too long raises an alert in place of the question.
    EXPECT_EQ(alerts_text, std::vector<string>{"#113"});
}

TEST_F(Spelling, ALongTextIsWrittenBackInBatches)
{
    string s;
    while (s.size() < 40000)
        s += "and the is ";
    const size_t at[] = {100, 18000, 39000};
    // The phrase is 11 characters long with "the" at offset 4, so each position is moved to the
    // word of its phrase: 100 becomes 99 + 4 = 103.
    for (size_t a : at)
        s.replace(a - a % 11 + 4, 3, "teh");
    replies = {{"then", 3}, {"then", 3}, {"then", 3}};
    const auto [r, after, growth] = check(s);
    EXPECT_EQ(r, 1);
    // Each "then" is one longer than "teh", so corrections further on have to land correctly after
    // the text before them has grown.
    EXPECT_EQ(growth, 3);
    EXPECT_EQ(after.size(), s.size() + 3);
    EXPECT_EQ(after.find("teh"), string::npos);
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(Spelling, SpellcheckTextOnTheBlockReformatsTheChangedRange)
{
    ASSERT_EQ(llc_move(pdt, first_char), 0);
    type("teh ");
    pause();
    ASSERT_EQ(now().substr(size_t(first_char), 4), "teh ");
    ASSERT_EQ(llb_set(pdt, first_char, first_char + 10), 0);
    replies = {{"the", 3}};
    // Typing has formatted the frame too; clearing here makes the first entry the one from the
    // spell check.
    g_formats.clear();
    EVD e{};
    e.t = EVT{15, 2, 0, MIT_ICON, 9};
    send(e);
    EXPECT_EQ(now().substr(size_t(first_char), 4), "the ");
    ASSERT_FALSE(g_formats.empty());
    EXPECT_EQ(g_formats.front().idx, first_char);
    // The range is the ten characters of the block, and as "the" is as long as "teh" the old and
    // new sizes agree.
    EXPECT_EQ(g_formats.front().osize, 10);
    EXPECT_EQ(g_formats.front().nsize, 10);
}

}  // namespace
