// Dictionaries: words in front-compressed blocks as they are added and deleted, lookups with
// compound analysis, walks both ways, and the dictionary and pattern files with their character
// conversion, written byte for byte and refused when damaged.

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "../../store/tests/fixture.h"
#include "../../runtime/seam.h"
#include "../../text/tests/textfix.h"
#include "vxk/files.h"
#include "vxk/keycode.h"
#include "spellfix.h"
#include "vxtest/support.h"

namespace {

using namespace spf;
using std::string;

class Dictionary : public vxt::StoreTest {};

TEST_F(Dictionary, WordsOfAPairShareOneFrontCompressedBlock)
{
    struct {
        Words add;
        const char* block;
    } const cases[] = {
        {{"bank", "banker", "ban"}, "00 00 n+ 01 k+ 02 e r+ 00 FF"},
        {{"bank", "banker", "bans"}, "00 00 n k+ 02 e r+ 01 s+ 00 FF"},
        {{"bans", "bank", "banker", "bank"}, "00 00 n k+ 02 e r+ 01 s+ 00 FF"},
        {{"ba", "bank"}, "01 00 n k+ 00 FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const int32_t h = dictionary();
        for (const string& w : c.add)
            ASSERT_EQ(sph_wadd(h, w.c_str()), 0) << w;
        EXPECT_EQ(block(h, "ba"), bytes(h, c.block));
        Words sorted(c.add.begin(), c.add.end());
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        EXPECT_EQ(walk(h), sorted);
        sph_ddel(h);
    }
}

TEST_F(Dictionary, DeletingAnEntryHandsItsSharedCodesToTheNext)
{
    struct {
        Words words;
        const char* del;
        const char* block;
    } const cases[] = {
        {{"bank", "banker"}, "bank", "00 00 n k e r+ 00 FF"},
        {{"ban", "bank", "banker"}, "ban", "00 00 n k+ 02 e r+ 00 FF"},
        {{"ban", "bank", "banker"}, "bank", "00 00 n+ 01 k e r+ 00 FF"},
        {{"bank", "banker", "bans"}, "banker", "00 00 n k+ 01 s+ 00 FF"},
        {{"bank", "banker", "bans"}, "bans", "00 00 n k+ 02 e r+ 00 FF"},
        {{"bank", "ba"}, "bank", "01 00 FF"},
        {{"bank"}, "bank", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.del);
        const int32_t h = dictionary();
        for (const string& w : c.words)
            ASSERT_EQ(sph_wadd(h, w.c_str()), 0);
        ASSERT_EQ(sph_wdel(h, c.del), 0);
        EXPECT_EQ(block(h, "ba"), bytes(h, c.block));
        EXPECT_EQ(sph_wdel(h, c.del), SPH_ENOTFOUND);
        int16_t l[SPH_LISTLEN];
        for (const string& w : c.words)
            EXPECT_EQ(sph_wfind(h, w.c_str(), l), w == c.del ? SPH_ENOTFOUND : 0) << w;
        sph_ddel(h);
    }
}

// The one-letter word a lives in the block of the pair (a, 1), beside the two-letter word of
// that pair ("a!" in this alphabet).
TEST_F(Dictionary, OneAndTwoLetterWordsAreFlagsOfTheirBlock)
{
    const int32_t h = dictionary();
    int16_t l[SPH_LISTLEN];
    ASSERT_EQ(sph_wadd(h, "a"), 0);
    ASSERT_EQ(sph_wadd(h, "a!"), 0);
    EXPECT_EQ(block(h, "a"), bytes(h, "03 00 FF"));
    ASSERT_EQ(sph_wdel(h, "a"), 0);
    EXPECT_EQ(block(h, "a"), bytes(h, "01 00 FF"));
    EXPECT_EQ(sph_wfind(h, "a", l), SPH_ENOTFOUND);
    EXPECT_EQ(sph_wfind(h, "a!", l), 0);
    ASSERT_EQ(sph_wdel(h, "a!"), 0);
    EXPECT_EQ(block(h, "a"), "") << "the last word frees its block";

    ASSERT_EQ(sph_wadd(h, "ox"), 0);
    ASSERT_EQ(sph_wadd(h, "ox"), 0);
    EXPECT_EQ(block(h, "ox"), bytes(h, "01 00 FF"));
    ASSERT_EQ(sph_wadd(h, "oxen"), 0);
    ASSERT_EQ(sph_wdel(h, "ox"), 0);
    EXPECT_EQ(block(h, "ox"), bytes(h, "00 00 e n+ 00 FF"));
    EXPECT_EQ(walk(h), Words{"oxen"});
}

TEST_F(Dictionary, WordLengthsAndAlphabet)
{
    const int32_t h = dictionary();
    const string w63(63, 'q'), w64(64, 'q');
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(sph_wadd(h, w63.c_str()), 0);
    EXPECT_EQ(sph_wfind(h, w63.c_str(), l), 0);
    EXPECT_EQ(sph_wadd(h, w64.c_str()), SPH_ELONG);
    EXPECT_EQ(sph_wfind(h, w64.c_str(), l), SPH_ELONG);
    EXPECT_EQ(sph_wdel(h, w64.c_str()), SPH_ELONG);
    EXPECT_EQ(sph_wadd(h, ""), SPH_EEMPTY);
    EXPECT_EQ(sph_wadd(h, "man\x9Cuvre"), 0) << "the characters 128..165 belong to the default alphabet";
    EXPECT_EQ(sph_wadd(h, "caf\xE9"), SPH_ECHAR);
    EXPECT_EQ(sph_wdel(h, "caf\xE9"), SPH_ECHAR);
    // Upper and lower case have codes of their own in the default alphabet.
    EXPECT_EQ(sph_wfind(h, "MAN\x9CUVRE", l), SPH_ENOTFOUND);
}

TEST_F(Dictionary, SeparatorsSplitWordsWhileBacktracking)
{
    const int32_t on = dictionary(1), off = dictionary(0);
    EXPECT_EQ(sph_wadd(on, "rain+bow++coat+"), 0);
    EXPECT_EQ(walk(on), (Words{"bow", "coat", "rain"}));
    EXPECT_EQ(sph_wadd(off, "rain+bow"), SPH_ECHAR) << "'+' is no character of the alphabet";
    int16_t flag = -1;
    sph_dback(off, -1, &flag);
    EXPECT_EQ(flag, 0);
    sph_dback(off, 1, &flag);
    sph_dback(off, -1, &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(Dictionary, CompoundsAreFoundPartByPart)
{
    const int32_t h = dictionary(1);
    for (const char* w : {"Blumen", "Blumentopf", "erde", "apfel", "kuchen", "abcdef", "ghijkl", "abcdefghi", "jkl",
                          "strand", "korb", "wasser", "schaden"})
        ASSERT_EQ(sph_wadd(h, w), 0);
    struct {
        const char* word;
        int32_t result;
        std::vector<int16_t> parts;
    } const cases[] = {
        {"Blumentopf", 0, {}},
        {"Blumentopferde", 0, {10}},  // "Blumen" + "topferde" leads nowhere
        {"kuchenapfel", 0, {6}},      // a short last part
        {"apfelkuchen", SPH_ENOTFOUND, {}},  // the parts before the last have six characters
        {"strandwasserschaden", 0, {6, 6}},
        {"strandkorb", 0, {6}},
        {"abcdefghijkl", SPH_EAMBIGUOUS, {9}},  // abcdefghi + jkl, abcdef + ghijkl
        {"Blumentopfx", SPH_ENOTFOUND, {}},
        {"Blu", SPH_ENOTFOUND, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        int16_t l[SPH_LISTLEN] = {-1};
        ASSERT_EQ(sph_wfind(h, c.word, l), c.result);
        if (c.result != SPH_ENOTFOUND) {
            EXPECT_EQ(std::vector<int16_t>(l + 1, l + 1 + l[0]), c.parts);
        }
    }
    // Without back-tracking a compound is found only when it is stored whole.
    sph_dback(h, 0, nullptr);
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(sph_wfind(h, "strandkorb", l), SPH_ENOTFOUND);
    EXPECT_EQ(check_word(h, "strandkorb", 10, l, 0), 0) << "asked for, the analysis is made all the same";
    EXPECT_EQ(l[0], 1);
}

TEST_F(Dictionary, WalksGoOnFromAnyWord)
{
    const int32_t h = dictionary();
    for (const char* w : {"a", "ab", "abc", "abd", "b", "bank", "banker", "c"})
        ASSERT_EQ(sph_wadd(h, w), 0);
    char out[SPH_WORDLEN] = "";
    struct {
        const char* from;
        const char* next;
        const char* prev;
    } const cases[] = {
        {"a", "ab", ""},         {"aa", "ab", "a"},     {"abc", "abd", "ab"},   {"abcc", "abd", "abc"},
        {"abz", "b", "abd"},     {"ba", "bank", "b"},   {"banka", "banker", "bank"}, {"bz", "c", "banker"},
        {"c", "", "banker"},     {"zzz", "", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const int32_t n = sph_wnext(h, c.from, out);
        EXPECT_EQ(n == 0 ? string(out) : string(), c.next);
        EXPECT_EQ(n, *c.next ? 0 : SPH_EEND);
        const int32_t p = sph_wprev(h, c.from, out);
        EXPECT_EQ(p == 0 ? string(out) : string(), c.prev);
        EXPECT_EQ(p, *c.prev ? 0 : SPH_EEND);
    }
    // get_next goes on from the word last delivered, after changes from the list as it is then.
    const int32_t f = dictionary();
    EXPECT_EQ(get_next(f, out), SP_NOCURRENT);
    ASSERT_EQ(next_word(h, "ab", out), 0);
    EXPECT_STREQ(out, "abc");
    ASSERT_EQ(sph_wdel(h, "abd"), 0);
    ASSERT_EQ(sph_wadd(h, "abca"), 0);
    ASSERT_EQ(get_next(h, out), 0);
    EXPECT_STREQ(out, "abca");
    ASSERT_EQ(get_next(h, out), 0);
    EXPECT_STREQ(out, "b");
}

// Random adds and deletes over a three-letter alphabet, so that words share much, against a set.
TEST_F(Dictionary, RandomChangesMatchASetBothWays)
{
    const int32_t h = dictionary();
    std::set<string> want;
    std::mt19937 rng(46);
    auto word = [&] {
        string w(size_t(1 + rng() % 7), 'a');
        for (char& c : w)
            c = char('a' + rng() % 3);
        return w;
    };
    for (int i = 0; i < 4000; ++i) {
        const string w = word();
        if (rng() % 3 == 0) {
            ASSERT_EQ(sph_wdel(h, w.c_str()), want.erase(w) ? 0 : SPH_ENOTFOUND) << w;
        } else {
            ASSERT_EQ(sph_wadd(h, w.c_str()), 0) << w;
            want.insert(w);
        }
        if (i % 500 == 0) {
            ASSERT_EQ(walk(h), Words(want.begin(), want.end())) << "after " << i;
        }
    }
    EXPECT_EQ(walk(h), Words(want.begin(), want.end()));
    EXPECT_EQ(walk_back(h, "d"), Words(want.rbegin(), want.rend()));
    int16_t l[SPH_LISTLEN];
    for (const string& w : want)
        ASSERT_EQ(sph_wfind(h, w.c_str(), l), 0) << w;
}

// Each word searched through its block's index and looked up in the word set gives what the search
// from the block's start gives: the place, what the entry there shares, and the prefixes of a
// word that is not there. A dictionary with blocks out of order has no word set.
void expect_same_searches(int32_t h, const Words& words, bool ordered = true)
{
    DicSel s(h);
    ASSERT_GE(s.r, 0);
    const WordSet* set = word_set(s.d);
    ASSERT_EQ(set != nullptr, ordered);
    for (const string& w : words) {
        uint8_t codes[kMaxWord + 1];
        const int len = code_word(&s.d->header, w.c_str(), codes);
        ASSERT_GT(len, 0) << w;
        if (len < 3)
            continue;
        const int32_t idx = pair_index(s.n, codes[0], codes[1]);
        if (s.tab[idx] == -1) {
            ASSERT_FALSE(set && word_in(*set, codes, len)) << w;
            continue;
        }
        SelectedBlock sb;
        ASSERT_EQ(sb.select(s.tab[idx]), 0);
        std::vector<int> fast_prefixes, prefixes;
        const WordPlace fast = find_in_block(s.d, idx, sb.p(), sb.size(), codes, len, &fast_prefixes);
        const WordPlace slow = s_getw(sb.p(), codes, len, &prefixes);
        ASSERT_EQ(fast.found, slow.found) << w;
        ASSERT_EQ(fast.at, slow.at) << w;
        ASSERT_EQ(fast.m, slow.m) << w;
        ASSERT_EQ(fast.t, slow.t) << w;
        if (!slow.found) {
            ASSERT_EQ(fast_prefixes, prefixes) << w;
        }
        if (set) {
            ASSERT_EQ(word_in(*set, codes, len), slow.found) << w;
        }
    }
}

// Every word of the letters up to the length, so that each stored word, each word between two
// stored ones and each prefix is searched.
Words all_words(const string& letters, size_t longest)
{
    Words all{""};
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].size() < longest)
            for (char c : letters)
                all.push_back(all[i] + c);
    all.erase(all.begin());
    return all;
}

// Adds, deletes and hyphenation positions over three letters, so that blocks hold hundreds of
// words sharing much: the indexes follow every change without being made again.
TEST_F(Dictionary, IndexesFollowEveryChange)
{
    const int32_t h = dictionary(1);
    // One word per pair that stays, longer than the changing ones: no block is freed.
    for (const char* w : {"aaaaaaaa", "abaaaaaa", "acaaaaaa", "baaaaaaa", "bbaaaaaa", "bcaaaaaa", "caaaaaaa",
                          "cbaaaaaa", "ccaaaaaa"})
        ASSERT_EQ(sph_wadd(h, w), 0);
    int16_t l[SPH_LISTLEN];
    ASSERT_EQ(sph_wfind(h, "aaa", l), SPH_ENOTFOUND) << "makes the word set, followed from here on";
    const uint32_t builds = index_builds();
    const Words all = all_words("abc", 7);
    std::mt19937 rng(4711);
    // Descending adds first, which grow the front of each block, then changes anywhere.
    for (auto w = all.rbegin(); w != all.rend(); w += 3)
        ASSERT_EQ(sph_wadd(h, w->c_str()), 0) << *w;
    expect_same_searches(h, all);
    for (int i = 0; i < 6000; ++i) {
        const string& w = all[rng() % all.size()];
        switch (rng() % 4) {
        case 0:
            sph_wdel(h, w.c_str());
            break;
        case 1:
            if (w.size() >= 3) {
                const int16_t positions[] = {2, 3, 4};
                ASSERT_EQ(add_hyph_list(h, w.c_str(), positions, int32_t(rng() % 4)), 0) << w;
            }
            break;
        default:
            ASSERT_EQ(sph_wadd(h, w.c_str()), 0) << w;
            break;
        }
        if (i % 1500 == 0)
            expect_same_searches(h, all);
    }
    // Emptying the front of every block takes away indexed entries and joins their gaps.
    for (const string& w : all)
        if (w.size() >= 3 && w[2] == 'a')
            sph_wdel(h, w.c_str());
    expect_same_searches(h, all);
    EXPECT_EQ(index_builds(), builds);
}

// The staged English dictionary: every word and one that is not there beside each.
TEST_F(Dictionary, EnglishWordsAreFoundThroughTheIndexes)
{
    int32_t h = 0;
    ASSERT_EQ(sph_dload((string(VX_STAGE_DIR) + "/DICTS/english-spelling.vwb").c_str(), &h), 0);
    const Words words = walk(h);
    ASSERT_GT(words.size(), 100000u);
    Words searched;
    for (const string& w : words) {
        searched.push_back(w);
        searched.push_back(w + "q");
        searched.push_back(w.substr(0, w.size() - 1) + "zz");
    }
    expect_same_searches(h, searched);
    // Case does not matter to the alphabet of the English patterns.
    int16_t l[SPH_LISTLEN];
    for (const char* w : {"Abandon", "ABANDONMENT", "zYgOtE", "Zulus"})
        EXPECT_EQ(sph_wfind(h, w, l), 0) << w;
    EXPECT_EQ(sph_wfind(h, "Abandonmentz", l), SPH_ENOTFOUND);
}

// The staged dictionaries and pattern table: every letter of code page 1252 that the files' Atari
// ST characters can carry is a word character, its capital sharing its code; the euro sign (where
// the tables hold y diaeresis), "!", digits, blanks and control codes are none.
TEST_F(Dictionary, TheShippedTablesTakeEveryLetterTheirFilesCarry)
{
    std::set<int> letters;
    for (int c = 'a'; c <= 'z'; ++c)
        letters.insert({c, c - 32});
    for (int c : {0x8C, 0x9C, 0x9F, 0xDF, 0xFF})
        letters.insert(c);
    for (int c = 0xC0; c <= 0xFE; ++c)
        if (c != 0xD7 && c != 0xF7 && c != 0xDF)
            letters.insert(c);
    // Letters the files' character set lacks: s and z with caron, eth, y with acute and thorn.
    for (int c : {0xD0, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE})
        letters.erase(c);
    letters.insert('\'');
    const string dicts = string(VX_STAGE_DIR) + "/DICTS/";
    for (const char* file : {"english-spelling.vwb", "english.vwb", "english.VHP"}) {
        SCOPED_TRACE(file);
        int32_t h = 0;
        const bool pattern = string(file).ends_with(".VHP");
        ASSERT_EQ(pattern ? sph_pload((dicts + file).c_str(), &h) : sph_dload((dicts + file).c_str(), &h), 0);
        uint8_t tab[256];
        ASSERT_EQ(sph_dctab(h, tab, nullptr), 0);
        for (int c = 0; c < 256; ++c) {
            EXPECT_EQ(sph_wordchar(tab, uint8_t(c)), letters.count(c) == 1) << std::hex << c;
            const uint8_t upper = nkc_toupper(uint8_t(c));
            if (letters.count(c) && upper != c) {
                EXPECT_EQ(sph_charcode(tab, upper), sph_charcode(tab, uint8_t(c))) << std::hex << c;
            }
        }
        pattern ? sph_pdel(h) : sph_ddel(h);
    }
}

// Blocks written elsewhere may hold words out of order or share fewer codes than they could: the
// search from the block's start misses some of their words, and so do the lookups.
TEST_F(Dictionary, BlocksOutOfOrderAreSearchedFromTheirStart)
{
    struct {
        const char* block;
        Words found, missed;
        bool ordered;
    } const cases[] = {
        {"00 00 n k+ 00 n k e r+ 00 FF", {"bank"}, {"banker"}, false},
        {"00 00 n s+ 00 n k+ 00 FF", {"bans"}, {"bank"}, false},
        {"00 00 n k+ 02 e r+ 01 s+ 00 FF", {"bank", "banker", "bans"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const int32_t h = dictionary();
        ASSERT_EQ(sph_wadd(h, "bank"), 0);
        std::vector<uint8_t> f;
        ASSERT_EQ(dict_to_bytes(h, &f), 0);
        const string b = bytes(h, c.block);
        const size_t size_at = sizeof(dic_header) + 4 * size_t(pair_index(93, 30, 29));
        f.resize(f.size() - 6);
        f.insert(f.end(), b.begin(), b.end());
        for (int i = 0; i < 4; ++i)
            f[size_at + size_t(i)] = uint8_t(b.size() >> (24 - 8 * i));
        const int32_t back = dict_from_bytes(f.data(), f.size());
        ASSERT_GT(back, 0);
        int16_t l[SPH_LISTLEN];
        for (const string& w : c.found)
            EXPECT_EQ(sph_wfind(back, w.c_str(), l), 0) << w;
        for (const string& w : c.missed)
            EXPECT_EQ(sph_wfind(back, w.c_str(), l), SPH_ENOTFOUND) << w;
        expect_same_searches(back, {"bank", "banker", "bans", "ban", "bankz"}, c.ordered);
    }
}

TEST_F(Dictionary, HandlesOfTheOtherKindAreRefused)
{
    const int32_t hp = patterns({"a1b"});
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 0), 0);
    int16_t l[SPH_LISTLEN], sw[SPH_LISTLEN], flag = 0;
    EXPECT_EQ(sph_wadd(hp, "ab"), -4);
    EXPECT_EQ(sph_xhword(hd, hd, "abab", l, &flag, sw), -4);
    EXPECT_EQ(sph_xhword(hp, hp, "abab", l, &flag, sw), -4);
    EXPECT_EQ(sph_dcreate(&hd, hd, 0), -4);
    EXPECT_EQ(hd, 0);
    int32_t block = 0;
    ASSERT_EQ(emm_alloc(4000, 0, &block, nullptr), 0);
    EXPECT_EQ(sph_wadd(block, "ab"), -4) << "no dictionary at all";
}

// ---- files ----

class DictionaryFiles : public vxt::StoreTest {
protected:
    string saved(int32_t h, bool pattern = false)
    {
        const string path = (dir / "f").string();
        EXPECT_EQ(pattern ? sph_psave(path.c_str(), h) : sph_dsave(path.c_str(), h), 0);
        return vxtest::read_file(path);
    }
    // Loads bytes as a file; the handle, or the negative code (then no block is left behind).
    int32_t loaded(const string& bytes, bool pattern = false)
    {
        const string path = (dir / "in").string();
        vxtest::write_file(path, bytes);
        const int before = tx::live_blocks();
        int32_t h = -1;
        const int32_t r = pattern ? sph_pload(path.c_str(), &h) : sph_dload(path.c_str(), &h);
        if (r < 0) {
            EXPECT_EQ(h, 0) << "a failed load leaves no handle";
            EXPECT_EQ(tx::live_blocks(), before) << "a failed load leaves nothing";
            return r;
        }
        return h;
    }
    vxtest::TempDir dir;
};

uint32_t be32_at(const string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

TEST_F(DictionaryFiles, AnEmptyDictionaryIsItsHeaderAndAnEmptyTable)
{
    const int32_t h = dictionary();
    const string f = saved(h);
    ASSERT_EQ(f.size(), 392u + 93u * 93u * 4u);
    EXPECT_EQ(f.substr(0, 8), string("\0\x5D\x01\x2C\0\0\0\0", 8)) << "n 93, version 300, no block bytes";
    EXPECT_EQ(f.substr(392), string(93 * 93 * 4, '\xFF'));
    EXPECT_EQ(uint8_t(f[8]), 254) << "back-tracking off";
}

// Where two byte strings first differ, -1 when they are equal.
long first_difference(const string& a, const string& b)
{
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? -1 : long(m.first - a.begin());
}

// A file made with the alphabet the English dictionaries had before (a..z and fifteen accented
// letters) reads with its own table: its words are found in either case, and a letter it lacks
// ends a word for spell check and cannot be looked up.
TEST_F(DictionaryFiles, AFileOfTheOlderAlphabetStillReads)
{
    const char* old_letters = "!'abcdefghijklmnopqrstuvwxyz\xE1\xE2\xE4\xE5\xE7\xE8\xE9\xEA\xED\xF1\xF3\xF4\xF6\xFB\xFC";
    int32_t h = 0;
    const int32_t hp = patterns({"a1b"}, old_letters);
    ASSERT_EQ(sph_dcreate(&h, hp, 0), 0);
    for (const char* w : {"caf\xE9", "na\xEFve", "Stra", "smith"})
        sph_wadd(h, w);
    const string f = saved(h);
    EXPECT_EQ(be32_at(f, 0) >> 16, 44u) << "43 characters, codes 1..43";
    const int32_t back = loaded(f);
    ASSERT_GT(back, 0);
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(sph_wfind(back, "CAF\xC9", l), 0);
    EXPECT_EQ(sph_wfind(back, "Smith", l), 0);
    EXPECT_EQ(sph_wfind(back, "Stra\xDF" "e", l), SPH_ECHAR);
    EXPECT_EQ(sph_wfind(back, "na\xEFve", l), SPH_ECHAR);
    uint8_t tab[256];
    ASSERT_EQ(sph_dctab(back, tab, nullptr), 0);
    EXPECT_TRUE(sph_wordchar(tab, 0xE9));
    EXPECT_FALSE(sph_wordchar(tab, 0xDF)) << "the word ends at its sharp s";
    EXPECT_EQ(walk(back), (Words{"caf\xE9", "smith", "stra"}));
    sph_ddel(back);
    sph_ddel(h);
    sph_pdel(hp);
}

TEST_F(DictionaryFiles, LoadingAndSavingReproducesTheFile)
{
    // On an alphabet whose letters stand for their upper case too, the whole file.
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, patterns({"a1b"}), 1), 0);
    for (const char* w : {"a", "ab", "bank", "banker", "bans", "zebra", "it's"})
        ASSERT_EQ(sph_wadd(h, w), 0);
    ASSERT_EQ(sph_setureq(h, "zebra"), 0);
    const string first = saved(h);
    EXPECT_EQ(be32_at(first, 4), first.size() - 392 - 29 * 29 * 4) << "dic_size";
    const int32_t again = loaded(first);
    ASSERT_GT(again, 0);
    EXPECT_EQ(first_difference(saved(again), first), -1);
    EXPECT_EQ(walk(again), walk(h));

    // The default alphabet keeps upper and lower case apart, which the files' tables cannot
    // say: the blocks come back byte for byte.
    const int32_t d = dictionary();
    for (const char* w : {"bank", "Bank", "man\x9Cuvre"})
        ASSERT_EQ(sph_wadd(d, w), 0);
    const string f = saved(d);
    const int32_t back = loaded(f);
    ASSERT_GT(back, 0);
    EXPECT_EQ(first_difference(saved(back).substr(392), f.substr(392)), -1);
    EXPECT_EQ(block(back, "ba"), block(d, "ba"));
}

// The character 0xFF is held at 0x80 in memory and is the Atari ST's 152 in files; Atari 143 and
// 182 are Å and À both ways.
TEST_F(DictionaryFiles, CharactersConvertBetweenTheSets)
{
    const int32_t h = dictionary();
    ASSERT_EQ(sph_wadd(h, "\xFF\xFF"), 0);
    const string f = saved(h);
    EXPECT_EQ(uint8_t(f[8 + 55]), 152) << "code 55 is character 128";
    const int32_t back = loaded(f);
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(sph_wfind(back, "\xFF\xFF", l), 0);
    EXPECT_EQ(header_of(back).chartable[55], 0x80);

    dic_header a = sp_alphabet("ab\xC5\xC0\xE9");
    translate_table(&a, 0);
    EXPECT_EQ(a.chartable[3], 143);
    EXPECT_EQ(a.chartable[4], 182);
    EXPECT_EQ(a.chartable[5], 130);
    EXPECT_EQ(a.codetable[143], 3) << "Atari upper case of \xE5 is 143";
    translate_table(&a, 1);
    EXPECT_EQ(a.chartable[3], 0xC5);
    EXPECT_EQ(a.chartable[4], 0xC0);
    EXPECT_EQ(a.codetable[0xC9], 5) << "\xC9 is the upper case of \xE9";
}

// A file string: header with n codes, version, the given characters; then sizes and blocks.
string file_header(uint16_t n, uint16_t version, const string& chars)
{
    string h(392, '\xFF');
    h[0] = char(n >> 8);
    h[1] = char(n);
    h[2] = char(version >> 8);
    h[3] = char(version);
    h.replace(4, 4, string(4, '\0'));
    h[8] = char(254);
    for (size_t i = 0; i < chars.size(); ++i) {
        h[9 + i] = chars[i];
        h[136 + uint8_t(chars[i])] = char(i + 1);
    }
    return h;
}

TEST_F(DictionaryFiles, AtariCharactersWithoutCounterpartAreDropped)
{
    // Codes 1..3: a, Atari 197 (none), Atari 221 (the section sign); a word "ab" in pair (1, 1).
    string f = file_header(4, 300, "a\xC5\xDD");
    for (int i = 0; i < 16; ++i)
        f += i == 0 ? string("\0\0\0\x03", 4) : string(4, '\xFF');
    f += string("\x01\0\xFF", 3);
    const int32_t h = loaded(f);
    ASSERT_GT(h, 0);
    const dic_header hd = header_of(h);
    EXPECT_EQ(hd.chartable[2], 0xFF);
    EXPECT_EQ(hd.chartable[3], 0xA7);
    int16_t l[SPH_LISTLEN];
    EXPECT_EQ(sph_wfind(h, "aa", l), 0);
    EXPECT_EQ(sph_wadd(h, "a\xC5"), SPH_ECHAR);
    EXPECT_EQ(sph_wadd(h, "a\xA7"), 0);
}

TEST_F(DictionaryFiles, DamagedFilesAreRefused)
{
    const int32_t h = dictionary();
    ASSERT_EQ(sph_wadd(h, "bank"), 0);
    ASSERT_EQ(sph_wadd(h, "banker"), 0);
    ASSERT_EQ(sph_setureq(h, "bank"), 0);
    const string good = saved(h);
    const size_t table = 392, cells = 93 * 93;
    const size_t blocks = table + cells * 4;
    // The block of "ba" is the only one: 00 00 n k+ 80 02 e r+ 00 FF.
    ASSERT_EQ(good.size() - blocks, 10u);
    auto with = [&](size_t at, const string& s) { return string(good).replace(at, s.size(), s); };
    struct {
        const char* name;
        string file;
        int32_t result;
    } const cases[] = {
        {"empty", "", -209},
        {"short header", good.substr(0, 300), -209},
        {"version 299", with(2, "\x01\x2B"), -18},
        {"version 301", with(2, "\x01\x2D"), -18},
        {"no codes", with(0, string("\0\0", 2)), -25},
        {"128 codes", with(0, string("\0\x80", 2)), -25},
        {"a code of 93", with(136 + 'q', "\x5D"), -25},
        {"short size table", good.substr(0, blocks - 4), -25},
        {"block past the end", good.substr(0, good.size() - 1), -25},
        {"huge block", with(table + 4 * (29 * 93 + 28), "\x7F\xFF\xFF\xFF"), -25},
        {"no terminator", with(good.size() - 1, "\x7F"), -25},
        {"code 93", with(blocks + 2, "\x5D"), -25},
        {"code 0", with(blocks + 2, string("\0", 1)), -25},
        {"first count 1", with(blocks + 1, "\x01"), -25},
        {"count beyond the word before", with(blocks + 5, "\x03"), -25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loaded(c.file), c.result);
    }
    // A word of 64 characters and a word with 64 positions.
    string longword = good.substr(0, blocks) + string("\0\0", 2) + string(61, '\x05') + "\x85" + string("\0\xFF", 2);
    longword.replace(table + 4 * (29 * 93 + 28), 4, string("\0\0\0\x42", 4));
    EXPECT_EQ(loaded(longword), -25);
    string positions = good.substr(0, blocks) + string("\0\0\x85", 3) + string(64, '\x82') + string("\0\xFF", 2);
    positions.replace(table + 4 * (29 * 93 + 28), 4, string("\0\0\0\x45", 4));
    EXPECT_EQ(loaded(positions), -25);
    EXPECT_GT(loaded(good), 0);
}

TEST_F(DictionaryFiles, PatternTablesRoundTripAndRefuseDamage)
{
    const int32_t hp = patterns({".ab1c", "b1c", "b2d", "bc3d", "c1d."});
    const string f = saved(hp, true);
    const int n = 29;
    const size_t hash = f.size() - size_t(n) * n * 2;
    const int32_t back = loaded(f, true);
    ASSERT_GT(back, 0);
    EXPECT_EQ(saved(back, true), f);
    // Block b: 00, entries "c" and "cd" (the run of c), "d"; b's hash entries lead to 1 and 7.
    const uint8_t b = 4, c = 5, d = 6;
    auto hash_at = [&](int a, int s) { return be32_at(string(2, '\0') + f.substr(hash + 2 * size_t(a * n + s), 2), 0); };
    EXPECT_EQ(hash_at(b, c), 1u);
    EXPECT_EQ(hash_at(b, d), 12u);
    EXPECT_EQ(hash_at(c, b), 0xFFFFu);
    auto with = [&](size_t at, const string& s) { return string(f).replace(at, s.size(), s); };
    struct {
        const char* name;
        string file;
    } const cases[] = {
        {"hash into an entry", with(hash + 2 * (b * n + c), string("\0\x02", 2))},
        {"hash without block", with(hash + 2 * (3 * n + b), string("\0\x01", 2))},
        {"short hash table", f.substr(0, f.size() - 1)},
        {"too many values", with(392 + n * 4 + 1, string("\0\x85\x80\x80\x80\x80", 6))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(loaded(k.file, true), -25);
    }
}

// The least characters before and after a hyphen that the patterns were made for travel in a
// trailer behind the hash table; files without one, or with something else there, load without.
TEST_F(DictionaryFiles, PatternMinimumsTravelBehindTheHashTable)
{
    const int32_t hp = patterns({".ab1c", "b1c"});
    const string plain = saved(hp, true);
    ASSERT_EQ(pt_sethyphenmin(hp, 2, 3), 0);
    const string f = saved(hp, true);
    EXPECT_EQ(f, plain + string("HMIN\x02\x03\0\0", 8));
    struct {
        const char* name;
        string file;
        int16_t before, after;
    } const cases[] = {
        {"with minimums", f, 2, 3},
        {"without", plain, 0, 0},
        {"another trailer", plain + string("HMAX\x02\x03\0\0", 8), 0, 0},
        {"a trailer cut short", plain + "HMIN\x02", 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const int32_t back = loaded(k.file, true);
        ASSERT_GT(back, 0);
        int16_t b = -1, a = -1;
        pt_hyphenmin(back, &b, &a);
        EXPECT_EQ(b, k.before);
        EXPECT_EQ(a, k.after);
        EXPECT_EQ(saved(back, true), k.before ? f : plain);
    }
}

TEST_F(DictionaryFiles, APatternBlockBeyondTheHashTableCannotBeSaved)
{
    // Patterns of "a" and "b" long enough to put the run of "ac" past offset 65534.
    std::vector<PatternSource> ps;
    string chars = "ab";
    for (int i = 0; i < 2200; ++i) {
        string s = "ab";
        for (int k = i; k; k /= 26)
            s += char('a' + k % 26);
        s += string(20, 'z');
        ps.push_back(pattern_of(s));
    }
    ps.push_back(pattern_of("ac"));
    const int32_t hp = pt_build(sp_alphabet(kLetters), ps);
    ASSERT_GT(hp, 0);
    EXPECT_EQ(sph_psave((dir / "big").string().c_str(), hp), SPH_EHASH);
    EXPECT_FALSE(std::filesystem::exists(dir / "big"));
}

// Saving writes beside the file and puts the new one in place only when it is complete.
TEST_F(DictionaryFiles, AFailedSaveKeepsTheOldFile)
{
    const string path = (dir / "keep.vwb").string();
    vxtest::write_file(path, "old");
    const int32_t hp = patterns({"a1b"});
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, hp, 0), 0);
    vxk_seam::set_write_fault([] { return true; });
    EXPECT_EQ(sph_dsave(path.c_str(), h), FIM_EFULL);
    vxk_seam::set_write_fault(nullptr);
    EXPECT_EQ(vxtest::read_file(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(sph_dsave(path.c_str(), h), 0);
    EXPECT_EQ(vxtest::read_file(path).size(), 392u + 29u * 29u * 4u);
    EXPECT_EQ(sph_dsave((dir / "no" / "such.vwb").string().c_str(), h), -73);
}

// Mutated files never make the readers or the engine step outside their data.
const int kMutations = std::getenv("VX_MUTATIONS") ? std::atoi(std::getenv("VX_MUTATIONS")) : 100000;

TEST_F(DictionaryFiles, MutatedFilesAreReadSafely)
{
    const int32_t hp = patterns({".ab1c", "b1c", "b2d", "bc3d", "c1d.", "b1a", "a1n", "n1k"});
    int32_t hd = 0;
    ASSERT_EQ(sph_dcreate(&hd, hp, 1), 0);
    for (const char* w : {"a", "ab", "bank", "banker", "bans", "strand", "strandkorb", "korb", "zebra"})
        ASSERT_EQ(sph_wadd(hd, w), 0);
    ASSERT_EQ(sph_setureq(hd, "zebra"), 0);
    std::vector<uint8_t> vwb, vhp;
    ASSERT_EQ(dict_to_bytes(hd, &vwb), 0);
    ASSERT_EQ(pt_to_bytes(hp, &vhp), 0);
    std::mt19937 rng(4646);
    const int before = tx::live_blocks();
    int accepted = 0;
    for (int i = 0; i < kMutations; ++i) {
        const bool pattern = i % 2;
        std::vector<uint8_t> f = pattern ? vhp : vwb;
        // Changes past the header of the dictionary, mostly in its table and words.
        const size_t from = pattern ? 0 : 392 - 64;
        for (uint32_t k = 0, m = 1 + rng() % 4; k < m; ++k) {
            const size_t at = from + rng() % (f.size() - from);
            switch (rng() % 4) {
            case 0: f[at] = uint8_t(rng()); break;
            case 1: f[at] ^= uint8_t(1u << (rng() % 8)); break;
            case 2: f.resize(at); break;
            default: f.insert(f.begin() + long(at), uint8_t(rng())); break;
            }
            if (f.size() <= from)
                break;
        }
        const int32_t h = pattern ? pt_from_bytes(f.data(), f.size()) : dict_from_bytes(f.data(), f.size());
        if (h <= 0)
            continue;
        ++accepted;
        int16_t l[SPH_LISTLEN], sw[SPH_LISTLEN], flag = 0;
        if (pattern) {
            int32_t hyph = 0;
            ASSERT_EQ(sph_dcreate(&hyph, h, 0), 0);
            for (const char* w : {"abcd", "bank", "dcba"})
                sph_xhword(hyph, h, w, l, &flag, sw);
            sph_ddel(hyph);
            sph_pdel(h);
        } else {
            for (const Words& ws = walk(h); const string& w : ws)
                sph_wfind(h, w.c_str(), l);
            walk_back(h, "zz");
            for (const char* w : {"strandkorb", "bankz", "zebra"}) {
                sph_wfind(h, w, l);
                sph_xhword(h, hp, w, l, &flag, sw);
            }
            sph_ddel(h);
        }
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_EQ(tx::live_blocks(), before);
}

}  // namespace
