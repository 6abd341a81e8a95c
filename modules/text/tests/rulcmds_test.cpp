// The Text Ruler box's commands: a ruler applied to a marked range so that exactly that range gets
// it, the word-spacing, leader and hyphenation dialogs over the current ruler, the frames' vertical
// alignment, and the ruler inserted at the cursor.

#include "editing.h"
#include "store/seam.h"
#include "vxk/boxitems.h"
#include "vxk/records.h"

namespace {

using namespace tt;

// Each tab adds to the byte length, so rulers made with different tab counts also differ in size,
// which the offset sums below rely on.
string ruler(int32_t lmg, int ntabs = 0)
{
    lx::RulerSpec r;
    r.lmg = lmg;
    for (int i = 0; i < ntabs; ++i)
        r.tabs.push_back((i + 1) * kMm);
    return r.bytes();
}

// Drives the commands without a user: a test puts a ruler in h_cur_rul, stores the dialog's answer
// in on_dialog, calls the command and then compares raw ruler or text bytes.
class RulerCommands : public Editing {
protected:
    static void box(int item)
    {
        EVD e{};
        e.t = EVT{15, 4, 0, MIT_ICON, uint32_t(item)};
        send(e);
    }
    static string text_of(int32_t h)
    {
        // The string is copied out while the lock is held; the lock ends with the function.
        const ltx::TextLock t(h);
        return string(reinterpret_cast<const char*>(t.data()), t.size());
    }
    static string block_of(int32_t h)
    {
        std::vector<uint8_t> b;
        EXPECT_EQ(ltx::bytes_of(h, &b), 0);
        return string(b.begin(), b.end());
    }
    // Returns a new memory block holding s. The caller owns it and releases it with emm_rel,
    // unless it is handed to h_cur_rul.
    static int32_t block(const string& s)
    {
        int32_t h = 0;
        void* p = nullptr;
        EXPECT_EQ(emm_alloc(uint32_t(s.size()), 0, &h, &p), 0);
        std::memcpy(p, s.data(), s.size());
        emm_ewrite(h);
        return h;
    }
    // The current ruler made from spec bytes.
    static void current(const string& s)
    {
        // h_cur_rul owns its block, so the old one is released before it is replaced; 0 means
        // there is none. A copy of the old handle must not be used after this.
        if (h_cur_rul)
            emm_rel(h_cur_rul);
        h_cur_rul = block(s);
    }
    static int32_t be32(const string& s, size_t at)
    {
        // The casts to uint8_t keep a signed char from spreading its sign over the higher bytes:
        // 80000 is 00 01 38 80, and the last byte would otherwise turn into FFFFFF80.
        return int32_t(uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
                       uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]));
    }
    // Fills edits (id, text) and presses a button; radios and check boxes are clicked first.
    void answer_with(std::vector<std::pair<int, string>> edits, std::vector<int> clicks, int button)
    {
        // The lambda holds copies, because it runs only when a command opens its dialog, after
        // this function has returned. It stays in place until on_dialog is set again.
        on_dialog = [edits, clicks, button](HWND d) {
            for (const auto& [id, s] : edits)
                SetDlgItemTextA(d, id, s.c_str());
            for (int id : clicks)
                SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0);
            vxwin_dialog_press(d, button);
        };
    }
};

// ---- applying a ruler to a range ----

struct Restyle {
    const char* what;
    string before;
    // The range runs from start up to, but not including, end. In every case roff is 0, where the
    // ruler r1 stands.
    int32_t start, end, roff;
    string rul;
    string after;
    // The expected change report: sold bytes from toff on became snew bytes. Inserted and removed
    // rulers count in these sizes.
    TMD tmd;
};

TEST_F(RulerCommands, ARulerAppliedToARangeGovernsExactlyThatRange)
{
    const string r1 = ruler(0), r2 = ruler(5 * kMm, 2), s0 = tx::style(0), para = tx::code(CC_PARA);
    const int32_t n1 = int32_t(r1.size()), n2 = int32_t(r2.size()), ns = int32_t(s0.size());
    const string three = r1 + s0 + "aaa" + para + "bbb" + para + "ccc";
    // mid is the offset of "bbb": behind the ruler, the style code, "aaa" and the one-byte
    // paragraph code. mid_end lies behind the paragraph code of "bbb".
    const int32_t mid = n1 + ns + 4, mid_end = mid + 4;
    const string one = r1 + s0 + "aaa" + para + "bbb";
    // The first case inserts nothing, as r1 already governs the range. In the second, r2 goes in
    // front of "bbb" and r1 comes back before "ccc", so 4 bytes become 4 + n2 + n1. In the third,
    // r1 would govern no character any more and is replaced, so the change starts at 0 instead of
    // the range's start. In the last, r2 moves from inside the range to behind it: the size stays
    // the same, yet CHG_RULER is reported.
    const Restyle cases[] = {
        {"the ruler in effect inside one paragraph", three, mid + 1, mid + 2, 0, r1, three,
         TMD{mid + 1, 1, 1, 0}},
        {"another ruler on the middle paragraph", three, mid, mid_end, 0, r2,
         r1 + s0 + "aaa" + para + r2 + "bbb" + para + r1 + "ccc", TMD{mid, 4, uint32_t(4 + n2 + n1), CHG_RULER}},
        {"a range right after the old ruler, only a style code between", one, n1 + ns, int32_t(one.size()), 0, r2,
         r2 + s0 + "aaa" + para + "bbb", TMD{0, uint32_t(one.size()), uint32_t(one.size() - n1 + n2), CHG_RULER}},
        {"rulers inside the range give way", r1 + s0 + "aaa" + para + r2 + "bbb" + para + "ccc", n1 + ns, mid_end + n2,
         0, r1, r1 + s0 + "aaa" + para + "bbb" + para + r2 + "ccc",
         TMD{n1 + ns, uint32_t(mid_end + n2 - n1 - ns), uint32_t(mid_end + n2 - n1 - ns), CHG_RULER}},
    };
    for (const Restyle& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t h = tx::make_text(c.before, {});
        const int32_t hr = block(c.rul);
        TMD m{};
        uint32_t rsize = 0;
        ASSERT_EQ(ruler_restyle(h, c.start, c.end, c.roff, hr, &m, &rsize, 0), 0);
        // The ruler's size is reported even in the first case, where the text stays as it is.
        EXPECT_EQ(rsize, c.rul.size());
        EXPECT_EQ(text_of(h), c.after);
        EXPECT_EQ(m.toff, c.tmd.toff);
        EXPECT_EQ(m.sold, c.tmd.sold);
        EXPECT_EQ(m.snew, c.tmd.snew);
        EXPECT_EQ(m.chgflags, c.tmd.chgflags);
        emm_rel(hr);
        dsm_odelete(h);
    }
}

TEST_F(RulerCommands, AFailedSecondInsertionTakesTheFirstAwayAgain)
{
    const string r1 = ruler(0, 8), r2 = ruler(5 * kMm, 8), s0 = tx::style(0), para = tx::code(CC_PARA);
    const string before = r1 + s0 + "aaa" + para + "bbb" + para + "ccc";
    const int32_t mid = int32_t(r1.size() + s0.size()) + 4;
    const int32_t h = tx::make_text(before, {});
    const int32_t hr = block(r2);
    // Static, because a lambda without captures can reach them; set by assignment below, so that a
    // repeated run of the test starts counting anew.
    static int allocations, refuse_at;
    allocations = 0;
    refuse_at = 2;
    // The second allocation made while this hook is set is refused. The middle paragraph needs two
    // insertions, r2 before it and r1 behind it.
    vxk_seam::set_alloc_fault([] { return ++allocations == refuse_at; });
    TMD m{};
    uint32_t rsize = 0;
    const int32_t r = ruler_restyle(h, mid, mid + 4, 0, hr, &m, &rsize, 0);
    // The hook is taken out before anything is checked, so that a failed check cannot leave it to
    // later tests.
    vxk_seam::set_alloc_fault(nullptr);
    EXPECT_LT(r, 0);
    // Proves that the refused allocation was reached, so the error does not come from an earlier
    // step.
    EXPECT_GE(allocations, 2);
    EXPECT_EQ(text_of(h), before);
    emm_rel(hr);
    dsm_odelete(h);
}

TEST_F(RulerCommands, RulAffectSeesOnlyWhatARulerGoverns)
{
    const string codes = tx::style(0) + ruler(0);
    const string with_char = codes + "x";
    const auto* p = reinterpret_cast<const uint8_t*>(codes.data());
    EXPECT_EQ(rul_affect(p, 0, int32_t(codes.size())), 0);
    EXPECT_EQ(rul_affect(reinterpret_cast<const uint8_t*>(with_char.data()), 0, int32_t(with_char.size())), 1);
    const string para = tx::code(CC_PARA);
    // A paragraph code alone counts as governed, even with no character before it.
    EXPECT_EQ(rul_affect(reinterpret_cast<const uint8_t*>(para.data()), 0, 1), 1);
}

// ---- the dialogs over the current ruler ----

TEST_F(RulerCommands, WordSpacingKeepsTheMaximumAtLeastTheMinimum)
{
    struct Case {
        string min, max;
        int32_t smin, smax;
    };
    // The boxes take percent and the ruler stores thousandths of it: "80" becomes 80000. A maximum
    // of 60 is raised to the minimum, but 0 stays 0.
    for (const Case& c : {Case{"80", "60", 80000, 80000}, Case{"80", "0", 80000, 0}, Case{"70", "90", 70000, 90000}}) {
        SCOPED_TRACE(c.min + "/" + c.max);
        current(ruler(0));
        answer_with({{3, c.min}, {5, c.max}}, {}, 7);
        EXPECT_EQ(fnc_fblock(), 1);
        const string now = block_of(h_cur_rul);
        // The two values are stored high byte first, at bytes 34 and 38 of the ruler.
        EXPECT_EQ(be32(now, 34), c.smin);
        EXPECT_EQ(be32(now, 38), c.smax);
    }
    const string before = block_of(h_cur_rul);
    // Button 8 drops what was typed: the call gives 0 and the ruler keeps its bytes.
    answer_with({{3, "10"}}, {}, 8);
    EXPECT_EQ(fnc_fblock(), 0);
    EXPECT_EQ(block_of(h_cur_rul), before);
}

TEST_F(RulerCommands, LeaderCharactersResizeTheRuler)
{
    lx::RulerSpec spec;
    spec.tabs = {kMm, 2 * kMm};
    spec.leaders = ".";
    spec.hpb = true;
    spec.hmin_b = 3;
    current(spec.bytes());
    answer_with({{2, "-=*"}}, {}, 3);
    EXPECT_EQ(fnc_fltab(), 1);
    spec.leaders = "-=*";
    // The leaders grow from one character to three. Comparing the whole block shows that the tabs
    // and the hyphenation values survive the resizing.
    EXPECT_EQ(block_of(h_cur_rul), spec.bytes());
}

TEST_F(RulerCommands, HyphenationParametersAreEditedOnlyWhereTheRulerHasThem)
{
    const int32_t plain = block(ruler(0));
    // Refused with -21, which the kernel reports without an alert: no dialog opens.
    int opened = 0;
    // Presses a button as well as counting, so that a dialog opened by mistake closes again and
    // the test goes on to fail.
    on_dialog = [&opened](HWND d) {
        ++opened;
        vxwin_dialog_press(d, 11);
    };
    EXPECT_EQ(fnc_hyphen(plain), 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(block_of(plain), ruler(0));
    emm_rel(plain);

    lx::RulerSpec spec;
    spec.hpb = true;
    spec.hflags = 0x100;
    const int32_t h = block(spec.bytes());
    answer_with({{7, "2"}, {8, "3"}, {9, "4"}, {10, "5"}}, {4}, 11);
    EXPECT_EQ(fnc_hyphen(h), 1);
    spec.hmin_b = 2;
    spec.hmin_a = 3;
    spec.hmax = 4;
    spec.hmin = 5;
    // The click on item 4 adds the low bit; the 0x100 set before must stay.
    spec.hflags = 0x101;
    EXPECT_EQ(block_of(h), spec.bytes());
    emm_rel(h);
}

// ---- vertical alignment ----

TEST_F(RulerCommands, VerticalAlignmentGoesToTheChainOrToTheFrame)
{
    auto vjust = [this](size_t i) { return vxt::read_rec<FTX>(vxt::data_of(f[i])).vjust; };
    select(f[1]);
    answer_with({}, {10, 13}, 21);  // "B&ottom", "Co&mplete Lines Only", the chain by default
    EXPECT_GT(fnc_fvjust(), 0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(vjust(i), 0xC005) << i;
    EXPECT_EQ(pmmpb->vjust, 0xC005);

    // Only the selected middle frame changes; its neighbours keep the 0xC005 given to the chain
    // above.
    answer_with({}, {8, 19}, 21);  // "&Center" on "&Frame" only
    EXPECT_GT(fnc_fvjust(), 0);
    EXPECT_EQ(vjust(1), 0x4005);
    EXPECT_EQ(vjust(0), 0xC005);
    EXPECT_EQ(vjust(2), 0xC005);

    // Without a selected frame only the defaults change.
    select(f[1], false);
    answer_with({}, {7}, 21);
    // The same button as before is pressed, but the result is 0 because no frame was changed; it
    // does not mean the dialog was cancelled.
    EXPECT_EQ(fnc_fvjust(), 0);
    EXPECT_EQ(pmmpb->vjust, 0x0004);
    EXPECT_EQ(vjust(1), 0x4005);
}

// ---- inserting ----

TEST_F(RulerCommands, InsertTextRulerPutsTheCurrentRulerAtTheCursor)
{
    const string r = ruler(7 * kMm);
    current(r);
    ASSERT_EQ(llc_move(pdt, first_char + 5), 0);
    const string before = now();
    box(19);
    const string after = now();
    // The text grows by exactly one ruler: with no block marked, no second ruler is put in to end
    // its reach.
    ASSERT_EQ(after.size(), before.size() + r.size());
    EXPECT_EQ(after.substr(size_t(first_char + 5), r.size()), r);
}

}  // namespace

namespace {

using namespace tt;

// A ruler put over a block in the first line of a paragraph that has a ruler of its own: behind
// the block the paragraph's own ruler comes back, not the one before it.
TEST_F(RulerCommands, ARulerOverABlockGivesTheParagraphItsOwnRulerBack)
{
    const string r = ruler(7 * kMm);
    current(r);
    const string own = ruler2;
    const size_t own_at = now().find(own);  // the formatter's line ends moved it
    ASSERT_NE(own_at, string::npos);
    // Behind the paragraph's ruler and style code, 7 more bytes skip "gamma0 ".
    const int32_t s = int32_t(own_at + own.size() + tx::style(0).size()) + 7;  // "gamma0 |gamma1"
    ASSERT_EQ(now().substr(size_t(s), 6), "gamma1");
    llc_delete(nullptr, nullptr, &pdt->c, 1);  // a block only, so no question of cursor or block
    ASSERT_EQ(llb_set(pdt, s, s + 5), 0);
    box(19);
    const string after = now();
    ASSERT_EQ(after.substr(size_t(s), r.size()), r);
    EXPECT_EQ(after.substr(size_t(s) + r.size(), 5), "gamma");
    // If both rulers were equal, the check below could not tell which of them came back.
    ASSERT_NE(own, ruler(0)) << "the paragraphs before have another";
    // The order is now the new ruler, the five marked bytes, then the paragraph's own ruler in
    // front of the remaining "1".
    EXPECT_EQ(after.substr(size_t(s) + r.size() + 5, own.size()), own) << "the paragraph's own ruler";
}

}  // namespace
