// The mount module as the print command uses it: the staged mount.vxm loaded through the kernel,
// its arrangement chosen in its dialog, and the placement list it answers for pages of documents
// built in memory.

#include <gtest/gtest.h>

#include <vector>

#include "mount.h"
#include "staged.h"
#include "vxk/document.h"
#include "vxk/geometry.h"
#include "vxk/memory.h"
#include "vxk/modules.h"
#include "vxk/pages.h"
#include "vxk/printer.h"
#include "vxk/records.h"
#include "vxk/store.h"
#include "vxwin/testing.h"

namespace {

// The tests build documents, pick an arrangement through the module's own dialog, send placement
// requests and check the answers. The Mount fixture carries the steps: document makes the pages,
// choose drives the dialog, request fetches the list and releases its block, and placed turns
// handles and offsets back into page and position numbers. The arrangement stays in the loaded
// module, while copies and flags sit in the kernel's print settings, so a test sets them before it
// calls request. A document handle of 0 means the current document.
constexpr uint32_t kMount = vx_fourcc("SPLG");
constexpr uint16_t kPortrait = PPD_TURNED | PPD_XMIRROR;

// What a test reads of a record: the page's index, the position by its offsets, the flags.
struct Placed {
    // Counted from 0; -1 when no page of the document has the record's handle.
    int page;
    int pos;
    uint16_t flags;
    // Whole vectors are compared with it, so the order of the records counts as well.
    bool operator==(const Placed&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Placed& p)
{
    // The flags print in hexadecimal, and the stream goes back to decimal for the numbers that
    // follow.
    return o << "{" << p.page << " @" << p.pos << " " << std::hex << p.flags << std::dec << "}";
}

class Mount : public layouttest::StagedModule {
protected:
    Mount() : StagedModule("mount.vxm", vx_fourcc("xPRL")) {}
    void SetUp() override
    {
        StagedModule::SetUp();
        ASSERT_EQ(id(), int32_t(kMount));
        // The settings outlast a single request, so each test starts from one copy without
        // mirroring; a folded arrangement takes effect with exactly one copy.
        set_pmpb()->ncopies = 1;
        set_pmpb()->flags = 0;
    }

    // The arrangement chosen in the dialog: its radio button, then OK.
    void choose(int mode)
    {
        // Set before the call below, which does not return until the dialog is closed. 10 is
        // IDC_MNT_SEQ, and the buttons follow the order of the MNT_ values, so mode 2 presses 12,
        // the booklet.
        on_dialog = [mode](HWND d) {
            vxwin_dialog_press(d, 10 + mode);
            vxwin_dialog_press(d, IDOK);
        };
        EXPECT_EQ(xmd_xfunc(int32_t(kMount), 0, nullptr), 0);
        on_dialog = nullptr;
    }

    // A document of n layout pages, open and current.
    int32_t document(int n)
    {
        const int32_t h = open_doc();
        DOC d{};
        EXPECT_EQ(emm_get(h, 0, sizeof d, &d), 0);
        // Starts at 1 because the opened document already has its first page: n = 5 adds four.
        for (int i = 1; i < n; ++i) {
            int32_t p = 0;
            EXPECT_EQ(dom_crpgh(0, -1, &p, nullptr, 0, 0, nullptr, nullptr), 0);
            EXPECT_GE(dsm_link(p, d.lpglst), 0);
        }
        return h;
    }
    static int32_t page(int i)
    {
        int32_t p = 0;
        EXPECT_EQ(pgm_ghpgh(0, 0, i, &p, nullptr), 0);
        return p;
    }
    static CLR page_size()
    {
        CLR s{};
        EXPECT_EQ(mca_pgsize(nullptr, page(0), &s, nullptr, nullptr, 1), 0);
        return s;
    }
    // The first master page's format layout made landscape.
    static void landscape()
    {
        int32_t hplo = 0;
        // The layout belongs to the master page, so the change reaches the other pages that use
        // it, not just page 0.
        ASSERT_EQ(pgm_hplo(page(0), &hplo, nullptr), 0);
        vxt::edit<PLO>(hplo, [](PLO& p) { p.hd.sstat |= 0x80; });
    }

    // xfunc 1 for pages from..to (from 1) with the printable area at (x0, y0).
    int32_t request(uint32_t from, uint32_t to, std::vector<PPD>* out, int32_t x0 = 1000, int32_t y0 = 2000)
    {
        MXFP_PRLIST pl{};
        pl.hdoc = pgm_gchdoc();
        pl.pgfrom = from;
        pl.pgto = to;
        // The offset goes in; width and height start at 0 and are filled in by the module.
        pl.psize = CLR{x0, y0, 0, 0};
        const int32_t r = xmd_xfunc(int32_t(kMount), 1, &pl);
        out->clear();
        if (r == 0) {
            EXPECT_GT(pl.hppd, 0);
            uint32_t size = 0;
            EXPECT_EQ(emm_size(pl.hppd, &size), 0);
            // The record count comes from the block's size, so the 4-byte block of an empty list
            // yields none.
            out->resize(size / sizeof(PPD));
            if (!out->empty()) {
                EXPECT_EQ(emm_get(pl.hppd, 0, uint32_t(out->size() * sizeof(PPD)), out->data()), 0);
            }
            // The caller owns the block once the request has succeeded, and its records are copied
            // out by now.
            emm_rel(pl.hppd);
            // Compared with page 0, so a request that succeeds must cover pages of that page's
            // size.
            const CLR s = page_size();
            EXPECT_EQ(pl.psize.w, s.w);
            EXPECT_EQ(pl.psize.h, s.h);
        } else {
            // A refused request must not leave a handle behind.
            EXPECT_EQ(pl.hppd, -1);
        }
        return r;
    }

    // The records as pages, positions and flags; every record checked for its constant fields.
    std::vector<Placed> placed(const std::vector<PPD>& recs, int positions)
    {
        const CLR s = page_size();
        const int32_t w = s.w, h = s.h;
        // The 1000 and 2000 are the default offsets of request; records fetched with others would
        // match no position. With two positions the second page lies w + 1 further in y, with four
        // the second lies h + 1 further in x.
        const int32_t x[4] = {-1000, positions == 4 ? h + 1 - 1000 : -1000, -1000, h + 1 - 1000};
        const int32_t y[4] = {-2000, positions == 4 ? -2000 : w + 1 - 2000, w + 1 - 2000, w + 1 - 2000};
        std::vector<Placed> out;
        for (const PPD& r : recs) {
            int pos = -1;
            // Bounded by positions because with two a sheet entries 1 and 2 hold the same offsets,
            // and the later match would win.
            for (int p = 0; p < positions; ++p)
                if (r.xpos == x[p] && r.ypos == y[p])
                    pos = p;
            int pg = -1;
            // Looks through the first 16 pages, enough for the documents built here; an index past
            // the end fails and is passed over.
            for (int i = 0; i < 16 && pg < 0; ++i) {
                int32_t hp = 0;
                if (pgm_ghpgh(0, 0, i, &hp, nullptr) >= 0 && hp == r.hpgh)
                    pg = i;
            }
            EXPECT_EQ(r.area.x, 0);
            EXPECT_EQ(r.area.y, 0);
            EXPECT_EQ(r.area.w, w);
            EXPECT_EQ(r.area.h, h);
            EXPECT_EQ(r.scale, 100000u);
            out.push_back({pg, pos, r.flags});
        }
        return out;
    }
};

constexpr uint16_t N = PPD_NEWSHEET;

// The wanted lists pin three rules: which page falls into which slot, that a side opens with the
// new-sheet flag even when its first slot is empty, and that two copies turn a booklet into pages
// in order. In the folded six, the second group is 4..7 with 6 and 7 missing, so page 4 opens its
// side from slot 1.
TEST_F(Mount, PlacesPagesByTheArrangementChosen)
{
    struct Case {
        const char* name;
        int mode, pages, copies;
        std::vector<Placed> want;
    } cases[] = {
        {"booklet of eight", MNT_BOOKLET, 8, 1,
         {{7, 0, N | kPortrait}, {0, 1, kPortrait}, {1, 0, N | kPortrait}, {6, 1, kPortrait},
          {5, 0, N | kPortrait}, {2, 1, kPortrait}, {3, 0, N | kPortrait}, {4, 1, kPortrait}}},
        // The sixth page is empty: the first side's second slot opens the sheet.
        {"booklet of five", MNT_BOOKLET, 5, 1,
         {{0, 1, N | kPortrait}, {1, 0, N | kPortrait}, {4, 1, kPortrait}, {3, 0, N | kPortrait}, {2, 1, kPortrait}}},
        {"booklet of two copies", MNT_BOOKLET, 3, 2,
         {{0, 0, N | kPortrait}, {0, 1, kPortrait}, {1, 0, N | kPortrait}, {1, 1, kPortrait},
          {2, 0, N | kPortrait}, {2, 1, kPortrait}}},
        {"folded groups of six", MNT_FOLDED, 6, 1,
         {{3, 0, N | kPortrait}, {0, 1, kPortrait}, {1, 0, N | kPortrait}, {2, 1, kPortrait},
          {4, 1, N | kPortrait}, {5, 0, N | kPortrait}}},
        {"in order", MNT_SEQUENTIAL, 3, 1, {{0, 0, N | kPortrait}, {1, 1, kPortrait}, {2, 0, N | kPortrait}}},
        {"four to a sheet", MNT_QUAD, 6, 1,
         {{0, 0, N | kPortrait}, {1, 1, kPortrait}, {2, 2, kPortrait}, {3, 3, kPortrait},
          {4, 0, N | kPortrait}, {5, 1, kPortrait}}},
    };
    // Each round opens its own document and releases it at the end, so that page indices refer to
    // the current case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document(c.pages);
        choose(c.mode);
        set_pmpb()->ncopies = int16_t(c.copies);
        std::vector<PPD> recs;
        ASSERT_EQ(request(1, uint32_t(c.pages), &recs), 0);
        EXPECT_EQ(placed(recs, c.mode == MNT_QUAD ? 4 : 2), c.want);
        pgm_rel(pgm_gchdoc());
    }
}

// The mirror setting stays on for both requests: portrait pages gain PPD_YMIRROR, while the same
// pages made landscape carry nothing but the new-sheet flag.
TEST_F(Mount, TurnsOnlyPortraitPagesAndMirrorsThemOnRequest)
{
    document(2);
    choose(MNT_SEQUENTIAL);
    std::vector<PPD> recs;
    set_pmpb()->flags = 0x1;  // MirrorPage
    ASSERT_EQ(request(1, 2, &recs), 0);
    EXPECT_EQ(placed(recs, 2), (std::vector<Placed>{{0, 0, N | kPortrait | PPD_YMIRROR}, {1, 1, kPortrait | PPD_YMIRROR}}));
    landscape();
    ASSERT_EQ(request(1, 2, &recs), 0);
    EXPECT_EQ(placed(recs, 2), (std::vector<Placed>{{0, 0, N}, {1, 1, 0}}));
}

TEST_F(Mount, RefusesPagesOfMixedFormats)
{
    const int32_t h = document(3);
    // A landscape master page for the third page.
    DOC d{};
    // The record supplies the list of master pages that the new one is linked into.
    ASSERT_EQ(emm_get(h, 0, sizeof d, &d), 0);
    int32_t m = 0, sub = 0;
    ASSERT_EQ(dom_crpgh(1, -1, &m, &sub, 0, 0, "Wide", nullptr), 0);
    ASSERT_GE(dsm_link(m, d.mpglst), 0);
    int32_t hplo = 0;
    ASSERT_EQ(pgm_hplo(m, &hplo, nullptr), 0);
    vxt::edit<PLO>(hplo, [](PLO& p) {
        p.format = 1;
        p.hd.sstat |= 0x80;
    });
    // The page now takes its format through the new master, while pages 0 and 1 keep theirs.
    vxt::edit<PGH>(page(2), [m](PGH& p) { p.hmpg = m; });
    choose(MNT_BOOKLET);
    std::vector<PPD> recs;
    // Page 2 differs from the two before it, so the request answers 700 and request checks that no
    // block came back.
    EXPECT_EQ(request(1, 3, &recs), MNT_BADSIZE);
    // The first two pages alone are alike.
    EXPECT_EQ(request(1, 2, &recs), 0);
    EXPECT_EQ(recs.size(), 2u);
}

// The arrangement is set to four to a sheet first, so that a booklet choice taken over by mistake
// would show in the positions.
TEST_F(Mount, CancelKeepsTheArrangementAndAnImportStartOpensNothing)
{
    document(4);
    choose(MNT_QUAD);
    on_dialog = [](HWND d) {
        vxwin_dialog_press(d, 10 + MNT_BOOKLET);
        vxwin_dialog_press(d, IDCANCEL);
    };
    // Source 3 is not the import start, so the dialog opens and the booklet button is pressed
    // before Cancel.
    EXPECT_EQ(xmd_mexec(int32_t(kMount), 3), 0);
    int opened = 0;
    on_dialog = [&opened](HWND d) {
        ++opened;
        vxwin_dialog_press(d, IDCANCEL);
    };
    // Source 2 is the import start; the counter proves that no dialog came up.
    EXPECT_EQ(xmd_mexec(int32_t(kMount), 2), 0);
    EXPECT_EQ(opened, 0);
    on_dialog = nullptr;
    std::vector<PPD> recs;
    ASSERT_EQ(request(1, 4, &recs), 0);
    EXPECT_EQ(placed(recs, 4).size(), 4u);
    // Position 3 exists just with four pages to a sheet, so the cancelled booklet choice left no
    // trace.
    EXPECT_EQ(placed(recs, 4)[3].pos, 3);
}

}  // namespace
