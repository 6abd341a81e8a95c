// Tiling frames: their kind from the tiling box, and "Automatic Tiling", which covers the pages with
// tiles of the printer's printable size.

#include <string>
#include <vector>

#include "framedesk.h"
#include "output/prnint.h"
#include "vxk/pages.h"
#include "vxk/printer.h"

namespace {

using frtest::FrameModule;

// Control numbers of the tiling dialog: kTiles, kHOverlap and kPrintW are fields that are read or
// filled, the other three are buttons to press.
constexpr int kTiles = 12, kCalculate = 13, kCreate = 28, kCancel = 30, kHOverlap = 18, kPrintW = 7;
const std::string kSmaller = "Please enter a smaller overlapping parameter.";
const std::string kNoPrinter = "A printer driver must be loaded in order to calculate the tiling frame size.";

// A4 with 10 mm unprintable on every side, at 254 dpi so that a dot is a tenth of a millimetre:
// 190 x 277 mm printable.
const VxPrinterForm kA4[] = {{"A4", DMPAPER_A4, 21000, 29700, 1000, 1000, 1000, 1000}};
const int k254[] = {254};
// The form's sizes are in hundredths of a millimetre: 21000 less 1000 on both sides leaves 19000,
// the 190 mm a tile is wide.
const VxFakePrinter kPrinter[] = {{"Tiles", nullptr, nullptr, "", kA4, 1, k254, 1, FALSE, 1, FALSE, 0}};

// Replaces the printer list and the shared print settings for one test, makes the page an A3, and
// puts settings and printers back afterwards.
class Tiling : public FrameModule {
protected:
    void SetUp() override
    {
        FrameModule::SetUp();
        printers(true);
        // The settings are shared by the program, so they are kept aside and replaced by an empty
        // block; what an earlier test entered cannot change the count of tiles.
        pm_ = *set_pmpb();
        *set_pmpb() = PMPB{};
        set_pmpb()->size = 100000;
        // A landscape A3 page.
        PINFO pi{};
        ASSERT_GE(pgm_pinfo(0, -1, &pi), 0);
        // The page gets a size of its own, 420 by 297 mm in units of 10000 to the millimetre, in
        // place of a named format.
        vxt::edit<PLO>(pi.hfplo, [](PLO& lo) {
            lo.format = -1;
            lo.uwidth = 4200000;
            lo.uheight = 2970000;
            lo.hd.sstat &= uint8_t(~0x80);
        });
    }
    void TearDown() override
    {
        *set_pmpb() = pm_;
        // The test's own changes are undone before the base class takes down the module, the
        // reverse of SetUp.
        printers(false);
        FrameModule::TearDown();
    }
    static void printers(bool on)
    {
        vxk_prn::forget();
        vxwin_set_printers(on ? kPrinter : nullptr, on ? 1 : 0, FALSE);
    }
    // Automatic Tiling with one step for each time the dialog waits.
    std::vector<std::string> tile(std::vector<std::function<void(HWND)>> steps)
    {
        // Each time the dialog waits, the next step acts on it. The result holds the window's
        // title for each wait, so its length tells how often the dialog came back.
        size_t next = 0;
        std::vector<std::string> seen;
        on_dialog = [&](HWND d) {
            char s[100] = "";
            GetWindowTextA(d, s, sizeof s);
            seen.push_back(s);
            // A dialog that waits more often than expected is cancelled, so a failing test ends
            // instead of hanging.
            if (next < steps.size())
                steps[next++](d);
            else
                vxwin_dialog_press(d, kCancel);
        };
        click(13, 18);
        // Fewer waits than steps is a failure too: a step that never ran would leave its checks
        // without meaning.
        EXPECT_EQ(next, steps.size());
        // The handler refers to local variables of this function and must not outlive it.
        on_dialog = nullptr;
        return seen;
    }
    // The defaulted comparison lets whole lists of tiles be compared, position, size and kind at
    // once.
    struct Tile {
        int32_t x, y;
        uint32_t w, h;
        uint8_t kind;
        bool operator==(const Tile&) const = default;
    };
    // Lists the tiling frames standing directly on the page, in page order. If handles are wanted,
    // they are added in the same order, so both lists share their indexes.
    static std::vector<Tile> tiles(std::vector<int32_t>* handles = nullptr)
    {
        std::vector<Tile> out;
        for (int32_t f : frames_of(page_sub())) {
            const FRH r = vxt::frame(f);
            // The handle of a frame's data follows the fixed part of its record; only that data
            // tells whether the frame is a tile.
            int32_t data = 0;
            emm_get(f, sizeof(FRH), 4, &data);
            GSH g{};
            emm_get(data, 0, sizeof g, &g);
            if (g.type != RK_PPA)
                continue;
            out.push_back(Tile{r.xpos, r.ypos, r.width, r.height, g.stype});
            if (handles)
                handles->push_back(f);
        }
        return out;
    }
    PMPB pm_{};
};

TEST_F(Tiling, AnA3PageNeedsSixTilesOfThePrintableArea)
{
    std::string count;
    const auto seen = tile({[&](HWND d) {
        count = text_of(d, kTiles);  // counted at the first opening
        vxwin_dialog_press(d, kCreate);
    }});
    EXPECT_EQ(seen, std::vector<std::string>{"Automatic Tiling"});
    EXPECT_EQ(count, "6");
    // The page of 4200000 by 2970000 is a little over two tiles wide and one high, so it takes
    // three columns and two rows, listed row by row.
    const uint32_t w = 1900000, h = 2770000;
    const std::vector<Tile> want = {{0, 0, w, h, 2},           {int32_t(w), 0, w, h, 2}, {int32_t(2 * w), 0, w, h, 2},
                                    {0, int32_t(h), w, h, 2}, {int32_t(w), int32_t(h), w, h, 2},
                                    {int32_t(2 * w), int32_t(h), w, h, 2}};
    EXPECT_EQ(tiles(), want);
    EXPECT_TRUE(alerts_shown().empty());

    // Again with the tiles there deleted first (Yes is the dialog's first choice): still six.
    tile({[](HWND d) { vxwin_dialog_press(d, kCreate); }});
    // Had the old tiles stayed, there would be twelve.
    EXPECT_EQ(tiles().size(), 6u);
}

TEST_F(Tiling, AnOverlapAsWideAsTheTileIsRefused)
{
    std::string shown;
    const auto seen = tile({[](HWND d) {
                                // Copies the tile width as the dialog shows it. With an overlap
                                // equal to the width the next tile would start where the last one
                                // did, and no number of columns would cover the page.
                                SetDlgItemTextA(d, kHOverlap, text_of(d, kPrintW).c_str());
                                vxwin_dialog_press(d, kCalculate);
                            },
                            [&](HWND d) {
                                shown = text_of(d, kTiles);
                                // The dialog remembers its fields, so the overlap is set back
                                // before leaving.
                                SetDlgItemTextA(d, kHOverlap, "0");
                                vxwin_dialog_press(d, kCancel);
                            }});
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kSmaller});
    EXPECT_EQ(seen.size(), 2u) << "the dialog stays";
    EXPECT_TRUE(tiles().empty());
}

TEST_F(Tiling, AnOverlapWiderThanTheTileGivesOneColumn)
{
    std::string count;
    tile({[](HWND d) {
              SetDlgItemTextA(d, kHOverlap, "300");
              vxwin_dialog_press(d, kCalculate);
          },
          [&](HWND d) {
              count = text_of(d, kTiles);
              vxwin_dialog_press(d, kCancel);
          }});
    // Only the horizontal overlap was changed; the height still needs two rows, and 1 x 2 makes 2.
    EXPECT_EQ(count, "2");  // one column, two rows
}

TEST_F(Tiling, WithoutAPrinterTheDialogDoesNotOpen)
{
    printers(false);
    // With no steps given, a dialog that opened would be cancelled and leave its title in the
    // list; an empty list shows that it never came up.
    const auto seen = tile({});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(alerts_shown(), std::vector<std::string>{kNoPrinter});
}

TEST_F(Tiling, TheKindOfSelectedTilesFollowsTheBox)
{
    // The dialog keeps its fields from one opening to the next: no overlap this time.
    tile({[](HWND d) {
        SetDlgItemTextA(d, kHOverlap, "0");
        vxwin_dialog_press(d, kCreate);
    }});
    std::vector<int32_t> all;
    // Stops the test here if tiles are missing, as the handles are used by index next.
    ASSERT_EQ(tiles(&all).size(), 6u);
    select(all[0]);
    select(all[1]);
    // New tiles have kind 2. In this order the kind goes from 2 to 3, 1 and back to 2, so each
    // click has to change something.
    for (int item : {2, 0, 1}) {
        click(13, item);
        const std::vector<Tile> t = tiles();
        EXPECT_EQ(t[0].kind, item + 1) << item;
        EXPECT_EQ(t[1].kind, item + 1) << item;
        EXPECT_EQ(t[2].kind, 2) << "not selected";
    }
}

}  // namespace
