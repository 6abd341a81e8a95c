// Form fields: overlays filled into their controls and read back, measures typed as
// expressions, unit labels, scrolled lists and the selection callbacks.

#include "formkit.h"

#include "../../runtime/seam.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using fkit::DialogTest;
using fkit::form_of;
using fkit::Template;

class FieldsTest : public DialogTest {
protected:
    // Runs the open form's loop once: set(dlg) changes the controls, then OK is pressed.
    int16_t run(FHPB& pb, const std::function<void(HWND)>& set)
    {
        on_open = [set](HWND dlg) {
            set(dlg);
            vxwin_dialog_press(dlg, 1);
        };
        pb.mode = FHM_LOOP;
        return fom_fhand(&pb);
    }
};

TEST_F(FieldsTest, OverlaysFillAndReadBack)
{
    Template t("Fields", 240, 120);
    t.item("EDIT", "", 10, WS_BORDER, 7, 7, 100, 14)
        .item("STATIC", "", 11, 0, 110, 9, 60, 8)
        .item("EDIT", "", 12, WS_BORDER, 7, 24, 60, 14)
        .item("EDIT", "", 13, WS_BORDER, 70, 24, 60, 14)
        .item("BUTTON", "A", 20, BS_AUTOCHECKBOX, 7, 42, 30, 10)
        .item("BUTTON", "B", 21, BS_AUTOCHECKBOX, 40, 42, 30, 10)
        .item("BUTTON", "C", 22, BS_AUTOCHECKBOX, 73, 42, 30, 10)
        .item("BUTTON", "X", 30, BS_AUTORADIOBUTTON | WS_GROUP, 7, 56, 30, 10)
        .item("BUTTON", "Y", 31, BS_AUTORADIOBUTTON, 40, 56, 30, 10)
        .item("BUTTON", "P", 40, BS_AUTORADIOBUTTON | WS_GROUP, 7, 70, 30, 10)
        .item("BUTTON", "Q", 41, BS_AUTORADIOBUTTON, 40, 70, 30, 10)
        .item("SCROLLBAR", "", 50, SBS_HORZ, 7, 84, 100, 10)
        .item("STATIC", "", 51, 0, 110, 84, 30, 8)
        .item("STATIC", "", 52, 0, 150, 84, 30, 8)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON | WS_GROUP, 183, 99, 50, 14);
    char text[256] = "A text";
    int16_t flags[] = {20, 21, 22, -1}, rbut[] = {30, 31, -1}, xrbut[] = {40, 41, -1}, page[] = {51, -1},
            font[] = {52, -1};
    OVR_TEXT otext{OVT_TEXT, 10, text};
    OVR_STRING ostring{OVT_STRING, 11, 100};
    OVR_NUMBER onum{OVT_NUMBER, 12, 12345, 2, 0};
    OVR_NUMBER ounsigned{OVT_NUMBER, 13, 5, 0, 1};
    OVR_FLAGS oflags{OVT_FLAGS, flags, 0x14, 0x10};
    OVR_RBUT orbut{OVT_RBUT, rbut, 1};
    OVR_XRBUT oxrbut{OVT_XRBUT, xrbut, 0, -1};
    OVR_PBAR opbar{OVT_PBAR, 50, 0, 100, 40};
    uint16_t skipped = 7;  // type 7 has no record and is passed over
    void* ovr[] = {&otext, &ostring, &onum, &ounsigned, &oflags, &orbut, &oxrbut, &opbar, &skipped, nullptr};
    FHM units[] = {{MEA_PAGE, page}, {MEA_FONT, font}, {-1, nullptr}};
    std::memcpy(set_mmpb()->pagem.name, "mm\0\0", 4);
    std::memcpy(set_mmpb()->fontm.name, "p\0\0\0", 4);

    FHPB pb = form_of(t);
    pb.ovrlst = ovr;
    pb.mslst = units;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    const HWND dlg = static_cast<HWND>(pb.tree);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(text_of(dlg, 10), "A text");
    EXPECT_EQ(text_of(dlg, 11), "Document");
    EXPECT_EQ(text_of(dlg, 12), "123.45");
    EXPECT_EQ(text_of(dlg, 13), "5");
    EXPECT_FALSE(checked(dlg, 20));  // bit 0x04
    EXPECT_TRUE(checked(dlg, 21));   // bit 0x10
    EXPECT_FALSE(checked(dlg, 30));
    EXPECT_TRUE(checked(dlg, 31));
    EXPECT_TRUE(checked(dlg, 40));
    EXPECT_EQ(text_of(dlg, 51), "mm");
    EXPECT_EQ(text_of(dlg, 52), "p");  // cut at its blank
    int lo = -1, hi = -1;
    GetScrollRange(GetDlgItem(dlg, 50), SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(GetScrollPos(GetDlgItem(dlg, 50), SB_CTL), 40);

    EXPECT_EQ(run(pb,
                  [](HWND d) {
                      SetDlgItemTextA(d, 10, "Another");
                      SetDlgItemTextA(d, 12, "1.5");
                      SetDlgItemTextA(d, 13, "-7");
                      CheckDlgButton(d, 20, BST_CHECKED);
                      CheckDlgButton(d, 21, BST_UNCHECKED);
                      CheckDlgButton(d, 22, BST_CHECKED);  // pairs with no bit
                      CheckDlgButton(d, 31, BST_UNCHECKED);
                      CheckDlgButton(d, 40, BST_UNCHECKED);
                      SetScrollPos(GetDlgItem(d, 50), SB_CTL, 70, TRUE);
                  }),
              1);
    EXPECT_STREQ(text, "Another");
    EXPECT_EQ(onum.num, 150);
    EXPECT_EQ(ounsigned.num, 7);
    EXPECT_EQ(oflags.flags, 0x04u);
    EXPECT_EQ(orbut.sel, 1);    // nothing checked: kept
    EXPECT_EQ(oxrbut.sel, -1);  // nothing checked: none
    EXPECT_EQ(opbar.curval, 70u);

    // Refilled, then read back as shown.
    EXPECT_EQ(run(pb, [](HWND) {}), 1);
    EXPECT_EQ(onum.num, 150);
    EXPECT_STREQ(text, "Another");

    // A missing control keeps its value; the others are read.
    DestroyWindow(GetDlgItem(dlg, 12));
    EXPECT_EQ(run(pb, [](HWND d) { SetDlgItemTextA(d, 10, "Third"); }), 1);
    EXPECT_EQ(onum.num, 150);
    EXPECT_STREQ(text, "Third");
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
}

// A measure typed as an expression in the unit shown, kept in its own unit.
TEST_F(FieldsTest, MeasuresTypedAsExpressions)
{
    Template t("Measure", 160, 40);
    t.item("EDIT", "", 10, WS_BORDER, 7, 7, 80, 14)
        .item("EDIT", "", 11, WS_BORDER, 7, 24, 80, 14)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 103, 7, 50, 14);
    // 5 mm held in base units, shown in millimetres with 2 decimals; a plain number with 3
    // decimals (msrc -3).
    OVR_MNUM mm{OVT_MNUM, 10, 50000, MEA_BASE, MEA_PAGE, 2, 0};
    OVR_MNUM plain{OVT_MNUM, 11, 1500, -3, MEA_PAGE, 3, 0};
    void* ovr[] = {&mm, &plain, nullptr};
    FHPB pb = form_of(t);
    pb.ovrlst = ovr;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    const HWND dlg = static_cast<HWND>(pb.tree);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(text_of(dlg, 10), "5.00");
    EXPECT_EQ(text_of(dlg, 11), "1.500");

    struct Case {
        const char* typed;
        int16_t nosign;
        int32_t before, after;
        const char* plain_typed;
        int32_t plain_after;
    };
    const Case cases[] = {
        {"10+2.5", 0, 50000, 125000, "2*1.25", 2500},
        {"50%", 0, 50000, 25000, "10%", 150},  // of the value shown before editing
        {"-(1+1)", 0, 50000, -20000, "-1", -1000},
        {"-3", 1, 50000, 30000, "-2", 2000},   // unsigned: made positive
        {"1+", 0, 50000, 50000, "(", 1500},     // a syntax error keeps the value
        {"", 0, 50000, 50000, "", 1500},        // so does an empty field
        {"0.005", 0, 50000, 100, "0.0005", 1},    // more decimals than shown round
    };
    for (const Case& c : cases) {
        mm.num = c.before;
        mm.nosign = plain.nosign = c.nosign;
        plain.num = 1500;
        run(pb, [&](HWND d) {
            SetDlgItemTextA(d, 10, c.typed);
            SetDlgItemTextA(d, 11, c.plain_typed);
        });
        EXPECT_EQ(mm.num, c.after) << c.typed;
        EXPECT_EQ(plain.num, c.plain_after) << c.plain_typed;
    }
    int32_t mul = 0, div = 0;
    mca_mget(MEA_PAGE, &mul, &div);
    EXPECT_EQ(div, 1);  // the unit is back as it was
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
}

// ---- lists and selections ----

struct ListLog {
    int texts = 0;
    std::vector<FHSEL> scrsel, sel;
    int16_t scrsel_answer = 1;
    int16_t psel_sclick = -1, psel_snclicks = 1;
    int16_t psel_answer = -1;
    char* text = nullptr;  // the text overlay, as psel sees it
    std::vector<std::string> seen;
};
ListLog* log_of(FHSEL* s) { return static_cast<ListLog*>(s->par); }

char* entry(FHSEL* s, int16_t mode)
{
    static char buf[32];
    ListLog* l = log_of(s);
    ++l->texts;
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(s->lstidx, s->entidx);
    s->state = s->entidx == 3 ? 1 : 0;
    std::snprintf(buf, sizeof buf, "Entry %d", static_cast<int>(s->entidx));
    return buf;
}
int16_t scrsel(FHSEL* s, int32_t*)
{
    log_of(s)->scrsel.push_back(*s);
    return log_of(s)->scrsel_answer;
}
int16_t psel(FHSEL* s)
{
    ListLog* l = log_of(s);
    l->sel.push_back(*s);
    if (l->text) {
        l->seen.push_back(l->text);
        std::strcpy(l->text, "from psel");
    }
    if (s->obidx != 5) {
        s->sclick = l->psel_sclick;
        s->snclicks = l->psel_snclicks;
    }
    return l->psel_answer;
}

TEST_F(FieldsTest, ListsAndSelectionCallbacks)
{
    Template t("Lists", 200, 110);
    t.item("LISTBOX", "", 60, WS_BORDER | LBS_NOTIFY | WS_VSCROLL, 7, 7, 80, 30)
        .item("LISTBOX", "", 61, WS_BORDER | LBS_NOTIFY, 90, 7, 50, 30)
        .item("SCROLLBAR", "", 62, SBS_VERT, 145, 7, 10, 40)
        .item("LISTBOX", "", 65, WS_BORDER | LBS_NOTIFY | LBS_MULTIPLESEL, 7, 50, 80, 30)
        .item("EDIT", "", 10, WS_BORDER, 90, 50, 60, 14)
        .item("BUTTON", "Five", 5, BS_PUSHBUTTON, 90, 70, 40, 14)
        .item("BUTTON", "Pick", 6, BS_PUSHBUTTON, 133, 70, 40, 14)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON, 143, 89, 50, 14);
    int16_t l60[] = {60, -1}, l61[] = {61, -1}, l62[] = {62, -1}, l65[] = {65, -1};
    FHSLD lists[] = {
        {70, 71, 0, 0, 2, 6, l60, 1},
        {72, 73, 0, 0, 0, 0, l61, 1},  // empty
        {63, 64, 0, 0, 0, 7, l62, 1},  // a scroll bar only gets its range
        {74, 75, 0, 0, 0, 5, l65, 1},
        {-1, 0, 0, 0, 0, 0, nullptr, 0},
    };
    char text[256] = "typed";
    OVR_TEXT otext{OVT_TEXT, 10, text};
    void* ovr[] = {&otext, nullptr};
    int16_t sellst[] = {5, 6, -1}, exlst[] = {65, 5, -1};
    ListLog log;
    log.text = text;
    FHPB pb = form_of(t);
    pb.sldlst = lists;
    pb.ovrlst = ovr;
    pb.sellst = sellst;
    pb.exlst = exlst;
    pb.par = &log;
    pb.pscrtxt = entry;
    pb.pscrsel = scrsel;
    pb.psel = psel;
    pb.mode = FHM_OPEN;
    fom_fhand(&pb);
    const HWND dlg = static_cast<HWND>(pb.tree);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(log.texts, 11);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 60, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 60, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 60, LB_GETTOPINDEX, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 61, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 61, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 65, LB_GETSEL, 3, 0), 1);
    EXPECT_EQ(SendDlgItemMessageA(dlg, 65, LB_GETSELCOUNT, 0, 0), 1);
    int lo = -1, hi = -1;
    GetScrollRange(GetDlgItem(dlg, 62), SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 7);

    // A pick in a list: pscrsel, then psel with the same record; an answer of 0 refills.
    log.texts = 0;
    log.scrsel_answer = 0;
    EXPECT_EQ(run(pb,
                  [](HWND d) {
                      SendDlgItemMessageA(d, 60, LB_SETCURSEL, 4, 0);
                      PostMessageA(d, WM_COMMAND, MAKEWPARAM(60, LBN_SELCHANGE), LPARAM(GetDlgItem(d, 60)));
                  }),
              1);
    ASSERT_EQ(log.scrsel.size(), 1u);
    const FHSEL& s = log.scrsel[0];
    EXPECT_EQ(s.par, &log);
    EXPECT_EQ(s.lstidx, 0);
    EXPECT_EQ(s.entidx, 4);
    EXPECT_EQ(s.obidx, 64);
    EXPECT_EQ(s.nclicks, 1);
    ASSERT_EQ(log.sel.size(), 1u);
    EXPECT_EQ(log.sel[0].obidx, 64);
    EXPECT_EQ(log.texts, 22);  // the loop's own fill, and the refill asked for

    // A double click on a list of exlst: no psel, and the form exits with the list's id.
    log = {};
    log.scrsel_answer = 1;
    on_open = [](HWND d) {
        SendDlgItemMessageA(d, 65, LB_SETCURSEL, 1, 0);
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(65, LBN_DBLCLK), LPARAM(GetDlgItem(d, 65)));
    };
    pb.mode = FHM_LOOP;
    EXPECT_EQ(fom_fhand(&pb), 65);
    ASSERT_EQ(log.scrsel.size(), 1u);
    EXPECT_EQ(log.scrsel[0].lstidx, 3);
    EXPECT_EQ(log.scrsel[0].nclicks, 2);
    EXPECT_TRUE(log.sel.empty());

    // A click of sellst: the values copied back before psel and in again after; its answer
    // asks for a double click on object 5, which exits.
    log = {};
    log.text = text;
    log.psel_sclick = 5;
    log.psel_snclicks = 2;
    on_open = [](HWND d) {
        SetDlgItemTextA(d, 10, "edited");
        vxwin_dialog_press(d, 6);
    };
    pb.mode = FHM_LOOP;
    EXPECT_EQ(fom_fhand(&pb), 5);
    ASSERT_EQ(log.sel.size(), 2u);
    EXPECT_EQ(log.sel[0].obidx, 6);
    EXPECT_EQ(log.sel[0].sclick, -1);
    EXPECT_EQ(log.sel[0].snclicks, 1);
    EXPECT_EQ(log.seen[0], "edited");
    EXPECT_EQ(log.sel[1].obidx, 5);
    EXPECT_EQ(log.sel[1].nclicks, 2);
    EXPECT_EQ(text_of(dlg, 10), "from psel");

    // A line scroll of the scroll bar list is a selection call on its down object.
    log = {};
    EXPECT_EQ(run(pb,
                  [](HWND d) {
                      SendMessageA(d, WM_VSCROLL, SB_LINEDOWN, LPARAM(GetDlgItem(d, 62)));
                      SendMessageA(d, WM_VSCROLL, SB_LINEUP, LPARAM(GetDlgItem(d, 62)));
                      SendMessageA(d, WM_VSCROLL, SB_PAGEDOWN, LPARAM(GetDlgItem(d, 62)));
                  }),
              1);
    ASSERT_EQ(log.sel.size(), 2u);
    EXPECT_EQ(log.sel[0].obidx, 64);
    EXPECT_EQ(log.sel[1].obidx, 63);
    pb.mode = FHM_CLOSE;
    fom_fhand(&pb);
}

// A value field takes only a number inside its range: anything else is refused with an alert that
// names the range, the value stays as it was and the form goes on until the field is right.
TEST_F(FieldsTest, ValuesOutsideTheirRangeAreRefused)
{
    Template t("Values", 200, 60);
    t.item("EDIT", "", 12, WS_BORDER, 7, 7, 60, 14)
        .item("EDIT", "", 13, WS_BORDER, 7, 24, 60, 14)
        .item("BUTTON", "OK", 1, BS_DEFPUSHBUTTON | WS_GROUP, 143, 7, 50, 14);
    std::memcpy(set_mmpb()->pagem.name, "mm\0\0", 4);
    OVR_NUMBER size{OVT_NUMBER, 12, 100000, 3, 1};  // a percentage with 3 decimals
    OVR_MNUM width{OVT_MNUM, 13, 0, MEA_BASE, MEA_PAGE, 2, 1};
    void* ovr[] = {&size, &width, nullptr};
    const FHRANGE ranges[] = {{12, 1, 999999999}, {13, 0, mca_m(10, MEA_PAGE, MEA_BASE, 0, 0)}, {-1, 0, 0}};
    FHPB pb = form_of(t);
    pb.ovrlst = ovr;
    pb.rnglst = ranges;
    // With warnings off an alert answers itself unseen, and nobody would type the next step.
    const uint32_t flags = set_mmpb()->flags;
    set_mmpb()->flags |= MMPB_WARNINGS | MMPB_MESSAGES;

    // Each step types both fields and presses OK; only the last is taken.
    struct Step {
        const char* size;
        const char* width;
        const char* alert;
    };
    static const Step steps[] = {
        {"abc", "1", "'abc' cannot be taken here. Enter a number from 0.001 to 999999.999."},
        {"", "1", "'' cannot be taken here. Enter a number from 0.001 to 999999.999."},
        {"99999999999", "1", "'99999999999' cannot be taken here. Enter a number from 0.001 to 999999.999."},
        {"0", "1", "'0' cannot be taken here. Enter a number from 0.001 to 999999.999."},
        {"250", "10.01", "'10.01' cannot be taken here. Enter a number from 0 to 10 mm."},
        {"250", "2*3", nullptr},
    };
    // The alerts are answered by the kernel's alert seam, which then types the next step.
    static size_t at;
    static std::vector<std::string> alerts;
    static HWND form;
    static int32_t* kept;
    at = 0, alerts.clear(), form = nullptr, kept = &size.num;
    static const auto type = [] {
        SetDlgItemTextA(form, 12, steps[at].size);
        SetDlgItemTextA(form, 13, steps[at].width);
        vxwin_dialog_press(form, 1);
    };
    vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
        alerts.push_back(v.text);
        EXPECT_EQ(*kept, 100000) << "a refused value is not read back";
        if (at > 0) {  // the size refused before still has the focus
            EXPECT_EQ(GetFocus(), GetDlgItem(form, 12)) << at;
        }
        if (++at == std::size(steps))
            vxwin_dialog_press(form, 2);  // the last step refused too: cancelled, not typed past the end
        else
            type();
        return 1;
    });
    on_open = [&](HWND dlg) {
        form = dlg;
        type();
    };
    pb.mode = FHM_RUN;
    EXPECT_EQ(fom_fhand(&pb), 1);
    std::vector<std::string> want;
    for (const Step& s : steps)
        if (s.alert)
            want.push_back(s.alert);
    vxk_seam::set_alert_hook(nullptr);
    set_mmpb()->flags = flags;
    EXPECT_EQ(alerts, want);
    EXPECT_EQ(size.num, 250000);
    EXPECT_EQ(width.num, mca_m(6, MEA_PAGE, MEA_BASE, 0, 0));
}

}  // namespace
