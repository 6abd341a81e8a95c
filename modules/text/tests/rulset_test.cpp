// The "Ruler Settings" dialog through the dialog hook: relative and absolute values and their unit
// labels, margins typed with a sign or a comma, tab stops added in order, leader tabs, positions
// out of range, the tab unit changed for every stop, and the ruler written back on OK.

#include <functional>

#include "editing.h"
#include "picture.h"
#include "vxk/kcontrols.h"
#include "vxk/records.h"
#include "vxwin/controls.h"

namespace {

using namespace tt;

// Each test queues steps, run opens the dialog modally, and the hook set in SetUp hands every
// dialog that opens the next step of the queue matching its title. A settings step that opens the
// Tab Position dialog is still running while the tab step is taken, so the two queues interleave
// within one run. Each step has to press a closing button itself, as the hook closes nothing.
class RulerSettings : public Editing {
protected:
    void SetUp() override
    {
        Editing::SetUp();
        on_dialog = [this](HWND d) {
            char title[64] = {};
            GetWindowTextA(d, title, sizeof title);
            seen.push_back(title);
            auto& steps = string(title) == "Tab Position" ? tab_steps : settings_steps;
            if (!steps.empty()) {
                // The step is copied out and removed before it runs: erasing destroys the element
                // in the vector, and f may open another dialog that enters this hook again.
                auto f = steps.front();
                steps.erase(steps.begin());
                f(d);
            }
        };
    }
    void TearDown() override
    {
        // hrul is still 0 if run was not reached. Only one handle is kept, so a test calls run
        // once.
        if (hrul)
            emm_rel(hrul);
        Editing::TearDown();
    }
    // Runs the dialog over a ruler made from spec; answers what the dialog ended with.
    INT_PTR run(const lx::RulerSpec& spec)
    {
        const string b = spec.bytes();
        void* p = nullptr;
        EXPECT_EQ(emm_alloc(uint32_t(b.size()), 0, &hrul, &p), 0);
        std::memcpy(p, b.data(), b.size());
        // The bytes are in place and the write is ended before the dialog gets the handle.
        emm_ewrite(hrul);
        rp = RPAR{hrul, f[0], 0, 0, 0};
        return DialogBoxParamA(_hModule, MAKEINTRESOURCEA(20), wh_doc, dlg_rulers, reinterpret_cast<LPARAM>(&rp));
    }
    string bytes() const
    {
        std::vector<uint8_t> b;
        EXPECT_EQ(ltx::bytes_of(hrul, &b), 0);
        return string(b.begin(), b.end());
    }
    static int32_t be32(const string& s, size_t at)
    {
        // The bytes are widened to unsigned first, so that a top byte of 0x80 or more can be
        // shifted by 24. FF FF FF FE comes out as -2, which is how a complemented leader tab
        // reads.
        return int32_t(uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
                       uint32_t(uint8_t(s[at + 2])) << 8 | uint8_t(s[at + 3]));
    }
    // The count is the 16-bit value at offset 32 and the stops follow from 42, four bytes each, so
    // two stops are read at 42 and 46. Leader tabs are answered complemented, as stored.
    static std::vector<int32_t> tabs_of(const string& s)
    {
        std::vector<int32_t> v;
        const size_t n = size_t(uint8_t(s[32]) << 8 | uint8_t(s[33]));
        for (size_t i = 0; i < n; ++i)
            v.push_back(be32(s, 42 + 4 * i));
        return v;
    }
    static string text(HWND d, int id)
    {
        char b[128] = {};
        GetDlgItemTextA(d, id, b, sizeof b);
        return b;
    }
    static std::vector<string> list(HWND d)
    {
        std::vector<string> v;
        const HWND lb = GetDlgItem(d, 40);
        const LRESULT n = SendMessageA(lb, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char b[128] = {};
            // LB_GETTEXT is told no buffer size, so an entry has to fit in 127 characters and the
            // terminator.
            SendMessageA(lb, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(b));
            v.push_back(b);
        }
        return v;
    }
    // The message is sent, not posted: when this returns the dialog has handled the click and the
    // fields can be read.
    static void label(HWND d, int id)
    {
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, VXT_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    }
    // For a button that opens a further dialog this returns only after that dialog has closed.
    static void command(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The value in base units as the fields show it in the page measure.
    static string page(int32_t base)
    {
        int32_t mul = 0, div = 0;
        mca_mget(MEA_PAGE, &mul, &div);
        // Adding mul / 2 rounds to the nearest thousandth; 64 bits keep the product from
        // overflowing. With mul 10000 and div 1, 35000 gives 3500 and is shown as "3.500".
        const int64_t milli = (int64_t(base) * div * 1000 + mul / 2) / mul;
        char b[64];
        std::snprintf(b, sizeof b, "%d.%03d", int(milli / 1000), int(milli % 1000));
        return b;
    }
    static int32_t base_of_page(double v)
    {
        int32_t mul = 0, div = 0;
        mca_mget(MEA_PAGE, &mul, &div);
        // Adding 0.5 before the cast rounds to the nearest unit, which holds for values from zero
        // up.
        return int32_t(v * mul / div + 0.5);
    }

    using Step = std::function<void(HWND)>;
    std::vector<Step> settings_steps, tab_steps;
    std::vector<string> seen;
    int32_t hrul = 0;
    RPAR rp{};
};

TEST_F(RulerSettings, RelativeSpacingShowsAPercentageAndTheLabelConvertsIt)
{
    const int32_t twelve_pt = mca_m(12, MEA_FONT, MEA_BASE, 0, 0);
    mm->hsty = style(uint32_t(twelve_pt));
    lx::RulerSpec spec;
    // A set flag marks its value as absolute. RUL_LOFF is left out, so loff is a percentage in
    // thousandths: 120000 is 120 %.
    spec.flags = RUL_LMG;
    spec.loff = 120000;
    string shown, unit, converted, unit_after;
    settings_steps.push_back([&](HWND d) {
        shown = text(d, 12);
        unit = text(d, 30);
        label(d, 30);
        converted = text(d, 12);
        unit_after = text(d, 30);
        vxwin_dialog_press(d, 1);
    });
    ASSERT_EQ(run(spec), 1);
    EXPECT_EQ(shown, "120.000");
    EXPECT_EQ(unit, "%");
    EXPECT_EQ(unit_after, mca_mname(MEA_FONT));
    const string b = bytes();
    EXPECT_TRUE(uint16_t(uint8_t(b[4]) << 8 | uint8_t(b[5])) & RUL_LOFF);
    // 120 % of 12 is 14.4, computed as 144 converted and then divided by ten to keep the argument
    // whole.
    EXPECT_NEAR(be32(b, 8), mca_m(144, MEA_FONT, MEA_BASE, 0, 0) / 10, 2);
    EXPECT_EQ(converted.substr(0, 4), "14.4") << converted;
}

TEST_F(RulerSettings, AMarginTypedWithASignAndACommaStoresItsMagnitude)
{
    lx::RulerSpec spec;  // margins absolute
    settings_steps.push_back([&](HWND d) {
        SetDlgItemTextA(d, 14, "-3,5");
        vxwin_dialog_press(d, 1);
    });
    ASSERT_EQ(run(spec), 1);
    // Field 14 is stored at offset 12; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(be32(bytes(), 12), base_of_page(3.5), 1);
}

TEST_F(RulerSettings, TabStopsAreAddedInOrderAndLeaderTabsStoredComplemented)
{
    lx::RulerSpec spec;
    spec.tabs = {base_of_page(3), base_of_page(8)};
    std::vector<string> lines;
    settings_steps.push_back([&](HWND d) {
        // The first command takes the step that enters 5, the second the one that enters 4 with
        // the leader box checked, so the later stop has to be sorted in before the earlier one.
        command(d, 42);
        command(d, 42);
        lines = list(d);
        vxwin_dialog_press(d, 1);
    });
    tab_steps.push_back([](HWND d) {
        SetDlgItemTextA(d, 10, "5");
        vxwin_dialog_press(d, 1);
    });
    tab_steps.push_back([](HWND d) {
        SetDlgItemTextA(d, 10, "4");
        CheckDlgButton(d, 15, BST_CHECKED);
        vxwin_dialog_press(d, 1);
    });
    ASSERT_EQ(run(spec), 1);
    const string m = mca_mname(MEA_PAGE);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], page(base_of_page(3)) + " " + m);
    EXPECT_EQ(lines[1], page(base_of_page(4)) + " " + m + "\tL");
    EXPECT_EQ(lines[2], page(base_of_page(5)) + " " + m);
    // The order goes by position, not by stored number: the complement of 4 is negative and still
    // stands between 3 and 5.
    EXPECT_EQ(tabs_of(bytes()),
              (std::vector<int32_t>{base_of_page(3), ~base_of_page(4), base_of_page(5), base_of_page(8)}));
}

TEST_F(RulerSettings, APositionOutOfRangeIsRefusedAndTheDialogStays)
{
    lx::RulerSpec spec;
    settings_steps.push_back([&](HWND d) {
        command(d, 42);
        vxwin_dialog_press(d, 1);
    });
    tab_steps.push_back([](HWND d) {
        SetDlgItemTextA(d, 10, "0");
        vxwin_dialog_press(d, 1);
        // The refused OK leaves the dialog open, so the step cancels it; otherwise the modal call
        // would not return to the settings step.
        vxwin_dialog_press(d, 2);
    });
    alerts_text.clear();
    ASSERT_EQ(run(spec), 1);
    EXPECT_EQ(alerts_text, (std::vector<string>{"Invalid Value"}));
    EXPECT_TRUE(tabs_of(bytes()).empty());
}

TEST_F(RulerSettings, ChangingTheTabUnitConvertsEveryStop)
{
    mm->hsty = style(40000);
    lx::RulerSpec spec;
    spec.tabs = {20000, ~40000};
    settings_steps.push_back([&](HWND d) {
        command(d, 42);
        vxwin_dialog_press(d, 1);
    });
    tab_steps.push_back([](HWND d) {
        // The unit is switched before typing, so that 150 is read as a percentage.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(11, VXT_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 11)));
        SetDlgItemTextA(d, 10, "150");
        vxwin_dialog_press(d, 1);
    });
    ASSERT_EQ(run(spec), 1);
    const string b = bytes();
    // The cleared flag says that the stops are now relative to the font: 20000 of 40000 becomes
    // 50000.
    EXPECT_FALSE(uint16_t(uint8_t(b[4]) << 8 | uint8_t(b[5])) & RUL_TABS);
    // 2 mm and 4 mm of a 4 mm font: 50 % and 100 %, the leader kept; the new stop at 150 %.
    EXPECT_EQ(tabs_of(b), (std::vector<int32_t>{50000, ~100000, 150000}));
}

TEST_F(RulerSettings, CancelLeavesTheRulerAsItWas)
{
    lx::RulerSpec spec;
    spec.tabs = {base_of_page(3)};
    settings_steps.push_back([&](HWND d) {
        command(d, 43);
        SetDlgItemTextA(d, 14, "9");
        vxwin_dialog_press(d, 2);
    });
    ASSERT_EQ(run(spec), 2);
    // The whole record is compared, so a change written before OK would show wherever it fell.
    EXPECT_EQ(bytes(), spec.bytes());
}

TEST_F(RulerSettings, TheDialogAsTheUserSeesIt)
{
    lx::RulerSpec spec;
    spec.flags = RUL_LMG | RUL_RMG | RUL_TABS;
    spec.loff = 120000;
    spec.lmg = base_of_page(2);
    spec.tabs = {base_of_page(3), ~base_of_page(5)};
    spec.leaders = ".";
    settings_steps.push_back([](HWND d) {
        // Painting is forced and the queue run empty first, so that the picture is not taken of a
        // half-drawn dialog.
        RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        vxwin_run_until_idle();
        kwin::expect_picture(d, "ruler_settings", {});
        vxwin_dialog_press(d, 2);
    });
    EXPECT_EQ(run(spec), 2);
}

}  // namespace
