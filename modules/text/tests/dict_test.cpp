// The Dictionary box: statuses told as the kernel's alerts, a hyphenation dictionary loaded with
// the pattern table of the same name, a damaged file leaving the dictionary in memory, saving
// without a dictionary, and the word list with its marks, look-up, adding and deleting.

#include <filesystem>
#include <fstream>

#include "vxtest/support.h"
#include "editing.h"
#include "formatspy.h"
#include "picture.h"
#include "vxk/boxitems.h"
#include "vxk/hyphedit.h"
#include "vxk/spelling.h"
#include "vxwin/controls.h"

namespace {

using namespace tt;
namespace fs = std::filesystem;

// Drives the module's dictionary functions directly, through button events and through the
// word-list dialog, and checks alerts, handles and list rows. The fixture gives the kernel a
// scratch directory, into which tests copy the stock files under the names they need, and frees
// whatever was loaded into pmmpb afterwards. Dictionaries made with sph_dcreate belong to the
// test, which passes their address to modt_dicform and deletes them itself. Answers and on_dialog
// must be set before the call that uses them, because alerts and dialogs run inside it.
fs::path stage_dicts() { return fs::path(VX_MODULE_DIR).parent_path() / "DICTS"; }

class Dictionaries : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        // A function-local static registers the control once per process; later tests reuse the
        // stored result.
        static const bool registered = registerHyphEdit(GetModuleHandleA("VXKERNEL.DLL"));
        ASSERT_TRUE(registered);
        // The process id keeps test programs running at the same time out of each other's
        // directory.
        dir = vxtest::scratch_root() / ("vxdict" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::strncpy(set_spb()->paths[11], dir.c_str(), 259);
        // Tests compare the whole alert list, so anything recorded during the base setup is
        // dropped.
        alerts_text.clear();
    }
    void TearDown() override
    {
        // std::exchange zeroes the field before the handle is freed, so the base teardown finds no
        // stale handle in pmmpb.
        for (int32_t* h : {&pmmpb->hsdic, &pmmpb->hhdic})
            if (*h)
                sph_ddel(std::exchange(*h, 0));
        // The pattern table goes after the dictionaries, the order the tests also keep for a
        // dictionary created with a table.
        if (pmmpb->hhpat)
            sph_pdel(std::exchange(pmmpb->hhpat, 0));
        fs::remove_all(dir);
        Editing::TearDown();
    }
    string put(const string& name, const fs::path& from)
    {
        fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
        return (dir / name).string();
    }
    // The caller owns the returned handle: it either deletes it with sph_pdel or stores it in
    // pmmpb->hhpat for TearDown.
    static int32_t patterns()
    {
        int32_t h = 0;
        EXPECT_EQ(sph_pload((stage_dicts() / "english.VHP").c_str(), &h), 0);
        return h;
    }
    fs::path dir;
};

TEST_F(Dictionaries, StatusesAreToldAsTheKernelsAlerts)
{
    struct Case {
        int32_t stat;
        int16_t hyph;
        const char* alert;
    };
    // The same status leads to a different alert for each kind of dictionary: SPH_ENOTABLE gives
    // #111 with hyph 0 and #110 with hyph 1.
    const Case cases[] = {{SPH_ENOTABLE, 0, "#111"}, {SPH_ENOTABLE, 1, "#110"}, {SPH_ECHAR, 0, "#109"},
                          {SPH_ECHAR, 1, "#108"},    {SPH_ELONG, 0, "#113"},    {SPH_ELONG, 1, "#112"},
                          {SPH_EFAILED, 0, "#106"},  {SPH_EEMPTY, 1, "#105"}};
    for (const Case& c : cases) {
        alerts_text.clear();
        EXPECT_EQ(dic_stat(c.stat, c.hyph, "wort"), c.stat);
        EXPECT_EQ(alerts_text, std::vector<string>{c.alert}) << c.stat << " " << c.hyph;
    }
    alerts_text.clear();
    EXPECT_EQ(dic_stat(SPH_EUSER - 1, 0, nullptr), SPH_EUSER - 1);  // -211 lies outside the range
    // Either silence or another alert is accepted here; the empty check comes first because it
    // guards the index.
    EXPECT_TRUE(alerts_text.empty() || alerts_text[0] != "#106");
}

TEST_F(Dictionaries, AHyphenationDictionaryComesWithThePatternTableOfItsName)
{
    // Only the dictionary is copied, under a new name, so the table looked for is GERMAN.VHP and
    // is still absent.
    const string vwb = put("GERMAN.VWB", stage_dicts() / "english.vwb");
    // Neither the table file nor a table in memory: nothing loaded, nothing said.
    EXPECT_EQ(load_dicfile(1, vwb.c_str()), LT_ECANCEL);
    EXPECT_EQ(pmmpb->hhdic, 0);
    EXPECT_TRUE(alerts_text.empty());
    // The file and a table in memory: the user is asked.
    put("GERMAN.VHP", stage_dicts() / "english.VHP");
    pmmpb->hhpat = patterns();
    const int32_t old_table = pmmpb->hhpat;
    // Button 3 gives up the whole load, dictionary included.
    answers = {3};
    EXPECT_EQ(load_dicfile(1, vwb.c_str()), LT_ECANCEL);
    EXPECT_EQ(alerts_text, std::vector<string>{"Load Hyphenation Table"});
    EXPECT_EQ(pmmpb->hhdic, 0);
    // Button 2 loads the dictionary but keeps the table already in memory.
    answers = {2};
    EXPECT_EQ(load_dicfile(1, vwb.c_str()), 0);
    EXPECT_NE(pmmpb->hhdic, 0);
    EXPECT_EQ(pmmpb->hhpat, old_table);
    // Button 1 replaces the table in memory by the one from the file.
    answers = {1};
    EXPECT_EQ(load_dicfile(1, vwb.c_str()), 0);
    EXPECT_NE(pmmpb->hhpat, old_table);
    // The table's name is kept without its directory, the dictionary's with its full path.
    EXPECT_STREQ(pmmpb->vhp_fname, "GERMAN.VHP");
    EXPECT_EQ(string(pmmpb->vwb_fname), vwb);
}

TEST_F(Dictionaries, ADamagedFileLeavesThePreviousDictionaryAndItsWords)
{
    ASSERT_EQ(load_dicfile(0, (stage_dicts() / "english-spelling.vwb").c_str()), 0);
    const int32_t before = pmmpb->hsdic;
    // The word is added in memory only, so finding it later shows that the old contents survived,
    // not just the handle value.
    ASSERT_EQ(sph_wadd(before, "zorblax"), 0);
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the load reads
        // them.
        std::ofstream bad(dir / "BAD.VWB", std::ios::binary);
        bad << string(300, '\x5a');
    }
    EXPECT_LT(load_dicfile(0, (dir / "BAD.VWB").c_str()), 0);
    EXPECT_EQ(pmmpb->hsdic, before);
    int16_t list[SPH_LISTLEN] = {};
    EXPECT_EQ(sph_wfind(pmmpb->hsdic, "zorblax", list), 0);
}

TEST_F(Dictionaries, SavingOrEditingWithoutADictionarySaysSo)
{
    for (int item : {13, 19, 12}) {
        alerts_text.clear();
        EVD e{};
        e.t = EVT{15, 2, 0, MIT_ICON, uint32_t(item)};
        send(e);
        EXPECT_EQ(alerts_text, std::vector<string>{"No Dictionary in Memory"}) << item;
    }
}

TEST_F(Dictionaries, TheWordListLooksUpAddsAndDeletes)
{
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, 0, 0), 0);
    for (const char* w : {"abcd", "abce", "xyz"})
        ASSERT_EQ(sph_wadd(h, w), 0);
    std::vector<string> shown;
    string looked, title;
    // Runs while modt_dicform is open and captures by reference, so the results are there to check
    // once that call returns.
    on_dialog = [&](HWND d) {
        char t[64] = {};
        GetWindowTextA(d, t, sizeof t);
        title = t;
        const HWND lb = GetDlgItem(d, 4);
        // "abcx" is not in the list; the look-up selects "abcd", the first entry sharing its
        // beginning "abc".
        SetDlgItemTextA(d, 24, "abcx");
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(20, BN_CLICKED), 0);
        char b[64] = {};
        SendMessageA(lb, LB_GETTEXT, WPARAM(SendMessageA(lb, LB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(b));
        looked = b;
        SetDlgItemTextA(d, 24, "neu");
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
        SendMessageA(lb, LB_SETCURSEL, 2, 0);
        SetDlgItemTextA(d, 24, "xyz");
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(19, BN_CLICKED), 0);
        for (LRESULT i = 0; i < SendMessageA(lb, LB_GETCOUNT, 0, 0); ++i) {
            SendMessageA(lb, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(b));
            shown.push_back(b);
        }
        // Closing the dialog lets modt_dicform return, so the rows have to be read before this.
        vxwin_dialog_press(d, 22);
    };
    // A zero second argument opens the spelling list; a pattern table there opens the hyphenation
    // list instead.
    ASSERT_EQ(modt_dicform(&h, 0), 0);
    EXPECT_EQ(title, "Spellchecking dictionary");
    EXPECT_EQ(looked, "abcd");
    EXPECT_EQ(shown, (std::vector<string>{"abcd", "abce", "neu"}));
    int16_t list[SPH_LISTLEN] = {};
    EXPECT_EQ(sph_wfind(h, "neu", list), 0);
    EXPECT_EQ(sph_wfind(h, "xyz", list), SPH_ENOTFOUND);
    sph_ddel(h);
}

// On the shipped alphabet "&Add Word" puts whole words with letters beyond z into the spelling
// dictionary, which lists them as they are stored (y diaeresis as itself).
TEST_F(Dictionaries, TheWordListAddsWholeWordsBeyondZ)
{
    const int32_t hpat = patterns();
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, hpat, 0), 0);
    std::vector<string> shown, listed;
    auto list_of = [](HWND d) {
        std::vector<string> v;
        const HWND lb = GetDlgItem(d, 4);
        char b[64] = {};
        for (LRESULT i = 0; i < SendMessageA(lb, LB_GETCOUNT, 0, 0); ++i) {
            SendMessageA(lb, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(b));
            v.push_back(b);
        }
        return v;
    };
    on_dialog = [&](HWND d) {
        // The first literal is split because a hex escape takes in every hex digit after it, and
        // "e" is one.
        for (const char* w : {"Stra\xDF" "e", "na\xEFve", "\x9Fvette"}) {
            SetDlgItemTextA(d, 24, w);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
        }
        shown = list_of(d);
        vxwin_dialog_press(d, 22);
    };
    ASSERT_EQ(modt_dicform(&h, 0), 0);
    // While the dialog stays open, the added words are listed as typed.
    EXPECT_EQ(shown, (std::vector<string>{"Stra\xDF" "e", "na\xEFve", "\x9Fvette"}));
    on_dialog = [&](HWND d) {
        listed = list_of(d);
        vxwin_dialog_press(d, 22);
    };
    ASSERT_EQ(modt_dicform(&h, 0), 0);
    // Reopened, the list shows the stored forms: lower case, 0x9F turned into 0xFF, and in byte
    // order, n (0x6E) before s (0x73) before 0xFF.
    EXPECT_EQ(listed, (std::vector<string>{"na\xEFve", "stra\xDF" "e", "\xFFvette"}));
    int16_t list[SPH_LISTLEN] = {};
    EXPECT_EQ(sph_wfind(h, "STRA\xDF" "E", list), 0);
    // The beginning before the sharp s is not an entry, so the word was not cut there.
    EXPECT_EQ(sph_wfind(h, "Stra", list), SPH_ENOTFOUND);
    sph_ddel(h);
    sph_pdel(hpat);
}

TEST_F(Dictionaries, AHyphenationEntryIsListedWithItsMarks)
{
    // A compound of two four-letter parts with a hyphenation point at 6 (and at the boundary).
    const int16_t points[SPH_LISTLEN] = {2, 4, 6}, parts[SPH_LISTLEN] = {1, 4};
    // Element 0 of each array is a count: two points at 4 and 6, one part boundary at 4. Offset 4
    // is in both and gets only "+", offset 6 gets "-", so 8 letters become 10 characters.
    const string marked = mark_word("abcdefgh", points, parts);
    EXPECT_EQ(marked, "abcd+ef-gh");
    EXPECT_EQ(marked.size(), 10u);
    const int16_t none[SPH_LISTLEN] = {};
    EXPECT_EQ(mark_word("abcdefgh", none, none), "abcdefgh");
    // Through the engine: a word of the patterns alone, and one the user decides on.
    const int32_t hpat = patterns();
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, hpat, 0), 0);
    // Marks the word as one the user decides on, which the listing shows as a tab and a question
    // mark.
    ASSERT_EQ(sph_setureq(h, "abcdefgh"), 0);
    EXPECT_EQ(hyphen_word(h, hpat, "abcdefgh"), "abcdefgh\t?");
    sph_ddel(h);
    sph_pdel(hpat);
}

TEST_F(Dictionaries, HyphenateTextReportsTheBlockWithItsGrowth)
{
    // Without a table file or a table in memory the load is cancelled; the same dictionary loads
    // once the table lies beside it.
    ASSERT_EQ(load_dicfile(1, put("ENGLISH.VWB", stage_dicts() / "english.vwb").c_str()), LT_ECANCEL);
    put("ENGLISH.VHP", stage_dicts() / "english.VHP");
    ASSERT_EQ(load_dicfile(1, (dir / "ENGLISH.VWB").c_str()), 0);
    ASSERT_NE(pmmpb->hhpat, 0);
    const int32_t from = first_char, to = first_char + 60;
    ASSERT_EQ(llb_set(pdt, from, to), 0);
    const string before = now();
    // Forgets earlier formatter calls, so the front entry belongs to the event sent below.
    g_formats.clear();
    EVD e{};
    e.t = EVT{15, 2, 0, MIT_ICON, 15};
    send(e);
    // The hyphenated text grows by the bytes put in. With a growth of 5, the 60-byte block must be
    // reported as old size 60 and new size 65.
    const int32_t growth = int32_t(now().size()) - int32_t(before.size());
    ASSERT_GT(growth, 0);
    ASSERT_FALSE(g_formats.empty());
    EXPECT_EQ(g_formats.front().idx, from);
    EXPECT_EQ(g_formats.front().osize, to - from);
    EXPECT_EQ(g_formats.front().nsize, to - from + growth);
}

TEST_F(Dictionaries, HyphenationSettingsSetWhetherImportedTextIsHyphenated)
{
    // Starts with the other bit set, so the first check also proves that it gets cleared: 0x200000
    // must become 0x100000.
    pmmpb->flags |= 0x200000;
    on_dialog = [](HWND d) {
        SendMessageA(GetDlgItem(d, 9), BM_CLICK, 0, 0);
        vxwin_dialog_press(d, 11);
    };
    EVD e{};
    e.t = EVT{15, 2, 0, MIT_ICON, 16};
    send(e);
    EXPECT_EQ(pmmpb->flags & 0x300000, 0x100000u);
    // Starts from the 0x100000 left by the first round; this choice must clear both bits.
    on_dialog = [](HWND d) {
        SendMessageA(GetDlgItem(d, 10), BM_CLICK, 0, 0);
        vxwin_dialog_press(d, 11);
    };
    send(e);
    EXPECT_EQ(pmmpb->flags & 0x300000, 0u);
}

TEST_F(Dictionaries, UncertainWordsAndDeletingTheTableInTheHyphenationList)
{
    const int32_t hpat = patterns();
    int32_t h = 0;
    ASSERT_EQ(sph_dcreate(&h, hpat, 0), 0);
    ASSERT_EQ(sph_whadd(h, hpat, "tab-le"), 0);
    std::vector<string> after_uncertain;
    // Starts at -1 so that the expected 0 cannot come from a callback that never ran.
    LRESULT after_delete = -1;
    on_dialog = [&](HWND d) {
        const HWND lb = GetDlgItem(d, 4);
        // The picture is compared before any button is pressed, while the list holds just the one
        // entry.
        kwin::expect_picture(d, "hyphenation_table", {});
        SendMessageA(lb, LB_SETCURSEL, 0, 0);
        SetDlgItemTextA(d, 24, "tab-le");
        // The existing entry turns uncertain and loses its point, without a second row; the
        // unknown "zzword" below is added as uncertain.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
        SetDlgItemTextA(d, 24, "zzword");
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
        char b[64] = {};
        for (LRESULT i = 0; i < SendMessageA(lb, LB_GETCOUNT, 0, 0); ++i) {
            SendMessageA(lb, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(b));
            after_uncertain.push_back(b);
        }
        // Set just before the click, which raises its question at once and takes this answer.
        answers = {2};
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(21, BN_CLICKED), 0);
        after_delete = SendMessageA(lb, LB_GETCOUNT, 0, 0);
        vxwin_dialog_press(d, 22);
    };
    ASSERT_EQ(modt_dicform(&h, hpat), 0);
    EXPECT_EQ(after_uncertain, (std::vector<string>{"table\t?", "zzword\t?"}));
    EXPECT_EQ(after_delete, 0);
    char w[SPH_WORDLEN] = {};
    // The dictionary itself is empty, not only the list box, but its handle stays valid and still
    // has to be deleted.
    EXPECT_EQ(sph_wfirst(h, w), SPH_EEND);
    sph_ddel(h);
    sph_pdel(hpat);
}

}  // namespace
