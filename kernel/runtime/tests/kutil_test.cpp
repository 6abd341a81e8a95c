// The kernel's small services: comparisons without regard to case, numbers as text, fields of
// record arrays, the claim on the clipboard commands, and the "Frame Coordinates" dialog with its
// ruler origin, hidden fields and proportional sizes.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../../kernel/resource.h"
#include "deskdoc.h"
#include "../seam.h"
#include "vxk/kutil.h"
#include "vxk/measure.h"

// The document manager, owner of the document window, leaves the test's measures in force.
int32_t dem_message(EVD*) { return 0; }

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

TEST(Compare, WithoutRegardToCase)
{
    const struct {
        const char* a;
        const char* b;
        int whole;  // the sign of x_cistrcmp
        uint32_t len;
        int part;   // the sign of x_cistrncmp over len
    } cases[] = {
        {"abc", "ABC", 0, 3, 0},
        {"ab", "abc", -1, 5, -1},
        {"abd", "ABC", 1, 2, 0},
        {"abcd", "ABCE", -1, 3, 0},
        {"abcd", "ABCE", -1, 4, -1},
        {"x", "y", -1, 0, 0},
        {"", "", 0, 1, 0},
        {"\xE9t\xE9", "\xC9T\xC9", 0, 3, 0},  // code page 1252 letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(x_cistrcmp(c.a, c.b)), c.whole);
        EXPECT_EQ(sign(x_cistrncmp(c.a, c.b, c.len)), c.part);
    }
}

TEST(Itoa, EveryBaseAndTheExtremes)
{
    const struct {
        int32_t value;
        int32_t base;
        const char* text;
    } cases[] = {
        {-255, 16, "-ff"},
        {0, 2, "0"},
        {255, 2, "11111111"},
        {INT32_MAX, 16, "7fffffff"},
        {INT32_MIN, 10, "-2147483648"},
        {INT32_MIN, 2, "-10000000000000000000000000000000"},
        {35, 7, "50"},
        {10, 1, ""},
        {10, 17, ""},
    };
    for (const auto& c : cases) {
        char buf[X_ITOALEN];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(x_itoa(c.value, buf, c.base), buf);
        EXPECT_STREQ(buf, c.text) << c.value << " base " << c.base;
    }
}

TEST(OffAdd, OneFieldOfEachRecord)
{
    // Records of 7 bytes, the fields unaligned at offset 1; the last record is left alone.
    unsigned char buf[21] = {};
    const int32_t l[3] = {100, -5, 77};
    for (int i = 0; i < 3; ++i)
        std::memcpy(buf + 7 * i + 1, &l[i], 4);
    x_offadd(buf, 7, 1, 2, -10);
    int32_t got[3];
    for (int i = 0; i < 3; ++i)
        std::memcpy(&got[i], buf + 7 * i + 1, 4);
    EXPECT_EQ(got[0], 90);
    EXPECT_EQ(got[1], -15);
    EXPECT_EQ(got[2], 77);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[5], 0);

    int16_t w = 32767;
    unsigned char b2[3] = {0};
    std::memcpy(b2 + 1, &w, 2);
    x_woffadd(b2, 3, 1, 1, 1);
    std::memcpy(&w, b2 + 1, 2);
    EXPECT_EQ(w, -32768);  // 16 bits wide
}

TEST(ClipboardOwner, OneClaimAtATime)
{
    const int32_t a = int32_t(vx_fourcc("AAAA")), b = int32_t(vx_fourcc("BBBB"));
    ASSERT_EQ(wcb_getid(), 0);
    EXPECT_EQ(wcb_redirect(a, 1), 0);
    EXPECT_EQ(wcb_redirect(b, 1), -1);
    EXPECT_EQ(wcb_redirect(b, 0), -1);
    EXPECT_EQ(wcb_getid(), a);
    EXPECT_EQ(wcb_redirect(a, 0), 0);
    EXPECT_EQ(wcb_getid(), 0);
    EXPECT_EQ(wcb_redirect(a, 0), -1);
}

// Values in base units (0.1 micrometre) shown in millimetres.
class Coordinates : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        mca_mset(MEA_PAGE, 10000, 1);
    }
    static int32_t mm(double v) { return int32_t(v * 10000); }
    static double shown_mm(HWND dlg, int field) { return std::atof(text_of(dlg, IDC_COEDIT_X + field).c_str()); }
    // Runs the dialog; the hook types the given texts into fields (nullptr: untouched) and presses
    // button.
    int16_t run(uint16_t mask, int32_t* pfr, const char* const typed[4], int button = IDOK_COEDIT, int16_t field = 0)
    {
        on_dialog = [&](HWND dlg) {
            seen = dlg;
            formpos = set_mmpb()->formpos;
            focus = GetDlgCtrlID(GetFocus());
            for (int i = 0; i < 4; ++i) {
                visible[i] = shown(dlg, IDC_COEDIT_X + i) && shown(dlg, IDC_COEDIT_XLABEL + i);
                before[i] = shown_mm(dlg, i);
                if (typed[i])
                    SetDlgItemTextA(dlg, IDC_COEDIT_X + i, typed[i]);
            }
            unit = text_of(dlg, IDC_COEDIT_XUNIT);
            vxwin_dialog_press(dlg, button);
        };
        return usi_coedit(mask, field, MEA_BASE, MEA_PAGE, pfr);
    }
    HWND seen = nullptr;
    int16_t formpos = 0;
    int focus = 0;
    bool visible[4] = {};
    double before[4] = {};
    std::string unit;
};

TEST_F(Coordinates, ProportionsFollowTheOneSideChanged)
{
    const uint16_t all = UCO_X | UCO_Y | UCO_W | UCO_H;
    const struct {
        uint16_t mask;
        const char* w;
        const char* h;
        double want_w, want_h;
    } cases[] = {
        {all | UCO_PROPORTIONAL, nullptr, "200", 100, 200},  // dY 100 -> 200 turns dX 50 into 100
        {all | UCO_PROPORTIONAL, "25", nullptr, 25, 50},
        {all | UCO_PROPORTIONAL, "60", "70", 60, 70},         // both changed: taken as typed
        {all, nullptr, "200", 50, 200},                       // without bit 15 nothing follows
    };
    for (const auto& c : cases) {
        int32_t pfr[4] = {mm(10), mm(20), mm(50), mm(100)};
        const char* typed[4] = {nullptr, nullptr, c.w, c.h};
        ASSERT_EQ(run(c.mask, pfr, typed), 0);
        EXPECT_EQ(pfr[0], mm(10));
        EXPECT_EQ(pfr[1], mm(20));
        EXPECT_EQ(pfr[2], mm(c.want_w)) << c.mask << " " << (c.w ? c.w : "-") << " " << (c.h ? c.h : "-");
        EXPECT_EQ(pfr[3], mm(c.want_h));
    }
    EXPECT_EQ(formpos, 1);
    EXPECT_EQ(set_mmpb()->formpos, 0);
    EXPECT_EQ(unit, mca_mname(MEA_PAGE));
}

TEST_F(Coordinates, PositionsFromTheRulerOrigin)
{
    open_doc();
    PINFO pi{};
    ASSERT_EQ(pgm_pinfo(0, -1, &pi), 0);
    for (int32_t plo : {pi.hfplo, pi.hlplo}) {
        if (plo)
            vxt::edit<PLO>(plo, [](PLO& p) {
                p.rulxoff = mm(5);
                p.rulyoff = mm(7);
            });
    }
    int32_t pfr[4] = {mm(15), mm(27), mm(50), mm(60)};
    const char* typed[4] = {"30", nullptr, nullptr, nullptr};
    ASSERT_EQ(run(UCO_X | UCO_Y | UCO_W | UCO_H, pfr, typed), 0);
    EXPECT_DOUBLE_EQ(before[0], 10);
    EXPECT_DOUBLE_EQ(before[1], 20);
    EXPECT_EQ(pfr[0], mm(35));
    EXPECT_EQ(pfr[1], mm(27));
}

TEST_F(Coordinates, HiddenFieldsFocusAndCancel)
{
    int32_t pfr[4] = {mm(1), mm(2), mm(3), mm(4)};
    const char* typed[4] = {"9", "9", nullptr, nullptr};
    EXPECT_EQ(run(UCO_X | UCO_H, pfr, typed, IDCANCEL_COEDIT, 3), 160);
    EXPECT_EQ(pfr[0], mm(1));
    EXPECT_EQ(pfr[1], mm(2));
    EXPECT_TRUE(visible[0]);
    EXPECT_FALSE(visible[1]);
    EXPECT_FALSE(visible[2]);
    EXPECT_TRUE(visible[3]);
    EXPECT_EQ(focus, IDC_COEDIT_X + 3);

    // No field to show: no dialog.
    seen = nullptr;
    EXPECT_EQ(run(UCO_PROPORTIONAL, pfr, typed), 160);
    EXPECT_EQ(seen, nullptr);
}

// A size of no width or height, or one beyond the largest page, is refused with the alert naming
// what the field takes; the dialog stays with the text typed and the frame keeps its size.
TEST_F(Coordinates, SizesOutsideTheirRangeAreRefused)
{
    static std::vector<std::string> refusals;
    vxk_seam::set_alert_hook([](const vxk_seam::AlertView& v) -> int16_t {
        refusals.push_back(v.text);
        return 1;
    });
    const struct {
        int field;
        const char* typed;
        int16_t dmtype;  // the unit shown
        const char* alert;  // null: taken; %s the unit's name
    } cases[] = {
        {2, "0", MEA_PAGE, "'0' cannot be taken here. Enter a number from 0.0001 to 5000 %s."},
        {3, "0", MEA_PAGE, "'0' cannot be taken here. Enter a number from 0.0001 to 5000 %s."},
        {2, "-0", MEA_PAGE, "'-0' cannot be taken here. Enter a number from 0.0001 to 5000 %s."},
        {3, "5000.1", MEA_PAGE, "'5000.1' cannot be taken here. Enter a number from 0.0001 to 5000 %s."},
        {2, "abc", MEA_PAGE, "'abc' cannot be taken here. Enter a number from 0.0001 to 5000 %s."},
        // Shown in a unit of which one base unit is less than a step: the least value is the
        // first step that is more than nothing.
        {2, "0", MEA_FONT, "'0' cannot be taken here. Enter a number from 0.00001 to 196.85039 %s."},
        {2, "0.0001", MEA_PAGE, nullptr},
        {3, "5000", MEA_PAGE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
        mca_mset(MEA_FONT, 254000, 1);  // inches
        refusals.clear();
        int32_t pfr[4] = {mm(10), mm(20), mm(50), mm(100)};
        bool open_after = false;
        std::string kept, focus_on;
        on_dialog = [&](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_COEDIT_X + c.field, c.typed);
            vxwin_dialog_press(dlg, IDOK_COEDIT);
            open_after = IsWindow(dlg) && IsWindowVisible(dlg);
            kept = text_of(dlg, IDC_COEDIT_X + c.field);
            if (open_after)
                vxwin_dialog_press(dlg, IDCANCEL_COEDIT);
        };
        const int16_t r = usi_coedit(UCO_X | UCO_Y | UCO_W | UCO_H, 0, MEA_BASE, c.dmtype, pfr);
        if (c.alert) {
            const char* name = mca_mname(c.dmtype);
            char want[200];
            std::snprintf(want, sizeof want, c.alert, std::string(name, std::strcspn(name, " ")).c_str());
            EXPECT_EQ(refusals, std::vector<std::string>{want});
            EXPECT_TRUE(open_after);
            EXPECT_EQ(kept, c.typed);
            EXPECT_EQ(r, 160);
            EXPECT_EQ(pfr[2], mm(50));
            EXPECT_EQ(pfr[3], mm(100));
        } else {
            EXPECT_TRUE(refusals.empty());
            EXPECT_EQ(r, 0);
            EXPECT_EQ(pfr[c.field], mm(std::atof(c.typed)));
        }
    }
    vxk_seam::set_alert_hook(record_alert);
}

}  // namespace
