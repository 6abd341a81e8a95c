// Search and replace: what matches (case, whole words, hyphenation codes, control codes), where a
// search starts and goes on, and the commands with their dialogs answered as a user would.
#include "viewfix.h"
#include "zqeditor.h"

namespace {

using namespace zt;

// The same bits go into sdFlags in find() and onto the check boxes in fill(), which sets no box
// for kNoHyph.
constexpr int32_t kWord = 1, kCase = 2, kPrompt = 8, kNoHyph = 16;

Units style(int32_t index)
{
    Made m(CreateStyle(index));
    return m.units();
}

// The first match of pattern in text from unit `from` (-1: before the first) downwards or upwards,
// as (unit offset, units); (-1, 0) for none.
std::pair<int, int> find(const Units& text, const Units& pattern, int32_t flags, int from = -1, int down = 1,
                         int type = 1)
{
    Block t(text);
    _SearchData sd{};
    SearchDataCreate(&sd);
    sd.sdFlags = flags;
    sd.sdDirection = down;
    sd.sdOffsetType = type;
    CopyPtrToBlock(&sd.sdText, pattern.data(), int32_t(pattern.size() * 2));
    _LockBuffer lb;
    LockCreate(&lb);
    LockVtxBlock(&t.b, &lb);
    lb.lPos = from < 0 ? -1 : from * 2;
    _MatchData m{};
    const int found = FindNextMatch(&sd, &lb, &m);
    LockDelete(&lb);
    BlockDelete(&sd.sdText);
    // lSize reaches from the first matched unit to the last, not past it: for a match of two units
    // lSize / 2 is 1, and the + 1 makes it 2.
    return found ? std::pair<int, int>{m.lOffset / 2, m.lSize / 2 + 1} : std::pair<int, int>{-1, 0};
}

TEST(Matching, TheCasesOfAPattern)
{
    const Units s1 = style(0x10001), s2 = style(0x10002);
    struct Case {
        const char* name;
        Units text, pattern;
        int32_t flags;
        std::pair<int, int> want;
    };
    // Wanted offsets and sizes are in units. "and an" holds "an" at 0 inside a word and at 4 as a
    // word of its own. With kNoHyph the hyphenation code is passed over but still lies inside the
    // match, so "ab" covers 3 units.
    const Case cases[] = {
        {"case sensitive", chars("xa A"), chars("A"), kCase, {3, 1}},
        {"ignoring case", chars("xa A"), chars("A"), 0, {1, 1}},
        {"ignoring case, accented", chars("x\xC9t\xE9"), chars("\xC9"), 0, {1, 1}},
        {"nor a character a code", cat({{9}, chars("i")}), chars("i"), 0, {1, 1}},
        {"a tab matches a tab", cat({chars("a"), {9}, chars("b")}), cat({{9}, chars("b")}), 0, {1, 2}},
        {"hyphenation is ignored", cat({chars("xa"), {3}, chars("b")}), chars("ab"), kNoHyph, {1, 3}},
        {"hyphenation counts", cat({chars("xa"), {3}, chars("b")}), chars("ab"), 0, {-1, 0}},
        {"whole word not inside", chars("and an"), chars("an"), kWord, {4, 2}},
        {"whole word at the end", chars("band an"), chars("an"), kWord, {5, 2}},
        {"part of a word", chars("and an"), chars("an"), 0, {0, 2}},
        {"a style code by its index", cat({s1, chars("a"), s2, chars("b")}), cat({s2, chars("b")}), 0,
         {int(s1.size()) + 1, int(s2.size()) + 1}},
        {"not another index", cat({s1, chars("b")}), cat({s2, chars("b")}), 0, {-1, 0}},
        {"an empty pattern finds nothing", chars("abc"), {}, 0, {-1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find(c.text, c.pattern, c.flags), c.want) << c.name;
}

TEST(Matching, WhereASearchStarts)
{
    // Matches begin at 0, 3 and 6. Offset type 1 starts at the given position, while 0 starts at
    // the text start and 2 at its end whatever from says; so upwards from the end finds 6 and
    // downwards finds none.
    const Units text = chars("ab ab ab");
    EXPECT_EQ(find(text, chars("ab"), 0, 1), (std::pair<int, int>{3, 2})) << "down from the cursor";
    EXPECT_EQ(find(text, chars("ab"), 0, 5, 0), (std::pair<int, int>{3, 2})) << "up from the cursor";
    EXPECT_EQ(find(text, chars("ab"), 0, 5, 1, 0), (std::pair<int, int>{0, 2})) << "from the text start";
    EXPECT_EQ(find(text, chars("ab"), 0, 1, 0, 2), (std::pair<int, int>{6, 2})) << "up from the text end";
    EXPECT_EQ(find(text, chars("ab"), 0, 1, 1, 2), (std::pair<int, int>{-1, 0})) << "down from the end";
}

// A call to press() or fill() queues the answer to one dialog, so the calls must stand in the
// order the dialogs will open and before the message that starts the command.
class Search : public ViewTest {
protected:
    DialogSteps steps;
    void SetUp() override
    {
        ViewTest::SetUp();
        steps.answer_dialogs();
        hDialogParent = nullptr;
    }
    void press(int id)
    {
        steps.steps.push_back([id](HWND d) { vxwin_dialog_press(d, id); });
    }
    // The search or replace dialog filled in and sent off with button id.
    void fill(const std::string& pattern, const std::string& replacement, int32_t flags, int direction, int origin,
              int id)
    {
        // Captured by copy, since the step runs when the dialog opens, after fill() has returned.
        steps.steps.push_back([=](HWND d) {
            Block p(chars(pattern)), r(chars(replacement));
            SendDlgItemMessageA(d, 324, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(&p.b));
            if (GetDlgItem(d, 325))
                SendDlgItemMessageA(d, 325, TWM_SETTEXT, 0, reinterpret_cast<LPARAM>(&r.b));
            // Boxes and buttons are set both ways, so that what the dialog opened with does not
            // decide the outcome.
            CheckDlgButton(d, 928, flags & kWord ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(d, 927, flags & kCase ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(d, 930, flags & kPrompt ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(d, 925, direction ? BST_UNCHECKED : BST_CHECKED);
            CheckDlgButton(d, 926, direction ? BST_CHECKED : BST_UNCHECKED);
            // Origin 0 is the text start, button 944, and 1 the cursor, button 911.
            const int from[] = {944, 911, 912};
            for (int i = 0; i < 3; ++i)
                CheckDlgButton(d, from[i], i == origin ? BST_CHECKED : BST_UNCHECKED);
            vxwin_dialog_press(d, id);
        });
    }
    void caret_to(int32_t unit)
    {
        SendMessageA(view(), VWM_SETCURSOR, 0, unit * 2);
        vxwin_run_until_idle();
    }
};

// Matches start at units 0, 8 and 16. caret() counts bytes, so 16 is the second match and 32 the
// third. Aborting returns 0 but leaves the match selected, and the repeated search goes on from
// it.
TEST_F(Search, NextAndAbortWalkTheMatches)
{
    open();
    set_text(chars("one two one two one"));
    caret_to(0);
    fill("one", "", 0, 1, 0, 933);
    press(IDOK);      // Next
    press(IDCANCEL);  // Abort at the second match
    EXPECT_EQ(SendMessageA(view(), VWM_SEARCH, 0, 0), 0);
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Search Text", "Match Found", "Match Found"}));
    EXPECT_EQ(selection(), "one");
    EXPECT_EQ(caret(), 16) << "the second match";

    // Repeat goes on from there without a dialog; past the last it says so.
    steps.captions.clear();
    EXPECT_EQ(SendMessageA(view(), VWM_REPEATSEARCH, 0, 0), 1);
    EXPECT_EQ(caret(), 32);
    press(IDOK);
    EXPECT_EQ(SendMessageA(view(), VWM_REPEATSEARCH, 0, 0), 0);
    EXPECT_EQ(steps.captions, std::vector<std::string>{"Search"}) << "No match found.";
    EXPECT_EQ(str(), "one two one two one") << "nothing changed";
}

TEST_F(Search, ReplaceSkipAndAbortAsTheUserAnswers)
{
    open();
    set_text(chars("cat cat cat cat"));
    caret_to(0);
    // The four answers go to the matches at units 0, 4, 8 and 12 in turn. The abort makes the
    // result 0 but keeps the two replacements already made, and with prompting each of them is
    // undone separately.
    fill("cat", "dog", kPrompt, 1, 0, 932);
    press(IDOK);      // Replace
    press(935);       // Skip
    press(IDOK);      // Replace
    press(IDCANCEL);  // Abort
    EXPECT_EQ(SendMessageA(view(), VWM_REPLACE, 0, 0), 0);
    EXPECT_EQ(str(), "dog cat dog cat");
    check_lines();
    // Undone while the focus is elsewhere (the dialogs had it): each replacement goes back where
    // it was, not where the caret stood when the view lost the focus.
    SetFocus(frame);
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "dog cat cat cat") << "the last replacement undone";
    SetFocus(frame);
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "cat cat cat cat");
}

TEST_F(Search, ReplaceAllDownFromTheCursorAndUpToIt)
{
    open();
    set_text(chars("ab ab ab ab"));
    // Unit 3 is where the second "ab" starts, and a match starting at the cursor counts as below
    // it, so those at 3, 6 and 9 are replaced. Without kPrompt no confirmation opens, hence one
    // caption for each run.
    caret_to(3);
    fill("ab", "XYZ", 0, 1, 1, 931);
    EXPECT_EQ(SendMessageA(view(), VWM_REPLACE, 0, 0), 1);
    EXPECT_EQ(str(), "ab XYZ XYZ XYZ");
    check_lines();
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "ab ab ab ab") << "one change, undone at once";

    // Upwards only the matches that start before the cursor.
    caret_to(4);
    // Unit 4 lies inside the second "ab". That match starts at 3, before the cursor, so it is
    // replaced along with the one at 0 although it reaches past the cursor.
    fill("ab", "-", 0, 0, 1, 931);
    EXPECT_EQ(SendMessageA(view(), VWM_REPLACE, 0, 0), 1);
    EXPECT_EQ(str(), "- - ab ab");
    EXPECT_EQ(ev()->ewReplace.sdDirection, 0) << "still upwards";
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Replace Text", "Replace Text"}));
}

TEST_F(Search, ReplaceAllToNothingEmptiesTheTextInOneChange)
{
    open();
    set_text(chars("lala"));
    caret_to(0);
    // The two matches touch and leave no unit behind, so check_lines() sees an empty text. A
    // single undo brings both back.
    fill("la", "", 0, 1, 0, 931);
    EXPECT_EQ(SendMessageA(view(), VWM_REPLACE, 0, 0), 1);
    EXPECT_EQ(str(), "");
    check_lines();
    SendMessageA(view(), VWM_UNDO, 0, 0);
    EXPECT_EQ(str(), "lala");
}

TEST_F(Search, NothingFoundLeavesTheTextAlone)
{
    open();
    set_text(chars("abc"));
    fill("zz", "y", 0, 1, 0, 931);
    press(IDOK);
    EXPECT_EQ(SendMessageA(view(), VWM_REPLACE, 0, 0), 0);
    EXPECT_EQ(steps.captions, (std::vector<std::string>{"Replace Text", "Search"}));
    EXPECT_EQ(str(), "abc");
    // A replace that finds nothing must not leave an undo entry, or the user's next undo would
    // appear to do nothing.
    EXPECT_EQ(undo_count(), 0u);
}

TEST_F(Search, TheInsertMenuWorksInThePatternField)
{
    open();
    set_text(cat({chars("a"), {9}, chars("b")}));
    // A tab goes into the pattern through the clipboard's plain text.
    OpenClipboard(nullptr);
    EmptyClipboard();
    // Three bytes hold the tab, the "b" and the closing zero that CF_TEXT needs. Once
    // SetClipboardData has taken the block the system owns it, so the test does not free it.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(h), "\tb", 3);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    CloseClipboard();
    caret_to(0);
    steps.steps.push_back([](HWND d) {
        // Command 309 brings the clipboard text into the pattern field, where the tab has to
        // arrive as code 9 to match the one in the text.
        SendMessageA(d, WM_COMMAND, 309, 0);
        vxwin_dialog_press(d, 933);
    });
    EXPECT_EQ(SendMessageA(view(), VWM_SEARCH, 0, 0), 0) << "aborted at the first confirmation";
    EXPECT_EQ(selection(), "\tb");
}

}  // namespace
