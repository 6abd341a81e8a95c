// Master pages as a user handles them in the master-page group: saved to a file of their own and
// loaded into another document, replaced in the layout pages, chosen from the list, created,
// copied, renamed, assigned to a range of pages, shown and deleted; and their names as stored.

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../pageres.h"
#include "page.h"
#include "pagedesk.h"
#include "shots.h"
#include "store/tests/doc_fixture.h"
#include "vxk/docfile.h"
#include "vxk/params.h"
#include "vxtest/support.h"
#include "vxwin/controls.h"
#include "vxwin/input.h"

namespace {

using pagetest::PageModule;

constexpr int kFsEdit = 101;  // the file selector's name field

class Masters : public PageModule {
protected:
    // A button of the master-page group, clicked in its box, with keys held.
    void press(int item, std::initializer_list<UINT> held = {})
    {
        static const POINT at[] = {{18, 226}, {55, 226}, {92, 226}, {18, 263}, {55, 263}, {92, 263}};
        click_box(at[item - 15].x, at[item - 15].y, held);
        answered();
    }
    // A click handled at once, so that its effect shows in the same step.
    static void send_click(HWND d, int id, int code = BN_CLICKED)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(GetDlgItem(d, id)));
    }
    // List rows selected as Shift or Ctrl clicks leave them, and the list's notice.
    static void select_rows(HWND d, std::initializer_list<int> rows)
    {
        SendDlgItemMessageA(d, IDC_MPH_LIST, LB_SETSEL, FALSE, -1);
        for (int r : rows)
            SendDlgItemMessageA(d, IDC_MPH_LIST, LB_SETSEL, TRUE, r);
        send_click(d, IDC_MPH_LIST, LBN_SELCHANGE);
    }
    static std::vector<std::string> rows_of(HWND d)
    {
        std::vector<std::string> out;
        const LRESULT n = SendDlgItemMessageA(d, IDC_MPH_LIST, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char s[300] = "";
            SendDlgItemMessageA(d, IDC_MPH_LIST, LB_GETTEXT, WPARAM(i), LPARAM(s));
            out.push_back(s);
        }
        return out;
    }
    // The file selector answered with a full path.
    static std::function<void(HWND)> file(const std::string& path)
    {
        return [path](HWND d) {
            SetDlgItemTextA(d, kFsEdit, path.c_str());
            vxwin_dialog_press(d, IDOK);
        };
    }
    static std::string name_of(int32_t mpg)
    {
        char s[260] = "";
        EXPECT_EQ(mpg_cpyname(mpg, s, 260, 0), 0);
        return s;
    }
    static std::vector<std::string> master_names(int32_t hdoc = 0)
    {
        const DOC d = vxt::read_rec<DOC>(hdoc ? hdoc : pgm_gchdoc());
        std::vector<std::string> out;
        for (int32_t m : vxt::elements(d.mpglst))
            out.push_back(name_of(m));
        return out;
    }
    // Layout pages up to n of a single-sided document, each on master page `master` (an index).
    static void add_pages(int n, int master = 0)
    {
        const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        for (int have = int(vxt::elements(d.lpglst).size()); have < n; ++have) {
            int32_t p = 0;
            ASSERT_EQ(dom_crpgh(0, -1, &p, nullptr, master_at(master), 0, nullptr, nullptr), 0);
            vxt::link(p, d.lpglst);
        }
    }
    // Pages 2 and 3, then 4 and 5, as spreads behind the facing document's first (right) page.
    static void add_spreads()
    {
        const DOC d = vxt::read_rec<DOC>(pgm_gchdoc());
        for (int k = 0; k < 2; ++k) {
            int32_t sub = 0;
            for (int side : {0, 1}) {
                int32_t p = 0;
                ASSERT_EQ(dom_crpgh(0, side, &p, &sub, master_at(side), 0, nullptr, nullptr), 0);
                vxt::link(p, d.lpglst);
            }
        }
    }
    static void use_master(int page, int32_t master)
    {
        const int32_t p = page_at(page);
        ASSERT_GE(dsm_overlink(vxt::page(p).hmpg, master, p), 0);
    }
};

// Two master pages of a facing document saved: the file holds their four entries and no layout
// pages, the document stays as it was; loaded into a second document they join its list.
TEST_F(Masters, SavedMasterPagesLoadIntoAnotherDocument)
{
    vxtest::TempDir tmp;
    const std::string path = (tmp / "pair.vss").string();
    const int32_t doc = open_facing();
    add_masters(3);
    const std::string before_doc = vxt::bytes_of(doc);
    const DOC d0 = vxt::read_rec<DOC>(doc);
    const std::vector<int32_t> masters = vxt::elements(d0.mpglst), pages = vxt::elements(d0.lpglst);
    open_box(2);
    answer({[&](HWND d) {
                shoot(d, "page_master_handling");
                EXPECT_EQ(rows_of(d), (std::vector<std::string>{"Standard Masterpage", "Master 2", "Master 3"}));
                EXPECT_FALSE(shown(d, IDC_MPH_CANCEL));
                select_rows(d, {1, 2});
                send_click(d, IDC_MPH_SAVE);
                vxwin_dialog_press(d, IDC_MPH_OK);
            },
            file(path)});
    press(15);
    EXPECT_EQ(opened, (std::vector<std::string>{"Load/Save Master Pages", "Save Layout"}));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(vxt::bytes_of(doc), before_doc);
    const DOC d1 = vxt::read_rec<DOC>(doc);
    EXPECT_EQ(vxt::elements(d1.mpglst), masters);
    EXPECT_EQ(vxt::elements(d1.lpglst), pages);
    for (int32_t m : masters)
        EXPECT_FALSE(vxt::gsh(m).gstat & MPG_SELECTED);

    std::string spec = path;
    spec.resize(260);
    int32_t file_doc = 0;
    ASSERT_EQ(dem_load(spec.data(), FT_LAYOUT, 0, &file_doc, nullptr), 0);
    const DOC fd = vxt::read_rec<DOC>(file_doc);
    EXPECT_EQ(master_names(file_doc), (std::vector<std::string>{"Master 2", "Master 2", "Master 3", "Master 3"}));
    EXPECT_TRUE(fd.lpglst == 0 || vxt::elements(fd.lpglst).empty());
    dsm_odelete(file_doc);

    open_facing();
    click_box(40, 10);
    answer({[&](HWND d) {
                send_click(d, IDC_MPH_LOAD);
                EXPECT_EQ(rows_of(d), (std::vector<std::string>{"Standard Masterpage", "Master 2", "Master 3"}));
                vxwin_dialog_press(d, IDC_MPH_OK);
            },
            file(path)});
    press(15);
    EXPECT_EQ(opened, (std::vector<std::string>{"Load/Save Master Pages", "Load Layout"}));
    EXPECT_EQ(drawn_list().nentry, 3);
}

// Replace: with nothing selected the first press says so and nothing changes; then the master
// pages chosen are replaced in every layout page by the one chosen next.
TEST_F(Masters, ReplaceSwitchesTheLayoutPagesToAnotherMasterPage)
{
    open_doc();
    add_masters(3);
    add_pages(4);
    use_master(3, master_at(1));
    open_box(2);
    answer({[&](HWND d) {
        send_click(d, IDC_MPH_REPLACE);
        EXPECT_EQ(caption(d), "Load/Save Master Pages");
        EXPECT_TRUE(shown(d, IDC_MPH_SAVE));
        select_rows(d, {0, 1});
        send_click(d, IDC_MPH_REPLACE);
        EXPECT_EQ(caption(d), "Choose Replacement Master Page");
        EXPECT_FALSE(shown(d, IDC_MPH_SAVE));
        EXPECT_FALSE(shown(d, IDC_MPH_OK));
        EXPECT_TRUE(shown(d, IDC_MPH_CANCEL));
        EXPECT_EQ(SendDlgItemMessageA(d, IDC_MPH_LIST, LB_GETSELCOUNT, 0, 0), 0);
        select_rows(d, {2});
        send_click(d, IDC_MPH_REPLACE);
    }});
    press(15);
    EXPECT_EQ(captions(), std::vector<std::string>{"No Master Page Selected"});
    EXPECT_EQ(alerted.front().text, "Select the master page you wish to replace.");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(vxt::page(page_at(i)).hmpg, master_at(2)) << "page " << i + 1;
    EXPECT_EQ(master_names().size(), 3u) << "the replaced master pages stay";
}

TEST_F(Masters, NamesAreReadWithinTheirSubPageAndCut)
{
    open_doc();
    const int32_t m = master_at(0);
    const std::string long_name(260, 'x');
    ASSERT_EQ(mpg_chgname(m, long_name.c_str()), 0);
    char s[300];
    std::memset(s, '#', sizeof s);
    ASSERT_EQ(mpg_cpyname(m, s, 260, 0), 0);
    EXPECT_EQ(std::strlen(s), 259u);
    // A name written whole into the sub-page is still read only up to the object's end.
    const int32_t sub = vxt::first_sub(m);
    uint32_t size = 0;
    ASSERT_EQ(emm_size(sub, &size), 0);
    std::vector<char> full(300, 'y');
    const uint32_t off = uint32_t(sizeof(PGH) + 4 * vxt::page(sub).nsub);
    ASSERT_GE(emm_resz(sub, off + 300, nullptr), 0);
    ASSERT_EQ(emm_put(sub, off, 300, full.data()), 0);
    std::memset(s, '#', sizeof s);
    ASSERT_EQ(mpg_cpyname(m, s, 300, 0), 0);
    EXPECT_EQ(std::strlen(s), 259u);
    // With a fill character the rest is filled and nothing terminates it.
    ASSERT_EQ(mpg_chgname(m, "Short"), 0);
    std::memset(s, '#', sizeof s);
    ASSERT_EQ(mpg_cpyname(m, s, 8, ' '), 0);
    EXPECT_EQ(std::string(s, 9), "Short   #");
    int32_t cmp = 9;
    ASSERT_EQ(mpg_cmpname(m, "Short", &cmp), 0);
    EXPECT_EQ(cmp, 0);
    ASSERT_EQ(mpg_cmpname(m, "Apple", &cmp), 0);
    EXPECT_LT(cmp, 0);
    int16_t unique = 0;
    ASSERT_EQ(unique_mpgname(0, "short", &unique), 0);
    EXPECT_EQ(unique, 1) << "names are compared case-sensitively";
}

// The assign dialog's name opens the choose dialog, which refuses two entries and takes one.
TEST_F(Masters, TheChooseDialogTakesOneMasterPage)
{
    open_doc();
    add_masters(3);
    add_pages(2);
    open_box(2);
    answer({[&](HWND d) {
                EXPECT_EQ(text_of(d, IDC_ASG_MASTER), "Standard Masterpage");
                send_click(d, IDC_ASG_MASTER, STN_CLICKED);
                EXPECT_EQ(text_of(d, IDC_ASG_MASTER), "Master 3");
                vxwin_dialog_press(d, IDC_ASG_OK);
            },
            [&](HWND d) {
                shoot(d, "page_choose_master");
                EXPECT_FALSE(shown(d, IDC_MPH_SAVE));
                EXPECT_TRUE(shown(d, IDC_MPH_CANCEL));
                select_rows(d, {0, 2});
                EXPECT_EQ(SendDlgItemMessageA(d, IDC_MPH_LIST, LB_GETSELCOUNT, 0, 0), 0);
                select_rows(d, {2});
            }});
    press(18);
    EXPECT_EQ(opened, (std::vector<std::string>{"Assign Master Page", "Choose Master Page"}));
    EXPECT_EQ(captions(), std::vector<std::string>{"Multiple Selection Not Allowed"});
    EXPECT_EQ(vxt::page(page_at(0)).hmpg, master_at(2));
    EXPECT_EQ(current_master(), 2u);
}

// Pages 5..2 become 5..5 with "Wrong Parameters"; the next OK takes the corrected range.
TEST_F(Masters, AssigningABackwardRangeIsCorrected)
{
    open_doc();
    add_masters(2);
    add_pages(6);
    std::vector<uint8_t> flags;
    for (int i = 0; i < 6; ++i)
        flags.push_back(vxt::page(page_at(i)).hd.sstat);
    open_box(2);
    answer({[&](HWND d) {
        SetDlgItemTextA(d, IDC_ASG_FROM, "5");
        SetDlgItemTextA(d, IDC_ASG_TO, "2");
        send_click(d, IDC_ASG_MASTER, STN_CLICKED);
        send_click(d, IDC_ASG_OK);
        EXPECT_EQ(text_of(d, IDC_ASG_FROM), "5");
        EXPECT_EQ(text_of(d, IDC_ASG_TO), "5");
        vxwin_dialog_press(d, IDC_ASG_OK);
    },
            [&](HWND d) { select_rows(d, {1}); }});
    press(18);
    EXPECT_EQ(captions(), std::vector<std::string>{"Wrong Parameters"});
    for (int i = 0; i < 6; ++i) {
        const PGH p = vxt::page(page_at(i));
        EXPECT_EQ(p.hmpg, master_at(i == 4 ? 1 : 0)) << "page " << i + 1;
        EXPECT_EQ(p.hd.sstat, i == 4 ? flags[i] | 0x40 : flags[i]) << "page " << i + 1;
    }
}

// In a facing document an assignment starting on a right page gives it the right entry of the
// pair, the next page the left one, and so on.
TEST_F(Masters, AFacingAssignmentAlternatesFromARightPage)
{
    open_facing();
    add_masters(2);
    add_spreads();
    ASSERT_EQ(pgm_sipgh(0, 0, 2, nullptr, nullptr), 0);  // page 3, a right page
    open_box(2);
    answer({[&](HWND d) {
                EXPECT_EQ(text_of(d, IDC_ASG_FROM), "2");
                EXPECT_EQ(text_of(d, IDC_ASG_TO), "3");
                SetDlgItemTextA(d, IDC_ASG_FROM, "3");
                SetDlgItemTextA(d, IDC_ASG_TO, "5");
                send_click(d, IDC_ASG_MASTER, STN_CLICKED);
                vxwin_dialog_press(d, IDC_ASG_OK);
            },
            [&](HWND d) { select_rows(d, {1}); }});
    press(18);
    const int32_t left = master_at(2), right = master_at(3);
    EXPECT_EQ(vxt::page(page_at(2)).hmpg, right);
    EXPECT_EQ(vxt::page(page_at(3)).hmpg, left);
    EXPECT_EQ(vxt::page(page_at(4)).hmpg, right);
    EXPECT_EQ(vxt::page(page_at(1)).hmpg, master_at(0)) << "page 2 is left alone";
    EXPECT_EQ(current_master(), 2u);
}

// Show without Alt makes the current page's master page current; with Alt the layout pages that
// use the current master page are looked for after the current page, then from the first.
TEST_F(Masters, ShowFindsTheMasterPageOrItsPages)
{
    open_doc();
    add_masters(3);
    add_pages(4);
    use_master(0, master_at(1));
    ASSERT_EQ(pgm_sipgh(0, 0, 2, nullptr, nullptr), 0);
    open_box(2);
    ASSERT_EQ(pgm_sipgh(1, 0, 1, nullptr, nullptr), 0);
    press(19, {VK_MENU});
    uint32_t lp = 9;
    ASSERT_EQ(pgm_gipgh(0, 0, 0, &lp), 0);
    EXPECT_EQ(lp, 0u) << "master page 2 is used only before the current page";
    ASSERT_EQ(pgm_sipgh(0, 0, 3, nullptr, nullptr), 0);
    press(19);
    EXPECT_EQ(current_master(), 0u) << "page 4's master page";
    ASSERT_EQ(pgm_sipgh(1, 0, 2, nullptr, nullptr), 0);
    press(19, {VK_MENU});
    EXPECT_EQ(captions(), std::vector<std::string>{"No Page Found"});
    ASSERT_EQ(pgm_gipgh(0, 0, 0, &lp), 0);
    EXPECT_EQ(lp, 3u);
}

// Deleting the first master page, used by no page, asks once and leaves index 0 current; one in
// use needs a replacement, which takes over its pages.
TEST_F(Masters, DeleteTakesUnusedMasterPagesOrReplacesThem)
{
    open_doc();
    add_masters(3);
    add_pages(3, 1);
    use_master(0, master_at(1));
    open_box(2);
    ASSERT_EQ(pgm_sipgh(1, 0, 0, nullptr, nullptr), 0);
    answer({[&](HWND d) {
        shoot(d, "page_delete_unused");
        EXPECT_TRUE(shown(d, IDC_DEL_UNUSED));
        EXPECT_FALSE(shown(d, IDC_DEL_MASTER));
        vxwin_dialog_press(d, IDC_DEL_OK);
    }});
    press(20);
    EXPECT_EQ(master_names(), (std::vector<std::string>{"Master 2", "Master 3"}));
    EXPECT_EQ(current_master(), 0u);

    // "Master 2" is used by every page: OK with itself as replacement does nothing.
    answer({[&](HWND d) {
        EXPECT_TRUE(shown(d, IDC_DEL_INUSE));
        EXPECT_EQ(text_of(d, IDC_DEL_MASTER), "Master 2");
        vxwin_dialog_press(d, IDC_DEL_OK);
    }});
    press(20);
    EXPECT_EQ(master_names().size(), 2u);
    answer({[&](HWND d) {
                send_click(d, IDC_DEL_MASTER, STN_CLICKED);
                EXPECT_EQ(text_of(d, IDC_DEL_MASTER), "Master 3");
                vxwin_dialog_press(d, IDC_DEL_OK);
            },
            [&](HWND d) { select_rows(d, {1}); }});
    press(20);
    EXPECT_EQ(master_names(), std::vector<std::string>{"Master 3"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vxt::page(page_at(i)).hmpg, master_at(0)) << "page " << i + 1;
    EXPECT_EQ(current_master(), 0u);
}

// Create proposes a name no master page has and refuses one in use; copy in a facing document makes a
// pair sharing one sub-page; rename (Alt and a click in the list) accepts the own name.
TEST_F(Masters, CreateCopyAndRenameKeepNamesUnique)
{
    open_facing();
    open_box(2);
    answer({[&](HWND d) {
                shoot(d, "page_create_master");
                EXPECT_EQ(text_of(d, IDC_MPN_NAME), "Standard Masterpage #2");
                EXPECT_TRUE(shown(d, IDC_MPN_CREATE));
                EXPECT_FALSE(shown(d, IDC_MPN_COPY));
                EXPECT_FALSE(shown(d, IDC_MPN_RENAME));
                SetDlgItemTextA(d, IDC_MPN_NAME, "Standard Masterpage");
                vxwin_dialog_press(d, IDC_MPN_OK);
            },
            [&](HWND d) {
                SetDlgItemTextA(d, IDC_MPN_NAME, "Chapter");
                vxwin_dialog_press(d, IDC_MPN_OK);
            }});
    press(16);
    EXPECT_EQ(captions(), std::vector<std::string>{"Duplicate Name"});
    EXPECT_EQ(opened, (std::vector<std::string>(2, "Master Page Handling")));
    EXPECT_EQ(master_names(), (std::vector<std::string>{"Standard Masterpage", "Standard Masterpage", "Chapter",
                                                        "Chapter"}));
    EXPECT_EQ(vxt::first_sub(master_at(2)), vxt::first_sub(master_at(3)));
    EXPECT_EQ(current_master(), 2u);
    EXPECT_STREQ(mm()->mpgname, "Chapter");
    EXPECT_EQ(drawn_list().nentry, 2);
    EXPECT_EQ(highlighted_row(), 1);

    alerted.clear();
    answer({[&](HWND d) {
        EXPECT_TRUE(shown(d, IDC_MPN_COPY));
        EXPECT_EQ(text_of(d, IDC_MPN_NAME), "Chapter");
        SetDlgItemTextA(d, IDC_MPN_NAME, "Chapter copy");
        vxwin_dialog_press(d, IDC_MPN_OK);
    }});
    press(17);
    EXPECT_TRUE(alerted.empty());
    ASSERT_EQ(master_names().size(), 6u);
    EXPECT_EQ(master_names()[4], "Chapter copy");
    EXPECT_EQ(vxt::first_sub(master_at(4)), vxt::first_sub(master_at(5)));
    EXPECT_NE(vxt::first_sub(master_at(4)), vxt::first_sub(master_at(2)));
    EXPECT_EQ(vxt::page(master_at(4)).loc, vxt::page(master_at(5)).loc);
    EXPECT_EQ(vxt::page(master_at(4)).hmpg, vxt::page(master_at(2)).hmpg) << "the format layout is shared";
    EXPECT_EQ(current_master(), 4u);

    answer({[&](HWND d) {
        EXPECT_TRUE(shown(d, IDC_MPN_RENAME));
        EXPECT_EQ(text_of(d, IDC_MPN_NAME), "Chapter");
        vxwin_dialog_press(d, IDC_MPN_OK);
    }});
    click_row(1, {VK_MENU});
    EXPECT_EQ(steps_used(), 1u);
    EXPECT_TRUE(alerted.empty()) << "its own name is no duplicate";
    answer({[&](HWND d) {
                SetDlgItemTextA(d, IDC_MPN_NAME, "Chapter copy");
                vxwin_dialog_press(d, IDC_MPN_OK);
            },
            [&](HWND d) {
                SetDlgItemTextA(d, IDC_MPN_NAME, "Part");
                vxwin_dialog_press(d, IDC_MPN_OK);
            }});
    click_row(1, {VK_MENU});
    EXPECT_EQ(captions(), std::vector<std::string>{"Duplicate Name"});
    EXPECT_EQ(master_names()[2], "Part");
    EXPECT_EQ(current_master(), 4u) << "a rename leaves the current master page";
}

TEST_F(Masters, TheCommandsNeedADocument)
{
    open_box(2);
    for (int item : {15, 16, 17, 18, 19, 20})
        press(item);
    EXPECT_EQ(alerts, std::vector<int>(6, 43));
}

}  // namespace
