// Printer's marks around a page drawn into a memory raster: the default corner marks, every
// registration style with a colour bar, labels and plate names, a separation plate, line widths
// at two resolutions, the mark size, narrow margins and marks switched off.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../runtime/tests/deskdoc.h"
#include "bitpicture.h"
#include "memraster.h"
#include "vxk/date.h"
#include "vxk/memory.h"
#include "vxk/output.h"
#include "vxk/printer.h"
#include "vxk/records.h"
#include "vxk/store.h"

namespace {

using namespace vxt;

constexpr int32_t kMm = 10000;  // base units

using ofx::Raster;

LAYITEM item(int32_t type, int32_t x, int32_t y, int32_t flags, int32_t crop = 0, const char* label = "")
{
    LAYITEM it{};
    it.type = type;
    it.xpos = x;
    it.ypos = y;
    it.flags = flags;
    it.crop = crop;
    std::strncpy(it.label, label, sizeof it.label - 1);
    return it;
}

// 50 dpi: a pixel is 0.508 mm. A page of 100 x 140 pixels with bands of 15 mm (about 30 pixels).
constexpr int kW = 170, kH = 210;
const CLR kPage{35, 35, 100, 140};

class Marks : public deskdoc::DocWindowTest {
protected:
    void SetUp() override
    {
        DocWindowTest::SetUp();
        ofx::start_scratch(mem, 262144);
        hdoc = open_doc();
        ASSERT_EQ(pgm_hplo(0, &hfplo, nullptr), 0);
        margins(15 * kMm);
    }
    void TearDown() override
    {
        ofx::end_scratch();
        DocWindowTest::TearDown();
    }
    void margins(int32_t m, int32_t size = 0, int32_t weight = 1500, uint8_t view = 0x07)
    {
        edit<PLO>(hfplo, [&](PLO& p) {
            p.lmarg = p.rmarg = p.tmarg = p.bmarg = m;
            p.frsxoff = size;
            p.yspace = weight;
            p.xspace = 0;
            p.hd.sstat = uint8_t((p.hd.sstat & 0x80) | view);
        });
    }
    // The document's own marks list; count may claim more records than are stored.
    void layout(const std::vector<LAYITEM>& items, int32_t count = -1)
    {
        DOC d{};
        emm_get(hdoc, 0, sizeof d, &d);
        int32_t x = 0;
        ASSERT_EQ(dsm_ocreate(RK_XMD, 0, &x), 0);
        edit<XMD>(x, [](XMD& m) {
            m.id = int32_t(vx_fourcc("_VEL"));
            m.ctype = 2;
        });
        const int32_t n = count < 0 ? int32_t(items.size()) : count;
        std::string b("LPVF", 4);
        b.append(reinterpret_cast<const char*>(&n), 4);
        b.append(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(LAYITEM));
        ASSERT_GE(emm_resz(x, uint32_t(sizeof(XMD) + b.size()), nullptr), 0);
        ASSERT_EQ(emm_put(x, sizeof(XMD), uint32_t(b.size()), b.data()), 0);
        ASSERT_GE(dsm_link(x, d.dxmdlst), 0);
    }
    int32_t border(Raster& r, CLR page, uint32_t vis = 0x40FFF, uint32_t flags = 0)
    {
        CLR clip{0, 0, r.o.width, r.o.height};
        DOC d{};
        emm_get(hdoc, 0, sizeof d, &d);
        const int32_t st = pgo_border(hfplo, d.plnlst, &r.o, &clip, &page, vis, 0, flags, nullptr);
        EXPECT_EQ(pgm_gchdoc() >> 2, hdoc >> 2) << "the document is current again";
        uint32_t n = 0;
        pgm_ndoc(&n);
        EXPECT_EQ(n, 1u) << "the marks' document is gone";
        return st;
    }
    // The pixels of the default page with one label of this text, the layout taken away after.
    std::vector<uint8_t> label_pixels(const std::string& label)
    {
        layout({item(4, 0, -60000, 0, 0, label.c_str())});
        Raster r(kW, kH, 50000);
        EXPECT_EQ(border(r, kPage), 0);
        DOC doc{};
        emm_get(hdoc, 0, sizeof doc, &doc);
        int32_t old = 0;
        dsm_lstsub(doc.dxmdlst, 0, &old);
        dsm_isodel(dsm_unlink(old, doc.dxmdlst), old);
        return r.rgb_rows();
    }
    void separated(bool on)
    {
        edit<DOC>(hdoc, [&](DOC& d) { d.xflags = on ? d.xflags | 0x10000 : d.xflags & ~0x10000u; });
    }

    std::vector<uint8_t> mem;
    int32_t hdoc = 0, hfplo = 0;
};

TEST_F(Marks, DefaultCornerMarks)
{
    Raster r(kW, kH, 50000);
    ASSERT_EQ(border(r, kPage), 0);
    expect_png("marks_default", kW, kH, PNG_FORMAT_RGB, r.rgb_rows());
    // Marks of 9 mm (60 % of the bands) a third of their size away from the page: nothing inside.
    EXPECT_EQ(r.ink_box(kPage.x, kPage.y, kPage.x + 100, kPage.y + 140).w, 0u);
    const CLR tl = r.ink_box(0, 0, kPage.x - 3, kPage.y - 3);
    EXPECT_NEAR(int(tl.w), 18, 1);
    EXPECT_NEAR(int(tl.h), 18, 1);
    EXPECT_NEAR(tl.x + int(tl.w), kPage.x - 6, 1);
}

TEST_F(Marks, OwnLayoutOnTheScreenWithPlateNames)
{
    margins(15 * kMm, 5 * kMm);
    std::vector<LAYITEM> items;
    for (int s = 0; s < 8; ++s)
        items.push_back(item(1, s * 65000, -110000, 4, s));
    for (int corner = 0; corner < 4; ++corner)
        items.push_back(item(2, 0, 0, corner));
    items.push_back(item(3, -90000, 100000, 1));
    items.push_back(item(4, 300000, -45000, 0, 0, "%X 1"));
    items.push_back(item(4, 640000, 300000, 1, 0, "Side"));
    items.push_back(item(2, 520000, -50000, 4));
    items.push_back(item(2, -50000, 500000, 5));
    layout(items);
    separated(true);
    Raster r(200, 230, 50000);
    ASSERT_EQ(border(r, CLR{45, 45, 110, 130}), 0);
    expect_png("marks_layout", 200, 230, PNG_FORMAT_RGB, r.rgb_rows());
}

TEST_F(Marks, CyanPlatePrintsItsPatchesBlackAndItsName)
{
    layout({item(3, 0, 720000, 0)});
    Raster r(kW, kH, 50000);
    r.o.mode = 3;
    r.o.docplane = 0;
    ASSERT_EQ(border(r, kPage), 0);
    // Patches of 4.5 mm (9 pixels) from the page's left edge, 1 mm below it.
    const int y = kPage.y + 140 + 4;
    const uint32_t want[12] = {0x00000000u, 0x33333300u, 0x99999900u};
    for (int i = 0; i < 12; ++i) {
        const int x = kPage.x + i * 9 + 4;
        if (i < 3)
            EXPECT_EQ(r.at(x, y), want[i]) << i;
        else
            EXPECT_FALSE(r.ink(x, y)) << i;
    }
    // The plate's name lies in the bottom band, after the patches' row is left alone.
    Raster blank(kW, kH, 50000);
    blank.o.mode = 3;
    blank.o.docplane = 0;
    edit<PLO>(hfplo, [](PLO& p) { p.hd.sstat &= ~0x01; });
    ASSERT_EQ(border(blank, kPage), 0);
    EXPECT_GT(r.inked(), blank.inked());
}

TEST_F(Marks, EveryPlateOfAnRgbOrCymkTargetIsNamed)
{
    // Each plate of the target draws a name of its own in the bottom band: more ink than without
    // names, and not the ink of the plates before. A page wide enough for all names on one line.
    const CLR page{35, 35, 400, 140};
    struct Case {
        int16_t mode, planes;
    } const cases[] = {{0, 3}, {3, 4}};
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> seen;
        for (int16_t plane = 0; plane < c.planes; ++plane) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " plane " << plane);
            Raster named(470, kH, 50000), bare(470, kH, 50000);
            for (Raster* r : {&named, &bare}) {
                r->o.mode = c.mode;
                r->o.docplane = plane;
                margins(15 * kMm, 0, 1500, r == &named ? 0x07 : 0x06);
                ASSERT_EQ(border(*r, page), 0);
            }
            EXPECT_GT(named.inked(), bare.inked());
            for (const auto& before : seen)
                EXPECT_NE(named.rgb_rows(), before);
            seen.push_back(named.rgb_rows());
        }
    }
}

TEST_F(Marks, LabelFieldsExpand)
{
    // The same text typed out draws the same pixels; an unknown field stays as it is.
    VEL_DATE d;
    VEL_TIME t;
    char date[DAT_MAXLEN], time[DAT_MAXLEN];
    std::vector<uint8_t> with_fields, typed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        dat_sdate(&d);
        dat_stime(&t);
        dat_dtoa(date, nullptr, &d);
        dat_ttoa(time, nullptr, &t);
        with_fields = label_pixels("%D %t %X");
        typed = label_pixels(std::string(date) + " " + time + " %X");
        if (with_fields == typed)
            break;  // else the clock moved on between the two
    }
    EXPECT_TRUE(with_fields == typed);
}

// The file field prints the document's file as its Linux path, as the user reads it elsewhere.
TEST_F(Marks, FileFieldPrintsTheLinuxPath)
{
    const std::string name = "Z:\\srv\\docs\\brochure.vdk";
    ASSERT_GE(emm_resz(hdoc, uint32_t(sizeof(DOC) + name.size() + 1), nullptr), 0);
    ASSERT_EQ(emm_put(hdoc, sizeof(DOC), uint32_t(name.size() + 1), name.c_str()), 0);
    const std::vector<uint8_t> field = label_pixels("%F");
    EXPECT_TRUE(field == label_pixels("/srv/docs/brochure.vdk"));
    EXPECT_FALSE(field == label_pixels(name));
}

TEST_F(Marks, LineWeightFollowsTheResolution)
{
    margins(15 * kMm, 0, 5000);  // 0.5 mm
    struct Case {
        uint32_t dpi;
        int weight;
    };
    for (const Case c : {Case{300000, 6}, Case{600000, 12}}) {
        SCOPED_TRACE(c.dpi);
        const int k = int(c.dpi / 50000);
        Raster r(60 * k, 60 * k, c.dpi);
        const CLR page{40 * k, 40 * k, uint32_t(10 * k), uint32_t(10 * k)};
        ASSERT_EQ(border(r, page, 0x1), 0);  // only the top-left horizontal crop line
        const CLR box = r.ink_box(0, 0, int(r.o.width), int(r.o.height));
        EXPECT_NEAR(int(box.h), c.weight, 1);
        EXPECT_NEAR(box.y + int(box.h) / 2, page.y, 1);
    }
}

TEST_F(Marks, MarkSizeAndNarrowMargins)
{
    struct Case {
        int32_t margin, size;
        int span;      // the registration mark's size in pixels
        bool inside;   // drawn inside the page
    };
    const Case cases[] = {
        {25 * kMm, 0, 20, false},        // 10 mm
        {15 * kMm, 0, 18, false},        // 60 % of 15 mm
        {25 * kMm, 5 * kMm, 10, false},  // as set
        {1 * kMm, 5 * kMm, 10, true},    // 0.8 mm is less than the 1 mm a band needs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        margins(c.margin, c.size, 1500, 0x04);
        Raster r(kW, kH, 50000);
        ASSERT_EQ(border(r, kPage, 0x100), 0);  // the top-left registration mark alone
        const CLR box = r.ink_box(0, 0, kW, kH);
        EXPECT_NEAR(int(box.w), c.span, 1);
        if (c.inside) {
            // A third of the mark's size inside the page's corner.
            EXPECT_NEAR(box.x, kPage.x + c.span / 3, 1);
            EXPECT_NEAR(box.y, kPage.y + c.span / 3, 1);
        } else {
            EXPECT_LT(box.x + int(box.w), kPage.x);
        }
    }
}

TEST_F(Marks, OverlapAtTheTopMovesTheMarksUp)
{
    Raster plain(kW, kH, 50000);
    ASSERT_EQ(border(plain, kPage, 0x100), 0);
    margins(15 * kMm, 0, 1500, 0x0F);
    edit<PLO>(hfplo, [](PLO& p) { p.xspace = 10 * kMm; });
    Raster r(kW, kH, 50000);
    ASSERT_EQ(border(r, kPage, 0x100 | 0x1000 | 0x10000), 0);
    // The mark moves up by half the overlap (5 mm, about 10 pixels) ...
    const CLR before = plain.ink_box(0, 0, kPage.x, kPage.y), after = r.ink_box(0, 0, kPage.x - 3, kPage.y - 3);
    EXPECT_NEAR(after.y, before.y - 10, 1);
    // ... and a dashed line in the left band marks the part's edge; the right band has none.
    const CLR edge = r.ink_box(0, kPage.y - 1, kPage.x, kPage.y + 2);
    EXPECT_NEAR(edge.x, kPage.x - 30, 1);
    EXPECT_NEAR(edge.x + int(edge.w), kPage.x - 6, 1);
    EXPECT_EQ(r.ink_box(kPage.x + 100, kPage.y - 1, kW, kPage.y + 2).w, 0u);
}

TEST_F(Marks, NothingWhenSwitchedOffOrNamesWithoutRoom)
{
    struct Case {
        uint8_t view;
        uint32_t vis;
        int32_t margin;
    };
    const Case cases[] = {
        {0x00, 0x40FFF, 15 * kMm},  // every kind switched off in the page layout
        {0x07, 0x00000, 15 * kMm},  // the caller asks for nothing
        {0x01, 0x40FFF, 1 * kMm},   // names asked for, no band wide enough
    };
    separated(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.view));
        margins(c.margin, 0, 1500, c.view);
        Raster r(kW, kH, 50000);
        ASSERT_EQ(border(r, kPage, c.vis), 0);
        EXPECT_EQ(r.inked(), 0);
    }
}

TEST_F(Marks, ACountBeyondItsBlockPrintsTheDefaults)
{
    Raster defaults(kW, kH, 50000);
    ASSERT_EQ(border(defaults, kPage), 0);
    layout({item(3, 0, 720000, 0)}, 100);
    Raster r(kW, kH, 50000);
    ASSERT_EQ(border(r, kPage), 0);
    EXPECT_TRUE(r.px == defaults.px);
}

}  // namespace
