// Layout pages as a user inserts them from the layout-page group: empty pages on a master page or
// copies of a range's layouts, with left and right pages kept alternating in facing documents.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../pageres.h"
#include "page.h"
#include "pagedesk.h"
#include "store/tests/doc_fixture.h"
#include "store/tests/fixture.h"
#include "vxk/chain.h"
#include "vxk/docfile.h"
#include "vxk/params.h"
#include "vxtest/support.h"

namespace {

using pagetest::PageModule;

constexpr int kFsEdit = 101;  // the file selector's name field
constexpr int kLoadPages = 15, kSavePages = 18;
constexpr int kInsertPages = 16, kCopyPages = 17, kMovePages = 19, kDeletePages = 20;

class Pages : public PageModule {
protected:
    void TearDown() override
    {
        vxt::fail_allocation(0);
        PageModule::TearDown();
    }
    // The block allocation to refuse once a command's dialog is confirmed (0: none).
    static inline int fault_at = 0;
    static void arm()
    {
        if (fault_at)
            vxt::fail_allocation(fault_at);
    }
    // Save Pages of from..to, the file chosen by `choose`.
    void save_pages(int from, int to, const std::function<void(HWND)>& choose)
    {
        answer({[&](HWND d) {
                    SetDlgItemInt(d, IDC_PDL_FROM, UINT(from), TRUE);
                    SetDlgItemInt(d, IDC_PDL_TO, UINT(to), TRUE);
                    vxwin_dialog_press(d, IDC_PDL_OK);
                },
                choose});
        box_event(0, 0, kSavePages);
        answered();
    }
    static std::vector<int32_t> pages()
    {
        return vxt::elements(vxt::read_rec<DOC>(pgm_gchdoc()).lpglst);
    }
    // The facing document's default first (right) page followed by left and right pages up to n,
    // each spread on one sub-page.
    void facing_pages(int n)
    {
        drop_doc();
        open_facing();
        const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        int32_t sub = 0;
        for (int k = 1; k < n; ++k) {
            const int side = k % 2 == 1 ? 0 : 1;
            if (side == 0)
                sub = 0;
            int32_t p = 0;
            ASSERT_EQ(dom_crpgh(0, side, &p, &sub, master_at(side), 0, nullptr, nullptr), 0);
            vxt::link(p, d.lpglst);
        }
    }
    // A facing document whose layout pages have the sides given ("L", "R"), each right page
    // sharing the sub-page of a left page just before it.
    // The document before, closed and deleted: the loops of cases open many.
    static void drop_doc()
    {
        if (const int32_t h = pgm_gchdoc()) {
            ASSERT_EQ(pgm_rel(h), 0);
            dsm_odelete(h);
        }
    }
    void facing_sides(const std::string& want)
    {
        drop_doc();
        open_facing();
        const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        const int32_t old = page_at(0);
        int32_t sub = 0;
        char prev = 'R';
        for (char c : want) {
            const int side = c == 'L' ? 0 : 1;
            if (side == 0 || prev != 'L')
                sub = 0;
            int32_t p = 0;
            ASSERT_EQ(dom_crpgh(0, side, &p, &sub, master_at(side), 0, nullptr, nullptr), 0);
            vxt::link(p, d.lpglst);
            prev = c;
        }
        ASSERT_EQ(dsm_isodel(dsm_unlink(old, d.lpglst), old), 0);
        ASSERT_EQ(pgm_sipgh(0, 0, 0, nullptr, nullptr), 0);
    }
    // Single pages up to n.
    void single_pages(int n)
    {
        drop_doc();
        open_doc();
        const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        for (int have = int(pages().size()); have < n; ++have) {
            int32_t p = 0;
            ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, master_at(0), 0, nullptr, nullptr), 0);
            vxt::link(p, d.lpglst);
        }
    }
    // Sides of the layout pages, "R", "L" or "S", and the spreads as the page numbers sharing a
    // sub-page ("2+3").
    static std::string sides()
    {
        std::string s;
        for (int32_t p : pages()) {
            const int8_t side = vxt::page(p).mpidx;
            s += side == 0 ? 'L' : side == 1 ? 'R' : 'S';
        }
        return s;
    }
    static std::string spreads()
    {
        const std::vector<int32_t> ps = pages();
        std::string s;
        for (size_t i = 0; i + 1 < ps.size(); ++i)
            if (vxt::first_sub(ps[i]) == vxt::first_sub(ps[i + 1]))
                s += (s.empty() ? "" : " ") + std::to_string(i + 1) + "+" + std::to_string(i + 2);
        return s;
    }
    // Every right page refers to the right entry of a master pair, every left page to a left one.
    static void masters_match_sides()
    {
        int i = 0;
        for (int32_t p : pages()) {
            const PGH pg = vxt::page(p);
            uint32_t idx = 0;
            ASSERT_EQ(pgm_gipgh(1, 0, pg.hmpg, &idx), 0);
            EXPECT_EQ(int(idx % 2), int(pg.mpidx)) << "page " << i + 1;
            ++i;
        }
    }
    static std::string text_of(HWND d, int id)
    {
        char s[64] = "";
        GetDlgItemTextA(d, id, s, sizeof s);
        return s;
    }
    // The insert dialog filled in and confirmed; then checks against what it shows after a
    // correction, confirmed again.
    struct Fill {
        int count = 1;
        bool after = true;
        int page = 1;
        bool copy = false;
        int from = 1, to = 1;
    };
    static void fill(HWND d, const Fill& f)
    {
        SetDlgItemInt(d, IDC_INS_COUNT, UINT(f.count), TRUE);
        CheckRadioButton(d, IDC_INS_BEFORE, IDC_INS_AFTER, f.after ? IDC_INS_AFTER : IDC_INS_BEFORE);
        SetDlgItemInt(d, IDC_INS_PAGE, UINT(f.page), TRUE);
        CheckDlgButton(d, IDC_INS_COPY, f.copy ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(d, IDC_INS_FROM, UINT(f.from), TRUE);
        SetDlgItemInt(d, IDC_INS_TO, UINT(f.to), TRUE);
    }
    static void ok(HWND d)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_INS_OK, BN_CLICKED), LPARAM(GetDlgItem(d, IDC_INS_OK)));
    }
    // Each page tagged by its number field with 100 + its index: copies carry the tag along.
    static void tag_pages()
    {
        int i = 0;
        for (int32_t p : pages())
            vxt::edit<PGH>(p, [&](PGH& pg) { pg.number = 100 + i; }), ++i;
    }
    // The tags in page order, -1 for a page without one.
    static std::vector<int> tags()
    {
        std::vector<int> out;
        for (int32_t p : pages()) {
            const int32_t n = vxt::page(p).number;
            out.push_back(n >= 100 && n < 200 ? n - 100 : -1);
        }
        return out;
    }
    // Left and right pages alternate, each left page shares its sub-page with the right page
    // behind it, and no other neighbours share one.
    static void flow_kept()
    {
        const std::vector<int32_t> ps = pages();
        for (size_t i = 0; i + 1 < ps.size(); ++i) {
            const int8_t a = vxt::page(ps[i]).mpidx, b = vxt::page(ps[i + 1]).mpidx;
            EXPECT_EQ(int(b), 1 - int(a)) << "pages " << i + 1 << " and " << i + 2 << ": " << sides();
            EXPECT_EQ(vxt::first_sub(ps[i]) == vxt::first_sub(ps[i + 1]), a == 0) << "pages " << i + 1 << "+" << i + 2;
        }
        masters_match_sides();
    }
    // Copy Pages (or Move Pages) answered with a range and a position before which the pages go
    // (index).
    void copy(int from, int to, int t, int item = kCopyPages)
    {
        const int n = int(pages().size());
        answer({[=](HWND d) {
            EXPECT_EQ(caption(d), item == kCopyPages ? "Copy Pages" : "Move Pages");
            SetDlgItemInt(d, IDC_PCP_FROM, UINT(from), TRUE);
            SetDlgItemInt(d, IDC_PCP_TO, UINT(to), TRUE);
            CheckRadioButton(d, IDC_PCP_BEFORE, IDC_PCP_AFTER, t < n ? IDC_PCP_BEFORE : IDC_PCP_AFTER);
            SetDlgItemInt(d, IDC_PCP_PAGE, UINT(t < n ? t + 1 : n), TRUE);
            arm();
            vxwin_dialog_press(d, IDC_PCP_OK);
        }});
        box_event(0, 0, item);
        answered();
    }
    // Every range of both kinds of facing document of 6 pages copied (or moved) to every place
    // the dialog takes, each question answered in turn.
    void every_placement(int item)
    {
        const bool moving = item == kMovePages;
        for (const char* doc : {"LRLRLR", "RLRLRL"})
            for (int from = 0; from < 6; ++from)
                for (int to = from; to < 6; ++to)
                    for (int t = 0; t <= 6; ++t) {
                        if (moving ? t >= from && t <= to + 1 : t > from && t <= to)
                            continue;
                        std::vector<int> want;
                        for (int k = 0; k < 6; ++k)
                            if (!moving || k < from || k > to)
                                want.push_back(k);
                        const int at = moving && t > to ? t - (to - from + 1) : t;
                        for (int k = to; k >= from; --k)
                            want.insert(want.begin() + at, k);
                        placed(doc, from, to, t, item, want);
                    }
    }
    void placed(const char* doc, int from, int to, int t, int item, const std::vector<int>& want)
    {
        for (int16_t a : {1, 2, 3}) {
            SCOPED_TRACE(std::string(doc) + " pages " + std::to_string(from + 1) + ".." + std::to_string(to + 1) +
                         " at " + std::to_string(t) + " answer " + std::to_string(a));
            facing_sides(doc);
            tag_pages();
            alerted.clear();
            answers = {a};
            copy(from + 1, to + 1, t, item);
            const bool asked = !alerted.empty();
            if (asked && a == 3) {
                EXPECT_EQ(sides(), doc);
                EXPECT_EQ(tags(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
                continue;
            }
            std::vector<int> got = tags();
            if (asked && a == 2)
                got.erase(std::remove(got.begin(), got.end(), -1), got.end());
            EXPECT_EQ(got, want);
            flow_kept();
            if (!asked)
                break;
        }
    }
    // Delete Pages answered with a range.
    void remove(int from, int to)
    {
        answer({[=](HWND d) {
            EXPECT_EQ(caption(d), "Delete Pages");
            SetDlgItemInt(d, IDC_PDL_FROM, UINT(from), TRUE);
            SetDlgItemInt(d, IDC_PDL_TO, UINT(to), TRUE);
            arm();
            vxwin_dialog_press(d, IDC_PDL_OK);
        }});
        box_event(0, 0, kDeletePages);
        answered();
    }
    void insert(const Fill& f, std::function<void(HWND)> after_ok = nullptr)
    {
        answer({[&](HWND d) {
            EXPECT_EQ(caption(d), "Insert Empty Pages");
            fill(d, f);
            arm();
            ok(d);
            if (after_ok && IsWindow(d)) {
                after_ok(d);
                vxwin_dialog_press(d, IDC_INS_OK);
            }
            // A check that failed for want of memory leaves the dialog open.
            if (fault_at && IsWindow(d))
                vxwin_dialog_press(d, IDC_INS_CANCEL);
        }});
        box_event(0, 0, kInsertPages);
        answered();
    }
};

// One page after page 2 of a facing document breaks the flow behind it: the user is asked about
// pages 3 to 6; Insert adds a second page, Modify re-pairs what follows, Cancel changes nothing.
TEST_F(Pages, AnOddInsertionIntoAFacingDocumentAsksHowToKeepTheFlow)
{
    const struct {
        int16_t answer;
        const char* sides;
        const char* spreads;
    } cases[] = {
        {2, "RLRLRLRL", "2+3 4+5 6+7"},
        {1, "RLRLRLR", "2+3 4+5 6+7"},
        {3, "RLRLRL", "2+3 4+5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        facing_pages(6);
        ASSERT_EQ(pgm_sipgh(0, 0, 1, nullptr, nullptr), 0);
        alerted.clear();
        answers = {c.answer};
        insert({1, true, 2});
        ASSERT_EQ(alerted.size(), 1u);
        EXPECT_EQ(alerted[0].caption, "Facing Pages Conflict");
        EXPECT_NE(alerted[0].text.find("pages 3 to 6 be modified"), std::string::npos) << alerted[0].text;
        EXPECT_EQ(sides(), c.sides);
        EXPECT_EQ(spreads(), c.spreads);
        masters_match_sides();
    }
}

// Two pages before a right first page: a right page and a left one that pairs with the old first
// page, which stays on the right. The current page moves on with it.
TEST_F(Pages, TwoPagesBeforeARightFirstPagePairWithIt)
{
    facing_pages(3);
    const int32_t first = page_at(0);
    insert({2, false, 1});
    EXPECT_TRUE(alerted.empty());
    EXPECT_EQ(sides(), "RLRLR");
    EXPECT_EQ(spreads(), "2+3 4+5");
    EXPECT_EQ(page_at(2), first);
    masters_match_sides();
    uint32_t cur = 9;
    ASSERT_EQ(pgm_gipgh(0, 0, 0, &cur), 0);
    EXPECT_EQ(cur, 2u);
}

// The dialog's corrections, each shown with its alert and taken by a second OK.
TEST_F(Pages, TheDialogCorrectsCopyRanges)
{
    const struct {
        bool facing;
        Fill typed;
        Fill shown;
    } cases[] = {
        // Inside the range: after its last page.
        {false, {1, true, 3, true, 2, 5}, {1, true, 5, true, 2, 5}},
        // Facing, first page right: whole spreads only.
        {true, {2, true, 6, true, 2, 6}, {2, true, 6, true, 2, 5}},
        {true, {2, true, 6, true, 1, 3}, {2, true, 6, true, 2, 3}},
        // A reference page beyond the document.
        {false, {1, true, 9, false, 1, 1}, {1, true, 6, false, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.page);
        if (c.facing)
            facing_pages(6);
        else
            single_pages(6);
        alerted.clear();
        insert(c.typed, [&](HWND d) {
            EXPECT_EQ(text_of(d, IDC_INS_PAGE), std::to_string(c.shown.page));
            EXPECT_EQ(IsDlgButtonChecked(d, IDC_INS_AFTER), c.shown.after ? BST_CHECKED : BST_UNCHECKED);
            if (c.shown.copy) {
                EXPECT_EQ(text_of(d, IDC_INS_FROM), std::to_string(c.shown.from));
                EXPECT_EQ(text_of(d, IDC_INS_TO), std::to_string(c.shown.to));
            }
        });
        EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
    }
}

// Copy Pages with a range beyond the document: the range is put right and shown with its alert,
// the place the user chose stays as typed.
TEST_F(Pages, CopyPagesCorrectsOnlyTheRange)
{
    single_pages(6);
    alerted.clear();
    answer({[](HWND d) {
                SetDlgItemInt(d, IDC_PCP_FROM, 2, TRUE);
                SetDlgItemInt(d, IDC_PCP_TO, 9, TRUE);
                CheckRadioButton(d, IDC_PCP_BEFORE, IDC_PCP_AFTER, IDC_PCP_BEFORE);
                SetDlgItemInt(d, IDC_PCP_PAGE, 4, TRUE);
                vxwin_dialog_press(d, IDC_PCP_OK);
            },
            [](HWND d) {
                EXPECT_EQ(text_of(d, IDC_PCP_FROM), "2");
                EXPECT_EQ(text_of(d, IDC_PCP_TO), "6");
                EXPECT_EQ(text_of(d, IDC_PCP_PAGE), "4");
                EXPECT_EQ(IsDlgButtonChecked(d, IDC_PCP_BEFORE), BST_CHECKED);
                vxwin_dialog_press(d, IDC_PCP_CANCEL);
            }});
    box_event(0, 0, kCopyPages);
    answered();
    EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
    EXPECT_EQ(pages().size(), 6u);
}

// Three pages' layouts copied into five new pages: sources 1, 2, 3, 1, 2, and the open text chain
// runs from page 3 through every new page.
TEST_F(Pages, CopiedLayoutsRepeatAndTheirChainsRunOn)
{
    single_pages(3);
    std::vector<int32_t> texts;
    for (int i = 0; i < 3; ++i) {
        mm()->ftype = 0;
        int32_t f = 0;
        ASSERT_EQ(dom_crframe(&f, 1000 * (i + 1), 0, 400000, 400000, nullptr), 0);
        vxt::link(f, vxt::first_sub(page_at(i)));
        vxt::edit<FTX>(vxt::data_of(f), [](FTX& t) { t.hd.sstat |= 0x60; });
        texts.push_back(f);
    }
    insert({5, true, 3, true, 1, 3});
    ASSERT_EQ(pages().size(), 8u);
    std::vector<int32_t> xs, frames;
    for (int i = 3; i < 8; ++i)
        for (int32_t f : vxt::inline_list(vxt::first_sub(page_at(i))))
            if (vxt::frame(f).xpos >= 1000 && vxt::frame(f).xpos <= 3000) {
                xs.push_back(vxt::frame(f).xpos);
                frames.push_back(f);
            }
    EXPECT_EQ(xs, (std::vector<int32_t>{1000, 2000, 3000, 1000, 2000}));
    ASSERT_EQ(frames.size(), 5u);
    int32_t at = texts[2];
    for (int32_t want : frames) {
        int32_t next = 0;
        ASSERT_EQ(pip_next(at, &next, nullptr), 0);
        EXPECT_EQ(next, want);
        at = want;
    }
}

// Every range of a facing document of 6 pages (first page left, first page right) copied to every
// place outside itself, the conflict question answered Modify, Insert and Cancel: the copies stand
// where they were put, and the flow of left and right pages with its spreads and master pages is
// kept, by re-pairing or by new partner pages; Cancel changes nothing.
TEST_F(Pages, CopiesKeepTheFlowWhereverTheyGo)
{
    every_placement(kCopyPages);
}

// The same for every range moved to every place outside itself and not just behind it.
TEST_F(Pages, MovedPagesKeepTheFlow)
{
    every_placement(kMovePages);
}

// A move into its own range or just behind it goes after page 1 once the user confirms.
TEST_F(Pages, AMoveIntoItselfGoesAfterPageOne)
{
    for (int page : {4, 5}) {
        SCOPED_TRACE(page);
        single_pages(6);
        tag_pages();
        alerted.clear();
        answer({[=](HWND d) {
            SetDlgItemInt(d, IDC_PCP_FROM, 3, TRUE);
            SetDlgItemInt(d, IDC_PCP_TO, 4, TRUE);
            CheckRadioButton(d, IDC_PCP_BEFORE, IDC_PCP_AFTER, IDC_PCP_BEFORE);
            SetDlgItemInt(d, IDC_PCP_PAGE, UINT(page), TRUE);
            vxwin_dialog_press(d, IDC_PCP_OK);
        }},
               IDC_PCP_OK);
        box_event(0, 0, kMovePages);
        answer({});
        EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
        EXPECT_EQ(tags(), (std::vector<int>{0, 2, 3, 1, 4, 5}));
    }
}

// A copy into the middle of its own range goes before page 1 once the user confirms.
TEST_F(Pages, ACopyIntoItsOwnRangeGoesBeforeThePageOne)
{
    single_pages(6);
    tag_pages();
    answer({[](HWND d) {
        SetDlgItemInt(d, IDC_PCP_FROM, 2, TRUE);
        SetDlgItemInt(d, IDC_PCP_TO, 4, TRUE);
        CheckRadioButton(d, IDC_PCP_BEFORE, IDC_PCP_AFTER, IDC_PCP_AFTER);
        SetDlgItemInt(d, IDC_PCP_PAGE, 2, TRUE);
        vxwin_dialog_press(d, IDC_PCP_OK);
    }},
           IDC_PCP_OK);
    box_event(0, 0, kCopyPages);
    answer({});
    EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
    EXPECT_EQ(tags(), (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 4, 5}));
}

// Deleting every page leaves one new empty right page on the current master page.
TEST_F(Pages, DeletingEveryPageLeavesOneEmptyPage)
{
    facing_pages(4);
    add_masters(2);
    ASSERT_EQ(pgm_sipgh(1, 0, 2, nullptr, nullptr), 0);
    const int32_t gone = page_at(1);
    remove(1, 4);
    ASSERT_EQ(pages().size(), 1u);
    EXPECT_NE(page_at(0), gone);
    EXPECT_EQ(sides(), "R");
    EXPECT_EQ(vxt::page(page_at(0)).hmpg, master_at(3));
    uint32_t cur = 9;
    ASSERT_EQ(pgm_gipgh(0, 0, 0, &cur), 0);
    EXPECT_EQ(cur, 0u);
}

// Deleting a whole spread keeps the flow; deleting between two right pages asks about the pages
// behind the range: Modify re-pairs them, Insert gives the lone right page a left partner.
TEST_F(Pages, DeletingKeepsLeftAndRightPagesAlternating)
{
    const struct {
        const char* before;
        int from, to;
        int16_t answer;  // 0: no question
        const char* sides;
        const char* spreads;
    } cases[] = {
        {"RLRLRL", 2, 3, 0, "RLRL", "2+3"},
        {"RLRLRL", 3, 3, 1, "RLRLR", "2+3 4+5"},
        {"RLRLRL", 3, 3, 2, "RLRLRL", "2+3 4+5"},
        {"RLRLRL", 3, 3, 3, "RLRLRL", "2+3 4+5"},
        {"LRLRRL", 3, 4, 1, "LRLR", "1+2 3+4"},
        {"LRLRRL", 3, 4, 2, "LRLRL", "1+2 3+4"},
        {"RLRLRL", 6, 6, 0, "RLRLR", "2+3 4+5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.from) + ".." + std::to_string(c.to));
        facing_sides(c.before);
        alerted.clear();
        answers = {c.answer};
        remove(c.from, c.to);
        if (c.answer) {
            ASSERT_EQ(alerted.size(), 1u);
            const std::string want = "pages " + std::to_string(c.to + 1) + " to 6 be";
            EXPECT_NE(alerted[0].text.find(want), std::string::npos) << alerted[0].text;
        } else {
            EXPECT_TRUE(alerted.empty());
        }
        EXPECT_EQ(sides(), c.sides);
        EXPECT_EQ(spreads(), c.spreads);
        masters_match_sides();
    }
}

// The frames of a sub-page that belong to one side (-1 both) as their boxes; master frames, whose
// box the kernel fits to a sub-page of one page, only as their kind.
std::vector<std::vector<int64_t>> boxes(int32_t sub, int side)
{
    std::vector<std::vector<int64_t>> out;
    for (int32_t h : vxt::inline_list(sub)) {
        const FRH f = vxt::frame(h);
        const bool right = f.xpos + int64_t(f.width) / 2 >= 0;
        if (f.hd.stype == 2)
            out.push_back({f.hd.stype});
        else if (side < 0 || right == (side == 1))
            out.push_back({f.hd.stype, f.xpos, f.ypos, f.width, f.height});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Pages 2..4 (left, right, left) of a facing document saved as a page file: the file holds both
// entries of each master page they use; loaded before page 1 of another document the three pages
// come back frame by frame, the last one with its half of the spread it left.
TEST_F(Pages, SavedPagesLoadIntoAnotherDocument)
{
    vxtest::TempDir tmp;
    const std::string path = (tmp / "three.vpg").string();
    facing_sides("RLRLRL");
    add_masters(3);
    ASSERT_GE(dsm_overlink(vxt::page(page_at(2)).hmpg, master_at(3), page_at(2)), 0);
    const int32_t xs[] = {300000, -500000, 100000, -400000, 200000, -300000};
    for (int i = 0; i < 6; ++i)
        vxt::make_frame(vxt::first_sub(page_at(i)), xs[i], 1000 * i, 150000, 100000, RK_RAF);
    std::vector<std::vector<std::vector<int64_t>>> want;
    for (int i = 1; i < 4; ++i)
        want.push_back(boxes(vxt::first_sub(page_at(i)), i == 3 ? 0 : -1));
    auto choose = [path](HWND d) {
        SetDlgItemTextA(d, kFsEdit, path.c_str());
        vxwin_dialog_press(d, IDOK);
    };
    save_pages(2, 4, choose);
    EXPECT_EQ(pages().size(), 6u) << "the document keeps its pages";

    std::string spec = path;
    spec.resize(260);
    int32_t file = 0;
    ASSERT_EQ(dem_load(spec.data(), FT_PAGE, 0, &file, nullptr), 0);
    const DOC fd = vxt::read_rec<DOC>(file);
    const std::vector<int32_t> fm = vxt::elements(fd.mpglst);
    EXPECT_EQ(fm.size(), 4u) << "both entries of the two master pages used";
    EXPECT_EQ(vxt::elements(fd.lpglst).size(), 3u);
    dsm_odelete(file);

    facing_sides("RL");
    // A name both documents use would be a conflict the merge asks about.
    ASSERT_EQ(mpg_chgname(master_at(0), "Own"), 0);
    answer({choose, [](HWND d) {
                CheckRadioButton(d, IDC_PLD_BEFORE, IDC_PLD_AFTER, IDC_PLD_BEFORE);
                SetDlgItemInt(d, IDC_PLD_PAGE, 1, TRUE);
                vxwin_dialog_press(d, IDC_PLD_OK);
            }});
    box_event(0, 0, kLoadPages);
    answered();
    ASSERT_EQ(pages().size(), 5u);
    EXPECT_EQ(sides(), "LRLRL");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxes(vxt::first_sub(page_at(i)), i == 2 ? 0 : -1), want[size_t(i)]) << "page " << i + 1;
    EXPECT_EQ(vxt::elements(vxt::read_rec<DOC>(pgm_gchdoc()).mpglst).size(), 6u);
}

// A command refused a block allocation in its midst stops there and reports it, leaving a document
// that saves, loads and draws: each page has its sub-page, and only a left page and the right page
// behind it share one. Each allocation the command makes is refused in turn.
TEST_F(Pages, ARefusedAllocationLeavesAValidDocument)
{
    vxtest::TempDir tmp;
    std::string path = (tmp / "left.vdk").string();
    path.resize(260);
    const std::string pagefile = (tmp / "three.vpg").string();
    auto choose = [pagefile](HWND d) {
        SetDlgItemTextA(d, kFsEdit, pagefile.c_str());
        vxwin_dialog_press(d, IDOK);
    };
    facing_sides("RLRLRL");
    save_pages(2, 4, choose);
    auto load = [&] {
        // A name both documents use would be a conflict the merge asks about.
        ASSERT_EQ(mpg_chgname(master_at(0), "Own"), 0);
        answer({choose, [](HWND d) {
                    CheckRadioButton(d, IDC_PLD_BEFORE, IDC_PLD_AFTER, IDC_PLD_AFTER);
                    SetDlgItemInt(d, IDC_PLD_PAGE, 3, TRUE);
                    arm();
                    vxwin_dialog_press(d, IDC_PLD_OK);
                }});
        box_event(0, 0, kLoadPages);
        answered();
    };
    // A move only relinks pages within lists that keep their room: it needs no allocation.
    const struct {
        const char* name;
        std::function<void()> run;
        int allocations;  // at least
    } cases[] = {
        {"insert", [this] { insert(Fill{3, true, 2}); }, 5},
        {"insert copies", [this] { insert(Fill{3, true, 6, true, 2, 5}); }, 5},
        {"copy", [this] { copy(2, 4, 5); }, 5},
        {"move", [this] { copy(2, 3, 5, kMovePages); }, 0},
        {"delete", [this] { remove(3, 3); }, 1},
        {"load", load, 5},
    };
    for (const auto& c : cases) {
        int reached = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", allocation " + std::to_string(n) + " refused");
            facing_sides("RLRLRL");
            for (int i = 0; i < 6; ++i)
                vxt::make_frame(vxt::first_sub(page_at(i)), 1000 * i, 1000, 150000, 100000, RK_RAF);
            alerted.clear();
            answers = {2, 1};  // Insert partner pages; the report of the failure
            fault_at = n;
            c.run();
            fault_at = 0;
            const bool hit = vxt::g_allocs >= n;
            vxt::fail_allocation(0);
            const std::vector<int32_t> ps = pages();
            ASSERT_FALSE(ps.empty());
            for (size_t i = 0; i < ps.size(); ++i) {
                const int32_t sub = vxt::first_sub(ps[i]);
                EXPECT_NE(sub, 0) << "page " << i + 1;
                for (size_t k = i + 1; k < ps.size(); ++k) {
                    const bool spread = k == i + 1 && vxt::page(ps[i]).mpidx == 0 && vxt::page(ps[k]).mpidx == 1;
                    EXPECT_TRUE(vxt::first_sub(ps[k]) != sub || spread)
                        << "pages " << i + 1 << " and " << k + 1 << " share a sub-page: " << sides();
                }
            }
            masters_match_sides();
            ASSERT_GE(dem_save(path.data(), FT_DOCUMENT, pgm_gchdoc(), nullptr), 0);
            int32_t again = 0;
            ASSERT_EQ(dem_load(path.data(), FT_DOCUMENT, 0, &again, nullptr), 0);
            EXPECT_EQ(vxt::elements(vxt::read_rec<DOC>(again).lpglst).size(), ps.size());
            dsm_odelete(again);
            HWND wh = nullptr;
            ASSERT_EQ(pgm_wi(0, &wh, nullptr), 0);
            for (size_t i = 0; i < ps.size(); ++i) {
                ASSERT_EQ(pgm_sipgh(0, 0, int32_t(i), nullptr, nullptr), 0);
                pgm_display(0, 1, -1);
                UpdateWindow(wh);
            }
            if (!hit)
                break;
            ++reached;
        }
        EXPECT_GE(reached, c.allocations) << c.name;
        RecordProperty(c.name, reached);
    }
}

}  // namespace
