// "Set Page Format", "Set Units of Measure" and "Set Page Numbering" as a user runs them from the
// page-layout group: the sizes stored, single and facing pages converted both ways with the frames
// kept on their pages, every length converted to a new base measure, units from the table's
// columns, page numbers given to a range, and the values the dialogs refuse.

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../pageres.h"
#include "pagedesk.h"
#include "shots.h"
#include "store/tests/doc_fixture.h"
#include "vxk/docfile.h"
#include "vxk/geometry.h"
#include "vxk/measure.h"
#include "vxk/params.h"
#include "vxtest/support.h"
#include "vxwin/controls.h"

namespace {

using pagetest::PageModule;

class Format : public PageModule {
protected:
    // Box 0's button `item`; each pass of the dialog it opens takes the next step, then Cancel.
    void press(int item, std::vector<Step> steps, int cancel)
    {
        answer(std::move(steps), cancel);
        box_event(0, MIT_ICON, item);
        answered();
    }
    static std::function<void(HWND)> click(std::initializer_list<int> ids)
    {
        return [ids](HWND d) {
            for (int id : ids)
                vxwin_dialog_press(d, id);
        };
    }
    static std::function<void(HWND)> type(std::vector<std::pair<int, const char*>> fields, int then)
    {
        return [fields, then](HWND d) {
            for (const auto& [id, text] : fields)
                SetDlgItemTextA(d, id, text);
            vxwin_dialog_press(d, then);
        };
    }
    // A click handled at once, so that its effect can be looked at in the same pass.
    static void send_click(HWND d, int id)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id)));
    }
    static int32_t page_at(int i)
    {
        int32_t p = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, i, &p, nullptr), 0);
        return p;
    }
    static PLO layout_of_current()
    {
        PINFO pi{};
        EXPECT_EQ(pgm_pinfo(0, -1, &pi), 0);
        return vxt::read_rec<PLO>(pi.hfplo);
    }
    // Layout pages added to the current document until it has n, each on the first master page.
    static void add_pages(int n)
    {
        DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        int32_t master = 0;
        ASSERT_EQ(dsm_lstsub(d.mpglst, 0, &master), 0);
        for (uint32_t have = vxt::elements(d.lpglst).size(); int(have) < n; ++have) {
            int32_t p = 0;
            ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, master, 0, nullptr, nullptr), 0);
            vxt::link(p, d.lpglst);
        }
    }
};

TEST_F(Format, A4LandscapeStoresTheFormatWithTheLandscapeBit)
{
    open_doc();
    press(12, {click({4}), click({IDC_FMT_LANDSCAPE}), [](HWND d) {
                   shoot(d, "page_format_a4");
                   vxwin_dialog_press(d, IDC_FMT_OK);
               }},
          IDC_FMT_CANCEL);
    EXPECT_EQ(opened, (std::vector<std::string>(3, "Set Page Format")));
    uint32_t w = 0, h = 0;
    mca_formsize(1, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(2100000u, 2970000u)) << "A4 in 0.1 micrometres";
    for (const PLO& p : {layout_of_current(), vxt::read_rec<PLO>(mm()->hplo)}) {
        EXPECT_EQ(p.format, 1);
        EXPECT_TRUE(p.hd.sstat & 0x80);
        EXPECT_EQ(p.uwidth, 2970000u);
        EXPECT_EQ(p.uheight, 2100000u);
    }
    EXPECT_TRUE(alerts.empty());
}

// "Format:" keeps the size shown last, offers it for typing and takes the orientation away.
TEST_F(Format, TheUserSizeKeepsTheLastSizeAndHasNoOrientation)
{
    open_doc();
    press(12, {click({6}),  // B5
               click({IDC_FMT_USER}),
               [](HWND d) {
                   shoot(d, "page_format_user");
                   EXPECT_EQ(text_of(d, IDC_FMT_WIDTH), "17.60");
                   EXPECT_EQ(text_of(d, IDC_FMT_HEIGHT), "25.00");
                   EXPECT_EQ(text_of(d, IDC_FMT_WUNIT), "cm");
                   EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_FMT_WIDTH)));
                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_FMT_PORTRAIT)));
                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_FMT_LANDSCAPE)));
                   EXPECT_NE(IsDlgButtonChecked(d, IDC_FMT_PORTRAIT), BST_CHECKED);
                   EXPECT_NE(IsDlgButtonChecked(d, IDC_FMT_LANDSCAPE), BST_CHECKED);
                   SetDlgItemTextA(d, IDC_FMT_WIDTH, "20");
                   vxwin_dialog_press(d, IDC_FMT_OK);
               }},
          IDC_FMT_CANCEL);
    const PLO p = layout_of_current();
    EXPECT_EQ(p.format, -1);
    EXPECT_FALSE(p.hd.sstat & 0x80);
    EXPECT_EQ(p.uwidth, 2000000u);
    EXPECT_EQ(p.uheight, 2500000u);
    // A paper format chosen again gets its size and the portrait orientation back.
    press(12, {click({5}), [](HWND d) {
                   EXPECT_EQ(text_of(d, IDC_FMT_WIDTH), "29.70");
                   EXPECT_EQ(IsDlgButtonChecked(d, IDC_FMT_PORTRAIT), BST_CHECKED);
                   vxwin_dialog_press(d, IDC_FMT_CANCEL);
               }},
          IDC_FMT_CANCEL);
    EXPECT_EQ(layout_of_current().format, -1) << "Cancel stores nothing";
}

// Six pages with a frame each: made facing with the first page on the right and single again, every
// frame stays on its page and the master pages follow.
TEST_F(Format, SixPagesTurnFacingAndSingleAgainWithTheirFrames)
{
    const int32_t doc = open_doc();
    add_pages(6);
    std::vector<int32_t> pages, frames;
    for (int i = 0; i < 6; ++i) {
        pages.push_back(page_at(i));
        frames.push_back(vxt::make_frame(vxt::first_sub(pages[i]), 100000 * (i + 1), 100000, 200000, 200000, RK_RAF));
    }
    auto check_frames = [&](const char* when) {
        for (int i = 0; i < 6; ++i) {
            int32_t on = 0;
            EXPECT_EQ(pgm_frloc(frames[i], &on, nullptr), 0);
            EXPECT_EQ(on, pages[i]) << when << ": the frame of page " << i + 1;
        }
    };
    answers = {2};  // "Right"
    press(12, {click({IDC_FMT_FACING, IDC_FMT_OK})}, IDC_FMT_CANCEL);
    ASSERT_EQ(captions(), std::vector<std::string>{"Convert to Facing Pages"});
    EXPECT_TRUE(vxt::read_rec<DOC>(doc).hd.sstat & 0x80);
    EXPECT_TRUE(mm()->flags & MMPB_DOUBLEPAGES);
    const int want_side[6] = {1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vxt::page(pages[i]).mpidx, want_side[i]) << "page " << i + 1;
        EXPECT_EQ(vxt::page(pages[i]).hd.stype, 3) << "page " << i + 1;
    }
    EXPECT_EQ(vxt::first_sub(pages[1]), vxt::first_sub(pages[2]));
    EXPECT_NE(vxt::first_sub(pages[0]), vxt::first_sub(pages[1]));
    uint32_t masters = 0;
    ASSERT_EQ(pgm_npgh(1, 0, &masters), 0);
    EXPECT_EQ(masters, 2u);
    int32_t left = 0, right = 0;
    ASSERT_EQ(pgm_ghpgh(1, 0, 0, &left, nullptr), 0);
    ASSERT_EQ(pgm_ghpgh(1, 0, 1, &right, nullptr), 0);
    EXPECT_EQ(vxt::page(pages[0]).hmpg, right);
    EXPECT_EQ(vxt::page(pages[1]).hmpg, left);
    check_frames("facing");

    alerted.clear();
    answers = {1};  // OK
    press(12, {click({IDC_FMT_SINGLE, IDC_FMT_OK})}, IDC_FMT_CANCEL);
    ASSERT_EQ(captions(), std::vector<std::string>{"Convert to Single Pages"});
    EXPECT_FALSE(vxt::read_rec<DOC>(doc).hd.sstat & 0x80);
    EXPECT_FALSE(mm()->flags & MMPB_DOUBLEPAGES);
    ASSERT_EQ(pgm_npgh(1, 0, &masters), 0);
    EXPECT_EQ(masters, 1u);
    int32_t single = 0;
    ASSERT_EQ(pgm_ghpgh(1, 0, 0, &single, nullptr), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vxt::page(pages[i]).mpidx, -1) << "page " << i + 1;
        EXPECT_EQ(vxt::page(pages[i]).hmpg, single) << "page " << i + 1;
    }
    check_frames("single");
}

// Cancel in the question keeps the pages as they are; the size is stored all the same.
TEST_F(Format, ACancelledConversionStillStoresTheSize)
{
    const int32_t doc = open_doc();
    answers = {3};  // Cancel
    press(12, {click({5, IDC_FMT_FACING}), click({IDC_FMT_OK})}, IDC_FMT_CANCEL);
    EXPECT_FALSE(vxt::read_rec<DOC>(doc).hd.sstat & 0x80);
    EXPECT_FALSE(mm()->flags & MMPB_DOUBLEPAGES);
    EXPECT_EQ(layout_of_current().format, 2);
}

// The base measure becomes millipoints: every length of the document is converted, as its saved
// file shows field by field, and so are the program's defaults.
TEST_F(Format, ANewBaseMeasureConvertsEveryLength)
{
    const int32_t doc = open_doc();
    const int32_t sub = page_sub();
    // Lengths that are whole millipoints: 127 x 10000 of 0.1 micrometre are 360000 of them.
    const int32_t f = vxt::make_frame(sub, 1270000, 2540000, 3810000, 127000, RK_RAF);
    const PLO before = layout_of_current();
    const int32_t lmarg = mm()->pw_lmarg = 1270000;
    press(14, {click({IDC_MSR_MPT, IDC_MSR_OK})}, IDC_MSR_CANCEL);
    EXPECT_TRUE(alerts.empty());

    vxtest::TempDir tmp;
    std::string file = (tmp / "mpt.vdk").string();
    file.resize(260);
    ASSERT_EQ(dem_save(file.data(), FT_DOCUMENT, doc, nullptr), 0);
    const int32_t again = load_doc(tmp / "mpt.vdk");
    ASSERT_NE(again, 0);
    const DOC d = vxt::read_rec<DOC>(again);
    EXPECT_EQ(std::make_pair(d.basem.mul, d.basem.div), std::make_pair(127, 360000));
    EXPECT_EQ(std::string(d.basem.name, 4), "mpt ");
    const FRH fr = vxt::frame(vxt::inline_list(page_sub()).back());
    EXPECT_EQ(fr.xpos, 360000);
    EXPECT_EQ(fr.ypos, 720000);
    EXPECT_EQ(fr.width, 1080000u);
    EXPECT_EQ(fr.height, 36000u);
    const PLO after = layout_of_current();
    // Lengths that are no whole millipoints lose their fraction.
    EXPECT_EQ(after.uwidth, uint32_t(uint64_t(before.uwidth) * 36 / 127));
    EXPECT_EQ(after.tmarg, int32_t(int64_t(before.tmarg) * 36 / 127));
    (void)f;

    EXPECT_EQ(std::make_pair(mm()->basem.mul, mm()->basem.div), std::make_pair(127, 360000));
    EXPECT_EQ(mm()->pw_lmarg, 360000) << "the program's default from " << lmarg;
    int32_t mul = 0, div = 0;
    mca_mget(MEA_BASE, &mul, &div);
    EXPECT_EQ(std::make_pair(mul, div), std::make_pair(127, 360000));
}

// With the basis typed as 2 / 20000 a unit comes from the user column, which then equals the
// 0.1 micrometre one; the basis row shows the reduced fraction, and the next unit takes that column
// directly. A basis of 1 micrometre gives a point of 3175 / 9.
TEST_F(Format, UnitButtonsTakeTheColumnOfTheBasis)
{
    open_doc();
    press(14,
          {[](HWND d) {
               shoot(d, "page_units");
               SetDlgItemTextA(d, 5, "2");
               SetDlgItemTextA(d, 6, "20000");
               send_click(d, IDC_MSR_PGINCH);
               EXPECT_EQ(text_of(d, 5), "1");
               EXPECT_EQ(text_of(d, 6), "10000");
               EXPECT_EQ(text_of(d, IDC_MSR_PAGE), "inch");
               EXPECT_EQ(text_of(d, 12), "254000");
               EXPECT_EQ(text_of(d, 13), "1");
               send_click(d, IDC_MSR_PGCICA);
               EXPECT_EQ(text_of(d, 12), "45120");
               SetDlgItemTextA(d, 6, "1000");
               send_click(d, IDC_MSR_LNPT);
               EXPECT_EQ(text_of(d, IDC_MSR_LINE), "pt  ");
               EXPECT_EQ(text_of(d, 29), "3175");
               EXPECT_EQ(text_of(d, 30), "9");
               send_click(d, IDC_MSR_MPT);
               send_click(d, IDC_MSR_FNP);
               EXPECT_EQ(text_of(d, 21), "135360");
               EXPECT_EQ(text_of(d, 22), "127");
               vxwin_dialog_press(d, IDC_MSR_OK);
           }},
          IDC_MSR_CANCEL);
    const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
    EXPECT_EQ(std::make_pair(d.pagem.mul, d.pagem.div), std::make_pair(45120, 1));
    EXPECT_EQ(std::make_pair(d.fontm.mul, d.fontm.div), std::make_pair(135360, 127));
}

// A 0 in a row is put back with "Wrong Parameters"; the dialog stays.
TEST_F(Format, AZeroInAMeasureIsRefused)
{
    const int32_t doc = open_doc();
    press(14,
          {[](HWND d) {
               SetDlgItemTextA(d, 13, "0");
               vxwin_dialog_press(d, IDC_MSR_OK);
           },
           [](HWND d) {
               EXPECT_EQ(text_of(d, 13), "1");
               SetDlgItemTextA(d, 6, "0");
               send_click(d, IDC_MSR_PGCM);  // the basis is read for the unit
               EXPECT_EQ(text_of(d, 6), "10000");
               vxwin_dialog_press(d, IDC_MSR_CANCEL);
           }},
          IDC_MSR_CANCEL);
    EXPECT_EQ(captions(), (std::vector<std::string>(2, "Wrong Parameters")));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(vxt::read_rec<DOC>(doc).pagem.div, 1);
}

TEST_F(Format, PagesThreeToFiveAreNumberedFromTen)
{
    open_doc();
    add_pages(6);
    ASSERT_EQ(pgm_sipgh(0, 0, 2, nullptr, nullptr), 0);
    press(11,
          {[](HWND d) {
               shoot(d, "page_numbering");
               EXPECT_EQ(text_of(d, IDC_NUM_FROM), "3");
               EXPECT_EQ(text_of(d, IDC_NUM_TO), "6");
               EXPECT_EQ(text_of(d, IDC_NUM_START), "3");
               SetDlgItemTextA(d, IDC_NUM_FROM, "0");
               SetDlgItemTextA(d, IDC_NUM_TO, "5");
               vxwin_dialog_press(d, 9);  // "I, II"
               vxwin_dialog_press(d, IDC_NUM_OK);
           },
           [](HWND d) {
               EXPECT_EQ(text_of(d, IDC_NUM_FROM), "1");
               SetDlgItemTextA(d, IDC_NUM_FROM, "3");
               SetDlgItemTextA(d, IDC_NUM_START, "10");
               vxwin_dialog_press(d, IDC_NUM_OK);
           }},
          IDC_NUM_CANCEL);
    EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
    const int32_t want[6] = {-1, -1, 10, 11, 12, -1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vxt::page(page_at(i)).number, want[i]) << "page " << i + 1;
        EXPECT_EQ(vxt::page(page_at(i)).ntype, want[i] < 0 ? 0 : 3) << "page " << i + 1;
    }
    EXPECT_EQ(mm()->pgntype, 3);
}

TEST_F(Format, NumberingNeedsADocument)
{
    press(11, {}, IDC_NUM_CANCEL);
    EXPECT_EQ(alerts, std::vector<int>{43});
    EXPECT_TRUE(opened.empty());
}

}  // namespace
