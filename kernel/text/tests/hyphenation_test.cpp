// Hyphenation: words by the dictionary's own positions, compounds part by part, the rest by
// patterns (compared with libhyphen on the English patterns); words entered with their
// hyphenation; and the hyphenation of a stretch of text in place, with the user asked about
// uncertain words.

#include <hyphen.h>

#include <fstream>
#include <functional>

#include "../../runtime/seam.h"
#include "spellfix.h"
#include "textfix.h"
#include "vxk/hyphedit.h"
#include "vxk/keycode.h"
#include "vxk/params.h"
#include "vxtest/support.h"
#include "vxwin.h"
#include "vxwin/testing.h"

namespace {

using namespace spf;
using std::string;
using tx::code;

class Hyphenation : public vxt::StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        alerts.clear();
        texts.clear();
        vxk_seam::set_alert_hook(record);
        vxwin_set_dialog_hook(nullptr, nullptr);
        static const bool registered = registerHyphEdit(GetModuleHandleA("VXKERNEL.DLL"));
        (void)registered;
        MMPB* mm = set_mmpb();
        mm->flags |= MMPB_WARNINGS | MMPB_MESSAGES;
        mm->hhdic = mm->hhpat = 0;
        mm->rawconv = 0;
    }
    void TearDown() override
    {
        vxk_seam::set_alert_hook(nullptr);
        vxwin_set_dialog_hook(nullptr, nullptr);
        vxwin_reset();
        StoreTest::TearDown();
    }
    static int16_t record(const vxk_seam::AlertView& v)
    {
        alerts.push_back(v.n);
        texts.push_back(v.text);
        return 1;
    }

    // The positions of a word, or its service code.
    std::vector<int> hyph(int32_t hdic, int32_t hpat, const char* word, int32_t* r = nullptr, int16_t* dflag = nullptr)
    {
        int16_t l[SPH_LISTLEN] = {}, sw[SPH_LISTLEN] = {}, flag = -1;
        const int32_t rr = sph_xhword(hdic, hpat, word, l, dflag ? dflag : &flag, sw);
        if (r)
            *r = rr;
        return rr == 0 ? positions(l) : std::vector<int>{rr};
    }

    static inline std::vector<int> alerts;
    static inline std::vector<string> texts;
};

using P = std::vector<int>;

TEST_F(Hyphenation, PatternsGiveOddGapsBetweenTheSecondAndTheSecondLastLetter)
{
    // Odd values between every two letters of "abcde"; "e1." reaches past the end of "abcdef".
    const int32_t hp = patterns({"a1b", "b1c", "c1d", "d1e", "f1.", "a1x", "a2xy", "y1z"});
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 0), 0);
    struct {
        const char* word;
        P positions;
    } const cases[] = {
        {"abcde", {2, 3}},       // two letters before and after every hyphen
        {"abcdef", {2, 3, 4}},   // a pattern with the final "!" lets a hyphen stand before the last letter
        {"aaxaa", {2}},
        {"aaxyaa", {}},          // the even value of "xy" outweighs the odd one of "x"
        {"xyz", {}},
        {"ab", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        int16_t flag = -1;
        EXPECT_EQ(hyph(hd, hp, c.word, nullptr, &flag), c.positions);
        EXPECT_EQ(flag, 0);
    }
    EXPECT_EQ(hyph(hd, hp, "ab-c"), P{SPH_ECHAR});
    EXPECT_EQ(hyph(hd, hp, string(64, 'a').c_str()), P{SPH_ELONG});
    EXPECT_EQ(hyph(0, 0, "abc"), P{SPH_ENOTABLE});
}

TEST_F(Hyphenation, TheDictionaryDecidesForItsWords)
{
    const int32_t hp = patterns({"a1b", "b1c", "c1d", "d1e", "e1f", "f1g"});
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 1), 0);
    ASSERT_EQ(sph_wadd(hd, "abcdef"), 0);  // no positions: never hyphenated
    ASSERT_EQ(sph_whadd(hd, hp, "bc-de-fg"), 0);
    ASSERT_EQ(sph_wadd(hd, "gfedcba"), 0);
    ASSERT_EQ(sph_setureq(hd, "gfedcba"), 0);
    ASSERT_EQ(sph_wadd(hd, "cdefgab"), 0);
    ASSERT_EQ(sph_wadd(hd, "cdefga"), 0);
    ASSERT_EQ(sph_wadd(hd, "cdefg"), 0);
    ASSERT_EQ(sph_wadd(hd, "bcdefg"), 0);
    struct {
        const char* word;
        P positions;
        int16_t dflag;
    } const cases[] = {
        {"abcdef", {}, 1},
        {"bcdefg", {2, 4}, 1},
        {"abcdefbcdefg", {6, 8, 10}, 1},  // part by part, with the boundary
        {"abcdefbcdefgbcdefg", {6, 8, 10, 12, 14, 16}, 1},
        {"abcdefbcdefga", {2, 3, 4, 5, 7, 8, 9, 10, 11}, 0},  // no decomposition: patterns
        {"gfedcba", {SPH_EUSER}, 1},
        {"abcdefgfedcba", {SPH_EUSER}, 0},  // a part asks the user
        {"cdefgabcdefg", {SPH_EUSER}, 0},   // cdefga + bcdefg, cdefgab + cdefg
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        int16_t flag = -1;
        EXPECT_EQ(hyph(hd, hp, c.word, nullptr, &flag), c.positions);
        if (c.positions.empty() || c.positions[0] >= 0) {
            EXPECT_EQ(flag, c.dflag);
        }
    }
}

TEST_F(Hyphenation, EnteredWordsKeepTheirPositions)
{
    const int32_t hp = patterns({"n1k"});
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 1), 0);
    EXPECT_EQ(hyph(hd, hp, "banker"), (P{3}));
    // The same hyphenation as the patterns': nothing to store.
    EXPECT_EQ(sph_whadd(hd, hp, "ban-ker"), SPH_ENOTFOUND);
    EXPECT_EQ(alerts, std::vector<int>{219});
    EXPECT_EQ(walk(hd), Words{});
    EXPECT_EQ(sph_whadd(hd, hp, "b-anker"), -22);
    EXPECT_EQ(sph_whadd(hd, hp, "ab-"), SPH_ELONG);
    ASSERT_EQ(sph_whadd(hd, hp, "bank-er"), 0);
    EXPECT_EQ(hyph(hd, hp, "banker"), (P{4}));
    EXPECT_EQ(sph_whadd(hd, hp, "banke-r"), SPH_EDEFINED);
    // Compound parts of six characters or more are stored each with its own positions; shorter
    // pieces join their neighbours.
    ASSERT_EQ(sph_whadd(hd, hp, "sun+flow-er+bed"), 0);
    ASSERT_EQ(sph_whadd(hd, hp, "wa-ter+mel-on"), 0);
    EXPECT_EQ(walk(hd), (Words{"banker", "melon", "sunflowerbed", "water"}));
    int16_t l[SPH_LISTLEN];
    ASSERT_EQ(get_hyph_exlist(hd, "sunflowerbed", l), 3);
    EXPECT_EQ(P(l, l + 3), (P{3, 7, 9}));
    ASSERT_EQ(get_hyph_exlist(hd, "water", l), 1);
    EXPECT_EQ(l[0], 2);
    ASSERT_EQ(get_hyph_exlist(hd, "melon", l), 1);
    EXPECT_EQ(l[0], 3);
}

TEST_F(Hyphenation, ReplacingPositionsKeepsTheNextEntry)
{
    const int32_t hd = dictionary();
    for (const char* w : {"bank", "banker", "bans"})
        ASSERT_EQ(sph_wadd(hd, w), 0);
    const int16_t two[] = {2, 3};
    ASSERT_EQ(add_hyph_list(hd, "banker", two, 2), 0);
    EXPECT_EQ(block(hd, "ba"), bytes(hd, "00 00 n k+ 02 e r+") + "\x82\x83" + bytes(hd, "01 s+ 00 FF"));
    ASSERT_EQ(add_hyph_list(hd, "banker", two + 1, 1), 0);
    EXPECT_EQ(block(hd, "ba"), bytes(hd, "00 00 n k+ 02 e r+") + "\x83" + bytes(hd, "01 s+ 00 FF"));
    ASSERT_EQ(add_hyph_list(hd, "banker", nullptr, 0), 0);
    EXPECT_EQ(block(hd, "ba"), bytes(hd, "00 00 n k+ 02 e r+ 01 s+ 00 FF"));
    EXPECT_EQ(walk(hd), (Words{"bank", "banker", "bans"}));
    const int16_t one[] = {1};
    EXPECT_EQ(add_hyph_list(hd, "banker", one, 1), SP_HYPHPOS);
    EXPECT_EQ(add_hyph_list(hd, "ba", two, 1), SP_TOOLONG);
    ASSERT_EQ(add_hyph_list(hd, "bandit", two, 1), 0) << "a word not there yet is added";
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(get_hyph_exlist(hd, "bandit", l), 1);
}

// The English patterns as the build makes them hyphenate as libhyphen does on the same file.
TEST_F(Hyphenation, EnglishPatternsAgreeWithLibhyphen)
{
    const string vhp = string(VX_STAGE_DIR) + "/DICTS/english.VHP";
    int32_t hp = 0;
    ASSERT_EQ(sph_pload(vhp.c_str(), &hp), 0);
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 0), 0);
    // libhyphen keeps the file's minimum counts before and after a hyphen (2 and 3) itself: it
    // reads the patterns without them, and both sides are compared on positions 2..L-2. It takes
    // an apostrophe for the end of a word: words with one are left out.
    vxtest::TempDir tmp;
    std::ifstream in("/usr/share/hyphen/hyph_en_US.dic");
    std::ofstream out(tmp / "patterns.dic");
    for (string l; std::getline(in, l);)
        if (l.find("HYPHENMIN") == string::npos)
            out << l << '\n';
    out.close();
    HyphenDict* oracle = hnj_hyphen_load((tmp / "patterns.dic").c_str());
    ASSERT_NE(oracle, nullptr);
    std::ifstream list("/usr/share/dict/american-english");
    string line;
    int compared = 0, n = 0;
    while (std::getline(list, line) && compared < 5000) {
        if (n++ % 12 || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != string::npos)
            continue;
        const int len = int(line.size());
        std::vector<char> marks(size_t(len) + 5);
        char** rep = nullptr;
        int *pos = nullptr, *cut = nullptr;
        ASSERT_EQ(hnj_hyphen_hyphenate2(oracle, line.c_str(), len, marks.data(), nullptr, &rep, &pos, &cut), 0);
        P want;
        for (int i = 1; i + 1 < len - 1; ++i)
            if (marks[size_t(i)] & 1)
                want.push_back(i + 1);
        P got = hyph(hd, hp, line.c_str());
        std::erase_if(got, [&](int p) { return p < 2 || p > len - 2; });
        ASSERT_EQ(got, want) << line;
        ++compared;
    }
    hnj_hyphen_free(oracle);
    EXPECT_EQ(compared, 5000);
}

// The gap values of a word from the table's trie and from walking its blocks; false when the
// word has characters outside the table's alphabet.
bool same_values(DicSel& s, const PatternTrie& trie, const string& word)
{
    uint8_t codes[kMaxWord + 1];
    const int len = code_word(&s.t->header, word.c_str(), codes);
    if (len < 0)
        return false;
    uint8_t w[kMaxWord + 3];
    w[0] = w[len + 1] = s.t->header.codetable[uint8_t('!')];
    std::memcpy(w + 1, codes, size_t(len));
    uint8_t fast[kMaxWord + 3] = {}, slow[kMaxWord + 3] = {};
    int fast_highest = -1, slow_highest = -1;
    trie_values(trie, w, len + 2, len, fast, &fast_highest);
    EXPECT_EQ(walk_blocks(s, w, len + 2, len, slow, &slow_highest), 0);
    EXPECT_EQ(std::vector<uint8_t>(fast, fast + len + 3), std::vector<uint8_t>(slow, slow + len + 3)) << word;
    EXPECT_EQ(fast_highest, slow_highest) << word;
    return true;
}

TEST_F(Hyphenation, TheTrieGivesWhatTheBlocksGive)
{
    int32_t hp = 0;
    ASSERT_EQ(sph_pload((string(VX_STAGE_DIR) + "/DICTS/english.VHP").c_str(), &hp), 0);
    PtSel s(hp);
    ASSERT_GE(s.r, 0);
    const PatternTrie* trie = pattern_trie(s);
    ASSERT_NE(trie, nullptr);
    std::ifstream list("/usr/share/dict/american-english");
    int compared = 0;
    for (string line; std::getline(list, line);)
        if (line.size() <= size_t(kMaxWord) && same_values(s, *trie, line))
            ++compared;
    EXPECT_GT(compared, 70000);
    for (const char* w : {"a", "zz", "'tis", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        EXPECT_TRUE(same_values(s, *trie, w)) << w;
}

// A file's hash table may lead past the first pattern of a pair, a place the block walk starts
// from all the same: such a table is walked, and its patterns passed over stay unused.
TEST_F(Hyphenation, TablesWrittenElsewhereAreWalked)
{
    const int32_t hp = patterns({"b1c", "b1d"});
    std::vector<uint8_t> f;
    ASSERT_EQ(pt_to_bytes(hp, &f), 0);
    const size_t n = 29, b = 4, c = 5;
    const int32_t same = pt_from_bytes(f.data(), f.size());
    // Block b: 00, then "c" with its three values at 1, "d" at 6.
    const size_t at = f.size() - n * n * 2 + 2 * (b * n + c);
    ASSERT_EQ(f[at + 1], 1);
    f[at + 1] = 6;
    const int32_t elsewhere = pt_from_bytes(f.data(), f.size());
    ASSERT_GT(elsewhere, 0);
    for (const int32_t h : {same, elsewhere}) {
        PtSel s(h);
        EXPECT_EQ(pattern_trie(s) != nullptr, h == same);
    }
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 0), 0);
    EXPECT_EQ(hyph(hd, same, "aabcaa"), (P{3}));
    EXPECT_EQ(hyph(hd, elsewhere, "aabcaa"), P{});
    EXPECT_EQ(hyph(hd, elsewhere, "aabdaa"), (P{3}));
}

// ---- texts ----

const string kHyphen = code(CC_HYPH), kHyphenEol = code(CC_HYPHEOL), kInvisible = code(CC_IHYPH);

class TextHyphenation : public Hyphenation {
protected:
    void SetUp() override
    {
        Hyphenation::SetUp();
        // "ba-na-na" and "chan-nel" by their patterns; "kiwi" asks the user.
        MMPB* mm = set_mmpb();
        mm->hhpat = patterns({"a1na", "n1n"});
        ASSERT_EQ(sph_dcreate(&mm->hhdic, mm->hhpat, 0), 0);
        ASSERT_EQ(sph_wadd(mm->hhdic, "kiwi"), 0);
        ASSERT_EQ(sph_setureq(mm->hhdic, "kiwi"), 0);
    }
    // The stream after hyphenating [start, end) of it, with the answer and change.
    string hyphenated(const string& s, int32_t start = 0, int32_t end = -1, int16_t* answer = nullptr,
                      int32_t* change = nullptr, uint32_t flags = 0, int32_t* resvd = nullptr)
    {
        const int32_t t = tx::make_text(s);
        int32_t ch = -99;
        const int16_t r = sph_htext(0, 0, t, start, end, &ch, flags, -1, -1, resvd);
        if (answer)
            *answer = r;
        if (change)
            *change = ch;
        const string out = tx::stream_of(t);
        if (r >= 0) {
            EXPECT_EQ(ch, int32_t(out.size()) - int32_t(s.size()));
        }
        return out;
    }
};

TEST_F(TextHyphenation, WordsGetHyphenationPointsInPlace)
{
    const string h = kHyphen, e = kHyphenEol, i = kInvisible;
    struct {
        const char* name;
        string in, out;
    } const cases[] = {
        {"plain", "banana channel", "ba" + h + "na" + h + "na chan" + h + "nel"},
        {"old points go", "b" + h + "anan" + e + "a", "ba" + h + "na" + h + "na"},
        {"a user's 27 stays", "ban" + i + "ana", "ba" + h + "n" + i + "a" + h + "na"},
        {"before a point", "ba" + i + "nana", "ba" + i + "na" + h + "na"},
        {"a dash joins", "banana-channel", "ba" + h + "na" + h + "na-" + i + "chan" + h + "nel"},
        {"joined already", "banana-" + i + "channel", "ba" + h + "na" + h + "na-" + i + "chan" + h + "nel"},
        {"a dash at the end", "banana-", "ba" + h + "na" + h + "na-"},
        {"other dashes", "x\x97y \x96 z\xADw", "x\x97" + i + "y \x96 z\xAD" + i + "w"},
        {"codes end words", "banana" + tx::style(0) + "banana", "ba" + h + "na" + h + "na" + tx::style(0) + "ba" + h + "na" + h + "na"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int16_t r = 0;
        EXPECT_EQ(hyphenated(c.in, 0, -1, &r), c.out);
        EXPECT_EQ(r, 1);
    }
    EXPECT_TRUE(alerts.empty());
}

// Letters beyond z that the table holds belong to the word (y diaeresis, held at 0x80 in the
// tables, in either case); the euro sign there is no letter. "e1n" puts a hyphen between e and n,
// which a word cut at its last letter before them would not get.
TEST_F(TextHyphenation, LettersBeyondZBelongToTheWord)
{
    MMPB* mm = set_mmpb();
    sph_ddel(mm->hhdic);
    sph_pdel(mm->hhpat);
    mm->hhpat = patterns({"e1n"}, "!'abcdefghijklmnopqrstuvwxyz\xDF\xEB\xEF\xFF");
    ASSERT_EQ(sph_dcreate(&mm->hhdic, mm->hhpat, 0), 0);
    const string h = kHyphen;
    struct {
        string in, out;
    } const cases[] = {
        {"Stra\xDF" "enbahn", "Stra\xDF" "e" + h + "nbahn"},
        {"na\xEF" "enbahn", "na\xEF" "e" + h + "nbahn"},
        {"Zo\xFF" "enbahn", "Zo\xFF" "e" + h + "nbahn"},
        {"ZO\x9F" "ENBAHN", "ZO\x9F" "E" + h + "NBAHN"},
        {"bahn\x80" "enbahn", "bahn\x80" "enbahn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hyphenated(c.in), c.out) << c.in;
    EXPECT_TRUE(alerts.empty());
}

TEST_F(TextHyphenation, RangesAndTheirEnds)
{
    int16_t r = -5;
    int32_t change = -5;
    EXPECT_EQ(hyphenated("banana", 3, 3, &r, &change), "banana");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(change, 0);
    EXPECT_EQ(hyphenated("banana", 9, 2, &r), "banana") << "a start past the end is the end";
    EXPECT_EQ(r, 0);
    EXPECT_EQ(hyphenated("banana banana", 7, 99, &r), "banana ba" + kHyphen + "na" + kHyphen + "na");
    EXPECT_EQ(hyphenated("banana banana", -4, 6), "ba" + kHyphen + "na" + kHyphen + "na banana");
    EXPECT_EQ(hyphenated("banana" + tx::style(0) + "banana", 0, 8), "ba" + kHyphen + "na" + kHyphen + "na" + tx::style(0) + "banana")
        << "an end inside a code takes the code whole";
    EXPECT_EQ(hyphenated("banana banana", 0, -1, nullptr, nullptr, 1), "ba" + kHyphen + "na" + kHyphen + "na banana")
        << "flag 1: the first word only";
    int32_t upto = 8;
    EXPECT_EQ(hyphenated("banana banana banana", 0, -1, nullptr, nullptr, 5, &upto),
              "ba" + kHyphen + "na" + kHyphen + "na ba" + kHyphen + "na" + kHyphen + "na banana")
        << "flags 1 and 4: up to the word that reaches *resvd";
    set_mmpb()->rawconv = 1;
    EXPECT_EQ(hyphenated("x\xFEy-z\x97w"), "x\xFE" + kInvisible + "y-" + kInvisible + "z\x97w");
}

TEST_F(TextHyphenation, FailuresAreTold)
{
    int16_t r = 0;
    const string run(63, 'a');
    EXPECT_EQ(hyphenated("banana " + run + " banana", 0, -1, &r), "banana " + run + " banana");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(alerts, std::vector<int>{112});
    EXPECT_EQ(texts, std::vector<string>{"Word '" + run + "' is too long for hyphenation."});
    alerts.clear();
    EXPECT_EQ(hyphenated(string(62, 'a'), 0, -1, &r), string(62, 'a'));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(alerts.empty());

    const int32_t hpat = set_mmpb()->hhpat;
    set_mmpb()->hhpat = 0;
    EXPECT_EQ(hyphenated("banana", 0, -1, &r), "banana");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(alerts, std::vector<int>{110});
    set_mmpb()->hhpat = hpat;
    alerts.clear();
    int32_t change = 0;
    EXPECT_EQ(sph_htext(0, 0, 12345 * 4 + 3, 0, 5, &change, 0, -1, -1, nullptr), 0) << "no text";
}

// The user decides on "kiwi"; the dialog runs where no hook answers it and ends as cancelled.
TEST_F(TextHyphenation, UncertainWordsAskTheUser)
{
    int16_t r = 0;
    int32_t change = 0;
    EXPECT_EQ(hyphenated("banana kiwi banana", 0, -1, &r, &change), "banana kiwi banana");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(change, 0) << "cancelled: nothing written back";
    EXPECT_TRUE(alerts.empty());

    static std::function<void(HWND)> answer;
    vxwin_set_dialog_hook([](void*, const VxDialogInfo* info) { answer(info->hwnd); }, nullptr);
    answer = [](HWND dlg) {
        SetDlgItemTextA(dlg, 4, "k-iw-i");
        vxwin_dialog_press(dlg, 2);
    };
    EXPECT_EQ(hyphenated("kiwi banana", 0, -1, &r), "k" + kHyphen + "iw" + kHyphen + "i ba" + kHyphen + "na" + kHyphen + "na");
    EXPECT_EQ(r, 1);
}

// Holding the abort keys stops the run after the text written back so far; the rest stays.
TEST_F(TextHyphenation, AnAbortKeepsWhatWasWrittenBack)
{
    string text;
    while (text.size() < 20000)
        text += "banana ";
    text += "kiwi banana banana";
    static std::function<void(HWND)> answer;
    vxwin_set_dialog_hook([](void*, const VxDialogInfo* info) { answer(info->hwnd); }, nullptr);
    answer = [](HWND dlg) {
        for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
            vxwin_input_key(vk, TRUE);
        vxwin_run_until_idle();
        vxwin_dialog_press(dlg, 2);
    };
    int16_t r = 0;
    int32_t change = 0;
    const string out = hyphenated(text, 0, -1, &r, &change);
    EXPECT_EQ(r, 1);
    const string done = "ba" + kHyphen + "na" + kHyphen + "na ";
    const size_t written = out.find("banana");
    ASSERT_NE(written, string::npos);
    EXPECT_GT(written, 16384u) << "the first portion is written back";
    EXPECT_EQ(written % done.size(), 0u);
    EXPECT_EQ(change, int32_t(written / done.size() * 2));
    EXPECT_EQ(out.substr(written), text.substr(written - size_t(change)));
    for (UINT vk : {VK_LSHIFT, VK_CONTROL, VK_MENU})
        vxwin_input_key(vk, FALSE);
    vxwin_run_until_idle();
}

}  // namespace
